// SPDX-License-Identifier: ISC
// The user's folder of program files: where it is, and `varnel preset save
// --user NAME` writing a program named NAME into it, which the plug-ins'
// preset browsers then read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/user_presets.h"
#include "tests/support/saved_variable.h"
#include "tests/support/temporary_data_home.h"
#include "tools/commands.h"
#include "tools/parameter_table.h"
#include "tools/preset_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {
namespace {

using test::SavedVariable;
using test::TemporaryDataHome;

// An absolute XDG_DATA_HOME gets varnel/presets appended. When it is unset, empty or relative, the
// folder falls under HOME/.local/share. With no usable base, including a relative HOME, the result
// is empty.
TEST(UserPresets, TheFolderIsInTheXdgDataFolderElseInHome) {
  SavedVariable savedData("XDG_DATA_HOME"), savedHome("HOME");
  const struct {
    const char* data;  // null: unset
    const char* home;
    std::string folder;
  } cases[] = {
      {"/data", "/home/u", "/data/varnel/presets"},
      {nullptr, "/home/u", "/home/u/.local/share/varnel/presets"},
      {"", "/home/u", "/home/u/.local/share/varnel/presets"},
      {"relative/data", "/home/u", "/home/u/.local/share/varnel/presets"},
      {nullptr, nullptr, ""},
      {"relative", "relative", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // A null in the table stands for an unset variable, not an empty one.
    c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(formats::userPresetFolder(), c.folder);
  }
}

#ifdef VARNEL_PLUGIN_PATH

// Appends the plug-in path to every command and hands back what the command printed when asked.
int run(std::vector<std::string> args, std::string* output = nullptr) {
  std::ostringstream out;
  args.insert(args.end(), {"--plugin", VARNEL_PLUGIN_PATH});
  const int code = runPreset({out, ""}, args);
  if (output) *output = out.str();
  return code;
}

// A trailing .fxp in any case is stripped from the name, and the file always ends in lowercase
// .fxp. Dots inside a name are kept.
TEST(UserPresets, SaveUserWritesANamedProgramIntoTheFolder) {
  TemporaryDataHome home;
  ASSERT_FALSE(std::filesystem::exists(home.presets()));
  const struct {
    const char* given;
    const char* file;
    const char* name;
  } cases[] = {{"My Scoop", "My Scoop.fxp", "My Scoop"},
               {"Bright.fxp", "Bright.fxp", "Bright"},
               {"Loud.FXP", "Loud.fxp", "Loud"},
               {"v1.2 mix", "v1.2 mix.fxp", "v1.2 mix"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::string said;
    ASSERT_EQ(run({"save", "--user", c.given, "--program", "3", "--set", "Wet Level=6"}, &said), 0);
    const std::filesystem::path file = home.presets() / c.file;
    // rfind from position 0 returns 0 only when the output starts with the file's path, the
    // program number and the name.
    EXPECT_EQ(said.rfind(file.string() + ": program 3 " + c.name + ",", 0), 0u) << said;
    // What the plug-ins read: one program under the given name, with the
    // settings asked for.
    formats::UserProgramError error;
    const auto program = formats::readUserProgram(file.string(), &error);
    ASSERT_TRUE(program) << error.message;
    EXPECT_EQ(program->name, c.name);
    Effect effect;
    effect.selectProgram(3);
    // Loading into the selected slot 3 also gives that slot the file's name.
    ASSERT_TRUE(formats::loadUserProgram(effect, *program));
    char name[Effect::kProgramNameSize];
    effect.programName(3, name);
    EXPECT_STREQ(name, c.name);
    // The Wet Level of 6 was given in plain units, so it is compared after converting to
    // normalized.
    EXPECT_FLOAT_EQ(effect.value(kWetLevel), ParameterTable().plainToNormalized(kWetLevel, 6.0f));
  }
}

// Bad names, --user together with a file name, and --user on other actions are usage errors. They
// are raised before the folder is made.
TEST(UserPresets, SaveUserRefusesFoldersBanksAndOtherActions) {
  TemporaryDataHome home;
  const std::vector<std::vector<std::string>> usage = {
      {"save", "--user", "sub/name"},
      {"save", "--user", ""},
      {"save", "--user", ".."},
      {"save", "--user", "bank.fxb"},
      {"save", "out.fxp", "--user", "name"},
      {"show", "--user", "name"},
      {"load", "--user", "name"},
  };
  for (const auto& args : usage) EXPECT_THROW(run(args), UsageError) << args[2];
  EXPECT_FALSE(std::filesystem::exists(home.presets()));

  // With a relative XDG_DATA_HOME and no HOME there is no folder to save into. That is a
  // ToolError, not a usage error.
  SavedVariable savedHome("HOME");
  setenv("XDG_DATA_HOME", "relative", 1);
  unsetenv("HOME");
  EXPECT_THROW(run({"save", "--user", "name"}), ToolError);
}

#endif

}  // namespace
}  // namespace varnel::tool
