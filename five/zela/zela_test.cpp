// ZELA through its real main: piped answers, a scratch working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "console.h"
#include "density.h"
#include "design.h"
#include "models.h"
#include "results.h"
#include "run_program.h"
#include "skeleton.h"

namespace zel::testing {
namespace {


// P1, F1 and P2 centre on 24, 21 and 16, and each backcross mixes its two neighbours. The
// midparent is 20, not 21, so the constraint of A-2 really has to move the means.
std::map<std::string, std::string> one_gene_files(int parents = 12, int backcross = 40) {
  return five_generation_files({24, 21, 16, {24, 21}, {21, 16}, 1.5, parents, backcross, 1});
}

// Reads the number behind the first occurrence of key; strtod skips the padding of %5.2f and stops
// at the next blank. A missing key throws, so it cannot pass as a value of 0.
double number_after(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) throw std::runtime_error(key + " not in " + line);
  return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// The block of one model: its lines from the header to the last Test line.
struct Block {
  std::vector<std::string> lines;
};
// Lines before the first header, such as the summary, are dropped, and so are blank lines. The
// indices are therefore fixed: 0 header, 1 fit, 2 parameters, then the rest.
std::vector<Block> blocks(const std::vector<std::string>& l) {
  std::vector<Block> out;
  for (const std::string& line : l) {
    if (line.rfind("Model ", 0) == 0) out.emplace_back();
    if (!out.empty() && !line.empty()) out.back().lines.push_back(line);
  }
  return out;
}

TEST(Zela, ResultsFileLinesInOrderWithTheirFormats) {
  const ProgramRun r = run(PROGRAM, one_gene_files(), kFiveAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const auto l = lines(r.results);
  // Summary, then per model: header, fit, parameters (+ the critical values
  // in A-1), five Test lines, and a blank line before every header but the
  // first, whose line end closes the last summary line.
  ASSERT_EQ(l.size(), 5u + 4 * 9 + 1 - 1) << r.results;
  const std::regex summary(R"(P1: n=12  m=-?\d+\.\d{6}  s=\d+\.\d{6})");
  EXPECT_TRUE(std::regex_match(l[0], summary)) << l[0];
  EXPECT_EQ(l[3].substr(0, 9), "B1: n=40 ");
  const std::regex fit(R"(max_logL=-?\d+\.\d{6}  AIC=-?\d+\.\d{6})");
  // The format %5.2f pads to five characters, so 24.00 and a padded 2.25 both match, while a wider
  // number fails.
  const std::regex params(R"(m1=[ \d.-]{5} m2=[ \d.-]{5} m3=[ \d.-]{5} v=[ \d.]{5})");
  const std::regex test(
      R"(U1=[ \d.]{5}\(\d\.\d\d\) U2=[ \d.]{5}\(\d\.\d\d\) U3=[ \d.]{5}\(\d\.\d\d\); )"
      R"(W=\d\.\d\d; D=\d\.\d\d\(n=(12|40),CD\(0\.05\)=\d\.\d\d\))");
  const char* labels[] = {"A-1", "A-2", "A-3", "A-4"};
  const int constants[] = {8, 6, 6, 6};
  const auto b = blocks(l);
  ASSERT_EQ(b.size(), 4u);
  // The five summary lines take indices 0 to 4, so the first model header is at 5.
  std::size_t at = 5;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      EXPECT_EQ(l[at++], "") << "a blank line before " << labels[k];
    }
    EXPECT_EQ(l[at++], std::string("Model ") + labels[k] + ":");
    EXPECT_TRUE(std::regex_match(l[at], fit)) << l[at];
    const double L = number_after(l[at], "max_logL=");
    const double aic = number_after(l[at], "AIC=");
    // Both numbers are rounded to six decimals: the error of L, up to 5e-7, counts twice and that
    // of AIC once, 1.5e-6 together, just inside the tolerance.
    EXPECT_NEAR(aic, -2 * L + constants[k], 2e-6) << labels[k];
    ++at;
    EXPECT_TRUE(std::regex_match(l[at++], params)) << l[at - 1];
    if (k == 0) {
      EXPECT_EQ(l[at++],
                "Critical values of Smirnov test: 0.347(0.10) 0.461(0.05) 0.743(0.01) "
                "1.168(0.001)");
    }
    for (int g = 0; g < 5; ++g, ++at) EXPECT_TRUE(std::regex_match(l[at], test)) << l[at];
  }
  // The Test lines of each model: P1, F1, P2 (12 values), B1, B2 (40).
  EXPECT_NE(b[1].lines[4].find("(n=12,CD(0.05)=0.43)"), std::string::npos);
  // Test lines begin at index 3 in A-2, which has no line of critical values, so 4 is F1 and 6 is
  // B1.
  EXPECT_NE(b[1].lines[6].find("(n=40,CD(0.05)=0.22)"), std::string::npos);
}

TEST(Zela, ConstraintsHoldInTheBlocks) {
  const ProgramRun r = run(PROGRAM, one_gene_files(30, 120), kFiveAnswers);
  ASSERT_EQ(r.status, 0);
  const auto b = blocks(lines(r.results));
  ASSERT_EQ(b.size(), 4u);
  auto mean = [&](int k, const char* key) { return number_after(b[k].lines[2], key); };
  // The means are printed with two decimals. Rounding can shift m2 by 0.005 and the average of the
  // other two by 0.005, so the check allows slightly more than 0.01.
  EXPECT_NEAR(mean(1, "m2="), (mean(1, "m1=") + mean(1, "m3=")) / 2, 0.0101);  // A-2
  // Exact equality is right here: the model assigns one float to both means, so both print the
  // same text.
  EXPECT_EQ(mean(2, "m1="), mean(2, "m2="));                                   // A-3
  EXPECT_EQ(mean(3, "m2="), mean(3, "m3="));                                   // A-4
}

TEST(Zela, ConsoleDialogueEchoAndTrace) {
  const ProgramRun r = run(PROGRAM, one_gene_files(), kFiveAnswers);
  ASSERT_EQ(r.status, 0);
  const std::string& c = r.console;
  // Prompts without line ends, each followed by the echo of its file.
  EXPECT_EQ(c.rfind("Data file name(P1):i=1  sample of P1=", 0), 0u) << c.substr(0, 80);
  for (const char* g : {"F1", "P2", "B1", "B2"})
    EXPECT_NE(c.find(std::string("\nData file name(") + g + "):i=1  sample of " + g + "="),
              std::string::npos)
        << g;
  EXPECT_NE(c.find("\ni=12  sample of P1="), std::string::npos);
  EXPECT_NE(c.find("\ni=40  sample of B2="), std::string::npos);
  // Statistics lines after the labels; ZELA's first label has no blank line.
  EXPECT_NE(c.find("\nP1: Number of samples=12  ms="), std::string::npos);
  EXPECT_NE(c.find("\nB2: Number of samples=40  ms="), std::string::npos);
  EXPECT_EQ(c.find("\n\nP1: "), std::string::npos);

  // A-1's trace: start text, then passes of parameter line, pass number,
  // log-likelihood and change; the first parameter line shows the start.
  const auto l = lines(c);
  // The scan stops at the end of the output if the line is missing, and the assertion below then
  // fails before l[at] is read.
  std::size_t at = 0;
  while (at < l.size() && l[at].rfind("Model A-1: logL=", 0) != 0) ++at;
  ASSERT_LT(at, l.size());
  EXPECT_EQ(l[at - 1], "");
  // 29 is the length of the search text, so p1_mean begins at the printed mean. A-1 starts m1 at
  // the P1 mean, so the first parameter line must show the same digits.
  const std::string p1_mean = c.substr(c.find("P1: Number of samples=12  ms=") + 29);
  EXPECT_EQ(l[at + 1].substr(0, 3 + p1_mean.find(' ')), "m1=" + p1_mean.substr(0, p1_mean.find(' ')));
  const std::regex param_line(R"(m1=\S+  m2=\S+  m3=\S+  v=\S+)");
  const std::regex iteration(R"(Number of iteration: (\d+))");
  const std::regex logl(R"(logL=(\S+) error=(\S+))");
  double previous = number_after(l[at], "logL=");
  int passes = 0;
  // A pass takes three lines: parameters, pass number, log-likelihood. The loop ends at the final
  // parameter line, which has no pass number below it, and leaves at pointing there.
  for (++at; at + 2 < l.size() && std::regex_match(l[at + 1], iteration); at += 3) {
    ++passes;
    EXPECT_TRUE(std::regex_match(l[at], param_line)) << l[at];
    EXPECT_EQ(l[at + 1], "Number of iteration: " + std::to_string(passes));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[at + 2], m, logl)) << l[at + 2];
    const double L = std::stod(m[1]);
    // An EM pass cannot lower the likelihood in exact arithmetic; the small slack covers rounding.
    // A fall would point to an E-step and M-step that do not belong together.
    EXPECT_GE(L, previous - 1e-9) << "the log-likelihood fell in pass " << passes;
    EXPECT_NEAR(std::stod(m[2]), L - previous, 1e-5);
    previous = L;
  }
  EXPECT_GT(passes, 1);
  EXPECT_TRUE(std::regex_match(l[at], param_line)) << "final parameter line: " << l[at];
  EXPECT_EQ(l[at + 1], "");
  EXPECT_EQ(l[at + 2].rfind("Model A-2: logL=", 0), 0u);
}

TEST(Zela, TwoRunsAppend) {
  const auto files = one_gene_files();
  const ProgramRun first = run(PROGRAM, files, kFiveAnswers);
  // Running in the folder of the first run lets the second find its zel.txt. Equal input gives
  // equal output, so the file must hold the same text twice.
  const ProgramRun second = run_in(first.folder, PROGRAM, files, kFiveAnswers);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.results, first.results + first.results);
  // The second run's summary starts on the line after the last Test line.
  EXPECT_EQ(first.results.back(), '\n');
}

TEST(Zela, RunsThatStopOnBadInput) {
  auto files = one_gene_files();
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string input;
    std::string message;
  };
  // Works on a copy, so each case changes one file and the shared set stays intact for the cases
  // and runs that follow.
  auto with = [&](const std::string& name, const std::string& text) {
    auto f = files;
    f[name] = text;
    return f;
  };
  // Each case stops the run at a different point of data entry. Value numbers in the messages
  // count from 1, so "16,5" behind 15.5 is value 2. Control bytes appear as escapes in the
  // message, not raw.
  const Case cases[] = {
      {"missing F1", files, "p1.txt nothere.txt p2.txt b1.txt b2.txt\n", "Cannot open input file.\n"},
      {"bad token", with("p2.txt", "15.5 16,5 17\n"), kFiveAnswers,
       "File p2.txt, value 2: \"16,5\" is not a decimal number.\n"},
      {"two values", with("b1.txt", "20 21\n"), kFiveAnswers,
       "The B1 sample has 2 values; at least 3 are needed.\n"},
      {"empty", with("f1.txt", ""), kFiveAnswers, "The F1 sample has 0 values; at least 3 are needed.\n"},
      {"end of input", files, "p1.txt f1.txt\n", "End of input: the run stops.\n"},
      {"a device as a sample file", files, "p1.txt /dev/zero\n",
       "File /dev/zero, value 1: \"" + [] {
         // The message quotes 40 bytes of the endless token, each zero byte as the four characters
         // \x00, and then cuts it off with dots.
         std::string t;
         for (int i = 0; i < 40; ++i) t += "\\x00";
         return t;
       }() + "...\" is too long to be a number.\n"},
      {"binary bytes", with("p2.txt", "1 2 \x1b]0;x\x07\n"), kFiveAnswers,
       "File p2.txt, value 3: \"\\x1B]0;x\\x07\" is not a decimal number.\n"},
      {"a file name beyond the system's limit", files,
       "p1.txt " + std::string(5000, 'f') + " p2.txt b1.txt b2.txt\n",
       "The file name for F1 is longer than 4095 characters.\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run(PROGRAM, c.files, c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.results, "") << c.what << ": nothing appended";
    // Without this guard a short console would make the unsigned subtraction below wrap, and
    // substr would throw.
    ASSERT_GE(r.console.size(), c.message.size()) << c.what;
    // The message must be the very end of the output, so nothing may be printed after the run has
    // stopped.
    EXPECT_EQ(r.console.substr(r.console.size() - c.message.size()), c.message) << c.what;
    // No statistics may appear, since the run has to stop before any generation is evaluated.
    EXPECT_EQ(r.console.find("Number of samples"), std::string::npos) << c.what;
  }
  // A missing F1 ends data entry at once: no further prompt, and no empty
  // zel.txt left behind.
  const ProgramRun r = run(PROGRAM, files, "p1.txt nothere.txt p2.txt b1.txt b2.txt\n");
  EXPECT_EQ(r.console.find("Data file name(P2):"), std::string::npos);
  EXPECT_NE(r.console.find("sample of P1="), std::string::npos);
  // test -e succeeds if the file exists, so a nonzero status means that the stopped run created
  // none.
  EXPECT_NE(std::system(("test -e '" + r.folder + "/zel.txt'").c_str()), 0);

  // /dev/zero as the keyboard: one word without end.
  const std::string out = ::testing::TempDir() + "zela_dev_zero.txt";
  // timeout exits with 124 when it has to end the program, so demanding status 1 tells a proper
  // stop from a hang.
  EXPECT_EQ(std::system(("cd '" + r.folder + "' && timeout 20 " + PROGRAM + " < /dev/zero > '" +
                         out + "'; test $? -eq 1")
                            .c_str()),
            0);
  EXPECT_NE(read_file(out).find("Data file name(P1):The input holds a word of more than 1048576 characters: the run stops.\n"),
            std::string::npos);

  // A byte-order mark before the first value reads as any file.
  const ProgramRun bom = run(PROGRAM, with("p1.txt", "\xEF\xBB\xBF" + files.at("p1.txt")), kFiveAnswers);
  EXPECT_EQ(bom.status, 0);
  // Equal results show that the mark was skipped and the first value kept; a lost value would
  // change n and the mean.
  EXPECT_EQ(bom.results, run(PROGRAM, files, kFiveAnswers).results);

  // A run that stops keeps an earlier run's results as they were.
  const ProgramRun good = run(PROGRAM, files, kFiveAnswers);
  // The same folder is used with input that ends after P1, so the run stops when a results file
  // already exists.
  const ProgramRun bad = run_in(good.folder, PROGRAM, files, "p1.txt\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.results, good.results);
}

TEST(Zela, UnwritableResultsFileStopsBeforeDataEntry) {
  const std::string folder = scratch_folder("unwritable");
  // A directory of that name makes opening the file for writing fail whatever the user's
  // permissions, even for root.
  ASSERT_EQ(std::system(("mkdir '" + folder + "/zel.txt'").c_str()), 0);
  const ProgramRun r = run_in(folder, PROGRAM, one_gene_files(), kFiveAnswers);
  EXPECT_EQ(r.status, 1);
  // The comparison covers the whole console text, so a prompt printed before the check would fail
  // it.
  EXPECT_EQ(r.console, "Cannot write to the results file zel.txt.\n");
}

TEST(Zela, ValuesBeyondTheCapacityAreReported) {
  auto files = one_gene_files();
  // The 150 values exceed the parent capacity of 100: the echo must end at i=100, the note must
  // count 50 ignored values, and the summary must use n=100.
  files["p1.txt"] = sample(normal_sample(150, 24, 1.5, 9));
  const ProgramRun r = run(PROGRAM, files, kFiveAnswers);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.console.find("\ni=100  sample of P1="), std::string::npos);
  EXPECT_EQ(r.console.find("i=101  sample of P1="), std::string::npos);
  EXPECT_NE(r.console.find("Only the first 100 values of p1.txt are used; 50 values were ignored.\n"),
            std::string::npos);
  EXPECT_EQ(lines(r.results)[0].substr(0, 11), "P1: n=100  ");
}

TEST(Zela, FitsThatCannotGoOnAreAbandonedAndTheRunGoesOn) {
  // Parents without spread: the pooled start variance is 0, so no model
  // can start; every one says so and the run still ends normally.
  auto files = one_gene_files();
  // Three equal values meet the minimum sample size, so data entry accepts them and the failure
  // comes only in the models.
  files["p1.txt"] = "24 24 24\n";
  files["f1.txt"] = "21 21 21\n";
  files["p2.txt"] = "16 16 16\n";
  const ProgramRun r = run(PROGRAM, files, kFiveAnswers);
  EXPECT_EQ(r.status, 0);
  const auto l = lines(r.results);
  // Each model leaves a header and a note, with a blank line before every header but the first: 5
  // + 12 - 1 = 16. Headers fall on 5, 8, 11 and 14.
  ASSERT_EQ(l.size(), 5u + 4 * 3 - 1);
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      EXPECT_EQ(l[4 + 3 * k], "");
    }
    EXPECT_EQ(l[5 + 3 * k], "Model A-" + std::to_string(k + 1) + ":");
    EXPECT_EQ(l[6 + 3 * k], "Not fitted: the variance v is not positive.");
  }
  EXPECT_NE(r.console.find("\nModel A-4 abandoned: the variance v is not positive.\n"),
            std::string::npos);
}

TEST(Zela, AValueNoClassCanExplainAbandonsTheFit) {
  auto files = one_gene_files();
  // The far value is added as a 41st. In A-1 to A-3 B2 is a mixture, and both class densities
  // underflow to zero at that distance, so the logarithm is not finite.
  files["b2.txt"] = sample(mixture_sample(40, {21, 16}, 1.5, 5)) + "900000\n";
  const ProgramRun r = run(PROGRAM, files, kFiveAnswers);
  EXPECT_EQ(r.status, 0);
  // A-4 models B2 as one normal, which gives the far value a density.
  const auto b = blocks(lines(r.results));
  ASSERT_EQ(b.size(), 4u);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(b[k].lines.at(1), "Not fitted: the start log-likelihood is not finite.");
  // Reaching a fit line here also shows that three abandoned models do not keep the fourth from
  // running.
  EXPECT_EQ(b[3].lines.at(1).rfind("max_logL=", 0), 0u);
}

// In process: the pass cap ends a fit, which says so and still writes its
// block and Test lines.
TEST(ZelaInProcess, PassCapEndsTheFitWithANote) {
  using five::G;
  const std::string path = ::testing::TempDir() + "zela_cap.txt";
  std::remove(path.c_str());
  // The results path, G and the pass cap are global to the process. The test sets them itself and
  // puts the path and the cap back afterwards, or later tests here would inherit them.
  set_results_path(path);
  ConsoleCapture console;
  G = {};
  // Clearing G also zeroes the capacity that test_mixture passes on as the work buffer size, so it
  // must be set again before the fit.
  G.backcross_capacity = five::kBackcrossCapacity;
  // Stands in for data entry: copies the values and sets the count, mean and variance together. It
  // checks no capacity; 12 and 40 values fit the arrays of 100 and 500.
  auto put = [](const std::vector<double>& v, float* s, int& n, float& m, float& var) {
    n = static_cast<int>(v.size());
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(v[i]);
    Mean_variance(n, s, m, var);
  };
  put(normal_sample(12, 24, 1.5, 1), G.sp1, G.np1, G.mp1, G.vp1);
  put(normal_sample(12, 21, 1.5, 2), G.sf1, G.nf1, G.mf1, G.vf1);
  put(normal_sample(12, 16, 1.5, 3), G.sp2, G.np2, G.mp2, G.vp2);
  put(mixture_sample(40, {24, 21}, 1.5, 4), G.sb1, G.nb1, G.mb1, G.vb1);
  put(mixture_sample(40, {21, 16}, 1.5, 5), G.sb2, G.nb2, G.mb2, G.vb2);
  // Two passes are too few to reach the threshold from this start, so the cap and not convergence
  // must end the fit.
  em::pass_cap = 2;
  zela::EMa_1(0.0001f);
  em::pass_cap = 100000;
  set_results_path("zel.txt");
  const std::string text = console.text();
  const std::string note = "Stopped at the cap of 2 passes without meeting the threshold.\n";
  EXPECT_NE(text.find("Number of iteration: 2\n"), std::string::npos);
  EXPECT_EQ(text.find("Number of iteration: 3"), std::string::npos);
  EXPECT_NE(text.find(note), std::string::npos);

  const auto l = lines(read_file(path));
  // The new file opens with the line end of the header, which counts as one blank line. Then come
  // header, fit, parameters and critical values, the note at index 5, and five Test lines.
  ASSERT_EQ(l.size(), 1u + 4 + 1 + 5);
  EXPECT_EQ(l[5] + "\n", note);
  EXPECT_EQ(l[6].rfind("U1=", 0), 0u);
}

}  // namespace
}  // namespace zel::testing
