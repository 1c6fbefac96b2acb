#include "tests/editor/editor_pixels.h"

#include <cmath>

#include "editor/lattice2_layout.h"
#include "resources/bitmap_ids.h"

namespace varnel::test {

namespace {

using layout::kKnobCount;
using layout::kKnobHeight;
using layout::kKnobs;
using layout::kKnobWidth;

Capture captureKnob(Display* display, Window window, int knob) {
  return Capture(display, window, kKnobs[knob].left, kKnobs[knob].top, kKnobWidth, kKnobHeight);
}

const std::vector<Picture>& strips() {
  static const std::vector<Picture> loaded = [] {
    std::vector<Picture> pictures;
    for (int i = 0; i < kKnobCount; ++i) pictures.emplace_back(bitmaps::kFirstKnobStrip + i);
    return pictures;
  }();
  return loaded;
}

}  // namespace

int expectedFrame(float value) {
  return static_cast<int>(std::lround(value * (bitmaps::kKnobFrames - 1)));
}

int drawnFrame(Display* display, Window window, int knob) {
  const Capture shown = captureKnob(display, window, knob);
  if (shown.width() != kKnobWidth) return -1;
  const Picture& strip = strips()[knob];
  for (int frame = 0; frame < bitmaps::kKnobFrames; ++frame) {
    bool same = true;
    const int top = frame * bitmaps::kKnobFrameHeight;
    for (int y = 1; same && y < kKnobHeight - 1; ++y)
      for (int x = 1; same && x < kKnobWidth - 1; ++x)
        same = shown.at(x, y) == strip.at(x, top + y);
    if (same) return frame;
  }
  return -1;
}

bool outlined(Display* display, Window window, int knob, Rgb colour) {
  const Capture shown = captureKnob(display, window, knob);
  if (shown.width() != kKnobWidth) return false;
  for (int x = 0; x < kKnobWidth; ++x)
    if (!(shown.at(x, 0) == colour) || !(shown.at(x, kKnobHeight - 1) == colour)) return false;
  for (int y = 0; y < kKnobHeight; ++y)
    if (!(shown.at(0, y) == colour) || !(shown.at(kKnobWidth - 1, y) == colour)) return false;
  return true;
}

std::vector<int> outlinedKnobs(Display* display, Window window) {
  std::vector<int> knobs;
  for (int i = 0; i < kKnobCount; ++i)
    if (outlined(display, window, i)) knobs.push_back(i);
  return knobs;
}

int differencesFrom(Display* display, Window window, const Picture& picture, bool skipKnobs,
                    int exceptKnob) {
  const int width = bitmaps::kWindowWidth;
  const int height = bitmaps::kWindowHeight;
  const Capture shown(display, window, 0, 0, width, height);
  if (shown.width() != width) return width * height;
  auto inKnob = [](int knob, int x, int y) {
    return x >= kKnobs[knob].left && x < kKnobs[knob].left + kKnobWidth && y >= kKnobs[knob].top &&
           y < kKnobs[knob].top + kKnobHeight;
  };
  int differences = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool skip = exceptKnob >= 0 && inKnob(exceptKnob, x, y);
      for (int k = 0; skipKnobs && !skip && k < kKnobCount; ++k) skip = inKnob(k, x, y);
      if (!skip && !(shown.at(x, y) == picture.at(x, y))) ++differences;
    }
  }
  return differences;
}

}  // namespace varnel::test
