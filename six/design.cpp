#include "design.h"

#include "gof_test.h"
#include "statistics.h"
#include "lagrange.h"

namespace zel::six {

Globals G = {};

float pooled_start_variance() {
  return zel::pooled_start_variance(G.np1, G.vp1, G.nf1, G.vf1, G.np2, G.vp2);
}

int total_count() { return G.np1 + G.nf1 + G.np2 + G.nb1 + G.nb2 + G.nf2; }

void test_normal(int n, float m, float v, float* s) { test_one_normal(n, m, v, s, kSegregatingCapacity); }

void test_mixture(int g, int n, const float* p, const float* m, const float* v, float* s) {
  Test(g, n, p, m, v, s, kSegregatingCapacity);
}

void Solve(int k, const float* b, float* Lamda) { lagrange::Solve(k, 0, G.I, G.Inver_I, b, Lamda); }

}  // namespace zel::six
