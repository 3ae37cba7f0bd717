/*
 * Holds the zeroed state that data entry, the statistics and the models share, and adapts it to
 * the Test and Lagrange routines.
 */
#include "design.h"

#include "gof_test.h"
#include "lagrange.h"

namespace zel::f23 {

Globals G = {};

float pooled_start_variance() {
  // With the counts widened to double, three samples of 3 with variance 2/3 give 6 / 8 = 0.75.
  return static_cast<float>((static_cast<double>(G.np1) * G.vp1 +
                             static_cast<double>(G.nf1) * G.vf1 +
                             static_cast<double>(G.np2) * G.vp2) /
                            (G.np1 + G.nf1 + G.np2 - 1));
}

void test_normal(int n, float m, float v, float* s) {
  const float pp[1] = {1}, mm[1] = {m}, vv[1] = {v};
  Test(1, n, pp, mm, vv, s, kFamilyCapacity);
}

void test_mixture(int g, int n, const float* p, const float* m, const float* v, float* s) {
  Test(g, n, p, m, v, s, kFamilyCapacity);
}

void Solve(int k, const float* b, float* Lamda) { lagrange::Solve(k, 0, G.I, G.Inver_I, b, Lamda); }

}  // namespace zel::f23
