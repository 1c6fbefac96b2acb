// SPDX-License-Identifier: ISC
// stepping, randomizing, modulated values, snapshots, mementos.
#include <gtest/gtest.h>

#include <memory>

#include "param_test_util.h"

namespace {
using M = qv_paramManager;

// Each test starts from a manager with every type defined.
class ParamSteps : public ::testing::Test {
 protected:
  void SetUp() override { defineAllTypes(m); }
  qv_paramManager m;
};

// One step from a given plain start, in one direction, and the plain value expected afterwards.
struct StepCase {
  int index;
  bool synced;
  float start;
  bool up;
  float expected;
};

TEST_F(ParamSteps, Stepping) {
  // In the synced position cases, the position times 15 gives a note index, and the result is that
  // note's centre, (k + 0.5) / 15. For example, 0.25 * 15 = 3.75 selects note 3, and a step up
  // gives (4 + 0.5) / 15. Rate positions count from the other end, 1 - (k + 0.5) / 15. Position
  // 1.0 gives 15, which is treated as note 14.
  const StepCase cases[] = {
      {kOnOff, false, 0.0f, true, 1.0f},
      {kOnOff, false, 1.0f, true, 0.0f},
      {kOnOff, false, 0.0f, false, 1.0f},
      {kOnOff, false, 1.0f, false, 0.0f},
      {kInt, false, 2.0f, true, 3.0f},
      {kInt, false, 4.0f, true, 1.0f},  // wraps to the minimum
      {kInt, false, 3.0f, false, 2.0f},
      {kInt, false, 1.0f, false, 4.0f},  // our choice: mirror, wraps to the maximum
      {kNote, false, 14.0f, true, 0.0f},
      {kNote, false, 0.0f, false, 14.0f},  // wraps to the maximum
      {kNote, false, 5.0f, false, 4.0f},
      {kMidi, false, 127.0f, true, 0.0f},
      {kMidi, false, 0.0f, false, 0.0f},  // stays at the minimum
      {kMidi, false, 60.0f, false, 59.0f},
      {kLin, false, 0.6f, true, 0.95f},   // stops at the maximum
      {kLin, false, 0.6f, false, 0.05f},  // stops at the minimum
      {kDb, false, -10.0f, true, -9.0f},
      {kDb, false, -0.5f, true, 0.0f},
      {kDb, false, -63.5f, false, -64.0f},
      {kSyncTime, false, 500.0f, true, 501.0f},
      {kOddType, false, 9.5f, true, 10.0f},
      // Our choice for types 10 and 11: the position moves, within 0..1.
      {kTimePos, false, 0.5f, true, 0.51f},
      {kTimePos, false, 0.995f, true, 1.0f},
      {kTimePos, false, 0.005f, false, 0.0f},
      {kRatePos, false, 0.5f, false, 0.49f},
      {kTimePos, true, 0.25f, true, 4.5f / 15.0f},        // note 3 -> 4
      {kTimePos, true, 0.25f, false, 2.5f / 15.0f},       // note 3 -> 2
      {kTimePos, true, 0.0f, false, 0.5f / 15.0f},        // stays at note 0
      {kTimePos, true, 1.0f, true, 14.5f / 15.0f},        // note 15 is note 14
      {kRatePos, true, 1.0f, true, 1.0f - 0.5f / 15.0f},  // note 0 stays
      {kRatePos, true, 1.0f, false, 1.0f - 1.5f / 15.0f},
  };
  // Each case checks both plain and normalized, so a step must update the two together.
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    m.setPlain(c.index, c.start);
    if (c.up)
      m.stepUp(c.index);
    else
      m.stepDown(c.index);
    EXPECT_FLOAT_EQ(m.getPlain(c.index), c.expected)
        << c.index << (c.up ? " up from " : " down from ") << c.start;
    EXPECT_FLOAT_EQ(m.getNormalized(c.index), m.plainToNormalized(c.index, c.expected));
  }
}

TEST_F(ParamSteps, SyncedRatePositionStepsOneNoteAtATime) {
  // stepUp on a synchronised rate position raises the position: shorter
  // notes, one display name at a time, from "1/1" (position 0, index 15,
  // which repeats 14) to "1/32", where it stops.
  m.setSynced(kRatePos, true);
  // A rate position of 0 gives (1 - 0) * 15 = 15, shown as note 14, "1/1". Each stepUp then moves
  // down one table index, through 13..0.
  m.setPlain(kRatePos, 0.0f);
  char buf[9];
  m.getDisplay(kRatePos, buf, 8);
  EXPECT_STREQ(buf, "1/1  ");
  for (int k = 13; k >= 0; --k) {
    m.stepUp(kRatePos);
    m.getDisplay(kRatePos, buf, 8);
    EXPECT_STREQ(buf, M::noteDisplayNames[k]) << k;
  }
  // One more step past "1/32" stays put. The loop after it walks back up through indexes 1..14.
  m.stepUp(kRatePos);
  m.getDisplay(kRatePos, buf, 8);
  EXPECT_STREQ(buf, "1/32 ");
  for (int k = 1; k <= 14; ++k) {
    m.stepDown(kRatePos);
    m.getDisplay(kRatePos, buf, 8);
    EXPECT_STREQ(buf, M::noteDisplayNames[k]) << k;
  }
}

TEST_F(ParamSteps, RandomizeUsesTheManagersGenerator) {
  // Two fresh managers randomized in lockstep must give equal values. That shows each manager owns
  // a generator with the same fixed seed.
  qv_paramManager a, b;
  defineAllTypes(a);
  defineAllTypes(b);
  bool changed = false;
  for (int round = 0; round < 20; ++round) {
    for (int i : kAllIndexes) {
      a.randomize(i);
      b.randomize(i);
      // Same fixed seed: the same sequence in every new manager.
      EXPECT_EQ(a.getNormalized(i), b.getNormalized(i));
      const float n = a.getNormalized(i);
      EXPECT_GE(n, 0.0f);
      EXPECT_LE(n, 1.0f);
      const int t = a.getType(i);
      if (t == M::typeOnOff || i == kBinInt) {
        EXPECT_TRUE(n == 0.0f || n == 1.0f) << i;
      }
      // The fixture's m is never randomized, so any difference from it shows that randomize
      // changed something.
      changed = changed || n != m.getNormalized(i);
    }
  }
  EXPECT_TRUE(changed);
}

TEST_F(ParamSteps, RandomizeRespectsTheFlag) {
  m.setRandomizable(kLin, false);
  EXPECT_FALSE(m.isRandomizable(kLin));
  const float before = m.getNormalized(kLin);
  for (int i = 0; i < 10; ++i) m.randomize(kLin);
  EXPECT_EQ(m.getNormalized(kLin), before);
}

// In 2000 draws, kLin must reach within 0.01 of both ends. The on/off switch must land on 1
// roughly half the time: 800 to 1200 times.
TEST_F(ParamSteps, RandomizeCoversTheRange) {
  float lo = 1.0f, hi = 0.0f;
  int ones = 0;
  for (int i = 0; i < 2000; ++i) {
    m.randomize(kLin);
    lo = std::min(lo, m.getNormalized(kLin));
    hi = std::max(hi, m.getNormalized(kLin));
    m.randomize(kOnOff);
    ones += m.getNormalized(kOnOff) == 1.0f;
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_GT(ones, 800);
  EXPECT_LT(ones, 1200);
}

TEST_F(ParamSteps, Snapshots) {
  m.setNormalized(kLin, 0.1f);
  m.setNormalized(kDb, 0.2f);
  // The indexes are passed as {kDb, kLin}, but the snapshot stores them sorted by parameter index,
  // so kLin comes first.
  const int s0 = m.takeSnapshot({kDb, kLin});
  EXPECT_EQ(s0, 0);
  ASSERT_EQ(m.getSnapshots().size(), 1u);
  EXPECT_EQ(m.getSnapshots()[0], (M::snapshot{{kLin, 0.1f}, {kDb, 0.2f}}));  // ascending

  // Snapshot numbers are positions in the list, so the empty snapshot gets 1. Recalling it changes
  // no value.
  const int empty = m.takeSnapshot({});
  EXPECT_EQ(empty, 1);
  EXPECT_TRUE(m.getSnapshots()[1].empty());

  m.setNormalized(kLin, 0.7f);
  m.setNormalized(kDb, 0.8f);
  m.recallSnapshot(empty);  // changes nothing
  EXPECT_EQ(m.getNormalized(kLin), 0.7f);

  m.recallSnapshot(s0);
  EXPECT_EQ(m.getNormalized(kLin), 0.1f);
  EXPECT_EQ(m.getNormalized(kDb), 0.2f);
  // Recall sets the normalized value and the matching plain value together.
  EXPECT_EQ(m.getPlain(kDb), m.normalizedToPlain(kDb, 0.2f));

  m.setNormalized(kLin, 0.3f);
  // updateSnapshot rewrites the stored values from the current ones for the same parameter list.
  m.updateSnapshot(s0);
  EXPECT_EQ(m.getSnapshots()[0][0].second, 0.3f);

  // Numbers that name no snapshot do nothing.
  m.updateSnapshot(5);
  m.updateSnapshot(-1);
  m.recallSnapshot(2);
  m.recallSnapshot(-1);
  EXPECT_EQ(m.getSnapshots().size(), 2u);

  // setSnapshots replaces the whole list. Recalling normalized 1.0 for kInt gives plain 4, the top
  // of its 1..4 range.
  M::snapshotList list{{{kInt, 1.0f}}};
  m.setSnapshots(list);
  ASSERT_EQ(m.getSnapshots().size(), 1u);
  m.recallSnapshot(0);
  EXPECT_EQ(m.getPlain(kInt), 4.0f);
  m.clearSnapshots();
  EXPECT_TRUE(m.getSnapshots().empty());
}

TEST_F(ParamSteps, MementoRestoresValuesAndSnapshots) {
  m.setNormalized(kLin, 0.25f);
  m.setNormalized(kWet, 0.75f);
  m.takeSnapshot({kLin});
  // The first state holds all 17 parameters in ascending index order. The snapshots follow it,
  // here just one.
  std::unique_ptr<M::paramMemento> memento(m.createMemento());
  ASSERT_EQ(memento->states.size(), 2u);
  ASSERT_EQ(memento->states[0].size(), 17u);
  for (std::size_t i = 1; i < memento->states[0].size(); ++i)
    EXPECT_LT(memento->states[0][i - 1].first, memento->states[0][i].first);
  EXPECT_EQ(memento->states[1], (M::snapshot{{kLin, 0.25f}}));

  // Every value and the snapshot list are overwritten, so the restore below must bring all of them
  // back.
  for (int i : kAllIndexes) m.setNormalized(i, 0.9f);
  m.clearSnapshots();
  m.takeSnapshot({kDb});
  m.takeSnapshot({kInt});

  // setMemento restores every parameter from the first state and replaces the snapshot list with
  // the rest.
  m.setMemento(memento.get());
  EXPECT_EQ(m.getNormalized(kLin), 0.25f);
  EXPECT_EQ(m.getNormalized(kWet), 0.75f);
  EXPECT_EQ(m.getPlain(kWet), m.normalizedToPlain(kWet, 0.75f));
  for (const auto& entry : memento->states[0])
    EXPECT_EQ(m.getNormalized(entry.first), entry.second) << entry.first;
  ASSERT_EQ(m.getSnapshots().size(), 1u);
  EXPECT_EQ(m.getSnapshots()[0], memento->states[1]);

  m.setMemento(nullptr);  // nothing
  EXPECT_EQ(m.getSnapshots().size(), 1u);

  M::paramMemento empty;  // no states: values untouched, snapshots emptied
  m.setMemento(&empty);
  EXPECT_EQ(m.getNormalized(kLin), 0.25f);
  EXPECT_TRUE(m.getSnapshots().empty());
}
}  // namespace
