/*
 * Holds the shared state G and wraps the general statistics routines for the six generations. The
 * parent functions take P1, F1 and P2 together under one variance, while the test wrappers pass
 * the same buffer capacity for every generation. The samples and counts in G must be filled before
 * any of these are called.
 */
#include "design.h"

#include "density.h"
#include "estep.h"
#include "gof_test.h"
#include "statistics.h"
#include "lagrange.h"

namespace zel::six {

Globals G = {};

float pooled_start_variance() {
  return zel::pooled_start_variance(G.np1, G.vp1, G.nf1, G.vf1, G.np2, G.vp2);
}

int total_count() { return G.np1 + G.nf1 + G.np2 + G.nb1 + G.nb2 + G.nf2; }

double parents_logL(float m1, float m2, float m3, float v) {
  return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2);
}

double parent_squares(float m1, float m2, float m3) {
  double Q = 0;
  em::add_ssq(Q, G.np1, G.sp1, m1);
  em::add_ssq(Q, G.nf1, G.sf1, m2);
  em::add_ssq(Q, G.np2, G.sp2, m3);
  return Q;
}

float parents_variance(float m1, float m2, float m3) {
  // The squares are summed in double and narrowed once, after the division; the three counts must
  // not add up to 0.
  return static_cast<float>(parent_squares(m1, m2, m3) / (G.np1 + G.nf1 + G.np2));
}

void test_parents(float m1, float m2, float m3, float v) {
  test_normal(G.np1, m1, v, G.sp1);
  test_normal(G.nf1, m2, v, G.sf1);
  test_normal(G.np2, m3, v, G.sp2);
}

void test_normal(int n, float m, float v, float* s) { test_one_normal(n, m, v, s, kSegregatingCapacity); }

void test_mixture(int g, int n, const float* p, const float* m, const float* v, float* s) {
  Test(g, n, p, m, v, s, kSegregatingCapacity);
}

void Solve(int k, const float* b, float* Lamda) { lagrange::Solve(k, 0, G.I, G.Inver_I, b, Lamda); }

}  // namespace zel::six
