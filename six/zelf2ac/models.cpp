#include "models.h"

#include <string>

#include "console.h"
#include "density.h"
#include "design.h"
#include "estep.h"
#include "skeleton.h"

namespace zel::zelf2ac {

using em::add_class;
using em::add_ssq;
using em::add_to;
using em::add_wssq;
using em::variance_about;
using six::G;

namespace {

constexpr int K = six::kSegregatingCapacity;

double d(float x) { return x; }
float F(double x) { return static_cast<float>(x); }

// ---------------------------------------------------------------------------
// one major gene, one variance v for every generation and class.
//   P1 N(m1, v), F1 N(m2, v), P2 N(m3, v)
//   B1 m1, m2 (1/2 each), B2 m2, m3 (1/2 each), F2 m1, m2, m3 (1/4, 1/2, 1/4)
// with m1 = m2 (A-3: B1 one normal, F2 m1 3/4, m3 1/4) or m2 = m3 (A-4: B2
// one normal, F2 m1 1/4, m3 3/4). Each pass: E-step of the mixtures (B1,
// B2, F2), the float class sums, each starting from count x sample mean of
// its one-normal generations, the means, the component means, then v over
// the total count and every used class variance set to v.

class OneGene : public em::Fit {
 public:
  OneGene(const char* label, int c) : label_(label), c_(c) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    variance("v", v);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "\nModel " + label_ + ":\n"; }

  void print_params(bool) override {
    con().printf("m1=%6.4f m2=%6.4f m3=%6.4f v=%6.4f\n", m1, m2, m3, v);
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f v=%5.2f\n", m1, m2, m3, v);
  }

 protected:
  std::string label_;
  int c_;
  float m1 = 0, m2 = 0, m3 = 0, v = 0;
  float w4[2][K], w5[2][K], w6[3][K];
  em::Mixture<2, K> mix_b1, mix_b2;
  em::Mixture<3, K> mix_f2;
};

// the three means free.
class A1 : public OneGene {
 public:
  A1() : OneGene("A-1", 8) {}

  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = six::pooled_start_variance();
    G.epb1[0] = 0.5f, G.epb1[1] = 0.5f;
    G.epb2[0] = 0.5f, G.epb2[1] = 0.5f;
    G.epf2[0] = 0.25f, G.epf2[1] = 0.5f, G.epf2[2] = 0.25f;
    set_means();
    set_variances();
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
    // m1: P1, B1 class 0, F2 class 0; m2: F1, B1 class 1, B2 class 0, F2
    // class 1; m3: P2, B2 class 1, F2 class 2.
    float s1 = F(d(G.np1) * G.mp1), n1 = F(G.np1);
    add_class(s1, n1, G.nb1, w4[0], G.sb1);
    add_class(s1, n1, G.nf2, w6[0], G.sf2);
    float s2 = F(d(G.nf1) * G.mf1), n2 = F(G.nf1);
    add_class(s2, n2, G.nb1, w4[1], G.sb1);
    add_class(s2, n2, G.nb2, w5[0], G.sb2);
    add_class(s2, n2, G.nf2, w6[1], G.sf2);
    float s3 = F(d(G.np2) * G.mp2), n3 = F(G.np2);
    add_class(s3, n3, G.nb2, w5[1], G.sb2);
    add_class(s3, n3, G.nf2, w6[2], G.sf2);
    means(s1, n1, s2, n2, s3, n3);
    set_means();
    double Q = six::parent_squares(m1, m2, m3);
    add_wssq(Q, G.nb1, 2, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, 2, w5, G.sb2, G.emb2);
    add_wssq(Q, G.nf2, 3, w6, G.sf2, G.emf2);
    v = F(Q / six::total_count());
    set_variances();
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    six::test_mixture(2, G.nb1, G.epb1, G.emb1, G.evb1, G.sb1);
    six::test_mixture(2, G.nb2, G.epb2, G.emb2, G.evb2, G.sb2);
    six::test_mixture(3, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

 protected:
  A1(const char* label, int c) : OneGene(label, c) {}

  // Each mean its data sum over its weight.
  virtual void means(float s1, float n1, float s2, float n2, float s3, float n3) {
    m1 = F(d(s1) / n1);
    m2 = F(d(s2) / n2);
    m3 = F(d(s3) / n3);
  }

  void set_means() {
    G.emb1[0] = m1, G.emb1[1] = m2;
    G.emb2[0] = m2, G.emb2[1] = m3;
    G.emf2[0] = m1, G.emf2[1] = m2, G.emf2[2] = m3;
  }
  void set_variances() {
    G.evb1[0] = G.evb1[1] = v;
    G.evb2[0] = G.evb2[1] = v;
    G.evf2[0] = G.evf2[1] = G.evf2[2] = v;
  }
};

// A-1 with the F1 at the midparent, m1 - 2 m2 + m3 = 0, by one
// Lagrange multiplier in closed form with unit weights, in floats.
class A2 : public A1 {
 public:
  A2() : A1("A-2", 6) {}

  void start() override {
    A1::start();
    m1 = G.mp1;
    m3 = G.mp2;
    m2 = F((d(m1) + m3) / 2);
    set_means();
  }

 protected:
  void means(float s1, float n1, float s2, float n2, float s3, float n3) override {
    const float Lamda = F((d(s1) / n1 - 2.0 * s2 / n2 + d(s3) / n3) / (1.0 / n1 + 4.0 / n2 + 1.0 / n3));
    m1 = F((d(s1) - Lamda) / n1);
    m2 = F((d(s2) + 2.0 * Lamda) / n2);
    m3 = F((d(s3) - Lamda) / n3);
  }
};

// F1 equal to P1 (m1 = m2): B1 one normal N(m1, v), B2 m1, m3 (1/2
// each), F2 m1 3/4, m3 1/4. Starts from the P1 mean alone.
class A3 : public OneGene {
 public:
  A3() : OneGene("A-3", 6) {}

  void start() override {
    m1 = m2 = G.mp1;
    m3 = G.mp2;
    v = six::pooled_start_variance();
    G.epb2[0] = 0.5f, G.epb2[1] = 0.5f;
    G.epf2[0] = 0.75f, G.epf2[1] = 0.25f;
    set_means();
    set_variances();
  }

  double logL() override {
    return six::parents_logL(m1, m2, m3, v) + logL1(G.nb1, m1, v, G.sb1) +
           mix_b2.logL2(G.nb2, 2, G.epb2, G.emb2, G.evb2, G.sb2) +
           mix_f2.logL2(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

  void pass() override {
    mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, G.evb2, G.sb2, w5, "B2");
    mix_f2.Estep(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2, w6, "F2");
    // m1 = m2: P1, F1, B1, B2 class 0, F2 class 0; m3: P2, B2 class 1, F2
    // class 1.
    float s1 = F(d(G.np1) * G.mp1), n1 = F(G.np1);
    add_to(s1, d(G.nf1) * G.mf1);
    add_to(s1, d(G.nb1) * G.mb1);
    add_to(n1, G.nf1);
    add_to(n1, G.nb1);
    add_class(s1, n1, G.nb2, w5[0], G.sb2);
    add_class(s1, n1, G.nf2, w6[0], G.sf2);
    float s3 = F(d(G.np2) * G.mp2), n3 = F(G.np2);
    add_class(s3, n3, G.nb2, w5[1], G.sb2);
    add_class(s3, n3, G.nf2, w6[1], G.sf2);
    m1 = m2 = F(d(s1) / n1);
    m3 = F(d(s3) / n3);
    set_means();
    double Q = six::parent_squares(m1, m2, m3);
    add_ssq(Q, G.nb1, G.sb1, m1);
    add_wssq(Q, G.nb2, 2, w5, G.sb2, G.emb2);
    add_wssq(Q, G.nf2, 2, w6, G.sf2, G.emf2);
    v = F(Q / six::total_count());
    set_variances();
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    six::test_normal(G.nb1, m1, v, G.sb1);
    six::test_mixture(2, G.nb2, G.epb2, G.emb2, G.evb2, G.sb2);
    six::test_mixture(2, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

 private:
  void set_means() {
    G.emb2[0] = m1, G.emb2[1] = m3;
    G.emf2[0] = m1, G.emf2[1] = m3;
  }
  void set_variances() {
    G.evb2[0] = G.evb2[1] = v;
    G.evf2[0] = G.evf2[1] = v;
  }
};

// F1 equal to P2 (m2 = m3): B1 m1, m3 (1/2 each), B2 one normal
// N(m3, v), F2 m1 1/4, m3 3/4. Starts from the P2 mean alone.
class A4 : public OneGene {
 public:
  A4() : OneGene("A-4", 6) {}

  void start() override {
    m1 = G.mp1;
    m3 = m2 = G.mp2;
    v = six::pooled_start_variance();
    G.epb1[0] = 0.5f, G.epb1[1] = 0.5f;
    G.epf2[0] = 0.25f, G.epf2[1] = 0.75f;
    set_means();
    set_variances();
  }

  double logL() override {
    return six::parents_logL(m1, m2, m3, v) +
           mix_b1.logL2(G.nb1, 2, G.epb1, G.emb1, G.evb1, G.sb1) +
           logL1(G.nb2, m3, v, G.sb2) + mix_f2.logL2(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

  void pass() override {
    mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, G.evb1, G.sb1, w4, "B1");
    mix_f2.Estep(G.nf2, 2, G.epf2, G.emf2, G.evf2, G.sf2, w6, "F2");
    // m1: P1, B1 class 0, F2 class 0; m2 = m3: F1, P2, B2, B1 class 1, F2
    // class 1.
    float s1 = F(d(G.np1) * G.mp1), n1 = F(G.np1);
    add_class(s1, n1, G.nb1, w4[0], G.sb1);
    add_class(s1, n1, G.nf2, w6[0], G.sf2);
    float s3 = F(d(G.nf1) * G.mf1), n3 = F(G.nf1);
    add_to(s3, d(G.np2) * G.mp2);
    add_to(s3, d(G.nb2) * G.mb2);
    add_to(n3, G.np2);
    add_to(n3, G.nb2);
    add_class(s3, n3, G.nb1, w4[1], G.sb1);
    add_class(s3, n3, G.nf2, w6[1], G.sf2);
    m1 = F(d(s1) / n1);
    m3 = m2 = F(d(s3) / n3);
    set_means();
    double Q = six::parent_squares(m1, m2, m3);
    add_wssq(Q, G.nb1, 2, w4, G.sb1, G.emb1);
    add_ssq(Q, G.nb2, G.sb2, m3);
    add_wssq(Q, G.nf2, 2, w6, G.sf2, G.emf2);
    v = F(Q / six::total_count());
    set_variances();
  }

  void tests() override {
    six::test_parents(m1, m2, m3, v);
    six::test_mixture(2, G.nb1, G.epb1, G.emb1, G.evb1, G.sb1);
    six::test_normal(G.nb2, m3, v, G.sb2);
    six::test_mixture(2, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
  }

 private:
  void set_means() {
    G.emb1[0] = m1, G.emb1[1] = m3;
    G.emf2[0] = m1, G.emf2[1] = m3;
  }
  void set_variances() {
    G.evb1[0] = G.evb1[1] = v;
    G.evf2[0] = G.evf2[1] = v;
  }
};

// ---------------------------------------------------------------------------
// C: every generation one normal about its sample mean, computed directly.
// L0 is the separate-variance log-likelihood, L1 the same-variance one, in
// which P1, F1 and P2 share the pooled start variance (divisor N - 1, so
// its "max_logL" is not the maximum).

struct CValues {
  float m[6];  // the sample means, P1 F1 P2 B1 B2 F2
  float s[6];  // the sample variances
  float v;     // the pooled start variance of P1, F1 and P2
  double L0, L1;
};

float* sample(int i) {
  float* const s[6] = {G.sp1, G.sf1, G.sp2, G.sb1, G.sb2, G.sf2};
  return s[i];
}
int count(int i) {
  const int n[6] = {G.np1, G.nf1, G.np2, G.nb1, G.nb2, G.nf2};
  return n[i];
}

const char* const kMeanNames[6] = {"m1", "m2", "m3", "m4", "m5", "m6"};

// Six means, then v (P1, F1, P2) and v4, v5, v6 (B1, B2, F2): the two lines
// that C with the same variance and C-1 write alike on the console and in
// zel.txt.
std::string six_normal_lines(const float (&m)[6], float v, float v4, float v5, float v6) {
  return formatted("m1=%5.2f m2=%5.2f m3=%5.2f m4=%5.2f m5=%5.2f m6=%5.2f\n", m[0], m[1], m[2],
                   m[3], m[4], m[5]) +
         formatted(" v=%5.2f v4=%5.2f v5=%5.2f v6=%5.2f\n", v, v4, v5, v6);
}

// P1, F1 and P2 share v; B1, B2 and F2 keep their own.
class CSameVariance : public em::Variant {
 public:
  explicit CSameVariance(const CValues& c) : c(c) {
    for (int i = 0; i < 6; ++i) estimate(kMeanNames[i], this->c.m[i]);
    variance("v", this->c.v);
    variance("v4", this->c.s[3]);
    variance("v5", this->c.s[4]);
    variance("v6", this->c.s[5]);
  }
  std::string label() const override { return "C (same variance)"; }
  std::string heading() const override { return "\nModel C:\nP1,F1 and P2 have the same variance:\n"; }
  double logL() const override { return c.L1; }
  void write_block(Results& in, double L) override {
    em::fit_line(in, L, 20);
    in.printf("%s", six_normal_lines(c.m, c.v, c.s[3], c.s[4], c.s[5]).c_str());
  }
  void tests() override {
    for (int i = 0; i < 6; ++i) six::test_normal(count(i), c.m[i], i < 3 ? c.v : c.s[i], sample(i));
  }

 private:
  CValues c;
};

// Every generation its own sample variance.
class CSeparateVariances : public em::Variant {
 public:
  explicit CSeparateVariances(const CValues& c) : c(c) {
    const char* const names[6] = {"v1", "v2", "v3", "v4", "v5", "v6"};
    for (int i = 0; i < 6; ++i) {
      estimate(kMeanNames[i], this->c.m[i]);
      variance(names[i], this->c.s[i]);
    }
  }
  std::string label() const override { return "C (separate variances)"; }
  std::string heading() const override { return "P1,F1 and P2 don't have the same variance:\n"; }
  double logL() const override { return c.L0; }
  // m6 and v6 with six decimals.
  void write_block(Results& in, double L) override {
    em::fit_line(in, L, 24);
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f m4=%5.2f m5=%5.2f m6=%f\n", c.m[0], c.m[1], c.m[2],
              c.m[3], c.m[4], c.m[5]);
    in.printf("v1=%5.2f v2=%5.2f v3=%5.2f v4=%5.2f v5=%5.2f v6=%f\n", c.s[0], c.s[1], c.s[2],
              c.s[3], c.s[4], c.s[5]);
  }
  void tests() override {
    for (int i = 0; i < 6; ++i) six::test_normal(count(i), c.m[i], c.s[i], sample(i));
  }

 private:
  CValues c;
};

// ---------------------------------------------------------------------------
// C-1: six single normals whose means are additive:
//   P1 N(m1, v), F1 N(m2, v), P2 N(m3, v), B1 N(m4, v4), B2 N(m5, v5),
//   F2 N(m6, v6), with B1 = (P1 + F1)/2, B2 = (F1 + P2)/2, F2 = (B1 + B2)/2.
// No E-step: each pass is a variance-weighted least-squares step of the
// means from the sample means, then the maximum-likelihood variances.

// C-1's system, in rows and columns 0..2 of G.I. Rows over (m1, ..., m6),
// each row times the means = 0:
//   c0 = (1, 1, 0, -2,  0,  0)   m1 + m2 = 2 m4
//   c1 = (0, 1, 1,  0, -2,  0)   m2 + m3 = 2 m5
//   c2 = (0, 0, 0,  1,  1, -2)   m4 + m5 = 2 m6
// weights v/np1, v/nf1, v/np2, v4/nb1, v5/nb2, v6/nf2;
// I[k][l] = sum c_k c_l weight, b[k] = sum c_k (sample mean),
// mean = sample mean - weight * sum_k Lamda_k c_k.
C1Means solve_c_1_impl(float v, float v4, float v5, float v6) {
  const double np1 = G.np1, nf1 = G.nf1, np2 = G.np2, nb1 = G.nb1, nb2 = G.nb2, nf2 = G.nf2;
  auto& I = G.I;
  I[0][0] = F(d(v) / np1 + d(v) / nf1 + 4.0 * v4 / nb1);
  I[0][1] = F(d(v) / nf1);
  I[0][2] = F(-2.0 * v4 / nb1);
  I[1][0] = F(d(v) / nf1);
  I[1][1] = F(d(v) / nf1 + d(v) / np2 + 4.0 * v5 / nb2);
  I[1][2] = F(-2.0 * v5 / nb2);
  I[2][0] = F(-2.0 * v4 / nb1);
  I[2][1] = F(-2.0 * v5 / nb2);
  I[2][2] = F(d(v4) / nb1 + d(v5) / nb2 + 4.0 * v6 / nf2);
  const float b[3] = {F(d(G.mp1) + G.mf1 - 2.0 * G.mb1), F(d(G.mf1) + G.mp2 - 2.0 * G.mb2),
                      F(d(G.mb1) + G.mb2 - 2.0 * G.mf2)};
  float Lamda[3];
  six::Solve(3, b, Lamda);  // Inver_matrix(3)
  const double L0 = Lamda[0], L1 = Lamda[1], L2 = Lamda[2];
  return {F(G.mp1 - L0 * v / np1),
          F(G.mf1 - (L0 + L1) * v / nf1),
          F(G.mp2 - L1 * v / np2),
          F(G.mb1 + (2.0 * L0 - L2) * v4 / nb1),
          F(G.mb2 + (2.0 * L1 - L2) * v5 / nb2),
          F(G.mf2 + 2.0 * L2 * v6 / nf2)};
}

class C1 : public em::Fit {
 public:
  C1() {
    for (int i = 0; i < 6; ++i) estimate(kMeanNames[i], m[i]);
    variance("v", v);
    variance("v4", v4);
    variance("v5", v5);
    variance("v6", v6);
  }
  std::string label() const override { return "C-1"; }
  std::string header() const override { return "\nModel C-1:\n"; }

  // The segregating generations start from their sample variances.
  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    m4 = F((d(m1) + m2) / 2.0);
    m5 = F((d(m2) + m3) / 2.0);
    m6 = F((d(m4) + m5) / 2.0);
    v = six::pooled_start_variance();
    v4 = G.vb1;
    v5 = G.vb2;
    v6 = G.vf2;
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           logL1(G.nb1, m4, v4, G.sb1) + logL1(G.nb2, m5, v5, G.sb2) + logL1(G.nf2, m6, v6, G.sf2);
  }

  void print_params(bool) override { con() << six_normal_lines(m, v, v4, v5, v6); }

  void pass() override {
    const C1Means c = solve_c_1_impl(v, v4, v5, v6);
    m1 = c.m1, m2 = c.m2, m3 = c.m3, m4 = c.m4, m5 = c.m5, m6 = c.m6;
    v = six::parents_variance(m1, m2, m3);
    v4 = variance_about(G.nb1, G.sb1, m4);
    v5 = variance_about(G.nb2, G.sb2, m5);
    v6 = variance_about(G.nf2, G.sf2, m6);
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 14);
    in.printf("%s", six_normal_lines(m, v, v4, v5, v6).c_str());
  }

  void tests() override {
    six::test_normal(G.np1, m1, v, G.sp1);
    six::test_normal(G.nf1, m2, v, G.sf1);
    six::test_normal(G.np2, m3, v, G.sp2);
    six::test_normal(G.nb1, m4, v4, G.sb1);
    six::test_normal(G.nb2, m5, v5, G.sb2);
    six::test_normal(G.nf2, m6, v6, G.sf2);
  }

 private:
  float m[6] = {};
  float &m1 = m[0], &m2 = m[1], &m3 = m[2], &m4 = m[3], &m5 = m[4], &m6 = m[5];
  float v = 0, v4 = 0, v5 = 0, v6 = 0;
};

}  // namespace

void EMa_1(float error) { em::fit<A1>(error); }
void EMa_2(float error) { em::fit<A2>(error); }
void EMa_3(float error) { em::fit<A3>(error); }
void EMa_4(float error) { em::fit<A4>(error); }

void EMc() {
  CValues c = {{G.mp1, G.mf1, G.mp2, G.mb1, G.mb2, G.mf2},
               {G.vp1, G.vf1, G.vp2, G.vb1, G.vb2, G.vf2},
               six::pooled_start_variance(), 0, 0};
  for (int i = 0; i < 6; ++i) c.L0 += logL1(count(i), c.m[i], c.s[i], sample(i));
  for (int i = 0; i < 6; ++i) c.L1 += logL1(count(i), c.m[i], i < 3 ? c.v : c.s[i], sample(i));
  con() << "\nModel C: logL0=" << c.L0 << "  logL1=" << c.L1 << "\n";
  con() << six_normal_lines(c.m, c.v, c.s[3], c.s[4], c.s[5]);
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

C1Means solve_c_1(float v, float v4, float v5, float v6) { return solve_c_1_impl(v, v4, v5, v6); }

}  // namespace zel::zelf2ac
