// SPDX-License-Identifier: ISC
// The kit's only platform code: an Xlib child window inside the host's
// parent window, reached through its own display connection, showing a
// cairo image that the frame paints off-screen (so nothing flickers). The
// window uses a 24-bit TrueColor visual of its own; a server without one
// gets no window.
//
// The keyboard input focus is taken only on request (while a text field is
// open) and given back after; the keyboard is never grabbed.
//
// Every X request that could fail because the host already destroyed the
// parent runs under a scoped error trap and is synchronised before the trap
// ends; a failure only marks the window as gone.
#pragma once

#include <string>
#include <vector>

#include "gui/kit_types.h"

typedef struct _XDisplay Display;
typedef struct _XGC* GC;
typedef struct _cairo_surface cairo_surface_t;

struct WindowEvent {
  enum Type {
    kMouseDown,
    kMouseMoved,
    kMouseUp,
    kWheel,
    kExposed,
    kMouseEntered,
    kMouseExited,
    kKeyDown,
    kFocusLost,
  };
  Type type;
  CPoint where;        // mouse events: window coordinates (device pixels)
  long buttons = 0;    // mouse events: CButtonState flags
  float distance = 0;  // wheel: notches, positive away from the user
  CRect area;          // exposed: the part of the window to show again (device pixels)
  CKeyEvent key = {};  // key down: the key
};

class X11Window {
 public:
  // Creates and maps a `width` x `height` (device pixels) child of `parent` (an X11 Window
  // id) at its top left corner. On failure the window is not alive.
  X11Window(unsigned long parent, int width, int height);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  bool isAlive() const { return alive; }
  unsigned long id() const { return window; }
  // The file descriptor of the window's display connection: readable when
  // events wait, so a host's run loop can watch it. -1 when not alive.
  int connection() const;
  // Maps or unmaps the window, and waits until the server has done it.
  void setMapped(bool mapped);
  // Gives the window a new size (device pixels), keeping its place and id.
  void resize(int width, int height);

  // Appends every pending event, in order. A press starts only when no
  // button is held and the release comes when the last one is let go;
  // wheel notches come as kWheel; the pointer entering and leaving the
  // window as kMouseEntered and kMouseExited (a pointer already resting
  // in a new window counts as entering it). A press of the same button as
  // the press before it in this window, within kDoubleClickTime of server
  // time and kDoubleClickDistance pixels either way, carries kDoubleClick;
  // the press after that starts afresh. Presses without a timestamp (sent
  // with CurrentTime) never make one. Key presses come as kKeyDown while
  // the window holds the focus it took; losing that focus to another
  // window comes once as kFocusLost (a keyboard grab that borrows it for a
  // moment, such as a host's menu, is no loss).
  void pollEvents(std::vector<WindowEvent>& events);

  // Takes the keyboard input focus, remembering which window had it; true
  // when the window holds it. There is no keyboard grab: the user or the
  // window manager may still move the focus away (kFocusLost). Until then
  // the window also selects key presses, which it leaves alone otherwise so
  // that keys typed over it reach the host's windows.
  bool takeFocus();
  // Gives the focus back to the window that had it before takeFocus (that
  // window gone: to the parent, else to the window under the pointer),
  // unless another window took it meanwhile.
  void giveBackFocus();
  // The character a keysym types, as UTF-8: Latin-1 and Unicode keysyms
  // and the keypad's digits and signs; empty for keys that type none.
  static std::string textOf(unsigned long keysym);

  static constexpr unsigned long kDoubleClickTime = 400;  // milliseconds
  static constexpr int kDoubleClickDistance = 4;          // device pixels

  // Shows `area` of `image` (the window's size, same coordinates).
  void present(cairo_surface_t* image, const CRect& area);

 private:
  // Whether a press of `button` at `time` and `where` completes a double
  // click with the press before it.
  bool isSecondClick(long button, unsigned long time, CPoint where) const;
  // Selects key presses or not, keeping the other events.
  void selectKeys(bool keys);

  Display* display = nullptr;
  unsigned long parent = 0;
  void* visual = nullptr;  // Xlib's Visual*, an anonymous struct it cannot name here
  unsigned long colormap = 0;
  unsigned long window = 0;
  GC gc = nullptr;
  bool alive = false;
  // Where the pointer rested when the window was made, reported as the
  // first event.
  bool pointerStartsInside = false;
  CPoint pointerAtStart;
  long pointerAtStartState = 0;
  // The last press that a second one may make a double click of: its
  // button flag (0: none), server time and place.
  long clickButton = 0;
  unsigned long clickTime = 0;
  CPoint clickPlace;
  // The focus taken by takeFocus: the window that had it and how it
  // reverted, and the first request after the taking (a focus change the
  // server reports from before then is an old one).
  bool focusTaken = false;
  unsigned long focusBefore = 0;
  int revertBefore = 0;
  unsigned long focusSerial = 0;
};
