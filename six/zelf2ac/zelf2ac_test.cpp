// ZELF2AC through its real main (piped answers, a scratch working folder),
// and C-1's constrained solve in process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "design.h"
#include "models.h"
#include "run_program.h"

namespace zel::testing {
namespace {

using six::G;

std::map<std::string, std::string> one_gene_files(int parents = 12, int segregating = 40,
                                                  int f2 = 48) {
  return six_generation_files({24, 21, 16, {24, 21}, {21, 16}, 1.5, parents, segregating, 1},
                              {24, 21, 21, 16}, f2);
}

double number_after(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) throw std::runtime_error(key + " not in " + line);
  return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// The lines of each model, from its header up to the next, blank lines
// dropped.
std::vector<std::vector<std::string>> blocks(const std::string& results) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : lines(results)) {
    if (line.rfind("Model ", 0) == 0) out.emplace_back();
    if (!out.empty() && !line.empty()) out.back().push_back(line);
  }
  return out;
}

bool is_test_line(const std::string& line, int n) {
  static const std::regex test(
      R"(U1=[ \d.]{5}\(\d\.\d\d\) U2=[ \d.]{5}\(\d\.\d\d\) U3=[ \d.]{5}\(\d\.\d\d\); )"
      R"(W=\d+\.\d\d; D=\d\.\d\d\(n=(\d+),CD\(0\.05\)=\d\.\d\d\))");
  std::smatch m;
  return std::regex_match(line, m, test) && std::stoi(m[1]) == n;
}

// Six Test lines from `at`: P1, F1, P2 (12 values), B1, B2 (40), F2 (48).
void expect_six_tests(const std::vector<std::string>& b, std::size_t at, const std::string& model) {
  const int n[6] = {12, 12, 12, 40, 40, 48};
  ASSERT_GE(b.size(), at + 6) << model;
  for (int g = 0; g < 6; ++g) EXPECT_TRUE(is_test_line(b[at + g], n[g])) << model << ": " << b[at + g];
}

TEST(Zelf2ac, ResultsFileBlocksInOrderWithTheirLinesAndConstants) {
  const ProgramRun r = run(PROGRAM, one_gene_files(), kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  // The summary block: six lines, each begun by its line end; the first
  // header ends the last one.
  const std::regex summary(
      "\nP1: n=12  m=\\d+\\.\\d{6}  s=\\d+\\.\\d{6}\nF1: n=12  [^\n]*\nP2: n=12  [^\n]*"
      "\nB1: n=40  [^\n]*\nB2: n=40  [^\n]*\nF2: n=48  m=\\d+\\.\\d{6}  s=\\d+\\.\\d{6}"
      "\nModel A-1:\n[^]*");
  EXPECT_TRUE(std::regex_match(r.results, summary)) << r.results.substr(0, 300);

  const auto b = blocks(r.results);
  ASSERT_EQ(b.size(), 6u);
  const std::regex fit(R"(max_logL=-?\d+\.\d{6} AIC=-?\d+\.\d{6})");
  auto expect_fit = [&](const std::string& line, int c, const std::string& model) {
    EXPECT_TRUE(std::regex_match(line, fit)) << model << ": " << line;
    EXPECT_NEAR(number_after(line, "AIC="), -2 * number_after(line, "max_logL=") + c, 2e-6) << model;
  };
  const std::regex a_params(R"(m1=[ \d.-]{5} m2=[ \d.-]{5} m3=[ \d.-]{5} v=[ \d.]{5})");
  const char* labels[] = {"A-1", "A-2", "A-3", "A-4"};
  const int constants[] = {8, 6, 6, 6};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(b[k].size(), 9u) << labels[k];
    EXPECT_EQ(b[k][0], std::string("Model ") + labels[k] + ":");
    expect_fit(b[k][1], constants[k], labels[k]);
    EXPECT_TRUE(std::regex_match(b[k][2], a_params)) << b[k][2];
    expect_six_tests(b[k], 3, labels[k]);
  }
  // Every header but the first leaves a blank line after the Test line before.
  EXPECT_NE(r.results.find(")\n\nModel A-2:\n"), std::string::npos);
  EXPECT_NE(r.results.find(")\n\nModel C:\nP1,F1 and P2 have the same variance:\n"), std::string::npos);
  EXPECT_NE(r.results.find(")\n\nModel C-1:\n"), std::string::npos);

  // C: two variants, each with its fit, two lines and six Test lines; the
  // separate-variance lines give m6 and v6 six decimals.
  const auto& c = b[4];
  ASSERT_EQ(c.size(), 1u + 2 * 10) << r.results;
  EXPECT_EQ(c[1], "P1,F1 and P2 have the same variance:");
  expect_fit(c[2], 20, "C same");
  EXPECT_TRUE(std::regex_match(c[3], std::regex(R"((m\d=[ \d.-]{5} ){5}m6=[ \d.-]{5})"))) << c[3];
  EXPECT_TRUE(std::regex_match(c[4], std::regex(R"( v=[ \d.]{5} v4=[ \d.]{5} v5=[ \d.]{5} v6=[ \d.]{5})")))
      << c[4];
  expect_six_tests(c, 5, "C same");
  EXPECT_EQ(c[11], "P1,F1 and P2 don't have the same variance:");
  expect_fit(c[12], 24, "C separate");
  EXPECT_TRUE(std::regex_match(c[13], std::regex(R"((m\d=[ \d.-]{5} ){5}m6=\d+\.\d{6})"))) << c[13];
  EXPECT_TRUE(std::regex_match(c[14], std::regex(R"((v\d=[ \d.]{5} ){5}v6=\d+\.\d{6})"))) << c[14];
  expect_six_tests(c, 15, "C separate");
  // The printed logL0 is the separate-variance one: never below logL1.
  EXPECT_GE(number_after(c[12], "max_logL="), number_after(c[2], "max_logL="));

  const auto& c1 = b[5];
  ASSERT_EQ(c1.size(), 10u);
  expect_fit(c1[1], 14, "C-1");
  EXPECT_TRUE(std::regex_match(c1[2], std::regex(R"((m\d=[ \d.-]{5} ){5}m6=[ \d.-]{5})"))) << c1[2];
  EXPECT_TRUE(std::regex_match(c1[3], std::regex(R"( v=[ \d.]{5} v4=[ \d.]{5} v5=[ \d.]{5} v6=[ \d.]{5})")))
      << c1[3];
  expect_six_tests(c1, 4, "C-1");
  EXPECT_EQ(r.results.back(), '\n');
}

TEST(Zelf2ac, ASecondRunLeavesABlankLineAfterTheFirst) {
  const std::string folder = scratch_folder("zelf2ac_twice");
  const ProgramRun first = run_in(folder, PROGRAM, one_gene_files(), kSixAnswers);
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(first.results.rfind("\nP1: n=12  m=", 0), 0u);
  const ProgramRun second = run_in(folder, PROGRAM, {}, kSixAnswers);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.results.substr(0, first.results.size()), first.results);
  EXPECT_EQ(second.results.substr(first.results.size()), first.results);
  EXPECT_NE(second.results.find(")\n\nP1: n=12  m="), std::string::npos);
}

TEST(Zelf2ac, ConstraintsHoldInTheBlocks) {
  const ProgramRun r = run(PROGRAM, one_gene_files(30, 120, 200), kSixAnswers);
  ASSERT_EQ(r.status, 0);
  const auto b = blocks(r.results);
  ASSERT_EQ(b.size(), 6u);
  auto mean = [&](int k, int line, const char* key) { return number_after(b[k][line], key); };
  EXPECT_NEAR(mean(1, 2, "m2="), (mean(1, 2, "m1=") + mean(1, 2, "m3=")) / 2, 0.0101);  // A-2
  EXPECT_EQ(mean(2, 2, "m1="), mean(2, 2, "m2="));                                     // A-3
  EXPECT_EQ(mean(3, 2, "m2="), mean(3, 2, "m3="));                                     // A-4
  // C-1: B1 = (P1 + F1)/2, B2 = (F1 + P2)/2, F2 = (B1 + B2)/2, to the
  // rounding of the printed digits.
  auto m = [&](const char* key) { return mean(5, 2, key); };
  EXPECT_NEAR(m("m4="), (m("m1=") + m("m2=")) / 2, 0.0101);
  EXPECT_NEAR(m("m5="), (m("m2=") + m("m3=")) / 2, 0.0101);
  EXPECT_NEAR(m("m6="), (m("m4=") + m("m5=")) / 2, 0.0101);
  // C's lines show the sample means of the summary block.
  EXPECT_NEAR(mean(4, 3, "m6="), number_after(lines(r.results)[6], "m="), 0.005);
}

TEST(Zelf2ac, ConsoleTraceOfEachModel) {
  const ProgramRun r = run(PROGRAM, one_gene_files(), kSixAnswers);
  ASSERT_EQ(r.status, 0);
  const std::string& c = r.console;
  // ZELF2AC's first label has no blank line before it; F2's line is last.
  EXPECT_EQ(c.find("\n\nP1: Number of samples"), std::string::npos);
  EXPECT_NE(c.find("\nP1: Number of samples=12  ms="), std::string::npos);
  EXPECT_NE(c.find("\nF2: Number of samples=48  ms="), std::string::npos);
  const auto l = lines(c);
  auto find_line = [&](const std::string& start, std::size_t from = 0) {
    for (std::size_t i = from; i < l.size(); ++i)
      if (l[i].rfind(start, 0) == 0) return i;
    ADD_FAILURE() << start << " not on the console";
    return l.size();
  };
  const std::regex a_line(R"(m1=\d+\.\d{4} m2=\d+\.\d{4} m3=\d+\.\d{4} v=\d+\.\d{4})");
  for (const char* model : {"A-1", "A-2", "A-3", "A-4"}) {
    const std::size_t at = find_line(std::string("Model ") + model + ": logL=");
    ASSERT_LT(at + 4, l.size());
    EXPECT_EQ(l[at - 1], "") << model;  // the start text begins with a line end
    EXPECT_TRUE(std::regex_match(l[at + 1], a_line)) << l[at + 1];
    EXPECT_EQ(l[at + 2], "Number of iteration: 1");
    EXPECT_TRUE(std::regex_match(l[at + 3], std::regex(R"(logL=-?[\d.]+ error=[\d.e+-]+)"))) << l[at + 3];
  }
  // The first parameter line shows the start: A-3 from the P1 mean alone.
  const std::size_t a3 = find_line("Model A-3: logL=") + 1;
  EXPECT_EQ(l[a3].substr(3, 7), l[a3].substr(14, 7)) << l[a3];
  const std::size_t a1 = find_line("Model A-1: logL=") + 1;
  EXPECT_EQ(l[a3].substr(0, 10), l[a1].substr(0, 10));
  // C: its two log-likelihoods and the statistics; C-1 from the midpoints.
  const std::size_t cc = find_line("Model C: logL0=");
  EXPECT_NE(l[cc].find("  logL1="), std::string::npos);
  EXPECT_TRUE(std::regex_match(l[cc + 1], std::regex(R"((m\d=[ \d.-]{5} ){5}m6=[ \d.-]{5})")));
  EXPECT_TRUE(std::regex_match(l[cc + 2], std::regex(R"( v=[ \d.]{5} v4=[ \d.]{5} v5=[ \d.]{5} v6=[ \d.]{5})")));
  const std::size_t c1 = find_line("Model C-1: logL=", cc);
  ASSERT_LT(c1 + 4, l.size());
  EXPECT_EQ(l[c1 + 2].substr(0, 28), l[cc + 2].substr(0, 28)) << "C-1 starts from the sample variances";
  EXPECT_EQ(l[c1 + 3], "Number of iteration: 1");
}

// The blocks on the shipped example files, worked out independently from
// the model definitions (float32 at every store); the Test lines are left out.
// Since the sample statistics are summed in two passes, the digits that
// moved with them are this program's own, its models unchanged since they
// matched the independent work.
TEST(Zelf2ac, ExampleFilesGiveTheIndependentBlocks) {
  std::map<std::string, std::string> files;
  for (const char* name : {"p1.txt", "f1.txt", "p2.txt", "b1.txt", "b2.txt", "f2.txt"})
    files[name] = read_file(std::string(EXAMPLES) + "/" + name);
  const ProgramRun r = run(PROGRAM, files, kSixAnswers);
  ASSERT_EQ(r.status, 0);
  std::string blocks_only;
  for (const std::string& line : lines(r.results))
    if (line.rfind("U1=", 0) != 0) blocks_only += line + "\n";
  const char* expected = "\n"
R"(P1: n=60  m=24.129499  s=2.145091
F1: n=60  m=21.523333  s=2.036179
P2: n=60  m=16.096500  s=3.256130
B1: n=200  m=22.498550  s=4.607748
B2: n=200  m=18.311100  s=8.331962
F2: n=300  m=20.702433  s=10.558828
Model A-1:
max_logL=-2015.894999 AIC=4039.789997
m1=24.16 m2=21.13 m3=16.11 v= 2.35

Model A-2:
max_logL=-2053.373144 AIC=4112.746288
m1=24.58 m2=20.55 m3=16.52 v= 2.59

Model A-3:
max_logL=-2089.068855 AIC=4184.137710
m1=22.30 m2=22.30 m3=16.39 v= 4.06

Model A-4:
max_logL=-2216.292347 AIC=4438.584695
m1=23.51 m2=19.23 m3=19.23 v= 7.45

Model C:
P1,F1 and P2 have the same variance:
max_logL=-2048.707272 AIC=4117.414544
m1=24.13 m2=21.52 m3=16.10 m4=22.50 m5=18.31 m6=20.70
 v= 2.49 v4= 4.61 v5= 8.33 v6=10.56
P1,F1 and P2 don't have the same variance:
max_logL=-2046.637957 AIC=4117.275914
m1=24.13 m2=21.52 m3=16.10 m4=22.50 m5=18.31 m6=20.702433
v1= 2.15 v2= 2.04 v3= 3.26 v4= 4.61 v5= 8.33 v6=10.558828

Model C-1:
max_logL=-2051.485598 AIC=4116.971196
m1=24.02 m2=21.28 m3=15.96 m4=22.65 m5=18.62 m6=20.63
 v= 2.51 v4= 4.63 v5= 8.43 v6=10.56
)";
  EXPECT_EQ(blocks_only, expected);
}

// Values near 2500 with a spread of 1.5, where a mean square less the
// squared mean keeps few of the variance's digits: the summary lines, C's
// variances and its log-likelihoods are those of the data, worked here in
// long double about the exact means.
TEST(Zelf2ac, HighMeanLowSpreadGivesTheStatisticsOfTheData) {
  const auto files = six_generation_files(
      {2503, 2501, 2497, {2503, 2501}, {2501, 2497}, 1.5, 60, 200, 7}, {2503, 2501, 2501, 2497}, 300);
  const ProgramRun r = run(PROGRAM, files, kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;

  const char* const names[6] = {"P1", "F1", "P2", "B1", "B2", "F2"};
  const char* const file[6] = {"p1.txt", "f1.txt", "p2.txt", "b1.txt", "b2.txt", "f2.txt"};
  long double n[6], v[6];
  std::string summary;
  for (int g = 0; g < 6; ++g) {
    std::vector<float> s;
    std::istringstream in(files.at(file[g]));
    for (std::string word; in >> word;) s.push_back(std::strtof(word.c_str(), nullptr));
    n[g] = s.size();
    const auto exact = zel::testing::exact_moments(s);
    v[g] = exact.variance;
    char line[80];
    std::snprintf(line, sizeof line, "\n%s: n=%d  m=%f  s=%f", names[g], static_cast<int>(s.size()),
                  static_cast<float>(exact.mean), static_cast<float>(v[g]));
    summary += line;
  }
  EXPECT_EQ(r.results.substr(0, summary.size()), summary);

  const long double pooled = (n[0] * v[0] + n[1] * v[1] + n[2] * v[2]) / (n[0] + n[1] + n[2] - 1);
  auto f = [](long double x) { return static_cast<double>(static_cast<float>(x)); };
  char same[80], separate[80];
  std::snprintf(same, sizeof same, "\n v=%5.2f v4=%5.2f v5=%5.2f v6=%5.2f\n", f(pooled), f(v[3]),
                f(v[4]), f(v[5]));
  std::snprintf(separate, sizeof separate, "\nv1=%5.2f v2=%5.2f v3=%5.2f v4=%5.2f v5=%5.2f v6=%f\n",
                f(v[0]), f(v[1]), f(v[2]), f(v[3]), f(v[4]), f(v[5]));
  EXPECT_NE(r.results.find(same), std::string::npos) << same;
  EXPECT_NE(r.results.find(separate), std::string::npos) << separate;

  // About its own mean a normal's log-likelihood is -n/2 (log(2 pi v) + s/v)
  // for a sample of variance s.
  const long double two_pi = 6.283185307179586L;
  long double L_same = 0, L_separate = 0;
  for (int g = 0; g < 6; ++g) {
    const long double w = g < 3 ? pooled : v[g];
    L_same += -n[g] / 2 * (std::log(two_pi * w) + v[g] / w);
    L_separate += -n[g] / 2 * (std::log(two_pi * v[g]) + 1);
  }
  auto fit_after = [&](const std::string& heading) {
    const std::size_t at = r.results.find(heading + "\nmax_logL=");
    if (at == std::string::npos) throw std::runtime_error(heading + " not in zel.txt");
    return number_after(r.results.substr(at), "max_logL=");
  };
  EXPECT_NEAR(fit_after("P1,F1 and P2 have the same variance:"), static_cast<double>(L_same), 1e-4);
  EXPECT_NEAR(fit_after("P1,F1 and P2 don't have the same variance:"),
              static_cast<double>(L_separate), 1e-4);
}

TEST(Zelf2ac, AbandonedFitsAndVariantsWhileTheRunGoesOn) {
  // An F2 value far beyond every class: no A model can start, C and C-1 go
  // on. A P1 of equal values: C's separate-variance variant has v1 = 0.
  auto files = one_gene_files();
  files["f2.txt"] += "100000\n";
  files["p1.txt"] = sample(std::vector<double>(12, 24.0));
  const ProgramRun r = run(PROGRAM, files, kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  for (const char* model : {"A-1", "A-2", "A-3", "A-4"}) {
    EXPECT_NE(r.console.find(std::string("\nModel ") + model +
                             " abandoned: the start log-likelihood is not finite.\n"),
              std::string::npos)
        << model;
    EXPECT_NE(r.results.find(std::string("\nModel ") + model +
                             ":\nNot fitted: the start log-likelihood is not finite.\n"),
              std::string::npos)
        << model;
  }
  EXPECT_NE(r.results.find("\nModel C:\nP1,F1 and P2 have the same variance:\nmax_logL="),
            std::string::npos);
  EXPECT_NE(r.console.find("\nModel C (separate variances) abandoned: the variance v1 is not positive.\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.results.find("P1,F1 and P2 don't have the same variance:\n"
                           "Not fitted: the variance v1 is not positive.\n\nModel C-1:\nmax_logL="),
            std::string::npos)
      << r.results;
  // Six Test lines for the same-variance variant, six for C-1, no others.
  int tests = 0;
  for (const std::string& line : lines(r.results)) tests += line.rfind("U1=", 0) == 0;
  EXPECT_EQ(tests, 12);
}

TEST(Zelf2ac, F2HoldsUpTo500Values) {
  const ProgramRun r = run(PROGRAM, one_gene_files(12, 40, 600), kSixAnswers);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.results.find("\nF2: n=500  m="), std::string::npos);
  EXPECT_NE(r.results.find("(n=500,CD(0.05)=0.06)\n\nModel A-2:"), std::string::npos);
}

// C-1's solve: the means satisfy the three relations to float precision,
// and sample means that already satisfy them come back unchanged.
void set_means(float p1, float f1, float p2, float b1, float b2, float f2) {
  G.np1 = G.nf1 = G.np2 = 20;
  G.nb1 = G.nb2 = 80;
  G.nf2 = 150;
  G.mp1 = p1, G.mf1 = f1, G.mp2 = p2, G.mb1 = b1, G.mb2 = b2, G.mf2 = f2;
}

TEST(Zelf2ac, C1MeansSatisfyTheRelations) {
  set_means(24.3f, 20.7f, 16.2f, 22.9f, 18.1f, 20.8f);
  const zelf2ac::C1Means m = zelf2ac::solve_c_1(2.1f, 4.2f, 8.3f, 10.4f);
  const double scale = 24;
  EXPECT_NEAR(m.m1 + m.m2 - 2.0 * m.m4, 0, 1e-6 * scale);
  EXPECT_NEAR(m.m2 + m.m3 - 2.0 * m.m5, 0, 1e-6 * scale);
  EXPECT_NEAR(m.m4 + m.m5 - 2.0 * m.m6, 0, 1e-6 * scale);
  EXPECT_NEAR(m.m6, (m.m1 + 2.0 * m.m2 + m.m3) / 4, 1e-6 * scale);
  // A mean with a small variance over its count moves least.
  EXPECT_LT(std::fabs(m.m1 - 24.3f), std::fabs(m.m6 - 20.8f) + std::fabs(m.m5 - 18.1f));

  set_means(24, 20, 16, 22, 18, 20);
  const zelf2ac::C1Means same = zelf2ac::solve_c_1(2.1f, 4.2f, 8.3f, 10.4f);
  EXPECT_EQ(same.m1, 24.0f);
  EXPECT_EQ(same.m2, 20.0f);
  EXPECT_EQ(same.m3, 16.0f);
  EXPECT_EQ(same.m4, 22.0f);
  EXPECT_EQ(same.m5, 18.0f);
  EXPECT_EQ(same.m6, 20.0f);
}

}  // namespace
}  // namespace zel::testing
