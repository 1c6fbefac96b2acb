// SPDX-License-Identifier: ISC
#include "gui/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace {

// Xlib has one error handler per process, and the default one exits. While
// a trap is set, errors on our own connection are noted instead; errors on
// any other connection (the host's) go to the handler that was there.
// Used only on the thread that drives the window, one trap at a time.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display(display) {
    trappedDisplay = display;
    failed = false;
    previous = XSetErrorHandler(&ErrorTrap::handle);
  }
  ~ErrorTrap() { end(); }

  // Waits for the server to answer every request so far; true when none
  // of them failed.
  bool end() {
    if (!active) return !failed;
    XSync(display, False);
    XSetErrorHandler(previous);
    trappedDisplay = nullptr;
    active = false;
    return !failed;
  }

 private:
  static int handle(Display* source, XErrorEvent* error) {
    if (source == trappedDisplay) {
      failed = true;
      return 0;
    }
    return previous ? previous(source, error) : 0;
  }

  Display* display;
  bool active = true;
  static inline Display* trappedDisplay = nullptr;
  static inline bool failed = false;
  static inline XErrorHandler previous = nullptr;
};

long buttonStateOf(unsigned int state) {
  long buttons = 0;
  if (state & Button1Mask) buttons |= kLButton;
  if (state & Button2Mask) buttons |= kMButton;
  if (state & Button3Mask) buttons |= kRButton;
  if (state & ShiftMask) buttons |= kShift;
  if (state & ControlMask) buttons |= kControl;
  if (state & Mod1Mask) buttons |= kAlt;
  if (state & Mod4Mask) buttons |= kApple;
  return buttons;
}

long buttonFlagOf(unsigned int button) {
  switch (button) {
    case Button1:
      return kLButton;
    case Button2:
      return kMButton;
    case Button3:
      return kRButton;
    default:
      return 0;
  }
}

constexpr long kAnyButton = kLButton | kMButton | kRButton;
constexpr long kModifiers = kShift | kControl | kAlt | kApple;

// Key presses are not among them: see takeFocus.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask |
                            FocusChangeMask;

static_assert(kKeyBackSpace == XK_BackSpace && kKeyReturn == XK_Return && kKeyEscape == XK_Escape &&
              kKeyHome == XK_Home && kKeyLeft == XK_Left && kKeyRight == XK_Right &&
              kKeyEnd == XK_End && kKeyKeypadEnter == XK_KP_Enter && kKeyKeypadHome == XK_KP_Home &&
              kKeyKeypadLeft == XK_KP_Left && kKeyKeypadRight == XK_KP_Right &&
              kKeyKeypadEnd == XK_KP_End && kKeyKeypadDelete == XK_KP_Delete &&
              kKeyDelete == XK_Delete);

std::string utf8Of(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
  return out;
}

// The code point a keysym types, or 0.
uint32_t codePointOf(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
    return static_cast<uint32_t>(keysym);  // Latin-1 keysyms are their code points
  if ((keysym & 0xff000000) == 0x01000000) {
    const uint32_t code = static_cast<uint32_t>(keysym & 0x00ffffff);
    const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
    const bool surrogate = code >= 0xd800 && code < 0xe000;
    return control || surrogate || code > 0x10ffff ? 0 : code;
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<uint32_t>('0' + keysym - XK_KP_0);
  switch (keysym) {
    case XK_KP_Decimal:
      return '.';
    case XK_KP_Separator:  // the keypad's decimal key where the comma is the separator
      return ',';
    case XK_KP_Subtract:
      return '-';
    case XK_KP_Add:
      return '+';
    case XK_KP_Multiply:
      return '*';
    case XK_KP_Divide:
      return '/';
    case XK_KP_Equal:
      return '=';
    case XK_KP_Space:
      return ' ';
    default:
      return 0;
  }
}

}  // namespace

std::string X11Window::textOf(unsigned long keysym) {
  const uint32_t code = codePointOf(keysym);
  return code ? utf8Of(code) : std::string();
}

X11Window::X11Window(unsigned long parent, int width, int height) : parent(parent) {
  if (parent == 0 || width <= 0 || height <= 0) return;
  display = XOpenDisplay(nullptr);
  if (!display) return;

  ErrorTrap trap(display);
  XWindowAttributes parentAttributes;
  if (!XGetWindowAttributes(display, parent, &parentAttributes)) {
    trap.end();
    return;
  }
  // Our own 24-bit TrueColor visual, whatever the parent uses, so the
  // off-screen image (cairo RGB24: 0x00RRGGBB words) goes to the server as
  // it is.
  XVisualInfo info;
  if (!XMatchVisualInfo(display, XScreenNumberOfScreen(parentAttributes.screen), 24, TrueColor,
                        &info) ||
      info.red_mask != 0xff0000 || info.green_mask != 0xff00 || info.blue_mask != 0xff) {
    trap.end();
    return;
  }
  visual = info.visual;
  colormap = XCreateColormap(display, parent, info.visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // no server-side clearing: we paint every pixel
  attributes.border_pixel = 0;
  attributes.colormap = colormap;
  attributes.event_mask = kEventMask;
  window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 0, info.depth, InputOutput, info.visual,
                         CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  gc = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  // A window that opens under a resting pointer gets no crossing event
  // unless the pointer moves: report where it rests now.
  Window root, child;
  int rootX, rootY, x, y;
  unsigned int state;
  if (XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &state) && x >= 0 &&
      y >= 0 && x < width && y < height) {
    pointerAtStart = CPoint(x, y);
    pointerAtStartState = buttonStateOf(state);
    pointerStartsInside = true;
  }
  alive = trap.end();
}

int X11Window::connection() const { return alive ? ConnectionNumber(display) : -1; }

X11Window::~X11Window() {
  if (!display) return;
  giveBackFocus();  // rather than let it fall to the parent
  {
    ErrorTrap trap(display);
    if (gc) XFreeGC(display, gc);
    if (window) XDestroyWindow(display, window);
    if (colormap) XFreeColormap(display, colormap);
  }
  XCloseDisplay(display);
}

void X11Window::setMapped(bool mapped) {
  if (!alive) return;
  ErrorTrap trap(display);
  if (mapped)
    XMapWindow(display, window);
  else
    XUnmapWindow(display, window);
  if (!trap.end()) alive = false;
}

void X11Window::pollEvents(std::vector<WindowEvent>& events) {
  if (!display) return;
  if (pointerStartsInside) {
    events.push_back({WindowEvent::kMouseEntered, pointerAtStart, pointerAtStartState, 0, {}});
    pointerStartsInside = false;
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // Sent to every client, for no window: a key's symbols changed.
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.xany.window != window) continue;
    switch (event.type) {
      case ButtonPress: {
        const XButtonEvent& press = event.xbutton;
        const CPoint where(press.x, press.y);
        if (press.button == Button4 || press.button == Button5) {
          events.push_back({WindowEvent::kWheel,
                            where,
                            buttonStateOf(press.state),
                            press.button == Button4 ? 1.0f : -1.0f,
                            {}});
          break;
        }
        const long held = buttonStateOf(press.state);
        const long pressed = buttonFlagOf(press.button);
        if (!pressed || (held & kAnyButton)) break;
        long buttons = held | pressed;
        if (isSecondClick(pressed, press.time, where)) {
          buttons |= kDoubleClick;
          clickButton = 0;
        } else {
          clickButton = press.time != CurrentTime ? pressed : 0;
          clickTime = press.time;
          clickPlace = where;
        }
        events.push_back({WindowEvent::kMouseDown, where, buttons, 0, {}});
        break;
      }
      case ButtonRelease: {
        const XButtonEvent& release = event.xbutton;
        const long released = buttonFlagOf(release.button);
        const long remaining = buttonStateOf(release.state) & ~released;
        if (released && !(remaining & kAnyButton))
          events.push_back({WindowEvent::kMouseUp, CPoint(release.x, release.y), remaining, 0, {}});
        break;
      }
      case MotionNotify: {
        const XMotionEvent& motion = event.xmotion;
        events.push_back({WindowEvent::kMouseMoved,
                          CPoint(motion.x, motion.y),
                          buttonStateOf(motion.state),
                          0,
                          {}});
        break;
      }
      case EnterNotify:
      case LeaveNotify: {
        const XCrossingEvent& crossing = event.xcrossing;
        const auto type =
            event.type == EnterNotify ? WindowEvent::kMouseEntered : WindowEvent::kMouseExited;
        events.push_back(
            {type, CPoint(crossing.x, crossing.y), buttonStateOf(crossing.state), 0, {}});
        break;
      }
      case Expose: {
        const XExposeEvent& expose = event.xexpose;
        events.push_back(
            {WindowEvent::kExposed,
             {},
             0,
             0,
             CRect(expose.x, expose.y, expose.x + expose.width, expose.y + expose.height)});
        break;
      }
      case KeyPress: {
        XKeyEvent& press = event.xkey;
        // The keysym with Shift, Lock and NumLock applied; no input method,
        // so the text comes from the keysym alone.
        KeySym keysym = NoSymbol;
        char ignored[8];
        XLookupString(&press, ignored, sizeof ignored, &keysym, nullptr);
        WindowEvent key{WindowEvent::kKeyDown, {}, 0, 0, {}};
        key.key = {keysym, textOf(keysym), buttonStateOf(press.state) & kModifiers};
        events.push_back(key);
        break;
      }
      case FocusOut: {
        const XFocusChangeEvent& change = event.xfocus;
        // Not ours to lose, or an old change from before the focus was
        // taken (such as the one giving it back last time).
        if (!focusTaken || change.serial < focusSerial) break;
        // A grab borrows the keyboard and gives it back; NotifyPointer
        // concerns the window under the pointer, not the focus window.
        if (change.mode == NotifyGrab || change.mode == NotifyUngrab) break;
        if (change.detail == NotifyPointer || change.detail == NotifyInferior) break;
        focusTaken = false;
        selectKeys(false);
        events.push_back({WindowEvent::kFocusLost, {}, 0, 0, {}});
        break;
      }
      case DestroyNotify:
        alive = false;  // the host destroyed its parent window first
        focusTaken = false;
        break;
      default:
        break;
    }
  }
}

bool X11Window::isSecondClick(long button, unsigned long time, CPoint where) const {
  if (button != clickButton || time == CurrentTime) return false;
  // Server time is 32 bits of milliseconds and wraps after 49 days; a time
  // before the first press reads as a long wait.
  const uint32_t elapsed = static_cast<uint32_t>(time) - static_cast<uint32_t>(clickTime);
  return elapsed <= kDoubleClickTime && std::abs(where.x - clickPlace.x) <= kDoubleClickDistance &&
         std::abs(where.y - clickPlace.y) <= kDoubleClickDistance;
}

void X11Window::selectKeys(bool keys) {
  ErrorTrap trap(display);
  XSelectInput(display, window, kEventMask | (keys ? KeyPressMask : 0));
  if (!trap.end()) alive = false;
}

bool X11Window::takeFocus() {
  if (!alive) return false;
  if (!focusTaken) {
    Window current = 0;
    int revert = RevertToParent;
    XGetInputFocus(display, &current, &revert);
    focusBefore = current != window ? current : parent;
    revertBefore = revert;
  }
  selectKeys(true);
  if (!alive) return false;
  focusSerial = XNextRequest(display);
  ErrorTrap trap(display);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  // Refused while the window is not viewable (the host hid it).
  focusTaken = trap.end();
  if (!focusTaken) selectKeys(false);
  return focusTaken;
}

void X11Window::giveBackFocus() {
  if (!alive || !focusTaken) return;
  focusTaken = false;
  selectKeys(false);
  if (!alive) return;
  Window current = 0;
  int revert = 0;
  XGetInputFocus(display, &current, &revert);
  if (current != window) return;  // someone else has it now: leave it there
  struct Target {
    unsigned long window;
    int revert;
  };
  // The window before may be gone or hidden, and the parent with it.
  for (const Target& target : {Target{focusBefore, revertBefore}, Target{parent, RevertToParent},
                               Target{PointerRoot, RevertToPointerRoot}}) {
    ErrorTrap trap(display);
    XSetInputFocus(display, target.window, target.revert, CurrentTime);
    if (trap.end()) return;
  }
}

void X11Window::resize(int width, int height) {
  if (!alive || width <= 0 || height <= 0) return;
  ErrorTrap trap(display);
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!trap.end()) alive = false;
}

void X11Window::present(cairo_surface_t* image, const CRect& area) {
  if (!alive || area.isEmpty()) return;
  cairo_surface_flush(image);
  XImage* picture = XCreateImage(display, static_cast<Visual*>(visual), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                                 static_cast<unsigned>(cairo_image_surface_get_width(image)),
                                 static_cast<unsigned>(cairo_image_surface_get_height(image)), 32,
                                 cairo_image_surface_get_stride(image));
  if (!picture) return;
  // cairo's words are in this machine's byte order; Xlib swaps if the
  // server wants the other.
  picture->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  ErrorTrap trap(display);
  XPutImage(display, window, gc, picture, area.left, area.top, area.left, area.top,
            static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
  picture->data = nullptr;  // cairo owns the pixels
  XDestroyImage(picture);
  if (!trap.end()) alive = false;
}
