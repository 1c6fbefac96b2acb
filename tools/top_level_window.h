// SPDX-License-Identifier: ISC
// The host's side of an editor window for the commands that show one
// (`varnel gui`, `varnel live`): a fixed-size top-level X11 window that the
// editor is embedded in, and a screenshot of what the X server shows of it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace varnel::tool {

// How often the commands that show an editor give it idle time, and how
// many idles a screenshot waits for the panel to settle.
inline constexpr auto kEditorIdlePeriod = std::chrono::milliseconds(33);
inline constexpr int kScreenshotIdles = 10;

class TopLevelWindow {
 public:
  // Maps a window titled `title`, which the user cannot resize.
  TopLevelWindow(Display* display, int width, int height, const char* title = "Varnel");
  ~TopLevelWindow();
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;

  // A new fixed size, as a plug-in asks when its editor changes scale.
  void resize(int width, int height);

  // The window as a plug-in's parent handle.
  void* handle() const;
  Window id() const { return window; }

  // Reads pending events; false once the user closed the window.
  bool stillOpen();
  bool isMapped() const { return mapped; }
  // Whether the window itself is gone (not just asked to close).
  bool isDestroyed() const { return closed; }
  // Unmaps the window or maps it again, as a session manager hides and
  // shows an application's window.
  void hide();
  void show();

 private:
  Display* display;
  Window window;
  Atom deleteMessage;
  bool mapped = false;
  bool closed = false;
};

// Saves what the X server shows of `window` as a PNG. False when it cannot be
// read back or written; throws ToolError when the window does not fit on the
// screen (the server only reads back what lies on it).
bool saveScreenshot(Display* display, Window window, int width, int height,
                    const std::string& path);

}  // namespace varnel::tool
