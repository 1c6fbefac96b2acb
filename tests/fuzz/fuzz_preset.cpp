// SPDX-License-Identifier: ISC
// Preset files (.fxp / .fxb) into the command-line tool's reader and into
// the plug-ins' reader of the user's program files. A file is either read or
// refused with a ToolError (the tool) or a reason (the plug-ins); nothing
// else may escape, what the tool read must survive being written and read
// again, and what the plug-ins accept must load into the effect.
#include <string>

#include "formats/user_presets.h"
#include "fuzz_support.h"
#include "tools/preset_file.h"
#include "tools/tool_error.h"

using namespace varnel::fuzz;
using varnel::tool::PresetFile;

namespace {

void checkUserProgram(const uint8_t* data, size_t size) {
  varnel::formats::UserProgramError error;
  const auto program = varnel::formats::parseUserProgram({data, size}, "fuzz.fxp", &error);
  if (!program) {
    // "fuzz.fxp: ...", or "fuzz.fxp (program 3): ..." inside a bank.
    check(error.message.rfind("fuzz.fxp", 0) == 0, "a refusal that does not name the file");
    return;
  }
  check(program->record.size() == varnel::Effect::kProgramBytes ||
            (program->record.empty() &&
             program->values.size() == static_cast<size_t>(varnel::Effect::kParameterCount)),
        "an accepted program that is neither a record nor a full set of values");
  static varnel::Effect effect;
  check(varnel::formats::loadUserProgram(effect, *program), "an accepted program did not load");
  for (int i = 0; i < varnel::Effect::kParameterCount; ++i) {
    const float value = effect.value(i);
    check(value >= 0.0f && value <= 1.0f, "a loaded value outside 0..1");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkUserProgram(data, size);
  PresetFile preset;
  try {
    preset = varnel::tool::parsePresetFile({data, size}, "fuzz.fxb");
  } catch (const varnel::tool::ToolError&) {
    return 0;  // refused with a message: what a damaged file should get
  }
  check(preset.programName.size() <= 28, "program name longer than its field");
  if (!preset.opaque) {
    check(preset.kind == PresetFile::Kind::Bank || preset.programs.size() == 1,
          "a parameter program file holds one program");
    return 0;
  }
  const std::vector<uint8_t> written =
      preset.kind == PresetFile::Kind::Program
          ? varnel::tool::encodeProgramFile(preset.fxVersion, preset.count, preset.programName,
                                            preset.chunk)
          : varnel::tool::encodeBankFile(preset.fxVersion, preset.count, preset.chunk);
  const PresetFile again = varnel::tool::parsePresetFile(written, "again.fxb");
  check(again.kind == preset.kind && again.opaque, "kind changed in a round trip");
  check(again.chunk == preset.chunk, "chunk changed in a round trip");
  check(again.count == preset.count && again.fxVersion == preset.fxVersion,
        "header changed in a round trip");
  check(again.programName == preset.programName.substr(0, 27), "name changed in a round trip");
  return 0;
}
