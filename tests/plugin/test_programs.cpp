// SPDX-License-Identifier: ISC
// Programs, names and chunks as a host uses them.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "host_fixture.h"
#include "plugin/lattice2_program.h"

using namespace varnel;
using varnel::test::loadPlugin;

namespace {

// Copies a chunk's bytes into whole records. The count is the byte size divided by the record
// size, so 1344 bytes give 12 records and any trailing partial record is dropped.
std::vector<Lattice2Program> records(const std::vector<uint8_t>& chunk) {
  std::vector<Lattice2Program> result(chunk.size() / sizeof(Lattice2Program));
  std::memcpy(result.data(), chunk.data(), result.size() * sizeof(Lattice2Program));
  return result;
}

// Packs records back into the raw byte form that setChunk takes, so a test can edit fields and
// then load them.
std::vector<uint8_t> bytes(const std::vector<Lattice2Program>& programs) {
  std::vector<uint8_t> result(programs.size() * sizeof(Lattice2Program));
  std::memcpy(result.data(), programs.data(), result.size());
  return result;
}

}  // namespace

TEST(Programs, FactoryBankChunk) {
  auto plugin = loadPlugin();
  const auto chunk = plugin->getChunk(false);
  // 1344 bytes is 12 records of 112 bytes each, 112 being the program chunk size asserted in the
  // next test.
  ASSERT_EQ(chunk.size(), 1344u);
  const auto bank = records(chunk);

  // The factory names, in program order; index 5 is the name that the program chunk test expects.
  const char* names[12] = {"Banked",      "Half the Bands", "The Other Half", "Mids Scoop",
                           "Low Ringing", "Mid Ringing",    "High Ringing",   "Twin Peaks",
                           "Presence",    "Low Boost",      "Mid Boost",      "High Boost"};
  for (int p = 0; p < 12; ++p) {
    EXPECT_STREQ(bank[p].name, names[p]);
    // Every controller slot of every factory program holds 255, which lies in the 128..255 range
    // that binds nothing.
    for (int j = 0; j < 17; ++j) EXPECT_EQ(bank[p].controllers[j], 255) << p << "/" << j;
  }

  // (program, parameter, normalized value) for each kind of stored value.
  const struct {
    int program, param;
    float normalized;
  } cases[] = {
      {0, 1, 1.0f},      {1, 2, 0.022474f}, {3, 6, 0.030758f}, {3, 5, 0.053560f},
      {3, 4, 0.11181f},  {7, 0, 0.19770f},  {9, 2, 0.27545f},  {3, 3, 0.34264f},
      {9, 1, 0.72705f},  {11, 16, 1.0f},    {8, 16, 0.85286f}, {0, 16, 0.0022993f},
      {4, 15, 1.0f},     {7, 15, 0.61951f}, {1, 15, 0.52760f}, {0, 15, 0.50003f},
      {3, 15, 0.47387f}, {8, 15, 0.38189f}, {4, 14, 1.0f},     {0, 14, 0.94444f},
      {1, 14, 0.83333f}, {7, 14, 0.61111f}, {3, 14, 0.5f},     {8, 14, 0.0f},
  };
  // The expected values carry about five significant digits, so they are compared within 2e-5 and
  // not bit for bit.
  for (const auto& c : cases)
    EXPECT_NEAR(bank[c.program].values[c.param], c.normalized, 2e-5f)
        << "program " << c.program << " parameter " << c.param;
}

TEST(Programs, ProgramChunkIsTheCurrentRecord) {
  auto plugin = loadPlugin();
  plugin->setProgram(5);
  const auto chunk = plugin->getChunk(true);
  // With true, getChunk returns only the current program's record, here program 5.
  ASSERT_EQ(chunk.size(), 112u);
  EXPECT_STREQ(records(chunk)[0].name, "Mid Ringing");
  const auto bank = plugin->getChunk(false);
  // Loading a program's own record back is accepted and leaves the whole bank byte for byte as it
  // was.
  EXPECT_EQ(plugin->setChunk(chunk, true), 1);
  EXPECT_EQ(plugin->getChunk(false), bank);
}

TEST(Programs, ChunksOfTheWrongSizeChangeNothing) {
  auto plugin = loadPlugin();
  plugin->setParameter(3, 0.25f);
  const auto bank = plugin->getChunk(false);
  // The sizes are empty, and one byte either side of a program (112) and of a bank (1344).
  for (size_t size : {0u, 111u, 113u, 1343u, 1345u}) {
    std::vector<uint8_t> data(size, 0x11);
    if (size == 112) continue;  // a program's size: that is a valid load
    // Neither a program load nor a bank load accepts any of these sizes.
    EXPECT_EQ(plugin->setChunk(data, true), 0) << size;
    EXPECT_EQ(plugin->setChunk(data, false), 0) << size;
  }
  // A bank-sized load with a null pointer is refused, and so is a negative size with valid data.
  EXPECT_EQ(plugin->dispatch(effSetChunk, 0, 1344, nullptr), 0);
  EXPECT_EQ(plugin->dispatch(effSetChunk, 0, -1344, plugin->getChunk(false).data()), 0);
  plugin->setChunk(bank, false);
  // After all the refusals, the bank and the value set for parameter 3 are unchanged.
  EXPECT_EQ(plugin->getChunk(false), bank);
  EXPECT_EQ(plugin->getParameter(3), 0.25f);
}

TEST(Programs, BankLoadAppliesTheCurrentProgram) {
  auto plugin = loadPlugin();
  auto bank = records(plugin->getChunk(false));
  bank[3].values[7] = 0.125f;
  bank[3].controllers[0] = 200;  // 128..255: not bound
  bank[3].controllers[1] = 0;    // controller 0
  // Program 3 is selected before the load, so the bank load applies record 3 to the live
  // parameters.
  plugin->setProgram(3);
  ASSERT_EQ(plugin->setChunk(bytes(bank), false), 1);
  EXPECT_EQ(plugin->getProgram(), 3);
  EXPECT_EQ(plugin->getParameter(7), 0.125f);

  // Controller 0 moves parameter 1; nothing is bound to 200 & 0x7F (72).
  plugin->sendMidi({{0xB0, 0, 127}, {0xB0, 72, 0}});
  EXPECT_EQ(plugin->getParameter(1), 1.0f);
  EXPECT_EQ(plugin->getParameter(0), bank[3].values[0]);
  // The stored byte 200 is kept as it was loaded, not masked to 72.
  EXPECT_EQ(records(plugin->getChunk(true))[0].controllers[0], 200);
}

TEST(Programs, SelectingAProgramAppliesItsValues) {
  auto plugin = loadPlugin();
  const auto bank = records(plugin->getChunk(false));
  // The last, the first and a middle program are chosen in that order, so each selection really
  // changes the values.
  for (VstInt32 p : {11, 0, 6}) {
    plugin->setProgram(p);
    EXPECT_EQ(plugin->getProgram(), p);
    for (int j = 0; j < 17; ++j) EXPECT_EQ(plugin->getParameter(j), bank[p].values[j]);
  }
  // Both indices are out of range and are ignored, so program 6 stays current.
  plugin->setProgram(12);
  plugin->setProgram(-1);
  EXPECT_EQ(plugin->getProgram(), 6);
}

TEST(Programs, NamesAndTheInitRule) {
  auto plugin = loadPlugin();
  // A stored name of exactly "Init" is reported with the one-based program number: program 4
  // becomes "Init 5" and program 11 becomes "Init 12". Other case, a suffix or a trailing space
  // are reported as stored. The indexed name is always the stored text.
  const struct {
    VstInt32 program;
    const char* stored;
    const char* current;  // what effGetProgramName reports
  } cases[] = {
      {4, "Init", "Init 5"}, {11, "Init", "Init 12"}, {4, "init", "init"},
      {4, "Init2", "Init2"}, {4, "Init ", "Init "},   {0, "My Sound", "My Sound"},
  };
  for (const auto& c : cases) {
    plugin->setProgram(c.program);
    plugin->setProgramName(c.stored);
    EXPECT_EQ(plugin->programName(), c.current);
    EXPECT_EQ(plugin->programNameIndexed(c.program), c.stored);
  }
  bool found = true;
  // Index 12 is one past the last program, so the name is empty and found is cleared.
  EXPECT_EQ(plugin->programNameIndexed(12, &found), "");
  EXPECT_FALSE(found);
  char untouched[24];
  // The 'z' fill shows that an out-of-range request writes nothing into the host's buffer.
  std::memset(untouched, 'z', sizeof untouched);
  EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 12, 0, untouched), 0);
  EXPECT_EQ(untouched[0], 'z');
  plugin->programNameIndexed(-1, &found);
  EXPECT_FALSE(found);
}

// Names come from hosts and from chunks on disk: a long text is cut to the
// 23 characters the field holds, and a loaded name without a terminator is
// never read past its field.
TEST(Programs, LongAndUnterminatedNamesStayInTheirField) {
  auto plugin = loadPlugin();
  // 300 characters are cut to 23, which leaves byte 23 of the 24-byte field free for the
  // terminator.
  plugin->setProgramName(std::string(300, 'x'));
  EXPECT_EQ(plugin->programName(), std::string(23, 'x'));
  auto record = records(plugin->getChunk(true));
  EXPECT_EQ(record[0].name[23], 0);
  // values[0] comes right after the name in the record, so an overrun would show up here.
  EXPECT_EQ(record[0].values[0], plugin->getParameter(0));  // the neighbour field is intact

  // The whole field is filled with no terminator, and reading must stop after 23 characters.
  std::memset(record[0].name, 'A', sizeof record[0].name);
  ASSERT_EQ(plugin->setChunk(bytes(record), true), 1);
  EXPECT_EQ(plugin->programName(), std::string(23, 'A'));
  EXPECT_EQ(plugin->programNameIndexed(0), std::string(23, 'A'));
}

// Damaged values in a chunk never reach the audio as NaN or infinity;
// in-range values are kept exactly.
TEST(Programs, DamagedValuesInChunksStayHarmless) {
  auto plugin = loadPlugin();
  auto bank = records(plugin->getChunk(false));
  const float damaged[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e30f,
                           -1e30f,
                           2.0f,
                           -0.5f,
                           std::numeric_limits<float>::denorm_min()};
  // j % 8 cycles the eight damaged values over the 17 parameters. Parameter 16 would get NaN
  // again, but the next line gives it 0.3 to check that an in-range value is kept exactly.
  for (int j = 0; j < 17; ++j) bank[0].values[j] = damaged[j % 8];
  bank[0].values[16] = 0.3f;
  ASSERT_EQ(plugin->setChunk(bytes(bank), false), 1);
  EXPECT_EQ(plugin->getParameter(16), 0.3f);
  for (int j = 0; j < 17; ++j) {
    const float v = plugin->getParameter(j);
    // Every damaged value reads back clamped into [0, 1], and still has display text.
    EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << j << ": " << v;
    EXPECT_FALSE(plugin->paramDisplay(j).empty());
  }
  std::vector<float> left(4096), right(4096), outLeft, outRight;
  for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = std::sin(0.1f * i);
  // 4096 samples in blocks of 512 make eight blocks, and every output sample must be finite.
  varnel::test::process(*plugin, left, right, outLeft, outRight, 512);
  for (size_t i = 0; i < left.size(); ++i)
    ASSERT_TRUE(std::isfinite(outLeft[i]) && std::isfinite(outRight[i])) << i;
}

// A host re-reads values and names on audioMasterUpdateDisplay: exactly one
// after each change of program, name or chunk it asked for, and none for
// anything else, above all nothing from processing or MIDI.
TEST(Programs, TheHostIsToldOnceAfterEachProgramNameOrChunkChange) {
  struct Case {
    const char* what;
    int calls;
    std::function<void(host::PluginInstance&)> act;
  };
  // The bank comes from a separate instance. The program chunk is its first 112 bytes, that is,
  // record 0.
  const std::vector<uint8_t> bank = loadPlugin()->getChunk(false);
  const std::vector<uint8_t> program(bank.begin(), bank.begin() + sizeof(Lattice2Program));
  const Case cases[] = {
      {"program change", 1, [](auto& p) { p.setProgram(4); }},
      {"the same program again", 1, [](auto& p) { p.setProgram(0); }},
      {"rename", 1, [](auto& p) { p.setProgramName("Mine"); }},
      {"bank chunk", 1, [&](auto& p) { p.setChunk(bank, false); }},
      {"program chunk", 1, [&](auto& p) { p.setChunk(program, true); }},
      {"program out of range", 0, [](auto& p) { p.dispatch(effSetProgram, 0, 12); }},
      {"chunk refused", 0, [](auto& p) { p.setChunk(std::vector<uint8_t>(111, 0), true); }},
      {"parameter", 0, [](auto& p) { p.setParameter(3, 0.5f); }},
      {"processing and MIDI", 0,
       [](auto& p) {
         std::vector<float> in(512, 0.25f), outL, outR;
         std::vector<float> inR = in;
         p.sendMidi({{0xB0, 7, 100}, {0xC0, 3, 0}});
         varnel::test::process(p, in, inR, outL, outR, 128);
       }},
  };
  for (const Case& c : cases) {
    auto plugin = loadPlugin();
    // Each case runs on a fresh instance, and the calls made while loading are dropped so only the
    // action's calls are counted.
    plugin->clearCalls();
    c.act(*plugin);
    EXPECT_EQ(plugin->callsWith(audioMasterUpdateDisplay).size(), static_cast<size_t>(c.calls))
        << c.what;
  }
}
