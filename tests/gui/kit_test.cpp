// The window kit without a window: the order of callbacks a control makes,
// knob dragging in both knob modes, the information-style splash screen as
// a modal view, and bitmaps loaded by resource id.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gui/canim_knob.h"
#include "gui/cbitmap.h"
#include "gui/ccontrol_listener.h"
#include "gui/cframe.h"
#include "gui/csplash_screen.h"
#include "gui/vstgui_editor_interface.h"

namespace {

constexpr long kKnobTag = 7;
constexpr long kSplashTag = 18;
constexpr CRect kKnobRect(100, 100, 155, 154);
constexpr CPoint kKnobCentre(127, 127);
constexpr CRect kClickArea(200, 200, 220, 210);

// Writes down every callback the kit makes, in order.
class Recorder : public CControlListener, public VSTGUIEditorInterface {
 public:
  void valueChanged(CControl* control) override {
    std::ostringstream text;
    text << "valueChanged " << control->getTag() << " " << control->getValue();
    log.push_back(text.str());
  }
  long controlModifierClicked(CControl* control, long buttons) override {
    log.push_back("modifierClicked " + std::to_string(control->getTag()) + " " +
                  std::to_string(buttons));
    return takeModifierClicks ? 1 : 0;
  }
  void controlBeginEdit(CControl*) override { log.push_back("controlBeginEdit"); }
  void controlEndEdit(CControl*) override { log.push_back("controlEndEdit"); }
  void beginEdit(long index) override { log.push_back("beginEdit " + std::to_string(index)); }
  void endEdit(long index) override { log.push_back("endEdit " + std::to_string(index)); }
  long getKnobMode() const override { return knobMode; }

  std::vector<std::string> log;
  bool takeModifierClicks = false;
  long knobMode = kLinearMode;
};

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new CFrame(CRect(0, 0, 300, 300), nullptr, &recorder);
    CBitmap* strip = new CBitmap(10001);
    knob = new CAnimKnob(kKnobRect, &recorder, kKnobTag, 33, 54, strip, CPoint(0, 0));
    strip->forget();
    knob->setValue(0.5f);
    frame->addView(knob);
    CBitmap* picture = new CBitmap(10018);
    splash = new CSplashScreen(kClickArea, &recorder, kSplashTag, picture, CRect(0, 0, 300, 300),
                               CPoint(0, 0));
    picture->forget();
    frame->addView(splash);
  }
  void TearDown() override { frame->forget(); }

  void drag(long buttons, int pixelsUp) {
    frame->onMouseDown(kKnobCentre, buttons);
    frame->onMouseMoved(CPoint(kKnobCentre.x, kKnobCentre.y - pixelsUp), buttons);
    frame->onMouseUp(CPoint(kKnobCentre.x, kKnobCentre.y - pixelsUp), 0);
  }

  Recorder recorder;
  CFrame* frame = nullptr;
  CAnimKnob* knob = nullptr;
  CSplashScreen* splash = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(KitTest, ADragIsBracketedByBeginAndEndEdit) {
  drag(kLButton, 20);  // 20 of 200 pixels: a tenth of the range
  EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "valueChanged 7 0.6",
                               "endEdit 7", "controlEndEdit"}));
}

TEST_F(KitTest, ShiftDragsTenTimesFinerAndTheValueStopsAtTheEnds) {
  drag(kLButton | kShift, 20);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.51f);
  drag(kLButton, 400);
  EXPECT_EQ(knob->getValue(), 1.0f);
  drag(kLButton, -1000);
  EXPECT_EQ(knob->getValue(), 0.0f);
}

TEST_F(KitTest, AModifierPressAsksTheListenerBeforeTheControl) {
  recorder.takeModifierClicks = true;
  drag(kLButton | kControl | kShift, 20);
  EXPECT_EQ(recorder.log, (Log{"modifierClicked 7 50"}));
  EXPECT_EQ(knob->getValue(), 0.5f);

  // Declined, the press goes on to the knob as usual.
  recorder.takeModifierClicks = false;
  recorder.log.clear();
  drag(kLButton | kAlt, 20);
  ASSERT_GE(recorder.log.size(), 2u);
  EXPECT_EQ(recorder.log[0], "modifierClicked 7 66");
  EXPECT_EQ(recorder.log[1], "controlBeginEdit");
}

TEST_F(KitTest, ThePlainLeftPressIsNotOfferedToTheListener) {
  frame->onMouseDown(kKnobCentre, kLButton);
  frame->onMouseUp(kKnobCentre, 0);
  EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "endEdit 7", "controlEndEdit"}));
}

TEST_F(KitTest, EachWheelNotchIsAGestureOfOneFrame) {
  frame->onWheel(kKnobCentre, -1.0f, 0);
  frame->onWheel(kKnobCentre, 1.0f, kShift);
  EXPECT_EQ(recorder.log,
            (Log{"controlBeginEdit", "beginEdit 7", "valueChanged 7 0.46875", "endEdit 7",
                 "controlEndEdit", "controlBeginEdit", "beginEdit 7", "valueChanged 7 0.471875",
                 "endEdit 7", "controlEndEdit"}));
}

struct CircularCase {
  const char* name;
  CPoint pressedAt;
  float value;
};

void PrintTo(const CircularCase& c, std::ostream* out) { *out << c.name; }

class CircularKnob : public KitTest, public ::testing::WithParamInterface<CircularCase> {};

TEST_P(CircularKnob, FollowsTheAngleAroundItsCentre) {
  recorder.knobMode = kCircularMode;
  frame->onMouseDown(GetParam().pressedAt, kLButton);
  frame->onMouseUp(GetParam().pressedAt, 0);
  EXPECT_NEAR(knob->getValue(), GetParam().value, 0.01f);  // the centre lies between pixels
}

INSTANTIATE_TEST_SUITE_P(
    Angles, CircularKnob,
    ::testing::Values(CircularCase{"LowerLeftIsTheMinimum", CPoint(107, 147), 0.0f},
                      CircularCase{"TopIsTheMiddle", CPoint(127, 110), 0.5f},
                      CircularCase{"LowerRightIsTheMaximum", CPoint(147, 147), 1.0f},
                      CircularCase{"TheGapBelowSnapsToTheNearerEnd", CPoint(125, 150), 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitTest, TheSplashScreenIsModalWhileShown) {
  frame->onMouseDown(CPoint(205, 205), kRButton);
  EXPECT_EQ(frame->getModalView(), nullptr) << "only the left button opens it";

  frame->onMouseDown(CPoint(205, 205), kLButton);
  EXPECT_EQ(frame->getModalView(), splash);
  EXPECT_EQ(splash->getViewSize(), CRect(0, 0, 300, 300));

  recorder.log.clear();
  frame->onWheel(kKnobCentre, 1.0f, 0);
  drag(kLButton, 50);  // starts on the picture, so it closes it
  EXPECT_EQ(knob->getValue(), 0.5f);
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_EQ(splash->getViewSize(), kClickArea);
  EXPECT_TRUE(frame->isDirty());
  EXPECT_EQ(recorder.log, (Log{"valueChanged 18 0"}));
}

TEST_F(KitTest, OtherButtonsDoNotCloseTheSplashScreen) {
  frame->onMouseDown(CPoint(205, 205), kLButton);
  frame->onMouseDown(kKnobCentre, kRButton);
  frame->onMouseDown(kKnobCentre, kMButton);
  EXPECT_EQ(frame->getModalView(), splash);
}

TEST(CBitmapTest, LoadsEveryEditorBitmapByResourceId) {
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

}  // namespace
