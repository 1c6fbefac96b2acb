// SPDX-License-Identifier: ISC
// What a control tells its owner (the editor): value changes, presses made
// with a modifier (asked before the control sees the press), and the start
// and end of a gesture.
#pragma once

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  // Returns non-zero to take the press: the control then never sees it.
  virtual long controlModifierClicked(CControl* /*control*/, long /*buttons*/) { return 0; }
  virtual void controlBeginEdit(CControl* /*control*/) {}
  virtual void controlEndEdit(CControl* /*control*/) {}
};
