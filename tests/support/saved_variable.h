// SPDX-License-Identifier: ISC
// Restores an environment variable, or its absence, when it goes: for tests
// that set VARNEL_UI_SCALE, GDK_SCALE and the like.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace varnel::test {

class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name(name) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  ~SavedVariable() {
    if (saved)
      setenv(name, saved->c_str(), 1);
    else
      unsetenv(name);
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name;
  std::optional<std::string> saved;
};

}  // namespace varnel::test
