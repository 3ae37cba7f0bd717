#include "sample_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "console.h"

namespace zel {
namespace {

std::string write_temp(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(SampleFile, LayoutsAndWhiteSpace) {
  const struct {
    const char* text;
    std::vector<float> values;
  } cases[] = {
      {"1.5 2.5\n3.5\n", {1.5f, 2.5f, 3.5f}},
      {"1.5 2.5\n3.5", {1.5f, 2.5f, 3.5f}},      // no final line end
      {"\t-1\r\n+.5 \r\n2e1\n\n", {-1, 0.5f, 20}},  // tabs, CR LF, sign, exponent
      {"", {}},
      {" \n\t\n", {}},
      {"12345.678901", {12345.678901f}},  // read whole, not split after 10 chars
      {"1E-3 7. .25", {0.001f, 7, 0.25f}},
  };
  for (const auto& c : cases) {
    const SampleFile s = read_sample_file(write_temp("layout.txt", c.text), 100);
    EXPECT_EQ(s.values, c.values) << c.text;
    EXPECT_EQ(s.ignored, 0);
  }
}

TEST(SampleFile, ValuesBeyondTheCapacityAreCountedNotStored) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += std::to_string(i) + "\n";
  const SampleFile s = read_sample_file(write_temp("cap.txt", text), 100);
  ASSERT_EQ(s.values.size(), 100u);
  EXPECT_EQ(s.values.front(), 1.0f);
  EXPECT_EQ(s.values.back(), 100.0f);
  EXPECT_EQ(s.ignored, 50);
}

TEST(SampleFile, ATokenThatIsNotADecimalNumberRejectsTheFile) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 2 1,5", "value 3: \"1,5\" is not a decimal number."},
      {"abc", "value 1: \"abc\" is not a decimal number."},
      {"1 nan", "value 2: \"nan\" is not a decimal number."},
      {"inf", "value 1: \"inf\" is not a decimal number."},
      {"0x1A", "value 1: \"0x1A\" is not a decimal number."},
      {"1.5e", "value 1: \"1.5e\" is not a decimal number."},
      {"--1", "value 1: \"--1\" is not a decimal number."},
      {". 1", "value 1: \".\" is not a decimal number."},
      {"1 2 3 4e99", "value 4: \"4e99\" is too large."},
  };
  for (const auto& c : cases) {
    const std::string path = write_temp("bad.txt", c.text);
    try {
      read_sample_file(path, 100);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const RunStop& stop) {
      EXPECT_EQ(std::string(stop.what()), "File " + path + ", " + c.message);
    }
  }
}

TEST(SampleFile, MissingFileOrFolder) {
  for (const std::string& name : {std::string("no-such-file.txt"), ::testing::TempDir()}) {
    try {
      read_sample_file(name, 100);
      ADD_FAILURE() << name;
    } catch (const RunStop& stop) {
      EXPECT_STREQ(stop.what(), "Cannot open input file.");
    }
  }
}

}  // namespace
}  // namespace zel
