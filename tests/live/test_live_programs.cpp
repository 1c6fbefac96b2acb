// SPDX-License-Identifier: ISC
// `varnel live`'s editor controller: with no host to tell, a program chosen
// in the editor, a rename and a user's program act on the effect at once;
// the window follows the editor's size once there is one. No JACK server
// or display is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/editor_programs.h"
#include "plugin/effect.h"
#include "tests/support/temporary_data_home.h"
#include "tests/support/user_program_file.h"
#include "tools/live_editor_controller.h"

namespace varnel::tool {
namespace {

// The controller's names come from the effect's factory programs, index by index, and any index
// outside 0 to kProgramCount - 1 gives an empty name rather than failing. Choosing program 3
// changes the effect's own program with no host in between, so every parameter matches a fresh
// Effect that chose program 3 itself.
TEST(LiveEditorController, ProgramsAreChosenAndRenamedOnTheEffectAtOnce) {
  Effect effect;
  LiveEditorController controller(effect);
  ASSERT_EQ(controller.programCount(), Effect::kProgramCount);
  for (int p = 0; p < Effect::kProgramCount; ++p)
    EXPECT_EQ(controller.programName(p), kFactoryPrograms[p].name) << p;
  for (int outside : {-1, Effect::kProgramCount}) EXPECT_EQ(controller.programName(outside), "");

  controller.selectProgram(3);
  EXPECT_EQ(effect.program(), 3);
  EXPECT_EQ(controller.currentProgram(), 3);
  Effect reference;
  reference.selectProgram(3);
  for (int i = 0; i < Effect::kParameterCount; ++i)
    EXPECT_EQ(controller.parameterValue(i), reference.value(i)) << i;
  // Both -1 and kProgramCount are out of range, and neither call may move the effect off program
  // 3.
  for (int outside : {-1, Effect::kProgramCount}) controller.selectProgram(outside);
  EXPECT_EQ(effect.program(), 3);

  // A rename applies to the current program only: program 3 takes the new name while program 2
  // keeps its factory name.
  EXPECT_TRUE(controller.renameProgram("Mine"));
  EXPECT_EQ(controller.programName(3), "Mine");
  EXPECT_EQ(controller.programName(2), "The Other Half");
}

// The temporary data home holds a user program file listed as "Mine" whose program is named
// "Scoop". Loading it replaces the name and every value of the current program, which is 0 here.
TEST(LiveEditorController, UserProgramsLoadIntoAndSaveFromTheCurrentProgram) {
  test::TemporaryDataHome home;
  const test::UserProgramFile file = test::writeUserProgram(home, "Mine", "Scoop");
  Effect effect;
  LiveEditorController controller(effect);
  EXPECT_EQ(controller.userPrograms(), std::vector<std::string>{"Mine"});
  ASSERT_TRUE(controller.loadUserProgram("Mine"));
  EXPECT_EQ(controller.programName(0), "Scoop");
  for (int i = 0; i < Effect::kParameterCount; ++i) EXPECT_EQ(effect.value(i), file.values[i]);

  ASSERT_TRUE(controller.saveUserProgram("Saved"));
  // A name that climbs out of the presets folder with "../" is refused.
  EXPECT_FALSE(controller.saveUserProgram("../Saved"));
  formats::UserProgramError error;
  const auto saved = formats::readUserProgram(home.presets() / "Saved.fxp", &error);
  ASSERT_TRUE(saved) << error.message;
  // The saved record must hold the full kProgramBytes, including MIDI bindings, not just the
  // values.
  EXPECT_EQ(saved->record.size(), Effect::kProgramBytes) << "the whole record, bindings too";
  EXPECT_EQ(formats::contentOf(*saved)->name, "Saved");
  EXPECT_EQ(formats::contentOf(*saved)->values, file.values);
}

TEST(LiveEditorController, TheWindowFollowsTheEditorOnceItExists) {
  Effect effect;
  LiveEditorController controller(effect);
  // With no resizeWindow set, a size request is refused. Once it is set, the request is passed on
  // with the same width and height, and the callback's true becomes the answer.
  EXPECT_FALSE(controller.requestWindowSize(1160, 1042));
  std::vector<int> sizes;
  controller.resizeWindow = [&](int width, int height) {
    sizes.insert(sizes.end(), {width, height});
    return true;
  };
  EXPECT_TRUE(controller.requestWindowSize(1160, 1042));
  EXPECT_EQ(sizes, (std::vector<int>{1160, 1042}));
  EXPECT_TRUE(controller.offersBypass());
  controller.setBypassed(true);
  EXPECT_TRUE(effect.isBypassed());
}

}  // namespace
}  // namespace varnel::tool
