// SPDX-License-Identifier: ISC
// Helper of the jalv check: looks at a host's window from the outside, as a
// user would, on the X display in $DISPLAY.
//   lv2_ui_probe SCREENSHOT.png [PROGRAM]
// Waits for Varnel's editor (a 580 x 521 child window) to appear inside a
// host window, checks that every knob shows the factory value of PROGRAM
// (default 0: a new instance; another: a preset the host loaded), drags the
// Wet knob up and checks that it moved and stayed (the host's echo of the
// port must not pull it back), starts and cancels MIDI learn on the Low Pass
// knob with Control+Shift+click (the outline only appears once the DSP
// reports the learn back through the host), saves a screenshot of the host's
// window, and finally asks the host's window to close (WM_DELETE_WINDOW).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "params/lattice2_parameter_manager.h"
#include "plugin/factory_programs.h"
#include "resources/panel_layout.h"
#include "tests/editor/editor_pixels.h"
#include "tests/editor/x_session.h"

using namespace varnel::test;

namespace {

constexpr int kEditorWidth = 580;
constexpr int kEditorHeight = 521;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A viewable window of the editor's size anywhere below `window`.
Window findEditor(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      attributes.width == kEditorWidth && attributes.height == kEditorHeight &&
      window != DefaultRootWindow(display))
    return window;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = findEditor(display, children[i]);
  if (children) XFree(children);
  return found;
}

Window topLevelOf(Display* display, Window window) {
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
}

bool savePng(Display* display, Window window, const char* path) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  const Capture shot(display, window, 0, 0, attributes.width, attributes.height);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width(), shot.height());
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const Rgb p = shot.at(x, y);
      auto* pixel = reinterpret_cast<uint32_t*>(data + y * stride) + x;
      *pixel = static_cast<uint32_t>(p.red) << 16 | static_cast<uint32_t>(p.green) << 8 | p.blue;
    }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: lv2_ui_probe SCREENSHOT.png [PROGRAM]\n");
    return 2;
  }
  const int program = argc == 3 ? std::atoi(argv[2]) : 0;
  if (program < 0 || program >= 12) {
    std::fprintf(stderr, "no program %s\n", argv[2]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  Window editor = 0;
  for (int tries = 0; tries < 300 && !editor; ++tries) {
    editor = findEditor(display, DefaultRootWindow(display));
    if (!editor) sleepMs(100);
  }
  if (!editor) {
    std::fprintf(stderr, "no 580 x 521 editor window appeared within 30 s\n");
    return 1;
  }
  const Window host = topLevelOf(display, editor);
  std::printf("editor window 0x%lx inside host window 0x%lx\n", editor, host);

  // Every knob at the program's factory value.
  Lattice2ParameterManager params;
  std::vector<int> wanted(varnel::layout::kKnobCount);
  for (int k = 0; k < varnel::layout::kKnobCount; ++k)
    wanted[k] = expectedFrame(params.plainToNormalized(k, kFactoryPrograms[program].plain[k]));
  int wrong = 0;
  for (int tries = 0; tries < 50; ++tries) {
    wrong = 0;
    for (int k = 0; k < varnel::layout::kKnobCount; ++k)
      if (drawnFrame(display, editor, k) != wanted[k]) ++wrong;
    if (!wrong) break;
    sleepMs(100);
  }
  if (wrong) {
    std::fprintf(stderr, "%d knobs do not show program %d's values\n", wrong, program);
    savePng(display, host, argv[1]);
    return 1;
  }
  std::printf("all %d knobs show program %d's values\n", varnel::layout::kKnobCount, program);

  // Drag the Wet knob 60 pixels up: it moves, and stays after the round trip
  // through the host and the DSP.
  const int wet = varnel::kWetLevel;
  const auto& knob = varnel::layout::kKnobs[wet];
  const int x = knob.left + varnel::layout::kKnobWidth / 2;
  const int y = knob.top + varnel::layout::kKnobHeight / 2;
  const int before = drawnFrame(display, editor, wet);
  User user(display, editor);
  user.moveTo(x, y);
  user.press(1);
  for (int step = 1; step <= 6; ++step) {
    user.moveTo(x, y - 10 * step);
    sleepMs(30);
  }
  user.release(1);
  sleepMs(1000);
  const int after = drawnFrame(display, editor, wet);
  sleepMs(1000);
  const int settled = drawnFrame(display, editor, wet);
  std::printf("Wet knob frame %d before the drag, %d after, %d a second later\n", before, after,
              settled);
  if (!(after > before) || settled != after) {
    std::fprintf(stderr, "the dragged knob did not move up and stay\n");
    savePng(display, host, argv[1]);
    return 1;
  }

  // Control+Shift+click on Low Pass: learning, outlined; again: cancelled.
  const int learnKnob = varnel::kLowPassGain;
  const auto learnClick = [&] {
    const auto& place = varnel::layout::kKnobs[learnKnob];
    user.moveTo(place.left + varnel::layout::kKnobWidth / 2,
                place.top + varnel::layout::kKnobHeight / 2);
    user.holdKey(XK_Control_L);
    user.holdKey(XK_Shift_L);
    user.click(1);
    user.releaseKey(XK_Shift_L);
    user.releaseKey(XK_Control_L);
  };
  const auto waitOutline = [&](bool wanted) {
    for (int tries = 0; tries < 30; ++tries) {
      if (outlined(display, editor, learnKnob) == wanted) return true;
      sleepMs(100);
    }
    return false;
  };
  learnClick();
  const bool outlinedWhileLearning = waitOutline(true);
  const bool saved = savePng(display, host, argv[1]);
  learnClick();
  const bool clearedAfterCancel = waitOutline(false);
  std::printf("learn outline: %s while learning, %s after cancelling\n",
              outlinedWhileLearning ? "shown" : "missing",
              clearedAfterCancel ? "gone" : "still shown");
  if (!outlinedWhileLearning || !clearedAfterCancel) {
    std::fprintf(stderr, "MIDI learn did not go round through the DSP\n");
    return 1;
  }
  if (!saved) {
    std::fprintf(stderr, "could not save %s\n", argv[1]);
    return 1;
  }
  askToClose(display, host);
  XCloseDisplay(display);
  return 0;
}
