// Solvers of the Lagrange systems of the five-generation models. The system
// sits in rows and columns 1..k (row and column 0 unused), its entries and
// right side as floats, as each model stores them.
#pragma once

#include <cmath>

#include "design.h"
#include "inver_matrix.h"
#include "skeleton.h"

namespace zel::five {

// Two constraints by Cramer's rule, the determinant in double.
inline void Cramer(const float (&a)[3][3], const float (&b)[3], float& Lamda1, float& Lamda2) {
  const double det = static_cast<double>(a[1][1]) * a[2][2] - static_cast<double>(a[1][2]) * a[2][1];
  if (det == 0 || !std::isfinite(det)) throw em::FitFailure("the Lagrange system is singular");
  Lamda1 = static_cast<float>((static_cast<double>(a[2][2]) * b[1] - static_cast<double>(a[1][2]) * b[2]) / det);
  Lamda2 = static_cast<float>((-static_cast<double>(a[2][1]) * b[1] + static_cast<double>(a[1][1]) * b[2]) / det);
}

// k constraints through the inverse of G.I (rows and columns 1..k) into
// G.Inver_I; Lamda[1..k] accumulated in floats, l ascending.
inline void Solve(int k, const float* b, float* Lamda) {
  if (!Inver_matrix(k + 1, G.I, G.Inver_I, 1)) throw em::FitFailure("the Lagrange system is singular");
  for (int i = 1; i <= k; ++i) {
    float s = 0;
    for (int l = 1; l <= k; ++l) s = static_cast<float>(s + static_cast<double>(G.Inver_I[i][l]) * b[l]);
    if (!std::isfinite(s)) throw em::FitFailure("the Lagrange system is singular");
    Lamda[i] = s;
  }
}

}  // namespace zel::five
