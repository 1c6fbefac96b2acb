// SPDX-License-Identifier: ISC
// The effect as every format but VST 2 sees it: plain types only, no VST 2
// record, opcode or chunk-pointer convention. It owns one Lattice2 (the VST 2
// effect object, which stays the one place that processes audio, keeps
// programs and learns controllers) and forwards every call to it, so each
// format renders exactly what the VST 2 build renders.
//
// Threads. process, controlChange and reset belong to the audio thread (or
// to whoever runs while no processing does); the bank calls, renames and
// learn toggles to the user-interface thread; values may be set from both
// (the effect orders concurrent writers). Readers of values, program, learn
// state and rate may run on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "dsp/simd_filter_bank.h"
#include "params/varnel_parameters.h"
#include "plugin/factory_programs.h"
#include "plugin/lattice2_program.h"

class Lattice2;
class Lattice2View;

namespace varnel {

class Effect {
 public:
  static constexpr int kParameterCount = varnel::kParameterCount;
  static constexpr int kProgramCount = kFactoryProgramCount;
  // A program as stored (name, values, controller bindings) and the bank of
  // all of them: the bytes of the VST 2 program and bank chunks.
  static constexpr size_t kProgramBytes = sizeof(Lattice2Program);
  static constexpr size_t kBankBytes = kProgramCount * kProgramBytes;
  // Room for a program name with its terminator (23 characters).
  static constexpr size_t kProgramNameSize = Lattice2Program::kNameSize;
  // Room for a parameter's short name, display or label with its terminator
  // (the eight characters VST 2 hosts show).
  static constexpr size_t kTextSize = 9;

  // A new instance: 44100 Hz, stereo, program 0.
  Effect();
  ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  // --- Set-up -------------------------------------------------------------
  // Starts processing afresh, as a new instance would, at this rate and
  // channel layout (1 or 2 channels each; anything else counts as 2): what
  // every format's activation means. Values, programs and bindings stay. A
  // rate that is not positive and finite is ignored. While no processing
  // runs.
  void prepare(float sampleRate, int inputs, int outputs);
  void setSampleRate(float sampleRate);
  void setChannels(int inputs, int outputs);
  float sampleRate() const;  // the last rate set; any thread
  int inputChannels() const;
  int outputChannels() const;
  // Back to a new instance's processing state at the current rate, values
  // kept: filters cleared, glides start again from zero.
  void reset();

  // --- Audio --------------------------------------------------------------
  // Renders `frames` frames; the channel counts are the prepared ones.
  void process(const float* const* inputs, float* const* outputs, int frames);
  // Whether processing flushes subnormal numbers (on by default); adapters
  // that turn events into values around process use the same mode.
  bool flushesSubnormals() const;
  void setFlushSubnormals(bool on);
  // The lane-parallel filter bank (default) or the plain reference; both
  // give bit-identical output.
  void setFastPath(bool on);
  void setFastKernel(SimdFilterBank::Kernel kernel);

  // --- Bypass -------------------------------------------------------------
  // The host's bypass, beside the programs' parameters (no program or chunk
  // holds it). Turning it on crossfades from the effect to the input over
  // kBypassFadeSeconds, then the bank stops and the input passes unchanged;
  // turning it off starts the bank from a cleared state and crossfades back.
  // A change in the middle of a fade turns that fade round where it is.
  // Takes effect at the start of the next processing call, so adapters
  // split blocks at bypass events as at parameter events. Any thread.
  static constexpr float kBypassFadeSeconds = 0.01f;
  void setBypass(bool on) { bypassTarget.store(on, std::memory_order_relaxed); }
  bool isBypassed() const { return bypassTarget.load(std::memory_order_relaxed); }

  // --- Tail ---------------------------------------------------------------
  // How long the output rings on once the input falls silent, in samples at
  // `rate` (the effect's own rate when not given): the time the slowest
  // filter's free response takes to fall by kTailDecibels, with the bands at
  // the Bandwidth's target q. Any thread, the audio thread included: plain
  // arithmetic, no allocation, lock or system call (a few microseconds).
  // UINT32_MAX would mean endless; the bank's filters are all stable.
  static constexpr double kTailDecibels = 120.0;
  uint32_t tailSamples() const;
  uint32_t tailSamples(float rate) const;

  // --- Parameters ---------------------------------------------------------
  // Normalized 0..1 values by index (0..16); an unknown index reads 0 and
  // is ignored when set. Values outside 0..1 (NaN too) are brought in range.
  float value(int index) const;
  void setValue(int index, float normalized);
  // The texts a VST 2 host shows: short name, display of `normalized`,
  // label; each fits kTextSize. Empty for an unknown index.
  static void nameText(int index, char* text, size_t capacity);
  static void displayText(int index, float normalized, char* text, size_t capacity);
  static void labelText(int index, char* text, size_t capacity);
  // A typed value ("-6", "-6 dB", "0.4") to a normalized one; false for a
  // text that is not a value of the parameter.
  static bool parseText(int index, const char* text, float* normalized);

  // --- Programs -----------------------------------------------------------
  int program() const;
  // Makes `program` current and applies its values and bindings; an
  // unknown number is ignored.
  void selectProgram(int program);
  // The stored name of `program` (empty for an unknown one).
  void programName(int program, char (&name)[kProgramNameSize]) const;
  // Renames the current program; a longer text is cut to 23 characters.
  void renameProgram(const char* name);
  // A stable copy of every program (kBankBytes) or of the current one
  // (kProgramBytes), valid until the next call of either.
  std::span<const uint8_t> bankBytes();
  std::span<const uint8_t> programBytes();
  // Loads such bytes (into every program, or into the current one) and
  // applies the current program; false, and nothing changed, for a size
  // that does not match.
  bool loadBank(std::span<const uint8_t> bytes);
  bool loadProgram(std::span<const uint8_t> bytes);
  // A saved session: the bank, then `program` made current. False, nothing
  // changed, for a wrong size or program number.
  bool loadState(std::span<const uint8_t> bank, int program);

  // --- MIDI controllers ---------------------------------------------------
  // One control-change message (data bytes as received): completes a
  // pending learn or moves the bound parameters.
  void controlChange(uint8_t controller, uint8_t value);
  // Starts learning for `index`, moves the learn to it, or cancels it (and
  // removes the binding) when it is the one being learned. True when it
  // removed a binding: the session changed beyond the values.
  bool toggleLearn(int index);
  bool isLearning() const;
  int learnedParameter() const;
  // The controller 0..127 bound to `index` in the current program, or -1.
  int controller(int index) const;

  // Who hears of parameter moves and learn outlines (see Lattice2View);
  // null: nobody. Set while no processing or editor call is in flight.
  void setView(Lattice2View* view);

  // The effect object itself, for tests and benchmarks that look inside
  // (smoothers, filters, program records).
  const Lattice2& inner() const { return *effect; }

 private:
  // Processes `frames` while a fade runs or the bank is stopped.
  void processBypassing(const float* const* inputs, float* const* outputs, int frames);

  std::unique_ptr<Lattice2> effect;
  std::atomic<bool> bypassTarget{false};
  // How much of the effect is heard, 0 (bypassed) to 1; the audio thread's.
  float effectMix = 1.0f;
  // The inputs of the piece being faded, kept because hosts may process in
  // place: a multiple of the effect's 16-sample sub-block, so processing in
  // such pieces steps the glides as one call would.
  static constexpr int kFadePiece = 256;
  float fadeInputs[2][kFadePiece] = {};
};

}  // namespace varnel
