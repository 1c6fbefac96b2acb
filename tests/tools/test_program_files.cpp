// SPDX-License-Identifier: ISC
// The user's folder as every format's editor uses it: the names it lists,
// the names a program may be saved under, a save that never replaces what
// is not a program and writes the same file `varnel preset save --user`
// does, and a program file applied through a controller's gesture calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "editor/editor_controller.h"
#include "formats/editor_programs.h"
#include "formats/preset_file.h"
#include "formats/program_files.h"
#include "formats/user_presets.h"
#include "plugin/effect.h"
#include "tests/support/temporary_data_home.h"
#include "tests/support/user_program_file.h"
#include "tools/commands.h"

namespace varnel::formats {
namespace {

using test::TemporaryDataHome;
using Bytes = std::vector<uint8_t>;

Bytes fileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What the user typed, and what becomes of it.
TEST(ProgramFiles, SaveNamesBecomeTheStemsOfProgramFiles) {
  const struct {
    std::string given;
    ProgramNameProblem problem;
    std::string stem;
  } cases[] = {
      {"My Scoop", ProgramNameProblem::kNone, "My Scoop"},
      {"Bright.fxp", ProgramNameProblem::kNone, "Bright"},
      {"Loud.FXP", ProgramNameProblem::kNone, "Loud"},
      {"v1.2 mix", ProgramNameProblem::kNone, "v1.2 mix"},
      {".hidden", ProgramNameProblem::kNone, ".hidden"},
      {"", ProgramNameProblem::kNotAFileName, ""},
      {".", ProgramNameProblem::kNotAFileName, "."},
      {"..", ProgramNameProblem::kNotAFileName, ".."},
      {"sub/name", ProgramNameProblem::kNotAFileName, "sub/name"},
      {"/abs", ProgramNameProblem::kNotAFileName, "/abs"},
      {std::string("nul\0byte", 8), ProgramNameProblem::kNotAFileName, std::string("nul\0byte", 8)},
      {"bank.fxb", ProgramNameProblem::kBank, "bank.fxb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::string name = c.given;
    EXPECT_EQ(userProgramStem(name), c.problem);
    EXPECT_EQ(name, c.stem);
  }
}

// The menu lists program files by stem, sorted, and nothing else; no file
// is opened (a FIFO would block a reader).
TEST(ProgramFiles, TheListingHoldsTheStemsOfRegularFxpFilesOnly) {
  TemporaryDataHome home;
  EXPECT_TRUE(userProgramNames().empty()) << "no folder yet";
  const Bytes junk = {1, 2, 3};
  for (const char* name : {"b.fxp", "a.fxp", "Upper.FXP", "notes.txt", "x.fxp.bak", ".fxp"})
    home.writePreset(name, junk);
  const std::filesystem::path folder = home.presets();
  std::filesystem::create_directory(folder / "folder.fxp");
  std::filesystem::create_symlink(folder / "a.fxp", folder / "link.fxp");
  std::filesystem::create_symlink(folder / "missing.fxp", folder / "dangling.fxp");
  ASSERT_EQ(mkfifo((folder / "pipe.fxp").c_str(), 0600), 0);
  EXPECT_EQ(userProgramNames(), (std::vector<std::string>{"a", "b", "link"}));
}

// Saving makes the folder, replaces an earlier program of that name, and
// leaves anything else of that name (and no temporary file) behind.
TEST(ProgramFiles, ASaveReplacesOnlyProgramFiles) {
  TemporaryDataHome home;
  Effect effect;
  effect.selectProgram(5);
  ASSERT_TRUE(saveUserProgram("Ring", effect.programBytes())) << "the folder is made";
  effect.selectProgram(6);
  ASSERT_TRUE(saveUserProgram("Ring", effect.programBytes())) << "a program is replaced";
  UserProgramError error;
  const auto ring = readUserProgram(home.presets() / "Ring.fxp", &error);
  ASSERT_TRUE(ring) << error.message;
  EXPECT_EQ(contentOf(*ring)->values[kWetLevel], effect.value(kWetLevel));

  const Bytes text = {'h', 'i', '\n'};
  home.writePreset("Notes.fxp", text);
  std::filesystem::create_directory(home.presets() / "Folder.fxp");
  ASSERT_EQ(mkfifo((home.presets() / "Pipe.fxp").c_str(), 0600), 0);
  for (const char* taken : {"Notes", "Folder", "Pipe"}) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(saveUserProgram(taken, effect.programBytes()));
  }
  EXPECT_EQ(fileBytes(home.presets() / "Notes.fxp"), text);
  EXPECT_TRUE(std::filesystem::is_directory(home.presets() / "Folder.fxp"));
  for (const auto& entry : std::filesystem::directory_iterator(home.presets()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(ProgramFiles, ASaveRefusesNamesThatAreNotFileNames) {
  TemporaryDataHome home;
  Effect effect;
  for (const char* name : {"", "..", "a/b", "bank.fxb"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(saveUserProgram(name, effect.programBytes()));
    const std::vector<float> values(Effect::kParameterCount, 0.5f);
    EXPECT_FALSE(saveUserProgramValues(name, values));
  }
  EXPECT_FALSE(std::filesystem::exists(home.presets()));
}

// What either kind of save writes reads back as the program saved, under
// the name given (cut to what a record keeps).
TEST(ProgramFiles, BothKindsOfSaveReadBackAsTheProgram) {
  TemporaryDataHome home;
  Effect effect;
  effect.selectProgram(7);
  effect.setValue(kBandwidth, 0.3125f);
  std::vector<float> values;
  for (int i = 0; i < Effect::kParameterCount; ++i) values.push_back(effect.value(i));
  const std::string longName = "A name longer than a record keeps";
  ASSERT_TRUE(saveUserProgram(longName + ".fxp", effect.programBytes()));
  ASSERT_TRUE(saveUserProgramValues("Values", values));
  for (const std::string& stem : {longName, std::string("Values")}) {
    SCOPED_TRACE(stem);
    UserProgramError error;
    const auto program = readUserProgram(home.presets() / (stem + ".fxp"), &error);
    ASSERT_TRUE(program) << error.message;
    EXPECT_EQ(program->record.empty(), stem == "Values") << "a record only where one was given";
    const auto content = contentOf(*program);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->name, stem.substr(0, 23));
    EXPECT_TRUE(std::equal(values.begin(), values.end(), content->values.begin()));
  }
}

#ifdef VARNEL_PLUGIN_PATH
// The editor's save and the tool's write the same bytes for the same
// program and name.
TEST(ProgramFiles, TheEditorsSaveIsTheToolsFile) {
  TemporaryDataHome home;
  std::ostringstream out;
  const std::vector<std::string> args = {"save", "--user",   "Alike",           "--program",
                                         "3",    "--plugin", VARNEL_PLUGIN_PATH};
  ASSERT_EQ(tool::runPreset({out, ""}, args), 0);
  const Bytes byTool = fileBytes(home.presets() / "Alike.fxp");
  std::filesystem::remove(home.presets() / "Alike.fxp");
  Effect effect;
  effect.selectProgram(3);
  ASSERT_TRUE(saveUserProgram("Alike.fxp", effect.programBytes()));
  EXPECT_EQ(byTool.size(), 172u);
  EXPECT_EQ(fileBytes(home.presets() / "Alike.fxp"), byTool);
}
#endif

struct Call {
  enum Kind { kBegin, kChange, kEnd, kRename } kind;
  int index = -1;
  float value = 0.0f;
  std::string name = {};
  bool operator==(const Call&) const = default;
};

// Holds values and writes down what is asked of it.
class RecordingController : public EditorController {
 public:
  explicit RecordingController(int program) {
    Effect effect;
    effect.selectProgram(program);
    for (int i = 0; i < Effect::kParameterCount; ++i) values[i] = effect.value(i);
  }
  float parameterValue(int index) const override { return values[index]; }
  void beginGesture(int index) override { calls.push_back({Call::kBegin, index}); }
  void changeParameter(int index, float normalized) override {
    calls.push_back({Call::kChange, index, normalized});
    values[index] = normalized;
  }
  void endGesture(int index) override { calls.push_back({Call::kEnd, index}); }
  void toggleLearn(int) override {}
  bool renameProgram(const std::string& name) override {
    calls.push_back({Call::kRename, -1, 0.0f, name});
    return true;
  }

  float values[Effect::kParameterCount];
  std::vector<Call> calls;
};

// Each value that differs is a gesture of its own, in parameter order, and
// the name comes last: from a record, or from values and the header.
TEST(ProgramFiles, AppliedThroughTheControllerAsGesturesThenTheName) {
  TemporaryDataHome home;
  const test::UserProgramFile record = test::writeUserProgram(home, "Record", "Recorded");
  std::vector<float> values(record.values.begin(), record.values.end());
  values[kBandwidth] = 0.0f;
  home.writePreset("Values.fxp", encodeParameterProgramFile(1, "Valued", values));
  const struct {
    const char* stem;
    std::string name;
    std::vector<float> values;
  } cases[] = {{"Record", "Recorded", {record.values.begin(), record.values.end()}},
               {"Values", "Valued", values}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    RecordingController controller(0);
    std::vector<Call> expected;
    for (int i = 0; i < Effect::kParameterCount; ++i)
      if (controller.values[i] != c.values[i])
        expected.insert(expected.end(),
                        {{Call::kBegin, i}, {Call::kChange, i, c.values[i]}, {Call::kEnd, i}});
    expected.push_back({Call::kRename, -1, 0.0f, c.name});
    ASSERT_GT(expected.size(), 6u);
    EXPECT_TRUE(applyUserProgram(controller, c.stem));
    EXPECT_EQ(controller.calls, expected);
  }
}

TEST(ProgramFiles, NothingIsAppliedFromWhatIsNotAProgram) {
  TemporaryDataHome home;
  home.writePreset("Text.fxp", {'n', 'o'});
  const Bytes bank = encodeBankFile(1, Effect::kProgramCount, Bytes(Effect::kBankBytes, 0));
  home.writePreset("Bank.fxp", bank);
  test::writeUserProgram(home, "Good", "Good");
  test::writeUserProgram(home, "../other/Good", "Good");
  for (const char* stem : {"Text", "Bank", "Missing", "", "..", "../other/Good", "Good.fxp"}) {
    SCOPED_TRACE(stem);
    RecordingController controller(0);
    EXPECT_FALSE(applyUserProgram(controller, stem));
    EXPECT_TRUE(controller.calls.empty());
  }
}

}  // namespace
}  // namespace varnel::formats
