// The globals of the F2:3 design (P1, F1, P2, F2 and the F2:3 family
// means, labelled F3), held together so that a program's state is in one
// place and tests can set it up. Each program links its own copy; programs
// share no state.
//
// Every mixture component carries its own variance: the ev arrays sit
// beside the proportions (ep) and means (em) of F2 and F3, and the
// per-component logL2 and Test read them.
#pragma once

namespace zel::f23 {

constexpr int kParentCapacity = 100;  // P1, F1, P2
constexpr int kFamilyCapacity = 500;  // F2, F3; also Test's buffer
// The classes of the F2 and of the F3 family means: AA, Aa, aa.
constexpr int kClasses = 3;

struct Globals {
  // The family size as typed, minus one; the models use it as it stands.
  int n;
  int np1, np2, nf1, nf2, nf3;
  float sp1[kParentCapacity], sp2[kParentCapacity], sf1[kParentCapacity];
  float sf2[kFamilyCapacity], sf3[kFamilyCapacity];
  float mp1, mp2, mf1, mf2, mf3;
  float vp1, vp2, vf1, vf2, vf3;
  float ms, ss;
  float epf2[kClasses], epf3[kClasses];
  float emf2[kClasses], emf3[kClasses];
  float evf2[kClasses], evf3[kClasses];
  // The Lagrange system, used from index 0.
  float Inver_I[5][5], I[5][5];
};

extern Globals G;

// The pooled start variance of the parents and F1: (np1 vp1 + nf1 vf1 +
// np2 vp2) / (np1 + nf1 + np2 - 1), the divisor an integer.
float pooled_start_variance();

// Test lines of the F2:3 programs: a generation as one normal, or as a
// mixture with its own proportions, means and variances.
void test_normal(int n, float m, float v, float* s);
void test_mixture(int g, int n, const float* p, const float* m, const float* v, float* s);

// k constraints through the inverse of G.I (rows and columns 0..k-1) into
// G.Inver_I; Lamda[i] = sum_l Inver_I[i][l] b[l] in floats, l ascending.
// A singular system abandons the fit.
void Solve(int k, const float* b, float* Lamda);

}  // namespace zel::f23
