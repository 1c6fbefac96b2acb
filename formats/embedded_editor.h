// SPDX-License-Identifier: ISC
// The editor in a format that owns the effect in this process (CLAP, VST 3,
// `varnel live`): the controller the editor window asks, answered straight
// from the effect, and the window's lifetime as a plug-in embeds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_controller.h"
#include "editor/lattice2_editor.h"
#include "formats/editor_programs.h"
#include "plugin/effect.h"

namespace varnel::formats {

// How often a host's timer drives an embedded editor: about 33 repaints a
// second.
inline constexpr uint32_t kEditorIdlePeriodMs = 30;

// What the editor asks of the effect, on the user-interface thread. A move
// sets the value; formats that tell their host of gestures override the
// gesture calls and the move, and those whose host keeps a Program
// parameter override the choice of a program and the rename.
class EffectEditorController : public EditorController {
 public:
  explicit EffectEditorController(Effect& effect) : effect_(effect) {}

  float parameterValue(int index) const override { return effect_.value(index); }
  void beginGesture(int /*index*/) override {}
  void changeParameter(int index, float normalized) override {
    effect_.setValue(index, normalized);
  }
  void endGesture(int /*index*/) override {}
  void toggleLearn(int index) override { effect_.toggleLearn(index); }
  int midiController(int index) const override { return effect_.controller(index); }
  float sampleRate() const override { return effect_.sampleRate(); }

  // The effect's twelve programs, chosen and renamed straight on it.
  int programCount() const override { return Effect::kProgramCount; }
  int currentProgram() const override { return effect_.program(); }
  std::string programName(int program) const override {
    if (program < 0 || program >= Effect::kProgramCount) return {};
    char name[Effect::kProgramNameSize];
    effect_.programName(program, name);
    return name;
  }
  void selectProgram(int program) override { effect_.selectProgram(program); }
  bool renameProgram(const std::string& name) override {
    effect_.renameProgram(name.c_str());
    return true;
  }
  // The user's folder: a loaded file's values go through the gesture calls
  // above, its name through renameProgram; a saved file holds the current
  // program's whole record, bindings included.
  std::vector<std::string> userPrograms() const override { return userProgramNames(); }
  bool loadUserProgram(const std::string& name) override { return applyUserProgram(*this, name); }
  bool saveUserProgram(const std::string& name) override {
    return formats::saveUserProgram(name, effect_.programBytes());
  }

 protected:
  ~EffectEditorController() = default;

  Effect& effect_;
};

// An editor window a plug-in embeds in its host's window. It is made at the
// host's first request and lives as long as the plug-in, so the
// effect's hand-overs, which may come from the audio thread, always reach a
// live object; the host's calls only open, hide and close its window.
class EmbeddedEditor : public EffectEditorController {
 public:
  explicit EmbeddedEditor(Effect& effect) : EffectEditorController(effect), window(*this) {}
  virtual ~EmbeddedEditor() = default;

  // The host's scale for the whole window (1, 1.5 or 2; others round to the
  // nearest). A window that is open closes and reopens at the new size
  // through the format's own open and close (which also attach the host's
  // timers); false when it could not reopen.
  template <typename Close, typename Open>
  bool rescale(double scale, bool isOpen, Close close, Open open) {
    if (isOpen) close();
    window.setScale(scale);
    return isOpen ? open() : true;
  }

  Lattice2Editor window;
};

// A plug-in keeps its embedded editor in an atomic pointer from the first
// creation to the plug-in's end; these pass the effect's reports on to it
// from any thread, lock-free, and free it at the end.
template <typename Editor>
void reportParameter(const std::atomic<Editor*>& slot, int index, float normalized) {
  if (Editor* editor = slot.load(std::memory_order_acquire))
    editor->window.parameterChanged(index, normalized);
}

template <typename Editor>
void reportHighlight(const std::atomic<Editor*>& slot, int index, bool on) {
  if (Editor* editor = slot.load(std::memory_order_acquire))
    editor->window.highlightControl(index, on);
}

// Closes and frees the editor; the effect no longer reports to it.
template <typename Editor>
void destroyEditor(std::atomic<Editor*>& slot) {
  Editor* editor = slot.exchange(nullptr);
  if (!editor) return;
  editor->window.close();
  delete editor;
}

}  // namespace varnel::formats
