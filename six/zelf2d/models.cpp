#include "models.h"

#include <cstddef>
#include <string>

#include "console.h"
#include "density.h"
#include "design.h"
#include "estep.h"
#include "results.h"
#include "skeleton.h"

namespace zel::zelf2d {

using em::add_to;
using em::add_wssq;
using em::check_weight;
using six::G;
using six::test_mixture;
using six::test_normal;

namespace {

constexpr int kS = six::kSegregatingCapacity;

float f(double x) { return static_cast<float>(x); }

// The sums of each of the g classes of a mixture over its generation, from
// 0, in floats. One sweep over the values feeds every class's two
// accumulators; each still adds its terms in value order, as one loop per
// class would, and so to the bits of em::add_class. Each float addition
// waits for the one before it: interleaving the 2g chains keeps the whole
// analysis about an eighth faster than a loop per class.
template <std::size_t R>
void class_sums(int n, int g, const float (&w)[R][kS], const float* s, ClassSum* c) {
  float sum[R] = {}, count[R] = {};
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < g; ++k) {
      add_to(sum[k], static_cast<double>(w[k][j]) * s[j]);
      add_to(count[k], w[k][j]);
    }
  for (int k = 0; k < g; ++k) c[k] = {sum[k], count[k]};
}

// A segregating generation's variance from the squared deviations of its
// classes, divided by the sample size (not by the sum of the weights).
template <std::size_t R>
float mixture_variance(int n, int g, const float (&w)[R][kS], const float* s, const float* em) {
  double Q = 0;
  add_wssq(Q, n, g, w, s, em);
  return f(Q / n);
}

// ---------------------------------------------------------------------------
// What the five models share: P1, F1, P2 as N(m1, v), N(m2, v), N(m3, v),
// each segregating generation's classes sharing its own variance, and the
// posteriors of B1 (w4), B2 (w5) and F2 (w6).

class MajorGene : public em::Fit {
 public:
  MajorGene(const char* label, int c) : label_(label), c_(c) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    variance("v", v);
    variance("v4", v4);
    variance("v5", v5);
    variance("v6", v6);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "Model " + label_ + ":\n"; }

 protected:
  // m1, m2, m3 the sample means; v the pooled start variance.
  void start_parents() {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = six::pooled_start_variance();
  }
  Parents parents() const { return {G.mp1, G.mf1, G.mp2, G.np1, G.nf1, G.np2, v}; }

  std::string label_;
  int c_;  // AIC constant
  float m1 = 0, m2 = 0, m3 = 0, v = 0, v4 = 0, v5 = 0, v6 = 0;
  float w4[2][kS], w5[2][kS], w6[3][kS];
  em::Mixture<2, kS> mix_b1, mix_b2;
  em::Mixture<3, kS> mix_f2;
};

// ---------------------------------------------------------------------------
// D, D-1 and D-2: B1 {m41, m42} and B2 {m51, m52} in halves, F2 {m61, m62,
// m63} in 1/4, 1/2, 1/4.

class ThreeMixtures : public MajorGene {
 public:
  ThreeMixtures(const char* label, int c) : MajorGene(label, c) {
    estimate("m41", m41);
    estimate("m42", m42);
    estimate("m51", m51);
    estimate("m52", m52);
    estimate("m61", m61);
    estimate("m62", m62);
    estimate("m63", m63);
  }

  // Every class on a parental or F1 mean; each mixture's variance twice the
  // pooled start variance.
  void start() override {
    start_parents();
    m41 = m61 = m1;
    m42 = m51 = m62 = m2;
    m52 = m63 = m3;
    v4 = v5 = v6 = f(v * 2.0);
    G.epb1[0] = G.epb1[1] = 0.5f;
    G.epb2[0] = G.epb2[1] = 0.5f;
    G.epf2[0] = 0.25f, G.epf2[1] = 0.5f, G.epf2[2] = 0.25f;
    refresh_means();
    refresh_variances();
  }

  double logL() override {
    return six::parents_logL(m1, m2, m3, v) +
           mix_b1.logL2(G.nb1, 2, G.epb1, G.emb1, G.evb1, G.sb1) +
           mix_b2.logL2(G.nb2, 2, G.epb2, G.emb2, G.evb2, G.sb2) +
           mix_f2.logL2(G.nf2, 3, G.epf2, G.emf2, G.evf2, G.sf2);
  }

  void pass() override {
    mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, G.evb1, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, G.evb2, G.sb2, w5, "B2");
    mix_f2.Estep(G.nf2, 3, G.epf2, G.emf2, G.evf2, G.sf2, w6, "F2");
    ClassSum b1[2], b2[2], f2[3];
    class_sums(G.nb1, 2, w4, G.sb1, b1);
    class_sums(G.nb2, 2, w5, G.sb2, b2);
    class_sums(G.nf2, 3, w6, G.sf2, f2);
    const ThreeMixtureData d = {parents(), v4, v5, v6, b1[0], b1[1], b2[0], b2[1], f2[0], f2[1], f2[2]};
    float m[10];
    means(d, m);
    m1 = m[0], m2 = m[1], m3 = m[2];
    m41 = m[3], m42 = m[4], m51 = m[5], m52 = m[6], m61 = m[7], m62 = m[8], m63 = m[9];
    refresh_means();
    if (estimates_parents()) v = six::parents_variance(m1, m2, m3);
    v4 = mixture_variance(G.nb1, 2, w4, G.sb1, G.emb1);
    v5 = mixture_variance(G.nb2, 2, w5, G.sb2, G.emb2);
    v6 = mixture_variance(G.nf2, 3, w6, G.sf2, G.emf2);
    refresh_variances();
  }

  // The same lines in the trace and after it.
  void print_params(bool) override {
    con().printf(" m1=%6.2f  m2=%6.2f  m3=%6.2f m41=%6.2f m42=%6.2f m51=%6.2f m52=%6.2f\n", m1, m2,
                 m3, m41, m42, m51, m52);
    con().printf("m61=%6.2f m62=%6.2f m63=%6.2f  v4=%6.2f  v5=%6.2f  v6=%6.2f   v=%6.2f\n", m61,
                 m62, m63, v4, v5, v6, v);
  }
  // zel.txt has single blanks and m3 with four decimals.
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("m1=%6.2f m2=%6.2f m3=%6.4f m41=%6.2f m42=%6.2f m51=%6.2f m52=%6.2f\n", m1, m2, m3,
              m41, m42, m51, m52);
    in.printf("m61=%6.2f m62=%6.2f m63=%6.2f v4=%6.2f v5=%6.2f v6=%6.2f v=%6.2f\n", m61, m62, m63,
              v4, v5, v6, v);
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    test_mixture(2, G.nb1, G.epb1, G.emb1, G.evb1, G.sb1);
    test_mixture(2, G.nb2, G.epb2, G.emb2, G.evb2, G.sb2);
    test_mixture(3, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

 protected:
  // The new means (m1, m2, m3, m41, m42, m51, m52, m61, m62, m63).
  virtual void means(const ThreeMixtureData& d, float (&m)[10]) = 0;
  // Whether m1, m2, m3 and v are estimated (D holds them).
  virtual bool estimates_parents() const { return true; }

  void refresh_means() {
    G.emb1[0] = m41, G.emb1[1] = m42;
    G.emb2[0] = m51, G.emb2[1] = m52;
    G.emf2[0] = m61, G.emf2[1] = m62, G.emf2[2] = m63;
  }
  void refresh_variances() {
    G.evb1[0] = G.evb1[1] = v4;
    G.evb2[0] = G.evb2[1] = v5;
    G.evf2[0] = G.evf2[1] = G.evf2[2] = v6;
  }

  float m41 = 0, m42 = 0, m51 = 0, m52 = 0, m61 = 0, m62 = 0, m63 = 0;
};

// Every class of B1, B2 and F2 must keep some weight.
void check_classes(const ThreeMixtureData& d) {
  check_weight(d.c41.n, "m41");
  check_weight(d.c42.n, "m42");
  check_weight(d.c51.n, "m51");
  check_weight(d.c52.n, "m52");
  check_weight(d.c61.n, "m61");
  check_weight(d.c62.n, "m62");
  check_weight(d.c63.n, "m63");
}

// D: every class mean its own weighted average. m1, m2, m3 stay the sample
// means and v the pooled start variance (divisor n - 1) for the whole fit,
// in the log-likelihood, the lines and the Tests, so its max_logL is not
// the maximum over v. Its AIC constant is D-1's, 18, although it has more
// free means than D-1.
class D : public ThreeMixtures {
 public:
  D() : ThreeMixtures("D", 18) {}

 protected:
  void means(const ThreeMixtureData& d, float (&m)[10]) override {
    check_classes(d);
    const ClassSum* c[7] = {&d.c41, &d.c42, &d.c51, &d.c52, &d.c61, &d.c62, &d.c63};
    m[0] = m1, m[1] = m2, m[2] = m3;
    for (int k = 0; k < 7; ++k) m[3 + k] = f(static_cast<double>(c[k]->s) / c[k]->n);
  }
  bool estimates_parents() const override { return false; }
};

// D-1's and D-2's system. Rows over the means (m1, m2, m3, m41, m42, m51,
// m52, m61, m62, m63), each row times the means = 0:
//   0: ( 1,  1,  0, -1, -1,  0,  0,  0,  0,  0)   m41 + m42 = m1 + m2
//   1: ( 0,  1,  1,  0,  0, -1, -1,  0,  0,  0)   m51 + m52 = m2 + m3
//   2: ( 0,  0,  0,  1, -1,  0,  0, -1,  1,  0)   m42 - m41 = m62 - m61
//   3: ( 0,  0,  0,  0,  0,  1, -1,  0, -1,  1)   m52 - m51 = m63 - m62
//   4: ( 0,  0,  0,  0,  1,  1,  0,  0, -2,  0)   2 m62 = m42 + m51
//   5: ( 1,  0, -1, -2,  0,  2,  0,  0,  0,  0)   m1 - m3 = 2 (m41 - m51), D-2
// The weights: v for m1, m2, m3 (counts np1, nf1, np2), v4 for B1's
// classes, v5 for B2's, v6 for F2's (counts their class weights).
// I[k][l] = sum a_k a_l w / N, both triangles; b[k] = sum a_k ybar, the
// rows at the data means (mp1, mf1, mp2, s/n of each class).
void fill_three_mixtures(const ThreeMixtureData& d, int K, float (&b)[6]) {
  auto& I = G.I;
  const double v = d.p.v, v4 = d.v4, v5 = d.v5, v6 = d.v6;
  const int np1 = d.p.np1, nf1 = d.p.nf1, np2 = d.p.np2;
  const double mp1 = d.p.mp1, mf1 = d.p.mf1, mp2 = d.p.mp2;
  const float s41 = d.c41.s, n41 = d.c41.n, s42 = d.c42.s, n42 = d.c42.n, s51 = d.c51.s,
              n51 = d.c51.n, s52 = d.c52.s, n52 = d.c52.n, s61 = d.c61.s, n61 = d.c61.n,
              s62 = d.c62.s, n62 = d.c62.n, s63 = d.c63.s, n63 = d.c63.n;
  auto put = [&I](int k, int l, double value) { I[k][l] = I[l][k] = f(value); };
  put(0, 0, v / np1 + v / nf1 + v4 / n41 + v4 / n42);
  put(0, 1, v / nf1);
  put(0, 2, -v4 / n41 + v4 / n42);
  put(0, 3, 0);
  put(0, 4, -v4 / n42);
  put(1, 1, v / nf1 + v / np2 + v5 / n51 + v5 / n52);
  put(1, 2, 0);
  put(1, 3, -v5 / n51 + v5 / n52);
  put(1, 4, -v5 / n51);
  put(2, 2, v4 / n41 + v4 / n42 + v6 / n61 + v6 / n62);
  put(2, 3, -v6 / n62);
  put(2, 4, -v4 / n42 - 2.0 * v6 / n62);
  put(3, 3, v5 / n51 + v5 / n52 + v6 / n62 + v6 / n63);
  put(3, 4, v5 / n51 + 2.0 * v6 / n62);
  put(4, 4, v4 / n42 + v5 / n51 + 4.0 * v6 / n62);
  b[0] = f(mp1 + mf1 - s41 / static_cast<double>(n41) - s42 / static_cast<double>(n42));
  b[1] = f(mf1 + mp2 - s51 / static_cast<double>(n51) - s52 / static_cast<double>(n52));
  b[2] = f(s41 / static_cast<double>(n41) - s42 / static_cast<double>(n42) -
           s61 / static_cast<double>(n61) + s62 / static_cast<double>(n62));
  b[3] = f(s51 / static_cast<double>(n51) - s52 / static_cast<double>(n52) -
           s62 / static_cast<double>(n62) + s63 / static_cast<double>(n63));
  b[4] = f(s42 / static_cast<double>(n42) + s51 / static_cast<double>(n51) -
           2.0 * s62 / n62);
  if (K == 6) {
    put(0, 5, v / np1 + 2.0 * v4 / n41);
    put(1, 5, -v / np2 - 2.0 * v5 / n51);
    put(2, 5, -2.0 * v4 / n41);
    put(3, 5, 2.0 * v5 / n51);
    put(4, 5, 2.0 * v5 / n51);
    put(5, 5, v / np1 + v / np2 + 4.0 * v4 / n41 + 4.0 * v5 / n51);
    b[5] = f(mp1 - mp2 - 2.0 * s41 / n41 + 2.0 * s51 / n51);
  }
}

// The means from the multipliers, in the data-mean form: a parent's mean
// is its sample mean less its correction, a class mean ((sum of the
// multipliers) w + s) / n.
void three_mixture_means(const ThreeMixtureData& d, const float (&L)[6], bool d2,
                         float (&m)[10]) {
  const double v = d.p.v, v4 = d.v4, v5 = d.v5, v6 = d.v6;
  const double L0 = L[0], L1 = L[1], L2 = L[2], L3 = L[3], L4 = L[4], L5 = d2 ? L[5] : 0;
  if (d2) {
    m[0] = f(d.p.mp1 - (L0 + L5) * v / d.p.np1);
    m[2] = f(d.p.mp2 - (L1 - L5) * v / d.p.np2);
    m[3] = f(((L0 - L2 + 2.0 * L5) * v4 + d.c41.s) / d.c41.n);
    m[5] = f(((L1 - L3 - L4 - 2.0 * L5) * v5 + d.c51.s) / d.c51.n);
  } else {
    m[0] = f(d.p.mp1 - L0 * v / d.p.np1);
    m[2] = f(d.p.mp2 - L1 * v / d.p.np2);
    m[3] = f(((L0 - L2) * v4 + d.c41.s) / d.c41.n);
    m[5] = f(((L1 - L3 - L4) * v5 + d.c51.s) / d.c51.n);
  }
  m[1] = f(d.p.mf1 - (L0 + L1) * v / d.p.nf1);
  m[4] = f(((L0 + L2 - L4) * v4 + d.c42.s) / d.c42.n);
  m[6] = f(((L1 + L3) * v5 + d.c52.s) / d.c52.n);
  m[7] = f((L2 * v6 + d.c61.s) / d.c61.n);
  m[9] = f((d.c63.s - L3 * v6) / d.c63.n);
  m[8] = f((d.c62.s - (L2 - L3 - 2.0 * L4) * v6) / d.c62.n);
}

void solve_three_mixtures(const ThreeMixtureData& d, int K, float (&m)[10]) {
  check_classes(d);
  float b[6] = {}, Lamda[6] = {};
  fill_three_mixtures(d, K, b);
  six::Solve(K, b, Lamda);  // Inver_matrix(5) or (6)
  three_mixture_means(d, Lamda, K == 6, m);
}

// D-1: the ten means under rows 0 to 4.
class D1 : public ThreeMixtures {
 public:
  D1() : ThreeMixtures("D-1", 18) {}

 protected:
  void means(const ThreeMixtureData& d, float (&m)[10]) override { solve_three_mixtures(d, 5, m); }
};

// D-2: rows 0 to 5. Its start (D's) meets row 5 only when mf1 is the
// parents' midpoint; the first M-step puts the means on it.
class D2 : public ThreeMixtures {
 public:
  D2() : ThreeMixtures("D-2", 16) {}

 protected:
  void means(const ThreeMixtureData& d, float (&m)[10]) override { solve_three_mixtures(d, 6, m); }
};

// ---------------------------------------------------------------------------
// D-3: B1 one normal N(m4, v4); B2 {m51, m52} in halves; F2 {m61 3/4,
// m62 1/4}. Printed as m41=m42, m61=m62 and m63.

// D-3's system. Rows over (m1, m2, m3, m4, m51, m52, m61, m62):
//   0: ( 1,  1,  0, -2,  0,  0,  0,  0)   2 m4 = m1 + m2
//   1: ( 0,  1,  1,  0, -1, -1,  0,  0)   m51 + m52 = m2 + m3
//   2: ( 0,  0,  0,  0,  1, -1, -1,  1)   m52 - m51 = m62 - m61
//   3: ( 0,  0,  0,  1,  1,  0, -2,  0)   2 m61 = m4 + m51
// Weights v (m1, m2, m3), v4 (m4, count nb1), v5 (B2's classes), v6 (F2's).
void solve_d3_impl(const OneBackcrossData& d, float (&m)[8]) {
  check_weight(d.c1.n, "m51");
  check_weight(d.c2.n, "m52");
  check_weight(d.c61.n, "m61");
  check_weight(d.c62.n, "m62");
  auto& I = G.I;
  const double v = d.p.v, v4 = d.v4, v5 = d.v5, v6 = d.v6;
  const int np1 = d.p.np1, nf1 = d.p.nf1, np2 = d.p.np2, nb1 = d.nb;
  const double mp1 = d.p.mp1, mf1 = d.p.mf1, mp2 = d.p.mp2, mb1 = d.mb;
  const float s51 = d.c1.s, n51 = d.c1.n, s52 = d.c2.s, n52 = d.c2.n, s61 = d.c61.s,
              n61 = d.c61.n, s62 = d.c62.s, n62 = d.c62.n;
  auto put = [&I](int k, int l, double value) { I[k][l] = I[l][k] = f(value); };
  float b[4];
  put(0, 0, v / np1 + v / nf1 + 4.0 * v4 / nb1);
  put(0, 1, v / nf1);
  put(0, 2, 0);
  put(0, 3, -2.0 * v4 / nb1);
  put(1, 1, v / nf1 + v / np2 + v5 / n51 + v5 / n52);
  put(1, 2, -v5 / n51 + v5 / n52);
  put(1, 3, -v5 / n51);
  put(2, 2, v5 / n51 + v5 / n52 + v6 / n61 + v6 / n62);
  put(2, 3, v5 / n51 + 2.0 * v6 / n61);
  put(3, 3, v4 / nb1 + v5 / n51 + 4.0 * v6 / n61);
  b[0] = f(mp1 + mf1 - 2.0 * mb1);
  b[1] = f(mf1 + mp2 - s51 / static_cast<double>(n51) - s52 / static_cast<double>(n52));
  b[2] = f(s51 / static_cast<double>(n51) - s52 / static_cast<double>(n52) -
           s61 / static_cast<double>(n61) + s62 / static_cast<double>(n62));
  b[3] = f(s51 / static_cast<double>(n51) + mb1 - 2.0 * s61 / n61);
  float Lamda[4];
  six::Solve(4, b, Lamda);  // Inver_matrix(4)
  const double L0 = Lamda[0], L1 = Lamda[1], L2 = Lamda[2], L3 = Lamda[3];
  m[0] = f(mp1 - L0 * v / np1);
  m[1] = f(mf1 - (L0 + L1) * v / nf1);
  m[2] = f(mp2 - L1 * v / np2);
  // B1's mean is its sample mean plus the correction.
  m[3] = f((2.0 * L0 - L3) * v4 / nb1 + mb1);
  m[4] = f(((L1 - L2 - L3) * v5 + s51) / n51);
  m[5] = f(((L1 + L2) * v5 + s52) / n52);
  m[6] = f(((2.0 * L3 + L2) * v6 + s61) / n61);
  m[7] = f((s62 - L2 * v6) / n62);
}

// D-4's system. Rows over (m1, m2, m3, m41, m42, m5, m61, m62):
//   0: ( 1,  1,  0, -1, -1,  0,  0,  0)   m41 + m42 = m1 + m2
//   1: ( 0,  1,  1,  0,  0, -2,  0,  0)   2 m5 = m2 + m3
//   2: ( 0,  0,  0,  1, -1,  0, -1,  1)   m42 - m41 = m62 - m61
//   3: ( 0,  0,  0,  0,  1,  1,  0, -2)   2 m62 = m42 + m5
// Weights v (m1, m2, m3), v4 (B1's classes), v5 (m5, count nb2), v6 (F2's).
void solve_d4_impl(const OneBackcrossData& d, float (&m)[8]) {
  check_weight(d.c1.n, "m41");
  check_weight(d.c2.n, "m42");
  check_weight(d.c61.n, "m61");
  check_weight(d.c62.n, "m62");
  auto& I = G.I;
  const double v = d.p.v, v4 = d.v4, v5 = d.v5, v6 = d.v6;
  const int np1 = d.p.np1, nf1 = d.p.nf1, np2 = d.p.np2, nb2 = d.nb;
  const double mp1 = d.p.mp1, mf1 = d.p.mf1, mp2 = d.p.mp2, mb2 = d.mb;
  const float s41 = d.c1.s, n41 = d.c1.n, s42 = d.c2.s, n42 = d.c2.n, s61 = d.c61.s,
              n61 = d.c61.n, s62 = d.c62.s, n62 = d.c62.n;
  auto put = [&I](int k, int l, double value) { I[k][l] = I[l][k] = f(value); };
  float b[4];
  put(0, 0, v / np1 + v / nf1 + v4 / n41 + v4 / n42);
  put(0, 1, v / nf1);
  put(0, 2, -v4 / n41 + v4 / n42);
  put(0, 3, -v4 / n42);
  put(1, 1, v / nf1 + v / np2 + 4.0 * v5 / nb2);
  put(1, 2, 0);
  put(1, 3, -2.0 * v5 / nb2);
  put(2, 2, v4 / n41 + v4 / n42 + v6 / n61 + v6 / n62);
  put(2, 3, -v4 / n42 - 2.0 * v6 / n62);
  put(3, 3, v4 / n42 + v5 / nb2 + 4.0 * v6 / n62);
  b[0] = f(mp1 + mf1 - s41 / static_cast<double>(n41) - s42 / static_cast<double>(n42));
  b[1] = f(mf1 + mp2 - 2.0 * mb2);
  b[2] = f(s41 / static_cast<double>(n41) - s42 / static_cast<double>(n42) -
           s61 / static_cast<double>(n61) + s62 / static_cast<double>(n62));
  b[3] = f(s42 / static_cast<double>(n42) + mb2 - 2.0 * s62 / n62);
  float Lamda[4];
  six::Solve(4, b, Lamda);  // Inver_matrix(4)
  const double L0 = Lamda[0], L1 = Lamda[1], L2 = Lamda[2], L3 = Lamda[3];
  m[0] = f(mp1 - L0 * v / np1);
  m[1] = f(mf1 - (L0 + L1) * v / nf1);
  m[2] = f(mp2 - L1 * v / np2);
  m[3] = f(((L0 - L2) * v4 + s41) / n41);
  m[4] = f(((L0 + L2 - L3) * v4 + s42) / n42);
  // B2's mean is its sample mean plus the correction.
  m[5] = f((2.0 * L1 - L3) * v5 / nb2 + mb2);
  m[6] = f((L2 * v6 + s61) / n61);
  m[7] = f((s62 - (L2 - 2.0 * L3) * v6) / n62);
}

class D3 : public MajorGene {
 public:
  D3() : MajorGene("D-3", 16) {
    estimate("m4", m4);
    estimate("m51", m51);
    estimate("m52", m52);
    estimate("m61", m61);
    estimate("m62", m62);
  }

  // On all four relations; B1's variance its sample variance.
  void start() override {
    start_parents();
    m4 = f((static_cast<double>(m1) + m2) / 2.0);
    m51 = m2;
    m61 = f((static_cast<double>(m2) + m4) / 2.0);
    m52 = m3;
    m62 = f(static_cast<double>(m52) + m61 - m51);
    v4 = G.vb1;
    v5 = f(v * 2.0);
    v6 = f(v * 2.0);
    G.epb2[0] = G.epb2[1] = 0.5f;
    G.epf2[0] = 0.75f, G.epf2[1] = 0.25f;
    refresh_means();
    refresh_variances();
  }

  double logL() override {
    return six::parents_logL(m1, m2, m3, v) + logL1(G.nb1, m4, v4, G.sb1) +
           mix_b2.logL2(G.nb2, 2, G.epb2, G.emb2, G.evb2, G.sb2) +
           mix_f2.logL2(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

  void pass() override {
    mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, G.evb2, G.sb2, w5, "B2");
    mix_f2.Estep(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2, w6, "F2");
    ClassSum b2[2], f2[2];
    class_sums(G.nb2, 2, w5, G.sb2, b2);
    class_sums(G.nf2, 2, w6, G.sf2, f2);
    const OneBackcrossData d = {parents(), v4, v5, v6, G.mb1, G.nb1, b2[0], b2[1], f2[0], f2[1]};
    float m[8];
    solve_d3_impl(d, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m4 = m[3], m51 = m[4], m52 = m[5], m61 = m[6], m62 = m[7];
    refresh_means();
    v = six::parents_variance(m1, m2, m3);
    v4 = em::variance_about(G.nb1, G.sb1, m4);
    v5 = mixture_variance(G.nb2, 2, w5, G.sb2, G.emb2);
    v6 = mixture_variance(G.nf2, 2, w6, G.sf2, G.emf2);
    refresh_variances();
  }

  // The same lines on the console and in zel.txt.
  void print_params(bool) override { con() << lines(); }
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("%s", lines().c_str());
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    test_normal(G.nb1, m4, v4, G.sb1);
    test_mixture(2, G.nb2, G.epb2, G.emb2, G.evb2, G.sb2);
    test_mixture(2, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

 private:
  std::string lines() const {
    return formatted(" m1=%6.2f  m2=%6.2f  m3=%6.2f m41=m42=%6.2f m51=%6.2f m52=%6.2f\n", m1, m2,
                     m3, m4, m51, m52) +
           formatted("m61=m62=%6.2f m63=%6.2f  v4=%6.2f  v5=%6.2f  v6=%6.2f   v=%6.2f\n", m61,
                     m62, v4, v5, v6, v);
  }
  void refresh_means() {
    G.emb2[0] = m51, G.emb2[1] = m52;
    G.emf2[0] = m61, G.emf2[1] = m62;
  }
  void refresh_variances() {
    G.evb2[0] = G.evb2[1] = v5;
    G.evf2[0] = G.evf2[1] = v6;
  }

  float m4 = 0, m51 = 0, m52 = 0, m61 = 0, m62 = 0;
};

// D-4: B1 {m41, m42} in halves; B2 one normal N(m5, v5); F2 {m61 1/4,
// m62 3/4}. Printed as m51=m52, m61 and m62=m63.
class D4 : public MajorGene {
 public:
  D4() : MajorGene("D-4", 16) {
    estimate("m41", m41);
    estimate("m42", m42);
    estimate("m5", m5);
    estimate("m61", m61);
    estimate("m62", m62);
  }

  // B2's variance its sample variance. m61 takes the midpoint that the
  // mirror of D-3 would give m62, so the start meets 2 m62 = m42 + m5 only
  // when mf1 = mp1; the first M-step puts the means on it.
  void start() override {
    start_parents();
    m5 = f((static_cast<double>(m2) + m3) / 2.0);
    m42 = m2;
    m61 = f((static_cast<double>(m2) + m5) / 2.0);
    m41 = m1;
    m62 = f(static_cast<double>(m42) + m61 - m41);
    v5 = G.vb2;
    v4 = f(v * 2.0);
    v6 = f(v * 2.0);
    G.epb1[0] = G.epb1[1] = 0.5f;
    G.epf2[0] = 0.25f, G.epf2[1] = 0.75f;
    refresh_means();
    refresh_variances();
  }

  // B2's term comes before B1's.
  double logL() override {
    return six::parents_logL(m1, m2, m3, v) + logL1(G.nb2, m5, v5, G.sb2) +
           mix_b1.logL2(G.nb1, 2, G.epb1, G.emb1, G.evb1, G.sb1) +
           mix_f2.logL2(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

  void pass() override {
    mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, G.evb1, G.sb1, w4, "B1");
    mix_f2.Estep(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2, w6, "F2");
    ClassSum b1[2], f2[2];
    class_sums(G.nb1, 2, w4, G.sb1, b1);
    class_sums(G.nf2, 2, w6, G.sf2, f2);
    const OneBackcrossData d = {parents(), v4, v5, v6, G.mb2, G.nb2, b1[0], b1[1], f2[0], f2[1]};
    float m[8];
    solve_d4_impl(d, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m41 = m[3], m42 = m[4], m5 = m[5], m61 = m[6], m62 = m[7];
    refresh_means();
    v = six::parents_variance(m1, m2, m3);
    v4 = mixture_variance(G.nb1, 2, w4, G.sb1, G.emb1);
    v5 = em::variance_about(G.nb2, G.sb2, m5);
    v6 = mixture_variance(G.nf2, 2, w6, G.sf2, G.emf2);
    refresh_variances();
  }

  void print_params(bool) override { con() << lines(); }
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("%s", lines().c_str());
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    test_mixture(2, G.nb1, G.epb1, G.emb1, G.evb1, G.sb1);
    test_normal(G.nb2, m5, v5, G.sb2);
    test_mixture(2, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

 private:
  std::string lines() const {
    return formatted(" m1=%6.2f  m2=%6.2f  m3=%6.2f m41=%6.2f m42=%6.2f m51=m52=%6.2f\n", m1, m2,
                     m3, m41, m42, m5) +
           formatted("m61=%6.2f m62=m63=%6.2f  v4=%6.2f  v5=%6.2f  v6=%6.2f   v=%6.2f\n", m61,
                     m62, v4, v5, v6, v);
  }
  void refresh_means() {
    G.emb1[0] = m41, G.emb1[1] = m42;
    G.emf2[0] = m61, G.emf2[1] = m62;
  }
  void refresh_variances() {
    G.evb1[0] = G.evb1[1] = v4;
    G.evf2[0] = G.evf2[1] = v6;
  }

  float m41 = 0, m42 = 0, m5 = 0, m61 = 0, m62 = 0;
};

}  // namespace

void EMd(float error) { em::fit<D>(error); }
void EMd_1(float error) { em::fit<D1>(error); }
void EMd_2(float error) { em::fit<D2>(error); }
void EMd_3(float error) { em::fit<D3>(error); }
void EMd_4(float error) { em::fit<D4>(error); }

void EM(float error) {
  EMd(error);
  EMd_1(error);
  EMd_2(error);
  EMd_3(error);
  EMd_4(error);
}

void solve_d1(const ThreeMixtureData& d, float (&m)[10]) { solve_three_mixtures(d, 5, m); }
void solve_d2(const ThreeMixtureData& d, float (&m)[10]) { solve_three_mixtures(d, 6, m); }
void solve_d3(const OneBackcrossData& d, float (&m)[8]) { solve_d3_impl(d, m); }
void solve_d4(const OneBackcrossData& d, float (&m)[8]) { solve_d4_impl(d, m); }

}  // namespace zel::zelf2d
