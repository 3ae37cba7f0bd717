#include "console.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(Console, StreamAndFormattedPrintShareOneSinkInOrder) {
  std::FILE* f = std::tmpfile();
  zel::Console c;
  c.set_sink(f);
  c << "a=" << 2.5f << " n=" << 3;
  c.printf(" %5.2f|", 1.0);
  c << "\n";
  c.clear_screen();  // not a terminal: nothing
  std::rewind(f);
  char buf[64] = {};
  std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buf, "a=2.5 n=3  1.00|\n");
}

}  // namespace
