// SPDX-License-Identifier: ISC
#include "formats/preset_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

namespace varnel::formats {

namespace {

// The magic and the four record kinds are big-endian four-character codes; the reader compares the
// first 4 bytes and the kind at offset 8 against these.
constexpr int32_t kFileMagic = presetFourCC('C', 'c', 'n', 'K');
constexpr int32_t kOpaqueProgram = presetFourCC('F', 'P', 'C', 'h');
constexpr int32_t kParameterProgram = presetFourCC('F', 'x', 'C', 'k');
constexpr int32_t kOpaqueBank = presetFourCC('F', 'B', 'C', 'h');
constexpr int32_t kParameterBank = presetFourCC('F', 'x', 'B', 'k');

// Writers copy at most 27 characters into this field, so a terminator always stays in it.
constexpr size_t kNameField = 28;
// 24 common header bytes, then the count at 24 and the 28-byte name at 28, end at 56, where a
// float program's first value sits; an opaque program puts its chunk size there instead, so its
// data starts at 60.
constexpr size_t kProgramHeader = 56;  // up to the chunk size / first parameter
constexpr size_t kOpaqueProgramHeader = 60;
// A bank keeps its chunk size at 156 and, in float banks, its first 'FxCk' record there, so opaque
// bank data starts at 160.
constexpr size_t kBankHeader = 156;  // up to the chunk size / first program
constexpr size_t kOpaqueBankHeader = 160;

// Bounds-checked big-endian reads over one record of the file. Every read
// names its field, so a short file says which field it ends in.
class Reader {
 public:
  // A span does not own its bytes: the Reader and every sub-reader built from bytes() view the
  // caller's memory and must not outlive it.
  Reader(std::span<const uint8_t> bytes, std::string where)
      : bytes_(bytes), where_(std::move(where)) {}

  size_t size() const { return bytes_.size(); }

  [[noreturn]] void fail(const std::string& what) const {
    throw PresetFileError(where_ + ": " + what);
  }

  // Every typed read passes through this check first, so no field is read past the end; end is the
  // offset just past the field.
  void need(size_t end, const char* field) const {
    if (bytes_.size() < end)
      fail("truncated: " + std::string(field) + " needs " + std::to_string(end) +
           " bytes, the file has " + std::to_string(bytes_.size()));
  }

  // Assembles the bytes most significant first: 00 00 01 2C gives 300.
  int32_t int32(size_t offset, const char* field) const {
    need(offset + 4, field);
    const uint8_t* p = bytes_.data() + offset;
    return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                (uint32_t{p[2]} << 8) | uint32_t{p[3]});
  }

  // memcpy reinterprets the 32 bits as a float instead of converting the integer's number.
  float float32(size_t offset, const char* field) const {
    const auto bits = static_cast<uint32_t>(int32(offset, field));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // A zero-terminated text in a fixed field; stops at the field's end when
  // the terminator is missing.
  std::string name(size_t offset) const {
    // strnlen stops at the field's 28 bytes, so a name with no terminator comes back as all 28
    // characters.
    need(offset + kNameField, "program name");
    const char* p = reinterpret_cast<const char*>(bytes_.data() + offset);
    return std::string(p, strnlen(p, kNameField));
  }

  // Callers match sizes read from the file against size() before taking a span, so subspan gets
  // offsets already checked.
  std::span<const uint8_t> bytes(size_t offset, size_t count) const {
    return bytes_.subspan(offset, count);
  }

 private:
  std::span<const uint8_t> bytes_;
  std::string where_;
};

// Common header of every record: magic, byteSize (must cover exactly the
// rest of the record), kind, format version, fxID. Returns the kind.
int32_t readHeader(const Reader& in, PresetFile& preset) {
  // Checks run in file order and stop at the first failure, so the message names the earliest
  // wrong field.
  const int32_t magic = in.int32(0, "file magic");
  if (magic != kFileMagic)
    in.fail("not a VST preset file: starts with " + fourCCText(magic) + ", expected 'CcnK'");
  const int32_t byteSize = in.int32(4, "byteSize");
  // byteSize counts everything after the magic and itself: a 68-byte file must say 60. The 64-bit
  // sum keeps a huge value from wrapping.
  if (byteSize < 0 || static_cast<uint64_t>(byteSize) + 8 != in.size())
    in.fail("byteSize says " + std::to_string(byteSize) + " bytes follow it, the file has " +
            std::to_string(in.size() - 8));
  const int32_t kind = in.int32(8, "kind");
  if (kind != kOpaqueProgram && kind != kParameterProgram && kind != kOpaqueBank &&
      kind != kParameterBank)
    in.fail("unknown preset kind " + fourCCText(kind) +
            " (expected 'FPCh', 'FBCh', 'FxCk' or 'FxBk')");
  // Only versions 1 and 2 pass; a version 2 bank holds a current program at offset 28.
  preset.formatVersion = in.int32(12, "format version");
  if (preset.formatVersion != 1 && preset.formatVersion != 2)
    in.fail("unsupported format version " + std::to_string(preset.formatVersion));
  const int32_t fxId = in.int32(16, "fxID");
  if (fxId != kPresetPluginId)
    in.fail("preset is for another plug-in (fxID " + fourCCText(fxId) + "), Varnel is 'VRNL'");
  // fxVersion is kept as found, without a check.
  preset.fxVersion = in.int32(20, "fxVersion");
  return kind;
}

// One 'FxCk' record (a whole .fxp, or one program inside an 'FxBk').
PresetFile::ParameterProgram readParameterProgram(const Reader& in, PresetFile& preset) {
  // The record must hold exactly numParams four-byte values after its 56-byte header: 3 values
  // need 68 bytes. The min keeps the message's count from wrapping when the record is shorter than
  // the header.
  const int32_t numParams = in.int32(24, "numParams");
  if (numParams < 0 || static_cast<uint64_t>(numParams) * 4 + kProgramHeader != in.size())
    in.fail("numParams says " + std::to_string(numParams) + " values, the record has " +
            std::to_string(in.size() - std::min(in.size(), kProgramHeader)) + " bytes for them");
  PresetFile::ParameterProgram program;
  program.name = in.name(28);
  for (int32_t i = 0; i < numParams; ++i)
    program.values.push_back(
        in.float32(kProgramHeader + 4 * static_cast<size_t>(i), "parameter value"));
  preset.count = numParams;
  return program;
}

// The chunk size field at `offset` must cover exactly the rest of the file.
std::vector<uint8_t> readChunk(const Reader& in, size_t offset) {
  // For example, the chunk size at 56 in a 100-byte program file must be 40, the bytes from 60 to
  // the end.
  const int32_t chunkSize = in.int32(offset, "chunk size");
  const size_t start = offset + 4;
  if (chunkSize < 0 || static_cast<uint64_t>(chunkSize) + start != in.size())
    in.fail("chunk size says " + std::to_string(chunkSize) + " bytes, the file has " +
            std::to_string(in.size() - start) + " after the header");
  // Copied into a vector so the parsed preset owns its chunk after the input bytes are gone.
  const auto chunk = in.bytes(start, static_cast<size_t>(chunkSize));
  return std::vector<uint8_t>(chunk.begin(), chunk.end());
}

}  // namespace

// Each byte, high first, must lie in space through '~'; any other byte, including one at or above
// 0x80 whether char is signed or not, turns the whole code into eight hex digits.
std::string fourCCText(int32_t code) {
  const auto bits = static_cast<uint32_t>(code);
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((bits >> shift) & 0xff);
    if (c < 0x20 || c > 0x7e) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08x", bits);
      return hex;
    }
    text += c;
  }
  return text + "'";
}

// The header comes first, then the kind picks the layout; each branch checks its own sizes against
// the file before reading the data they cover.
PresetFile parsePresetFile(std::span<const uint8_t> bytes, const std::string& where) {
  const Reader in(bytes, where);
  PresetFile preset;
  const int32_t kind = readHeader(in, preset);
  if (kind == kOpaqueProgram || kind == kParameterProgram) {
    preset.kind = PresetFile::Kind::Program;
    preset.opaque = kind == kOpaqueProgram;
    if (preset.opaque) {
      // An opaque program's count is kept as stored; only its chunk size is checked against the
      // file's length.
      preset.count = in.int32(24, "numParams");
      preset.programName = in.name(28);
      // The chunk size sits at 56, the 4 bytes right before the data.
      preset.chunk = readChunk(in, kOpaqueProgramHeader - 4);
    } else {
      preset.programs.push_back(readParameterProgram(in, preset));
      // Both program kinds thus fill programName, the float kind from its one record.
      preset.programName = preset.programs.back().name;
    }
    return preset;
  }

  preset.kind = PresetFile::Kind::Bank;
  preset.opaque = kind == kOpaqueBank;
  preset.count = in.int32(24, "numPrograms");
  if (preset.count < 0) in.fail("numPrograms is negative (" + std::to_string(preset.count) + ")");
  // Format version 1 holds no current program, so it stays -1.
  if (preset.formatVersion == 2) preset.currentProgram = in.int32(28, "current program");
  if (preset.opaque) {
    preset.chunk = readChunk(in, kOpaqueBankHeader - 4);
    return preset;
  }
  // 'FxBk': numPrograms 'FxCk' records back to back, filling the file exactly.
  size_t offset = kBankHeader;
  // The file must reach offset 156 before any record; a bank of zero programs ends exactly there.
  in.need(offset, "bank header");
  for (int32_t i = 0; i < preset.count; ++i) {
    const std::string programWhere = where + " (program " + std::to_string(i) + ")";
    // This first view, from the offset to the file's end, serves only to read the record's
    // byteSize, so the real record can be cut to its own length.
    const Reader head(in.bytes(offset, in.size() - offset), programWhere);
    const int32_t byteSize = head.int32(4, "byteSize");
    // A record may be shorter than what remains but not longer: byteSize 100 with 80 bytes left
    // fails here.
    if (byteSize < 0 || static_cast<uint64_t>(byteSize) + 8 > head.size())
      head.fail("byteSize says " + std::to_string(byteSize) + " bytes, only " +
                std::to_string(head.size() - 8) + " remain in the file");
    const size_t recordSize = static_cast<size_t>(byteSize) + 8;
    // Cut to its own length, the record passes readHeader's exact byteSize check, and every error
    // names this program.
    const Reader record(in.bytes(offset, recordSize), programWhere);
    PresetFile inner;
    // Each inner record is checked like a file of its own: magic, format version, fxID and an
    // exact byteSize.
    if (readHeader(record, inner) != kParameterProgram)
      record.fail("a parameter bank may only hold 'FxCk' programs");
    // inner takes this record's header and numParams, so the bank's own count, fxVersion and
    // format version stay as read.
    preset.programs.push_back(readParameterProgram(record, inner));
    offset += recordSize;
  }
  // The records must fill the file exactly; any bytes past the last one are refused.
  if (offset != in.size())
    in.fail(std::to_string(in.size() - offset) + " bytes after the last of " +
            std::to_string(preset.count) + " programs");
  return preset;
}

namespace {

// Big-endian, into bytes already allocated: 300 becomes 00 00 01 2C.
void putInt32(std::vector<uint8_t>& out, size_t offset, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

std::vector<uint8_t> encode(int32_t kind, size_t headerSize, int32_t fxVersion, int32_t count,
                            std::span<const uint8_t> chunk) {
  // Zero-filled, so the name field and a version 1 bank's current program slot read as zero unless
  // written later.
  std::vector<uint8_t> out(headerSize + chunk.size(), 0);
  putInt32(out, 0, kFileMagic);
  // byteSize excludes the magic and itself: a 60-byte header with a 40-byte chunk gives 92.
  putInt32(out, 4, static_cast<int32_t>(out.size() - 8));
  putInt32(out, 8, kind);
  // Format version 1 here; encodeBankFile raises it to 2 when it records a current program.
  putInt32(out, 12, 1);
  putInt32(out, 16, kPresetPluginId);
  putInt32(out, 20, fxVersion);
  putInt32(out, 24, count);
  // The chunk size takes the last 4 header bytes, right before the data: offset 56 for a program,
  // 156 for a bank.
  putInt32(out, headerSize - 4, static_cast<int32_t>(chunk.size()));
  std::copy(chunk.begin(), chunk.end(), out.begin() + static_cast<std::ptrdiff_t>(headerSize));
  return out;
}

}  // namespace

std::vector<uint8_t> encodeProgramFile(int32_t fxVersion, int32_t numParams,
                                       const std::string& programName,
                                       std::span<const uint8_t> chunk) {
  // The name goes into encode's zeroed field at 28; a 30-character name keeps its first 27, and
  // the 28th byte stays the terminator.
  std::vector<uint8_t> out =
      encode(kOpaqueProgram, kOpaqueProgramHeader, fxVersion, numParams, chunk);
  // The name field keeps its terminator: at most 27 characters.
  std::memcpy(out.data() + 28, programName.data(), std::min(programName.size(), kNameField - 1));
  return out;
}

std::vector<uint8_t> encodeParameterProgramFile(int32_t fxVersion, const std::string& programName,
                                                std::span<const float> values) {
  // The same header as encode, but the count is the number of values, and value i follows at 56 +
  // 4·i as its float's bit pattern, big-endian, which Reader::float32 turns back into the float.
  std::vector<uint8_t> out(kProgramHeader + 4 * values.size(), 0);
  putInt32(out, 0, kFileMagic);
  putInt32(out, 4, static_cast<int32_t>(out.size() - 8));
  putInt32(out, 8, kParameterProgram);
  putInt32(out, 12, 1);
  putInt32(out, 16, kPresetPluginId);
  putInt32(out, 20, fxVersion);
  putInt32(out, 24, static_cast<int32_t>(values.size()));
  std::memcpy(out.data() + 28, programName.data(), std::min(programName.size(), kNameField - 1));
  for (size_t i = 0; i < values.size(); ++i)
    putInt32(out, kProgramHeader + 4 * i, std::bit_cast<int32_t>(values[i]));
  return out;
}

std::vector<uint8_t> encodeBankFile(int32_t fxVersion, int32_t numPrograms,
                                    std::span<const uint8_t> chunk, int32_t currentProgram) {
  std::vector<uint8_t> out = encode(kOpaqueBank, kOpaqueBankHeader, fxVersion, numPrograms, chunk);
  // A negative currentProgram keeps format version 1, whose offset 28 stays zero.
  if (currentProgram >= 0) {
    // Format version 2 adds the current program to the header.
    putInt32(out, 12, 2);
    putInt32(out, 28, currentProgram);
  }
  return out;
}

}  // namespace varnel::formats
