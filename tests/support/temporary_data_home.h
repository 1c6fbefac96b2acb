// SPDX-License-Identifier: ISC
// A data folder of the test's own: XDG_DATA_HOME points at a new temporary
// folder while it lives, and both go afterwards. For tests of the user's
// folder of program files, which the tool writes and the plug-ins list.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/saved_variable.h"

namespace varnel::test {

class TemporaryDataHome {
 public:
  TemporaryDataHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-data-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~TemporaryDataHome() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  TemporaryDataHome(const TemporaryDataHome&) = delete;
  TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

  const std::filesystem::path& path() const { return folder; }
  // Where the user's programs go; not made until a test writes into it.
  std::filesystem::path presets() const { return folder / "varnel" / "presets"; }
  // Writes a file below the presets folder, making the folders on the way.
  std::filesystem::path writePreset(const std::string& name,
                                    const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path file = presets() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  SavedVariable saved{"XDG_DATA_HOME"};
  std::filesystem::path folder;
};

}  // namespace varnel::test
