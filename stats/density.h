// Normal densities, log-likelihoods of a sample under one normal or a
// normal mixture, and the sample mean and variance.
//
// Stored values are floats; every expression is carried in double and the
// densities and log-likelihoods are handed back unrounded.
#pragma once

#include <cmath>

namespace zel {

// 2*pi as the programs have always written it; results depend on it.
constexpr double kTwoPi = 6.2831852;

// Normal density of x, mean m, variance s.
inline double pd(float x, float m, float s) {
  const double d = static_cast<double>(x) - m;
  return 1 / std::sqrt(s * kTwoPi) * std::exp(-d * d / (s * 2.0));
}

// pd with its leading factor 1/sqrt(s*2pi) already formed: the same bits,
// for loops that evaluate many values under one component.
inline double pd_scaled(double factor, float x, float m, float s) {
  const double d = static_cast<double>(x) - m;
  return factor * std::exp(-d * d / (s * 2.0));
}

inline double pd_factor(float s) { return 1 / std::sqrt(s * kTwoPi); }

inline double logpd(float x, float m, float s) {
  const double d = static_cast<double>(x) - m;
  return -0.5 * std::log(s * kTwoPi) - d * d / (s * 2.0);
}

// Standard normal density.
inline double df(float x) {
  return 1 / std::sqrt(kTwoPi) * std::exp(-static_cast<double>(x) * x / 2);
}

// Sum of logpd over the sample.
double logL1(int nn, float m, float v, const float* s);

// Mixture log-likelihood, one variance per component (six-generation and
// F2:3 programs).
double logL2(int num, int gg, const float* p, const float* m, const float* v,
             const float* s);

// Mixture log-likelihood, one variance for every component (five-generation
// programs).
double logL2(int num, int gg, const float* p, const float* m, float v,
             const float* s);

// Mean and variance (divisor n), each summed in double in its own pass over
// the values; prints the statistics line.
void Mean_variance(int num, const float* s, float& ms, float& ss);

}  // namespace zel
