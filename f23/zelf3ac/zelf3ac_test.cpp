// ZELF3AC through its real main: piped answers, a scratch working folder;
// and in process, the component sets a fit leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "density.h"
#include "design.h"
#include "models.h"
#include "results.h"
#include "run_program.h"

namespace zel::testing {
namespace {

// One additive-dominant gene: P1 24, F1 21, P2 16, sd 1.5; F3 family means
// with the spread of families of about 10.
std::map<std::string, std::string> one_gene_files(int parents = 20, int families = 80,
                                                  unsigned seed = 1) {
  return f23_files({24, 21, 16, {}, {}, 1.5, parents, 0, seed}, {24, 21, 21, 16}, families,
                   {{24, 0.5}, {20.5, 1.2}, {20.5, 1.2}, {16, 0.5}}, families);
}

double number_after(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) throw std::runtime_error(key + " not in " + line);
  return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// The lines of each model from its header ("Model ...") up to the next.
std::vector<std::vector<std::string>> blocks(const std::vector<std::string>& l) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : l) {
    if (line.rfind("Model ", 0) == 0) out.emplace_back();
    if (!out.empty() && !line.empty()) out.back().push_back(line);
  }
  return out;
}

// The last console line that starts with `start` before `limit`.
std::string last_line_before(const std::string& c, const std::string& start, const std::string& limit) {
  const std::size_t end = c.find(limit);
  const std::size_t at = c.rfind("\n" + start, end);
  if (at == std::string::npos) throw std::runtime_error(start + " not found");
  return c.substr(at + 1, c.find('\n', at + 1) - at - 1);
}

const std::regex kTest(
    R"(U1=[ \d.]{5}\(\d\.\d\d\) U2=[ \d.]{5}\(\d\.\d\d\) U3=[ \d.]{5}\(\d\.\d\d\); )"
    R"(W=\d\.\d\d; D=\d\.\d\d\(n=\d+,CD\(0\.05\)=\d\.\d\d\))");
const std::regex kFit(R"(max_logL=-?\d+\.\d{6} AIC=-?\d+\.\d{6})");

TEST(Zelf3ac, ResultsFileBlocksInOrderWithTheirLinesAndConstants) {
  const ProgramRun r = run(PROGRAM, one_gene_files(), f23_answers("10"));
  ASSERT_EQ(r.status, 0) << r.console;
  // The summary block's five lines each begin with a line end; the first
  // header ends the last of them.
  const std::regex summary(
      R"(\nP1: n=20  m=\d+\.\d{6}  s=\d+\.\d{6}\nF1: n=20  m=\S+  s=\S+\nP2: n=20  m=\S+  s=\S+)"
      R"(\nF2: n=80  m=\S+  s=\S+\nF3: n=80  m=\S+  s=\S+\nModel A-1:\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.results, m, summary)) << r.results.substr(0, 300);
  EXPECT_EQ(m.position(0), 0);

  struct Expected {
    const char* header;
    int c;
    std::regex params;
    int tests;
  };
  const std::string d = R"([ \d.-]{5})";
  const Expected expected[] = {
      {"Model A-1:", 8,
       std::regex("m1=" + d + " m2=" + d + " m3=" + d + " m52=" + d + " v52=" + d + " v=" + d), 5},
      {"Model A-2:", 6, std::regex("m1=" + d + " m2=" + d + " m3=" + d + " v=" + d + " v52=" + d), 5},
      {"Model A-3:", 6,
       std::regex("m1=" + d + " m2=" + d + " m3=" + d + " m52=" + d + " v=" + d + " v52=" + d), 5},
      {"Model A-4:", 6,
       std::regex("m1=" + d + " m2=" + d + " m3=" + d + " m52=" + d + " v=" + d + " v52=" + d), 5},
      {"Model C-1:", 12,
       std::regex("m1=" + d + "  m2=" + d + "  m3=" + d + "  m4=" + d + "  m5=" + d), 5},
  };
  const auto l = lines(r.results);
  const auto b = blocks(l);
  ASSERT_EQ(b.size(), 6u);
  const int order[] = {0, 1, 2, 3, -1, 4};
  for (int k = 0; k < 6; ++k) {
    if (order[k] < 0) continue;
    const Expected& e = expected[order[k]];
    const auto& x = b[k];
    EXPECT_EQ(x[0], e.header);
    ASSERT_TRUE(std::regex_match(x[1], kFit)) << x[1];
    EXPECT_NEAR(number_after(x[1], "AIC="), -2 * number_after(x[1], "max_logL=") + e.c, 2e-6)
        << e.header;
    EXPECT_TRUE(std::regex_match(x[2], e.params)) << x[2];
    std::size_t at = 3;
    if (k == 0) {
      EXPECT_EQ(x[at++],
                "Critical values of Smirnov test: 0.347(0.10) 0.461(0.05) 0.743(0.01) "
                "1.168(0.001)");
    }
    if (k == 5) {
      EXPECT_TRUE(std::regex_match(x[at++], std::regex(" v=" + d + "  v4=" + d + "  v5=" + d))) << x[3];
    }
    ASSERT_EQ(x.size(), at + 5) << e.header;
    const char* sizes[] = {"(n=20,", "(n=20,", "(n=20,", "(n=80,", "(n=80,"};
    for (int g = 0; g < 5; ++g) {
      EXPECT_TRUE(std::regex_match(x[at + g], kTest)) << x[at + g];
      EXPECT_NE(x[at + g].find(sizes[g]), std::string::npos) << e.header << " " << g;
    }
  }
  // Only A-1 writes the critical values; every header follows a blank line.
  EXPECT_EQ(r.results.find("Critical values"), r.results.rfind("Critical values"));
  for (const char* h : {"A-2", "A-3", "A-4", "C", "C-1"})
    EXPECT_NE(r.results.find(std::string(")\n\nModel ") + h + ":\n"), std::string::npos) << h;

  // C: the same-variance variant, then the separate one, five Test lines each.
  const auto& c = b[4];
  ASSERT_EQ(c.size(), 1u + 1 + 3 + 5 + 1 + 3 + 5);
  EXPECT_EQ(c[1], "P1,F1 and P2 have the same variance:");
  EXPECT_TRUE(std::regex_match(c[2], kFit));
  EXPECT_TRUE(std::regex_match(c[3], std::regex("m1=" + d + "   m2=" + d + "   m3=" + d + "   v=" + d)));
  EXPECT_TRUE(std::regex_match(c[4], std::regex("m4=" + d + "   m5=" + d + "   v4=" + d + "   v5=" + d)));
  EXPECT_EQ(c[10], "P1,F1 and P2 don't have the same variance:");
  EXPECT_TRUE(std::regex_match(c[12], std::regex("m1=" + d + "  m2=" + d + "  m3=" + d + "  m4=" + d + "  m5=" + d)));
  EXPECT_TRUE(std::regex_match(c[13], std::regex("v1=" + d + "  v2=" + d + "  v3=" + d + "  v4=" + d + "  v5=" + d)));
  for (int g : {5, 6, 7, 8, 9, 14, 15, 16, 17, 18}) EXPECT_TRUE(std::regex_match(c[g], kTest)) << c[g];
  const double same = number_after(c[2], "max_logL="), separate = number_after(c[11], "max_logL=");
  EXPECT_NEAR(number_after(c[2], "AIC="), -2 * same + 16, 2e-6);
  EXPECT_NEAR(number_after(c[11], "AIC="), -2 * separate + 20, 2e-6);
  // The console shows the separate-variance value as logL0, the same-variance
  // one as logL1; the separate variant is never the worse.
  const std::string head = last_line_before(r.console, "Model C: logL0=", "\nModel C-1:");
  EXPECT_NEAR(number_after(head, "logL0="), separate, 1e-6);
  EXPECT_NEAR(number_after(head, "logL1="), same, 1e-6);
  EXPECT_GE(separate, same);
}

TEST(Zelf3ac, ConsoleTraceAndConstraintsInTheFinalLines) {
  const ProgramRun r = run(PROGRAM, one_gene_files(30, 150, 3), f23_answers("10"));
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string& c = r.console;
  const std::regex a_line(R"(m1=-?\d+\.\d{6} m2=\S+ m3=\S+ m52=\S+ v52=\S+ v=\S+)");
  auto final_a = [&](const char* next) {
    const std::string line = last_line_before(c, "m1=", std::string("\nModel ") + next);
    EXPECT_TRUE(std::regex_match(line, a_line)) << line;
    struct {
      double m1, m2, m3, m52, v52, v;
    } p{number_after(line, "m1="),  number_after(line, "m2="),   number_after(line, "m3="),
        number_after(line, "m52="), number_after(line, "v52="), number_after(line, " v=")};
    return p;
  };
  const auto a1 = final_a("A-2:");
  EXPECT_NEAR(a1.m52, (a1.m1 + 2 * a1.m2 + a1.m3) / 4, 1e-5);
  const auto a2 = final_a("A-3:");
  EXPECT_NEAR(a2.m2, (a2.m1 + a2.m3) / 2, 1e-5);
  EXPECT_EQ(a2.m52, a2.m2);  // A-2's console shows m52 though its file line does not
  const auto a3 = final_a("A-4:");
  EXPECT_EQ(a3.m1, a3.m2);
  EXPECT_NEAR(a3.m52, (3 * a3.m1 + a3.m3) / 4, 1e-5);
  EXPECT_NEAR(a3.v52, (3 * (a3.m1 - a3.m3) * (a3.m1 - a3.m3) / 16 + a3.v) / 9, 1e-5);
  const auto a4 = final_a("C:");
  EXPECT_EQ(a4.m2, a4.m3);
  EXPECT_NEAR(a4.m52, (a4.m1 + 3 * a4.m3) / 4, 1e-5);
  // v52 = (Vs + v)/n with n = 10 - 1.
  const double vs1 = (a1.m1 - a1.m3) * (a1.m1 - a1.m3) / 8 +
                     (a1.m1 - 2 * a1.m2 + a1.m3) * (a1.m1 - 2 * a1.m2 + a1.m3) / 16;
  EXPECT_NEAR(a1.v52, (vs1 + a1.v) / 9, 1e-5);

  // C-1 through the stream: the relations hold in its last lines.
  const std::size_t c1_last = c.rfind("\nm1=") + 1;
  const std::string c1a = c.substr(c1_last, c.find('\n', c1_last) - c1_last);
  const std::string c1b = c.substr(c.rfind("\nm4=") + 1);
  EXPECT_TRUE(std::regex_match(c1a, std::regex(R"(m1=\S+  m2=\S+  m3=\S+  v=\S+)"))) << c1a;
  const double m1 = number_after(c1a, "m1="), m2 = number_after(c1a, "m2="),
               m3 = number_after(c1a, "m3="), m4 = number_after(c1b, "m4="),
               m5 = number_after(c1b, "m5=");
  EXPECT_NEAR(4 * m4, m1 + 2 * m2 + m3, 1e-4);
  EXPECT_NEAR(2 * m5, 3 * m4 - m2, 1e-4);

  // Every fit's trace: start text, then passes; the first parameter line of
  // A-1 shows the sample means and the start m52 on the F2 mean.
  const std::size_t a1_start = c.find("\nModel A-1: logL=");
  ASSERT_NE(a1_start, std::string::npos);
  const std::string first = c.substr(c.find('\n', a1_start + 1) + 1, 200);
  EXPECT_EQ(first.rfind("m1=", 0), 0u);
  const std::string p1_stats = last_line_before(c, "P1: Number", "\nF1: ");
  EXPECT_NEAR(number_after(first, "m1="), number_after(p1_stats, "ms="), 1e-5);
  for (const char* model : {"A-1", "A-2", "A-3", "A-4", "C-1"})
    EXPECT_NE(c.find(std::string("\nModel ") + model + ": logL="), std::string::npos) << model;
  EXPECT_NE(c.find("Number of iteration: 1\nlogL="), std::string::npos);
}

const char* const kSmallCase =
    "\n"
    "P1: n=6  m=24.066666  s=0.605555\n"
    "F1: n=6  m=21.049999  s=0.629166\n"
    "P2: n=6  m=16.066668  s=0.705555\n"
    "F2: n=12  m=20.600000  s=8.885001\n"
    "F3: n=12  m=20.350000  s=7.924166\n"
    "Model A-1:\n"
    "max_logL=-69.986555 AIC=147.973110\n"
    "m1=24.05 m2=21.05 m3=16.12 m52=20.57 v52= 2.16 v= 0.55\n"
    "Critical values of Smirnov test: 0.347(0.10) 0.461(0.05) 0.743(0.01) 1.168(0.001)\n"
    "\n"
    "Model A-2:\n"
    "max_logL=-76.167301 AIC=158.334602\n"
    "m1=24.24 m2=20.28 m3=16.33 v= 0.76 v52= 2.15\n"
    "\n"
    "Model A-3:\n"
    "max_logL=-89.764104 AIC=185.528209\n"
    "m1=22.70 m2=22.70 m3=16.15 m52=21.06 v= 2.15 v52= 2.55\n"
    "\n"
    "Model A-4:\n"
    "max_logL=-103.037973 AIC=212.075946\n"
    "m1=23.78 m2=18.35 m3=18.35 m52=19.71 v= 4.70 v52= 2.55\n"
    "\n"
    "Model C:\n"
    "P1,F1 and P2 have the same variance:\n"
    "max_logL=-81.213500 AIC=178.427000\n"
    "m1=24.07   m2=21.05   m3=16.07   v= 0.68\n"
    "m4=20.60   m5=20.35   v4= 8.89   v5= 7.92\n"
    "P1,F1 and P2 don't have the same variance:\n"
    "max_logL=-81.179891 AIC=182.359782\n"
    "m1=24.07  m2=21.05  m3=16.07  m4=20.60  m5=20.35\n"
    "v1= 0.61  v2= 0.63  v3= 0.71  v4= 8.89  v5= 7.92\n"
    "\n"
    "Model C-1:\n"
    "max_logL=-81.201101 AIC=174.402203\n"
    "m1=24.07  m2=21.05  m3=16.07  m4=20.56  m5=20.32\n"
    " v= 0.65  v4= 8.89  v5= 7.93\n";

// The whole zel.txt of a small case but its Test lines, as an independent
// implementation of the models (float32 by struct, in Python) wrote it;
// families of 5, so n = 4.
// Since the sample statistics are summed in two passes, the digits that
// moved with them are this program's own, its models unchanged since they
// matched the independent work.
TEST(Zelf3ac, SmallCaseMatchesAnIndependentImplementation) {
  const std::map<std::string, std::string> files = {
      {"p1.txt", "24.1 23.2 25.0 24.4 22.9 24.8\n"},
      {"f1.txt", "21.3 20.2 22.1 21.0 19.9 21.8\n"},
      {"p2.txt", "16.2 15.1 17.0 16.4 14.8 16.9\n"},
      {"f2.txt", "24.5 21.2 20.4 16.3 23.1 22.0 19.8 15.2 25.1 20.9 21.7 17.0\n"},
      {"f3.txt", "24.0 20.6 21.4 16.1 23.6 19.9 21.0 16.5 24.3 20.2 20.8 15.8\n"},
  };
  const ProgramRun r = run(PROGRAM, files, f23_answers("5"));
  ASSERT_EQ(r.status, 0) << r.console;
  std::string without_tests;
  for (const std::string& line : lines(r.results))
    if (line.rfind("U1=", 0) != 0) without_tests += line + "\n";
  EXPECT_EQ(without_tests, kSmallCase);
}

TEST(Zelf3ac, AFamilySizeOfTwoGivesHomozygousFamiliesTheVarianceV) {
  auto files = one_gene_files();
  const ProgramRun r = run(PROGRAM, files, f23_answers("2"));
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string line = last_line_before(r.console, "m1=", "\nModel A-2:");
  const double m1 = number_after(line, "m1="), m2 = number_after(line, "m2="),
               m3 = number_after(line, "m3="), v = number_after(line, " v=");
  const double vs = (m1 - m3) * (m1 - m3) / 8 + (m1 - 2 * m2 + m3) * (m1 - 2 * m2 + m3) / 16;
  EXPECT_NEAR(number_after(line, "v52="), vs + v, 1e-5);  // n = 1
}

TEST(Zelf3ac, FitsThatCannotGoOnAreAbandonedAndTheRunGoesOn) {
  // A far F3 value has no density under the narrow family classes of the A
  // models, but it has under C's one wide normal.
  auto files = one_gene_files();
  files["f3.txt"] += "900\n";
  const ProgramRun r = run(PROGRAM, files, f23_answers("10"));
  EXPECT_EQ(r.status, 0) << r.console;
  const auto b = blocks(lines(r.results));
  ASSERT_EQ(b.size(), 6u);
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(b[k].size(), 2u) << k;
    EXPECT_EQ(b[k][0], "Model A-" + std::to_string(k + 1) + ":");
    EXPECT_EQ(b[k][1], "Not fitted: the start log-likelihood is not finite.");
  }
  EXPECT_NE(r.console.find("\nModel A-3 abandoned: the start log-likelihood is not finite.\n"),
            std::string::npos);
  EXPECT_EQ(b[4].size(), 19u);
  EXPECT_EQ(b[5][1].rfind("max_logL=", 0), 0u);

  // P1 without spread: C's separate variant cannot be evaluated, the rest is.
  files = one_gene_files();
  files["p1.txt"] = "24 24 24 24\n";
  const ProgramRun p = run(PROGRAM, files, f23_answers("10"));
  EXPECT_EQ(p.status, 0) << p.console;
  const auto c = blocks(lines(p.results));
  ASSERT_EQ(c.size(), 6u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c[k][1].rfind("max_logL=", 0), 0u) << k;
  ASSERT_EQ(c[4].size(), 1u + 1 + 3 + 5 + 2);
  EXPECT_EQ(c[4][10], "P1,F1 and P2 don't have the same variance:");
  EXPECT_EQ(c[4][11], "Not fitted: the variance v1 is not positive.");
  EXPECT_NE(p.console.find("\nModel C (separate variances) abandoned: the variance v1 is not positive.\n"),
            std::string::npos);
  EXPECT_EQ(c[5][1].rfind("max_logL=", 0), 0u);
}

// Sample means already on C-1's relations (F2 = (2 + 2*5 + 8)/4 = 5,
// F3 = (3*5 - 5)/2 = 5): the means stay, v goes from divisor N - 1 to N,
// and the loop ends after two passes at the latest.
TEST(Zelf3ac, C1OnItsRelationsKeepsTheSampleMeans) {
  const std::map<std::string, std::string> files = {
      {"p1.txt", "1 2 3\n"}, {"f1.txt", "4 5 6\n"}, {"p2.txt", "7 8 9\n"},
      {"f2.txt", "3 5 7\n"}, {"f3.txt", "4 5 6\n"}};
  const ProgramRun r = run(PROGRAM, files, f23_answers("10"));
  ASSERT_EQ(r.status, 0) << r.console;
  const auto b = blocks(lines(r.results));
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[5][2], "m1= 2.00  m2= 5.00  m3= 8.00  m4= 5.00  m5= 5.00");
  EXPECT_EQ(b[5][3], " v= 0.67  v4= 2.67  v5= 0.67");
  const std::string trace = r.console.substr(r.console.find("\nModel C-1: logL="));
  EXPECT_NE(trace.find("m1=2  m2=5  m3=8  v=0.75\nm4=5  m5=5  v4=2.666667  v5=0.666667\n"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("Number of iteration: 3"), std::string::npos) << trace;
  EXPECT_NE(trace.find("m1=2  m2=5  m3=8  v=0.666667\n"), std::string::npos) << trace;
}

TEST(Zelf3ac, TwoRunsAppend) {
  const auto files = one_gene_files();
  const ProgramRun first = run(PROGRAM, files, f23_answers());
  const ProgramRun second = run_in(first.folder, PROGRAM, files, f23_answers());
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.results, first.results + first.results);
  // The second run's summary leaves a blank line after the last Test line.
  EXPECT_NE(second.results.find(")\n\nP1: n=20  m="), std::string::npos);
}

// In process: the component sets each A fit leaves behind, as its F3 Test
// line used them: {v/n, v52, v/n} with v52 = (Vs + v)/n.
TEST(Zelf3acInProcess, FinalF3SetsScaleByTheFamilySize) {
  using f23::G;
  const std::string path = ::testing::TempDir() + "zelf3ac_sets.txt";
  std::remove(path.c_str());
  set_results_path(path);
  ConsoleCapture console;
  auto put = [](const std::vector<double>& v, float* s, int& n, float& m, float& var) {
    n = static_cast<int>(v.size());
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(v[i]);
    Mean_variance(n, s, m, var);
  };
  for (int typed : {2, 10}) {
    G = {};
    G.n = typed - 1;
    put(normal_sample(20, 24, 1.5, 1), G.sp1, G.np1, G.mp1, G.vp1);
    put(normal_sample(20, 21, 1.5, 2), G.sf1, G.nf1, G.mf1, G.vf1);
    put(normal_sample(20, 16, 1.5, 3), G.sp2, G.np2, G.mp2, G.vp2);
    put(mixture_sample(80, {24, 21, 21, 16}, 1.5, 4), G.sf2, G.nf2, G.mf2, G.vf2);
    put(mixture_sample(80, {24, 20.5, 20.5, 16}, 0.6, 5), G.sf3, G.nf3, G.mf3, G.vf3);
    for (int model = 1; model <= 4; ++model) {
      void (*const fits[])(float) = {zelf3ac::EMa_1, zelf3ac::EMa_2, zelf3ac::EMa_3, zelf3ac::EMa_4};
      fits[model - 1](0.0001f);
      const float v = G.evf2[0];
      const double m1 = G.emf3[0], m52 = G.emf3[1], m3 = G.emf3[2];
      const double m2 = model <= 2 ? G.emf2[1] : model == 3 ? m1 : m3;
      const double vs = model <= 2 ? (m1 - m3) * (m1 - m3) / 8 + (m1 - 2 * m2 + m3) * (m1 - 2 * m2 + m3) / 16
                                   : 3 * ((m1 - m3) * (m1 - m3)) / 16;
      SCOPED_TRACE("A-" + std::to_string(model) + ", family of " + std::to_string(typed));
      EXPECT_EQ(G.evf2[1], v);
      EXPECT_EQ(G.evf2[2], v);  // even where F2 has two classes
      EXPECT_EQ(G.evf3[0], static_cast<float>(static_cast<double>(v) / G.n));
      EXPECT_EQ(G.evf3[2], G.evf3[0]);
      EXPECT_EQ(G.evf3[1], static_cast<float>((vs + v) / G.n));
      EXPECT_EQ(G.emf2[0], G.emf3[0]);
      EXPECT_EQ(G.emf2[model <= 2 ? 2 : 1], G.emf3[2]);
      if (model == 1) {
        EXPECT_NEAR(m52, (m1 + 2 * m2 + m3) / 4, 2e-5 * std::fabs(m52));
      }
      if (model == 2) {
        EXPECT_EQ(m52, m2);
      }
      if (model == 3) {
        EXPECT_NEAR(m52, (3 * m1 + m3) / 4, 2e-5 * std::fabs(m52));
      }
      if (model == 4) {
        EXPECT_NEAR(m52, (m1 + 3 * m3) / 4, 2e-5 * std::fabs(m52));
      }
      const float p2[2][3] = {{0.75f, 0.25f}, {0.25f, 0.75f}};
      if (model >= 3) {
        EXPECT_EQ(G.epf2[0], p2[model - 3][0]);
        EXPECT_EQ(G.epf2[1], p2[model - 3][1]);
      }
    }
  }
  set_results_path("zel.txt");
  const auto l = lines(read_file(path));
  EXPECT_EQ(l.size(), 2u * (4 * 9 + 1));  // blank, header, fit, params, 5 Tests; A-1's critical line
}

}  // namespace
}  // namespace zel::testing
