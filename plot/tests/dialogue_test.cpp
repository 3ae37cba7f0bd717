// The dialogue: prompts, invalid answers, repeated choices, end of input,
// in process and through the real program with its input piped in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "run_program.h"
#include "zeldraw.h"

namespace {

struct Talk {
  std::string out;
  // Set when the dialogue was left by a RunStop rather than by the answer 0.
  bool ended_by_input = false;
  size_t pages = 0;
  int opens = 0;
};

// Runs the dialogue in this process, with std::cin reading from the string and a Capture as the
// screen. With no_screen the Capture refuses to open.
Talk talk(const std::string& input, bool no_screen = false) {
  Talk t;
  Capture capture(no_screen);
  std::istringstream in(input);
  std::streambuf* keyboard = std::cin.rdbuf(in.rdbuf());
  {
    zel::testing::ConsoleCapture console;
    try {
      zeldraw::dialogue();
    } catch (const zel::RunStop&) {
      t.ended_by_input = true;
    }
    // Read while the console capture is still alive, and after a RunStop as well.
    t.out = console.text();
  }
  // The string stream is local, so std::cin must get its own buffer back before the return;
  // clear() then drops the end-of-input state, which would make the next talk fail at once.
  std::cin.rdbuf(keyboard);
  std::cin.clear();
  t.pages = capture.pages.size();
  t.opens = capture.opens;
  return t;
}

const std::string P1 = kPrompt1, P2 = kPrompt2;

TEST(Dialogue, ZeroAtOnceNeverEntersGraphics) {
  const Talk t = talk("0\n");
  EXPECT_EQ(t.out, P1);
  EXPECT_EQ(t.opens, 0);
  EXPECT_FALSE(t.ended_by_input);
}

TEST(Dialogue, AnythingButAWholeChoiceIsInvalid) {
  // Each entry is one word and must bring exactly one refusal. The hundred zeros before a 1 are
  // refused although the value is 1, and so is the run of 9000 control characters.
  const std::vector<std::string> answers = {
      "4", "-1", "12", "abc", "2.5", "1abc", "99999999999", "-",
      std::string(100, '0') + "1", std::string(9000, '\x01')};
  for (const std::string& answer : answers) {
    const Talk t = talk(answer + "\n0\n");
    EXPECT_EQ(t.out, P1 + "Invalid choice\n" + P2) << answer;
    EXPECT_EQ(t.opens, 0) << answer;
    EXPECT_FALSE(t.ended_by_input) << answer;
  }
}

TEST(Dialogue, ChoicesRunTheirSeriesAsOftenAsAsked) {
  // Series 1 has 20 pages, series 2 has 18 and series 3 has 27, so "1 2 0" shows 38 and "3 3 0"
  // shows 54. prompts2 counts the prompts after the first, one for each answer but the final 0.
  struct Case { const char* input; size_t pages; int prompts2; };
  const Case cases[] = {
      {"4\n2\n0\n", 18, 2},       // after an invalid answer
      {"1 2 0\n", 38, 2},         // several answers on one line
      {"3\n3\n0\n", 54, 2},       // the same again, from its first page
      {"+1\n0\n", 20, 1},
  };
  for (const Case& c : cases) {
    const Talk t = talk(c.input);
    EXPECT_EQ(t.pages, c.pages) << c.input;
    std::string want = P1;
    // rfind with position 0 can match only at the start, so this asks whether the input begins
    // with 4.
    if (std::string(c.input).rfind("4", 0) == 0) want += "Invalid choice\n";
    for (int i = 0; i < c.prompts2; ++i) want += P2;
    EXPECT_EQ(t.out, want) << c.input;
  }
}

TEST(Dialogue, EndOfInputEndsTheDialogue) {
  // The input ends before any answer, after a finished series, right behind an invalid answer
  // without a newline, and in trailing blanks.
  for (const char* input : {"", "1\n", "7", "2 \n  "}) {
    const Talk t = talk(input);
    EXPECT_TRUE(t.ended_by_input) << '"' << input << '"';
  }
  EXPECT_EQ(talk("1\n").pages, 20u);
}

TEST(Dialogue, NoScreenSkipsEachSeriesWithAWord) {
  const Talk t = talk("1\n2\n3\n0\n", true);
  const std::string word = "Cannot open the graphics screen: test has no screen.\n";
  EXPECT_EQ(t.out, P1 + word + P2 + word + P2 + word + P2);
  EXPECT_EQ(t.pages, 0u);
  // Each choice tries the screen afresh; one failed open does not end the dialogue.
  EXPECT_EQ(t.opens, 3);
}

// The real program, without any display.
TEST(Program, RunsItsDialogueWithoutADisplay) {
  struct Case { const char* input; std::string out; int status; };
  const std::string word = "Cannot open the graphics screen: no X display.\n";
  const std::string stop = "\nEnd of input: the run stops.\n";
  // Status 0 follows the answer 0, even without a newline behind it; status 1 follows a RunStop,
  // whose text main() prints on a line of its own.
  const Case cases[] = {
      {"0\n", P1, 0},
      {"1\n0\n", P1 + word + P2, 0},
      {"5\nx\n3\n0", P1 + "Invalid choice\n" + P2 + "Invalid choice\n" + P2 + word + P2, 0},
      {"", P1 + stop, 1},
      {"2\n", P1 + word + P2 + stop, 1},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_program(c.input, nullptr, 20);
    EXPECT_EQ(run.out, c.out) << c.input;
    EXPECT_EQ(run.status, c.status) << c.input;
  }
  // /dev/zero as the keyboard: one word without end, which stops the run.
  const std::string out = ::testing::TempDir() + "zeldraw_dev_zero.txt";
  // timeout reports 124 when it has to end the program, so status 1 shows that the run stopped by
  // itself.
  EXPECT_EQ(std::system(("env -u DISPLAY timeout 20 " ZELDRAW_BIN " < /dev/zero > '" + out +
                         "'; test $? -eq 1")
                            .c_str()),
            0);
  EXPECT_EQ(zel::testing::read_file(out),
            P1 + "\nThe input holds a word of more than 1048576 characters: the run stops.\n");
}

}  // namespace
