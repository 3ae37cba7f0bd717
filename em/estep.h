// E-step and mixture log-likelihood: the posterior weight of every mixture
// class for every value, w[i][j] = p_i pd(x_j, m_i, v_i) / sum_l p_l
// pd(x_j, m_l, v_l), with the denominator summed in a double over the
// classes in order and the quotient stored as a float; and the M-step and
// variance sums.
#pragma once

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "density.h"
#include "skeleton.h"

namespace zel::em {

namespace detail {
constexpr int kMaxClasses = 32;
[[noreturn]] inline void no_density(const char* generation) {
  throw FitFailure(std::string("a ") + generation +
                   " value has zero density under every class");
}
}  // namespace detail

// One mixture generation of a fit. Its log-likelihood keeps the products
// p_i pd(x_j, m_i, v_i) it forms; the next E-step, at the same component
// values, divides those very products by the same sums instead of
// evaluating every density again (the same bits at half the cost). With
// other values, or a first call, it evaluates them afresh.
template <std::size_t R, std::size_t C>
class Mixture {
 public:
  // Common-variance form.
  double logL2(int n, int g, const float* p, const float* m, float v, const float* s) {
    float vv[R];
    for (int i = 0; i < g; ++i) vv[i] = v;
    return logL2(n, g, p, m, vv, s);
  }
  void Estep(int n, int g, const float* p, const float* m, float v, const float* s,
             float (&w)[R][C], const char* generation) {
    float vv[R];
    for (int i = 0; i < g; ++i) vv[i] = v;
    Estep(n, g, p, m, vv, s, w, generation);
  }

  // Per-component form.
  double logL2(int n, int g, const float* p, const float* m, const float* v, const float* s) {
    evaluate(n, g, p, m, v, s);
    double sum2 = 0;
    for (int j = 0; j < n; ++j) sum2 += std::log(sum_[j]);
    return sum2;
  }
  void Estep(int n, int g, const float* p, const float* m, const float* v, const float* s,
             float (&w)[R][C], const char* generation) {
    if (!same(n, g, p, m, v, s)) evaluate(n, g, p, m, v, s);
    for (int j = 0; j < n; ++j) {
      if (!(sum_[j] > 0)) detail::no_density(generation);
      for (int i = 0; i < g; ++i) w[i][j] = static_cast<float>(num_[j][i] / sum_[j]);
    }
  }

 private:
  bool same(int n, int g, const float* p, const float* m, const float* v, const float* s) const {
    if (!valid_ || n != n_ || g != g_ || s != s_) return false;
    for (int i = 0; i < g; ++i)
      if (!(p[i] == p_[i] && m[i] == m_[i] && v[i] == v_[i])) return false;
    return true;
  }
  void evaluate(int n, int g, const float* p, const float* m, const float* v, const float* s) {
    static_assert(R <= detail::kMaxClasses, "too many classes");
    if (n > static_cast<int>(C) || g > static_cast<int>(R)) throw std::logic_error("Mixture: too large");
    double factor[R];
    for (int i = 0; i < g; ++i) {
      factor[i] = pd_factor(v[i]);
      p_[i] = p[i], m_[i] = m[i], v_[i] = v[i];
    }
    for (int j = 0; j < n; ++j) {
      double sum1 = 0;
      for (int i = 0; i < g; ++i) {
        num_[j][i] = pd_scaled(factor[i], s[j], m[i], v[i]) * p[i];
        sum1 += num_[j][i];
      }
      sum_[j] = sum1;
    }
    n_ = n, g_ = g, s_ = s, valid_ = true;
  }

  bool valid_ = false;
  int n_ = 0, g_ = 0;
  const float* s_ = nullptr;
  float p_[R] = {}, m_[R] = {}, v_[R] = {};
  double num_[C][R];
  double sum_[C];
};

// Sums of the M-step, in doubles.
inline double sum(int n, const float* s) {
  double t = 0;
  for (int j = 0; j < n; ++j) t += s[j];
  return t;
}
// sum_j w[j] x[j]
inline double wsum(int n, const float* w, const float* s) {
  double t = 0;
  for (int j = 0; j < n; ++j) t += static_cast<double>(w[j]) * s[j];
  return t;
}
// sum_j w[j]
inline double wcount(int n, const float* w) {
  double t = 0;
  for (int j = 0; j < n; ++j) t += w[j];
  return t;
}
// Sums of the M-step in floats (the six-generation and F2:3 designs): each
// term is formed in double and every addition is rounded to the float
// accumulator, which may already hold a fixed part (count x sample mean).
inline void add_to(float& s, double term) { s = static_cast<float>(s + term); }
// s += w[j] x[j], j ascending
inline void add_wsum(float& s, int n, const float* w, const float* x) {
  for (int j = 0; j < n; ++j) s = static_cast<float>(s + static_cast<double>(w[j]) * x[j]);
}
// N += w[j], j ascending
inline void add_wcount(float& N, int n, const float* w) {
  for (int j = 0; j < n; ++j) N = static_cast<float>(N + static_cast<double>(w[j]));
}
// One mixture class: S += w[j] x[j], then N += w[j].
inline void add_class(float& S, float& N, int n, const float* w, const float* x) {
  add_wsum(S, n, w, x);
  add_wcount(N, n, w);
}

// Running sums of squared deviations, in the order the variance update
// writes them: generation after generation, value by value, and within a
// mixture value its classes in order.
inline void add_ssq(double& Q, int n, const float* s, float m) {
  for (int j = 0; j < n; ++j) {
    const double d = static_cast<double>(s[j]) - m;
    Q += d * d;
  }
}
// One generation's variance about m, divisor n: its squared deviations
// summed in a double from 0.
inline float variance_about(int n, const float* s, float m) {
  double Q = 0;
  add_ssq(Q, n, s, m);
  return static_cast<float>(Q / n);
}
template <std::size_t R, std::size_t C>
void add_wssq(double& Q, int n, int g, const float (&w)[R][C], const float* s, const float* m) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < g; ++i) {
      const double d = static_cast<double>(s[j]) - m[i];
      Q += w[i][j] * d * d;
    }
}

// A class whose mean holds no sample count can lose every bit of weight,
// typically when it starts far outside the data; its mean would be 0/0.
inline void check_weight(double n, const char* mean) {
  if (!(n > 0)) throw FitFailure(std::string("the class of ") + mean + " has no weight left");
}

}  // namespace zel::em
