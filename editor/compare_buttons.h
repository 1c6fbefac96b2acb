// SPDX-License-Identifier: ISC
// The footer's A/B compare: buttons "A" and "B", the one whose values the
// knobs hold lit, and "A→B", which copies set A into set B. Only the
// buttons: which values each set holds is the editor's. Drawn as vectors
// in the panel's colours, so crisp at every scale; a press on a button
// tells the listener.
#pragma once

#include "gui/cview.h"

class CompareButtons : public CView {
 public:
  enum Button { kNone = -1, kA, kB, kCopy };

  class Listener {
   public:
    virtual void comparePressed(Button button) = 0;

   protected:
    ~Listener() = default;
  };

  CompareButtons(const CRect& size, Listener& listener);

  // The set shown as current (kA or kB).
  void setActive(Button set);
  Button active() const { return lit; }
  // Where `button` is, in logical pixels.
  CRect buttonRect(Button button) const;

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;

 private:
  Listener& listener;
  Button lit = kA;
};
