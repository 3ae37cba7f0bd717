// ZELF2B through its real main on small two-gene fixtures, and its
// constrained M-steps against an independent weighted projection.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "design.h"
#include "models.h"
#include "run_program.h"
#include "skeleton.h"

namespace {

using zel::testing::lines;

using zel::testing::kSixAnswers;

// 20 values in P1, F1, P2, 80 in B1 and B2, 160 in F2, standard deviation 1.
std::map<std::string, std::string> files(const zel::testing::Cross& c, const std::vector<double>& f2) {
  return zel::testing::six_generation_files(c, f2, 160);
}

// Two additive genes of effects 4 and 2 around 20; the F2's nine genotypes
// in sixteenths: AABB 26, AaBb 20 (4), aabb 14, AABb 24 (2), AaBB 22 (2),
// Aabb 18 (2), aaBb 16 (2), AAbb 22, aaBB 18.
std::map<std::string, std::string> two_gene_files() {
  return files({26, 20, 14, {26, 20, 24, 22}, {20, 14, 18, 16}, 1, 20, 80, 3},
               {26, 20, 20, 20, 20, 14, 24, 24, 22, 22, 18, 18, 16, 16, 22, 18});
}

// Lines 50 standard deviations apart and an F2 without its intermediate
// classes: the F2-only classes of B-1-1 to B-1-3 start where no value is.
std::map<std::string, std::string> far_files() {
  return files({100, 50, 0, {100, 50}, {50, 0}, 1, 20, 80, 21}, {100, 50, 50, 0});
}

const zel::testing::Run& two_gene_run() {
  static const zel::testing::Run r = zel::testing::run(PROGRAM, two_gene_files(), kSixAnswers);
  return r;
}

// "name=value" and "a=b=c=value" fields of a parameter line: each name
// gets the value.
std::map<std::string, double> values(const std::string& line) {
  std::map<std::string, double> out;
  std::istringstream in(line);
  std::string field;
  while (in >> field) {
    const auto last = field.rfind('=');
    if (last == std::string::npos) continue;
    const double value = std::stod(field.substr(last + 1));
    std::size_t begin = 0;
    for (std::size_t eq; (eq = field.find('=', begin)) != std::string::npos && eq <= last; begin = eq + 1)
      out[field.substr(begin, eq - begin)] = value;
  }
  return out;
}

// ---------------------------------------------------------------------------
// zel.txt, line by line.

const std::string F = R"(-?[0-9]+\.[0-9]{6})";  // "%f"
const std::string N = R"(-?[0-9]+\.[0-9]{2})";   // "%4.2f" (no blank fill above 9.99)
const std::string kNine1 = "m1=" + N + " m2=" + N + " m3=" + N + " m41=" + N + " m42=" + N;
const std::string kNine2 = "m51=" + N + " m52=" + N + " m61=" + N + " m62=" + N + " v=" + N;

struct Block {
  const char* label;
  int c;  // AIC constant
  std::vector<std::string> params;
};

const std::vector<Block> kBlocks = {
    {"B-1-1", 20, {kNine1, kNine2}},
    {"B-1-2", 12, {kNine1, kNine2}},
    {"B-1-3", 8, {kNine1, kNine2}},
    {"B-1-4", 6,
     {"m1=" + N + " m2=" + N + " m3=" + N + " m41=m42=" + N,
      "m51=m52=" + N + " m61=m62=m2=" + N + " v=" + N}},
    {"B-1-5", 8, {"m1=m2=m41=m42=" + N + " m51=m62=" + N, "m52=m61=" + N + " m3=" + N + " v=" + N}},
    {"B-1-6", 6, {"m1=m2=m41=m42=" + N + " m51=m52=m61=m62=" + N + " m3=" + N + " v=" + N}},
};

const std::string kTestLine =
    R"(U1=[ 0-9.]+\([0-9.]+\) U2=[ 0-9.]+\([0-9.]+\) U3=[ 0-9.]+\([0-9.]+\); W=[0-9.]+; )"
    R"(D=[0-9.]+\(n=)";

// Expected lines of one run; `fitted[i]` false for a fit abandoned with
// `reason[i]`.
std::vector<std::string> expected_lines(const std::vector<bool>& fitted,
                                        const std::vector<std::string>& reason) {
  std::vector<std::string> out;
  const char* n[6] = {"20", "20", "20", "80", "80", "160"};
  for (std::size_t i = 0; i < kBlocks.size(); ++i) {
    out.push_back(std::string("Model ") + kBlocks[i].label + ":");
    if (!fitted[i]) {
      out.push_back("Not fitted: " + reason[i] + "\\.");
      continue;
    }
    out.push_back("max_logL=" + F + " AIC=" + F);
    for (const auto& p : kBlocks[i].params) out.push_back(p);
    for (const char* count : n) out.push_back(kTestLine + count + R"(,CD\(0\.05\)=[0-9.]+\))");
  }
  return out;
}

void expect_lines(const std::string& results, const std::vector<std::string>& patterns) {
  const auto got = lines(results);
  ASSERT_EQ(got.size(), patterns.size()) << results;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(std::regex_match(got[i], std::regex(patterns[i])))
        << "line " << i + 1 << ": \"" << got[i] << "\" against " << patterns[i];
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back(), '\n');
}

// Headers have no leading line end, so a block follows the last Test line
// directly, in a new run's file as within a run; the file starts with the
// first header (no summary block).
TEST(Zelf2bResults, BlocksInRunOrderEachWithSixTestLines) {
  const auto& r = two_gene_run();
  ASSERT_EQ(r.status, 0) << r.console;
  expect_lines(r.results, expected_lines(std::vector<bool>(6, true), std::vector<std::string>(6)));
  EXPECT_EQ(r.results.rfind("Model B-1-1:\nmax_logL=", 0), 0u);
  EXPECT_NE(r.console.find("\n\nP1: Number of samples=20"), std::string::npos);
  EXPECT_NE(r.console.find("F2: Number of samples=160"), std::string::npos);

  const auto again = zel::testing::run_in(r.folder, PROGRAM, {}, kSixAnswers);
  ASSERT_EQ(again.status, 0);
  ASSERT_EQ(again.results.size(), 2 * r.results.size());
  EXPECT_EQ(again.results.substr(r.results.size() - 2, 15), ")\nModel B-1-1:\n");
}

TEST(Zelf2bResults, AicIsMinusTwiceMaxLogLPlusTheModelsConstant) {
  const auto got = lines(two_gene_run().results);
  std::size_t b = 0;
  for (std::size_t i = 0; i + 1 < got.size(); ++i) {
    if (got[i].rfind("Model ", 0) != 0) continue;
    ASSERT_LT(b, kBlocks.size());
    auto v = values(got[i + 1]);
    EXPECT_NEAR(v["AIC"], -2 * v["max_logL"] + kBlocks[b].c, 3e-6) << kBlocks[b].label;
    ++b;
  }
  EXPECT_EQ(b, kBlocks.size());
}

// ---------------------------------------------------------------------------
// The console: one fit from its start text to the next.

std::vector<std::string> console_fit(const std::string& console, const std::string& label) {
  std::vector<std::string> out;
  const auto got = lines(console);
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i].rfind("Model " + label + ": logL=", 0) == 0) {
      for (std::size_t k = i; k < got.size() && (k == i || got[k].rfind("Model ", 0) != 0); ++k)
        out.push_back(got[k]);
      break;
    }
  return out;
}

// The parameter lines of the first pass (from the start text to the first
// "Number of iteration") and after the last trace line.
std::vector<std::string> first_lines(const std::vector<std::string>& fit) {
  std::vector<std::string> out;
  for (std::size_t k = 1; k < fit.size() && fit[k].rfind("Number", 0) != 0; ++k) out.push_back(fit[k]);
  return out;
}
std::vector<std::string> final_lines(const std::vector<std::string>& fit) {
  std::size_t last = 0;
  for (std::size_t k = 0; k < fit.size(); ++k)
    if (fit[k].rfind("logL=", 0) == 0) last = k;
  std::vector<std::string> out;
  for (std::size_t k = last + 1; k < fit.size() && !fit[k].empty(); ++k) out.push_back(fit[k]);
  return out;
}
std::map<std::string, double> values(const std::vector<std::string>& ls) {
  std::map<std::string, double> out;
  for (const auto& l : ls)
    for (const auto& p : values(l)) out.insert(p);
  return out;
}

// The two-gene fixture worked through by an independent implementation of
// the six models (float class sums, the written-out Lagrange systems, the
// same order of every sum): start log-likelihood, passes and block lines.
// Since the sample statistics are summed in two passes, the digits that
// moved with them are this program's own, its models unchanged since they
// matched the independent work.
TEST(Zelf2bResults, FixtureAsAnIndependentComputationGivesIt) {
  struct Case {
    const char* label;
    const char* start;
    int passes;
    std::vector<std::string> block;
  } cases[] = {
      {"B-1-1", "-1006.635311", 26,
       {"max_logL=-862.872598 AIC=1745.745196", "m1=26.15 m2=19.89 m3=13.98 m41=23.72 m42=21.38",
        "m51=18.03 m52=15.83 m61=22.23 m62=17.45 v=1.01"}},
      {"B-1-2", "-1006.635311", 26,
       {"max_logL=-864.652640 AIC=1741.305279", "m1=26.08 m2=19.87 m3=13.96 m41=24.08 m42=21.86",
        "m51=18.01 m52=15.83 m61=22.22 m62=17.82 v=1.03"}},
      {"B-1-3", "-1006.635311", 26,
       {"max_logL=-865.013482 AIC=1738.026963", "m1=26.02 m2=19.96 m3=13.91 m41=24.09 m42=21.89",
        "m51=18.03 m52=15.84 m61=22.16 m62=17.77 v=1.03"}},
      {"B-1-4", "-879.53319", 16,
       {"max_logL=-873.783515 AIC=1753.567030", "m1=25.97 m2=19.99 m3=14.00 m41=m42=22.98",
        "m51=m52=17.00 m61=m62=m2=19.99 v=1.37"}},
      {"B-1-5", "-984.397229", 29,
       {"max_logL=-960.773707 AIC=1929.547413", "m1=m2=m41=m42=22.24 m51=m62=18.18",
        "m52=m61=18.20 m3=14.14 v=6.17"}},
      {"B-1-6", "-980.332496", 10,
       {"max_logL=-960.773556 AIC=1927.547113", "m1=m2=m41=m42=22.24 m51=m52=m61=m62=18.19 m3=14.14 v=6.16"}},
  };
  const auto& r = two_gene_run();
  const auto got = lines(r.results);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto fit = console_fit(r.console, c.label);
    ASSERT_FALSE(fit.empty());
    EXPECT_EQ(fit[0], std::string("Model ") + c.label + ": logL=" + c.start);
    int passes = 0;
    for (const auto& l : fit) passes += l.rfind("Number of iteration: ", 0) == 0;
    EXPECT_EQ(passes, c.passes);
    std::size_t i = 0;
    while (i < got.size() && got[i] != std::string("Model ") + c.label + ":") ++i;
    ASSERT_LT(i + c.block.size(), got.size());
    for (std::size_t k = 0; k < c.block.size(); ++k) EXPECT_EQ(got[i + 1 + k], c.block[k]);
  }
}

// The pass lines are the file's lines, except in B-1-4: one console line.
TEST(Zelf2bConsole, ParameterLinesOfEveryPass) {
  const auto& console = two_gene_run().console;
  for (std::size_t b = 0; b < kBlocks.size(); ++b) {
    SCOPED_TRACE(kBlocks[b].label);
    const auto fit = console_fit(console, kBlocks[b].label);
    ASSERT_FALSE(fit.empty());
    const std::vector<std::string> params =
        b == 3 ? std::vector<std::string>{"m1=" + N + " m2=" + N + " m3=" + N + " m41=" + N + " m51=" + N +
                                          " v=" + N}
               : kBlocks[b].params;
    int passes = 0;
    for (std::size_t k = 1; k < fit.size();) {
      for (const auto& p : params) {
        ASSERT_LT(k, fit.size());
        EXPECT_TRUE(std::regex_match(fit[k], std::regex(p))) << fit[k];
        ++k;
      }
      if (k == fit.size() || fit[k].empty()) break;
      EXPECT_TRUE(std::regex_match(fit[k], std::regex("Number of iteration: " + std::to_string(++passes))))
          << fit[k];
      EXPECT_TRUE(std::regex_match(fit[k + 1], std::regex("logL=-?[0-9.]+ error=[0-9.e+-]+"))) << fit[k + 1];
      k += 2;
    }
    EXPECT_GT(passes, 0);
  }
  // B-1-4's file lines name m2 a second time, for the pooled F2-only classes.
  const auto got = lines(two_gene_run().results);
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] == "Model B-1-4:") {
      auto v = values(std::vector<std::string>{got[i + 2], got[i + 3]});
      EXPECT_EQ(v["m61"], v["m2"]);
      auto con = values(final_lines(console_fit(console, "B-1-4")));
      for (const char* name : {"m1", "m2", "m3", "m41", "m51", "v"}) EXPECT_EQ(con[name], v[name]) << name;
    }
}

TEST(Zelf2bConsole, FirstPassShowsTheStartValues) {
  const auto& r = two_gene_run();
  std::vector<double> ms, ss;
  for (const auto& l : lines(r.console))
    if (l.find("Number of samples=") != std::string::npos) {
      auto v = values(l.substr(l.find("Number of samples=") + 7));
      ms.push_back(v["ms"]), ss.push_back(v["ss"]);
    }
  ASSERT_EQ(ms.size(), 6u);
  const double mp1 = ms[0], mf1 = ms[1], mp2 = ms[2], mb1 = ms[3];
  const double S3 = (20 * ss[0] + 20 * ss[1] + 20 * ss[2]) / 59;
  const double S4 = (20 * ss[0] + 20 * ss[1] + 20 * ss[2] + 80 * ss[3]) / 139;
  const std::map<std::string, double> nine = {
      {"m1", mp1}, {"m2", mf1}, {"m3", mp2}, {"m41", mp1}, {"m42", mf1}, {"m51", mf1},
      {"m52", mp2}, {"m61", (2 * mp1 + mp2) / 3}, {"m62", (2 * mp2 + mp1) / 3}, {"v", S3}};
  const double m2 = (mp1 + mp2) / 2, m51 = (3 * m2 - mp1) / 2, pooled = (mp1 + mf1 + mb1) / 3;
  struct Case {
    const char* label;
    std::map<std::string, double> start;
  } cases[] = {
      {"B-1-1", nine},
      {"B-1-2", nine},
      {"B-1-3", nine},
      {"B-1-4", {{"m1", mp1}, {"m2", m2}, {"m3", mp2}, {"m41", 2 * m2 - m51}, {"m51", m51}, {"v", S3}}},
      {"B-1-5",
       {{"m1", pooled}, {"m51", (2 * mp2 + pooled) / 3}, {"m52", (2 * pooled + mp2) / 3}, {"m3", mp2}, {"v", S4}}},
      // m51 on B-1-6's constraint, midway between m1 and m3.
      {"B-1-6", {{"m1", pooled}, {"m51", (pooled + mp2) / 2}, {"m3", mp2}, {"v", S4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = values(first_lines(console_fit(r.console, c.label)));
    for (const auto& [name, value] : c.start) {
      ASSERT_EQ(got.count(name), 1u) << name;
      EXPECT_NEAR(got[name], value, 0.0051) << name;
    }
  }
}

// ---------------------------------------------------------------------------
// Constraints, in the file and on the console's final lines, to their two
// decimals.

struct Constraint {
  const char* label;
  std::vector<std::map<std::string, double>> rows;  // sum of coefficient * mean = 0
};

const std::vector<Constraint> kConstraints = {
    {"B-1-2",
     {{{"m61", 1}, {"m62", 1}, {"m1", -1}, {"m3", -1}},
      {{"m1", 1}, {"m3", -1}, {"m41", -2}, {"m52", 2}, {"m61", 1}, {"m62", -1}},
      {{"m1", 1}, {"m3", -1}, {"m42", -2}, {"m51", 2}, {"m61", -1}, {"m62", 1}},
      {{"m41", 1}, {"m42", 1}, {"m51", 1}, {"m52", 1}, {"m1", -1}, {"m2", -2}, {"m3", -1}}}},
    {"B-1-3",
     {{{"m61", 1}, {"m62", 1}, {"m1", -1}, {"m3", -1}},
      {{"m1", 1}, {"m3", -1}, {"m41", -2}, {"m52", 2}, {"m61", 1}, {"m62", -1}},
      {{"m1", 1}, {"m3", -1}, {"m42", -2}, {"m51", 2}, {"m61", -1}, {"m62", 1}},
      {{"m41", 1}, {"m52", 1}, {"m2", -2}},
      {{"m41", 1}, {"m52", 1}, {"m42", -1}, {"m51", -1}},
      {{"m42", 1}, {"m51", 1}, {"m1", -1}, {"m3", -1}},
      {{"m2", 2}, {"m1", -1}, {"m3", -1}}}},
    {"B-1-4", {{{"m1", 1}, {"m3", 1}, {"m2", -2}}, {{"m41", 1}, {"m51", 1}, {"m2", -2}}, {{"m1", 1}, {"m51", 2}, {"m2", -3}}}},
    {"B-1-5", {{{"m51", 1}, {"m52", 1}, {"m1", -1}, {"m3", -1}}}},
    {"B-1-6", {{{"m51", 2}, {"m1", -1}, {"m3", -1}}}},
};

TEST(Zelf2bResults, ConstraintsHoldInBlocksAndFinalConsoleLines) {
  const auto& r = two_gene_run();
  const auto got = lines(r.results);
  for (const auto& c : kConstraints) {
    SCOPED_TRACE(c.label);
    std::map<std::string, double> file;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i] == std::string("Model ") + c.label + ":")
        for (std::size_t k = i + 2; k < got.size() && got[k].rfind("U1=", 0) != 0; ++k)
          for (const auto& p : values(got[k])) file.insert(p);
    auto final = values(final_lines(console_fit(r.console, c.label)));
    for (const auto& row : c.rows) {
      double f = 0, con = 0, scale = 0;
      for (const auto& [name, k] : row) {
        ASSERT_EQ(file.count(name), 1u) << name;
        ASSERT_EQ(final.count(name), 1u) << name;
        f += k * file[name], con += k * final[name], scale += std::fabs(k);
      }
      EXPECT_NEAR(f, 0, 0.005 * scale + 1e-9);
      EXPECT_NEAR(con, 0, 0.005 * scale + 1e-9);
    }
  }
}

// ---------------------------------------------------------------------------
// A fit that loses a class is abandoned with its reason; the run goes on.

// B-1-1 to B-1-3 lose m61 (F2 only) in their first pass, B-1-4 its m41;
// B-1-5 and B-1-6 start from a variance with B1 in it and are fitted.
TEST(Zelf2bResults, AFitThatLosesAClassIsAbandonedAndTheRunGoesOn) {
  const auto r = zel::testing::run(PROGRAM, far_files(), kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<bool> fitted = {false, false, false, false, true, true};
  const std::vector<std::string> reason = {"the class of m61 has no weight left",
                                           "the class of m61 has no weight left",
                                           "the class of m61 has no weight left",
                                           "the class of m41 has no weight left", "", ""};
  expect_lines(r.results, expected_lines(fitted, reason));
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(r.console.find(std::string("\nModel ") + kBlocks[i].label + " abandoned: " + reason[i] + ".\n"),
              std::string::npos)
        << kBlocks[i].label;
}

// ---------------------------------------------------------------------------
// The constrained M-steps: the class averages s/n projected onto the
// constraints, each weighted by n/w, against a plain double solve.

// m = a - W C' (C W C')^-1 C a, W = diag(w/n), a = s/n.
std::vector<double> projection(const std::vector<std::vector<double>>& C, const std::vector<double>& s,
                               const std::vector<double>& n, double w) {
  const std::size_t K = C.size(), M = s.size();
  std::vector<double> a(M), d(M);
  for (std::size_t g = 0; g < M; ++g) a[g] = s[g] / n[g], d[g] = w / n[g];
  std::vector<std::vector<double>> A(K, std::vector<double>(K + 1, 0));
  for (std::size_t k = 0; k < K; ++k) {
    for (std::size_t l = 0; l < K; ++l)
      for (std::size_t g = 0; g < M; ++g) A[k][l] += C[k][g] * C[l][g] * d[g];
    for (std::size_t g = 0; g < M; ++g) A[k][K] += C[k][g] * a[g];
  }
  for (std::size_t i = 0; i < K; ++i) {  // Gauss-Jordan with partial pivoting
    std::size_t p = i;
    for (std::size_t j = i + 1; j < K; ++j)
      if (std::fabs(A[j][i]) > std::fabs(A[p][i])) p = j;
    std::swap(A[i], A[p]);
    for (std::size_t j = 0; j < K; ++j)
      if (j != i) {
        const double f = A[j][i] / A[i][i];
        for (std::size_t k = i; k <= K; ++k) A[j][k] -= f * A[i][k];
      }
  }
  std::vector<double> m(a);
  for (std::size_t g = 0; g < M; ++g)
    for (std::size_t k = 0; k < K; ++k) m[g] -= d[g] * C[k][g] * (A[k][K] / A[k][k]);
  return m;
}

template <std::size_t M>
void check_solver(const char* label, const std::vector<std::vector<double>>& C, double w,
                  void (*solve)(const float (&)[M], const float (&)[M], float (&)[M]), int K) {
  SCOPED_TRACE(label);
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> mean(10, 30), weight(3, 60);
  for (int trial = 0; trial < 20; ++trial) {
    float s[M], n[M], m[M];
    std::vector<double> S(M), Nw(M);
    for (std::size_t g = 0; g < M; ++g) {
      n[g] = static_cast<float>(weight(gen));
      s[g] = static_cast<float>(n[g] * mean(gen));
      S[g] = s[g], Nw[g] = n[g];
    }
    solve(s, n, m);
    const auto ref = projection(C, S, Nw, w);
    for (std::size_t g = 0; g < M; ++g) EXPECT_NEAR(m[g], ref[g], 2e-4 * std::fabs(ref[g])) << g;
    for (const auto& row : C) {
      double r = 0, scale = 0;
      for (std::size_t g = 0; g < M; ++g) r += row[g] * m[g], scale += std::fabs(row[g] * m[g]);
      EXPECT_NEAR(r, 0, 1e-5 * scale);
    }
    for (int k = 0; k < K; ++k)
      for (int l = 0; l < K; ++l) EXPECT_EQ(zel::six::G.I[k][l], zel::six::G.I[l][k]) << k << " " << l;
  }
}

// Over m1 m2 m3 m41 m42 m51 m52 m61 m62.
const std::vector<std::vector<double>> kB12 = {{1, 0, 1, 0, 0, 0, 0, -1, -1},
                                               {1, 0, -1, -2, 0, 0, 2, 1, -1},
                                               {1, 0, -1, 0, -2, 2, 0, -1, 1},
                                               {1, 2, 1, -1, -1, -1, -1, 0, 0}};
const std::vector<std::vector<double>> kB13 = {kB12[0], kB12[1], kB12[2],
                                               {0, 2, 0, -1, 0, 0, -1, 0, 0},
                                               {0, 0, 0, 1, -1, -1, 1, 0, 0},
                                               {1, 0, 1, 0, -1, -1, 0, 0, 0}};

// B-1-2 and B-1-3 weight by v, which cancels: any v gives the same means.
template <void (*Solve)(const float (&)[9], const float (&)[9], float, float (&)[9])>
void with_v(const float (&s)[9], const float (&n)[9], float (&m)[9]) {
  float again[9];
  Solve(s, n, 0.37f, m);
  Solve(s, n, 5.3f, again);
  for (int g = 0; g < 9; ++g) EXPECT_NEAR(again[g], m[g], 1e-5 * std::fabs(m[g]));
}

TEST(Zelf2bSolvers, ConstrainedMeansAreTheWeightedProjection) {
  check_solver<9>("B-1-2", kB12, 1, with_v<zel::zelf2b::Means_b_1_2>, 4);
  check_solver<9>("B-1-3", kB13, 1, with_v<zel::zelf2b::Means_b_1_3>, 6);
  // Over m1 m2 m3 m41 m51.
  check_solver<5>("B-1-4", {{1, -2, 1, 0, 0}, {0, 2, 0, -1, -1}, {1, -3, 0, 0, 2}}, 1,
                  zel::zelf2b::Means_b_1_4, 3);
  // Over m1 m3 m51 m52, and m1 m3 m51.
  check_solver<4>("B-1-5", {{1, 1, -1, -1}}, 1, zel::zelf2b::Means_b_1_5, 0);
  check_solver<3>("B-1-6", {{1, 1, -2}}, 1, zel::zelf2b::Means_b_1_6, 0);
}

// Hand-worked single constraints, every weight 1: the class averages miss
// the constraint by 4, and the multiplier -1 moves each mean by 1 onto it.
TEST(Zelf2bSolvers, HandWorkedSingleConstraints) {
  {
    // m51 + m52 = m1 + m3 from averages 0, 0, 2, 2: all four end at 1.
    const float s[4] = {0, 0, 2, 2}, n[4] = {1, 1, 1, 1};
    float m[4];
    zel::zelf2b::Means_b_1_5(s, n, m);
    for (float x : m) EXPECT_FLOAT_EQ(x, 1);
  }
  {
    // 2 m51 = m1 + m3 from averages 0, 0, 3: Lamda = -6/6, all three at 1.
    const float s[3] = {0, 0, 3}, n[3] = {1, 1, 1};
    float m[3];
    zel::zelf2b::Means_b_1_6(s, n, m);
    for (float x : m) EXPECT_FLOAT_EQ(x, 1);
  }
}

}  // namespace
