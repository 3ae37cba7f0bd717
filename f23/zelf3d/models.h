// The models of ZELF3D: one major gene with a polygenic background over P1,
// F1, P2, F2 and the F2:3 family means (F3). F2 has one variance v4 for its
// genotype classes; the homozygous F3 families have v51, the segregating
// ones v51 plus the segregation variance over the family size n.
#pragma once

namespace zel::zelf3d {

void EMd(float error);    // D: the six class means free, P1, F1, P2 and v kept
void EMd_1(float error);  // D-1: the class means tied to m1, m2, m3
void EMd_2(float error);  // D-2: D-1 with m42 midway between m41 and m43
void EMd_3(float error);  // D-3: D-1 with m41 = m42 (F2 3:1)
void EMd_4(float error);  // D-4: D-1 with m42 = m43 (F2 1:3)

// The models in run order.
void EM(float error);

// What a constrained M-step reads: the variances of the previous pass, the
// counts and sample means of P1, F1 and P2, and the class sums and weights
// of F2 (two classes in D-3 and D-4) and F3.
struct System {
  float v, v4, v51, v52, v53;
  int np1, nf1, np2;
  float mp1, mf1, mp2;
  float s4[3], n4[3], s5[3], n5[3];
};
// The nine means it gives; in D-3 m42 = m41, in D-4 m42 = m43.
struct Means {
  float m1, m2, m3, m41, m42, m43, m51, m52, m53;
};

// The constrained M-steps, exposed so that hand-worked cases can check them.
// A singular system throws em::FitFailure.
Means solve_d1(const System& s);
Means solve_d2(const System& s);
Means solve_d3(const System& s);
Means solve_d4(const System& s);

}  // namespace zel::zelf3d
