// SPDX-License-Identifier: ISC
#include "tests/editor/x_session.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Passed to posix_spawn so Xvfb runs with the test's own environment.
extern char** environ;

#include "tests/support/sent_pointer.h"

namespace varnel::test {

namespace {

// Failure text kept in a function-local static so failure() can return it by reference.
std::string& reason() {
  static std::string text;
  return text;
}

// Set only when there is neither an Xvfb binary nor a DISPLAY, which lets tests skip rather than
// fail.
bool noServerAtAll = false;

// Only these two fixed paths are tried; PATH is not searched.
bool findXvfb(std::string& path) {
  for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
    if (std::filesystem::exists(candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

// The lambda runs once; a failed start is cached as null, so later calls do not retry.
XSession* XSession::get() {
  static XSession* session = [] {
    auto* s = new XSession;
    if (s->start()) return s;
    delete s;
    return static_cast<XSession*>(nullptr);
  }();
  return session;
}

const std::string& XSession::failure() { return reason(); }

bool XSession::unavailable() { return noServerAtAll; }

bool XSession::start() {
  std::string xvfb;
  // An own Xvfb is preferred over any DISPLAY already set.
  if (findXvfb(xvfb)) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    // The write end's descriptor number goes to -displayfd; Xvfb writes the display number it
    // chose there, ended by a newline.
    const std::string fd = std::to_string(pipeEnds[1]);
    const char* argv[] = {xvfb.c_str(),   "-displayfd", fd.c_str(), "-screen", "0",
                          "1600x1200x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The server's stderr goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read sees end of file if Xvfb exits without writing.
    close(pipeEnds[1]);
    if (spawned == 0) {
      serverPid_ = pid;
      std::string number;
      char c;
      while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
      close(pipeEnds[0]);
      if (!number.empty()) {
        setenv("DISPLAY", (":" + number).c_str(), 1);  // the plug-in connects here too
        display_ = XOpenDisplay(nullptr);
      }
    } else {
      close(pipeEnds[0]);
    }
    // Covers a failed spawn, an empty number and a failed open alike; get then deletes the
    // session, and its destructor ends any spawned server.
    if (!display_) {
      reason() = "Xvfb did not start";
      return false;
    }
  } else {
    const char* existing = std::getenv("DISPLAY");
    if (!existing || !*existing) {
      reason() = "no X server: install Xvfb (package xvfb) or set DISPLAY";
      noServerAtAll = true;
      return false;
    }
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      reason() = std::string("cannot open DISPLAY ") + existing;
      return false;
    }
  }
  // XTest is required for the faked pointer and key input User sends.
  int event, error, major, minor;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    reason() = "the X server has no XTest extension";
    return false;
  }
  // Registered only after success; at exit it closes the display and stops the spawned server.
  std::atexit([] { delete get(); });
  return true;
}

XSession::~XSession() {
  if (display_) XCloseDisplay(display_);
  if (serverPid_ > 0) {
    kill(serverPid_, SIGTERM);
    waitpid(serverPid_, nullptr, 0);
  }
}

void askToClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the message goes to the client that owns the window, as a window manager's
  // close request would.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

Capture::Capture(Display* display, Window window, int x, int y, int width, int height)
    : width_(width), height_(height) {
  // Waits until the server has done all earlier drawing requests before the image is read.
  XSync(display, False);
  XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
  if (!image) {
    // A failed read leaves an empty 0×0 capture.
    width_ = height_ = 0;
    return;
  }
  // Shifts the mask down to its lowest set bit; a mask of 0xff0000 gives a shift of 16 and an
  // 8-bit channel.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<uint8_t>((pixel >> shift) & mask);
  };
  pixels_.reserve(static_cast<size_t>(width * height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      pixels_.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                         channel(pixel, image->blue_mask)});
    }
  }
  XDestroyImage(image);
}

Picture::Picture(int bitmapId, int scale) {
  const std::string folder =
      std::string(VARNEL_BITMAP_DIR) + (scale == 1 ? "" : "/" + std::to_string(scale) + "x");
  const std::string path = folder + "/" + std::to_string(bitmapId) + ".png";
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  // If the file cannot be read, no pixels are added.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    width_ = cairo_image_surface_get_width(surface);
    height_ = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int row = 0; row < height_; ++row) {
      const auto* line = reinterpret_cast<const uint32_t*>(data + row * stride);
      for (int column = 0; column < width_; ++column) {
        const uint32_t pixel = line[column];
        // Red sits in bits 16 to 23 of Cairo's 32-bit pixel word, green in bits 8 to 15 and blue
        // in the low byte.
        pixels_.push_back({static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                           static_cast<uint8_t>(pixel)});
      }
    }
  }
  cairo_surface_destroy(surface);
}

void User::moveTo(int x, int y) {
  int rootX = x, rootY = y;
  Window child;
  // The given point is relative to the window, but XTest motion takes root-window coordinates.
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                        &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XSync(display_, False);
}

void User::press(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XSync(display_, False);
}

void User::release(unsigned button) {
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

void User::wheel(int notches) {
  // Positive counts use button 4, and negative counts use button 5.
  const unsigned button = notches > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(notches); ++i) click(button);
}

void User::holdKey(unsigned long keysym) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
  XSync(display_, False);
}

void User::releaseKey(unsigned long keysym) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
  XSync(display_, False);
}

void SentInput::press(int x, int y, unsigned long time, unsigned state, unsigned button) {
  send(ButtonPress, x, y, time, state, button);
}

void SentInput::release(int x, int y, unsigned long time, unsigned state, unsigned button) {
  // The state before the release: the button still held.
  send(ButtonRelease, x, y, time, state | (Button1Mask << (button - Button1)), button);
}

void SentInput::dragTo(int x, int y, unsigned long time) {
  // Motion with Button1Mask set, so the window sees a drag with the left button held.
  send(MotionNotify, x, y, time, Button1Mask, 0);
}

void SentInput::send(int type, int x, int y, unsigned long time, unsigned state, unsigned button) {
  sendPointerEvent(display_, window_, type, x, y, state, button, time);
  // Syncing makes the server handle the event before the test's next step.
  XSync(display_, False);
}

}  // namespace varnel::test
