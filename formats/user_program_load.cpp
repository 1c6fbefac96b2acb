// SPDX-License-Identifier: ISC
// Loading a user's program file into the effect itself (the CLAP preset
// browser's way); kept apart from the reading in user_presets.cpp, which
// the LV2 UI uses without the effect.
#include "formats/user_presets.h"

namespace varnel::formats {

bool loadUserProgram(Effect& effect, const UserProgram& program) {
  if (!program.record.empty()) return effect.loadProgram(program.record);
  if (program.values.size() != static_cast<size_t>(Effect::kParameterCount)) return false;
  // What a VST 2 host does with such a file: every value, then the name.
  for (int i = 0; i < Effect::kParameterCount; ++i) effect.setValue(i, program.values[i]);
  effect.renameProgram(program.name.c_str());
  return true;
}

}  // namespace varnel::formats
