// The editor window driven through a test double of its controller, as an
// LV2 or CLAP adapter would drive it: no effect, no plug-in format, only
// Lattice2Editor in a real X server with XTest input.
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_controller.h"
#include "editor/lattice2_editor.h"
#include "editor/lattice2_layout.h"
#include "gui/cbitmap.h"
#include "resources/bitmap_ids.h"
#include "tests/editor/editor_pixels.h"
#include "tests/editor/x_session.h"

namespace {

using varnel::layout::kKnobCount;
using varnel::layout::kKnobHeight;
using varnel::layout::kKnobs;
using varnel::layout::kKnobWidth;
using varnel::test::expectedFrame;
using varnel::test::HostWindow;
using varnel::test::Picture;
using varnel::test::User;
using varnel::test::XSession;
namespace bitmaps = varnel::bitmaps;

constexpr int kWidth = bitmaps::kWindowWidth;
constexpr int kHeight = bitmaps::kWindowHeight;

struct ControllerCall {
  enum Kind { kBegin, kChange, kEnd, kToggleLearn } kind;
  int index;
  float value = 0;
};

// Holds a value per parameter and writes down every request of the editor.
class RecordingController : public EditorController {
 public:
  float parameterValue(int index) const override { return values[index]; }
  void beginGesture(int index) override { calls.push_back({ControllerCall::kBegin, index}); }
  void changeParameter(int index, float normalized) override {
    calls.push_back({ControllerCall::kChange, index, normalized});
    values[index] = normalized;
  }
  void endGesture(int index) override { calls.push_back({ControllerCall::kEnd, index}); }
  void toggleLearn(int index) override { calls.push_back({ControllerCall::kToggleLearn, index}); }
  ParameterTexts parameterTexts(int /*index*/) const override { return {}; }

  int count(ControllerCall::Kind kind) const {
    int n = 0;
    for (const ControllerCall& call : calls) n += call.kind == kind;
    return n;
  }

  float values[kKnobCount] = {};
  std::vector<ControllerCall> calls;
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
  void SetUp() override {
    session = XSession::get();
    if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
    ASSERT_TRUE(session) << XSession::failure();
    display = session->display();
    host = std::make_unique<HostWindow>(display, kWidth, kHeight);
    user = std::make_unique<User>(display, host->id());
    user->moveTo(kWidth - 1, 0);  // away from every knob
    for (int i = 0; i < kKnobCount; ++i) controller.values[i] = static_cast<float>(i + 8) / 32.0f;
    editor = std::make_unique<Lattice2Editor>(controller);
    ASSERT_TRUE(editor->open(host->handle()));
    ASSERT_TRUE(idleUntil([&] { return allKnobsShow(controller.values); }))
        << "the window never showed";
  }

  // Runs the editor's idle until `condition` holds (or five seconds pass).
  bool idleUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      XSync(display, False);
      if (editor) editor->idle();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  void idleSome() {
    idleUntil([n = 0]() mutable { return ++n == 5; });
  }

  static std::pair<int, int> centre(int knob) {
    return {kKnobs[knob].left + kKnobWidth / 2, kKnobs[knob].top + kKnobHeight / 2};
  }

  int drawnFrame(int knob) const { return varnel::test::drawnFrame(display, host->id(), knob); }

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
  std::unique_ptr<HostWindow> host;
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
  std::function<void(std::unique_ptr<Lattice2Editor>& editor, HostWindow& host)> interrupt;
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
    ::testing::Values(InterruptionCase{"Close", [](auto& e, HostWindow&) { e->close(); }},
                      InterruptionCase{"Destruction", [](auto& e, HostWindow&) { e.reset(); }},
                      InterruptionCase{"OpenAgainWithoutClose",
                                       [](auto& e, HostWindow& host) { e->open(host.handle()); }},
                      InterruptionCase{"HostDestroysItsWindowThenCloses",
                                       [](auto& e, HostWindow& host) {
                                         host.destroy();
                                         for (int i = 0; i < 5; ++i) e->idle();
                                         e->close();
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
