#include "models.h"

#include <string>

#include "console.h"
#include "design.h"
#include "estep.h"
#include "five_lagrange.h"
#include "skeleton.h"

namespace zel::zelcd {

using em::add_ssq;
using em::add_wssq;
using em::check_weight;
using em::sum;
using em::variance_about;
using five::G;

namespace {

constexpr int kB = kBackcrossCapacity;

double d(float x) { return x; }

// The plain sum and count of one generation, for a mean of its own.
Moment sample_moment(int n, const float* s) { return {sum(n, s), static_cast<double>(n)}; }

// The common variance v of P1, F1 and P2 about their new means, one running
// sum over the three, divisor np1 + nf1 + np2 (no -1).
float parents_variance(float m1, float m2, float m3) {
  double Q = 0;
  add_ssq(Q, G.np1, G.sp1, m1);
  add_ssq(Q, G.nf1, G.sf1, m2);
  add_ssq(Q, G.np2, G.sp2, m3);
  return static_cast<float>(Q / (G.np1 + G.nf1 + G.np2));
}

// ---------------------------------------------------------------------------
// C: every generation one normal about its sample mean, computed directly.
// Both variants come from the statistics before any Test line sorts the
// samples, so their log-likelihoods are formed first.

struct CValues {
  float m1, m2, m3, m4, m5;  // the sample means
  float v1, v2, v3, v4, v5;  // the sample variances
  float v;                   // the pooled start variance of P1, F1 and P2
  double L0, L1;             // same-variance and separate-variance variant
};

// The log-likelihood of the sample means: P1, F1 and P2 with the variances
// given, B1 and B2 with their own.
double c_logL(const CValues& c, float vp1, float vf1, float vp2) {
  return logL1(G.np1, c.m1, vp1, G.sp1) + logL1(G.nf1, c.m2, vf1, G.sf1) +
         logL1(G.np2, c.m3, vp2, G.sp2) + logL1(G.nb1, c.m4, c.v4, G.sb1) +
         logL1(G.nb2, c.m5, c.v5, G.sb2);
}

// What the two variants share: the five sample means, B1 and B2 with their
// own sample variances; P1, F1 and P2 take the variant's variances.
class CVariant : public em::Variant {
 protected:
  explicit CVariant(const CValues& values) : c(values) {
    estimate("m1", c.m1);
    estimate("m2", c.m2);
    estimate("m3", c.m3);
    estimate("m4", c.m4);
    estimate("m5", c.m5);
  }
  // P1, F1, P2, B1 and B2 as one normal each.
  void test_generations(float vp1, float vf1, float vp2) {
    five::test_normal(G.np1, c.m1, vp1, G.sp1);
    five::test_normal(G.nf1, c.m2, vf1, G.sf1);
    five::test_normal(G.np2, c.m3, vp2, G.sp2);
    five::test_normal(G.nb1, c.m4, c.v4, G.sb1);
    five::test_normal(G.nb2, c.m5, c.v5, G.sb2);
  }

  CValues c;
};

// P1, F1 and P2 share v.
class CSameVariance : public CVariant {
 public:
  explicit CSameVariance(const CValues& values) : CVariant(values) {
    variance("v", c.v);
    variance("v4", c.v4);
    variance("v5", c.v5);
  }
  std::string label() const override { return "C (same variance)"; }
  std::string heading() const override { return "Model C:\nP1,F1 and P2 have the same variance:\n"; }
  double logL() const override { return c.L0; }
  void write_block(Results& in, double L) override {
    em::fit_line(in, L, 16);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f\n", c.m1, c.m2, c.m3, c.v);
    in.printf("m4=%5.2f   m5=%5.2f   v4=%5.2f   v5=%5.2f\n", c.m4, c.m5, c.v4, c.v5);
  }
  void tests() override { test_generations(c.v, c.v, c.v); }
};

// Every generation its own sample variance.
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
  double logL() const override { return c.L1; }
  void write_block(Results& in, double L) override {
    em::fit_line(in, L, 20);
    in.printf("m1=%5.2f  m2=%5.2f  m3=%5.2f  m4=%5.2f  m5=%5.2f\n", c.m1, c.m2, c.m3, c.m4, c.m5);
    in.printf("v1=%5.2f  v2=%5.2f  v3=%5.2f  v4=%5.2f  v5=%5.2f\n", c.v1, c.v2, c.v3, c.v4, c.v5);
  }
  void tests() override { test_generations(c.v1, c.v2, c.v3); }
};

// ---------------------------------------------------------------------------
// C-1: five single normals, B1 and B2 at the midpoints of their parents:
//   P1 N(m1, v), F1 N(m2, v), P2 N(m3, v), B1 N(m4, v4), B2 N(m5, v5)
// No E-step: each pass is a weighted least-squares step of the means, then
// the maximum-likelihood variances.

// C-1's system, through the inverse of I (rows and columns 1..2). Rows over
// (m1, m2, m3, m4, m5), each row times the means = 0:
//   c1 = (1, 1, 0, -2,  0)   m1 + m2 = 2 m4
//   c2 = (0, 1, 1,  0, -2)   m2 + m3 = 2 m5
// weights v/n1, v/n2, v/n3, v4/n4, v5/n5;
// I[k][l] = sum c_k c_l weight, b[k] = sum c_k sum / n,
// mean = (sum - variance * sum_k Lamda_k c_k) / n.
void solve_c_1_impl(const Moment* s, Variances var, float* m) {
  const char* names[5] = {"m1", "m2", "m3", "m4", "m5"};
  for (int i = 0; i < 5; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, np1 = s[0].n, sum2 = s[1].sum, nf1 = s[1].n, sum3 = s[2].sum,
               np2 = s[2].n, sum4 = s[3].sum, nb1 = s[3].n, sum5 = s[4].sum, nb2 = s[4].n;
  const double v = var.v, v4 = var.v4, v5 = var.v5;
  auto& I = G.I;
  float b[3] = {};
  I[1][1] = static_cast<float>(v / np1 + v / nf1 + 4.0 * v4 / nb1);
  I[1][2] = static_cast<float>(v / nf1);
  I[2][1] = static_cast<float>(v / nf1);
  I[2][2] = static_cast<float>(v / nf1 + v / np2 + 4.0 * v5 / nb2);
  b[1] = static_cast<float>(sum1 / np1 + sum2 / nf1 - 2.0 * sum4 / nb1);
  b[2] = static_cast<float>(sum2 / nf1 + sum3 / np2 - 2.0 * sum5 / nb2);
  float Lamda[3];
  five::Solve(2, b, Lamda);  // Inver_matrix(3)
  const double Lamda1 = Lamda[1], Lamda2 = Lamda[2];
  m[0] = static_cast<float>((sum1 - Lamda1 * v) / np1);
  m[1] = static_cast<float>((sum2 - Lamda1 * v - Lamda2 * v) / nf1);
  m[2] = static_cast<float>((sum3 - Lamda2 * v) / np2);
  m[3] = static_cast<float>((2.0 * Lamda1 * v4 + sum4) / nb1);
  m[4] = static_cast<float>((2.0 * Lamda2 * v5 + sum5) / nb2);
}

class C1 : public em::Fit {
 public:
  C1() {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    estimate("m4", m4);
    estimate("m5", m5);
    variance("v", v);
    variance("v4", v4);
    variance("v5", v5);
  }
  std::string label() const override { return "C-1"; }
  std::string header() const override { return "Model C-1:\n"; }

  // The backcross variances start as the squared deviations about the
  // start midpoints, divisor n.
  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    m4 = static_cast<float>((d(m1) + m2) / 2.0);
    m5 = static_cast<float>((d(m2) + m3) / 2.0);
    v = five::pooled_start_variance();
    v4 = variance_about(G.nb1, G.sb1, m4);
    v5 = variance_about(G.nb2, G.sb2, m5);
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           logL1(G.nb1, m4, v4, G.sb1) + logL1(G.nb2, m5, v5, G.sb2);
  }

  void print_params(bool final) override {
    con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << "\n";
    con() << "m4=" << m4 << "  m5=" << m5;
    if (final) con() << "  v4=" << v4 << "  v5=" << v5;
    con() << "\n";
  }

  void pass() override {
    const Moment s[5] = {sample_moment(G.np1, G.sp1), sample_moment(G.nf1, G.sf1),
                         sample_moment(G.np2, G.sp2), sample_moment(G.nb1, G.sb1),
                         sample_moment(G.nb2, G.sb2)};
    float m[5];
    solve_c_1_impl(s, {v, v4, v5}, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m4 = m[3], m5 = m[4];
    v = parents_variance(m1, m2, m3);
    v4 = variance_about(G.nb1, G.sb1, m4);
    v5 = variance_about(G.nb2, G.sb2, m5);
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 12);
    in.printf("m1=%5.2f  m2=%5.2f  m3=%5.2f  m4=%5.2f  m5=%5.2f\n", m1, m2, m3, m4, m5);
    in.printf(" v=%5.2f  v4=%5.2f  v5=%5.2f\n", v, v4, v5);
  }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_normal(G.nb1, m4, v4, G.sb1);
    five::test_normal(G.nb2, m5, v5, G.sb2);
  }

 private:
  float m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, v = 0, v4 = 0, v5 = 0;
};

// ---------------------------------------------------------------------------
// D and D-1 to D-4: one major gene with polygenes.
//   P1 N(m1, v), F1 N(m2, v), P2 N(m3, v)
//   B1 an equal mixture of m41, m42 with variance v4, or one normal N(m4, v4)
//   B2 an equal mixture of m51, m52 with variance v5, or one normal N(m5, v5)
// Each pass: E-step of each mixture backcross with its own variance, the
// means (the model's M-step), the component sets refreshed, then v over
// P1, F1 and P2 (divisor N, no -1) and each backcross variance over its
// own sample size.

class OneGenePolygenes : public em::Fit {
 public:
  OneGenePolygenes(const char* label, bool b1_mixture, bool b2_mixture)
      : label_(label), b1_mixture(b1_mixture), b2_mixture(b2_mixture) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    if (b1_mixture) {
      estimate("m41", m41);
      estimate("m42", m42);
    } else {
      estimate("m4", m4);
    }
    if (b2_mixture) {
      estimate("m51", m51);
      estimate("m52", m52);
    } else {
      estimate("m5", m5);
    }
    variance("v", v);
    variance("v4", v4);
    variance("v5", v5);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "Model " + label_ + ":\n"; }

  // The model's own class means and backcross variances follow in start().
  void start_parents() {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = five::pooled_start_variance();
    // A mixture's variance starts at 1.5 v, a one-normal backcross's at its
    // own sample variance.
    const float mixture_start = static_cast<float>(v * 1.5);
    v4 = b1_mixture ? mixture_start : G.vb1;
    v5 = b2_mixture ? mixture_start : G.vb2;
    // Only a mixture backcross's component set is written.
    if (b1_mixture) G.epb1[0] = G.epb1[1] = 0.5f;
    if (b2_mixture) G.epb2[0] = G.epb2[1] = 0.5f;
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           (b1_mixture ? mix_b1.logL2(G.nb1, 2, G.epb1, G.emb1, v4, G.sb1)
                       : logL1(G.nb1, m4, v4, G.sb1)) +
           (b2_mixture ? mix_b2.logL2(G.nb2, 2, G.epb2, G.emb2, v5, G.sb2)
                       : logL1(G.nb2, m5, v5, G.sb2));
  }

  // The first line: " m1=.. m2=.. m3=.. v=.." in the loop (leading blank),
  // "m1=.. m2=.. m3=.." after it; then the model's class means, and after
  // the loop the three variances.
  void print_params(bool final) override {
    if (final)
      con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "\n";
    else
      con() << " m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << "\n";
    if (b1_mixture)
      con() << "m41=" << m41 << " m42=" << m42;
    else
      con() << "m4=" << m4;
    if (b2_mixture)
      con() << " m51=" << m51 << " m52=" << m52 << "\n";
    else
      con() << " m5=" << m5 << "\n";
    if (final) con() << "v=" << v << "  v4=" << v4 << "  v5=" << v5 << "\n";
  }

  void pass() override {
    if (b1_mixture) mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, v4, G.sb1, w4, "B1");
    if (b2_mixture) mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, v5, G.sb2, w5, "B2");
    // The data sum and weight of every mean, in the order of the model's
    // parameter line: P1, F1, P2 plain; a mixture class posterior-weighted;
    // a one-normal backcross plain.
    Moment s[7];
    int k = 0;
    s[k++] = sample_moment(G.np1, G.sp1);
    s[k++] = sample_moment(G.nf1, G.sf1);
    s[k++] = sample_moment(G.np2, G.sp2);
    if (b1_mixture) {
      s[k++] = five::class_moment(G.nb1, w4[0], G.sb1);
      s[k++] = five::class_moment(G.nb1, w4[1], G.sb1);
    } else {
      s[k++] = sample_moment(G.nb1, G.sb1);
    }
    if (b2_mixture) {
      s[k++] = five::class_moment(G.nb2, w5[0], G.sb2);
      s[k++] = five::class_moment(G.nb2, w5[1], G.sb2);
    } else {
      s[k++] = sample_moment(G.nb2, G.sb2);
    }
    float m[7];
    solve(s, {v, v4, v5}, m);
    k = 0;
    m1 = m[k++], m2 = m[k++], m3 = m[k++];
    if (b1_mixture)
      m41 = m[k++], m42 = m[k++];
    else
      m4 = m[k++];
    if (b2_mixture)
      m51 = m[k++], m52 = m[k++];
    else
      m5 = m[k++];
    refresh();

    v = parents_variance(m1, m2, m3);
    double Q4 = 0, Q5 = 0;
    if (b1_mixture)
      add_wssq(Q4, G.nb1, 2, w4, G.sb1, G.emb1);
    else
      add_ssq(Q4, G.nb1, G.sb1, m4);
    if (b2_mixture)
      add_wssq(Q5, G.nb2, 2, w5, G.sb2, G.emb2);
    else
      add_ssq(Q5, G.nb2, G.sb2, m5);
    v4 = static_cast<float>(Q4 / G.nb1);
    v5 = static_cast<float>(Q5 / G.nb2);
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, aic_constant());
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f ", m1, m2, m3);
    if (b1_mixture)
      in.printf("m41=%5.2f m42=%5.2f ", m41, m42);
    else
      in.printf("m4=%5.2f ", m4);
    if (b2_mixture)
      in.printf("m51=%5.2f m52=%5.2f\n", m51, m52);
    else
      in.printf("m5=%5.2f\n", m5);
    in.printf("v=%5.2f  v4=%5.2f  v5=%5.2f\n", v, v4, v5);
  }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    if (b1_mixture)
      five::test_mixture(2, G.nb1, G.epb1, G.emb1, v4, G.sb1);
    else
      five::test_normal(G.nb1, m4, v4, G.sb1);
    if (b2_mixture)
      five::test_mixture(2, G.nb2, G.epb2, G.emb2, v5, G.sb2);
    else
      five::test_normal(G.nb2, m5, v5, G.sb2);
  }

 protected:
  // The new means from the sums and weights, in parameter-line order.
  virtual void solve(const Moment* s, Variances var, float* m) = 0;
  virtual int aic_constant() const = 0;

  // The class means into the component sets of the mixture backcrosses.
  void refresh() {
    if (b1_mixture) G.emb1[0] = m41, G.emb1[1] = m42;
    if (b2_mixture) G.emb2[0] = m51, G.emb2[1] = m52;
  }

  std::string label_;
  const bool b1_mixture, b2_mixture;
  float m1 = 0, m2 = 0, m3 = 0, m41 = 0, m42 = 0, m51 = 0, m52 = 0, m4 = 0, m5 = 0;
  float v = 0, v4 = 0, v5 = 0;
  float w4[2][kB];
  float w5[2][kB];
  em::Mixture<2, kB> mix_b1, mix_b2;
};

// D: every mean its own weighted average.
void solve_d_impl(const Moment* s, Variances, float* m) {
  const char* names[7] = {"m1", "m2", "m3", "m41", "m42", "m51", "m52"};
  for (int i = 0; i < 7; ++i) {
    check_weight(s[i].n, names[i]);
    m[i] = static_cast<float>(s[i].sum / s[i].n);
  }
}

class D : public OneGenePolygenes {
 public:
  D() : OneGenePolygenes("D", true, true) {}
  void start() override {
    start_parents();
    m41 = m1, m42 = m2;
    m51 = m2, m52 = m3;
    refresh();
  }

 protected:
  void solve(const Moment* s, Variances var, float* m) override { solve_d_impl(s, var, m); }
  int aic_constant() const override { return 20; }
};

// The systems of D-1 to D-4, through the inverse of I (rows and columns
// from 1). Each backcross relation is written as its left side minus its
// right side:
//   B1: m1 + m2 - m41 - m42 = 0   (D-2: m1 + m2 - 2 m4 = 0)
//   B2: m2 + m3 - m51 - m52 = 0   (D-3: m2 + m3 - 2 m5 = 0)
// Row 1 is their sum, row 2 the B1 relation minus the B2 relation. Each
// mean's weight is its variance over its weight count: v/n1, v/n2, v/n3,
// v4/n41, v4/n42 (v4/n4), v5/n51, v5/n52 (v5/n5).
// I[k][l] = sum c_k c_l weight, b[k] = sum c_k sum / n,
// mean = (sum - variance * sum_k Lamda_k c_k) / n.

// D-1: rows over (m1, m2, m3, m41, m42, m51, m52):
//   c1 = (1, 2,  1, -1, -1, -1, -1)
//   c2 = (1, 0, -1, -1, -1,  1,  1)
void solve_d_1_impl(const Moment* s, Variances var, float* m) {
  const char* names[7] = {"m1", "m2", "m3", "m41", "m42", "m51", "m52"};
  for (int i = 0; i < 7; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum41 = s[3].sum, n41 = s[3].n, sum42 = s[4].sum, n42 = s[4].n,
               sum51 = s[5].sum, n51 = s[5].n, sum52 = s[6].sum, n52 = s[6].n;
  const double v = var.v, v4 = var.v4, v5 = var.v5;
  auto& I = G.I;
  float b[3] = {};
  I[1][1] = static_cast<float>(v / n1 + 4.0 * v / n2 + v / n3 + v4 / n41 + v4 / n42 + v5 / n51 +
                               v5 / n52);
  I[1][2] = static_cast<float>(v / n1 - v / n3 + v4 / n41 + v4 / n42 - v5 / n51 - v5 / n52);
  I[2][1] = I[1][2];
  I[2][2] = static_cast<float>(v / n1 + v / n3 + v4 / n41 + v4 / n42 + v5 / n51 + v5 / n52);
  b[1] = static_cast<float>(sum1 / n1 + 2.0 * sum2 / n2 + sum3 / n3 - sum41 / n41 - sum42 / n42 -
                            sum51 / n51 - sum52 / n52);
  b[2] = static_cast<float>(sum1 / n1 - sum3 / n3 - sum41 / n41 - sum42 / n42 + sum51 / n51 +
                            sum52 / n52);
  float Lamda[3];
  five::Solve(2, b, Lamda);  // Inver_matrix(3)
  const double Lamda1 = Lamda[1], Lamda2 = Lamda[2];
  m[0] = static_cast<float>((sum1 - Lamda1 * v - Lamda2 * v) / n1);
  m[1] = static_cast<float>((sum2 - 2.0 * Lamda1 * v) / n2);
  m[2] = static_cast<float>((sum3 - Lamda1 * v + Lamda2 * v) / n3);
  m[3] = static_cast<float>((sum41 + Lamda1 * v4 + Lamda2 * v4) / n41);
  m[4] = static_cast<float>((sum42 + Lamda1 * v4 + Lamda2 * v4) / n42);
  m[5] = static_cast<float>((sum51 + Lamda1 * v5 - Lamda2 * v5) / n51);
  m[6] = static_cast<float>((sum52 + Lamda1 * v5 - Lamda2 * v5) / n52);
}

// D-2: B1 one normal. Rows over (m1, m2, m3, m4, m51, m52):
//   c1 = (1, 2,  1, -2, -1, -1)
//   c2 = (1, 0, -1, -2,  1,  1)
void solve_d_2_impl(const Moment* s, Variances var, float* m) {
  const char* names[6] = {"m1", "m2", "m3", "m4", "m51", "m52"};
  for (int i = 0; i < 6; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum4 = s[3].sum, n4 = s[3].n, sum51 = s[4].sum, n51 = s[4].n,
               sum52 = s[5].sum, n52 = s[5].n;
  const double v = var.v, v4 = var.v4, v5 = var.v5;
  auto& I = G.I;
  float b[3] = {};
  I[1][1] = static_cast<float>(v / n1 + 4.0 * v / n2 + v / n3 + 4.0 * v4 / n4 + v5 / n51 + v5 / n52);
  I[1][2] = static_cast<float>(v / n1 - v / n3 + 4.0 * v4 / n4 - v5 / n51 - v5 / n52);
  I[2][1] = I[1][2];
  I[2][2] = static_cast<float>(v / n1 + v / n3 + 4.0 * v4 / n4 + v5 / n51 + v5 / n52);
  b[1] = static_cast<float>(sum1 / n1 + 2.0 * sum2 / n2 + sum3 / n3 - 2.0 * sum4 / n4 -
                            sum51 / n51 - sum52 / n52);
  b[2] = static_cast<float>(sum1 / n1 - sum3 / n3 - 2.0 * sum4 / n4 + sum51 / n51 + sum52 / n52);
  float Lamda[3];
  five::Solve(2, b, Lamda);  // Inver_matrix(3)
  const double Lamda1 = Lamda[1], Lamda2 = Lamda[2];
  m[0] = static_cast<float>((sum1 - Lamda1 * v - Lamda2 * v) / n1);
  m[1] = static_cast<float>((sum2 - 2.0 * Lamda1 * v) / n2);
  m[2] = static_cast<float>((sum3 - Lamda1 * v + Lamda2 * v) / n3);
  m[3] = static_cast<float>((sum4 + 2.0 * Lamda1 * v4 + 2.0 * Lamda2 * v4) / n4);
  m[4] = static_cast<float>((sum51 + Lamda1 * v5 - Lamda2 * v5) / n51);
  m[5] = static_cast<float>((sum52 + Lamda1 * v5 - Lamda2 * v5) / n52);
}

// D-3: B2 one normal. Rows over (m1, m2, m3, m41, m42, m5):
//   c1 = (1, 2,  1, -1, -1, -2)
//   c2 = (1, 0, -1, -1, -1,  2)
void solve_d_3_impl(const Moment* s, Variances var, float* m) {
  const char* names[6] = {"m1", "m2", "m3", "m41", "m42", "m5"};
  for (int i = 0; i < 6; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum41 = s[3].sum, n41 = s[3].n, sum42 = s[4].sum, n42 = s[4].n,
               sum5 = s[5].sum, n5 = s[5].n;
  const double v = var.v, v4 = var.v4, v5 = var.v5;
  auto& I = G.I;
  float b[3] = {};
  I[1][1] = static_cast<float>(v / n1 + 4.0 * v / n2 + v / n3 + v4 / n41 + v4 / n42 + 4.0 * v5 / n5);
  I[1][2] = static_cast<float>(v / n1 - v / n3 + v4 / n41 + v4 / n42 - 4.0 * v5 / n5);
  I[2][1] = I[1][2];
  I[2][2] = static_cast<float>(v / n1 + v / n3 + v4 / n41 + v4 / n42 + 4.0 * v5 / n5);
  b[1] = static_cast<float>(sum1 / n1 + 2.0 * sum2 / n2 + sum3 / n3 - sum41 / n41 - sum42 / n42 -
                            2.0 * sum5 / n5);
  b[2] = static_cast<float>(sum1 / n1 - sum3 / n3 - sum41 / n41 - sum42 / n42 + 2.0 * sum5 / n5);
  float Lamda[3];
  five::Solve(2, b, Lamda);  // Inver_matrix(3)
  const double Lamda1 = Lamda[1], Lamda2 = Lamda[2];
  m[0] = static_cast<float>((sum1 - Lamda1 * v - Lamda2 * v) / n1);
  m[1] = static_cast<float>((sum2 - 2.0 * Lamda1 * v) / n2);
  m[2] = static_cast<float>((sum3 - Lamda1 * v + Lamda2 * v) / n3);
  m[3] = static_cast<float>((sum41 + Lamda1 * v4 + Lamda2 * v4) / n41);
  m[4] = static_cast<float>((sum42 + Lamda1 * v4 + Lamda2 * v4) / n42);
  m[5] = static_cast<float>((sum5 + 2.0 * Lamda1 * v5 - 2.0 * Lamda2 * v5) / n5);
}

// D-4: D-1's rows and a third, over (m1, m2, m3, m41, m42, m51, m52):
//   c3 = (0, 0, 0, -1, 1, 1, -1)   m42 - m41 = m52 - m51
// Column 3 is stored with the opposite sign (I[1][3] = -I[3][1], I[2][3] =
// -I[3][2], I[3][3] the negated weighted square of c3; b[3] as the rule
// gives it), so Lamda3 comes out negated and enters the class means with
// the opposite sign: the same means as the symmetric system.
void solve_d_4_impl(const Moment* s, Variances var, float* m) {
  const char* names[7] = {"m1", "m2", "m3", "m41", "m42", "m51", "m52"};
  for (int i = 0; i < 7; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum41 = s[3].sum, n41 = s[3].n, sum42 = s[4].sum, n42 = s[4].n,
               sum51 = s[5].sum, n51 = s[5].n, sum52 = s[6].sum, n52 = s[6].n;
  const double v = var.v, v4 = var.v4, v5 = var.v5;
  auto& I = G.I;
  float b[4] = {};
  I[1][1] = static_cast<float>(v / n1 + 4.0 * v / n2 + v / n3 + v4 / n41 + v4 / n42 + v5 / n51 +
                               v5 / n52);
  I[1][2] = static_cast<float>(v / n1 - v / n3 + v4 / n41 + v4 / n42 - v5 / n51 - v5 / n52);
  I[1][3] = static_cast<float>(-v4 / n41 + v4 / n42 + v5 / n51 - v5 / n52);
  I[2][1] = I[1][2];
  I[2][2] = static_cast<float>(v / n1 + v / n3 + v4 / n41 + v4 / n42 + v5 / n51 + v5 / n52);
  I[2][3] = static_cast<float>(-v4 / n41 + v4 / n42 - v5 / n51 + v5 / n52);
  I[3][1] = static_cast<float>(v4 / n41 - v4 / n42 - v5 / n51 + v5 / n52);
  I[3][2] = static_cast<float>(v4 / n41 - v4 / n42 + v5 / n51 - v5 / n52);
  I[3][3] = static_cast<float>(-v4 / n41 - v4 / n42 - v5 / n51 - v5 / n52);
  b[1] = static_cast<float>(sum1 / n1 + 2.0 * sum2 / n2 + sum3 / n3 - sum41 / n41 - sum42 / n42 -
                            sum51 / n51 - sum52 / n52);
  b[2] = static_cast<float>(sum1 / n1 - sum3 / n3 - sum41 / n41 - sum42 / n42 + sum51 / n51 +
                            sum52 / n52);
  b[3] = static_cast<float>(-sum41 / n41 + sum42 / n42 + sum51 / n51 - sum52 / n52);
  float Lamda[4];
  five::Solve(3, b, Lamda);  // Inver_matrix(4)
  const double Lamda1 = Lamda[1], Lamda2 = Lamda[2], Lamda3 = Lamda[3];
  m[0] = static_cast<float>((sum1 - Lamda1 * v - Lamda2 * v) / n1);
  m[1] = static_cast<float>((sum2 - 2.0 * Lamda1 * v) / n2);
  m[2] = static_cast<float>((sum3 - Lamda1 * v + Lamda2 * v) / n3);
  m[3] = static_cast<float>((sum41 + Lamda1 * v4 + Lamda2 * v4 - Lamda3 * v4) / n41);
  m[4] = static_cast<float>((sum42 + Lamda1 * v4 + Lamda2 * v4 + Lamda3 * v4) / n42);
  m[5] = static_cast<float>((sum51 + Lamda1 * v5 - Lamda2 * v5 + Lamda3 * v5) / n51);
  m[6] = static_cast<float>((sum52 + Lamda1 * v5 - Lamda2 * v5 - Lamda3 * v5) / n52);
}

class D1 : public OneGenePolygenes {
 public:
  D1() : OneGenePolygenes("D-1", true, true) {}
  void start() override {
    start_parents();
    m41 = m1, m42 = m2;
    m51 = m2, m52 = m3;
    refresh();
  }

 protected:
  void solve(const Moment* s, Variances var, float* m) override { solve_d_1_impl(s, var, m); }
  int aic_constant() const override { return 16; }
};

// D-2 starts m4 at the P1 mean, off its relation; the first M-step moves
// it there.
class D2 : public OneGenePolygenes {
 public:
  D2() : OneGenePolygenes("D-2", false, true) {}
  void start() override {
    start_parents();
    m4 = m1;
    m51 = m2, m52 = m3;
    refresh();
  }

 protected:
  void solve(const Moment* s, Variances var, float* m) override { solve_d_2_impl(s, var, m); }
  int aic_constant() const override { return 14; }
};

// D-3 starts m5 at the P2 mean, off its relation.
class D3 : public OneGenePolygenes {
 public:
  D3() : OneGenePolygenes("D-3", true, false) {}
  void start() override {
    start_parents();
    m41 = m1, m42 = m2;
    m5 = m3;
    refresh();
  }

 protected:
  void solve(const Moment* s, Variances var, float* m) override { solve_d_3_impl(s, var, m); }
  int aic_constant() const override { return 14; }
};

// D-4 starts on all three relations.
class D4 : public OneGenePolygenes {
 public:
  D4() : OneGenePolygenes("D-4", true, true) {}
  void start() override {
    start_parents();
    m41 = m1, m42 = m2;
    m51 = static_cast<float>(0.5 * m1 + 0.5 * m3);
    m52 = static_cast<float>(-0.5 * m1 + m2 + 0.5 * m3);
    refresh();
  }

 protected:
  void solve(const Moment* s, Variances var, float* m) override { solve_d_4_impl(s, var, m); }
  int aic_constant() const override { return 14; }
};

}  // namespace

void EMc() {
  CValues c;
  c.m1 = G.mp1, c.m2 = G.mf1, c.m3 = G.mp2, c.m4 = G.mb1, c.m5 = G.mb2;
  c.v1 = G.vp1, c.v2 = G.vf1, c.v3 = G.vp2, c.v4 = G.vb1, c.v5 = G.vb2;
  c.v = five::pooled_start_variance();
  c.L0 = c_logL(c, c.v, c.v, c.v);
  c.L1 = c_logL(c, c.v1, c.v2, c.v3);
  con() << "\nModel C: logL0=" << c.L0 << "  logL1=" << c.L1 << "\n";
  con() << "m1=" << c.m1 << "  m2=" << c.m2 << "  m3=" << c.m3 << "  v=" << c.v << "\n";
  con() << "m4=" << c.m4 << "  m5=" << c.m5 << "\n";
  CSameVariance same(c);
  em::write_variant(same);
  CSeparateVariances separate(c);
  em::write_variant(separate);
}

void EMc_1(float error) { em::fit<C1>(error); }

void EMd(float error) { em::fit<D>(error); }
void EMd_1(float error) { em::fit<D1>(error); }
void EMd_2(float error) { em::fit<D2>(error); }
void EMd_3(float error) { em::fit<D3>(error); }
void EMd_4(float error) { em::fit<D4>(error); }

void EM(float error) {
  EMc();
  EMc_1(error);
  EMd(error);
  EMd_1(error);
  EMd_2(error);
  EMd_3(error);
  EMd_4(error);
}

void solve_c_1(const Moment (&s)[5], Variances var, float (&m)[5]) { solve_c_1_impl(s, var, m); }
void solve_d_1(const Moment (&s)[7], Variances var, float (&m)[7]) { solve_d_1_impl(s, var, m); }
void solve_d_2(const Moment (&s)[6], Variances var, float (&m)[6]) { solve_d_2_impl(s, var, m); }
void solve_d_3(const Moment (&s)[6], Variances var, float (&m)[6]) { solve_d_3_impl(s, var, m); }
void solve_d_4(const Moment (&s)[7], Variances var, float (&m)[7]) { solve_d_4_impl(s, var, m); }

}  // namespace zel::zelcd
