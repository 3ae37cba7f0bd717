// The models of ZELB1: two major genes over P1, F1, P2, B1 and B2, every
// class of a backcross in a fixed Mendelian share and one common variance.
#pragma once

#include "design.h"

namespace zel::zelb1 {

using five::StartSet;

// The constrained M-steps: the new means from the data sum and the weight of
// each mean, means in the order of the model's parameter lines.
//   B-1-1: m1 m2 m3 m41 m42 m51 m52 (two constraints, Cramer's rule)
//   B-1-2: m1 m2 m3 m4 m5           (two constraints, Cramer's rule)
//   B-1-3: m1 m2 m3 m41 m42 m51 m52 (four constraints, inverse of I)
//   B-1-4: m1 m2 m3 m4 m5           (three constraints, inverse of I)
//   B-1-5: m2 m3 m51 m52            (one constraint; m2 = m1 = m4)
//   B-1-6: m2 m3 m5                 (one constraint; m2 = m1 = m4)
// Throw em::FitFailure when the system is singular.
void Means_b_1_1(const double (&sum)[7], const double (&n)[7], float (&m)[7]);
void Means_b_1_2(const double (&sum)[5], const double (&n)[5], float (&m)[5]);
void Means_b_1_3(const double (&sum)[7], const double (&n)[7], float (&m)[7]);
void Means_b_1_4(const double (&sum)[5], const double (&n)[5], float (&m)[5]);
void Means_b_1_5(const double (&sum)[4], const double (&n)[4], float (&m)[4]);
void Means_b_1_6(const double (&sum)[3], const double (&n)[3], float (&m)[3]);

// B-1: four equal classes per backcross, seven free means; fitted from the
// interpolated and then from the reflected start set.
void EMb_1(float error);
void SUBEMb_1(float error, float im41, float im42, float im51, float im52);
// B-1-1: B-1 with m41 + m42 = m1 + m2 and m51 + m52 = m2 + m3.
void EMb_1_1(float error);
void SUBEMb_1_1(float error, float im41, float im42, float im51, float im52);
// B-1-2: three classes, 2 m4 = m1 + m2, 2 m5 = m2 + m3.
void EMb_1_2(float error);
// B-1-3: B-1-1 with 2 m2 = m1 + m3 and m42 - m41 = m52 - m51.
void EMb_1_3(float error);
// B-1-4: B-1-2 with 2 m2 = m1 + m3.
void EMb_1_4(float error);
// B-1-5: m1 = m2 = m4 (B1 one normal), B2 four classes, m51 + m52 = m2 + m3.
void EMb_1_5(float error);
// B-1-6: m1 = m2 = m4, B2 three classes, 2 m5 = m2 + m3.
void EMb_1_6(float error);

// The models in run order.
void EM(float error);

}  // namespace zel::zelb1
