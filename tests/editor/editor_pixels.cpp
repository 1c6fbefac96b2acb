// SPDX-License-Identifier: ISC
#include "tests/editor/editor_pixels.h"

#include <cmath>
#include <map>

#include "resources/bitmap_ids.h"
#include "resources/panel_layout.h"

namespace varnel::test {

namespace {

using layout::kKnobCount;
using layout::kKnobHeight;
using layout::kKnobs;
using layout::kKnobWidth;
using layout::kResponseBottom;
using layout::kResponseLeft;
using layout::kResponseRight;
using layout::kResponseTop;

// Returns the knob's rectangle in device pixels: the logical place and size from the layout, each
// multiplied by `scale`, so at scale 2 a knob whose logical left is 10 starts at device x 20 and
// is twice as wide and tall.
Capture captureKnob(Display* display, Window window, int knob, int scale) {
  return Capture(display, window, kKnobs[knob].left * scale, kKnobs[knob].top * scale,
                 kKnobWidth * scale, kKnobHeight * scale);
}

// Film strips are loaded once per scale and kept for the rest of the process. `operator[]` makes
// an empty vector the first time a scale is asked for, and the empty check then fills it with one
// strip per knob, taken from consecutive bitmap ids starting at kFirstKnobStrip. The returned
// reference stays valid because std::map never moves its elements when others are inserted.
const std::vector<Picture>& strips(int scale) {
  static std::map<int, std::vector<Picture>> loaded;
  std::vector<Picture>& pictures = loaded[scale];
  if (pictures.empty())
    for (int i = 0; i < kKnobCount; ++i) pictures.emplace_back(bitmaps::kFirstKnobStrip + i, scale);
  return pictures;
}

}  // namespace

int expectedFrame(float value) {
  // Spreads 0..1 over the frame indices and rounds to the nearest one: with 33 frames, 0.25 * 32
  // gives frame 8, and 1.0 gives the last frame, 32.
  return static_cast<int>(std::lround(value * (bitmaps::kKnobFrames - 1)));
}

int drawnFrame(Display* display, Window window, int knob, int scale) {
  const Capture shown = captureKnob(display, window, knob, scale);
  const int width = kKnobWidth * scale;
  const int height = kKnobHeight * scale;
  // A capture that did not come back at the full knob width cannot be matched against any frame.
  if (shown.width() != width) return -1;
  const Picture& strip = strips(scale)[knob];
  // Frames are stacked vertically in the strip, so frame f starts at strip row f *
  // kKnobFrameHeight * scale. The first frame that matches exactly is returned.
  for (int frame = 0; frame < bitmaps::kKnobFrames; ++frame) {
    bool same = true;
    const int top = frame * bitmaps::kKnobFrameHeight * scale;
    // Leaves out the outer `scale` rows and columns on every side, the band that `outlined`
    // checks. A highlighted knob therefore still matches its frame; at scale 2 that band is two
    // device pixels per edge.
    for (int y = scale; same && y < height - scale; ++y)
      for (int x = scale; same && x < width - scale; ++x)
        same = shown.at(x, y) == strip.at(x, top + y);
    if (same) return frame;
  }
  return -1;
}

bool outlined(Display* display, Window window, int knob, Rgb colour, int scale) {
  const Capture shown = captureKnob(display, window, knob, scale);
  const int width = kKnobWidth * scale;
  const int height = kKnobHeight * scale;
  if (shown.width() != width) return false;
  // Ring r is row r, row height-1-r, column r and column width-1-r, each at full length. The first
  // pixel that is not `colour` fails the whole check.
  for (int ring = 0; ring < scale; ++ring) {
    for (int x = 0; x < width; ++x)
      if (!(shown.at(x, ring) == colour) || !(shown.at(x, height - 1 - ring) == colour))
        return false;
    for (int y = 0; y < height; ++y)
      if (!(shown.at(ring, y) == colour) || !(shown.at(width - 1 - ring, y) == colour))
        return false;
  }
  return true;
}

std::vector<int> outlinedKnobs(Display* display, Window window, int scale) {
  std::vector<int> knobs;
  // Knobs are checked in index order, so the result is sorted ascending, which the tests compare
  // directly with lists such as {3}.
  for (int i = 0; i < kKnobCount; ++i)
    if (outlined(display, window, i, kWhite, scale)) knobs.push_back(i);
  return knobs;
}

int differencesFrom(Display* display, Window window, const Picture& picture, bool skipKnobs,
                    int exceptKnob, int scale) {
  const int width = bitmaps::kWindowWidth * scale;
  const int height = bitmaps::kWindowHeight * scale;
  const Capture shown(display, window, 0, 0, width, height);
  // A capture of the wrong width counts as every pixel differing, width * height, so any check
  // that expects zero differences fails.
  if (shown.width() != width) return width * height;
  // Half-open test against the knob's device rectangle: the left and top edges are inside, the
  // right and bottom edges are not.
  auto inKnob = [scale](int knob, int x, int y) {
    return x >= kKnobs[knob].left * scale && x < (kKnobs[knob].left + kKnobWidth) * scale &&
           y >= kKnobs[knob].top * scale && y < (kKnobs[knob].top + kKnobHeight) * scale;
  };
  // The parts drawn over the panel: the response view, the A/B buttons,
  // the program's name.
  auto inResponse = [scale](int x, int y) {
    const auto inside = [&](int left, int top, int right, int bottom) {
      return x >= left * scale && x < right * scale && y >= top * scale && y < bottom * scale;
    };
    return inside(kResponseLeft, kResponseTop, kResponseRight, kResponseBottom) ||
           inside(layout::kCompareLeft, layout::kCompareTop, layout::kCompareRight,
                  layout::kCompareBottom) ||
           inside(layout::kProgramLeft, layout::kProgramTop, layout::kProgramRight,
                  layout::kProgramBottom);
  };
  int differences = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // `exceptKnob` is left out whether or not `skipKnobs` is set. This lets a picture that
      // covers the knobs be compared with one outlined knob excluded.
      bool skip = exceptKnob >= 0 && inKnob(exceptKnob, x, y);
      if (skipKnobs && inResponse(x, y)) skip = true;
      // With `skipKnobs`, the loop stops at the first knob that contains the pixel.
      for (int k = 0; skipKnobs && !skip && k < kKnobCount; ++k) skip = inKnob(k, x, y);
      if (!skip && !(shown.at(x, y) == picture.at(x, y))) ++differences;
    }
  }
  return differences;
}

}  // namespace varnel::test
