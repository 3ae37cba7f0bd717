// Tests for scratch_folders_test to run through the test main: each writes a
// file into its scratch folder, and so does the Failing suite's
// SetUpTestSuite; Failing.WritesAFile fails when ZEL_PROBE_FAIL is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void write(const std::string& name) { std::ofstream(::testing::TempDir() + name) << name; }

TEST(Passing, WritesAFile) { write("passing.txt"); }

class Failing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { write("shared.txt"); }
};

TEST_F(Failing, WritesAFile) {
  write("failing.txt");
  EXPECT_EQ(std::getenv("ZEL_PROBE_FAIL"), nullptr);
}

TEST_F(Failing, PassesBesideIt) { write("beside.txt"); }

}  // namespace
