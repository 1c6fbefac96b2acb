// SPDX-License-Identifier: ISC
// The window kit, mostly without a window: the order of callbacks a control
// makes, knob dragging in both knob modes, double clicks (told by the window
// from the server's event times), the information-style splash screen as a
// modal view, the context menu a right press opens, bitmaps loaded by
// resource id through a loader (and for high-density screens), the text
// bubble, the popups' colours, and how a scale for the screen is chosen.
// Keyboard input: the characters keys type, the text field's editing and
// outcomes, keys going only to the view holding the keyboard focus, and in
// a real X server the input focus taken and given back and keys typed
// through XTEST.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/canim_knob.h"
#include "gui/cbitmap.h"
#include "gui/ccontext_menu.h"
#include "gui/ccontrol_listener.h"
#include "gui/cdraw_context.h"
#include "gui/cframe.h"
#include "gui/csplash_screen.h"
#include "gui/ctext_bubble.h"
#include "gui/ctext_field.h"
#include "gui/display_scale.h"
#include "gui/vstgui_editor_interface.h"
#include "gui/x11_window.h"
#include "tests/support/saved_variable.h"

// After everything above: Xlib's macros (None, Bool) would break them.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/parent_window.h"
#include "tests/support/sent_pointer.h"
#include "tests/support/shared_display.h"

namespace {

// The knob's tag. Recorder writes it into every log line, so the expected logs read "beginEdit 7"
// and "valueChanged 7 …". That shows the editor's beginEdit and endEdit receive the control's tag
// as their index.
constexpr long kKnobTag = 7;
// The splash screen's tag. It shows in the logs as "valueChanged 18 0" when the splash closes, and
// as "modifierClicked 18 24" when a shifted right press over it is offered to the listener.
constexpr long kSplashTag = 18;
// 55 by 54 pixels, the size of one frame of picture 1 (55 wide, 33 frames of 54 high). Its middle
// is x 127.5, y 127, so kKnobCentre and the circular cases allow for a centre between pixels.
constexpr CRect kKnobRect(100, 100, 155, 154);
// Where drag() presses. Every vertical drag starts here, so the pixel counts in the tests are the
// distance moved.
constexpr CPoint kKnobCentre(127, 127);
// The splash screen's closed area, 20 by 10 pixels. The tests press at (205, 205) to hit it.
constexpr CRect kClickArea(200, 200, 220, 210);

// PNG bytes of a picture of the given size, made with cairo: black, or
// black and white columns one pixel wide.
std::vector<unsigned char> pngOf(int width, int height, bool stripes = false) {
  // Filled by the stream callback below, one chunk at a time.
  std::vector<unsigned char> bytes;
  // A new cairo image surface starts with every byte zero, so the picture is black unless stripes
  // are drawn.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (stripes) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Draws white one-pixel columns at every even x (0, 2, 4 …). The scale test relies on this to
    // see whether device pixels are copied without blending.
    for (int x = 0; x < width; x += 2) cairo_rectangle(cr, x, 0, 1, height);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  // The callback is a lambda without captures, so it converts to cairo's plain function pointer.
  // The vector arrives as the closure pointer.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        out->insert(out->end(), data, data + length);
        // Any other status would make cairo stop writing.
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

// The pictures the test loader serves, and the ids it was asked for.
std::map<long, std::vector<unsigned char>>& testPictures() {
  // Built once, on the first call, by the lambda, so every test and the loader share the same
  // bytes.
  static std::map<long, std::vector<unsigned char>> pictures = [] {
    std::map<long, std::vector<unsigned char>> made;
    // 55 wide and 33 × 54 = 1782 high: the 33 stacked frames of 54 pixels that SetUp hands to the
    // knob.
    made[1] = pngOf(55, 33 * 54);  // a knob strip
    made[2] = pngOf(300, 300);     // a splash picture
    made[3] = pngOf(7, 5);
    const char notAPng[] = "not a PNG at all";
    // sizeof counts the terminating zero, so the stored bytes include it. Either way they are no
    // PNG.
    made[4].assign(notAPng, notAPng + sizeof notAPng);
    std::vector<unsigned char> cut = pngOf(7, 5);
    // Keeps half the bytes of a valid PNG, so the data ends early, for the APngCutShort case.
    cut.resize(cut.size() / 2);
    made[5] = cut;                  // a PNG cut short
    made[6] = pngOf(20, 10, true);  // drawn for scale 2 (see testLoader)
    return made;
  }();
  return pictures;
}

// Every id testLoader was asked for, in order. BitmapLoading clears it before each case and
// expects exactly one request.
std::vector<long> askedIds;

// Picture 6 is drawn for scale 2, every other for scale 1.
CBitmapSource testLoader(long id, double /*scale*/) {
  askedIds.push_back(id);
  const auto found = testPictures().find(id);
  // An unknown id yields a default source. The AnIdTheLoaderDoesNotKnow case expects that to leave
  // the bitmap unloaded, at 0 by 0.
  if (found == testPictures().end()) return {};
  return {found->second, id == 6 ? 2.0 : 1.0};
}

// Writes down every callback the kit makes, in order.
class Recorder : public CControlListener, public VSTGUIEditorInterface {
 public:
  // Streams the float with the default precision, so 0.6f prints as "0.6" and a wheel step as
  // "0.46875". The expected logs depend on that formatting.
  void valueChanged(CControl* control) override {
    std::ostringstream text;
    text << "valueChanged " << control->getTag() << " " << control->getValue();
    log.push_back(text.str());
  }
  // The button mask goes into the log as a decimal, so the tests compare whole masks such as 50
  // and 66. Returning 1 tells the kit the listener took the press; 0 lets the press go on to the
  // control.
  long controlModifierClicked(CControl* control, long buttons) override {
    log.push_back("modifierClicked " + std::to_string(control->getTag()) + " " +
                  std::to_string(buttons));
    return takeModifierClicks ? 1 : 0;
  }
  void controlBeginEdit(CControl*) override { log.push_back("controlBeginEdit"); }
  void controlEndEdit(CControl*) override { log.push_back("controlEndEdit"); }
  void beginEdit(long index) override { log.push_back("beginEdit " + std::to_string(index)); }
  void endEdit(long index) override { log.push_back("endEdit " + std::to_string(index)); }
  // The knob reads this on each press, so the circular cases switch it before pressing.
  KnobMode getKnobMode() const override { return knobMode; }

  // Every callback, in order. Tests clear it before the step they check.
  std::vector<std::string> log;
  bool takeModifierClicks = false;
  KnobMode knobMode = KnobMode::kLinear;
};

// A 300 by 300 frame with no parent window, holding the knob and the splash screen, with one
// Recorder as both the listener and the editor.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before the bitmaps below are made, since they load picture 1 and picture 2
    // through it when constructed.
    CBitmap::setLoader(&testLoader);
    frame = new CFrame(CRect(0, 0, 300, 300), nullptr, &recorder);
    CBitmap* strip = new CBitmap(1);
    knob = new CAnimKnob(kKnobRect, &recorder, kKnobTag, 33, 54, strip, CPoint(0, 0));
    // The test drops its own hold on the strip once the knob has it, and never touches the strip
    // again.
    strip->forget();
    // Every test starts at the middle, so 20 pixels up gives 0.6 and one wheel notch down gives
    // 0.46875.
    knob->setValue(0.5f);
    frame->addView(knob);
    CBitmap* picture = new CBitmap(2);
    // Picture 2 is 300 by 300 and the open rectangle is the whole frame, so the open splash covers
    // every view.
    splash = new CSplashScreen(kClickArea, &recorder, kSplashTag, picture, CRect(0, 0, 300, 300),
                               CPoint(0, 0));
    picture->forget();
    frame->addView(splash);
  }
  // Only the frame is released; the views added to it are not forgotten one by one.
  void TearDown() override { frame->forget(); }

  // One press, one move and a release at the moved point: a drag of pixelsUp pixels, downward when
  // negative, with the buttons cleared on release.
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
  // The listener's begin comes first, then the editor's begin with the tag, then the value, then
  // the two ends in reverse order.
  EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "valueChanged 7 0.6", "endEdit 7",
                               "controlEndEdit"}));
}

TEST_F(KitTest, ShiftDragsTenTimesFinerAndTheValueStopsAtTheEnds) {
  drag(kLButton | kShift, 20);
  // Shift makes 20 pixels worth 0.01, so the value is 0.5 + 0.01.
  EXPECT_FLOAT_EQ(knob->getValue(), 0.51f);
  // From 0.51, 400 pixels would add 2.0 and reach 2.51, but the knob stops at 1.
  drag(kLButton, 400);
  EXPECT_EQ(knob->getValue(), 1.0f);
  // 1000 pixels down would take off 5.0; the value stops at 0.
  drag(kLButton, -1000);
  EXPECT_EQ(knob->getValue(), 0.0f);
}

TEST_F(KitTest, AModifierPressAsksTheListenerBeforeTheControl) {
  // The listener takes the press, so the log holds only the offer and the knob keeps 0.5.
  recorder.takeModifierClicks = true;
  drag(kLButton | kControl | kShift, 20);
  EXPECT_EQ(recorder.log, (Log{"modifierClicked 7 50"}));
  EXPECT_EQ(knob->getValue(), 0.5f);

  // Declined, the press goes on to the knob as usual.
  recorder.takeModifierClicks = false;
  recorder.log.clear();
  // Alt with the left button is also a modifier press, so it is offered first. Once the listener
  // declines, the knob begins its gesture as usual.
  drag(kLButton | kAlt, 20);
  ASSERT_GE(recorder.log.size(), 2u);
  EXPECT_EQ(recorder.log[0], "modifierClicked 7 66");
  EXPECT_EQ(recorder.log[1], "controlBeginEdit");
}

TEST_F(KitTest, ThePlainLeftPressIsNotOfferedToTheListener) {
  // A press and a release with no move still make a bracketed gesture, but no valueChanged is
  // logged.
  frame->onMouseDown(kKnobCentre, kLButton);
  frame->onMouseUp(kKnobCentre, 0);
  EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "endEdit 7", "controlEndEdit"}));
}

TEST_F(KitTest, EachWheelNotchIsAGestureOfOneFrame) {
  // One notch down takes off a thirty-second: 0.5 − 0.03125 = 0.46875. With shift, the notch up is
  // a tenth of that, 0.003125, giving 0.471875.
  frame->onWheel(kKnobCentre, -1.0f, 0);
  frame->onWheel(kKnobCentre, 1.0f, kShift);
  EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "valueChanged 7 0.46875",
                               "endEdit 7", "controlEndEdit", "controlBeginEdit", "beginEdit 7",
                               "valueChanged 7 0.471875", "endEdit 7", "controlEndEdit"}));
}

// The second press of a double click: the default as one gesture, even
// when the knob already shows it, and no drag after it.
TEST_F(KitTest, ADoubleClickSetsTheDefaultAndStartsNoDrag) {
  // The default differs from the start value, so the first pass sees the value change. The second
  // pass starts at 0.25 and checks that the value is logged even when it stays the same.
  knob->setDefaultValue(0.25f);
  for (const float before : {0.5f, 0.25f}) {
    knob->setValue(before);
    recorder.log.clear();
    // The first click: a begin and an end edit with no value, as for a plain press.
    frame->onMouseDown(kKnobCentre, kLButton);
    frame->onMouseUp(kKnobCentre, 0);
    frame->onMouseDown(kKnobCentre, kLButton | kDoubleClick);
    // 40 pixels would move the value by 0.2 if a drag were running, so the value staying at 0.25
    // shows no drag started.
    frame->onMouseMoved(CPoint(kKnobCentre.x, kKnobCentre.y - 40), kLButton);
    frame->onMouseUp(CPoint(kKnobCentre.x, kKnobCentre.y - 40), 0);
    EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "endEdit 7", "controlEndEdit",
                                 "controlBeginEdit", "beginEdit 7", "valueChanged 7 0.25",
                                 "endEdit 7", "controlEndEdit"}))
        << before;
    EXPECT_EQ(knob->getValue(), 0.25f) << before;
  }
}

// The window flags a second press close to the first whatever lies under
// them; the frame drops the flag when the first press went elsewhere.
TEST_F(KitTest, ADoubleClickAfterAPressOnAnotherViewIsAPlainPress) {
  knob->setDefaultValue(0.25f);
  CBitmap* strip = new CBitmap(1);
  // Its left edge is the first knob's right edge, 155, so (156, 127) lies on the neighbour only.
  auto* neighbour =
      new CAnimKnob(CRect(155, 100, 210, 154), &recorder, 8, 33, 54, strip, CPoint(0, 0));
  strip->forget();
  frame->addView(neighbour);
  frame->onMouseDown(CPoint(156, 127), kLButton);
  frame->onMouseUp(CPoint(156, 127), 0);
  recorder.log.clear();
  // The double-click flag is dropped, so this press drags as a plain one and 20 pixels give 0.6.
  drag(kLButton | kDoubleClick, 20);
  EXPECT_EQ(recorder.log, (Log{"controlBeginEdit", "beginEdit 7", "valueChanged 7 0.6", "endEdit 7",
                               "controlEndEdit"}));

  // Nor after a press its listener took.
  recorder.takeModifierClicks = true;
  // No release follows this press, because the listener took it.
  frame->onMouseDown(kKnobCentre, kLButton | kControl | kShift);
  recorder.takeModifierClicks = false;
  recorder.log.clear();
  drag(kLButton | kDoubleClick, 20);
  // After the taken press, the flagged press is again plain, and the knob moves from 0.6 by 0.1.
  EXPECT_FLOAT_EQ(knob->getValue(), 0.7f);
}

// A press point, and the value a circular knob must take there.
struct CircularCase {
  const char* name;
  CPoint pressedAt;
  float value;
};

// gtest prints each case by its name in failure messages.
void PrintTo(const CircularCase& c, std::ostream* out) { *out << c.name; }

class CircularKnob : public KitTest, public ::testing::WithParamInterface<CircularCase> {};

TEST_P(CircularKnob, FollowsTheAngleAroundItsCentre) {
  // Set before the press, since the knob reads the mode when it is pressed.
  recorder.knobMode = KnobMode::kCircular;
  // A press and a release with no move: in circular mode the press alone sets the value from the
  // angle.
  frame->onMouseDown(GetParam().pressedAt, kLButton);
  frame->onMouseUp(GetParam().pressedAt, 0);
  EXPECT_NEAR(knob->getValue(), GetParam().value, 0.01f);  // the centre lies between pixels
}

// Within kKnobRect, (107, 147) lies down and left of the centre, (127, 110) straight above it, and
// (147, 147) down and right. (125, 150) lies in the gap below, just left of the middle, so it
// snaps to 0. The name generator turns each case's name into the test id.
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

  // A left press in the click area opens the splash. It becomes modal and grows to the rectangle
  // given for it.
  frame->onMouseDown(CPoint(205, 205), kLButton);
  EXPECT_EQ(frame->getModalView(), splash);
  EXPECT_EQ(splash->getViewSize(), CRect(0, 0, 300, 300));

  recorder.log.clear();
  // While the splash is modal, neither the wheel nor the drag reaches the knob. The drag's press
  // closes the splash instead.
  frame->onWheel(kKnobCentre, 1.0f, 0);
  drag(kLButton, 50);  // starts on the picture, so it closes it
  EXPECT_EQ(knob->getValue(), 0.5f);
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_EQ(splash->getViewSize(), kClickArea);
  // Closing shrinks the view, so the frame must be redrawn.
  EXPECT_TRUE(frame->isDirty());
  // Only the splash's own change is logged; the wheel over the knob left no trace.
  EXPECT_EQ(recorder.log, (Log{"valueChanged 18 0"}));
}

TEST_F(KitTest, OtherButtonsDoNotCloseTheSplashScreen) {
  // Opens the splash. The right and middle presses that follow must leave it modal.
  frame->onMouseDown(CPoint(205, 205), kLButton);
  frame->onMouseDown(kKnobCentre, kRButton);
  frame->onMouseDown(kKnobCentre, kMButton);
  EXPECT_EQ(frame->getModalView(), splash);
}

// The context menu: opened by a right press that no view takes, lighting the
// row under the pointer, choosing with a press on a row, closing without a
// choice on a press elsewhere, and kept inside the frame.
class ContextMenu : public KitTest {
 protected:
  // The menu's tag, which a choice reports as "valueChanged 30 0".
  static constexpr long kMenuTag = 30;
  void SetUp() override {
    KitTest::SetUp();
    menu = new CContextMenu(&recorder, kMenuTag);
    menu->setHeading("Scale");
    menu->setEntries({"One", "Two", "Three"});
    // Entry 1, "Two", carries the check mark throughout.
    menu->setChecked(1);
    frame->addView(menu);
    // Added as a view, and also registered as the frame's menu for right presses that no view
    // takes.
    frame->setContextMenu(menu);
  }
  // The integer middle of a rectangle, rounded down, used to hit a row.
  static CPoint middleOf(const CRect& r) {
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  CContextMenu* menu = nullptr;
};

TEST_F(ContextMenu, ARightPressNoViewTakesOpensItAndAPressOnARowChooses) {
  frame->onMouseDown(CPoint(20, 20), kLButton);
  EXPECT_FALSE(menu->isOpen()) << "only the right button opens it";
  frame->onMouseDown(CPoint(205, 205), kRButton | kShift);  // the splash's area ignores it
  ASSERT_TRUE(menu->isOpen());
  // The splash was offered the shifted right press and declined it, since takeModifierClicks is
  // false. The press then went on to open the menu.
  EXPECT_EQ(recorder.log, (Log{"modifierClicked 18 24"}));
  // Releasing the button after opening must not choose the row under the pointer.
  frame->onMouseUp(CPoint(205, 205), 0);
  // Kept inside the frame, and modal.
  EXPECT_EQ(menu->getViewSize().intersection(frame->getViewSize()), menu->getViewSize());
  EXPECT_EQ(frame->getModalView(), menu);
  EXPECT_EQ(menu->getChecked(), 1);

  recorder.log.clear();
  // Moving over row 2 lights it; moving five pixels left of the menu clears the light.
  frame->onMouseMoved(middleOf(menu->entryRect(2)), 0);
  EXPECT_EQ(menu->getHighlighted(), 2);
  frame->onMouseMoved(CPoint(menu->getViewSize().left - 5, 0), 0);
  EXPECT_EQ(menu->getHighlighted(), CContextMenu::kNone);
  // The open menu consumes the wheel (true), yet nothing beneath it turns.
  EXPECT_TRUE(frame->onWheel(kKnobCentre, 1.0f, 0));
  EXPECT_EQ(knob->getValue(), 0.5f) << "nothing under the open menu turns";

  // A left press on row 2 chooses it, closes the menu and empties its size. The listener hears
  // value 0, so it has to read getChosen to learn the row.
  frame->onMouseDown(middleOf(menu->entryRect(2)), kLButton);
  EXPECT_FALSE(menu->isOpen());
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_EQ(menu->getChosen(), 2);
  EXPECT_EQ(menu->getViewSize(), CRect());
  EXPECT_EQ(recorder.log, (Log{"valueChanged 30 0"}));
}

// A switch beside the choices: its mark is its own, the choice's stays.
TEST_F(ContextMenu, AToggledEntryIsMarkedBesideTheCheckedOne) {
  // The toggle marks entry 2 on its own and leaves the check on entry 1.
  menu->setToggled(2, true);
  EXPECT_TRUE(menu->isToggled(2));
  EXPECT_EQ(menu->getChecked(), 1);
  menu->setToggled(2, false);
  EXPECT_FALSE(menu->isToggled(2));
  // Index 3 is past the three entries (0 to 2), so the call is ignored.
  menu->setToggled(3, true);  // no such entry
  EXPECT_FALSE(menu->isToggled(3));
}

TEST_F(ContextMenu, APressOutsideClosesItWithoutAChoice) {
  // A right press away from every view opens the menu with its top-left corner at the press.
  frame->onMouseDown(CPoint(10, 10), kRButton);
  ASSERT_TRUE(menu->isOpen());
  EXPECT_EQ(menu->getViewSize().left, 10);
  EXPECT_EQ(menu->getViewSize().top, 10);
  // The heading is no entry.
  frame->onMouseDown(CPoint(menu->getViewSize().left + 8, menu->getViewSize().top + 6), kLButton);
  EXPECT_FALSE(menu->isOpen());
  EXPECT_EQ(menu->getChosen(), CContextMenu::kNone);
  EXPECT_TRUE(recorder.log.empty());
  // The knob, which takes right presses no more than the panel, is no
  // obstacle; the splash screen shown is.
  frame->onMouseDown(kKnobCentre, kRButton);
  EXPECT_TRUE(menu->isOpen());
  // A left press at (0, 0), outside the open menu, closes it; the next press opens the splash.
  frame->onMouseDown(CPoint(0, 0), kLButton);
  frame->onMouseDown(CPoint(205, 205), kLButton);
  ASSERT_EQ(frame->getModalView(), splash);
  // While the splash is modal, the right press does not open the menu.
  frame->onMouseDown(CPoint(20, 20), kRButton);
  EXPECT_FALSE(menu->isOpen());
}

// One loader, id and scale, and the bitmap they must give.
struct BitmapCase {
  const char* name;
  CBitmapLoader loader;
  long id;
  int width, height;  // logical; 0 x 0: an empty bitmap
  double scale = 1.0;
  int deviceWidth = -1, deviceHeight = -1;  // -1: the logical size
};

void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.name; }

class BitmapLoading : public ::testing::TestWithParam<BitmapCase> {
 protected:
  // Leaves no loader behind for other suites; KitTest sets its own in SetUp.
  void TearDown() override { CBitmap::setLoader(nullptr); }
};

TEST_P(BitmapLoading, TakesThePictureTheLoaderGivesForTheId) {
  const BitmapCase& c = GetParam();
  CBitmap::setLoader(c.loader);
  // Cleared so that only this bitmap's requests are checked.
  askedIds.clear();
  CBitmap* bitmap = new CBitmap(c.id, c.scale);
  // A bitmap counts as loaded exactly when the case gives it a width.
  EXPECT_EQ(bitmap->isLoaded(), c.width > 0);
  EXPECT_EQ(bitmap->getWidth(), c.width);
  EXPECT_EQ(bitmap->getHeight(), c.height);
  if (bitmap->isLoaded()) {
    // The surface holds device pixels: the logical size times the scale, unless the case gives
    // other numbers.
    EXPECT_EQ(cairo_image_surface_get_width(bitmap->getSurface()),
              c.deviceWidth < 0 ? c.width : c.deviceWidth);
    EXPECT_EQ(cairo_image_surface_get_height(bitmap->getSurface()),
              c.deviceHeight < 0 ? c.height : c.deviceHeight);
  }
  // With a loader and a positive scale, the loader is asked exactly once, for the case's id,
  // whatever the scale. There is no second request for another density.
  if (c.loader && c.scale > 0) {
    EXPECT_EQ(askedIds, std::vector<long>{c.id});
  }
  bitmap->forget();
}

// Picture 6 is 20 by 10 drawn for scale 2, so it is 10 by 5 logical. At scale 2 it keeps 20 by 10;
// at 1 it becomes 10 by 5; at 1.5 it becomes 15 by 7.5, expected as 8. Picture 3, 7 by 5 at scale
// 1, becomes 14 by 10 at scale 2. At scale 0 nothing loads, and the loader's requests are not
// checked.
INSTANTIATE_TEST_SUITE_P(
    Loaders, BitmapLoading,
    ::testing::Values(BitmapCase{"APicture", &testLoader, 3, 7, 5},
                      BitmapCase{"AnIdTheLoaderDoesNotKnow", &testLoader, 99, 0, 0},
                      BitmapCase{"BytesThatAreNoPng", &testLoader, 4, 0, 0},
                      BitmapCase{"APngCutShort", &testLoader, 5, 0, 0},
                      BitmapCase{"NoLoaderRegistered", nullptr, 3, 0, 0},
                      BitmapCase{"ForScale2AsDrawn", &testLoader, 6, 10, 5, 2.0, 20, 10},
                      BitmapCase{"ForScale2ResampledFromScale1", &testLoader, 3, 7, 5, 2.0, 14, 10},
                      BitmapCase{"ForScale1_5ResampledFromScale2", &testLoader, 6, 10, 5, 1.5, 15,
                                 8},
                      BitmapCase{"ForScale1ResampledFromScale2", &testLoader, 6, 10, 5, 1.0, 10, 5},
                      BitmapCase{"AtNoScale", &testLoader, 3, 0, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture drawn for scale 2 and shown at scale 2 keeps every pixel: the
// device pixels of a one-pixel stripe pattern come out unchanged.
TEST(BitmapAtScale, APictureForTheScreensDensityIsCopiedPixelForPixel) {
  CBitmap::setLoader(&testLoader);
  // Picture 6 at scale 2 is 10 by 5 logical and 20 by 10 device pixels.
  CBitmap* bitmap = new CBitmap(6, 2.0);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 20);
  // 40 by 20 device pixels at scale 2 make a 20 by 10 logical window.
  cairo_surface_set_device_scale(target, 2, 2);
  cairo_t* cr = cairo_create(target);
  {
    // The context lives in this block, so it is gone before cr is destroyed.
    CDrawContext context(cr, CRect(0, 0, 20, 10), 2.0);
    // Logical (3, 2) to (13, 7) is device (6, 4) to (26, 14), exactly the bitmap's 20 by 10
    // pixels.
    bitmap->draw(&context, CRect(3, 2, 13, 7));
  }
  cairo_destroy(cr);
  // Flushes before the surface's memory is read directly.
  cairo_surface_flush(target);
  const auto* pixels = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  for (int y = 4; y < 14; ++y) {
    for (int x = 6; x < 26; ++x) {
      // An RGB24 pixel is a native 32-bit word whose top byte is unused, hence the mask. Even
      // columns counted from 6 must be white and odd ones black.
      const uint32_t pixel = *reinterpret_cast<const uint32_t*>(pixels + y * stride + 4 * x);
      EXPECT_EQ(pixel & 0xffffff, (x - 6) % 2 == 0 ? 0xffffffu : 0u) << x << "," << y;
    }
  }
  cairo_surface_destroy(target);
  bitmap->forget();
  CBitmap::setLoader(nullptr);
}

TEST(TextBubble, HiddenItHasNoSizeAndNeverTakesTheMouse) {
  // A frame with no window and no editor; the bubble needs neither.
  CFrame* frame = new CFrame(CRect(0, 0, 300, 300), nullptr, nullptr);
  auto* bubble = new CTextBubble();
  frame->addView(bubble);
  EXPECT_FALSE(bubble->isShown());
  EXPECT_TRUE(bubble->getViewSize().isEmpty());

  const std::vector<std::string> lines{"Wet Level", "-12.0 dB"};
  // The bubble's top-left corner goes at the point, and measure gives its size for these lines.
  bubble->show(lines, CPoint(40, 50));
  const CPoint extent = CTextBubble::measure(lines);
  EXPECT_GT(extent.x, 40);
  EXPECT_GT(extent.y, 20);
  EXPECT_EQ(bubble->getViewSize(), CRect(40, 50, 40 + extent.x, 50 + extent.y));
  // Even when shown, the bubble is no target: the point inside it finds no view.
  EXPECT_EQ(frame->getViewAt(CPoint(45, 55)), nullptr);
  // A third line makes the bubble taller.
  EXPECT_GT(CTextBubble::measure({"Wet Level", "-12.0 dB", "CC 74"}).y, extent.y);

  bubble->hide();
  EXPECT_FALSE(bubble->isShown());
  EXPECT_TRUE(bubble->getViewSize().isEmpty());
  frame->forget();
}

// The popups carry no application's look: the menu and the bubble draw
// their plate, border and lit row in the colours they are given.
class PopupColours : public ::testing::Test {
 protected:
  // Six distinct colours, all opaque, so each sampled pixel can be told apart and compared with
  // alpha 255.
  static constexpr CPopupColours kGiven{.plate = {10, 20, 30, 255},
                                        .border = {200, 40, 50, 255},
                                        .text = {250, 250, 240, 255},
                                        .dimText = {120, 130, 140, 255},
                                        .lit = {60, 180, 90, 255},
                                        .litText = {5, 5, 5, 255}};
  void SetUp() override { frame = new CFrame(CRect(0, 0, 300, 300), nullptr, nullptr); }
  void TearDown() override { frame->forget(); }
  // The colour of each point after `view` is drawn over a white window.
  std::vector<CColor> drawnAt(CView* view, const std::vector<CPoint>& points) const {
    // A 300 by 300 RGB24 surface painted white, so anything the view leaves undrawn reads as
    // white.
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 300);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    {
      CDrawContext context(cr, CRect(0, 0, 300, 300), 1.0);
      view->draw(&context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    std::vector<CColor> colours;
    for (const CPoint& p : points) {
      // In RGB24, red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Alpha is set to
      // 255 to match kGiven.
      const uint32_t pixel = *reinterpret_cast<const uint32_t*>(
          cairo_image_surface_get_data(target) + p.y * cairo_image_surface_get_stride(target) +
          4 * p.x);
      colours.push_back(CColor{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                               static_cast<uint8_t>(pixel), 255});
    }
    cairo_surface_destroy(target);
    return colours;
  }
  CFrame* frame = nullptr;
};

TEST_F(PopupColours, TheMenuDrawsItsPlateBorderAndLitRowInThem) {
  auto* menu = new CContextMenu(nullptr, 30);
  menu->setColours(kGiven);
  menu->setEntries({"One", "Two", "Three"});
  frame->addView(menu);
  // popup places the menu at (10, 10) without any right press.
  menu->popup(CPoint(10, 10));
  const CRect lit = menu->entryRect(1);
  // Putting the pointer 5 pixels inside row 1 lights that row.
  frame->onMouseMoved(CPoint(lit.left + 5, lit.top + 5), 0);
  ASSERT_EQ(menu->getHighlighted(), 1);
  const CRect unlit = menu->entryRect(2);
  const CRect size = menu->getViewSize();
  // Two pixels in from the top-right corner of the unlit row 2 is plate, the middle of the top
  // edge is border, and the same spot in row 1 is the lit colour.
  EXPECT_EQ(drawnAt(menu, {CPoint(unlit.right - 2, unlit.top + 2),
                           CPoint((size.left + size.right) / 2, size.top),
                           CPoint(lit.right - 2, lit.top + 2)}),
            (std::vector<CColor>{kGiven.plate, kGiven.border, kGiven.lit}));
}

TEST_F(PopupColours, TheBubbleDrawsItsPlateAndBorderInThem) {
  auto* bubble = new CTextBubble();
  bubble->setColours(kGiven);
  frame->addView(bubble);
  bubble->show({"A", "B"}, CPoint(40, 50));
  const CRect size = bubble->getViewSize();
  // Three pixels in from the bottom-right corner lies on the plate; the middle of the top edge
  // lies on the border.
  EXPECT_EQ(drawnAt(bubble, {CPoint(size.right - 3, size.bottom - 3),
                             CPoint((size.left + size.right) / 2, size.top)}),
            (std::vector<CColor>{kGiven.plate, kGiven.border}));
}

struct ScaleCase {
  const char* name;
  const char* text;
  std::optional<double> scale;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScaleText : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleText, ReadsTheNearestSupportedScale) {
  // Each text goes to the nearest of 1, 1.5 and 2. 1.2 goes down to 1, 1.25 lies midway and goes
  // up to 1.5, 3 becomes 2, and 0.5 becomes 1. Zero, negatives, words, trailing characters and nan
  // give no scale.
  EXPECT_EQ(display_scale::parse(GetParam().text), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScaleText,
    ::testing::Values(ScaleCase{"One", "1", 1.0}, ScaleCase{"Two", "2", 2.0},
                      ScaleCase{"OneAndAHalf", "1.5", 1.5}, ScaleCase{"Spaces", " 2 ", 2.0},
                      ScaleCase{"JustAbove1", "1.2", 1.0}, ScaleCase{"OneAndAQuarter", "1.25", 1.5},
                      ScaleCase{"Three", "3", 2.0}, ScaleCase{"Small", "0.5", 1.0},
                      ScaleCase{"Zero", "0", std::nullopt},
                      ScaleCase{"Negative", "-2", std::nullopt},
                      ScaleCase{"Empty", "", std::nullopt}, ScaleCase{"Word", "big", std::nullopt},
                      ScaleCase{"Trailing", "2x", std::nullopt},
                      ScaleCase{"NotANumber", "nan", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DpiCase {
  const char* name;
  const char* resources;
  std::optional<double> scale;
};

void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.name; }

class XftDpi : public ::testing::TestWithParam<DpiCase> {};

TEST_P(XftDpi, GivesTheScaleOfItsDensity) {
  // Only an exact Xft.dpi line counts. The cut points are 1.25 and 1.5 times 96: 120 is the first
  // density to give 1.5 and 144 the first to give 2, so 119 and 143.9 fall below them.
  EXPECT_EQ(display_scale::fromXResources(GetParam().resources), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, XftDpi,
    ::testing::Values(
        DpiCase{"Standard", "Xft.dpi:\t96\n", 1.0}, DpiCase{"JustBelow1_5", "Xft.dpi:\t119\n", 1.0},
        DpiCase{"At1_5", "Xft.dpi:\t120\n", 1.5}, DpiCase{"JustBelow2", "Xft.dpi: 143.9\n", 1.5},
        DpiCase{"At2", "Xft.dpi:\t144\n", 2.0},
        DpiCase{"Double", "Xcursor.size:\t48\nXft.dpi:\t192\nXft.hinting:\t1", 2.0},
        DpiCase{"WithoutNewline", "Xft.dpi:\t192", 2.0},
        DpiCase{"None", "Xcursor.size:\t24\n", std::nullopt},
        DpiCase{"OtherDpi", "Xft.dpix:\t192\n", std::nullopt},
        DpiCase{"Garbage", "Xft.dpi:\tlots\n", std::nullopt}, DpiCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

using varnel::test::SavedVariable;

TEST(ScaleFromTheEnvironment, VarnelsOwnVariableComesBeforeGdkScale) {
  // SavedVariable holds both variables for the test's length while the loop sets and unsets them.
  SavedVariable varnel("VARNEL_UI_SCALE"), gdk("GDK_SCALE");
  struct Case {
    const char* varnel;
    const char* gdk;
    std::optional<double> scale;
  };
  // "huge" is no scale, so GDK_SCALE's 2 is used. An empty VARNEL_UI_SCALE with no GDK_SCALE gives
  // no scale. A valid VARNEL_UI_SCALE wins even when GDK_SCALE differs.
  for (const Case& c : {Case{nullptr, nullptr, std::nullopt}, Case{"2", nullptr, 2.0},
                        Case{nullptr, "2", 2.0}, Case{"1", "2", 1.0}, Case{"1.5", "1", 1.5},
                        Case{"huge", "2", 2.0}, Case{"", nullptr, std::nullopt}}) {
    if (c.varnel)
      setenv("VARNEL_UI_SCALE", c.varnel, 1);
    else
      unsetenv("VARNEL_UI_SCALE");
    if (c.gdk)
      setenv("GDK_SCALE", c.gdk, 1);
    else
      unsetenv("GDK_SCALE");
    EXPECT_EQ(display_scale::fromEnvironment(), c.scale)
        << (c.varnel ? c.varnel : "-") << " " << (c.gdk ? c.gdk : "-");
  }
}

// The character a key types, from its keysym alone.
struct KeysymCase {
  const char* name;
  unsigned long keysym;
  const char* text;
};

void PrintTo(const KeysymCase& c, std::ostream* out) { *out << c.name; }

class KeysymText : public ::testing::TestWithParam<KeysymCase> {};

TEST_P(KeysymText, IsTheUtf8OfItsCharacter) {
  // Unicode keysyms are 0x01000000 plus the code point, so 0x01002212 types U+2212. The keypad
  // types its digit or sign. Keys without characters, control codes, surrogates and values past
  // U+10FFFF type nothing.
  EXPECT_EQ(X11Window::textOf(GetParam().keysym), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Keysyms, KeysymText,
    ::testing::Values(
        KeysymCase{"Letter", XK_a, "a"}, KeysymCase{"Digit", XK_7, "7"},
        KeysymCase{"Minus", XK_minus, "-"}, KeysymCase{"Space", XK_space, " "},
        KeysymCase{"LatinOne", XK_eacute, "\u00e9"},
        KeysymCase{"LatinOneInUnicodeForm", 0x010000e9, "\u00e9"},
        KeysymCase{"UnicodeMinus", 0x01002212, "\u2212"},
        KeysymCase{"BeyondTheBasicPlane", 0x0101d11e, "\U0001d11e"},
        KeysymCase{"KeypadDigit", XK_KP_4, "4"}, KeysymCase{"KeypadDecimal", XK_KP_Decimal, "."},
        KeysymCase{"KeypadSeparator", XK_KP_Separator, ","},
        KeysymCase{"KeypadMinus", XK_KP_Subtract, "-"}, KeysymCase{"Return", XK_Return, ""},
        KeysymCase{"KeypadEnter", XK_KP_Enter, ""}, KeysymCase{"BackSpace", XK_BackSpace, ""},
        KeysymCase{"KeypadWithoutNumLock", XK_KP_End, ""}, KeysymCase{"Shift", XK_Shift_L, ""},
        KeysymCase{"DeleteCharacter", 0x7f, ""}, KeysymCase{"UnicodeControl", 0x01000085, ""},
        KeysymCase{"UnicodeSurrogate", 0x0100d800, ""},
        KeysymCase{"BeyondUnicode", 0x01110000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

using Keys = std::vector<CKeyEvent>;

// Takes the first list by value and appends the second, so key sequences can be written as sums.
Keys operator+(Keys first, const Keys& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// A key with no character (or one pressed with `modifiers`), `times` over.
Keys key(unsigned long keysym, long modifiers = 0, int times = 1) {
  // The event's text comes from textOf, so a key with no character carries empty text.
  return Keys(static_cast<size_t>(times), CKeyEvent{keysym, X11Window::textOf(keysym), modifiers});
}

// The keys that type `text` (UTF-8), one a character, as Unicode keysyms
// beyond Latin-1.
Keys typed(const std::string& text) {
  Keys keys;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: one byte below 0x80, two below 0xe0, three below 0xf0, and
    // four otherwise.
    const size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // The lead byte keeps 5, 4 or 3 bits for lengths 2, 3 or 4 (0x3f shifted right by one less
    // than the length).
    uint32_t code = length == 1 ? lead : lead & (0x3f >> (length - 1));
    // For U+2212, bytes e2 88 92: the lead gives 2, then (2 << 6) | 0x08 = 0x88, then (0x88 << 6)
    // | 0x12 = 0x2212.
    for (size_t j = 1; j < length; ++j) code = code << 6 | (text[i + j] & 0x3f);
    // Latin-1 keysyms equal their code points; above 0xff the Unicode form 0x01000000 | code is
    // used.
    keys.push_back({code < 0x100 ? code : 0x01000000ul | code, text.substr(i, length), 0});
    i += length;
  }
  return keys;
}

// Records the keys and focus losses each view hears.
class KeyView : public CView {
 public:
  // An empty rectangle, so only the keyboard focus ever brings this view keys.
  KeyView(Log& log, const char* name) : CView(CRect()), log(log), name(name) {}
  bool onKeyDown(const CKeyEvent& key) override {
    log.push_back(name + " " + key.text);
    // Consumes every key, so the frame reports each one as handled.
    return true;
  }
  void onFocusLost() override { log.push_back(name + " lost"); }

 private:
  Log& log;
  std::string name;
};

TEST_F(KitTest, KeysGoOnlyToTheViewHoldingTheKeyboardFocus) {
  Log log;
  auto* one = new KeyView(log, "one");
  auto* two = new KeyView(log, "two");
  frame->addView(one);
  frame->addView(two);
  const CKeyEvent seven = typed("7")[0];
  // Each view logs its name and the key's text; the whole expected log is checked at the end.
  EXPECT_FALSE(frame->onKeyDown(seven)) << "no view holds the focus: dropped";

  frame->takeKeyboardFocus(one);
  EXPECT_TRUE(frame->onKeyDown(seven));
  // Taking the focus for the view that already holds it logs no loss.
  frame->takeKeyboardFocus(one);  // again: no loss
  // Moving the focus to two logs "one lost", and two then gets the key.
  frame->takeKeyboardFocus(two);
  frame->onKeyDown(seven);
  // The modal view, or the view under the pointer, gets none.
  frame->onMouseDown(CPoint(205, 205), kLButton);
  ASSERT_EQ(frame->getModalView(), splash);
  // two still holds the focus, so while the splash is modal this key is logged as "two 7".
  frame->onKeyDown(seven);
  // The window losing the focus tells the focused view and clears the focus. The key after it, and
  // the second loss, add nothing.
  frame->onFocusLost();
  EXPECT_EQ(frame->getKeyboardFocus(), nullptr);
  frame->onKeyDown(seven);
  frame->onFocusLost();

  frame->takeKeyboardFocus(one);
  // releaseKeyboardFocus tells the view nothing: the log ends at "two lost", and the key that
  // follows is dropped.
  frame->releaseKeyboardFocus();
  frame->onKeyDown(seven);
  EXPECT_EQ(log, (Log{"one 7", "one lost", "two 7", "two 7", "two lost"}));
}

const std::string kMinus = "\u2212";  // 3 bytes of UTF-8

// A text field in a frame without a window.
class TextField : public ::testing::Test {
 protected:
  // The field's tag, seen as "valueChanged 40 0" whenever it reports an outcome.
  static constexpr long kFieldTag = 40;
  // 100 by 20 pixels, so a press at x 139, y 69 still falls inside.
  static constexpr CRect kPlace{40, 50, 140, 70};
  void SetUp() override {
    frame = new CFrame(CRect(0, 0, 300, 300), nullptr, &recorder);
    field = new CTextField(&recorder, kFieldTag);
    frame->addView(field);
  }
  void TearDown() override { frame->forget(); }
  void press(const Keys& keys) {
    // Keys go through the frame, so they reach the field only while it holds the keyboard focus.
    for (const CKeyEvent& k : keys) frame->onKeyDown(k);
  }

  Recorder recorder;
  CFrame* frame = nullptr;
  CTextField* field = nullptr;
};

TEST_F(TextField, OpenItHoldsTheTextAllSelectedAsTheModalViewWithTheKeys) {
  EXPECT_FALSE(field->isOpen());
  // While closed, the field has no size and no point finds it.
  EXPECT_TRUE(field->getViewSize().isEmpty());
  EXPECT_EQ(frame->getViewAt(CPoint(50, 60)), nullptr);

  field->open(kPlace, "-12.0 dB");
  EXPECT_TRUE(field->isOpen());
  EXPECT_EQ(field->getViewSize(), kPlace);
  EXPECT_EQ(frame->getViewAt(CPoint(50, 60)), field);
  EXPECT_EQ(frame->getModalView(), field);
  EXPECT_EQ(frame->getKeyboardFocus(), field);
  EXPECT_EQ(field->text(), "-12.0 dB");
  EXPECT_EQ(field->anchor(), 0u);
  // Caret and anchor are byte offsets. "-12.0 dB" is 8 bytes, all selected from 0 to 8.
  EXPECT_EQ(field->caret(), 8u);
  EXPECT_EQ(field->outcome(), CTextField::kNone);

  field->close();
  EXPECT_FALSE(field->isOpen());
  EXPECT_TRUE(field->getViewSize().isEmpty());
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_EQ(frame->getKeyboardFocus(), nullptr);
  EXPECT_TRUE(recorder.log.empty()) << "closing tells nobody";
  // With no focused view, the key is dropped.
  EXPECT_FALSE(frame->onKeyDown(typed("1")[0]));
}

struct EditCase {
  const char* name;
  std::string opened;  // the field's text when it opens, all selected
  Keys keys;
  std::string text;  // afterwards
  size_t caret, anchor;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class TextFieldEditing : public TextField, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TextFieldEditing, GivesTheTextCaretAndSelection) {
  const EditCase& c = GetParam();
  // Each case opens with its text wholly selected, the anchor at 0 and the caret at the end,
  // before any keys.
  field->open(kPlace, c.opened);
  press(c.keys);
  EXPECT_EQ(field->text(), c.text);
  EXPECT_EQ(field->caret(), c.caret);
  EXPECT_EQ(field->anchor(), c.anchor);
  EXPECT_TRUE(field->isOpen());
  // Editing keys never tell the listener, and none of them closes the field.
  EXPECT_TRUE(recorder.log.empty());
}

// 31 nines. A 3-byte minus after them would make 34 bytes, past the cap.
const std::string k31 = std::string(31, '9');

// Offsets are in bytes: "~Az", a no-break space, é, U+2212 and U+1D11E take 3 + 2 + 2 + 3 + 4 =
// 14. In ShiftStretchesTheSelection, "-12.5" has the caret at 5; two shifted Lefts select bytes 3
// to 5 (".5"), and "0" replaces them, leaving "-120" with the caret at 4.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextFieldEditing,
    ::testing::Values(
        // clang-format off
        EditCase{"TypingReplacesTheSelection", "-12.0 dB", typed("-6"), "-6", 2, 2},
        EditCase{"TypingGoesInAtTheCaret", "12", key(kKeyHome) + typed(kMinus), kMinus + "12", 3,
                 3},
        EditCase{"BackSpaceRemovesTheSelection", "-12.0 dB", key(kKeyBackSpace), "", 0, 0},
        EditCase{"BackSpaceRemovesAMultiByteCharacter", "1" + kMinus + "2",
                 key(kKeyEnd) + key(kKeyLeft) + key(kKeyBackSpace), "12", 1, 1},
        EditCase{"BackSpaceAtTheStartDoesNothing", "12", key(kKeyHome) + key(kKeyBackSpace), "12",
                 0, 0},
        EditCase{"DeleteRemovesAMultiByteCharacter", kMinus + "12",
                 key(kKeyHome) + key(kKeyDelete), "12", 0, 0},
        EditCase{"DeleteAtTheEndDoesNothing", "12", key(kKeyEnd) + key(kKeyDelete), "12", 2, 2},
        EditCase{"KeypadDeleteRemovesTheSelection", "12", key(kKeyKeypadDelete), "", 0, 0},
        EditCase{"LeftCollapsesTheSelectionToItsStart", "-12", key(kKeyLeft), "-12", 0, 0},
        EditCase{"RightCollapsesTheSelectionToItsEnd", "-12",
                 key(kKeyLeft) + key(kKeyRight, kShift, 2) + key(kKeyRight), "-12", 2, 2},
        EditCase{"LeftAndRightStepOverWholeCharacters", kMinus + "1",
                 key(kKeyEnd) + key(kKeyLeft, 0, 2) + key(kKeyRight), kMinus + "1", 3, 3},
        EditCase{"TheCaretStopsAtTheEnds", "12",
                 key(kKeyHome) + key(kKeyLeft) + key(kKeyEnd) + key(kKeyRight), "12", 2, 2},
        EditCase{"KeypadArrowsWithoutNumLockMoveToo", "12",
                 key(kKeyKeypadHome) + key(kKeyKeypadRight) + typed("5") + key(kKeyKeypadEnd) +
                     key(kKeyKeypadLeft) + typed("0"),
                 "1502", 3, 3},
        EditCase{"ShiftStretchesTheSelection", "-12.5",
                 key(kKeyEnd) + key(kKeyLeft, kShift, 2) + typed("0"), "-120", 4, 4},
        EditCase{"ShiftHomeSelectsToTheStart", "12", key(kKeyEnd) + key(kKeyHome, kShift), "12", 0,
                 2},
        EditCase{"ControlASelectsEverything", "-12", key(kKeyHome) + key(XK_a, kControl), "-12",
                 3, 0},
        EditCase{"ShortcutsTypeNothing", "",
                 key(XK_c, kControl) + key(XK_v, kControl) + key(XK_x, kAlt) + key(XK_s, kApple),
                 "", 0, 0},
        EditCase{"ShiftedCharactersAreTyped", "", key(XK_plus, kShift) + typed("3"), "+3", 2, 2},
        EditCase{"ControlCharactersAreNotTyped", "1",
                 key(kKeyEnd) + Keys{{XK_Tab, "\t", 0}, {XK_Linefeed, "\n", 0}}, "1", 1, 1},
        EditCase{"BrokenUtf8IsNotTyped", "1",
                 key(kKeyEnd) + Keys{{0x10000e9, "\xc3", 0}, {0x10000e9, "\xc3\xa9\xa9", 0},
                                     {0x1000041, "\xc1\x81", 0}},
                 "1", 1, 1},
        EditCase{"OpeningKeepsEveryPrintableCharacter", "~Az\u00a0\u00e9\u2212\U0001d11e", {},
                 "~Az\u00a0\u00e9\u2212\U0001d11e", 14, 0},
        EditCase{"OpeningDropsWhatIsNoPrintableUtf8", "\xff-1\xe2\x88\t2\xed\xa0\x80", {},
                 "-12", 3, 0},
        EditCase{"TheTextStopsGrowingAtItsCap", "", typed(std::string(40, '9')),
                 std::string(CTextField::kMaxLength, '9'), CTextField::kMaxLength,
                 CTextField::kMaxLength},
        EditCase{"ACharacterThatWouldPassTheCapIsRefusedWhole", k31, key(kKeyEnd) + typed(kMinus),
                 k31, 31, 31},
        EditCase{"ReplacingTheSelectionMakesRoomFirst", k31 + "9", typed(kMinus), kMinus, 3, 3},
        EditCase{"OpeningCutsALongTextAtACharactersEnd", std::string(30, '1') + kMinus + "2", {},
                 std::string(30, '1'), 30, 0}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

struct OutcomeCase {
  const char* name;
  // Runs against the frame after the field has opened with "-12.5" selected.
  std::function<void(CFrame*)> act;
  CTextField::Outcome outcome;
  bool staysOpen;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class TextFieldOutcome : public TextField, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TextFieldOutcome, TellsTheListenerOnceAndClosesUnlessCommitted) {
  const OutcomeCase& c = GetParam();
  field->open(kPlace, "-12.5");
  c.act(frame);
  EXPECT_EQ(field->outcome(), c.outcome);
  // Any outcome sends exactly one valueChanged, with value 0, and no outcome sends nothing. The
  // listener has to read the outcome from the field.
  EXPECT_EQ(recorder.log, c.outcome == CTextField::kNone ? Log{} : Log{"valueChanged 40 0"});
  EXPECT_EQ(field->isOpen(), c.staysOpen);
  EXPECT_EQ(frame->getModalView(), c.staysOpen ? field : nullptr);
  EXPECT_EQ(frame->getKeyboardFocus() == field, c.staysOpen);
  // No ending changes the text.
  EXPECT_EQ(field->text(), "-12.5");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TextFieldOutcome,
    ::testing::Values(
        OutcomeCase{"Return", [](CFrame* f) { f->onKeyDown(key(kKeyReturn)[0]); },
                    CTextField::kCommitted, true},
        OutcomeCase{"KeypadEnter", [](CFrame* f) { f->onKeyDown(key(kKeyKeypadEnter)[0]); },
                    CTextField::kCommitted, true},
        OutcomeCase{"Escape", [](CFrame* f) { f->onKeyDown(key(kKeyEscape)[0]); },
                    CTextField::kCancelled, false},
        OutcomeCase{"APressOutside", [](CFrame* f) { f->onMouseDown(CPoint(20, 20), kLButton); },
                    CTextField::kCancelled, false},
        OutcomeCase{"TheWindowLosingTheFocus", [](CFrame* f) { f->onFocusLost(); },
                    CTextField::kCancelled, false},
        OutcomeCase{"AnotherViewTakingTheKeys",
                    [](CFrame* f) {
                      // A new view with an empty rectangle, whose only role is to take the
                      // keyboard focus from the field.
                      auto* other = new CView(CRect());
                      f->addView(other);
                      f->takeKeyboardFocus(other);
                    },
                    CTextField::kCancelled, false},
        OutcomeCase{"APressInside", [](CFrame* f) { f->onMouseDown(CPoint(139, 69), kLButton); },
                    CTextField::kNone, true},
        OutcomeCase{"TheWheel", [](CFrame* f) { f->onWheel(CPoint(20, 20), 1.0f, 0); },
                    CTextField::kNone, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextField, AListenerClosesACommittedFieldOrShowsANoteInIt) {
  // A listener that, on a commit, closes the field for "-6" and otherwise leaves it open with a
  // note.
  struct Closer : Recorder {
    void valueChanged(CControl* control) override {
      auto* f = static_cast<CTextField*>(control);
      // Cancelled fields close by themselves, so only commits are handled here.
      if (f->outcome() != CTextField::kCommitted) return;
      if (f->text() == "-6")
        f->close();
      else
        f->setMessage("Not a value");
    }
  } closer;
  auto* own = new CTextField(&closer, 41);
  frame->addView(own);
  own->open(kPlace, "-12");
  // "x" replaces the selected "-12"; Return commits, and Closer sets the note.
  press(typed("x") + key(kKeyReturn));
  EXPECT_TRUE(own->isOpen());
  EXPECT_EQ(own->message(), "Not a value");
  // The text stays, all selected, so the next characters replace it; the
  // note goes with the first key.
  EXPECT_EQ(own->text(), "x");
  EXPECT_EQ(own->anchor(), 0u);
  EXPECT_EQ(own->caret(), 1u);
  // The first key clears the note and, since the text is all selected, replaces "x" with "-".
  press(typed("-"));
  EXPECT_EQ(own->message(), "");
  // Committing "-6" makes Closer close the field, which gives up the modal view and the keyboard
  // focus.
  press(typed("6") + key(kKeyReturn));
  EXPECT_FALSE(own->isOpen());
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_EQ(frame->getKeyboardFocus(), nullptr);
}

TEST_F(TextField, APressInsidePlacesTheCaretAndADoubleClickSelectsAll) {
  field->open(kPlace, "-12.5");
  // One pixel in from the left edge puts the caret before the first character; two pixels in from
  // the right put it after the fifth byte.
  frame->onMouseDown(CPoint(kPlace.left + 1, 60), kLButton);
  EXPECT_EQ(field->caret(), 0u);
  EXPECT_FALSE(field->hasSelection());
  frame->onMouseDown(CPoint(kPlace.right - 2, 60), kLButton);
  EXPECT_EQ(field->caret(), 5u);
  EXPECT_FALSE(field->hasSelection());
  // The double-click flag selects the whole text, wherever the press falls.
  frame->onMouseDown(CPoint(kPlace.left + 1, 60), kLButton | kDoubleClick);
  EXPECT_EQ(field->anchor(), 0u);
  EXPECT_EQ(field->caret(), 5u);
}

// The field draws in the colours it is given: its plate, border and the lit
// selection, and a note in dim text only.
TEST_F(PopupColours, TheTextFieldDrawsItsPlateBorderSelectionAndNoteInThem) {
  auto* field = new CTextField(nullptr, 40);
  field->setColours(kGiven);
  frame->addView(field);
  const CRect place(40, 50, 140, 70);
  // The opened text "-12" is all selected, so the lit colour fills the area where the characters
  // start.
  field->open(place, "-12");
  // Above the characters, where the selection starts; right of them.
  EXPECT_EQ(drawnAt(field, {CPoint(44, 53), CPoint(135, 60), CPoint(90, 50), CPoint(40, 60)}),
            (std::vector<CColor>{kGiven.lit, kGiven.plate, kGiven.border, kGiven.border}));

  // With a note set, the field is expected to show only the note, in dim text.
  field->setMessage("Not a value");
  std::vector<CPoint> textArea;
  // Every pixel at least two in from the edges, inside the border.
  for (int y = place.top + 2; y < place.bottom - 2; ++y)
    for (int x = place.left + 2; x < place.right - 2; ++x) textArea.push_back(CPoint(x, y));
  int brightest = 0;
  for (const CColor& c : drawnAt(field, textArea)) brightest = std::max<int>(brightest, c.red);
  // The plate's red is 10 and dimText's red is 120. The brightest red in the text area must be
  // above the first and not above the second.
  EXPECT_GT(brightest, kGiven.plate.red) << "the note is drawn";
  EXPECT_LE(brightest, kGiven.dimText.red) << "in dim text, with no selection or caret";
}

// At every scale the field's edges and its caret fall on whole device
// pixels: a row and a column through it hold nothing but the window, the
// border, the plate and the caret, with no blend of two.
class TextFieldAtScale : public PopupColours, public ::testing::WithParamInterface<double> {};

TEST_P(TextFieldAtScale, HasCrispEdgesAndCaret) {
  const double scale = GetParam();
  auto* field = new CTextField(nullptr, 40);
  field->setColours(kGiven);
  frame->addView(field);
  field->open(CRect(21, 31, 101, 51), "");  // odd places, between device pixels at 1.5

  // The device size of 300 logical pixels at this scale, for example 450 at 1.5.
  const int width = CFrame::devicePixels(300, scale);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, width);
  cairo_surface_set_device_scale(target, scale, scale);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  {
    CDrawContext context(cr, CRect(0, 0, 300, 300), scale);
    field->draw(&context);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  auto at = [&](int x, int y) {
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(target) + y * cairo_image_surface_get_stride(target) + 4 * x);
    const CColor c{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                   static_cast<uint8_t>(pixel), 255};
    // 'w' for the window, 'b' for the border, 'p' for the plate and 'c' for the text colour, which
    // the caret uses. Any blended pixel becomes '?' and breaks the expected runs.
    return c == CColor{255, 255, 255, 255} ? 'w'
           : c == kGiven.border            ? 'b'
           : c == kGiven.plate             ? 'p'
           : c == kGiven.text              ? 'c'
                                           : '?';
  };
  // Each run of one colour as a letter.
  auto runs = [](const std::string& pixels) {
    // For example, "wwbbppcppbbww" collapses to "wbpcpbw".
    std::string out;
    for (char c : pixels)
      if (out.empty() || out.back() != c) out += c;
    return out;
  };
  std::string row, column;
  // A row at y 41, the middle of the field (31 to 51), across the first 150 logical pixels. The
  // text is empty, so the caret is the only mark between the plate's two runs.
  for (int x = 0; x < CFrame::devicePixels(150, scale); ++x)
    row += at(x, static_cast<int>(41 * scale));
  // A column at x 90, right of the caret, down the first 80 logical pixels, so no caret lies on
  // it.
  for (int y = 0; y < CFrame::devicePixels(80, scale); ++y)
    column += at(static_cast<int>(90 * scale), y);
  cairo_surface_destroy(target);
  EXPECT_EQ(runs(row), "wbpcpbw") << row;
  EXPECT_EQ(runs(column), "wbpbw") << column;
}

INSTANTIATE_TEST_SUITE_P(Scales, TextFieldAtScale, ::testing::Values(1.0, 1.5, 2.0),
                         [](const auto& info) {
                           // Names each scale for the test id.
                           return info.param == 1.0   ? "One"
                                  : info.param == 1.5 ? "OneAndAHalf"
                                                      : "Two";
                         });

// Double clicks as the window tells them from X events, sent with the
// server times each case chooses: nothing here waits on a clock.
struct SentPress {
  unsigned button;
  unsigned long time;  // server milliseconds
  int x, y;
};

struct DoubleClickCase {
  const char* name;
  SentPress first, second;
  // When set, the second press goes to the other window.
  bool secondInAnotherWindow;
  // Whether the window must flag the second press.
  bool doubleClick;
};

void PrintTo(const DoubleClickCase& c, std::ostream* out) { *out << c.name; }

class DoubleClickDetection : public ::testing::TestWithParam<DoubleClickCase> {
 protected:
  void SetUp() override {
    // The X cases need a display and skip without one.
    if (!parent.valid()) GTEST_SKIP() << "no X display";
    // Two windows under one parent, so a second press can go to a different window.
    one = std::make_unique<X11Window>(parent.id(), 100, 100);
    other = std::make_unique<X11Window>(parent.id(), 100, 100);
    ASSERT_TRUE(one->isAlive());
    ASSERT_TRUE(other->isAlive());
  }
  void TearDown() override {
    // The windows go before the parent, as the member order would also ensure.
    one.reset();
    other.reset();
  }

  // A press and its release a moment later.
  void click(const X11Window& window, const SentPress& press) {
    send(window, ButtonPress, press, 0);
    // The release comes 50 ms after the press, with the pressed button's mask held; only buttons 1
    // and 3 are ever sent.
    send(window, ButtonRelease, {press.button, press.time + 50, press.x, press.y},
         press.button == Button1 ? Button1Mask : Button3Mask);
  }
  void send(const X11Window& window, int type, const SentPress& press, unsigned state) {
    varnel::test::sendPointerEvent(display, window.id(), type, press.x, press.y, state,
                                   press.button, press.time);
    // XSync makes the server hold each event before the next is sent.
    XSync(display, False);
  }
  // The buttons of the next `count` presses the window reports.
  std::vector<long> pressesOf(X11Window& window, size_t count) {
    // Presses accumulate across polls. events is emptied each round, and only mouse-down events
    // are kept.
    std::vector<long> presses;
    std::vector<WindowEvent> events;
    // Until the server has passed them on.
    varnel::test::idleUntil(
        display,
        [&] {
          events.clear();
          window.pollEvents(events);
          for (const WindowEvent& event : events)
            if (event.type == WindowEvent::kMouseDown) presses.push_back(event.buttons);
        },
        [&] { return presses.size() >= count; });
    return presses;
  }

  varnel::test::ParentWindow parent{varnel::test::sharedDisplay(), 200, 100};
  Display* display = parent.display();
  std::unique_ptr<X11Window> one, other;
};

TEST_P(DoubleClickDetection, FlagsOnlyTheSecondOfTwoClosePressesOfOneButtonInOneWindow) {
  const DoubleClickCase& c = GetParam();
  click(*one, c.first);
  X11Window& second = c.secondInAnotherWindow ? *other : *one;
  click(second, c.second);
  // With the second press elsewhere, each window is asked for one press; otherwise the one window
  // is asked for two.
  const std::vector<long> presses = pressesOf(*one, c.secondInAnotherWindow ? 1 : 2);
  const std::vector<long> secondPresses = c.secondInAnotherWindow ? pressesOf(*other, 1) : presses;
  // Guards front() and back() in case the events never came.
  ASSERT_FALSE(presses.empty());
  ASSERT_FALSE(secondPresses.empty());
  // A first press is never flagged.
  EXPECT_FALSE(presses.front() & kDoubleClick);
  EXPECT_EQ((secondPresses.back() & kDoubleClick) != 0, c.doubleClick);
}

// Gaps of 400 ms and 4 pixels across or down still count; 401 ms or 5 pixels do not. Across the
// wrap, 0x80 − 0xffffff00 is 0x180 = 384 ms in 32-bit unsigned arithmetic. A second press timed
// before the first, and two presses both at time 0, are not flagged.
INSTANTIATE_TEST_SUITE_P(
    Presses, DoubleClickDetection,
    ::testing::Values(
        // clang-format off
        DoubleClickCase{"CloseInTimeAndPlace", {Button1, 1000, 50, 50}, {Button1, 1300, 52, 47},
                        false, true},
        DoubleClickCase{"AtTheLimits", {Button1, 1000, 50, 50}, {Button1, 1400, 54, 46}, false,
                        true},
        DoubleClickCase{"TooSlow", {Button1, 1000, 50, 50}, {Button1, 1401, 50, 50}, false, false},
        DoubleClickCase{"TooFarAcross", {Button1, 1000, 50, 50}, {Button1, 1100, 55, 50}, false,
                        false},
        DoubleClickCase{"TooFarDown", {Button1, 1000, 50, 50}, {Button1, 1100, 50, 55}, false,
                        false},
        DoubleClickCase{"AnotherButton", {Button1, 1000, 50, 50}, {Button3, 1100, 50, 50}, false,
                        false},
        DoubleClickCase{"AnotherWindow", {Button1, 1000, 50, 50}, {Button1, 1100, 50, 50}, true,
                        false},
        DoubleClickCase{"AcrossTheServerClocksWrap", {Button1, 0xffffff00, 50, 50},
                        {Button1, 0x80, 50, 50}, false, true},
        DoubleClickCase{"EarlierThanTheFirst", {Button1, 1000, 50, 50}, {Button1, 900, 50, 50},
                        false, false},
        DoubleClickCase{"WithoutTimestamps", {Button1, 0, 50, 50}, {Button1, 0, 50, 50}, false,
                        false}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoubleClickDetection, APressAfterADoubleClickStartsAfresh) {
  // Four presses 200 ms apart. The second pairs with the first; the third starts a new pair
  // although it is close to the second; the fourth pairs with the third.
  for (const unsigned long time : {1000ul, 1200ul, 1400ul, 1600ul})
    click(*one, {Button1, time, 50, 50});
  const std::vector<long> presses = pressesOf(*one, 4);
  ASSERT_EQ(presses.size(), 4u);
  const bool flagged[] = {false, true, false, true};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ((presses[i] & kDoubleClick) != 0, flagged[i]) << i;
}

// Key presses sent straight to a window (XSendEvent), as the window turns
// them into keys: the modifiers applied by the keyboard map, NumLock on the
// keypad, and the modifiers reported. No focus or pointer of the server's
// is involved, so these run beside other tests.
struct KeyPressCase {
  const char* name;
  unsigned long keyOf;  // the key that carries this keysym
  unsigned state;       // Xlib's modifier masks held
  // Whether NumLock's modifier mask is added to the state that is sent.
  bool numLock;
  // The keysym, text and kit modifiers the window must report.
  unsigned long keysym;
  const char* text;
  long modifiers;
};

void PrintTo(const KeyPressCase& c, std::ostream* out) { *out << c.name; }

class KeyPressText : public ::testing::TestWithParam<KeyPressCase> {
 protected:
  void SetUp() override {
    if (!parent.valid()) GTEST_SKIP() << "no X display";
    window = std::make_unique<X11Window>(parent.id(), 100, 100);
    ASSERT_TRUE(window->isAlive());
  }
  // The modifier mask NumLock sets, or 0.
  unsigned numLockMask() const {
    unsigned mask = 0;
    // Each of the 8 modifiers has max_keypermod keycode slots. The mask is the bit of the modifier
    // whose slots hold NumLock's keycode.
    XModifierKeymap* map = XGetModifierMapping(display);
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int modifier = 0; modifier < 8; ++modifier)
      for (int i = 0; i < map->max_keypermod; ++i)
        if (numLock && map->modifiermap[modifier * map->max_keypermod + i] == numLock)
          mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
  }

  varnel::test::ParentWindow parent{varnel::test::sharedDisplay(), 200, 100};
  Display* display = parent.display();
  std::unique_ptr<X11Window> window;
};

TEST_P(KeyPressText, GivesTheKeysymTextAndModifiers) {
  const KeyPressCase& c = GetParam();
  unsigned state = c.state;
  if (c.numLock) {
    const unsigned mask = numLockMask();
    // A keyboard map without NumLock cannot run the NumLock cases.
    if (!mask) GTEST_SKIP() << "no NumLock in the keyboard map";
    state |= mask;
  }
  XEvent e = {};
  e.xkey.type = KeyPress;
  // Marks the event as sent by a client.
  e.xkey.send_event = True;
  e.xkey.display = display;
  e.xkey.window = window->id();
  e.xkey.root = DefaultRootWindow(display);
  e.xkey.state = state;
  // The keycode comes from the running server's keyboard map; a map lacking the keysym gives 0 and
  // fails the assert below.
  e.xkey.keycode = XKeysymToKeycode(display, c.keyOf);
  e.xkey.same_screen = True;
  ASSERT_NE(e.xkey.keycode, 0u);
  // No event mask: to the window's own client, which need not select keys.
  XSendEvent(display, window->id(), False, NoEventMask, &e);
  std::vector<WindowEvent> keys;
  // Collects key presses until one arrives; exactly one is expected.
  varnel::test::idleUntil(
      display,
      [&] {
        std::vector<WindowEvent> events;
        window->pollEvents(events);
        for (const WindowEvent& event : events)
          if (event.type == WindowEvent::kKeyDown) keys.push_back(event);
      },
      [&] { return !keys.empty(); });
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key.keysym, c.keysym);
  EXPECT_EQ(keys[0].key.text, c.text);
  EXPECT_EQ(keys[0].key.modifiers, c.modifiers);
}

// Shift turns a into A. Mod1 reports as kAlt and Mod4 as kApple. Control leaves the text "a".
// Without NumLock the keypad 1 key reads as KP_End and types nothing; Return and Enter also type
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPressText,
    ::testing::Values(
        // clang-format off
        KeyPressCase{"Letter", XK_a, 0, false, XK_a, "a", 0},
        KeyPressCase{"ShiftedLetter", XK_a, ShiftMask, false, XK_A, "A", kShift},
        KeyPressCase{"LetterWithControl", XK_a, ControlMask, false, XK_a, "a", kControl},
        KeyPressCase{"DigitWithAltAndSuper", XK_1, Mod1Mask | Mod4Mask, false, XK_1, "1",
                     kAlt | kApple},
        KeyPressCase{"Minus", XK_minus, 0, false, XK_minus, "-", 0},
        KeyPressCase{"KeypadDigitWithNumLock", XK_KP_1, 0, true, XK_KP_1, "1", 0},
        KeyPressCase{"KeypadDigitWithoutNumLock", XK_KP_1, 0, false, XK_KP_End, "", 0},
        KeyPressCase{"KeypadDecimalWithNumLock", XK_KP_Decimal, 0, true, XK_KP_Decimal, ".", 0},
        KeyPressCase{"KeypadMinus", XK_KP_Subtract, 0, false, XK_KP_Subtract, "-", 0},
        KeyPressCase{"Return", XK_Return, 0, false, XK_Return, "", 0},
        KeyPressCase{"KeypadEnter", XK_KP_Enter, 0, false, XK_KP_Enter, "", 0}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

// A text field in a real X server: it takes the input focus from the window
// that had it (as a host's window would), keys typed through XTEST reach it,
// and the focus goes back on close. The input focus and the keyboard are
// the whole server's: CTest runs these one at a time (CMakeLists.txt).
class XKeyboard : public ::testing::Test {
 protected:
  static constexpr long kFieldTag = 40;
  // Placed at (10, 10) in the 300 by 100 frame.
  static constexpr CRect kPlace{10, 10, 110, 30};
  void SetUp() override {
    if (!parent.valid()) GTEST_SKIP() << "no X display";
    int event, error, major, minor;
    // Keys are typed through XTEST, so the cases skip without it.
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
      GTEST_SKIP() << "no XTEST extension";
    // The host's window holds the input focus before the frame exists, and XSync makes that take
    // effect first.
    XSetInputFocus(display, before.id(), RevertToParent, CurrentTime);
    XSync(display, False);
    // A real window inside parent, with the recorder as the listener.
    frame = new CFrame(CRect(0, 0, 300, 100), parent.handle(), &recorder);
    ASSERT_TRUE(frame->isWindowAlive());
    field = new CTextField(&recorder, kFieldTag);
    frame->addView(field);
  }
  void TearDown() override {
    // Skipped tests never made a frame.
    if (frame) frame->forget();
  }

  Window focus() const {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    return window;
  }
  // Whether any client selects key presses on the frame's window (which
  // then keeps them from the host's windows).
  bool keysSelected() const {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, frame->nativeWindow(), &attributes);
    // all_event_masks is the union of every client's selections, so KeyPressMask selected by any
    // client counts.
    return (attributes.all_event_masks & KeyPressMask) != 0;
  }
  void tapKeycode(unsigned keycode) {
    // A press and a release together, synced so the server has both before the test goes on.
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
  }
  void tap(std::initializer_list<unsigned long> keysyms) {
    // Each keysym is looked up in the server's current keyboard map.
    for (const unsigned long keysym : keysyms) tapKeycode(XKeysymToKeycode(display, keysym));
  }
  bool idleUntil(const std::function<bool()>& condition) {
    // Runs frame->idle each round, so the frame reads its X events until the condition holds.
    return varnel::test::idleUntil(
        display, [&] { frame->idle(); }, condition);
  }

  // The shared display comes first, because parent and before are built on it in member order.
  Display* display = varnel::test::sharedDisplay();
  varnel::test::ParentWindow parent{display, 300, 100};
  varnel::test::ParentWindow before{display, 40, 40};  // the host's window with the focus
  Recorder recorder;
  CFrame* frame = nullptr;
  CTextField* field = nullptr;
};

// Whether the window that had the focus is still there when the field
// closes: else the focus goes to the frame's parent.
class XKeyboardFocusReturn : public XKeyboard, public ::testing::WithParamInterface<bool> {};

TEST_P(XKeyboardFocusReturn, TypedKeysReachTheFieldAndTheFocusGoesBackOnClose) {
  const bool beforeStays = GetParam();
  // SetUp gave the host's window the focus.
  ASSERT_EQ(focus(), before.id());
  EXPECT_FALSE(keysSelected()) << "keys typed over the closed field go to the host";

  field->open(kPlace, "0.0 dB");
  // Opening takes the input focus for the frame's window and selects key presses on it.
  EXPECT_EQ(focus(), frame->nativeWindow());
  EXPECT_TRUE(keysSelected());
  // The typed keys replace the selected "0.0 dB".
  tap({XK_minus, XK_1, XK_2, XK_period, XK_5});
  EXPECT_TRUE(idleUntil([&] { return field->text() == "-12.5"; })) << field->text();
  tap({XK_Return});
  // Committing leaves the field open; only the listener could close it.
  EXPECT_TRUE(idleUntil([&] { return field->outcome() == CTextField::kCommitted; }));
  EXPECT_EQ(recorder.log, (Log{"valueChanged 40 0"}));
  EXPECT_TRUE(field->isOpen());

  // Without the host's window, the focus goes to the frame's parent when the field closes.
  if (!beforeStays) before.destroy();
  field->close();
  // The focus goes back to where it was before opening, or to the parent if that window is gone,
  // and key presses are no longer selected.
  EXPECT_EQ(focus(), beforeStays ? before.id() : parent.id());
  EXPECT_FALSE(keysSelected());
  // Keys typed now are not the field's.
  tap({XK_3});
  // One idle round lets the frame read anything the key sent it; the text stays the same.
  frame->idle();
  EXPECT_EQ(field->text(), "-12.5");
}

INSTANTIATE_TEST_SUITE_P(Windows, XKeyboardFocusReturn, ::testing::Values(true, false),
                         [](const auto& info) {
                           return info.param ? "ToTheWindowThatHadIt"
                                             : "ToTheParentWhenThatWindowIsGone";
                         });

// A keysym beyond Latin-1 on a spare key, for as long as it lives.
class SpareKey {
 public:
  // Finds the first keycode with no keysym at all, saves its empty row, and maps the one keysym
  // onto it. code() stays 0 when no key is free.
  SpareKey(Display* display, unsigned long keysym) : display(display) {
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perKey = 0;
    KeySym* map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    for (int code = first; code <= last && !keycode; ++code) {
      const KeySym* syms = map + (code - first) * perKey;
      // A key counts as spare only when every one of its perKey slots is NoSymbol.
      if (std::all_of(syms, syms + perKey, [](KeySym s) { return s == NoSymbol; })) {
        keycode = static_cast<unsigned>(code);
        saved.assign(syms, syms + perKey);
      }
    }
    XFree(map);
    // The map is already freed here; with no spare key, nothing is changed.
    if (!keycode) return;
    KeySym sym = keysym;
    // One keysym per key for this keycode, synced so that later taps see it.
    XChangeKeyboardMapping(display, static_cast<int>(keycode), 1, &sym, 1);
    XSync(display, False);
  }
  ~SpareKey() {
    if (!keycode) return;
    // Puts the saved row back, perKey keysyms wide, when the object goes.
    XChangeKeyboardMapping(display, static_cast<int>(keycode), static_cast<int>(saved.size()),
                           saved.data(), 1);
    XSync(display, False);
  }
  // Not copyable, so the mapping is restored only once.
  SpareKey(const SpareKey&) = delete;
  SpareKey& operator=(const SpareKey&) = delete;
  unsigned code() const { return keycode; }

 private:
  Display* display;
  unsigned keycode = 0;
  std::vector<KeySym> saved;
};

TEST_F(XKeyboard, AUnicodeKeysymArrivesAsItsUtf8) {
  field->open(kPlace, "");
  // A key first, so the window has read the keyboard map before it changes.
  tap({XK_1});
  ASSERT_TRUE(idleUntil([&] { return field->text() == "1"; }));
  {
    // The spare key lives only in this block, so its mapping is undone before the test ends.
    SpareKey minus(display, 0x01002212);
    if (!minus.code()) GTEST_SKIP() << "no spare keycode";
    tapKeycode(minus.code());
    tap({XK_2});
    // "1", then U+2212 from the spare key, then "2".
    EXPECT_TRUE(idleUntil([&] { return field->text() == "1\u22122"; })) << field->text();
  }
}

TEST_F(XKeyboard, AnotherWindowTakingTheFocusCancelsTheField) {
  field->open(kPlace, "-12");
  // Opening moved the focus to the frame's window.
  ASSERT_EQ(focus(), frame->nativeWindow());
  // The user clicks into the host's window, say.
  XSetInputFocus(display, before.id(), RevertToParent, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(idleUntil([&] { return !field->isOpen(); }));
  EXPECT_EQ(field->outcome(), CTextField::kCancelled);
  // The loss cancels the field, which sends one valueChanged.
  EXPECT_EQ(recorder.log, (Log{"valueChanged 40 0"}));
  EXPECT_EQ(focus(), before.id()) << "closing takes nothing back";
  // Key presses are no longer selected on the frame's window.
  EXPECT_FALSE(keysSelected());
}

// The field may close before the window has heard that the focus moved on:
// closing then leaves the focus where the user put it.
TEST_F(XKeyboard, ClosingAfterTheFocusMovedOnLeavesItThere) {
  field->open(kPlace, "-12");
  // The focus moves before the frame has run idle, so its window has not yet heard of the change.
  XSetInputFocus(display, parent.id(), RevertToParent, CurrentTime);
  XSync(display, False);
  field->close();
  // Closing must not move the focus back to the host's window.
  EXPECT_EQ(focus(), parent.id());
}

// Closing gives the focus back, and the server reports that loss later,
// after a field that opens again at once (the next knob's) took it anew.
TEST_F(XKeyboard, AFieldReopenedAtOnceIsNotCancelledByTheEarlierLoss) {
  field->open(kPlace, "-12");
  // The close hands the focus back, and the second open takes it again before idle has read the
  // loss.
  field->close();
  field->open(kPlace, "-6");
  // "4" replaces the selected "-6", which shows the field still has the keys.
  tap({XK_4});
  EXPECT_TRUE(idleUntil([&] { return field->text() == "4"; })) << field->text();
  EXPECT_TRUE(field->isOpen());
  // The earlier loss neither cancelled the field nor was reported.
  EXPECT_TRUE(recorder.log.empty());
  EXPECT_EQ(focus(), frame->nativeWindow());
  field->close();
  EXPECT_EQ(focus(), before.id()) << "the window before the first opening";
}

// A host's menu or shortcut may grab the keyboard for a moment: the field
// stays open and has the keys again after.
TEST_F(XKeyboard, AKeyboardGrabOnlyBorrowsTheFocus) {
  field->open(kPlace, "");
  // A grab on the host's window takes the keys for the moment.
  ASSERT_EQ(XGrabKeyboard(display, before.id(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
            GrabSuccess);
  XSync(display, False);
  // One idle round lets the frame see the focus taken by the grab.
  frame->idle();
  XUngrabKeyboard(display, CurrentTime);
  XSync(display, False);
  // After the ungrab, keys reach the field again.
  tap({XK_7});
  EXPECT_TRUE(idleUntil([&] { return field->text() == "7"; })) << field->text();
  EXPECT_TRUE(field->isOpen());
  // The grab did not cancel the field, so nothing was logged.
  EXPECT_TRUE(recorder.log.empty());
  EXPECT_EQ(focus(), frame->nativeWindow());
}

}  // namespace
