#include "gof_test.h"

#include <cmath>
#include <stdexcept>

#include "probability.h"
#include "results.h"

namespace zel {

void sort(int num, float* sample) {
  // A sample already in ascending order would see no exchange: every model
  // after the first meets its samples so, and skips the quadratic scan.
  int i = 1;
  while (i < num && !(sample[i] < sample[i - 1])) ++i;
  if (i >= num) return;
  for (i = 0; i < num; ++i)
    for (int j = i + 1; j < num; ++j)
      if (sample[j] < sample[i]) {
        const float t = sample[i];
        sample[i] = sample[j];
        sample[j] = t;
      }
}

namespace {

// D from the distribution function already evaluated at each sorted value.
float edf_distance(int ns, const double* P) {
  float D = 0;
  for (int i = 0; i < ns; ++i) {
    const double c = P[i];
    const double below = std::fabs(static_cast<double>(i) / ns - c);
    const double above = std::fabs(static_cast<double>(i + 1) / ns - c);
    if (below > D) D = static_cast<float>(below);
    if (above > D) D = static_cast<float>(above);
  }
  return D;
}

constexpr int kMaxBuffer = 500;

}  // namespace

float EDF(int g, int ns, const float* p, const float* m, const float* v,
          const float* s) {
  if (ns > kMaxBuffer) throw std::logic_error("EDF: sample too large");
  double P[kMaxBuffer];
  for (int i = 0; i < ns; ++i) P[i] = PD(g, p, m, v, s[i]);
  return edf_distance(ns, P);
}

void Test(int g, int ns, const float* p, const float* m, const float* v,
          float* s, int capacity) {
  if (capacity > kMaxBuffer || ns > capacity || ns < 3)
    throw std::logic_error("Test: sample size outside 3..capacity");
  Results in;
  sort(ns, s);

  // The distribution function at each value; W and D reuse these values,
  // which are the same bits as evaluating it again.
  double P[kMaxBuffer];
  for (int i = 0; i < ns; ++i) P[i] = PD(g, p, m, v, s[i]);

  const double n = ns;
  double sum1 = 0, sum2 = 0, sum3 = 0;
  for (int i = 0; i < ns; ++i) {
    sum1 += P[i];
    sum2 += P[i] * P[i];
    sum3 += (P[i] - 0.5) * (P[i] - 0.5);
  }
  const double U1 = 12 * n * (sum1 / n - 0.5) * (sum1 / n - 0.5);
  const double d2 = sum2 / n - 0.3333333333333333;
  const double U2 = (45 * n / 4) * d2 * d2;
  const double d3 = sum3 / n - 0.08333333333333333;
  const double U3 = 180 * n * d3 * d3;
  in.printf("U1=%5.2f(%4.2f) U2=%5.2f(%4.2f) U3=%5.2f(%4.2f);", U1,
            Chisqr_value(static_cast<float>(U1), 1), U2,
            Chisqr_value(static_cast<float>(U2), 1), U3,
            Chisqr_value(static_cast<float>(U3), 1));

  double W = 0.08333333333333333 / n;
  for (int i = 0; i < ns; ++i) {
    const double t = P[i] - (i + 0.5) / n;
    W += t * t;
  }
  in.printf(" W=%4.2f;", W);

  const double D = edf_distance(ns, P);
  const double CD = 1.36 / std::sqrt(static_cast<double>(ns - 2));
  in.printf(" D=%4.2f(n=%d,CD(0.05)=%4.2f)\n", D, ns, CD);
  in.close();
}

}  // namespace zel
