// The models of ZELF2B: two major genes over P1, F1, P2, B1, B2 and F2,
// every class of a segregating generation in a fixed Mendelian share and
// one common variance v for every normal and every class.
#pragma once

namespace zel::zelf2b {

// The constrained M-steps: the new means from the class sums s and class
// weights n of the E-step (floats), in the order of the model's means.
//   B-1-2, B-1-3: m1 m2 m3 m41 m42 m51 m52 m61 m62 (weights v)
//   B-1-4:        m1 m2 m3 m41 m51                 (weights 1)
//   B-1-5:        m1 m3 m51 m52                    (weight 1)
//   B-1-6:        m1 m3 m51                        (weight 1)
// B-1-2 to B-1-4 go through G.I and G.Inver_I and throw em::FitFailure when
// the system is singular.
void Means_b_1_2(const float (&s)[9], const float (&n)[9], float v, float (&m)[9]);
void Means_b_1_3(const float (&s)[9], const float (&n)[9], float v, float (&m)[9]);
void Means_b_1_4(const float (&s)[5], const float (&n)[5], float (&m)[5]);
void Means_b_1_5(const float (&s)[4], const float (&n)[4], float (&m)[4]);
void Means_b_1_6(const float (&s)[3], const float (&n)[3], float (&m)[3]);

// B-1-1: nine F2 classes, every mean free.
void EMb_1_1(float error);
// B-1-2: the nine means under four constraints.
void EMb_1_2(float error);
// B-1-3: the nine means under six constraints.
void EMb_1_3(float error);
// B-1-4: m41 = m42, m51 = m52, m61 = m62 = m2, three constraints.
void EMb_1_4(float error);
// B-1-5: m1 = m2 = m41 = m42 (F1 and B1 one normal), m51 + m52 = m1 + m3.
void EMb_1_5(float error);
// B-1-6: B-1-5 with m51 = m52, 2 m51 = m1 + m3.
void EMb_1_6(float error);

// The models in run order.
void EM(float error);

}  // namespace zel::zelf2b
