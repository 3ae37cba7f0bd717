// The test main's scratch folders, seen from outside a probe program run
// with a temp dir of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using zel::testing::lines;
using zel::testing::read_file;

struct Probe {
  int status = -1;
  std::vector<std::string> output;
};

// `env` names the temp dir, e.g. "TEST_TMPDIR=/x/"; the output goes to this
// test's own folder.
Probe run_probe(const std::string& env, bool fail) {
  const std::string out = ::testing::TempDir() + "probe.out";
  const std::string command = "env -u TEST_TMPDIR -u TMPDIR " +
                              std::string(fail ? "ZEL_PROBE_FAIL=1 " : "") + "'" + env +
                              "' '" PROBE "' > '" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  Probe p;
  p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  p.output = lines(read_file(out));
  return p;
}

// The names in `folder` (none when it is missing).
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error))
    names.insert(e.path().filename().string());
  return names;
}

// The files under `folder`, each test's folder named without its random
// ".XXXXXX" end.
std::set<std::string> files_by_test(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = e.path().lexically_relative(folder);
    const std::string top = rel.begin()->string();
    names.insert(rel.has_parent_path()
                     ? (fs::path(top.substr(0, top.size() - 7)) / rel.filename()).string()
                     : rel.string());
  }
  return names;
}

// The probe's run folders in `folder`.
std::set<std::string> probe_runs(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& name : entries(folder))
    if (name.rfind("zel_scratch_folders_probe.", 0) == 0) names.insert(name);
  return names;
}

// Under TEST_TMPDIR, made when missing, with or without its final '/', else
// in the build folder, never in TMPDIR.
TEST(ScratchFolders, APassingRunLeavesNothing) {
  const std::string base = ::testing::TempDir();
  ASSERT_EQ(mkdir((base + "tmpdir").c_str(), 0755), 0);
  const struct {
    std::string env, folder;
  } cases[] = {
      {"TEST_TMPDIR=" + base + "missing/deep", base + "missing/deep"},
      {"TEST_TMPDIR=" + base + "slash/", base + "slash"},
      {"TMPDIR=" + base + "tmpdir", SCRATCH_ROOT},
  };
  for (const auto& c : cases) {
    const std::set<std::string> before = probe_runs(c.folder);
    const Probe p = run_probe(c.env, false);
    EXPECT_EQ(p.status, 0) << c.env;
    EXPECT_EQ(probe_runs(c.folder), before) << c.env;
  }
  for (const char* folder : {"missing/deep", "slash", "tmpdir"}) {
    EXPECT_TRUE(fs::is_directory(base + folder)) << folder;
    EXPECT_TRUE(entries(base + folder).empty()) << folder;
  }
}

// A failed run keeps all its folder (a test may use what an earlier one
// wrote) and names it last; a failed test names its own folder just before
// gtest's FAILED line.
TEST(ScratchFolders, AFailedRunKeepsItsFolderAndNamesIt) {
  const std::string base = ::testing::TempDir() + "kept/";
  const Probe p = run_probe("TEST_TMPDIR=" + base, true);
  EXPECT_EQ(p.status, 1);
  const std::string prefix = "Scratch files kept in ";
  std::vector<size_t> named;
  for (size_t i = 0; i < p.output.size(); ++i)
    if (p.output[i].rfind(prefix, 0) == 0) named.push_back(i);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(p.output[named[0] + 1].rfind("[  FAILED  ] Failing.WritesAFile (", 0), 0u);
  EXPECT_EQ(named[1] + 1, p.output.size());
  const fs::path test = p.output[named[0]].substr(prefix.size());
  const fs::path run = p.output[named[1]].substr(prefix.size());
  EXPECT_EQ(test.parent_path(), run);
  EXPECT_EQ(entries(base), std::set<std::string>{run.filename().string()});
  EXPECT_EQ(files_by_test(run),
            (std::set<std::string>{"shared.txt", "Passing.WritesAFile/passing.txt",
                                   "Failing.WritesAFile/failing.txt",
                                   "Failing.PassesBesideIt/beside.txt"}));
  EXPECT_EQ(entries(test), std::set<std::string>{"failing.txt"});
}

}  // namespace
