// The models of ZELF3AC over P1, F1, P2, F2 and the F2:3 family means (F3):
// one major gene, whose F3 classes have the variances v/n of a
// family mean and v52 of a segregating family, and no major gene (C, C-1).
#pragma once

namespace zel::zelf3ac {

void EMa_1(float error);  // additive-dominant major gene
void EMa_2(float error);  // additive, m2 = (m1 + m3)/2 and m52 = m2
void EMa_3(float error);  // complete dominance, m2 = m1
void EMa_4(float error);  // complete dominance, m2 = m3
void EMc();               // C: every generation one normal, two variants
void EMc_1(float error);  // C-1: F2 and F3 means tied to the parents and F1

// The models in run order.
void EM(float error);

}  // namespace zel::zelf3ac
