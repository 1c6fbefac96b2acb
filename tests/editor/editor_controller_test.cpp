// SPDX-License-Identifier: ISC
// The editor window driven through a test double of its controller, as an
// LV2 or CLAP adapter would drive it: no effect, no plug-in format, only
// Lattice2Editor in a real X server with XTest input.
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "editor/editor_controller.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/compare_buttons.h"
#include "editor/lattice2_editor.h"
#include "editor/program_header.h"
#include "editor/response_view.h"
#include "gui/cbitmap.h"
#include "gui/ccontext_menu.h"
#include "gui/ctext_field.h"
#include "gui/display_scale.h"
#include "params/lattice2_parameter_manager.h"
#include "resources/bitmap_ids.h"
#include "resources/panel_layout.h"
#include "tests/editor/editor_pixels.h"
#include "tests/editor/x_session.h"
#include "tests/support/saved_variable.h"

namespace {

using varnel::layout::kKnobCount;
using varnel::layout::kKnobHeight;
using varnel::layout::kKnobs;
using varnel::layout::kKnobWidth;
using varnel::test::expectedFrame;
using varnel::test::ParentWindow;
using varnel::test::Picture;
using varnel::test::SentInput;
using varnel::test::User;
using varnel::test::XSession;
namespace bitmaps = varnel::bitmaps;

constexpr int kWidth = bitmaps::kWindowWidth;
constexpr int kHeight = bitmaps::kWindowHeight;

struct ControllerCall {
  enum Kind { kBegin, kChange, kEnd, kToggleLearn, kSelectProgram, kLoadUserProgram } kind;
  int index;
  float value = 0;
  std::string name = {};
};

// Holds a value per parameter and writes down every request of the editor.
// Its texts are those of a host: name "Knob <index>", the value times 100
// right-aligned in eight places, unit "dB"; they follow `textValues`, which
// another thread may set as a host's automation would.
class RecordingController : public EditorController {
 public:
  RecordingController() {
    for (std::atomic<float>& value : textValues) value.store(0.0f);
    std::fill(std::begin(controllers), std::end(controllers), -1);
  }
  float parameterValue(int index) const override { return values[index]; }
  void beginGesture(int index) override { calls.push_back({ControllerCall::kBegin, index}); }
  void changeParameter(int index, float normalized) override {
    calls.push_back({ControllerCall::kChange, index, normalized});
    values[index] = normalized;
    textValues[index].store(normalized);
  }
  void endGesture(int index) override { calls.push_back({ControllerCall::kEnd, index}); }
  void toggleLearn(int index) override { calls.push_back({ControllerCall::kToggleLearn, index}); }
  ParameterTexts parameterTexts(int index) const override {
    if (std::this_thread::get_id() != uiThread) textsAskedElsewhere.store(true);
    ParameterTexts texts{};
    std::snprintf(texts.name, sizeof texts.name, "Knob %d", index);
    std::snprintf(texts.display, sizeof texts.display, "%8.1f", textValues[index].load() * 100);
    std::snprintf(texts.label, sizeof texts.label, "dB");
    return texts;
  }
  int midiController(int index) const override { return controllers[index]; }
  int programCount() const override { return static_cast<int>(programs.size()); }
  int currentProgram() const override { return programs.empty() ? -1 : program; }
  std::string programName(int index) const override { return programs.at(index); }
  void selectProgram(int index) override {
    calls.push_back({ControllerCall::kSelectProgram, index});
    program = index;
  }
  std::vector<std::string> userPrograms() const override { return users; }
  bool loadUserProgram(const std::string& name) override {
    calls.push_back({ControllerCall::kLoadUserProgram, -1, 0.0f, name});
    return true;
  }
  float sampleRate() const override {
    ++rateAsked;
    return rate;
  }

  // What the readout of `index` should say first: name, then value and unit.
  std::vector<std::string> expectedReadout(int index) const {
    char value[32];
    std::snprintf(value, sizeof value, "%.1f dB", textValues[index].load() * 100);
    return {"Knob " + std::to_string(index), value};
  }

  int count(ControllerCall::Kind kind) const {
    int n = 0;
    for (const ControllerCall& call : calls) n += call.kind == kind;
    return n;
  }

  float values[kKnobCount] = {};
  std::atomic<float> textValues[kKnobCount];
  int controllers[kKnobCount];
  std::vector<std::string> programs;  // none: the format offers no programs
  int program = 0;
  std::vector<std::string> users;
  std::vector<ControllerCall> calls;
  float rate = 44100.0f;
  mutable int rateAsked = 0;  // the editor asks only while its window is open
  std::thread::id uiThread = std::this_thread::get_id();
  mutable std::atomic<bool> textsAskedElsewhere{false};
};

TEST(EditorBitmaps, TheEditorGivesTheKitEveryBitmapByResourceId) {
  RecordingController controller;
  Lattice2Editor editor(controller);  // registers Varnel's pictures with the kit
  EXPECT_EQ(editor.width(), 580);
  EXPECT_EQ(editor.height(), 521);
  struct Expected {
    long first, last;
    int width, height;
  };
  for (const Expected& e : {Expected{10000, 10000, 580, 521}, Expected{10001, 10017, 55, 1782},
                            Expected{10018, 10018, 580, 521}}) {
    for (long id = e.first; id <= e.last; ++id) {
      CBitmap* bitmap = new CBitmap(id);
      EXPECT_TRUE(bitmap->isLoaded()) << id;
      EXPECT_EQ(bitmap->getWidth(), e.width) << id;
      EXPECT_EQ(bitmap->getHeight(), e.height) << id;
      bitmap->forget();
    }
  }
  CBitmap* missing = new CBitmap(10019);
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(missing->getWidth(), 0);
  missing->forget();
}

TEST(EditorWithoutDisplay, OpensAndClosesWithoutAWindow) {
  RecordingController controller;
  Lattice2Editor editor(controller);
  EXPECT_TRUE(editor.open(nullptr));
  EXPECT_TRUE(editor.isOpen());
  EXPECT_EQ(editor.nativeWindow(), 0u);
  editor.parameterChanged(3, 0.5f);
  editor.parameterChanged(kKnobCount, 0.5f);  // not a parameter: ignored
  editor.parameterChanged(-1, 0.5f);
  editor.highlightControl(40, true);
  editor.idle();
  editor.close();
  EXPECT_FALSE(editor.isOpen());
  editor.close();
  EXPECT_TRUE(controller.calls.empty());
}

class EditorWithTestController : public ::testing::Test {
 protected:
  // Device pixels per logical pixel the window is opened with.
  virtual int windowScale() const { return 1; }

  void SetUp() override {
    session = XSession::get();
    if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
    ASSERT_TRUE(session) << XSession::failure();
    display = session->display();
    scale = windowScale();
    host = std::make_unique<ParentWindow>(display, kWidth * scale, kHeight * scale);
    user = std::make_unique<User>(display, host->id());
    user->moveTo(kWidth * scale - 1, 0);  // away from every knob
    for (int i = 0; i < kKnobCount; ++i) {
      controller.values[i] = static_cast<float>(i + 8) / 32.0f;
      controller.textValues[i].store(controller.values[i]);
    }
    editor = std::make_unique<Lattice2Editor>(controller);
    editor->setScale(scale);
    ASSERT_TRUE(editor->open(host->handle()));
    ASSERT_TRUE(idleUntil([&] { return allKnobsShow(controller.values); }))
        << "the window never showed";
  }

  // Runs the editor's idle until `condition` holds (or five seconds pass).
  bool idleUntil(const std::function<bool()>& condition) {
    return varnel::test::idleUntil(
        display,
        [this] {
          if (editor) editor->idle();
        },
        condition);
  }

  void idleSome() {
    idleUntil([n = 0]() mutable { return ++n == 5; });
  }

  static std::pair<int, int> centre(int knob) {
    return {kKnobs[knob].left + kKnobWidth / 2, kKnobs[knob].top + kKnobHeight / 2};
  }

  int drawnFrame(int knob) const {
    return varnel::test::drawnFrame(display, host->id(), knob, scale);
  }
  // The pointer to logical (x, y) of the window.
  void pointAt(int x, int y) { user->moveTo(x * scale, y * scale); }
  void pointAt(std::pair<int, int> where) { pointAt(where.first, where.second); }
  bool readoutShows(const std::vector<std::string>& lines) const {
    return editor->readoutLines() == lines;
  }

  bool allKnobsShow(const float (&values)[kKnobCount]) const {
    for (int i = 0; i < kKnobCount; ++i)
      if (drawnFrame(i) != expectedFrame(values[i])) return false;
    return true;
  }

  // Presses the left button on `knob` and drags down until the controller
  // has seen a change; the button stays held.
  void pressAndDrag(int knob) {
    const auto [x, y] = centre(knob);
    user->moveTo(x, y);
    user->press(1);
    user->moveTo(x, y + 20);
    ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kChange) > 0; }));
  }

  XSession* session = nullptr;
  Display* display = nullptr;
  int scale = 1;
  std::unique_ptr<ParentWindow> host;
  std::unique_ptr<User> user;
  RecordingController controller;
  std::unique_ptr<Lattice2Editor> editor;
};

TEST_F(EditorWithTestController, ShowsTheControllersValuesInAChildOfTheHostsWindow) {
  EXPECT_EQ(varnel::test::differencesFrom(display, host->id(), Picture(bitmaps::kBackground), true),
            0);
  const Window own = editor->nativeWindow();
  ASSERT_NE(own, 0u);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(XQueryTree(display, own, &root, &parent, &children, &count));
  if (children) XFree(children);
  EXPECT_EQ(parent, host->id());

  editor->close();
  EXPECT_EQ(editor->nativeWindow(), 0u);
  XSync(display, False);
  EXPECT_EQ(host->childCount(), 0);
  EXPECT_TRUE(controller.calls.empty()) << "opening and closing asks nothing of the plug-in";
}

TEST_F(EditorWithTestController, ADragIsOneGestureOfChangesAndCloseAddsNothing) {
  constexpr int kKnob = 5;
  const float start = controller.values[kKnob];
  const auto [x, y] = centre(kKnob);
  user->moveTo(x, y);
  user->press(1);
  for (int moved = 10; moved <= 40; moved += 10) user->moveTo(x, y + moved);
  user->release(1);
  ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kEnd) == 1; }));

  const std::vector<ControllerCall> calls = controller.calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().kind, ControllerCall::kBegin);
  EXPECT_EQ(calls.back().kind, ControllerCall::kEnd);
  float previous = start;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].index, kKnob);
    if (i == 0 || i + 1 == calls.size()) continue;
    EXPECT_EQ(calls[i].kind, ControllerCall::kChange);
    EXPECT_LT(calls[i].value, previous);
    previous = calls[i].value;
  }
  EXPECT_NEAR(previous, start - 0.2f, 1e-4f);
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(previous); }));

  editor->close();
  EXPECT_EQ(controller.calls.size(), calls.size());
}

// Hosts echo each value back a little late, and may do so while the knob
// is still moving: the drag must count from where the knob is, not from
// an echo, and once the gesture ends the knob shows the latest value the
// plug-in handed over.
TEST_F(EditorWithTestController, ADragIgnoresEchoesOfEarlierValuesUntilItEnds) {
  constexpr int kKnob = 7;
  const float start = controller.values[kKnob];
  const auto [x, y] = centre(kKnob);
  user->moveTo(x, y);
  user->press(1);
  float previous = start, handedOver = start;  // the host is always one move behind
  for (int moved = 1; moved <= 60; ++moved) {
    user->moveTo(x, y + moved);
    const size_t before = controller.calls.size();
    ASSERT_TRUE(idleUntil([&] { return controller.calls.size() > before; })) << moved;
    handedOver = previous;
    editor->parameterChanged(kKnob, handedOver);
    previous = controller.values[kKnob];
    idleSome();
  }
  user->release(1);
  ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kEnd) == 1; }));
  const float landed = controller.values[kKnob];
  EXPECT_NEAR(landed, start - 60 / 200.0f, 1e-4f) << "one 200th of the range per pixel";
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(handedOver); }))
      << "after the gesture the knob shows the last value handed over";
  editor->parameterChanged(kKnob, landed);
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(landed); }));
}

TEST_F(EditorWithTestController, ControlShiftClickAsksForLearnAndTheOutlineFollowsTheEditor) {
  const auto [x, y] = centre(3);
  user->moveTo(x, y);
  user->holdKey(XK_Control_L);
  user->holdKey(XK_Shift_L);
  user->click(3);
  user->releaseKey(XK_Shift_L);
  user->releaseKey(XK_Control_L);
  ASSERT_TRUE(idleUntil([&] { return !controller.calls.empty(); }));
  idleSome();
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0].kind, ControllerCall::kToggleLearn);
  EXPECT_EQ(controller.calls[0].index, 3);

  editor->highlightControl(3, true);
  EXPECT_TRUE(idleUntil(
      [&] { return varnel::test::outlinedKnobs(display, host->id()) == std::vector<int>{3}; }));
  editor->highlightControl(8, false);
  EXPECT_TRUE(idleUntil([&] { return varnel::test::outlinedKnobs(display, host->id()).empty(); }));
}

TEST_F(EditorWithTestController, NotificationsFromAnotherThreadMoveTheKnobsSilently) {
  float target[kKnobCount];
  for (int i = 0; i < kKnobCount; ++i) target[i] = static_cast<float>(32 - i) / 32.0f;
  std::atomic<bool> stop{false};
  std::thread other([&] {
    for (int step = 0; !stop.load(); ++step)
      editor->parameterChanged(step % kKnobCount, static_cast<float>(step % 33) / 32.0f);
    for (int i = 0; i < kKnobCount; ++i) editor->parameterChanged(i, target[i]);
  });
  idleSome();
  stop.store(true);
  other.join();
  EXPECT_TRUE(idleUntil([&] { return allKnobsShow(target); }));
  EXPECT_TRUE(controller.calls.empty());
}

// What ends the window while the user still holds a knob.
struct InterruptionCase {
  const char* name;
  std::function<void(std::unique_ptr<Lattice2Editor>& editor, ParentWindow& host)> interrupt;
};

void PrintTo(const InterruptionCase& c, std::ostream* out) { *out << c.name; }

class GestureInterrupted : public EditorWithTestController,
                           public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(GestureInterrupted, EndsTheGestureOnceForItsParameter) {
  constexpr int kKnob = 6;
  pressAndDrag(kKnob);
  GetParam().interrupt(editor, *host);
  user->release(1);
  if (editor) {
    idleSome();
    editor->close();  // a second close ends nothing more
  }

  EXPECT_EQ(controller.count(ControllerCall::kBegin), 1);
  EXPECT_EQ(controller.count(ControllerCall::kEnd), 1);
  ASSERT_FALSE(controller.calls.empty());
  EXPECT_EQ(controller.calls.back().kind, ControllerCall::kEnd);
  for (const ControllerCall& call : controller.calls) EXPECT_EQ(call.index, kKnob);
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, GestureInterrupted,
    ::testing::Values(InterruptionCase{"Close", [](auto& e, ParentWindow&) { e->close(); }},
                      InterruptionCase{"Destruction", [](auto& e, ParentWindow&) { e.reset(); }},
                      InterruptionCase{"OpenAgainWithoutClose",
                                       [](auto& e, ParentWindow& host) { e->open(host.handle()); }},
                      InterruptionCase{"HostDestroysItsWindowThenCloses",
                                       [](auto& e, ParentWindow& host) {
                                         host.destroy();
                                         for (int i = 0; i < 5; ++i) e->idle();
                                         e->close();
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

CRect knobRect(int knob) {
  return CRect(kKnobs[knob].left, kKnobs[knob].top, kKnobs[knob].left + kKnobWidth,
               kKnobs[knob].top + kKnobHeight);
}

using ValueReadout = EditorWithTestController;

TEST_F(ValueReadout, FollowsADragWithTheHostsTextsAndGoesWhenItEndsAwayFromTheKnob) {
  constexpr int kKnob = 5;
  const auto [x, y] = centre(kKnob);
  pointAt(x, y);
  ASSERT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(kKnob)); }))
      << "resting on the knob shows its readout";

  user->press(1);
  pointAt(x, y + 20);
  ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kChange) > 0; }));
  const float afterFirstMove = controller.values[kKnob];
  EXPECT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(kKnob)); }));
  // Far from the knob, the drag goes on and the readout stays with it.
  pointAt(kWidth - 1, y + 40);
  ASSERT_TRUE(idleUntil([&] { return controller.values[kKnob] < afterFirstMove; }));
  EXPECT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(kKnob)); }));
  EXPECT_EQ(editor->readoutLines()[1],
            controller.expectedReadout(kKnob)[1]);  // value and unit, spaces trimmed
  EXPECT_FALSE(editor->readoutRect().rectOverlap(knobRect(kKnob)));

  user->release(1);
  ASSERT_TRUE(idleUntil([&] { return editor->readoutLines().empty(); }));
  EXPECT_TRUE(editor->readoutRect().isEmpty());
  // Nothing of it is left on the screen.
  EXPECT_TRUE(idleUntil([&] {
    return varnel::test::differencesFrom(display, host->id(), Picture(bitmaps::kBackground),
                                         true) == 0 &&
           allKnobsShow(controller.values);
  }));
  EXPECT_FALSE(controller.textsAskedElsewhere.load());
}

TEST_F(ValueReadout, ShowsEachWheelNotchAndGoesWhenThePointerLeavesTheWindow) {
  constexpr int kKnob = 8;
  pointAt(centre(kKnob));
  user->wheel(2);
  ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kChange) == 2; }));
  EXPECT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(kKnob)); }));
  EXPECT_NEAR(controller.values[kKnob], 18.0f / 32.0f, 1e-6f);  // two notches up from 16 / 32

  // Out of the window altogether (a crossing, not a move inside it).
  user->moveTo(kWidth * scale + 20, 10);
  EXPECT_TRUE(idleUntil([&] { return editor->readoutLines().empty(); }));
}

TEST_F(ValueReadout, AValueSetByAnotherThreadReachesTheShownReadout) {
  constexpr int kKnob = 2;
  pointAt(centre(kKnob));
  ASSERT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(kKnob)); }));
  std::thread automation([&] {
    controller.textValues[kKnob].store(0.25f);
    editor->parameterChanged(kKnob, 0.25f);
  });
  automation.join();
  EXPECT_TRUE(idleUntil([&] {
    return readoutShows({"Knob 2", "25.0 dB"}) && drawnFrame(kKnob) == expectedFrame(0.25f);
  }));
  EXPECT_FALSE(controller.textsAskedElsewhere.load());
}

TEST_F(ValueReadout, NamesTheBoundControllerAndSaysWhenALearnIsWaiting) {
  constexpr int kKnob = 4;
  controller.controllers[kKnob] = 74;
  pointAt(centre(kKnob));
  std::vector<std::string> bound = controller.expectedReadout(kKnob);
  bound.push_back("CC 74");
  EXPECT_TRUE(idleUntil([&] { return readoutShows(bound); }));

  editor->highlightControl(kKnob, true);
  std::vector<std::string> waiting = controller.expectedReadout(kKnob);
  waiting.push_back("Waiting for a controller");
  EXPECT_TRUE(idleUntil([&] { return readoutShows(waiting); }));
  editor->highlightControl(kKnob, false);
  EXPECT_TRUE(idleUntil([&] { return readoutShows(bound); }));
}

TEST_F(ValueReadout, EveryKnobsReadoutStaysInTheWindowAndCoversNoKnob) {
  for (int knob = 0; knob < kKnobCount; ++knob) {
    controller.controllers[knob] = 127;  // the tallest readout: three lines
    pointAt(centre(knob));
    ASSERT_TRUE(idleUntil([&] {
      return !editor->readoutLines().empty() &&
             editor->readoutLines()[0] == "Knob " + std::to_string(knob);
    })) << knob;
    const CRect shown = editor->readoutRect();
    EXPECT_EQ(shown.intersection(CRect(0, 0, kWidth, kHeight)), shown) << knob;
    for (int other = 0; other < kKnobCount; ++other)
      EXPECT_FALSE(shown.rectOverlap(knobRect(other))) << knob << " covers " << other;
    EXPECT_EQ(drawnFrame(knob), expectedFrame(controller.values[knob])) << knob;
  }
}

TEST_F(ValueReadout, TheInformationPageHidesIt) {
  pointAt(centre(16));
  ASSERT_TRUE(idleUntil([&] { return !editor->readoutLines().empty(); }));
  pointAt((varnel::layout::kInformationLeft + varnel::layout::kInformationRight) / 2,
          (varnel::layout::kInformationTop + varnel::layout::kInformationBottom) / 2);
  user->click(1);
  pointAt(centre(16));  // on the page now, over where the knob was
  idleSome();
  EXPECT_TRUE(idleUntil([&] {
    return editor->readoutLines().empty() &&
           varnel::test::differencesFrom(display, host->id(), Picture(bitmaps::kInformation),
                                         false) == 0;
  }));
}

// Double clicks, sent to the editor's own window with chosen server times.
class DoubleClick : public EditorWithTestController {
 protected:
  SentInput input() const { return SentInput(display, editor->nativeWindow()); }
  static float plainOf(int index, float normalized) {
    return Lattice2ParameterManager::shared().normalizedToPlain(index, normalized);
  }
};

TEST_F(DoubleClick, SetsTheParametersDefaultAsOneGestureShownByKnobAndReadout) {
  const struct {
    int knob;
    float plain;  // the parameter's default in its own units
  } cases[] = {{varnel::kLowPassGain, 0.0f},
               {varnel::kFirstBandGain + 5, 0.0f},
               {varnel::kBandwidth, 0.6f},
               {varnel::kWetLevel, 0.0f},
               {varnel::kDryLevel, -80.0f}};
  unsigned long time = 1000;
  for (const auto& c : cases) {
    const auto [x, y] = centre(c.knob);
    controller.calls.clear();
    input().click(x, y, time);
    input().click(x + 2, y - 1, time + 250);
    time += 5000;
    ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kEnd) == 2; })) << c.knob;
    idleSome();
    // The first click is a drag that never moved.
    const std::vector<ControllerCall> calls = controller.calls;
    ASSERT_EQ(calls.size(), 5u) << c.knob;
    const ControllerCall::Kind kinds[] = {ControllerCall::kBegin, ControllerCall::kEnd,
                                          ControllerCall::kBegin, ControllerCall::kChange,
                                          ControllerCall::kEnd};
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].kind, kinds[i]) << c.knob << " " << i;
      EXPECT_EQ(calls[i].index, c.knob) << c.knob << " " << i;
    }
    // Within the precision of the decibel curve table.
    EXPECT_NEAR(plainOf(c.knob, calls[3].value), c.plain, 0.01f) << c.knob;
    EXPECT_TRUE(idleUntil([&] { return drawnFrame(c.knob) == expectedFrame(calls[3].value); }))
        << c.knob;
    EXPECT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(c.knob)); }))
        << "the readout of the knob under the pointer shows the new value: " << c.knob;
  }
}

TEST_F(DoubleClick, TheSecondPressDragsNothing) {
  constexpr int kKnob = varnel::kBandwidth;
  const auto [x, y] = centre(kKnob);
  input().click(x, y, 1000);
  input().press(x, y, 1200);
  for (int moved = 10; moved <= 40; moved += 10) input().dragTo(x, y - moved, 1200 + moved);
  input().release(x, y - 40, 1300);
  ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kEnd) == 2; }));
  idleSome();
  EXPECT_EQ(controller.count(ControllerCall::kChange), 1);
  EXPECT_NEAR(plainOf(kKnob, controller.values[kKnob]), 0.6f, 1e-4f);
}

TEST_F(DoubleClick, WithControlAndShiftTogglesTheLearnTwiceAndResetsNothing) {
  constexpr int kKnob = 3;
  const auto [x, y] = centre(kKnob);
  input().click(x, y, 1000, ControlMask | ShiftMask);
  input().click(x, y, 1200, ControlMask | ShiftMask);
  ASSERT_TRUE(idleUntil([&] { return controller.calls.size() == 2; }));
  idleSome();
  ASSERT_EQ(controller.calls.size(), 2u);
  for (const ControllerCall& call : controller.calls) {
    EXPECT_EQ(call.kind, ControllerCall::kToggleLearn);
    EXPECT_EQ(call.index, kKnob);
  }
}

// A knob's own menu: a right press or Control+click opens it at the knob;
// its entries set the default as one gesture and learn or forget the
// knob's controller. Control+Shift+click still learns at once.
class KnobMenu : public DoubleClick {
 protected:
  // Opens knob `knob`'s menu with `button` and `state`, then presses entry
  // `entry`'s row.
  void choose(int knob, int entry, unsigned button = Button3, unsigned state = 0) {
    const auto [x, y] = centre(knob);
    input().click(x, y, time, state, button);
    time += 1000;
    ASSERT_TRUE(idleUntil([&] { return editor->knobMenuOpen() != nullptr; })) << knob;
    const CRect row = editor->knobMenuOpen()->entryRect(entry);
    input().click((row.left + row.right) / 2, (row.top + row.bottom) / 2, time);
    time += 1000;
    ASSERT_TRUE(idleUntil([&] { return editor->knobMenuOpen() == nullptr; }));
    idleSome();
  }
  unsigned long time = 1000;
};

TEST_F(KnobMenu, OpensOnARightPressOrControlClickWithTheKnobsEntries) {
  const struct { unsigned button, state; } ways[] = {{Button3, 0}, {Button1, ControlMask}};
  controller.controllers[7] = 21;
  for (const auto& way : ways) {
    for (int knob : {3, 7}) {
      const auto [x, y] = centre(knob);
      input().click(x, y, time, way.state, way.button);
      time += 1000;
      ASSERT_TRUE(idleUntil([&] { return editor->knobMenuOpen() != nullptr; })) << knob;
      const CContextMenu& menu = *editor->knobMenuOpen();
      const std::string name = varnel::kParameters[knob].longName;
      EXPECT_NE(menu.getHeading().find(name.substr(name.find_first_not_of(' '))), std::string::npos)
          << menu.getHeading();
      const std::vector<std::string> expected = {
          "Type a value\u2026", "Default: 0.0 dB",
          knob == 7 ? "Forget controller CC 21" : "Learn MIDI controller"};
      EXPECT_EQ(menu.getEntries(), expected);
      // Beside the menu: closed, nothing chosen, no gesture.
      input().click(300, 20, time);
      time += 1000;
      ASSERT_TRUE(idleUntil([&] { return editor->knobMenuOpen() == nullptr; }));
    }
  }
  idleSome();
  EXPECT_TRUE(controller.calls.empty());
  EXPECT_EQ(editor->scaleMenu(), nullptr) << "the panel's menu opened over a knob";
}

TEST_F(KnobMenu, TheDefaultIsOneGestureAndLearningTogglesAsControlShiftClickDoes) {
  constexpr int kKnob = 5;
  choose(kKnob, 1);
  ASSERT_EQ(controller.calls.size(), 3u);
  EXPECT_EQ(controller.calls[0].kind, ControllerCall::kBegin);
  EXPECT_EQ(controller.calls[1].kind, ControllerCall::kChange);
  EXPECT_EQ(plainOf(kKnob, controller.calls[1].value), 0.0f);
  EXPECT_EQ(controller.calls[2].kind, ControllerCall::kEnd);
  EXPECT_TRUE(
      idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(controller.values[kKnob]); }));

  // Unbound: one toggle starts learning. Bound: forgetting is the toggle
  // that starts learning and the one that stops it, which removes the binding.
  controller.calls.clear();
  choose(kKnob, 2, Button1, ControlMask);
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0].kind, ControllerCall::kToggleLearn);
  controller.calls.clear();
  controller.controllers[kKnob] = 30;
  choose(kKnob, 2);
  EXPECT_EQ(controller.count(ControllerCall::kToggleLearn), 2);
  EXPECT_EQ(controller.calls.size(), 2u);
}

// Typing a value: the knob menu's first entry opens a field holding the
// host's text; real key presses (XTEST) reach it once it took the input
// focus; Return commits what the parameter layer reads as one gesture; a
// text that is no value stays with a note and changes nothing; Escape and a
// press elsewhere cancel; the focus goes back when the field closes.
class ValueField : public KnobMenu {
 protected:
  void type(const std::string& keys) {
    for (char c : keys) {
      const unsigned long keysym = c == '-'   ? XK_minus
                                   : c == '.' ? XK_period
                                   : c == ' ' ? XK_space
                                              : static_cast<unsigned long>(c);
      user->holdKey(keysym);
      user->releaseKey(keysym);
    }
    idleSome();
  }
  void press(unsigned long keysym) {
    user->holdKey(keysym);
    user->releaseKey(keysym);
    idleSome();
  }
  Window focused() const {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    return window;
  }
};

TEST_F(ValueField, ReturnCommitsATypedValueAsOneGesture) {
  constexpr int kKnob = 7;  // 1 kHz
  const Window before = focused();
  choose(kKnob, 0);
  const CTextField* field = editor->valueField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), controller.expectedReadout(kKnob)[1]);
  EXPECT_TRUE(field->hasSelection());
  EXPECT_TRUE(idleUntil([&] { return focused() == editor->nativeWindow(); }));
  controller.calls.clear();

  type("-12");
  EXPECT_TRUE(controller.calls.empty()) << "a value before Return";
  press(XK_Return);
  ASSERT_TRUE(idleUntil([&] { return editor->valueField() == nullptr; }));
  ASSERT_EQ(controller.calls.size(), 3u);
  EXPECT_EQ(controller.calls[0].kind, ControllerCall::kBegin);
  EXPECT_EQ(controller.calls[1].kind, ControllerCall::kChange);
  EXPECT_EQ(controller.calls[2].kind, ControllerCall::kEnd);
  float expected = 0;
  ASSERT_TRUE(Lattice2ParameterManager::shared().normalizedOfTyped(kKnob, "-12", &expected));
  EXPECT_EQ(controller.calls[1].value, expected);
  EXPECT_TRUE(idleUntil([&] { return focused() == before; })) << "the focus was not given back";
}

// The readout stays while the pointer moves on to it from its knob, and a
// double click there opens the field for that knob.
TEST_F(ValueField, ADoubleClickOnTheReadoutOpensTheField) {
  constexpr int kKnob = 9;
  pointAt(centre(kKnob));
  ASSERT_TRUE(idleUntil([&] { return !editor->readoutLines().empty(); }));
  const CRect place = editor->readoutRect();
  const int x = (place.left + place.right) / 2;
  for (int y = centre(kKnob).second; y <= (place.top + place.bottom) / 2; ++y) {
    pointAt(x, y);  // down from the knob, over the gap, on to the readout
    editor->idle();
  }
  idleSome();
  ASSERT_EQ(editor->readoutLines(), controller.expectedReadout(kKnob)) << "the readout went";
  const int y = (place.top + place.bottom) / 2;
  input().click(x, y, time);
  input().click(x, y, time + 200);
  time += 1000;
  ASSERT_TRUE(idleUntil([&] { return editor->valueField() != nullptr; }));
  EXPECT_EQ(editor->valueField()->text(), controller.expectedReadout(kKnob)[1]);
  press(XK_Escape);
  EXPECT_TRUE(idleUntil([&] { return editor->valueField() == nullptr; }));
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(ValueField, WhatIsNoValueChangesNothingAndEscapeOrAPressElsewhereCancels) {
  constexpr int kKnob = 2;
  choose(kKnob, 0);
  controller.calls.clear();
  type("abc");
  press(XK_Return);
  ASSERT_NE(editor->valueField(), nullptr);
  EXPECT_EQ(editor->valueField()->message(), "Not a value");
  press(XK_Escape);
  EXPECT_TRUE(idleUntil([&] { return editor->valueField() == nullptr; }));

  choose(kKnob, 0);
  type("-3");
  input().click(300, 20, time);
  time += 1000;
  EXPECT_TRUE(idleUntil([&] { return editor->valueField() == nullptr; }));
  idleSome();
  EXPECT_TRUE(controller.calls.empty());
}

// The footer's A/B compare: B starts as a copy of A; switching sends each
// value that differs as one gesture; A->B copies A into B (at once when B
// is shown); a program change starts afresh.
class Compare : public KnobMenu {
 protected:
  void press(CompareButtons::Button button) {
    const CRect r = editor->compareButtons()->buttonRect(button);
    input().click((r.left + r.right) / 2, (r.top + r.bottom) / 2, time);
    time += 1000;
    idleSome();
  }
  // The gestures since the last look, as (index, value) of each change,
  // each bracketed by its begin and end.
  std::vector<std::pair<int, float>> gestures() {
    std::vector<std::pair<int, float>> changes;
    const auto& calls = controller.calls;
    for (size_t i = 0; i + 2 < calls.size(); i += 3) {
      EXPECT_EQ(calls[i].kind, ControllerCall::kBegin);
      EXPECT_EQ(calls[i + 1].kind, ControllerCall::kChange);
      EXPECT_EQ(calls[i + 2].kind, ControllerCall::kEnd);
      EXPECT_TRUE(calls[i].index == calls[i + 1].index && calls[i + 1].index == calls[i + 2].index);
      changes.push_back({calls[i + 1].index, calls[i + 1].value});
    }
    EXPECT_EQ(calls.size() % 3, 0u);
    controller.calls.clear();
    return changes;
  }
};

TEST_F(Compare, SwitchesBetweenTwoSetsOneGesturePerChangedValue) {
  constexpr int kKnob = 3;
  const float inA = controller.values[kKnob];
  EXPECT_EQ(editor->compareButtons()->active(), CompareButtons::kA);
  press(CompareButtons::kB);
  EXPECT_EQ(editor->compareButtons()->active(), CompareButtons::kB);
  EXPECT_TRUE(gestures().empty()) << "B starts as a copy of A";

  choose(kKnob, 1);  // B: the knob to its default
  const float inB = controller.values[kKnob];
  ASSERT_NE(inA, inB);
  controller.calls.clear();

  press(CompareButtons::kA);
  EXPECT_EQ(gestures(), (std::vector<std::pair<int, float>>{{kKnob, inA}}));
  press(CompareButtons::kA);
  EXPECT_TRUE(gestures().empty()) << "the shown set pressed again";
  press(CompareButtons::kB);
  EXPECT_EQ(gestures(), (std::vector<std::pair<int, float>>{{kKnob, inB}}));

  // A into B while B is shown: B's knobs take A's values at once.
  press(CompareButtons::kCopy);
  EXPECT_EQ(gestures(), (std::vector<std::pair<int, float>>{{kKnob, inA}}));
  press(CompareButtons::kA);
  EXPECT_TRUE(gestures().empty()) << "B was a copy of A";
  EXPECT_TRUE(idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(inA); }));
}

TEST_F(Compare, AProgramChangeStartsAfresh) {
  controller.programs.assign(12, "Program");
  controller.program = 2;
  idleSome();
  constexpr int kKnob = 4;
  press(CompareButtons::kB);
  choose(kKnob, 1);
  controller.calls.clear();

  controller.program = 5;  // the host changed the program
  idleSome();
  EXPECT_EQ(editor->compareButtons()->active(), CompareButtons::kA);
  press(CompareButtons::kB);
  EXPECT_TRUE(gestures().empty()) << "B of the old program came back";
}

// The header shows the current program; a press opens the menu of the
// programs and the user's saved ones, and a choice goes to the controller.
TEST_F(KnobMenu, TheHeaderNamesTheProgramAndItsMenuChoosesOne) {
  EXPECT_TRUE(editor->programHeader()->name().empty()) << "a format without programs";
  EXPECT_TRUE(editor->programHeader()->getViewSize().isEmpty());

  controller.programs = {"Banked", "Mids Scoop", "Twin Peaks"};
  controller.program = 1;
  controller.users = {"Thin Mids", "Air"};
  ASSERT_TRUE(idleUntil([&] { return editor->programHeader()->name() == "Mids Scoop"; }));

  const struct {
    int entry;
    ControllerCall expected;
  } cases[] = {{2, {ControllerCall::kSelectProgram, 2}},
               {3, {ControllerCall::kLoadUserProgram, -1, 0.0f, "Thin Mids"}},
               {0, {ControllerCall::kSelectProgram, 0}}};
  for (const auto& c : cases) {
    const CRect place = editor->programHeader()->getViewSize();
    input().click((place.left + place.right) / 2, (place.top + place.bottom) / 2, time);
    time += 1000;
    ASSERT_TRUE(idleUntil([&] { return editor->programMenuOpen() != nullptr; }));
    const CContextMenu& menu = *editor->programMenuOpen();
    EXPECT_EQ(menu.getEntries(),
              (std::vector<std::string>{"Banked", "Mids Scoop", "Twin Peaks", "\u2605 Thin Mids",
                                        "\u2605 Air", "Save as\u2026", "Rename\u2026"}));
    EXPECT_EQ(menu.getChecked(), controller.program);
    const CRect row = menu.entryRect(c.entry);
    controller.calls.clear();
    input().click((row.left + row.right) / 2, (row.top + row.bottom) / 2, time);
    time += 1000;
    ASSERT_TRUE(idleUntil([&] { return editor->programMenuOpen() == nullptr; }));
    ASSERT_EQ(controller.calls.size(), 1u) << c.entry;
    EXPECT_EQ(controller.calls[0].kind, c.expected.kind);
    EXPECT_EQ(controller.calls[0].index, c.expected.index);
    EXPECT_EQ(controller.calls[0].name, c.expected.name);
  }
  EXPECT_TRUE(idleUntil([&] { return editor->programHeader()->name() == "Banked"; }));
}

// The same window at twice the density: sizes and positions in device
// pixels double, the pictures are those drawn for it, and a drag moves a
// knob by its length in logical pixels.
// The response view follows the values the knobs show, whatever set them,
// at the next idle and only then; while the window is closed nothing is
// computed and the rate is not even asked for.
class Response : public EditorWithTestController {
 protected:
  const ResponseView& view() const { return *editor->responseView(); }
  // The curve's level at the point nearest `hz`.
  double levelAt(double hz) const {
    const auto& curve = view().curve();
    const auto nearest = std::min_element(curve.begin(), curve.end(), [&](auto& a, auto& b) {
      return std::fabs(std::log(a.hz / hz)) < std::fabs(std::log(b.hz / hz));
    });
    return nearest == curve.end() ? 0.0 : nearest->db;
  }
  // The device row where the curve crosses the column of `hz`: the
  // brightest pixel of that column inside the view.
  int drawnRowAt(double hz) const {
    using namespace varnel::layout;
    const int x = static_cast<int>(std::lround(view().xOf(hz) * scale));
    const varnel::test::Capture column(display, host->id(), x, kResponseTop * scale, 1,
                                       (kResponseBottom - kResponseTop) * scale);
    int best = 0, row = -1;
    for (int y = 0; y < column.height(); ++y) {
      const varnel::test::Rgb p = column.at(0, y);
      const int brightness = p.red + p.green + p.blue;
      if (brightness > best) best = brightness, row = y;
    }
    return row + kResponseTop * scale;
  }
  // The footer as the window shows it, every device pixel.
  std::vector<varnel::test::Rgb> footerPixels() const {
    using namespace varnel::layout;
    const varnel::test::Capture footer(
        display, host->id(), kResponseLeft * scale, kResponseTop * scale,
        (kResponseRight - kResponseLeft) * scale, (kResponseBottom - kResponseTop) * scale);
    std::vector<varnel::test::Rgb> pixels;
    for (int y = 0; y < footer.height(); ++y)
      for (int x = 0; x < footer.width(); ++x) pixels.push_back(footer.at(x, y));
    return pixels;
  }
  // Resting on a band's knob fills that band in the footer; moving on to
  // an empty part of the panel leaves the footer as it was before.
  void expectNoBandLeftBehind() {
    idleSome();
    const std::vector<varnel::test::Rgb> before = footerPixels();
    pointAt(centre(4));
    ASSERT_TRUE(idleUntil([&] { return footerPixels() != before; })) << "no band shown";
    pointAt(kWidth - 1, 0);
    EXPECT_TRUE(idleUntil([&] { return footerPixels() == before; })) << "the band stayed";
  }
  // At a few frequencies, the curve crosses the column where its level says.
  void expectTheCurveWhereItsLevelsAre() {
    idleSome();
    for (double hz : {100.0, 1000.0, 5000.0}) {
      const double y =
          view().yOf(std::clamp(levelAt(hz), ResponseView::kBottomDb, ResponseView::kTopDb)) *
          scale;
      EXPECT_NEAR(drawnRowAt(hz), y, 1.5 * scale) << hz << " Hz";
    }
  }
};

TEST_F(Response, FollowsAChangeFromAnyThreadAtTheNextIdleAndOnlyThen) {
  ASSERT_NE(editor->responseView(), nullptr);
  idleSome();
  const int computed = editor->responseComputations();
  EXPECT_GE(computed, 1);
  idleSome();
  EXPECT_EQ(editor->responseComputations(), computed) << "nothing changed, nothing computed";

  // As automation or a MIDI controller arrives: the 700 Hz band down.
  const double before = levelAt(700.0);
  std::thread([&] { editor->parameterChanged(6, 0.0f); }).join();
  editor->idle();
  EXPECT_EQ(editor->responseComputations(), computed + 1);
  EXPECT_LT(levelAt(700.0), before - 1.0);

  // A new rate moves the curve's end to the new Nyquist frequency.
  controller.rate = 22050.0f;
  editor->idle();
  EXPECT_EQ(editor->responseComputations(), computed + 2);
  EXPECT_LT(view().curve().back().hz, 11025.0);
}

TEST_F(Response, NothingIsComputedWhileTheWindowIsClosed) {
  idleSome();
  const int computed = editor->responseComputations();
  editor->close();
  controller.rateAsked = 0;
  for (int i = 0; i < kKnobCount; ++i) {
    editor->parameterChanged(i, 0.25f);
    editor->idle();
  }
  controller.rate = 96000.0f;
  editor->idle();
  EXPECT_EQ(controller.rateAsked, 0);
  EXPECT_EQ(editor->responseComputations(), computed);

  ASSERT_TRUE(editor->open(host->handle()));
  editor->idle();
  EXPECT_EQ(editor->responseComputations(), computed + 1) << "once, on opening";
}

TEST_F(Response, TheKnobUnderThePointerHighlightsItsBand) {
  const struct {
    int knob;
    int band;
  } cases[] = {{0, 0}, {4, 4}, {13, 13}, {14, ResponseView::kNoBand}, {16, ResponseView::kNoBand}};
  for (const auto& c : cases) {
    pointAt(centre(c.knob));
    EXPECT_TRUE(idleUntil([&] { return view().highlightedBand() == c.band; })) << c.knob;
  }
  pointAt(kWidth - 1, 0);
  EXPECT_TRUE(idleUntil([&] { return view().highlightedBand() == ResponseView::kNoBand; }));
}

TEST_F(Response, TheCurveIsDrawnWhereItsLevelsAre) { expectTheCurveWhereItsLevelsAre(); }
TEST_F(Response, ThePointerLeavingAKnobTakesItsBandAway) { expectNoBandLeftBehind(); }

class EditorAtScale2 : public EditorWithTestController {
 protected:
  int windowScale() const override { return 2; }
  int differencesFrom(const Picture& picture, bool skipKnobs, int exceptKnob = -1) const {
    return varnel::test::differencesFrom(display, host->id(), picture, skipKnobs, exceptKnob, 2);
  }
};

class ResponseAtScale2 : public Response {
 protected:
  int windowScale() const override { return 2; }
};

TEST_F(ResponseAtScale2, TheCurveIsDrawnWhereItsLevelsAre) { expectTheCurveWhereItsLevelsAre(); }
TEST_F(ResponseAtScale2, ThePointerLeavingAKnobTakesItsBandAway) { expectNoBandLeftBehind(); }

TEST_F(EditorAtScale2, IsTwiceAsLargeAndShowsThePicturesDrawnForIt) {
  EXPECT_EQ(editor->scale(), 2.0);
  EXPECT_EQ(editor->width(), 1160);
  EXPECT_EQ(editor->height(), 1042);
  XWindowAttributes own{};
  ASSERT_TRUE(XGetWindowAttributes(display, editor->nativeWindow(), &own));
  EXPECT_EQ(own.width, 1160);
  EXPECT_EQ(own.height, 1042);
  EXPECT_EQ(differencesFrom(Picture(bitmaps::kBackground, 2), true), 0);
  EXPECT_TRUE(allKnobsShow(controller.values));
}

TEST_F(EditorAtScale2, ADragMovesTheKnobByItsLengthInLogicalPixels) {
  constexpr int kKnob = 10;
  const float start = controller.values[kKnob];
  const auto [x, y] = centre(kKnob);
  pointAt(x, y);
  user->press(1);
  pointAt(x, y + 40);  // 80 device pixels
  user->release(1);
  ASSERT_TRUE(idleUntil([&] { return controller.count(ControllerCall::kEnd) == 1; }));
  EXPECT_NEAR(controller.values[kKnob], start - 40.0f / 200.0f, 1e-4f);
  EXPECT_TRUE(
      idleUntil([&] { return drawnFrame(kKnob) == expectedFrame(controller.values[kKnob]); }));
}

TEST_F(EditorAtScale2, TheLearnOutlineIsTwoDevicePixelsAroundTheKnob) {
  editor->highlightControl(3, true);
  EXPECT_TRUE(idleUntil(
      [&] { return varnel::test::outlinedKnobs(display, host->id(), 2) == std::vector<int>{3}; }));
  // Only the outermost two rings: the knob inside is untouched.
  EXPECT_EQ(drawnFrame(3), expectedFrame(controller.values[3]));
  editor->highlightControl(3, false);
  EXPECT_TRUE(
      idleUntil([&] { return varnel::test::outlinedKnobs(display, host->id(), 2).empty(); }));
}

TEST_F(EditorAtScale2, TheInformationButtonAnswersOverItsWholeScaledRectangle) {
  using namespace varnel::layout;
  const Picture information(bitmaps::kInformation, 2);
  // Device pixels just outside the button's rectangle do nothing.
  for (const auto& [x, y] : {std::pair{2 * kInformationLeft - 1, 2 * kInformationTop + 4},
                             std::pair{2 * kInformationRight, 2 * kInformationTop + 4},
                             std::pair{2 * kInformationLeft + 4, 2 * kInformationBottom}}) {
    user->moveTo(x, y);
    user->click(1);
  }
  idleSome();
  EXPECT_EQ(differencesFrom(Picture(bitmaps::kBackground, 2), true), 0);
  // Its last device pixel opens the page; a click anywhere closes it.
  user->moveTo(2 * kInformationRight - 1, 2 * kInformationBottom - 1);
  user->click(1);
  ASSERT_TRUE(idleUntil([&] { return differencesFrom(information, false) == 0; }));
  pointAt(20, 20);
  user->click(1);
  EXPECT_TRUE(idleUntil([&] {
    return differencesFrom(Picture(bitmaps::kBackground, 2), true) == 0 &&
           allKnobsShow(controller.values);
  }));
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(EditorAtScale2, TheReadoutSitsBesideTheKnobInLogicalPixels) {
  constexpr int kKnob = 12;
  pointAt(centre(kKnob));
  ASSERT_TRUE(idleUntil([&] { return readoutShows(controller.expectedReadout(kKnob)); }));
  EXPECT_FALSE(editor->readoutRect().rectOverlap(knobRect(kKnob)));
  EXPECT_EQ(drawnFrame(kKnob), expectedFrame(controller.values[kKnob]));
}

// The pictures drawn for scale 2 are drawn again at that density, not the
// scale-1 ones with every pixel doubled: many of their 2 x 2 blocks are not
// one colour, and they differ from the doubled picture in many places.
TEST(PicturesForScale2, AreDrawnAtTwiceTheDensityNotPixelDoubled) {
  for (int id : {bitmaps::kBackground, bitmaps::kFirstKnobStrip, bitmaps::kInformation}) {
    const Picture single(id), twice(id, 2);
    ASSERT_GT(single.width(), 0) << id;
    ASSERT_EQ(twice.width(), 2 * single.width()) << id;
    ASSERT_EQ(twice.height(), 2 * single.height()) << id;
    int mixedBlocks = 0, differentFromDoubled = 0;
    for (int y = 0; y < single.height(); ++y) {
      for (int x = 0; x < single.width(); ++x) {
        const varnel::test::Rgb corner = twice.at(2 * x, 2 * y);
        mixedBlocks +=
            !(twice.at(2 * x + 1, 2 * y) == corner && twice.at(2 * x, 2 * y + 1) == corner &&
              twice.at(2 * x + 1, 2 * y + 1) == corner);
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            differentFromDoubled += !(twice.at(2 * x + dx, 2 * y + dy) == single.at(x, y));
      }
    }
    const int blocks = single.width() * single.height();
    EXPECT_GT(mixedBlocks, blocks / 50) << id;
    EXPECT_GT(differentFromDoubled, blocks / 10) << id;
  }
}

// The X server's Xft.dpi as a session sets it (the RESOURCE_MANAGER
// property of the root window, read when a client connects).
TEST(EditorScale, TheXServersDensityGivesTheScale) {
  XSession* session = XSession::get();
  if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
  ASSERT_TRUE(session) << XSession::failure();
  Display* display = session->display();
  const Window root = DefaultRootWindow(display);
  const Atom resources = XInternAtom(display, "RESOURCE_MANAGER", False);
  struct Case {
    const char* server;
    std::optional<double> scale;
  };
  for (const Case& c :
       {Case{"Xft.dpi:\t192\n", 2.0}, Case{"Xft.dpi:\t120\n", 1.5}, Case{"Xft.dpi:\t96\n", 1.0},
        Case{"Xcursor.size:\t24\n", std::nullopt}, Case{nullptr, std::nullopt}}) {
    if (c.server) {
      XChangeProperty(display, root, resources, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.server),
                      static_cast<int>(std::strlen(c.server)));
    } else {
      XDeleteProperty(display, root, resources);
    }
    XSync(display, False);
    EXPECT_EQ(display_scale::fromXServer(), c.scale) << (c.server ? c.server : "none");
  }
}

using varnel::test::SavedVariable;

TEST(EditorScale, TheHostsScaleComesFirstThenTheEnvironment) {
  SavedVariable varnel("VARNEL_UI_SCALE"), gdk("GDK_SCALE");
  struct Case {
    double host;
    const char* varnel;
    const char* gdk;
    double scale;
    int width, height;
  };
  RecordingController controller;
  for (const Case& c :
       {Case{0, nullptr, "2", 2, 1160, 1042}, Case{0, "1", "2", 1, 580, 521},
        Case{0, "1.5", nullptr, 1.5, 870, 782}, Case{2, "1", nullptr, 2, 1160, 1042},
        Case{1, nullptr, "2", 1, 580, 521}, Case{1.5, nullptr, nullptr, 1.5, 870, 782},
        Case{-1, "2", nullptr, 2, 1160, 1042}}) {
    if (c.varnel)
      setenv("VARNEL_UI_SCALE", c.varnel, 1);
    else
      unsetenv("VARNEL_UI_SCALE");
    if (c.gdk)
      setenv("GDK_SCALE", c.gdk, 1);
    else
      unsetenv("GDK_SCALE");
    Lattice2Editor editor(controller);
    editor.setScale(c.host);
    EXPECT_EQ(editor.scale(), c.scale) << c.host << " " << (c.varnel ? c.varnel : "-");
    EXPECT_EQ(editor.width(), c.width);
    EXPECT_EQ(editor.height(), c.height);
  }
  // Nothing said: the X server's density, 1 on this standard one.
  unsetenv("VARNEL_UI_SCALE");
  unsetenv("GDK_SCALE");
  Lattice2Editor editor(controller);
  EXPECT_EQ(editor.scale(), 1.0);
  EXPECT_EQ(editor.width(), 580);
  // A later setScale takes over from what was chosen.
  editor.setScale(2);
  EXPECT_EQ(editor.width(), 1160);
}

// Scale 1.5: the window and its pictures at one and a half times the size,
// every knob in place.
TEST(EditorAtScale1_5, OpensAtOneAndAHalfTimesTheSize) {
  XSession* session = XSession::get();
  if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
  ASSERT_TRUE(session) << XSession::failure();
  Display* display = session->display();
  RecordingController controller;
  for (int i = 0; i < kKnobCount; ++i) controller.values[i] = 1.0f;
  ParentWindow host(display, 870, 782);
  Lattice2Editor editor(controller);
  editor.setScale(1.5);
  ASSERT_TRUE(editor.open(host.handle()));
  XWindowAttributes own{};
  ASSERT_TRUE(XGetWindowAttributes(display, editor.nativeWindow(), &own));
  EXPECT_EQ(own.width, 870);
  EXPECT_EQ(own.height, 782);
  // The knobs at full value: the accent-coloured arc shows at the top of
  // each, where the background's knobs (at zero) show the dark track.
  const Picture background(bitmaps::kBackground, 2);
  bool allShown = false;
  for (int round = 0; round < 500 && !allShown; ++round) {
    editor.idle();
    XSync(display, False);
    const varnel::test::Capture shown(display, host.id(), 0, 0, 870, 782);
    allShown = true;
    for (int i = 0; i < kKnobCount && allShown; ++i) {
      const int x = static_cast<int>((kKnobs[i].left + kKnobWidth / 2.0) * 1.5);
      const int y = static_cast<int>((kKnobs[i].top + kKnobHeight / 2.0 - 22.5) * 1.5);
      const varnel::test::Rgb arc = shown.at(x, y);
      allShown = arc.red > 150 && arc.blue < 120;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(allShown);
  editor.close();
}

}  // namespace
