#include "density.h"

#include "console.h"

#include <stdexcept>

namespace zel {

double logL1(int nn, float m, float v, const float* s) {
  // logpd with its constant term formed once: the same bits.
  const double c = -0.5 * std::log(v * kTwoPi);
  double sum2 = 0;
  for (int j0 = 0; j0 < nn; ++j0) {
    const double d = static_cast<double>(s[j0]) - m;
    sum2 += c - d * d / (v * 2.0);
  }
  return sum2;
}

namespace {
constexpr int kMaxComponents = 32;
}

double logL2(int num, int gg, const float* p, const float* m, const float* v,
             const float* s) {
  if (gg > kMaxComponents) throw std::logic_error("logL2: too many components");
  double factor[kMaxComponents];
  for (int i0 = 0; i0 < gg; ++i0) factor[i0] = pd_factor(v[i0]);
  double sum2 = 0;
  for (int j0 = 0; j0 < num; ++j0) {
    double sum1 = 0;
    for (int i0 = 0; i0 < gg; ++i0)
      sum1 += pd_scaled(factor[i0], s[j0], m[i0], v[i0]) * p[i0];
    sum2 += std::log(sum1);
  }
  return sum2;
}

double logL2(int num, int gg, const float* p, const float* m, float v,
             const float* s) {
  const double factor = pd_factor(v);
  double sum2 = 0;
  for (int j0 = 0; j0 < num; ++j0) {
    double sum1 = 0;
    for (int i0 = 0; i0 < gg; ++i0)
      sum1 += pd_scaled(factor, s[j0], m[i0], v) * p[i0];
    sum2 += std::log(sum1);
  }
  return sum2;
}

// Two passes in double: the squares are taken about the mean itself, not
// as a mean square less the squared mean, which cancel when the mean is
// large against the spread. The second pass uses the unrounded mean; each
// result is rounded to float once.
void Mean_variance(int num, const float* s, float& ms, float& ss) {
  double sum = 0;
  for (int i = 0; i < num; ++i) sum += s[i];
  const double m = sum / num;
  double squares = 0;
  for (int i = 0; i < num; ++i) {
    const double d = s[i] - m;
    squares += d * d;
  }
  ms = static_cast<float>(m);
  ss = static_cast<float>(squares / num);
  con() << "Number of samples=" << num << "  ms=" << ms << "  ss=" << ss
        << "\n";
}

}  // namespace zel
