// SPDX-License-Identifier: ISC
// `varnel live` with its editor, on an Xvfb server of the test's own: the
// window shows the same editor as `varnel gui` (pixel for pixel), and
// closing it stops Varnel cleanly with its state saved. Skipped where jackd
// or Xvfb is missing. Under a session manager, the window hides and shows
// at its wish.
// gtest and our headers before Xlib, whose macros (None, Bool) they would meet.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "../tools/temp_dir.h"
#include "jack_fixture.h"
#include "nsm_manager.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/lattice2.h"
#include "resources/panel_layout.h"
#include "tools/preset_file.h"

// clang-format off: after everything above, whose names Xlib's macros break.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/editor/x_session.h"
#include "tests/support/saved_variable.h"
#include "tests/support/scale_menu.h"
// clang-format on

namespace varnel::livetest {
namespace {

using test::askToClose;
using tool::testing::TempDir;

// Xvfb on a display it chooses (-displayfd), for this test alone.
class VirtualScreen {
 public:
  explicit VirtualScreen(const std::string& dir) {
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        dir + "/xvfb.log");
    // The display number arrives on a line of its own, among the server's
    // warnings (which share the log).
    waitFor(
        [&] {
          std::istringstream lines(fileText(dir + "/xvfb.log"));
          for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos &&
                !lines.eof()) {
              name_ = ":" + line;
              return true;
            }
          return false;
        },
        10);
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
  Child gui({VARNEL_TOOL_PATH, "gui", "--plugin", VARNEL_PLUGIN_PATH, "--rate", "48000",
             "--screenshot", dir / "gui.png"},
            dir / "gui.log");
  ASSERT_EQ(gui.waitExit(30), 0) << fileText(dir / "gui.log");
  Child live(
      {VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH, "--screenshot", dir / "live.png"},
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

// The editor's knobs drive the effect in the JACK application as in the
// plug-ins: Control+Shift+click learns the controller that then arrives on
// midi_in twice, and a drag moves its parameter. Both end up in the state.
TEST_F(LiveEditor, LearnsAControllerAndFollowsADrag) {
  Child live({VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH, "--name", "Learn",
              "--state", dir / "state.fxb"},
             dir / "live.log");
  Window window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = findWindow(screen->display(), "Learn")) != 0; }, 20))
      << fileText(dir / "live.log");
  ASSERT_TRUE(liveIsRunning(dir / "live.log")) << fileText(dir / "live.log");
  TestClient tester(2, "Learn");
  ASSERT_TRUE(tester.ready());
  varnel::test::User user(screen->display(), window);
  const auto centre = [](int knob) {
    const auto place = varnel::layout::kKnobs[static_cast<size_t>(knob)];
    return std::pair{place.left + varnel::layout::kKnobWidth / 2,
                     place.top + varnel::layout::kKnobHeight / 2};
  };

  // The window gets a moment to be drawn before it is clicked.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto [wetX, wetY] = centre(varnel::kWetLevel);
  user.moveTo(wetX, wetY);
  user.holdKey(XK_Control_L);
  user.holdKey(XK_Shift_L);
  user.click(1);
  user.releaseKey(XK_Shift_L);
  user.releaseKey(XK_Control_L);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tester.controlChange(30, 64);
  tester.controlChange(30, 64);
  tester.controlChange(30, 127);  // bound now: Wet Level to its top

  const auto [dryX, dryY] = centre(varnel::kDryLevel);
  user.moveTo(dryX, dryY);
  user.press(1);
  for (int moved = 10; moved <= 50; moved += 10) user.moveTo(dryX, dryY - moved);
  user.release(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  askToClose(screen->display(), window);
  ASSERT_EQ(live.waitExit(10), 0) << fileText(dir / "live.log");
  const tool::PresetFile state = tool::readPresetFile(dir / "state.fxb");
  ASSERT_EQ(state.chunk.size(), Lattice2::kNumPrograms * sizeof(Lattice2Program));
  Lattice2Program saved;
  std::memcpy(&saved, state.chunk.data(), sizeof saved);
  EXPECT_EQ(saved.controller(varnel::kWetLevel), 30);
  EXPECT_EQ(saved.value(varnel::kWetLevel), 1.0f);
  // 200 pixels cover the whole range: 50 up add a quarter.
  const float dryBefore = Lattice2(nullptr).getParameter(varnel::kDryLevel);
  EXPECT_NEAR(saved.value(varnel::kDryLevel), dryBefore + 0.25f, 1e-4f);
}

// Typing a value as a user does, with real input (XTest): a right click on
// the 1 kHz knob opens its menu, "Type a value…" the field below the knob,
// which takes the X input focus while open; minus, 1, 2 and Return set
// -12 dB as the parameter layer reads it, and the focus goes back. Each step
// is awaited on the screen. The state saved on exit holds the value, and
// nothing else differs from a fresh start.
TEST_F(LiveEditor, TypesAValueIntoAKnobsField) {
  Child live({VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH, "--name", "Typing",
              "--state", dir / "state.fxb"},
             dir / "live.log");
  Display* display = screen->display();
  Window window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = findWindow(display, "Typing")) != 0; }, 20))
      << fileText(dir / "live.log");
  ASSERT_TRUE(liveIsRunning(dir / "live.log")) << fileText(dir / "live.log");

  // In the editor's logical pixels. The menu opens at the knob's centre,
  // under a 4-pixel padding and an 18-pixel heading, a 20-pixel row per
  // entry, the first "Type a value…"; the field, 96 x 18, stands 3 pixels
  // below the knob, centred, where the readout would.
  constexpr int kBand = kFirstBandGain + 6;  // 1 kHz
  const layout::KnobPlace knob = layout::kKnobs[kBand];
  const int centreX = knob.left + layout::kKnobWidth / 2;
  const int centreY = knob.top + layout::kKnobHeight / 2;
  const int entryX = centreX + 40, entryY = centreY + 4 + 18 + 10;
  struct Area {
    int x, y, width, height;
  };
  const Area field{centreX - 48, knob.top + layout::kKnobHeight + 3, 96, 18};
  const Area menuOnly{field.x + field.width + 4, centreY + 4, 60, 60};  // right of the field
  const Area fieldOnly{field.x, field.y, centreX - field.x - 2, field.height};  // left of the menu
  const Area firstRow{centreX + 6, centreY + 4 + 18, 90, 20};
  const auto pixels = [&](const Area& area) {
    const test::Capture shot(display, window, area.x, area.y, area.width, area.height);
    std::vector<test::Rgb> all;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) all.push_back(shot.at(x, y));
    return all;
  };
  const auto focus = [&] {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    return focused;
  };
  Window editor = 0;
  {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && count == 1)
      editor = children[0];
    if (children) XFree(children);
  }
  ASSERT_NE(editor, 0u) << "no editor window in the application's window";

  // The panel is drawn and settled (the knobs take the effect's values
  // from the first idle on): the same twice, 200 ms apart.
  ASSERT_TRUE(waitFor(
      [&] {
        const Area whole{0, 0, bitmaps::kWindowWidth, bitmaps::kWindowHeight};
        const auto first = pixels(whole);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::set<uint32_t> colours;
        for (const test::Rgb& pixel : first)
          colours.insert(uint32_t{pixel.red} << 16 | uint32_t{pixel.green} << 8 | pixel.blue);
        return colours.size() > 100 && pixels(whole) == first;
      },
      20))
      << "the editor was never drawn, or never stopped changing";
  // The pointer rests off the knobs.
  varnel::test::User user(display, window);
  user.moveTo(knob.left - 30, knob.top - 20);
  const auto panelMenuOnly = pixels(menuOnly), panelFieldOnly = pixels(fieldOnly),
             panelField = pixels(field);

  user.moveTo(centreX, centreY);
  user.click(3);
  ASSERT_TRUE(waitFor([&] { return pixels(menuOnly) != panelMenuOnly; }, 10))
      << "a right click on the knob opened no menu";
  const auto unlit = pixels(firstRow);
  user.moveTo(entryX, entryY);
  ASSERT_TRUE(waitFor([&] { return pixels(firstRow) != unlit; }, 10))
      << "the menu's first row did not light up under the pointer";
  const Window focusBefore = focus();
  user.click(1);
  ASSERT_TRUE(waitFor(
      [&] { return pixels(menuOnly) == panelMenuOnly && pixels(fieldOnly) != panelFieldOnly; }, 10))
      << "\"Type a value…\" opened no field";
  EXPECT_TRUE(waitFor([&] { return focus() == editor; }, 10))
      << "the X input focus is on 0x" << std::hex << focus() << ", not on the editor 0x" << editor;

  for (const KeySym key : {XK_minus, XK_1, XK_2}) {
    const auto shown = pixels(field);
    user.holdKey(key);
    user.releaseKey(key);
    ASSERT_TRUE(waitFor([&] { return pixels(field) != shown; }, 10))
        << XKeysymToString(key) << " did not reach the field";
  }
  user.holdKey(XK_Return);
  user.releaseKey(XK_Return);
  ASSERT_TRUE(waitFor([&] { return pixels(field) == panelField; }, 10))
      << "the field stayed open after Return";
  EXPECT_TRUE(waitFor([&] { return focus() == focusBefore; }, 10))
      << "the X input focus stayed on 0x" << std::hex << focus() << ", not back on 0x"
      << focusBefore;

  askToClose(display, window);
  ASSERT_EQ(live.waitExit(10), 0) << fileText(dir / "live.log");
  const tool::PresetFile state = tool::readPresetFile(dir / "state.fxb");
  Lattice2 fresh(nullptr);
  void* freshBank = nullptr;
  const auto freshSize = static_cast<size_t>(fresh.getChunk(&freshBank, false));
  ASSERT_EQ(state.chunk.size(), freshSize);
  EXPECT_EQ(state.currentProgram, 0);
  Lattice2Program saved;
  std::memcpy(&saved, state.chunk.data(), sizeof saved);
  EXPECT_EQ(saved.value(kBand),
            Lattice2ParameterManager::shared().plainToNormalized(kBand, -12.0f));
  // Apart from that value, the bank is a fresh one.
  std::vector<uint8_t> expected(static_cast<const uint8_t*>(freshBank),
                                static_cast<const uint8_t*>(freshBank) + freshSize);
  const size_t at = offsetof(Lattice2Program, values) + sizeof(float) * kBand;
  std::memcpy(expected.data() + at, state.chunk.data() + at, sizeof(float));
  EXPECT_TRUE(state.chunk == expected) << "typing changed more than the 1 kHz value";
}

// The scale chosen in the editor resizes the application's own window, in
// `varnel live` and in `varnel gui`, and every later start opens at it.
// Real input through XTest.
TEST_F(LiveEditor, AChosenScaleResizesTheWindowAndStaysChosen) {
  test::SavedVariable savedConfig("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  struct Case {
    std::vector<std::string> arguments;
    const char* title;
    int scaleBefore;  // the window's when it opens
    int entry;        // 0: 100 %, 1: 150 %, 2: 200 %
    int width, height;
  };
  const Case cases[] = {
      {{VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH, "--name", "Scale"},
       "Scale",
       1,
       2,
       1160,
       1042},
      {{VARNEL_TOOL_PATH, "gui", "--plugin", VARNEL_PLUGIN_PATH}, "Varnel", 2, 1, 870, 782},
  };
  Display* display = screen->display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Child child(c.arguments, dir / "scale.log");
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = findWindow(display, c.title)) != 0; }, 20))
        << fileText(dir / "scale.log");
    const auto size = [&] {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, window, &attributes);
      return std::pair{attributes.width, attributes.height};
    };
    ASSERT_TRUE(waitFor([&] { return size().first == 580 * c.scaleBefore; }, 10));
    // A slow machine (or a sanitizer build) may take the clicks before the
    // window handles input: the menu is opened and the entry chosen again
    // until the window has its new size. A click that missed chooses nothing.
    varnel::test::User user(display, window);
    bool resized = false;
    for (int attempt = 0; attempt < 4 && !resized; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      user.moveTo(test::kMenuClickX * c.scaleBefore, test::kMenuClickY * c.scaleBefore);
      user.click(3);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      user.moveTo(test::kMenuEntryX * c.scaleBefore, test::menuEntryY(c.entry) * c.scaleBefore);
      user.click(1);
      resized = waitFor([&] { return size() == std::pair{c.width, c.height}; }, 5);
    }
    EXPECT_TRUE(resized) << size().first << " x " << size().second;
    askToClose(display, window);
    ASSERT_EQ(child.waitExit(10), 0) << fileText(dir / "scale.log");
  }
  EXPECT_NE(fileText(dir.path() / "config" / "varnel" / "editor.conf").find("scale=1.5"),
            std::string::npos);
}

// Under a session manager the window of a new session starts hidden (none
// is made), shows and hides at the manager's wish, only hides when the user
// closes it, and a session saved with it shown starts with it shown. Each
// change is reported.
TEST_F(LiveEditor, SessionManagerShowsAndHidesTheWindow) {
  test::SavedVariable savedUrl("NSM_URL");
  const std::string session = dir / "Varnel.nGUI";
  const std::string tool = VARNEL_TOOL_PATH;
  const std::vector<std::string> command = {tool.substr(0, tool.rfind('/')) + "/varnel-live",
                                            "--plugin", VARNEL_PLUGIN_PATH};
  Display* display = screen->display();
  Window window = 0;
  const auto viewable = [&](bool expected) {
    return waitFor(
        [&] {
          if (!window) window = findWindow(display, "Varnel.nGUI");
          XWindowAttributes attributes{};
          const bool shown = window && XGetWindowAttributes(display, window, &attributes) &&
                             attributes.map_state == IsViewable;
          return shown == expected;
        },
        10);
  };
  const auto join = [&](TestManager& manager, const std::string& log) {
    setenv("NSM_URL", manager.url().c_str(), 1);
    auto live = std::make_unique<Child>(command, log);
    EXPECT_TRUE(manager.take("/nsm/server/announce")) << fileText(log);
    manager.welcome();
    manager.open(session, "Varnel.nGUI");
    EXPECT_TRUE(manager.take("/reply")) << manager.pending() << fileText(log);
    return live;
  };

  {
    TestManager manager;
    auto live = join(manager, dir / "nsm.log");
    EXPECT_TRUE(manager.take("/nsm/client/gui_is_hidden")) << manager.pending();
    EXPECT_EQ(findWindow(display, "Varnel.nGUI"), 0u);
    const struct {
      const char* request;  // null: the user closes the window
      const char* report;
      bool shown;
    } steps[] = {
        {"/nsm/client/show_optional_gui", "/nsm/client/gui_is_shown", true},
        {"/nsm/client/hide_optional_gui", "/nsm/client/gui_is_hidden", false},
        {"/nsm/client/show_optional_gui", "/nsm/client/gui_is_shown", true},
        {nullptr, "/nsm/client/gui_is_hidden", false},
        {"/nsm/client/show_optional_gui", "/nsm/client/gui_is_shown", true},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.request ? step.request : "closed by the user");
      if (step.request)
        manager.send(step.request, "");
      else
        askToClose(display, window);
      EXPECT_TRUE(manager.take(step.report)) << manager.pending();
      EXPECT_TRUE(viewable(step.shown));
    }
    EXPECT_EQ(live->waitExit(0.5), -1) << "closing the window ended the client";
    manager.send("/nsm/client/save", "");
    EXPECT_TRUE(manager.take("/reply")) << manager.pending();
    EXPECT_EQ(fileText(session + "/gui"), "shown\n");
    live->signal(SIGTERM);
    EXPECT_EQ(live->waitExit(10), 0) << fileText(dir / "nsm.log");
  }

  // The session saved with the window shown opens with it shown.
  window = 0;
  TestManager manager;
  auto live = join(manager, dir / "nsm2.log");
  EXPECT_TRUE(manager.take("/nsm/client/gui_is_shown")) << manager.pending();
  EXPECT_TRUE(viewable(true));
  live->signal(SIGTERM);
  EXPECT_EQ(live->waitExit(10), 0) << fileText(dir / "nsm2.log");
}

}  // namespace
}  // namespace varnel::livetest
