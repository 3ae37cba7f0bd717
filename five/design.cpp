/*
 * Holds the state that the five-generation models share, hands it to the common variance and test
 * routines, and derives two start sets from the parental means.
 */
#include "design.h"

#include "gof_test.h"
#include "statistics.h"

namespace zel::five {

Globals G = {};

float pooled_start_variance() {
  return zel::pooled_start_variance(G.np1, G.vp1, G.nf1, G.vf1, G.np2, G.vp2);
}

StartSet interpolated_start(float mp1, float mf1, float mp2) {
  auto f = [](double x) { return static_cast<float>(x); };
  // With mp1 = 24 and mf1 = 21 the first two are 23 and 22; 2.0 keeps the sum in double until the
  // cast.
  return {f((2.0 * mp1 + mf1) / 3), f((2.0 * mf1 + mp1) / 3), f((2.0 * mf1 + mp2) / 3),
          f((2.0 * mp2 + mf1) / 3)};
}

StartSet reflected_start(float mp1, float mf1, float mp2) {
  auto f = [](double x) { return static_cast<float>(x); };
  return {f(2.0 * mp1 - mf1), f(2.0 * mf1 - mp1), f(2.0 * mf1 - mp2), f(2.0 * mp2 - mf1)};
}

void test_normal(int n, float m, float v, float* s) { test_one_normal(n, m, v, s, G.backcross_capacity); }

void test_mixture(int g, int n, const float* p, const float* m, float v, float* s) {
  float vv[4] = {v, v, v, v};
  Test(g, n, p, m, vv, s, G.backcross_capacity);
}

}  // namespace zel::five
