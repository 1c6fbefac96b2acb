// SPDX-License-Identifier: ISC
// A knob drawn from a film strip: `subPixmaps` frames of `heightOfOneImage`
// rows stacked vertically, the top frame for the minimum and the bottom one
// for the maximum.
//
// Feel: in the linear knob mode the knob follows vertical drags, 200 pixels
// for the full range (up raises the value); holding Shift while dragging
// moves it ten times finer. In the circular modes the value follows the
// angle of the pointer around the knob's centre, over the 270 degrees from
// lower left (minimum) clockwise to lower right (maximum). Each wheel notch
// moves it by the wheel increment (one film frame by default), a tenth of
// that with Shift. A double click with the left button sets the default
// value and starts no drag. Drags, each wheel notch and each double click
// are gestures bracketed by beginEdit/endEdit.
#pragma once

#include "gui/ccontrol.h"

class CAnimKnob : public CControl {
 public:
  static constexpr float kDragPixelsForFullRange = 200.0f;
  static constexpr float kFineFactor = 0.1f;

  CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
            int heightOfOneImage, CBitmap* background, const CPoint& offset);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;
  CMouseEventResult onMouseMoved(CPoint where, long buttons) override;
  CMouseEventResult onMouseUp(CPoint where, long buttons) override;
  bool onWheel(CPoint where, float distance, long buttons) override;

  // The film frame that shows the current value.
  int getFrameIndex() const;

 private:
  bool followsVertically() const;
  float valueAtAngle(CPoint where) const;
  // Sets the value and tells the listener when it changed.
  void changeValue(float newValue);

  long subPixmaps;
  int heightOfOneImage;
  CPoint offset;
  bool dragging = false;
  int lastY = 0;
};
