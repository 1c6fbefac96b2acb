// SPDX-License-Identifier: ISC
// Varnel.vst3's tail: the figure the CLAP build reports (the ring of the
// slowest filter at the Bandwidth's setting), at the rate the host set up,
// following the Bandwidth as it moves.
#include "params/varnel_indexes.h"
#include "tests/support/tail_figures.h"
#include "vst3_fixture.h"

namespace varnel::test {
namespace {

TEST(Vst3Tail, TheFigureAtTheSetUpRateFollowsTheBandwidth) {
  for (const TailFigure& f : kTailFigures) {
    auto plugin = makeVst3();
    ASSERT_TRUE(plugin->start(f.rate, 64));
    // A block of no frames applies the value only.
    host::Vst3ParamChanges changes;
    changes.add(kBandwidth, 0, f.bandwidth);
    ASSERT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes), V3_OK);
    v3_audio_processor** p = plugin->processor();
    EXPECT_EQ(methodsOf(p).get_tail_samples(p), f.samples) << f.rate << " Hz, " << f.what;
  }
}

}  // namespace
}  // namespace varnel::test
