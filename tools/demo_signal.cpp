// SPDX-License-Identifier: ISC
#include "tools/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace varnel::tool {

namespace {

// xorshift32: a fixed generator, so the noise is the same everywhere
// (the standard library's distributions are not).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double next() {  // uniform in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// An exponentially decaying hit starting at `start` seconds.
double decay(double t, double start, double seconds) {
  return t < start ? 0.0 : std::exp(-(t - start) / seconds);
}

}  // namespace

std::vector<float> makeDemoSignal(int sampleRate, double seconds) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  // An A major chord across three octaves; saw-like notes (harmonics at
  // 1/k) so the bands from 125 Hz to 5.6 kHz all get partials.
  constexpr double kChord[] = {110.0, 164.81, 220.0, 277.18, 329.63, 440.0};
  constexpr double kChordStart = 0.8, kChordEnd = 3.2;
  const auto frames = static_cast<size_t>(seconds * sampleRate);
  std::vector<double> left(frames), right(frames);
  Noise noiseLeft(0x2545F491u), noiseRight(0x9E3779B9u), hitNoise(0x1234567u);
  double lowLeft = 0, lowRight = 0, hatState = 0, kickPhase = 0;

  for (size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / sampleRate;
    // Soft background noise, different in each channel, darkened a little.
    lowLeft += 0.3 * (noiseLeft.next() - lowLeft);
    lowRight += 0.3 * (noiseRight.next() - lowRight);
    double l = 0.03 * lowLeft, r = 0.03 * lowRight;

    if (t >= kChordStart && t < kChordEnd + 0.6) {
      const double attack = std::min(1.0, (t - kChordStart) / 0.02);
      const double release = t < kChordEnd ? 1.0 : std::exp(-(t - kChordEnd) / 0.15);
      for (size_t i = 0; i < std::size(kChord); ++i) {
        double note = 0;
        for (int k = 1; k <= 12 && kChord[i] * k < 0.45 * sampleRate; ++k)
          note += std::sin(kTwoPi * kChord[i] * k * (t - kChordStart)) / k;
        const double pan = static_cast<double>(i) / (std::size(kChord) - 1);  // low notes left
        l += 0.06 * attack * release * note * (1.0 - 0.6 * pan);
        r += 0.06 * attack * release * note * (0.4 + 0.6 * pan);
      }
    }

    // Kick on every second, snare on the off-beats, hi-hat every quarter second.
    const double beat = std::fmod(t, 1.0);
    const double kick = decay(beat, 0.1, 0.12);
    kickPhase += kTwoPi * (45.0 + 110.0 * decay(beat, 0.1, 0.04)) / sampleRate;
    const double kickSample = 0.5 * kick * std::sin(kickPhase);
    const double snare = 0.35 * decay(beat, 0.6, 0.07) * hitNoise.next();
    const double hatNoise = hitNoise.next();
    const double hat = 0.25 * decay(std::fmod(t, 0.25), 0.0, 0.02) * (hatNoise - hatState);
    hatState = hatNoise;
    l += kickSample + snare + 0.7 * hat;
    r += kickSample + 0.8 * snare + hat;

    left[n] = l;
    right[n] = r;
  }

  double peak = 1e-9;
  for (size_t n = 0; n < frames; ++n)
    peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
  const double gain = 0.5 / peak;
  std::vector<float> interleaved(2 * frames);
  for (size_t n = 0; n < frames; ++n) {
    interleaved[2 * n] = static_cast<float>(left[n] * gain);
    interleaved[2 * n + 1] = static_cast<float>(right[n] * gain);
  }
  return interleaved;
}

}  // namespace varnel::tool
