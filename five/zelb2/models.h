// The models of ZELB2: two major genes over P1, F1, P2, B1 and B2, the
// extra backcross classes carrying an estimated share r (held at most 0.5).
#pragma once

#include "design.h"

namespace zel::zelb2 {

// B-2 and B-2-1 run their core twice: from the interpolated, then from the
// reflected start set of the extra classes.
void EMb_2(float error);    // B-2: four classes per backcross, means free
void EMb_2_1(float error);  // B-2-1: m41 + m42 = m1 + m2, m51 + m52 = m2 + m3
void SUBEMb_2(float error, float im41, float im42, float im51, float im52);
void SUBEMb_2_1(float error, float im41, float im42, float im51, float im52);

void EMb_2_2(float error);  // one extra class per backcross at the midpoint
void EMb_2_3(float error);  // B-2-1 plus additivity and equal extra-class gaps
void EMb_2_4(float error);  // B-2-2 plus an additive F1
void EMb_2_5(float error);  // B1 one normal with P1 and F1; B2 two extra classes
void EMb_2_6(float error);  // as B-2-5 with one extra B2 class at the midpoint

// The models in run order.
void EM(float error);

using five::StartSet;

// The constrained M-steps, exposed so that a hand-worked case can check
// them. Each takes the data sum and weight count of every mean and returns
// the means that meet the model's constraints; a class weight of zero or a
// singular system throws em::FitFailure.
using five::Moment;
// Means (m1, m2, m3, m41, m42, m51, m52).
void solve_b2_1(const Moment (&s)[7], float (&m)[7]);
void solve_b2_3(const Moment (&s)[7], float (&m)[7]);
// Means (m1, m2, m3, m4, m5).
void solve_b2_2(const Moment (&s)[5], float (&m)[5]);
void solve_b2_4(const Moment (&s)[5], float (&m)[5]);
// Means (m1 = m2 = m4, m3, m51, m52) and (m1 = m2 = m4, m3, m5).
void solve_b2_5(const Moment (&s)[4], float (&m)[4]);
void solve_b2_6(const Moment (&s)[3], float (&m)[3]);

}  // namespace zel::zelb2
