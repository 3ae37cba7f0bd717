// Gauss-Jordan inverse of the Lagrange system's matrix, without pivoting.
#pragma once

namespace zel {

// Inverts the block of I with indices base .. p-1 into the same block of
// Inver_I (base 0: a p x p block; base 1: a (p-1) x (p-1) block whose row and
// column 0 are never touched). I is left unchanged. Returns false, with
// Inver_I unspecified, when a pivot is zero (a singular system).
template <int N>
bool Inver_matrix(int p, const float (&I)[N][N], float (&Inver_I)[N][N],
                  int base) {
  float II[N][N];
  for (int i = base; i < p; ++i)
    for (int j = base; j < p; ++j) II[i][j] = I[i][j];
  for (int i = base; i < p; ++i)
    for (int j = base; j < p; ++j) Inver_I[i][j] = i == j ? 1.0f : 0.0f;
  for (int i = base; i < p; ++i) {
    float x = II[i][i];
    if (x == 0) return false;
    for (int j = base; j < p; ++j) {
      II[i][j] = II[i][j] / x;
      Inver_I[i][j] = Inver_I[i][j] / x;
    }
    for (int j = base; j < p; ++j) {
      if (j == i) continue;
      x = II[j][i];
      for (int k = base; k < p; ++k) {
        II[j][k] = static_cast<float>(II[j][k] - static_cast<double>(II[i][k]) * x);
        Inver_I[j][k] =
            static_cast<float>(Inver_I[j][k] - static_cast<double>(Inver_I[i][k]) * x);
      }
    }
  }
  return true;
}

}  // namespace zel
