// SPDX-License-Identifier: ISC
#include "tools/fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnel::tool {

// Reorders the data into bit-reversed index order, then merges butterflies of length 2, 4, ... n.
// The inner loop adds one to j in reversed bit order, clearing set high bits like a carry: with n
// = 8, i = 1 gives j = 4 and i = 3 gives j = 6. Swapping only when i < j exchanges each pair once.
void fft(std::vector<std::complex<double>>& data) {
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    // The negative angle makes this the forward transform; the result is not scaled by 1/n.
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < n; start += length) {
      std::complex<double> twiddle(1.0, 0.0);
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> even = data[start + k];
        const std::complex<double> odd = data[start + k + length / 2] * twiddle;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
        // The twiddle is stepped by one complex multiplication per k instead of a cos and sin
        // each.
        twiddle *= step;
      }
    }
  }
}

std::vector<double> magnitudeDb(const std::vector<double>& impulse, size_t fftSize,
                                double sampleRate, const std::vector<double>& frequencies) {
  std::vector<std::complex<double>> spectrum(fftSize);
  std::copy_n(impulse.begin(), std::min(impulse.size(), fftSize), spectrum.begin());
  fft(spectrum);
  std::vector<double> result;
  result.reserve(frequencies.size());
  const double binsPerHz = static_cast<double>(fftSize) / sampleRate;
  for (double f : frequencies) {
    // Clamped so that bin + 1 never passes the Nyquist bin fftSize/2. With 4096 points at 48000
    // Hz, 1000 Hz lands at 85.33, mixing bins 85 and 86 by 2/3 and 1/3.
    const double position = std::clamp(f * binsPerHz, 0.0, static_cast<double>(fftSize / 2 - 1));
    const auto bin = static_cast<size_t>(position);
    const double fraction = position - static_cast<double>(bin);
    const double magnitude =
        std::abs(spectrum[bin]) * (1.0 - fraction) + std::abs(spectrum[bin + 1]) * fraction;
    // The 1e-12 floor turns an exact zero into -240 dB instead of minus infinity.
    result.push_back(20.0 * std::log10(std::max(magnitude, 1e-12)));
  }
  return result;
}

}  // namespace varnel::tool
