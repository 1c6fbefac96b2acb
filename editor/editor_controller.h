// SPDX-License-Identifier: ISC
// The editor's only way to the plug-in it controls. Each plug-in format
// implements it: the VST build calls its effect in-process; a UI that runs
// apart from the DSP (LV2) can answer across ports and messages.
#pragma once

#include <string>
#include <vector>

// Texts of one parameter as a host shows them (zero-terminated).
struct ParameterTexts {
  char name[16];
  char display[16];
  char label[16];
};

// What the editor asks of the plug-in it controls; called on the UI thread only.
class EditorController {
 public:
  virtual float parameterValue(int index) const = 0;  // normalized 0..1
  virtual void beginGesture(int index) = 0;
  virtual void changeParameter(int index, float normalized) = 0;  // the user moved a knob
  virtual void endGesture(int index) = 0;
  virtual void toggleLearn(int index) = 0;  // Control+Shift+click on a knob
  // The texts a host shows for the parameter at parameterValue(index):
  // the VST build's name, display and label. Empty for an unknown index.
  virtual ParameterTexts parameterTexts(int index) const;
  // The MIDI controller (0..127) bound to the parameter, or -1 for none.
  virtual int midiController(int /*index*/) const { return -1; }
  // The rate the effect runs at, in Hz (the response view's frequency
  // axis); asked at every idle, so it must be cheap.
  virtual float sampleRate() const { return 44100.0f; }
  // The user chose another scale in the window: asks the host to give it
  // `width` x `height` device pixels, which the editor's width() and
  // height() already answer. True when the host agreed and the window may
  // take that size; false (a host that cannot or will not) keeps the old
  // size. Called from the editor's idle, never while its window is
  // handling input, so the host may call the plug-in's editor meanwhile.
  virtual bool requestWindowSize(int /*width*/, int /*height*/) { return false; }
  // A bypass of the effect, offered in the panel's menu where no host gives
  // the user one of its own (varnel live). Off by default.
  virtual bool offersBypass() const { return false; }
  virtual bool isBypassed() const { return false; }
  virtual void setBypassed(bool /*on*/) {}

  // A value as the user typed it into the editor's field, in the
  // parameter's units (the host text and its everyday variants), limited to
  // the range; false for a text that is not a value of the parameter.
  virtual bool parseValue(int index, const std::string& text, float* normalized) const;

  // Programs, where the format lets the editor choose them (programCount()
  // 0: the editor shows none). A choice made in the editor goes the way of
  // the host's own program change in that format, so the host hears of it
  // as it does today.
  virtual int programCount() const { return 0; }
  virtual int currentProgram() const { return -1; }
  virtual std::string programName(int /*program*/) const { return {}; }
  virtual void selectProgram(int /*program*/) {}
  // Renames the current program; false where the format cannot.
  virtual bool renameProgram(const std::string& /*name*/) { return false; }
  // The user's saved programs (the .fxp files of the user's program
  // folder), by name, sorted; empty where there are none or the format has
  // no such folder. Loading one sets the current program's values and name
  // from it, each changed value as a gesture the host records; saving
  // writes the current program there under `name`, atomically, and never
  // over a file that is not a program. False when it could not.
  virtual std::vector<std::string> userPrograms() const { return {}; }
  virtual bool loadUserProgram(const std::string& /*name*/) { return false; }
  virtual bool saveUserProgram(const std::string& /*name*/) { return false; }

 protected:
  ~EditorController() = default;
};
