// SPDX-License-Identifier: ISC
// A settings folder of the test's own: XDG_CONFIG_HOME points at a new
// temporary folder while it lives, and both go afterwards. For tests that
// choose the editor's scale, which the editor then writes down.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/saved_variable.h"

namespace varnel::test {

class TemporaryConfigHome {
 public:
  TemporaryConfigHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnel-config-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~TemporaryConfigHome() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  TemporaryConfigHome(const TemporaryConfigHome&) = delete;
  TemporaryConfigHome& operator=(const TemporaryConfigHome&) = delete;

  // Where the editor keeps its settings.
  std::filesystem::path editorSettings() const { return folder / "varnel" / "editor.conf"; }
  void writeEditorSettings(const std::string& text) const {
    std::filesystem::create_directories(editorSettings().parent_path());
    std::ofstream(editorSettings(), std::ios::binary) << text;
  }

 private:
  SavedVariable saved{"XDG_CONFIG_HOME"};
  std::filesystem::path folder;
};

}  // namespace varnel::test
