// SPDX-License-Identifier: ISC
// Helpers shared by the parameter-manager tests.
#ifndef VARNEL_TESTS_PARAMS_PARAM_TEST_UTIL_H
#define VARNEL_TESTS_PARAMS_PARAM_TEST_UTIL_H

#include <cstring>
#include <string>

#include "params/qv_param_manager.h"

// A caller's text buffer with guard bytes: 8 guard bytes, then the buffer.
// Every byte starts as 0xAA, a value no text operation writes.
struct GuardedBuffer {
  static constexpr int kLead = 8;
  unsigned char raw[128];

  GuardedBuffer() { std::memset(raw, 0xAA, sizeof raw); }
  char* buf() { return reinterpret_cast<char*>(raw + kLead); }
  std::string str() const { return std::string(reinterpret_cast<const char*>(raw + kLead)); }
  // Number of bytes from the buffer's start up to and including the last
  // byte that was written (0 if none was).
  int extent() const {
    for (int i = static_cast<int>(sizeof raw) - 1; i >= kLead; --i)
      if (raw[i] != 0xAA) return i - kLead + 1;
    return 0;
  }
  bool leadIntact() const {
    for (int i = 0; i < kLead; ++i)
      if (raw[i] != 0xAA) return false;
    return true;
  }
  bool untouched(int offset) const { return raw[kLead + offset] == 0xAA; }
  unsigned char at(int offset) const { return raw[kLead + offset]; }
};

// Gives the tests access to the curve tables.
class ProbeManager : public qv_paramManager {
 public:
  const curveTable* curve(int index) const {
    const paramRecord* p = findParam(index);
    return p ? p->curve.get() : nullptr;
  }
};

// One parameter of every value type, plus the plug-in's decibel ranges.
enum : int {
  kLin = 0,       // typeLinear 0.05..0.95, default 0.6
  kOnOff = 1,     // typeOnOff 0..1
  kPercent = 2,   // typePercent 0..100, default 50
  kAdaptive = 3,  // typeLinearAdaptive -1e9..1e9
  kExp = 4,       // typeExponential 20..20000, default 1000
  kDb = 5,        // typeDecibel -64..0, default 0
  kInt = 6,       // typeInteger 1..4, default 2
  kNote = 7,      // typeNoteValue 0..14, default 8
  kSyncTime = 8,  // typeSyncTime 0..2000 ms, default 500
  kSyncRate = 9,  // typeSyncRate 0.01..20 Hz, default 1
  kTimePos = 10,  // typeSyncTimePosition 0..2000 ms, default 0.25
  kRatePos = 11,  // typeSyncRatePosition 0.01..20 Hz, default 0.5
  kMidi = 12,     // typeMidiNote 0..127, default 60
  kWet = 20,      // typeDecibel -80..15, default 0
  kDry = 21,      // typeDecibel -80..0, default -80
  kBinInt = 22,   // typeInteger 0..1
  kOddType = 23,  // unknown type code 99, 0..10
};

// The working value (linear gain) of -64 dB, the bottom of the band gains:
// 10^(-64/20) = 0.000630957, computed in double precision and rounded to float.
constexpr float kGainAtMinus64Db = 0x1.4acdaap-11f;

inline void defineAllTypes(qv_paramManager& m) {
  m.defineParam(kLin, "Bandwidth", "Bandwdth", "", 0.05f, 0.95f, 0.6f, qv_paramManager::typeLinear);
  m.defineParam(kOnOff, "Bypass Switch", "Bypass", "", 0.0f, 1.0f, 0.0f,
                qv_paramManager::typeOnOff);
  m.defineParam(kPercent, "Mix Percent", "Mix", "%", 0.0f, 100.0f, 50.0f,
                qv_paramManager::typePercent);
  m.defineParam(kAdaptive, "Adaptive", "Adapt", "", -1e9f, 1e9f, 0.0f,
                qv_paramManager::typeLinearAdaptive);
  m.defineParam(kExp, "Frequency", "Freq", "Hz", 20.0f, 20000.0f, 1000.0f,
                qv_paramManager::typeExponential);
  m.defineParam(kDb, "Low Pass Gain", "Low Pass", "dB", -64.0f, 0.0f, 0.0f,
                qv_paramManager::typeDecibel);
  m.defineParam(kInt, "Voices", "Voices", "", 1.0f, 4.0f, 2.0f, qv_paramManager::typeInteger);
  m.defineParam(kNote, "Note Value", "Note", "", 0.0f, 14.0f, 8.0f, qv_paramManager::typeNoteValue);
  m.defineParam(kSyncTime, "Delay Time", "Delay", "unused", 0.0f, 2000.0f, 500.0f,
                qv_paramManager::typeSyncTime);
  m.defineParam(kSyncRate, "LFO Rate", "Rate", "unused", 0.01f, 20.0f, 1.0f,
                qv_paramManager::typeSyncRate);
  m.defineParam(kTimePos, "Time Position", "TimePos", "unused", 0.0f, 2000.0f, 0.25f,
                qv_paramManager::typeSyncTimePosition);
  m.defineParam(kRatePos, "Rate Position", "RatePos", "unused", 0.01f, 20.0f, 0.5f,
                qv_paramManager::typeSyncRatePosition);
  m.defineParam(kMidi, "Root Note", "Root", "", 0.0f, 127.0f, 60.0f, qv_paramManager::typeMidiNote);
  m.defineParam(kWet, "Wet Level", "WetLevel", "dB", -80.0f, 15.0f, 0.0f,
                qv_paramManager::typeDecibel);
  m.defineParam(kDry, "Dry Level", "DryLevel", "dB", -80.0f, 0.0f, -80.0f,
                qv_paramManager::typeDecibel);
  m.defineParam(kBinInt, "Binary", "Binary", "", 0.0f, 1.0f, 0.0f, qv_paramManager::typeInteger);
  m.defineParam(kOddType, "Odd", "Odd", "x", 0.0f, 10.0f, 5.0f, 99);
}

inline const int kAllIndexes[] = {kLin,  kOnOff, kPercent,  kAdaptive, kExp,     kDb,
                                  kInt,  kNote,  kSyncTime, kSyncRate, kTimePos, kRatePos,
                                  kMidi, kWet,   kDry,      kBinInt,   kOddType};

#endif  // VARNEL_TESTS_PARAMS_PARAM_TEST_UTIL_H
