// SPDX-License-Identifier: ISC
// A view holding child views over an optional background bitmap. Children
// use the same window coordinates as the container; the container owns them
// (it takes over the creator's reference) and forgets them when it goes.
#pragma once

#include <vector>

#include "gui/cview.h"

class CBitmap;

class CViewContainer : public CView {
 public:
  explicit CViewContainer(const CRect& size) : CView(size) {}
  ~CViewContainer() override;

  // Adds `view` on top of the existing children. False for no view.
  virtual bool addView(CView* view);
  bool isChild(const CView* view) const;

  // The container keeps its own reference to the background.
  void setBackground(CBitmap* bitmap);

  // Paints the background and every child that meets `updateRect`, in the
  // order they were added, clipped to `updateRect`.
  virtual void drawRect(CDrawContext* context, const CRect& updateRect);
  void draw(CDrawContext* context) override { drawRect(context, size); }

  // The topmost child whose mouseable area holds `where`, or null.
  CView* getViewAt(CPoint where) const;

 protected:
  const std::vector<CView*>& getChildren() const { return children; }

 private:
  std::vector<CView*> children;
  CBitmap* background = nullptr;
};
