// SPDX-License-Identifier: ISC
// A radix-2 FFT, enough to turn measured impulse responses into spectra.
#pragma once

#include <complex>
#include <vector>

namespace varnel::tool {

// In place; the size must be a power of two.
void fft(std::vector<std::complex<double>>& data);

// The magnitude in dB of `impulse`'s spectrum at each of `frequencies` (Hz),
// read from a zero-padded FFT of `fftSize` points (a power of two at least
// the impulse's length), interpolating between bins.
std::vector<double> magnitudeDb(const std::vector<double>& impulse, size_t fftSize,
                                double sampleRate, const std::vector<double>& frequencies);

}  // namespace varnel::tool
