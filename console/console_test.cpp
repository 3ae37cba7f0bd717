/*
 * Checks number formatting, sink order, bounded reading and escaping against exact texts. Output
 * cases read back a temporary file, while input cases set a null sink and let Keyboard put a
 * string in place of std::cin's buffer for its lifetime. Successive reads in one test go on where
 * the last one stopped, so they also show how much each read consumed.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace {

TEST(StreamFormat, FixedAndScientificAsTheConsoleShowsThem) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.3456789, "12.345679"},
      {0.5, "0.5"},
      {100, "100"},
      {0.000123456, "0.000123"},
      {0.0000153, "1.53e-05"},
      {12345678, "1.234568e+07"},
      {0, "0"},
      {-0.0, "0"},
      {-2.25, "-2.25"},
      {2, "2"},
      {0.6666667, "0.666667"},
      {0.0001, "0.0001"},           // e = -4: still fixed
      {0.00009999, "9.999e-05"},    // e = -5: scientific
      {999999.4, "999999.4"},       // e = 6: fixed
      {1000000, "1000000"},
      {10000000, "1e+07"},          // e = 7: scientific, bare point dropped
      {-12345678, "-1.234568e+07"},
      {1.5e-300, "1.5e-300"},       // three exponent digits
      {9.9999999, "10"},            // rounding carries into the integer part
      {-100.0000004, "-100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zel::stream_format(c.value), c.text) << c.value;
  }
}

TEST(StreamFormat, FloatsPrintTheirStoredValue) {
  EXPECT_EQ(zel::stream_format(12.3456789f), "12.345679");
  EXPECT_EQ(zel::stream_format(2.1f), "2.1");  // 2.0999999046 rounds back
  EXPECT_EQ(zel::stream_format(0.1f), "0.1");
  EXPECT_EQ(zel::stream_format(std::nan("")), "nan");
  EXPECT_EQ(zel::stream_format(-HUGE_VAL), "-inf");
}

// As printf would write it, however long: no fixed buffer cuts it.
TEST(Formatted, TheWholeTextOfAnyLength) {
  // 2.125 is exact in binary, so it is a true tie and rounds to the even digit, 2.12, padded to
  // five places.
  EXPECT_EQ(zel::formatted("m1=%5.2f v=%d\n", 2.125, 3), "m1= 2.12 v=3\n");
  EXPECT_EQ(zel::formatted("%s", ""), "");
  const std::string wide = zel::formatted("%6.2f|%6.2f", 3e35, 1.5);
  // 3e35 has 36 digits before the point; ".00", the bar and the six-wide second field make 46
  // characters.
  EXPECT_EQ(wide.size(), 36u + 3 + 1 + 6);
  EXPECT_EQ(wide.substr(36), ".00|  1.50");
}

TEST(Console, StreamAndFormattedPrintShareOneSinkInOrder) {
  std::FILE* f = std::tmpfile();
  zel::Console c;
  c.set_sink(f);
  c << "a=" << 2.5f << " n=" << 3;
  c.printf(" %5.2f|", 1.0);
  c << "\n";
  c.clear_screen();  // not a terminal: nothing
  // Going back to the start also makes the switch from writing to reading valid on this stream.
  std::rewind(f);
  char buf[64] = {};
  // One byte less than the zeroed buffer, so the text always ends in a null.
  std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buf, "a=2.5 n=3  1.00|\n");
}

// Answers the keyboard would give, from a string.
class Keyboard {
 public:
  explicit Keyboard(const std::string& text) : in_(text), old_(std::cin.rdbuf(in_.rdbuf())) {}
  // Runs before in_ is destroyed, so std::cin never keeps a buffer that is gone, and no
  // end-of-input state reaches the next test.
  ~Keyboard() {
    std::cin.rdbuf(old_);
    std::cin.clear();
  }

 private:
  // Must stay declared before old_: members are built in this order, and old_'s initializer hands
  // in_'s buffer to std::cin.
  std::istringstream in_;
  std::streambuf* old_;
};

// The message of the RunStop that `f` throws, or "" when it returns normally; other exceptions
// pass through.
std::string stop_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const zel::RunStop& stop) {
    return stop.what();
  }
  return "";
}

TEST(ReadWord, WordsAreBoundedAndTheRestOfALongOneIsDropped) {
  zel::Console c;
  c.set_sink(nullptr);
  Keyboard k("  abc\tdef\r\n" + std::string(5000, 'n') + " 12\n");
  EXPECT_EQ(c.read_word(), "abc");
  // A word of exactly `limit` characters is whole; the carriage return after it counts as white
  // space.
  EXPECT_EQ(c.read_word(3), "def");
  EXPECT_EQ(c.read_word(), std::string(zel::kWordLimit + 1, 'n'));
  EXPECT_EQ(c.read_word(), "12");
  // Only the line end is left: it is skipped, and then the input is over.
  EXPECT_EQ(stop_of([&] { c.read_word(); }), "End of input: the run stops.");
}

// /dev/zero or a binary file as the keyboard: a word without end stops the
// run instead of filling memory or reading for ever.
TEST(ReadWord, AWordWithoutEndStopsTheRun) {
  zel::Console c;
  c.set_sink(nullptr);
  // Null bytes are not white space, so they form one word. The first kWordLimit + 1 are kept and
  // the other kEndlessWord + 1 dropped, one more than allowed: the shortest word that stops the
  // run.
  Keyboard k(std::string(zel::kEndlessWord + zel::kWordLimit + 2, '\0'));
  EXPECT_EQ(stop_of([&] { c.read_word(); }),
            "The input holds a word of more than 1048576 characters: the run stops.");
}

TEST(ReadInteger, OnlyAWholeIntegerOfSensibleLengthIsOne) {
  const struct {
    std::string word;
    bool ok;
    int value;
  } cases[] = {
      {"7", true, 7},
      {"-12", true, -12},
      {"0010", true, 10},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"99999999999", false, 0},
      {"2.5", false, 0},
      {"1abc", false, 0},
      {"-", false, 0},
      {std::string(40, '0'), true, 0},
      {std::string(40, '0') + "1", false, 0},  // over-long, though its value is 1
      {std::string(100000, '1'), false, 0},
  };
  zel::Console c;
  c.set_sink(nullptr);
  for (const auto& kase : cases) {
    Keyboard k(kase.word + " 5\n");
    int value = -99;
    // The cut keeps a failure message short for the word of 100000 digits.
    EXPECT_EQ(c.read_integer(value), kase.ok) << kase.word.substr(0, 50);
    if (kase.ok) {
      EXPECT_EQ(value, kase.value);
    }
    // Holds after a refused word too: read_word has consumed it to its end, so 5 comes next.
    EXPECT_TRUE(c.read_integer(value));  // the next word is read whole
    EXPECT_EQ(value, 5);
  }
}

TEST(Shown, BytesOutsidePrintableAsciiAreEscaped) {
  // The length is given because the text holds a null byte, where a plain C string would end.
  EXPECT_EQ(zel::shown("p1.txt"), "p1.txt");
  EXPECT_EQ(zel::shown(std::string("a\0\x1b[2J\x7f\xff b\\", 11)),
            "a\\x00\\x1B[2J\\x7F\\xFF b\\");
}

}  // namespace
