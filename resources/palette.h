// SPDX-License-Identifier: ISC
// Varnel's colours, written once: the artwork generator paints the panel
// with them, and the editor draws what it adds over the panel (the response
// view, the value readout, the scale menu) with the same ones, so the two
// never drift apart. Plain values, including nothing, so every folder from
// resources/ up may use them.
#pragma once

namespace varnel::palette {

// Components from 0 to 1 (the editor rounds them to 8 bits for the kit).
struct Rgb {
  double r, g, b;
};

// Graphite panel, warm off-white text, one amber accent.
constexpr Rgb kPanelTop{0.145, 0.161, 0.180};
constexpr Rgb kPanelBottom{0.086, 0.098, 0.110};
constexpr Rgb kSectionFill{0.125, 0.141, 0.161};
constexpr Rgb kSectionEdge{0.235, 0.259, 0.290};
constexpr Rgb kSectionShadow{0.040, 0.045, 0.052};
constexpr Rgb kText{0.910, 0.890, 0.850};
constexpr Rgb kDimText{0.560, 0.580, 0.610};
constexpr Rgb kAccent{0.929, 0.639, 0.239};
constexpr Rgb kTrack{0.055, 0.062, 0.070};
// The plate of what pops up over the panel (readout, menu), darker than
// the panel so its text stands out over any knob.
constexpr Rgb kPopupPlate{0.094, 0.106, 0.122};

}  // namespace varnel::palette
