// The models of ZELF2AC: one major gene and no major gene (C,
// C-1) over P1, F1, P2, B1, B2 and F2.
#pragma once

namespace zel::zelf2ac {

void EMa_1(float error);  // additive-dominant major gene
void EMa_2(float error);  // additive, m2 = (m1 + m3)/2
void EMa_3(float error);  // complete dominance, m1 = m2
void EMa_4(float error);  // complete dominance, m2 = m3
void EMc();               // C: every generation one normal, computed directly
void EMc_1(float error);  // C-1: additive means with four variances

// The models in run order.
void EM(float error);

// C-1's constrained means from the sample means and the current variances
// (through G.I and G.Inver_I); exposed for the tests.
struct C1Means {
  float m1, m2, m3, m4, m5, m6;
};
C1Means solve_c_1(float v, float v4, float v5, float v6);

}  // namespace zel::zelf2ac
