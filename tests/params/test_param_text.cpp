// SPDX-License-Identifier: ISC
// names, labels, display texts, text entry. Every text operation
// is checked for its exact byte count with guard bytes around the buffer.
#include <gtest/gtest.h>

#include <vector>

#include "param_test_util.h"

namespace {
using M = qv_paramManager;

// Each test starts from a manager with every type defined.
class ParamText : public ::testing::Test {
 protected:
  void SetUp() override { defineAllTypes(m); }
  qv_paramManager m;
};

// ---- names and labels ----

struct NameCase {
  // L, the most characters the call may write before its terminator.
  int index;
  bool synced;
  int maxLength;
  const char* expected;
  int bytes;  // exact number of bytes written
};

TEST_F(ParamText, GetName) {
  // getName writes L + 1 bytes: up to L characters, then zeros through byte L. For example, "Low
  // Pass Gain" with L 8 gives "Low Pass" plus one zero, 9 bytes. L 0 gives one zero byte, and an
  // undefined index gives L + 1 zeros.
  const NameCase cases[] = {
      {kDb, false, 8, "Low Pass", 9},
      {kDb, false, 20, "Low Pass Gain", 21},
      {kDb, false, 4, "Low ", 5},  // cut after L characters
      {kDb, false, 0, "", 1},
      {kPercent, false, 8, "Mix", 9},       // zero-filled
      {kOnOff, false, 9, "Bypass Sw", 10},  // long name, cut
      {77, false, 8, "", 9},                // undefined index
  };
  for (const auto& c : cases) {
    GuardedBuffer g;
    m.getName(c.index, g.buf(), c.maxLength);
    EXPECT_EQ(g.str(), c.expected) << c.index << " L " << c.maxLength;
    EXPECT_EQ(g.extent(), c.bytes) << c.index << " L " << c.maxLength;
    // Every byte after the text, up to the stated count, must be zero.
    for (int i = static_cast<int>(std::strlen(c.expected)); i < c.bytes; ++i)
      EXPECT_EQ(g.at(i), 0) << "zero fill at " << i;
    EXPECT_TRUE(g.leadIntact());
  }
}

TEST_F(ParamText, GetLabel) {
  // Fixed labels, "msec" and "Hz", write only their characters and terminator, cut to L. A stored
  // label such as kDb's "dB" fills L + 1 bytes as names do. Synced time and rate labels are empty,
  // a single terminator.
  const NameCase cases[] = {
      {kSyncTime, false, 8, "msec", 5},
      {kSyncTime, true, 8, "", 1},
      {kSyncTime, false, 4, "ms", 3},
      {kSyncTime, false, 5, "msec", 5},
      {kTimePos, false, 8, "msec", 5},
      {kTimePos, true, 8, "", 1},
      {kSyncRate, false, 8, "Hz", 3},
      {kSyncRate, true, 8, "", 1},
      {kRatePos, false, 2, "Hz", 3},
      {kDb, false, 8, "dB", 9},  // stored label: L + 1 bytes
      {kDb, false, 1, "d", 2},
      {kLin, false, 8, "", 9},
      // A fixed label is cut to L characters: "ms" and its terminator
      // would be 3 bytes in a 2-byte buffer.
      {kSyncTime, false, 1, "m", 2},
      {kSyncRate, false, 0, "", 1},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    GuardedBuffer g;
    m.getLabel(c.index, g.buf(), c.maxLength);
    EXPECT_EQ(g.str(), c.expected) << c.index << " L " << c.maxLength;
    EXPECT_EQ(g.extent(), c.bytes) << c.index << " L " << c.maxLength;
    EXPECT_TRUE(g.leadIntact());
  }
}

// ---- formatPlain ----

struct FormatCase {
  int index;
  bool synced;
  float plain;
  const char* expected;
};

TEST_F(ParamText, FormatPlainWritesExactlyLBytes) {
  // All formatPlain cases use L 8, giving up to 7 characters and a terminator. Adaptive decimals
  // shrink as the value grows: 0.5 gives "0.500", 5 gives "5.00" and 50 gives "50.0". 99.96 rounds
  // up to "100.0", and 12345678 is cut to 7 characters. MIDI 60 is C in octave 60 / 12 - 2 = 3.
  // Integer-style types are right-aligned to width 4 and cut toward zero, so 3.7 gives 3 and -2.5
  // gives -2.
  const FormatCase cases[] = {
      {kAdaptive, false, 12345678.0f, "1234567"},
      {kAdaptive, false, 99.96f, "100.0"},
      {kAdaptive, false, 0.5f, "0.500"},
      {kAdaptive, false, 5.0f, "5.00"},
      {kAdaptive, false, -5.0f, "-5.000"},
      {kAdaptive, false, 50.0f, "50.0"},
      {kExp, false, 1000.0f, "1000"},
      {kOnOff, false, 0.5f, "Off"},
      {kOnOff, false, 0.51f, "On"},
      {kMidi, false, 60.0f, "C3"},
      {kMidi, false, 61.0f, "C#3"},
      {kMidi, false, 0.0f, "C-2"},
      {kMidi, false, 127.0f, "G8"},
      {kMidi, false, 60.9f, "C3"},  // truncated
      // Our choice below 0: the scale continues downward.
      {kMidi, false, -1.0f, "B-3"},
      {kMidi, false, -12.0f, "C-3"},
      {kMidi, false, -13.0f, "B-4"},
      {kNote, false, 14.0f, "1/1  "},
      {kNote, false, 0.0f, "1/32 "},
      {kNote, false, 40.0f, "1/1  "},  // index limited
      {kSyncTime, true, 15.0f, "1/1  "},
      {kSyncTime, true, 3.0f, "1/8 T"},
      {kSyncTime, false, 250.0f, " 250"},
      {kSyncRate, true, 8.0f, "1/4  "},
      {kSyncRate, false, 2.5f, "2.50"},
      {kTimePos, false, 0.25f, " 500"},
      {kTimePos, true, 0.25f, "1/8 T"},  // index 3
      {kTimePos, true, 1.0f, "1/1  "},   // index 15
      {kRatePos, true, 0.0f, "1/1  "},   // index 15
      {kRatePos, true, 1.0f, "1/32 "},   // index 0
      // Our choice: unsynchronised type 11 shows the hertz from the curve.
      {kRatePos, false, 0.0f, "0.010"},
      {kRatePos, false, 1.0f, "20.0"},
      {kDb, false, -6.0f, "  -6"},
      {kDb, false, -81.7f, " -82"},
      {kLin, false, 0.6f, "   1"},
      {kPercent, false, 50.0f, "  50"},
      {kOddType, false, 5.0f, "   5"},
      {kInt, false, 3.7f, "   3"},
      {kInt, false, -2.5f, "  -2"},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    GuardedBuffer g;
    m.formatPlain(c.index, g.buf(), c.plain, 8);
    EXPECT_EQ(g.str(), c.expected) << c.index << " plain " << c.plain;
    EXPECT_EQ(g.extent(), 8) << c.index << " plain " << c.plain;
    // The last byte, position 7, is the terminator, even when the text is shorter.
    EXPECT_EQ(g.at(7), 0);
    EXPECT_TRUE(g.leadIntact());
  }
}

// Each note index 0..14 formats to its own display name.
TEST_F(ParamText, NoteValueShowsEveryName) {
  for (int k = 0; k <= 14; ++k) {
    char buf[9];
    m.formatPlain(kNote, buf, static_cast<float>(k), 8);
    EXPECT_STREQ(buf, M::noteDisplayNames[k]) << k;
  }
}

TEST_F(ParamText, FormatPlainShortLengths) {
  struct C {
    int L;
    const char* expected;
  } cases[] = {{1, ""}, {3, "12"}, {5, "1234"}};
  for (const auto& c : cases) {
    GuardedBuffer g;
    m.formatPlain(kAdaptive, g.buf(), 12345678.0f, c.L);
    EXPECT_EQ(g.str(), c.expected);
    EXPECT_EQ(g.extent(), c.L);
  }
  // L = 0: one terminator, never a byte before the buffer.
  GuardedBuffer g;
  m.formatPlain(kAdaptive, g.buf(), 1.0f, 0);
  EXPECT_EQ(g.extent(), 1);
  EXPECT_EQ(g.str(), "");
  EXPECT_TRUE(g.leadIntact());
}

TEST_F(ParamText, GetDisplayAndFormatNormalized) {
  GuardedBuffer g;
  // kDb starts at plain 0. formatNormalized 0 maps to the bottom, -64.
  m.getDisplay(kDb, g.buf(), 8);  // plain 0
  EXPECT_EQ(g.str(), "   0");
  EXPECT_EQ(g.extent(), 8);

  GuardedBuffer h;
  m.formatNormalized(kDb, h.buf(), 0.0f);
  EXPECT_EQ(h.str(), " -64");
  EXPECT_EQ(h.extent(), 8);
}

// The normalized text always takes 9 bytes: 8 characters and a terminator. Values set outside
// 0..1, such as -0.25 and 123, are shown as given, with the decimals reduced to fit.
TEST_F(ParamText, GetNormalizedText) {
  const struct {
    float n;
    const char* expected;
  } cases[] = {{0.5f, "0.500000"},
               {0.611111f, "0.611111"},
               {1.0f, "1.000000"},
               {-0.25f, "-0.25000"},
               {123.0f, "123.0000"}};
  for (const auto& c : cases) {
    m.setNormalized(kLin, c.n);
    GuardedBuffer g;
    m.getNormalizedText(kLin, g.buf());
    EXPECT_EQ(g.str(), c.expected);
    EXPECT_EQ(g.extent(), 9);
  }
}

TEST_F(ParamText, CompactDisplay) {
  GuardedBuffer g;
  m.setPlain(kAdaptive, 5.0f);
  // Compact display drops the padding spaces, so "   0" becomes "0" and uses only 2 bytes.
  m.getCompactDisplay(kDb, g.buf(), 8);  // "   0"
  EXPECT_EQ(g.str(), "0");
  EXPECT_EQ(g.extent(), 2);

  GuardedBuffer z;
  m.getCompactDisplay(kDb, z.buf(), 0);
  EXPECT_EQ(z.str(), "");
  EXPECT_EQ(z.extent(), 1);

  GuardedBuffer s;
  m.setSynced(kSyncTime, true);
  m.setPlain(kSyncTime, 3.0f);  // "1/8 T"
  m.getCompactDisplay(kSyncTime, s.buf(), 8);
  // Inner spaces go too: "1/8 T" becomes "1/8T".
  EXPECT_EQ(s.str(), "1/8T");

  // L beyond the stack scratch: the heap scratch path.
  std::vector<char> wide(400, static_cast<char>(0xAA));
  m.getCompactDisplay(kDb, wide.data(), 300);
  EXPECT_STREQ(wide.data(), "0");
  EXPECT_EQ(static_cast<unsigned char>(wide[301]), 0xAA);
}

// Below 1000 the value shows whole milliseconds, so 999.6 rounds to "1000". From 1000 up it shows
// seconds with three decimals. Small values are padded to width 3, so 5 gives "  5". With L 3,
// 1500 is cut to "1.5".
TEST_F(ParamText, FormatMilliseconds) {
  const struct {
    float ms;
    int L;
    const char* expected;
  } cases[] = {
      {250.0f, 8, "250"},
      {999.6f, 8, "1000"},
      {1000.0f, 8, "1.000"},
      {1500.0f, 8, "1.500"},
      {5.0f, 8, "  5"},
      {123456.0f, 8, "123.456"},
      // Never more than L characters, however long the number.
      {1500.0f, 3, "1.5"},
      {1e30f, 8, "99999999"},
      {250.0f, 0, ""},
  };
  for (const auto& c : cases) {
    GuardedBuffer g;
    m.formatMilliseconds(g.buf(), c.ms, c.L);
    // The text for 1e30 is only checked for filling all 8 characters.
    if (c.ms == 1e30f)
      EXPECT_EQ(g.str().size(), 8u);
    else
      EXPECT_EQ(g.str(), c.expected) << c.ms;
    EXPECT_EQ(g.at(c.L), 0);
    EXPECT_LE(g.extent(), c.L + 1) << c.ms;
    // Bytes between the text's terminator and position L stay as they were.
    const int len = static_cast<int>(g.str().size());
    // Unlike formatPlain, bytes between the terminator and L must keep their guard value, so only
    // the text and its terminator are written.
    for (int i = len + 1; i < c.L; ++i)
      EXPECT_TRUE(g.untouched(i)) << "byte " << i << " for " << c.ms;
    EXPECT_TRUE(g.leadIntact());
  }
}

// ---- text entry ----

struct ParseCase {
  int index;
  bool synced;
  const char* text;
  // The value held in the output before the call. It matters because failed parses still clamp it.
  float start;  // the caller's value before the call
  bool ok;
  float expected;
};

TEST_F(ParamText, ParsePlain) {
  // Leading spaces are skipped and junk after the number is ignored. At most 10 characters are
  // read, so "0.12345678901" gives 0.12345678. Results and leftover caller values are clamped, so
  // 3.0 becomes 0.95. Note names map to table indexes, for example "1/4" to 8. Synced time accepts
  // only note names. Synced positions become the note centre: "1/4" gives (8 + 0.5) / 15, or 1
  // minus that for rate.
  const ParseCase cases[] = {
      {kLin, false, "0.3", 0.5f, true, 0.3f},
      {kLin, false, "7", 0.5f, true, 0.95f},
      {kLin, false, "abc", 0.5f, false, 0.5f},
      {kLin, false, "abc", 3.0f, false, 0.95f},  // caller's value clamped
      {kLin, false, "", 0.01f, false, 0.05f},
      {kLin, false, "   0.4xyz", 0.5f, true, 0.4f},
      {kLin, false, "0.12345678901", 0.5f, true, 0.12345678f},  // at most 10 characters
      {kDb, false, " -6.5 dB", 0.0f, true, -6.5f},
      {kDb, false, "-100", 0.0f, true, -64.0f},
      {kOnOff, false, "1", 0.0f, false, 0.0f},
      {kNote, false, "1/4", 0.0f, true, 8.0f},
      {kNote, false, "1/3", 2.0f, false, 2.0f},
      {kSyncTime, true, "1/32", 5.0f, true, 0.0f},
      {kSyncTime, true, "1/4", 5.0f, true, 8.0f},
      {kSyncTime, true, "250", 5.0f, false, 5.0f},
      {kSyncTime, false, "250", 5.0f, true, 250.0f},
      {kSyncRate, true, "1/4", 5.0f, true, 8.0f},
      {kSyncRate, false, "2.5", 5.0f, true, 2.5f},
      {kMidi, false, "60", 0.0f, true, 60.0f},
      {kInt, false, "3", 1.0f, true, 3.0f},
      {kOddType, false, "12", 1.0f, true, 10.0f},
      // Our choice for types 10 and 11: typed text becomes a position.
      {kTimePos, false, "500", 0.0f, true, 0.25f},
      {kTimePos, false, "5000", 0.0f, true, 1.0f},
      {kTimePos, false, "x", 3.0f, false, 1.0f},
      {kTimePos, true, "1/4", 0.0f, true, 8.5f / 15.0f},
      {kRatePos, false, "20", 0.0f, true, 1.0f},
      {kRatePos, false, "0.01", 0.5f, true, 0.0f},
      {kRatePos, false, "100", 0.5f, true, 1.0f},
      {kRatePos, true, "1/4", 0.0f, true, 1.0f - 8.5f / 15.0f},
      {kRatePos, true, "1/5", 0.3f, false, 0.3f},
  };
  for (const auto& c : cases) {
    m.setSynced(c.index, c.synced);
    float v = c.start;
    EXPECT_EQ(m.parsePlain(c.index, c.text, &v), c.ok) << c.index << " '" << c.text << "'";
    EXPECT_FLOAT_EQ(v, c.expected) << c.index << " '" << c.text << "'";
  }
}

TEST_F(ParamText, PositionEntryRoundTripsThroughDisplay) {
  // Synchronised: every note name typed shows the same name again.
  for (int idx : {kTimePos, kRatePos}) {
    m.setSynced(idx, true);
    for (int k = 0; k < 15; ++k) {
      float v = 0.0f;
      ASSERT_TRUE(m.parsePlain(idx, M::noteEntryNames[k], &v));
      char buf[9];
      m.formatPlain(idx, buf, v, 8);
      EXPECT_STREQ(buf, M::noteDisplayNames[k]) << idx << " " << k;
    }
  }
  // Unsynchronised type 10: typed milliseconds are displayed back.
  m.setSynced(kTimePos, false);
  float v = 0.0f;
  // For unsynced type 10, typed 730 ms must display as " 730".
  ASSERT_TRUE(m.parsePlain(kTimePos, "730", &v));
  char buf[9];
  m.formatPlain(kTimePos, buf, v, 8);
  EXPECT_STREQ(buf, " 730");
  // Unsynchronised type 11: typed hertz come back from the curve.
  m.setSynced(kRatePos, false);
  // The working value comes from the curve, so it only needs to lie within 0.01 of 2.5.
  ASSERT_TRUE(m.parsePlain(kRatePos, "2.5", &v));
  m.setPlain(kRatePos, v);
  EXPECT_NEAR(m.getWorkingValue(kRatePos), 2.5f, 0.01f);
}

TEST_F(ParamText, ParseNoteValue) {
  const struct {
    const char* text;
    bool ok;
    int index;
  } cases[] = {
      {"1/32", true, 0},    {"1/16T", true, 1},    {"1/8 T", true, 3},   {" 1/8T", true, 3},
      {"1/16 T", true, 1},  {"1/16 T ", true, 1},  {"1/1", true, 14},    {"1/2.", true, 13},
      {"1/3", false, -1},   {"", false, -1},       {"1/16 Tx", true, 1}, {"1/16Tx", false, -1},
      {"  1/4  ", true, 8}, {"1/4abc", false, -1},
  };
  for (const auto& c : cases) {
    int k = -1;
    EXPECT_EQ(m.parseNoteValue(c.text, &k), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(k, c.index) << "'" << c.text << "'";  // untouched on failure
  }
  int k = -1;
  EXPECT_FALSE(m.parseNoteValue(nullptr, &k));
}

TEST_F(ParamText, ListChoices) {
  // Integer parameters replace the list with one entry per integer. Other types and undefined
  // indexes leave it as it was.
  std::vector<std::string> list{"keep"};
  m.listChoices(kInt, list);
  EXPECT_EQ(list, (std::vector<std::string>{"1", "2", "3", "4"}));

  std::vector<std::string> other{"keep"};
  m.listChoices(kLin, other);
  m.listChoices(kMidi, other);
  m.listChoices(99, other);
  EXPECT_EQ(other, std::vector<std::string>{"keep"});

  // The range -2.7..1.9 is cut toward zero at both ends, giving -2 up to 1.
  m.defineParam(30, "N", "N", "", -2.7f, 1.9f, 0.0f, M::typeInteger);
  std::vector<std::string> neg;
  m.listChoices(30, neg);
  EXPECT_EQ(neg, (std::vector<std::string>{"-2", "-1", "0", "1"}));
}
}  // namespace
