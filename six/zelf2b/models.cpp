#include "models.h"

#include <string>

#include "console.h"
#include "design.h"
#include "estep.h"
#include "skeleton.h"

namespace zel::zelf2b {

using em::add_class;
using em::add_ssq;
using em::add_wssq;
using em::check_weight;
using six::G;
using six::test_normal;

namespace {

constexpr int kC = six::kSegregatingCapacity;

float to_float(double x) { return static_cast<float>(x); }

// The fixed part of a pure generation: count times sample mean.
float fixed_sum(int n, float mean) { return to_float(static_cast<double>(n) * mean); }

// What every model shares: one variance v for every normal and every class,
// P1, F1 and P2 as single normals, the posteriors of B1 (w4), B2 (w5) and
// F2 (w6), the mixtures with their component sets, the variance update and
// the Test lines.
// g4, g5, g6 are the class counts of B1, B2 and F2; g4 = 0 when B1 is a
// single normal.
class TwoGene : public em::Fit {
 public:
  TwoGene(const char* label, int c, int g4, int g5, int g6)
      : label_(label), c_(c), g4(g4), g5(g5), g6(g6) {
    variance("v", v);
  }
  std::string label() const override { return label_; }
  // No leading line end: the block follows the last Test line directly.
  std::string header() const override { return "Model " + label_ + ":\n"; }

 protected:
  // Adds the mixtures' terms to L, the sum of the single normals' terms,
  // one after the other in the order B1, B2, F2.
  double mixtures_logL(double L) {
    if (g4 > 0) L += mix_b1.logL2(G.nb1, g4, G.epb1, G.emb1, G.evb1, G.sb1);
    L += mix_b2.logL2(G.nb2, g5, G.epb2, G.emb2, G.evb2, G.sb2);
    L += mix_f2.logL2(G.nf2, g6, G.epf2, G.emf2, G.evf2, G.sf2);
    return L;
  }
  void Estep() {
    if (g4 > 0) mix_b1.Estep(G.nb1, g4, G.epb1, G.emb1, G.evb1, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, g5, G.epb2, G.emb2, G.evb2, G.sb2, w5, "B2");
    mix_f2.Estep(G.nf2, g6, G.epf2, G.emf2, G.evf2, G.sf2, w6, "F2");
  }
  // Adds one class's posterior-weighted values of B1, B2 or F2.
  void add_b1(float& S, float& N, int row) const { add_class(S, N, G.nb1, w4[row], G.sb1); }
  void add_b2(float& S, float& N, int row) const { add_class(S, N, G.nb2, w5[row], G.sb2); }
  void add_f2(float& S, float& N, int row) const { add_class(S, N, G.nf2, w6[row], G.sf2); }

  // v from Q, the squared deviations of the single normals, plus the
  // posterior-weighted squares of the mixtures about the refreshed
  // component means; then every variance entry in use is v.
  void update_variance(double Q) {
    if (g4 > 0) add_wssq(Q, G.nb1, g4, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, g5, w5, G.sb2, G.emb2);
    add_wssq(Q, G.nf2, g6, w6, G.sf2, G.emf2);
    v = to_float(Q / six::total_count());
    set_variances();
  }
  void set_variances() {
    for (int i = 0; i < g4; ++i) G.evb1[i] = v;
    for (int i = 0; i < g5; ++i) G.evb2[i] = v;
    for (int i = 0; i < g6; ++i) G.evf2[i] = v;
  }

  void test_mixtures() {
    if (g4 > 0) six::test_mixture(g4, G.nb1, G.epb1, G.emb1, G.evb1, G.sb1);
    six::test_mixture(g5, G.nb2, G.epb2, G.emb2, G.evb2, G.sb2);
    six::test_mixture(g6, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

  std::string label_;
  const int c_;  // AIC constant
  const int g4, g5, g6;
  float v = 0;
  float w4[4][kC];
  float w5[4][kC];
  float w6[9][kC];
  em::Mixture<six::kBackcrossClasses, kC> mix_b1, mix_b2;
  em::Mixture<six::kF2Classes, kC> mix_f2;
};

// ---------------------------------------------------------------------------
// Nine F2 classes (B-1-1, B-1-2, B-1-3). P1 = N(m1), F1 = N(m2), P2 = N(m3);
// B1 = m1, m2, m41, m42 and B2 = m2, m3, m51, m52 at 1/4 each; F2 = m1, m2,
// m3, m41, m42, m51, m52, m61, m62 at 1/16, 1/4, 1/16, 1/8 (four), 1/16, 1/16.

class NineClass : public TwoGene {
 public:
  NineClass(const char* label, int c) : TwoGene(label, c, 4, 4, 9) {
    static const char* const names[9] = {"m1", "m2", "m3", "m41", "m42", "m51", "m52", "m61", "m62"};
    for (int g = 0; g < 9; ++g) estimate(names[g], m[g]);
  }

  // The same start in all three models, off the constraints of B-1-2 and
  // B-1-3: their first M-step moves the means onto them.
  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    m41 = m1;
    m42 = m2;
    m51 = m2;
    m52 = m3;
    m61 = to_float((m1 * 2.0 + m3) / 3.0);
    m62 = to_float((m3 * 2.0 + m1) / 3.0);
    v = six::pooled_start_variance();
    for (int i = 0; i < 4; ++i) G.epb1[i] = G.epb2[i] = 0.25f;
    const float p6[9] = {0.0625f, 0.25f, 0.0625f, 0.125f, 0.125f, 0.125f, 0.125f, 0.0625f, 0.0625f};
    for (int i = 0; i < 9; ++i) G.epf2[i] = p6[i];
    refresh_means();
    set_variances();
  }

  double logL() override { return mixtures_logL(six::parents_logL(m1, m2, m3, v)); }

  // The same two lines on the console and in zel.txt.
  void print_params(bool) override { con() << lines(); }

  void pass() override {
    Estep();
    // Class sums, B1 rows of w4, B2 rows of w5, F2 rows of w6:
    //   m1   np1 mp1, np1   B1 0        F2 0
    //   m2   nf1 mf1, nf1   B1 1  B2 0  F2 1
    //   m3   np2 mp2, np2         B2 1  F2 2
    //   m41  0, 0           B1 2        F2 3
    //   m42  0, 0           B1 3        F2 4
    //   m51  0, 0                 B2 2  F2 5
    //   m52  0, 0                 B2 3  F2 6
    //   m61  0, 0                       F2 7
    //   m62  0, 0                       F2 8
    float s[9] = {fixed_sum(G.np1, G.mp1), fixed_sum(G.nf1, G.mf1), fixed_sum(G.np2, G.mp2)};
    float n[9] = {static_cast<float>(G.np1), static_cast<float>(G.nf1), static_cast<float>(G.np2)};
    add_b1(s[0], n[0], 0), add_f2(s[0], n[0], 0);
    add_b1(s[1], n[1], 1), add_b2(s[1], n[1], 0), add_f2(s[1], n[1], 1);
    add_b2(s[2], n[2], 1), add_f2(s[2], n[2], 2);
    add_b1(s[3], n[3], 2), add_f2(s[3], n[3], 3);
    add_b1(s[4], n[4], 3), add_f2(s[4], n[4], 4);
    add_b2(s[5], n[5], 2), add_f2(s[5], n[5], 5);
    add_b2(s[6], n[6], 3), add_f2(s[6], n[6], 6);
    add_f2(s[7], n[7], 7);
    add_f2(s[8], n[8], 8);
    check_weight(n[3], "m41");
    check_weight(n[4], "m42");
    check_weight(n[5], "m51");
    check_weight(n[6], "m52");
    check_weight(n[7], "m61");
    check_weight(n[8], "m62");

    new_means(s, n);
    refresh_means();
    update_variance(six::parent_squares(m1, m2, m3));
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("%s", lines().c_str());
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    test_mixtures();
  }

 protected:
  // The model's M-step: m from the class sums, in the order m1 … m62.
  virtual void new_means(const float (&s)[9], const float (&n)[9]) = 0;

  std::string lines() const {
    return formatted("m1=%4.2f m2=%4.2f m3=%4.2f m41=%4.2f m42=%4.2f\n", m1, m2, m3, m41, m42) +
           formatted("m51=%4.2f m52=%4.2f m61=%4.2f m62=%4.2f v=%4.2f\n", m51, m52, m61, m62, v);
  }

  void refresh_means() {
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m41, G.emb1[3] = m42;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51, G.emb2[3] = m52;
    for (int g = 0; g < 9; ++g) G.emf2[g] = m[g];
  }

  float m[9] = {};
  float &m1 = m[0], &m2 = m[1], &m3 = m[2], &m41 = m[3], &m42 = m[4], &m51 = m[5], &m52 = m[6],
        &m61 = m[7], &m62 = m[8];
};

// B-1-1: every mean its class average.
class B1_1 : public NineClass {
 public:
  B1_1() : NineClass("B-1-1", 20) {}

 protected:
  void new_means(const float (&s)[9], const float (&n)[9]) override {
    for (int g = 0; g < 9; ++g) m[g] = to_float(static_cast<double>(s[g]) / n[g]);
  }
};

// B-1-2's system. Rows over (m1, m2, m3, m41, m42, m51, m52, m61, m62),
// each row times the means = 0:
//   0: m1 + m3 - m61 - m62                       (m61 + m62 = m1 + m3)
//   1: m1 - m3 - 2 m41 + 2 m52 + m61 - m62
//   2: m1 - m3 - 2 m42 + 2 m51 - m61 + m62
//   3: m1 + 2 m2 + m3 - m41 - m42 - m51 - m52    (m41 + m42 + m51 + m52 = m1 + 2 m2 + m3)
// I[k][l] = sum_g a_kg a_lg v/n_g, b[k] = sum_g a_kg s_g/n_g, both triangles
// stored, each entry a float; m_g = (s_g - v sum_k a_kg Lamda[k]) / n_g.
void Means_b_1_2_impl(const float (&s)[9], const float (&n)[9], float vf, float (&m)[9]) {
  const double v = vf;
  const double s1 = s[0], s2 = s[1], s3 = s[2], s41 = s[3], s42 = s[4], s51 = s[5], s52 = s[6],
               s61 = s[7], s62 = s[8];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n41 = n[3], n42 = n[4], n51 = n[5], n52 = n[6],
               n61 = n[7], n62 = n[8];
  auto& I = G.I;
  float b[4];
  I[0][0] = to_float(v / n1 + v / n3 + v / n61 + v / n62);
  I[0][1] = to_float(v / n1 - v / n3 - v / n61 + v / n62);
  I[0][2] = to_float(v / n1 - v / n3 + v / n61 - v / n62);
  I[0][3] = to_float(v / n1 + v / n3);
  b[0] = to_float(s1 / n1 + s3 / n3 - s61 / n61 - s62 / n62);

  I[1][0] = to_float(v / n1 - v / n3 - v / n61 + v / n62);
  I[1][1] = to_float(v / n1 + v / n3 + 4 * v / n41 + 4 * v / n52 + v / n61 + v / n62);
  I[1][2] = to_float(v / n1 + v / n3 - v / n61 - v / n62);
  I[1][3] = to_float(v / n1 - v / n3 + 2 * v / n41 - 2 * v / n52);
  b[1] = to_float(s1 / n1 - s3 / n3 - 2 * s41 / n41 + 2 * s52 / n52 + s61 / n61 - s62 / n62);

  I[2][0] = to_float(v / n1 - v / n3 + v / n61 - v / n62);
  I[2][1] = to_float(v / n1 + v / n3 - v / n61 - v / n62);
  I[2][2] = to_float(v / n1 + v / n3 + 4 * v / n42 + 4 * v / n51 + v / n61 + v / n62);
  I[2][3] = to_float(v / n1 - v / n3 + 2 * v / n42 - 2 * v / n51);
  b[2] = to_float(s1 / n1 - s3 / n3 - 2 * s42 / n42 + 2 * s51 / n51 - s61 / n61 + s62 / n62);

  I[3][0] = to_float(v / n1 + v / n3);
  I[3][1] = to_float(v / n1 - v / n3 + 2 * v / n41 - 2 * v / n52);
  I[3][2] = to_float(v / n1 - v / n3 + 2 * v / n42 - 2 * v / n51);
  I[3][3] = to_float(v / n1 + 4 * v / n2 + v / n3 + v / n41 + v / n42 + v / n51 + v / n52);
  b[3] = to_float(s1 / n1 + 2 * s2 / n2 + s3 / n3 - s41 / n41 - s42 / n42 - s51 / n51 - s52 / n52);

  float Lamda[4];
  six::Solve(4, b, Lamda);  // Inver_matrix(4)
  const double L[4] = {Lamda[0], Lamda[1], Lamda[2], Lamda[3]};
  m[0] = to_float((s1 - (L[0] + L[1] + L[2] + L[3]) * v) / n1);
  m[1] = to_float((s2 - 2 * L[3] * v) / n2);
  m[2] = to_float((s3 - (L[0] - L[1] - L[2] + L[3]) * v) / n3);
  m[3] = to_float((s41 + (2 * L[1] + L[3]) * v) / n41);
  m[4] = to_float((s42 + (2 * L[2] + L[3]) * v) / n42);
  m[5] = to_float((s51 - (2 * L[2] - L[3]) * v) / n51);
  m[6] = to_float((s52 - (2 * L[1] - L[3]) * v) / n52);
  m[7] = to_float((s61 + (L[0] - L[1] + L[2]) * v) / n61);
  m[8] = to_float((s62 + (L[0] + L[1] - L[2]) * v) / n62);
}

class B1_2 : public NineClass {
 public:
  B1_2() : NineClass("B-1-2", 12) {}

 protected:
  void new_means(const float (&s)[9], const float (&n)[9]) override { Means_b_1_2_impl(s, n, v, m); }
};

// B-1-3's system: rows 0 to 2 of B-1-2, then over the same means
//   3: 2 m2 - m41 - m52                          (m41 + m52 = 2 m2)
//   4: m41 - m42 - m51 + m52                     (m41 + m52 = m42 + m51)
//   5: m1 + m3 - m42 - m51                       (m42 + m51 = m1 + m3)
// I, b and the means by the rule of B-1-2; every entry of the 6 x 6 block
// is written, the zeros too.
void Means_b_1_3_impl(const float (&s)[9], const float (&n)[9], float vf, float (&m)[9]) {
  const double v = vf;
  const double s1 = s[0], s2 = s[1], s3 = s[2], s41 = s[3], s42 = s[4], s51 = s[5], s52 = s[6],
               s61 = s[7], s62 = s[8];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n41 = n[3], n42 = n[4], n51 = n[5], n52 = n[6],
               n61 = n[7], n62 = n[8];
  auto& I = G.I;
  float b[6];
  I[0][0] = to_float(v / n1 + v / n3 + v / n61 + v / n62);
  I[0][1] = to_float(v / n1 - v / n3 - v / n61 + v / n62);
  I[0][2] = to_float(v / n1 - v / n3 + v / n61 - v / n62);
  I[0][3] = 0;
  I[0][4] = 0;
  I[0][5] = to_float(v / n1 + v / n3);
  b[0] = to_float(s1 / n1 + s3 / n3 - s61 / n61 - s62 / n62);

  I[1][0] = to_float(v / n1 - v / n3 - v / n61 + v / n62);
  I[1][1] = to_float(v / n1 + v / n3 + 4 * v / n41 + 4 * v / n52 + v / n61 + v / n62);
  I[1][2] = to_float(v / n1 + v / n3 - v / n61 - v / n62);
  I[1][3] = to_float(2 * v / n41 - 2 * v / n52);
  I[1][4] = to_float(-2 * v / n41 + 2 * v / n52);
  I[1][5] = to_float(v / n1 - v / n3);
  b[1] = to_float(s1 / n1 - s3 / n3 - 2 * s41 / n41 + 2 * s52 / n52 + s61 / n61 - s62 / n62);

  I[2][0] = to_float(v / n1 - v / n3 + v / n61 - v / n62);
  I[2][1] = to_float(v / n1 + v / n3 - v / n61 - v / n62);
  I[2][2] = to_float(v / n1 + v / n3 + 4 * v / n42 + 4 * v / n51 + v / n61 + v / n62);
  I[2][3] = 0;
  I[2][4] = to_float(2 * v / n42 - 2 * v / n51);
  I[2][5] = to_float(v / n1 - v / n3 + 2 * v / n42 - 2 * v / n51);
  b[2] = to_float(s1 / n1 - s3 / n3 - 2 * s42 / n42 + 2 * s51 / n51 - s61 / n61 + s62 / n62);

  I[3][0] = 0;
  I[3][1] = to_float(2 * v / n41 - 2 * v / n52);
  I[3][2] = 0;
  I[3][3] = to_float(4 * v / n2 + v / n41 + v / n52);
  I[3][4] = to_float(-v / n41 - v / n52);
  I[3][5] = 0;
  b[3] = to_float(2 * s2 / n2 - s41 / n41 - s52 / n52);

  I[4][0] = 0;
  I[4][1] = to_float(-2 * v / n41 + 2 * v / n52);
  I[4][2] = to_float(2 * v / n42 - 2 * v / n51);
  I[4][3] = to_float(-v / n41 - v / n52);
  I[4][4] = to_float(v / n41 + v / n42 + v / n51 + v / n52);
  I[4][5] = to_float(v / n42 + v / n51);
  b[4] = to_float(s41 / n41 - s42 / n42 - s51 / n51 + s52 / n52);

  I[5][0] = to_float(v / n1 + v / n3);
  I[5][1] = to_float(v / n1 - v / n3);
  I[5][2] = to_float(v / n1 - v / n3 + 2 * v / n42 - 2 * v / n51);
  I[5][3] = 0;
  I[5][4] = to_float(v / n42 + v / n51);
  I[5][5] = to_float(v / n1 + v / n3 + v / n42 + v / n51);
  b[5] = to_float(s1 / n1 + s3 / n3 - s42 / n42 - s51 / n51);

  float Lamda[6];
  six::Solve(6, b, Lamda);  // Inver_matrix(6)
  const double L[6] = {Lamda[0], Lamda[1], Lamda[2], Lamda[3], Lamda[4], Lamda[5]};
  m[0] = to_float((s1 - (L[0] + L[1] + L[2] + L[5]) * v) / n1);
  m[1] = to_float((s2 - 2 * L[3] * v) / n2);
  m[2] = to_float((s3 - (L[0] - L[1] - L[2] + L[5]) * v) / n3);
  m[3] = to_float((s41 + (2 * L[1] + L[3] - L[4]) * v) / n41);
  m[4] = to_float((s42 + (2 * L[2] + L[4] + L[5]) * v) / n42);
  m[5] = to_float((s51 - (2 * L[2] - L[4] - L[5]) * v) / n51);
  m[6] = to_float((s52 - (2 * L[1] - L[3] + L[4]) * v) / n52);
  m[7] = to_float((s61 + (L[0] - L[1] + L[2]) * v) / n61);
  m[8] = to_float((s62 + (L[0] + L[1] - L[2]) * v) / n62);
}

class B1_3 : public NineClass {
 public:
  B1_3() : NineClass("B-1-3", 8) {}

 protected:
  void new_means(const float (&s)[9], const float (&n)[9]) override { Means_b_1_3_impl(s, n, v, m); }
};

// ---------------------------------------------------------------------------
// B-1-4: P1 = N(m1), F1 = N(m2), P2 = N(m3); B1 = m1, m2, m41 and
// B2 = m2, m3, m51 at 1/4, 1/4, 1/2; F2 = m1, m2, m3, m41, m51 at 1/16, 3/8,
// 1/16, 1/4, 1/4 (m41 = m42, m51 = m52, m61 = m62 = m2).

// B-1-4's system. Rows over (m1, m2, m3, m41, m51), each row times the
// means = 0, weights 1:
//   0: m1 - 2 m2 + m3                            (m1 + m3 = 2 m2)
//   1: 2 m2 - m41 - m51                          (m41 + m51 = 2 m2)
//   2: m1 - 3 m2 + 2 m51                         (m1 + 2 m51 = 3 m2)
// I[k][l] = sum_g a_kg a_lg / n_g, b[k] = sum_g a_kg s_g/n_g, both triangles
// stored; m_g = (s_g - sum_k a_kg Lamda[k]) / n_g.
void Means_b_1_4_impl(const float (&s)[5], const float (&n)[5], float (&m)[5]) {
  const double s1 = s[0], s2 = s[1], s3 = s[2], s4 = s[3], s5 = s[4];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n4 = n[3], n5 = n[4];
  auto& I = G.I;
  float b[3];
  I[0][0] = to_float(1 / n1 + 4 / n2 + 1 / n3);
  I[0][1] = to_float(-4 / n2);
  I[0][2] = to_float(1 / n1 + 6 / n2);
  b[0] = to_float(s1 / n1 - 2 * s2 / n2 + s3 / n3);

  I[1][0] = to_float(-4 / n2);
  I[1][1] = to_float(4 / n2 + 1 / n4 + 1 / n5);
  I[1][2] = to_float(-6 / n2 - 2 / n5);
  b[1] = to_float(2 * s2 / n2 - s4 / n4 - s5 / n5);

  I[2][0] = to_float(1 / n1 + 6 / n2);
  I[2][1] = to_float(-6 / n2 - 2 / n5);
  I[2][2] = to_float(1 / n1 + 9 / n2 + 4 / n5);
  b[2] = to_float(s1 / n1 - 3 * s2 / n2 + 2 * s5 / n5);

  float Lamda[3];
  six::Solve(3, b, Lamda);  // Inver_matrix(3)
  const double L[3] = {Lamda[0], Lamda[1], Lamda[2]};
  m[0] = to_float((s1 - L[0] - L[2]) / n1);
  m[1] = to_float((s2 + 2 * L[0] - 2 * L[1] + 3 * L[2]) / n2);
  m[2] = to_float((s3 - L[0]) / n3);
  m[3] = to_float((s4 + L[1]) / n4);
  m[4] = to_float((s5 + L[1] - 2 * L[2]) / n5);
}

class B1_4 : public TwoGene {
 public:
  B1_4() : TwoGene("B-1-4", 6, 3, 3, 5) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    estimate("m41", m41);
    estimate("m51", m51);
  }

  // On the three constraints.
  void start() override {
    m1 = G.mp1;
    m3 = G.mp2;
    m2 = to_float((m1 + static_cast<double>(m3)) / 2.0);
    m51 = to_float((m2 * 3.0 - m1) / 2.0);
    m41 = to_float(m2 * 2.0 - m51);
    v = six::pooled_start_variance();
    G.epb1[0] = G.epb2[0] = 0.25f;
    G.epb1[1] = G.epb2[1] = 0.25f;
    G.epb1[2] = G.epb2[2] = 0.5f;
    const float p6[5] = {0.0625f, 0.375f, 0.0625f, 0.25f, 0.25f};
    for (int i = 0; i < 5; ++i) G.epf2[i] = p6[i];
    refresh_means();
    set_variances();
  }

  double logL() override { return mixtures_logL(six::parents_logL(m1, m2, m3, v)); }

  // One line on the console; zel.txt gets the pooled classes' names.
  void print_params(bool) override {
    con().printf("m1=%4.2f m2=%4.2f m3=%4.2f m41=%4.2f m51=%4.2f v=%4.2f\n", m1, m2, m3, m41, m51, v);
  }

  void pass() override {
    Estep();
    // Class sums:
    //   m1   np1 mp1, np1   B1 0        F2 0
    //   m2   nf1 mf1, nf1   B1 1  B2 0  F2 1
    //   m3   np2 mp2, np2         B2 1  F2 2
    //   m41  0, 0           B1 2        F2 3
    //   m51  0, 0                 B2 2  F2 4
    float s[5] = {fixed_sum(G.np1, G.mp1), fixed_sum(G.nf1, G.mf1), fixed_sum(G.np2, G.mp2)};
    float n[5] = {static_cast<float>(G.np1), static_cast<float>(G.nf1), static_cast<float>(G.np2)};
    add_b1(s[0], n[0], 0), add_f2(s[0], n[0], 0);
    add_b1(s[1], n[1], 1), add_b2(s[1], n[1], 0), add_f2(s[1], n[1], 1);
    add_b2(s[2], n[2], 1), add_f2(s[2], n[2], 2);
    add_b1(s[3], n[3], 2), add_f2(s[3], n[3], 3);
    add_b2(s[4], n[4], 2), add_f2(s[4], n[4], 4);
    check_weight(n[3], "m41");
    check_weight(n[4], "m51");

    float m[5];
    Means_b_1_4_impl(s, n, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m41 = m[3], m51 = m[4];
    refresh_means();
    update_variance(six::parent_squares(m1, m2, m3));
  }

  // m2 stands a second time for the pooled F2-only classes.
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("m1=%4.2f m2=%4.2f m3=%4.2f m41=m42=%4.2f\n", m1, m2, m3, m41);
    in.printf("m51=m52=%4.2f m61=m62=m2=%4.2f v=%4.2f\n", m51, m2, v);
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    test_mixtures();
  }

 private:
  void refresh_means() {
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m41;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51;
    G.emf2[0] = m1, G.emf2[1] = m2, G.emf2[2] = m3, G.emf2[3] = m41, G.emf2[4] = m51;
  }

  float m1 = 0, m2 = 0, m3 = 0, m41 = 0, m51 = 0;
};

// ---------------------------------------------------------------------------
// P1, F1 and B1 share the mean m1 (m1 = m2 = m41 = m42), each a single
// normal; P2 = N(m3); B2 and F2 are mixtures (B-1-5, B-1-6).

class PooledB1 : public TwoGene {
 public:
  PooledB1(const char* label, int c, int g) : TwoGene(label, c, 0, g, g) {
    estimate("m1", m1);
    estimate("m3", m3);
  }

  double logL() override {
    return mixtures_logL(six::parents_logL(m1, m1, m3, v) + logL1(G.nb1, m1, v, G.sb1));
  }

  void tests() override {
    six::test_parents(m1, m1, m3, v);
    test_normal(G.nb1, m1, v, G.sb1);
    test_mixtures();
  }

 protected:
  // The plain average of the three sample means, and the pooled start
  // variance with B1 added.
  void start_common() {
    m1 = to_float((static_cast<double>(G.mp1) + G.mf1 + G.mb1) / 3.0);
    m3 = G.mp2;
    v = to_float((static_cast<double>(G.np1) * G.vp1 + static_cast<double>(G.nf1) * G.vf1 +
                  static_cast<double>(G.np2) * G.vp2 + static_cast<double>(G.nb1) * G.vb1) /
                 (G.np1 + G.nf1 + G.np2 + G.nb1 - 1));
  }
  // The fixed parts of m1 (P1, F1 and B1) and m3 (P2).
  void fixed_parts(float& s1, float& n1, float& s3, float& n3) const {
    s1 = to_float(static_cast<double>(G.np1) * G.mp1 + static_cast<double>(G.nf1) * G.mf1 +
                  static_cast<double>(G.nb1) * G.mb1);
    n1 = static_cast<float>(G.np1 + G.nf1 + G.nb1);
    s3 = fixed_sum(G.np2, G.mp2);
    n3 = static_cast<float>(G.np2);
  }
  // v: P1, F1 about m1, P2 about m3, B1 about m1, then B2 and F2.
  void variance_pooled() {
    double Q = six::parent_squares(m1, m1, m3);
    add_ssq(Q, G.nb1, G.sb1, m1);
    update_variance(Q);
  }

  float m1 = 0, m3 = 0;
};

// B-1-5: B2 = m1, m51, m52, m3 at 1/4 each; F2 the same classes at 9/16,
// 3/16, 3/16, 1/16. One constraint, m1 - m51 - m52 + m3 = 0, weight 1:
// Lamda = b / I with b the constraint at the class averages.
void Means_b_1_5_impl(const float (&s)[4], const float (&n)[4], float (&m)[4]) {
  const double s1 = s[0], s3 = s[1], s51 = s[2], s52 = s[3];
  const double n1 = n[0], n3 = n[1], n51 = n[2], n52 = n[3];
  const float Lamda = to_float((s1 / n1 - s51 / n51 - s52 / n52 + s3 / n3) /
                               (1 / n1 + 1 / n51 + 1 / n52 + 1 / n3));
  m[0] = to_float((s1 - Lamda) / n1);
  m[1] = to_float((s3 - Lamda) / n3);
  m[2] = to_float((s51 + Lamda) / n51);
  m[3] = to_float((s52 + Lamda) / n52);
}

class B1_5 : public PooledB1 {
 public:
  B1_5() : PooledB1("B-1-5", 8, 4) {
    estimate("m51", m51);
    estimate("m52", m52);
  }

  // On the constraint: m51 + m52 = m1 + m3.
  void start() override {
    start_common();
    m51 = to_float((m3 * 2.0 + m1) / 3.0);
    m52 = to_float((m1 * 2.0 + m3) / 3.0);
    for (int i = 0; i < 4; ++i) G.epb2[i] = 0.25f;
    const float p6[4] = {0.5625f, 0.1875f, 0.1875f, 0.0625f};
    for (int i = 0; i < 4; ++i) G.epf2[i] = p6[i];
    refresh_means();
    set_variances();
  }

  // The same two lines on the console and in zel.txt.
  void print_params(bool) override { con() << lines(); }

  void pass() override {
    Estep();
    // Class sums (order m1 m3 m51 m52):
    //   m1   np1 mp1 + nf1 mf1 + nb1 mb1, np1 + nf1 + nb1   B2 0  F2 0
    //   m3   np2 mp2, np2                                    B2 3  F2 3
    //   m51  0, 0                                            B2 1  F2 1
    //   m52  0, 0                                            B2 2  F2 2
    float s[4] = {}, n[4] = {};
    fixed_parts(s[0], n[0], s[1], n[1]);
    add_b2(s[0], n[0], 0), add_f2(s[0], n[0], 0);
    add_b2(s[1], n[1], 3), add_f2(s[1], n[1], 3);
    add_b2(s[2], n[2], 1), add_f2(s[2], n[2], 1);
    add_b2(s[3], n[3], 2), add_f2(s[3], n[3], 2);
    check_weight(n[2], "m51");
    check_weight(n[3], "m52");

    float m[4];
    Means_b_1_5_impl(s, n, m);
    m1 = m[0], m3 = m[1], m51 = m[2], m52 = m[3];
    refresh_means();
    variance_pooled();
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("%s", lines().c_str());
  }

 private:
  std::string lines() const {
    return formatted("m1=m2=m41=m42=%4.2f m51=m62=%4.2f\n", m1, m51) +
           formatted("m52=m61=%4.2f m3=%4.2f v=%4.2f\n", m52, m3, v);
  }
  void refresh_means() {
    G.emb2[0] = G.emf2[0] = m1;
    G.emb2[1] = G.emf2[1] = m51;
    G.emb2[2] = G.emf2[2] = m52;
    G.emb2[3] = G.emf2[3] = m3;
  }

  float m51 = 0, m52 = 0;
};

// B-1-6: B2 = m1, m51, m3 at 1/4, 1/2, 1/4; F2 the same classes at 9/16,
// 3/8, 1/16. One constraint, m1 - 2 m51 + m3 = 0, weight 1, in closed form.
void Means_b_1_6_impl(const float (&s)[3], const float (&n)[3], float (&m)[3]) {
  const double s1 = s[0], s3 = s[1], s5 = s[2];
  const double n1 = n[0], n3 = n[1], n5 = n[2];
  const float Lamda = to_float((s1 / n1 - 2 * s5 / n5 + s3 / n3) / (1 / n1 + 4 / n5 + 1 / n3));
  m[0] = to_float((s1 - Lamda) / n1);
  m[1] = to_float((s3 - Lamda) / n3);
  m[2] = to_float((s5 + 2.0 * Lamda) / n5);
}

class B1_6 : public PooledB1 {
 public:
  B1_6() : PooledB1("B-1-6", 6, 3) { estimate("m51", m51); }

  // m51 starts on the constraint, midway between m1 and m3, as B-1-4 and
  // B-1-5 start on theirs.
  void start() override {
    start_common();
    m51 = to_float((static_cast<double>(m1) + m3) / 2.0);
    G.epb2[0] = 0.25f, G.epb2[1] = 0.5f, G.epb2[2] = 0.25f;
    G.epf2[0] = 0.5625f, G.epf2[1] = 0.375f, G.epf2[2] = 0.0625f;
    refresh_means();
    set_variances();
  }

  // The same line on the console and in zel.txt.
  void print_params(bool) override { con() << line(); }

  void pass() override {
    Estep();
    // Class sums (order m1 m3 m51): m1 as in B-1-5 with B2 0, F2 0;
    // m3 from np2 mp2, np2 with B2 2, F2 2; m51 from 0 with B2 1, F2 1.
    float s[3] = {}, n[3] = {};
    fixed_parts(s[0], n[0], s[1], n[1]);
    add_b2(s[0], n[0], 0), add_f2(s[0], n[0], 0);
    add_b2(s[1], n[1], 2), add_f2(s[1], n[1], 2);
    add_b2(s[2], n[2], 1), add_f2(s[2], n[2], 1);
    check_weight(n[2], "m51");

    float m[3];
    Means_b_1_6_impl(s, n, m);
    m1 = m[0], m3 = m[1], m51 = m[2];
    refresh_means();
    variance_pooled();
  }

  // One parameter line: the block has three lines.
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("%s", line().c_str());
  }

 private:
  std::string line() const {
    return formatted("m1=m2=m41=m42=%4.2f m51=m52=m61=m62=%4.2f m3=%4.2f v=%4.2f\n", m1, m51, m3, v);
  }
  void refresh_means() {
    G.emb2[0] = G.emf2[0] = m1;
    G.emb2[1] = G.emf2[1] = m51;
    G.emb2[2] = G.emf2[2] = m3;
  }

  float m51 = 0;
};

}  // namespace

void Means_b_1_2(const float (&s)[9], const float (&n)[9], float v, float (&m)[9]) {
  Means_b_1_2_impl(s, n, v, m);
}
void Means_b_1_3(const float (&s)[9], const float (&n)[9], float v, float (&m)[9]) {
  Means_b_1_3_impl(s, n, v, m);
}
void Means_b_1_4(const float (&s)[5], const float (&n)[5], float (&m)[5]) { Means_b_1_4_impl(s, n, m); }
void Means_b_1_5(const float (&s)[4], const float (&n)[4], float (&m)[4]) { Means_b_1_5_impl(s, n, m); }
void Means_b_1_6(const float (&s)[3], const float (&n)[3], float (&m)[3]) { Means_b_1_6_impl(s, n, m); }

void EMb_1_1(float error) { em::fit<B1_1>(error); }
void EMb_1_2(float error) { em::fit<B1_2>(error); }
void EMb_1_3(float error) { em::fit<B1_3>(error); }
void EMb_1_4(float error) { em::fit<B1_4>(error); }
void EMb_1_5(float error) { em::fit<B1_5>(error); }
void EMb_1_6(float error) { em::fit<B1_6>(error); }

void EM(float error) {
  EMb_1_1(error);
  EMb_1_2(error);
  EMb_1_3(error);
  EMb_1_4(error);
  EMb_1_5(error);
  EMb_1_6(error);
}

}  // namespace zel::zelf2b
