// SPDX-License-Identifier: ISC
// Base of everything shown in a window: a rectangle in window pixels that
// draws itself, may take mouse and key events, and carries a dirty flag
// that the frame reads at idle to know what to repaint.
#pragma once

#include "gui/cbase_object.h"
#include "gui/kit_types.h"

class CDrawContext;
class CFrame;

class CView : public CBaseObject {
 public:
  explicit CView(const CRect& size) : size(size), mouseableArea(size) {}

  virtual void draw(CDrawContext* /*context*/) {}

  // Mouse events arrive in window coordinates. A view that answers
  // kMouseEventHandled to a press receives the moves and the release of
  // that press.
  virtual CMouseEventResult onMouseDown(CPoint /*where*/, long /*buttons*/) {
    return kMouseEventNotHandled;
  }
  virtual CMouseEventResult onMouseMoved(CPoint /*where*/, long /*buttons*/) {
    return kMouseEventNotHandled;
  }
  virtual CMouseEventResult onMouseUp(CPoint /*where*/, long /*buttons*/) {
    return kMouseEventNotHandled;
  }
  // `distance` is in wheel notches, positive away from the user.
  virtual bool onWheel(CPoint /*where*/, float /*distance*/, long /*buttons*/) { return false; }
  // Key presses reach only the view holding the frame's keyboard focus
  // (CFrame::takeKeyboardFocus). True when the view used the key.
  virtual bool onKeyDown(const CKeyEvent& /*key*/) { return false; }
  // The view no longer holds the keyboard focus: the window lost the
  // input focus to another window, or the frame gave it to another view.
  virtual void onFocusLost() {}

  virtual void setDirty(bool state = true) { dirty = state; }
  bool isDirty() const { return dirty; }

  const CRect& getViewSize() const { return size; }
  const CRect& getMouseableArea() const { return mouseableArea; }

  // The frame a view belongs to; set when it is added to a container.
  CFrame* getFrame() const { return frame; }
  void setFrame(CFrame* owner) { frame = owner; }

 protected:
  CRect size;
  CRect mouseableArea;

 private:
  bool dirty = false;
  CFrame* frame = nullptr;
};
