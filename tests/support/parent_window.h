// SPDX-License-Identifier: ISC
// The host's side of an embedded editor in a real X server: the window a
// host hands a plug-in to embed its editor into, the windows the editor
// puts inside it, and idling until the editor has done something. Include
// after GoogleTest and the project's headers: Xlib's macros (None, Bool)
// break them.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace varnel::test {

// A top-level window at the screen's top left corner, destroyed with this
// object. The connection it is made on must outlive it.
class ParentWindow {
 public:
  // `mapped` false: made but not shown yet, as a host may hand it over.
  // With no display (no X server) there is no window and valid() is false.
  ParentWindow(Display* display, int width, int height, bool mapped = true) : display_(display) {
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed exactly, whatever window manager runs
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    window_ =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    if (mapped) XMapRaised(display_, window_);
    XSync(display_, False);  // the plug-in's own connection must find it
  }
  ~ParentWindow() { destroy(); }
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;

  bool valid() const { return window_ != 0; }
  Display* display() const { return display_; }
  Window id() const { return window_; }
  // How the formats pass the parent (effEditOpen, ui:parent, a VST 3
  // view's attached): the Window id in the pointer.
  void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

  // Destroys the window now, as a host closing its plug-in window first.
  void destroy() {
    if (!window_) return;
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    window_ = 0;
  }

  // The windows inside, once the server has handled what this connection
  // sent.
  std::vector<Window> children() const {
    std::vector<Window> list;
    query(&list);
    return list;
  }
  // How many; -1 when the window is gone.
  int childCount() const {
    std::vector<Window> list;
    return query(&list) ? static_cast<int>(list.size()) : -1;
  }
  // The one window inside (the editor's), or 0 when there is not exactly one.
  Window onlyChild() const {
    const std::vector<Window> list = children();
    return list.size() == 1 ? list[0] : 0;
  }

 private:
  bool query(std::vector<Window>* list) const {
    if (!window_) return false;
    XSync(display_, False);
    Window root = 0, parent = 0, *found = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window_, &root, &parent, &found, &count)) return false;
    list->assign(found, found + count);
    if (found) XFree(found);
    return true;
  }

  Display* display_;
  Window window_ = 0;
};

// Runs `idle` (the editor's or the host's), each time after the server has
// handled what was sent, until `condition` holds; false when five seconds
// pass first.
inline bool idleUntil(Display* display, const std::function<void()>& idle,
                      const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    XSync(display, False);
    idle();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace varnel::test
