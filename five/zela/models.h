// The models of ZELA: one major gene over P1, F1, P2, B1 and B2.
#pragma once

namespace zel::zela {

void EMa_1(float error);  // additive-dominant major gene
void EMa_2(float error);  // additive, m2 = (m1 + m3)/2
void EMa_3(float error);  // complete dominance, m1 = m2
void EMa_4(float error);  // complete dominance, m2 = m3

// The models in run order.
void EM(float error);

}  // namespace zel::zela
