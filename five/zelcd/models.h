// The models of ZELCD over P1, F1, P2, B1 and B2: no major gene (C, C-1),
// and one major gene with polygenes adding variance in the backcrosses
// (D, D-1 to D-4).
#pragma once

#include "design.h"

namespace zel::zelcd {

// Backcross samples and posterior arrays hold at most 400 values here.
constexpr int kBackcrossCapacity = 400;

// C: every generation its sample mean, written as the same-variance and the
// separate-variance variant; computed directly, no passes.
void EMc();
// C-1: 2 m4 = m1 + m2, 2 m5 = m2 + m3; variances v (P1, F1, P2), v4, v5.
void EMc_1(float error);
// D: B1 an equal mixture of m41, m42 with variance v4, B2 of m51, m52 with
// v5; seven free means.
void EMd(float error);
// D-1: m41 + m42 = m1 + m2, m51 + m52 = m2 + m3.
void EMd_1(float error);
// D-2: B1 one normal, 2 m4 = m1 + m2; m51 + m52 = m2 + m3.
void EMd_2(float error);
// D-3: m41 + m42 = m1 + m2; B2 one normal, 2 m5 = m2 + m3.
void EMd_3(float error);
// D-4: D-1 with m42 - m41 = m52 - m51.
void EMd_4(float error);

// The models in run order.
void EM(float error);

using five::Moment;

// The constrained M-steps, exposed so that a hand-worked case can check
// them. Each takes the data sum and weight of every mean and the variances
// v (P1, F1, P2), v4 (B1) and v5 (B2), and gives the means that meet the
// model's relations, in the order of its parameter line:
//   C-1: m1 m2 m3 m4 m5
//   D-1, D-4: m1 m2 m3 m41 m42 m51 m52
//   D-2: m1 m2 m3 m4 m51 m52
//   D-3: m1 m2 m3 m41 m42 m5
// A weight of zero or a singular system throws em::FitFailure.
struct Variances {
  float v, v4, v5;
};
void solve_c_1(const Moment (&s)[5], Variances var, float (&m)[5]);
void solve_d_1(const Moment (&s)[7], Variances var, float (&m)[7]);
void solve_d_2(const Moment (&s)[6], Variances var, float (&m)[6]);
void solve_d_3(const Moment (&s)[6], Variances var, float (&m)[6]);
void solve_d_4(const Moment (&s)[7], Variances var, float (&m)[7]);

}  // namespace zel::zelcd
