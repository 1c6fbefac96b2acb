// SPDX-License-Identifier: ISC
// The VST editor's controller side, in-process: what the window asks of the
// plug-in reaches the effect and the host as a VST host expects it, programs
// included (the host hears of them through audioMasterUpdateDisplay).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/editor_programs.h"
#include "plugin/lattice2.h"
#include "tests/support/temporary_data_home.h"
#include "tests/support/user_program_file.h"
#include "tests/support/vst2_effect_host.h"
#include "vst/lattice2_vst_editor.h"

namespace {

// One recorded host callback, keeping only opcode, index and opt; the value and pointer arguments
// are dropped, so two calls that differ only in them compare equal.
struct Call {
  VstInt32 opcode;
  VstInt32 index;
  float opt;
};

// Global because recordingHost is a plain function pointer with nowhere else to keep state; it is
// shared by every test and cleared in SetUp.
std::vector<Call> hostCalls;

VstIntPtr recordingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                        void* ptr, float opt) {
  // Only the four opcodes the tests check are kept; every call, recorded or not, is still passed
  // on so the effect gets ordinary host answers.
  if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
      opcode == audioMasterAutomate || opcode == audioMasterUpdateDisplay)
    hostCalls.push_back({opcode, index, opt});
  return varnel::host::InProcessHost::callback(effect, opcode, index, value, ptr, opt);
}

class VstEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // recordingHost becomes the effect's host callback, so everything the effect reports to its
    // host passes through it.
    effect.reset(new Lattice2(&recordingHost));
    attachVstEditor(*effect);
    // dynamic_cast gives null if the attached editor is of another type, and the assertion then
    // stops the test.
    editor = dynamic_cast<Lattice2VstEditor*>(effect->getEditor());
    ASSERT_NE(editor, nullptr);
    // Cleared after attaching, so that only the calls a test itself causes are compared.
    hostCalls.clear();
  }

  varnel::host::EffectPtr effect;
  Lattice2VstEditor* editor = nullptr;
};

TEST_F(VstEditor, AGestureReachesTheHostAndTheEffect) {
  editor->beginGesture(4);
  editor->changeParameter(4, 0.25f);
  editor->endGesture(4);
  // One host call per step of the gesture, in the same order.
  ASSERT_EQ(hostCalls.size(), 3u);
  const VstInt32 expected[] = {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hostCalls[i].opcode, expected[i]) << i;
    EXPECT_EQ(hostCalls[i].index, 4) << i;
  }
  // The automate call carries the new value in opt.
  EXPECT_EQ(hostCalls[1].opt, 0.25f);
  EXPECT_EQ(effect->getParameter(4), 0.25f);
  EXPECT_EQ(editor->parameterValue(4), 0.25f);
}

TEST_F(VstEditor, ToggleLearnStartsAndCancelsTheEffectsLearn) {
  editor->toggleLearn(6);
  EXPECT_TRUE(effect->isLearning());
  EXPECT_EQ(effect->learnedParameter(), 6);
  editor->toggleLearn(6);
  EXPECT_FALSE(effect->isLearning());
  EXPECT_TRUE(hostCalls.empty());
}

TEST_F(VstEditor, ValuesAndTextsAreTheEffects) {
  effect->setProgram(3);
  for (int i = 0; i < Lattice2::kNumParams; ++i) {
    EXPECT_EQ(editor->parameterValue(i), effect->getParameter(i)) << i;
    char name[256] = {}, display[256] = {}, label[256] = {};
    effect->getParameterName(i, name);
    effect->getParameterDisplay(i, display);
    effect->getParameterLabel(i, label);
    const ParameterTexts texts = editor->parameterTexts(i);
    // The editor's texts are expected to be the effect's own, cut to 15 characters.
    EXPECT_EQ(std::string(texts.name), std::string(name).substr(0, 15)) << i;
    EXPECT_EQ(std::string(texts.display), std::string(display).substr(0, 15)) << i;
    EXPECT_EQ(std::string(texts.label), std::string(label).substr(0, 15)) << i;
    EXPECT_NE(texts.name[0], 0) << i;
  }
  // One index below and one above the valid range.
  for (int outside : {-1, Lattice2::kNumParams}) {
    const ParameterTexts texts = editor->parameterTexts(outside);
    // The OR of the three first characters is zero only when all three texts are empty.
    EXPECT_EQ(texts.name[0] | texts.display[0] | texts.label[0], 0) << outside;
  }
}

}  // namespace

namespace {

TEST_F(VstEditor, MidiControllerIsTheEffectsBindingOfTheParameter) {
  // Before any learn, no parameter has a controller, shown as -1.
  for (int i = 0; i < Lattice2::kNumParams; ++i) EXPECT_EQ(editor->midiController(i), -1) << i;
  editor->toggleLearn(5);
  effect->controlChange(74, 10);
  effect->controlChange(74, 20);  // the same number twice binds it
  ASSERT_FALSE(effect->isLearning());
  EXPECT_EQ(editor->midiController(5), 74);
  EXPECT_EQ(editor->midiController(4), -1);
  for (int outside : {-1, Lattice2::kNumParams}) EXPECT_EQ(editor->midiController(outside), -1);
}

}  // namespace

namespace {

// Lets EXPECT_EQ compare vectors of Call; floats compare exactly because opt is the very value the
// test passed in.
bool operator==(const Call& a, const Call& b) {
  return a.opcode == b.opcode && a.index == b.index && a.opt == b.opt;
}

// An update-display call as recorded here, with index and opt both zero.
const Call kUpdateDisplay = {audioMasterUpdateDisplay, 0, 0.0f};

TEST_F(VstEditor, AChosenProgramIsTheHostsOwnProgramChange) {
  ASSERT_EQ(editor->programCount(), Lattice2::kNumPrograms);
  for (int p = 0; p < Lattice2::kNumPrograms; ++p) {
    char name[kVstMaxProgNameLen + 1] = {};
    effect->getProgramNameIndexed(0, p, name);
    EXPECT_EQ(editor->programName(p), name) << p;
  }
  // An index one past the last program gives an empty name.
  EXPECT_EQ(editor->programName(Lattice2::kNumPrograms), "");
  EXPECT_EQ(editor->currentProgram(), 0);

  editor->selectProgram(3);
  EXPECT_EQ(effect->getProgram(), 3);
  EXPECT_EQ(editor->currentProgram(), 3);
  for (int i = 0; i < Lattice2::kNumParams; ++i)
    EXPECT_EQ(editor->parameterValue(i), effect->program(3).value(i)) << i;
  // Selecting a program sends the host exactly one update-display and no automation.
  EXPECT_EQ(hostCalls, std::vector<Call>{kUpdateDisplay});

  hostCalls.clear();
  // Out-of-range choices leave the program as it was and reach the host not at all.
  for (int outside : {-1, Lattice2::kNumPrograms}) editor->selectProgram(outside);
  EXPECT_EQ(effect->getProgram(), 3);
  EXPECT_TRUE(hostCalls.empty());
}

TEST_F(VstEditor, ARenameIsTheHostsOwnRenameOfTheCurrentProgram) {
  editor->selectProgram(2);
  hostCalls.clear();
  const struct {
    std::string given, kept;
  } cases[] = {{"Mine", "Mine"},
               {"A name longer than the twenty-three kept", "A name longer than the "}};
  for (const auto& c : cases) {
    EXPECT_TRUE(editor->renameProgram(c.given));
    EXPECT_EQ(editor->programName(2), c.kept);
  }
  // Renaming touches only the current program.
  EXPECT_EQ(editor->programName(1), "Half the Bands");
  // One update-display per rename.
  EXPECT_EQ(hostCalls, std::vector<Call>(2, kUpdateDisplay));
}

// Loading a user's program is the user's hand on each knob that moves,
// then a rename; saving writes the current program.
TEST_F(VstEditor, UserProgramsLoadAsGesturesAndSaveAsFiles) {
  varnel::test::TemporaryDataHome home;
  // The file is named Mine, while the program inside it is named Scoop.
  const varnel::test::UserProgramFile file = varnel::test::writeUserProgram(home, "Mine", "Scoop");
  EXPECT_EQ(editor->userPrograms(), std::vector<std::string>{"Mine"});

  ASSERT_TRUE(editor->loadUserProgram("Mine"));
  std::vector<Call> expected;
  // Each parameter that differs from program 0 is expected as begin, automate with the file's
  // value, end, in that order; one update-display follows for the rename.
  for (int i : varnel::test::changedFrom(0, file.values))
    expected.insert(expected.end(), {{audioMasterBeginEdit, i, 0.0f},
                                     {audioMasterAutomate, i, file.values[i]},
                                     {audioMasterEndEdit, i, 0.0f}});
  expected.push_back(kUpdateDisplay);
  EXPECT_EQ(hostCalls, expected);
  // Program 0 is current, so it takes the name stored in the file, not the file's name.
  EXPECT_EQ(editor->programName(0), "Scoop");
  for (int i = 0; i < Lattice2::kNumParams; ++i)
    EXPECT_EQ(effect->getParameter(i), file.values[i]) << i;
  EXPECT_FALSE(editor->loadUserProgram("Missing"));

  ASSERT_TRUE(editor->saveUserProgram("Saved"));
  // A name with a slash is refused.
  EXPECT_FALSE(editor->saveUserProgram("a/b"));
  varnel::formats::UserProgramError error;
  const auto saved = varnel::formats::readUserProgram(home.presets() / "Saved.fxp", &error);
  ASSERT_TRUE(saved) << error.message;
  const auto content = varnel::formats::contentOf(*saved);
  EXPECT_EQ(content->name, "Saved");
  for (int i = 0; i < Lattice2::kNumParams; ++i) EXPECT_EQ(content->values[i], file.values[i]) << i;
  EXPECT_EQ(editor->userPrograms(), (std::vector<std::string>{"Mine", "Saved"}));
}

}  // namespace
