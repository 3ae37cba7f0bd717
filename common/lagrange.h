// Solvers of the models' Lagrange systems, shared by the designs. Entries
// and right sides are floats, as each model stores them.
#pragma once

#include <cmath>

#include "inver_matrix.h"
#include "skeleton.h"

namespace zel::lagrange {

// A class whose weight is tiny but positive passes the weight check, yet a
// variance over that weight overflows a float: no solution of such a system
// means anything, so the fit stops before it is solved. Checks the k x k
// system from index base and its right side.
template <int N>
void check_finite(int k, int base, const float (&I)[N][N], const float* b) {
  for (int i = base; i < k + base; ++i) {
    bool finite = std::isfinite(b[i]);
    for (int j = base; j < k + base; ++j) finite = finite && std::isfinite(I[i][j]);
    if (!finite) throw em::FitFailure("the Lagrange system is not finite");
  }
}

// Two constraints by Cramer's rule, the system in rows and columns 1..2
// (row and column 0 unused), the determinant in double.
inline void Cramer(const float (&a)[3][3], const float (&b)[3], float& Lamda1, float& Lamda2) {
  check_finite(2, 1, a, b);
  // Products of finite floats cannot overflow a double: only zero is left.
  const double det = static_cast<double>(a[1][1]) * a[2][2] - static_cast<double>(a[1][2]) * a[2][1];
  if (det == 0) throw em::FitFailure("the Lagrange system is singular");
  Lamda1 = static_cast<float>((static_cast<double>(a[2][2]) * b[1] - static_cast<double>(a[1][2]) * b[2]) / det);
  Lamda2 = static_cast<float>((-static_cast<double>(a[2][1]) * b[1] + static_cast<double>(a[1][1]) * b[2]) / det);
}

// k constraints through the inverse of I into Inver_I, the system in rows
// and columns base .. base+k-1 (base 1 leaves row and column 0 unused);
// Lamda[i] = sum_l Inver_I[i][l] b[l], accumulated in floats, l ascending.
template <int N>
void Solve(int k, int base, const float (&I)[N][N], float (&Inver_I)[N][N], const float* b,
           float* Lamda) {
  check_finite(k, base, I, b);
  if (!Inver_matrix(k + base, I, Inver_I, base)) throw em::FitFailure("the Lagrange system is singular");
  for (int i = base; i < k + base; ++i) {
    float s = 0;
    for (int l = base; l < k + base; ++l) s = static_cast<float>(s + static_cast<double>(Inver_I[i][l]) * b[l]);
    if (!std::isfinite(s)) throw em::FitFailure("the Lagrange system is singular");
    Lamda[i] = s;
  }
}

}  // namespace zel::lagrange
