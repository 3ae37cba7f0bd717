// ZELB1 through its real main on small two-gene fixtures, and its start
// sets and Lagrange solutions against hand values and an independent solve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "models.h"
#include "run_program.h"
#include "skeleton.h"

namespace {

using zel::testing::lines;


// Two additive genes of effects 4 and 2 around 20: P1 AABB 26, F1 AaBb 20,
// P2 aabb 14; B1 AABB, AaBb, AABb, AaBB; B2 AaBb, aabb, Aabb, aaBb.
std::map<std::string, std::string> two_gene_files() {
  return zel::testing::five_generation_files(
      {26, 20, 14, {26, 20, 24, 22}, {20, 14, 18, 16}, 1, 20, 80, 1});
}

// Lines far apart: the reflected start set puts the extra classes of both
// backcrosses 50 standard deviations away from every value.
std::map<std::string, std::string> far_files() {
  return zel::testing::five_generation_files(
      {100, 50, 0, {100, 50, 80, 70}, {50, 0, 30, 20}, 1, 20, 80, 11});
}

const zel::testing::Run& two_gene_run() {
  static const zel::testing::Run r = zel::testing::run(PROGRAM, two_gene_files(), zel::testing::kFiveAnswers);
  return r;
}

const zel::testing::Run& far_run() {
  static const zel::testing::Run r = zel::testing::run(PROGRAM, far_files(), zel::testing::kFiveAnswers);
  return r;
}

// "name=value" pairs of a line, values in the console's or the file's format.
std::map<std::string, double> values(const std::string& line) {
  std::map<std::string, double> out;
  static const std::regex pair(R"(([A-Za-z_]+[0-9]*)= *(-?[0-9]+(\.[0-9]*)?(e[-+][0-9]+)?))");
  for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it)
    out[(*it)[1]] = std::stod((*it)[2]);
  return out;
}

// ---------------------------------------------------------------------------
// zel.txt, line by line.

const std::string F = R"(-?[0-9]+\.[0-9]{6})";   // "%f"
const std::string N = R"( *-?[0-9]+\.[0-9]{2})";  // "%5.2f"
const std::string kFour1 = "m1=" + N + "   m2=" + N + "   m3=" + N + "   v=" + N;
const std::string kFour2 = "m41=" + N + "  m42=" + N + "  m51=" + N + "  m52=" + N;
const std::string kThree2 = "m4=" + N + "   m5=" + N;

struct Block {
  const char* label;
  int c;  // AIC constant
  std::vector<std::string> params;
};

// The fits of a run in their order: each two-start model twice.
const std::vector<Block> kBlocks = {
    {"B-1", 16, {kFour1, kFour2}},
    {"B-1", 16, {kFour1, kFour2}},
    {"B-1-1", 16, {kFour1, kFour2}},
    {"B-1-1", 16, {kFour1, kFour2}},
    {"B-1-2", 12, {kFour1, kThree2}},
    {"B-1-3", 8, {kFour1, kFour2}},
    {"B-1-4", 6, {kFour1, kThree2}},
    {"B-1-5", 8, {"m1=m2=m4=" + N + " m3=" + N + " m51=" + N + " m52=" + N + " v=" + N}},
    {"B-1-6", 6, {"m1=m2=m4=" + N + " m3=" + N + " m5=" + N + " v=" + N}},
};

const std::string kTestLine =
    R"(U1=[ 0-9.]+\([0-9.]+\) U2=[ 0-9.]+\([0-9.]+\) U3=[ 0-9.]+\([0-9.]+\); W=[0-9.]+; )"
    R"(D=[0-9.]+\(n=[0-9]+,CD\(0\.05\)=[0-9.]+\))";

// Expected lines of zel.txt; `fitted[i]` false for a fit abandoned with
// `reason[i]`.
std::vector<std::string> expected_lines(const std::vector<bool>& fitted,
                                        const std::vector<std::string>& reason) {
  std::vector<std::string> out = {
      "P1: n=20  m=" + F + "  s=" + F, "F1: n=20  m=" + F + "  s=" + F,
      "P2: n=20  m=" + F + "  s=" + F, "B1: n=80  m=" + F + "  s=" + F,
      // The first header's leading "\n" ends the summary's last line.
      "B2: n=80  m=" + F + "  s=" + F};
  for (std::size_t i = 0; i < kBlocks.size(); ++i) {
    if (i > 0) out.push_back("");
    out.push_back(std::string("Model ") + kBlocks[i].label + ":");
    if (!fitted[i]) {
      out.push_back("Not fitted: " + reason[i] + "\\.");
      continue;
    }
    out.push_back("max_logL=" + F + " AIC=" + F);
    for (const auto& p : kBlocks[i].params) out.push_back(p);
    for (int t = 0; t < 5; ++t) out.push_back(kTestLine);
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

TEST(Zelb1Results, EveryFitWritesItsBlockAndFiveTestLinesInRunOrder) {
  const auto& r = two_gene_run();
  ASSERT_EQ(r.status, 0) << r.console;
  expect_lines(r.results, expected_lines(std::vector<bool>(kBlocks.size(), true),
                                         std::vector<std::string>(kBlocks.size())));
  int tests = 0;
  for (const auto& l : lines(r.results)) tests += l.rfind("U1=", 0) == 0;
  EXPECT_EQ(tests, 45);
  // The P1 label starts with a line end of its own: a blank line after the
  // last echo line.
  EXPECT_NE(r.console.find("\n\nP1: Number of samples=20"), std::string::npos);
}

TEST(Zelb1Results, AicIsMinusTwiceMaxLogLPlusTheModelsConstant) {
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

// The leading and trailing line ends of the headers, as bytes: the first
// header ends the summary line, later ones leave one blank line.
TEST(Zelb1Results, HeaderBytes) {
  const std::string& text = two_gene_run().results;
  EXPECT_NE(text.find("\nModel B-1:\nmax_logL="), std::string::npos);
  EXPECT_EQ(text.find("Model B-1:"), text.find("\nModel B-1:\nmax_logL=") + 1);
  for (const char* label : {"B-1-1", "B-1-2", "B-1-3", "B-1-4", "B-1-5", "B-1-6"})
    EXPECT_NE(text.find(std::string(")\n\nModel ") + label + ":\nmax_logL="), std::string::npos)
        << label;
}

// ---------------------------------------------------------------------------
// Constraints: in the file to its two decimals, on the console's final
// lines to float precision.

struct Constraint {
  const char* label;
  // sum of coefficient * value over the named means, zero when it holds
  std::vector<std::map<std::string, double>> rows;
};

const std::vector<Constraint> kConstraints = {
    {"B-1-1",
     {{{"m41", 1}, {"m42", 1}, {"m1", -1}, {"m2", -1}},
      {{"m51", 1}, {"m52", 1}, {"m2", -1}, {"m3", -1}}}},
    {"B-1-2", {{{"m4", 2}, {"m1", -1}, {"m2", -1}}, {{"m5", 2}, {"m2", -1}, {"m3", -1}}}},
    {"B-1-3",
     {{{"m41", 1}, {"m42", 1}, {"m1", -1}, {"m2", -1}},
      {{"m51", 1}, {"m52", 1}, {"m2", -1}, {"m3", -1}},
      {{"m2", 2}, {"m1", -1}, {"m3", -1}},
      {{"m42", 1}, {"m41", -1}, {"m52", -1}, {"m51", 1}}}},
    {"B-1-4",
     {{{"m2", 2}, {"m1", -1}, {"m3", -1}},
      {{"m4", 2}, {"m1", -1}, {"m2", -1}},
      {{"m5", 2}, {"m2", -1}, {"m3", -1}}}},
    // In B-1-5 and B-1-6 the pooled mean is written once, as "m1=m2=m4=".
    {"B-1-5", {{{"m51", 1}, {"m52", 1}, {"m4", -1}, {"m3", -1}}}},
    {"B-1-6", {{{"m5", 2}, {"m4", -1}, {"m3", -1}}}},
};

double residual(const std::map<std::string, double>& row, std::map<std::string, double>& v) {
  double r = 0;
  for (const auto& [name, coefficient] : row) {
    EXPECT_EQ(v.count(name), 1u) << name;
    r += coefficient * v[name];
  }
  return r;
}

// The parameter lines of every fit of `label`: in zel.txt the lines after
// the fit line, on the console the lines after the last trace line.
std::vector<std::map<std::string, double>> file_params(const std::string& label) {
  std::vector<std::map<std::string, double>> out;
  const auto got = lines(two_gene_run().results);
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] == "Model " + label + ":") {
      std::map<std::string, double> v;
      for (std::size_t k = i + 2; k < got.size() && got[k].rfind("U1=", 0) != 0; ++k)
        for (const auto& p : values(got[k])) v.insert(p);
      out.push_back(v);
    }
  return out;
}

// Console lines of each fit of `label`, from its start text to the next.
std::vector<std::vector<std::string>> console_fits(const std::string& console,
                                                   const std::string& label) {
  std::vector<std::vector<std::string>> out;
  const auto got = lines(console);
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i].rfind("Model " + label + ": logL=", 0) == 0) {
      out.emplace_back();
      for (std::size_t k = i; k < got.size() && (k == i || got[k].rfind("Model ", 0) != 0); ++k)
        out.back().push_back(got[k]);
    }
  return out;
}

std::vector<std::string> final_console_lines(const std::vector<std::string>& fit) {
  std::size_t last = 0;
  for (std::size_t k = 0; k < fit.size(); ++k)
    if (fit[k].rfind("logL=", 0) == 0) last = k;
  std::vector<std::string> out;
  for (std::size_t k = last + 1; k < fit.size() && !fit[k].empty(); ++k) out.push_back(fit[k]);
  return out;
}

TEST(Zelb1Results, ConstraintsHoldInEveryConstrainedFit) {
  for (const auto& c : kConstraints) {
    SCOPED_TRACE(c.label);
    auto file = file_params(c.label);
    auto con = console_fits(two_gene_run().console, c.label);
    ASSERT_EQ(file.size(), std::string(c.label) == "B-1-1" ? 2u : 1u);
    ASSERT_EQ(con.size(), file.size());
    for (std::size_t f = 0; f < file.size(); ++f) {
      std::map<std::string, double> final;
      for (const auto& l : final_console_lines(con[f]))
        for (const auto& p : values(l)) final.insert(p);
      for (const auto& row : c.rows) {
        double scale = 0;
        for (const auto& [name, k] : row) scale += std::fabs(k);
        EXPECT_NEAR(residual(row, file[f]), 0, 0.005 * scale + 1e-9);
        EXPECT_NEAR(residual(row, final), 0, 1e-4);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The console: start values on the first pass lines, the final lines.

std::map<std::string, double> first_pass_values(const std::vector<std::string>& fit) {
  std::map<std::string, double> v;
  for (std::size_t k = 1; k < fit.size() && fit[k].rfind("Number", 0) != 0; ++k)
    for (const auto& p : values(fit[k])) v.insert(p);
  return v;
}

TEST(Zelb1Console, FirstPassShowsTheStartValuesOfEachFit) {
  const auto& r = two_gene_run();
  // The sample statistics as the console prints them.
  std::vector<double> ms, ss, n;
  for (const auto& l : lines(r.console))
    if (l.find("Number of samples=") != std::string::npos) {
      auto v = values(l.substr(l.find("Number")));
      ms.push_back(v["ms"]), ss.push_back(v["ss"]);
    }
  ASSERT_EQ(ms.size(), 5u);
  const double mp1 = ms[0], mf1 = ms[1], mp2 = ms[2], mb1 = ms[3];
  const double S3 = (20 * ss[0] + 20 * ss[1] + 20 * ss[2]) / 59;
  const double S4 = (20 * ss[0] + 20 * ss[1] + 20 * ss[2] + 80 * ss[3]) / 139;
  const std::map<std::string, double> interpolated = {
      {"m41", (2 * mp1 + mf1) / 3}, {"m42", (2 * mf1 + mp1) / 3},
      {"m51", (2 * mf1 + mp2) / 3}, {"m52", (2 * mp2 + mf1) / 3},
      {"m1", mp1}, {"m2", mf1}, {"m3", mp2}, {"v", S3}};
  std::map<std::string, double> reflected = {
      {"m41", 2 * mp1 - mf1}, {"m42", 2 * mf1 - mp1}, {"m51", 2 * mf1 - mp2},
      {"m52", 2 * mp2 - mf1}, {"m1", mp1}, {"m2", mf1}, {"m3", mp2}, {"v", S3}};
  const std::map<std::string, double> midpoints = {
      {"m1", mp1}, {"m2", mf1}, {"m3", mp2}, {"v", S3},
      {"m4", (mp1 + mf1) / 2}, {"m5", (mf1 + mp2) / 2}};
  const double pooled = (mp1 + mf1 + mb1) / 3;
  struct Case {
    const char* label;
    int fit;
    std::map<std::string, double> start;
  } cases[] = {
      {"B-1", 0, interpolated},
      {"B-1", 1, reflected},
      {"B-1-1", 0, interpolated},
      {"B-1-1", 1, reflected},
      {"B-1-2", 0, midpoints},
      {"B-1-3", 0, interpolated},
      {"B-1-4", 0, midpoints},
      {"B-1-5", 0, {{"m4", pooled}, {"m3", mp2}, {"v", S4}, {"m51", pooled}, {"m52", mp2}}},
      {"B-1-6", 0, {{"m4", pooled}, {"m3", mp2}, {"v", S4}, {"m5", (pooled + mp2) / 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " fit " + std::to_string(c.fit));
    auto fits = console_fits(r.console, c.label);
    ASSERT_GT(fits.size(), static_cast<std::size_t>(c.fit));
    auto got = first_pass_values(fits[c.fit]);
    EXPECT_EQ(got.size(), c.start.size());
    for (const auto& [name, value] : c.start) EXPECT_NEAR(got[name], value, 2e-5) << name;
  }
}

TEST(Zelb1Console, FinalLinesAndTheirBlanks) {
  const auto& console = two_gene_run().console;
  struct Case {
    const char* label;
    std::vector<std::string> pattern;
  } cases[] = {
      {"B-1", {"m1=\\S+  m2=\\S+  m3=\\S+  v=\\S+", "m41=\\S+  m42=\\S+  m51=\\S+  m52=\\S+"}},
      {"B-1-1", {"m1=\\S+  m2=\\S+  m3=\\S+  v=\\S+", "m41=\\S+  m42=\\S+  m51=\\S+  m52=\\S+"}},
      {"B-1-2", {"m1=\\S+  m2=\\S+  m3=\\S+  v=\\S+", "m4=\\S+  m5=\\S+"}},
      // No blank before "m42=" in B-1-3's final line.
      {"B-1-3", {"m1=\\S+  m2=\\S+  m3=\\S+  v=\\S+", "m41=[^ ]+m42=\\S+  m51=\\S+  m52=\\S+"}},
      {"B-1-4", {"m1=\\S+  m2=\\S+  m3=\\S+  v=\\S+", "m4=\\S+  m5=\\S+"}},
      {"B-1-5", {"m1=m2=m4=\\S+  m3=\\S+  v=\\S+", "m51=\\S+  m52=\\S+"}},
      {"B-1-6", {"m1=m2=m4=\\S+  m3=\\S+  m5=\\S+  v=\\S+"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& fit : console_fits(console, c.label)) {
      auto got = final_console_lines(fit);
      ASSERT_EQ(got.size(), c.pattern.size());
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_TRUE(std::regex_match(got[k], std::regex(c.pattern[k]))) << got[k];
      if (std::string(c.label) == "B-1-3") {
        EXPECT_TRUE(std::regex_match(fit[2], std::regex("m41=\\S+  m42=.*"))) << fit[2];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// One pass of every fit, recomputed here from the sample files and the start
// values the console shows: E-step, constrained weighted means, the common
// variance over all five counts, and the log-likelihood before and after.

// Constrained weighted means, as reference() below solves them.
std::vector<double> reference(const std::vector<std::vector<double>>& C,
                              const std::vector<double>& S, const std::vector<double>& W);

std::vector<float> file_values(const std::string& text) {
  std::vector<float> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t used = 0;
    try {
      out.push_back(std::stof(text.substr(pos), &used));
    } catch (const std::exception&) {
      break;
    }
    pos += used;
  }
  return out;
}

struct Layout {
  const char* label;
  std::vector<std::string> means;  // the names the console prints them by
  // P1, F1, P2, B1, B2: each generation's classes as (mean, proportion)
  std::vector<std::vector<std::pair<int, double>>> classes;
  std::vector<std::vector<double>> C;  // constraints over the means
};

// log of the density of x under the classes, and the posteriors.
double mixture_point(double x, const std::vector<std::pair<int, double>>& cl,
                     const std::vector<double>& m, double v, std::vector<double>* w) {
  double total = 0;
  std::vector<double> f;
  for (const auto& [g, p] : cl) {
    const double d = x - m[g];
    f.push_back(p * std::exp(-d * d / (2 * v)) / std::sqrt(2 * std::acos(-1.0) * v));
    total += f.back();
  }
  if (w)
    for (double& q : f) w->push_back(q / total);
  return std::log(total);
}

TEST(Zelb1Pass, FirstPassOfEveryFitMatchesAnIndependentStep) {
  const auto files = two_gene_files();
  const std::vector<std::vector<float>> data = {
      file_values(files.at("p1.txt")), file_values(files.at("f1.txt")),
      file_values(files.at("p2.txt")), file_values(files.at("b1.txt")),
      file_values(files.at("b2.txt"))};
  std::size_t total = 0;
  for (const auto& d : data) total += d.size();

  using Cl = std::vector<std::pair<int, double>>;
  const std::vector<std::string> seven = {"m1", "m2", "m3", "m41", "m42", "m51", "m52"};
  const std::vector<Cl> four = {{{0, 1}}, {{1, 1}}, {{2, 1}},
                                {{0, .25}, {1, .25}, {3, .25}, {4, .25}},
                                {{1, .25}, {2, .25}, {5, .25}, {6, .25}}};
  const std::vector<std::string> five = {"m1", "m2", "m3", "m4", "m5"};
  const std::vector<Cl> three = {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{0, .25}, {1, .25}, {3, .5}},
                                 {{1, .25}, {2, .25}, {4, .5}}};
  // B-1-5, B-1-6: "m4" is the pooled mean m1 = m2 = m4, B1 one normal.
  const std::vector<Layout> layouts = {
      {"B-1", seven, four, {}},
      {"B-1-1", seven, four, {{-1, -1, 0, 1, 1, 0, 0}, {0, -1, -1, 0, 0, 1, 1}}},
      {"B-1-2", five, three, {{-1, -1, 0, 2, 0}, {0, -1, -1, 0, 2}}},
      {"B-1-3", seven, four,
       {{-1, -1, 0, 1, 1, 0, 0}, {0, -1, -1, 0, 0, 1, 1}, {1, -2, 1, 0, 0, 0, 0},
        {0, 0, 0, -1, 1, 1, -1}}},
      {"B-1-4", five, three, {{1, -2, 1, 0, 0}, {-1, -1, 0, 2, 0}, {0, -1, -1, 0, 2}}},
      {"B-1-5",
       {"m4", "m3", "m51", "m52"},
       {{{0, 1}}, {{0, 1}}, {{1, 1}}, {{0, 1}}, {{0, .25}, {1, .25}, {2, .25}, {3, .25}}},
       {{-1, -1, 1, 1}}},
      {"B-1-6",
       {"m4", "m3", "m5"},
       {{{0, 1}}, {{0, 1}}, {{1, 1}}, {{0, 1}}, {{0, .25}, {1, .25}, {2, .5}}},
       {{-1, -1, 2}}},
  };

  const std::string& console = two_gene_run().console;
  int checked = 0;
  for (const auto& L : layouts) {
    for (const auto& fit : console_fits(console, L.label)) {
      SCOPED_TRACE(std::string(L.label) + " fit " + std::to_string(checked));
      ++checked;
      // Start values from the first pass lines; the values after the pass
      // from the lines that follow its trace line.
      auto start = first_pass_values(fit);
      std::size_t k = 1;
      while (k < fit.size() && fit[k].rfind("logL=", 0) != 0) ++k;
      ASSERT_LT(k + 1, fit.size());
      std::map<std::string, double> after, trace = values(fit[k]);
      for (std::size_t j = k + 1; j < fit.size() && fit[j].rfind("Number", 0) != 0 && !fit[j].empty();
           ++j)
        for (const auto& p : values(fit[j])) after.insert(p);
      const double L0 = values(fit[0])["logL"];

      std::vector<double> m;
      for (const auto& name : L.means) m.push_back(start.at(name));
      const double v = start.at("v");
      const std::size_t G = m.size();
      std::vector<double> S(G, 0), W(G, 0);
      double logL = 0;
      std::vector<std::vector<std::vector<double>>> post(5);
      for (int g = 0; g < 5; ++g)
        for (float x : data[g]) {
          std::vector<double> w;
          logL += mixture_point(x, L.classes[g], m, v, &w);
          for (std::size_t c = 0; c < w.size(); ++c) {
            S[L.classes[g][c].first] += w[c] * x;
            W[L.classes[g][c].first] += w[c];
          }
          post[g].push_back(w);
        }
      EXPECT_NEAR(L0, logL, 1e-3) << "start log-likelihood";

      const auto want = reference(L.C, S, W);
      double Q = 0, logL1 = 0;
      for (int g = 0; g < 5; ++g)
        for (std::size_t j = 0; j < data[g].size(); ++j)
          for (std::size_t c = 0; c < L.classes[g].size(); ++c) {
            const double d = data[g][j] - want[L.classes[g][c].first];
            Q += post[g][j][c] * d * d;
          }
      const double v1 = Q / total;
      for (int g = 0; g < 5; ++g)
        for (float x : data[g]) logL1 += mixture_point(x, L.classes[g], want, v1, nullptr);

      for (std::size_t i = 0; i < G; ++i)
        EXPECT_NEAR(after.at(L.means[i]), want[i], 1e-4) << L.means[i];
      EXPECT_NEAR(after.at("v"), v1, 1e-5 * v1 + 1e-6) << "v";
      EXPECT_NEAR(trace["logL"], logL1, 1e-3);
      EXPECT_NEAR(trace["error"], std::fabs(logL1 - L0), 1e-3);
    }
  }
  EXPECT_EQ(checked, 9);
}

// ---------------------------------------------------------------------------
// A fit that cannot go on.

TEST(Zelb1Failure, ReflectedStartOutsideTheDataIsAbandonedAndTheRunGoesOn) {
  const auto& r = far_run();
  ASSERT_EQ(r.status, 0) << r.console;
  std::vector<bool> fitted(kBlocks.size(), true);
  std::vector<std::string> reason(kBlocks.size());
  fitted[1] = fitted[3] = false;  // the reflected fits of B-1 and B-1-1
  reason[1] = reason[3] = "the class of m41 has no weight left";
  expect_lines(r.results, expected_lines(fitted, reason));
  EXPECT_NE(r.console.find("\nModel B-1 abandoned: the class of m41 has no weight left.\n"),
            std::string::npos);
  EXPECT_NE(r.console.find("\nModel B-1-1 abandoned: the class of m41 has no weight left.\n"),
            std::string::npos);
  // The B-1 header keeps its bytes; the reason starts its own line.
  EXPECT_NE(r.results.find("\n\nModel B-1:\nNot fitted: "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Start sets and Lagrange solutions.

TEST(Zelb1StartSets, ByHand) {
  const auto a = zel::five::interpolated_start(3, 6, 12);
  EXPECT_EQ(a.m41, 4.0f);
  EXPECT_EQ(a.m42, 5.0f);
  EXPECT_EQ(a.m51, 8.0f);
  EXPECT_EQ(a.m52, 10.0f);
  const auto b = zel::five::reflected_start(3, 6, 12);
  EXPECT_EQ(b.m41, 0.0f);
  EXPECT_EQ(b.m42, 9.0f);
  EXPECT_EQ(b.m51, 0.0f);
  EXPECT_EQ(b.m52, 18.0f);
}

// The constrained weighted means, solved independently in double:
// minimise sum N_g (m_g - S_g/N_g)^2 subject to C m = 0, so
// m = u - W^-1 C' (C W^-1 C')^-1 C u with u = S/N and W = diag(N).
std::vector<double> reference(const std::vector<std::vector<double>>& C,
                              const std::vector<double>& S, const std::vector<double>& W) {
  const std::size_t k = C.size(), g = S.size();
  std::vector<double> u(g);
  for (std::size_t i = 0; i < g; ++i) u[i] = S[i] / W[i];
  std::vector<std::vector<double>> A(k, std::vector<double>(k + 1, 0));
  for (std::size_t r = 0; r < k; ++r) {
    for (std::size_t c = 0; c < k; ++c)
      for (std::size_t i = 0; i < g; ++i) A[r][c] += C[r][i] * C[c][i] / W[i];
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
    for (std::size_t r = 0; r < k; ++r) m[i] -= C[r][i] * (A[r][k] / A[r][r]) / W[i];
  return m;
}

template <std::size_t G>
void check_solver(void (*solve)(const double (&)[G], const double (&)[G], float (&)[G]),
                  const std::vector<std::vector<double>>& C, const std::vector<double>& u,
                  const std::vector<double>& w) {
  double S[G], W[G];
  for (std::size_t i = 0; i < G; ++i) W[i] = w[i], S[i] = u[i] * w[i];
  float m[G];
  solve(S, W, m);
  const auto want = reference(C, std::vector<double>(S, S + G), std::vector<double>(W, W + G));
  for (std::size_t i = 0; i < G; ++i) EXPECT_NEAR(m[i], want[i], 2e-4) << "mean " << i;
  for (const auto& row : C) {
    double r = 0;
    for (std::size_t i = 0; i < G; ++i) r += row[i] * m[i];
    EXPECT_NEAR(r, 0, 1e-4);
  }
}

TEST(Zelb1Lagrange, SolutionsMatchAnIndependentSolve) {
  // Means off their constraints, weights unequal: every multiplier matters.
  const std::vector<double> u7 = {26.3, 19.1, 14.6, 24.9, 21.2, 18.7, 15.1};
  const std::vector<double> w7 = {61.5, 95.2, 68.1, 20.3, 25.7, 18.2, 22.9};
  const std::vector<double> u5 = {26.3, 19.1, 14.6, 23.8, 16.4};
  const std::vector<double> w5 = {61.5, 95.2, 68.1, 41.3, 37.7};
  {
    SCOPED_TRACE("B-1-1");
    check_solver<7>(zel::zelb1::Means_b_1_1,
                    {{-1, -1, 0, 1, 1, 0, 0}, {0, -1, -1, 0, 0, 1, 1}}, u7, w7);
  }
  {
    SCOPED_TRACE("B-1-2");
    check_solver<5>(zel::zelb1::Means_b_1_2, {{-1, -1, 0, 2, 0}, {0, -1, -1, 0, 2}}, u5, w5);
  }
  {
    SCOPED_TRACE("B-1-3");
    check_solver<7>(zel::zelb1::Means_b_1_3,
                    {{-1, -1, 0, 1, 1, 0, 0},
                     {0, -1, -1, 0, 0, 1, 1},
                     {1, -2, 1, 0, 0, 0, 0},
                     {0, 0, 0, -1, 1, 1, -1}},
                    u7, w7);
  }
  {
    SCOPED_TRACE("B-1-4");
    check_solver<5>(zel::zelb1::Means_b_1_4,
                    {{1, -2, 1, 0, 0}, {-1, -1, 0, 2, 0}, {0, -1, -1, 0, 2}}, u5, w5);
  }
  {
    SCOPED_TRACE("B-1-5");
    check_solver<4>(zel::zelb1::Means_b_1_5, {{-1, -1, 1, 1}}, {21.7, 14.6, 18.7, 15.1},
                    {175.3, 61.2, 18.2, 22.9});
  }
  {
    SCOPED_TRACE("B-1-6");
    check_solver<3>(zel::zelb1::Means_b_1_6, {{-1, -1, 2}}, {21.7, 14.6, 16.4},
                    {175.3, 61.2, 37.7});
  }
}

// Means already on their constraints stay where they are.
TEST(Zelb1Lagrange, MeansOnTheConstraintsAreKept) {
  const double S[5] = {26 * 50.0, 20 * 80.0, 14 * 50.0, 23 * 40.0, 17 * 40.0};
  const double W[5] = {50, 80, 50, 40, 40};
  float m[5];
  zel::zelb1::Means_b_1_4(S, W, m);
  const float want[5] = {26, 20, 14, 23, 17};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(m[i], want[i], 1e-5) << i;
}

}  // namespace
