#include "models.h"

#include <string>

#include "console.h"
#include "design.h"
#include "estep.h"
#include "skeleton.h"

namespace zel::zelf3d {

using em::check_weight;
using f23::G;

namespace {

constexpr int kF = f23::kFamilyCapacity;

float F(double x) { return static_cast<float>(x); }

// What the five models share: P1, F1 and P2 normal about m1, m2, m3 with
// variance v; F2 a mixture of its genotype classes with variance v4 (three
// classes 1:2:1, or two when a model pools two); F3 the 1:2:1 mixture of
// m51, m52, m53 with variances v51, v52, v53 = v51, where v52 adds the
// segregation variance over n.
class Polygenic : public em::Fit {
 public:
  Polygenic(const char* label, int c, int g) : label_(label), c_(c), g(g) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    estimate("m41", m41);
    estimate("m42", m42);
    estimate("m43", m43);
    estimate("m51", m51);
    estimate("m52", m52);
    estimate("m53", m53);
    variance("v", v);
    variance("v4", v4);
    variance("v51", v51);
    variance("v52", v52);
    variance("v53", v53);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "\nModel " + label_ + ":\n"; }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           mix_f2.logL2(G.nf2, g, G.epf2, G.emf2, G.evf2, G.sf2) +
           mix_f3.logL2(G.nf3, 3, G.epf3, G.emf3, G.evf3, G.sf3);
  }

  void print_params(bool) override { con() << lines(); }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("%s", lines().c_str());
  }

  void tests() override {
    f23::test_normal(G.np1, m1, v, G.sp1);
    f23::test_normal(G.nf1, m2, v, G.sf1);
    f23::test_normal(G.np2, m3, v, G.sp2);
    f23::test_mixture(g, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
    f23::test_mixture(3, G.nf3, G.epf3, G.emf3, G.evf3, G.sf3);
  }

  // One pass: E-step of F2, then F3; class sums; the model's means; the
  // component means; v (not in D), v4, v51 = v53, v52; the variances.
  void pass() override {
    mix_f2.Estep(G.nf2, g, G.epf2, G.emf2, G.evf2, G.sf2, w4, "F2");
    mix_f3.Estep(G.nf3, 3, G.epf3, G.emf3, G.evf3, G.sf3, w5, "F3");
    System s = {v, v4, v51, v52, v53, G.np1, G.nf1, G.np2, G.mp1, G.mf1, G.mp2, {}, {}, {}, {}};
    // The class sums, from the zeros s starts with.
    for (int k = 0; k < g; ++k) em::add_class(s.s4[k], s.n4[k], G.nf2, w4[k], G.sf2);
    for (int k = 0; k < 3; ++k) em::add_class(s.s5[k], s.n5[k], G.nf3, w5[k], G.sf3);
    // The pooled models' F2 classes are m41 and m43.
    const char* const f2_names[2][3] = {{"m41", "m43", ""}, {"m41", "m42", "m43"}};
    for (int k = 0; k < g; ++k) check_weight(s.n4[k], f2_names[g - 2][k]);
    check_weight(s.n5[0], "m51");
    check_weight(s.n5[1], "m52");
    check_weight(s.n5[2], "m53");

    const Means m = means(s);
    m1 = m.m1, m2 = m.m2, m3 = m.m3;
    m41 = m.m41, m42 = m.m42, m43 = m.m43;
    m51 = m.m51, m52 = m.m52, m53 = m.m53;
    means_into_sets();

    if (estimates_v()) {
      double Q = 0;
      em::add_ssq(Q, G.np1, G.sp1, m1);
      em::add_ssq(Q, G.nf1, G.sf1, m2);
      em::add_ssq(Q, G.np2, G.sp2, m3);
      v = F(Q / (G.np1 + G.nf1 + G.np2));
    }
    double Q4 = 0;
    em::add_wssq(Q4, G.nf2, g, w4, G.sf2, G.emf2);
    v4 = F(Q4 / G.nf2);
    // The homozygous families alone, over their summed weight.
    double Q5 = 0;
    for (int j = 0; j < G.nf3; ++j) {
      const double x = G.sf3[j];
      const double d1 = x - m51, d3 = x - m53;
      Q5 += w5[0][j] * d1 * d1;
      Q5 += w5[2][j] * d3 * d3;
    }
    v53 = F(Q5 / (static_cast<double>(s.n5[0]) + s.n5[2]));
    v51 = v53;
    v52 = F(v51 + segregation(false));
    variances_into_sets();
  }

 protected:
  // The start of every model: the sample means, the pooled start variance,
  // v4 = 1.5 v, v51 = v53 = v4/n; the class means are the model's.
  void common_start() {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = f23::pooled_start_variance();
    v4 = F(1.5 * v);
    v53 = F(static_cast<double>(v4) / G.n);
    v51 = v53;
  }
  // After the start class means: v52, the fixed proportions, the sets.
  void finish_start() {
    v52 = F(v51 + segregation(true));
    if (g == 3) {
      G.epf2[0] = 0.25f, G.epf2[1] = 0.5f, G.epf2[2] = 0.25f;
    }
    G.epf3[0] = 0.25f, G.epf3[1] = 0.5f, G.epf3[2] = 0.25f;
    means_into_sets();
    variances_into_sets();
  }

  // Vs/n as the model forms it; `start` for the start values.
  virtual double segregation(bool start) const = 0;
  // The M-step's means from the class sums.
  virtual Means means(const System& s) const = 0;
  // D keeps v at its start value.
  virtual bool estimates_v() const { return true; }

  // The two lines of the trace and the block, the same texts in both, whole
  // however wide large values make them.
  std::string lines() const {
    return formatted("m1=%6.2f m2=%6.2f m3=%6.2f m41=%6.2f m42=%6.2f m43=%6.2f\n", m1, m2, m3, m41,
                     m42, m43) +
           formatted("m51=%6.2f m52=%6.2f m53=%6.2f v=%6.2f v4=%6.2f v51=v53=%6.2f v52=%6.2f\n",
                     m51, m52, m53, v, v4, v51, v52);
  }

  // The start class means of D and D-1.
  void d_start_class_means() {
    m41 = m1, m42 = m2, m43 = m3;
    m51 = m1;
    m52 = F(0.25 * m1 + 0.5 * m2 + 0.25 * m3);
    m53 = m3;
  }

  // Vs = (m41 - m43)^2/8 + (m41 - 2 m42 + m43)^2/16, over n.
  double full_segregation() const {
    const double d = static_cast<double>(m41) - m43;
    const double h = static_cast<double>(m41) - 2.0 * m42 + m43;
    return (d * d / 8 + h * h / 16) / G.n;
  }

  float m1 = 0, m2 = 0, m3 = 0, m41 = 0, m42 = 0, m43 = 0, m51 = 0, m52 = 0, m53 = 0;
  float v = 0, v4 = 0, v51 = 0, v52 = 0, v53 = 0;

 private:
  void means_into_sets() {
    if (g == 3) {
      G.emf2[0] = m41, G.emf2[1] = m42, G.emf2[2] = m43;
    } else {
      G.emf2[0] = m41, G.emf2[1] = m43;
    }
    G.emf3[0] = m51, G.emf3[1] = m52, G.emf3[2] = m53;
  }
  // evf2 gets three entries even where F2 has two classes.
  void variances_into_sets() {
    G.evf2[0] = G.evf2[1] = G.evf2[2] = v4;
    G.evf3[0] = v51, G.evf3[1] = v52, G.evf3[2] = v53;
  }

  std::string label_;
  const int c_;

 protected:
  const int g;
  float w4[3][kF];
  float w5[3][kF];
  em::Mixture<3, kF> mix_f2, mix_f3;
};

// ---------------------------------------------------------------------------
// D: every class mean its own weighted average; m1, m2, m3 and v stay at the
// sample means and the pooled start variance. Its AIC constant counts all
// twelve means and variances, the four it keeps too, and its max_logL is
// taken at that start variance, which is not the maximum over v.

class D : public Polygenic {
 public:
  D() : Polygenic("D", 24, 3) {}
  void start() override {
    common_start();
    d_start_class_means();
    finish_start();
  }

 private:
  double segregation(bool) const override { return full_segregation(); }
  bool estimates_v() const override { return false; }
  Means means(const System& s) const override {
    Means m = {m1, m2, m3, 0, 0, 0, 0, 0, 0};
    m.m41 = F(static_cast<double>(s.s4[0]) / s.n4[0]);
    m.m42 = F(static_cast<double>(s.s4[1]) / s.n4[1]);
    m.m43 = F(static_cast<double>(s.s4[2]) / s.n4[2]);
    m.m51 = F(static_cast<double>(s.s5[0]) / s.n5[0]);
    m.m52 = F(static_cast<double>(s.s5[1]) / s.n5[1]);
    m.m53 = F(static_cast<double>(s.s5[2]) / s.n5[2]);
    return m;
  }
};

// The inputs of a constrained M-step in double, under the names the
// systems below are written in, so that each entry reads as its formula.
struct Terms {
  explicit Terms(const System& s)
      : v(s.v), v4(s.v4), v51(s.v51), v52(s.v52), v53(s.v53),
        np1(s.np1), nf1(s.nf1), np2(s.np2), mp1(s.mp1), mf1(s.mf1), mp2(s.mp2),
        s4{s.s4[0], s.s4[1], s.s4[2]}, n4{s.n4[0], s.n4[1], s.n4[2]},
        s5{s.s5[0], s.s5[1], s.s5[2]}, n5{s.n5[0], s.n5[1], s.n5[2]} {}
  Means d1() const;
  Means d2() const;
  Means d3() const;
  Means d4() const;

  const double v, v4, v51, v52, v53;
  const double np1, nf1, np2, mp1, mf1, mp2;
  const double s4[3], n4[3], s5[3], n5[3];
};

// Lamda = Inver_I b over rows and columns 0..K-1, in doubles for the updates.
template <int K>
void multipliers(const float (&b)[K], double (&Lamda)[K]) {
  float L[5];
  f23::Solve(K, b, L);
  for (int k = 0; k < K; ++k) Lamda[k] = L[k];
}

// D-1's system. Rows over (m1, m2, m3, m41, m42, m43, m51, m52, m53), each
// row times the means = 0:
//   0: ( 1, 2, 1, -1, -2, -1, 0,  0,  0)   m1 + 2 m2 + m3 = m41 + 2 m42 + m43
//   1: ( 0, 1, 0, -2, -1,  0, 2,  0,  0)   2 m51 = 2 m41 + m42 - m2
//   2: ( 1, 0, 1,  0,  2,  0, 0, -4,  0)   4 m52 = m1 + m3 + 2 m42
//   3: ( 2, 3, 2, -2, -3,  0, 0,  0, -2)   2 m53 = 2 m1 + 3 m2 + 2 m3 - 2 m41 - 3 m42
// I[k][l] = sum c_k c_l w/N, b[k] = sum c_k S/N (the sample means for m1,
// m2, m3), each mean S/N - w sum_k c_k Lamda_k / N, the parents' means
// written from their sample means.
Means Terms::d1() const {
  auto& I = G.I;
  float b[4];
  I[0][0] = F(v/np1 + 4*v/nf1 + v/np2 + v4/n4[0] + 4*v4/n4[1] + v4/n4[2]);
  I[0][1] = F(2*v/nf1 + 2*v4/n4[0] + 2*v4/n4[1]);
  I[0][2] = F(v/np1 + v/np2 - 4*v4/n4[1]);
  I[0][3] = F(2*v/np1 + 6*v/nf1 + 2*v/np2 + 2*v4/n4[0] + 6*v4/n4[1]);
  b[0] = F(mp1 + 2*mf1 + mp2 - s4[0]/n4[0] - 2*s4[1]/n4[1] - s4[2]/n4[2]);
  I[1][0] = I[0][1];
  I[1][1] = F(v/nf1 + 4*v4/n4[0] + v4/n4[1] + 4*v51/n5[0]);
  I[1][2] = F(-2*v4/n4[1]);
  I[1][3] = F(3*v/nf1 + 4*v4/n4[0] + 3*v4/n4[1]);
  b[1] = F(mf1 - 2*s4[0]/n4[0] - s4[1]/n4[1] + 2*s5[0]/n5[0]);
  I[2][0] = I[0][2];
  I[2][1] = I[1][2];
  I[2][2] = F(v/np1 + v/np2 + 4*v4/n4[1] + 16*v52/n5[1]);
  I[2][3] = F(2*v/np1 + 2*v/np2 - 6*v4/n4[1]);
  b[2] = F(mp1 + mp2 + 2*s4[1]/n4[1] - 4*s5[1]/n5[1]);
  I[3][0] = I[0][3];
  I[3][1] = I[1][3];
  I[3][2] = I[2][3];
  I[3][3] = F(4*v/np1 + 9*v/nf1 + 4*v/np2 + 4*v4/n4[0] + 9*v4/n4[1] + 4*v53/n5[2]);
  b[3] = F(2*mp1 + 3*mf1 + 2*mp2 - 2*s4[0]/n4[0] - 3*s4[1]/n4[1] - 2*s5[2]/n5[2]);
  double Lamda[4];
  multipliers<4>(b, Lamda);  // Inver_matrix(4)
  Means m;
  m.m1 = F(mp1 - (Lamda[0] + Lamda[2] + 2*Lamda[3])*v/np1);
  m.m2 = F(mf1 - (2*Lamda[0] + Lamda[1] + 3*Lamda[3])*v/nf1);
  m.m3 = F(mp2 - (Lamda[0] + Lamda[2] + 2*Lamda[3])*v/np2);
  m.m41 = F((s4[0] + Lamda[0]*v4 + 2*Lamda[1]*v4 + 2*Lamda[3]*v4)/n4[0]);
  m.m42 = F((s4[1] + 2*Lamda[0]*v4 + Lamda[1]*v4 - 2*Lamda[2]*v4 + 3*Lamda[3]*v4)/n4[1]);
  m.m43 = F((s4[2] + Lamda[0]*v4)/n4[2]);
  m.m51 = F((s5[0] - 2*Lamda[1]*v51)/n5[0]);
  m.m52 = F((s5[1] + 4*Lamda[2]*v52)/n5[1]);
  m.m53 = F((s5[2] + 2*Lamda[3]*v53)/n5[2]);
  return m;
}

// D-2's system: D-1's relations with m42 = (m41 + m43)/2 (row 4), rows 0,
// 2 and 3 rewritten with it. Rows over (m1, m2, m3, m41, m42, m43, m51,
// m52, m53):
//   0: ( 1, 2, 1,  0, -4, 0, 0, 0, 0)   m1 + 2 m2 + m3 = 4 m42
//   1: ( 0, 1, 0, -2, -1, 0, 2, 0, 0)   2 m51 = 2 m41 + m42 - m2
//   2: ( 0, 1, 0,  0, -3, 0, 0, 2, 0)   2 m52 = 3 m42 - m2
//   3: ( 0, 1, 0,  2, -5, 0, 0, 0, 2)   2 m53 = 5 m42 - m2 - 2 m41
//   4: ( 0, 0, 0,  1, -2, 1, 0, 0, 0)   2 m42 = m41 + m43
// Entries and updates by the rule of D-1.
Means Terms::d2() const {
  auto& I = G.I;
  float b[5];
  I[0][0] = F(v/np1 + 4*v/nf1 + v/np2 + 16*v4/n4[1]);
  I[0][1] = F(2*v/nf1 + 4*v4/n4[1]);
  I[0][2] = F(2*v/nf1 + 12*v4/n4[1]);
  I[0][3] = F(2*v/nf1 + 20*v4/n4[1]);
  I[0][4] = F(8*v4/n4[1]);
  b[0] = F(mp1 + 2*mf1 + mp2 - 4*s4[1]/n4[1]);
  I[1][0] = I[0][1];
  I[1][1] = F(v/nf1 + 4*v4/n4[0] + v4/n4[1] + 4*v51/n5[0]);
  I[1][2] = F(v/nf1 + 3*v4/n4[1]);
  I[1][3] = F(v/nf1 - 4*v4/n4[0] + 5*v4/n4[1]);
  I[1][4] = F(-2*v4/n4[0] + 2*v4/n4[1]);
  b[1] = F(mf1 - 2*s4[0]/n4[0] - s4[1]/n4[1] + 2*s5[0]/n5[0]);
  I[2][0] = I[0][2];
  I[2][1] = I[1][2];
  I[2][2] = F(v/nf1 + 9*v4/n4[1] + 4*v52/n5[1]);
  I[2][3] = F(v/nf1 + 15*v4/n4[1]);
  I[2][4] = F(6*v4/n4[1]);
  b[2] = F(mf1 - 3*s4[1]/n4[1] + 2*s5[1]/n5[1]);
  I[3][0] = I[0][3];
  I[3][1] = I[1][3];
  I[3][2] = I[2][3];
  I[3][3] = F(v/nf1 + 4*v4/n4[0] + 25*v4/n4[1] + 4*v53/n5[2]);
  I[3][4] = F(2*v4/n4[0] + 10*v4/n4[1]);
  b[3] = F(mf1 + 2*s4[0]/n4[0] - 5*s4[1]/n4[1] + 2*s5[2]/n5[2]);
  I[4][0] = I[0][4];
  I[4][1] = I[1][4];
  I[4][2] = I[2][4];
  I[4][3] = I[3][4];
  I[4][4] = F(v4/n4[0] + 4*v4/n4[1] + v4/n4[2]);
  b[4] = F(s4[0]/n4[0] - 2*s4[1]/n4[1] + s4[2]/n4[2]);
  double Lamda[5];
  multipliers<5>(b, Lamda);  // Inver_matrix(5)
  Means m;
  m.m1 = F(mp1 - Lamda[0]*v/np1);
  m.m2 = F(mf1 - (2*Lamda[0] + Lamda[1] + Lamda[2] + Lamda[3])*v/nf1);
  m.m3 = F(mp2 - Lamda[0]*v/np2);
  m.m41 = F((s4[0] + 2*Lamda[1]*v4 - 2*Lamda[3]*v4 - Lamda[4]*v4)/n4[0]);
  m.m42 = F((s4[1] + 4*Lamda[0]*v4 + Lamda[1]*v4 + 3*Lamda[2]*v4 + 5*Lamda[3]*v4 +
             2*Lamda[4]*v4)/n4[1]);
  m.m43 = F((s4[2] - Lamda[4]*v4)/n4[2]);
  m.m51 = F((s5[0] - 2*Lamda[1]*v51)/n5[0]);
  m.m52 = F((s5[1] - 2*Lamda[2]*v52)/n5[1]);
  m.m53 = F((s5[2] - 2*Lamda[3]*v53)/n5[2]);
  return m;
}

// D-3's system: D-1's rows with m42 = m41, F2 class 0 holding m41 = m42
// (s4[0], n4[0]) and class 1 m43 (s4[1], n4[1]). Rows over (m1, m2, m3,
// m41, m43, m51, m52, m53):
//   0: ( 1, 2, 1, -3, -1, 0,  0,  0)   m1 + 2 m2 + m3 = 3 m41 + m43
//   1: ( 0, 1, 0, -3,  0, 2,  0,  0)   2 m51 = 3 m41 - m2
//   2: ( 1, 0, 1,  2,  0, 0, -4,  0)   4 m52 = m1 + m3 + 2 m41
//   3: ( 2, 3, 2, -5,  0, 0,  0, -2)   2 m53 = 2 m1 + 3 m2 + 2 m3 - 5 m41
// Entries and updates by the rule of D-1.
Means Terms::d3() const {
  auto& I = G.I;
  float b[4];
  I[0][0] = F(v/np1 + 4*v/nf1 + v/np2 + 9*v4/n4[0] + v4/n4[1]);
  I[0][1] = F(2*v/nf1 + 9*v4/n4[0]);
  I[0][2] = F(v/np1 + v/np2 - 6*v4/n4[0]);
  I[0][3] = F(2*v/np1 + 6*v/nf1 + 2*v/np2 + 15*v4/n4[0]);
  b[0] = F(mp1 + 2*mf1 + mp2 - 3*s4[0]/n4[0] - s4[1]/n4[1]);
  I[1][0] = I[0][1];
  I[1][1] = F(v/nf1 + 9*v4/n4[0] + 4*v51/n5[0]);
  I[1][2] = F(-6*v4/n4[0]);
  I[1][3] = F(3*v/nf1 + 15*v4/n4[0]);
  b[1] = F(mf1 - 3*s4[0]/n4[0] + 2*s5[0]/n5[0]);
  I[2][0] = I[0][2];
  I[2][1] = I[1][2];
  I[2][2] = F(v/np1 + v/np2 + 4*v4/n4[0] + 16*v52/n5[1]);
  I[2][3] = F(2*v/np1 + 2*v/np2 - 10*v4/n4[0]);
  b[2] = F(mp1 + mp2 + 2*s4[0]/n4[0] - 4*s5[1]/n5[1]);
  I[3][0] = I[0][3];
  I[3][1] = I[1][3];
  I[3][2] = I[2][3];
  I[3][3] = F(4*v/np1 + 9*v/nf1 + 4*v/np2 + 25*v4/n4[0] + 4*v53/n5[2]);
  b[3] = F(2*mp1 + 3*mf1 + 2*mp2 - 5*s4[0]/n4[0] - 2*s5[2]/n5[2]);
  double Lamda[4];
  multipliers<4>(b, Lamda);  // Inver_matrix(4)
  Means m;
  m.m1 = F(mp1 - (Lamda[0] + Lamda[2] + 2*Lamda[3])*v/np1);
  m.m2 = F(mf1 - (2*Lamda[0] + Lamda[1] + 3*Lamda[3])*v/nf1);
  m.m3 = F(mp2 - (Lamda[0] + Lamda[2] + 2*Lamda[3])*v/np2);
  m.m41 = F((s4[0] + 3*Lamda[0]*v4 + 3*Lamda[1]*v4 - 2*Lamda[2]*v4 + 5*Lamda[3]*v4)/n4[0]);
  m.m42 = m.m41;
  m.m43 = F((s4[1] + Lamda[0]*v4)/n4[1]);
  m.m51 = F((s5[0] - 2*Lamda[1]*v51)/n5[0]);
  m.m52 = F((s5[1] + 4*Lamda[2]*v52)/n5[1]);
  m.m53 = F((s5[2] + 2*Lamda[3]*v53)/n5[2]);
  return m;
}

// D-4's system: D-1's rows with m42 = m43, F2 class 0 holding m41 (s4[0],
// n4[0]) and class 1 m43 = m42 (s4[1], n4[1]). Rows over (m1, m2, m3, m41,
// m43, m51, m52, m53):
//   0: ( 1, 2, 1, -1, -3, 0,  0,  0)   m1 + 2 m2 + m3 = m41 + 3 m43
//   1: ( 0, 1, 0, -2, -1, 2,  0,  0)   2 m51 = 2 m41 + m43 - m2
//   2: ( 1, 0, 1,  0,  2, 0, -4,  0)   4 m52 = m1 + m3 + 2 m43
//   3: ( 2, 3, 2, -2, -3, 0,  0, -2)   2 m53 = 2 m1 + 3 m2 + 2 m3 - 2 m41 - 3 m43
// Entries and updates by the rule of D-1.
Means Terms::d4() const {
  auto& I = G.I;
  float b[4];
  I[0][0] = F(v/np1 + 4*v/nf1 + v/np2 + v4/n4[0] + 9*v4/n4[1]);
  I[0][1] = F(2*v/nf1 + 2*v4/n4[0] + 3*v4/n4[1]);
  I[0][2] = F(v/np1 + v/np2 - 6*v4/n4[1]);
  I[0][3] = F(2*v/np1 + 6*v/nf1 + 2*v/np2 + 2*v4/n4[0] + 9*v4/n4[1]);
  b[0] = F(mp1 + 2*mf1 + mp2 - s4[0]/n4[0] - 3*s4[1]/n4[1]);
  I[1][0] = I[0][1];
  I[1][1] = F(v/nf1 + 4*v4/n4[0] + v4/n4[1] + 4*v51/n5[0]);
  I[1][2] = F(-2*v4/n4[1]);
  I[1][3] = F(3*v/nf1 + 4*v4/n4[0] + 3*v4/n4[1]);
  b[1] = F(mf1 - 2*s4[0]/n4[0] - s4[1]/n4[1] + 2*s5[0]/n5[0]);
  I[2][0] = I[0][2];
  I[2][1] = I[1][2];
  I[2][2] = F(v/np1 + v/np2 + 4*v4/n4[1] + 16*v52/n5[1]);
  I[2][3] = F(2*v/np1 + 2*v/np2 - 6*v4/n4[1]);
  b[2] = F(mp1 + mp2 + 2*s4[1]/n4[1] - 4*s5[1]/n5[1]);
  I[3][0] = I[0][3];
  I[3][1] = I[1][3];
  I[3][2] = I[2][3];
  I[3][3] = F(4*v/np1 + 9*v/nf1 + 4*v/np2 + 4*v4/n4[0] + 9*v4/n4[1] + 4*v53/n5[2]);
  b[3] = F(2*mp1 + 3*mf1 + 2*mp2 - 2*s4[0]/n4[0] - 3*s4[1]/n4[1] - 2*s5[2]/n5[2]);
  double Lamda[4];
  multipliers<4>(b, Lamda);  // Inver_matrix(4)
  Means m;
  m.m1 = F(mp1 - (Lamda[0] + Lamda[2] + 2*Lamda[3])*v/np1);
  m.m2 = F(mf1 - (2*Lamda[0] + Lamda[1] + 3*Lamda[3])*v/nf1);
  m.m3 = F(mp2 - (Lamda[0] + Lamda[2] + 2*Lamda[3])*v/np2);
  m.m41 = F((s4[0] + Lamda[0]*v4 + 2*Lamda[1]*v4 + 2*Lamda[3]*v4)/n4[0]);
  m.m43 = F((s4[1] + 3*Lamda[0]*v4 + Lamda[1]*v4 - 2*Lamda[2]*v4 + 3*Lamda[3]*v4)/n4[1]);
  m.m42 = m.m43;
  m.m51 = F((s5[0] - 2*Lamda[1]*v51)/n5[0]);
  m.m52 = F((s5[1] + 4*Lamda[2]*v52)/n5[1]);
  m.m53 = F((s5[2] + 2*Lamda[3]*v53)/n5[2]);
  return m;
}

// D-1: D's start, the means through D-1's system.
class D1 : public Polygenic {
 public:
  D1() : Polygenic("D-1", 16, 3) {}
  void start() override {
    common_start();
    d_start_class_means();
    finish_start();
  }

 private:
  double segregation(bool) const override { return full_segregation(); }
  Means means(const System& s) const override { return Terms(s).d1(); }
};

// D-2: an additive F2 (m42 midway); its start is on the constraints. Vs
// takes D-1's form at the start (its second term is then 0 by row 4) and
// drops that term after every variance update.
class D2 : public Polygenic {
 public:
  D2() : Polygenic("D-2", 14, 3) {}
  void start() override {
    common_start();
    m41 = m1;
    m42 = F((2.0 * m2 + m1 + m3) / 4);
    m43 = F(2.0 * m42 - m41);
    m51 = F((2.0 * m41 + m42 - m2) / 2);
    m52 = F((3.0 * m42 - m2) / 2);
    m53 = F((5.0 * m42 - m2 - 2.0 * m41) / 2);
    finish_start();
  }

 private:
  double segregation(bool start) const override {
    if (start) return full_segregation();
    const double d = static_cast<double>(m41) - m43;
    return d * d / 8 / G.n;
  }
  Means means(const System& s) const override { return Terms(s).d2(); }
};

// D-3 and D-4: two F2 classes pooled, so F2 is a two-class mixture of m41
// and m43 and Vs = 3 (m41 - m43)^2/16.
class Pooled : public Polygenic {
 public:
  Pooled(const char* label) : Polygenic(label, 14, 2) {}

 protected:
  double segregation(bool) const override {
    const double d = static_cast<double>(m41) - m43;
    return 3 * (d * d) / (16.0 * G.n);
  }
};

// D-3: complete dominance of the P1 allele, m41 = m42 (F2 3:1).
class D3 : public Pooled {
 public:
  D3() : Pooled("D-3") {}
  void start() override {
    common_start();
    // m43 extrapolates from the parents and F1 and can lie far outside the
    // F2 values; its class may then lose all weight, which abandons the fit.
    m42 = m1;
    m41 = m42;
    m43 = F(-2.0 * m1 + 2.0 * m2 + m3);
    m51 = F((3.0 * m41 - m2) / 2);
    m52 = F((static_cast<double>(m1) + m3 + 2.0 * m41) / 4);
    m53 = F((2.0 * m1 + 3.0 * m2 + 2.0 * m3 - 5.0 * m41) / 2);
    G.epf2[0] = 0.75f, G.epf2[1] = 0.25f;
    finish_start();
  }

 private:
  Means means(const System& s) const override { return Terms(s).d3(); }
};

// D-4: complete dominance of the P2 allele, m42 = m43 (F2 1:3).
class D4 : public Pooled {
 public:
  D4() : Pooled("D-4") {}
  void start() override {
    common_start();
    m41 = m1;
    m43 = F((2.0 * m2 + m3) / 3);
    m42 = m43;
    m51 = F((2.0 * m41 + m43 - m2) / 2);
    m52 = F((static_cast<double>(m1) + m3 + 2.0 * m43) / 4);
    m53 = F((2.0 * m1 + 3.0 * m2 + 2.0 * m3 - 2.0 * m41 - 3.0 * m43) / 2);
    G.epf2[0] = 0.25f, G.epf2[1] = 0.75f;
    finish_start();
  }

 private:
  Means means(const System& s) const override { return Terms(s).d4(); }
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

Means solve_d1(const System& s) { return Terms(s).d1(); }
Means solve_d2(const System& s) { return Terms(s).d2(); }
Means solve_d3(const System& s) { return Terms(s).d3(); }
Means solve_d4(const System& s) { return Terms(s).d4(); }

}  // namespace zel::zelf3d
