#include "models.h"

#include <string>

#include "console.h"
#include "design.h"
#include "estep.h"
#include "skeleton.h"

namespace zel::zelf3ac {

using em::add_class;
using em::add_ssq;
using em::add_wssq;
using em::check_weight;
using f23::G;
using f23::test_mixture;
using f23::test_normal;

namespace {

constexpr int kC = f23::kFamilyCapacity;

float to_float(double x) { return static_cast<float>(x); }
double d(float x) { return x; }

// A homozygous family mean stands for n plants: it adds n w x to the sum
// and n w to the weight.
void add_families(float& S, float& N, int n, const float* w, const float* s) {
  for (int j = 0; j < n; ++j) {
    em::add_to(S, d(w[j]) * G.n * s[j]);
    em::add_to(N, d(w[j]) * G.n);
  }
}

// The fixed part of a pure generation: count times sample mean.
float fixed_sum(int n, float mean) { return to_float(static_cast<double>(n) * mean); }

int N5() { return G.np1 + G.nf1 + G.np2 + G.nf2 + G.nf3; }

// ---------------------------------------------------------------------------
// one major gene. P1 = N(m1, v), F1 = N(m2, v), P2 = N(m3, v);
// the F2 a mixture of the genotype means, every class with variance v; the
// F3 family means the classes m1, m52, m3 at 1/4, 1/2, 1/4 with variances
// v/n, v52, v/n, where v52 = (Vs + v)/n adds the segregation variance Vs of
// a segregating family.

class OneGene : public em::Fit {
 public:
  // g2: the F2 classes, 3 (m1, m2, m3) or 2 (m1, m3).
  OneGene(const char* label, int c, int g2) : label_(label), c_(c), g2_(g2) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    estimate("m52", m52);
    variance("v", v);
    variance("v52", v52);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "\nModel " + label_ + ":\n"; }

  void print_params(bool) override {
    con().printf("m1=%f m2=%f m3=%f m52=%f v52=%f v=%f\n", m1, m2, m3, m52, v52, v);
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           mix_f2.logL2(G.nf2, g2_, G.epf2, G.emf2, G.evf2, G.sf2) +
           mix_f3.logL2(G.nf3, 3, G.epf3, G.emf3, G.evf3, G.sf3);
  }

  void pass() override {
    mix_f2.Estep(G.nf2, g2_, G.epf2, G.emf2, G.evf2, G.sf2, w4, "F2");
    mix_f3.Estep(G.nf3, 3, G.epf3, G.emf3, G.evf3, G.sf3, w5, "F3");
    means();
    set_means();
    update_variance();
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    write_params(in);
  }

  void tests() override {
    test_normal(G.np1, m1, v, G.sp1);
    test_normal(G.nf1, m2, v, G.sf1);
    test_normal(G.np2, m3, v, G.sp2);
    test_mixture(g2_, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
    test_mixture(3, G.nf3, G.epf3, G.emf3, G.evf3, G.sf3);
  }

 protected:
  // The M-step: sums, multiplier and means, with v and v52 of the pass
  // before.
  virtual void means() = 0;
  // The segregation variance inside a segregating family, at the current
  // means.
  virtual double Vs() const {
    const double a = d(m1) - m3, dd = d(m1) - 2.0 * m2 + m3;
    return a * a / 8 + dd * dd / 16;
  }
  virtual void write_params(Results& in) = 0;

  // After the start means and v: the component sets and v52.
  void start_sets(const float (&p2)[3]) {
    for (int i = 0; i < 3; ++i) G.epf2[i] = p2[i];
    G.epf3[0] = 0.25f, G.epf3[1] = 0.5f, G.epf3[2] = 0.25f;
    set_means();
    v52 = to_float((Vs() + v) / G.n);
    set_variances();
  }

  void set_means() {
    if (g2_ == 3) {
      G.emf2[0] = m1, G.emf2[1] = m2, G.emf2[2] = m3;
    } else {
      G.emf2[0] = m1, G.emf2[1] = m3;
    }
    G.emf3[0] = m1, G.emf3[1] = m52, G.emf3[2] = m3;
  }
  // The F2 classes all have v, even when there are two of them.
  void set_variances() {
    G.evf2[0] = G.evf2[1] = G.evf2[2] = v;
    G.evf3[0] = G.evf3[2] = to_float(d(v) / G.n);
    G.evf3[1] = v52;
  }

  // v over the squares of P1, F1, P2, the weighted squares of the F2 and of
  // the homozygous F3 classes, each F3 value once; the divisor leaves out
  // the weight n5 of the segregating families, which add no squares. Then
  // v52 from the new means and v.
  void update_variance() {
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    add_wssq(Q, G.nf2, g2_, w4, G.sf2, G.emf2);
    float n5 = 0;
    for (int j = 0; j < G.nf3; ++j) {
      const double x = G.sf3[j], a = x - m1, b = x - m3;
      Q += w5[0][j] * a * a;
      Q += w5[2][j] * b * b;
      em::add_to(n5, w5[1][j]);
    }
    v = to_float(Q / (N5() - d(n5)));
    v52 = to_float((Vs() + v) / G.n);
    set_variances();
  }

  // Sums of the M-step: the F2 class k and the F3 class k of a fit.
  void add_f2(float& S, float& N, int k) const { add_class(S, N, G.nf2, w4[k], G.sf2); }
  void add_f3(float& S, float& N, int k) const { add_class(S, N, G.nf3, w5[k], G.sf3); }
  void add_f3_families(float& S, float& N, int k) const {
    add_families(S, N, G.nf3, w5[k], G.sf3);
  }

  std::string label_;
  const int c_;   // AIC constant
  const int g2_;  // F2 classes
  float m1 = 0, m2 = 0, m3 = 0, m52 = 0, v = 0, v52 = 0;
  float w4[3][kC];
  float w5[3][kC];
  em::Mixture<3, kC> mix_f2, mix_f3;
};

// F2 = m1, m2, m3 at 1/4, 1/2, 1/4; m52 = (m1 + 2 m2 + m3)/4, the
// mean of the F2 it comes from, tied by one multiplier, each mean weighted
// by the variance of its class.
class A1 : public OneGene {
 public:
  A1() : OneGene("A-1", 8, 3) {}

  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    m52 = to_float(0.25 * m1 + 0.5 * m2 + 0.25 * m3);
    v = f23::pooled_start_variance();
    start_sets({0.25f, 0.5f, 0.25f});
  }

 protected:
  void means() override {
    float s1 = fixed_sum(G.np1, G.mp1), n1 = G.np1;
    add_f2(s1, n1, 0);
    add_f3_families(s1, n1, 0);
    float s2 = fixed_sum(G.nf1, G.mf1), n2 = G.nf1;
    add_f2(s2, n2, 1);
    float s3 = fixed_sum(G.np2, G.mp2), n3 = G.np2;
    add_f2(s3, n3, 2);
    add_f3_families(s3, n3, 2);
    float s5 = 0, n5 = 0;
    add_f3(s5, n5, 1);
    check_weight(n5, "m52");
    // m1 + 2 m2 + m3 - 4 m52 = 0
    const float Lamda = to_float((d(s1) / n1 + 2 * d(s2) / n2 + d(s3) / n3 - 4 * d(s5) / n5) /
                                 (d(v) / n1 + 4 * d(v) / n2 + d(v) / n3 + 16 * d(v52) / n5));
    m1 = to_float((s1 - d(Lamda) * v) / n1);
    m2 = to_float((s2 - 2 * d(Lamda) * v) / n2);
    m3 = to_float((s3 - d(Lamda) * v) / n3);
    m52 = to_float((s5 + 4 * d(Lamda) * v52) / n5);
  }

  void write_params(Results& in) override {
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f m52=%5.2f v52=%5.2f v=%5.2f\n", m1, m2, m3, m52, v52, v);
    in.printf(
        "Critical values of Smirnov test: 0.347(0.10) 0.461(0.05) 0.743(0.01) "
        "1.168(0.001)\n");
  }
};

// additive, m2 = (m1 + m3)/2 by one multiplier with unit weights, and
// m52 = m2. The segregating families add to no sum of a mean.
class A2 : public OneGene {
 public:
  A2() : OneGene("A-2", 6, 3) {}

  void start() override {
    m1 = G.mp1;
    m3 = G.mp2;
    m2 = to_float((d(m1) + m3) * 0.5);
    m52 = m2;
    v = f23::pooled_start_variance();
    start_sets({0.25f, 0.5f, 0.25f});
  }

 protected:
  void means() override {
    float s1 = fixed_sum(G.np1, G.mp1), n1 = G.np1;
    add_f2(s1, n1, 0);
    add_f3_families(s1, n1, 0);
    float s2 = fixed_sum(G.nf1, G.mf1), n2 = G.nf1;
    add_f2(s2, n2, 1);
    float s3 = fixed_sum(G.np2, G.mp2), n3 = G.np2;
    add_f2(s3, n3, 2);
    add_f3_families(s3, n3, 2);
    // m1 - 2 m2 + m3 = 0
    const float Lamda = to_float((d(s1) / n1 - 2 * d(s2) / n2 + d(s3) / n3) /
                                 (1 / d(n1) + 4 / d(n2) + 1 / d(n3)));
    m1 = to_float((s1 - d(Lamda)) / n1);
    m2 = to_float((s2 + 2 * d(Lamda)) / n2);
    m3 = to_float((s3 - d(Lamda)) / n3);
    m52 = m2;
  }

  void write_params(Results& in) override {
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f v=%5.2f v52=%5.2f\n", m1, m2, m3, v, v52);
  }
};

// complete dominance, two F2 classes; the F3 keeps its three,
// with m52 still the mean of the F2.
class Dominant : public OneGene {
 public:
  using OneGene::OneGene;

 protected:
  double Vs() const override {
    const double a = d(m1) - m3;
    return 3 * (a * a) / 16;
  }
  void write_params(Results& in) override {
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f m52=%5.2f v=%5.2f v52=%5.2f\n", m1, m2, m3, m52, v, v52);
  }
};

// m2 = m1, F2 = m1, m3 at 3/4, 1/4; P1 and F1 pooled;
// 3 m1 + m3 - 4 m52 = 0.
class A3 : public Dominant {
 public:
  A3() : Dominant("A-3", 6, 2) {}

  void start() override {
    m1 = m2 = to_float((d(G.np1) * G.mp1 + d(G.nf1) * G.mf1) / (G.np1 + G.nf1));
    m3 = G.mp2;
    m52 = to_float(0.75 * m1 + 0.25 * m3);
    v = f23::pooled_start_variance();
    start_sets({0.75f, 0.25f, 0});
  }

 protected:
  void means() override {
    float s1 = to_float(d(G.np1) * G.mp1 + d(G.nf1) * G.mf1), n1 = G.np1 + G.nf1;
    add_f2(s1, n1, 0);
    add_f3_families(s1, n1, 0);
    float s3 = fixed_sum(G.np2, G.mp2), n3 = G.np2;
    add_f2(s3, n3, 1);
    add_f3_families(s3, n3, 2);
    float s5 = 0, n5 = 0;
    add_f3(s5, n5, 1);
    check_weight(n5, "m52");
    const float Lamda = to_float((3 * d(s1) / n1 + d(s3) / n3 - 4 * d(s5) / n5) /
                                 (9 * d(v) / n1 + d(v) / n3 + 16 * d(v52) / n5));
    m1 = m2 = to_float((s1 - 3 * d(Lamda) * v) / n1);
    m3 = to_float((s3 - d(Lamda) * v) / n3);
    m52 = to_float((s5 + 4 * d(Lamda) * v52) / n5);
  }
};

// m2 = m3, F2 = m1, m3 at 1/4, 3/4; F1 and P2 pooled;
// m1 + 3 m3 - 4 m52 = 0.
class A4 : public Dominant {
 public:
  A4() : Dominant("A-4", 6, 2) {}

  void start() override {
    m1 = G.mp1;
    m2 = m3 = to_float((d(G.nf1) * G.mf1 + d(G.np2) * G.mp2) / (G.nf1 + G.np2));
    m52 = to_float(0.25 * m1 + 0.75 * m3);
    v = f23::pooled_start_variance();
    start_sets({0.25f, 0.75f, 0});
  }

 protected:
  void means() override {
    float s1 = fixed_sum(G.np1, G.mp1), n1 = G.np1;
    add_f2(s1, n1, 0);
    add_f3_families(s1, n1, 0);
    float s3 = to_float(d(G.nf1) * G.mf1 + d(G.np2) * G.mp2), n3 = G.nf1 + G.np2;
    add_f2(s3, n3, 1);
    add_f3_families(s3, n3, 2);
    float s5 = 0, n5 = 0;
    add_f3(s5, n5, 1);
    check_weight(n5, "m52");
    const float Lamda = to_float((d(s1) / n1 + 3 * d(s3) / n3 - 4 * d(s5) / n5) /
                                 (d(v) / n1 + 9 * d(v) / n3 + 16 * d(v52) / n5));
    m1 = to_float((s1 - d(Lamda) * v) / n1);
    m2 = m3 = to_float((s3 - 3 * d(Lamda) * v) / n3);
    m52 = to_float((s5 + 4 * d(Lamda) * v52) / n5);
  }
};

// ---------------------------------------------------------------------------
// C: every generation one normal about its sample mean, computed directly,
// in two variants. The log-likelihoods are formed before any Test line of
// the model sorts a sample.

struct CValues {
  float m1, m2, m3, m4, m5;  // the sample means
  float v1, v2, v3, v4, v5;  // the sample variances
  float v;                   // the pooled start variance of P1, F1 and P2
  double L0, L1;             // separate-variance and same-variance variant
};

// The log-likelihood of the sample means: P1, F1 and P2 with the variances
// given, F2 and F3 with their own.
double c_logL(const CValues& c, float v1, float v2, float v3) {
  return logL1(G.np1, c.m1, v1, G.sp1) + logL1(G.nf1, c.m2, v2, G.sf1) +
         logL1(G.np2, c.m3, v3, G.sp2) + logL1(G.nf2, c.m4, c.v4, G.sf2) +
         logL1(G.nf3, c.m5, c.v5, G.sf3);
}

// What both variants hold: the computed values with the five sample means
// registered, and the Test lines of the five generations, P1, F1 and P2 at
// the variances the variant gives them.
class CVariant : public em::Variant {
 protected:
  explicit CVariant(const CValues& values) : c(values) {
    estimate("m1", c.m1);
    estimate("m2", c.m2);
    estimate("m3", c.m3);
    estimate("m4", c.m4);
    estimate("m5", c.m5);
  }
  void test_lines(float v1, float v2, float v3) {
    test_normal(G.np1, c.m1, v1, G.sp1);
    test_normal(G.nf1, c.m2, v2, G.sf1);
    test_normal(G.np2, c.m3, v3, G.sp2);
    test_normal(G.nf2, c.m4, c.v4, G.sf2);
    test_normal(G.nf3, c.m5, c.v5, G.sf3);
  }

  CValues c;
};

// P1, F1 and P2 share v; F2 and F3 keep their own.
class CSameVariance : public CVariant {
 public:
  explicit CSameVariance(const CValues& values) : CVariant(values) {
    variance("v", c.v);
    variance("v4", c.v4);
    variance("v5", c.v5);
  }
  std::string label() const override { return "C (same variance)"; }
  std::string heading() const override { return "\nModel C:\nP1,F1 and P2 have the same variance:\n"; }
  double logL() const override { return c.L1; }
  void write_block(Results& in, double L) override {
    em::fit_line(in, L, 16);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f\n", c.m1, c.m2, c.m3, c.v);
    in.printf("m4=%5.2f   m5=%5.2f   v4=%5.2f   v5=%5.2f\n", c.m4, c.m5, c.v4, c.v5);
  }
  void tests() override { test_lines(c.v, c.v, c.v); }
};

// Every generation with its own sample variance.
class CSeparateVariances : public CVariant {
 public:
  explicit CSeparateVariances(const CValues& values) : CVariant(values) {
    variance("v1", c.v1);
    variance("v2", c.v2);
    variance("v3", c.v3);
    variance("v4", c.v4);
    variance("v5", c.v5);
  }
  std::string label() const override { return "C (separate variances)"; }
  std::string heading() const override { return "P1,F1 and P2 don't have the same variance:\n"; }
  double logL() const override { return c.L0; }
  void write_block(Results& in, double L) override {
    em::fit_line(in, L, 20);
    in.printf("m1=%5.2f  m2=%5.2f  m3=%5.2f  m4=%5.2f  m5=%5.2f\n", c.m1, c.m2, c.m3, c.m4, c.m5);
    in.printf("v1=%5.2f  v2=%5.2f  v3=%5.2f  v4=%5.2f  v5=%5.2f\n", c.v1, c.v2, c.v3, c.v4, c.v5);
  }
  void tests() override { test_lines(c.v1, c.v2, c.v3); }
};

// ---------------------------------------------------------------------------
// C-1: five normals, the F2 mean m4 = (m1 + 2 m2 + m3)/4 and the F3 mean
// m5 = (3 m4 - m2)/2; variance v for P1, F1, P2, v4 for the F2, v5 for the
// F3. No E-step: each pass is a weighted constrained least-squares step of
// the means from the sample means, then the variances.

class C1 : public em::Fit {
 public:
  C1() {
    const char* const names[5] = {"m1", "m2", "m3", "m4", "m5"};
    for (int g = 0; g < 5; ++g) estimate(names[g], m[g]);
    variance("v", v);
    variance("v4", v4);
    variance("v5", v5);
  }
  std::string label() const override { return "C-1"; }
  std::string header() const override { return "\nModel C-1:\n"; }

  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    m4 = to_float((m2 * 2.0 + m1 + m3) / 4.0);
    m5 = to_float((m4 * 3.0 - m2) / 2.0);
    v = f23::pooled_start_variance();
    v4 = G.vf2;
    v5 = G.vf3;
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           logL1(G.nf2, m4, v4, G.sf2) + logL1(G.nf3, m5, v5, G.sf3);
  }

  void print_params(bool) override {
    con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << "\n";
    con() << "m4=" << m4 << "  m5=" << m5 << "  v4=" << v4 << "  v5=" << v5 << "\n";
  }

  // Rows over (m1, m2, m3, m4, m5), weights v, v, v, v4, v5 over the counts:
  //   F2: m1 + 2 m2 + m3 - 4 m4 = 0
  //   F3: m2 - 3 m4 + 2 m5 = 0
  // stored with the rows in the order (F3, F2) and the columns in the order
  // (F2, F3), so that the diagonal holds the cross term of the two rows and
  // the off-diagonal each row's own term; b holds the rows at the sample
  // means, F3 first. Inver_I b then gives the F2 multiplier first.
  void pass() override {
    G.I[0][0] = to_float(v * 2.0 / G.nf1 + v4 * 12.0 / G.nf2);
    G.I[0][1] = to_float(v4 * 9.0 / G.nf2 + d(v) / G.nf1 + v5 * 4.0 / G.nf3);
    G.I[1][0] = to_float(v * 4.0 / G.nf1 + d(v) / G.np1 + d(v) / G.np2 + v4 * 16.0 / G.nf2);
    G.I[1][1] = to_float(v * 2.0 / G.nf1 + v4 * 12.0 / G.nf2);
    const float b[2] = {to_float(d(G.mf1) - G.mf2 * 3.0 + G.mf3 * 2.0),
                        to_float(G.mf1 * 2.0 + G.mp1 + G.mp2 - G.mf2 * 4.0)};
    float Lamda[2];
    f23::Solve(2, b, Lamda);
    const float Lamda1 = Lamda[0], Lamda2 = Lamda[1];
    m1 = to_float(G.mp1 - d(Lamda1) * v / G.np1);
    m2 = to_float(G.mf1 - (Lamda1 * 2.0 * v + d(Lamda2) * v) / G.nf1);
    m3 = to_float(G.mp2 - d(Lamda1) * v / G.np2);
    m4 = to_float((Lamda1 * 4.0 + Lamda2 * 3.0) * v4 / G.nf2 + G.mf2);
    m5 = to_float(G.mf3 - Lamda2 * 2.0 * v5 / G.nf3);

    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    v = to_float(Q / (G.np1 + G.nf1 + G.np2));
    Q = 0;
    add_ssq(Q, G.nf2, G.sf2, m4);
    v4 = to_float(Q / G.nf2);
    Q = 0;
    add_ssq(Q, G.nf3, G.sf3, m5);
    v5 = to_float(Q / G.nf3);
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 12);
    in.printf("m1=%5.2f  m2=%5.2f  m3=%5.2f  m4=%5.2f  m5=%5.2f\n", m1, m2, m3, m4, m5);
    in.printf(" v=%5.2f  v4=%5.2f  v5=%5.2f\n", v, v4, v5);
  }

  void tests() override {
    test_normal(G.np1, m1, v, G.sp1);
    test_normal(G.nf1, m2, v, G.sf1);
    test_normal(G.np2, m3, v, G.sp2);
    test_normal(G.nf2, m4, v4, G.sf2);
    test_normal(G.nf3, m5, v5, G.sf3);
  }

 private:
  float m[5] = {};
  float &m1 = m[0], &m2 = m[1], &m3 = m[2], &m4 = m[3], &m5 = m[4];
  float v = 0, v4 = 0, v5 = 0;
};

}  // namespace

void EMa_1(float error) { em::fit<A1>(error); }
void EMa_2(float error) { em::fit<A2>(error); }
void EMa_3(float error) { em::fit<A3>(error); }
void EMa_4(float error) { em::fit<A4>(error); }

void EMc() {
  CValues c;
  c.m1 = G.mp1, c.m2 = G.mf1, c.m3 = G.mp2, c.m4 = G.mf2, c.m5 = G.mf3;
  c.v1 = G.vp1, c.v2 = G.vf1, c.v3 = G.vp2, c.v4 = G.vf2, c.v5 = G.vf3;
  c.v = f23::pooled_start_variance();
  c.L0 = c_logL(c, c.v1, c.v2, c.v3);
  c.L1 = c_logL(c, c.v, c.v, c.v);
  con() << "\nModel C: logL0=" << c.L0 << "  logL1=" << c.L1 << "\n";
  con() << "m1=" << c.m1 << "  m2=" << c.m2 << "  m3=" << c.m3 << "  v=" << c.v << "\n";
  con() << "m4=" << c.m4 << "  m5=" << c.m5 << "  v4=" << c.v4 << "  v5=" << c.v5 << "\n";
  CSameVariance same(c);
  em::write_variant(same);
  CSeparateVariances separate(c);
  em::write_variant(separate);
}

void EMc_1(float error) { em::fit<C1>(error); }

void EM(float error) {
  EMa_1(error);
  EMa_2(error);
  EMa_3(error);
  EMa_4(error);
  EMc();
  EMc_1(error);
}

}  // namespace zel::zelf3ac
