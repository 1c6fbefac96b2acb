// The window kit without a window: the order of callbacks a control makes,
// knob dragging in both knob modes, the information-style splash screen as
// a modal view, and bitmaps loaded by resource id through a loader.
#include <cairo.h>
#include <gtest/gtest.h>

#include <map>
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

// PNG bytes of a black picture of the given size, made with cairo.
std::vector<unsigned char> pngOf(int width, int height) {
  std::vector<unsigned char> bytes;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

// The pictures the test loader serves, and the ids it was asked for.
std::map<long, std::vector<unsigned char>>& testPictures() {
  static std::map<long, std::vector<unsigned char>> pictures = [] {
    std::map<long, std::vector<unsigned char>> made;
    made[1] = pngOf(55, 33 * 54);  // a knob strip
    made[2] = pngOf(300, 300);     // a splash picture
    made[3] = pngOf(7, 5);
    const char notAPng[] = "not a PNG at all";
    made[4].assign(notAPng, notAPng + sizeof notAPng);
    std::vector<unsigned char> cut = pngOf(7, 5);
    cut.resize(cut.size() / 2);
    made[5] = cut;  // a PNG cut short
    return made;
  }();
  return pictures;
}

std::vector<long> askedIds;

std::span<const unsigned char> testLoader(long id) {
  askedIds.push_back(id);
  const auto found = testPictures().find(id);
  if (found == testPictures().end()) return {};
  return found->second;
}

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
  KnobMode getKnobMode() const override { return knobMode; }

  std::vector<std::string> log;
  bool takeModifierClicks = false;
  KnobMode knobMode = KnobMode::kLinear;
};

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CBitmap::setLoader(&testLoader);
    frame = new CFrame(CRect(0, 0, 300, 300), nullptr, &recorder);
    CBitmap* strip = new CBitmap(1);
    knob = new CAnimKnob(kKnobRect, &recorder, kKnobTag, 33, 54, strip, CPoint(0, 0));
    strip->forget();
    knob->setValue(0.5f);
    frame->addView(knob);
    CBitmap* picture = new CBitmap(2);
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
  recorder.knobMode = KnobMode::kCircular;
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

struct BitmapCase {
  const char* name;
  CBitmapLoader loader;
  long id;
  int width, height;  // 0 x 0: an empty bitmap
};

void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.name; }

class BitmapLoading : public ::testing::TestWithParam<BitmapCase> {
 protected:
  void TearDown() override { CBitmap::setLoader(nullptr); }
};

TEST_P(BitmapLoading, TakesThePictureTheLoaderGivesForTheId) {
  const BitmapCase& c = GetParam();
  CBitmap::setLoader(c.loader);
  askedIds.clear();
  CBitmap* bitmap = new CBitmap(c.id);
  EXPECT_EQ(bitmap->isLoaded(), c.width > 0);
  EXPECT_EQ(bitmap->getWidth(), c.width);
  EXPECT_EQ(bitmap->getHeight(), c.height);
  if (c.loader) {
    EXPECT_EQ(askedIds, std::vector<long>{c.id});
  }
  bitmap->forget();
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, BitmapLoading,
    ::testing::Values(BitmapCase{"APicture", &testLoader, 3, 7, 5},
                      BitmapCase{"AnIdTheLoaderDoesNotKnow", &testLoader, 99, 0, 0},
                      BitmapCase{"BytesThatAreNoPng", &testLoader, 4, 0, 0},
                      BitmapCase{"APngCutShort", &testLoader, 5, 0, 0},
                      BitmapCase{"NoLoaderRegistered", nullptr, 3, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
