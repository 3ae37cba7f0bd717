// ZELF3D through its real main on small F2:3 samples, its final component
// sets in process, and its Lagrange solvers against projections worked out
// independently.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "density.h"
#include "design.h"
#include "gof_test.h"
#include "models.h"
#include "results.h"
#include "run_program.h"

namespace zel::zelf3d {
namespace {

using zel::testing::lines;
using zel::testing::mixture_sample;
using zel::testing::normal_sample;
using zel::testing::sample;
using f23::G;

// The dialogue's answers: five file names, the family size after the last.
std::string answers(int family) { return zel::testing::f23_answers(std::to_string(family)); }

// One major gene: P1, F1 and P2 about p1, f1, p2; F2 and the family means
// 1:2:1 mixtures of the three (drawn as four equal classes, the middle one
// twice), the family means with a smaller spread.
std::map<std::string, std::string> one_gene_files(double p1, double f1, double p2, unsigned seed) {
  const std::vector<double> classes = {p1, f1, f1, p2};
  return {{"p1.txt", sample(normal_sample(30, p1, 1, seed))},
          {"f1.txt", sample(normal_sample(30, f1, 1, seed + 1))},
          {"p2.txt", sample(normal_sample(30, p2, 1, seed + 2))},
          {"f2.txt", sample(mixture_sample(160, classes, 1.4, seed + 3))},
          {"f3.txt", sample(mixture_sample(120, classes, 0.6, seed + 4))}};
}

// The values after each "=" of a line, in order.
std::vector<double> values(const std::string& line) {
  static const std::regex number(R"(=\s*(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?))");
  std::vector<double> out;
  for (std::sregex_iterator i(line.begin(), line.end(), number), end; i != end; ++i)
    out.push_back(std::stod((*i)[1]));
  return out;
}

// The line the format makes of the values.
std::string reprint(const char* format, const std::vector<double>& v) {
  double a[7] = {};
  for (std::size_t i = 0; i < v.size() && i < 7; ++i) a[i] = v[i];
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  return buf;
}

const char* const kLine1 = "m1=%6.2f m2=%6.2f m3=%6.2f m41=%6.2f m42=%6.2f m43=%6.2f";
const char* const kLine2 = "m51=%6.2f m52=%6.2f m53=%6.2f v=%6.2f v4=%6.2f v51=v53=%6.2f v52=%6.2f";

struct BlockSpec {
  const char* label;
  int c;  // AIC constant
};
const BlockSpec kBlocks[] = {{"D", 24}, {"D-1", 16}, {"D-2", 14}, {"D-3", 14}, {"D-4", 14}};

// D-1's relations over m1 m2 m3 m41 m42 m43 m51 m52 m53, and D-2's m42
// midway between m41 and m43.
const std::vector<std::vector<double>> kD1Rows = {{1, 2, 1, -1, -2, -1, 0, 0, 0},
                                                  {0, 1, 0, -2, -1, 0, 2, 0, 0},
                                                  {1, 0, 1, 0, 2, 0, 0, -4, 0},
                                                  {2, 3, 2, -2, -3, 0, 0, 0, -2}};
const std::vector<double> kMidway = {0, 0, 0, 1, -2, 1, 0, 0, 0};

// The constraint residuals of a constrained model from its printed means
// (m1 m2 m3 m41 m42 m43 m51 m52 m53), each with the bound that rounding to
// two decimals leaves it. D-1's rows hold in D-2, D-3 and D-4 too (their
// pooled means print equal); D-2 adds m42 midway.
std::vector<std::pair<double, double>> residuals(int model, const std::vector<double>& m) {
  std::vector<std::pair<double, double>> r;
  if (model == 0) return r;
  auto add = [&](const std::vector<double>& c) {
    double s = 0, bound = 1e-9;
    for (std::size_t g = 0; g < c.size(); ++g) s += c[g] * m[g], bound += std::fabs(c[g]) * 0.005;
    r.push_back({s, bound});
  };
  for (const auto& row : kD1Rows) add(row);
  if (model == 2) add(kMidway);
  return r;
}

class OneGeneRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new zel::testing::Run(
        zel::testing::run(PROGRAM, one_gene_files(23, 21, 17, 31), answers(10)));
  }
  static void TearDownTestSuite() { delete run_; }
  static zel::testing::Run* run_;
};
zel::testing::Run* OneGeneRun::run_ = nullptr;

// No summary block; every model's block in run order, each after the blank
// line its header's leading line end makes, with its bytes, AIC constant and
// constraints, then five Test lines.
TEST_F(OneGeneRun, BlocksInOrderWithTheirBytesConstraintsAndTests) {
  ASSERT_EQ(run_->status, 0) << run_->console;
  const auto L = lines(run_->results);
  std::size_t i = 0;
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(kBlocks[f].label);
    ASSERT_LT(i + 3, L.size());
    EXPECT_EQ(L[i++], "");
    EXPECT_EQ(L[i++], std::string("Model ") + kBlocks[f].label + ":");
    const auto fit = values(L[i]);
    ASSERT_EQ(fit.size(), 2u) << L[i];
    EXPECT_EQ(L[i++], reprint("max_logL=%f AIC=%f", fit));
    EXPECT_NEAR(fit[1], -2 * fit[0] + kBlocks[f].c, 2e-6);
    std::vector<double> p = values(L[i]);
    EXPECT_EQ(L[i++], reprint(kLine1, p));
    const auto p2 = values(L[i]);
    EXPECT_EQ(L[i++], reprint(kLine2, p2));
    p.insert(p.end(), p2.begin(), p2.begin() + 3);
    for (const auto& [res, bound] : residuals(f, p)) EXPECT_LE(std::fabs(res), bound);
    if (f == 3) { EXPECT_EQ(p[3], p[4]) << "m41 = m42"; }
    if (f == 4) { EXPECT_EQ(p[4], p[5]) << "m42 = m43"; }
    for (int t = 0; t < 5; ++t) {
      ASSERT_LT(i, L.size());
      EXPECT_EQ(L[i++].rfind("U1=", 0), 0u) << "Test line " << t;
    }
  }
  EXPECT_EQ(i, L.size());
}

// The traces, model by model: D keeps m1, m2, m3 and v at the sample means
// and the pooled start variance in every pass; D-2 keeps m42 midway after
// its start, D-3 m41 = m42 and D-4 m42 = m43 throughout; the start lines
// show v51 = v4/9 for a family of 10; the final lines are the block's.
TEST_F(OneGeneRun, TracesKeepWhatEachModelFixes) {
  const std::string& c = run_->console;
  static const std::regex start(R"(\nModel (D[-0-9]*): logL=)");
  std::vector<std::size_t> at;
  std::vector<std::string> labels;
  for (std::sregex_iterator m(c.begin(), c.end(), start), end; m != end; ++m) {
    at.push_back(m->position());
    labels.push_back((*m)[1]);
  }
  ASSERT_EQ(labels, (std::vector<std::string>{"D", "D-1", "D-2", "D-3", "D-4"}));
  at.push_back(c.size());
  const auto blocks = lines(run_->results);
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(labels[f]);
    const auto t = lines(c.substr(at[f], at[f + 1] - at[f]));
    std::vector<std::vector<double>> pass;  // the values of each pair of lines
    for (std::size_t k = 0; k + 1 < t.size(); ++k)
      if (t[k].rfind("m1=", 0) == 0) {
        EXPECT_EQ(t[k], reprint(kLine1, values(t[k])));
        EXPECT_EQ(t[k + 1], reprint(kLine2, values(t[k + 1])));
        auto p = values(t[k]);
        const auto p2 = values(t[k + 1]);
        p.insert(p.end(), p2.begin(), p2.end());
        pass.push_back(p);
      }
    ASSERT_GE(pass.size(), 2u);
    // m1 m2 m3 m41 m42 m43 m51 m52 m53 v v4 v51 v52
    const auto& first = pass.front();
    EXPECT_NEAR(first[11], first[10] / 9, 0.0056);
    for (std::size_t k = 0; k < pass.size(); ++k) {
      const auto& p = pass[k];
      if (f == 0) {
        for (int j : {0, 1, 2, 9}) EXPECT_EQ(p[j], first[j]) << "pass " << k;
      }
      if (f == 2) {
        EXPECT_NEAR(p[4], (p[3] + p[5]) / 2, 0.0051) << "pass " << k;
      }
      if (f == 3) {
        EXPECT_EQ(p[3], p[4]) << "pass " << k;
      }
      if (f == 4) {
        EXPECT_EQ(p[4], p[5]) << "pass " << k;
      }
    }
    // The final lines come after the last pass and agree with the block.
    const std::size_t b = 10 * f + 3;  // blank, header, fit; five Test lines a model
    EXPECT_EQ(t[t.size() - 2], blocks[b]);
    EXPECT_EQ(t[t.size() - 1], blocks[b + 1]);
  }
  // The sample means as Mean_variance printed them: D's m1 is P1's.
  const std::size_t p1 = c.find("\nP1: Number of samples=30  ms=");
  ASSERT_NE(p1, std::string::npos);
}

// A family of 2 makes n = 1: v51 starts at v4 itself.
TEST(Zelf3dFamily, FamilyOfTwoStartsV51AtV4) {
  const auto r = zel::testing::run(PROGRAM, one_gene_files(23, 21, 17, 31), answers(2));
  ASSERT_EQ(r.status, 0) << r.console;
  const std::size_t at = r.console.find("\nModel D: logL=");
  ASSERT_NE(at, std::string::npos);
  const auto t = lines(r.console.substr(at));
  const auto p = values(t[3]);  // m51 m52 m53 v v4 v51 v52
  ASSERT_EQ(p.size(), 7u) << t[3];
  EXPECT_EQ(p[5], p[4]);
  EXPECT_NEAR(p[4], 1.5 * p[3], 0.0051);
}

// F1 like P2 puts D-3's start m43 = -2 m1 + 2 m2 + m3 five additive
// effects below P2, where no family mean is: one of its classes loses all
// weight, the fit is abandoned with its reason, and D-4 still runs.
TEST(Zelf3dAbandon, D3AbandonedWhileTheRunGoesOn) {
  const auto r = zel::testing::run(PROGRAM, one_gene_files(23, 17, 17, 41), answers(10));
  ASSERT_EQ(r.status, 0) << r.console;
  static const std::regex abandoned(
      R"(\nModel D-3 abandoned: the class of m[45][123] has no weight left\.\n)");
  EXPECT_TRUE(std::regex_search(r.console, abandoned)) << r.console;
  const auto L = lines(r.results);
  std::size_t h = 0;
  while (h < L.size() && L[h] != "Model D-3:") ++h;
  ASSERT_LT(h + 3, L.size());
  EXPECT_TRUE(std::regex_match(L[h + 1], std::regex(R"(Not fitted: the class of m[45][123] has no weight left\.)")))
      << L[h + 1];
  EXPECT_EQ(L[h + 2], "");
  EXPECT_EQ(L[h + 3], "Model D-4:");
  EXPECT_EQ(L.size(), h + 3 + 4 + 5);  // D-4's header, fit, two lines, tests
}

// A true major gene with polygenes about 394 (a = 6, d = 2, families of 19
// plants): D-3's start m53 lies so far below the aa families that its
// class keeps a weight of about 1e-40 after the first E-step, positive but
// so small that v53 over it overflows a float in the Lagrange system. The
// fit is abandoned for that system; D-4 still runs.
TEST(Zelf3dAbandon, D3WithALagrangeSystemThatIsNotFinite) {
  const double vhom = 0.5 + 1.5 / 19, vhet = vhom + 1;  // family-mean variances
  auto files = zel::testing::f23_files({400, 396, 388, {}, {}, 1, 30, 0, 3}, {}, 0,
                                       {{400, std::sqrt(vhom)}, {395, std::sqrt(vhet)},
                                        {395, std::sqrt(vhet)}, {388, std::sqrt(vhom)}},
                                       120);
  // The F2 plants carry the polygenic variance too.
  files["f2.txt"] = sample(mixture_sample(160, {400, 396, 396, 388}, std::sqrt(2.0), 6));
  const auto r = zel::testing::run(PROGRAM, files, answers(19));
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("\nModel D-3 abandoned: the Lagrange system is not finite.\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.console.find("\nModel D-4 abandoned:"), std::string::npos);
  const auto L = lines(r.results);
  std::size_t h = 0;
  while (h < L.size() && L[h] != "Model D-3:") ++h;
  ASSERT_LT(h + 3, L.size());
  EXPECT_EQ(L[h + 1], "Not fitted: the Lagrange system is not finite.");
  EXPECT_EQ(L[h + 2], "");
  EXPECT_EQ(L[h + 3], "Model D-4:");
  EXPECT_EQ(L[h + 4].rfind("max_logL=", 0), 0u) << L[h + 4];
  EXPECT_EQ(L.size(), h + 3 + 4 + 5);
  // D to D-2 before it are fitted: nine lines and a blank one each.
  EXPECT_EQ(h, 1 + 3 * 10);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(L[1 + 10 * k + 1].rfind("max_logL=", 0), 0u) << k;
}

// Values near 7e17, variances near 1e33: the second parameter line grows
// past 200 characters, and each model's lines still reach zel.txt and the
// console whole, with their line ends, before the Test lines.
TEST(Zelf3dLines, LongParameterLinesAreWrittenWhole) {
  const double k = 3e16;
  auto scaled = [&](std::vector<double> v) {
    for (double& x : v) x *= k;
    return sample(v);
  };
  const std::vector<double> classes = {23 * k, 21 * k, 21 * k, 17 * k};
  const std::map<std::string, std::string> files = {
      {"p1.txt", scaled(normal_sample(30, 23, 1, 31))},
      {"f1.txt", scaled(normal_sample(30, 21, 1, 32))},
      {"p2.txt", scaled(normal_sample(30, 17, 1, 33))},
      {"f2.txt", sample(mixture_sample(160, classes, 1.4 * k, 34))},
      {"f3.txt", sample(mixture_sample(120, classes, 0.6 * k, 35))}};
  const auto r = zel::testing::run(PROGRAM, files, answers(10));
  ASSERT_EQ(r.status, 0) << r.console;
  const auto L = lines(r.results);
  ASSERT_EQ(L.size(), 5u * (4 + 6)) << r.results;
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(kBlocks[f].label);
    const std::size_t at = 10 * f;
    ASSERT_EQ(L[at + 1], std::string("Model ") + kBlocks[f].label + ":");
    const std::string first = L[at + 3], second = L[at + 4];
    EXPECT_GT(second.size(), 200u);
    EXPECT_EQ(first, reprint(kLine1, values(first)));
    EXPECT_EQ(second, reprint(kLine2, values(second)));
    EXPECT_EQ(L[at + 5].rfind("U1=", 0), 0u) << L[at + 5];
    // The trace's final lines are the block's.
    const std::size_t header = r.console.find(std::string("\nModel ") + kBlocks[f].label + ": logL=");
    ASSERT_NE(header, std::string::npos);
    const std::size_t next = r.console.find("\nModel ", header + 1);
    EXPECT_NE(r.console.rfind(first + "\n" + second + "\n", next), std::string::npos);
  }
}

// A small case worked through independently of this code, from the same
// formulas with float storage and double sums: every start log-likelihood,
// the passes of every model and the whole of zel.txt.
// Since the sample statistics are summed in two passes, the digits that
// moved with them are this program's own, its models unchanged since they
// matched the independent work.
TEST(Zelf3dReference, WholeResultsOfAWorkedCase) {
  const std::map<std::string, std::string> files = {
      {"p1.txt", "23.32 21.98 23.13 25.23 24.02 23.90 21.46 22.41 24.03 24.34 20.66 22.99\n"},
      {"f1.txt", "23.96 21.53 22.03 22.94 18.72 20.90 21.43 21.96 22.78 22.09 20.21 20.83\n"},
      {"p2.txt", "17.18 17.46 17.47 18.46 15.27 17.72 19.04 18.06 18.96 16.78 16.90 14.67\n"},
      {"f2.txt",
       "22.25 18.63 20.12 22.18 20.46 21.38 22.66 17.01 23.59 20.77 21.89 22.18 "
       "16.62 20.80 23.11 22.77 18.88 22.42 23.36 23.58 16.05 21.06 16.04 22.75 "
       "22.91 23.43 22.10 21.12 15.65 21.34 16.46 23.51 21.51 13.86 15.56 22.37 "
       "21.69 23.90 24.89 20.59\n"},
      {"f3.txt",
       "21.18 20.64 17.11 16.62 17.43 21.34 16.72 23.18 21.28 20.11 23.36 20.98 "
       "21.01 23.55 16.62 20.13 20.01 17.29 20.52 21.17 21.48 22.61 23.46 19.20 "
       "20.13 17.62 19.84 17.04 20.55 21.73\n"},
  };
  const auto r = zel::testing::run(PROGRAM, files, answers(10));
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.results, R"zel(
Model D:
max_logL=-198.830488 AIC=421.660976
m1= 23.12 m2= 21.61 m3= 17.33 m41= 22.22 m42= 22.11 m43= 16.31
m51= 23.28 m52= 20.71 m53= 17.06 v=  1.68 v4=  1.58 v51=v53=  0.11 v52=  0.82
U1= 0.02(0.89) U2= 0.02(0.88) U3= 0.00(0.95); W=0.03; D=0.14(n=12,CD(0.05)=0.43)
U1= 0.02(0.89) U2= 0.01(0.94) U3= 0.04(0.84); W=0.03; D=0.11(n=12,CD(0.05)=0.43)
U1= 0.07(0.80) U2= 0.04(0.84) U3= 0.03(0.85); W=0.05; D=0.17(n=12,CD(0.05)=0.43)
U1= 0.05(0.82) U2= 0.05(0.82) U3= 0.00(1.00); W=0.02; D=0.06(n=40,CD(0.05)=0.22)
U1= 0.61(0.43) U2= 0.94(0.33) U3= 0.71(0.40); W=0.11; D=0.15(n=30,CD(0.05)=0.26)

Model D-1:
max_logL=-200.926553 AIC=417.853106
m1= 23.10 m2= 21.46 m3= 17.31 m41= 23.12 m42= 21.67 m43= 16.88
m51= 23.22 m52= 20.94 m53= 16.99 v=  1.64 v4=  1.41 v51=v53=  0.12 v52=  0.73
U1= 0.04(0.85) U2= 0.05(0.82) U3= 0.02(0.90); W=0.04; D=0.15(n=12,CD(0.05)=0.43)
U1= 0.30(0.59) U2= 0.27(0.61) U3= 0.00(0.96); W=0.06; D=0.16(n=12,CD(0.05)=0.43)
U1= 0.10(0.76) U2= 0.07(0.79) U3= 0.02(0.90); W=0.05; D=0.17(n=12,CD(0.05)=0.43)
U1= 0.00(0.95) U2= 0.01(0.91) U3= 0.05(0.83); W=0.04; D=0.07(n=40,CD(0.05)=0.22)
U1= 1.25(0.26) U2= 1.67(0.20) U3= 0.68(0.41); W=0.21; D=0.18(n=30,CD(0.05)=0.26)

Model D-2:
max_logL=-213.056554 AIC=440.113108
m1= 22.85 m2= 21.41 m3= 17.06 m41= 23.82 m42= 20.68 m43= 17.54
m51= 23.46 m52= 20.32 m53= 17.18 v=  1.70 v4=  2.91 v51=v53=  0.14 v52=  0.69
U1= 0.70(0.40) U2= 0.79(0.38) U3= 0.10(0.75); W=0.11; D=0.21(n=12,CD(0.05)=0.43)
U1= 0.45(0.50) U2= 0.40(0.53) U3= 0.00(0.95); W=0.07; D=0.17(n=12,CD(0.05)=0.43)
U1= 0.92(0.34) U2= 0.95(0.33) U3= 0.03(0.86); W=0.15; D=0.25(n=12,CD(0.05)=0.43)
U1= 0.73(0.39) U2= 0.65(0.42) U3= 0.01(0.94); W=0.39; D=0.19(n=40,CD(0.05)=0.22)
U1= 0.06(0.81) U2= 0.16(0.69) U3= 0.41(0.52); W=0.09; D=0.12(n=30,CD(0.05)=0.26)

Model D-3:
max_logL=-206.290354 AIC=426.580708
m1= 23.11 m2= 21.47 m3= 17.32 m41= 22.27 m42= 22.27 m43= 16.56
m51= 22.67 m52= 21.24 m53= 16.96 v=  1.64 v4=  1.57 v51=v53=  0.26 v52=  0.94
U1= 0.03(0.86) U2= 0.04(0.84) U3= 0.02(0.90); W=0.04; D=0.15(n=12,CD(0.05)=0.43)
U1= 0.26(0.61) U2= 0.23(0.63) U3= 0.00(0.95); W=0.05; D=0.15(n=12,CD(0.05)=0.43)
U1= 0.09(0.77) U2= 0.06(0.80) U3= 0.02(0.90); W=0.05; D=0.17(n=12,CD(0.05)=0.43)
U1= 0.04(0.84) U2= 0.05(0.82) U3= 0.01(0.91); W=0.02; D=0.06(n=40,CD(0.05)=0.22)
U1= 1.97(0.16) U2= 2.07(0.15) U3= 0.10(0.75); W=0.42; D=0.25(n=30,CD(0.05)=0.26)

Model D-4:
max_logL=-223.355536 AIC=460.711071
m1= 23.01 m2= 21.53 m3= 17.21 m41= 21.10 m42= 20.73 m43= 20.73
m51= 20.70 m52= 20.42 m53= 20.33 v=  1.65 v4=  7.64 v51=v53=  4.65 v52=  4.65
U1= 0.20(0.65) U2= 0.24(0.62) U3= 0.05(0.83); W=0.06; D=0.17(n=12,CD(0.05)=0.43)
U1= 0.13(0.72) U2= 0.10(0.75) U3= 0.01(0.91); W=0.04; D=0.14(n=12,CD(0.05)=0.43)
U1= 0.33(0.57) U2= 0.31(0.58) U3= 0.00(1.00); W=0.08; D=0.20(n=12,CD(0.05)=0.43)
U1= 0.43(0.51) U2= 0.42(0.52) U3= 0.00(0.97); W=0.33; D=0.17(n=40,CD(0.05)=0.22)
U1= 0.34(0.56) U2= 0.25(0.62) U3= 0.07(0.79); W=0.13; D=0.17(n=30,CD(0.05)=0.26)
)zel");
  static const std::regex trace(R"(\nModel (D[-0-9]*): logL=(\S+)\n)");
  std::vector<std::string> starts;
  for (std::sregex_iterator m(r.console.begin(), r.console.end(), trace), end; m != end; ++m)
    starts.push_back((*m)[1].str() + " " + (*m)[2].str());
  EXPECT_EQ(starts, (std::vector<std::string>{"D -206.967753", "D-1 -206.967753", "D-2 -239.44843", "D-3 -261.186884", "D-4 -304.03435"}));
  static const std::regex passes(R"(Number of iteration: ([0-9]+)\n[^\n]*\nm1=[^\n]*\nm51=[^\n]*\n(\n|$))");
  std::vector<int> last;
  for (std::sregex_iterator m(r.console.begin(), r.console.end(), passes), end; m != end; ++m)
    last.push_back(std::stoi((*m)[1]));
  EXPECT_EQ(last, (std::vector<int>{62, 8, 13, 7, 62}));
}

// ---------------------------------------------------------------------------
// In process: what the Test lines of each model receive.

void load(const std::map<std::string, std::string>& files, int family) {
  auto put = [&](const char* name, float* s, int& n) {
    n = 0;
    std::size_t pos = 0;
    const std::string& text = files.at(name);
    while (pos < text.size()) {
      std::size_t used = 0;
      s[n++] = std::stof(text.substr(pos), &used);
      pos += used;
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }
  };
  put("p1.txt", G.sp1, G.np1);
  put("f1.txt", G.sf1, G.nf1);
  put("p2.txt", G.sp2, G.np2);
  put("f2.txt", G.sf2, G.nf2);
  put("f3.txt", G.sf3, G.nf3);
  G.n = family - 1;
  Mean_variance(G.np1, G.sp1, G.mp1, G.vp1);
  Mean_variance(G.nf1, G.sf1, G.mf1, G.vf1);
  Mean_variance(G.np2, G.sp2, G.mp2, G.vp2);
  Mean_variance(G.nf2, G.sf2, G.mf2, G.vf2);
  Mean_variance(G.nf3, G.sf3, G.mf3, G.vf3);
}

// Each model leaves its final sets: F2 with v4 in every entry, F3 with
// {v51, v51 + Vs/n, v51}, Vs in the model's form; its last two Test lines
// are those of these sets.
TEST(Zelf3dModels, FinalSetsReachTheTests) {
  zel::testing::ConsoleCapture quiet;
  const std::string folder = zel::testing::scratch_folder("zelf3d_sets");
  const std::string results = folder + "/zel.txt", again = folder + "/again.txt";
  const std::string saved = results_path();
  load(one_gene_files(23, 21, 17, 31), 10);
  // Vs from the final F2 means: (AA - aa)^2/8 + (dominance)^2/16 in D and
  // D-1, the first term alone in D-2, 3 (AA - aa)^2/16 when F2 pools two.
  auto additive = [](double aa, double bb) { return (aa - bb) * (aa - bb) / 8; };
  struct Case {
    void (*model)(float);
    int g;
    int form;  // 0: both terms, 1: the first alone, 2: pooled
  };
  const Case cases[] = {{EMd, 3, 0}, {EMd_1, 3, 0}, {EMd_2, 3, 1}, {EMd_3, 2, 2}, {EMd_4, 2, 2}};
  for (const Case& c : cases) {
    std::remove(results.c_str());
    set_results_path(results);
    c.model(0.0001f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(G.evf2[k], G.evf2[0]);
    EXPECT_EQ(G.evf3[2], G.evf3[0]);
    const double m41 = G.emf2[0], m42 = G.emf2[1], m43 = G.emf2[c.g - 1];
    const double h = m41 - 2 * m42 + m43;
    const double Vs = c.form == 0   ? additive(m41, m43) + h * h / 16
                      : c.form == 1 ? additive(m41, m43)
                                    : 1.5 * additive(m41, m43);
    EXPECT_NEAR(G.evf3[1], G.evf3[0] + Vs / 9, 1e-5 * G.evf3[1]);
    const float p3[3] = {0.25f, 0.5f, 0.25f};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(G.epf3[k], p3[k]);
    std::remove(again.c_str());
    set_results_path(again);
    zel::Test(c.g, G.nf2, G.epf2, G.emf2, G.evf2, G.sf2);
    zel::Test(3, G.nf3, G.epf3, G.emf3, G.evf3, G.sf3);
    const auto L = lines(zel::testing::read_file(results));
    const auto T = lines(zel::testing::read_file(again));
    ASSERT_GE(L.size(), 2u);
    ASSERT_EQ(T.size(), 2u);
    EXPECT_EQ(L[L.size() - 2], T[0]);
    EXPECT_EQ(L[L.size() - 1], T[1]);
  }
  set_results_path(saved);
}

// ---------------------------------------------------------------------------
// The constrained M-steps against the weighted projection of the
// unconstrained means S/N onto each model's constraints, worked in double
// by plain elimination: minimise sum N (mu - S/N)^2 / w subject to C mu = 0,
// mu = y - D C' (C D C')^-1 C y with D = diag(w/N).

struct Projection {
  std::vector<std::vector<double>> C;  // rows over the model's means
  std::vector<double> y, d;            // S/N and w/N per mean
};

std::vector<double> project(const Projection& p) {
  const std::size_t K = p.C.size(), M = p.y.size();
  std::vector<std::vector<double>> A(K, std::vector<double>(K + 1, 0));
  for (std::size_t k = 0; k < K; ++k) {
    for (std::size_t l = 0; l < K; ++l)
      for (std::size_t g = 0; g < M; ++g) A[k][l] += p.C[k][g] * p.C[l][g] * p.d[g];
    for (std::size_t g = 0; g < M; ++g) A[k][K] += p.C[k][g] * p.y[g];
  }
  for (std::size_t i = 0; i < K; ++i) {  // Gauss-Jordan with partial pivoting
    std::size_t best = i;
    for (std::size_t r = i + 1; r < K; ++r)
      if (std::fabs(A[r][i]) > std::fabs(A[best][i])) best = r;
    std::swap(A[i], A[best]);
    for (std::size_t r = 0; r < K; ++r)
      if (r != i) {
        const double f = A[r][i] / A[i][i];
        for (std::size_t c = i; c <= K; ++c) A[r][c] -= f * A[i][c];
      }
  }
  std::vector<double> mu = p.y;
  for (std::size_t g = 0; g < M; ++g)
    for (std::size_t k = 0; k < K; ++k) mu[g] -= p.d[g] * p.C[k][g] * A[k][K] / A[k][k];
  return mu;
}

System a_system(unsigned seed) {
  std::vector<double> u = mixture_sample(20, {0}, 1, seed);
  auto at = [&](int i, double lo, double hi) { return static_cast<float>(lo + (hi - lo) * (0.5 + 0.2 * u[i])); };
  System s = {};
  s.v = at(0, 0.5, 2), s.v4 = at(1, 1, 4), s.v51 = at(2, 0.1, 0.5);
  s.v52 = at(3, 0.4, 1.2), s.v53 = s.v51;
  s.np1 = 30, s.nf1 = 25, s.np2 = 40;
  s.mp1 = at(4, 22, 24), s.mf1 = at(5, 20, 22), s.mp2 = at(6, 16, 18);
  const float classes[3] = {23, 21, 17}, weights[3] = {40, 80, 40};
  for (int k = 0; k < 3; ++k) {
    s.n4[k] = at(7 + k, 0.7, 1.3) * weights[k];
    s.s4[k] = s.n4[k] * at(10 + k, classes[k] - 1, classes[k] + 1);
    s.n5[k] = at(13 + k, 0.7, 1.3) * weights[k] * 0.75f;
    s.s5[k] = s.n5[k] * at(16 + k, classes[k] - 1, classes[k] + 1);
  }
  return s;
}

// The pooled models see F2 as two classes: the third is not read.
Projection projection_of(const System& s, const std::vector<std::vector<double>>& C, int g) {
  Projection p;
  p.C = C;
  p.y = {s.mp1, s.mf1, s.mp2};
  p.d = {s.v / s.np1, s.v / s.nf1, s.v / s.np2};
  for (int k = 0; k < g; ++k) {
    p.y.push_back(static_cast<double>(s.s4[k]) / s.n4[k]);
    p.d.push_back(s.v4 / static_cast<double>(s.n4[k]));
  }
  const float w5[3] = {s.v51, s.v52, s.v53};
  for (int k = 0; k < 3; ++k) {
    p.y.push_back(static_cast<double>(s.s5[k]) / s.n5[k]);
    p.d.push_back(w5[k] / static_cast<double>(s.n5[k]));
  }
  return p;
}

TEST(Zelf3dSolvers, ProjectionsOntoEachModelsConstraints) {
  struct Model {
    const char* label;
    Means (*solve)(const System&);
    int g;
    std::vector<std::vector<double>> C;  // over m1 m2 m3, F2 classes, m51 m52 m53
  };
  const Model models[] = {
      {"D-1", solve_d1, 3, kD1Rows},
      {"D-2", solve_d2, 3,
       {{1, 2, 1, 0, -4, 0, 0, 0, 0}, {0, 1, 0, -2, -1, 0, 2, 0, 0},
        {0, 1, 0, 0, -3, 0, 0, 2, 0}, {0, 1, 0, 2, -5, 0, 0, 0, 2}, kMidway}},
      {"D-3", solve_d3, 2,
       {{1, 2, 1, -3, -1, 0, 0, 0}, {0, 1, 0, -3, 0, 2, 0, 0},
        {1, 0, 1, 2, 0, 0, -4, 0}, {2, 3, 2, -5, 0, 0, 0, -2}}},
      {"D-4", solve_d4, 2,
       {{1, 2, 1, -1, -3, 0, 0, 0}, {0, 1, 0, -2, -1, 2, 0, 0},
        {1, 0, 1, 0, 2, 0, -4, 0}, {2, 3, 2, -2, -3, 0, 0, -2}}},
  };
  for (const Model& model : models)
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(model.label) + " seed " + std::to_string(seed));
      const System s = a_system(seed);
      const Means m = model.solve(s);
      const std::vector<double> want = project(projection_of(s, model.C, model.g));
      std::vector<double> got = {m.m1, m.m2, m.m3};
      if (model.g == 3) got.insert(got.end(), {m.m41, m.m42, m.m43});
      else got.insert(got.end(), {m.m41, m.m43});
      got.insert(got.end(), {m.m51, m.m52, m.m53});
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t g = 0; g < got.size(); ++g) EXPECT_NEAR(got[g], want[g], 2e-4) << g;
      for (const auto& row : model.C) {
        double r = 0;
        for (std::size_t g = 0; g < got.size(); ++g) r += row[g] * got[g];
        EXPECT_NEAR(r, 0, 2e-4);
      }
      if (model.solve == solve_d3) {
        EXPECT_EQ(m.m42, m.m41);
      }
      if (model.solve == solve_d4) {
        EXPECT_EQ(m.m42, m.m43);
      }
    }
}

// Class sums already on the constraints: the multipliers vanish and every
// class mean is its own S/N; the parents' means stay the sample means.
TEST(Zelf3dSolvers, MeansOnTheConstraintsStay) {
  System s = {};
  s.v = 1, s.v4 = 2, s.v51 = 0.25f, s.v52 = 0.5f, s.v53 = 0.25f;
  s.np1 = s.nf1 = s.np2 = 20;
  s.mp1 = 24, s.mf1 = 22, s.mp2 = 16;  // a = 4, d = 2
  // F2 AA, Aa, aa at the parents and F1; F3 families at 24, (24+2*22+16)/4 = 21, 16.
  const float f2[3] = {24, 22, 16}, f3[3] = {24, 21, 16};
  for (int k = 0; k < 3; ++k) {
    s.n4[k] = 50, s.s4[k] = 50 * f2[k];
    s.n5[k] = 40, s.s5[k] = 40 * f3[k];
  }
  const Means m = solve_d1(s);
  const float want[9] = {24, 22, 16, 24, 22, 16, 24, 21, 16};
  const float got[9] = {m.m1, m.m2, m.m3, m.m41, m.m42, m.m43, m.m51, m.m52, m.m53};
  for (int g = 0; g < 9; ++g) EXPECT_FLOAT_EQ(got[g], want[g]) << g;
}

}  // namespace
}  // namespace zel::zelf3d
