// SPDX-License-Identifier: ISC
// The current program's name in the panel's header, on a small plate with
// a mark that says it opens a menu; a press on it tells the listener. With
// no name (a format that offers no programs) it has no size, draws nothing
// and never takes the mouse.
#pragma once

#include <string>

#include "gui/cview.h"

class ProgramHeader : public CView {
 public:
  class Listener {
   public:
    virtual void programHeaderPressed() = 0;

   protected:
    ~Listener() = default;
  };

  // `place`: where the plate goes when there is a name.
  ProgramHeader(const CRect& place, Listener& listener);

  void setName(const std::string& text);
  const std::string& name() const { return shown; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;

 private:
  CRect place;
  Listener& listener;
  std::string shown;
};
