// SPDX-License-Identifier: ISC
// VST 2 preset files, read and written without the VST 2 records: .fxp holds
// one program, .fxb the bank. Varnel writes the opaque-chunk kinds ('FPCh',
// 'FBCh'); the reader also takes the older kinds with one float per
// parameter ('FxCk', 'FxBk') that some hosts write. Header integers are
// big-endian; the chunk is passed through untouched. Shared by the
// command-line tool and the plug-ins, which offer the user's program files
// in the host's preset browser.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::formats {

constexpr int32_t presetFourCC(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// The plug-in id preset files carry for Varnel (its VST 2 unique id).
inline constexpr int32_t kPresetPluginId = presetFourCC('V', 'R', 'N', 'L');
// The fxVersion of the program files the plug-ins save themselves: the VST 2
// build's effect version, which `varnel preset save` copies from it.
inline constexpr int32_t kPresetFxVersion = 1;

struct PresetFile {
  enum class Kind { Program, Bank };
  struct ParameterProgram {
    std::string name;
    std::vector<float> values;  // normalized, one per parameter
  };

  Kind kind = Kind::Program;
  bool opaque = true;  // chunk kinds; false for the float-per-parameter kinds
  int32_t formatVersion = 1;
  int32_t fxVersion = 0;
  int32_t count = 0;                       // numParams (.fxp) or numPrograms (.fxb) as stored
  std::string programName;                 // .fxp only
  int32_t currentProgram = -1;             // .fxb format version 2 only
  std::vector<uint8_t> chunk;              // opaque kinds
  std::vector<ParameterProgram> programs;  // float kinds: one (.fxp) or count (.fxb)
};

// A file refused: the message starts with the `where` given to the parser
// and names the offending field.
class PresetFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a whole file. Checks magic, kind, format version, fxID ('VRNL') and
// every size against the real length before using it; throws
// PresetFileError otherwise.
PresetFile parsePresetFile(std::span<const uint8_t> bytes, const std::string& where);

std::vector<uint8_t> encodeProgramFile(int32_t fxVersion, int32_t numParams,
                                       const std::string& programName,
                                       std::span<const uint8_t> chunk);
// A program as one value per parameter ('FxCk'): what a file holds when the
// writer knows the values and the name but not the effect's whole record.
std::vector<uint8_t> encodeParameterProgramFile(int32_t fxVersion, const std::string& programName,
                                                std::span<const float> values);
// With a current program (0 or more) the bank is written in format version 2,
// which records it.
std::vector<uint8_t> encodeBankFile(int32_t fxVersion, int32_t numPrograms,
                                    std::span<const uint8_t> chunk, int32_t currentProgram = -1);

// "'VRNL'" for printable codes, "0x12345678" otherwise.
std::string fourCCText(int32_t code);

}  // namespace varnel::formats
