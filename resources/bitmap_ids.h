// SPDX-License-Identifier: ISC
// Identifiers and sizes of the bitmaps that the editor loads.
#pragma once

#include "params/varnel_parameters.h"

namespace varnel::bitmaps {

constexpr int kBackground = 10000;      // 580 x 521 panel
constexpr int kFirstKnobStrip = 10001;  // 10001 + parameter index: a strip per parameter
constexpr int kKnobStripCount = kParameterCount;
constexpr int kInformation = 10018;  // 580 x 521 information picture
static_assert(kInformation == kFirstKnobStrip + kKnobStripCount, "ids follow the strips");

constexpr int kWindowWidth = 580;
constexpr int kWindowHeight = 521;

// Knob strips: kKnobFrames frames of kKnobFrameHeight rows stacked top to
// bottom, the first showing the value 0 and the last the value 1.
constexpr int kKnobWidth = 55;
constexpr int kKnobFrameHeight = 54;
constexpr int kKnobFrames = 33;
constexpr int kKnobStripHeight = kKnobFrameHeight * kKnobFrames;

}  // namespace varnel::bitmaps
