// SPDX-License-Identifier: ISC
// The editor as a VST 3 view in a real X server: embedded in a host window
// (X11EmbedWindowID), driven only by the host run loop on this thread (its
// timer, and its handler on the window's X connection), sized as the window
// at each content scale, gone after removed or release in any order, and a
// knob drag, handled as soon as the X connection has input, reaching the
// host as beginEdit, performEdit, endEdit, and a double click as one such
// edit of the parameter's default. Needs an X display ($DISPLAY;
// scripts/test.sh starts Xvfb); skipped without one.
#include "resources/panel_layout.h"
#include "vst3_fixture.h"

// After gtest: Xlib's macros (None, Bool...) would break its headers.
#include <X11/Xlib.h>

#include "tests/support/parent_window.h"
#include "tests/support/scale_menu.h"
#include "tests/support/sent_pointer.h"
#include "tests/support/shared_display.h"
#include "tests/support/temporary_config_home.h"

namespace varnel::test {
namespace {

class Vst3ViewTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!parent.valid()) GTEST_SKIP() << "no X display";
    plugin = makeVst3(linkedModule());
    ASSERT_TRUE(plugin);
  }
  void TearDown() override { plugin.reset(); }

  v3_plugin_view** createView() {
    v3_edit_controller** c = plugin->controller();
    return methodsOf(c).create_view(c, "editor");
  }
  v3_result attach(v3_plugin_view** view) {
    return methodsOf(view).attached(view, parent.handle(), V3_VIEW_PLATFORM_TYPE_X11);
  }
  // At `time` of the server (milliseconds; 0 for none).
  void send(Window window, int type, int x, int y, unsigned state, unsigned long time = 0) {
    sendPointerEvent(display, window, type, x, y, state, Button1, time);
    XSync(display, False);
    // No timer: the run loop sees input on the window's connection.
    EXPECT_EQ(frame.fireReadyEventHandlers(2000), 1);
  }

  ParentWindow parent{sharedDisplay(), 600, 540};
  Display* display = parent.display();
  host::Vst3Frame frame;
  std::unique_ptr<host::Vst3Instance> plugin;
};

TEST_F(Vst3ViewTest, EmbeddedX11WithTheWindowsSizeAtEachScale) {
  v3_plugin_view** view = createView();
  ASSERT_NE(view, nullptr);
  v3_edit_controller** c = plugin->controller();
  EXPECT_EQ(methodsOf(c).create_view(c, "other"), nullptr);
  EXPECT_EQ(methodsOf(c).create_view(c, nullptr), nullptr);
  const v3_plugin_view& v = methodsOf(view);
  EXPECT_EQ(v.is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_X11), V3_OK);
  EXPECT_NE(v.is_platform_type_supported(view, "HWND"), V3_OK);
  EXPECT_NE(v.attached(view, parent.handle(), "HWND"), V3_OK);
  EXPECT_NE(attach(view), V3_OK) << "no frame, no run loop";
  EXPECT_TRUE(parent.children().empty());

  void* object = nullptr;
  ASSERT_EQ(unknownOf(view).query_interface(view, v3_plugin_view_content_scale_iid, &object),
            V3_OK);
  auto** scale = static_cast<v3_plugin_view_content_scale**>(object);
  const struct {
    float scale;
    bool accepted;
    int32_t width, height;
  } scales[] = {{2.0f, true, 1160, 1042},
                {1.5f, true, 870, 782},
                {0.0f, false, 870, 782},
                {-1.0f, false, 870, 782},
                {1.0f, true, 580, 521}};
  for (const auto& s : scales) {
    EXPECT_EQ(methodsOf(scale).set_content_scale_factor(scale, s.scale) == V3_OK, s.accepted);
    v3_view_rect rect = {};
    ASSERT_EQ(v.get_size(view, &rect), V3_OK);
    EXPECT_EQ(rect.right - rect.left, s.width) << s.scale;
    EXPECT_EQ(rect.bottom - rect.top, s.height) << s.scale;
  }
  EXPECT_NE(v.can_resize(view), V3_OK);
  v3_view_rect other = {0, 0, 600, 521};
  EXPECT_NE(v.on_size(view, &other), V3_OK);
  ASSERT_EQ(v.check_size_constraint(view, &other), V3_OK);
  EXPECT_EQ(other.right, 580);
  unknownOf(scale).unref(scale);
  unknownOf(view).unref(view);
}

TEST_F(Vst3ViewTest, AttachRemoveReopenInAnyOrderLeaveNothingBehind) {
  v3_plugin_view** view = createView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(methodsOf(view).set_frame(view, frame.frame()), V3_OK);
  ASSERT_EQ(attach(view), V3_OK);
  ASSERT_EQ(parent.children().size(), 1u);
  ASSERT_EQ(frame.timers().size(), 1u);
  EXPECT_LE(frame.timers()[0].periodMs, 50u);
  ASSERT_EQ(frame.eventHandlers().size(), 1u);
  EXPECT_GE(frame.eventHandlers()[0].fd, 0);
  EXPECT_NE(attach(view), V3_OK) << "attached twice";
  frame.fireTimers();

  // Scale 2 while open: the window reopens at the new size and the frame is
  // asked for it.
  void* object = nullptr;
  ASSERT_EQ(unknownOf(view).query_interface(view, v3_plugin_view_content_scale_iid, &object),
            V3_OK);
  auto** scale = static_cast<v3_plugin_view_content_scale**>(object);
  ASSERT_EQ(methodsOf(scale).set_content_scale_factor(scale, 2.0f), V3_OK);
  unknownOf(scale).unref(scale);
  ASSERT_EQ(frame.resizes.size(), 1u);
  EXPECT_EQ(frame.resizes[0].right, 1160);
  EXPECT_EQ(parent.children().size(), 1u);
  EXPECT_EQ(frame.timers().size(), 1u);
  EXPECT_EQ(frame.eventHandlers().size(), 1u) << "the reopened window's connection is watched";

  ASSERT_EQ(methodsOf(view).removed(view), V3_OK);
  EXPECT_TRUE(parent.children().empty());
  EXPECT_TRUE(frame.timers().empty());
  EXPECT_TRUE(frame.eventHandlers().empty());
  EXPECT_NE(methodsOf(view).removed(view), V3_OK) << "removed twice";
  // The same view again, then a second view while the first shows: refused.
  ASSERT_EQ(attach(view), V3_OK);
  EXPECT_EQ(parent.children().size(), 1u);
  v3_plugin_view** second = createView();
  ASSERT_NE(second, nullptr);
  methodsOf(second).set_frame(second, frame.frame());
  EXPECT_NE(attach(second), V3_OK);
  unknownOf(second).unref(second);
  // Released while attached: the window goes with it.
  unknownOf(view).unref(view);
  EXPECT_TRUE(parent.children().empty());
  EXPECT_TRUE(frame.timers().empty());
  EXPECT_TRUE(frame.eventHandlers().empty());

  // A new view, and the plug-in released before it: the view keeps it alive.
  v3_plugin_view** last = createView();
  methodsOf(last).set_frame(last, frame.frame());
  ASSERT_EQ(attach(last), V3_OK);
  plugin.reset();
  frame.fireTimers();
  EXPECT_EQ(parent.children().size(), 1u);
  unknownOf(last).unref(last);
  EXPECT_TRUE(parent.children().empty());
}

TEST_F(Vst3ViewTest, KnobDragReachesTheHostAsBeginPerformEnd) {
  v3_plugin_view** view = createView();
  ASSERT_NE(view, nullptr);
  methodsOf(view).set_frame(view, frame.frame());
  ASSERT_EQ(attach(view), V3_OK);
  frame.fireTimers();
  const auto list = parent.children();
  ASSERT_EQ(list.size(), 1u);
  constexpr int kKnob = 15;  // wet level
  const int x = layout::kKnobs[kKnob].left + layout::kKnobWidth / 2;
  const int y = layout::kKnobs[kKnob].top + layout::kKnobHeight / 2;
  const double before = plugin->parameterValue(kKnob);

  send(list[0], ButtonPress, x, y, 0);
  send(list[0], MotionNotify, x, y - 20, Button1Mask);
  send(list[0], MotionNotify, x, y - 40, Button1Mask);
  send(list[0], ButtonRelease, x, y - 40, Button1Mask);

  EXPECT_GT(plugin->parameterValue(kKnob), before) << "dragging up raises the value";
  const auto edits = plugin->handler().edits();
  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front().kind, host::Vst3Edit::kBegin);
  EXPECT_EQ(edits.back().kind, host::Vst3Edit::kEnd);
  for (size_t i = 1; i + 1 < edits.size(); ++i) EXPECT_EQ(edits[i].kind, host::Vst3Edit::kPerform);
  for (const auto& e : edits) EXPECT_EQ(e.id, static_cast<v3_param_id>(kKnob));
  EXPECT_EQ(edits[edits.size() - 2].value, plugin->parameterValue(kKnob));
  // The processor does not report the editor's move a second time.
  ASSERT_TRUE(plugin->start(44100.0, 64));
  host::Vst3ParamChanges out;
  ASSERT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, nullptr, &out), V3_OK);
  EXPECT_EQ(out.find(kKnob), nullptr);
  unknownOf(view).unref(view);
}

TEST_F(Vst3ViewTest, DoubleClickReachesTheHostAsOneEditOfTheDefault) {
  v3_plugin_view** view = createView();
  ASSERT_NE(view, nullptr);
  methodsOf(view).set_frame(view, frame.frame());
  ASSERT_EQ(attach(view), V3_OK);
  constexpr int kKnob = 16;  // dry level
  v3_edit_controller** c = plugin->controller();
  ASSERT_EQ(methodsOf(c).set_parameter_normalised(c, kKnob, 0.5), V3_OK);
  frame.fireTimers();
  const auto list = parent.children();
  ASSERT_EQ(list.size(), 1u);
  const int x = layout::kKnobs[kKnob].left + layout::kKnobWidth / 2;
  const int y = layout::kKnobs[kKnob].top + layout::kKnobHeight / 2;

  send(list[0], ButtonPress, x, y, 0, 1000);
  send(list[0], ButtonRelease, x, y, Button1Mask, 1050);
  send(list[0], ButtonPress, x, y, 0, 1300);
  send(list[0], ButtonRelease, x, y, Button1Mask, 1350);

  v3_param_info info = {};
  ASSERT_TRUE(plugin->parameterInfo(kKnob, &info));
  const auto edits = plugin->handler().edits();
  // The first click, a drag that never moved, then the reset.
  ASSERT_EQ(edits.size(), 5u);
  const host::Vst3Edit::Kind kinds[] = {host::Vst3Edit::kBegin, host::Vst3Edit::kEnd,
                                        host::Vst3Edit::kBegin, host::Vst3Edit::kPerform,
                                        host::Vst3Edit::kEnd};
  for (size_t i = 0; i < edits.size(); ++i) {
    EXPECT_EQ(edits[i].kind, kinds[i]) << i;
    EXPECT_EQ(edits[i].id, static_cast<v3_param_id>(kKnob)) << i;
  }
  EXPECT_FLOAT_EQ(edits[3].value, info.default_normalised_value);
  EXPECT_EQ(plugin->parameterValue(kKnob), edits[3].value);
  unknownOf(view).unref(view);
}

// The user chooses 200 % in the window: the view asks its frame through
// resizeView and accepts the host's on_size at the new size; a frame that
// refuses leaves the view at its old size.
TEST_F(Vst3ViewTest, AChosenScaleResizesThroughThePlugFrame) {
  TemporaryConfigHome settings;
  v3_plugin_view** view = createView();
  ASSERT_NE(view, nullptr);
  const v3_plugin_view& v = methodsOf(view);
  ASSERT_EQ(v.set_frame(view, frame.frame()), V3_OK);
  ASSERT_EQ(attach(view), V3_OK);
  frame.fireTimers();
  const auto list = parent.children();
  ASSERT_EQ(list.size(), 1u);
  struct Case {
    v3_result answer;
    int32_t width, height;  // get_size afterwards
  };
  for (const Case& c : {Case{V3_FALSE, 580, 521}, Case{V3_OK, 1160, 1042}}) {
    SCOPED_TRACE(c.answer);
    frame.resizes.clear();
    frame.onSizeAnswers.clear();
    frame.resizeAnswer = c.answer;
    chooseScaleEntry(display, list[0], 1, 2, [this] { frame.fireReadyEventHandlers(2000); });
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right - frame.resizes[0].left, 1160);
    EXPECT_EQ(frame.resizes[0].bottom - frame.resizes[0].top, 1042);
    EXPECT_EQ(frame.onSizeAnswers, std::vector<v3_result>(c.answer == V3_OK ? 1 : 0, V3_OK));
    v3_view_rect rect = {};
    ASSERT_EQ(v.get_size(view, &rect), V3_OK);
    EXPECT_EQ(rect.right - rect.left, c.width);
    EXPECT_EQ(rect.bottom - rect.top, c.height);
  }
  // The same window, still watched by the run loop.
  EXPECT_EQ(parent.children(), list);
  EXPECT_EQ(frame.eventHandlers().size(), 1u);
  EXPECT_EQ(v.removed(view), V3_OK);
  unknownOf(view).unref(view);
}

}  // namespace
}  // namespace varnel::test
