// Preset files (.fxp / .fxb) into the command-line tool's reader. A file is
// either read or refused with a ToolError; nothing else may escape, and what
// was read must survive being written and read again.
#include <string>

#include "fuzz_support.h"
#include "tools/preset_file.h"
#include "tools/tool_error.h"

using namespace varnel::fuzz;
using varnel::tool::PresetFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
