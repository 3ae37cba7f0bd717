#include "models.h"

#include <string>

#include "console.h"
#include "design.h"
#include "estep.h"
#include "five_lagrange.h"
#include "skeleton.h"

namespace zel::zelb2 {

using em::sum;
using em::add_ssq;
using em::add_wssq;
using em::check_weight;
using em::wcount;
using em::wsum;
using five::G;

namespace {

constexpr int kB = five::kBackcrossCapacity;

float half(double x) { return static_cast<float>(x / 2); }

// What every model shares: the parents' and F1's means m1, m2, m3, one
// variance v for every generation and class, the share r of the extra
// backcross classes, and the posteriors of B1 (w4) and B2 (w5).
class TwoGene : public em::Fit {
 public:
  TwoGene(const char* label, int g) : label_(label), g(g) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    estimate("r", r);
    variance("v", v);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "\nModel " + label_ + ":\n"; }

 protected:
  static int N5() { return G.np1 + G.nf1 + G.np2 + G.nb1 + G.nb2; }

  // The share is stored as a float and held at most 0.5; nothing bounds it
  // from below.
  void set_share(double share) {
    r = static_cast<float>(share);
    if (r > 0.5f) r = 0.5f;
  }
  // A backcross's proportions: (1-r)/2 for the two main classes, then r/2
  // for each of two extra classes or r for a single one.
  void proportions(float* p) const {
    p[0] = p[1] = half(1.0 - r);
    if (g == 4)
      p[2] = p[3] = half(r);
    else
      p[2] = r;
  }

  // Both backcrosses as g-class mixtures.
  double logL_both() {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           mix_b1.logL2(G.nb1, g, G.epb1, G.emb1, v, G.sb1) + mix_b2.logL2(G.nb2, g, G.epb2, G.emb2, v, G.sb2);
  }
  void Estep_both() {
    mix_b1.Estep(G.nb1, g, G.epb1, G.emb1, v, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, g, G.epb2, G.emb2, v, G.sb2, w5, "B2");
  }
  // The squared deviations of P1, F1 and P2, the start of v's running sum.
  double parents_ssq() const {
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    return Q;
  }
  // v from the new means; the component sets must already hold them.
  void variance_both() {
    double Q = parents_ssq();
    add_wssq(Q, G.nb1, g, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, g, w5, G.sb2, G.emb2);
    v = static_cast<float>(Q / N5());
  }

  // "m1=.. m2=.. m3=.. v=.. r=..", with `gap` before r.
  void print_main(const char* gap) const {
    con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << gap << "r=" << r
          << "\n";
  }
  void tests_both() {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_mixture(g, G.nb1, G.epb1, G.emb1, v, G.sb1);
    five::test_mixture(g, G.nb2, G.epb2, G.emb2, v, G.sb2);
  }

  std::string label_;
  const int g;
  float m1 = 0, m2 = 0, m3 = 0, v = 0, r = 0;
  float w4[4][kB];
  float w5[4][kB];
  em::Mixture<4, kB> mix_b1, mix_b2;
};

// ---------------------------------------------------------------------------
// B-2 and B-2-1: four classes in each backcross, B1 = m1, m2, m41, m42 and
// B2 = m2, m3, m51, m52, proportions (1-r)/2, (1-r)/2, r/2, r/2.

class FourClass : public TwoGene {
 public:
  FourClass(const char* label, float im41, float im42, float im51, float im52)
      : TwoGene(label, 4), m41(im41), m42(im42), m51(im51), m52(im52) {
    estimate("m41", m41);
    estimate("m42", m42);
    estimate("m51", m51);
    estimate("m52", m52);
  }

  void start() override {
    r = 0.25f;
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = five::pooled_start_variance();
    refresh();
  }
  double logL() override { return logL_both(); }

  void print_params(bool final) override {
    print_main("  ");
    if (final)
      con() << "m41=" << m41 << "  m42=" << m42 << "  m51=" << m51 << "  m52=" << m52 << "\n";
    else
      con() << "m41=" << G.emb1[2] << "  m42=" << G.emb1[3] << "  m51=" << G.emb2[2]
            << "  m52=" << G.emb2[3] << "\n";
  }

  void tests() override { tests_both(); }

 protected:
  void refresh() {
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m41, G.emb1[3] = m42;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51, G.emb2[3] = m52;
    proportions(G.epb1);
    proportions(G.epb2);
  }
  void second_line(Results& in) const {
    in.printf("m41=%5.2f  m42=%5.2f  m51=%5.2f  m52=%5.2f\n", m41, m42, m51, m52);
  }

  float m41, m42, m51, m52;
};

// B-2: every mean its own weighted average.
class B2 : public FourClass {
 public:
  B2(float im41, float im42, float im51, float im52) : FourClass("B-2", im41, im42, im51, im52) {}

  void pass() override {
    Estep_both();
    Moment s1, s2, s3;
    five::parent_moments(w4, w5, s1, s2, s3);
    const Moment s41 = five::class_moment(G.nb1, w4[2], G.sb1);
    const Moment s42 = five::class_moment(G.nb1, w4[3], G.sb1);
    const Moment s51 = five::class_moment(G.nb2, w5[2], G.sb2);
    const Moment s52 = five::class_moment(G.nb2, w5[3], G.sb2);
    check_weight(s41.n, "m41");
    check_weight(s42.n, "m42");
    check_weight(s51.n, "m51");
    check_weight(s52.n, "m52");
    m1 = static_cast<float>(s1.sum / s1.n);
    m2 = static_cast<float>(s2.sum / s2.n);
    m3 = static_cast<float>(s3.sum / s3.n);
    m41 = static_cast<float>(s41.sum / s41.n);
    m42 = static_cast<float>(s42.sum / s42.n);
    m51 = static_cast<float>(s51.sum / s51.n);
    m52 = static_cast<float>(s52.sum / s52.n);
    // The share: the extra classes' posterior weight over both backcrosses.
    double extra = 0;
    for (int j = 0; j < G.nb1; ++j) extra += static_cast<double>(w4[2][j]) + w4[3][j];
    for (int j = 0; j < G.nb2; ++j) extra += static_cast<double>(w5[2][j]) + w5[3][j];
    set_share(extra / (G.nb1 + G.nb2));
    refresh();
    variance_both();
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 18);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f  r=%6.4f\n", m1, m2, m3, v, r);
    second_line(in);
  }
};

// B-2-1's system. Rows over (m1, m2, m3, m41, m42, m51, m52), each row times
// the means = 0:
//   c1 = (-1, -1,  0, 1, 1, 0, 0)   m41 + m42 = m1 + m2
//   c2 = ( 0, -1, -1, 0, 0, 1, 1)   m51 + m52 = m2 + m3
// a[k][l] = sum c_k c_l / n, b[k] = sum c_k sum / n; Cramer's rule.
void solve_b2_1_impl(const Moment (&s)[7], float (&m)[7]) {
  const char* names[7] = {"m1", "m2", "m3", "m41", "m42", "m51", "m52"};
  for (int i = 0; i < 7; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum41 = s[3].sum, n41 = s[3].n, sum42 = s[4].sum, n42 = s[4].n,
               sum51 = s[5].sum, n51 = s[5].n, sum52 = s[6].sum, n52 = s[6].n;
  float a[3][3] = {}, b[3] = {};
  a[1][1] = static_cast<float>(1 / n1 + 1 / n2 + 1 / n41 + 1 / n42);
  a[1][2] = static_cast<float>(1 / n2);
  a[2][1] = static_cast<float>(1 / n2);
  a[2][2] = static_cast<float>(1 / n2 + 1 / n3 + 1 / n51 + 1 / n52);
  b[1] = static_cast<float>(sum41 / n41 + sum42 / n42 - sum1 / n1 - sum2 / n2);
  b[2] = static_cast<float>(sum51 / n51 + sum52 / n52 - sum2 / n2 - sum3 / n3);
  float Lamda1, Lamda2;
  five::Cramer(a, b, Lamda1, Lamda2);
  m[0] = static_cast<float>((sum1 + Lamda1) / n1);
  m[1] = static_cast<float>((sum2 + Lamda1 + Lamda2) / n2);
  m[2] = static_cast<float>((sum3 + Lamda2) / n3);
  m[3] = static_cast<float>((sum41 - Lamda1) / n41);
  m[4] = static_cast<float>((sum42 - Lamda1) / n42);
  m[5] = static_cast<float>((sum51 - Lamda2) / n51);
  m[6] = static_cast<float>((sum52 - Lamda2) / n52);
}

// B-2-1: B-2 with m41 + m42 = m1 + m2 and m51 + m52 = m2 + m3.
class B2_1 : public FourClass {
 public:
  B2_1(float im41, float im42, float im51, float im52)
      : FourClass("B-2-1", im41, im42, im51, im52) {}

  void pass() override {
    Estep_both();
    Moment s[7];
    five::parent_moments(w4, w5, s[0], s[1], s[2]);
    s[3] = five::class_moment(G.nb1, w4[2], G.sb1);
    s[4] = five::class_moment(G.nb1, w4[3], G.sb1);
    s[5] = five::class_moment(G.nb2, w5[2], G.sb2);
    s[6] = five::class_moment(G.nb2, w5[3], G.sb2);
    float m[7];
    solve_b2_1_impl(s, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m41 = m[3], m42 = m[4], m51 = m[5], m52 = m[6];
    set_share((s[3].n + s[4].n + s[5].n + s[6].n) / (G.nb1 + G.nb2));
    refresh();
    variance_both();
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 18);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f r=%6.4f\n", m1, m2, m3, v, r);
    second_line(in);
  }
};

// ---------------------------------------------------------------------------
// B-2-2 and B-2-4: one extra class per backcross carrying the whole share,
// B1 = m1, m2, m4 and B2 = m2, m3, m5, proportions (1-r)/2, (1-r)/2, r.

class ThreeClass : public TwoGene {
 public:
  explicit ThreeClass(const char* label) : TwoGene(label, 3) {
    estimate("m4", m4);
    estimate("m5", m5);
  }
  double logL() override { return logL_both(); }
  void tests() override { tests_both(); }

 protected:
  void set_start() {
    m4 = static_cast<float>((static_cast<double>(m1) + m2) / 2);
    m5 = static_cast<float>((static_cast<double>(m2) + m3) / 2);
    r = 0.25f;
    v = five::pooled_start_variance();
    refresh();
  }
  void refresh() {
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m4;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m5;
    proportions(G.epb1);
    proportions(G.epb2);
  }
  // The M-step around the model's solver.
  void step(void (*solve)(const Moment (&)[5], float (&)[5])) {
    Estep_both();
    Moment s[5];
    five::parent_moments(w4, w5, s[0], s[1], s[2]);
    s[3] = five::class_moment(G.nb1, w4[2], G.sb1);
    s[4] = five::class_moment(G.nb2, w5[2], G.sb2);
    float m[5];
    solve(s, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m4 = m[3], m5 = m[4];
    set_share((s[3].n + s[4].n) / (G.nb1 + G.nb2));
    refresh();
    variance_both();
  }
  void print_extra() const { con() << "m4=" << G.emb1[2] << "  m5=" << G.emb2[2] << "\n"; }

  float m4 = 0, m5 = 0;
};

// B-2-2's system. Rows over (m1, m2, m3, m4, m5):
//   c1 = (-1, -1,  0, 2, 0)   2 m4 = m1 + m2
//   c2 = ( 0, -1, -1, 0, 2)   2 m5 = m2 + m3
void solve_b2_2_impl(const Moment (&s)[5], float (&m)[5]) {
  const char* names[5] = {"m1", "m2", "m3", "m4", "m5"};
  for (int i = 0; i < 5; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum4 = s[3].sum, n4 = s[3].n, sum5 = s[4].sum, n5 = s[4].n;
  float a[3][3] = {}, b[3] = {};
  a[1][1] = static_cast<float>(1 / n1 + 1 / n2 + 4 / n4);
  a[1][2] = static_cast<float>(1 / n2);
  a[2][1] = static_cast<float>(1 / n2);
  a[2][2] = static_cast<float>(1 / n2 + 1 / n3 + 4 / n5);
  b[1] = static_cast<float>(2 * sum4 / n4 - sum1 / n1 - sum2 / n2);
  b[2] = static_cast<float>(2 * sum5 / n5 - sum2 / n2 - sum3 / n3);
  float Lamda1, Lamda2;
  five::Cramer(a, b, Lamda1, Lamda2);
  m[0] = static_cast<float>((sum1 + Lamda1) / n1);
  m[1] = static_cast<float>((sum2 + Lamda1 + Lamda2) / n2);
  m[2] = static_cast<float>((sum3 + Lamda2) / n3);
  m[3] = static_cast<float>((sum4 - 2.0 * Lamda1) / n4);
  m[4] = static_cast<float>((sum5 - 2.0 * Lamda2) / n5);
}

// B-2-2: each extra class midway between its backcross's main classes.
class B2_2 : public ThreeClass {
 public:
  B2_2() : ThreeClass("B-2-2") {}

  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    set_start();
  }
  void pass() override { step(solve_b2_2_impl); }
  void print_params(bool final) override {
    print_main("  ");
    if (final)
      con() << "m4=" << m4 << "  m5=" << m5 << "\n";
    else
      print_extra();
  }
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 14);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f  r=%6.4f\n", m1, m2, m3, v, r);
    in.printf("m4=%5.2f   m5=%5.2f\n", m4, m5);
  }
};

// B-2-4's system, through the inverse of I (rows and columns 1..3). Rows
// over (m1, m2, m3, m4, m5):
//   c1 = (-1,  2, -1, 0, 0)   2 m2 = m1 + m3
//   c2 = (-1, -1,  0, 2, 0)   2 m4 = m1 + m2
//   c3 = ( 0, -1, -1, 0, 2)   2 m5 = m2 + m3
void solve_b2_4_impl(const Moment (&s)[5], float (&m)[5]) {
  const char* names[5] = {"m1", "m2", "m3", "m4", "m5"};
  for (int i = 0; i < 5; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum4 = s[3].sum, n4 = s[3].n, sum5 = s[4].sum, n5 = s[4].n;
  auto& I = G.I;
  float b[4] = {};
  I[1][1] = static_cast<float>(1 / n1 + 4 / n2 + 1 / n3);
  I[1][2] = static_cast<float>(1 / n1 - 2 / n2);
  I[1][3] = static_cast<float>(-2 / n2 + 1 / n3);
  b[1] = static_cast<float>(-sum1 / n1 + 2 * sum2 / n2 - sum3 / n3);
  I[2][1] = static_cast<float>(1 / n1 - 2 / n2);
  I[2][2] = static_cast<float>(1 / n1 + 1 / n2 + 4 / n4);
  I[2][3] = static_cast<float>(1 / n2);
  b[2] = static_cast<float>(-sum1 / n1 - sum2 / n2 + 2 * sum4 / n4);
  I[3][1] = static_cast<float>(-2 / n2 + 1 / n3);
  I[3][2] = static_cast<float>(1 / n2);
  I[3][3] = static_cast<float>(1 / n2 + 1 / n3 + 4 / n5);
  b[3] = static_cast<float>(-sum2 / n2 - sum3 / n3 + 2 * sum5 / n5);
  float Lamda[4];
  five::Solve(3, b, Lamda);  // Inver_matrix(4)
  const float Lamda1 = Lamda[1], Lamda2 = Lamda[2], Lamda3 = Lamda[3];
  m[0] = static_cast<float>((sum1 + Lamda1 + Lamda2) / n1);
  m[1] = static_cast<float>((sum2 - 2.0 * Lamda1 + Lamda2 + Lamda3) / n2);
  m[2] = static_cast<float>((sum3 + Lamda1 + Lamda3) / n3);
  m[3] = static_cast<float>((sum4 - 2.0 * Lamda2) / n4);
  m[4] = static_cast<float>((sum5 - 2.0 * Lamda3) / n5);
}

// B-2-4: B-2-2 with an additive F1, 2 m2 = m1 + m3.
class B2_4 : public ThreeClass {
 public:
  B2_4() : ThreeClass("B-2-4") {}

  void start() override {
    m1 = G.mp1;
    m3 = G.mp2;
    m2 = static_cast<float>((static_cast<double>(m1) + m3) / 2);
    set_start();
  }
  void pass() override { step(solve_b2_4_impl); }
  // The trace line has one blank before r, the final line two.
  void print_params(bool final) override {
    print_main(final ? "  " : " ");
    if (final)
      con() << "m4=" << m4 << "  m5=" << m5 << "\n";
    else
      print_extra();
  }
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 8);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f  r=%6.2f\n", m1, m2, m3, v, r);
    in.printf("m4=%5.2f   m5=%5.2f\n", m4, m5);
  }
};

// ---------------------------------------------------------------------------
// B-2-3: the four classes of B-2 with four constraints.

// B-2-3's system, through the inverse of I (rows and columns 1..4). Rows
// over (m1, m2, m3, m41, m42, m51, m52):
//   c1 = ( 1, 1,  0, -1, -1,  0,  0)   m1 + m2 = m41 + m42
//   c2 = ( 0, 1,  1,  0,  0, -1, -1)   m2 + m3 = m51 + m52
//   c3 = (-1, 2, -1,  0,  0,  0,  0)   2 m2 = m1 + m3
//   c4 = ( 0, 0,  0,  1, -1, -1,  1)   m41 - m42 = m51 - m52
// Row 4 and b[4] are stored with the opposite sign of c4's products: the
// symmetric system with its fourth equation times -1, same multipliers.
void solve_b2_3_impl(const Moment (&s)[7], float (&m)[7]) {
  const char* names[7] = {"m1", "m2", "m3", "m41", "m42", "m51", "m52"};
  for (int i = 0; i < 7; ++i) check_weight(s[i].n, names[i]);
  const double sum1 = s[0].sum, n1 = s[0].n, sum2 = s[1].sum, n2 = s[1].n, sum3 = s[2].sum,
               n3 = s[2].n, sum41 = s[3].sum, n41 = s[3].n, sum42 = s[4].sum, n42 = s[4].n,
               sum51 = s[5].sum, n51 = s[5].n, sum52 = s[6].sum, n52 = s[6].n;
  auto& I = G.I;
  float b[5] = {};
  I[1][1] = static_cast<float>(1 / n1 + 1 / n2 + 1 / n41 + 1 / n42);
  I[1][2] = static_cast<float>(1 / n2);
  I[1][3] = static_cast<float>(-1 / n1 + 2 / n2);
  I[1][4] = static_cast<float>(1 / n42 - 1 / n41);
  b[1] = static_cast<float>(sum1 / n1 + sum2 / n2 - sum41 / n41 - sum42 / n42);
  I[2][1] = static_cast<float>(1 / n2);
  I[2][2] = static_cast<float>(1 / n2 + 1 / n3 + 1 / n51 + 1 / n52);
  I[2][3] = static_cast<float>(2 / n2 - 1 / n3);
  I[2][4] = static_cast<float>(1 / n51 - 1 / n52);
  b[2] = static_cast<float>(sum2 / n2 + sum3 / n3 - sum51 / n51 - sum52 / n52);
  I[3][1] = static_cast<float>(-1 / n1 + 2 / n2);
  I[3][2] = static_cast<float>(2 / n2 - 1 / n3);
  I[3][3] = static_cast<float>(1 / n1 + 4 / n2 + 1 / n3);
  I[3][4] = 0;
  b[3] = static_cast<float>(-sum1 / n1 + 2 * sum2 / n2 - sum3 / n3);
  I[4][1] = static_cast<float>(1 / n41 - 1 / n42);
  I[4][2] = static_cast<float>(-1 / n51 + 1 / n52);
  I[4][3] = 0;
  I[4][4] = static_cast<float>(-1 / n41 - 1 / n42 - 1 / n51 - 1 / n52);
  b[4] = static_cast<float>(-sum41 / n41 + sum42 / n42 + sum51 / n51 - sum52 / n52);
  float Lamda[5];
  five::Solve(4, b, Lamda);  // Inver_matrix(5)
  const float Lamda1 = Lamda[1], Lamda2 = Lamda[2], Lamda3 = Lamda[3], Lamda4 = Lamda[4];
  m[0] = static_cast<float>((sum1 - Lamda1 + Lamda3) / n1);
  m[1] = static_cast<float>((sum2 - Lamda1 - Lamda2 - 2.0 * Lamda3) / n2);
  m[2] = static_cast<float>((sum3 - Lamda2 + Lamda3) / n3);
  m[3] = static_cast<float>((sum41 + Lamda1 - Lamda4) / n41);
  m[4] = static_cast<float>((sum42 + Lamda1 + Lamda4) / n42);
  m[5] = static_cast<float>((sum51 + Lamda2 + Lamda4) / n51);
  m[6] = static_cast<float>((sum52 + Lamda2 - Lamda4) / n52);
}

class B2_3 : public FourClass {
 public:
  B2_3() : FourClass("B-2-3", 0, 0, 0, 0) {}

  void start() override {
    r = 0.25f;
    m1 = G.mp1;
    m3 = G.mp2;
    m2 = static_cast<float>((static_cast<double>(m1) + m3) / 2);
    m41 = m1;
    m42 = m2;
    m51 = static_cast<float>((static_cast<double>(m1) + m3) / 2);
    m52 = static_cast<float>(-static_cast<double>(m1) / 2 + m2 + static_cast<double>(m3) / 2);
    v = five::pooled_start_variance();
    refresh();
  }

  void pass() override {
    Estep_both();
    Moment s[7];
    five::parent_moments(w4, w5, s[0], s[1], s[2]);
    s[3] = five::class_moment(G.nb1, w4[2], G.sb1);
    s[4] = five::class_moment(G.nb1, w4[3], G.sb1);
    s[5] = five::class_moment(G.nb2, w5[2], G.sb2);
    s[6] = five::class_moment(G.nb2, w5[3], G.sb2);
    float m[7];
    solve_b2_3_impl(s, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m41 = m[3], m42 = m[4], m51 = m[5], m52 = m[6];
    set_share((s[3].n + s[4].n + s[5].n + s[6].n) / (G.nb1 + G.nb2));
    refresh();
    variance_both();
  }

  // The final line has no blanks before "m42=".
  void print_params(bool final) override {
    if (!final) return FourClass::print_params(false);
    print_main("  ");
    con() << "m41=" << m41 << "m42=" << m42 << "  m51=" << m51 << "  m52=" << m52 << "\n";
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 10);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f  r=%6.4f\n", m1, m2, m3, v, r);
    second_line(in);
  }
};

// ---------------------------------------------------------------------------
// B-2-5 and B-2-6: P1, F1 and B1 one mean (m1 = m2 = m4), B1 one normal; B2
// a mixture of m2, m3 and its extra classes, so r comes from B2 alone.

class OneBackcross : public TwoGene {
 public:
  OneBackcross(const char* label, int g) : TwoGene(label, g) {}

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) + logL1(G.np2, m3, v, G.sp2) +
           logL1(G.nb1, m4, v, G.sb1) + mix_b2.logL2(G.nb2, g, G.epb2, G.emb2, v, G.sb2);
  }

 protected:
  // The pooled mean and the start variance with B1 added to both the sum
  // and the (integer) divisor.
  void set_start() {
    r = 0.25f;
    m1 = m2 = m4 = static_cast<float>((static_cast<double>(G.mp1) + G.mf1 + G.mb1) / 3);
    m3 = G.mp2;
    v = static_cast<float>((static_cast<double>(G.np1) * G.vp1 + static_cast<double>(G.nf1) * G.vf1 +
                            static_cast<double>(G.np2) * G.vp2 + static_cast<double>(G.nb1) * G.vb1) /
                           (G.np1 + G.nf1 + G.np2 + G.nb1 - 1));
  }
  // P1, F1 and B1 enter through count x sample mean; P2 likewise.
  void main_moments(Moment& s2, Moment& s3) const {
    s2 = {static_cast<double>(G.np1) * G.mp1 + static_cast<double>(G.nf1) * G.mf1 +
              static_cast<double>(G.nb1) * G.mb1 + wsum(G.nb2, w5[0], G.sb2),
          (G.np1 + G.nf1 + G.nb1) + wcount(G.nb2, w5[0])};
    s3 = {static_cast<double>(G.np2) * G.mp2 + wsum(G.nb2, w5[1], G.sb2),
          G.np2 + wcount(G.nb2, w5[1])};
  }
  // B1 about its one mean, unweighted; B2 with the refreshed set.
  void variance_one() {
    double Q = parents_ssq();
    add_ssq(Q, G.nb1, G.sb1, m4);
    add_wssq(Q, G.nb2, g, w5, G.sb2, G.emb2);
    v = static_cast<float>(Q / N5());
  }
  void test_parents_and_b1() {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_normal(G.nb1, m4, v, G.sb1);
  }

  float m4 = 0;
};

// B-2-5's one constraint, in closed form. Row over (m1 = m2 = m4, m3, m51,
// m52): c = (1, 1, -1, -1), m51 + m52 = m2 + m3.
void solve_b2_5_impl(const Moment (&s)[4], float (&m)[4]) {
  const char* names[4] = {"m1=m2=m4", "m3", "m51", "m52"};
  for (int i = 0; i < 4; ++i) check_weight(s[i].n, names[i]);
  const double sum2 = s[0].sum, n2 = s[0].n, sum3 = s[1].sum, n3 = s[1].n, sum51 = s[2].sum,
               n51 = s[2].n, sum52 = s[3].sum, n52 = s[3].n;
  const float Lamda = static_cast<float>((sum2 / n2 + sum3 / n3 - sum51 / n51 - sum52 / n52) /
                                         (1 / n2 + 1 / n3 + 1 / n51 + 1 / n52));
  m[0] = static_cast<float>((sum2 - Lamda) / n2);
  m[1] = static_cast<float>((sum3 - Lamda) / n3);
  m[2] = static_cast<float>((sum51 + Lamda) / n51);
  m[3] = static_cast<float>((sum52 + Lamda) / n52);
}

class B2_5 : public OneBackcross {
 public:
  B2_5() : OneBackcross("B-2-5", 4) {
    estimate("m51", m51);
    estimate("m52", m52);
  }

  void start() override {
    set_start();
    m51 = m2;
    m52 = m3;
    refresh();
  }

  void pass() override {
    mix_b2.Estep(G.nb2, 4, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    Moment s[4];
    main_moments(s[0], s[1]);
    s[2] = five::class_moment(G.nb2, w5[2], G.sb2);
    s[3] = five::class_moment(G.nb2, w5[3], G.sb2);
    float m[4];
    solve_b2_5_impl(s, m);
    set_share((s[2].n + s[3].n) / G.nb2);
    m1 = m2 = m4 = m[0];
    m3 = m[1], m51 = m[2], m52 = m[3];
    refresh();
    variance_one();
  }

  // The final lines move r to the end of the second, with no blanks.
  void print_params(bool final) override {
    if (final) {
      con() << "m1=m2=m4=" << m1 << "  m3=" << m3 << "  v=" << v << "\n";
      con() << "m51=" << m51 << "  m52=" << m52 << "r=" << r << "\n";
    } else {
      con() << "m1=m2=m4=" << m1 << "  m3=" << m3 << "  v=" << v << "  r=" << r << "\n";
      con() << "m51=" << G.emb2[2] << "  m52=" << G.emb2[3] << "\n";
    }
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 10);
    in.printf("m1=m2=m4=%5.2f m3=%5.2f m51=%5.2f m52=%5.2f v=%5.2f r=%5.4f\n", m1, m3, m51, m52,
              v, r);
  }

  void tests() override {
    test_parents_and_b1();
    const float pp[4] = {half(1.0 - r), half(1.0 - r), half(r), half(r)};
    const float mm[4] = {m2, m3, m51, m52};
    five::test_mixture(4, G.nb2, pp, mm, v, G.sb2);
  }

 private:
  void refresh() {
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51, G.emb2[3] = m52;
    proportions(G.epb2);
  }
  float m51 = 0, m52 = 0;
};

// B-2-6's one constraint, in closed form. Row over (m1 = m2 = m4, m3, m5):
// c = (1, 1, -2), 2 m5 = m2 + m3.
void solve_b2_6_impl(const Moment (&s)[3], float (&m)[3]) {
  const char* names[3] = {"m1=m2=m4", "m3", "m5"};
  for (int i = 0; i < 3; ++i) check_weight(s[i].n, names[i]);
  const double sum2 = s[0].sum, n2 = s[0].n, sum3 = s[1].sum, n3 = s[1].n, sum5 = s[2].sum,
               n5 = s[2].n;
  const float Lamda = static_cast<float>((sum2 / n2 + sum3 / n3 - 2 * sum5 / n5) /
                                         (1 / n2 + 1 / n3 + 4 / n5));
  m[0] = static_cast<float>((sum2 - Lamda) / n2);
  m[1] = static_cast<float>((sum3 - Lamda) / n3);
  m[2] = static_cast<float>((sum5 + 2.0 * Lamda) / n5);
}

class B2_6 : public OneBackcross {
 public:
  B2_6() : OneBackcross("B-2-6", 3) { estimate("m5", m5); }

  void start() override {
    set_start();
    m5 = static_cast<float>((static_cast<double>(m1) + m3) / 2);
    refresh();
  }

  void pass() override {
    mix_b2.Estep(G.nb2, 3, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    Moment s[3];
    main_moments(s[0], s[1]);
    s[2] = five::class_moment(G.nb2, w5[2], G.sb2);
    float m[3];
    solve_b2_6_impl(s, m);
    m1 = m2 = m4 = m[0];
    m3 = m[1], m5 = m[2];
    set_share(s[2].n / G.nb2);
    refresh();
    variance_one();
  }

  void print_params(bool) override {
    con() << "m1=m2=m4=" << m1 << "  m3=" << m3 << "  m5=" << m5 << "  v=" << v << "  r=" << r
          << "\n";
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 8);
    in.printf("m1=m2=m4=%5.2f m3=%5.2f m5=%5.2f v=%5.2f r=%5.4f\n", m1, m3, m5, v, r);
  }

  void tests() override {
    test_parents_and_b1();
    const float pp[3] = {half(1.0 - r), half(1.0 - r), r};
    const float mm[3] = {m2, m3, m5};
    five::test_mixture(3, G.nb2, pp, mm, v, G.sb2);
  }

 private:
  void refresh() {
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m5;
    proportions(G.epb2);
  }
  float m5 = 0;
};

}  // namespace

void SUBEMb_2(float error, float im41, float im42, float im51, float im52) {
  em::fit<B2>(error, im41, im42, im51, im52);
}

void SUBEMb_2_1(float error, float im41, float im42, float im51, float im52) {
  em::fit<B2_1>(error, im41, im42, im51, im52);
}

void EMb_2(float error) {
  const StartSet a = five::interpolated_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_2(error, a.m41, a.m42, a.m51, a.m52);
  const StartSet b = five::reflected_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_2(error, b.m41, b.m42, b.m51, b.m52);
}

void EMb_2_1(float error) {
  const StartSet a = five::interpolated_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_2_1(error, a.m41, a.m42, a.m51, a.m52);
  const StartSet b = five::reflected_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_2_1(error, b.m41, b.m42, b.m51, b.m52);
}

void EMb_2_2(float error) { em::fit<B2_2>(error); }
void EMb_2_3(float error) { em::fit<B2_3>(error); }
void EMb_2_4(float error) { em::fit<B2_4>(error); }
void EMb_2_5(float error) { em::fit<B2_5>(error); }
void EMb_2_6(float error) { em::fit<B2_6>(error); }

void EM(float error) {
  EMb_2(error);
  EMb_2_1(error);
  EMb_2_2(error);
  EMb_2_3(error);
  EMb_2_4(error);
  EMb_2_5(error);
  EMb_2_6(error);
}

void solve_b2_1(const Moment (&s)[7], float (&m)[7]) { solve_b2_1_impl(s, m); }
void solve_b2_2(const Moment (&s)[5], float (&m)[5]) { solve_b2_2_impl(s, m); }
void solve_b2_3(const Moment (&s)[7], float (&m)[7]) { solve_b2_3_impl(s, m); }
void solve_b2_4(const Moment (&s)[5], float (&m)[5]) { solve_b2_4_impl(s, m); }
void solve_b2_5(const Moment (&s)[4], float (&m)[4]) { solve_b2_5_impl(s, m); }
void solve_b2_6(const Moment (&s)[3], float (&m)[3]) { solve_b2_6_impl(s, m); }

}  // namespace zel::zelb2
