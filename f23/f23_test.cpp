// Data entry and the driver of the F2:3 design through a real main without
// models: the family size asked after the F3 file name, the echo numbered
// from 0, the labels, the summary block of ZELF3AC and the capacities.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace zel::testing {
namespace {

// Small files with plain statistics: means 2, 5, 8, 4, 6.
std::map<std::string, std::string> plain_files() {
  // Three values a file is the fewest the driver accepts. Variances divide by the count, not the
  // count minus one: 2 4 6 gives 8/3 = 2.666667, and each of the other files 2/3 = 0.666667.
  return {{"p1.txt", "1 2 3\n"}, {"f1.txt", "4 5 6\n"},   {"p2.txt", "7 8 9\n"},
          {"f2.txt", "2\n4\n6\n"}, {"f3.txt", "5 6 7\n"}};
}

// The prompt has no line end and typed answers are not part of the captured console, so whatever
// is printed next must follow it directly in the expected strings.
const char* const kPrompt = "Number of individual in a family:";
const char* const kRejected =
    "The number of individuals in a family must be a whole number of at least 2.\n";

TEST(F23Design, DialogueAsksTheFamilySizeAfterTheF3NameAndEchoesFromZero) {
  const ProgramRun r = run(PROBE_SUMMARY, plain_files(), f23_answers("10"));
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string& c = r.console;
  // rfind from position 0 can match only at the very start, so nothing may be printed ahead of the
  // first prompt.
  EXPECT_EQ(c.rfind("Data file name(P1):i=0  sample of P1=1\ni=1  sample of P1=2\n", 0), 0u) << c;
  std::size_t at = 0;
  for (const char* g : {"F1", "P2", "F2"}) {
    // Each search starts at the previous hit, so the prompts must come in this order and not
    // merely be present.
    const std::size_t next =
        c.find(std::string("\nData file name(") + g + "):i=0  sample of " + g + "=", at);
    ASSERT_NE(next, std::string::npos) << g;
    at = next;
  }
  // The F3 name, then the family size, then the echo of the F3 values.
  EXPECT_NE(c.find(std::string("i=2  sample of F2=6\nData file name(F3):") + kPrompt +
                   "i=0  sample of F3=5\ni=1  sample of F3=6\ni=2  sample of F3=7\n"),
            std::string::npos)
      << c;
  // Labels: P1 after a blank line, F3 last; 10 typed gives n = 9.
  EXPECT_NE(c.find("=7\n\nP1: Number of samples=3  ms=2  ss=0.666667\nF1: "), std::string::npos) << c;
  // The probe prints its n= line in place of the models, so finding it right after F3 also shows
  // that the statistics come before them.
  EXPECT_NE(c.find("\nF2: Number of samples=3  ms=4  ss=2.666667\n"
                   "F3: Number of samples=3  ms=6  ss=0.666667\nn=9\n"),
            std::string::npos)
      << c;
}

TEST(F23Design, FamilySizeIsAskedAgainUntilItIsAWholeNumberOfAtLeastTwo) {
  // Seven answers fail before the 2: a word, a fraction, three values below 2, a number too large
  // for a 32-bit int, and digits with a letter behind. Had 2.5 or 2x been read as 2, the loop
  // would have ended early.
  const ProgramRun r =
      run(PROBE_PLAIN, plain_files(),
          "p1.txt f1.txt p2.txt f2.txt f3.txt ten 2.5 1 0 -3 99999999999 2x 2\n");
  ASSERT_EQ(r.status, 0) << r.console;
  std::string expected = std::string("Data file name(F3):") + kPrompt;
  // One rejection and one new prompt for each of the seven bad answers, joined without gaps so
  // that an extra or missing round fails the search.
  for (int k = 0; k < 7; ++k) expected += std::string(kRejected) + kPrompt;
  expected += "i=0  sample of F3=5\n";
  EXPECT_NE(r.console.find(expected), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("\nn=1\n"), std::string::npos) << r.console;
  EXPECT_EQ(r.results, "");
}

TEST(F23Design, EndOfInputAtTheFamilySizeStopsTheRun) {
  // Input ends either in place of the first answer or after a rejected one. The asking loop goes
  // round again on every failed read, so the end of input must stop the run from within the read.
  for (const char* input : {"p1.txt f1.txt p2.txt f2.txt f3.txt\n",
                            "p1.txt f1.txt p2.txt f2.txt f3.txt one\n"}) {
    const ProgramRun r = run(PROBE_SUMMARY, plain_files(), input);
    EXPECT_EQ(r.status, 1) << input;
    const std::string tail = std::string(kPrompt) + "End of input: the run stops.\n";
    // The subtraction below is unsigned and would wrap if the console were shorter than the tail.
    ASSERT_GE(r.console.size(), tail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail) << r.console;
    EXPECT_EQ(r.console.find("sample of F3="), std::string::npos);
    EXPECT_EQ(r.results, "");
  }
}

TEST(F23Design, SummaryBlockLinesEachBeginWithALineEnd) {
  const ProgramRun r = run(PROBE_SUMMARY, plain_files(), f23_answers("4"));
  ASSERT_EQ(r.status, 0) << r.console;
  // Comparing the whole text also pins that no line end follows the F3 line.
  EXPECT_EQ(r.results,
            "\nP1: n=3  m=2.000000  s=0.666667"
            "\nF1: n=3  m=5.000000  s=0.666667"
            "\nP2: n=3  m=8.000000  s=0.666667"
            "\nF2: n=3  m=4.000000  s=2.666667"
            "\nF3: n=3  m=6.000000  s=0.666667");
  // Without the summary the console still has the blank line before P1, because it belongs to the
  // label of the statistics.
  const ProgramRun plain = run(PROBE_PLAIN, plain_files(), f23_answers("4"));
  ASSERT_EQ(plain.status, 0) << plain.console;
  EXPECT_EQ(plain.results, "");
  EXPECT_NE(plain.console.find("=7\n\nP1: Number of samples=3"), std::string::npos);
}

TEST(F23Design, CapacitiesAreHundredForParentsAndFiveHundredForTheFamilies) {
  auto files = plain_files();
  std::string many;
  // Every value takes two characters, a digit and a line end, which is why 150 * 2 characters
  // below make exactly 150 values.
  for (int i = 0; i < 600; ++i) many += std::to_string(i % 7) + "\n";
  files["f1.txt"] = many.substr(0, 150 * 2);  // 150 one-digit values
  files["f2.txt"] = many;
  files["f3.txt"] = many;
  const ProgramRun r = run(PROBE_SUMMARY, files, f23_answers());
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string& c = r.console;
  // The echo counts from 0, so index 99 is the hundredth and last value kept.
  EXPECT_NE(c.find("i=99  sample of F1="), std::string::npos);
  EXPECT_EQ(c.find("i=100  sample of F1="), std::string::npos);
  EXPECT_NE(c.find("Only the first 100 values of f1.txt are used; 50 values were ignored.\n"),
            std::string::npos);
  for (const char* g : {"F2", "F3"}) {
    EXPECT_NE(c.find(std::string("i=499  sample of ") + g + "="), std::string::npos) << g;
    EXPECT_EQ(c.find(std::string("i=500  sample of ") + g + "="), std::string::npos) << g;
  }
  EXPECT_NE(c.find("Only the first 500 values of f3.txt are used; 100 values were ignored.\n"),
            std::string::npos);
  // The summary shows the number of values kept, 500 of 600 and 100 of 150, not the number in the
  // file.
  EXPECT_NE(r.results.find("\nF3: n=500  m="), std::string::npos);
  EXPECT_NE(r.results.find("\nF1: n=100  m="), std::string::npos);
}

TEST(F23Design, BadF3StopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    // Null means that the file is missing; otherwise this is its content.
    const char* f3;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "Cannot open input file.\n"},
      {"2 4\n", "The F3 sample has 2 values; at least 3 are needed.\n"},
      {"2 4,5 6\n", "File f3.txt, value 2: \"4,5\" is not a decimal number.\n"},
  };
  for (const Case& k : cases) {
    // A fresh set for each case, so erasing or replacing f3.txt does not carry over to the next.
    auto files = plain_files();
    if (k.f3 == nullptr)
      files.erase("f3.txt");
    else
      files["f3.txt"] = k.f3;
    const ProgramRun r = run(PROBE_SUMMARY, files, f23_answers());
    EXPECT_EQ(r.status, 1) << k.message;
    EXPECT_NE(r.console.find(k.message), std::string::npos) << r.console;
    // The family size comes first, even for a file that will not open.
    if (k.f3 == nullptr) {
      EXPECT_NE(r.console.find(std::string("Data file name(F3):") + kPrompt + k.message),
                std::string::npos)
          << r.console;
    }
    // The first four samples are good, yet no line of theirs appears: the summary is written only
    // after all five have been read and checked.
    EXPECT_EQ(r.results, "") << k.message;
  }
}

}  // namespace
}  // namespace zel::testing
