// SPDX-License-Identifier: ISC
// The LV2 plug-in against the VST build: the same signal, settings, MIDI and
// block sizes must give bit-identical output; state must carry everything a
// bank chunk does and refuse anything else; MIDI learn and port changes must
// behave as in a VST host.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "host/lv2_host.h"
#include "host/plugin_host.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/factory_programs.h"
#include "plugin/lattice2.h"
#include "tests/support/vst_reference.h"

using namespace varnel;
using lv2test::Instance;
using lv2test::Report;
using lv2test::SavedState;
using lv2test::SavedValue;
using test::Channels;
using test::forEachBlock;
using test::makeVst;
using test::renderVstReference;
using test::VstChange;

namespace {

const lv2test::Library& lv2Library() {
  static lv2test::Library library(VARNEL_LV2_PATH);
  return library;
}

const char* uriFor(int channels) {
  return channels == 2 ? varnel::lv2::kStereoUri : varnel::lv2::kMonoUri;
}

std::unique_ptr<Instance> makeLv2(int channels, double rate = 44100.0) {
  auto instance =
      std::make_unique<Instance>(lv2Library().descriptor(uriFor(channels)), rate, channels);
  for (int i = 0; i < lv2test::kNumParams; ++i)
    instance->controls[i] = kFactoryPrograms[0].plain[i];
  return instance;
}

// Noise with clicks and a decaying tone: excites every band.
std::vector<std::vector<float>> testSignal(int channels, int frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<std::vector<float>> signal(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c)
    for (int s = 0; s < frames; ++s)
      signal[c][s] = noise(random) * 0.3f + (s % 997 == c ? 0.9f : 0.0f) +
                     0.4f * std::sin(0.031f * static_cast<float>(s * (c + 1)));
  return signal;
}

// One change the host makes between two blocks, in plain units.
struct Move {
  int atFrame;
  int parameter;
  float plain;
};

struct MidiAt {
  int atFrame;
  uint8_t controller;
  uint8_t value;
};

struct RenderCase {
  const char* what;
  int channels;
  float rate;
  std::vector<int> blocks;  // block sizes, repeated until the signal ends
  std::vector<Move> moves;
  int learnParameter = -1;  // learned from controller 20 before the first block
  std::vector<MidiAt> midi;
};

// A test name from a case's description: letters and digits, words joined.
std::string caseName(const char* what) {
  std::string name;
  bool upper = true;
  for (const char* p = what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

Channels renderVst(const RenderCase& c, const Channels& input) {
  auto vst = makeVst(c.rate, c.channels, c.channels);
  Lattice2ParameterManager params;
  if (c.learnParameter >= 0) {
    // The binding the LV2 side learns, given to the VST build in its bank chunk.
    std::vector<uint8_t> bank = vst->getChunk(false);
    bank[offsetof(Lattice2Program, controllers) + c.learnParameter] = 20;
    EXPECT_EQ(vst->setChunk(bank, false), 1);
  }
  // Moves and controller messages act at the start of the block they fall in.
  std::vector<VstChange> changes;
  forEachBlock(c.blocks, static_cast<int>(input[0].size()), [&](int start, int n) {
    for (const Move& m : c.moves)
      if (m.atFrame >= start && m.atFrame < start + n)
        changes.push_back(VstChange::parameter(start, m.parameter,
                                               params.plainToNormalized(m.parameter, m.plain)));
    std::vector<host::MidiMessage> events;
    for (const MidiAt& m : c.midi)
      if (m.atFrame >= start && m.atFrame < start + n)
        events.push_back({0xB0, m.controller, m.value});
    if (!events.empty()) changes.push_back(VstChange::messages(start, std::move(events)));
  });
  return renderVstReference(*vst, input, c.blocks, changes);
}

Channels renderLv2(const RenderCase& c, const Channels& input) {
  auto lv2 = makeLv2(c.channels, c.rate);
  const int frames = static_cast<int>(input[0].size());
  Channels in = input, out(c.channels, std::vector<float>(frames));
  bool learnSent = false;
  forEachBlock(c.blocks, frames, [&](int start, int n) {
    for (const Move& m : c.moves)
      if (m.atFrame >= start && m.atFrame < start + n) lv2->controls[m.parameter] = m.plain;
    if (c.learnParameter >= 0 && !learnSent) {
      // Learning needs its own run (the UI's message), with no audio.
      lv2->learn(c.learnParameter);
      lv2->controlChange(20, 1);
      lv2->controlChange(20, 2);
      float* none[2] = {in[0].data(), in[c.channels - 1].data()};
      float* discard[2] = {out[0].data(), out[c.channels - 1].data()};
      lv2->run(none, discard, 0);
      learnSent = true;
    }
    for (const MidiAt& m : c.midi)
      if (m.atFrame >= start && m.atFrame < start + n) lv2->controlChange(m.controller, m.value);
    float* ins[2] = {in[0].data() + start, in[c.channels - 1].data() + start};
    float* outs[2] = {out[0].data() + start, out[c.channels - 1].data() + start};
    lv2->run(ins, outs, static_cast<uint32_t>(n));
  });
  return out;
}

class Lv2MatchesVst : public testing::TestWithParam<RenderCase> {};

TEST_P(Lv2MatchesVst, BitIdenticalOutput) {
  const RenderCase& c = GetParam();
  const Channels input = testSignal(c.channels, 20000, 7);
  const Channels vst = renderVst(c, input);
  const Channels lv2 = renderLv2(c, input);
  double energy = 0;
  for (int ch = 0; ch < c.channels; ++ch)
    for (size_t s = 0; s < vst[ch].size(); ++s) {
      energy += vst[ch][s] * vst[ch][s];
      ASSERT_EQ(std::bit_cast<uint32_t>(vst[ch][s]), std::bit_cast<uint32_t>(lv2[ch][s]))
          << c.what << ": channel " << ch << " frame " << s << " VST " << vst[ch][s] << " LV2 "
          << lv2[ch][s];
    }
  EXPECT_GT(energy, 1.0) << "the render is silent: the comparison proves nothing";
}

const RenderCase kRenderCases[] = {
    {"stereo, program 0, host block 512", 2, 44100.0f, {512}, {}, -1, {}},
    {"mono, program 0, host block 512", 1, 44100.0f, {512}, {}, -1, {}},
    {"stereo, settings before the first block, odd blocks",
     2,
     48000.0f,
     {1, 17, 300, 4096},
     {{0, varnel::kWetLevel, 6.0f}, {0, varnel::kBandwidth, 0.33f}, {0, 5, -20.0f}},
     -1,
     {}},
    {"mono, moves between blocks of 16",
     1,
     96000.0f,
     {16},
     {{0, 3, -64.0f}, {4000, varnel::kDryLevel, -6.0f}, {4000, 7, -12.5f}, {9000, 3, 0.0f}},
     -1,
     {}},
    {"stereo, glides interrupted by later moves, varying blocks",
     2,
     44100.0f,
     {64, 5, 777},
     {{100, varnel::kBandwidth, 0.95f},
      {300, varnel::kBandwidth, 0.05f},
      {310, varnel::kLowPassGain, -40.0f},
      {12000, varnel::kWetLevel, -80.0f}},
     -1,
     {}},
    {"stereo, a learned controller moves its parameter",
     2,
     44100.0f,
     {128},
     {},
     varnel::kWetLevel,
     {{1000, 20, 127}, {5000, 20, 30}, {5000, 20, 90}, {9000, 21, 0}}},
    {"mono, port move after a controller move",
     1,
     44100.0f,
     {256},
     {{6000, 9, -30.0f}},
     9,
     {{2000, 20, 10}}},
};

INSTANTIATE_TEST_SUITE_P(Renders, Lv2MatchesVst, testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return caseName(info.param.what); });

// A new activation forgets what played before: the same as a new instance
// with the same port values, fade-in included.
TEST(Lv2Activate, SoundsAsANewInstanceWithTheSameValues) {
  for (int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    const Channels input = testSignal(channels, 6000, 3);
    auto render = [&](Instance& lv2) {
      Channels in = input, out(channels, std::vector<float>(input[0].size()));
      forEachBlock({512}, static_cast<int>(input[0].size()), [&](int start, int n) {
        float* ins[2] = {in[0].data() + start, in[channels - 1].data() + start};
        float* outs[2] = {out[0].data() + start, out[channels - 1].data() + start};
        lv2.run(ins, outs, static_cast<uint32_t>(n));
      });
      return out;
    };
    auto prepared = [&] {
      auto lv2 = makeLv2(channels, 48000.0);
      lv2->controls[5] = -20.0f;
      lv2->controls[varnel::kBandwidth] = 0.33f;
      lv2->controls[varnel::kWetLevel] = 6.0f;
      return lv2;
    };
    auto fresh = prepared();
    const Channels expected = render(*fresh);

    auto used = prepared();
    render(*used);
    {  // and one frame more: the cascades' offsets flip their sign each sample
      Channels in = input, out = input;
      float* ins[2] = {in[0].data(), in[channels - 1].data()};
      float* outs[2] = {out[0].data(), out[channels - 1].data()};
      used->run(ins, outs, 1);
    }
    used->reactivate();
    EXPECT_EQ(render(*used), expected);
    EXPECT_NE(render(*used), expected) << "without a new activation the past is heard";
  }
}

// The host's bypass through the lv2:enabled port (Ardour's bypass button):
// the input passes once the fade is over, and the bank comes back as a new
// instance's: bit for bit a new instance's output once it has faded in.
TEST(Lv2Bypass, EnabledPortBypassesAndBringsTheBankBackAfresh) {
  constexpr int kBlock = 512, kFade = 441;
  const Channels input = testSignal(2, 8 * kBlock, 5);
  auto run = [&](Instance& lv2, Channels& out, int block) {
    Channels in = input;
    float* ins[2] = {in[0].data() + block * kBlock, in[1].data() + block * kBlock};
    float* outs[2] = {out[0].data() + block * kBlock, out[1].data() + block * kBlock};
    lv2.run(ins, outs, kBlock);
  };
  auto lv2 = makeLv2(2);
  auto fresh = makeLv2(2);
  Channels out(2, std::vector<float>(input[0].size())), expected = out;
  run(*lv2, out, 0);
  lv2->enabled = 0.0f;
  for (int block = 1; block < 4; ++block) run(*lv2, out, block);
  for (int c = 0; c < 2; ++c)
    EXPECT_TRUE(std::equal(out[c].begin() + kBlock + kFade, out[c].begin() + 4 * kBlock,
                           input[c].begin() + kBlock + kFade))
        << "bypassed, channel " << c;
  lv2->enabled = 1.0f;
  for (int block = 4; block < 8; ++block) {
    run(*lv2, out, block);
    run(*fresh, expected, block);
  }
  for (int c = 0; c < 2; ++c)
    EXPECT_TRUE(std::equal(out[c].begin() + 4 * kBlock + kFade, out[c].end(),
                           expected[c].begin() + 4 * kBlock + kFade))
        << "back, channel " << c;
}

// ---------------------------------------------------------------------------
// State

void runSilence(Instance& lv2, uint32_t frames = 64) {
  std::vector<float> zero(frames, 0.0f),
      out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  float* in[2] = {zero.data(), zero.data()};
  float* outs[2] = {out[0].data(), out[1].data()};
  lv2.run(in, outs, frames);
}

std::vector<uint8_t> bankOf(Instance& lv2) {
  const SavedState state = lv2.save();
  return state.at(lv2.urids.map(varnel::lv2::kBankKey)).bytes;
}

int32_t programOf(Instance& lv2) {
  const SavedState state = lv2.save();
  int32_t program;
  std::memcpy(&program, state.at(lv2.urids.map(varnel::lv2::kProgramKey)).bytes.data(), 4);
  return program;
}

// A user's session: a moved port in program 0, then program 4 current with a
// learned binding whose controller moved its parameter.
std::unique_ptr<Instance> editedInstance() {
  auto lv2 = makeLv2(2);
  runSilence(*lv2);
  lv2->controls[2] = -17.0f;
  runSilence(*lv2);
  SavedState state = lv2->save();
  int32_t four = 4;
  state[lv2->urids.map(varnel::lv2::kProgramKey)].bytes.assign(
      reinterpret_cast<uint8_t*>(&four), reinterpret_cast<uint8_t*>(&four) + 4);
  EXPECT_EQ(lv2->restore(state), LV2_STATE_SUCCESS);
  runSilence(*lv2);
  lv2->learn(11);
  lv2->controlChange(40, 1);
  lv2->controlChange(40, 2);
  lv2->controlChange(40, 99);
  runSilence(*lv2);
  return lv2;
}

TEST(Lv2State, SavesBankProgramAndBindingsAndRestoresThemExactly) {
  auto original = editedInstance();
  const SavedState saved = original->save();
  const std::vector<uint8_t> bank = bankOf(*original);
  ASSERT_EQ(bank.size(), Lattice2::kNumPrograms * sizeof(Lattice2Program));
  Lattice2Program programs[Lattice2::kNumPrograms];
  std::memcpy(programs, bank.data(), bank.size());
  EXPECT_EQ(programs[4].controller(11), 40);
  EXPECT_EQ(programs[4].value(11), 99.0f / 127.0f);
  Lattice2ParameterManager params;
  EXPECT_EQ(programs[0].value(2), params.plainToNormalized(2, -17.0f));
  EXPECT_EQ(programOf(*original), 4);

  // A new instance, as a host reopening the session: ports as the host saved
  // them (it never saw the controller move), then the state.
  auto reopened = makeLv2(2);
  for (int i = 0; i < lv2test::kNumParams; ++i) reopened->controls[i] = original->controls[i];
  ASSERT_EQ(reopened->restore(saved), LV2_STATE_SUCCESS);
  runSilence(*reopened);
  EXPECT_EQ(bankOf(*reopened), bank);
  EXPECT_EQ(programOf(*reopened), 4);

  // The reopened instance sounds as the VST build does with the same bank
  // chunk and program, and the binding works in both.
  auto vst = makeVst();
  ASSERT_EQ(vst->setChunk(bank, false), 1);
  vst->setProgram(4);
  const int frames = 48000;
  std::vector<float> zero(frames, 0.0f);
  Channels vstOut(2, std::vector<float>(frames)), lv2Out(2, std::vector<float>(frames));
  float* silentIn[2] = {zero.data(), zero.data()};
  float* vstOuts[2] = {vstOut[0].data(), vstOut[1].data()};
  vst->processReplacing(silentIn, vstOuts, 64);
  vst->sendMidi({{0xB0, 40, 64}});
  vst->processReplacing(silentIn, vstOuts, frames);
  reopened->controlChange(40, 64);
  runSilence(*reopened, frames);

  Channels in = testSignal(2, 4096, 3);
  float* ins[2] = {in[0].data(), in[1].data()};
  float* lv2Outs[2] = {lv2Out[0].data(), lv2Out[1].data()};
  vst->processReplacing(ins, vstOuts, 4096);
  reopened->run(ins, lv2Outs, 4096);
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 4096; ++s)
      ASSERT_EQ(vstOut[c][s], lv2Out[c][s]) << "channel " << c << " frame " << s;
}

// Damaged, truncated or foreign states: refused, and the instance's programs,
// current program and sound stay as they were.
struct BadState {
  const char* what;
  void (*damage)(SavedState&, lv2test::UridMap&);
};

const BadState kBadStates[] = {
    {"empty", [](SavedState& s, lv2test::UridMap&) { s.clear(); }},
    {"another plug-in's keys",
     [](SavedState& s, lv2test::UridMap& u) {
       s.clear();
       s[u.map("http://example.org/other#state")] = {u.map(LV2_ATOM__Chunk), {1, 2, 3}};
     }},
    {"truncated bank",
     [](SavedState& s, lv2test::UridMap& u) {
       s[u.map(varnel::lv2::kBankKey)].bytes.resize(1343);
     }},
    {"bank one byte too long",
     [](SavedState& s, lv2test::UridMap& u) {
       s[u.map(varnel::lv2::kBankKey)].bytes.push_back(0);
     }},
    {"empty bank",
     [](SavedState& s, lv2test::UridMap& u) { s[u.map(varnel::lv2::kBankKey)].bytes.clear(); }},
    {"bank of the wrong type",
     [](SavedState& s, lv2test::UridMap& u) {
       s[u.map(varnel::lv2::kBankKey)].type = u.map(LV2_ATOM__String);
     }},
    {"bank without a program",
     [](SavedState& s, lv2test::UridMap& u) { s.erase(u.map(varnel::lv2::kProgramKey)); }},
    {"program out of range",
     [](SavedState& s, lv2test::UridMap& u) {
       s[u.map(varnel::lv2::kProgramKey)].bytes = {12, 0, 0, 0};
     }},
    {"negative program",
     [](SavedState& s, lv2test::UridMap& u) {
       s[u.map(varnel::lv2::kProgramKey)].bytes = {0xFF, 0xFF, 0xFF, 0xFF};
     }},
    {"program of the wrong size",
     [](SavedState& s, lv2test::UridMap& u) { s[u.map(varnel::lv2::kProgramKey)].bytes = {3}; }},
    {"program of the wrong type",
     [](SavedState& s, lv2test::UridMap& u) {
       s[u.map(varnel::lv2::kProgramKey)].type = u.map(LV2_ATOM__Float);
     }},
};

class Lv2BadState : public testing::TestWithParam<BadState> {};

TEST_P(Lv2BadState, IsRefusedWithNoEffect) {
  auto lv2 = editedInstance();
  // A state from a fresh instance (different bank, program 0), then damaged.
  auto donor = makeLv2(2);
  SavedState state = donor->save();
  // The donor's URIDs differ from ours: re-key by URI.
  SavedState rekeyed;
  for (auto& [key, value] : state) {
    SavedValue v = value;
    v.type = lv2->urids.map(donor->urids.unmap(value.type).c_str());
    rekeyed[lv2->urids.map(donor->urids.unmap(key).c_str())] = v;
  }
  GetParam().damage(rekeyed, lv2->urids);

  const std::vector<uint8_t> bankBefore = bankOf(*lv2);
  lv2->takeReports();
  EXPECT_NE(lv2->restore(rekeyed), LV2_STATE_SUCCESS) << GetParam().what;
  runSilence(*lv2);
  EXPECT_EQ(bankOf(*lv2), bankBefore) << GetParam().what;
  EXPECT_EQ(programOf(*lv2), 4) << GetParam().what;
  EXPECT_TRUE(lv2->takeReports().empty()) << GetParam().what << ": a parameter moved";
}

INSTANTIATE_TEST_SUITE_P(States, Lv2BadState, testing::ValuesIn(kBadStates),
                         [](const auto& info) { return caseName(info.param.what); });

// A factory preset's state holds only the program: it becomes current, and
// the preset's port values are applied even where the ports did not change.
TEST(Lv2State, PresetSwitchesProgramAndAppliesItsPorts) {
  auto lv2 = makeLv2(2);
  runSilence(*lv2);
  // A controller bound in program 3 moves a parameter away from the factory value.
  SavedState preset;
  const int32_t three = 3;
  preset[lv2->urids.map(varnel::lv2::kProgramKey)] = {
      lv2->urids.map(LV2_ATOM__Int),
      {reinterpret_cast<const uint8_t*>(&three), reinterpret_cast<const uint8_t*>(&three) + 4}};
  ASSERT_EQ(lv2->restore(preset), LV2_STATE_SUCCESS);
  for (int i = 0; i < lv2test::kNumParams; ++i) lv2->controls[i] = kFactoryPrograms[3].plain[i];
  runSilence(*lv2);
  lv2->learn(4);
  lv2->controlChange(50, 0);
  lv2->controlChange(50, 0);
  lv2->controlChange(50, 127);
  runSilence(*lv2);
  Lattice2Program programs[Lattice2::kNumPrograms];
  std::vector<uint8_t> bank = bankOf(*lv2);
  std::memcpy(programs, bank.data(), bank.size());
  ASSERT_EQ(programs[3].value(4), 1.0f);

  // Loading the same preset again: ports unchanged from the host's view,
  // yet the factory value comes back.
  ASSERT_EQ(lv2->restore(preset), LV2_STATE_SUCCESS);
  runSilence(*lv2);
  bank = bankOf(*lv2);
  std::memcpy(programs, bank.data(), bank.size());
  Lattice2ParameterManager params;
  EXPECT_EQ(programs[3].value(4), params.plainToNormalized(4, kFactoryPrograms[3].plain[4]));
  EXPECT_EQ(programs[3].controller(4), 50) << "bindings belong to the program and stay";
  EXPECT_EQ(programOf(*lv2), 3);
}

// ---------------------------------------------------------------------------
// MIDI learn and reports to the UI

TEST(Lv2Midi, LearnReportsOutlinesAndControllerMoves) {
  auto lv2 = makeLv2(2);
  runSilence(*lv2);
  lv2->takeReports();

  lv2->learn(varnel::kBandwidth);
  runSilence(*lv2);
  std::vector<Report> reports = lv2->takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].otype, lv2->urids.map(varnel::lv2::kHighlightType));
  EXPECT_EQ(reports[0].index, varnel::kBandwidth);

  // Bound on the second matching message (any channel); the outline goes.
  lv2->controlChange(33, 5, 3);
  runSilence(*lv2);
  EXPECT_TRUE(lv2->takeReports().empty());
  lv2->controlChange(33, 6, 9);
  runSilence(*lv2);
  reports = lv2->takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].index, -1);

  // The controller moves the parameter; the move is reported in both units.
  lv2->controlChange(33, 127);
  runSilence(*lv2);
  reports = lv2->takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].otype, lv2->urids.map(varnel::lv2::kParameterChangeType));
  EXPECT_EQ(reports[0].index, varnel::kBandwidth);
  EXPECT_EQ(reports[0].normalized, 1.0f);
  EXPECT_FLOAT_EQ(reports[0].plain, 0.95f);

  // The port keeps its old value; moving it again still acts.
  lv2->controls[varnel::kBandwidth] = 0.5f;
  runSilence(*lv2);
  reports = lv2->takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].normalized,
            Lattice2ParameterManager().plainToNormalized(varnel::kBandwidth, 0.5f));

  // An unchanged port does nothing, even after a controller moved the parameter.
  lv2->controlChange(33, 0);
  runSilence(*lv2);
  lv2->takeReports();
  runSilence(*lv2);
  EXPECT_TRUE(lv2->takeReports().empty());

  // The UI opening asks for everything.
  lv2->askForEverything();
  runSilence(*lv2);
  reports = lv2->takeReports();
  EXPECT_EQ(reports.size(), static_cast<size_t>(lv2test::kNumParams) + 1);
}

// A knob of the UI writes its port in plain units and sends the exact value:
// the parameter takes the knob's value exactly, as in the VST build, and the
// port's plain value does not pull it to its less precise conversion.
TEST(Lv2Ui, KnobMoveSetsTheExactValueThroughThePortAndMessage) {
  auto lv2 = makeLv2(2);
  runSilence(*lv2);
  lv2->takeReports();
  Lattice2ParameterManager params;
  for (const float knob : {0.0005f, 0.123457f, 0.5f, 0.999f}) {
    const float plain = params.normalizedToPlain(3, knob);
    ASSERT_NE(params.plainToNormalized(3, plain), knob)
        << "a value whose conversion is exact proves nothing";
    lv2->controls[3] = plain;
    lv2->setParameterExactly(3, knob);
    runSilence(*lv2);
    runSilence(*lv2);
    const std::vector<Report> reports = lv2->takeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().index, 3);
    EXPECT_EQ(reports.back().normalized, knob);
    Lattice2Program programs[Lattice2::kNumPrograms];
    const std::vector<uint8_t> bank = bankOf(*lv2);
    std::memcpy(programs, bank.data(), bank.size());
    EXPECT_EQ(programs[0].value(3), knob);
  }
  // A message for no parameter, or without a value, does nothing.
  lv2->setParameterExactly(17, 0.5f);
  lv2->setParameterExactly(-1, 0.5f);
  runSilence(*lv2);
  EXPECT_TRUE(lv2->takeReports().empty());
}

TEST(Lv2Midi, OtherMessagesAndMalformedEventsAreIgnored) {
  auto lv2 = makeLv2(1);
  runSilence(*lv2);
  lv2->takeReports();
  const uint8_t noteOn[3] = {0x90, 60, 100}, shortCc[2] = {0xB0, 7}, clock[1] = {0xF8};
  lv2->midi(noteOn, 3);
  lv2->midi(shortCc, 2);
  lv2->midi(clock, 1);
  lv2->learn(99);  // no such parameter
  lv2->learn(-1);
  runSilence(*lv2);
  EXPECT_TRUE(lv2->takeReports().empty());
}

// ---------------------------------------------------------------------------
// Hosts without features

TEST(Lv2Host, RunsWithoutAnyFeatureOrAtomPorts) {
  Instance lv2(lv2Library().descriptor(varnel::lv2::kStereoUri), 48000.0, 2, false, false);
  for (int i = 0; i < lv2test::kNumParams; ++i) lv2.controls[i] = kFactoryPrograms[0].plain[i];
  const Channels input = testSignal(2, 256, 1);
  Channels in = input, out(2, std::vector<float>(256));
  for (int s = 0; s < 256; ++s) {  // one frame per call, as lv2apply runs
    float* ins[2] = {in[0].data() + s, in[1].data() + s};
    float* outs[2] = {out[0].data() + s, out[1].data() + s};
    lv2.run(ins, outs, 1);
  }
  for (int s = 0; s < 256; ++s) ASSERT_TRUE(std::isfinite(out[0][s]) && std::isfinite(out[1][s]));
  LV2_State_Status status;
  lv2.save(&status);
  EXPECT_EQ(status, LV2_STATE_ERR_NO_FEATURE);
}

TEST(Lv2Host, DescriptorListsExactlyTheTwoPlugins) {
  const auto entry = lv2Library().entry();
  ASSERT_NE(entry(0), nullptr);
  ASSERT_NE(entry(1), nullptr);
  EXPECT_EQ(entry(2), nullptr);
  EXPECT_STREQ(entry(0)->URI, varnel::lv2::kStereoUri);
  EXPECT_STREQ(entry(1)->URI, varnel::lv2::kMonoUri);
}

// ---------------------------------------------------------------------------
// The bundle's port descriptions

std::string bundleText() {
  std::ifstream file(std::string(VARNEL_LV2_BUNDLE) + "/varnel.ttl");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every host names a standard unit: Audacity shows a custom unit's internal
// name ("125Hz(db_one_decimal)") where Ardour would read its label. Gains
// and levels are LV2's decibels, Bandwidth has none, and no port of either
// plug-in uses a unit of ours.
TEST(Lv2Bundle, PortsUseOnlyStandardUnits) {
  const std::string text = bundleText();
  EXPECT_EQ(text.find("a units:Unit"), std::string::npos) << "a unit of our own";
  std::map<std::string, std::vector<std::string>> unitsBySymbol;
  const std::regex port(R"re(lv2:symbol "([a-z0-9_]+)" ;([^\]]*)\])re");
  const std::regex unit(R"re(units:unit (\S+))re");
  for (std::sregex_iterator it(text.begin(), text.end(), port), end; it != end; ++it) {
    const std::string body = (*it)[2];
    std::smatch found;
    unitsBySymbol[(*it)[1]].push_back(std::regex_search(body, found, unit) ? found[1].str() : "");
  }
  for (int i = 0; i < lv2test::kNumParams; ++i) {
    const std::string symbol = varnel::lv2::parameterSymbol(i);
    const std::string expected = i == varnel::kBandwidth ? "" : "units:db";
    EXPECT_EQ(unitsBySymbol[symbol], std::vector<std::string>(2, expected)) << symbol;
  }
}

// The bypass port: lv2:enabled, after every port that came before it, so
// saved sessions and presets keep their indexes and symbols.
TEST(Lv2Bundle, TheEnabledPortComesLastWithTheEnabledDesignation) {
  const std::string text = bundleText();
  for (int channels : {2, 1}) {
    const varnel::lv2::PortLayout layout{channels};
    EXPECT_EQ(layout.enabled(), layout.notify() + 1);
    const std::regex port("lv2:designation lv2:enabled ;[^\\]]*lv2:index " +
                          std::to_string(layout.enabled()) +
                          " ;\\s*lv2:symbol \"enabled\"[^\\]]*lv2:default 1 ;");
    EXPECT_TRUE(std::regex_search(text, port)) << channels << " channels";
  }
}

// The audio ports form a stereo (or mono) input and output group, the
// plug-in's main buses, each channel with its place in the group.
TEST(Lv2Bundle, AudioPortsFormTheMainStereoOrMonoGroups) {
  const std::string text = bundleText();
  const struct {
    const char* symbol;
    const char* group;
    const char* designation;
  } cases[] = {
      {"in_l", "stereo_in", "left"},   {"in_r", "stereo_in", "right"},
      {"out_l", "stereo_out", "left"}, {"out_r", "stereo_out", "right"},
      {"in", "mono_in", "center"},     {"out", "mono_out", "center"},
  };
  const std::string ns = varnel::lv2::kNamespace;
  for (const auto& c : cases) {
    const std::regex port("lv2:symbol \"" + std::string(c.symbol) + "\" ;[^\\]]*pg:group <" + ns +
                          c.group + "> ;\\s*lv2:designation pg:" + c.designation);
    EXPECT_TRUE(std::regex_search(text, port)) << c.symbol;
  }
  for (const char* group : {"stereo_in", "stereo_out", "mono_in", "mono_out"}) {
    const std::string kind = std::string(group).rfind("stereo", 0) == 0 ? "Stereo" : "Mono";
    EXPECT_NE(text.find("<" + ns + group + ">\n  a pg:" + kind + "Group"), std::string::npos)
        << group;
  }
  for (const char* main : {"pg:mainInput <", "pg:mainOutput <"}) {
    size_t count = 0;
    for (size_t at = text.find(main); at != std::string::npos; at = text.find(main, at + 1))
      ++count;
    EXPECT_EQ(count, 2u) << main << " for each plug-in";
  }
}

}  // namespace
