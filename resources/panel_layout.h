// SPDX-License-Identifier: ISC
// Where things are in Varnel's window: the knob of every parameter, the
// information button, the response view, and their tags. Shared by the
// editor and the artwork generator, which draws the labels and the button
// around these places; it lives here, below both, and includes nothing
// above params/ and resources/.
#pragma once

#include <array>

#include "params/varnel_parameters.h"
#include "resources/bitmap_ids.h"

namespace varnel::layout {

struct KnobPlace {
  int left;
  int top;
};

constexpr int kKnobCount = kParameterCount;
constexpr int kKnobWidth = bitmaps::kKnobWidth;  // one frame of the knob's strip
constexpr int kKnobHeight = bitmaps::kKnobFrameHeight;

// Indexed by parameter index (= knob tag), from the parameter table.
constexpr auto kKnobs = [] {
  std::array<KnobPlace, kKnobCount> places{};
  for (int i = 0; i < kKnobCount; ++i)
    places[i] = {kParameters[i].knobLeft, kParameters[i].knobTop};
  return places;
}();

// The information button: its click rectangle and tag.
constexpr int kInformationTag = 18;
constexpr int kInformationLeft = 538;
constexpr int kInformationTop = 502;
constexpr int kInformationRight = 575;
constexpr int kInformationBottom = 516;

// The response view, in the footer below the plates (its plate is part of
// the panel's artwork).
constexpr int kResponseLeft = 20;
constexpr int kResponseTop = 455;
constexpr int kResponseRight = 494;
constexpr int kResponseBottom = 515;

// The A/B compare buttons, in the footer right of the response view.
constexpr int kCompareLeft = 503;
constexpr int kCompareTop = 458;
constexpr int kCompareRight = 573;
constexpr int kCompareBottom = 494;

// The current program's name, in the header between the title and the
// maker's name (hidden where the format offers no programs).
constexpr int kProgramLeft = 300;
constexpr int kProgramTop = 16;
constexpr int kProgramRight = 470;
constexpr int kProgramBottom = 36;

}  // namespace varnel::layout
