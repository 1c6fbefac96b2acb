// SPDX-License-Identifier: ISC
#include "gui/canim_knob.h"

#include <cmath>
#include <numbers>

#include "gui/cbitmap.h"
#include "gui/cframe.h"

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                     int heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage),
      offset(offset) {}

int CAnimKnob::getFrameIndex() const {
  if (subPixmaps < 2) return 0;
  const float position = (getValue() - getMin()) / (getMax() - getMin());
  return static_cast<int>(std::lround(position * static_cast<float>(subPixmaps - 1)));
}

void CAnimKnob::draw(CDrawContext* context) {
  if (CBitmap* strip = getBitmap()) {
    strip->draw(context, size, CPoint(offset.x, offset.y + getFrameIndex() * heightOfOneImage));
  }
}

bool CAnimKnob::followsVertically() const {
  return !getFrame() || getFrame()->getKnobMode() == KnobMode::kLinear;
}

float CAnimKnob::valueAtAngle(CPoint where) const {
  const double centreX = (size.left + size.right) / 2.0;
  const double centreY = (size.top + size.bottom) / 2.0;
  // Degrees counter-clockwise from the right, y pointing up.
  const double angle = std::atan2(centreY - where.y, where.x - centreX) * 180.0 / std::numbers::pi;
  double sweep = 225.0 - angle;  // clockwise from the minimum at lower left
  if (sweep < 0) sweep += 360.0;
  // The gap at the bottom snaps to the nearer end.
  const double fraction = sweep <= 270.0 ? sweep / 270.0 : (sweep < 315.0 ? 1.0 : 0.0);
  return getMin() + static_cast<float>(fraction) * (getMax() - getMin());
}

void CAnimKnob::changeValue(float newValue) {
  const float before = getValue();
  setValue(newValue);
  if (getValue() != before) valueChanged();
}

CMouseEventResult CAnimKnob::onMouseDown(CPoint where, long buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (buttons & kDoubleClick) {
    // Reported even when the value is already the default: the host
    // records the reset as a gesture with its value. The press is taken,
    // so its moves and release come here and change nothing.
    beginEdit();
    setValue(getDefaultValue());
    valueChanged();
    endEdit();
    return kMouseEventHandled;
  }
  beginEdit();
  dragging = true;
  lastY = where.y;
  if (!followsVertically()) changeValue(valueAtAngle(where));
  return kMouseEventHandled;
}

CMouseEventResult CAnimKnob::onMouseMoved(CPoint where, long buttons) {
  if (!dragging) return kMouseEventNotHandled;
  if (followsVertically()) {
    // Relative to the last position, so pressing or releasing Shift
    // mid-drag changes the speed without a jump.
    const float scale = (buttons & kShift) ? kFineFactor : 1.0f;
    const float delta = static_cast<float>(lastY - where.y) * scale * (getMax() - getMin()) /
                        kDragPixelsForFullRange;
    lastY = where.y;
    changeValue(getValue() + delta);
  } else {
    changeValue(valueAtAngle(where));
  }
  return kMouseEventHandled;
}

CMouseEventResult CAnimKnob::onMouseUp(CPoint /*where*/, long /*buttons*/) {
  if (!dragging) return kMouseEventNotHandled;
  dragging = false;
  endEdit();
  return kMouseEventHandled;
}

bool CAnimKnob::onWheel(CPoint /*where*/, float distance, long buttons) {
  const float scale = (buttons & kShift) ? kFineFactor : 1.0f;
  beginEdit();
  changeValue(getValue() + distance * getWheelInc() * scale * (getMax() - getMin()));
  endEdit();
  return true;
}
