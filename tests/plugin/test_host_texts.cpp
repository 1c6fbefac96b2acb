// SPDX-License-Identifier: ISC
// Every text the plug-in answers, byte for byte, as a host sees it when it
// surrounds its buffer with guard bytes: exactly the bytes the effect writes
// (zero fill and terminator included), nothing before the buffer, nothing
// after the last byte written, never past the host's buffer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "vst2base/audioeffect.h"

using namespace varnel;
using varnel::test::loadPlugin;

namespace {

constexpr unsigned char kUntouched = 0xA5;
constexpr size_t kGuardBytes = 16;

// `text` and its terminator, zero-filled to `bytes` bytes when shorter.
std::string zeroFilled(const std::string& text, size_t bytes) {
  std::string out = text;
  out.resize(bytes, '\0');
  return out;
}

std::string terminated(const std::string& text) { return text + '\0'; }

std::string hex(const std::vector<unsigned char>& bytes) {
  std::string out;
  char byte[4];
  for (unsigned char b : bytes) {
    std::snprintf(byte, sizeof byte, "%02x ", b);
    out += byte;
  }
  return out;
}

// A host buffer of `hostBytes` bytes between two guard areas, all filled
// with kUntouched before the call.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t hostBytes)
      : hostBytes_(hostBytes), area_(kGuardBytes + hostBytes + kGuardBytes, kUntouched) {}

  char* host() { return reinterpret_cast<char*>(area_.data() + kGuardBytes); }

  // Whether the whole area holds `written` at the start of the host buffer
  // and kUntouched everywhere else.
  ::testing::AssertionResult holdsExactly(const std::string& written) const {
    std::vector<unsigned char> expected(area_.size(), kUntouched);
    if (written.size() > hostBytes_)
      return ::testing::AssertionFailure() << "expected text longer than the host's buffer";
    std::memcpy(expected.data() + kGuardBytes, written.data(), written.size());
    if (area_ == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n  expected " << hex(expected) << "\n    actual " << hex(area_) << "\n  ("
           << kGuardBytes << " guard bytes, then " << hostBytes_ << " host bytes, then "
           << kGuardBytes << " guard bytes)";
  }

 private:
  size_t hostBytes_;
  std::vector<unsigned char> area_;
};

// Asks for one text through the raw dispatcher into a guarded buffer and
// checks the answer and every byte of the area.
void expectText(host::PluginInstance& plugin, VstInt32 opcode, VstInt32 index, size_t hostBytes,
                const std::string& written, VstIntPtr answer) {
  GuardedBuffer buffer(hostBytes);
  EXPECT_EQ(plugin.dispatch(opcode, index, 0, buffer.host()), answer)
      << "opcode " << opcode << ", index " << index;
  EXPECT_TRUE(buffer.holdsExactly(written)) << "opcode " << opcode << ", index " << index;
}

constexpr size_t kParamBytes = kVstParamTextBytes;

// What a host sees of every parameter right after loading (program 0,
// "Banked"). Names, labels and the gains' displays fill all 9 bytes with
// zeros after the text; the displays above index 13 fill 8 bytes, the last
// being the terminator.
struct ParameterTexts {
  VstInt32 index;
  const char* name;
  const char* label;
  const char* display;
  size_t displayBytes;
};

const ParameterTexts kParameterTexts[] = {
    {0, "Low Pass", "dB", " 0.0", 9},  {1, " 125Hz", "dB", " 0.0", 9},
    {2, " 175Hz", "dB", " 0.0", 9},    {3, " 250Hz", "dB", " 0.0", 9},
    {4, " 350Hz", "dB", " 0.0", 9},    {5, " 500Hz", "dB", " 0.0", 9},
    {6, " 700Hz", "dB", " 0.0", 9},    {7, "1000Hz", "dB", " 0.0", 9},
    {8, "1400Hz", "dB", " 0.0", 9},    {9, "2000Hz", "dB", " 0.0", 9},
    {10, "2800Hz", "dB", " 0.0", 9},   {11, "4000Hz", "dB", " 0.0", 9},
    {12, "5600Hz", "dB", " 0.0", 9},   {13, "Hi Pass", "dB", " 0.0", 9},
    {14, "Bandwdth", "", "   1", 8},   {15, "WetLevel", "dB", "   2", 8},
    {16, "DryLevel", "dB", " -80", 8},
};

const char* const kFactoryNames[] = {
    "Banked",       "Half the Bands", "The Other Half", "Mids Scoop", "Low Ringing", "Mid Ringing",
    "High Ringing", "Twin Peaks",     "Presence",       "Low Boost",  "Mid Boost",   "High Boost",
};

}  // namespace

TEST(HostTexts, ParameterNamesLabelsAndDisplaysOfEveryIndex) {
  auto plugin = loadPlugin();
  ASSERT_EQ(plugin->numParams(), static_cast<VstInt32>(std::size(kParameterTexts)));
  for (const auto& p : kParameterTexts) {
    expectText(*plugin, effGetParamName, p.index, kParamBytes, zeroFilled(p.name, 9), 0);
    expectText(*plugin, effGetParamLabel, p.index, kParamBytes, zeroFilled(p.label, 9), 0);
    expectText(*plugin, effGetParamDisplay, p.index, kParamBytes,
               zeroFilled(p.display, p.displayBytes), 0);
  }
}

TEST(HostTexts, DisplaysOfChangedValues) {
  auto plugin = loadPlugin();
  const struct {
    VstInt32 index;
    float normalized;
    const char* display;
    size_t bytes;
  } cases[] = {
      {5, 0.0f, "-64.0", 9},    // a gain at its minimum
      {5, 0.001f, "-81.7", 9},  // the decibel curve dips below the minimum
      {14, 0.3f, "   0", 8},    // bandwidth, no decimals
      {15, 1.0f, "  15", 8},   {15, 0.0f, " -80", 8}, {16, 1.0f, "   0", 8},
  };
  for (const auto& c : cases) {
    plugin->setParameter(c.index, c.normalized);
    expectText(*plugin, effGetParamDisplay, c.index, kParamBytes, zeroFilled(c.display, c.bytes),
               0);
  }
}

TEST(HostTexts, FactoryProgramNames) {
  auto plugin = loadPlugin();
  ASSERT_EQ(plugin->numPrograms(), static_cast<VstInt32>(std::size(kFactoryNames)));
  for (VstInt32 p = 0; p < plugin->numPrograms(); ++p) {
    expectText(*plugin, effGetProgramNameIndexed, p, kVstProgramNameBytes,
               terminated(kFactoryNames[p]), 1);
    plugin->setProgram(p);
    expectText(*plugin, effGetProgramName, 0, kVstProgramNameBytes, terminated(kFactoryNames[p]),
               0);
  }
}

TEST(HostTexts, RenamedProgramNames) {
  auto plugin = loadPlugin();
  const struct {
    VstInt32 program;
    std::string stored;
    std::string current;  // effGetProgramName
    std::string indexed;  // effGetProgramNameIndexed
  } cases[] = {
      {3, std::string(23, 'x'), std::string(23, 'x'), std::string(23, 'x')},  // fills the field
      {3, std::string(30, 'y'), std::string(23, 'y'), std::string(23, 'y')},  // cut to the field
      {4, "Init", "Init 5", "Init"},
      {11, "Init", "Init 12", "Init"},
      {7, "", "", ""},
  };
  for (const auto& c : cases) {
    plugin->setProgram(c.program);
    plugin->setProgramName(c.stored);
    expectText(*plugin, effGetProgramName, 0, kVstProgramNameBytes, terminated(c.current), 0);
    expectText(*plugin, effGetProgramNameIndexed, c.program, kVstProgramNameBytes,
               terminated(c.indexed), 1);
  }
}

// A program chunk from disk may carry a name that fills all 24 bytes with no
// terminator: the host still gets 23 characters and a terminator.
TEST(HostTexts, UnterminatedNameFromAChunk) {
  auto plugin = loadPlugin();
  plugin->setProgram(2);
  std::vector<uint8_t> chunk = plugin->getChunk(true);
  ASSERT_EQ(chunk.size(), 112u);
  std::memset(chunk.data(), 'A', 24);
  ASSERT_EQ(plugin->setChunk(chunk, true), 1);
  expectText(*plugin, effGetProgramName, 0, kVstProgramNameBytes, terminated(std::string(23, 'A')),
             0);
  expectText(*plugin, effGetProgramNameIndexed, 2, kVstProgramNameBytes,
             terminated(std::string(23, 'A')), 1);
}

TEST(HostTexts, IdentityStrings) {
  auto plugin = loadPlugin();
  expectText(*plugin, effGetEffectName, 0, kVstEffectNameBytes, terminated("Varnel"), 1);
  expectText(*plugin, effGetVendorString, 0, kVstVendorStringBytes, terminated("Quillon, Inc."), 1);
  expectText(*plugin, effGetProductString, 0, kVstProductStringBytes, terminated("Varnel"), 1);
}

// A parameter query cannot answer "no text": an unknown index gets an empty
// text. A program-name query answers 0 and writes nothing.
TEST(HostTexts, IndexesOutsideTheRange) {
  auto plugin = loadPlugin();
  const struct {
    VstInt32 opcode;
    VstInt32 index;
    size_t hostBytes;
    std::string written;
  } cases[] = {
      {effGetParamName, 17, kParamBytes, terminated("")},
      {effGetParamName, -1, kParamBytes, terminated("")},
      {effGetParamLabel, 17, kParamBytes, terminated("")},
      {effGetParamLabel, -1, kParamBytes, terminated("")},
      {effGetParamDisplay, 17, kParamBytes, terminated("")},
      {effGetParamDisplay, INT32_MIN, kParamBytes, terminated("")},
      {effGetProgramNameIndexed, 12, kVstProgramNameBytes, ""},
      {effGetProgramNameIndexed, -1, kVstProgramNameBytes, ""},
  };
  for (const auto& c : cases) expectText(*plugin, c.opcode, c.index, c.hostBytes, c.written, 0);
}

// The dispatcher's bounds, shown with an effect whose text getters write a
// chosen byte pattern: what a faulty getter writes past the host's buffer is
// cut, an unterminated text gets its terminator, a getter that writes
// nothing leaves the host an empty text, and a failed query writes nothing.
namespace {

class PatternEffect : public AudioEffectX {
 public:
  PatternEffect() : AudioEffectX(nullptr, 2, 2) {}

  std::string pattern;  // written as is, embedded zeros included
  bool succeeds = true;

  void processReplacing(float**, float**, VstInt32) override {}

  void getParameterName(VstInt32, char* text) override { write(text); }
  void getParameterLabel(VstInt32, char* text) override { write(text); }
  void getParameterDisplay(VstInt32, char* text) override { write(text); }
  void getProgramName(char* name) override { write(name); }
  bool getProgramNameIndexed(VstInt32, VstInt32, char* text) override {
    write(text);
    return succeeds;
  }
  bool getEffectName(char* name) override { return write(name), succeeds; }
  bool getVendorString(char* text) override { return write(text), succeeds; }
  bool getProductString(char* text) override { return write(text), succeeds; }

 private:
  void write(char* text) const { std::memcpy(text, pattern.data(), pattern.size()); }
};

}  // namespace

TEST(HostTexts, DispatcherBoundsWhatAGetterWrites) {
  const std::string longText(100, 'x');
  const struct {
    VstInt32 opcode;
    size_t hostBytes;
    std::string pattern;
    std::string written;
  } cases[] = {
      {effGetParamName, kParamBytes, longText + '\0', zeroFilled(std::string(8, 'x'), 9)},
      {effGetParamLabel, kParamBytes, "abc", terminated("abc")},
      {effGetParamDisplay, kParamBytes, "", terminated("")},
      {effGetParamDisplay, kParamBytes, zeroFilled("ab", 12), zeroFilled("ab", 9)},
      {effGetProgramName, kVstProgramNameBytes, longText + '\0', terminated(std::string(23, 'x'))},
      {effGetProgramNameIndexed, kVstProgramNameBytes, longText, terminated(std::string(23, 'x'))},
      {effGetEffectName, kVstEffectNameBytes, longText + '\0', terminated(std::string(31, 'x'))},
      {effGetVendorString, kVstVendorStringBytes, longText, terminated(std::string(63, 'x'))},
      {effGetProductString, kVstProductStringBytes, zeroFilled("Product", 20),
       zeroFilled("Product", 20)},
  };
  PatternEffect effect;
  AEffect* e = effect.getAeffect();
  for (const auto& c : cases) {
    effect.pattern = c.pattern;
    GuardedBuffer buffer(c.hostBytes);
    e->dispatcher(e, c.opcode, 0, 0, buffer.host(), 0.0f);
    EXPECT_TRUE(buffer.holdsExactly(c.written)) << "opcode " << c.opcode;
  }

  effect.pattern = "written anyway";
  effect.succeeds = false;
  for (VstInt32 opcode :
       {effGetProgramNameIndexed, effGetEffectName, effGetVendorString, effGetProductString}) {
    GuardedBuffer buffer(kVstEffectNameBytes);
    EXPECT_EQ(e->dispatcher(e, opcode, 0, 0, buffer.host(), 0.0f), 0) << "opcode " << opcode;
    EXPECT_TRUE(buffer.holdsExactly("")) << "opcode " << opcode;
  }
}
