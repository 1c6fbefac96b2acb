// SPDX-License-Identifier: ISC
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
//
// Reset. A double click on a knob sets its parameter to the default of
// the parameter table: one gesture of begin, the value and end, even when
// the knob already shows it.
//
// Knob menu. A right press or Control+click on a knob opens its menu, in
// the editor's style at the window's scale: type a value (a field in place
// of the readout), its default as one gesture, and learning its MIDI
// controller or forgetting the one it has (the heading shows it). The
// panel's scale menu stays on a right press outside the knobs.
//
// Typing a value. The knob's menu or a double click on its readout (which
// stays while the pointer moves on to it) opens the field, with the host's
// text selected; it takes
// the X input focus while open (no grab, no modal loop; the focus goes
// back to whoever had it when it closes). Return commits what the
// parameter layer reads as a value, clamped, as one gesture; a text that
// is no value stays with a note and changes nothing; Escape, a press
// elsewhere or the window losing the focus cancel.
//
// Programs and compare. Where the format offers programs the header names
// the current one; a press opens the factory and the user's programs, "Save
// as…" and "Rename…" (a field over the header). The footer's A and B hold
// two sets of the current program's values, kept by this editor (never
// saved); switching sends each value that differs as one gesture, and a
// program change starts afresh.
//
// Value readout. While a knob is dragged or wheeled, and while the pointer
// rests on a knob, a small label below that knob (above it where there is
// no room) shows the parameter's name and value with its unit, as a host
// shows them, and its MIDI controller or a pending learn. It follows every
// change of the value, whatever made it, and goes when the gesture has
// ended and the pointer has left the knob and the readout.
//
// Response. The footer shows the whole effect's magnitude response at the
// values the knobs show (the targets the effect is heading to, whatever set
// them) and the controller's sample rate, recomputed at idle only when one
// of them changed; the band of the knob under the pointer or being turned
// is highlighted.
//
// Scale. On a high-density screen the whole window is drawn with 1.5 or 2
// device pixels per logical pixel, from pictures drawn for that density.
// The user's choice comes first: a right click on the panel where no
// control takes it opens a menu of the three scales; the chosen one is
// asked of the host (EditorController::requestWindowSize), the window
// takes it when the host agrees, and it is remembered for every editor
// from then on (editor_settings.h). Until the user has chosen, the host
// may set the scale before open; otherwise it comes from the environment
// or the X server (see display_scale.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/compare_buttons.h"
#include "editor/editor_controller.h"
#include "editor/program_header.h"
#include "gui/ccontrol_listener.h"
#include "gui/vstgui_editor_interface.h"
#include "params/parameter_mailbox.h"
#include "resources/panel_layout.h"

class CAnimKnob;
class ResponseView;
class CBitmap;
class CContextMenu;
class CHighlightFrame;
class CSplashScreen;
class CTextBubble;
class CTextField;

class Lattice2Editor : private CControlListener,
                       private VSTGUIEditorInterface,
                       private CompareButtons::Listener,
                       private ProgramHeader::Listener {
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
  // Hides or shows an open window without closing it (nothing is lost);
  // hiding ends a gesture in progress, as its release can no longer come.
  void setVisible(bool visible);
  // The scale the host asks for (device pixels per logical pixel; rounded
  // to 1, 1.5 or 2), used from the next open unless the user has chosen
  // one. Zero or less: chosen automatically, from VARNEL_UI_SCALE,
  // GDK_SCALE, then the X server's Xft.dpi (1 on a standard 96 dpi screen).
  void setScale(double hostScale);
  // The scale the next open uses (or the open window uses): the user's
  // remembered choice, else the host's, else the automatic one. The
  // choice is read again after each close.
  double scale() const;
  // The window's size in device pixels: that of the background panel
  // (580 x 521) times the scale, rounded up.
  int width() const;
  int height() const;
  // The X11 id of the editor's own window while it is open and alive, else 0.
  unsigned long nativeWindow() const;
  // The file descriptor of the open window's X connection, or -1: a host
  // that watches it can call idle as soon as input arrives.
  int eventConnection() const;

  // Any thread: hand over, applied at the next idle. Requests made while
  // the window is closed are dropped.
  void parameterChanged(int index, float normalized);
  // Outlines the knob of `index`; off removes the outline whatever the index.
  void highlightControl(int index, bool on);

  // The lines of the value readout as shown now; empty while it is hidden.
  const std::vector<std::string>& readoutLines() const;
  // Where the readout is, in logical pixels (empty while it is hidden).
  CRect readoutRect() const;
  // The response view while the window is open, else null.
  const ResponseView* responseView() const { return response; }
  // How many times the response has been computed, over every open.
  int responseComputations() const;

  // The menu of scales while it is open (else null): where its entries are.
  const CContextMenu* scaleMenu() const;
  // A knob's menu while it is open (else null).
  const CContextMenu* knobMenuOpen() const;
  // The program menu while it is open (else null).
  const CContextMenu* programMenuOpen() const;
  // The field for typing a value or a name while it is open (else null).
  const CTextField* valueField() const;
  // The footer's A/B buttons and the header's program name while the
  // window is open, else null.
  const CompareButtons* compareButtons() const { return compare; }
  const ProgramHeader* programHeader() const { return header; }

 private:
  static constexpr int kKnobCount = varnel::layout::kKnobCount;
  static constexpr int kNoGesture = -1;
  // No outline request is waiting.
  static constexpr int64_t kNoOutlineRequest = INT64_MIN;

  // What the kit tells the editor, on the user-interface thread.
  void valueChanged(CControl* control) override;
  // Control+Shift with any button on a knob toggles its MIDI learn; a right
  // press or Control+click opens its menu.
  long controlModifierClicked(CControl* control, long buttons) override;
  void beginEdit(long index) override;
  void endEdit(long index) override;
  void doIdleStuff() override;

  // A knob's menu: typing a value, its default, learning its controller.
  void openKnobMenu(int index);
  void knobMenuChosen(int entry);
  void openValueField(int index);
  // A double click on the readout: the field for the knob it shows.
  void openValueFieldFromReadout();
  class ValueReadout;
  // A value the editor sets for the user: one gesture the host records.
  void setFromEditor(int index, float normalized);

  // A/B compare: the other set of values, kept by this editor (not saved)
  // until the program changes.
  void comparePressed(CompareButtons::Button button) override;
  void showSet(const std::array<float, varnel::layout::kKnobCount>& values);
  std::array<float, varnel::layout::kKnobCount> shownValues() const;
  // Programs: the header's name, its menu, the factory and the user's ones.
  void programHeaderPressed() override;
  void programMenuChosen(int entry);
  void updatePrograms();
  // The field: a value typed for a knob, or a program's name typed over
  // the header.
  enum class FieldPurpose { kNone, kValue, kSaveAs, kRename };
  void openNameField(FieldPurpose purpose);
  void fieldCommitted();

  void applyHandedOverState();
  void endGestureInProgress();
  // Shows the readout of the knob being turned, else of the knob under the
  // pointer, else none.
  void updateReadout();
  std::vector<std::string> readoutFor(int index) const;
  // Recomputes the response if the knobs or the rate changed; highlights
  // the readout's band.
  void updateResponse();
  // Asks the host for the window's size at `wanted` and takes it if the
  // host agrees, then remembers the choice.
  void applyScaleChoice(double wanted);
  // Redraws the open window at `newScale`, with the pictures drawn for it.
  void rescaleWindow(double newScale);
  void rememberChoice(double chosen);

  EditorController& controller;
  // Host's scale (0: automatic) and the one it resolved to (0: not yet).
  double requestedScale = 0;
  mutable double resolvedScale = 0;
  // The user's latest choice while the settings file could not keep it
  // (0: none), and a choice from the menu waiting for idle (0: none).
  double unsavedChoice = 0;
  double pendingChoice = 0;
  CHighlightFrame* frame = nullptr;
  CAnimKnob* controls[kKnobCount] = {};
  ValueReadout* readout = nullptr;
  ResponseView* response = nullptr;
  int earlierComputations = 0;  // by the views of earlier opens
  CSplashScreen* information = nullptr;
  CContextMenu* menu = nullptr;
  CContextMenu* knobMenu = nullptr;
  int knobMenuKnob = kNoGesture;  // the knob whose menu is open
  CompareButtons* compare = nullptr;
  ProgramHeader* header = nullptr;
  CContextMenu* programMenu = nullptr;
  CTextField* field = nullptr;
  FieldPurpose fieldPurpose = FieldPurpose::kNone;
  int fieldKnob = kNoGesture;                 // the knob whose value is being typed
  std::vector<std::string> menuUserPrograms;  // as the open program menu lists them
  // The set not shown (valid once made), and the program both belong to.
  std::array<float, varnel::layout::kKnobCount> otherSet{};
  bool otherSetValid = false;
  bool compareShowsB = false;
  int compareProgram = -1;
  int readoutKnob = kNoGesture;  // the knob the readout shows
  std::atomic<bool> opened{false};
  // The parameter whose gesture began and has not ended yet, or kNoGesture.
  int gestureInProgress = kNoGesture;

  ParameterMailbox<kKnobCount> handedOver;
  // (on << 32) | tag of the latest outline request, or kNoOutlineRequest.
  std::atomic<int64_t> outlineRequest{kNoOutlineRequest};
};
