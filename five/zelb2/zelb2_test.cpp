// ZELB2 through its real main on small two-gene samples, and its Lagrange
// solvers and start sets against hand-worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "design.h"
#include "models.h"
#include "run_program.h"
#include "skeleton.h"

namespace zel::zelb2 {
namespace {

using zel::testing::lines;
using zel::testing::mixture_sample;
using zel::testing::normal_sample;
using zel::testing::sample;


// Two additive genes, a1 = 4 and a2 = 2, d1 = 1, d2 = 0 about 20, error sd
// 1: B1 classes P1 (26), F1 (21) and the extra 24 and 23; B2 F1, P2 (14)
// and the extra 19 and 16.
std::map<std::string, std::string> two_gene_files() {
  return zel::testing::five_generation_files(
      {26, 21, 14, {26, 21, 24, 23}, {21, 14, 19, 16}, 1, 40, 160, 11});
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
  double a[6] = {};
  for (std::size_t i = 0; i < v.size() && i < 6; ++i) a[i] = v[i];
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a[0], a[1], a[2], a[3], a[4], a[5]);
  return buf;
}

struct BlockSpec {
  const char* header;
  int c;  // AIC constant
  const char* line1;
  const char* line2;  // nullptr: one parameter line
};

const char* const kMain4 = "m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f  r=%6.4f";
const char* const kExtra4 = "m41=%5.2f  m42=%5.2f  m51=%5.2f  m52=%5.2f";
const char* const kExtra3 = "m4=%5.2f   m5=%5.2f";

// Run order: B-2 and B-2-1 twice each (interpolated, then reflected start).
const BlockSpec kBlocks[] = {
    {"Model B-2:", 18, kMain4, kExtra4},
    {"Model B-2:", 18, kMain4, kExtra4},
    {"Model B-2-1:", 18, "m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f r=%6.4f", kExtra4},
    {"Model B-2-1:", 18, "m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f r=%6.4f", kExtra4},
    {"Model B-2-2:", 14, kMain4, kExtra3},
    {"Model B-2-3:", 10, kMain4, kExtra4},
    {"Model B-2-4:", 8, "m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f  r=%6.2f", kExtra3},
    {"Model B-2-5:", 10, "m1=m2=m4=%5.2f m3=%5.2f m51=%5.2f m52=%5.2f v=%5.2f r=%5.4f", nullptr},
    {"Model B-2-6:", 8, "m1=m2=m4=%5.2f m3=%5.2f m5=%5.2f v=%5.2f r=%5.4f", nullptr},
};
constexpr int kFits = sizeof kBlocks / sizeof kBlocks[0];

// One model block of zel.txt as read back: its values, line by line.
struct Block {
  double L1 = 0, AIC = 0;
  std::vector<double> p;  // parameter values of both lines, in order
};

// The residuals of each constrained model's constraints, from its values
// as the block lists them (m1, m2, m3, then the model's own).
std::vector<double> residuals(int fit, const std::vector<double>& p) {
  switch (fit) {
    case 2:
    case 3:  // m1 m2 m3 v r m41 m42 m51 m52
      return {p[5] + p[6] - p[0] - p[1], p[7] + p[8] - p[1] - p[2]};
    case 4:  // m1 m2 m3 v r m4 m5
      return {2 * p[5] - p[0] - p[1], 2 * p[6] - p[1] - p[2]};
    case 5:
      return {p[0] + p[1] - p[5] - p[6], p[1] + p[2] - p[7] - p[8], 2 * p[1] - p[0] - p[2],
              p[5] - p[6] - p[7] + p[8]};
    case 6:
      return {2 * p[1] - p[0] - p[2], 2 * p[5] - p[0] - p[1], 2 * p[6] - p[1] - p[2]};
    case 7:  // m1=m2=m4 m3 m51 m52 v r
      return {p[2] + p[3] - p[0] - p[1]};
    case 8:  // m1=m2=m4 m3 m5 v r
      return {2 * p[2] - p[0] - p[1]};
  }
  return {};
}
double share(int fit, const std::vector<double>& p) { return fit >= 7 ? p.back() : p[4]; }

class TwoGeneRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new zel::testing::Run(zel::testing::run(PROGRAM, two_gene_files(), zel::testing::kFiveAnswers)); }
  static void TearDownTestSuite() { delete run_; }
  static zel::testing::Run* run_;
};
zel::testing::Run* TwoGeneRun::run_ = nullptr;

// Every block in run order, each exactly as its model writes it, followed by
// exactly five Test lines.
TEST_F(TwoGeneRun, BlocksInOrderWithTheirBytesConstraintsAndTests) {
  ASSERT_EQ(run_->status, 0) << run_->console;
  const auto L = lines(run_->results);
  ASSERT_GE(L.size(), 5u);
  EXPECT_EQ(L[0].rfind("P1: n=40  m=", 0), 0u);
  EXPECT_EQ(L[4].rfind("B2: n=160  m=", 0), 0u);
  std::size_t i = 5;
  bool capped = false;
  for (int f = 0; f < kFits; ++f) {
    const BlockSpec& spec = kBlocks[f];
    SCOPED_TRACE(std::string(spec.header) + " block " + std::to_string(f));
    if (f > 0) {  // the header's leading line end leaves one blank line
      ASSERT_LT(i, L.size());
      EXPECT_EQ(L[i++], "");
    }
    ASSERT_LT(i + 2, L.size());
    EXPECT_EQ(L[i++], spec.header);
    const auto fit = values(L[i]);
    ASSERT_EQ(fit.size(), 2u) << L[i];
    EXPECT_EQ(L[i++], reprint("max_logL=%f AIC=%f", fit));
    EXPECT_NEAR(fit[1], -2 * fit[0] + spec.c, 2e-6);
    std::vector<double> p = values(L[i]);
    EXPECT_EQ(L[i++], reprint(spec.line1, p));
    if (spec.line2) {
      const auto p2 = values(L[i]);
      EXPECT_EQ(L[i++], reprint(spec.line2, p2));
      p.insert(p.end(), p2.begin(), p2.end());
    }
    for (double res : residuals(f, p)) EXPECT_NEAR(res, 0, 0.0201);
    EXPECT_LE(share(f, p), 0.5);
    if (share(f, p) == 0.5) capped = true;
    for (int t = 0; t < 5; ++t) {
      ASSERT_LT(i, L.size());
      EXPECT_EQ(L[i++].rfind("U1=", 0), 0u) << "Test line " << t;
    }
  }
  EXPECT_EQ(i, L.size());
  EXPECT_TRUE(run_->results.back() == '\n');
  // B2 is half midpoint classes: B-2-6 puts more than half its weight there.
  EXPECT_TRUE(capped);
}

// The console: one trace per fit in run order, the two fits of B-2 and
// B-2-1 from the interpolated then the reflected start, each final line as
// its model writes it and agreeing with its block.
TEST_F(TwoGeneRun, TracesStartSetsAndFinalLines) {
  const std::string& c = run_->console;
  EXPECT_NE(c.find("\n\nP1: Number of samples=40"), std::string::npos);
  // The summary's means, as zel.txt shows them.
  const auto L = lines(run_->results);
  const double mp1 = values(L[0])[1], mf1 = values(L[1])[1], mp2 = values(L[2])[1];

  std::vector<std::string> traces;  // from "Model X: logL=" to the next one
  static const std::regex start(R"(\nModel (B-2[-0-9]*): logL=)");
  std::vector<std::size_t> at;
  std::vector<std::string> labels;
  for (std::sregex_iterator m(c.begin(), c.end(), start), end; m != end; ++m) {
    at.push_back(m->position());
    labels.push_back((*m)[1]);
  }
  const std::vector<std::string> order = {"B-2",   "B-2",   "B-2-1", "B-2-1", "B-2-2",
                                          "B-2-3", "B-2-4", "B-2-5", "B-2-6"};
  ASSERT_EQ(labels, order);
  at.push_back(c.size());
  for (int f = 0; f < kFits; ++f) traces.push_back(c.substr(at[f], at[f + 1] - at[f]));

  const double interpolated[4] = {(2 * mp1 + mf1) / 3, (2 * mf1 + mp1) / 3, (2 * mf1 + mp2) / 3,
                                  (2 * mp2 + mf1) / 3};
  const double reflected[4] = {2 * mp1 - mf1, 2 * mf1 - mp1, 2 * mf1 - mp2, 2 * mp2 - mf1};
  for (int f = 0; f < 4; ++f) {
    const auto t = lines(traces[f]);
    ASSERT_GE(t.size(), 4u);
    const auto first = values(t[3]);  // the extra classes' start means
    ASSERT_EQ(first.size(), 4u) << t[3];
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(first[k], f % 2 ? reflected[k] : interpolated[k], 1e-4) << "fit " << f;
  }
  // B-2-3 starts each extra class on a main class: m41 = m1, m42 = m51 = m2,
  // m52 = m3.
  {
    const auto t = lines(traces[5]);
    const auto a = values(t[2]), b = values(t[3]);
    EXPECT_NEAR(b[0], a[0], 2e-6);
    EXPECT_NEAR(b[1], a[1], 2e-6);
    EXPECT_NEAR(b[2], a[1], 2e-6);
    EXPECT_NEAR(b[3], a[2], 2e-6);
  }

  const std::string num = R"(-?[0-9.]+(e[-+][0-9]+)?)";
  const std::vector<std::string> final_text = {
      "m1=N  m2=N  m3=N  v=N  r=N\nm41=N  m42=N  m51=N  m52=N\n",
      "m1=N  m2=N  m3=N  v=N  r=N\nm41=N  m42=N  m51=N  m52=N\n",
      "m1=N  m2=N  m3=N  v=N  r=N\nm41=N  m42=N  m51=N  m52=N\n",
      "m1=N  m2=N  m3=N  v=N  r=N\nm41=N  m42=N  m51=N  m52=N\n",
      "m1=N  m2=N  m3=N  v=N  r=N\nm4=N  m5=N\n",
      "m1=N  m2=N  m3=N  v=N  r=N\nm41=Nm42=N  m51=N  m52=N\n",
      "m1=N  m2=N  m3=N  v=N  r=N\nm4=N  m5=N\n",
      "m1=m2=m4=N  m3=N  v=N\nm51=N  m52=Nr=N\n",
      "m1=m2=m4=N  m3=N  m5=N  v=N  r=N\n",
  };
  // The trace lines at the top of a pass; B-2-4's has one blank before r.
  const std::vector<std::string> loop_first = {
      "m1=N  m2=N  m3=N  v=N  r=N", "m1=N  m2=N  m3=N  v=N  r=N", "m1=N  m2=N  m3=N  v=N  r=N",
      "m1=N  m2=N  m3=N  v=N  r=N", "m1=N  m2=N  m3=N  v=N  r=N", "m1=N  m2=N  m3=N  v=N  r=N",
      "m1=N  m2=N  m3=N  v=N r=N",  "m1=m2=m4=N  m3=N  v=N  r=N", "m1=m2=m4=N  m3=N  m5=N  v=N  r=N"};
  auto pattern = [&](const std::string& text) {
    std::string p;
    for (char ch : text) p += ch == 'N' ? "(" + num + ")" : std::string(1, ch);
    return std::regex(p);
  };

  // Block values again, to tie each trace to its block.
  std::vector<std::vector<double>> block;
  for (std::size_t i = 0; i < L.size(); ++i)
    if (L[i].rfind("max_logL=", 0) == 0) {
      auto p = values(L[i + 1]);
      if (L[i + 2].rfind("U1=", 0) != 0) {
        const auto p2 = values(L[i + 2]);
        p.insert(p.end(), p2.begin(), p2.end());
      }
      block.push_back(p);
    }
  ASSERT_EQ(block.size(), static_cast<std::size_t>(kFits));

  for (int f = 0; f < kFits; ++f) {
    SCOPED_TRACE("fit " + std::to_string(f));
    const std::string& t = traces[f];
    const auto tl = lines(t);
    EXPECT_TRUE(std::regex_match(tl[2], pattern(loop_first[f]))) << tl[2];
    // The final lines follow the last " error=" line.
    const std::size_t last = t.rfind(" error=");
    ASSERT_NE(last, std::string::npos);
    const std::string fin = t.substr(t.find('\n', last) + 1);
    ASSERT_TRUE(std::regex_match(fin, pattern(final_text[f]))) << fin;
    auto p = values(fin);
    // Order the console values as the block lists them.
    if (f == 7) p = {p[0], p[1], p[3], p[4], p[2], p[5]};
    if (f == 8) p = {p[0], p[1], p[2], p[3], p[4]};
    ASSERT_EQ(p.size(), block[f].size());
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], block[f][k], 0.0051) << k;
    for (double res : residuals(f, p)) EXPECT_NEAR(res, 0, 2e-4);
    // r at most 0.5 on every trace line.
    static const std::regex rr(R"((?:[ 0-9])r=(-?[0-9.]+(?:e[-+][0-9]+)?))");
    for (std::sregex_iterator m(t.begin(), t.end(), rr), end; m != end; ++m)
      EXPECT_LE(std::stod((*m)[1]), 0.5);
  }
}

// A small fixed case worked through independently of this code (the same
// formulas, float storage and double sums): each fit's start log-likelihood
// and its log-likelihood after the first pass, which every step of a pass
// moves (E-step, means, share, proportions, variance), and every line of
// its block. The fit line may differ by the threshold's order, a printed
// parameter by one unit of its last digit.
// Since the sample statistics are summed in two passes, the digits that
// moved with them are this program's own, its models unchanged since they
// matched the independent work.
TEST(Zelb2Reference, StartAndFirstPassAndBlocksOfAWorkedCase) {
  const std::map<std::string, std::string> files = {
      {"p1.txt", "24.45 25.38 25.33 25.68 25.05 24.24 23.87 26.02 22.71 24.43 23.96\n"},
      {"f1.txt", "25.07 24.47 24.54 25.79 24.44 23.84 25.98 25.85 26.20 25.53 24.26 26.16 24.60 25.17\n"},
      {"p2.txt", "16.89 17.35 18.46 18.67 18.03 19.23 17.92 15.91 18.51\n"},
      {"b1.txt",
       "22.84 23.31 24.56 25.54 25.52 24.72 25.35 23.70 27.39 24.74 24.85 24.77 26.12 25.17 "
       "25.17 24.63 24.62 25.19 24.96 25.10 24.42 26.07 25.54 26.68 25.65 25.24 24.95 26.02 "
       "25.08 24.07 24.23 22.87 26.36 26.46 23.66 24.03 24.20 24.36 25.46 25.32\n"},
      {"b2.txt",
       "25.29 18.56 25.42 18.54 20.91 19.86 25.57 16.15 26.38 19.25 22.65 20.86 24.69 19.29 "
       "25.67 18.21 21.00 21.60 24.17 18.61 24.70 18.32 24.15 18.95 24.82 17.01 24.19 18.30 "
       "21.68 19.30 24.24 19.89 24.87 17.31 23.05 19.10 25.00 18.84 25.00 17.59 20.12 21.48 "
       "24.95 19.18 26.70 16.88 22.79 19.30 25.70 17.67 25.75 17.31 21.75 19.35\n"}};
  struct Expected {
    double L0, L1;  // start, after the first pass
    const char* block[4];
  };
  const Expected expected[] = {
      {-226.293714, -223.99032,
       {"Model B-2:", "max_logL=-222.232692 AIC=462.465384",
        "m1=24.66   m2=25.11   m3=17.99   v= 0.73  r=0.3630", "m41=24.46  m42=25.77  m51=21.71  m52=19.31"}},
      {-282.498858, -238.840791,
       {"Model B-2:", "max_logL=-222.232748 AIC=462.465496",
        "m1=24.66   m2=25.11   m3=17.99   v= 0.73  r=0.3630", "m41=24.46  m42=25.77  m51=21.71  m52=19.31"}},
      {-226.293714, -224.96604,
       {"Model B-2-1:", "max_logL=-224.277304 AIC=466.554608",
        "m1=24.74   m2=25.10   m3=18.26   v= 0.82 r=0.2096", "m41=24.20  m42=25.64  m51=22.22  m52=21.13"}},
      {-282.498858, -239.211687,
       {"Model B-2-1:", "max_logL=-224.277400 AIC=466.554801",
        "m1=24.74   m2=25.10   m3=18.26   v= 0.82 r=0.2085", "m41=24.19  m42=25.64  m51=22.21  m52=21.15"}},
      {-227.562627, -224.806096,
       {"Model B-2-2:", "max_logL=-224.385265 AIC=462.770530",
        "m1=24.73   m2=25.10   m3=18.29   v= 0.87  r=0.1934", "m4=24.92   m5=21.69"}},
      {-552.500311, -295.097037,
       {"Model B-2-3:", "max_logL=-289.851877 AIC=589.703754",
        "m1=26.35   m2=23.08   m3=19.81   v= 4.00  r=0.2774", "m41=25.47  m42=23.95  m51=22.21  m52=20.68"}},
      {-558.814061, -295.843064,
       {"Model B-2-4:", "max_logL=-289.864928 AIC=587.729856",
        "m1=26.34   m2=23.08   m3=19.82   v= 3.97  r=  0.20", "m4=24.71   m5=21.45"}},
      {-257.470971, -234.814785,
       {"Model B-2-5:", "max_logL=-225.055286 AIC=460.110571",
        "m1=m2=m4=24.96 m3=18.28 m51=21.90 m52=21.33 v= 0.89 r=0.1944", nullptr}},
      {-227.541837, -225.436099,
       {"Model B-2-6:", "max_logL=-225.053253 AIC=458.106506",
        "m1=m2=m4=24.96 m3=18.28 m5=21.62 v= 0.90 r=0.1901", nullptr}},
  };
  const auto r = zel::testing::run(PROGRAM, files, zel::testing::kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;

  // The console: "Model X: logL=" L0, then the first "logL=" line.
  static const std::regex trace(R"(\nModel B-2[-0-9]*: logL=(\S+)\n[^]*?\nlogL=(\S+) error=)");
  std::vector<std::pair<double, double>> logL;
  for (std::sregex_iterator m(r.console.begin(), r.console.end(), trace), end; m != end; ++m)
    logL.push_back({std::stod((*m)[1]), std::stod((*m)[2])});
  ASSERT_EQ(logL.size(), std::size(expected));

  // The blocks, without the summary, the blank lines and the Test lines.
  std::vector<std::string> got;
  for (const std::string& line : lines(r.results))
    if (!line.empty() && line.rfind("U1=", 0) != 0 && line[2] != ':') got.push_back(line);
  // A line with its numbers taken out, to compare the text around them.
  auto words = [](const std::string& line) {
    return std::regex_replace(line, std::regex(R"(-?[0-9]+\.[0-9]+)"), "#");
  };
  // One unit of the last digit that the expected number shows.
  auto unit = [](const std::string& line, std::size_t k) {
    static const std::regex number(R"(=\s*-?[0-9]+\.([0-9]+))");
    std::sregex_iterator m(line.begin(), line.end(), number);
    std::advance(m, k);
    return std::pow(10.0, -static_cast<double>((*m)[1].length()));
  };

  std::size_t at = 0;
  for (std::size_t f = 0; f < std::size(expected); ++f) {
    const Expected& e = expected[f];
    SCOPED_TRACE(std::string(e.block[0]) + " fit " + std::to_string(f));
    EXPECT_NEAR(logL[f].first, e.L0, 1.5e-6);
    EXPECT_NEAR(logL[f].second, e.L1, 1.5e-6);
    for (int k = 0; k < 4 && e.block[k]; ++k, ++at) {
      ASSERT_LT(at, got.size());
      const std::string want = e.block[k];
      EXPECT_EQ(words(got[at]), words(want));
      const auto a = values(got[at]), b = values(want);
      ASSERT_EQ(a.size(), b.size()) << got[at];
      for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], k == 1 ? 2e-4 : 1.01 * unit(want, i)) << got[at];
    }
  }
  EXPECT_EQ(at, got.size());
}

// Lines so far apart that the reflected start puts the extra classes where
// no value has any float weight: those fits are abandoned with their reason,
// and every other fit still runs and writes its block and Test lines.
TEST(Zelb2Failure, AbandonedFitLeavesTheRunGoing) {
  const auto r = zel::testing::run(
      PROGRAM,
      {{"p1.txt", sample(normal_sample(30, 40, 1, 21))},
       {"f1.txt", sample(normal_sample(30, 20, 1, 22))},
       {"p2.txt", sample(normal_sample(30, 0, 1, 23))},
       {"b1.txt", sample(mixture_sample(80, {40, 20, 33, 27}, 1, 24))},
       {"b2.txt", sample(mixture_sample(80, {20, 0, 13, 7}, 1, 25))}},
      zel::testing::kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const auto L = lines(r.results);
  std::vector<std::string> headers;
  for (std::size_t i = 0; i < L.size(); ++i)
    if (L[i].rfind("Model ", 0) == 0) {
      headers.push_back(L[i]);
      ASSERT_LT(i + 1, L.size());
      const bool failed = L[i + 1].rfind("Not fitted: ", 0) == 0;
      // The reflected fits of B-2 and B-2-1 fail, nothing else.
      const bool reflected = headers.size() == 2 || headers.size() == 4;
      EXPECT_EQ(failed, reflected) << L[i] << " " << headers.size() << ": " << L[i + 1];
      if (failed) {
        EXPECT_EQ(L[i + 1], "Not fitted: the class of m41 has no weight left.");
        EXPECT_TRUE(i + 2 == L.size() || L[i + 2].empty()) << "no Test lines after a failed fit";
      }
    }
  EXPECT_EQ(headers.size(), 9u);
  EXPECT_NE(r.console.find("\nModel B-2 abandoned: the class of m41 has no weight left.\n"),
            std::string::npos);
  EXPECT_EQ(headers.back(), "Model B-2-6:");
}

// The start sets and the constrained M-steps against hand-worked values:
// each solver's means are the weighted projection of the class means onto
// its constraints, sum_g (S_g - N_g m_g)^2 / N_g least.
TEST(Zelb2Units, StartSets) {
  five::G.mp1 = 10, five::G.mf1 = 4, five::G.mp2 = 1;
  const StartSet a = five::interpolated_start(five::G.mp1, five::G.mf1, five::G.mp2);
  const StartSet b = five::reflected_start(five::G.mp1, five::G.mf1, five::G.mp2);
  EXPECT_FLOAT_EQ(a.m41, 8);
  EXPECT_FLOAT_EQ(a.m42, 6);
  EXPECT_FLOAT_EQ(a.m51, 3);
  EXPECT_FLOAT_EQ(a.m52, 2);
  EXPECT_FLOAT_EQ(b.m41, 16);
  EXPECT_FLOAT_EQ(b.m42, -2);
  EXPECT_FLOAT_EQ(b.m51, 7);
  EXPECT_FLOAT_EQ(b.m52, -2);
  // Both sets meet B-2-1's constraints.
  EXPECT_FLOAT_EQ(a.m41 + a.m42, 14);
  EXPECT_FLOAT_EQ(b.m51 + b.m52, 5);
}

template <std::size_t K>
void check_solver(void (*solve)(const Moment (&)[K], float (&)[K]), const double (&mean)[K],
                  const double (&n)[K], const double (&expected)[K]) {
  Moment s[K];
  for (std::size_t g = 0; g < K; ++g) s[g] = {mean[g] * n[g], n[g]};
  float m[K];
  solve(s, m);
  for (std::size_t g = 0; g < K; ++g) EXPECT_NEAR(m[g], expected[g], 4e-6) << "mean " << g;
}

TEST(Zelb2Units, LagrangeSolvers) {
  // Means (m1, m2, m3, m41, m42, m51, m52), weights unequal so that every
  // entry's count matters.
  const double x7[7] = {6, 3, 0, 6, 0, 3, 0}, n7[7] = {2, 4, 2, 1, 1, 1, 1};
  check_solver<7>(solve_b2_1, x7, n7, {109 / 20., 11 / 4., 1 / 20., 71 / 10., 11 / 10., 29 / 10., -1 / 10.});
  check_solver<7>(solve_b2_3, x7, n7,
                  {109 / 20., 11 / 4., 1 / 20., 127 / 20., 37 / 20., 73 / 20., -17 / 20.});
  // Unit weights, one extra class off its place.
  const double e7[7] = {0, 0, 0, 1, 1, 0, 0}, u7[7] = {1, 1, 1, 1, 1, 1, 1};
  check_solver<7>(solve_b2_1, e7, u7, {8 / 15., 2 / 5., -2 / 15., 7 / 15., 7 / 15., 2 / 15., 2 / 15.});
  check_solver<7>(solve_b2_3, e7, u7, {13 / 21., 2 / 7., -1 / 21., 19 / 42., 19 / 42., 5 / 42., 5 / 42.});
  // Means (m1, m2, m3, m4, m5).
  const double x5[5] = {4, 0, 0, 2, 1}, n5[5] = {2, 4, 2, 1, 1};
  check_solver<5>(solve_b2_2, x5, n5, {359 / 90., 1 / 10., 19 / 90., 92 / 45., 7 / 45.});
  check_solver<5>(solve_b2_4, x5, n5, {269 / 90., 11 / 10., -71 / 90., 92 / 45., 7 / 45.});
  // Means (m1 = m2 = m4, m3, m51, m52) and (m1 = m2 = m4, m3, m5).
  check_solver<4>(solve_b2_5, {4, 0, 2, 1}, {2, 4, 1, 1}, {42 / 11., -1 / 11., 26 / 11., 15 / 11.});
  check_solver<3>(solve_b2_6, {4, 0, 1}, {2, 4, 1}, {72 / 19., -2 / 19., 35 / 19.});
  check_solver<3>(solve_b2_6, {10, 0, 2}, {1, 1, 1}, {9, -1, 4});
}

TEST(Zelb2Units, ZeroClassWeightIsAFailureNotANumber) {
  Moment s[5] = {{10, 2}, {8, 4}, {2, 2}, {0, 0}, {3, 1}};
  float m[5];
  try {
    solve_b2_4(s, m);
    FAIL() << "no failure";
  } catch (const em::FitFailure& failure) {
    EXPECT_STREQ(failure.what(), "the class of m4 has no weight left");
  }
  Moment t[3] = {{10, 2}, {2, 2}, {0, 0}};
  float u[3];
  EXPECT_THROW(solve_b2_6(t, u), em::FitFailure);
}

}  // namespace
}  // namespace zel::zelb2
