// The Lagrange systems of the five-generation models sit in rows and
// columns 1..k of G.I (row and column 0 unused).
#pragma once

#include "design.h"
#include "lagrange.h"

namespace zel::five {

using lagrange::Cramer;

// k constraints through the inverse of G.I into G.Inver_I.
inline void Solve(int k, const float* b, float* Lamda) { lagrange::Solve(k, 1, G.I, G.Inver_I, b, Lamda); }

}  // namespace zel::five
