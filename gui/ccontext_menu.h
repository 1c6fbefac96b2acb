// SPDX-License-Identifier: ISC
// A small pop-up list of choices drawn over the other views, the current
// one checked: a rounded plate with an optional dim heading and one row per
// entry. popup() opens it at a point (moved inside the frame where it would
// stick out) as the frame's modal view: the row under the pointer lights
// up, a left or right press on a row chooses that entry (the listener
// hears a value change and getChosen() tells which), and a press anywhere
// else closes it without a choice. Closed, it has no size, draws nothing
// and never takes the mouse.
#pragma once

#include <string>
#include <vector>

#include "gui/ccontrol.h"

class CContextMenu : public CControl {
 public:
  static constexpr int kNone = -1;

  CContextMenu(CControlListener* listener, long tag);

  // The plate, its border (also the check mark's colour), the entries'
  // text, the heading (dim text), and the lit row with its text.
  void setColours(const CPopupColours& newColours);
  void setHeading(const std::string& text);
  void setEntries(const std::vector<std::string>& texts);
  const std::string& getHeading() const { return heading; }
  const std::vector<std::string>& getEntries() const { return entries; }
  // The entry shown with a check mark (kNone: no mark).
  void setChecked(int index);
  int getChecked() const { return checked; }
  // An entry that is checked on its own, beside the one above (a switch
  // among choices): marked while `on`.
  void setToggled(int index, bool on);
  bool isToggled(int index) const { return index == toggled && toggledOn; }

  void popup(CPoint where);
  void close();
  bool isOpen() const { return open; }
  // The entry of the latest choice, or kNone.
  int getChosen() const { return chosen; }
  // The row lit under the pointer, or kNone.
  int getHighlighted() const { return highlighted; }
  // Where the entry's row is while open, in logical pixels (empty when
  // closed or for an unknown index).
  CRect entryRect(int index) const;

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;
  CMouseEventResult onMouseMoved(CPoint where, long buttons) override;
  bool onWheel(CPoint where, float distance, long buttons) override;

 private:
  int entryAt(CPoint where) const;
  CPoint extent() const;
  void setHighlighted(int index);

  CPopupColours colours;
  std::string heading;
  std::vector<std::string> entries;
  int checked = kNone;
  int toggled = kNone;
  bool toggledOn = false;
  int chosen = kNone;
  int highlighted = kNone;
  bool open = false;
};
