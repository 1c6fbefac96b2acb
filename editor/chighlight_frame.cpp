// SPDX-License-Identifier: ISC
#include "editor/chighlight_frame.h"

#include "gui/ccontrol.h"
#include "gui/cdraw_context.h"

CHighlightFrame::CHighlightFrame(const CRect& size, void* parentWindow,
                                 VSTGUIEditorInterface* editor, double scale)
    : CFrame(size, parentWindow, editor, scale) {}

// Only forgets the pointers; no view is released here.
CHighlightFrame::~CHighlightFrame() {
  highlightedView = nullptr;
  controlsByTag.clear();
  viewsById.clear();
}

void CHighlightFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
  // The children are painted first, so the outline lands on top of every one of them.
  CFrame::drawRect(context, updateRect);
  if (!highlightedView || !context) return;
  // Starts empty; getHighlightRect fills it from the highlighted control, which the check above
  // guarantees exists.
  CRect outline(0, 0, 0, 0);
  getHighlightRect(static_cast<int32_t>(highlightedView->getTag()), outline);
  // The context's line width and frame colour are saved and put back afterwards, so the outline's
  // settings do not leak into later drawing.
  const int lineWidth = context->getLineWidth();
  const CColor frameColor = context->getFrameColor();
  context->setLineWidth(1);
  context->setFrameColor(highlightColor);
  context->drawRect(outline, kDrawStroked);
  context->setLineWidth(lineWidth);
  context->setFrameColor(frameColor);
}

bool CHighlightFrame::addViewWithId(CView* view, int32_t id) {
  if (!view) return false;
  // Filed before adding; a second view under the same id replaces the first in the map. The result
  // is addView's.
  viewsById[id] = view;
  return addView(view);
}

void CHighlightFrame::addMultiTagView(CView* view) {
  if (!view) return;
  addView(view);
  // Both casts must succeed: a view that is not also a control and a CMultiTagView is added but
  // filed nowhere.
  auto* control = dynamic_cast<CControl*>(view);
  auto* multiTag = dynamic_cast<CMultiTagView*>(view);
  if (!control || !multiTag) return;
  // A tag already filed now points at this control.
  for (int32_t tag : multiTag->getTags()) controlsByTag[tag] = control;
}

void CHighlightFrame::addControl(CControl* control) {
  if (!control) return;
  addView(control);
  controlsByTag[static_cast<int32_t>(control->getTag())] = control;
}

void CHighlightFrame::setHighlightColor(const CColor& color) {
  setHighlightColor(color.red, color.green, color.blue, color.alpha);
}

void CHighlightFrame::setHighlightColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  highlightColor = CColor{red, green, blue, alpha};
  // Dirtying the frame repaints everything, so an outline already shown is redrawn in the new
  // colour.
  setDirty(true);
}

void CHighlightFrame::highlightControl(int32_t tag, bool on) {
  // The previous control is dirtied before the switch, so its area repaints and the old outline
  // goes.
  CControl* previous = getHighlightedView();
  if (previous) previous->setDirty(true);
  if (!on) {
    setHighlightedView(nullptr);
    return;
  }
  CControl* next = getControlByTag(tag);
  // An unknown tag gives null, which clears the highlight just as turning it off does.
  if (next) next->setDirty(true);
  setHighlightedView(next);
}

void CHighlightFrame::getHighlightRect(int32_t /*tag*/, CRect& rect) const {
  // The tag is not consulted: the rectangle comes from the highlighted control's own view size.
  if (highlightedView) rect = highlightedView->getViewSize();
}

CControl* CHighlightFrame::getControlByTag(int32_t tag) const {
  const auto found = controlsByTag.find(tag);
  return found == controlsByTag.end() ? nullptr : found->second;
}

CView* CHighlightFrame::getViewById(int32_t id) const {
  const auto found = viewsById.find(id);
  return found == viewsById.end() ? nullptr : found->second;
}
