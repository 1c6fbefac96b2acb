// SPDX-License-Identifier: ISC
// The editor's programs in the CLAP build, through the controller the GUI
// gives the window: a chosen program reaches the host as a gesture on the
// Program parameter and the values that follow as a host-made change
// reports them; a rename as changed texts and a changed session; a user's
// program as a gesture per moved value. No window is needed.
#include "clap/varnel_clap_gui.h"
#include "clap_fixture.h"
#include "editor/editor_controller.h"
#include "formats/editor_programs.h"
#include "tests/support/temporary_data_home.h"
#include "tests/support/user_program_file.h"

namespace varnel::test {
namespace {

class ClapPrograms : public testing::Test {
 protected:
  void SetUp() override {
    clap = makeClap(linkedLibrary());
    ASSERT_TRUE(clap->gui()->create(clap->plugin(), CLAP_WINDOW_API_X11, false));
    controller = clap::guiController(adapterOf(*clap));
    ASSERT_NE(controller, nullptr);
  }

  // What the plug-in tells the host at the next flush.
  std::vector<host::ClapOutputEvent> flushed() {
    clap->clearOutputEvents();
    clap->flush();
    return clap->outputEvents();
  }

  std::unique_ptr<host::ClapInstance> clap;
  EditorController* controller = nullptr;
};

void expectEvent(const host::ClapOutputEvent& event, uint16_t type, clap_id id) {
  EXPECT_EQ(event.type, type);
  EXPECT_EQ(event.paramId, id);
}

TEST_F(ClapPrograms, AChosenProgramIsAGestureOnTheProgramParameter) {
  ASSERT_EQ(controller->programCount(), Effect::kProgramCount);
  EXPECT_EQ(controller->programName(3), "Mids Scoop");
  EXPECT_EQ(controller->programName(Effect::kProgramCount), "");
  clap->flush();
  const int flushes = clap->requests().flush.load();

  controller->selectProgram(3);
  EXPECT_GT(clap->requests().flush.load(), flushes) << "the host was asked for a flush";
  const auto events = flushed();
  ASSERT_GT(events.size(), 3u);
  expectEvent(events[0], CLAP_EVENT_PARAM_GESTURE_BEGIN, clap::kProgramParamId);
  expectEvent(events[1], CLAP_EVENT_PARAM_VALUE, clap::kProgramParamId);
  EXPECT_EQ(events[1].value, 3.0);
  EXPECT_EQ(events[1].flags & CLAP_EVENT_DONT_RECORD, 0u) << "the host records the choice";
  expectEvent(events[2], CLAP_EVENT_PARAM_GESTURE_END, clap::kProgramParamId);
  EXPECT_EQ(clap->paramValue(clap::kProgramParamId), 3.0);
  EXPECT_EQ(controller->currentProgram(), 3);

  // The values that follow, as the host's own change of the parameter
  // reports them.
  auto other = makeClap(linkedLibrary());
  host::ClapEventList change;
  change.paramValue(0, clap::kProgramParamId, 3.0);
  other->flush(&change);
  const auto expected = other->outputEvents();
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(events.size() - 3, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    expectEvent(events[i + 3], expected[i].type, expected[i].paramId);
    EXPECT_EQ(events[i + 3].value, expected[i].value);
    EXPECT_EQ(events[i + 3].flags, expected[i].flags);
  }
  for (clap_id id = 0; id < Effect::kParameterCount; ++id)
    EXPECT_EQ(clap->paramValue(id), other->paramValue(id)) << id;
  EXPECT_TRUE(flushed().empty()) << "nothing is told twice";
}

TEST_F(ClapPrograms, ARenameChangesTheTextsAndTheSession) {
  const int rescans = clap->requests().rescan.load();
  const int dirty = clap->requests().markDirty.load();
  EXPECT_TRUE(controller->renameProgram("Mine"));
  EXPECT_EQ(controller->programName(0), "Mine");
  EXPECT_EQ(clap->valueText(clap::kProgramParamId, 0.0), "Mine");
  EXPECT_EQ(clap->requests().rescan.load(), rescans + 1);
  EXPECT_EQ(clap->requests().lastRescanFlags.load(), uint32_t{CLAP_PARAM_RESCAN_TEXT});
  EXPECT_EQ(clap->requests().markDirty.load(), dirty + 1);
}

TEST_F(ClapPrograms, AUserProgramLoadsAsAGesturePerMovedValue) {
  TemporaryDataHome home;
  const UserProgramFile file = writeUserProgram(home, "Mine", "Scoop");
  EXPECT_EQ(controller->userPrograms(), std::vector<std::string>{"Mine"});
  clap->flush();

  ASSERT_TRUE(controller->loadUserProgram("Mine"));
  const auto events = flushed();
  const std::vector<int> changed = changedFrom(0, file.values);
  ASSERT_EQ(events.size(), 3 * changed.size());
  for (size_t c = 0; c < changed.size(); ++c) {
    SCOPED_TRACE(changed[c]);
    const auto id = static_cast<clap_id>(changed[c]);
    expectEvent(events[3 * c], CLAP_EVENT_PARAM_GESTURE_BEGIN, id);
    expectEvent(events[3 * c + 1], CLAP_EVENT_PARAM_VALUE, id);
    EXPECT_EQ(events[3 * c + 1].value, file.values[changed[c]]);
    expectEvent(events[3 * c + 2], CLAP_EVENT_PARAM_GESTURE_END, id);
  }
  EXPECT_EQ(controller->programName(0), "Scoop");
  for (int i = 0; i < Effect::kParameterCount; ++i)
    EXPECT_EQ(controller->parameterValue(i), file.values[i]) << i;

  ASSERT_TRUE(controller->saveUserProgram("Saved"));
  formats::UserProgramError error;
  const auto saved = formats::readUserProgram(home.presets() / "Saved.fxp", &error);
  ASSERT_TRUE(saved) << error.message;
  EXPECT_EQ(formats::contentOf(*saved)->values, file.values);
}

}  // namespace
}  // namespace varnel::test
