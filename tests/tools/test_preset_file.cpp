// SPDX-License-Identifier: ISC
// Preset files: the layout we write, and a reader that rejects every
// corrupt, truncated or foreign file with a message naming the problem.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>

#include "tools/preset_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes at the offset as one big-endian 32-bit value, most significant byte first.
VstInt32 readBigEndian(const Bytes& bytes, size_t offset) {
  return static_cast<VstInt32>((uint32_t{bytes[offset]} << 24) |
                               (uint32_t{bytes[offset + 1]} << 16) |
                               (uint32_t{bytes[offset + 2]} << 8) | uint32_t{bytes[offset + 3]});
}

// Stores the value most significant byte first, the inverse of readBigEndian.
void writeBigEndian(Bytes& bytes, size_t offset, VstInt32 value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
}

// A recognizable chunk: bytes counting up from 7 and wrapping past 255, so any shifted or lost
// byte shows.
Bytes sequence(size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{7});
  return bytes;
}

// A program file with format 1, 17 parameters and a 112-byte chunk, and a bank of 12 programs with
// a 1344-byte chunk, 12 times 112.
Bytes programFile() { return encodeProgramFile(1, 17, "Mids Scoop", sequence(112)); }
Bytes bankFile() { return encodeBankFile(1, 12, sequence(1344)); }

// An 'FxCk' record: one big-endian float per parameter.
Bytes parameterProgram(const std::string& name, const std::vector<float>& values) {
  // The 56-byte header holds the magic, byteSize (everything after its own 8 bytes), the kind, 1,
  // fxID, 1, numParams and a 28-byte name from offset 28; the values follow, so 17 values make 56
  // + 68 = 124 bytes.
  Bytes bytes(56 + 4 * values.size(), 0);
  writeBigEndian(bytes, 0, vstFourCC('C', 'c', 'n', 'K'));
  writeBigEndian(bytes, 4, static_cast<VstInt32>(bytes.size() - 8));
  writeBigEndian(bytes, 8, vstFourCC('F', 'x', 'C', 'k'));
  writeBigEndian(bytes, 12, 1);
  writeBigEndian(bytes, 16, kVarnelId);
  writeBigEndian(bytes, 20, 1);
  writeBigEndian(bytes, 24, static_cast<VstInt32>(values.size()));
  std::memcpy(bytes.data() + 28, name.data(), name.size());
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits;
    // The float's bit pattern is copied into an integer so it can be written big-endian without
    // changing its value.
    std::memcpy(&bits, &values[i], 4);
    writeBigEndian(bytes, 56 + 4 * i, static_cast<VstInt32>(bits));
  }
  return bytes;
}

Bytes parameterBank(int programs) {
  // A bank header of 156 zero bytes except magic, kind, version 2, fxID, program count at 24 and
  // current program at 28; the programs follow from offset 156.
  Bytes bytes(156, 0);
  writeBigEndian(bytes, 0, vstFourCC('C', 'c', 'n', 'K'));
  writeBigEndian(bytes, 8, vstFourCC('F', 'x', 'B', 'k'));
  writeBigEndian(bytes, 12, 2);
  writeBigEndian(bytes, 16, kVarnelId);
  writeBigEndian(bytes, 24, programs);
  writeBigEndian(bytes, 28, 1);  // current program (format 2)
  for (int p = 0; p < programs; ++p) {
    const Bytes program =
        parameterProgram("P" + std::to_string(p), std::vector<float>(17, 0.25f * p));
    bytes.insert(bytes.end(), program.begin(), program.end());
  }
  // byteSize is written last, once the appended programs fix the total length.
  writeBigEndian(bytes, 4, static_cast<VstInt32>(bytes.size() - 8));
  return bytes;
}

TEST(PresetFile, WritesTheStandardHeaderAroundTheChunk) {
  struct Field {
    size_t offset;
    VstInt32 value;
  };
  const struct {
    Bytes file;
    size_t header;
    std::vector<Field> fields;
  } cases[] = {
      {programFile(),
       60,
       {{0, vstFourCC('C', 'c', 'n', 'K')},
        {4, 112 + 52},
        {8, vstFourCC('F', 'P', 'C', 'h')},
        {12, 1},
        {16, kVarnelId},
        {20, 1},
        {24, 17},
        {56, 112}}},
      {bankFile(),
       160,
       {{0, vstFourCC('C', 'c', 'n', 'K')},
        {4, 1344 + 152},
        {8, vstFourCC('F', 'B', 'C', 'h')},
        {12, 1},
        {16, kVarnelId},
        {20, 1},
        {24, 12},
        {28, 0},
        {152, 0},
        {156, 1344}}},
  };
  for (const auto& c : cases) {
    // In the program file byteSize is the 112-byte chunk plus 52 header bytes, and the chunk size
    // at 56 ends the 60-byte header; the bank's chunk size at 156 ends its 160-byte header.
    for (const Field& field : c.fields)
      EXPECT_EQ(readBigEndian(c.file, field.offset), field.value) << field.offset;
    const Bytes chunk(c.file.begin() + static_cast<std::ptrdiff_t>(c.header), c.file.end());
    EXPECT_EQ(chunk, sequence(chunk.size()));
  }
  // The name is stored NUL-terminated from offset 28.
  EXPECT_STREQ(reinterpret_cast<const char*>(programFile().data() + 28), "Mids Scoop");
}

TEST(PresetFile, ReadsWhatItWrites) {
  const PresetFile program = parsePresetFile(programFile(), "a.fxp");
  EXPECT_EQ(program.kind, PresetFile::Kind::Program);
  // opaque marks a file that holds the plug-in's own chunk rather than one float per parameter.
  EXPECT_TRUE(program.opaque);
  EXPECT_EQ(program.programName, "Mids Scoop");
  EXPECT_EQ(program.chunk, sequence(112));

  const PresetFile bank = parsePresetFile(bankFile(), "b.fxb");
  EXPECT_EQ(bank.kind, PresetFile::Kind::Bank);
  EXPECT_EQ(bank.count, 12);
  // This chunk bank, written with version 1, reports -1 as its current program, while the version
  // 2 bank below reports the stored 1.
  EXPECT_EQ(bank.currentProgram, -1);
  EXPECT_EQ(bank.chunk, sequence(1344));
}

TEST(PresetFile, ReadsTheFloatPerParameterKinds) {
  const PresetFile program =
      parsePresetFile(parameterProgram("Soft", std::vector<float>(17, 0.5f)), "p.fxp");
  EXPECT_FALSE(program.opaque);
  ASSERT_EQ(program.programs.size(), 1u);
  EXPECT_EQ(program.programs[0].name, "Soft");
  EXPECT_EQ(program.programs[0].values, std::vector<float>(17, 0.5f));

  const PresetFile bank = parsePresetFile(parameterBank(3), "p.fxb");
  ASSERT_EQ(bank.programs.size(), 3u);
  EXPECT_EQ(bank.currentProgram, 1);
  EXPECT_EQ(bank.programs[2].name, "P2");
  EXPECT_EQ(bank.programs[2].values[16], 0.5f);
}

// A writer that knows the values but not the record (the LV2 UI) writes the
// float-per-parameter kind, laid out as other hosts write it; a name past
// the field's 27 characters is cut.
TEST(PresetFile, WritesTheFloatPerParameterKind) {
  std::vector<float> values(17);
  // The values step by 1/16, so each is exact as a float and the round trip can be compared with
  // ==.
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.0625f * static_cast<float>(i % 17);
  const std::string longName(40, 'n');
  EXPECT_EQ(formats::encodeParameterProgramFile(1, "Soft", values),
            parameterProgram("Soft", values));
  // A 40-character name is written as its first 27 characters.
  EXPECT_EQ(formats::encodeParameterProgramFile(1, longName, values),
            parameterProgram(longName.substr(0, 27), values));
  const PresetFile read =
      parsePresetFile(formats::encodeParameterProgramFile(1, "Soft", values), "s.fxp");
  ASSERT_EQ(read.programs.size(), 1u);
  EXPECT_EQ(read.programs[0].values, values);
}

TEST(PresetFile, RejectsCorruptFilesSayingWhatIsWrong) {
  const struct {
    const char* name;
    std::function<Bytes()> file;
    const char* message;
  } cases[] = {
      {"empty", [] { return Bytes{}; }, "truncated: file magic"},
      {"header cut",
       [] {
         Bytes b = programFile();
         // Cut to 20 bytes, 12 remain after the first 8 while byteSize still says 164 (the whole
         // program file is 172 bytes).
         b.resize(20);
         return b;
       },
       "byteSize says 164 bytes follow it, the file has 12"},
      {"chunk cut",
       [] {
         Bytes b = programFile();
         b.resize(100);
         return b;
       },
       "byteSize says 164"},
      {"trailing bytes",
       [] {
         Bytes b = programFile();
         // One extra byte makes 165 bytes after the first 8, one more than byteSize says.
         b.push_back(0);
         return b;
       },
       "the file has 165"},
      {"not a preset",
       [] {
         Bytes b = programFile();
         b[0] = 'X';
         return b;
       },
       "not a VST preset file"},
      {"unknown kind",
       [] {
         Bytes b = programFile();
         writeBigEndian(b, 8, vstFourCC('F', 'P', 'x', 'x'));
         return b;
       },
       "unknown preset kind 'FPxx'"},
      {"format 3",
       [] {
         Bytes b = bankFile();
         writeBigEndian(b, 12, 3);
         return b;
       },
       "format version 3"},
      {"other plug-in",
       [] {
         Bytes b = programFile();
         // A printable foreign id is shown as four characters; the next case shows an unprintable
         // one in hex.
         writeBigEndian(b, 16, vstFourCC('A', 'B', 'C', 'D'));
         return b;
       },
       "another plug-in (fxID 'ABCD')"},
      {"unprintable id",
       [] {
         Bytes b = bankFile();
         writeBigEndian(b, 16, 0x01020304);
         return b;
       },
       "fxID 0x01020304"},
      {"chunk size too big",
       [] {
         Bytes b = programFile();
         // The chunk size claims one byte more than the 112 that follow it.
         writeBigEndian(b, 56, 113);
         return b;
       },
       "chunk size says 113 bytes, the file has 112"},
      {"chunk size negative",
       [] {
         Bytes b = bankFile();
         writeBigEndian(b, 156, -1);
         return b;
       },
       "chunk size says -1"},
      {"bank header cut",
       [] {
         Bytes b = bankFile();
         // Cut to 150 bytes, short of the 156-byte bank header, with byteSize set to 142 = 150 - 8
         // so the size check passes and the reader reaches the missing chunk size field.
         b.resize(150);
         writeBigEndian(b, 4, 142);
         return b;
       },
       "truncated: chunk size"},
      {"parameter count",
       [] {
         Bytes b = parameterProgram("x", std::vector<float>(17));
         writeBigEndian(b, 24, 18);
         return b;
       },
       "numParams says 18 values"},
      {"huge parameter count",
       [] {
         Bytes b = parameterProgram("x", std::vector<float>(17));
         // The largest 32-bit count must still be refused, with its own value in the message.
         writeBigEndian(b, 24, 0x7fffffff);
         return b;
       },
       "numParams says 2147483647"},
      {"bank program count",
       [] {
         Bytes b = parameterBank(2);
         // A count of 3 over two programs sends the reader looking for program 2 past the end, and
         // the message names that program.
         writeBigEndian(b, 24, 3);
         return b;
       },
       "(program 2): truncated: byteSize"},
      {"bank short of programs",
       [] {
         Bytes b = parameterBank(2);
         // A count of 1 leaves the second program as bytes after the last program.
         writeBigEndian(b, 24, 1);
         return b;
       },
       "bytes after the last of 1 programs"},
      {"bank program too long",
       [] {
         Bytes b = parameterBank(1);
         // Program 0 of 17 values is 124 bytes, so after its first 8 bytes 116 remain in the file;
         // its byteSize is set to 1000.
         writeBigEndian(b, 156 + 4, 1000);
         return b;
       },
       "(program 0): byteSize says 1000 bytes, only 116 remain"},
      {"bank holding a chunk program",
       [] {
         // An empty version 2 bank with a chunk program file appended and count and byteSize fixed
         // up, so only the kind of the inner program is wrong.
         Bytes b = parameterBank(0);
         const Bytes p = programFile();
         b.insert(b.end(), p.begin(), p.end());
         writeBigEndian(b, 24, 1);
         writeBigEndian(b, 4, static_cast<VstInt32>(b.size() - 8));
         return b;
       },
       "may only hold 'FxCk' programs"},
  };
  for (const auto& c : cases) {
    try {
      parsePresetFile(c.file(), "bad.fxp");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ToolError& e) {
      const std::string message = e.what();
      // rfind from position 0 only matches at the start, so every message must begin with the file
      // name passed in.
      EXPECT_EQ(message.rfind("bad.fxp", 0), 0u) << c.name << ": " << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
  }
}

// Every prefix of a valid file and every single corrupted byte either
// parses or is rejected; nothing reads outside the buffer (run under ASan
// to see it), and a parsed chunk always fits inside the file.
TEST(PresetFile, SurvivesEveryTruncationAndByteFlip) {
  // Covers the chunk program file, the chunk bank and the float-per-parameter bank.
  for (const Bytes& valid : {programFile(), bankFile(), parameterBank(2)}) {
    for (size_t length = 0; length < valid.size(); ++length) {
      const Bytes prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
      // Every strict prefix, down to an empty file, must be refused.
      EXPECT_THROW(parsePresetFile(prefix, "cut.fxb"), ToolError) << length;
    }
    // Each of the first 200 bytes, or every byte of a shorter file, is flipped in its low bit, its
    // high bit and all its bits.
    for (size_t offset = 0; offset < std::min<size_t>(valid.size(), 200); ++offset) {
      for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xff}}) {
        Bytes corrupt = valid;
        corrupt[offset] ^= flip;
        try {
          const PresetFile preset = parsePresetFile(corrupt, "flip.fxb");
          // A flipped file may still parse, but then its chunk can be no larger than the file
          // holding it.
          EXPECT_LE(preset.chunk.size(), corrupt.size());
        } catch (const ToolError&) {
        }
      }
    }
  }
}

}  // namespace
}  // namespace varnel::tool
