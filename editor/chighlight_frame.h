// SPDX-License-Identifier: ISC
// The editor's root view: a frame that files its controls by tag (and any
// view by a caller-chosen id), outlines one control with a one-pixel line
// in the highlight colour drawn over everything, and keeps every knob in
// vertical dragging whatever knob mode the host asks for.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "gui/cframe.h"

class CControl;

// A view that stands for several tags, filed under each of them by
// addMultiTagView.
class CMultiTagView {
 public:
  virtual ~CMultiTagView() = default;
  virtual std::vector<int32_t> getTags() const = 0;
};

class CHighlightFrame : public CFrame {
 public:
  CHighlightFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor,
                  double scale = 1.0);
  ~CHighlightFrame() override;

  void drawRect(CDrawContext* context, const CRect& updateRect) override;
  // Every knob of the window drags vertically, whatever the editor or the
  // host asks for: the one place that decides the knob mode.
  KnobMode getKnobMode() const override { return KnobMode::kLinear; }

  // Files `view` under `id`, then adds it; false for no view.
  virtual bool addViewWithId(CView* view, int32_t id);
  // Adds `view` and files it under every tag it reports (a CMultiTagView).
  virtual void addMultiTagView(CView* view);
  // Adds `control` and files it under its tag.
  virtual void addControl(CControl* control);
  virtual void setHighlightedView(CControl* control) { highlightedView = control; }
  virtual CControl* getHighlightedView() const { return highlightedView; }
  virtual void setHighlightColor(const CColor& color);
  // Repaints the whole window in the new colour.
  virtual void setHighlightColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  // On: outlines the control filed under `tag` (none if nothing is filed
  // there). Off: removes the outline, whatever the tag.
  virtual void highlightControl(int32_t tag, bool on);
  // The highlighted control's rectangle; `rect` is left alone when none.
  virtual void getHighlightRect(int32_t tag, CRect& rect) const;
  virtual CControl* getControlByTag(int32_t tag) const;
  virtual CView* getViewById(int32_t id) const;

 private:
  CControl* highlightedView = nullptr;
  CColor highlightColor{255, 255, 255, 255};
  // Both maps point at children of this frame, which stay until it goes.
  std::map<int32_t, CControl*> controlsByTag;
  std::map<int32_t, CView*> viewsById;
};
