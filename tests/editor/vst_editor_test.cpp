// The VST editor's controller side, in-process: what the window asks of the
// plug-in reaches the effect and the host as a VST host expects it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/lattice2.h"
#include "tests/support/vst2_effect_host.h"
#include "vst/lattice2_vst_editor.h"

namespace {

struct Call {
  VstInt32 opcode;
  VstInt32 index;
  float opt;
};

std::vector<Call> hostCalls;

VstIntPtr recordingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                        void* ptr, float opt) {
  if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
      opcode == audioMasterAutomate)
    hostCalls.push_back({opcode, index, opt});
  return varnel::host::InProcessHost::callback(effect, opcode, index, value, ptr, opt);
}

class VstEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    effect.reset(new Lattice2(&recordingHost));
    attachVstEditor(*effect);
    editor = dynamic_cast<Lattice2VstEditor*>(effect->getEditor());
    ASSERT_NE(editor, nullptr);
    hostCalls.clear();
  }

  varnel::host::EffectPtr effect;
  Lattice2VstEditor* editor = nullptr;
};

TEST_F(VstEditor, AGestureReachesTheHostAndTheEffect) {
  editor->beginGesture(4);
  editor->changeParameter(4, 0.25f);
  editor->endGesture(4);
  ASSERT_EQ(hostCalls.size(), 3u);
  const VstInt32 expected[] = {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hostCalls[i].opcode, expected[i]) << i;
    EXPECT_EQ(hostCalls[i].index, 4) << i;
  }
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
    EXPECT_EQ(std::string(texts.name), std::string(name).substr(0, 15)) << i;
    EXPECT_EQ(std::string(texts.display), std::string(display).substr(0, 15)) << i;
    EXPECT_EQ(std::string(texts.label), std::string(label).substr(0, 15)) << i;
    EXPECT_NE(texts.name[0], 0) << i;
  }
  for (int outside : {-1, Lattice2::kNumParams}) {
    const ParameterTexts texts = editor->parameterTexts(outside);
    EXPECT_EQ(texts.name[0] | texts.display[0] | texts.label[0], 0) << outside;
  }
}

}  // namespace

namespace {

TEST_F(VstEditor, MidiControllerIsTheEffectsBindingOfTheParameter) {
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
