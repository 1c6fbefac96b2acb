// SPDX-License-Identifier: ISC
// Varnel's effect object: a stereo bank of fourteen filters (80 Hz low-pass,
// twelve band-passes 125..5600 Hz, 8 kHz high-pass) with a gain per band, a
// shared bandwidth, wet and dry levels, twelve programs kept as chunks and
// MIDI-controller learning.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_moog_bandpass.h"
#include "dsp/qvsp_smoother.h"
#include "dsp/simd_filter_bank.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/factory_programs.h"
#include "plugin/lattice2_program.h"
#include "varnel_version.h"
#include "vst2base/audioeffect.h"

class Lattice2View;

class Lattice2 : public AudioEffectX {
 public:
  using Params = Lattice2ParameterManager;
  static constexpr VstInt32 kNumPrograms = kFactoryProgramCount;
  static_assert(kNumPrograms == 12, "a bank chunk holds twelve program records");
  static constexpr VstInt32 kNumParams = Params::kNumParams;
  static constexpr int kNumBands = Params::kNumBands;
  static constexpr int kMaxSubBlock = SimdFilterBank::kMaxSubBlock;
  static constexpr uint8_t kNoController = 255;
  static constexpr float kLowPassFrequency =
      varnel::kParameters[varnel::kLowPassGain].bandFrequency;
  static constexpr float kHighPassFrequency =
      varnel::kParameters[varnel::kHighPassGain].bandFrequency;

  // With a null callback the effect runs without a host: 44100 Hz, stereo,
  // until told otherwise through the calls below. varnel::Effect (effect.h),
  // the face every other format uses, makes it that way.
  explicit Lattice2(audioMasterCallback audioMaster);
  ~Lattice2() override;

  // The base's dispatcher, then the host is told when a program change, a
  // rename or a loaded chunk changed what it shows.
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override;

  // Identity, capabilities, suspend and resume.
  bool getEffectName(char* name) override;
  bool getProductString(char* text) override;
  bool getVendorString(char* text) override;
  VstInt32 getVendorVersion() override { return varnel::kVendorVersion; }
  VstInt32 getPlugCategory() override { return kPlugCategEffect; }
  VstInt32 canDo(char* text) override;
  // Suspend keeps the filters' memory, so a host's suspend and resume
  // around a setting change lets the tails ring on.
  void suspend() override {}
  void resume() override;
  // Back to the processing state of a new instance at the current rate,
  // parameter values kept: filter histories cleared and every smoothed value
  // back at its start, so the output fades in exactly as a new instance's
  // does. For formats whose reset or activate must forget the past. Audio
  // thread, or while no processing runs; no allocation, no lock.
  void resetProcessing();

  // Signal chain and parameters.
  void setSampleRate(float rate) override;
  // The last rate set, readable from any thread (the editor's response view).
  float currentSampleRate() const { return rateForViews.load(std::memory_order_relaxed); }
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void getParameterName(VstInt32 index, char* text) override;
  void getParameterLabel(VstInt32 index, char* text) override;
  void getParameterDisplay(VstInt32 index, char* text) override;

  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  // Chooses between the lane-parallel filter bank (the default) and the plain
  // one-filter-at-a-time reference; both give bit-identical output and may be
  // switched between any two calls. The fast path runs the best kernel this
  // processor has unless told otherwise; a kernel it cannot run is ignored.
  void setFastPath(bool on) { fastPath.store(on, std::memory_order_relaxed); }
  bool isFastPath() const { return fastPath.load(std::memory_order_relaxed); }
  void setFastKernel(SimdFilterBank::Kernel kernel) {
    if (SimdFilterBank::runs(kernel)) fastKernel.store(kernel, std::memory_order_relaxed);
  }
  SimdFilterBank::Kernel getFastKernel() const {
    return fastKernel.load(std::memory_order_relaxed);
  }
  // On (the default), processing flushes subnormal numbers to zero, whatever
  // floating-point mode the caller left (see ProcessingFpMode), so silence
  // after sound costs no more than sound; off, it runs in the caller's mode.
  // May be switched between any two calls.
  void setFlushSubnormals(bool on) { flushSubnormals.store(on, std::memory_order_relaxed); }
  bool flushesSubnormals() const { return flushSubnormals.load(std::memory_order_relaxed); }

  // Programs and chunks.
  void setProgram(VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

  // MIDI controller learning.
  VstInt32 processEvents(VstEvents* events) override;
  // One control-change message (data bytes as received; the high bits are
  // ignored): completes a pending learn or moves the bound parameters.
  // processEvents calls it for every control change; other formats call it
  // from their own MIDI input. Audio thread.
  void controlChange(uint8_t controller, uint8_t value);
  void toggleMidiLearn(VstInt32 index);

  // Channel counts the processing uses, as resume reads them from the host's
  // pins: 1 or 2 each (anything else counts as 2). Takes effect at the next
  // processing call.
  void setChannelCounts(VstInt32 inputs, VstInt32 outputs);
  // Who hears of parameter moves and learn outlines instead of the VST
  // editor (any thread; see Lattice2View). Null: nobody. Set before audio
  // runs and while no editor call can be in flight.
  void setView(Lattice2View* newView) { view = newView; }

  // Read-only views for tests and tools.
  const Lattice2Program& program(int i) const { return programs[i]; }
  VstInt32 inputCount() const { return numInputChannels; }
  VstInt32 outputCount() const { return numOutputChannels; }
  bool isLearning() const { return learnState.load(std::memory_order_relaxed) != 0; }
  VstInt32 learnedParameter() const { return learnParameter.load(std::memory_order_relaxed); }
  uint8_t controllerOf(VstInt32 index) const {
    return controllers[index].load(std::memory_order_relaxed);
  }
  // The controller number (0..127) bound to a parameter, or -1: none, or
  // no such parameter.
  int controllerNumber(int index) const {
    if (index < 0 || index >= kNumParams) return -1;
    const uint8_t bound = controllerOf(index);
    return bound == kNoController ? -1 : bound;
  }
  const qvsp_smoother& smoother(int i) const { return smoothers[i]; }
  const qvsp_filter_moog_bandpass& band(int channel, int i) const {
    return channel == 0 ? leftBands[i] : rightBands[i];
  }

 private:
  void applySampleRate(float rate);
  void processPlain(float** inputs, float** outputs, VstInt32 sampleFrames, bool stereo,
                    bool monoToBoth);
  void bindControllersFromProgram();
  void applyParameter(VstInt32 index, float value);
  void editorSetParameter(VstInt32 index, float value);
  void editorHighlight(VstInt32 index, bool on);

  // Controller bindings of the current program: parameter index -> MIDI
  // controller, kNoController when unbound. A fixed table of atomics rather
  // than a node-based map, so the audio thread can read and bind without
  // allocating while the UI thread rebuilds it.
  std::atomic<uint8_t> controllers[kNumParams];
  std::atomic<int32_t> learnState{0};  // 0 idle, 1 learning
  std::atomic<int32_t> learnParameter{0};
  // Channels the processing reads and writes, set at resume from the pins.
  std::atomic<int32_t> numInputChannels{2};
  std::atomic<int32_t> numOutputChannels{2};

  qvsp_filter_moog_bandpass leftBands[kNumBands];
  qvsp_filter_moog_bandpass rightBands[kNumBands];
  qvsp_filter_butterworth_fourth_order_low_pass lowPass[2];
  qvsp_filter_butterworth_fourth_order_high_pass highPass[2];
  qvsp_smoother smoothers[kNumParams];
  Lattice2Program programs[kNumPrograms];
  Lattice2ParameterManager* params = nullptr;

  Lattice2View* view = nullptr;  // the editor (owned by the base as `editor`)
  // The bands' q of a new instance, and the rate the filters run at now:
  // what resetProcessing rebuilds them from.
  float initialBandQ = 0.0f;
  float appliedRate = 44100.0f;
  // A rate set while audio may be running is applied by the audio thread at
  // the start of its next call, so filters and smoothers have one writer.
  std::atomic<float> pendingSampleRate{0};
  std::atomic<float> rateForViews{44100.0f};
  // Latest value asked for each parameter (the float's bits): every writer
  // applies the latest request until it stays unchanged, so once concurrent
  // writers are done the program, the manager and the smoother all hold the
  // value of the last request.
  std::atomic<uint32_t> requestedValues[kNumParams];
  std::atomic<bool> fastPath{true};
  std::atomic<SimdFilterBank::Kernel> fastKernel{SimdFilterBank::bestKernel()};
  std::atomic<bool> flushSubnormals{true};
  // Stable copy handed to the host by getChunk, so the host never reads
  // records that the audio thread may be writing.
  Lattice2Program chunkCopy[kNumPrograms];
};
