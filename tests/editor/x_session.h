// SPDX-License-Identifier: ISC
// A real X server for the editor tests, and what the tests do with it as a
// host and a user would: a parent window (tests/support/parent_window.h),
// XTest input, and pixels read back with XGetImage.
//
// Each test process starts its own Xvfb (-displayfd picks a free display):
// the pointer and keyboard belong to the whole server, so test processes
// that CTest runs in parallel must not share one. Without Xvfb the tests use
// $DISPLAY; without either they are skipped.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/parent_window.h"

namespace varnel::test {

class XSession {
 public:
  // The session of this process, started on first use; null when no X
  // server can be had (failure() says why).
  static XSession* get();
  static const std::string& failure();
  // True when there is neither Xvfb nor $DISPLAY: the tests skip. Any
  // other failure to get a server fails them.
  static bool unavailable();

  Display* display() const { return display_; }

 private:
  XSession() = default;
  ~XSession();
  bool start();

  Display* display_ = nullptr;
  int serverPid_ = 0;
};

// What a window manager sends when the user closes a window.
void askToClose(Display* display, Window window);

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// Pixels of a window rectangle as the X server shows them.
class Capture {
 public:
  Capture(Display* display, Window window, int x, int y, int width, int height);
  Rgb at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// A committed bitmap from resources/bitmaps (resources/bitmaps/2x for
// scale 2), read with cairo.
class Picture {
 public:
  explicit Picture(int bitmapId, int scale = 1);
  Rgb at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgb> pixels_;
};

// Input through XTest, positions in `window` coordinates.
class User {
 public:
  User(Display* display, Window window) : display_(display), window_(window) {}
  void moveTo(int x, int y);
  void press(unsigned button);
  void release(unsigned button);
  void click(unsigned button) {
    press(button);
    release(button);
  }
  // Button 4 is a notch away from the user, 5 towards.
  void wheel(int notches);
  void holdKey(unsigned long keysym);
  void releaseKey(unsigned long keysym);

 private:
  Display* display_;
  Window window_;
};

// Input sent straight to one window (XSendEvent) with the server times the
// test chooses, for what depends on them, such as double clicks; the
// pointer stays where it is. Positions in `window` coordinates, times in
// server milliseconds.
class SentInput {
 public:
  SentInput(Display* display, Window window) : display_(display), window_(window) {}
  // `state`: Xlib's masks of the modifiers held.
  void press(int x, int y, unsigned long time, unsigned state = 0, unsigned button = Button1);
  void release(int x, int y, unsigned long time, unsigned state = 0, unsigned button = Button1);
  // A press and its release 50 ms later.
  void click(int x, int y, unsigned long time, unsigned state = 0, unsigned button = Button1) {
    press(x, y, time, state, button);
    release(x, y, time + 50, state, button);
  }
  // A move with the left button held.
  void dragTo(int x, int y, unsigned long time);

 private:
  void send(int type, int x, int y, unsigned long time, unsigned state, unsigned button);

  Display* display_;
  Window window_;
};

}  // namespace varnel::test
