// SPDX-License-Identifier: ISC
#include "plugin/effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/qvsp_decay.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/lattice2.h"

namespace varnel {

namespace {

// The eight characters VST 2 hosts show, the length every format's texts
// are written at so that all of them show the same.
constexpr int kHostTextLength = 8;

const Lattice2ParameterManager& texts() { return Lattice2ParameterManager::shared(); }

// The managers write up to one byte past the length they are given; the
// caller's buffer gets what fits of it.
template <typename Write>
void boundedText(char* text, size_t capacity, Write write) {
  if (!text || capacity == 0) return;
  char written[32] = {};
  write(written);
  std::snprintf(text, capacity, "%s", written);
}

bool knownIndex(int index) { return index >= 0 && index < Effect::kParameterCount; }

double ringSamples(float a1, float a2) {
  return qvsp_decay_samples(qvsp_pole_radius(a1, a2), Effect::kTailDecibels);
}

// A fourth-order cascade's ring: what enters the second section has still
// to ring out through the first, so both sections' times count in full.
template <typename Cascade>
double cascadeRingSamples(float rate, float frequency) {
  Cascade cascade;
  cascade.set_sample_rate(rate);
  cascade.set_frequency(frequency);
  return ringSamples(cascade.first.a1, cascade.first.a2) +
         ringSamples(cascade.second.a1, cascade.second.a2);
}

}  // namespace

Effect::Effect() : effect(std::make_unique<Lattice2>(nullptr)) {}

Effect::~Effect() = default;

void Effect::prepare(float rate, int inputs, int outputs) {
  setSampleRate(rate);
  setChannels(inputs, outputs);
  reset();
}

void Effect::setSampleRate(float rate) { effect->setSampleRate(rate); }

void Effect::setChannels(int inputs, int outputs) { effect->setChannelCounts(inputs, outputs); }

float Effect::sampleRate() const { return effect->currentSampleRate(); }

int Effect::inputChannels() const { return effect->inputCount(); }

int Effect::outputChannels() const { return effect->outputCount(); }

void Effect::reset() {
  effect->resetProcessing();
  // Nothing has played yet: no fade, the bypass as it stands.
  effectMix = isBypassed() ? 0.0f : 1.0f;
}

uint32_t Effect::tailSamples() const { return tailSamples(sampleRate()); }

uint32_t Effect::tailSamples(float rate) const {
  if (!(rate > 0.0f) || !std::isfinite(rate)) rate = sampleRate();
  // The bands as the effect sets them, from the coefficients the filters
  // compute: the lowest band rings longest at most rates, but a band just
  // below half the rate rings longer still.
  const float q = effect->smoother(kBandwidth).target.load(std::memory_order_relaxed);
  qvsp_filter_moog_bandpass band;
  band.set_sample_rate(rate);
  band.set_q(q);
  double longest = 0.0;
  for (int b = 0; b < kBandCount; ++b) {
    band.set_frequency(bandFrequency(b));
    longest = std::max(longest, ringSamples(band.a1, band.a2));
  }
  // The cascades count both sections in full, more than they ring; that
  // decides the figure only for the widest bands (the 80 Hz low-pass) and
  // at rates just above 16 kHz (the 8 kHz high-pass, by half the rate).
  longest = std::max({longest,
                      cascadeRingSamples<qvsp_filter_butterworth_fourth_order_low_pass>(
                          rate, Lattice2::kLowPassFrequency),
                      cascadeRingSamples<qvsp_filter_butterworth_fourth_order_high_pass>(
                          rate, Lattice2::kHighPassFrequency)});
  // Hosts read INT32_MAX and above as an endless tail.
  if (!(longest < static_cast<double>(INT32_MAX))) return UINT32_MAX;
  return static_cast<uint32_t>(std::ceil(longest));
}

void Effect::process(const float* const* inputs, float* const* outputs, int frames) {
  if (effectMix == 1.0f && !bypassTarget.load(std::memory_order_relaxed)) {
    // The effect reads the inputs and writes the outputs only; its VST 2
    // face spells both as float**.
    effect->processReplacing(const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
    return;
  }
  processBypassing(inputs, outputs, frames);
}

void Effect::processBypassing(const float* const* inputs, float* const* outputs, int frames) {
  if (frames <= 0) return;
  const bool bypass = bypassTarget.load(std::memory_order_relaxed);
  const int ins = effect->inputCount();
  const int outs = effect->outputCount();
  // A stopped bank passes the input: each output its own input, or the one
  // input to both.
  const auto passInput = [&](int from, int count) {
    for (int c = 0; c < outs; ++c) {
      const float* in = inputs[c < ins ? c : 0] + from;
      float* out = outputs[c] + from;
      if (in != out) std::memmove(out, in, static_cast<size_t>(count) * sizeof(float));
    }
  };
  if (bypass && effectMix == 0.0f) {
    passInput(0, frames);
    return;
  }
  // Coming back from a stopped bank: it starts as a new instance does.
  if (!bypass && effectMix == 0.0f) effect->resetProcessing();

  const float rate = effect->currentSampleRate();
  const float step = 1.0f / std::max(1.0f, rate * kBypassFadeSeconds);
  for (int start = 0; start < frames; start += kFadePiece) {
    const int n = std::min(kFadePiece, frames - start);
    if (bypass && effectMix == 0.0f) {
      passInput(start, frames - start);
      return;
    }
    if (!bypass && effectMix == 1.0f) {
      const float* in[2] = {inputs[0] + start, ins > 1 ? inputs[1] + start : nullptr};
      float* out[2] = {outputs[0] + start, outs > 1 ? outputs[1] + start : nullptr};
      effect->processReplacing(const_cast<float**>(in), out, frames - start);
      return;
    }
    for (int c = 0; c < ins; ++c)
      std::memcpy(fadeInputs[c], inputs[c] + start, static_cast<size_t>(n) * sizeof(float));
    const float* in[2] = {inputs[0] + start, ins > 1 ? inputs[1] + start : nullptr};
    float* out[2] = {outputs[0] + start, outs > 1 ? outputs[1] + start : nullptr};
    effect->processReplacing(const_cast<float**>(in), out, n);
    float mix = effectMix;
    for (int s = 0; s < n; ++s) {
      mix = bypass ? std::max(0.0f, mix - step) : std::min(1.0f, mix + step);
      for (int c = 0; c < outs; ++c) {
        const float dry = fadeInputs[c < ins ? c : 0][s];
        out[c][s] = out[c][s] * mix + dry * (1.0f - mix);
      }
    }
    effectMix = mix;
  }
}

bool Effect::flushesSubnormals() const { return effect->flushesSubnormals(); }

void Effect::setFlushSubnormals(bool on) { effect->setFlushSubnormals(on); }

void Effect::setFastPath(bool on) { effect->setFastPath(on); }

void Effect::setFastKernel(SimdFilterBank::Kernel kernel) { effect->setFastKernel(kernel); }

float Effect::value(int index) const { return effect->getParameter(index); }

void Effect::setValue(int index, float normalized) { effect->setParameter(index, normalized); }

void Effect::nameText(int index, char* text, size_t capacity) {
  boundedText(text, capacity, [&](char* to) {
    if (knownIndex(index)) texts().getName(index, to, kHostTextLength);
  });
}

void Effect::displayText(int index, float normalized, char* text, size_t capacity) {
  boundedText(text, capacity, [&](char* to) {
    if (knownIndex(index)) texts().displayOf(index, normalized, to, kHostTextLength);
  });
}

void Effect::labelText(int index, char* text, size_t capacity) {
  boundedText(text, capacity, [&](char* to) {
    if (knownIndex(index)) texts().getLabel(index, to, kHostTextLength);
  });
}

bool Effect::parseText(int index, const char* text, float* normalized) {
  return knownIndex(index) && text && normalized && texts().normalizedOf(index, text, normalized);
}

int Effect::program() const { return effect->getProgram(); }

void Effect::selectProgram(int program) { effect->setProgram(program); }

void Effect::programName(int program, char (&name)[kProgramNameSize]) const {
  name[0] = 0;
  effect->getProgramNameIndexed(0, program, name);
}

void Effect::renameProgram(const char* name) {
  if (name) effect->setProgramName(const_cast<char*>(name));
}

std::span<const uint8_t> Effect::bankBytes() {
  void* data = nullptr;
  const int32_t size = effect->getChunk(&data, false);
  if (!data || size <= 0) return {};
  return {static_cast<const uint8_t*>(data), static_cast<size_t>(size)};
}

std::span<const uint8_t> Effect::programBytes() {
  void* data = nullptr;
  const int32_t size = effect->getChunk(&data, true);
  if (!data || size <= 0) return {};
  return {static_cast<const uint8_t*>(data), static_cast<size_t>(size)};
}

bool Effect::loadBank(std::span<const uint8_t> bytes) {
  if (bytes.size() != kBankBytes) return false;
  // The effect copies the bytes before it reads them; its VST 2 face takes
  // them as writable.
  return effect->setChunk(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                          false) != 0;
}

bool Effect::loadProgram(std::span<const uint8_t> bytes) {
  if (bytes.size() != kProgramBytes) return false;
  return effect->setChunk(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                          true) != 0;
}

bool Effect::loadState(std::span<const uint8_t> bank, int program) {
  if (program < 0 || program >= kProgramCount || bank.size() != kBankBytes) return false;
  // The program first, so loading the bank applies (and brings into range)
  // the values of the program that stays current, and of no other.
  selectProgram(program);
  return loadBank(bank);
}

void Effect::controlChange(uint8_t controller, uint8_t value) {
  effect->controlChange(controller, value);
}

bool Effect::toggleLearn(int index) {
  const bool bound = controller(index) >= 0;
  effect->toggleMidiLearn(index);
  return bound && controller(index) < 0;
}

bool Effect::isLearning() const { return effect->isLearning(); }

int Effect::learnedParameter() const { return effect->learnedParameter(); }

int Effect::controller(int index) const { return effect->controllerNumber(index); }

void Effect::setView(Lattice2View* view) { effect->setView(view); }

}  // namespace varnel
