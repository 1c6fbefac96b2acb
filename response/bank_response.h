// SPDX-License-Identifier: ISC
// The magnitude response of the whole effect as its values leave it: the
// dry path plus the wet sum of the fourteen bands, each at its gain.
//
// Every filter of the bank is linear and time-invariant once the glides
// have settled, so the response is the complex sum of the filters'
// transfer functions. They are evaluated from the coefficients of filter
// objects of the very classes the audio path runs, set up the same way
// (rate, centre frequency, then the shared bandwidth), so the curve is the
// one the audio path will settle on. Values are the targets the effect is
// heading to, as normalized parameters. Runs on the user-interface thread;
// nothing here touches the audio path.
#pragma once

#include <array>
#include <complex>

#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_moog_bandpass.h"
#include "params/varnel_indexes.h"

namespace varnel {

class BankResponse {
 public:
  // Parameters 0..13 set these bands, in this order: the low-pass, the
  // twelve band-passes, the high-pass.
  static constexpr int kFilterCount = varnel::kBandCount + 2;

  BankResponse();

  // Normalized values of all parameters (targets) and the sample rate.
  void set(const std::array<float, kParameterCount>& normalized, float sampleRate);
  float sampleRate() const { return rate; }

  // Band `band`'s contribution to the output at `hz`: its transfer function
  // times its gain and the wet level.
  std::complex<double> band(int band, double hz) const;
  // The dry path's contribution (the dry level, real).
  double dry() const { return dryLevel; }
  // The whole output at `hz`, in dB (floored at -200 dB).
  double totalDb(double hz) const;

  // The same at z^-1 = `z1` (on the unit circle, as z1Of gives): for a curve
  // drawn again and again at the same frequencies.
  std::complex<double> band(int band, std::complex<double> z1) const;
  double totalDb(std::complex<double> z1) const;
  // z^-1 at `hz` and this rate.
  std::complex<double> z1Of(double hz) const;

 private:
  // A second-order section's coefficients, as the filter holds them.
  struct Section {
    double b0, b1, b2, a1, a2;
  };
  std::complex<double> filter(int band, std::complex<double> z1, std::complex<double> z2) const;

  float rate = 44100.0f;
  qvsp_filter_butterworth_fourth_order_low_pass lowPass;
  qvsp_filter_butterworth_fourth_order_high_pass highPass;
  std::array<qvsp_filter_moog_bandpass, varnel::kBandCount> bands;
  std::array<double, kFilterCount> gains{};  // each band's gain times the wet level
  // Low-pass (two sections), high-pass (two), then the band-passes.
  std::array<Section, 4 + varnel::kBandCount> sections{};
  double dryLevel = 0.0;
};

// Magnitude of a complex response in dB, floored at -200 dB.
double toDb(std::complex<double> response);

}  // namespace varnel
