// SPDX-License-Identifier: ISC
// The editor's programs in the VST 3 build, through the controller the view
// gives the window: a chosen program reaches the host as beginEdit,
// performEdit and endEdit of the Program parameter, and the processor
// switches when the host passes the value back, reporting what follows as
// for the host's own change; a rename has the host read the values' texts
// again; a user's program is an edit per moved value. No window is needed.
#include "editor/editor_controller.h"
#include "formats/editor_programs.h"
#include "tests/support/temporary_data_home.h"
#include "tests/support/user_program_file.h"
#include "vst3_fixture.h"

namespace varnel::test {
namespace {

class Vst3EditorPrograms : public testing::Test {
 protected:
  void SetUp() override {
    plugin = makeVst3(linkedModule());
    ASSERT_TRUE(plugin);
    v3_edit_controller** c = plugin->controller();
    view = methodsOf(c).create_view(c, "editor");
    ASSERT_NE(view, nullptr);
    controller = vst3::editorController(adapterOf(*plugin));
    ASSERT_NE(controller, nullptr);
  }
  void TearDown() override {
    if (view) unknownOf(view).unref(view);
    plugin.reset();
  }

  // One empty block with the host's changes `in`; the processor reports
  // into `out`.
  static void block(host::Vst3Instance& instance, host::Vst3ParamChanges* in,
                    host::Vst3ParamChanges* out) {
    ASSERT_EQ(instance.process(nullptr, 0, nullptr, 0, 0, in, out), V3_OK);
  }

  std::unique_ptr<host::Vst3Instance> plugin;
  v3_plugin_view** view = nullptr;
  EditorController* controller = nullptr;
};

void expectEdits(const std::vector<host::Vst3Edit>& edits, v3_param_id id, double value) {
  ASSERT_EQ(edits.size(), 3u);
  const host::Vst3Edit::Kind kinds[] = {host::Vst3Edit::kBegin, host::Vst3Edit::kPerform,
                                        host::Vst3Edit::kEnd};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(edits[i].kind, kinds[i]) << i;
    EXPECT_EQ(edits[i].id, id) << i;
  }
  EXPECT_EQ(edits[1].value, value);
}

TEST_F(Vst3EditorPrograms, AChosenProgramIsAnEditTheProcessorTakesBack) {
  ASSERT_EQ(controller->programCount(), Effect::kProgramCount);
  EXPECT_EQ(controller->programName(3), "Mids Scoop");
  ASSERT_TRUE(plugin->start(44100.0, 64));

  controller->selectProgram(3);
  const auto edits = plugin->handler().edits();
  expectEdits(edits, vst3::kProgramParamId, 3 / 11.0);
  EXPECT_EQ(controller->currentProgram(), 0) << "until the host passes the value on";

  host::Vst3ParamChanges back, out, expected, next;
  back.add(vst3::kProgramParamId, 0, edits[1].value);
  block(*plugin, &back, &out);
  EXPECT_EQ(controller->currentProgram(), 3);
  // What follows is what the host's own change reports: the moved values,
  // not the program it knows.
  auto other = makeVst3(linkedModule());
  ASSERT_TRUE(other->start(44100.0, 64));
  block(*other, &back, &expected);
  ASSERT_GT(expected.queueCount(), 3);
  ASSERT_EQ(out.queueCount(), expected.queueCount());
  for (int q = 0; q < expected.queueCount(); ++q) {
    const v3_param_id id = expected.queue(q).id;
    double value = -1.0, wanted = -2.0;
    ASSERT_TRUE(out.lastValue(id, &value)) << id;
    ASSERT_TRUE(expected.lastValue(id, &wanted));
    EXPECT_EQ(value, wanted) << id;
  }
  EXPECT_EQ(out.find(vst3::kProgramParamId), nullptr);
  block(*plugin, nullptr, &next);
  EXPECT_EQ(next.queueCount(), 0) << "nothing is told twice";
}

// With no processing to pass the value back, the effect switches at once;
// the host, told by the edit, does not hear of the program again.
TEST_F(Vst3EditorPrograms, WithoutProcessingTheProgramSwitchesAtOnce) {
  controller->selectProgram(5);
  expectEdits(plugin->handler().edits(), vst3::kProgramParamId, 5 / 11.0);
  EXPECT_EQ(controller->currentProgram(), 5);
  EXPECT_DOUBLE_EQ(plugin->parameterValue(vst3::kProgramParamId), 5 / 11.0);
  ASSERT_TRUE(plugin->start(44100.0, 64));
  host::Vst3ParamChanges out;
  block(*plugin, nullptr, &out);
  EXPECT_GT(out.queueCount(), 3) << "the moved values";
  EXPECT_EQ(out.find(vst3::kProgramParamId), nullptr);
}

TEST_F(Vst3EditorPrograms, ARenameHasTheHostReadTheTextsAgain) {
  EXPECT_TRUE(controller->renameProgram("Mine"));
  EXPECT_EQ(controller->programName(0), "Mine");
  EXPECT_EQ(plugin->parameterText(vst3::kProgramParamId, 0.0), "Mine");
  EXPECT_EQ(plugin->handler().restarts.load(), 1);
  EXPECT_EQ(plugin->handler().lastRestartFlags.load(), V3_RESTART_PARAM_VALUES_CHANGED);
  EXPECT_EQ(plugin->handler().dirty.load(), 1);
}

TEST_F(Vst3EditorPrograms, AUserProgramLoadsAsAnEditPerMovedValue) {
  TemporaryDataHome home;
  const UserProgramFile file = writeUserProgram(home, "Mine", "Scoop");
  EXPECT_EQ(controller->userPrograms(), std::vector<std::string>{"Mine"});
  ASSERT_TRUE(controller->loadUserProgram("Mine"));
  const auto edits = plugin->handler().edits();
  const std::vector<int> changed = changedFrom(0, file.values);
  ASSERT_EQ(edits.size(), 3 * changed.size());
  for (size_t c = 0; c < changed.size(); ++c) {
    SCOPED_TRACE(changed[c]);
    expectEdits({edits.begin() + 3 * c, edits.begin() + 3 * c + 3},
                static_cast<v3_param_id>(changed[c]), file.values[changed[c]]);
  }
  EXPECT_EQ(controller->programName(0), "Scoop");
  for (int i = 0; i < Effect::kParameterCount; ++i)
    EXPECT_EQ(plugin->parameterValue(i), file.values[i]) << i;

  ASSERT_TRUE(controller->saveUserProgram("Saved"));
  formats::UserProgramError error;
  const auto saved = formats::readUserProgram(home.presets() / "Saved.fxp", &error);
  ASSERT_TRUE(saved) << error.message;
  EXPECT_EQ(formats::contentOf(*saved)->values, file.values);
}

}  // namespace
}  // namespace varnel::test
