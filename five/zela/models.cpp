/*
 * Fits four one-gene hypotheses in turn by EM and reports each one. A model class supplies start
 * values, the log-likelihood, one EM pass, a result block and test lines, and em::fit drives them.
 * Samples, class weights and class means sit in the global G and the estimates in the object, so
 * changed means must be copied into G.emb1 and G.emb2 before they are read. Each start() sets the
 * G entries its own model uses, so nothing depends on what the previous model left there.
 */
#include "models.h"

#include "console.h"
#include "design.h"
#include "estep.h"
#include "skeleton.h"

namespace zel::zela {

using em::add_ssq;
using em::add_wssq;
using em::sum;
using em::wcount;
using em::wsum;
using five::G;

namespace {

// What the four models share: the means m1 (P1), m2 (F1), m3 (P2), one
// variance v, the posteriors of B1 (w4) and B2 (w5), and their lines.
class OneGene : public em::Fit {
 public:
  explicit OneGene(const char* label) : label_(label) {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    variance("v", v);
  }
  std::string label() const override { return label_; }
  std::string header() const override { return "\nModel " + label_ + ":\n"; }

  void print_params(bool) override {
    con() << "m1=" << m1 << "  m2=" << m2 << "  m3=" << m3 << "  v=" << v << "\n";
  }

 protected:
  // c is twice the number of free parameters: three means and a variance give 8 in A-1, and one
  // constraint on the means leaves 6 in the others.
  void write_params(Results& in, double L1, int c) {
    in.printf("max_logL=%f  AIC=%f\n", L1, -2 * L1 + c);
    in.printf("m1=%5.2f m2=%5.2f m3=%5.2f v=%5.2f\n", m1, m2, m3, v);
  }
  // Total count of all generations in the fit.
  static int N5() { return G.np1 + G.nf1 + G.np2 + G.nb1 + G.nb2; }

  std::string label_;
  float m1 = 0, m2 = 0, m3 = 0, v = 0;
  // Row k holds the posterior of class k for each backcross value; pass() fills the arrays its
  // model needs before it weights the data by them.
  float w4[2][five::kBackcrossCapacity];
  float w5[2][five::kBackcrossCapacity];
  em::Mixture<2, five::kBackcrossCapacity> mix_b1, mix_b2;
};

// B1 = m1, m2 and B2 = m2, m3, each class 1/2.
class A1 : public OneGene {
 public:
  A1() : OneGene("A-1") {}

  void start() override {
    m1 = G.mp1;
    m2 = G.mf1;
    m3 = G.mp2;
    v = five::pooled_start_variance();
    G.epb1[0] = 0.5f, G.epb1[1] = 0.5f;
    G.epb2[0] = 0.5f, G.epb2[1] = 0.5f;
    set_components();
  }

  // The parents and F1 read the means from the object, the backcrosses from G.emb1 and G.emb2; the
  // two copies must agree, or the sum mixes two sets of estimates.
  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) +
           logL1(G.np2, m3, v, G.sp2) + mix_b1.logL2(G.nb1, 2, G.epb1, G.emb1, v, G.sb1) +
           mix_b2.logL2(G.nb2, 2, G.epb2, G.emb2, v, G.sb2);
  }

  void pass() override {
    mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, v, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    five::Moment s1, s2, s3;
    five::parent_moments(w4, w5, s1, s2, s3);
    // Each divisor includes a whole parental or F1 sample, so it stays positive even when a
    // backcross class loses all its weight.
    m1 = static_cast<float>(s1.sum / s1.n);
    m2 = static_cast<float>(s2.sum / s2.n);
    m3 = static_cast<float>(s3.sum / s3.n);
    // The squares below are taken around the new means, so the classes must be updated first; with
    // the old ones v would not fit this pass.
    set_components();
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    add_wssq(Q, G.nb1, 2, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, 2, w5, G.sb2, G.emb2);
    // The posteriors of one value sum to 1 over its classes, so each value counts once and the
    // divisor is the plain total.
    v = static_cast<float>(Q / N5());
  }

  void write_block(Results& in, double L1) override {
    write_params(in, L1, 8);
    in.printf(
        "Critical values of Smirnov test: 0.347(0.10) 0.461(0.05) 0.743(0.01) "
        "1.168(0.001)\n");
  }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_mixture(2, G.nb1, G.epb1, G.emb1, v, G.sb1);
    five::test_mixture(2, G.nb2, G.epb2, G.emb2, v, G.sb2);
  }

 protected:
  explicit A1(const char* label) : OneGene(label) {}
  void set_components() {
    G.emb1[0] = m1, G.emb1[1] = m2;
    G.emb2[0] = m2, G.emb2[1] = m3;
  }
};

// A-1 with the F1 at the midparent, m1 - 2 m2 + m3 = 0, by a Lagrange
// multiplier in closed form.
class A2 : public A1 {
 public:
  A2() : A1("A-2") {}

  void start() override {
    A1::start();
    m1 = G.mp1;
    m3 = G.mp2;
    // The start already meets the constraint: parents 24 and 16 give m2 = 20 whatever the F1 mean.
    // The classes are set again because A1::start() filled them with the F1 mean.
    m2 = static_cast<float>((static_cast<double>(m1) + m3) * 0.5);
    set_components();
  }

  void pass() override {
    mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, v, G.sb1, w4, "B1");
    mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    five::Moment s1, s2, s3;
    five::parent_moments(w4, w5, s1, s2, s3);
    const double sum1 = s1.sum, n1 = s1.n, sum2 = s2.sum, n2 = s2.n, sum3 = s3.sum, n3 = s3.n;
    // Putting the three updates below into the constraint and solving for Lamda gives this
    // quotient. With class averages 24, 21, 16 and weights of 10 it is -2 / 0.6 = -3.33, and the
    // means become 24.33, 20.33 and 16.33.
    const double Lamda = (sum1 / n1 - 2 * sum2 / n2 + sum3 / n3) / (1 / n1 + 4 / n2 + 1 / n3);
    m1 = static_cast<float>((sum1 - Lamda) / n1);
    m2 = static_cast<float>((sum2 + 2 * Lamda) / n2);
    m3 = static_cast<float>((sum3 - Lamda) / n3);
    set_components();
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    add_wssq(Q, G.nb1, 2, w4, G.sb1, G.emb1);
    add_wssq(Q, G.nb2, 2, w5, G.sb2, G.emb2);
    v = static_cast<float>(Q / N5());
  }

  void write_block(Results& in, double L1) override { write_params(in, L1, 6); }
};

// F1 equal to P1 (m1 = m2), so B1 is one normal N(m1, v).
class A3 : public OneGene {
 public:
  A3() : OneGene("A-3") {}

  void start() override {
    // Weighted by sample size: 12 values averaging 24 and 36 averaging 20 start at 21.
    m1 = m2 = static_cast<float>(
        (static_cast<double>(G.np1) * G.mp1 + static_cast<double>(G.nf1) * G.mf1) /
        (G.np1 + G.nf1));
    m3 = G.mp2;
    v = five::pooled_start_variance();
    G.epb2[0] = 0.5f, G.epb2[1] = 0.5f;
    G.emb2[0] = m2, G.emb2[1] = m3;
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) +
           logL1(G.np2, m3, v, G.sp2) + logL1(G.nb1, m1, v, G.sb1) +
           mix_b2.logL2(G.nb2, 2, G.epb2, G.emb2, v, G.sb2);
  }

  void pass() override {
    mix_b2.Estep(G.nb2, 2, G.epb2, G.emb2, v, G.sb2, w5, "B2");
    // Both B1 classes would have the mean m1, so B1 needs no posteriors and enters whole; of B2
    // only class 0 shares this mean.
    m1 = m2 = static_cast<float>(
        (sum(G.np1, G.sp1) + sum(G.nf1, G.sf1) + sum(G.nb1, G.sb1) + wsum(G.nb2, w5[0], G.sb2)) /
        (G.np1 + G.nf1 + G.nb1 + wcount(G.nb2, w5[0])));
    m3 = static_cast<float>((sum(G.np2, G.sp2) + wsum(G.nb2, w5[1], G.sb2)) /
                            (G.np2 + wcount(G.nb2, w5[1])));
    G.emb2[0] = m2, G.emb2[1] = m3;
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    add_ssq(Q, G.nb1, G.sb1, m1);
    add_wssq(Q, G.nb2, 2, w5, G.sb2, G.emb2);
    v = static_cast<float>(Q / N5());
  }

  void write_block(Results& in, double L1) override { write_params(in, L1, 6); }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_normal(G.nb1, m1, v, G.sb1);
    five::test_mixture(2, G.nb2, G.epb2, G.emb2, v, G.sb2);
  }
};

// F1 equal to P2 (m2 = m3), so B2 is one normal N(m2, v).
class A4 : public OneGene {
 public:
  A4() : OneGene("A-4") {}

  void start() override {
    m1 = G.mp1;
    m2 = m3 = static_cast<float>(
        (static_cast<double>(G.nf1) * G.mf1 + static_cast<double>(G.np2) * G.mp2) /
        (G.nf1 + G.np2));
    v = five::pooled_start_variance();
    G.epb1[0] = 0.5f, G.epb1[1] = 0.5f;
    G.emb1[0] = m1, G.emb1[1] = m2;
  }

  double logL() override {
    return logL1(G.np1, m1, v, G.sp1) + logL1(G.nf1, m2, v, G.sf1) +
           logL1(G.np2, m3, v, G.sp2) + mix_b1.logL2(G.nb1, 2, G.epb1, G.emb1, v, G.sb1) +
           logL1(G.nb2, m2, v, G.sb2);
  }

  void pass() override {
    mix_b1.Estep(G.nb1, 2, G.epb1, G.emb1, v, G.sb1, w4, "B1");
    m1 = static_cast<float>((sum(G.np1, G.sp1) + wsum(G.nb1, w4[0], G.sb1)) /
                            (G.np1 + wcount(G.nb1, w4[0])));
    // F1, P2, all of B2 and class 1 of B1 estimate one mean. Assigning it to both members keeps
    // them exactly equal, not just close.
    m2 = m3 = static_cast<float>(
        (sum(G.nf1, G.sf1) + sum(G.np2, G.sp2) + wsum(G.nb1, w4[1], G.sb1) + sum(G.nb2, G.sb2)) /
        (G.nf1 + G.np2 + G.nb2 + wcount(G.nb1, w4[1])));
    G.emb1[0] = m1, G.emb1[1] = m2;
    double Q = 0;
    add_ssq(Q, G.np1, G.sp1, m1);
    add_ssq(Q, G.nf1, G.sf1, m2);
    add_ssq(Q, G.np2, G.sp2, m3);
    add_wssq(Q, G.nb1, 2, w4, G.sb1, G.emb1);
    add_ssq(Q, G.nb2, G.sb2, m2);
    v = static_cast<float>(Q / N5());
  }

  void write_block(Results& in, double L1) override { write_params(in, L1, 6); }

  void tests() override {
    five::test_normal(G.np1, m1, v, G.sp1);
    five::test_normal(G.nf1, m2, v, G.sf1);
    five::test_normal(G.np2, m3, v, G.sp2);
    five::test_mixture(2, G.nb1, G.epb1, G.emb1, v, G.sb1);
    five::test_normal(G.nb2, m3, v, G.sb2);
  }
};

}  // namespace

void EMa_1(float error) { em::fit<A1>(error); }
void EMa_2(float error) { em::fit<A2>(error); }
void EMa_3(float error) { em::fit<A3>(error); }
void EMa_4(float error) { em::fit<A4>(error); }

void EM(float error) {
  // An abandoned fit ends only itself; the next model still runs.
  EMa_1(error);
  EMa_2(error);
  EMa_3(error);
  EMa_4(error);
}

}  // namespace zel::zela
