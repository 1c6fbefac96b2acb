// SPDX-License-Identifier: ISC
// Base classes of an effect: AudioEffect turns the host's dispatcher calls
// into virtual operations and answers the defaults; AudioEffectX adds the
// VST 2.x queries (names, capabilities, events, pins). An effect derives from
// AudioEffectX and overrides only what it supplies.
#pragma once

#include <atomic>

#include "vst2base/aeffect.h"

class AEffEditor;

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  virtual ~AudioEffect();  // deletes the editor

  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &cEffect; }
  audioMasterCallback getHostCallback() const { return audioMaster; }

  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}

  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(VstInt32 size) { blockSize = size; }
  float getSampleRate() const { return sampleRate; }
  VstInt32 getBlockSize() const { return blockSize; }

  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                      VstInt32 /*sampleFrames*/) {}

  virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
  virtual float getParameter(VstInt32 /*index*/) { return 0; }
  // The effect's own setParameter, then the host is told of the change.
  virtual void setParameterAutomated(VstInt32 index, float value);

  // Text getters write into the caller's buffer, their terminator last; the
  // dispatcher hands the host exactly those bytes, bounded by the size of
  // the host's buffer.
  virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
  virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
  virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }

  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual void setProgramName(char* /*name*/) {}
  virtual void getProgramName(char* name) { *name = 0; }

  // Returns the chunk's size and points *data at it; 0 when there is none.
  virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
  virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false) {
    return 0;
  }

  // Editor: the effect owns it; attaching one declares effFlagsHasEditor.
  virtual void setEditor(AEffEditor* newEditor);
  AEffEditor* getEditor() const { return editor; }

  // Host notifications of a gesture on a parameter.
  virtual bool beginEdit(VstInt32 index);
  virtual bool endEdit(VstInt32 index);

  // Identity and capabilities declared in the AEffect record.
  void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
  void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
  void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
  void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  void setVersion(VstInt32 version) { cEffect.version = version; }

 protected:
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0) const;
  void setFlag(VstInt32 flag, bool state);

  audioMasterCallback audioMaster;
  AEffEditor* editor = nullptr;
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 1024;
  VstInt32 numPrograms;
  VstInt32 numParams;
  std::atomic<VstInt32> curProgram{0};  // read by the audio thread (MIDI)
  AEffect cEffect{};
};

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override;

  // Asks for MIDI once more when the effect says it takes MIDI events.
  void resume() override;

  virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
  virtual bool getEffectName(char* /*name*/) { return false; }
  virtual bool getVendorString(char* /*text*/) { return false; }
  virtual bool getProductString(char* /*text*/) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstInt32 canDo(char* /*text*/) { return 0; }
  virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
  virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) {
    return false;
  }
  virtual bool canParameterBeAutomated(VstInt32 index) { return index >= 0 && index < numParams; }
  virtual VstInt32 getGetTailSize() { return 0; }
  virtual VstInt32 getVstVersion() { return 2400; }

  // Queries to the host.
  VstIntPtr getMasterVersion() const { return callHost(audioMasterVersion); }
  // Asks the host for its rate; a positive answer replaces the stored one.
  float updateSampleRate();
  // Pins: the host answers 0 when the pin is connected (and a missing host
  // callback counts as connected).
  bool isInputConnected(VstInt32 input) const;
  bool isOutputConnected(VstInt32 output) const;
  bool wantEvents(VstInt32 filter = 1);
  // Tells the host that parameter values, programs or their names changed,
  // so it reads them again. User-interface thread only.
  bool updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
  // Asks the host to give the editor window `width` x `height` pixels; true
  // when it did.
  bool sizeWindow(VstInt32 width, VstInt32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
  }
};
