// SPDX-License-Identifier: ISC
#include "gui/csplash_screen.h"

#include "gui/cbitmap.h"
#include "gui/cframe.h"

// Toggles a picture between a small click area and a larger display area. show() and hide() swap
// the control's size and mouseable area between those two rectangles, set or clear the frame's
// modal view, and report the new value, 1 or 0. That value alone decides whether draw() paints and
// whether presses and the wheel are taken.
CSplashScreen::CSplashScreen(const CRect& clickArea, CControlListener* listener, long tag,
                             CBitmap* picture, const CRect& displayArea, const CPoint& offset)
    : CControl(clickArea, listener, tag, picture),
      clickArea(clickArea),
      displayArea(displayArea),
      offset(offset) {}

void CSplashScreen::draw(CDrawContext* context) {
  if (getValue() != 0.0f && getBitmap()) getBitmap()->draw(context, displayArea, offset);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint /*where*/, long buttons) {
  const bool shown = getValue() != 0.0f;
  // While shown, presses with other buttons are taken but do nothing, so no view beneath reacts.
  if (!(buttons & kLButton)) return shown ? kMouseEventHandled : kMouseEventNotHandled;
  if (shown)
    hide();
  else
    show();
  return kMouseEventHandled;
}

bool CSplashScreen::onWheel(CPoint /*where*/, float /*distance*/, long /*buttons*/) {
  return getValue() != 0.0f;  // the shown picture swallows the wheel
}

void CSplashScreen::show() {
  setValue(1.0f);
  size = displayArea;
  mouseableArea = displayArea;
  if (getFrame()) getFrame()->setModalView(this);
  setDirty();
  valueChanged();
}

void CSplashScreen::hide() {
  setValue(0.0f);
  size = clickArea;
  mouseableArea = clickArea;
  if (getFrame()) {
    getFrame()->setModalView(nullptr);
    getFrame()->setDirty();  // the picture covered everything
  }
  valueChanged();
}
