// Varnel's window: the background panel, seventeen film-strip knobs (one
// per parameter, tag = parameter index) and the information button, in a
// CHighlightFrame that outlines the knob being MIDI-learned.
//
// It knows no plug-in format: everything it asks of the plug-in goes
// through an EditorController, and each format's adapter drives it through
// open, idle, close and the two thread-safe notifications below.
//
// Threads. open, close, idle and the destructor run on the user-interface
// thread, which is also where the controller is called. parameterChanged
// and highlightControl may arrive on any thread, the audio thread included
// (a MIDI controller moving a parameter or completing a learn), while the
// user-interface thread opens, idles or closes the window. They only store
// into atomics that live as long as the editor: one value per parameter
// plus a bit mask of changed parameters, and the latest outline request.
// idle applies them on the user-interface thread, so no other thread ever
// touches a view, draws, allocates or locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_controller.h"
#include "editor/lattice2_layout.h"
#include "gui/ccontrol_listener.h"
#include "gui/vstgui_editor_interface.h"

class CAnimKnob;
class CBitmap;
class CHighlightFrame;

class Lattice2Editor : private CControlListener, private VSTGUIEditorInterface {
 public:
  explicit Lattice2Editor(EditorController& controller);
  // Closes a window that is still open, ending its gesture.
  ~Lattice2Editor() override;
  Lattice2Editor(const Lattice2Editor&) = delete;
  Lattice2Editor& operator=(const Lattice2Editor&) = delete;

  // Builds the window as a child of `parentWindow` (an X11 Window id carried
  // in a pointer-sized value) with every knob at the controller's value.
  // Always true, even when no window could be made (no display, a parent
  // that is already gone): the editor then works without one.
  bool open(void* parentWindow);
  // Ends a gesture still in progress (endGesture once, for its parameter),
  // then destroys the window and its views. Does nothing when closed.
  void close();
  // Handles the window's input, applies what other threads handed over and
  // repaints what changed.
  void idle();

  bool isOpen() const { return opened.load(); }
  // The window's size, that of the background panel.
  int width() const;
  int height() const;
  // The X11 id of the editor's own window while it is open and alive, else 0.
  unsigned long nativeWindow() const;

  // Any thread: hand over, applied at the next idle. Requests made while
  // the window is closed are dropped.
  void parameterChanged(int index, float normalized);
  // Outlines the knob of `index`; off removes the outline whatever the index.
  void highlightControl(int index, bool on);

 private:
  static constexpr int kKnobCount = varnel::layout::kKnobCount;
  static constexpr int kNoGesture = -1;
  // No outline request is waiting.
  static constexpr int64_t kNoOutlineRequest = INT64_MIN;

  // What the kit tells the editor, on the user-interface thread.
  void valueChanged(CControl* control) override;
  // Control+Shift with any button on a knob toggles its MIDI learn.
  long controlModifierClicked(CControl* control, long buttons) override;
  void beginEdit(long index) override;
  void endEdit(long index) override;
  void doIdleStuff() override;

  void applyHandedOverState();
  void endGestureInProgress();

  EditorController& controller;
  CBitmap* background;
  CHighlightFrame* frame = nullptr;
  CAnimKnob* controls[kKnobCount] = {};
  std::atomic<bool> opened{false};
  // The parameter whose gesture began and has not ended yet, or kNoGesture.
  int gestureInProgress = kNoGesture;

  std::atomic<float> parameterValues[kKnobCount];
  std::atomic<uint32_t> changedParameters{0};
  // (on << 32) | tag of the latest outline request, or kNoOutlineRequest.
  std::atomic<int64_t> outlineRequest{kNoOutlineRequest};
};
