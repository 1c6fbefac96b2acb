// SPDX-License-Identifier: ISC
// Varnel's seventeen parameters, described once. The parameter manager's
// table, the editor's knob layout and panel captions, the LV2 ports and the
// CLAP parameter info are all derived from this list; the index of an entry
// is the parameter's index everywhere (VST parameter, LV2 port order, CLAP
// id, knob tag, program record slot).
#pragma once

#include "params/varnel_indexes.h"

namespace varnel {

// How a parameter's value reads and how its knob travels.
enum class ParameterScale {
  kDecibel,  // dB, knob tapered so most of its travel covers the top 40 dB
  kLinear,   // own units, knob linear over the range
};

// Where a parameter belongs in hosts' parameter lists.
enum class ParameterGroup {
  kBands,  // the fourteen band gains and the shared bandwidth
  kMix,    // wet and dry levels
};

struct ParameterDescription {
  const char* longName;   // full name, for lists and tools
  const char* shortName;  // the name hosts show (at most 8 characters)
  const char* symbol;     // stable identifier: letters, digits and '_' only
  const char* unit;       // "dB" or empty
  float minimum;
  float maximum;
  float defaultValue;  // the parameter manager's default, in own units
  ParameterScale scale;
  bool oneDecimal;      // shown as "%4.1f" of the value rather than the manager's own format
  float bandFrequency;  // Hz of the band it sets, 0 for the mix controls
  int knobLeft;         // top-left corner of its knob in the editor window
  int knobTop;
  const char* caption;     // printed under the knob on the panel
  const char* subcaption;  // a dimmer second line, or null
  ParameterGroup group;
};

using enum ParameterScale;
using enum ParameterGroup;

// The twelve bands run down each of four columns of knobs, then on to the
// next column.
inline constexpr ParameterDescription kParameters[kParameterCount] = {
    // clang-format off
    // long name, short name, symbol, unit, minimum, maximum, default, scale, one decimal,
    // band Hz, knob left, knob top, caption, subcaption, group
    {"Low Pass Gain", "Low Pass", "low_pass", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     80.0f, 37, 120, "LOW PASS", "80 Hz", kBands},
    {" 125Hz Gain", " 125Hz", "band_125", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     125.0f, 131, 64, "125 Hz", nullptr, kBands},
    {" 175Hz Gain", " 175Hz", "band_175", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     175.0f, 131, 185, "175 Hz", nullptr, kBands},
    {" 250Hz Gain", " 250Hz", "band_250", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     250.0f, 131, 306, "250 Hz", nullptr, kBands},
    {" 350Hz Gain", " 350Hz", "band_350", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     350.0f, 218, 64, "350 Hz", nullptr, kBands},
    {" 500Hz Gain", " 500Hz", "band_500", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     500.0f, 218, 185, "500 Hz", nullptr, kBands},
    {" 700Hz Gain", " 700Hz", "band_700", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     700.0f, 218, 306, "700 Hz", nullptr, kBands},
    {"1000Hz Gain", "1000Hz", "band_1000", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     1000.0f, 306, 64, "1 kHz", nullptr, kBands},
    {"1400Hz Gain", "1400Hz", "band_1400", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     1400.0f, 306, 185, "1.4 kHz", nullptr, kBands},
    {"2000Hz Gain", "2000Hz", "band_2000", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     2000.0f, 306, 306, "2 kHz", nullptr, kBands},
    {"2800Hz Gain", "2800Hz", "band_2800", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     2800.0f, 394, 64, "2.8 kHz", nullptr, kBands},
    {"4000Hz Gain", "4000Hz", "band_4000", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     4000.0f, 394, 185, "4 kHz", nullptr, kBands},
    {"5600Hz Gain", "5600Hz", "band_5600", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     5600.0f, 394, 306, "5.6 kHz", nullptr, kBands},
    {"High Pass Gain", "Hi Pass", "high_pass", "dB", -64.0f, 0.0f, 0.0f, kDecibel, true,
     8000.0f, 486, 119, "HIGH PASS", "8 kHz", kBands},
    {"Bandwidth", "Bandwdth", "bandwidth", "", 0.05f, 0.95f, 0.6f, kLinear, false,
     0.0f, 37, 361, "BANDWIDTH", nullptr, kBands},
    {"Wet Level", "WetLevel", "wet_level", "dB", -80.0f, 15.0f, 0.0f, kDecibel, false,
     0.0f, 486, 241, "WET", nullptr, kMix},
    {"Dry Level", "DryLevel", "dry_level", "dB", -80.0f, 0.0f, -80.0f, kDecibel, false,
     0.0f, 486, 362, "DRY", nullptr, kMix},
    // clang-format on
};

// The centre frequency of band-pass `band` (0..11).
constexpr float bandFrequency(int band) {
  return kParameters[varnel::kFirstBandGain + band].bandFrequency;
}

namespace detail {
constexpr bool tableIsWellFormed() {
  for (const ParameterDescription& p : kParameters) {
    int length = 0;
    while (p.shortName[length]) ++length;
    if (length > 8) return false;  // hosts show at most eight characters
    for (const char* c = p.symbol; *c; ++c)
      if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
    if (!(p.minimum < p.maximum) || p.defaultValue < p.minimum || p.defaultValue > p.maximum)
      return false;
  }
  for (int band = 0; band < kBandCount; ++band)
    if (!(bandFrequency(band) > 0.0f)) return false;
  return true;
}
}  // namespace detail
static_assert(detail::tableIsWellFormed());

}  // namespace varnel
