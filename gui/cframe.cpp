#include "gui/cframe.h"

#include <cairo.h>

#include <cstdint>

#include "gui/ccontrol.h"
#include "gui/ccontrol_listener.h"
#include "gui/cdraw_context.h"
#include "gui/vstgui_editor_interface.h"
#include "gui/x11_window.h"

namespace {
constexpr long kModifierButtons = kRButton | kShift | kControl | kAlt | kApple;
}

CFrame::CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(size), editor(editor) {
  setFrame(this);
  offscreen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.right, size.bottom);
  if (parentWindow) {
    window = std::make_unique<X11Window>(reinterpret_cast<uintptr_t>(parentWindow), size.right,
                                         size.bottom);
  }
  setDirty();
}

CFrame::~CFrame() {
  window.reset();
  cairo_surface_destroy(offscreen);
}

bool CFrame::isWindowAlive() const { return window && window->isAlive(); }

unsigned long CFrame::nativeWindow() const { return isWindowAlive() ? window->id() : 0; }

void CFrame::idle() {
  handleWindowEvents();
  if (editor) editor->doIdleStuff();
  if (!isWindowAlive()) return;
  repaintDirtyViews();
  window->present(offscreen, areaToShow);
  areaToShow = CRect();
}

void CFrame::handleWindowEvents() {
  if (!window) return;
  pendingEvents.clear();
  window->pollEvents(pendingEvents);
  for (const WindowEvent& event : pendingEvents) {
    switch (event.type) {
      case WindowEvent::kMouseDown: onMouseDown(event.where, event.buttons); break;
      case WindowEvent::kMouseMoved: onMouseMoved(event.where, event.buttons); break;
      case WindowEvent::kMouseUp: onMouseUp(event.where, event.buttons); break;
      case WindowEvent::kWheel: onWheel(event.where, event.distance, event.buttons); break;
      case WindowEvent::kExposed: areaToShow = areaToShow.united(event.area); break;
    }
  }
}

void CFrame::repaintDirtyViews() {
  std::vector<CRect> dirtyAreas;
  if (isDirty()) {
    dirtyAreas.push_back(size);
  } else {
    for (CView* child : getChildren()) {
      if (child->isDirty()) dirtyAreas.push_back(child->getViewSize());
    }
  }
  setDirty(false);
  for (CView* child : getChildren()) child->setDirty(false);
  if (dirtyAreas.empty()) return;

  cairo_t* cr = cairo_create(offscreen);
  {
    CDrawContext context(cr, size);
    for (const CRect& area : dirtyAreas) {
      context.setClipRect(area);
      drawRect(&context, area);
      areaToShow = areaToShow.united(area.intersection(size));
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(offscreen);
}

void CFrame::setModalView(CView* view) {
  modalView = view;
  mouseDownView = nullptr;
}

KnobMode CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : KnobMode::kLinear; }

void CFrame::beginEdit(long tag) {
  if (editor) editor->beginEdit(tag);
}

void CFrame::endEdit(long tag) {
  if (editor) editor->endEdit(tag);
}

CMouseEventResult CFrame::onMouseDown(CPoint where, long buttons) {
  mouseDownView = nullptr;
  CView* target = modalView ? modalView : getViewAt(where);
  if (!target) return kMouseEventNotHandled;
  if (buttons & kModifierButtons) {
    auto* control = dynamic_cast<CControl*>(target);
    if (control && control->getListener() &&
        control->getListener()->controlModifierClicked(control, buttons) != 0) {
      return kMouseEventHandled;
    }
  }
  const CMouseEventResult result = target->onMouseDown(where, buttons);
  if (result == kMouseEventHandled) mouseDownView = target;
  return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint where, long buttons) {
  return mouseDownView ? mouseDownView->onMouseMoved(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseUp(CPoint where, long buttons) {
  CView* view = mouseDownView;
  mouseDownView = nullptr;
  return view ? view->onMouseUp(where, buttons) : kMouseEventNotHandled;
}

bool CFrame::onWheel(CPoint where, float distance, long buttons) {
  if (mouseDownView) return false;  // no wheel while a drag is in progress
  CView* target = modalView ? modalView : getViewAt(where);
  return target && target->onWheel(where, distance, buttons);
}
