// SPDX-License-Identifier: ISC
// The root view of an editor window. It owns the platform window (a child
// of the host's window), an off-screen image of the same size, the child
// views, and routes mouse input:
//
// - a press goes to the modal view if one is set, else to the topmost view
//   under the pointer; before a control with a listener sees a press made
//   with the right button or any modifier (kRButton, kShift, kControl,
//   kAlt, kApple), its listener's controlModifierClicked is asked, and a
//   non-zero answer takes the press;
// - a press flagged kDoubleClick keeps the flag only when the view that
//   took the press before it (not its listener) is the one under it now;
// - the view that took a press gets the moves and the release;
// - moves with no press in progress go to the modal view, if any (a menu
//   follows the pointer);
// - a right press that no view takes opens the context menu, if one is set,
//   at the pointer;
// - the wheel goes to the modal view, else to the view under the pointer;
// - key presses go to the view holding the keyboard focus, and nowhere
//   while none does; the window losing the input focus to another window
//   takes it from that view, which hears onFocusLost.
//
// Nothing is drawn outside idle(): views mark themselves dirty, and idle()
// repaints their rectangles off-screen and copies them to the window.
//
// Views and input use logical (window) pixels. On a high-density screen the
// frame is made with a scale (device pixels per logical pixel): its window
// and off-screen image are that much larger, input positions are divided
// by it, so drags keep their length in logical pixels, and views paint
// through a cairo device scale.
#pragma once

#include <memory>
#include <vector>

#include "gui/cview_container.h"

class CContextMenu;
class VSTGUIEditorInterface;
class X11Window;
struct WindowEvent;
typedef struct _cairo_surface cairo_surface_t;

class CFrame : public CViewContainer {
 public:
  // `parentWindow` carries the host's X11 Window id; with none (or when the
  // display cannot be reached) the frame works without a window. `size` is
  // logical; the window has ceil(size * scale) device pixels.
  CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor, double scale = 1.0);
  ~CFrame() override;

  // Handles pending window events, runs the editor's doIdleStuff, then
  // repaints dirty views and shows them.
  void idle();
  bool isWindowAlive() const;
  // The X11 id of the frame's own window while it is alive, else 0.
  unsigned long nativeWindow() const;
  // The window's display connection (see X11Window::connection), or -1.
  int windowConnection() const;
  // Shows or hides the frame's window; the views stay as they are.
  void setWindowVisible(bool visible);
  double getScale() const { return scale; }
  // Redraws the whole window at `newScale` from the next idle: the window
  // keeps its id and gets the new number of device pixels. The views keep
  // their logical places; pictures drawn for the old density are the
  // caller's to replace.
  void setScale(double newScale);
  // Device pixels for a logical length.
  static int devicePixels(int logical, double scale);

  // Repaints `area` at the next idle, as for a dirty view there (for a view
  // that moves or hides and leaves its old place behind).
  void invalidRect(const CRect& area);

  // The view under the pointer (the modal view while there is one), or
  // null while the pointer is outside the window or over no view. Follows
  // moves, presses and wheel turns, also while a button is held.
  CView* getViewUnderMouse() const;
  // The view that receives every press and wheel event; it must be one of
  // the frame's views. Null ends the modal state.
  void setModalView(CView* view);
  CView* getModalView() const { return modalView; }
  // The menu a right press opens where no view takes it (null: none); it
  // must be one of the frame's views.
  void setContextMenu(CContextMenu* menu) { contextMenu = menu; }

  // Key presses go to `view` (one of the frame's views) from now on, and
  // the window takes the input focus, remembering which window had it. A
  // different view that held the keyboard focus hears onFocusLost.
  void takeKeyboardFocus(CView* view);
  // No view takes key presses any more, and the window gives the input
  // focus back (see X11Window::giveBackFocus).
  void releaseKeyboardFocus();
  CView* getKeyboardFocus() const { return keyboardView; }

  // The mode every knob in this frame follows: the editor's, unless a
  // derived frame decides otherwise.
  virtual KnobMode getKnobMode() const;
  void beginEdit(long tag);
  void endEdit(long tag);

  // Input in window coordinates, as the window delivers it.
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;
  CMouseEventResult onMouseMoved(CPoint where, long buttons) override;
  CMouseEventResult onMouseUp(CPoint where, long buttons) override;
  bool onWheel(CPoint where, float distance, long buttons) override;
  // To the view holding the keyboard focus, if any.
  bool onKeyDown(const CKeyEvent& key) override;
  // The window lost the input focus: the view holding the keyboard focus
  // loses it too.
  void onFocusLost() override;

 private:
  void handleWindowEvents();
  void repaintDirtyViews();
  CPoint toLogical(CPoint device) const;
  CRect toLogical(const CRect& device) const;
  CRect toDevice(const CRect& logical) const;

  VSTGUIEditorInterface* editor;
  double scale;
  std::unique_ptr<X11Window> window;
  cairo_surface_t* offscreen = nullptr;
  CRect areaToShow;     // painted or exposed since the last present (logical)
  CRect areaToRepaint;  // invalidated since the last repaint (logical)
  bool mouseInside = false;
  CPoint mousePosition;
  CView* modalView = nullptr;
  CContextMenu* contextMenu = nullptr;
  CView* mouseDownView = nullptr;
  CView* keyboardView = nullptr;
  // The view that took the last press; only compared, never used, as it
  // may have gone since.
  CView* lastPressedView = nullptr;
  std::vector<WindowEvent> pendingEvents;
};
