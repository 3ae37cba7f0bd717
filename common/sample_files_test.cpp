#include "sample_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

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
      {"\xEF\xBB\xBF" "21 22\n", {21, 22}},  // byte-order mark first
      {"\xEF\xBB\xBF\r\n21", {21}},
      {"\xEF\xBB\xBF", {}},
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
    std::string text;
    std::string message;  // "" for a file that reads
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
      // A binary file's control bytes never reach the terminal raw.
      {"\x7f" "ELF\x02\x01\x01", "value 1: \"\\x7FELF\\x02\\x01\\x01\" is not a decimal number."},
      {std::string("1 2\0\x1b[2J", 8), "value 2: \"2\\x00\\x1B[2J\" is not a decimal number."},
      // A byte-order mark is skipped only at the very start.
      {"21 \xEF\xBB\xBF" "22", "value 2: \"\\xEF\\xBB\\xBF22\" is not a decimal number."},
      {"\n\xEF\xBB\xBF" "21", "value 1: \"\\xEF\\xBB\\xBF21\" is not a decimal number."},
      {"\xEF\xBB" "21", "value 1: \"\\xEF\\xBB21\" is not a decimal number."},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "21", "value 1: \"\\xEF\\xBB\\xBF21\" is not a decimal number."},
      // 101 characters are too many, whatever they are; only 40 are shown.
      {"1 " + std::string(101, '1'),
       "value 2: \"" + std::string(40, '1') + "...\" is too long to be a number."},
      {"1." + std::string(98, '0') + " 2", ""},
      {std::string(45, 'x'), "value 1: \"" + std::string(40, 'x') + "...\" is not a decimal number."},
  };
  for (const auto& c : cases) {
    const std::string path = write_temp("bad.txt", c.text);
    try {
      read_sample_file(path, 100);
      EXPECT_EQ(c.message, "") << "accepted " << c.text;
    } catch (const RunStop& stop) {
      EXPECT_EQ(std::string(stop.what()), "File " + path + ", " + c.message);
    }
  }
}

// A source handing out one byte at a time, for ever or for `limit` bytes,
// counting what it gave.
struct Repeat {
  std::string unit;
  long long limit = -1;
  long long given = 0;
  std::size_t operator()(char* buffer, std::size_t) {
    if (given == limit) return 0;
    buffer[0] = unit[given++ % unit.size()];
    return 1;
  }
};

std::string rejection(const std::function<void()>& read) {
  try {
    read();
  } catch (const RunStop& stop) {
    return stop.what();
  }
  return "accepted";
}

TEST(SampleFile, ReadsAsAStreamAndStopsAnEndlessTokenAtOnce) {
  Repeat zeros{std::string(1, '\0')};
  std::string forty_nuls;
  for (int i = 0; i < 40; ++i) forty_nuls += "\\x00";
  EXPECT_EQ(rejection([&] { read_sample(std::ref(zeros), "z", 100); }),
            "File z, value 1: \"" + forty_nuls + "...\" is too long to be a number.");
  EXPECT_EQ(zeros.given, 101);  // the rest of the token is never read

  // /dev/zero typed as a sample file name.
  EXPECT_NE(rejection([] { read_sample_file("/dev/zero", 100); })
                .find("File /dev/zero, value 1: \"\\x00\\x00"),
            std::string::npos);

  // Millions of values pass through a fixed buffer; the rest is counted.
  Repeat many{"1.5 ", 4 * 3000000};
  const SampleFile s = read_sample(std::ref(many), "many", 500);
  EXPECT_EQ(s.values.size(), 500u);
  EXPECT_EQ(s.ignored, 3000000 - 500);
}

// A pipe that its writer keeps open: the file is rejected without waiting
// for its end.
TEST(SampleFile, APipeNeverClosedIsRejectedWithoutWaitingForItsEnd) {
  const std::string path = ::testing::TempDir() + "sample_fifo";
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::promise<void> done;
  std::thread writer([&] {
    const int fd = open(path.c_str(), O_WRONLY);
    const std::string text = "1 2 " + std::string(200, '7');
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    done.get_future().wait();  // open until the reader has given up
    close(fd);
  });
  const std::string message = rejection([&] { read_sample_file(path, 100); });
  done.set_value();
  writer.join();
  std::remove(path.c_str());
  EXPECT_EQ(message, "File " + path + ", value 3: \"" + std::string(40, '7') +
                         "...\" is too long to be a number.");
}

TEST(SampleFile, ControlBytesInAFileNameAreShownEscaped) {
  const std::string path = write_temp("a\x01\tb\xC3\xA9.txt", "1 x");
  EXPECT_EQ(rejection([&] { read_sample_file(path, 100); }),
            "File " + ::testing::TempDir() + "a\\x01\\x09b\\xC3\\xA9.txt, value 2: \"x\" is not a decimal number.");
  // A NUL would cut the name short and open another file.
  write_temp("cut", "1 2 3");
  EXPECT_EQ(rejection([&] {
              read_sample_file(::testing::TempDir() + std::string("cut\0.txt", 8), 100);
            }),
            "Cannot open input file.");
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
