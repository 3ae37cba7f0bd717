/*
 * Fits seven models to five samples, P1, F1 and P2 as single normals and the backcrosses as
 * mixtures or, in two models, B1 as one more normal. em::fit drives each model object: start()
 * puts the start means and shares into the component sets in G, and pass() then runs an E-step,
 * solves for the new means, writes them back into those sets and updates the common variance. The
 * log-likelihood and the next E-step read the backcross means from G, so members and sets must be
 * written together. Constraints between means are met by Lagrange multipliers inside the M-step.
 * The fits share G, so they run one after another.
 */
#include "models.h"

#include <cstddef>
#include <string>

#include "console.h"
#include "design.h"
#include "estep.h"
#include "five_lagrange.h"
#include "skeleton.h"

namespace zel::zelb1 {

using em::add_ssq;
using em::add_wssq;
using em::check_weight;
using em::sum;
using em::wcount;
using em::wsum;
using five::G;
using five::kBackcrossCapacity;

namespace {

// Sums and quotients are formed in double and narrowed once, when stored; narrowing earlier would
// put float rounding into the accumulations.
float to_float(double x) { return static_cast<float>(x); }

// Divisor of the common variance. The posteriors of one backcross value sum to 1 over its classes,
// so each value counts once: with 20, 20, 20, 80 and 80 values the divisor is 220, and Q = 220
// gives v = 1. It must not be zero.
int N5() { return G.np1 + G.nf1 + G.np2 + G.nb1 + G.nb2; }

// What every model shares: P1, F1 and P2 as normals with means m1, m2, m3,
// one variance v for every normal and every class, and the posteriors of
// B1 (w4) and B2 (w5).
class TwoGene : public em::Fit {
 public:
  // A base constructor runs before the derived body, so these four are registered ahead of the
  // class means that a derived model adds.
  explicit TwoGene(const char* label) : label_(label) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    variance("v", v);
  }
  std::string label() const override { return label_; }
  // The leading line end leaves a blank line after the previous block; the trailing one lets the
  // fit line, or the reason for an abandoned fit, start on its own line.
  std::string header() const override { return "\nModel " + label_ + ":\n"; }

 protected:
  std::string label_;
  float m1 = 0, m2 = 0, m3 = 0, v = 0;
  // Indexed by class, then by observation. Estep fills the rows, so nothing here may be read
  // before the first pass; a model with three classes uses rows 0 to 2.
  float w4[4][kBackcrossCapacity];
  float w5[4][kBackcrossCapacity];
  em::Mixture<4, kBackcrossCapacity> mix_b1, mix_b2;
};

// ---------------------------------------------------------------------------
// Four equal classes per backcross: B1 = m1, m2, m41, m42 and
// B2 = m2, m3, m51, m52, each 1/4 (B-1, B-1-1, B-1-3).

class FourClass : public TwoGene {
 public:
  // final_m42 is the text printed between the values of m41 and m42 on the final line. Just the
  // pointer is kept, so it must outlive the object, as a string literal does.
  FourClass(const char* label, StartSet start, const char* final_m42)
      : TwoGene(label), start_(start), final_m42_(final_m42) {
    estimate("m41", m41);
    estimate("m42", m42);
    estimate("m51", m51);
    estimate("m52", m52);
  }

  // Sets the state that the first logL() and pass() read. The start values of the four extra
  // classes go into the component sets alone; the members m41 to m52 get their values from the
  // first pass.
  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = five::pooled_start_variance();
    for (int i = 0; i < 4; ++i) G.epb1[i] = G.epb2[i] = 0.25f;
    // The class order is fixed: m1 and m2 come first in B1, m2 and m3 first in B2. pass() hands
    // the posteriors to parent_moments in this order and takes rows 2 and 3 as the extra classes.
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = start_.m41, G.emb1[3] = start_.m42;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = start_.m51, G.emb2[3] = start_.m52;
  }

  // The five samples are independent, so their log-likelihoods add. The backcross terms take their
  // means from G, not from the members, and so are right as soon as start() has run.
  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) +
           logL1(G.np2, m3, v, G.sp2) + mix_b1.logL2(G.nb1, 4, G.epb1, G.emb1, v, G.sb1) +
           mix_b2.logL2(G.nb2, 4, G.epb2, G.emb2, v, G.sb2);
  }

  // The pass lines show the extra classes as the component sets hold them
  // (the start set on the first pass), the final lines the fitted means.
  void print_params(bool final) override {
    con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << "\n";
    if (final)
      con() << "m41=" << m41 << final_m42_ << m42 << "  m51=" << m51 << "  m52=" << m52 << "\n";
    else
      con() << "m41=" << G.emb1[2] << "  m42=" << G.emb1[3] << "  m51=" << G.emb2[2]
            << "  m52=" << G.emb2[3] << "\n";
  }

  // One EM step. The posteriors come from the old means and variance, the new means from those
  // posteriors, and the variance from the new means with the same posteriors; changing the order
  // would mix values of different passes.
  void pass() override {
    mix_b1.Estep(G.nb1, 4, G.epb1, G.emb1, v, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, 4, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    five::Moment p1, f1, p2;
    // m1, m2 and m3 also occur as backcross classes, so their sums and weights join the parent or
    // F1 sample to the matching posteriors: m2 draws on F1, on class 1 of B1 and on class 0 of B2.
    five::parent_moments(w4, w5, p1, f1, p2);
    // Index order is m1 m2 m3 m41 m42 m51 m52, the order new_means() expects. The initialisers
    // fill the first three places and the lines below the other four.
    double s[7] = {p1.sum, f1.sum, p2.sum}, n[7] = {p1.n, f1.n, p2.n};
    s[3] = wsum(G.nb1, w4[2], G.sb1), n[3] = wcount(G.nb1, w4[2]);
    s[4] = wsum(G.nb1, w4[3], G.sb1), n[4] = wcount(G.nb1, w4[3]);
    s[5] = wsum(G.nb2, w5[2], G.sb2), n[5] = wcount(G.nb2, w5[2]);
    s[6] = wsum(G.nb2, w5[3], G.sb2), n[6] = wcount(G.nb2, w5[3]);
    // Must come before new_means(), which divides by these weights. The extra classes have no
    // sample of their own and can run empty when a start mean lies far from the data. The first
    // failing check names the class in the message, so m41 is reported ahead of m42.
    check_weight(n[3], "m41");
    check_weight(n[4], "m42");
    check_weight(n[5], "m51");
    check_weight(n[6], "m52");

    float m[7];
    new_means(s, n, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m41 = m[3], m42 = m[4], m51 = m[5], m52 = m[6];

    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    // Refreshed before add_wssq, which measures the squared deviations from the means in these
    // sets. The next E-step and logL() read them too.
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m41, G.emb1[3] = m42;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51, G.emb2[3] = m52;
    add_wssq(Q, G.nb1, 4, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, 4, w5, G.sb2, G.emb2);
    v = to_float(Q / N5());
  }

  // Tests the fit sample by sample in the order P1, F1, P2, B1, B2, which is the order of the test
  // lines in the results. It takes the extra means from the members, so at least one pass must
  // have run.
  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    const float pp[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    const float mm1[4] = {m1, m2, m41, m42};
    five::test_mixture(4, G.nb1, pp, mm1, v, G.sb1);
    const float mm2[4] = {m2, m3, m51, m52};
    five::test_mixture(4, G.nb2, pp, mm2, v, G.sb2);
  }

 protected:
  // The model's M-step: means in the order m1 m2 m3 m41 m42 m51 m52.
  virtual void new_means(const double (&s)[7], const double (&n)[7], float (&m)[7]) = 0;

  void write_params(Results& in) {
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f\n", m1, m2, m3, v);
    in.printf("m41=%5.2f  m42=%5.2f  m51=%5.2f  m52=%5.2f\n", m41, m42, m51, m52);
  }

  // Used by start() alone; the fitted means never overwrite it.
  StartSet start_;
  const char* final_m42_;
  // Zero until the first pass, which is why the pass lines print the component sets instead.
  float m41 = 0, m42 = 0, m51 = 0, m52 = 0;
};

// B-1: every mean free.
class B1 : public FourClass {
 public:
  explicit B1(StartSet start) : FourClass("B-1", start, "  m42=") {}
  // The header line has no line end; the fit line begins with it.
  std::string header() const override { return "\nModel B-1:"; }
  void write_block(Results& in, double L1) override {
    // Begins with a line end because this model's header has none. The constant 16 is twice the
    // eight free values, seven means and v.
    in.printf("\nmax_logL=%f AIC=%f\n", L1, -2 * L1 + 16);
    write_params(in);
  }

 protected:
  // With no constraint each mean is its own weighted average: a sum of 520 over a weight of 20
  // gives 26.
  void new_means(const double (&s)[7], const double (&n)[7], float (&m)[7]) override {
    for (int i = 0; i < 7; ++i) {
      const double sum = s[i], sum1 = n[i];
      m[i] = to_float(sum / sum1);
    }
  }
};

// B-1-1: m41 + m42 = m1 + m2 and m51 + m52 = m2 + m3, by Cramer's rule.
void Means_b_1_1_impl(const double (&s)[7], const double (&n)[7], float (&m)[7]) {
  const double sum1 = s[0], sum2 = s[1], sum3 = s[2], sum41 = s[3], sum42 = s[4], sum51 = s[5],
               sum52 = s[6];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n41 = n[3], n42 = n[4], n51 = n[5], n52 = n[6];
  // Indices start at 1 to match the multiplier numbers; row 0 and column 0 stay zero.
  float a[3][3] = {}, b[3] = {};
  // Each equation is a constraint with the adjusted means put in. The diagonal adds 1/n for the
  // four means in the constraint, and the off-diagonal is 1/n2 because m2 is the one mean both
  // constraints share.
  a[1][1] = to_float(1 / n1 + 1 / n2 + 1 / n41 + 1 / n42);
  a[1][2] = to_float(1 / n2);
  // The amount by which the unadjusted means miss the constraint. With all weights 10 and means
  // 26, 20, 14, 25, 23, 18, 16.5, b is 2 and 0.5, so Lamda1 = 5 and Lamda2 = 0.
  b[1] = to_float(sum41 / n41 + sum42 / n42 - sum1 / n1 - sum2 / n2);
  a[2][1] = to_float(1 / n2);
  a[2][2] = to_float(1 / n2 + 1 / n3 + 1 / n51 + 1 / n52);
  b[2] = to_float(sum51 / n51 + sum52 / n52 - sum2 / n2 - sum3 / n3);
  float Lamda1, Lamda2;
  five::Cramer(a, b, Lamda1, Lamda2);
  // Each multiplier moves the two sides of its constraint towards each other, light classes
  // further than heavy ones. In the example m1 and m2 rise to 26.5 and 20.5, m41 and m42 fall to
  // 24.5 and 22.5, and both pairs then sum to 47.
  m[0] = to_float((sum1 + Lamda1) / n1);
  m[1] = to_float((sum2 + Lamda1 + Lamda2) / n2);
  m[2] = to_float((sum3 + Lamda2) / n3);
  m[3] = to_float((sum41 - Lamda1) / n41);
  m[4] = to_float((sum42 - Lamda1) / n42);
  m[5] = to_float((sum51 - Lamda2) / n51);
  m[6] = to_float((sum52 - Lamda2) / n52);
}

class B1_1 : public FourClass {
 public:
  explicit B1_1(StartSet start) : FourClass("B-1-1", start, "  m42=") {}
  // The constant is that of B-1: the two constraints do not lower it.
  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, 16);
    write_params(in);
  }

 protected:
  // Replaces just the solve; the E-step, weight checks and variance update stay those of
  // FourClass::pass().
  void new_means(const double (&s)[7], const double (&n)[7], float (&m)[7]) override {
    Means_b_1_1_impl(s, n, m);
  }
};

// B-1-3: the constraints of B-1-1, 2 m2 = m1 + m3 and m42 - m41 = m52 - m51,
// through the inverse of I. Row 4 is that constraint's equation times -1,
// so I is not symmetric in its fourth row and column; the multipliers are
// those of the symmetric form.
void Means_b_1_3_impl(const double (&s)[7], const double (&n)[7], float (&m)[7]) {
  const double sum1 = s[0], sum2 = s[1], sum3 = s[2], sum41 = s[3], sum42 = s[4], sum51 = s[5],
               sum52 = s[6];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n41 = n[3], n42 = n[4], n51 = n[5], n52 = n[6];
  // A reference to the matrix in G, which Solve inverts; it is not passed as an argument. Entries
  // left by an earlier model remain there, so each one in rows and columns 1 to 4 must be written
  // before the call, zeros included.
  auto& I = G.I;
  float b[5] = {};
  I[1][1] = to_float(1 / n1 + 1 / n2 + 1 / n41 + 1 / n42);
  I[1][2] = to_float(1 / n2);
  // m1 and m2 are the means that constraints 1 and 3 share. m2 has coefficient 2 in the third,
  // hence 2 / n2, and m1 enters the two with opposite signs, hence the minus.
  I[1][3] = to_float(-1 / n1 + 2 / n2);
  I[1][4] = to_float(1 / n42 - 1 / n41);
  b[1] = to_float(sum1 / n1 + sum2 / n2 - sum41 / n41 - sum42 / n42);

  I[2][1] = to_float(1 / n2);
  I[2][2] = to_float(1 / n2 + 1 / n3 + 1 / n51 + 1 / n52);
  I[2][3] = to_float(2 / n2 - 1 / n3);
  I[2][4] = to_float(1 / n51 - 1 / n52);
  b[2] = to_float(sum2 / n2 + sum3 / n3 - sum51 / n51 - sum52 / n52);

  I[3][1] = to_float(-1 / n1 + 2 / n2);
  I[3][2] = to_float(2 / n2 - 1 / n3);
  I[3][3] = to_float(1 / n1 + 4 / n2 + 1 / n3);
  // Constraint 3 involves m1, m2 and m3, constraint 4 the four extra means. They share none, so
  // the entry is zero here and in I[4][3].
  I[3][4] = 0;
  b[3] = to_float(-sum1 / n1 + 2 * sum2 / n2 - sum3 / n3);

  I[4][1] = to_float(1 / n41 - 1 / n42);
  I[4][2] = to_float(-1 / n51 + 1 / n52);
  I[4][3] = 0;
  I[4][4] = to_float(-1 / n41 - 1 / n42 - 1 / n51 - 1 / n52);
  // The right-hand sides are the constraint residuals of the unadjusted means. For 26, 20, 14, 24,
  // 22, 18, 16 all four are zero, for instance -24 + 22 + 18 - 16, so the multipliers vanish and
  // the means stay put.
  b[4] = to_float(-sum41 / n41 + sum42 / n42 + sum51 / n51 - sum52 / n52);

  float Lamda[5];
  five::Solve(4, b, Lamda);  // Inver_matrix(5)
  const float Lamda1 = Lamda[1], Lamda2 = Lamda[2], Lamda3 = Lamda[3], Lamda4 = Lamda[4];
  // The signs here must match the rows of I. In this function Lamda1 and Lamda2 are subtracted
  // from the parent means and added to the extra ones, the reverse of the B-1-1 solution, because
  // b is formed with the opposite sign.
  m[0] = to_float((sum1 - Lamda1 + Lamda3) / n1);
  m[1] = to_float((sum2 - Lamda1 - Lamda2 - 2.0 * Lamda3) / n2);
  m[2] = to_float((sum3 - Lamda2 + Lamda3) / n3);
  m[3] = to_float((sum41 + Lamda1 - Lamda4) / n41);
  m[4] = to_float((sum42 + Lamda1 + Lamda4) / n42);
  m[5] = to_float((sum51 + Lamda2 + Lamda4) / n51);
  m[6] = to_float((sum52 + Lamda2 - Lamda4) / n52);
}

class B1_3 : public FourClass {
 public:
  // Starts from the interpolated set; the final line has no blanks before
  // "m42=".
  B1_3() : FourClass("B-1-3", five::interpolated_start(G.mp1, G.mf1, G.mp2), "m42=") {}
  void write_block(Results& in, double L1) override {
    // Seven means less four constraints, plus v, leave four free values, and twice that is 8.
    em::fit_line(in, L1, 8);
    write_params(in);
  }

 protected:
  void new_means(const double (&s)[7], const double (&n)[7], float (&m)[7]) override {
    Means_b_1_3_impl(s, n, m);
  }
};

// ---------------------------------------------------------------------------
// Three classes per backcross: B1 = m1, m2 (1/4 each), m4 (1/2) and
// B2 = m2, m3, m5 likewise (B-1-2, B-1-4).

class ThreeClass : public TwoGene {
 public:
  ThreeClass(const char* label, int c) : TwoGene(label), c_(c) {
    estimate("m4", m4);
    estimate("m5", m5);
  }

  // Unlike FourClass::start(), this also sets the extra means themselves, each at the midpoint of
  // its backcross's two other classes: 26, 20 and 14 give m4 = 23 and m5 = 17. Both constraints on
  // m4 and m5 thus hold from the start.
  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = five::pooled_start_variance();
    m4 = to_float((static_cast<double>(m1) + m2) / 2);
    m5 = to_float((static_cast<double>(m2) + m3) / 2);
    G.epb1[0] = G.epb2[0] = 0.25f;
    G.epb1[1] = G.epb2[1] = 0.25f;
    G.epb1[2] = G.epb2[2] = 0.5f;
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m4;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m5;
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) +
           logL1(G.np2, m3, v, G.sp2) + mix_b1.logL2(G.nb1, 3, G.epb1, G.emb1, v, G.sb1) +
           mix_b2.logL2(G.nb2, 3, G.epb2, G.emb2, v, G.sb2);
  }

  void print_params(bool final) override {
    con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << "\n";
    // Both branches show the same values here, since start() and pass() write m4 and m5 to the
    // members and the component sets alike.
    if (final)
      con() << "m4=" << m4 << "  m5=" << m5 << "\n";
    else
      con() << "m4=" << G.emb1[2] << "  m5=" << G.emb2[2] << "\n";
  }

  // The same sequence as in FourClass::pass(), with one extra class per backcross: place 3 of s
  // and n belongs to class 2 of B1, place 4 to class 2 of B2.
  void pass() override {
    mix_b1.Estep(G.nb1, 3, G.epb1, G.emb1, v, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, 3, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    five::Moment p1, f1, p2;
    five::parent_moments(w4, w5, p1, f1, p2);
    double s[5] = {p1.sum, f1.sum, p2.sum}, n[5] = {p1.n, f1.n, p2.n};
    s[3] = wsum(G.nb1, w4[2], G.sb1), n[3] = wcount(G.nb1, w4[2]);
    s[4] = wsum(G.nb2, w5[2], G.sb2), n[4] = wcount(G.nb2, w5[2]);
    // m4 and m5 are divisors' owners in new_means(), so an empty class has to stop the fit here.
    check_weight(n[3], "m4");
    check_weight(n[4], "m5");

    float m[5];
    new_means(s, n, m);
    m1 = m[0], m2 = m[1], m3 = m[2], m4 = m[3], m5 = m[4];

    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    // The sets must hold the new means before add_wssq reads them below.
    G.emb1[0] = m1, G.emb1[1] = m2, G.emb1[2] = m4;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m5;
    add_wssq(Q, G.nb1, 3, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, 3, w5, G.sb2, G.emb2);
    v = to_float(Q / N5());
  }

  void write_block(Results& in, double L1) override {
    em::fit_line(in, L1, c_);
    in.printf("m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f\n", m1, m2, m3, v);
    in.printf("m4=%5.2f   m5=%5.2f\n", m4, m5);
  }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    // The shares must agree with those start() puts into G, or the tests would judge another
    // mixture than the one fitted.
    const float pp[3] = {0.25f, 0.25f, 0.5f};
    const float mm1[3] = {m1, m2, m4};
    five::test_mixture(3, G.nb1, pp, mm1, v, G.sb1);
    const float mm2[3] = {m2, m3, m5};
    five::test_mixture(3, G.nb2, pp, mm2, v, G.sb2);
  }

 protected:
  // The model's M-step: means in the order m1 m2 m3 m4 m5.
  virtual void new_means(const double (&s)[5], const double (&n)[5], float (&m)[5]) = 0;

  // The constant added to -2 logL for the AIC, set by each derived model.
  int c_;
  float m4 = 0, m5 = 0;
};

// B-1-2: 2 m4 = m1 + m2 and 2 m5 = m2 + m3, by Cramer's rule.
void Means_b_1_2_impl(const double (&s)[5], const double (&n)[5], float (&m)[5]) {
  const double sum1 = s[0], sum2 = s[1], sum3 = s[2], sum4 = s[3], sum5 = s[4];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n4 = n[3], n5 = n[4];
  float a[3][3] = {}, b[3] = {};
  // m4 has coefficient 2 in its constraint. It enters once through the constraint and once through
  // the adjustment of m4, which makes 4 / n4.
  a[1][1] = to_float(1 / n1 + 1 / n2 + 4 / n4);
  a[1][2] = to_float(1 / n2);
  b[1] = to_float(2 * sum4 / n4 - sum1 / n1 - sum2 / n2);
  a[2][1] = to_float(1 / n2);
  a[2][2] = to_float(1 / n2 + 1 / n3 + 4 / n5);
  b[2] = to_float(2 * sum5 / n5 - sum2 / n2 - sum3 / n3);
  float Lamda1, Lamda2;
  five::Cramer(a, b, Lamda1, Lamda2);
  // With weights 10, 10, 10, 40, 40 and means 26, 20, 14, 23.75, 17.25, Lamda1 is 5 and Lamda2 is
  // 0. The results are 26.5, 20.5, 14, 23.5 and 17.25, so 2 m4 = 47 = m1 + m2.
  m[0] = to_float((sum1 + Lamda1) / n1);
  m[1] = to_float((sum2 + Lamda1 + Lamda2) / n2);
  m[2] = to_float((sum3 + Lamda2) / n3);
  m[3] = to_float((sum4 - 2.0 * Lamda1) / n4);
  m[4] = to_float((sum5 - 2.0 * Lamda2) / n5);
}

// Its two constraints do not lower the constant: 12, not 8.
class B1_2 : public ThreeClass {
 public:
  B1_2() : ThreeClass("B-1-2", 12) {}

 protected:
  void new_means(const double (&s)[5], const double (&n)[5], float (&m)[5]) override {
    Means_b_1_2_impl(s, n, m);
  }
};

// B-1-4: 2 m2 = m1 + m3, 2 m4 = m1 + m2 and 2 m5 = m2 + m3, through the
// inverse of I (symmetric).
void Means_b_1_4_impl(const double (&s)[5], const double (&n)[5], float (&m)[5]) {
  const double sum1 = s[0], sum2 = s[1], sum3 = s[2], sum4 = s[3], sum5 = s[4];
  const double n1 = n[0], n2 = n[1], n3 = n[2], n4 = n[3], n5 = n[4];
  // Shared storage that Solve reads, so the full 3 by 3 block from index 1 is rewritten on each
  // call.
  auto& I = G.I;
  float b[4] = {};
  I[1][1] = to_float(1 / n1 + 4 / n2 + 1 / n3);
  // Constraints 1 and 2 share m1, with coefficients 1 and 1, and m2, with -2 and 1, which gives 1
  // / n1 - 2 / n2.
  I[1][2] = to_float(1 / n1 - 2 / n2);
  I[1][3] = to_float(-2 / n2 + 1 / n3);
  b[1] = to_float(-sum1 / n1 + 2 * sum2 / n2 - sum3 / n3);

  I[2][1] = to_float(1 / n1 - 2 / n2);
  I[2][2] = to_float(1 / n1 + 1 / n2 + 4 / n4);
  I[2][3] = to_float(1 / n2);
  b[2] = to_float(-sum1 / n1 - sum2 / n2 + 2 * sum4 / n4);

  I[3][1] = to_float(-2 / n2 + 1 / n3);
  I[3][2] = to_float(1 / n2);
  I[3][3] = to_float(1 / n2 + 1 / n3 + 4 / n5);
  b[3] = to_float(-sum2 / n2 - sum3 / n3 + 2 * sum5 / n5);

  float Lamda[4];
  five::Solve(3, b, Lamda);  // Inver_matrix(4)
  const float Lamda1 = Lamda[1], Lamda2 = Lamda[2], Lamda3 = Lamda[3];
  // Each mean takes the multipliers of the constraints it occurs in, times its coefficient there.
  // m2 occurs in all three, with -2, 1 and 1.
  m[0] = to_float((sum1 + Lamda1 + Lamda2) / n1);
  m[1] = to_float((sum2 - 2.0 * Lamda1 + Lamda2 + Lamda3) / n2);
  m[2] = to_float((sum3 + Lamda1 + Lamda3) / n3);
  m[3] = to_float((sum4 - 2.0 * Lamda2) / n4);
  m[4] = to_float((sum5 - 2.0 * Lamda3) / n5);
}

class B1_4 : public ThreeClass {
 public:
  // Five means less three constraints, plus v, are three free values, hence 6.
  B1_4() : ThreeClass("B-1-4", 6) {}

 protected:
  void new_means(const double (&s)[5], const double (&n)[5], float (&m)[5]) override {
    Means_b_1_4_impl(s, n, m);
  }
};

// ---------------------------------------------------------------------------
// P1, F1 and B1 share one mean, m1 = m2 = m4, B1 a single normal; only B2
// is a mixture (B-1-5, B-1-6).

class PooledB1 : public TwoGene {
 public:
  // g is the number of B2 classes, passed on to each mixture call.
  PooledB1(const char* label, int g) : TwoGene(label), g_(g) {}

  // The plain average of the three sample means, and the pooled start
  // variance with B1 added.
  void start() override {
    // Leaves the B2 shares and means in G unset. A derived start() has to call this first and then
    // fill them, since its own start means build on m2 and m3.
    m1 = m2 = m4 = to_float((static_cast<double>(G.mp1) + G.mf1 + G.mb1) / 3);
    m3 = G.mp2;
    // Sample variances weighted by their counts, over the total count less one: 20, 20, 20 and 80
    // values give a divisor of 139.
    v = to_float((static_cast<double>(G.np1) * G.vp1 + static_cast<double>(G.nf1) * G.vf1 +
                  static_cast<double>(G.np2) * G.vp2 + static_cast<double>(G.nb1) * G.vb1) /
                 (G.np1 + G.nf1 + G.np2 + G.nb1 - 1));
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) +
           logL1(G.np2, m3, v, G.sp2) + logL1(G.nb1, m4, v, G.sb1) +
           mix_b2.logL2(G.nb2, g_, G.epb2, G.emb2, v, G.sb2);
  }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_normal(G.nb1, m4, v, G.sb1);
    test_b2();
  }

 protected:
  // The B2 test depends on the model's classes; tests() calls it last to keep the order of the
  // five samples.
  virtual void test_b2() = 0;

  // E-step of B2 and the sums of m2 (= m1 = m4) and m3, with P1, F1, B1
  // and P2 entering through count times sample mean.
  void estep_and_sums(double& sum2, double& n2, double& sum3, double& n3) {
    // Runs first because the sums below read the posteriors it writes to w5.
    mix_b2.Estep(G.nb2, g_, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    // Count times mean restores a sample's sum, so its values need not be added again. They belong
    // to the pooled mean with weight 1, whereas a B2 value counts by its posterior for class 0.
    sum2 = static_cast<double>(G.np1) * G.mp1 + static_cast<double>(G.nf1) * G.mf1 +
           static_cast<double>(G.nb1) * G.mb1 + wsum(G.nb2, w5[0], G.sb2);
    // With 20, 20 and 80 values and a B2 class weight of 20, the pooled mean rests on a weight of
    // 140.
    n2 = (G.np1 + G.nf1 + G.nb1) + wcount(G.nb2, w5[0]);
    sum3 = static_cast<double>(G.np2) * G.mp2 + wsum(G.nb2, w5[1], G.sb2);
    n3 = G.np2 + wcount(G.nb2, w5[1]);
  }

  // Q over P1, F1, P2 and B1 (plain), then the B2 classes with the new
  // means, which `refresh` puts into the component set first.
  template <typename Refresh>
  void variance_update(Refresh refresh) {
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    add_ssq(Q, G.nb1, G.sb1, m4);
    // Has to precede add_wssq, which would otherwise take the deviations from the old B2 means. It
    // is a callable because the two models have different numbers of classes.
    refresh();
    add_wssq(Q, G.nb2, g_, w5, G.sb2, G.emb2);
    v = to_float(Q / N5());
  }

  int g_;
  // Kept equal to m1 and m2: start() and pass() assign the three together, and logL() and the
  // tests use it as the mean of B1.
  float m4 = 0;
};

// B-1-5: B2 = m2, m3, m51, m52 at 1/4 each, m51 + m52 = m2 + m3.
void Means_b_1_5_impl(const double (&s)[4], const double (&n)[4], float (&m)[4]) {
  const double sum2 = s[0], sum3 = s[1], sum51 = s[2], sum52 = s[3];
  const double n2 = n[0], n3 = n[1], n51 = n[2], n52 = n[3];
  // One constraint needs no matrix: the multiplier is the residual over the sum of the 1/n. With
  // all weights 20 and means 20, 14, 19, 16 it is -1 / 0.2 = -5, giving 20.25, 14.25, 18.75 and
  // 15.75, and both pairs sum to 34.5.
  const float Lamda = to_float((sum2 / n2 + sum3 / n3 - sum51 / n51 - sum52 / n52) /
                               (1 / n2 + 1 / n3 + 1 / n51 + 1 / n52));
  m[0] = to_float((sum2 - Lamda) / n2);
  m[1] = to_float((sum3 - Lamda) / n3);
  m[2] = to_float((sum51 + Lamda) / n51);
  m[3] = to_float((sum52 + Lamda) / n52);
}

class B1_5 : public PooledB1 {
 public:
  B1_5() : PooledB1("B-1-5", 4) {
    estimate("m51", m51);
    estimate("m52", m52);
  }

  void start() override {
    PooledB1::start();
    // The extra classes start on top of m2 and m3, which meets the constraint. They can part in
    // the first pass, because m2 and m3 also take in the values of the other samples.
    m51 = m2;
    m52 = m3;
    for (int i = 0; i < 4; ++i) G.epb2[i] = 0.25f;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51, G.emb2[3] = m52;
  }

  // Pass and final lines alike, the extra classes from the component set.
  void print_params(bool) override {
    con() << "m1=m2=m4=" << m1 << "  m3=" << m3 << "  v=" << v << "\n";
    con() << "m51=" << G.emb2[2] << "  m52=" << G.emb2[3] << "\n";
  }

  void pass() override {
    double s[4], n[4];
    // Fills places 0 and 1, the pooled mean and m3, and leaves the posteriors in w5 for the two
    // extra classes.
    estep_and_sums(s[0], n[0], s[1], n[1]);
    s[2] = wsum(G.nb2, w5[2], G.sb2), n[2] = wcount(G.nb2, w5[2]);
    s[3] = wsum(G.nb2, w5[3], G.sb2), n[3] = wcount(G.nb2, w5[3]);
    check_weight(n[2], "m51");
    check_weight(n[3], "m52");
    float m[4];
    Means_b_1_5_impl(s, n, m);
    // One solved value goes to all three names, which is what holds m1 = m2 = m4.
    m1 = m2 = m4 = m[0];
    m3 = m[1], m51 = m[2], m52 = m[3];
    // The lambda captures by reference and runs inside variance_update, so it copies the means
    // assigned just above.
    variance_update([&] { G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m51, G.emb2[3] = m52; });
  }

  void write_block(Results& in, double L1) override {
    // Four distinct means less one constraint, plus v, are four free values, hence 8.
    em::fit_line(in, L1, 8);
    in.printf("m1=m2=m4=%5.2f m3=%5.2f m51=%5.2f m52=%5.2f v=%5.2f\n", m1, m3, m51, m52, v);
  }

 protected:
  void test_b2() override {
    const float pp[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    const float mm[4] = {m2, m3, m51, m52};
    five::test_mixture(4, G.nb2, pp, mm, v, G.sb2);
  }

 private:
  float m51 = 0, m52 = 0;
};

// B-1-6: B2 = m2, m3 (1/4 each), m5 (1/2), 2 m5 = m2 + m3.
void Means_b_1_6_impl(const double (&s)[3], const double (&n)[3], float (&m)[3]) {
  const double sum2 = s[0], sum3 = s[1], sum5 = s[2];
  const double n2 = n[0], n3 = n[1], n5 = n[2];
  // The coefficient 2 of m5 gives 4 / n5. With weights 20, 20, 40 and means 20, 14, 18 the
  // multiplier is -2 / 0.2 = -10, and the means become 20.5, 14.5 and 17.5, so 2 m5 = 35 = m2 +
  // m3.
  const float Lamda =
      to_float((sum2 / n2 + sum3 / n3 - 2 * sum5 / n5) / (1 / n2 + 1 / n3 + 4 / n5));
  m[0] = to_float((sum2 - Lamda) / n2);
  m[1] = to_float((sum3 - Lamda) / n3);
  m[2] = to_float((sum5 + 2.0 * Lamda) / n5);
}

class B1_6 : public PooledB1 {
 public:
  B1_6() : PooledB1("B-1-6", 3) { estimate("m5", m5); }

  void start() override {
    PooledB1::start();
    // m1 stands for m2 here, as the two are equal, so the start already meets 2 m5 = m2 + m3.
    m5 = to_float((static_cast<double>(m1) + m3) / 2);
    G.epb2[0] = 0.25f, G.epb2[1] = 0.25f, G.epb2[2] = 0.5f;
    G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m5;
  }

  void print_params(bool) override {
    con() << "m1=m2=m4=" << m1 << "  m3=" << m3 << "  m5=" << m5 << "  v=" << v << "\n";
  }

  void pass() override {
    double s[3], n[3];
    estep_and_sums(s[0], n[0], s[1], n[1]);
    s[2] = wsum(G.nb2, w5[2], G.sb2), n[2] = wcount(G.nb2, w5[2]);
    // Must precede the solve, which divides by this weight.
    check_weight(n[2], "m5");
    float m[3];
    Means_b_1_6_impl(s, n, m);
    m1 = m2 = m4 = m[0];
    m3 = m[1], m5 = m[2];
    variance_update([&] { G.emb2[0] = m2, G.emb2[1] = m3, G.emb2[2] = m5; });
  }

  void write_block(Results& in, double L1) override {
    // Three distinct means less one constraint, plus v, are three free values, hence 6.
    em::fit_line(in, L1, 6);
    in.printf("m1=m2=m4=%5.2f m3=%5.2f m5=%5.2f v=%5.2f\n", m1, m3, m5, v);
  }

 protected:
  void test_b2() override {
    const float pp[3] = {0.25f, 0.25f, 0.5f};
    const float mm[3] = {m2, m3, m5};
    five::test_mixture(3, G.nb2, pp, mm, v, G.sb2);
  }

 private:
  float m5 = 0;
};

}  // namespace

// The solvers have internal linkage; these wrappers make them callable from outside, so a solution
// can be checked without running a fit.
void Means_b_1_1(const double (&s)[7], const double (&n)[7], float (&m)[7]) {
  Means_b_1_1_impl(s, n, m);
}
void Means_b_1_2(const double (&s)[5], const double (&n)[5], float (&m)[5]) {
  Means_b_1_2_impl(s, n, m);
}
void Means_b_1_3(const double (&s)[7], const double (&n)[7], float (&m)[7]) {
  Means_b_1_3_impl(s, n, m);
}
void Means_b_1_4(const double (&s)[5], const double (&n)[5], float (&m)[5]) {
  Means_b_1_4_impl(s, n, m);
}
void Means_b_1_5(const double (&s)[4], const double (&n)[4], float (&m)[4]) {
  Means_b_1_5_impl(s, n, m);
}
void Means_b_1_6(const double (&s)[3], const double (&n)[3], float (&m)[3]) {
  Means_b_1_6_impl(s, n, m);
}

// Fits from one given start set. The four values affect the extra classes alone; m1, m2, m3 and v
// start from the samples.
void SUBEMb_1(float error, float im41, float im42, float im51, float im52) {
  em::fit<B1>(error, StartSet{im41, im42, im51, im52});
}

void SUBEMb_1_1(float error, float im41, float im42, float im51, float im52) {
  em::fit<B1_1>(error, StartSet{im41, im42, im51, im52});
}

// Each start set is a fit of its own: one that fails leaves the other.
void EMb_1(float error) {
  // For sample means 3, 6 and 12 the interpolated set is 4, 5, 8, 10, inside the parents' range,
  // and the reflected set is 0, 9, 0, 18, reaching beyond it. Both derive from the sample means,
  // so the second fit does not build on the first.
  const StartSet a = five::interpolated_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_1(error, a.m41, a.m42, a.m51, a.m52);
  const StartSet b = five::reflected_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_1(error, b.m41, b.m42, b.m51, b.m52);
}

// Two fits as for B-1, so this model also has two blocks in the results.
void EMb_1_1(float error) {
  const StartSet a = five::interpolated_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_1_1(error, a.m41, a.m42, a.m51, a.m52);
  const StartSet b = five::reflected_start(G.mp1, G.mf1, G.mp2);
  SUBEMb_1_1(error, b.m41, b.m42, b.m51, b.m52);
}

void EMb_1_2(float error) { em::fit<B1_2>(error); }
void EMb_1_3(float error) { em::fit<B1_3>(error); }
void EMb_1_4(float error) { em::fit<B1_4>(error); }
void EMb_1_5(float error) { em::fit<B1_5>(error); }
void EMb_1_6(float error) { em::fit<B1_6>(error); }

// The call order is the order of the blocks in the results. Each model's start() writes the
// entries of G that its own fit reads.
void EM(float error) {
  EMb_1(error);
  EMb_1_1(error);
  EMb_1_2(error);
  EMb_1_3(error);
  EMb_1_4(error);
  EMb_1_5(error);
  EMb_1_6(error);
}

}  // namespace zel::zelb1
