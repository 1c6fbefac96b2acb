// SPDX-License-Identifier: ISC
// A small box of text lines floating over the other views: a rounded
// plate with a thin border, the first line bold. It never takes the mouse.
// Empty (no lines) it has no size and draws nothing. When its text or
// place changes it repaints where it was and where it now is.
#pragma once

#include <string>
#include <vector>

#include "gui/cview.h"

class CTextBubble : public CView {
 public:
  CTextBubble();

  // Plate, border, text (first two lines) and dim text (the lines after).
  void setColours(const CPopupColours& newColours);

  // The size `lines` need, in logical pixels.
  static CPoint measure(const std::vector<std::string>& lines);

  // Shows `lines` with the bubble's top left corner at `where`; no lines
  // hides it.
  void show(const std::vector<std::string>& lines, CPoint where);
  void hide() { show({}, CPoint()); }
  const std::vector<std::string>& getLines() const { return lines; }
  bool isShown() const { return !lines.empty(); }

  void draw(CDrawContext* context) override;

 private:
  std::vector<std::string> lines;
  CPopupColours colours;
};
