// SPDX-License-Identifier: ISC
// definition, curve tables, conversions, synchronisation.
#include <gtest/gtest.h>

#include "param_test_util.h"

namespace {
using M = qv_paramManager;

// Each test gets a fresh ProbeManager with the 17 parameters of defineAllTypes, so state never
// carries over between tests.
class ParamCore : public ::testing::Test {
 protected:
  void SetUp() override { defineAllTypes(m); }
  ProbeManager m;
};

// Every defined parameter starts randomizable and unsynced, and its plain value is its default
// exactly. Type code 99 is stored as given.
TEST_F(ParamCore, DefinitionStoresAttributes) {
  EXPECT_EQ(m.getParamCount(), 17);
  EXPECT_EQ(m.getLongName(kDb), "Low Pass Gain");
  EXPECT_EQ(m.getType(kDb), M::typeDecibel);
  EXPECT_EQ(m.getType(kOddType), 99);
  EXPECT_FLOAT_EQ(m.getMinimum(kExp), 20.0f);
  EXPECT_FLOAT_EQ(m.getMaximum(kExp), 20000.0f);
  EXPECT_FLOAT_EQ(m.getDefault(kLin), 0.6f);
  for (int i : kAllIndexes) {
    EXPECT_TRUE(m.isRandomizable(i)) << i;
    EXPECT_FALSE(m.isSynced(i)) << i;
    EXPECT_EQ(m.getPlain(i), m.getDefault(i)) << "plain becomes the default exactly, index " << i;
  }
}

// Only exponential, decibel, sync-rate and sync-rate-position types get a curve table; the unknown
// code 99 gets none.
TEST_F(ParamCore, CurveTablesOnlyForCurvedTypes) {
  for (int i : kAllIndexes) {
    const int t = m.getType(i);
    const bool curved = t == M::typeExponential || t == M::typeDecibel || t == M::typeSyncRate ||
                        t == M::typeSyncRatePosition;
    EXPECT_EQ(m.curve(i) != nullptr, curved) << i;
  }
}

struct CurveSample {
  int position;
  float value;
};

// The curves are filled in double precision and stored as float; the values
// were printed once from the verified tables. A single-precision fill gives
// other values at the positions marked "float differs".
TEST_F(ParamCore, DecibelCurveSamples) {
  // count is 1024 while samples holds 1025 entries. Positions 1 and 1022 are off the range ends,
  // and only 0 and 1023 are pinned to the minimum and maximum.
  const auto* c = m.curve(kDb);  // -64..0 dB
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->count, 1024);
  ASSERT_EQ(c->samples.size(), 1025u);
  const CurveSample cases[] = {
      {0, -64.0f},              // pinned to the minimum
      {1, -0x1.46dc02p+6f},     // -81.7148514: the taper starts below the minimum
      {2, -0x1.41ba6p+6f},      // -80.4320068, float differs
      {100, -0x1.52402cp+5f},   // -42.2813339
      {511, -0x1.a09e4ap+3f},   // -13.0193224, float differs
      {1022, -0x1.437fcap-6f},  // -0.0197448228, float differs
      {1023, 0.0f},             // pinned to the maximum
      {1024, 0.0f},             // guard sample, a copy of the last
  };
  for (const auto& s : cases) EXPECT_EQ(c->samples[s.position], s.value) << s.position;
}

// The samples fit 20 * 1000^(position / 1023); position 1 gives 20 * 1000^(1/1023), about 20.1355.
TEST_F(ParamCore, ExponentialCurveSamples) {
  const auto* c = m.curve(kExp);  // 20..20000 Hz
  ASSERT_NE(c, nullptr);
  const CurveSample cases[] = {
      {0, 20.0f},
      {1, 0x1.422b08p+4f},      // 20.1355057
      {300, 0x1.2f4464p+7f},    // 151.633575
      {511, 0x1.3b2972p+9f},    // 630.323792, float differs
      {1000, 0x1.0b8c3ap+14f},  // 17123.0566, float differs
      {1023, 20000.0f},
      {1024, 20000.0f},  // guard sample
  };
  for (const auto& s : cases) EXPECT_EQ(c->samples[s.position], s.value) << s.position;
}

struct ConvCase {
  int index;
  bool synced;
  float in;
  float expected;
  float tolerance;  // 0: exact
};

// Compares exactly when the case's tolerance is 0, otherwise within it.
void expectValue(float actual, const ConvCase& c, const char* what) {
  if (c.tolerance == 0.0f)
    EXPECT_EQ(actual, c.expected) << what << " index " << c.index << " in " << c.in;
  else
    EXPECT_NEAR(actual, c.expected, c.tolerance) << what << " index " << c.index << " in " << c.in;
}

// Linear maps without clamping: 0.05 + 1.2 * 0.9 = 1.13. OnOff needs more than 0.5 to give 1.
// Integer rounds by floor(x + 0.5): 1 + 0.49 * 3 = 2.47 gives 2 and 2.5 gives 3. Note value takes
// floor(n * 15 * 0.99), so 1.0 gives 14 and 1/3 gives 4; synced time does the same. Synced rate
// runs reversed, with 0 giving 15. The position types pass the input through, even 1.5.
TEST_F(ParamCore, NormalizedToPlain) {
  const ConvCase cases[] = {
      {kLin, false, 0.0f, 0.05f, 0},
      {kLin, false, 1.2f, 1.13f, 0},  // unclamped
      {kOnOff, false, 0.5f, 0.0f, 0},
      {kOnOff, false, 0.51f, 1.0f, 0},
      {kPercent, false, 0.25f, 25.0f, 0},
      {kOddType, false, 0.5f, 5.0f, 0},  // unknown code: linear
      {kExp, false, 0.0f, 20.0f, 0},
      {kExp, false, 1.0f, 20000.0f, 0.01f},
      {kExp, false, 0.5f, 632.456f, 0.5f},
      {kDb, false, 0.0f, -64.0f, 0},  // exactly the minimum
      {kDb, false, 1.0f, 0.0f, 0},
      {kDb, false, 0.001f, -81.69f, 0.01f},  // below the minimum
      {kDb, false, 0.0225f, -64.0f, 0.05f},
      {kDb, false, 0.5f, -13.0f, 0.05f},
      {kDb, false, -3.0f, -64.0f, 0},  // lookup clamps its position
      {kDb, false, 7.0f, 0.0f, 0},
      {kInt, false, 0.0f, 1.0f, 0},
      {kInt, false, 0.49f, 2.0f, 0},
      {kInt, false, 0.5f, 3.0f, 0},
      {kInt, false, 1.0f, 4.0f, 0},
      {kMidi, false, 0.5f, 64.0f, 0},  // floor(63.5 + 0.5)
      {kNote, false, 1.0f, 14.0f, 0},  // factor 0.99
      {kNote, false, 1.0f / 3.0f, 4.0f, 0},
      {kNote, false, 0.0f, 0.0f, 0},
      {kSyncTime, false, 0.25f, 500.0f, 0},
      {kSyncTime, true, 1.0f, 15.0f, 0},
      {kSyncTime, true, 0.5f, 7.0f, 0},
      {kSyncRate, false, 0.0f, 0.01f, 0},
      {kSyncRate, true, 0.0f, 15.0f, 0},
      {kSyncRate, true, 1.0f, 0.0f, 0},
      {kTimePos, false, 0.3f, 0.3f, 0},
      {kTimePos, true, 0.3f, 0.3f, 0},
      {kRatePos, false, 0.7f, 0.7f, 0},
      {kRatePos, true, 1.5f, 1.5f, 0},
  };
  for (const auto& c : cases) {
    // The sync flag is set before converting, because it changes which mapping normalizedToPlain
    // uses.
    m.setSynced(c.index, c.synced);
    expectValue(m.normalizedToPlain(c.index, c.in), c, "normalizedToPlain");
    m.setNormalized(c.index, c.in);
    // setNormalized stores its input exactly, even outside 0..1.
    EXPECT_EQ(m.getNormalized(c.index), c.in) << "stored exactly, index " << c.index;
    expectValue(m.getPlain(c.index), c, "setNormalized plain");
  }
}

// Linear clamps its result to 0..1, but setPlain keeps the plain value unclamped. Integer 2 on
// 1..4 gives (2 - 1) / 3. Note 5 on 0..14 gives 5 / 15, dividing by the count of 15 entries.
// Synced time 3 gives 3 / 15 = 0.2. Synced rate is reversed, with 15 giving 0. The sync-rate
// position 1.4 is clamped to 1.
TEST_F(ParamCore, PlainToNormalized) {
  const ConvCase cases[] = {
      {kLin, false, 0.6f, 0.611111f, 1e-6f},
      {kLin, false, 7.0f, 1.0f, 0},  // clamped
      {kLin, false, -7.0f, 0.0f, 0},
      {kOnOff, false, 1.0f, 1.0f, 0},
      {kExp, false, 20.0f, 0.0f, 0},
      {kExp, false, 20000.0f, 1.0f, 0},
      {kExp, false, 632.4555f, 0.5f, 1e-6f},
      {kDb, false, 0.0f, 1.0f, 0},  // inverse gives 1.00006, clamped
      {kDb, false, -64.0f, 0.022474f, 1e-6f},
      {kWet, false, 0.0f, 0.449039f, 1e-6f},
      {kWet, false, -80.0f, 0.0f, 0},  // inverse negative, clamped
      {kDry, false, -80.0f, 0.0022993f, 1e-7f},
      {kInt, false, 2.0f, 1.0f / 3.0f, 1e-7f},
      {kNote, false, 5.0f, 1.0f / 3.0f, 1e-7f},
      {kSyncTime, false, 500.0f, 0.25f, 0},
      {kSyncTime, true, 3.0f, 0.2f, 1e-7f},
      {kSyncRate, false, 20.0f, 1.0f, 0},
      {kSyncRate, true, 0.0f, 1.0f, 0},
      {kSyncRate, true, 15.0f, 0.0f, 0},
      {kTimePos, false, 0.4f, 0.4f, 0},
      {kRatePos, true, 1.4f, 1.0f, 0},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    expectValue(m.plainToNormalized(c.index, c.in), c, "plainToNormalized");
    m.setPlain(c.index, c.in);
    EXPECT_EQ(m.getPlain(c.index), c.in) << "plain stored unclamped, index " << c.index;
    expectValue(m.getNormalized(c.index), c, "setPlain normalized");
  }
}

TEST_F(ParamCore, DecibelInverseIsSinglePrecision) {
  // Plain dB to normalized on the -64..0 dB taper, computed in single
  // precision like the stored curves. Printed once from the verified code; a
  // double-precision evaluation gives other values at -64, -40, -20 and -0.5.
  const struct {
    float plain, normalized;
  } cases[] = {
      {-64.0f, 0x1.70380ep-6f},  // 0.022474302
      {-40.0f, 0x1.c9f764p-4f},  // 0.111808196
      {-30.0f, 0x1.94e1f6p-3f},  // 0.197696611
      {-20.0f, 0x1.5edddp-2f},   // 0.342643023
      {-6.0f, 0x1.743f8cp-1f},   // 0.727047324
      {-0.5f, 0x1.f2a352p-1f},   // 0.973902285
  };
  for (const auto& c : cases) EXPECT_EQ(m.plainToNormalized(kDb, c.plain), c.normalized) << c.plain;
}

TEST_F(ParamCore, PlainToWorking) {
  const ConvCase cases[] = {
      {kLin, false, 1.13f, 0.95f, 0},
      {kLin, false, 0.3f, 0.3f, 0},
      {kLin, false, -1.0f, 0.05f, 0},
      {kPercent, false, 50.0f, 0.5f, 0},
      {kPercent, false, 150.0f, 1.0f, 0},
      {kDb, false, 0.0f, 1.0f, 0},
      {kDb, false, -64.0f, kGainAtMinus64Db, 0},
      {kDb, false, -81.7f, 0.000631f, 1e-6f},
      {kDb, false, -6.0f, 0x1.009b9cp-1f, 0},  // 0.501187205
      {kWet, false, 15.0f, 5.6234f, 1e-4f},
      {kDry, false, -80.009f, 0.0001f, 1e-9f},
      {kExp, false, 5.0f, 20.0f, 0},
      {kInt, false, 9.0f, 4.0f, 0},
      {kMidi, false, 200.0f, 127.0f, 0},
      {kOnOff, false, 1.0f, 1.0f, 0},
      {kNote, false, 8.0f, 1.0f, 0},
      {kNote, false, 14.0f, 4.0f, 0},
      {kNote, false, 3.0f, 1.0f / 3.0f, 0},
      {kSyncTime, false, 3000.0f, 3000.0f, 0},  // unchanged, not clamped
      {kSyncTime, true, 15.0f, 4.0f, 0},        // repeated entry
      {kSyncTime, true, 8.0f, 1.0f, 0},
      {kSyncRate, false, 1.0f, 1.0f, 0},
      {kSyncRate, true, 15.0f, 0.25f, 0},
      {kSyncRate, true, 0.0f, 8.0f, 0},
      {kTimePos, false, 0.25f, 500.0f, 0},
      {kTimePos, true, 0.25f, 1.0f / 3.0f, 0},  // index 3
      {kRatePos, false, 0.0f, 0.01f, 0},
      {kRatePos, false, 1.0f, 20.0f, 0.001f},
      {kRatePos, true, 0.0f, 0.25f, 0},
      {kRatePos, true, 1.0f, 8.0f, 0},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    expectValue(m.plainToWorking(c.index, c.in), c, "plainToWorking");
    m.setPlain(c.index, c.in);
    // The stored working value must agree with plainToWorking for the same plain input.
    expectValue(m.getWorkingValue(c.index), c, "getWorkingValue");
  }
}

// Dry's default normalized value converts back to about -80.009 dB, so the normalized round trip
// does not return exactly -80. The working value still clamps to the -80 dB gain.
TEST_F(ParamCore, DecibelCurveEdgeCases) {
  m.setNormalized(kDb, 0.001f);
  EXPECT_NEAR(m.getPlain(kDb), -81.7f, 0.05f);
  EXPECT_EQ(m.getWorkingValue(kDb), kGainAtMinus64Db);
  m.setNormalized(kWet, 1.0f);
  EXPECT_EQ(m.getPlain(kWet), 15.0f);
  EXPECT_NEAR(m.getWorkingValue(kWet), 5.6234f, 1e-4f);
  EXPECT_NEAR(m.getNormalized(kDry), 0.002299f, 1e-6f);
  m.setNormalized(kDry, m.getNormalized(kDry));
  EXPECT_LT(m.getPlain(kDry), -80.0f);
  EXPECT_NEAR(m.getPlain(kDry), -80.009f, 0.002f);
  EXPECT_NEAR(m.getWorkingValue(kDry), 0.0001f, 1e-9f);
}

// The plain value is derived again from the unchanged normalized 0.5 on each sync change. That
// gives 1000 ms unsynced, 7 when synced, and 1000 again after unsyncing.
TEST_F(ParamCore, SynchronisationRederivesPlain) {
  m.setNormalized(kSyncTime, 0.5f);
  EXPECT_EQ(m.getPlain(kSyncTime), 1000.0f);
  m.setSynced(kSyncTime, true);
  EXPECT_TRUE(m.isSynced(kSyncTime));
  EXPECT_EQ(m.getSyncFlag(kSyncTime), 1);
  EXPECT_EQ(m.getPlain(kSyncTime), 7.0f);
  EXPECT_EQ(m.getNormalized(kSyncTime), 0.5f);
  m.setSynced(kSyncTime, false);
  EXPECT_EQ(m.getPlain(kSyncTime), 1000.0f);

  // Type 0: setSynced does nothing; storeSyncFlag writes without effect.
  m.setNormalized(kLin, 0.5f);
  const float before = m.getPlain(kLin);
  m.setSynced(kLin, true);
  EXPECT_EQ(m.getSyncFlag(kLin), 0);
  EXPECT_EQ(m.getPlain(kLin), before);
  // storeSyncFlag writes the flag even on a type that cannot sync, yet isSynced still reports
  // false.
  m.storeSyncFlag(kLin, 1);
  EXPECT_EQ(m.getSyncFlag(kLin), 1);
  EXPECT_FALSE(m.isSynced(kLin));

  // storeSyncFlag derives nothing on a syncable type.
  m.setNormalized(kSyncRate, 0.0f);
  // Any nonzero flag, here 7, counts as synced, but storeSyncFlag does not derive the plain value
  // again, so it stays 0.01.
  m.storeSyncFlag(kSyncRate, 7);
  EXPECT_EQ(m.getSyncFlag(kSyncRate), 7);
  EXPECT_TRUE(m.isSynced(kSyncRate));
  EXPECT_EQ(m.getPlain(kSyncRate), 0.01f);
}

// Redefining clears the sync flag, restores randomizable and sets plain to the new default; 10 on
// 0..100 gives normalized 0.1. The count stays 17 because the index already exists.
TEST_F(ParamCore, RedefinitionResets) {
  m.setSynced(kSyncTime, true);
  m.setRandomizable(kSyncTime, false);
  m.setNormalized(kSyncTime, 0.9f);
  m.defineParam(kSyncTime, "T", "T", "", 0.0f, 100.0f, 10.0f, M::typeSyncTime);
  EXPECT_FALSE(m.isSynced(kSyncTime));
  EXPECT_TRUE(m.isRandomizable(kSyncTime));
  EXPECT_EQ(m.getPlain(kSyncTime), 10.0f);
  EXPECT_FLOAT_EQ(m.getNormalized(kSyncTime), 0.1f);
  EXPECT_EQ(m.getParamCount(), 17);
  // Redefined with another curve type, the table is rebuilt.
  m.defineParam(kExp, "E", "E", "", 1.0f, 10.0f, 1.0f, M::typeDecibel);
  // A decibel table built on 1..10 has its maximum, 10, at position 1023.
  EXPECT_EQ(m.curve(kExp)->samples[1023], 10.0f);
  m.defineParam(kExp, "E", "E", "", 1.0f, 10.0f, 1.0f, M::typeLinear);
  EXPECT_EQ(m.curve(kExp), nullptr);
}

TEST_F(ParamCore, HostValueAndModulation) {
  m.setNormalized(kLin, 0.5f);
  EXPECT_FALSE(m.reportsPlain(kLin));
  EXPECT_EQ(m.getHostValue(kLin), 0.5f);
  // Modulated working value: normalized + offset, clamped, nothing stored.
  EXPECT_EQ(m.getModulatedWorkingValue(kLin, 0.25f), 0x1.733332p-1f);  // 0.725 less one ulp
  EXPECT_EQ(m.getModulatedWorkingValue(kLin, 5.0f), 0.95f);
  EXPECT_EQ(m.getModulatedWorkingValue(kLin, -5.0f), 0.05f);
  EXPECT_EQ(m.getNormalized(kLin), 0.5f);
  EXPECT_EQ(m.getModulatedWorkingValue(kDb, 1.0f), 1.0f);
}

// Overriding reportsPlain makes getHostValue return the plain value instead.
class PlainReporter : public qv_paramManager {
 public:
  bool reportsPlain(int) const override { return true; }
};

TEST(ParamCoreHost, SubclassReportsPlain) {
  PlainReporter m;
  m.defineParam(0, "A", "A", "", 0.0f, 10.0f, 4.0f, qv_paramManager::typeLinear);
  EXPECT_EQ(m.getHostValue(0), 4.0f);
}

// Negative, past-the-end and very large indexes all read as zero, empty or false. Every write,
// randomize and step on them is ignored, and none adds a parameter.
TEST_F(ParamCore, UndefinedIndexesReadZeroAndAddNothing) {
  for (int i : {-1, 17, 99, 1 << 30}) {
    EXPECT_EQ(m.getNormalized(i), 0.0f);
    EXPECT_EQ(m.getPlain(i), 0.0f);
    EXPECT_EQ(m.getWorkingValue(i), 0.0f);
    EXPECT_EQ(m.getModulatedWorkingValue(i, 0.5f), 0.0f);
    EXPECT_EQ(m.getMinimum(i), 0.0f);
    EXPECT_EQ(m.getMaximum(i), 0.0f);
    EXPECT_EQ(m.getDefault(i), 0.0f);
    EXPECT_EQ(m.getType(i), 0);
    EXPECT_EQ(m.getSyncFlag(i), 0);
    EXPECT_FALSE(m.isSynced(i));
    EXPECT_FALSE(m.isRandomizable(i));
    EXPECT_EQ(m.getLongName(i), "");
    EXPECT_EQ(m.plainToNormalized(i, 3.0f), 0.0f);
    EXPECT_EQ(m.normalizedToPlain(i, 0.3f), 0.0f);
    EXPECT_EQ(m.plainToWorking(i, 0.3f), 0.0f);
    GuardedBuffer g;
    m.getName(i, g.buf(), 8);
    EXPECT_EQ(g.str(), "");
    // writes to undefined indexes do nothing
    m.setNormalized(i, 0.5f);
    m.setPlain(i, 0.5f);
    m.setSynced(i, true);
    m.storeSyncFlag(i, 1);
    m.setRandomizable(i, true);
    m.randomize(i);
    m.stepUp(i);
    m.stepDown(i);
    EXPECT_EQ(m.getNormalized(i), 0.0f);
    EXPECT_EQ(m.getSyncFlag(i), 0);
  }
  EXPECT_EQ(m.getParamCount(), 17);
}

// A default-constructed manager has no parameters and no snapshots.
TEST(ParamCoreEmpty, NewManagerIsEmpty) {
  qv_paramManager m;
  EXPECT_EQ(m.getParamCount(), 0);
  EXPECT_TRUE(m.getSnapshots().empty());
}
}  // namespace
