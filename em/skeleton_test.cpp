#include "skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "console.h"
#include "results.h"
#include "run_program.h"

namespace zel::em {
namespace {

using zel::testing::ConsoleCapture;
using zel::testing::lines;
using zel::testing::read_file;

// A fit whose pass is a fixed map of its state: the values 1 .. lead + period
// in turn, then back to lead + 1, so the passes cycle with `period` after
// `lead` passes. The log-likelihood follows the estimate, so every pass in
// the cycle changes it by at least 1.
class Walk : public Fit {
 public:
  Walk(int lead, int period) : lead_(lead), period_(period) {
    estimate("m", m);
    variance("v", v);
  }
  std::string label() const override { return "T"; }
  std::string header() const override { return "\nModel T:\n"; }
  void start() override { m = 1; }
  double logL() override { return -m; }
  void print_params(bool) override { con() << "m=" << m << "\n"; }
  void pass() override { m = m < lead_ + period_ ? m + 1 : lead_ + 1; }
  void write_block(Results& in, double L1) override { in.printf("L=%f m=%f\n", L1, m); }
  void tests() override {
    Results in;
    in.printf("tested\n");
    in.close();
  }

 protected:
  float m = 0, v = 1;
  int lead_, period_;
};

// Sign flips: +0 and -0 compare equal as numbers but not as bits, and a pass
// may read the sign, so the state repeats every 2 passes, not every pass.
// The carried value counts 1, 2, 3, 1, ... beside it: a state of 6 passes.
class Flip : public Walk {
 public:
  Flip() : Walk(0, 0) { carried("c", c); }
  void start() override { m = 0, c = 1; }
  double logL() override { return (std::signbit(m) ? 10 : 0) + c; }
  void pass() override { m = -m, c = c < 3 ? c + 1 : 1; }

 private:
  float c = 0;
};

struct Ran {
  std::string console;
  std::vector<std::string> results;
};

Ran run(Fit& fit, float error) {
  const std::string path = ::testing::TempDir() + "skeleton_test.txt";
  std::remove(path.c_str());
  set_results_path(path);
  Ran ran;
  {
    ConsoleCapture console;
    run_em(fit, error);
    ran.console = console.text();
  }
  set_results_path("zel.txt");
  ran.results = lines(read_file(path));
  return ran;
}

int passes(const std::string& console) {
  const std::size_t at = console.rfind("Number of iteration: ");
  return at == std::string::npos ? 0 : std::atoi(console.c_str() + at + 21);
}

TEST(CycleCheck, ACyclingFitStopsWithinAFewCyclesAndSaysSo) {
  const struct {
    int lead, period;
    float error;  // a fixed point changes nothing: only a threshold below 0 goes on
  } cases[] = {{0, 1, -1}, {5, 1, -1}, {0, 2, 1e-4f}, {0, 3, 1e-4f},
               {7, 2, 1e-4f}, {3, 3, 1e-4f}, {40, 25, 1e-4f}, {1, 1000, 1e-4f}};
  for (const auto& c : cases) {
    Walk fit(c.lead, c.period);
    const Ran ran = run(fit, c.error);
    const int n = passes(ran.console);
    const std::string note =
        "Stopped after " + std::to_string(n) + " passes: the estimates repeat " +
        (c.period == 1 ? std::string("after every pass")
                       : "every " + std::to_string(c.period) + " passes") +
        " without meeting the threshold.";
    SCOPED_TRACE(note);
    EXPECT_LE(n, 2 * std::max(c.lead + 1, c.period) + c.period);
    EXPECT_NE(ran.console.find("\n" + note + "\n"), std::string::npos);
    ASSERT_EQ(ran.results.size(), 5u);
    EXPECT_EQ(ran.results[1], "Model T:");
    EXPECT_EQ(ran.results[3], note);  // in the block, before the Test lines
    EXPECT_EQ(ran.results[4], "tested");
  }
}

TEST(CycleCheck, EveryRegisteredValueCountsBitForBit) {
  Flip fit;
  const Ran ran = run(fit, 1e-4f);
  EXPECT_NE(ran.console.find("the estimates repeat every 6 passes"), std::string::npos)
      << ran.console;
}

// A fit that meets the threshold is never taken for a cycle, even when its
// last pass repeats the state before it.
TEST(CycleCheck, AConvergingFitIsUntouched) {
  Walk fit(4, 1);
  const Ran ran = run(fit, 1e-4f);
  EXPECT_EQ(passes(ran.console), 5);
  EXPECT_EQ(ran.console.find("Stopped"), std::string::npos);
  ASSERT_EQ(ran.results.size(), 4u);
  EXPECT_EQ(ran.results[3], "tested");
}

}  // namespace
}  // namespace zel::em
