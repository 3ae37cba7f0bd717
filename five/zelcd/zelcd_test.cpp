// ZELCD through its real main on small samples of one major gene with
// polygenes, and its Lagrange solvers against an independent solve.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "models.h"
#include "run_program.h"
#include "skeleton.h"

namespace zel::zelcd {
namespace {

using zel::testing::lines;
using zel::testing::mixture_sample;
using zel::testing::normal_sample;
using zel::testing::sample;

// One major gene, a = 4, d = 1 about 20: P1 24, F1 21, P2 16 with standard
// deviation 1.2; the backcrosses equal mixtures of their parents' classes
// with polygenic variance added (standard deviation 1.8).
std::map<std::string, std::string> polygene_files(unsigned seed = 5) {
  return {{"p1.txt", sample(normal_sample(30, 24, 1.2, seed))},
          {"f1.txt", sample(normal_sample(30, 21, 1.2, seed + 1))},
          {"p2.txt", sample(normal_sample(30, 16, 1.2, seed + 2))},
          {"b1.txt", sample(mixture_sample(120, {24, 21}, 1.8, seed + 3))},
          {"b2.txt", sample(mixture_sample(100, {21, 16}, 1.8, seed + 4))}};
}

const zel::testing::Run& polygene_run() {
  static const auto* run = new zel::testing::Run(
      zel::testing::run(PROGRAM, polygene_files(), zel::testing::kFiveAnswers));
  return *run;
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

// One block (or variant) of zel.txt: the lines before its fit line, its
// AIC constant and its two parameter lines.
struct BlockSpec {
  std::vector<const char*> heading;
  int c;
  const char* line1;
  const char* line2;
};

const char* const kDVariances = "v=%5.2f  v4=%5.2f  v5=%5.2f";
const char* const kD7 = "m1=%5.2f m2=%5.2f m3=%5.2f m41=%5.2f m42=%5.2f m51=%5.2f m52=%5.2f";

const BlockSpec kBlocks[] = {
    {{"Model C:", "P1,F1 and P2 have the same variance:"}, 16,
     "m1=%5.2f   m2=%5.2f   m3=%5.2f   v=%5.2f", "m4=%5.2f   m5=%5.2f   v4=%5.2f   v5=%5.2f"},
    {{"P1,F1 and P2 don't have the same variance:"}, 20,
     "m1=%5.2f  m2=%5.2f  m3=%5.2f  m4=%5.2f  m5=%5.2f",
     "v1=%5.2f  v2=%5.2f  v3=%5.2f  v4=%5.2f  v5=%5.2f"},
    {{"Model C-1:"}, 12, "m1=%5.2f  m2=%5.2f  m3=%5.2f  m4=%5.2f  m5=%5.2f",
     " v=%5.2f  v4=%5.2f  v5=%5.2f"},
    {{"Model D:"}, 20, kD7, kDVariances},
    {{"Model D-1:"}, 16, kD7, kDVariances},
    {{"Model D-2:"}, 14, "m1=%5.2f m2=%5.2f m3=%5.2f m4=%5.2f m51=%5.2f m52=%5.2f", kDVariances},
    {{"Model D-3:"}, 14, "m1=%5.2f m2=%5.2f m3=%5.2f m41=%5.2f m42=%5.2f m5=%5.2f", kDVariances},
    {{"Model D-4:"}, 14, kD7, kDVariances},
};
constexpr int kFits = sizeof kBlocks / sizeof kBlocks[0];

// The relations of each block's means (first parameter line; m1, m2, m3
// first), as residuals.
std::vector<double> residuals(int block, const std::vector<double>& p) {
  switch (block) {
    case 2:  // C-1: m1 m2 m3 m4 m5
      return {p[0] + p[1] - 2 * p[3], p[1] + p[2] - 2 * p[4]};
    case 4:  // D-1: m1 m2 m3 m41 m42 m51 m52
      return {p[0] + p[1] - p[3] - p[4], p[1] + p[2] - p[5] - p[6]};
    case 5:  // D-2: m1 m2 m3 m4 m51 m52
      return {p[0] + p[1] - 2 * p[3], p[1] + p[2] - p[4] - p[5]};
    case 6:  // D-3: m1 m2 m3 m41 m42 m5
      return {p[0] + p[1] - p[3] - p[4], p[1] + p[2] - 2 * p[5]};
    case 7:  // D-4: D-1's and m42 - m41 = m52 - m51
      return {p[0] + p[1] - p[3] - p[4], p[1] + p[2] - p[5] - p[6], p[4] - p[3] - (p[6] - p[5])};
  }
  return {};
}

const std::string kTestLine =
    R"(U1=[ 0-9.]+\([0-9.]+\) U2=[ 0-9.]+\([0-9.]+\) U3=[ 0-9.]+\([0-9.]+\); W=[0-9.]+; )"
    R"(D=[0-9.]+\(n=([0-9]+),CD\(0\.05\)=[0-9.]+\))";

// Reads the blocks of one run back, checking each line's bytes as it goes;
// the parameter values of both lines of every block, in order.
std::vector<std::vector<double>> read_blocks(const std::string& results,
                                             std::vector<int>* test_counts = nullptr) {
  const auto L = lines(results);
  std::vector<std::vector<double>> out;
  std::size_t i = 0;
  for (int f = 0; f < kFits; ++f) {
    const BlockSpec& spec = kBlocks[f];
    SCOPED_TRACE(std::string(spec.heading.back()) + " block " + std::to_string(f));
    for (const char* h : spec.heading) {
      EXPECT_LT(i, L.size());
      if (i >= L.size()) return out;
      EXPECT_EQ(L[i++], h);
    }
    if (i + 3 > L.size()) {
      ADD_FAILURE() << "block cut short";
      return out;
    }
    const auto fit = values(L[i]);
    EXPECT_EQ(fit.size(), 2u) << L[i];
    EXPECT_EQ(L[i++], reprint("max_logL=%f AIC=%f", fit));
    if (fit.size() == 2) {
      EXPECT_NEAR(fit[1], -2 * fit[0] + spec.c, 2e-6);
    }
    std::vector<double> p = values(L[i]);
    EXPECT_EQ(L[i++], reprint(spec.line1, p));
    const auto p2 = values(L[i]);
    EXPECT_EQ(L[i++], reprint(spec.line2, p2));
    p.insert(p.end(), p2.begin(), p2.end());
    p.push_back(fit.empty() ? 0 : fit[0]);  // max_logL last
    out.push_back(p);
    int tests = 0;
    while (i < L.size() && L[i].rfind("U1=", 0) == 0) {
      EXPECT_TRUE(std::regex_match(L[i], std::regex(kTestLine))) << L[i];
      ++tests, ++i;
    }
    EXPECT_EQ(tests, 5);
    if (test_counts) test_counts->push_back(tests);
  }
  EXPECT_EQ(i, L.size());
  return out;
}

// Every block in run order, each exactly as its model writes it: ten Test
// lines for C (five per variant), five for every other model; the
// relations hold in every constrained block.
TEST(ZelcdResults, BlocksInOrderWithTheirBytesRelationsAndTests) {
  const auto& r = polygene_run();
  ASSERT_EQ(r.status, 0) << r.console;
  // No summary block: the first line is model C's header.
  EXPECT_EQ(r.results.rfind("Model C:\nP1,F1 and P2 have the same variance:\nmax_logL=", 0), 0u);
  const auto blocks = read_blocks(r.results);
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kFits));
  for (int f = 0; f < kFits; ++f)
    for (double res : residuals(f, blocks[f])) EXPECT_NEAR(res, 0, 0.0201) << "block " << f;
  // Separate variances fit at least as well as the pooled one.
  EXPECT_GE(blocks[1].back(), blocks[0].back());
  // Both variants show the sample means; the B1 and B2 variances agree.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(blocks[0][k], blocks[1][k]);
    EXPECT_EQ(blocks[0][4 + k], blocks[1][3 + k]);      // m4, m5
    EXPECT_EQ(blocks[0][6 + k], blocks[1][5 + 3 + k]);  // v4, v5
  }
  EXPECT_EQ(r.results.back(), '\n');
  // C's Test lines: P1, F1 and P2 under v in the first variant and their
  // own variances in the second; B1 and B2 alike in both.
  const auto L = lines(r.results);
  const std::vector<std::string> same(L.begin() + 5, L.begin() + 10),
      separate(L.begin() + 14, L.begin() + 19);
  for (int g = 0; g < 3; ++g) EXPECT_NE(same[g], separate[g]) << g;
  EXPECT_EQ(same[3], separate[3]);
  EXPECT_EQ(same[4], separate[4]);
}

// The console part of one model: from its start text to the next model's.
std::vector<std::string> traces(const std::string& console, std::vector<std::string>* labels) {
  static const std::regex start(R"(\nModel ([CD][-0-9]*): logL)");
  std::vector<std::size_t> at;
  for (std::sregex_iterator m(console.begin(), console.end(), start), end; m != end; ++m) {
    at.push_back(m->position());
    labels->push_back((*m)[1]);
  }
  at.push_back(console.size());
  std::vector<std::string> out;
  for (std::size_t k = 0; k + 1 < at.size(); ++k) out.push_back(console.substr(at[k], at[k + 1] - at[k]));
  return out;
}

// The sample means from the statistics lines.
std::vector<double> sample_means(const std::string& console) {
  static const std::regex stat(R"((P1|F1|P2|B1|B2): Number of samples=[0-9]+  ms=(\S+)  ss=)");
  std::vector<double> out;
  for (std::sregex_iterator m(console.begin(), console.end(), stat), end; m != end; ++m)
    out.push_back(std::stod((*m)[2]));
  return out;
}

// The console: model C's three lines, then one trace per fit in run order.
// Each trace starts from the model's start values, prints every pass's
// error as the change of the log-likelihood it has just computed, and ends
// with the model's final lines.
TEST(ZelcdConsole, TracesStartValuesErrorsAndFinalLines) {
  const auto& r = polygene_run();
  const std::string& c = r.console;
  EXPECT_NE(c.find("\n\nP1: Number of samples=30"), std::string::npos);
  const auto ms = sample_means(c);
  ASSERT_EQ(ms.size(), 5u);
  const double mp1 = ms[0], mf1 = ms[1], mp2 = ms[2];

  std::vector<std::string> labels;
  const auto t = traces(c, &labels);
  const std::vector<std::string> order = {"C", "C-1", "D", "D-1", "D-2", "D-3", "D-4"};
  ASSERT_EQ(labels, order);

  // C: logL0 and logL1, the means and pooled variance, the backcross means.
  static const std::regex c_lines(
      "\nModel C: logL0=\\S+  logL1=\\S+\nm1=\\S+  m2=\\S+  m3=\\S+  v=\\S+\nm4=\\S+  m5=\\S+\n");
  EXPECT_TRUE(std::regex_match(t[0], c_lines)) << t[0];
  const auto c2 = values(lines(t[0])[2]);
  EXPECT_EQ(c2[0], ms[0]);
  EXPECT_EQ(c2[2], ms[2]);

  // The line shapes of each iterative model: the loop's parameter lines,
  // then the final ones.
  const std::string n = R"(-?[0-9.]+(e[-+][0-9]+)?)";
  struct Shape {
    std::vector<std::string> loop, final;
  };
  const std::string d_loop1 = " m1=" + n + "  m2=" + n + "  m3=" + n + "  v=" + n;
  const std::string d_final1 = "m1=" + n + "  m2=" + n + "  m3=" + n;
  const std::string d_var = "v=" + n + "  v4=" + n + "  v5=" + n;
  const std::string d7 = "m41=" + n + " m42=" + n + " m51=" + n + " m52=" + n;
  const std::string d2 = "m4=" + n + " m51=" + n + " m52=" + n;
  const std::string d3 = "m41=" + n + " m42=" + n + " m5=" + n;
  const std::string c1 = "m1=" + n + "  m2=" + n + "  m3=" + n + "  v=" + n;
  const Shape shapes[] = {
      {{c1, "m4=" + n + "  m5=" + n}, {c1, "m4=" + n + "  m5=" + n + "  v4=" + n + "  v5=" + n}},
      {{d_loop1, d7}, {d_final1, d7, d_var}},
      {{d_loop1, d7}, {d_final1, d7, d_var}},
      {{d_loop1, d2}, {d_final1, d2, d_var}},
      {{d_loop1, d3}, {d_final1, d3, d_var}},
      {{d_loop1, d7}, {d_final1, d7, d_var}},
  };
  // Start means of each model after m1, m2, m3 (the sample means).
  const std::vector<std::vector<double>> start = {
      {(mp1 + mf1) / 2, (mf1 + mp2) / 2},
      {mp1, mf1, mf1, mp2},
      {mp1, mf1, mf1, mp2},
      {mp1, mf1, mp2},
      {mp1, mf1, mp2},
      {mp1, mf1, 0.5 * mp1 + 0.5 * mp2, -0.5 * mp1 + mf1 + 0.5 * mp2}};
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE("model " + labels[f + 1]);
    const std::string& tr = t[f + 1];
    {
      // Line by line: the start line, passes of parameter lines, count and
      // logL line, then the final lines.
      const auto L = lines(tr);
      ASSERT_GE(L.size(), 2u);
      EXPECT_EQ(L[0], "");
      EXPECT_TRUE(std::regex_match(L[1], std::regex("Model " + labels[f + 1] + ": logL=" + n)));
      const Shape& sh = shapes[f];
      std::size_t i = 2;
      int count = 0;
      while (i + sh.final.size() < L.size()) {
        for (const auto& p : sh.loop) {
          ASSERT_LT(i, L.size());
          EXPECT_TRUE(std::regex_match(L[i], std::regex(p))) << L[i];
          ++i;
        }
        ASSERT_LT(i + 1, L.size());
        EXPECT_EQ(L[i++], "Number of iteration: " + std::to_string(++count));
        EXPECT_TRUE(std::regex_match(L[i++], std::regex("logL=" + n + " error=" + n)));
      }
      EXPECT_GE(count, 1);
      ASSERT_EQ(i + sh.final.size(), L.size());
      for (const auto& p : sh.final) {
        EXPECT_TRUE(std::regex_match(L[i], std::regex(p))) << L[i];
        ++i;
      }
    }
    const auto L = lines(tr);
    // The first parameter lines show the start values.
    const auto first = values(L[2]);
    EXPECT_NEAR(first[0], mp1, 1e-6);
    EXPECT_NEAR(first[1], mf1, 1e-6);
    EXPECT_NEAR(first[2], mp2, 1e-6);
    const auto second = values(L[3]);
    ASSERT_EQ(second.size(), start[f].size());
    for (std::size_t k = 0; k < second.size(); ++k) EXPECT_NEAR(second[k], start[f][k], 2e-5) << k;
    // Every error is the change the pass has just made.
    double before = values(L[1])[0];
    int passes = 0;
    for (const auto& l : L)
      if (l.rfind("logL=", 0) == 0) {
        const auto le = values(l);
        EXPECT_NEAR(le[1], std::fabs(le[0] - before), 2e-6 + 1e-6 * std::fabs(le[1])) << l;
        before = le[0];
        ++passes;
      }
    EXPECT_GE(passes, 1);
    // D's parent means are the sample means in every pass, so its first
    // pass takes v from divisor N - 1 to N (up to the float one-pass
    // sample variances the start is made of).
    if (f == 1) {
      const double n3 = 90;
      EXPECT_NEAR(values(L[6])[3], values(L[2])[3] * (n3 - 1) / n3, 2e-4 * values(L[2])[3]);
    }
    if (f == 1)
      for (const auto& l : L)
        if (l.rfind(" m1=", 0) == 0 || l.rfind("m1=", 0) == 0) {
          const auto v = values(l);
          EXPECT_NEAR(v[0], mp1, 5e-6);
          EXPECT_NEAR(v[2], mp2, 5e-6);
        }
  }
  // The relations on the final console lines, to six digits.
  for (int f : {0, 2, 3, 4, 5}) {
    const auto L = lines(t[f + 1]);
    const std::size_t last = L.size() - (f == 0 ? 2 : 3);
    std::vector<double> p = values(L[last]);
    const auto more = values(L[last + 1]);
    p.insert(p.end(), more.begin(), more.end());
    if (f == 0) p.erase(p.begin() + 3);  // C-1's first line ends with v
    const int block = f + 2;
    for (double res : residuals(block, p)) EXPECT_NEAR(res, 0, 1e-4) << labels[f + 1];
  }
}

// The start log-likelihood of every iterative model, worked out here from
// the sample files and the printed statistics: it pins each model's start
// means and variances (C-1's squared deviations about the midpoints, D's
// 1.5 v, a one-normal backcross's own sample variance).
TEST(ZelcdConsole, StartLogLikelihoodsFromTheStartValues) {
  const auto files = polygene_files();
  std::vector<std::vector<double>> x;
  for (const char* f : {"p1.txt", "f1.txt", "p2.txt", "b1.txt", "b2.txt"}) {
    std::vector<double> s;
    std::istringstream in(files.at(f));
    for (double v; in >> v;) s.push_back(v);
    x.push_back(s);
  }
  const auto& c = polygene_run().console;
  static const std::regex stat(R"(Number of samples=[0-9]+  ms=(\S+)  ss=(\S+))");
  std::vector<double> ms, ss;
  for (std::sregex_iterator m(c.begin(), c.end(), stat), end; m != end; ++m)
    ms.push_back(std::stod((*m)[1])), ss.push_back(std::stod((*m)[2]));
  ASSERT_EQ(ms.size(), 5u);
  const double n3 = x[0].size() + x[1].size() + x[2].size();
  const double v = (x[0].size() * ss[0] + x[1].size() * ss[1] + x[2].size() * ss[2]) / (n3 - 1);
  const double two_pi = 6.2831852;
  auto normal = [&](const std::vector<double>& s, double m, double var) {
    double t = 0;
    for (double y : s) t += -0.5 * std::log(var * two_pi) - (y - m) * (y - m) / (2 * var);
    return t;
  };
  auto mixture = [&](const std::vector<double>& s, double a, double b, double var) {
    double t = 0;
    for (double y : s)
      t += std::log(0.5 * std::exp(-(y - a) * (y - a) / (2 * var)) / std::sqrt(var * two_pi) +
                    0.5 * std::exp(-(y - b) * (y - b) / (2 * var)) / std::sqrt(var * two_pi));
    return t;
  };
  auto about = [](const std::vector<double>& s, double m) {
    double t = 0;
    for (double y : s) t += (y - m) * (y - m);
    return t / s.size();
  };
  const double parents = normal(x[0], ms[0], v) + normal(x[1], ms[1], v) + normal(x[2], ms[2], v);
  const double m4 = (ms[0] + ms[1]) / 2, m5 = (ms[1] + ms[2]) / 2;
  const double b1 = mixture(x[3], ms[0], ms[1], 1.5 * v);
  const double b2 = mixture(x[4], ms[1], ms[2], 1.5 * v);
  const std::map<std::string, double> want = {
      {"C-1", parents + normal(x[3], m4, about(x[3], m4)) + normal(x[4], m5, about(x[4], m5))},
      {"D", parents + b1 + b2},
      {"D-1", parents + b1 + b2},
      {"D-2", parents + normal(x[3], ms[0], ss[3]) + b2},
      {"D-3", parents + b1 + normal(x[4], ms[2], ss[4])},
      {"D-4", parents + b1 +
                  mixture(x[4], 0.5 * ms[0] + 0.5 * ms[2], -0.5 * ms[0] + ms[1] + 0.5 * ms[2],
                          1.5 * v)}};
  for (const auto& [model, L0] : want) {
    const std::string text = "\nModel " + model + ": logL=";
    const auto at = c.find(text);
    ASSERT_NE(at, std::string::npos) << model;
    EXPECT_NEAR(std::stod(c.substr(at + text.size())), L0, 2e-3) << model;
  }

  // D's first pass from those start values: posteriors under each
  // backcross's own variance, class means, v over P1, F1 and P2 with
  // divisor N, and v4, v5 over the backcross sizes; its log-likelihood.
  auto pd = [&](double y, double m, double var) {
    return std::exp(-(y - m) * (y - m) / (2 * var)) / std::sqrt(var * two_pi);
  };
  auto pass = [&](const std::vector<double>& s, double a, double b, double var, double& a1,
                  double& b1, double& v1) {
    double sa = 0, na = 0, sb = 0, nb = 0;
    std::vector<double> w(s.size());
    for (std::size_t j = 0; j < s.size(); ++j) {
      w[j] = pd(s[j], a, var) / (pd(s[j], a, var) + pd(s[j], b, var));
      sa += w[j] * s[j], na += w[j], sb += (1 - w[j]) * s[j], nb += 1 - w[j];
    }
    a1 = sa / na, b1 = sb / nb;
    double q = 0;
    for (std::size_t j = 0; j < s.size(); ++j)
      q += w[j] * (s[j] - a1) * (s[j] - a1) + (1 - w[j]) * (s[j] - b1) * (s[j] - b1);
    v1 = q / s.size();
  };
  double m41, m42, m51, m52, v4, v5;
  pass(x[3], ms[0], ms[1], 1.5 * v, m41, m42, v4);
  pass(x[4], ms[1], ms[2], 1.5 * v, m51, m52, v5);
  const double v1 = (x[0].size() * ss[0] + x[1].size() * ss[1] + x[2].size() * ss[2]) / n3;
  const double L1 = normal(x[0], ms[0], v1) + normal(x[1], ms[1], v1) + normal(x[2], ms[2], v1) +
                    mixture(x[3], m41, m42, v4) + mixture(x[4], m51, m52, v5);
  const std::string d = c.substr(c.find("\nModel D: logL="));
  const auto at = d.find("\nlogL=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(d.substr(at + 6)), L1, 2e-3);
}

// Backcross files longer than ZELCD's capacity: their first 400 values
// are used, with one line each saying so, and the Test lines count 400.
TEST(ZelcdCapacity, BackcrossesHoldFourHundredValues) {
  auto files = polygene_files(9);
  files["b1.txt"] = sample(mixture_sample(450, {24, 21}, 1.8, 41));
  files["b2.txt"] = sample(mixture_sample(401, {21, 16}, 1.8, 42));
  const auto r = zel::testing::run(PROGRAM, files, zel::testing::kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("Only the first 400 values of b1.txt are used; 50 values were ignored.\n"),
            std::string::npos);
  EXPECT_NE(r.console.find("Only the first 400 values of b2.txt are used; 1 value was ignored.\n"),
            std::string::npos);
  EXPECT_NE(r.console.find("B1: Number of samples=400  ms="), std::string::npos);
  std::vector<int> counts;
  read_blocks(r.results, &counts);
  EXPECT_EQ(counts.size(), static_cast<std::size_t>(kFits));
  int b400 = 0;
  for (const auto& l : lines(r.results)) b400 += l.find("(n=400,") != std::string::npos;
  EXPECT_EQ(b400, 2 * (kFits));  // B1 and B2 of every block
}

// P1 all one value: its sample variance is 0, so C's separate-variance
// variant is written as its heading and the reason, while the same-variance
// variant and every later model are fitted.
TEST(ZelcdFailure, ConstantParentAbandonsOnlyTheSeparateVarianceVariant) {
  auto files = polygene_files();
  files["p1.txt"] = sample(std::vector<double>(30, 24.0));
  const auto r = zel::testing::run(PROGRAM, files, zel::testing::kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("\nModel C (separate variances) abandoned: the variance v1 is not "
                           "positive.\n"),
            std::string::npos);
  EXPECT_EQ(r.console.find("(same variance) abandoned"), std::string::npos);
  const auto L = lines(r.results);
  std::size_t at = 0;
  while (at < L.size() && L[at] != "P1,F1 and P2 don't have the same variance:") ++at;
  ASSERT_LT(at + 2, L.size());
  EXPECT_EQ(at, 10u);  // header, heading, fit line, two lines, five Test lines
  EXPECT_EQ(L[at + 1], "Not fitted: the variance v1 is not positive.");
  EXPECT_EQ(L[at + 2], "Model C-1:");
  for (const char* h : {"Model D:", "Model D-1:", "Model D-2:", "Model D-3:", "Model D-4:"})
    EXPECT_NE(r.results.find(std::string("\n") + h + "\nmax_logL="), std::string::npos) << h;
}

// P1 far above the B1 values: B1's class that starts at the P1 mean keeps
// no posterior weight, so every model with that class is abandoned in its
// first pass; D-2, whose B1 is one normal, and the C models are fitted.
TEST(ZelcdFailure, AClassWithNoWeightAbandonsItsFitsAndTheRunGoesOn) {
  auto files = polygene_files();
  files["p1.txt"] = sample(normal_sample(30, 60, 1.2, 7));
  const auto r = zel::testing::run(PROGRAM, files, zel::testing::kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  for (const char* m : {"D", "D-1", "D-3", "D-4"}) {
    EXPECT_NE(r.console.find(std::string("\nModel ") + m +
                             " abandoned: the class of m41 has no weight left.\n"),
              std::string::npos)
        << m;
    EXPECT_NE(r.results.find(std::string("\nModel ") + m +
                             ":\nNot fitted: the class of m41 has no weight left.\n"),
              std::string::npos)
        << m;
  }
  EXPECT_NE(r.results.find("\nModel D-2:\nmax_logL="), std::string::npos);
  EXPECT_NE(r.results.find("\nModel C-1:\nmax_logL="), std::string::npos);
  int tests = 0;
  for (const auto& l : lines(r.results)) tests += l.rfind("U1=", 0) == 0;
  EXPECT_EQ(tests, 10 + 5 + 5);  // C, C-1, D-2
}

// Sample means that already meet C-1's relations: the means stay put, v
// goes from divisor N - 1 to N in the first pass, and the fit ends by the
// second. A second run appends its "Model C:" right after the last Test
// line of the first.
TEST(ZelcdC1, MeansOnTheRelationsStayAndASecondRunAppends) {
  const std::map<std::string, std::string> files = {
      {"p1.txt", "1 2 3\n"}, {"f1.txt", "3 4 5\n"}, {"p2.txt", "5 6 7\n"},
      {"b1.txt", "2 3 4\n"}, {"b2.txt", "4 5 6\n"}};
  const auto r = zel::testing::run(PROGRAM, files, zel::testing::kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string c1 = r.console.substr(r.console.find("\nModel C-1: logL="));
  const auto L = lines(c1.substr(0, c1.find("\nModel D")));
  // Start: v = 6/8, v4 and v5 the sample variances 2/3.
  EXPECT_EQ(L[2], "m1=2  m2=4  m3=6  v=0.75");
  EXPECT_EQ(L[3], "m4=3  m5=5");
  EXPECT_EQ(L[4], "Number of iteration: 1");
  EXPECT_EQ(L[6], "m1=2  m2=4  m3=6  v=0.666667");
  EXPECT_LE(L.size(), 2 + 4 * 2 + 2u);  // at most two passes
  EXPECT_EQ(L.back(), "m4=3  m5=5  v4=0.666667  v5=0.666667");
  EXPECT_NE(r.results.find("Model C-1:\nmax_logL="), std::string::npos);
  EXPECT_NE(r.results.find("\nm1= 2.00  m2= 4.00  m3= 6.00  m4= 3.00  m5= 5.00\n v= 0.67  v4= 0.67  v5= 0.67\n"),
            std::string::npos);

  const auto again = zel::testing::run_in(r.folder, PROGRAM, files, zel::testing::kFiveAnswers);
  ASSERT_EQ(again.status, 0);
  ASSERT_EQ(again.results.substr(0, r.results.size()), r.results);
  EXPECT_EQ(again.results.substr(r.results.size()).rfind("Model C:\nP1,F1 and P2 have", 0), 0u);
}

// ---------------------------------------------------------------------------
// The constrained M-steps against an independent solve in double: minimise
// sum (m_g - u_g)^2 / d_g subject to C m = 0, d_g = variance_g / N_g, so
// m = u - D C' (C D C')^-1 C u.

std::vector<double> reference(const std::vector<std::vector<double>>& C,
                              const std::vector<double>& u, const std::vector<double>& d) {
  const std::size_t k = C.size(), g = u.size();
  std::vector<std::vector<double>> A(k, std::vector<double>(k + 1, 0));
  for (std::size_t r = 0; r < k; ++r) {
    for (std::size_t c = 0; c < k; ++c)
      for (std::size_t i = 0; i < g; ++i) A[r][c] += C[r][i] * C[c][i] * d[i];
    for (std::size_t i = 0; i < g; ++i) A[r][k] += C[r][i] * u[i];
  }
  for (std::size_t p = 0; p < k; ++p)
    for (std::size_t r = 0; r < k; ++r)
      if (r != p) {
        const double f = A[r][p] / A[p][p];
        for (std::size_t c = p; c <= k; ++c) A[r][c] -= f * A[p][c];
      }
  std::vector<double> m = u;
  for (std::size_t i = 0; i < g; ++i)
    for (std::size_t r = 0; r < k; ++r) m[i] -= d[i] * C[r][i] * (A[r][k] / A[r][r]);
  return m;
}

template <std::size_t N>
void check_solver(void (*solve)(const Moment (&)[N], Variances, float (&)[N]),
                  const std::vector<std::vector<double>>& C, const std::vector<double>& u,
                  const std::vector<double>& n, const std::vector<int>& which, Variances var) {
  Moment s[N];
  std::vector<double> d(N);
  const float vars[3] = {var.v, var.v4, var.v5};
  for (std::size_t i = 0; i < N; ++i) {
    s[i] = {u[i] * n[i], n[i]};
    d[i] = vars[which[i]] / n[i];
  }
  float m[N];
  solve(s, var, m);
  const auto want = reference(C, u, d);
  for (std::size_t i = 0; i < N; ++i) EXPECT_NEAR(m[i], want[i], 2e-4) << "mean " << i;
  for (const auto& row : C) {
    double r = 0;
    for (std::size_t i = 0; i < N; ++i) r += row[i] * m[i];
    EXPECT_NEAR(r, 0, 1e-4);
  }
}

TEST(ZelcdLagrange, SolutionsMatchAnIndependentSolve) {
  // Means off their relations, unequal weights and variances: every
  // multiplier and every weight matters.
  const Variances var = {1.7f, 3.9f, 2.6f};
  const std::vector<double> u7 = {24.3, 21.4, 15.8, 24.9, 20.2, 21.7, 16.6};
  const std::vector<double> n7 = {30, 28, 31, 61.5, 58.5, 47.2, 72.8};
  const std::vector<int> w7 = {0, 0, 0, 1, 1, 2, 2};
  {
    SCOPED_TRACE("C-1");
    check_solver<5>(solve_c_1, {{1, 1, 0, -2, 0}, {0, 1, 1, 0, -2}}, {24.3, 21.4, 15.8, 22.1, 18.9},
                    {30, 28, 31, 120, 120}, {0, 0, 0, 1, 2}, var);
  }
  {
    SCOPED_TRACE("D-1");
    check_solver<7>(solve_d_1, {{1, 1, 0, -1, -1, 0, 0}, {0, 1, 1, 0, 0, -1, -1}}, u7, n7, w7, var);
  }
  {
    SCOPED_TRACE("D-2");
    check_solver<6>(solve_d_2, {{1, 1, 0, -2, 0, 0}, {0, 1, 1, 0, -1, -1}},
                    {24.3, 21.4, 15.8, 22.1, 21.7, 16.6}, {30, 28, 31, 120, 47.2, 72.8},
                    {0, 0, 0, 1, 2, 2}, var);
  }
  {
    SCOPED_TRACE("D-3");
    check_solver<6>(solve_d_3, {{1, 1, 0, -1, -1, 0}, {0, 1, 1, 0, 0, -2}},
                    {24.3, 21.4, 15.8, 24.9, 20.2, 18.9}, {30, 28, 31, 61.5, 58.5, 120},
                    {0, 0, 0, 1, 1, 2}, var);
  }
  {
    SCOPED_TRACE("D-4");
    check_solver<7>(solve_d_4,
                    {{1, 1, 0, -1, -1, 0, 0}, {0, 1, 1, 0, 0, -1, -1}, {0, 0, 0, -1, 1, 1, -1}},
                    u7, n7, w7, var);
  }
}

// Means already on the relations are kept; a class without weight is a
// failure with its name, not a division by zero.
TEST(ZelcdLagrange, MeansOnTheRelationsAreKeptAndAnEmptyClassFails) {
  const Moment s[7] = {{24 * 30.0, 30}, {20 * 30.0, 30}, {16 * 30.0, 30}, {25 * 60.0, 60},
                       {19 * 60.0, 60}, {21 * 60.0, 60}, {15 * 60.0, 60}};
  float m[7];
  solve_d_4(s, {1.5f, 2.5f, 2.5f}, m);
  const float want[7] = {24, 20, 16, 25, 19, 21, 15};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(m[i], want[i], 1e-5) << i;

  Moment empty[7];
  std::copy(s, s + 7, empty);
  empty[5] = {0, 0};
  try {
    solve_d_1(empty, {1.5f, 2.5f, 2.5f}, m);
    ADD_FAILURE() << "no failure";
  } catch (const em::FitFailure& failure) {
    EXPECT_STREQ(failure.what(), "the class of m51 has no weight left");
  }
}

// Runs sharing one folder, started by a script: each run takes zel.txt for
// itself at its first write, so its lines stand together.
class ZelcdSharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = zel::testing::scratch_folder("shared");
    zel::testing::put_files(folder_, polygene_files(), zel::testing::kFiveAnswers);
  }
  std::string file(const std::string& name) const { return zel::testing::read_file(folder_ + "/" + name); }
  // Waits for `name` to hold `text`, at most a minute.
  bool await(const std::string& name, const std::string& text) const {
    for (int i = 0; i < 6000; ++i) {
      if (file(name).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string folder_;
};

constexpr const char* kWaiting = "Waiting for zel.txt: another run is writing to it.\n";

// Takes the first waiting line out of a run's console; false when it has none.
bool drop_waiting(std::string& console) {
  const std::size_t at = console.find(kWaiting);
  if (at == std::string::npos) return false;
  console.erase(at, std::string(kWaiting).size());
  return true;
}

TEST_F(ZelcdSharedFolder, RunsStartedTogetherGiveEachRunWhole) {
  const zel::testing::Run& alone = polygene_run();
  ASSERT_EQ(alone.status, 0);
  constexpr int kRuns = 12;
  const std::string script = "cd '" + folder_ + "' && for i in $(seq " + std::to_string(kRuns) +
                             "); do ( '" + PROGRAM + "' < .stdin > .out$i 2>&1; echo $? > .status$i ) & done; wait";
  ASSERT_EQ(std::system(script.c_str()), 0);
  std::string copies;
  for (int i = 1; i <= kRuns; ++i) {
    copies += alone.results;
    EXPECT_EQ(file(".status" + std::to_string(i)), "0\n") << i;
    // Only the waiting line, if the run had to wait, tells it from a run alone.
    std::string console = file(".out" + std::to_string(i));
    drop_waiting(console);
    EXPECT_EQ(console, alone.console) << i;
  }
  EXPECT_EQ(file("zel.txt"), copies);
}

TEST_F(ZelcdSharedFolder, ARunThatFindsTheLockTakenSaysSoWaitsAndThenWritesWhole) {
  const zel::testing::Run& alone = polygene_run();
  const std::string results = folder_ + "/zel.txt";
  const int held = ::open(results.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string start = "cd '" + folder_ + "' && ( '" + PROGRAM +
                            "' < .stdin > .stdout 2>&1; echo $? > .status ) &";
  ASSERT_EQ(std::system(start.c_str()), 0);
  ASSERT_TRUE(await(".stdout", kWaiting));
  // Waiting, it has written nothing; the holder's lines come first.
  EXPECT_EQ(file("zel.txt"), "");
  const std::string mine = "Another run's line.\n";
  ASSERT_EQ(::write(held, mine.data(), mine.size()), static_cast<ssize_t>(mine.size()));
  ::close(held);
  ASSERT_TRUE(await(".status", "\n"));
  EXPECT_EQ(file(".status"), "0\n");
  EXPECT_EQ(file("zel.txt"), mine + alone.results);
  std::string console = file(".stdout");
  ASSERT_TRUE(drop_waiting(console));
  EXPECT_EQ(console.find(kWaiting), std::string::npos) << "said once";
  EXPECT_EQ(console, alone.console);
}

}  // namespace
}  // namespace zel::zelcd
