// SPDX-License-Identifier: ISC
#include "gui/cview_container.h"

#include <algorithm>

#include "gui/cbitmap.h"
#include "gui/cdraw_context.h"

// Drops the container's reference to each child (taken over from the creator in addView) and to
// the background (added in setBackground).
CViewContainer::~CViewContainer() {
  for (CView* child : children) child->forget();
  if (background) background->forget();
}

bool CViewContainer::addView(CView* view) {
  if (!view) return false;
  children.push_back(view);
  view->setFrame(getFrame());
  view->setDirty();
  return true;
}

bool CViewContainer::isChild(const CView* view) const {
  return std::find(children.begin(), children.end(), view) != children.end();
}

void CViewContainer::setBackground(CBitmap* bitmap) {
  // Remembering the new bitmap before forgetting the old one means setting the same bitmap again
  // never drops its last reference in between.
  if (bitmap) bitmap->remember();
  if (background) background->forget();
  background = bitmap;
  setDirty();
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
  if (!context) return;
  const CRect previousClip = context->getClipRect();
  // The painted area is the update rect cut to the current clip and to the container's own
  // rectangle; when they do not meet, intersection gives an empty CRect and nothing is drawn.
  const CRect area = updateRect.intersection(previousClip).intersection(size);
  if (area.isEmpty()) return;
  context->setClipRect(area);
  if (background) background->draw(context, size, CPoint(0, 0));
  for (CView* child : children) {
    if (child->getViewSize().rectOverlap(area)) child->draw(context);
  }
  // Putting back the caller's clip keeps views drawn after this container from being cut to its
  // area.
  context->setClipRect(previousClip);
}

CView* CViewContainer::getViewAt(CPoint where) const {
  // Walks from the last added child back, because later children are drawn on top and so should
  // take the pointer first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if ((*it)->getMouseableArea().pointInside(where)) return *it;
  }
  return nullptr;
}
