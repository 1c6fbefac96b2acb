/*
 * Computes the effect's filter-bank frequency response for the editor. set rebuilds private copies
 * of the filters with the effect's own steps and stores per-filter gains and the dry level. band
 * and totalDb then evaluate the stored coefficients on the unit circle, so set must run first; the
 * constructor runs it with the default parameters.
 */
#include "editor/bank_response.h"

#include <cmath>
#include <numbers>

#include "params/lattice2_parameter_manager.h"
#include "params/varnel_parameters.h"

namespace varnel {

namespace {

using Complex = std::complex<double>;

// A second-order section: (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
Complex section(double b0, double b1, double b2, double a1, double a2, Complex z1) {
  const Complex z2 = z1 * z1;
  // On the unit circle z1 is e^-jw, so z2 is its square, z^-2.
  return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

Complex rbj(const qvsp_rbj_fields& f, Complex z1) {
  return section(f.b0, f.b1, f.b2, f.a1, f.a2, z1);
}

float workingValue(int index, float normalized) {
  const Lattice2ParameterManager& manager = Lattice2ParameterManager::shared();
  return manager.plainToWorking(index, manager.normalizedToPlain(index, normalized));
}

}  // namespace

BankResponse::BankResponse() {
  std::array<float, kParameterCount> defaults{};
  const Lattice2ParameterManager& manager = Lattice2ParameterManager::shared();
  for (int i = 0; i < kParameterCount; ++i)
    defaults[i] = manager.plainToNormalized(i, kParameters[i].defaultValue);
  set(defaults, rate);
}

// The same steps the effect takes: each filter at the rate, then its
// frequency, then (band-passes) the bandwidth's working value as q.
void BankResponse::set(const std::array<float, kParameterCount>& normalized, float sampleRate) {
  rate = sampleRate;
  lowPass.set_sample_rate(rate);
  lowPass.set_frequency(kParameters[kLowPassGain].bandFrequency);
  highPass.set_sample_rate(rate);
  highPass.set_frequency(kParameters[kHighPassGain].bandFrequency);
  const float q = workingValue(kBandwidth, normalized[kBandwidth]);
  // The rate comes first, since it clears history and recomputes. The band-pass's quick set_q path
  // then reuses the omega that the frequency step just refreshed.
  for (int i = 0; i < varnel::kBandCount; ++i) {
    bands[i].set_sample_rate(rate);
    bands[i].set_frequency(bandFrequency(i));
    bands[i].set_q(q);
  }
  const double wet = workingValue(kWetLevel, normalized[kWetLevel]);
  // Filter indexes double as the parameter indexes of their gains, and each gain is scaled by the
  // wet level.
  for (int i = 0; i < kFilterCount; ++i) gains[i] = workingValue(i, normalized[i]) * wet;
  dryLevel = workingValue(kDryLevel, normalized[kDryLevel]);
}

Complex BankResponse::filter(int band, Complex z1) const {
  if (band == kLowPassGain) return rbj(lowPass.first, z1) * rbj(lowPass.second, z1);
  if (band == kHighPassGain) return rbj(highPass.first, z1) * rbj(highPass.second, z1);
  const qvsp_moog_bandpass_fields& f = bands[band - kFirstBandGain];
  // Band-pass sections have no b1 term, and b2 is always -b0.
  return section(f.b0, 0.0, f.b2, f.a1, f.a2, z1);
}

Complex BankResponse::band(int band, double hz) const {
  // An out-of-range index yields zero rather than reading past the arrays.
  if (band < 0 || band >= kFilterCount) return 0.0;
  // The phase is -2π·hz/rate. For example, hz = rate/4 gives -π/2, so z^-1 = -j.
  const Complex z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
  return filter(band, z1) * gains[band];
}

double BankResponse::totalDb(double hz) const {
  const Complex z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
  // The dry level enters as a real flat gain, summed with each filter's complex response.
  Complex sum = dryLevel;
  for (int i = 0; i < kFilterCount; ++i) sum += filter(i, z1) * gains[i];
  return toDb(sum);
}

// The magnitude is clamped at 1e-10, so silence reads as -200 dB instead of minus infinity.
double toDb(Complex response) { return 20.0 * std::log10(std::max(std::abs(response), 1e-10)); }

}  // namespace varnel
