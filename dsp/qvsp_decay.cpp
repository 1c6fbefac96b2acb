// SPDX-License-Identifier: ISC
#include "dsp/qvsp_decay.h"

#include <cmath>
#include <limits>

double qvsp_pole_radius(float a1, float a2) {
  const double b = a1;
  const double c = a2;
  const double discriminant = b * b - 4.0 * c;
  // Complex pair: both poles at |p|^2 = a2. Real pair: the larger magnitude.
  if (discriminant < 0.0) return std::sqrt(c);
  return (std::fabs(b) + std::sqrt(discriminant)) * 0.5;
}

double qvsp_decay_samples(double radius, double decibels) {
  if (!(radius < 1.0)) return std::numeric_limits<double>::infinity();
  if (radius <= 0.0) return 0.0;
  // radius^n = 10^(-decibels / 20); log1p keeps the precision of radii
  // close to 1, where the narrow bands live.
  return decibels * (std::log(10.0) / 20.0) / -std::log1p(radius - 1.0);
}
