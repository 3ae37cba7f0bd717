/*
 * Evaluates normal and chi-square probabilities with fixed-length continued fractions and
 * recurrences, so no loop tests for convergence. E gives the upper normal tail, Normal_value
 * extends it to either sign, and PD sums that over weighted components. Chisqr_value complements
 * G, which starts from Normal_value for odd d or an exponential for even d.
 */
#include "probability.h"

#include <cmath>

#include "density.h"

namespace zel {

double E(float x) {
  if (x > 3.0) {
    // Tail: phi(x) / (x + 1/(x + 2/(x + ... + 28/x))).
    float q = x;
    for (int k = 27; k >= 0; --k)
      q = static_cast<float>(x + (k + 1) / static_cast<double>(q));
    return df(x) / q;
  }
  // Central: 0.5 - phi(x) x / (1 - x^2/(3 + 2x^2/(5 - 3x^2/(... + 28x^2/57)))).
  float q = 57.0f;
  // Runs from the innermost term outwards, starting at 57 = 2*28 + 1; odd multiples of x*x enter
  // negative, even ones positive.
  for (int k = 27; k >= 0; --k) {
    const double xx = (k + 1) * static_cast<double>(x) * x;
    const float a = static_cast<float>((k + 1) % 2 == 0 ? xx : -xx);
    const float b = static_cast<float>(2 * k + 1);
    q = static_cast<float>(b + static_cast<double>(a) / q);
  }
  return 0.5 - df(x) * x / q;
}

double Normal_value(float x) {
  if (x < 0) return E(-x);
  return 1 - E(x);
}

float PD(int g, const float* p, const float* m, const float* v, float x) {
  float sum = 0;
  for (int i = 0; i < g; ++i) {
    // v holds variances, hence the root; each must be positive.
    const float z = static_cast<float>((static_cast<double>(x) - m[i]) /
                                       std::sqrt(static_cast<double>(v[i])));
    sum = static_cast<float>(sum + Normal_value(z) * p[i]);
  }
  return sum;
}

// d must be at least 1, so that steps of two end at 1 or 2: f(2, 4) = 2 * f(2, 2) / 2 = 0.184.
float f(float x, int d) {
  float fvalue;
  if (d == 1)
    fvalue = static_cast<float>(std::exp(-static_cast<double>(x) / 2) /
                                std::sqrt(kTwoPi * x));
  else if (d == 2)
    fvalue = static_cast<float>(std::exp(-static_cast<double>(x) / 2) / 2);
  else
    fvalue = static_cast<float>(static_cast<double>(x) * f(x, d - 2) / (d - 2));
  return fvalue;
}

// Each two degrees take off 2 * f(x, d): G(2, 4) = 0.632 - 2 * 0.184 = 0.264.
float G(float x, int d) {
  float gvalue;
  if (d == 1)
    gvalue = static_cast<float>(
        2 * Normal_value(static_cast<float>(std::sqrt(static_cast<double>(x)))) - 1);
  else if (d == 2)
    gvalue = static_cast<float>(1 - std::exp(-static_cast<double>(x) / 2));
  else
    gvalue = static_cast<float>(static_cast<double>(G(x, d - 2)) - 2.0 * f(x, d));
  return gvalue;
}

float Chisqr_value(float x, int d) {
  const float cv = static_cast<float>(1 - static_cast<double>(G(x, d)));
  return cv;
}

}  // namespace zel
