// ZELF2D through its real main on small major-gene samples, and its
// Lagrange solvers against hand-worked projections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "models.h"
#include "run_program.h"
#include "skeleton.h"

namespace zel::zelf2d {
namespace {

using zel::testing::lines;
using zel::testing::mixture_sample;
using zel::testing::normal_sample;
using zel::testing::sample;

using zel::testing::kSixAnswers;

// One major gene: P1, F1, P2 about their means with sd e; B1 an equal
// mixture of the P1 and F1 means, B2 of F1 and P2, F2 of all three in
// 1/4, 1/2, 1/4, each with sd s (environment plus polygenes).
std::map<std::string, std::string> cross(double p1, double f1, double p2, double e, double s,
                                         int parents, int segregating, unsigned seed) {
  return {{"p1.txt", sample(normal_sample(parents, p1, e, seed))},
          {"f1.txt", sample(normal_sample(parents, f1, e, seed + 1))},
          {"p2.txt", sample(normal_sample(parents, p2, e, seed + 2))},
          {"b1.txt", sample(mixture_sample(segregating, {p1, f1}, s, seed + 3))},
          {"b2.txt", sample(mixture_sample(segregating, {f1, p2}, s, seed + 4))},
          {"f2.txt", sample(mixture_sample(segregating, {p1, f1, f1, p2}, s, seed + 5))}};
}

// The values after each "=" of a line, in order.
std::vector<double> values(const std::string& line) {
  static const std::regex number(R"(=\s*(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?))");
  std::vector<double> out;
  for (std::sregex_iterator i(line.begin(), line.end(), number), end; i != end; ++i)
    out.push_back(std::stod((*i)[1]));
  return out;
}

// The line the format makes of the values: equal to the line read when it
// was written with that format.
std::string reprint(const char* format, const std::vector<double>& v) {
  double a[7] = {};
  for (std::size_t i = 0; i < v.size() && i < 7; ++i) a[i] = v[i];
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  return buf;
}

// The lines of D, D-1 and D-2 in zel.txt and on the console, and those of
// D-3 and D-4, which are the same in both.
const char* const kFile1 = "m1=%6.2f m2=%6.2f m3=%6.4f m41=%6.2f m42=%6.2f m51=%6.2f m52=%6.2f";
const char* const kFile2 = "m61=%6.2f m62=%6.2f m63=%6.2f v4=%6.2f v5=%6.2f v6=%6.2f v=%6.2f";
const char* const kCon1 = " m1=%6.2f  m2=%6.2f  m3=%6.2f m41=%6.2f m42=%6.2f m51=%6.2f m52=%6.2f";
const char* const kCon2 = "m61=%6.2f m62=%6.2f m63=%6.2f  v4=%6.2f  v5=%6.2f  v6=%6.2f   v=%6.2f";
const char* const kD3_1 = " m1=%6.2f  m2=%6.2f  m3=%6.2f m41=m42=%6.2f m51=%6.2f m52=%6.2f";
const char* const kD3_2 = "m61=m62=%6.2f m63=%6.2f  v4=%6.2f  v5=%6.2f  v6=%6.2f   v=%6.2f";
const char* const kD4_1 = " m1=%6.2f  m2=%6.2f  m3=%6.2f m41=%6.2f m42=%6.2f m51=m52=%6.2f";
const char* const kD4_2 = "m61=%6.2f m62=m63=%6.2f  v4=%6.2f  v5=%6.2f  v6=%6.2f   v=%6.2f";

struct ModelSpec {
  const char* label;
  int c;  // AIC constant
  const char *file1, *file2, *con1, *con2;
};
const ModelSpec kModels[] = {
    {"D", 18, kFile1, kFile2, kCon1, kCon2},   {"D-1", 18, kFile1, kFile2, kCon1, kCon2},
    {"D-2", 16, kFile1, kFile2, kCon1, kCon2}, {"D-3", 16, kD3_1, kD3_2, kD3_1, kD3_2},
    {"D-4", 16, kD4_1, kD4_2, kD4_1, kD4_2},
};
constexpr int kFits = 5;

// The residuals of a model's relations from the values of its two lines.
// D to D-2: m1 m2 m3 m41 m42 m51 m52 | m61 m62 m63 v4 v5 v6 v;
// D-3: m1 m2 m3 m4 m51 m52 | m61 m62 v4 v5 v6 v;
// D-4: m1 m2 m3 m41 m42 m5 | m61 m62 v4 v5 v6 v.
std::vector<double> residuals(int fit, const std::vector<double>& p) {
  if (fit == 1 || fit == 2) {
    std::vector<double> r = {p[3] + p[4] - p[0] - p[1], p[5] + p[6] - p[1] - p[2],
                             p[4] - p[3] - p[8] + p[7], p[6] - p[5] - p[9] + p[8],
                             2 * p[8] - p[4] - p[5]};
    if (fit == 2) r.push_back(p[0] - p[2] - 2 * (p[3] - p[5]));
    return r;
  }
  if (fit == 3)
    return {2 * p[3] - p[0] - p[1], p[4] + p[5] - p[1] - p[2], p[5] - p[4] - p[7] + p[6],
            2 * p[6] - p[3] - p[4]};
  if (fit == 4)
    return {p[3] + p[4] - p[0] - p[1], 2 * p[5] - p[1] - p[2], p[4] - p[3] - p[7] + p[6],
            2 * p[7] - p[4] - p[5]};
  return {};
}

// The console's statistics lines: count, mean and variance of each
// generation in dialogue order.
struct Stat {
  int n;
  double m, s;
};
std::vector<Stat> statistics(const std::string& console) {
  static const std::regex line(R"(Number of samples=([0-9]+)  ms=(\S+)  ss=(\S+)\n)");
  std::vector<Stat> out;
  for (std::sregex_iterator i(console.begin(), console.end(), line), end; i != end; ++i)
    out.push_back({std::stoi((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3])});
  return out;
}

// One trace per fit, from "\nModel X: logL=" to the next one.
std::vector<std::string> traces(const std::string& c, std::vector<std::string>& labels) {
  static const std::regex start(R"(\nModel (D[-0-9]*): logL=)");
  std::vector<std::size_t> at;
  for (std::sregex_iterator m(c.begin(), c.end(), start), end; m != end; ++m) {
    at.push_back(m->position());
    labels.push_back((*m)[1]);
  }
  at.push_back(c.size());
  std::vector<std::string> out;
  for (std::size_t k = 0; k + 1 < at.size(); ++k) out.push_back(c.substr(at[k], at[k + 1] - at[k]));
  return out;
}

class MajorGeneRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new zel::testing::Run(
        zel::testing::run(PROGRAM, cross(23, 21, 17, 1, 1.4, 30, 90, 41), kSixAnswers));
  }
  static void TearDownTestSuite() { delete run_; }
  static zel::testing::Run* run_;
};
zel::testing::Run* MajorGeneRun::run_ = nullptr;

// zel.txt holds the five blocks and nothing else: no summary, no blank line
// between models, each header without a leading line end, the fit line and
// two lines in the model's own formats, the AIC constant, the relations,
// and six Test lines.
TEST_F(MajorGeneRun, BlocksInOrderWithTheirBytesConstraintsAndTests) {
  ASSERT_EQ(run_->status, 0) << run_->console;
  const auto L = lines(run_->results);
  std::size_t i = 0;
  std::vector<std::vector<double>> block;
  for (int f = 0; f < kFits; ++f) {
    const ModelSpec& spec = kModels[f];
    SCOPED_TRACE(std::string("Model ") + spec.label);
    ASSERT_LT(i + 3, L.size());
    EXPECT_EQ(L[i++], std::string("Model ") + spec.label + ":");
    const auto fit = values(L[i]);
    ASSERT_EQ(fit.size(), 2u) << L[i];
    EXPECT_EQ(L[i++], reprint("max_logL=%f AIC=%f", fit));
    EXPECT_NEAR(fit[1], -2 * fit[0] + spec.c, 2e-6);
    std::vector<double> p = values(L[i]);
    EXPECT_EQ(L[i++], reprint(spec.file1, p));
    const auto p2 = values(L[i]);
    EXPECT_EQ(L[i++], reprint(spec.file2, p2));
    p.insert(p.end(), p2.begin(), p2.end());
    for (double r : residuals(f, p)) EXPECT_NEAR(r, 0, 0.0251);
    block.push_back(p);
    for (int t = 0; t < 6; ++t) {
      ASSERT_LT(i, L.size());
      EXPECT_EQ(L[i++].rfind("U1=", 0), 0u) << "Test line " << t;
    }
  }
  EXPECT_EQ(i, L.size());
  EXPECT_EQ(run_->results.back(), '\n');

  // D holds m1, m2, m3 at the sample means and v at the pooled start
  // variance (divisor n - 1); the others estimate them (divisor n).
  const auto st = statistics(run_->console);
  ASSERT_EQ(st.size(), 6u);
  EXPECT_NEAR(block[0][0], st[0].m, 0.0051);
  EXPECT_NEAR(block[0][1], st[1].m, 0.0051);
  EXPECT_NEAR(block[0][2], st[2].m, 0.00005);
  const double pooled = (st[0].n * st[0].s + st[1].n * st[1].s + st[2].n * st[2].s) /
                        (st[0].n + st[1].n + st[2].n - 1);
  EXPECT_NEAR(block[0][13], pooled, 0.0051);
  EXPECT_LT(block[1][13], pooled);
}

// The console: one trace per fit in run order; the first lines show the
// start values, the final lines the block's values in the console texts.
TEST_F(MajorGeneRun, TracesStartValuesAndFinalLines) {
  const std::string& c = run_->console;
  EXPECT_NE(c.find("\n\nP1: Number of samples=30"), std::string::npos);
  EXPECT_NE(c.find("\nF2: Number of samples=90"), std::string::npos);
  const auto st = statistics(c);
  ASSERT_EQ(st.size(), 6u);
  std::vector<std::string> labels;
  const auto tr = traces(c, labels);
  ASSERT_EQ(labels, (std::vector<std::string>{"D", "D-1", "D-2", "D-3", "D-4"}));

  // Block values, to tie each trace to its block.
  const auto L = lines(run_->results);
  std::vector<std::vector<double>> block;
  for (std::size_t i = 0; i + 2 < L.size(); ++i)
    if (L[i].rfind("max_logL=", 0) == 0) {
      auto p = values(L[i + 1]);
      const auto p2 = values(L[i + 2]);
      p.insert(p.end(), p2.begin(), p2.end());
      block.push_back(p);
    }
  ASSERT_EQ(block.size(), 5u);

  std::vector<double> start_logL;
  for (int f = 0; f < kFits; ++f) {
    const ModelSpec& spec = kModels[f];
    SCOPED_TRACE(std::string("Model ") + spec.label);
    const auto t = lines(tr[f]);
    ASSERT_GE(t.size(), 8u);
    start_logL.push_back(std::stod(t[1].substr(t[1].find('=') + 1)));
    // The start: m1, m2, m3 the sample means, v the pooled variance.
    auto first = values(t[2]);
    EXPECT_EQ(t[2], reprint(spec.con1, first));
    const auto first2 = values(t[3]);
    EXPECT_EQ(t[3], reprint(spec.con2, first2));
    first.insert(first.end(), first2.begin(), first2.end());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(first[k], st[k].m, 0.0051);
    const double v = first.back();
    const std::size_t v4 = first.size() - 4;
    if (f < 3) {
      // Every class on a parental or F1 mean; v4 = v5 = v6 = 2v.
      const double m1 = first[0], m2 = first[1], m3 = first[2];
      const std::vector<double> classes = {m1, m2, m2, m3, m1, m2, m3};
      for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(first[3 + k], classes[k]) << k;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(first[v4 + k], 2 * v, 0.0151);
    } else if (f == 3) {
      EXPECT_NEAR(first[v4], st[3].s, 0.0051);  // v4 = vb1
      EXPECT_NEAR(first[v4 + 1], 2 * v, 0.0151);
      EXPECT_NEAR(first[v4 + 2], 2 * v, 0.0151);
      for (double r : residuals(3, first)) EXPECT_NEAR(r, 0, 0.0251);
    } else {
      EXPECT_NEAR(first[v4 + 1], st[4].s, 0.0051);  // v5 = vb2
      EXPECT_NEAR(first[v4], 2 * v, 0.0151);
      // Off 2 m62 = m42 + m5 by 2 (mf1 - mp1); on the other three.
      const auto r = residuals(4, first);
      EXPECT_NEAR(r[3], 2 * (st[1].m - st[0].m), 0.0351);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], 0, 0.0251);
    }

    // D's parents' lines stay the same in every pass.
    if (f == 0) {
      for (std::size_t k = 2; k < t.size(); ++k) {
        if (t[k].rfind(" m1=", 0) == 0) {
          EXPECT_EQ(t[k].substr(0, 32), t[2].substr(0, 32));
        }
        if (t[k].rfind("m61=", 0) == 0) {
          EXPECT_EQ(t[k].substr(t[k].size() - 9), t[3].substr(t[3].size() - 9));
        }
      }
    }

    // The final lines follow the last " error=" line.
    const std::size_t last = tr[f].rfind(" error=");
    ASSERT_NE(last, std::string::npos);
    const auto fin = lines(tr[f].substr(tr[f].find('\n', last) + 1));
    ASSERT_EQ(fin.size(), 2u);
    auto p = values(fin[0]);
    EXPECT_EQ(fin[0], reprint(spec.con1, p));
    const auto p2 = values(fin[1]);
    EXPECT_EQ(fin[1], reprint(spec.con2, p2));
    p.insert(p.end(), p2.begin(), p2.end());
    ASSERT_EQ(p.size(), block[f].size());
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], block[f][k], 0.0051) << k;
    if (f >= 3) {
      const auto& F = run_->results;
      EXPECT_NE(F.find(fin[0] + "\n" + fin[1] + "\n"), std::string::npos);
    }
  }
  // D-1 and D-2 start where D does.
  EXPECT_NEAR(start_logL[1], start_logL[0], 2e-6);
  EXPECT_NEAR(start_logL[2], start_logL[0], 2e-6);
}

// A small fixed case worked through by an independent implementation of
// the models (float storage, double sums, the same formulas): each fit's
// start log-likelihood and that after the first pass, and every line of
// its block; the Test lines of D (v held at the pooled start variance) and
// of D-3 and D-4 (a backcross as one normal, F2 in 3/4, 1/4 or 1/4, 3/4).
// A fit line may differ in its last digits only.
// Since the sample statistics are summed in two passes, the digits that
// moved with them are this program's own, its models unchanged since they
// matched the independent work.
TEST(Zelf2dReference, StartFirstPassAndBlocksOfAWorkedCase) {
  const std::map<std::string, std::string> files = {
      {"p1.txt", "23.27 22.15 23.11 24.86 23.85 23.75 21.72 22.51 23.86 24.12\n"},
      {"f1.txt", "19.05 20.99 23.47 21.44 21.86 22.62 19.10 20.91 21.36 21.80\n"},
      {"p2.txt", "18.48 17.90 16.34 16.86 17.15 17.38 17.40 18.22 15.56 17.60\n"},
      {"b1.txt",
       "24.89 24.37 21.34 20.53 24.97 21.86 18.88 23.77 21.41 20.83 23.28 24.44 24.75 23.30 "
       "19.55 19.41 22.94 22.54 21.59 21.04 22.83 21.54 22.92 22.00\n"},
      {"b2.txt",
       "21.20 20.30 21.12 18.92 23.31 18.35 21.06 21.89 21.15 21.25 18.67 16.65 15.25 20.93 "
       "16.22 16.25 16.19 17.24 23.07 21.47 20.66 20.47 21.14 16.23\n"},
      {"f2.txt",
       "19.32 17.43 22.56 19.49 23.00 18.71 23.22 19.66 19.55 16.76 18.13 20.78 22.89 21.69 "
       "23.09 20.01 20.09 22.49 20.88 21.88 21.93 14.81 23.92 20.13 15.52 21.04 20.25 17.90 "
       "17.44 21.20 17.38 21.01\n"}};
  struct Expected {
    double L0, L1;  // start, after the first pass
    double max_logL;
    const char* lines[3];  // header and the two parameter lines
    std::vector<const char*> tests;  // P1, F1, P2, B1, B2, F2 when given
  };
  const Expected expected[] = {
      {-216.329022, -212.524378, -211.067539,
       {"Model D:", "m1= 23.32 m2= 21.26 m3=17.2890 m41= 23.58 m42= 20.98 m51= 21.26 m52= 16.90",
        "m61= 22.60 m62= 20.32 m63= 16.97 v4=  1.29 v5=  1.07 v6=  1.09 v=  1.12"},
       {"U1= 0.01(0.94) U2= 0.00(1.00) U3= 0.08(0.77); W=0.04; D=0.16(n=10,CD(0.05)=0.48)",
        "U1= 0.05(0.82) U2= 0.13(0.71) U3= 0.34(0.56); W=0.06; D=0.18(n=10,CD(0.05)=0.48)",
        "U1= 0.02(0.90) U2= 0.01(0.92) U3= 0.78(0.38); W=0.04; D=0.15(n=10,CD(0.05)=0.48)",
        "U1= 0.02(0.90) U2= 0.02(0.88) U3= 0.01(0.93); W=0.03; D=0.09(n=24,CD(0.05)=0.29)",
        "U1= 0.51(0.47) U2= 0.46(0.50) U3= 0.00(0.95); W=0.16; D=0.17(n=24,CD(0.05)=0.29)",
        "U1= 0.07(0.79) U2= 0.09(0.76) U3= 0.03(0.85); W=0.03; D=0.07(n=32,CD(0.05)=0.25)"}},
      {-216.329022, -214.406119, -212.942703,
       {"Model D-1:", "m1= 23.27 m2= 21.07 m3=17.1563 m41= 21.53 m42= 22.81 m51= 21.28 m52= 16.95",
        "m61= 20.77 m62= 22.05 m63= 17.71 v4=  2.56 v5=  1.06 v6=  2.08 v=  1.10"},
       {}},
      {-216.329022, -218.773564, -217.741120,
       {"Model D-2:", "m1= 23.26 m2= 21.15 m3=17.2330 m41= 23.73 m42= 20.68 m51= 20.71 m52= 17.67",
        "m61= 23.74 m62= 20.70 m63= 17.65 v4=  1.18 v5=  1.86 v6=  1.95 v=  1.09"},
       {}},
      {-215.419253, -213.772188, -213.145385,
       {"Model D-3:", " m1= 23.27  m2= 21.08  m3= 17.17 m41=m42= 22.18 m51= 21.22 m52= 17.03",
        "m61=m62= 21.70 m63= 17.51  v4=  2.99  v5=  1.07  v6=  2.23   v=  1.10"},
       {"U1= 0.06(0.81) U2= 0.03(0.86) U3= 0.05(0.83); W=0.04; D=0.18(n=10,CD(0.05)=0.48)",
        "U1= 0.48(0.49) U2= 0.79(0.37) U3= 0.77(0.38); W=0.12; D=0.23(n=10,CD(0.05)=0.48)",
        "U1= 0.28(0.60) U2= 0.11(0.74) U3= 0.50(0.48); W=0.07; D=0.19(n=10,CD(0.05)=0.48)",
        "U1= 0.15(0.70) U2= 0.24(0.63) U3= 0.23(0.64); W=0.04; D=0.11(n=24,CD(0.05)=0.29)",
        "U1= 0.46(0.50) U2= 0.54(0.46) U3= 0.10(0.76); W=0.17; D=0.18(n=24,CD(0.05)=0.29)",
        "U1= 1.69(0.19) U2= 1.63(0.20) U3= 0.01(0.94); W=0.20; D=0.16(n=32,CD(0.05)=0.25)"}},
      {-230.020412, -220.079169, -218.691741,
       {"Model D-4:", " m1= 23.26  m2= 21.19  m3= 17.27 m41= 23.43 m42= 21.01 m51=m52= 19.23",
        "m61= 22.54 m62=m63= 20.12  v4=  1.41  v5=  5.71  v6=  4.91   v=  1.08"},
       {"U1= 0.07(0.79) U2= 0.04(0.83) U3= 0.03(0.86); W=0.05; D=0.18(n=10,CD(0.05)=0.48)",
        "U1= 0.19(0.67) U2= 0.36(0.55) U3= 0.53(0.47); W=0.08; D=0.20(n=10,CD(0.05)=0.48)",
        "U1= 0.03(0.86) U2= 0.00(0.98) U3= 0.66(0.42); W=0.05; D=0.15(n=10,CD(0.05)=0.48)",
        "U1= 0.07(0.79) U2= 0.11(0.74) U3= 0.09(0.76); W=0.03; D=0.10(n=24,CD(0.05)=0.29)",
        "U1= 0.73(0.39) U2= 1.24(0.26) U3= 1.32(0.25); W=0.29; D=0.26(n=24,CD(0.05)=0.29)",
        "U1= 1.18(0.28) U2= 1.23(0.27) U3= 0.05(0.82); W=0.12; D=0.12(n=32,CD(0.05)=0.25)"}},
  };
  const auto r = zel::testing::run(PROGRAM, files, kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;

  static const std::regex trace(R"(\nModel D[-0-9]*: logL=(\S+)\n[^]*?\nlogL=(\S+) error=)");
  std::vector<std::pair<double, double>> logL;
  for (std::sregex_iterator m(r.console.begin(), r.console.end(), trace), end; m != end; ++m)
    logL.push_back({std::stod((*m)[1]), std::stod((*m)[2])});
  ASSERT_EQ(logL.size(), 5u);

  const auto L = lines(r.results);
  ASSERT_EQ(L.size(), 5u * 10);
  for (int f = 0; f < 5; ++f) {
    const Expected& e = expected[f];
    SCOPED_TRACE(e.lines[0]);
    EXPECT_NEAR(logL[f].first, e.L0, 1.5e-6);
    EXPECT_NEAR(logL[f].second, e.L1, 1.5e-6);
    const std::size_t at = 10 * f;
    EXPECT_EQ(L[at], e.lines[0]);
    const auto fit = values(L[at + 1]);
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_NEAR(fit[0], e.max_logL, 2e-6);
    EXPECT_EQ(L[at + 2], e.lines[1]);
    EXPECT_EQ(L[at + 3], e.lines[2]);
    for (std::size_t t = 0; t < e.tests.size(); ++t) EXPECT_EQ(L[at + 4 + t], e.tests[t]) << t;
  }
}

// A fit that cannot go on is abandoned with its reason; the run goes on
// to the next model and ends normally.
TEST(Zelf2dFailure, AbandonedFitsLeaveTheRunGoing) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    // Per model: "" when it is fitted, "*" for any reason.
    std::vector<std::string> reasons;
  };
  // D-4 starts m62 at m42 + m61 - m41, far below every F2 value when F1 is
  // close to P2 and P1 far above: its class weight all but vanishes and
  // the system's entries overflow.
  auto far_p1 = cross(71, 60, 57, 0.5, 0.8, 20, 60, 3);
  // A B2 whose values are all equal: D's two B2 classes fall on the value
  // after one pass, D-4's one normal has no variance from the start; the
  // constrained models lose their B2 classes in their own ways.
  auto flat_b2 = cross(3, 1, -3, 1, 1.4, 20, 60, 5);
  flat_b2["b2.txt"] = sample(std::vector<double>(40, 0.0));
  const std::string v5 = "the variance v5 is not positive";
  const Case cases[] = {
      {"far P1", far_p1, {"", "", "", "", "the Lagrange system is singular"}},
      {"flat B2", flat_b2, {v5, "*", "*", "*", v5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto r = zel::testing::run(PROGRAM, k.files, kSixAnswers);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto L = lines(r.results);
    std::size_t i = 0;
    for (int f = 0; f < kFits; ++f) {
      const std::string label = kModels[f].label;
      ASSERT_LT(i + 1, L.size());
      EXPECT_EQ(L[i++], "Model " + label + ":");
      if (k.reasons[f].empty()) {
        EXPECT_EQ(L[i].rfind("max_logL=", 0), 0u) << L[i];
        i += 3 + 6;
        continue;
      }
      const std::string line = L[i++];
      ASSERT_EQ(line.rfind("Not fitted: ", 0), 0u) << line;
      const std::string reason = line.substr(12, line.size() - 13);
      if (k.reasons[f] != "*") {
        EXPECT_EQ(reason, k.reasons[f]);
      }
      EXPECT_NE(r.console.find("\nModel " + label + " abandoned: " + reason + ".\n"),
                std::string::npos);
    }
    EXPECT_EQ(i, L.size());
  }
}

// Values near 5e17, variances near 1e33: D-3's and D-4's lines grow past
// 200 characters, and each still reaches zel.txt and the console whole,
// with its line end, before the Test lines.
TEST(Zelf2dLines, LongParameterLinesAreWrittenWhole) {
  const double k = 3e16;
  const auto r = zel::testing::run(
      PROGRAM, cross(20 * k, 17 * k, 10 * k, k, k, 30, 100, 5), kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const auto L = lines(r.results);
  ASSERT_EQ(L.size(), 5u * (4 + 6)) << r.results;
  for (int f = 3; f < kFits; ++f) {
    SCOPED_TRACE(kModels[f].label);
    const std::size_t at = 10 * f;
    ASSERT_EQ(L[at], std::string("Model ") + kModels[f].label + ":");
    const std::string first = L[at + 2], second = L[at + 3];
    EXPECT_GT(second.size(), 200u);
    EXPECT_EQ(values(first).size(), 6u) << first;
    EXPECT_EQ(values(second).size(), 6u) << second;
    EXPECT_EQ(second.find("U1="), std::string::npos) << second;
    EXPECT_EQ(L[at + 4].rfind("U1=", 0), 0u) << L[at + 4];
    // The final console lines are the block's.
    EXPECT_NE(r.console.find(first + "\n" + second + "\n"), std::string::npos);
  }
}

// The constrained M-steps against exact projections: each solver's means
// minimise sum_g N_g (m_g - ybar_g)^2 / w_g under the model's relations.
// Class sums are given as s = ybar n.
ClassSum cls(double ybar, double n) { return {static_cast<float>(ybar * n), static_cast<float>(n)}; }

template <std::size_t K>
void expect_means(const float (&m)[K], const double (&want)[K]) {
  for (std::size_t g = 0; g < K; ++g) EXPECT_NEAR(m[g], want[g], 2e-5) << "mean " << g;
}

TEST(Zelf2dUnits, LagrangeSolversAgainstHandWorkedProjections) {
  // Means (m1, m2, m3, m41, m42, m51, m52, m61, m62, m63): data means 11, 6,
  // 2 | 9, 7 | 4, 1 | 8, 5, 3; counts 4, 4, 4 | 2, 2 | 2, 2 | 1, 2, 1;
  // v = 1, v4 = 2, v5 = 1, v6 = 3.
  const ThreeMixtureData d = {{11, 6, 2, 4, 4, 4, 1}, 2, 1, 3,
                              cls(9, 2), cls(7, 2), cls(4, 2), cls(1, 2), cls(8, 1), cls(5, 2),
                              cls(3, 1)};
  float m[10];
  solve_d1(d, m);
  expect_means(m, {1670 / 153., 826 / 153., 227 / 153., 31697 / 3417., 24047 / 3417.,
                   5543 / 1139., 2296 / 1139., 27988 / 3417., 20338 / 3417., 10597 / 3417.});
  solve_d2(d, m);
  expect_means(m, {1670 / 153., 826 / 153., 227 / 153., 6275 / 663., 4541 / 663., 2099 / 442.,
                   943 / 442., 22315 / 2652., 1183 / 204., 8443 / 2652.});

  // D-3, means (m1, m2, m3, m4, m51, m52, m61, m62): data means 10, 6, 2 |
  // 9 | 5, 1 | 8, 3; counts 4, 4, 4 | 8 | 2, 2 | 3, 1.
  const OneBackcrossData d3 = {{10, 6, 2, 4, 4, 4, 1}, 2, 1, 3, 9, 8,
                               cls(5, 2), cls(1, 2), cls(8, 3), cls(3, 1)};
  float m8[8];
  solve_d3(d3, m8);
  expect_means(m8, {313 / 30., 91 / 15., 49 / 30., 33 / 4., 119 / 20., 7 / 4., 71 / 10., 29 / 10.});

  // D-4, means (m1, m2, m3, m41, m42, m5, m61, m62): data means 10, 6, 2 |
  // 9, 7 | 3 | 8, 4; counts 4, 4, 4 | 2, 2 | 8 | 1, 3.
  const OneBackcrossData d4 = {{10, 6, 2, 4, 4, 4, 1}, 2, 1, 3, 3, 8,
                               cls(9, 2), cls(7, 2), cls(8, 1), cls(4, 3)};
  solve_d4(d4, m8);
  expect_means(m8, {3334 / 333., 1826 / 333., 490 / 333., 336 / 37., 712 / 111., 386 / 111.,
                    845 / 111., 183 / 37.});
}

// Data means that already meet the relations leave every multiplier 0 and
// every mean at its data mean (D-3: m4 = mb1 when mb1 = (mp1 + mf1) / 2).
TEST(Zelf2dUnits, DataMeansOnTheRelationsStayPut) {
  // An additive gene: m1 = 8, m2 = 4, m3 = 0; B1 8, 4; B2 4, 0; F2 8, 4, 0.
  const ThreeMixtureData d = {{8, 4, 0, 5, 6, 7, 1.5f}, 2, 3, 0.5f,
                              cls(8, 3), cls(4, 2), cls(4, 4), cls(0, 1), cls(8, 2), cls(4, 5),
                              cls(0, 2)};
  float m[10];
  for (auto solve : {solve_d1, solve_d2}) {
    solve(d, m);
    expect_means(m, {8, 4, 0, 8, 4, 4, 0, 8, 4, 0});
  }
  // D-3: m4 = 6; B2 4, 0; F2 5, 1.
  const OneBackcrossData d3 = {{8, 4, 0, 5, 6, 7, 1.5f}, 2, 3, 0.5f, 6, 9,
                               cls(4, 4), cls(0, 1), cls(5, 3), cls(1, 2)};
  float m8[8];
  solve_d3(d3, m8);
  expect_means(m8, {8, 4, 0, 6, 4, 0, 5, 1});
}

TEST(Zelf2dUnits, ZeroClassWeightIsAFailureNotANumber) {
  ThreeMixtureData d = {{8, 4, 0, 5, 6, 7, 1}, 1, 1, 1,
                        cls(7, 3), cls(5, 2), cls(3, 4), cls(1, 1), cls(7, 2), {0, 0}, cls(3, 2)};
  float m[10];
  try {
    solve_d1(d, m);
    FAIL() << "no failure";
  } catch (const em::FitFailure& failure) {
    EXPECT_STREQ(failure.what(), "the class of m62 has no weight left");
  }
  const OneBackcrossData d4 = {{8, 4, 0, 5, 6, 7, 1}, 1, 1, 1, 2, 9,
                               {0, 0}, cls(5, 2), cls(7, 2), cls(5, 5)};
  float m8[8];
  EXPECT_THROW(solve_d4(d4, m8), em::FitFailure);
}

}  // namespace
}  // namespace zel::zelf2d
