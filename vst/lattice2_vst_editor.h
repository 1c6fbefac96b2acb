// SPDX-License-Identifier: ISC
// The VST face of Varnel's editor: the AEffEditor the host drives through
// the dispatcher, and the Lattice2View the effect notifies, around one
// format-free Lattice2Editor. It is also that editor's EditorController,
// answering in-process from the effect and the host callback.
//
// The VST entry point gives every effect it makes one (attachVstEditor);
// the effect's base owns and deletes it.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_controller.h"
#include "editor/lattice2_editor.h"
#include "plugin/lattice2_view.h"
#include "vst2base/aeffeditor.h"

class Lattice2;

class Lattice2VstEditor final : public AEffEditor, public Lattice2View, public EditorController {
 public:
  // Registers itself with `effect`, which then reports an editor.
  explicit Lattice2VstEditor(Lattice2* effect);
  // Closes a window that is still open, ending its gesture.
  ~Lattice2VstEditor() override;

  // Host, user-interface thread. The rectangle is the window's size at its
  // scale (VARNEL_UI_SCALE, GDK_SCALE or the X server's Xft.dpi: VST 2
  // hosts on Linux have no way to say).
  bool getRect(ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override;
  // Accepted and ignored: the window's frame keeps every knob in vertical
  // dragging (see CHighlightFrame::getKnobMode).
  bool setKnobMode(VstInt32 /*mode*/) override { return true; }

  // Effect, any thread: handed over to the window.
  void setParameter(int index, float value) override;
  void highlightControl(int index, bool on) override;

  // The window, user-interface thread.
  float parameterValue(int index) const override;
  void beginGesture(int index) override;
  void changeParameter(int index, float normalized) override;
  void endGesture(int index) override;
  void toggleLearn(int index) override;
  int midiController(int index) const override;
  float sampleRate() const override;
  // Through audioMasterSizeWindow; a host that does not answer it refuses.
  bool requestWindowSize(int width, int height) override;
  // Programs go through the effect's dispatcher, as the host's own
  // effSetProgram and effSetProgramName do, so the host hears of them
  // through audioMasterUpdateDisplay.
  int programCount() const override;
  int currentProgram() const override;
  std::string programName(int program) const override;
  void selectProgram(int program) override;
  bool renameProgram(const std::string& name) override;
  // The user's folder (formats/editor_programs.h): values as gestures.
  std::vector<std::string> userPrograms() const override;
  bool loadUserProgram(const std::string& name) override;
  bool saveUserProgram(const std::string& name) override;

 private:
  Lattice2* lattice;
  ERect rect{};
  Lattice2Editor window;
};

// Gives `effect` its VST editor, which then hears of every parameter move
// and learn outline. A build without the editor gives none.
void attachVstEditor(Lattice2& effect);
