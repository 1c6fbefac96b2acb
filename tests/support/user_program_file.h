// SPDX-License-Identifier: ISC
// A program file in the user's folder for the tests of each format's editor
// controller: a factory program's record with a few values moved and a name
// of its own, as `varnel preset save --user` would have written it, and
// what loading it must set.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/preset_file.h"
#include "plugin/effect.h"
#include "tests/support/temporary_data_home.h"

namespace varnel::test {

struct UserProgramFile {
  std::string stem;  // the file's name without ".fxp": what the editor lists
  std::string name;  // the program's name inside it
  std::array<float, Effect::kParameterCount> values{};
};

// Program `base` of a new effect with parameters 0 and 15 moved, named
// `name`, saved as STEM.fxp in the test's data folder.
inline UserProgramFile writeUserProgram(const TemporaryDataHome& home, const std::string& stem,
                                        const std::string& name, int base = 3) {
  Effect effect;
  effect.selectProgram(base);
  effect.setValue(0, 0.125f);
  effect.setValue(15, 0.875f);
  effect.renameProgram(name.c_str());
  UserProgramFile file{stem, name, {}};
  for (int i = 0; i < Effect::kParameterCount; ++i) file.values[i] = effect.value(i);
  home.writePreset(stem + ".fxp",
                   formats::encodeProgramFile(formats::kPresetFxVersion, Effect::kParameterCount,
                                              name, effect.programBytes()));
  return file;
}

// The indexes where `values` differ from program `program` of a new effect:
// the gestures loading them over that program must make.
inline std::vector<int> changedFrom(int program,
                                    const std::array<float, Effect::kParameterCount>& values) {
  Effect effect;
  effect.selectProgram(program);
  std::vector<int> changed;
  for (int i = 0; i < Effect::kParameterCount; ++i)
    if (effect.value(i) != values[i]) changed.push_back(i);
  return changed;
}

}  // namespace varnel::test
