// SPDX-License-Identifier: ISC
#include "gui/ccontrol.h"

#include <algorithm>
#include <cmath>

#include "gui/cbitmap.h"
#include "gui/ccontrol_listener.h"
#include "gui/cframe.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : CView(size), listener(listener), tag(tag), bitmap(bitmap) {
  // Takes its own reference, so the bitmap outlives the creator's forget().
  if (bitmap) bitmap->remember();
}

CControl::~CControl() {
  if (bitmap) bitmap->forget();
}

void CControl::setBitmap(CBitmap* newBitmap) {
  // Remembers before forgetting, so setting the same bitmap again cannot delete it: its count goes
  // 1, 2, then back to 1.
  if (newBitmap) newBitmap->remember();
  if (bitmap) bitmap->forget();
  bitmap = newBitmap;
  setDirty();
}

void CControl::setValue(float newValue) {
  // NaN is ignored, and the value is clamped before the comparison, so a value outside the range
  // that clamps to the current one causes no repaint.
  if (std::isnan(newValue)) return;
  newValue = std::clamp(newValue, minimum, maximum);
  if (newValue == value) return;
  value = newValue;
  setDirty();
}

void CControl::valueChanged() {
  if (listener) listener->valueChanged(this);
}

void CControl::beginEdit() {
  if (listener) listener->controlBeginEdit(this);
  // The listener hears first and the frame after; endEdit reverses that order, so the two brackets
  // nest.
  if (getFrame()) getFrame()->beginEdit(tag);
}

void CControl::endEdit() {
  if (getFrame()) getFrame()->endEdit(tag);
  if (listener) listener->controlEndEdit(this);
}
