// `varnel live` with its editor, on an Xvfb server of the test's own: the
// window shows the same editor as `varnel gui` (pixel for pixel), and
// closing it stops Varnel cleanly with its state saved. Skipped where jackd
// or Xvfb is missing.
// gtest and our headers before Xlib, whose macros (None, Bool) they would meet.
#include <gtest/gtest.h>

#include <cstring>

#include "../tools/temp_dir.h"
#include "jack_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace varnel::livetest {
namespace {

using tool::testing::TempDir;

// Xvfb on a display it chooses (-displayfd), for this test alone.
class VirtualScreen {
 public:
  explicit VirtualScreen(const std::string& dir) {
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        dir + "/xvfb.log");
    waitFor([&] {
      const std::string text = fileText(dir + "/xvfb.log");
      const size_t end = text.find('\n');
      if (end == std::string::npos || end == 0) return false;
      name_ = ":" + text.substr(0, end);
      return true;
    }, 10);
    if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
  }
  ~VirtualScreen() {
    if (display_) XCloseDisplay(display_);
  }
  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
  Display* display_ = nullptr;
};

// A top-level window with this title, or 0.
Window findWindow(Display* display, const char* title) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the user closes a window.
void askToClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

class LiveEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!JackServer::available()) GTEST_SKIP() << "jackd is not installed";
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    screen = std::make_unique<VirtualScreen>(dir.path().string());
    ASSERT_NE(screen->display(), nullptr) << "Xvfb did not start";
    setenv("DISPLAY", screen->name().c_str(), 1);
    // The scale the editor chooses follows the screen; the test's is 96 dpi.
    unsetenv("VARNEL_UI_SCALE");
    unsetenv("GDK_SCALE");
    server = std::make_unique<JackServer>(48000, 256, dir / "jackd.log");
    ASSERT_TRUE(server->ready()) << fileText(dir / "jackd.log");
  }

  TempDir dir;
  std::unique_ptr<VirtualScreen> screen;
  std::unique_ptr<JackServer> server;
};

TEST_F(LiveEditor, ShowsTheSameEditorAsVarnelGui) {
  Child gui({VARNEL_TOOL_PATH, "gui", "--plugin", VARNEL_PLUGIN_PATH, "--screenshot",
             dir / "gui.png"},
            dir / "gui.log");
  ASSERT_EQ(gui.waitExit(30), 0) << fileText(dir / "gui.log");
  Child live({VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH, "--screenshot",
              dir / "live.png"},
             dir / "live.log");
  ASSERT_EQ(live.waitExit(30), 0) << fileText(dir / "live.log");
  const std::string picture = fileText(dir / "live.png");
  ASSERT_GT(picture.size(), 24u);
  // The PNG's IHDR: width and height, big-endian.
  EXPECT_EQ(picture.substr(16, 8), std::string("\0\0\x02\x44\0\0\x02\x09", 8)) << "not 580 x 521";
  EXPECT_TRUE(picture == fileText(dir / "gui.png")) << "the pictures differ";
}

TEST_F(LiveEditor, ClosingTheWindowStopsVarnelWithItsStateSaved) {
  Child live({VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH, "--name", "Filter",
              "--program", "4", "--state", dir / "state.fxb"},
             dir / "live.log");
  Window window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = findWindow(screen->display(), "Filter")) != 0; }, 20))
      << fileText(dir / "live.log");
  askToClose(screen->display(), window);
  EXPECT_EQ(live.waitExit(10), 0) << fileText(dir / "live.log");
  EXPECT_NE(fileText(dir / "live.log").find("stopped"), std::string::npos);
  EXPECT_FALSE(fileText(dir / "state.fxb").empty());
}

}  // namespace
}  // namespace varnel::livetest
