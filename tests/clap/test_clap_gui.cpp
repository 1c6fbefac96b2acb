// SPDX-License-Identifier: ISC
// The editor through the CLAP GUI extension, in a real X server: embedded
// in a host window with set_parent, driven only by the host's timer on this
// thread, sized as the window, gone after hide or destroy in any order, and
// a knob drag reaching the host as gesture-begin, values, gesture-end, and
// a double click as one such gesture with the parameter's default.
// Needs an X display ($DISPLAY; scripts/test.sh starts Xvfb); skipped
// without one.
#include "clap_fixture.h"
#include "resources/panel_layout.h"

// After gtest: Xlib's macros (None, Bool...) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/parent_window.h"
#include "tests/support/scale_menu.h"
#include "tests/support/sent_pointer.h"
#include "tests/support/shared_display.h"
#include "tests/support/temporary_config_home.h"

namespace varnel::test {
namespace {

class ClapGuiTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!parent.valid()) GTEST_SKIP() << "no X display";
    clap = makeClap(linkedLibrary());
    gui = clap->gui();
    ASSERT_NE(gui, nullptr);
  }
  void TearDown() override { clap.reset(); }

  // Whether `window` is mapped in a mapped parent, as this connection sees it.
  bool viewable(Window window) {
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }
  // Whether the editor has drawn into `window`, running the host's timer
  // until it has (the window's own connection sends the picture).
  bool drawsWithin(Window window) {
    return idleUntil(
        display, [this] { idle(1); }, [&] { return drawnPixels(window) > 1000; });
  }
  // Pixels of `window` that are not the parent's black: the editor drew.
  int drawnPixels(Window window) {
    XImage* image = XGetImage(display, window, 0, 0, 580, 521, AllPlanes, ZPixmap);
    if (!image) return 0;
    int drawn = 0;
    for (int y = 0; y < 521; y += 7)
      for (int x = 0; x < 580; x += 7) drawn += XGetPixel(image, x, y) != 0;
    XDestroyImage(image);
    return drawn;
  }

  bool create() { return gui->create(clap->plugin(), CLAP_WINDOW_API_X11, false); }
  bool setParent() {
    clap_window_t window = {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.id();
    return gui->set_parent(clap->plugin(), &window);
  }
  void idle(int times = 3) {
    for (int i = 0; i < times; ++i) clap->fireTimers();
  }
  // A mouse event sent to the editor's window (not through the shared
  // pointer, so parallel tests cannot disturb it), at `time` of the server
  // (milliseconds; 0 for none).
  void send(Window window, int type, int x, int y, unsigned state, unsigned long time = 0) {
    sendPointerEvent(display, window, type, x, y, state, Button1, time);
    XSync(display, False);
    idle();
  }

  ParentWindow parent{sharedDisplay(), 600, 540};
  Display* display = parent.display();
  std::unique_ptr<host::ClapInstance> clap;
  const clap_plugin_gui_t* gui = nullptr;
};

TEST_F(ClapGuiTest, EmbeddedX11OnlyWithTheWindowsSize) {
  EXPECT_TRUE(gui->is_api_supported(clap->plugin(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui->is_api_supported(clap->plugin(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->is_api_supported(clap->plugin(), CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(gui->create(clap->plugin(), CLAP_WINDOW_API_WAYLAND, false));
  EXPECT_FALSE(gui->create(clap->plugin(), nullptr, true));
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(clap->plugin(), &api, &floating));
  EXPECT_STREQ(api, "x11");
  EXPECT_FALSE(floating);

  uint32_t w = 0, h = 0;
  EXPECT_FALSE(gui->get_size(clap->plugin(), &w, &h));  // before create
  ASSERT_TRUE(create());
  EXPECT_FALSE(create());  // already created
  // The host's scale sizes the window.
  const struct {
    double scale;
    bool accepted;
    uint32_t width, height;
  } scales[] = {{2.0, true, 1160, 1042},
                {1.5, true, 870, 782},
                {0.0, false, 870, 782},
                {-1.0, false, 870, 782},
                {1.0, true, 580, 521}};
  for (const auto& c : scales) {
    EXPECT_EQ(gui->set_scale(clap->plugin(), c.scale), c.accepted) << c.scale;
    ASSERT_TRUE(gui->get_size(clap->plugin(), &w, &h));
    EXPECT_EQ(w, c.width) << c.scale;
    EXPECT_EQ(h, c.height) << c.scale;
  }
  EXPECT_FALSE(gui->can_resize(clap->plugin()));
  EXPECT_TRUE(gui->set_size(clap->plugin(), 580, 521));
  EXPECT_FALSE(gui->set_size(clap->plugin(), 600, 521));
  uint32_t aw = 100, ah = 100;
  ASSERT_TRUE(gui->adjust_size(clap->plugin(), &aw, &ah));
  EXPECT_EQ(aw, 580u);
  EXPECT_EQ(ah, 521u);
  EXPECT_FALSE(gui->show(clap->plugin()));  // no parent yet
  clap_window_t other = {};
  other.api = CLAP_WINDOW_API_WAYLAND;
  other.x11 = parent.id();
  EXPECT_FALSE(gui->set_parent(clap->plugin(), &other));
  EXPECT_FALSE(gui->set_parent(clap->plugin(), nullptr));
}

// Bitwig's order: create, set_parent, and no show ever. It looks for the
// plug-in's child with its own connection as soon as set_parent returns.
TEST_F(ClapGuiTest, SetParentAloneEmbedsAWindowThatDraws) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  const std::vector<Window> now = parent.children();  // no idle, no show yet
  ASSERT_EQ(now.size(), 1u);
  EXPECT_TRUE(viewable(now[0]));
  ASSERT_EQ(clap->timers().size(), 1u);
  EXPECT_LE(clap->timers()[0].periodMs, 50u);
  EXPECT_TRUE(drawsWithin(now[0]));
}

// REAPER's order (create, set_parent, show), and hide and show as often as
// a host likes: hide unmaps the same window, show maps it again.
TEST_F(ClapGuiTest, ShowHideDestroyInAnyOrderLeaveNothingBehind) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  ASSERT_TRUE(gui->show(clap->plugin()));
  const std::vector<Window> shown = parent.children();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(viewable(shown[0]));
  idle();
  EXPECT_TRUE(gui->show(clap->plugin()));  // again: nothing new
  EXPECT_EQ(parent.children(), shown);
  EXPECT_EQ(clap->timers().size(), 1u);

  ASSERT_TRUE(gui->hide(clap->plugin()));
  EXPECT_EQ(parent.children(), shown);
  EXPECT_FALSE(viewable(shown[0]));
  EXPECT_TRUE(gui->hide(clap->plugin()));  // hidden twice
  idle();
  ASSERT_TRUE(gui->show(clap->plugin()));
  EXPECT_EQ(parent.children(), shown);
  EXPECT_TRUE(viewable(shown[0]));
  EXPECT_TRUE(drawsWithin(shown[0]));

  gui->destroy(clap->plugin());  // while shown
  EXPECT_TRUE(parent.children().empty());
  EXPECT_TRUE(clap->timers().empty());
  gui->destroy(clap->plugin());  // destroyed twice
  EXPECT_FALSE(gui->show(clap->plugin()));
  EXPECT_FALSE(gui->hide(clap->plugin()));

  // A new GUI after destroy, then the plug-in destroyed with it shown.
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  ASSERT_TRUE(gui->show(clap->plugin()));
  EXPECT_EQ(parent.children().size(), 1u);
  clap.reset();
  EXPECT_TRUE(parent.children().empty());
}

TEST_F(ClapGuiTest, ParentChangesWhileShownMoveTheWindow) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  ASSERT_TRUE(gui->show(clap->plugin()));
  const ParentWindow second(display, 600, 540, false);
  clap_window_t window = {};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = second.id();
  ASSERT_TRUE(gui->set_parent(clap->plugin(), &window));
  EXPECT_TRUE(parent.children().empty());
  EXPECT_EQ(clap->timers().size(), 1u);
  EXPECT_EQ(second.childCount(), 1) << "the window moved to the new parent";
  gui->destroy(clap->plugin());
}

TEST_F(ClapGuiTest, KnobDragReachesTheHostAsAGesture) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  ASSERT_TRUE(gui->show(clap->plugin()));
  idle();
  const auto list = parent.children();
  ASSERT_EQ(list.size(), 1u);
  const Window editor = list[0];
  constexpr int kKnob = 15;  // wet level
  const int x = layout::kKnobs[kKnob].left + layout::kKnobWidth / 2;
  const int y = layout::kKnobs[kKnob].top + layout::kKnobHeight / 2;
  const double before = *clap->paramValue(kKnob);
  const int flushes = clap->requests().flush.load();

  send(editor, ButtonPress, x, y, 0);
  send(editor, MotionNotify, x, y - 20, Button1Mask);
  send(editor, MotionNotify, x, y - 40, Button1Mask);
  send(editor, ButtonRelease, x, y - 40, Button1Mask);

  EXPECT_GT(*clap->paramValue(kKnob), before) << "dragging up raises the value";
  EXPECT_GT(clap->requests().flush.load(), flushes) << "the host was asked for a flush";
  clap->clearOutputEvents();
  clap->flush();
  const auto events = clap->outputEvents();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
  for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].type, CLAP_EVENT_PARAM_VALUE);
  for (const auto& e : events) EXPECT_EQ(e.paramId, static_cast<clap_id>(kKnob));
  EXPECT_EQ(events[events.size() - 2].value, *clap->paramValue(kKnob));
}

TEST_F(ClapGuiTest, DoubleClickReachesTheHostAsAGestureWithTheDefault) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  ASSERT_TRUE(gui->show(clap->plugin()));
  constexpr int kKnob = 14;  // bandwidth
  host::ClapEventList moved;
  moved.paramValue(0, kKnob, 0.25);
  clap->flush(&moved);
  idle();
  const auto list = parent.children();
  ASSERT_EQ(list.size(), 1u);
  const Window editor = list[0];
  const int x = layout::kKnobs[kKnob].left + layout::kKnobWidth / 2;
  const int y = layout::kKnobs[kKnob].top + layout::kKnobHeight / 2;
  clap->clearOutputEvents();

  send(editor, ButtonPress, x, y, 0, 1000);
  send(editor, ButtonRelease, x, y, Button1Mask, 1050);
  send(editor, ButtonPress, x, y, 0, 1200);
  send(editor, ButtonRelease, x, y, Button1Mask, 1250);

  const auto info = clap->paramInfo(kKnob);
  ASSERT_TRUE(info);
  EXPECT_EQ(*clap->paramValue(kKnob), info->default_value);
  clap->flush();
  const auto events = clap->outputEvents();
  // The first click, a drag that never moved, then the reset.
  ASSERT_EQ(events.size(), 5u);
  const uint16_t types[] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_END,
                            CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                            CLAP_EVENT_PARAM_GESTURE_END};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].type, types[i]) << i;
    EXPECT_EQ(events[i].paramId, static_cast<clap_id>(kKnob)) << i;
  }
  EXPECT_FLOAT_EQ(events[3].value, info->default_value);
}

// The user chooses 200 % in the window: the host is asked through
// gui.request_resize and, when it agrees, get_size and set_size follow the
// new size; a host that refuses keeps the old one.
TEST_F(ClapGuiTest, AChosenScaleIsAskedOfTheHostThroughRequestResize) {
  TemporaryConfigHome settings;
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent());
  idle();
  const auto list = parent.children();
  ASSERT_EQ(list.size(), 1u);
  struct Case {
    bool hostAgrees;
    uint32_t width, height;  // get_size afterwards
  };
  int asked = 0;
  for (const Case& c : {Case{false, 580, 521}, Case{true, 1160, 1042}}) {
    SCOPED_TRACE(c.hostAgrees);
    clap->requests().resizeAgreed = c.hostAgrees;
    chooseScaleEntry(display, list[0], 1, 2, [this] { idle(); });
    EXPECT_EQ(clap->requests().resize.load(), ++asked);
    EXPECT_EQ(clap->requests().lastResizeWidth.load(), 1160u);
    EXPECT_EQ(clap->requests().lastResizeHeight.load(), 1042u);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(clap->plugin(), &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_TRUE(gui->set_size(clap->plugin(), c.width, c.height));
  }
  // The same window, drawn at the new size.
  EXPECT_EQ(parent.children(), list);
  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(display, list[0], &attributes));
  EXPECT_EQ(attributes.width, 1160);
  // The next editor opens at it, whatever scale the host gives.
  gui->destroy(clap->plugin());
  ASSERT_TRUE(create());
  EXPECT_TRUE(gui->set_scale(clap->plugin(), 1.0));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->get_size(clap->plugin(), &w, &h));
  EXPECT_EQ(w, 1160u);
}

}  // namespace
}  // namespace varnel::test
