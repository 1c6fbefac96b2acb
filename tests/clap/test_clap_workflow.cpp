// SPDX-License-Identifier: ISC
// varnel.clap in a host's workflow: the controller pages hosts map onto
// hardware knobs, and the tail: its figure at several rates and bandwidths,
// checked against the ring measured in rendered audio, and the host told
// when a Bandwidth move changes it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "clap_fixture.h"
#include "params/varnel_indexes.h"
#include "tests/support/tail_figures.h"

namespace varnel::test {
namespace {

// ---------------------------------------------------------------------------
// Controller pages

constexpr clap_id kUnused = CLAP_INVALID_ID;

struct ExpectedPage {
  const char* section;
  clap_id id;
  const char* name;
  clap_id knobs[8];
};

// Low Pass, 125..700 Hz, Bandwidth | 1000..5600 Hz, Hi Pass, Bandwidth | the mix.
// clang-format off
const ExpectedPage kExpectedPages[] = {
    {"Bands", 1, "Low Bands",  {0, 1, 2, 3, 4, 5, 6, 14}},
    {"Bands", 2, "High Bands", {7, 8, 9, 10, 11, 12, 13, 14}},
    {"Mix",   3, "Mix",        {0, 13, 14, 15, 16, 18, kUnused, kUnused}},
};
// clang-format on

TEST(ClapRemoteControls, BandAndMixPagesUnderBothIds) {
  auto clap = makeClap();
  const auto* stable = clap->extension<clap_plugin_remote_controls_t>("clap.remote-controls/2");
  const auto* draft =
      clap->extension<clap_plugin_remote_controls_t>("clap.remote-controls.draft/2");
  ASSERT_NE(stable, nullptr);
  EXPECT_EQ(draft, stable);
  ASSERT_EQ(stable->count(clap->plugin()), std::size(kExpectedPages));

  for (uint32_t i = 0; i < std::size(kExpectedPages); ++i) {
    const ExpectedPage& expected = kExpectedPages[i];
    // The host hands over whatever its memory held: every field is written.
    clap_remote_controls_page_t page;
    std::memset(&page, 0x5A, sizeof page);
    ASSERT_TRUE(stable->get(clap->plugin(), i, &page)) << expected.name;
    EXPECT_STREQ(page.section_name, expected.section);
    EXPECT_EQ(page.page_id, expected.id);
    EXPECT_STREQ(page.page_name, expected.name);
    EXPECT_TRUE(std::equal(std::begin(page.param_ids), std::end(page.param_ids),
                           std::begin(expected.knobs)))
        << expected.name;
    EXPECT_FALSE(page.is_for_preset) << expected.name;
  }
  clap_remote_controls_page_t page = {};
  EXPECT_FALSE(stable->get(clap->plugin(), std::size(kExpectedPages), &page));
  EXPECT_FALSE(stable->get(clap->plugin(), 0, nullptr));

  // What our host lists is the same, and every sound control and the
  // bypass are on a page.
  const auto listed = clap->remoteControlPages();
  ASSERT_EQ(listed.size(), std::size(kExpectedPages));
  std::vector<bool> reachable(clap::kParamCount, false);
  for (const auto& p : listed)
    for (clap_id id : p.param_ids) {
      if (id == kUnused) continue;
      ASSERT_LT(id, clap::kParamCount) << p.page_name;
      reachable[id] = true;
    }
  for (clap_id id = 0; id < clap::kParamCount; ++id)
    EXPECT_EQ(reachable[id], id != clap::kProgramParamId) << id;
}

// ---------------------------------------------------------------------------
// Tail

constexpr uint32_t kBlock = 4096;
constexpr double kMinus120dB = 1e-6;

// Mono varnel.clap at `rate`, program 0 with the given Bandwidth, active.
// With `solo`, every band gain but that one is at its minimum (-64 dB).
std::unique_ptr<host::ClapInstance> tailClap(double rate, double bandwidth, int solo = -1) {
  auto clap = makeClap();
  const auto* config = clap->extension<clap_plugin_audio_ports_config_t>(kClapExtAudioPortsConfig);
  EXPECT_TRUE(config->select(clap->plugin(), 1));
  host::ClapEventList set;
  set.paramValue(0, kBandwidth, bandwidth);
  for (int i = kLowPassGain; solo >= 0 && i <= kHighPassGain; ++i)
    set.paramValue(0, static_cast<clap_id>(i), i == solo ? 1.0 : 0.0);
  clap->flush(&set);
  EXPECT_TRUE(clap->activate(rate, 1, kBlock));
  EXPECT_TRUE(clap->startProcessing());
  return clap;
}

std::vector<float> render(host::ClapInstance& clap, std::vector<float> input) {
  std::vector<float> output(input.size());
  for (size_t start = 0; start < input.size(); start += kBlock) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(kBlock, input.size() - start));
    float* in = input.data() + start;
    float* out = output.data() + start;
    EXPECT_EQ(clap.process(&in, 1, &out, 1, n), CLAP_PROCESS_CONTINUE);
  }
  return output;
}

// Samples from `from` until the output stays at or below `floor`.
size_t ringLength(const std::vector<float>& output, size_t from, double floor) {
  size_t end = from;
  for (size_t i = from; i < output.size(); ++i)
    if (std::fabs(output[i]) > floor) end = i + 1;
  return end - from;
}

// The filter that rings longest in each case: its gain parameter, the
// frequency of a tone that fills it, and how much of the figure its ring
// lasts at least. A band rings for the figure itself, give or take the
// half cycle between the peaks the ring is seen at; a cascade's figure
// counts both its sections in full, more than it rings, and at the widest
// Bandwidth the low-pass's figure exceeds the 125 Hz band's ring.
struct Ringing {
  int gain;
  double hz;
  double least;
};

Ringing ringingOf(const TailFigure& f) {
  if (f.rate > 16000.0 && f.rate < 16100.0) return {kHighPassGain, 8000.0, 0.6};
  if (f.rate < 8200.0) return {kFirstBandGain + 10, 4000.0, 0.95};
  return {kFirstBandGain, 125.0, f.bandwidth == 0.0 ? 0.9 : 0.95};
}

TEST(ClapTail, FiguresAtRatesAndBandwidths) {
  for (const TailFigure& f : kTailFigures) {
    auto clap = tailClap(f.rate, f.bandwidth);
    EXPECT_EQ(clap->tailSamples(), f.samples) << f.rate << " Hz, " << f.what;
    // The same through the effect's face, at the rate given.
    Effect effect;
    effect.setValue(kBandwidth, static_cast<float>(f.bandwidth));
    EXPECT_EQ(effect.tailSamples(static_cast<float>(f.rate)), f.samples) << f.what;
  }
}

// An impulse after the controls settled: the output falls 120 dB below its
// peak within the figure.
TEST(ClapTail, FigureCoversTheRingOfAnImpulse) {
  for (const TailFigure& f : kTailFigures) {
    auto clap = tailClap(f.rate, f.bandwidth);
    const uint32_t figure = clap->tailSamples().value_or(0);
    const auto settle = static_cast<size_t>(f.rate / 2);
    std::vector<float> input(settle + figure + figure / 2 + kBlock, 0.0f);
    input[settle] = 1.0f;
    const std::vector<float> output = render(*clap, input);
    float peak = 0.0f;
    for (size_t i = settle; i < output.size(); ++i) peak = std::max(peak, std::fabs(output[i]));
    const size_t ring = ringLength(output, settle, peak * kMinus120dB);
    EXPECT_LE(ring, figure) << f.rate << " Hz, " << f.what;
  }
}

// A tone that fills the longest-ringing filter, played alone, then silence:
// its ring falls 120 dB below the tone's level within the figure, and not
// much sooner (the figure is the ring, not a guess on the safe side).
TEST(ClapTail, FigureIsTheRingOfAToneThatFillsTheSlowestFilter) {
  for (const TailFigure& f : kTailFigures) {
    const Ringing ringing = ringingOf(f);
    auto clap = tailClap(f.rate, f.bandwidth, ringing.gain);
    const uint32_t figure = clap->tailSamples().value_or(0);
    const size_t tone = static_cast<size_t>(f.rate / 2) + figure;
    std::vector<float> input(tone + figure + figure / 2 + kBlock, 0.0f);
    const double step = 2.0 * std::numbers::pi * ringing.hz / f.rate;
    for (size_t i = 0; i < tone; ++i)
      input[i] = static_cast<float>(0.5 * std::sin(step * static_cast<double>(i)));
    const std::vector<float> output = render(*clap, input);
    float level = 0.0f;
    for (size_t i = tone - tone / 8; i < tone; ++i) level = std::max(level, std::fabs(output[i]));
    const size_t ring = ringLength(output, tone, level * kMinus120dB);
    EXPECT_LE(ring, figure) << f.rate << " Hz, " << f.what;
    EXPECT_GE(ring, ringing.least * figure - f.rate / (2.0 * ringing.hz))
        << f.rate << " Hz, " << f.what;
  }
}

TEST(ClapTail, HostHearsWhenTheFigureChangesAndOnlyThen) {
  auto clap = tailClap(48000.0, 0.5);
  std::vector<float> silence(256, 0.0f);
  float* in = silence.data();
  std::vector<float> out(256);
  float* outs = out.data();
  struct Step {
    const char* what;
    clap_id id;  // kUnused: no event
    double value;
    bool flushed;  // sent through flush before the block rather than in it
    bool changes;
  };
  const Step steps[] = {
      {"a block without events", kUnused, 0.0, false, false},
      {"Wet Level moves", kWetLevel, 0.2, false, false},
      {"Bandwidth narrows", kBandwidth, 1.0, false, true},
      {"Bandwidth sent again, unchanged", kBandwidth, 1.0, false, false},
      {"Bandwidth widens, through flush", kBandwidth, 0.1, true, true},
      {"a program with another Bandwidth", clap::kProgramParamId, 4, false, true},
      {"a band gain moves", 3, 0.3, false, false},
  };
  uint32_t figure = clap->tailSamples().value_or(0);
  for (const Step& step : steps) {
    host::ClapEventList events;
    if (step.id != kUnused) events.paramValue(5, step.id, step.value);
    if (step.flushed) clap->flush(&events);
    const int before = clap->requests().tailChanged.load();
    clap->process(&in, 1, &outs, 1, 256, step.flushed ? nullptr : &events);
    EXPECT_EQ(clap->requests().tailChanged.load() - before, step.changes ? 1 : 0) << step.what;
    const uint32_t now = clap->tailSamples().value_or(0);
    EXPECT_EQ(now != figure, step.changes) << step.what;
    figure = now;
  }
}

}  // namespace
}  // namespace varnel::test
