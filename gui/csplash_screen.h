// SPDX-License-Identifier: ISC
// A click area that shows a picture over a larger display area. A left
// press on the area opens it: the control grows to the display area, shows
// the picture opaque and becomes the frame's modal view, so it receives
// every press and wheel event. A left press anywhere on the picture closes
// it. Other buttons are ignored. Opening and closing report a value change
// (1 shown, 0 hidden). Hidden, it draws nothing.
#pragma once

#include "gui/ccontrol.h"

class CSplashScreen : public CControl {
 public:
  CSplashScreen(const CRect& clickArea, CControlListener* listener, long tag, CBitmap* picture,
                const CRect& displayArea, const CPoint& offset);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;
  bool onWheel(CPoint where, float distance, long buttons) override;

 private:
  void show();
  void hide();

  CRect clickArea;
  CRect displayArea;
  CPoint offset;
};
