// SPDX-License-Identifier: ISC
// Values from hosts and from chunks on disk may be NaN, infinite or huge.
// None may index a table out of bounds, convert an out-of-range float to an
// integer, or give a NaN or infinite working value. Also: the audio-thread
// path neither allocates nor inserts, and two threads may read and write
// values concurrently.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

#include "param_test_util.h"
#include "params/lattice2_parameter_manager.h"

// ---- allocation counter: replaces the global allocation functions ----
// new and delete are replaced as a pair on top of malloc and free; GCC's
// heuristic cannot see that and warns about free() on new'd pointers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Counting is switched on only inside a measured window, so the test harness's own allocations
// outside it are not counted. Relaxed ordering suffices in the RealTime tests because the window
// is opened and closed on the same thread that allocates.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Every scalar allocation in the program comes here. While counting is on, it adds one to the
// counter. A zero-size request asks malloc for 1 byte so that a distinct non-null pointer comes
// back. A failed malloc throws bad_alloc, as operator new must.
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The array form forwards to the scalar form, so array allocations are counted as well.
void* operator new[](std::size_t size) { return operator new(size); }
// Releases are not counted: only allocations matter. Every pointer came from malloc, so each
// delete form, sized or not, hands it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
using M = qv_paramManager;

// NaN appears with both signs, alongside both infinities and the largest finite float.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// Besides the non-finite values, this table holds values beyond the int range (3e9 is above
// INT_MAX, about 2.147e9) and values just outside 0..1 (2, -1, 1.0000001). It also holds both
// signed zeros and 1e-45, which rounds to the smallest denormal.
const float kHostile[] = {kNaN,  -kNaN, kInf,  -kInf,      kMax,  -kMax, 1e30f, -1e30f, 3e9f,
                          -3e9f, 2.0f,  -1.0f, 1.0000001f, -0.0f, 0.0f,  1.0f,  0.5f,   1e-45f};

bool finite(float x) { return std::isfinite(x); }

// Each test gets a fresh manager with every parameter type defined, so one test's settings never
// leak into another.
class Robustness : public ::testing::Test {
 protected:
  void SetUp() override { defineAllTypes(m); }
  qv_paramManager m;
};

// Every defined index is tried both unsynced and synced, with every hostile normalized value. The
// working value must be finite. The plain value must map back into 0..1. Modulation must stay
// finite, both with the hostile value as the modulation amount and with an ordinary 0.1.
TEST_F(Robustness, HostileNormalizedValues) {
  for (int i : kAllIndexes) {
    for (bool synced : {false, true}) {
      m.setSynced(i, synced);
      for (float n : kHostile) {
        m.setNormalized(i, n);
        const float w = m.getWorkingValue(i);
        EXPECT_TRUE(finite(w)) << "index " << i << " synced " << synced << " n " << n;
        const float pn = m.plainToNormalized(i, m.getPlain(i));
        EXPECT_TRUE(pn >= 0.0f && pn <= 1.0f) << i << " n " << n;
        EXPECT_TRUE(finite(m.getModulatedWorkingValue(i, n))) << i << " n " << n;
        EXPECT_TRUE(finite(m.getModulatedWorkingValue(i, 0.1f))) << i << " n " << n;

        // The exact byte counts are fixed per call: a display with length 8 writes exactly 8
        // bytes, compact display writes at most 9, and normalized text and formatNormalized write
        // 9 and 8 bytes.
        GuardedBuffer d, c, t, x;
        m.getDisplay(i, d.buf(), 8);
        EXPECT_EQ(d.extent(), 8) << i << " n " << n;
        m.getCompactDisplay(i, c.buf(), 8);
        EXPECT_LE(c.extent(), 9);
        m.getNormalizedText(i, t.buf());
        EXPECT_EQ(t.extent(), 9);
        m.formatNormalized(i, x.buf(), n);
        EXPECT_EQ(x.extent(), 8);

        m.stepUp(i);
        EXPECT_TRUE(finite(m.getWorkingValue(i))) << "stepUp " << i << " n " << n;
        // The hostile value is set again before stepDown, so each direction starts from the same
        // value rather than from stepUp's result.
        m.setNormalized(i, n);
        m.stepDown(i);
        EXPECT_TRUE(finite(m.getWorkingValue(i))) << "stepDown " << i << " n " << n;
      }
    }
  }
}

// Hostile plain values go straight into the conversions: the working value must be finite and the
// normalized position must lie in 0..1.
TEST_F(Robustness, HostilePlainValues) {
  for (int i : kAllIndexes) {
    for (bool synced : {false, true}) {
      m.setSynced(i, synced);
      for (float p : kHostile) {
        EXPECT_TRUE(finite(m.plainToWorking(i, p))) << i << " synced " << synced << " p " << p;
        const float n = m.plainToNormalized(i, p);
        EXPECT_TRUE(n >= 0.0f && n <= 1.0f) << i << " p " << p;  // NaN gives 0
        m.setPlain(i, p);
        EXPECT_TRUE(finite(m.getWorkingValue(i)));
        GuardedBuffer g;
        // With length 8, formatPlain must write exactly 8 bytes whatever the value, and must never
        // touch the guard bytes before the buffer.
        m.formatPlain(i, g.buf(), p, 8);
        EXPECT_EQ(g.extent(), 8) << i << " p " << p;
        EXPECT_TRUE(g.leadIntact());
        GuardedBuffer ms;
        // formatMilliseconds may write fewer bytes than formatPlain, but never more than L + 1.
        m.formatMilliseconds(ms.buf(), p, 8);
        EXPECT_LE(ms.extent(), 9);
      }
    }
  }
}

// With sync off, a NaN plain value becomes the bottom of each parameter's working range. For
// example, that is 0.05 for kLin, 0.01 for the rate types and the -64 dB gain for kDb.
TEST_F(Robustness, NaNWorkingValuesGiveTheMinimum) {
  const struct {
    int index;
    float expected;
  } cases[] = {
      {kLin, 0.05f},      {kPercent, 0.0f}, {kDb, kGainAtMinus64Db}, {kSyncTime, 0.0f},
      {kSyncRate, 0.01f}, {kTimePos, 0.0f}, {kRatePos, 0.01f},       {kMidi, 0.0f},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, false);
    EXPECT_EQ(m.plainToWorking(c.index, kNaN), c.expected) << c.index;
  }
  // Infinity clamps to 2000 and minus infinity to 0. A finite 3000, though above 2000, passes
  // through unchanged, so only non-finite values are clamped here.
  EXPECT_EQ(m.plainToWorking(kSyncTime, kInf), 2000.0f);
  EXPECT_EQ(m.plainToWorking(kSyncTime, -kInf), 0.0f);
  EXPECT_EQ(m.plainToWorking(kSyncTime, 3000.0f), 3000.0f);  // finite: unchanged
  // NaN, a value below the range and a huge one all land on kNote's working ends, 0.125 and 4.0.
  EXPECT_EQ(m.plainToWorking(kNote, kNaN), 0.125f);
  EXPECT_EQ(m.plainToWorking(kNote, -5.0f), 0.125f);
  EXPECT_EQ(m.plainToWorking(kNote, 1e30f), 4.0f);
  // kDb's plain range is -64..0, so a NaN position gives the bottom and an infinite one the top.
  EXPECT_EQ(m.normalizedToPlain(kDb, kNaN), -64.0f);  // NaN position counts as 0
  EXPECT_EQ(m.normalizedToPlain(kDb, kInf), 0.0f);
}

TEST_F(Robustness, HostileDisplaysStayInTheirTables) {
  // The expected strings follow note n = 12 * q + r, with octave q - 2 and r naming the note.
  // INT_MIN = 12 * (-178956971) + 4 gives E and -178956973. INT_MAX = 12 * 178956970 + 7 gives G
  // and 178956968. Every synced or note case must land on an end of the 15-name table.
  const struct {
    int index;
    bool synced;
    float plain;
    const char* expected;
  } cases[] = {
      {kMidi, false, kNaN, "C-2"},            // NaN note counts as 0
      {kMidi, false, -1e30f, "E-178956973"},  // INT_MIN
      {kMidi, false, 1e30f, "G178956968"},    // INT_MAX, cut to 7 characters below
      {kNote, false, kNaN, "1/32 "},
      {kSyncTime, true, -7.0f, "1/32 "},
      {kSyncTime, true, kInf, "1/1  "},
      {kSyncRate, true, kNaN, "1/32 "},
      {kTimePos, true, -kInf, "1/32 "},
      {kRatePos, true, kNaN, "1/32 "},  // (1 - NaN) * 15 counts as 0
      {kInt, false, kNaN, "   0"},
      {kInt, false, 1e30f, "2147483647"},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    char buf[64];
    // A 64-byte buffer with length 60 lets the long octave numbers and the ten-digit integer
    // appear in full.
    m.formatPlain(c.index, buf, c.plain, 60);
    EXPECT_STREQ(buf, c.expected) << c.index << " " << c.plain;
  }
}

// Text that strtod-style parsing accepts as NaN, infinity or beyond float range (1e39) still
// succeeds, and the result is clamped. kLin clamps to 0.05..0.95 and the position types to 0..1.
TEST_F(Robustness, HostileTextEntry) {
  const struct {
    int index;
    const char* text;
    bool ok;
    float expected;
  } cases[] = {
      {kLin, "nan", true, 0.05f},    {kLin, "inf", true, 0.95f},   {kLin, "-inf", true, 0.05f},
      {kLin, "1e39", true, 0.95f},   {kDb, "-1e39", true, -64.0f}, {kTimePos, "nan", true, 0.0f},
      {kRatePos, "inf", true, 1.0f}, {kRatePos, "-5", true, 0.0f},
  };
  for (const auto& c : cases) {
    float v = 0.5f;
    EXPECT_EQ(m.parsePlain(c.index, c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.expected) << c.index << " " << c.text;
  }
  // On failure the caller's value is still clamped, so a NaN there becomes kLin's minimum. A null
  // text or a null output pointer returns false.
  float v = kNaN;
  EXPECT_FALSE(m.parsePlain(kLin, "x", &v));
  EXPECT_EQ(v, 0.05f);  // a NaN left by the caller is clamped to the minimum
  EXPECT_FALSE(m.parsePlain(kLin, nullptr, &v));
  EXPECT_FALSE(m.parsePlain(kLin, "1", nullptr));
}

// None of these calls may crash on a null output buffer.
TEST_F(Robustness, NullBuffersAndNegativeLengths) {
  m.getName(kLin, nullptr, 8);
  m.getLabel(kSyncTime, nullptr, 8);
  m.getDisplay(kLin, nullptr, 8);
  m.formatPlain(kLin, nullptr, 1.0f, 8);
  m.formatNormalized(kLin, nullptr, 1.0f);
  m.getNormalizedText(kLin, nullptr);
  m.getCompactDisplay(kLin, nullptr, 8);
  m.formatMilliseconds(nullptr, 1.0f, 8);
  // All negative-length calls share one guarded buffer, so the final checks prove that none of
  // them wrote a single byte anywhere.
  GuardedBuffer g;
  m.getName(kLin, g.buf(), -1);
  m.getLabel(kSyncTime, g.buf(), -1);
  m.getDisplay(kLin, g.buf(), -1);
  m.getCompactDisplay(kLin, g.buf(), -1);
  m.formatMilliseconds(g.buf(), 1.0f, -1);
  Lattice2ParameterManager l;
  l.getDisplay(0, g.buf(), -1);
  l.getDisplay(0, nullptr, 8);
  EXPECT_EQ(g.extent(), 0);
  EXPECT_TRUE(g.leadIntact());
}

TEST_F(Robustness, HugeIntegerRangeChoices) {
  // The range runs from 2147483000 up to 3e9, past INT_MAX. Counting integers upward from
  // 2147483000 must stop at 2147483647 instead of overflowing and looping forever.
  m.defineParam(40, "Big", "Big", "", 2147483000.0f, 3e9f, 2147483000.0f, M::typeInteger);
  std::vector<std::string> list;
  m.listChoices(40, list);  // truncation limited to INT_MAX, loop ends
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back(), "2147483647");
}

// This checks that the counter works at all. A heap-allocated vector of 100 ints needs at least
// two allocations: the vector object and its element buffer.
TEST(RealTime, CounterSeesAllocations) {
  gAllocations.store(0);
  gCounting.store(true);
  auto* probe = new std::vector<int>(100);
  gCounting.store(false);
  delete probe;
  EXPECT_GE(gAllocations.load(), 2);
}

TEST(RealTime, SetNormalizedAndWorkingValueNeverAllocate) {
  Lattice2ParameterManager m;
  // The sink is reserved before counting starts, and push_back stops at capacity. With 21 indexes
  // per round, it fills before the 64 rounds end, so the test's own storage never allocates inside
  // the window.
  std::vector<float> sink;
  sink.reserve(17 * 64);
  gAllocations.store(0);
  gCounting.store(true);
  for (int round = 0; round < 64; ++round) {
    // Indexes run from -2 to 18, so some are undefined. The final parameter count of 17 shows that
    // reads and writes to them create no new entries.
    for (int i = -2; i < 19; ++i)  // includes undefined indexes
    {
      m.setNormalized(i, static_cast<float>(round) / 63.0f);
      if (sink.size() < sink.capacity()) sink.push_back(m.getWorkingValue(i));
      (void)m.getNormalized(i);
      (void)m.getPlain(i);
    }
  }
  gCounting.store(false);
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(m.getParamCount(), 17);
}

TEST(RealTime, HostTextQueriesNeverAllocate) {
  Lattice2ParameterManager m;
  // The buffer holds 16 bytes, more than the L + 1 bytes that the name, label and display calls
  // may write with length 8.
  char buf[16];
  gAllocations.store(0);
  gCounting.store(true);
  for (int i = 0; i < 17; ++i) {
    m.getName(i, buf, 8);
    m.getLabel(i, buf, 8);
    m.getDisplay(i, buf, 8);
    (void)m.plainToNormalized(i, -3.0f);
  }
  gCounting.store(false);
  EXPECT_EQ(gAllocations.load(), 0);
}

TEST(Threads, ConcurrentValueWritesAndReads) {
  // Audio thread: MIDI moves parameters. UI thread: host sets and queries.
  // Run under ThreadSanitizer to check for data races.
  Lattice2ParameterManager m;
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  // The audio thread walks indexes 0..16 and sweeps values k % 128 / 127 across 0..1. The main
  // thread strides by 7 mod 17, so both threads keep meeting on the same parameters.
  std::thread audio([&] {
    int k = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const int i = k % 17;
      m.setNormalized(i, static_cast<float>(k % 128) / 127.0f);
      const float w = m.getWorkingValue(i);
      if (!std::isfinite(w)) bad.fetch_add(1);
      ++k;
    }
  });
  char buf[16];
  for (int k = 0; k < 20000; ++k) {
    const int i = (k * 7) % 17;
    m.setNormalized(i, static_cast<float>(k % 100) / 99.0f);
    m.getDisplay(i, buf, 8);
    (void)m.getNormalized(i);
    if (!std::isfinite(m.getWorkingValue(i))) bad.fetch_add(1);
  }
  // Stop is set and the thread joined before the bad counter is read, so every failure the audio
  // thread found is included.
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(m.getParamCount(), 17);
}
}  // namespace
