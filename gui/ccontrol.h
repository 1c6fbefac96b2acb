// SPDX-License-Identifier: ISC
// A view with a value in min..max and a tag, reporting changes to its
// listener. Gestures are bracketed by beginEdit/endEdit, which reach both
// the listener and the editor behind the frame.
#pragma once

#include "gui/cview.h"

class CBitmap;
class CControlListener;

class CControl : public CView {
 public:
  static constexpr float kWheelIncrement = 1.0f / 32.0f;

  // Keeps its own reference to `bitmap` (may be null).
  CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap = nullptr);
  ~CControl() override;

  // Clamps to min..max; marks the control for repainting when the value
  // changes. Tells nobody: see valueChanged().
  virtual void setValue(float newValue);
  float getValue() const { return value; }
  float getMin() const { return minimum; }
  float getMax() const { return maximum; }
  // The value a double click returns the control to.
  void setDefaultValue(float newDefault) { defaultValue = newDefault; }
  float getDefaultValue() const { return defaultValue; }

  long getTag() const { return tag; }
  CControlListener* getListener() const { return listener; }
  CBitmap* getBitmap() const { return bitmap; }
  // Keeps its own reference to `newBitmap` (may be null) and repaints.
  void setBitmap(CBitmap* newBitmap);

  // Step of one mouse-wheel notch, as a fraction of the range: one frame
  // of a 33-frame film strip.
  float getWheelInc() const { return kWheelIncrement; }

  // Reports the current value to the listener.
  void valueChanged();
  void beginEdit();
  void endEdit();

 private:
  CControlListener* listener;
  long tag;
  CBitmap* bitmap;
  float value = 0.0f;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
};
