// Data entry and the driver of the six-generation design through a real
// main without models: the F2 asked last, the echo numbered from 0, the
// labels, the summary block of ZELF2AC and the capacities.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace zel::testing {
namespace {

// Small files with plain statistics: means 2, 5, 8, 3, 6, 4.
std::map<std::string, std::string> plain_files() {
  // The variances divide by n: 1 2 3 gives 2/3, 1 to 5 gives 10/5 = 2, and 4 6 8 gives 8/3. The F2
  // file has one value per line, the others a single line, so both layouts are read.
  return {{"p1.txt", "1 2 3\n"},         {"f1.txt", "4 5 6\n"},   {"p2.txt", "7 8 9\n"},
          {"b1.txt", "1 2 3 4 5\n"},     {"b2.txt", "4 6 8\n"},   {"f2.txt", "2\n4\n6\n"}};
}

TEST(SixDesign, DialogueAsksF2LastAndEchoesFromZero) {
  const ProgramRun r = run(PROBE_SUMMARY, plain_files(), kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string& c = r.console;
  // rfind from position 0 tests a prefix: nothing may be printed before the first prompt.
  EXPECT_EQ(c.rfind("Data file name(P1):i=0  sample of P1=1\ni=1  sample of P1=2\n", 0), 0u) << c;
  std::size_t at = 0;
  // Each search starts at the previous match, so the prompts must appear in this order and not
  // merely be present.
  for (const char* g : {"F1", "P2", "B1", "B2", "F2"}) {
    const std::size_t next =
        c.find(std::string("\nData file name(") + g + "):i=0  sample of " + g + "=", at);
    ASSERT_NE(next, std::string::npos) << g;
    at = next;
  }
  EXPECT_NE(c.find("i=2  sample of F2=6\n"), std::string::npos);
  // Three values are numbered 0 to 2, so an i=3 would mean one echo too many.
  EXPECT_EQ(c.find("i=3  sample of F2="), std::string::npos);
  // The statistics lines, P1 without a blank line before it, F2 last.
  EXPECT_NE(c.find("=6\nP1: Number of samples=3  ms=2  ss=0.666667\nF1: "), std::string::npos) << c;
  EXPECT_NE(c.find("\nB2: Number of samples=3  ms=6  ss=2.666667\n"
                   "F2: Number of samples=3  ms=4  ss=2.666667\n"),
            std::string::npos)
      << c;
}

TEST(SixDesign, SummaryBlockLinesEachBeginWithALineEnd) {
  const ProgramRun r = run(PROBE_SUMMARY, plain_files(), kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  // The whole file is compared, so a line end after the last line would fail too.
  EXPECT_EQ(r.results,
            "\nP1: n=3  m=2.000000  s=0.666667"
            "\nF1: n=3  m=5.000000  s=0.666667"
            "\nP2: n=3  m=8.000000  s=0.666667"
            "\nB1: n=5  m=3.000000  s=2.000000"
            "\nB2: n=3  m=6.000000  s=2.666667"
            "\nF2: n=3  m=4.000000  s=2.666667");
}

TEST(SixDesign, WithoutSummaryTheFirstLabelBeginsWithALineEnd) {
  const ProgramRun r = run(PROBE_PLAIN, plain_files(), kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  // The 6 is the last F2 value echoed; the blank line after it comes from the line end that opens
  // the label.
  EXPECT_NE(r.console.find("=6\n\nP1: Number of samples=3"), std::string::npos) << r.console;
  EXPECT_EQ(r.results, "");
}

TEST(SixDesign, CapacitiesAreHundredForParentsAndFiveHundredForTheOthers) {
  auto files = plain_files();
  std::string many;
  // Each value is one digit and a line end, two characters, which lets the next lines cut the text
  // by value count.
  for (int i = 0; i < 600; ++i) many += std::to_string(i % 7) + "\n";
  files["p1.txt"] = many.substr(0, 150 * 2);  // 150 one-digit values
  files["f2.txt"] = many;
  files["b1.txt"] = many;
  const ProgramRun r = run(PROBE_SUMMARY, files, kSixAnswers);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string& c = r.console;
  // With capacity 100 the last index echoed is 99, and 150 - 100 = 50 values are reported as
  // ignored; for the F2 it is 499 and 600 - 500 = 100.
  EXPECT_NE(c.find("i=99  sample of P1="), std::string::npos);
  EXPECT_EQ(c.find("i=100  sample of P1="), std::string::npos);
  EXPECT_NE(c.find("Only the first 100 values of p1.txt are used; 50 values were ignored.\n"),
            std::string::npos);
  EXPECT_NE(c.find("i=499  sample of F2="), std::string::npos);
  EXPECT_EQ(c.find("i=500  sample of F2="), std::string::npos);
  EXPECT_NE(c.find("Only the first 500 values of f2.txt are used; 100 values were ignored.\n"),
            std::string::npos);
  EXPECT_NE(c.find("Only the first 500 values of b1.txt are used;"), std::string::npos);
  // The summary must show the capped counts, not the number of values in the files.
  EXPECT_NE(r.results.find("\nF2: n=500  m="), std::string::npos);
  EXPECT_NE(r.results.find("\nP1: n=100  m="), std::string::npos);
}

// The F2 is asked last, so the other five samples have been read by the time the run stops. The
// cases are a missing file, too few values and a malformed number.
TEST(SixDesign, BadF2StopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    const char* f2;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "Cannot open input file.\n"},
      {"2 4\n", "The F2 sample has 2 values; at least 3 are needed.\n"},
      {"2 4,5 6\n", "File f2.txt, value 2: \"4,5\" is not a decimal number.\n"},
  };
  for (const Case& k : cases) {
    auto files = plain_files();
    // A null f2 stands for a missing file, unlike an empty one.
    if (k.f2 == nullptr)
      files.erase("f2.txt");
    else
      files["f2.txt"] = k.f2;
    const ProgramRun r = run(PROBE_SUMMARY, files, kSixAnswers);
    EXPECT_EQ(r.status, 1) << k.message;
    EXPECT_NE(r.console.find(k.message), std::string::npos) << r.console;
    // The summary is written after the samples are checked, so a failed run must leave the results
    // empty even in the build that writes it.
    EXPECT_EQ(r.results, "") << k.message;
  }
}

}  // namespace
}  // namespace zel::testing
