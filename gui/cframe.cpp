// SPDX-License-Identifier: ISC
#include "gui/cframe.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>

#include "gui/ccontext_menu.h"
#include "gui/ccontrol.h"
#include "gui/ccontrol_listener.h"
#include "gui/cdraw_context.h"
#include "gui/vstgui_editor_interface.h"
#include "gui/x11_window.h"

namespace {
// Runs an editor window's root view: the constructor sizes an off-screen RGB24 image and, given a
// parent, an X11 window in device pixels, and idle() drives everything after that. Each idle pass
// polls window events, turns their device positions into logical ones and dispatches them to the
// press, move, release, wheel, key and focus handlers. It then lets the editor run, repaints dirty
// rectangles into the off-screen image and presents the painted and exposed area. mouseDownView,
// modalView and keyboardView hold the input routing, while areaToRepaint and areaToShow carry
// damage from invalidation to painting to presenting.
constexpr long kModifierButtons = kRButton | kShift | kControl | kAlt | kApple;

// The device scale lets cairo drawing on this image use logical coordinates while the image itself
// has device-pixel width and height.
cairo_surface_t* offscreenImage(int width, int height, double scale) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_set_device_scale(image, scale, scale);
  return image;
}
}  // namespace

CFrame::CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor, double scale)
    : CViewContainer(size), editor(editor), scale(scale > 0 ? scale : 1.0) {
  setFrame(this);
  // Uses this->scale, the clamped value, so a scale of 0 or less sizes everything at 1; size.right
  // and size.bottom make the image reach the frame's right and bottom edges.
  const int deviceWidth = devicePixels(size.right, this->scale);
  const int deviceHeight = devicePixels(size.bottom, this->scale);
  offscreen = offscreenImage(deviceWidth, deviceHeight, this->scale);
  // Without a parent no window is made: idle() still handles the editor's idle work but returns
  // before painting, as isWindowAlive() is false.
  if (parentWindow) {
    window = std::make_unique<X11Window>(reinterpret_cast<uintptr_t>(parentWindow), deviceWidth,
                                         deviceHeight);
  }
  // Marks the whole frame dirty so the first idle with a live window paints every view.
  setDirty();
}

int CFrame::devicePixels(int logical, double scale) {
  // The 1e-9 stops a product that floating point leaves a hair above a whole number from rounding
  // up; a real fraction still rounds up, so 201 logical at scale 1.5 (301.5) gives 302.
  return static_cast<int>(std::ceil(logical * scale - 1e-9));
}

void CFrame::setScale(double newScale) {
  // The negated test also rejects NaN, which fails every comparison; an unchanged scale skips the
  // rebuild.
  if (!(newScale > 0) || newScale == scale) return;
  scale = newScale;
  const int deviceWidth = devicePixels(size.right, scale);
  const int deviceHeight = devicePixels(size.bottom, scale);
  // toDevice clamps to this image's size, so the image must be replaced with one of the new device
  // size.
  cairo_surface_destroy(offscreen);
  offscreen = offscreenImage(deviceWidth, deviceHeight, scale);
  if (window) window->resize(deviceWidth, deviceHeight);
  // Both pending areas are dropped, since setDirty() below repaints and shows the whole frame
  // anyway.
  areaToShow = CRect();
  areaToRepaint = CRect();
  setDirty();
}

CPoint CFrame::toLogical(CPoint device) const {
  // Floor maps a device pixel to the logical pixel that contains it: device x 4 at scale 1.5 is
  // 2.67, so logical 2.
  return CPoint(static_cast<int>(std::floor(device.x / scale)),
                static_cast<int>(std::floor(device.y / scale)));
}

CRect CFrame::toLogical(const CRect& device) const {
  // Rounds outward so the logical rectangle covers every device pixel of the area: device 0..4 at
  // scale 1.5 becomes logical 0..3.
  return CRect(static_cast<int>(std::floor(device.left / scale)),
               static_cast<int>(std::floor(device.top / scale)),
               static_cast<int>(std::ceil(device.right / scale)),
               static_cast<int>(std::ceil(device.bottom / scale)));
}

CRect CFrame::toDevice(const CRect& logical) const {
  // Also outward, so a present covers every device pixel a logical pixel touches: logical 1..3 at
  // 1.5 becomes device 1..5 (1.5 floored, 4.5 ceiled).
  const CRect device(static_cast<int>(std::floor(logical.left * scale)),
                     static_cast<int>(std::floor(logical.top * scale)),
                     static_cast<int>(std::ceil(logical.right * scale)),
                     static_cast<int>(std::ceil(logical.bottom * scale)));
  // Clamped to the image, because the ceiling can pass its edge and the window is presented from
  // it.
  return device.intersection(CRect(0, 0, cairo_image_surface_get_width(offscreen),
                                   cairo_image_surface_get_height(offscreen)));
}

void CFrame::invalidRect(const CRect& area) {
  // Clipped to the frame, then merged into the single pending rectangle, so two small areas far
  // apart repaint everything between them.
  areaToRepaint = areaToRepaint.united(area.intersection(size));
}

CView* CFrame::getViewUnderMouse() const {
  // mouseInside and mousePosition change only on pointer events in handleWindowEvents.
  if (!mouseInside) return nullptr;
  return modalView ? modalView : getViewAt(mousePosition);
}

CFrame::~CFrame() {
  // The window is released explicitly, before the image is destroyed, instead of by member
  // destruction after this body.
  window.reset();
  cairo_surface_destroy(offscreen);
}

bool CFrame::isWindowAlive() const { return window && window->isAlive(); }

unsigned long CFrame::nativeWindow() const { return isWindowAlive() ? window->id() : 0; }

int CFrame::windowConnection() const { return isWindowAlive() ? window->connection() : -1; }

void CFrame::setWindowVisible(bool visible) {
  if (isWindowAlive()) window->setMapped(visible);
}

void CFrame::idle() {
  // Events come first, so what they change is painted in this same pass, and the editor's idle
  // work can still dirty views before the repaint.
  handleWindowEvents();
  if (editor) editor->doIdleStuff();
  // With no live window, dirty flags, areaToRepaint and areaToShow stay pending for a later pass.
  if (!isWindowAlive()) return;
  repaintDirtyViews();
  window->present(offscreen, toDevice(areaToShow));
  areaToShow = CRect();
}

void CFrame::handleWindowEvents() {
  if (!window) return;
  // The vector is reused across passes; clearing it keeps the previous pass's events from being
  // handled again.
  pendingEvents.clear();
  window->pollEvents(pendingEvents);
  for (const WindowEvent& event : pendingEvents) {
    const CPoint where = toLogical(event.where);
    // Exposes, key presses and focus loss carry no pointer position, so they leave the pointer
    // state alone; an exit still stores its position but clears mouseInside.
    const bool pointerEvent = event.type != WindowEvent::kExposed &&
                              event.type != WindowEvent::kKeyDown &&
                              event.type != WindowEvent::kFocusLost;
    if (pointerEvent) {
      mouseInside = event.type != WindowEvent::kMouseExited;
      mousePosition = where;
    }
    switch (event.type) {
      case WindowEvent::kMouseDown:
        onMouseDown(where, event.buttons);
        break;
      case WindowEvent::kMouseMoved:
        onMouseMoved(where, event.buttons);
        break;
      case WindowEvent::kMouseUp:
        onMouseUp(where, event.buttons);
        break;
      case WindowEvent::kWheel:
        onWheel(where, event.distance, event.buttons);
        break;
      case WindowEvent::kExposed:
        // An expose needs no repaint, only a fresh copy of what the off-screen image already
        // holds.
        areaToShow = areaToShow.united(toLogical(event.area).intersection(size));
        break;
      case WindowEvent::kKeyDown:
        onKeyDown(event.key);
        break;
      case WindowEvent::kFocusLost:
        onFocusLost();
        break;
      case WindowEvent::kMouseEntered:
      case WindowEvent::kMouseExited:
        break;
    }
  }
}

void CFrame::repaintDirtyViews() {
  std::vector<CRect> dirtyAreas;
  // A dirty frame repaints its whole size; otherwise each dirty direct child's rectangle and the
  // invalidated area are each repainted in a clipped pass of their own.
  if (isDirty()) {
    dirtyAreas.push_back(size);
  } else {
    for (CView* child : getChildren()) {
      if (child->isDirty()) dirtyAreas.push_back(child->getViewSize());
    }
    if (!areaToRepaint.isEmpty()) dirtyAreas.push_back(areaToRepaint);
  }
  // Flags are cleared before drawing, so a view that marks itself dirty while it draws is
  // repainted on the next pass.
  areaToRepaint = CRect();
  setDirty(false);
  for (CView* child : getChildren()) child->setDirty(false);
  if (dirtyAreas.empty()) return;

  // CDrawContext saves the cairo state when it is made and restores it when the inner block ends,
  // before cairo_destroy.
  cairo_t* cr = cairo_create(offscreen);
  {
    CDrawContext context(cr, size, scale);
    for (const CRect& area : dirtyAreas) {
      // The clip keeps each pass inside its area, whatever the views under it draw.
      context.setClipRect(area);
      drawRect(&context, area);
      areaToShow = areaToShow.united(area.intersection(size));
    }
  }
  cairo_destroy(cr);
  // Flushing completes the pixel data before present reads it.
  cairo_surface_flush(offscreen);
}

void CFrame::setModalView(CView* view) {
  // Any drag in progress is dropped, so the moves and release that follow do not reach the view
  // that had it.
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
  // Two presses close together on two views are no double click.
  if (target != lastPressedView) buttons &= ~kDoubleClick;
  // Cleared at once, so a press taken by a listener or by the context menu leaves no view for the
  // next double click to match.
  lastPressedView = nullptr;
  // A non-zero answer from the listener returns before mouseDownView is set, so that press's moves
  // and release reach no view.
  if (target && (buttons & kModifierButtons)) {
    auto* control = dynamic_cast<CControl*>(target);
    if (control && control->getListener() &&
        control->getListener()->controlModifierClicked(control, buttons) != 0) {
      return kMouseEventHandled;
    }
  }
  const CMouseEventResult result =
      target ? target->onMouseDown(where, buttons) : kMouseEventNotHandled;
  if (result == kMouseEventHandled) {
    // Only a view that handles the press gets the drag and counts for the next double click.
    mouseDownView = lastPressedView = target;
  } else if ((buttons & kRButton) && contextMenu && !modalView) {
    contextMenu->popup(where);
    return kMouseEventHandled;
  }
  return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint where, long buttons) {
  // During a drag the pressing view gets every move, even outside its rectangle.
  if (mouseDownView) return mouseDownView->onMouseMoved(where, buttons);
  return modalView ? modalView->onMouseMoved(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseUp(CPoint where, long buttons) {
  CView* view = mouseDownView;
  // The drag ends here whatever the view answers.
  mouseDownView = nullptr;
  return view ? view->onMouseUp(where, buttons) : kMouseEventNotHandled;
}

bool CFrame::onWheel(CPoint where, float distance, long buttons) {
  if (mouseDownView) return false;  // no wheel while a drag is in progress
  CView* target = modalView ? modalView : getViewAt(where);
  return target && target->onWheel(where, distance, buttons);
}

void CFrame::takeKeyboardFocus(CView* view) {
  if (!view) return;
  // previous hears onFocusLost only after keyboardView is set, so a text field that cancels there
  // sees another view holding the focus and does not release it.
  CView* previous = keyboardView;
  keyboardView = view;
  if (window) window->takeFocus();
  if (previous && previous != view) previous->onFocusLost();
}

void CFrame::releaseKeyboardFocus() {
  keyboardView = nullptr;
  if (window) window->giveBackFocus();
}

bool CFrame::onKeyDown(const CKeyEvent& key) {
  return keyboardView && keyboardView->onKeyDown(key);
}

void CFrame::onFocusLost() {
  // Cleared before the call, so a view that checks getKeyboardFocus() while losing it, as
  // CTextField::close does, does not give the window focus back a second time.
  CView* view = keyboardView;
  keyboardView = nullptr;
  if (view) view->onFocusLost();
}
