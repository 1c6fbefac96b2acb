// The editor's only way to the plug-in it controls. Each plug-in format
// implements it: the VST build calls its effect in-process; a UI that runs
// apart from the DSP (LV2) can answer across ports and messages.
#pragma once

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

 protected:
  ~EditorController() = default;
};
