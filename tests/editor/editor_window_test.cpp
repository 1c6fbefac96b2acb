// SPDX-License-Identifier: ISC
// Varnel's editor in a real X server, driven as a host and a user drive it:
// opened through the host loader in a window the test owns, moved with
// XTest input, checked by the host calls it makes and the pixels it shows.
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "host/plugin_host.h"
#include "params/lattice2_parameter_manager.h"
#include "resources/bitmap_ids.h"
#include "resources/panel_layout.h"
#include "tests/editor/editor_pixels.h"
#include "tests/editor/x_session.h"
#include "tests/support/scale_menu.h"
#include "tests/support/temporary_config_home.h"

namespace {

using varnel::host::HostCall;
using varnel::host::HostConfig;
using varnel::host::PluginInstance;
using varnel::layout::kKnobCount;
using varnel::layout::kKnobHeight;
using varnel::layout::kKnobs;
using varnel::layout::kKnobWidth;
using varnel::test::expectedFrame;
using varnel::test::ParentWindow;
using varnel::test::Picture;
using varnel::test::Rgb;
using varnel::test::SentInput;
using varnel::test::User;
using varnel::test::XSession;
namespace bitmaps = varnel::bitmaps;

// The editor's logical size at scale 1. The host window is made at this size, and knob places from
// the layout are used as they stand.
constexpr int kWidth = bitmaps::kWindowWidth;
constexpr int kHeight = bitmaps::kWindowHeight;

struct Point {
  int x, y;
};

std::unique_ptr<PluginInstance> loadPlugin() {
  std::string error;
  auto plugin = PluginInstance::load(VARNEL_PLUGIN_PATH, HostConfig{}, &error);
  // Uses EXPECT rather than ASSERT so the helper can still return the null pointer; each caller
  // asserts on it.
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

// The three host calls that make up an edit gesture. Every other recorded call is ignored when
// gestures are compared.
bool isGestureCall(const HostCall& call) {
  return call.opcode == audioMasterAutomate || call.opcode == audioMasterBeginEdit ||
         call.opcode == audioMasterEndEdit;
}

int openFileCount() {
  // Counts every entry of /proc/self/fd, including "." and ".." and the descriptor opendir holds
  // while reading. Only the difference between two counts is used, so these fixed extras cancel
  // out. The result is 0 if the folder cannot be opened.
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// effEditGetRect: 580 x 521 on a standard screen, scaled for a
// high-density one (a VST 2 host has no way to say; the environment does).
TEST(EditorBeforeOpening, ReportsItsSizeAtTheScreensScale) {
  // The variable is saved here and restored at the end, so the environment is left as it was
  // found.
  const char* saved = std::getenv("VARNEL_UI_SCALE");
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* scale;
    int width, height;
  };
  // 1.5 times 521 is 781.5, which is reported as 782; 1.5 times 580 is exactly 870.
  for (const Case& c : {Case{nullptr, 580, 521}, Case{"1", 580, 521}, Case{"2", 1160, 1042},
                        Case{"1.5", 870, 782}}) {
    if (c.scale)
      setenv("VARNEL_UI_SCALE", c.scale, 1);
    else
      unsetenv("VARNEL_UI_SCALE");
    // Each case loads its own instance after the variable has been set for that case.
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->effect()->flags & effFlagsHasEditor);
    ERect rect{};
    ASSERT_TRUE(plugin->editorRect(&rect));
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, c.height) << (c.scale ? c.scale : "unset");
    EXPECT_EQ(rect.right, c.width) << (c.scale ? c.scale : "unset");
  }
  if (saved)
    setenv("VARNEL_UI_SCALE", savedValue.c_str(), 1);
  else
    unsetenv("VARNEL_UI_SCALE");
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    session = XSession::get();
    // Skips the test where no X server can be had at all, and fails it where one should have been
    // available.
    if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
    ASSERT_TRUE(session) << XSession::failure();
    display = session->display();
    plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    host = std::make_unique<ParentWindow>(display, kWidth, kHeight);
    user = std::make_unique<User>(display, host->id());
    user->moveTo(kWidth - 1, 0);  // away from every knob
    // When SetUp finishes, the editor is open and every knob shows its parameter's frame.
    openEditor();
  }

  void TearDown() override {
    // Only closes the editor if it is still open. Tests that closed it themselves, or reset the
    // plugin, need nothing more here.
    if (plugin && editorOpen) plugin->editorClose();
  }

  void openEditor() {
    ASSERT_TRUE(plugin->editorOpen(host->handle()));
    editorOpen = true;
    // editorOpen returns before anything is drawn, so the host idles until every knob shows its
    // expected frame.
    ASSERT_TRUE(idleUntil([&] { return allKnobsShowTheEffect(); })) << "the window never showed";
  }

  void closeEditor() {
    plugin->editorClose();
    editorOpen = false;
  }

  // Runs the host's idle until `condition` holds (or five seconds pass).
  bool idleUntil(const std::function<bool()>& condition) {
    // Passes editorIdle to the shared helper as its idle step.
    return varnel::test::idleUntil(
        display, [this] { plugin->editorIdle(); }, condition);
  }

  // A fixed five rounds of XSync, idle and a 2 ms sleep. Used where nothing is expected to happen,
  // so there is no condition to wait for.
  void idleSome() {
    for (int i = 0; i < 5; ++i) {
      XSync(display, False);
      plugin->editorIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  static Point centre(int knob) {
    // The centre in logical pixels, found with integer division.
    return {kKnobs[knob].left + kKnobWidth / 2, kKnobs[knob].top + kKnobHeight / 2};
  }

  // These wrappers read the host's window at scale 1.
  int drawnFrame(int knob) const { return varnel::test::drawnFrame(display, host->id(), knob); }
  bool outlined(int knob) const { return varnel::test::outlined(display, host->id(), knob); }
  std::vector<int> outlinedKnobs() const {
    return varnel::test::outlinedKnobs(display, host->id());
  }
  int differencesFrom(const Picture& picture, bool skipKnobs, int exceptKnob = -1) const {
    return varnel::test::differencesFrom(display, host->id(), picture, skipKnobs, exceptKnob);
  }

  bool allKnobsShowTheEffect() const {
    // A knob with no matching frame (-1) never equals an expected frame, so it fails the check.
    for (int i = 0; i < kKnobCount; ++i)
      if (drawnFrame(i) != expectedFrame(plugin->getParameter(i))) return false;
    return true;
  }

  std::vector<HostCall> gestureCalls() const {
    std::vector<HostCall> calls;
    for (const HostCall& call : plugin->calls())
      if (isGestureCall(call)) calls.push_back(call);
    return calls;
  }

  // Control and Shift are pressed before the click and released after it, so both modifiers are
  // held for the press and for the release.
  void controlShiftClick(int x, int y, unsigned button) {
    user->moveTo(x, y);
    user->holdKey(XK_Control_L);
    user->holdKey(XK_Shift_L);
    user->click(button);
    user->releaseKey(XK_Shift_L);
    user->releaseKey(XK_Control_L);
  }

  void sendControlChange(uint8_t controller, uint8_t value) {
    // Status byte 0xB0 is a MIDI control change on the first channel.
    plugin->sendMidi({{0xB0, controller, value}});
  }

  XSession* session = nullptr;
  Display* display = nullptr;
  std::unique_ptr<PluginInstance> plugin;
  std::unique_ptr<ParentWindow> host;
  std::unique_ptr<User> user;
  // Tells TearDown whether the editor still has to be closed.
  bool editorOpen = false;
};

TEST_F(EditorWindow, ShowsTheBackgroundAndEveryKnobAtTheEffectsValue) {
  // Changed while closed: the next open shows it.
  closeEditor();
  plugin->setProgram(3);
  openEditor();
  for (int i = 0; i < kKnobCount; ++i)
    EXPECT_EQ(drawnFrame(i), expectedFrame(plugin->getParameter(i))) << "knob " << i;
  // With `skipKnobs` set, the knobs, the response view, the A/B buttons and the program name are
  // left out of the comparison.
  EXPECT_EQ(differencesFrom(Picture(bitmaps::kBackground), true), 0);
  EXPECT_TRUE(outlinedKnobs().empty());
}

TEST_F(EditorWindow, AProgramChangeMovesTheKnobsWithoutTellingTheHost) {
  // Frame 32 is the last of the 33 frames, which a value of 1 shows.
  ASSERT_EQ(drawnFrame(4), 32);  // program 0: every band at 0 dB
  plugin->clearCalls();
  plugin->setProgram(3);
  EXPECT_TRUE(idleUntil([&] { return allKnobsShowTheEffect(); }));
  // Program 3 brings knob 7 below its top frame, so the knobs have visibly moved.
  EXPECT_LT(drawnFrame(7), 32);
  // Moving to a new program produces no begin, automate or end call.
  EXPECT_TRUE(gestureCalls().empty());
}

struct DragCase {
  const char* name;
  bool shift;
  bool hostAsksCircularMode;
  int pixelsDown;
  // The expected fall in the normalized value after dragging `pixelsDown` pixels.
  float expectedDrop;
};

// Lets GoogleTest print the case by its name alone.
void PrintTo(const DragCase& drag, std::ostream* out) { *out << drag.name; }

class EditorDrag : public EditorWindow, public ::testing::WithParamInterface<DragCase> {};

TEST_P(EditorDrag, IsOneGestureOfAutomatedValues) {
  const DragCase& drag = GetParam();
  constexpr int kKnob = 5;
  // The host asks for circular mode here, yet the expected drop is the same as for the vertical
  // case.
  if (drag.hostAsksCircularMode) plugin->dispatch(effSetEditKnobMode, 0, kCircularMode);
  const float start = plugin->getParameter(kKnob);
  plugin->clearCalls();

  const Point from = centre(kKnob);
  user->moveTo(from.x, from.y);
  if (drag.shift) user->holdKey(XK_Shift_L);
  user->press(1);
  // The pointer moves in 10-pixel steps, ten steps for 100 pixels, so the editor sees several
  // motions, each of which should lower the value.
  for (int moved = 10; moved <= drag.pixelsDown; moved += 10) user->moveTo(from.x, from.y + moved);
  user->release(1);
  if (drag.shift) user->releaseKey(XK_Shift_L);
  // The end call comes once the button is released.
  ASSERT_TRUE(idleUntil([&] { return !plugin->callsWith(audioMasterEndEdit).empty(); }));

  const std::vector<HostCall> calls = gestureCalls();
  // A gesture has at least three calls: the begin, one or more automates, and the end.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
  EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
  float previous = start;
  for (const HostCall& call : calls) {
    EXPECT_EQ(call.index, kKnob);
    if (call.opcode != audioMasterAutomate) continue;
    // Every automated value is strictly lower than the one before it, because every motion goes
    // downward.
    EXPECT_LT(call.opt, previous);
    previous = call.opt;
  }
  EXPECT_NEAR(previous, start - drag.expectedDrop, 1e-4f);
  // The effect holds exactly the last automated value.
  EXPECT_EQ(plugin->getParameter(kKnob), previous);
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(previous); }));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, EditorDrag,
    ::testing::Values(DragCase{"HalfTheRangePer100Pixels", false, false, 100, 0.5f},
                      DragCase{"ShiftIsTenTimesFiner", true, false, 100, 0.05f},
                      DragCase{"StaysVerticalWhenTheHostAsksForCircular", false, true, 100, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindow, EachWheelNotchIsABracketedStep) {
  constexpr int kKnob = 2;
  const Point at = centre(kKnob);
  user->moveTo(at.x, at.y);
  plugin->clearCalls();
  // The expected values below assume knob 2 starts at 1 and one notch lowers it by 1/32, one strip
  // frame. With Shift held, a notch lowers it by a tenth of that, 1/320.
  user->wheel(-1);
  ASSERT_TRUE(idleUntil([&] { return plugin->callsWith(audioMasterEndEdit).size() == 1; }));
  user->holdKey(XK_Shift_L);
  user->wheel(-1);
  user->releaseKey(XK_Shift_L);
  ASSERT_TRUE(idleUntil([&] { return plugin->callsWith(audioMasterEndEdit).size() == 2; }));

  const std::vector<HostCall> calls = gestureCalls();
  // Two notches give two brackets of three calls each.
  ASSERT_EQ(calls.size(), 6u);
  const VstInt32 expected[] = {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit,
                               audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].opcode, expected[i]) << i;
    EXPECT_EQ(calls[i].index, kKnob) << i;
  }
  EXPECT_NEAR(calls[1].opt, 1.0f - 1.0f / 32, 1e-6f);
  EXPECT_NEAR(calls[4].opt, 1.0f - 1.0f / 32 - 1.0f / 320, 1e-6f);
}

// Sent to the editor's own window with chosen server times: the second
// click of the two resets the wet level to its 0 dB.
TEST_F(EditorWindow, ADoubleClickIsOneGestureThatAutomatesTheDefault) {
  constexpr int kKnob = varnel::kWetLevel;
  plugin->setParameter(kKnob, 0.25f);
  ASSERT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(0.25f); }));
  plugin->clearCalls();
  // The host window's only child is the editor's window. SentInput delivers events straight to it,
  // carrying the server times given below.
  const Window editorWindow = host->onlyChild();
  ASSERT_NE(editorWindow, 0u);
  SentInput input(display, editorWindow);
  const Point at = centre(kKnob);
  // The two clicks are 300 ms apart in server time. The first click gives a begin and end with no
  // value; the second click automates the default.
  input.click(at.x, at.y, 1000);
  input.click(at.x, at.y, 1300);
  ASSERT_TRUE(idleUntil([&] { return plugin->callsWith(audioMasterEndEdit).size() == 2; }));
  // Idles a little more after the second end, so any late call would be counted and break the
  // total of five.
  idleSome();

  const std::vector<HostCall> calls = gestureCalls();
  ASSERT_EQ(calls.size(), 5u);
  const VstInt32 expected[] = {audioMasterBeginEdit, audioMasterEndEdit, audioMasterBeginEdit,
                               audioMasterAutomate, audioMasterEndEdit};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].opcode, expected[i]) << i;
    EXPECT_EQ(calls[i].index, kKnob) << i;
  }
  // Converted to the parameter's plain value, the automated value is within 0.01 of 0 (0 dB).
  EXPECT_NEAR(Lattice2ParameterManager::shared().normalizedToPlain(kKnob, calls[3].opt), 0.0f,
              0.01f);
  EXPECT_EQ(plugin->getParameter(kKnob), calls[3].opt);
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(calls[3].opt); }));
}

TEST_F(EditorWindow, ControlShiftClickLearnsAndOutlinesThatKnob) {
  plugin->clearCalls();
  // A Control+Shift left click on knob 3 starts learning for that knob.
  controlShiftClick(centre(3).x, centre(3).y, 1);
  ASSERT_TRUE(idleUntil([&] { return outlinedKnobs() == std::vector<int>{3}; }));
  EXPECT_EQ(drawnFrame(3), 32) << "the learn press must not move the knob";

  // Any button: the right one moves learning (and the outline) to knob 7.
  controlShiftClick(centre(7).x, centre(7).y, 3);
  // The right button moves learning to knob 7 just as the left one would.
  ASSERT_TRUE(idleUntil([&] { return outlinedKnobs() == std::vector<int>{7}; }));
  // None of the learn clicks produced a gesture call.
  EXPECT_TRUE(gestureCalls().empty());

  // The controller that arrives twice in a row binds and removes the outline.
  sendControlChange(20, 5);
  // Neither of the binding messages moved knob 7, which is checked below at frame 32.
  sendControlChange(20, 6);
  ASSERT_TRUE(idleUntil([&] { return outlinedKnobs().empty(); }));
  EXPECT_EQ(drawnFrame(7), 32);
  EXPECT_EQ(drawnFrame(3), 32);

  // From now on controller 20 moves knob 7.
  sendControlChange(20, 0);
  // Controller value 0 takes the knob to frame 0.
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(7) == 0; }));
}

TEST_F(EditorWindow, TheInformationPictureCoversTheWindowUntilClicked) {
  const Picture information(bitmaps::kInformation);
  const Point button{(varnel::layout::kInformationLeft + varnel::layout::kInformationRight) / 2,
                     (varnel::layout::kInformationTop + varnel::layout::kInformationBottom) / 2};
  controlShiftClick(centre(3).x, centre(3).y, 1);
  ASSERT_TRUE(idleUntil([&] { return outlined(3); }));

  // Control+Shift on the button learns nothing and opens the picture; the
  // outline stays on top of it.
  plugin->clearCalls();
  controlShiftClick(button.x, button.y, 1);
  // Compares the whole window with the information picture, knobs included, except knob 3's
  // rectangle, where the outline stays drawn.
  ASSERT_TRUE(idleUntil([&] { return differencesFrom(information, false, 3) == 0; }));
  EXPECT_TRUE(outlined(3));

  // The knobs are out of reach, and buttons other than the left do nothing.
  user->moveTo(centre(5).x, centre(5).y);
  // Two wheel notches, then a right click and a middle click, all over knob 5 while the picture is
  // shown.
  user->wheel(-2);
  user->click(3);
  user->click(2);
  idleSome();
  EXPECT_TRUE(gestureCalls().empty());
  EXPECT_EQ(differencesFrom(information, false, 3), 0);

  // A left press anywhere closes it, even one that drags over a knob: the
  // panel and the knobs are back, and the knob never saw the press.
  user->press(1);
  user->moveTo(centre(5).x, centre(5).y + 40);
  user->release(1);
  ASSERT_TRUE(idleUntil([&] {
    return differencesFrom(Picture(bitmaps::kBackground), true) == 0 && allKnobsShowTheEffect();
  }));
  EXPECT_TRUE(outlined(3));
  EXPECT_TRUE(gestureCalls().empty());
}

TEST_F(EditorWindow, ClosingTheWindowMidDragEndsTheGestureOnce) {
  constexpr int kKnob = 9;
  plugin->clearCalls();
  const Point from = centre(kKnob);
  user->moveTo(from.x, from.y);
  user->press(1);
  user->moveTo(from.x, from.y + 30);
  // Waits for at least one automate call, so the gesture has begun before the window is closed.
  ASSERT_TRUE(idleUntil([&] { return !plugin->callsWith(audioMasterAutomate).empty(); }));
  closeEditor();
  user->release(1);  // too late: the window is gone
  // Reopening and idling again checks that no second end call arrives after the first one.
  openEditor();
  idleSome();
  closeEditor();

  const std::vector<HostCall> calls = gestureCalls();
  EXPECT_EQ(plugin->callsWith(audioMasterBeginEdit).size(), 1u);
  EXPECT_EQ(plugin->callsWith(audioMasterEndEdit).size(), 1u);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
  for (const HostCall& call : calls) EXPECT_EQ(call.index, kKnob);
}

// The host closes the effect, window and all, while the user holds a knob.
// The loader's instance goes with the effect, so a plain callback counts.
std::vector<HostCall> callsOfClosedEffect;

VstIntPtr countingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                       float opt) {
  // Answers the version query with 2400 and records every other call. The version query itself is
  // not recorded.
  if (opcode == audioMasterVersion) return 2400;
  callsOfClosedEffect.push_back({opcode, index, value, opt});
  return 0;
}

TEST(EditorClosedWithItsEffect, EndsTheGestureInProgress) {
  XSession* session = XSession::get();
  if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
  ASSERT_TRUE(session) << XSession::failure();
  Display* display = session->display();
  std::string error;
  // Opens the library directly instead of through PluginInstance, so after effClose nothing else
  // in the test refers to the effect.
  auto library = varnel::host::PluginLibrary::open(VARNEL_PLUGIN_PATH, &error);
  ASSERT_TRUE(library) << error;
  callsOfClosedEffect.clear();
  AEffect* effect = library->entry()(&countingHost);
  ASSERT_NE(effect, nullptr);
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  ParentWindow host(display, kWidth, kHeight);
  User user(display, host.id());
  ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, host.handle(), 0.0f), 1);
  // A local idle loop of at most 2500 rounds with 2 ms sleeps, roughly five seconds plus the time
  // spent idling.
  auto idleUntil = [&](const std::function<bool()>& condition) {
    for (int i = 0; i < 2500 && !condition(); ++i) {
      XSync(display, False);
      effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
  };
  constexpr int kKnob = 12;
  // Waits until knob 12 shows any frame at all, which means the window has been drawn.
  ASSERT_TRUE(idleUntil([&] { return varnel::test::drawnFrame(display, host.id(), kKnob) >= 0; }));
  const int x = kKnobs[kKnob].left + kKnobWidth / 2, y = kKnobs[kKnob].top + kKnobHeight / 2;
  user.moveTo(x, y);
  user.press(1);
  user.moveTo(x, y + 30);
  auto automated = [] {
    for (const HostCall& call : callsOfClosedEffect)
      if (call.opcode == audioMasterAutomate) return true;
    return false;
  };
  ASSERT_TRUE(idleUntil(automated));

  // The effect is closed while the user is still holding knob 12.
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);  // the effect deletes itself
  user.release(1);
  XSync(display, False);
  // The editor's window has been taken out of the host's window.
  EXPECT_EQ(host.childCount(), 0);
  int begins = 0, ends = 0;
  for (const HostCall& call : callsOfClosedEffect) {
    if (call.opcode == audioMasterBeginEdit) ++begins;
    if (call.opcode == audioMasterEndEdit) {
      ++ends;
      EXPECT_EQ(call.index, kKnob);
    }
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  ASSERT_FALSE(callsOfClosedEffect.empty());
  // The end call comes after every other recorded call.
  EXPECT_EQ(callsOfClosedEffect.back().opcode, audioMasterEndEdit);
}

TEST_F(EditorWindow, RepeatedOpenAndCloseLeaksNothing) {
  auto cycle = [&] {
    closeEditor();
    openEditor();
  };
  for (int i = 0; i < 3; ++i) cycle();  // warm up caches of Xlib, cairo and the allocator
  // The baseline is taken after warming up, with one editor open.
  const int files = openFileCount();
  // uordblks is glibc's total of bytes in chunks that are currently allocated.
  const size_t heap = mallinfo2().uordblks;
  for (int i = 0; i < 30; ++i) cycle();
  closeEditor();
  EXPECT_EQ(host->childCount(), 0);
  // The baseline was taken with an editor open, and the editor is closed now, so one fewer
  // descriptor is expected.
  EXPECT_EQ(openFileCount(), files - 1) << "one display connection per open window";
  // Allows up to 256 KiB of heap growth over the thirty open-and-close cycles.
  EXPECT_LT(mallinfo2().uordblks, heap + 256 * 1024);
}

TEST_F(EditorWindow, RepaintsWhenTheHostShowsItsWindowAgain) {
  // The host unmaps its window, shrinks it, restores its size and maps it again. The editor must
  // then repaint the whole window.
  XUnmapWindow(display, host->id());
  idleSome();
  XResizeWindow(display, host->id(), 200, 100);
  idleSome();
  XResizeWindow(display, host->id(), kWidth, kHeight);
  XMapRaised(display, host->id());
  EXPECT_TRUE(idleUntil([&] {
    return differencesFrom(Picture(bitmaps::kBackground), true) == 0 && allKnobsShowTheEffect();
  }));
}

TEST_F(EditorWindow, SurvivesTheHostDestroyingItsWindowFirst) {
  // The editor's parent window is destroyed while the editor is open. Setting a parameter, idling
  // and closing must still go through.
  host->destroy();
  plugin->setParameter(4, 0.25f);
  idleSome();
  closeEditor();
  // Opening into a window that no longer exists still reports success and
  // idles and closes quietly.
  ParentWindow gone(display, 10, 10);
  void* staleHandle = gone.handle();
  gone.destroy();
  // The handle still refers to a window that has already been destroyed.
  EXPECT_TRUE(plugin->editorOpen(staleHandle));
  editorOpen = true;
  idleSome();
  closeEditor();
}

TEST_F(EditorWindow, DestroyingTheEffectClosesTheOpenWindow) {
  // Destroying the effect with its editor open. TearDown then finds a null plugin and closes
  // nothing.
  plugin.reset();
  XSync(display, False);
  EXPECT_EQ(host->childCount(), 0);
}

TEST_F(EditorWindow, ParameterChangesFromAnotherThreadReachTheKnobs) {
  // Another thread moves parameters (as MIDI does on the audio thread)
  // while this one idles, closes and reopens the window.
  std::atomic<bool> stop{false};
  std::thread other([&] {
    for (int step = 0; !stop.load(); ++step)
      plugin->setParameter(step % kKnobCount, static_cast<float>(step % 33) / 32.0f);
  });
  for (int i = 0; i < 15; ++i) {
    idleSome();
    closeEditor();
    // A parameter is set while the window is closed, as the other thread keeps running.
    plugin->setParameter(0, 0.5f);
    // Opens again without waiting for anything to be drawn, unlike openEditor.
    ASSERT_TRUE(plugin->editorOpen(host->handle()));
    editorOpen = true;
  }
  stop.store(true);
  other.join();
  // Knob i is set to i/32, which is frame i, so knob 16 must show frame 16.
  for (int i = 0; i < kKnobCount; ++i) plugin->setParameter(i, static_cast<float>(i) / 32.0f);
  EXPECT_TRUE(idleUntil([&] { return allKnobsShowTheEffect(); }));
  EXPECT_EQ(drawnFrame(16), 16);
}

// The readout in the plug-in itself: resting on a knob shows it below the
// knob, host automation changes what it says, and moving away leaves the
// window exactly as it was.
TEST_F(EditorWindow, ARestingPointerShowsAReadoutThatFollowsAutomationAndLeavesNoTrace) {
  constexpr int kKnob = 7;
  const Picture background(bitmaps::kBackground);
  const int below = kKnobs[kKnob].top + kKnobHeight;
  // Captures an area 20 pixels wider than the knob on each side and 40 rows tall, just below the
  // knob.
  auto readoutPixels = [&] {
    const varnel::test::Capture area(display, host->id(), kKnobs[kKnob].left - 20, below,
                                     kKnobWidth + 40, 40);
    std::vector<Rgb> pixels;
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x) pixels.push_back(area.at(x, y));
    return pixels;
  };
  plugin->setParameter(kKnob, 0.25f);
  user->moveTo(centre(kKnob).x, centre(kKnob).y);
  // More than 100 pixels outside the live parts differ from the background, which means the
  // readout is showing.
  ASSERT_TRUE(idleUntil([&] { return differencesFrom(background, true) > 100; }));
  // Lets the drawing settle before the first snapshot of the readout is taken.
  idleSome();
  const std::vector<Rgb> before = readoutPixels();

  plugin->setParameter(kKnob, 0.75f);
  EXPECT_TRUE(idleUntil([&] { return readoutPixels() != before; }));
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(0.75f); }));
  EXPECT_TRUE(gestureCalls().empty());

  // Moving the pointer back to the corner must leave the window exactly as it was before the
  // readout.
  user->moveTo(kWidth - 1, 0);
  EXPECT_TRUE(
      idleUntil([&] { return differencesFrom(background, true) == 0 && allKnobsShowTheEffect(); }));
}

}  // namespace

namespace {

// The user's choice of scale in the VST 2 build: the host is asked through
// audioMasterSizeWindow, effEditGetRect answers the new size once the host
// agreed, and the next editor opens at it.
TEST_F(EditorWindow, AChosenScaleResizesThroughTheHostAndOpensTheNextEditor) {
  // The settings are written to a temporary config home for this test.
  varnel::test::TemporaryConfigHome settings;
  const Window editorWindow = host->onlyChild();
  ASSERT_NE(editorWindow, 0u);
  struct Case {
    bool hostAgrees;
    int entry;
    int width, height;  // effEditGetRect afterwards
  };
  // Entry 2 is picked in both cases. When the host declines, the size stays at 580 by 521.
  for (const Case& c : {Case{false, 2, 580, 521}, Case{true, 2, 1160, 1042}}) {
    SCOPED_TRACE(c.hostAgrees);
    std::vector<std::pair<int, int>> asked;
    // Records each size request and answers with the case's choice.
    plugin->config().sizeWindow = [&](int width, int height) {
      asked.emplace_back(width, height);
      return c.hostAgrees;
    };
    // Picks entry `c.entry` from the editor's scale menu, idling between the steps.
    varnel::test::chooseScaleEntry(display, editorWindow, 1, c.entry, [this] { idleSome(); });
    // A single request of twice the base size, 580 * 2 by 521 * 2, is made in each case.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1160, 1042}}));
    ERect rect{};
    ASSERT_TRUE(plugin->editorRect(&rect));
    EXPECT_EQ(rect.right - rect.left, c.width);
    EXPECT_EQ(rect.bottom - rect.top, c.height);
    XWindowAttributes own{};
    ASSERT_TRUE(XGetWindowAttributes(display, editorWindow, &own));
    // The editor's own window has the size that effEditGetRect reports.
    EXPECT_EQ(own.width, c.width);
  }
  // The recording callback refers to this loop's locals, so it is removed once the loop is done.
  plugin->config().sizeWindow = nullptr;

  // The next editor, in another instance too, opens at the choice; a
  // damaged settings file is ignored.
  closeEditor();
  auto other = loadPlugin();
  ERect rect{};
  ASSERT_TRUE(other->editorRect(&rect));
  // A fresh instance reads the saved choice and reports the doubled width.
  EXPECT_EQ(rect.right, 1160);
  settings.writeEditorSettings("scale=\xff\xfe 2\n");
  ASSERT_TRUE(plugin->editorRect(&rect));
  // With the settings file damaged, the instance is back at the base width.
  EXPECT_EQ(rect.right, 580);
}

}  // namespace
