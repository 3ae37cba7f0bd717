// The main of every test program. A run keeps its scratch files in a fresh
// folder of its own under the test temp dir, each test in a folder of its
// own within it, which ::testing::TempDir() names while the test runs. A
// run that passes takes its folder away; one that fails keeps all of it, as
// a test may use what an earlier one wrote, and says where it is. So runs
// pile nothing up, and programs that run at once never share a file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// A name as part of a file name: a parameterised test's holds '/'.
std::string file_name_part(const std::string& name) {
  std::string out;
  for (const char c : name.substr(0, 100)) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
                       c == '.';
    out += plain ? c : '_';
  }
  return out;
}

// A fresh folder under `under` named after `name`, or "" (said on stderr)
// when none can be made.
std::string make_folder(const std::string& under, const std::string& name) {
  std::string pattern = under + file_name_part(name) + ".XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) return pattern;
  std::fprintf(stderr, "Cannot make a scratch folder %s\n", pattern.c_str());
  return "";
}

void say_kept(const std::string& folder) {
  std::printf("Scratch files kept in %s\n", folder.c_str());
  std::fflush(stdout);
}

bool holds_files(const std::string& folder) {
  std::error_code error;
  return !fs::is_empty(folder, error) && !error;
}

// Points TEST_TMPDIR, which TempDir() reads at every call, at the running
// test's folder, and back at the run's between tests (SetUpTestSuite writes
// there). It runs on the main thread between tests, when no test thread
// reads the environment.
class TestFolders : public ::testing::EmptyTestEventListener {
 public:
  explicit TestFolders(std::string run) : run_(std::move(run)) {}

  void OnTestStart(const ::testing::TestInfo& test) override {
    test_ = make_folder(run_ + "/", std::string(test.test_suite_name()) + "." + test.name());
    if (!test_.empty()) setenv("TEST_TMPDIR", test_.c_str(), 1);
  }

  // Named ahead of gtest's FAILED line: this listener comes after gtest's
  // printer, and end events go to the listeners last first.
  void OnTestEnd(const ::testing::TestInfo& test) override {
    setenv("TEST_TMPDIR", run_.c_str(), 1);
    if (test.result()->Failed()) say_kept(!test_.empty() && holds_files(test_) ? test_ : run_);
  }

 private:
  const std::string run_;
  std::string test_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Under TEST_TMPDIR when given, else in the build folder (not TMPDIR or
  // /tmp), so that direct runs keep their files there as ctest's do. gtest
  // does not make TEST_TMPDIR.
  const char* env = std::getenv("TEST_TMPDIR");
  std::string base = env != nullptr && *env != '\0' ? env : ZEL_SCRATCH_ROOT;
  if (base.back() != '/') base += '/';
  std::error_code error;
  fs::create_directories(base, error);
  if (error) {
    std::fprintf(stderr, "Cannot make the test temp dir %s: %s\n", base.c_str(),
                 error.message().c_str());
    return 1;
  }
  const std::string run = make_folder(base, "zel_" + fs::path(argv[0]).filename().string());
  if (run.empty()) return 1;
  setenv("TEST_TMPDIR", run.c_str(), 1);  // before any test starts a thread
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestFolders(run));

  const int status = RUN_ALL_TESTS();

  if (status != 0) {
    say_kept(run);
    return status;
  }
  fs::remove_all(run, error);
  if (error) {
    std::fprintf(stderr, "Cannot remove %s: %s\n", run.c_str(), error.message().c_str());
    return 1;
  }
  return status;
}
