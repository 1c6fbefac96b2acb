// SPDX-License-Identifier: ISC
#include "response/bank_response.h"

#include <cmath>
#include <numbers>

#include "params/lattice2_parameter_manager.h"
#include "params/varnel_parameters.h"

namespace varnel {

namespace {

using Complex = std::complex<double>;

// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), divided by hand: the
// library's complex division guards against infinities that cannot occur
// here and costs several times more.
// Products written out: the library's also guards against infinities.
Complex times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

template <typename S>
Complex evaluate(const S& s, Complex z1, Complex z2) {
  const double nr = s.b0 + s.b1 * z1.real() + s.b2 * z2.real();
  const double ni = s.b1 * z1.imag() + s.b2 * z2.imag();
  const double dr = 1.0 + s.a1 * z1.real() + s.a2 * z2.real();
  const double di = s.a1 * z1.imag() + s.a2 * z2.imag();
  const double d = dr * dr + di * di;
  return {(nr * dr + ni * di) / d, (ni * dr - nr * di) / d};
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
  for (int i = 0; i < varnel::kBandCount; ++i) {
    bands[i].set_sample_rate(rate);
    bands[i].set_frequency(bandFrequency(i));
    bands[i].set_q(q);
  }
  auto rbj = [](const qvsp_rbj_fields& f) { return Section{f.b0, f.b1, f.b2, f.a1, f.a2}; };
  sections[0] = rbj(lowPass.first);
  sections[1] = rbj(lowPass.second);
  sections[2] = rbj(highPass.first);
  sections[3] = rbj(highPass.second);
  for (int i = 0; i < varnel::kBandCount; ++i)
    sections[4 + i] = Section{bands[i].b0, 0.0, bands[i].b2, bands[i].a1, bands[i].a2};
  const double wet = workingValue(kWetLevel, normalized[kWetLevel]);
  for (int i = 0; i < kFilterCount; ++i) gains[i] = workingValue(i, normalized[i]) * wet;
  dryLevel = workingValue(kDryLevel, normalized[kDryLevel]);
}

Complex BankResponse::filter(int band, Complex z1, Complex z2) const {
  if (band == kLowPassGain)
    return times(evaluate(sections[0], z1, z2), evaluate(sections[1], z1, z2));
  if (band == kHighPassGain)
    return times(evaluate(sections[2], z1, z2), evaluate(sections[3], z1, z2));
  return evaluate(sections[4 + band - kFirstBandGain], z1, z2);
}

// z^-1 on the unit circle at `hz`.
Complex BankResponse::z1Of(double hz) const {
  return std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
}

Complex BankResponse::band(int band, double hz) const { return this->band(band, z1Of(hz)); }

double BankResponse::totalDb(double hz) const { return totalDb(z1Of(hz)); }

Complex BankResponse::band(int band, Complex z1) const {
  if (band < 0 || band >= kFilterCount) return 0.0;
  return filter(band, z1, times(z1, z1)) * gains[band];
}

double BankResponse::totalDb(Complex z1) const {
  const Complex z2 = times(z1, z1);
  Complex sum = dryLevel;
  for (int i = 0; i < kFilterCount; ++i) sum += filter(i, z1, z2) * gains[i];
  return toDb(sum);
}

// From the squared magnitude: no square root, no overflow-safe hypot.
double toDb(Complex response) {
  const double power = response.real() * response.real() + response.imag() * response.imag();
  return 10.0 * std::log10(std::max(power, 1e-20));
}

}  // namespace varnel
