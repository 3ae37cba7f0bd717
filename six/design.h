// The globals of the six-generation design (P1, F1, P2, B1, B2, F2), held
// together so that a program's state is in one place and tests can set it
// up. Each program links its own copy; programs share no state.
//
// Every mixture component carries its own variance: the ev arrays sit
// beside the proportions (ep) and means (em) of B1, B2 and F2, and the
// per-component logL2 and Test read them.
#pragma once

#include "results.h"

namespace zel::six {

constexpr int kParentCapacity = 100;       // P1, F1, P2
constexpr int kSegregatingCapacity = 500;  // B1, B2, F2; also Test's buffer
// Classes of a backcross and of the F2: two-gene models have up to four in
// each backcross and nine in the F2; one-gene models use three at most.
constexpr int kBackcrossClasses = 4;
constexpr int kF2Classes = 9;

struct Globals {
  int np1, np2, nf1, nb1, nb2, nf2;
  float sp1[kParentCapacity], sp2[kParentCapacity], sf1[kParentCapacity];
  float sb1[kSegregatingCapacity], sb2[kSegregatingCapacity], sf2[kSegregatingCapacity];
  float mp1, mp2, mf1, mb1, mb2, mf2;
  float vp1, vp2, vf1, vb1, vb2, vf2;
  float ms, ss;
  float epb1[kBackcrossClasses], epb2[kBackcrossClasses], epf2[kF2Classes];
  float emb1[kBackcrossClasses], emb2[kBackcrossClasses], emf2[kF2Classes];
  float evb1[kBackcrossClasses], evb2[kBackcrossClasses], evf2[kF2Classes];
  // The Lagrange system, used from index 0.
  float Inver_I[6][6], I[6][6];
};

extern Globals G;

// The pooled start variance of the parents and F1: (np1 vp1 + nf1 vf1 +
// np2 vp2) / (np1 + nf1 + np2 - 1), the divisor an integer.
float pooled_start_variance();

// The count of all six generations, the divisor of a variance that every
// generation shares.
int total_count();

// P1, F1 and P2 as the single normals N(m1, v), N(m2, v), N(m3, v) of
// every six-generation model: their log-likelihood terms, their squared
// deviations about the three means, the variance v from those over
// np1 + nf1 + np2 (no -1), and their Test lines, each in that order.
double parents_logL(float m1, float m2, float m3, float v);
double parent_squares(float m1, float m2, float m3);
float parents_variance(float m1, float m2, float m3);
void test_parents(float m1, float m2, float m3, float v);

// Test lines of the six-generation programs: a generation as one normal, or
// as a mixture with its own proportions, means and variances.
void test_normal(int n, float m, float v, float* s);
void test_mixture(int g, int n, const float* p, const float* m, const float* v, float* s);

// k constraints through the inverse of G.I (rows and columns 0..k-1) into
// G.Inver_I; Lamda[i] = sum_l Inver_I[i][l] b[l] in floats, l ascending.
// A singular system abandons the fit.
void Solve(int k, const float* b, float* Lamda);

}  // namespace zel::six
