// VST 2 preset files: .fxp holds one program, .fxb the bank. Varnel writes
// the opaque-chunk kinds ('FPCh', 'FBCh'); the reader also takes the older
// kinds with one float per parameter ('FxCk', 'FxBk') that some hosts write.
// Header integers are big-endian; the chunk is passed through untouched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vst2base/aeffect.h"

namespace varnel::tool {

constexpr VstInt32 kVarnelId = vstFourCC('V', 'R', 'N', 'L');

struct PresetFile {
  enum class Kind { Program, Bank };
  struct ParameterProgram {
    std::string name;
    std::vector<float> values;  // normalized, one per parameter
  };

  Kind kind = Kind::Program;
  bool opaque = true;  // chunk kinds; false for the float-per-parameter kinds
  VstInt32 formatVersion = 1;
  VstInt32 fxVersion = 0;
  VstInt32 count = 0;                      // numParams (.fxp) or numPrograms (.fxb) as stored
  std::string programName;                 // .fxp only
  VstInt32 currentProgram = -1;            // .fxb format version 2 only
  std::vector<uint8_t> chunk;              // opaque kinds
  std::vector<ParameterProgram> programs;  // float kinds: one (.fxp) or count (.fxb)
};

// Parses a whole file. Checks magic, kind, format version, fxID ('VRNL') and
// every size against the real length before using it; throws ToolError with a
// message that starts with `where` and names the offending field.
PresetFile parsePresetFile(std::span<const uint8_t> bytes, const std::string& where);
PresetFile readPresetFile(const std::string& path);

std::vector<uint8_t> encodeProgramFile(VstInt32 fxVersion, VstInt32 numParams,
                                       const std::string& programName,
                                       std::span<const uint8_t> chunk);
// With a current program (0 or more) the bank is written in format version 2,
// which records it.
std::vector<uint8_t> encodeBankFile(VstInt32 fxVersion, VstInt32 numPrograms,
                                    std::span<const uint8_t> chunk, VstInt32 currentProgram = -1);

// "'VRNL'" for printable codes, "0x12345678" otherwise.
std::string fourCCText(VstInt32 code);

}  // namespace varnel::tool
