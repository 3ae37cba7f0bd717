// The models of ZELF2D: one major gene with a polygenic background over
// P1, F1, P2, B1, B2 and F2. P1, F1 and P2 share one variance v; each
// segregating generation has its own, shared by its classes (v4 B1, v5 B2,
// v6 F2).
#pragma once

namespace zel::zelf2d {

void EMd(float error);    // D: class means free, m1, m2, m3 and v held
void EMd_1(float error);  // D-1: five relations among the ten means
void EMd_2(float error);  // D-2: D-1 and m1 - m3 = 2 (m41 - m51)
void EMd_3(float error);  // D-3: B1 one normal, F2 two classes 3/4, 1/4
void EMd_4(float error);  // D-4: B2 one normal, F2 two classes 1/4, 3/4

// The models in run order.
void EM(float error);

// The constrained M-steps, exposed so that hand-worked cases can check
// them. Each mean has a data mean ybar, a count N and a weight w (its
// component's variance); the solvers return the means that meet the
// model's relations, each m = ybar - (w / N) sum_k a_k Lamda_k. A class
// weight of zero or a singular system throws em::FitFailure.

// The sums of one mixture class over its generation: the posterior-weighted
// sum of the values and the sum of the posteriors.
struct ClassSum {
  float s = 0, n = 0;
};

// P1, F1 and P2: their sample means and counts, and the variance v.
struct Parents {
  float mp1, mf1, mp2;
  int np1, nf1, np2;
  float v;
};

// D-1 and D-2: means (m1, m2, m3, m41, m42, m51, m52, m61, m62, m63).
struct ThreeMixtureData {
  Parents p;
  float v4, v5, v6;
  ClassSum c41, c42, c51, c52, c61, c62, c63;
};
void solve_d1(const ThreeMixtureData& d, float (&m)[10]);
void solve_d2(const ThreeMixtureData& d, float (&m)[10]);

// D-3 and D-4: the single-normal backcross enters through its sample mean
// and count (D-3 B1: mb, nb, with v4; D-4 B2: with v5), the mixed one
// through its two classes c1, c2 (D-3 B2 m51, m52; D-4 B1 m41, m42), F2
// through c61, c62.
struct OneBackcrossData {
  Parents p;
  float v4, v5, v6;
  float mb;
  int nb;
  ClassSum c1, c2, c61, c62;
};
// Means (m1, m2, m3, m4, m51, m52, m61, m62).
void solve_d3(const OneBackcrossData& d, float (&m)[8]);
// Means (m1, m2, m3, m41, m42, m5, m61, m62).
void solve_d4(const OneBackcrossData& d, float (&m)[8]);

}  // namespace zel::zelf2d
