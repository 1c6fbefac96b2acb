// SPDX-License-Identifier: ISC
// The user's editor settings file: what reading makes of good, missing and
// damaged files, where the file is, and that writing replaces it whole.
#include "editor/editor_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/saved_variable.h"

namespace {

namespace fs = std::filesystem;
namespace settings = varnel::editor_settings;
using varnel::test::SavedVariable;

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
  }
  std::string file(const std::string& name = "editor.conf") const {
    return (folder / name).string();
  }
  void write(const std::string& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Every entry of `where` (the settings file and anything left beside it).
  std::vector<std::string> entries(const fs::path& where) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where))
      names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path folder;
};

TEST(EditorSettingsText, ReadsTheOfferedScalesAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<double> scale;
  };
  // clang-format off
  const Case cases[] = {
      {"scale=2\n", 2.0},
      {"scale=1.5", 1.5},
      {"scale=1\n", 1.0},
      {"# chosen in the editor\n\n  scale = 2.0 \r\n", 2.0},
      {"colour=blue\nscale=1.5\nwidth=9\n", 1.5},
      {"scale=2\nscale=1\n", 1.0},          // the last line counts
      {"scale=2\nscale=9\n", std::nullopt},  // ...also when it is damaged
      {"", std::nullopt},
      {"garbage\x01\xff\n", std::nullopt},
      {"scale\n", std::nullopt},
      {"scale=\n", std::nullopt},
      {"scale=3\n", std::nullopt},
      {"scale=0.5\n", std::nullopt},
      {"scale=1.25\n", std::nullopt},  // not one of the three, so not rounded
      {"scale=-2\n", std::nullopt},
      {"scale=nan\n", std::nullopt},
      {"scale=inf\n", std::nullopt},
      {"scale=2x\n", std::nullopt},
      {"scale=1e999\n", std::nullopt},
      {"#scale=2\n", std::nullopt},
      {"scales=2\n", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(settings::parseScale(c.text), c.scale);
  }
}

TEST_F(SettingsFolder, AFileThatCannotBeReadOrIsDamagedMeansNoChoice) {
  write(file(), "scale=1.5\n");
  EXPECT_EQ(settings::readScale(file()), 1.5);

  EXPECT_EQ(settings::readScale(file("missing.conf")), std::nullopt);
  EXPECT_EQ(settings::readScale(""), std::nullopt);

  // Larger than any settings file: damage, even with a good line in it.
  write(file("huge.conf"), "scale=2\n" + std::string(settings::kMaxFileBytes, '#'));
  EXPECT_EQ(settings::readScale(file("huge.conf")), std::nullopt);

  write(file("nul.conf"), std::string("scale=2\n\0\n", 10));
  EXPECT_EQ(settings::readScale(file("nul.conf")), std::nullopt);

  fs::create_directory(folder / "folder.conf");
  EXPECT_EQ(settings::readScale(file("folder.conf")), std::nullopt);

  // A FIFO is not waited on.
  ASSERT_EQ(mkfifo(file("fifo.conf").c_str(), 0600), 0);
  EXPECT_EQ(settings::readScale(file("fifo.conf")), std::nullopt);

  write(file("locked.conf"), "scale=2\n");
  chmod(file("locked.conf").c_str(), 0);
  if (geteuid() != 0) {  // root reads it anyway
    EXPECT_EQ(settings::readScale(file("locked.conf")), std::nullopt);
  }
}

TEST_F(SettingsFolder, TheFileIsInTheXdgConfigFolderElseInHome) {
  SavedVariable savedConfig("XDG_CONFIG_HOME"), savedHome("HOME");
  struct Case {
    const char* config;  // null: unset
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/varnel/editor.conf"},
      {nullptr, "/home/u", "/home/u/.config/varnel/editor.conf"},
      {"", "/home/u", "/home/u/.config/varnel/editor.conf"},
      {"relative/cfg", "/home/u", "/home/u/.config/varnel/editor.conf"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(settings::filePath(), c.path);
  }
  // Without a place for it, nothing is read or written.
  EXPECT_EQ(settings::chosenScale(), std::nullopt);
  EXPECT_FALSE(settings::rememberScale(2));
}

TEST_F(SettingsFolder, WritingMakesTheFoldersAndReplacesTheFileWhole) {
  SavedVariable savedConfig("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", (folder / "made" / "here").c_str(), 1);
  const fs::path settingsFolder = folder / "made" / "here" / "varnel";

  for (const double scale : {2.0, 1.5, 1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(settings::rememberScale(scale));
    EXPECT_EQ(settings::chosenScale(), scale);
    // Nothing but the file: no temporary one left beside it.
    EXPECT_EQ(entries(settingsFolder), std::vector<std::string>{"editor.conf"});
  }
  // A damaged file is replaced, not patched.
  write((settingsFolder / "editor.conf").string(), "garbage\nscale=7\n");
  ASSERT_TRUE(settings::rememberScale(1.5));
  EXPECT_EQ(settings::chosenScale(), 1.5);
  EXPECT_FALSE(settings::writeScale(file("x.conf"), 0));  // no scale at all
}

TEST_F(SettingsFolder, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  // The folder is a file: nothing can be made in it.
  write(file("blocker"), "");
  EXPECT_FALSE(settings::writeScale(file("blocker") + "/varnel/editor.conf", 2));

  // The file's place is taken by a folder that holds something: the rename fails.
  fs::create_directories(folder / "taken" / "editor.conf" / "inside");
  EXPECT_FALSE(settings::writeScale((folder / "taken" / "editor.conf").string(), 2));
  EXPECT_EQ(entries(folder / "taken"), std::vector<std::string>{"editor.conf"});
}

}  // namespace
