// The globals of the five-generation design (P1, F1, P2, B1, B2), held
// together so that a program's state is in one place and tests can set it
// up. Each program links its own copy; programs share no state.
#pragma once

#include <cstddef>

#include "estep.h"

namespace zel::five {

constexpr int kParentCapacity = 100;
constexpr int kBackcrossCapacity = 500;

struct Globals {
  int np1, np2, nf1, nb1, nb2;
  float sp1[kParentCapacity], sp2[kParentCapacity], sf1[kParentCapacity];
  float sb1[kBackcrossCapacity], sb2[kBackcrossCapacity];
  float mp1, mp2, mf1, mb1, mb2;
  float vp1, vp2, vf1, vb1, vb2;
  float ms, ss;
  float epb1[4], epb2[4];
  float emb1[4], emb2[4];
  float Inver_I[5][5], I[5][5];
  // Backcross capacity of the program: 500, or 400 in ZELCD; also the size
  // of its Test work buffer.
  int backcross_capacity;
};

extern Globals G;

// The pooled start variance of the parents and F1: (np1 vp1 + nf1 vf1 +
// np2 vp2) / (np1 + nf1 + np2 - 1), the divisor an integer.
float pooled_start_variance();

// The data sum and weight of one mean in the M-step.
struct Moment {
  double sum, n;
};

// Of the values of one mixture class with posteriors w: the sums of
// em::wsum and em::wcount, each its own running double, in one loop.
inline Moment class_moment(int n, const float* w, const float* s) {
  double sum = 0, count = 0;
  for (int j = 0; j < n; ++j) {
    sum += static_cast<double>(w[j]) * s[j];
    count += w[j];
  }
  return {sum, count};
}

// The three means of the models whose B1 starts with the classes m1, m2 and
// B2 with m2, m3: m1 from P1 and B1 class 0, m2 from F1, B1 class 1 and B2
// class 0, m3 from P2 and B2 class 1.
template <std::size_t R, std::size_t C>
void parent_moments(const float (&w4)[R][C], const float (&w5)[R][C], Moment& s1, Moment& s2,
                    Moment& s3) {
  using em::sum;
  using em::wcount;
  using em::wsum;
  s1 = {sum(G.np1, G.sp1) + wsum(G.nb1, w4[0], G.sb1), G.np1 + wcount(G.nb1, w4[0])};
  s2 = {sum(G.nf1, G.sf1) + wsum(G.nb1, w4[1], G.sb1) + wsum(G.nb2, w5[0], G.sb2),
        G.nf1 + wcount(G.nb1, w4[1]) + wcount(G.nb2, w5[0])};
  s3 = {sum(G.np2, G.sp2) + wsum(G.nb2, w5[1], G.sb2), G.np2 + wcount(G.nb2, w5[1])};
}

// Start means of the two extra classes of each backcross (B1: m41, m42;
// B2: m51, m52) in the two-gene models fitted from two start sets.
struct StartSet {
  float m41, m42, m51, m52;
};
// Between the parental means: (2 mp1 + mf1)/3, (2 mf1 + mp1)/3, ...
StartSet interpolated_start(float mp1, float mf1, float mp2);
// Mirrored beyond them: 2 mp1 - mf1, 2 mf1 - mp1, 2 mf1 - mp2, 2 mp2 - mf1.
StartSet reflected_start(float mp1, float mf1, float mp2);

// Test lines of the five-generation programs: a generation as one normal,
// or as a mixture whose classes share one variance.
void test_normal(int n, float m, float v, float* s);
void test_mixture(int g, int n, const float* p, const float* m, float v, float* s);

}  // namespace zel::five
