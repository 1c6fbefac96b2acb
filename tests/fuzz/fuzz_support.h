// SPDX-License-Identifier: ISC
// What the fuzz targets share: a reader over the input bytes, a minimal host,
// a fresh effect, a block of audio that must come out finite, and host text
// buffers whose guard bytes must come back untouched.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/vst2_effect_host.h"

namespace varnel::fuzz {

// Stops the run: libFuzzer (or the replayer) reports the input that got here.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Takes values from the front of the input; past its end every value is 0,
// so any input is a valid (if short) program for a target.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  size_t remaining() const { return empty() ? 0 : size_ - pos_; }

  uint8_t u8() { return empty() ? 0 : data_[pos_++]; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
    return v;
  }
  uint64_t u64() { return u32() | (static_cast<uint64_t>(u32()) << 32); }
  float f32() {
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Up to `n` bytes (fewer near the end).
  std::vector<uint8_t> bytes(size_t n) {
    n = std::min(n, remaining());
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }
  std::vector<uint8_t> rest() { return bytes(remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

using varnel::host::EffectPtr;

// Building an effect (with its editor object) costs milliseconds, far more
// than running one input, so the targets keep one effect per pin setting and
// bring it back to its starting state for each input: idle, factory
// programs, program 0, filters cleared at 44100 Hz. What carries over (the
// smoothed values) shapes the audio, not the paths the code takes.
class EffectPool {
 public:
  static Lattice2& take(bool input1Connected, bool output1Connected) {
    EffectPtr& slot = slots()[(input1Connected ? 0 : 1) + (output1Connected ? 0 : 2)];
    if (slot)
      restore(*slot);
    else
      slot = varnel::host::makeEffect(
          {.inputs = input1Connected ? 2 : 1, .outputs = output1Connected ? 2 : 1});
    // A resume during the input asks the host for the pins again.
    varnel::host::setHostPins(*slot, input1Connected, output1Connected);
    return *slot;
  }

  // The effect deleted itself (effClose): the pool must not touch it again.
  static void closed(Lattice2& effect) {
    for (EffectPtr& slot : slots())
      if (slot.get() == &effect) {
        slot.get_deleter().forgetHost();
        (void)slot.release();
      }
  }

 private:
  static EffectPtr (&slots())[4] {
    static EffectPtr effects[4];
    return effects;
  }

  static void restore(Lattice2& effect);
};

// The bank chunk as the host would save it now.
inline std::vector<uint8_t> bankChunk(Lattice2& effect) {
  void* data = nullptr;
  AEffect* e = effect.getAeffect();
  const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
  check(size == Lattice2::kNumPrograms * static_cast<VstIntPtr>(sizeof(Lattice2Program)) && data,
        "bank chunk has the wrong size");
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

inline void EffectPool::restore(Lattice2& effect) {
  static const std::vector<uint8_t> factoryBank = bankChunk(*varnel::host::makeEffect());
  AEffect* e = effect.getAeffect();
  if (effect.isLearning()) effect.toggleMidiLearn(effect.learnedParameter());
  std::vector<uint8_t> bank = factoryBank;
  e->dispatcher(e, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data(), 0.0f);
  e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  float silence[2][1] = {}, out[2][1];
  float* inputs[2] = {silence[0], silence[1]};
  float* outputs[2] = {out[0], out[1]};
  e->processReplacing(e, inputs, outputs, 1);  // applies the rate: filters cleared
}

inline void checkParametersInRange(Lattice2& effect) {
  for (VstInt32 i = 0; i < Lattice2::kNumParams; ++i) {
    const float v = effect.getParameter(i);
    check(v >= 0.0f && v <= 1.0f, "a parameter's normalized value left 0..1 (or is NaN)");
  }
}

// Runs `frames` (at most 512) of a bounded signal through the effect's
// current path, with both input and both output buffers supplied as hosts
// do, and checks that every output sample is finite.
inline void processBlock(Lattice2& effect, int frames) {
  static float in[2][512], out[2][512];
  frames = std::min(frames, 512);
  for (int s = 0; s < frames; ++s) {
    in[0][s] = (s % 7 == 0) ? 0.9f : 0.3f * std::sin(0.05f * static_cast<float>(s));
    in[1][s] = (s % 11 == 0) ? -0.9f : 0.2f * std::cos(0.03f * static_cast<float>(s));
    out[0][s] = out[1][s] = 0.0f;
  }
  float* inputs[2] = {in[0], in[1]};
  float* outputs[2] = {out[0], out[1]};
  AEffect* e = effect.getAeffect();
  e->processReplacing(e, inputs, outputs, frames);
  for (int s = 0; s < frames; ++s)
    check(std::isfinite(out[0][s]) && std::isfinite(out[1][s]), "output sample not finite");
}

// A host's text buffer of `size` bytes, followed by guard bytes that must
// survive the call. A text that was written must be terminated within the
// buffer; a query that answered "no text" must have written nothing.
class GuardedText {
 public:
  static constexpr size_t kGuard = 16;
  static constexpr char kPattern = 0x5A;

  explicit GuardedText(size_t size) : size_(size), bytes_(size + kGuard, kPattern) {}
  char* data() { return bytes_.data(); }
  void check(bool written) const {
    for (size_t i = size_; i < bytes_.size(); ++i)
      fuzz::check(bytes_[i] == kPattern, "text written past the host's buffer");
    if (written) {
      fuzz::check(std::memchr(bytes_.data(), 0, size_) != nullptr,
                  "text not terminated in its buffer");
    } else {
      for (size_t i = 0; i < size_; ++i)
        fuzz::check(bytes_[i] == kPattern, "a query that answered 0 wrote text");
    }
  }

 private:
  size_t size_;
  std::vector<char> bytes_;
};

// Runs a text query into a buffer of `size` bytes and checks it. The name
// queries answer whether they wrote a text; the others always write one.
inline void queryText(Lattice2& effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                      size_t size, float opt = 0.0f) {
  AEffect* e = effect.getAeffect();
  GuardedText text(size);
  const VstIntPtr answer = e->dispatcher(e, opcode, index, value, text.data(), opt);
  const bool answers = opcode == effGetProgramNameIndexed || opcode == effGetEffectName ||
                       opcode == effGetVendorString || opcode == effGetProductString;
  text.check(!answers || answer != 0);
}

// Every text a host asks for, each into a buffer of the size hosts assume.
inline void queryAllTexts(Lattice2& effect) {
  queryText(effect, effGetProgramName, 0, 0, kVstMaxProgNameLen);
  for (VstInt32 p = -1; p <= Lattice2::kNumPrograms; ++p)
    queryText(effect, effGetProgramNameIndexed, p, 0, kVstMaxProgNameLen);
  for (VstInt32 i = -1; i <= Lattice2::kNumParams; ++i)
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
      queryText(effect, opcode, i, 0, kVstMaxParamStrLen + 1);
  queryText(effect, effGetEffectName, 0, 0, kVstMaxEffectNameLen);
  queryText(effect, effGetVendorString, 0, 0, kVstMaxVendorStrLen);
  queryText(effect, effGetProductString, 0, 0, kVstMaxProductStrLen);
}

}  // namespace varnel::fuzz
