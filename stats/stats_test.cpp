#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "density.h"
#include "gof_test.h"
#include "inver_matrix.h"
#include "probability.h"
#include "results.h"
#include "run_program.h"

namespace zel {
namespace {

using zel::testing::ConsoleCapture;

// Points the results file at a fresh scratch file for one test.
class ResultsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "zel_stats_test.txt";
    std::remove(path_.c_str());
    set_results_path(path_);
  }
  void TearDown() override {
    set_results_path("zel.txt");
    std::remove(path_.c_str());
  }
  std::vector<std::string> lines() {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::string path_;
};

TEST(Density, ValuesFromTheLiteralTwoPi) {
  EXPECT_NEAR(pd(0, 0, 1), 0.3989422838, 1e-10);
  EXPECT_NEAR(logpd(0, 0, 1), -0.9189385247, 1e-10);
  EXPECT_NEAR(df(0), 0.3989422838, 1e-10);
  // A variance, not a standard deviation.
  EXPECT_NEAR(pd(2, 0, 4), std::exp(-0.5) / std::sqrt(4 * kTwoPi), 1e-15);
  EXPECT_EQ(pd(1000, 0, 1), 0.0);
}

TEST(Density, LogLikelihoodsOfEmptyAndOneComponentSamples) {
  const float s[] = {1.5f, -0.25f, 3.0f, 2.0f};
  EXPECT_EQ(logL1(0, 0, 1, s), 0.0);
  const float p[] = {1}, m[] = {1.2f}, v[] = {2.5f};
  EXPECT_EQ(logL2(0, 1, p, m, 2.5f, s), 0.0);
  EXPECT_NEAR(logL2(4, 1, p, m, 2.5f, s), logL1(4, 1.2f, 2.5f, s), 1e-12);
  EXPECT_NEAR(logL2(4, 1, p, m, v, s), logL1(4, 1.2f, 2.5f, s), 1e-12);
}

TEST(Density, MixtureFormsAgreeAndWeightTheirComponents) {
  const float s[] = {0.0f, 1.0f, 5.0f};
  const float p[] = {0.25f, 0.75f}, m[] = {0.0f, 4.0f}, v[] = {1.5f, 1.5f};
  double expect = 0;
  for (float x : s) expect += std::log(0.25 * pd(x, 0, 1.5f) + 0.75 * pd(x, 4, 1.5f));
  EXPECT_NEAR(logL2(3, 2, p, m, 1.5f, s), expect, 1e-12);
  EXPECT_EQ(logL2(3, 2, p, m, 1.5f, s), logL2(3, 2, p, m, v, s));
}

TEST(Density, MeanVarianceUsesDivisorNAndPrintsItsLine) {
  ConsoleCapture cap;
  const float s[] = {1, 2, 3};
  float ms = 0, ss = 0;
  Mean_variance(3, s, ms, ss);
  EXPECT_EQ(ms, 2.0f);
  EXPECT_EQ(ss, 0.6666667f);
  EXPECT_EQ(cap.text(), "Number of samples=3  ms=2  ss=0.666667\n");
}

// The exact mean and variance rounded to float: float-exact for these
// samples.
std::pair<float, float> exact_mean_variance(const std::vector<float>& s) {
  const auto e = zel::testing::exact_moments(s);
  return {static_cast<float>(e.mean), static_cast<float>(e.variance)};
}

// A mean large against the spread: a mean square less the squared mean
// would cancel most of the variance's digits, and on some samples its sign.
TEST(Density, MeanVarianceExactWhateverTheMean) {
  struct Case {
    const char* what;
    std::vector<float> s;
  };
  std::vector<Case> cases;
  auto draws = [](int n, double mean, double sd, unsigned seed, bool whole_days) {
    std::vector<float> s;
    for (double x : zel::testing::normal_sample(n, mean, sd, seed))
      s.push_back(static_cast<float>(whole_days ? std::round(x) : x));
    return s;
  };
  for (unsigned seed : {1u, 2u, 3u})
    cases.push_back({"near 2500, sd 1.5", draws(100 * seed, 2500 + seed, 1.5, seed, false)});
  for (double mean : {147.0, 150.0, 153.0})
    cases.push_back({"heading dates", draws(500, mean, 1.2, static_cast<unsigned>(mean), true)});
  // Two neighbouring floats: the mean lies halfway between them, so squares
  // about a float-rounded mean would double the variance.
  std::vector<float> neighbours;
  for (int i = 0; i < 60; ++i) neighbours.push_back(i % 2 ? 2500.000244140625f : 2500.0f);
  cases.push_back({"neighbouring floats", neighbours});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [m, v] = exact_mean_variance(c.s);
    ConsoleCapture cap;
    float ms = 0, ss = 0;
    Mean_variance(static_cast<int>(c.s.size()), c.s.data(), ms, ss);
    EXPECT_EQ(ms, m);
    EXPECT_EQ(ss, v);
  }
  EXPECT_EQ(exact_mean_variance(neighbours).second, 0x1p-26f);
}

TEST(Density, MeanVarianceOfAConstantSampleIsZero) {
  for (float x : {2500.3f, 150.0f, 0.1f, -394.7f}) {
    const std::vector<float> s(500, x);
    ConsoleCapture cap;
    float ms = -1, ss = -1;
    Mean_variance(500, s.data(), ms, ss);
    EXPECT_EQ(ms, x);
    EXPECT_EQ(ss, 0.0f) << x;
  }
}

TEST(Probability, NormalTailBothContinuedFractions) {
  EXPECT_EQ(Normal_value(0), 0.5);
  EXPECT_EQ(E(0), 0.5);
  EXPECT_NEAR(E(1.0f), 0.1586552, 2e-7);
  EXPECT_NEAR(E(2.0f), 0.0227501, 2e-7);
  EXPECT_NEAR(E(4.0f), 0.0000316712, 2e-10);
  EXPECT_NEAR(E(3.0f), 0.0013495, 1e-6);    // central form at the switch
  EXPECT_NEAR(E(3.01f), 0.00130624, 2e-8);  // tail form just above it
  for (float x : {0.3f, 1.7f, 2.9f, 3.5f, 6.0f})
    EXPECT_NEAR(Normal_value(-x), 1 - Normal_value(x), 1e-7) << x;
}

TEST(Probability, ChiSquareOneDegreeAndRecurrence) {
  EXPECT_NEAR(Chisqr_value(3.84f, 1), 0.050, 5e-4);
  EXPECT_EQ(Chisqr_value(0, 1), 1.0f);
  EXPECT_NEAR(Chisqr_value(5.991f, 2), 0.05, 1e-4);
  EXPECT_NEAR(Chisqr_value(7.815f, 3), 0.05, 1e-4);
  EXPECT_NEAR(f(2.0f, 4), 2.0 * std::exp(-1.0) / 4, 1e-7);
}

TEST(Probability, MixtureDistributionFunction) {
  const float p1[] = {1}, m1[] = {3.0f}, v1[] = {2.0f};
  EXPECT_EQ(PD(1, p1, m1, v1, 3.0f), 0.5f);
  const float p[] = {0.5f, 0.5f}, m[] = {0.0f, 10.0f}, v[] = {1.0f, 1.0f};
  EXPECT_NEAR(PD(2, p, m, v, 5.0f), 0.5, 1e-6);
  EXPECT_NEAR(PD(2, p, m, v, 1.0f), 0.5 * (1 - E(1.0f)), 1e-6);
}

TEST_F(ResultsFixture, TestLineLayoutSortsAndRepeats) {
  float s[] = {0.3f, -1.2f, 0.8f, 2.1f, -0.4f, 1.1f, -2.0f, 0.0f, 0.5f, -0.7f,
               1.6f, -1.5f, 0.2f, 0.9f, -0.1f, 1.3f, -0.9f, 0.6f, -0.3f, 0.1f};
  const float p[] = {1}, m[] = {0}, v[] = {1};
  zel::Test(1, 20, p, m, v, s);
  for (int i = 1; i < 20; ++i) EXPECT_LE(s[i - 1], s[i]);
  zel::Test(1, 20, p, m, v, s);
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], l[1]);
  // "U1=%5.2f(%4.2f) U2=... ; W=%4.2f; D=%4.2f(n=%d,CD(0.05)=%4.2f)"
  EXPECT_TRUE(l[0].rfind("U1=", 0) == 0) << l[0];
  EXPECT_NE(l[0].find(" U2="), std::string::npos);
  EXPECT_NE(l[0].find(" U3="), std::string::npos);
  EXPECT_NE(l[0].find("); W="), std::string::npos);
  const std::string tail = "(n=20,CD(0.05)=0.32)";
  EXPECT_EQ(l[0].substr(l[0].size() - tail.size()), tail);

  // D by hand: the largest gap between the empirical steps and Phi.
  double D = 0;
  for (int i = 0; i < 20; ++i) {
    const double c = Normal_value(s[i]);
    D = std::max({D, std::fabs(i / 20.0 - c), std::fabs((i + 1) / 20.0 - c)});
  }
  char expect[16];
  std::snprintf(expect, sizeof expect, " D=%4.2f(", D);
  EXPECT_NE(l[0].find(expect), std::string::npos) << l[0];
  EXPECT_NEAR(EDF(1, 20, p, m, v, s), D, 1e-6);
}

TEST_F(ResultsFixture, UniformMomentsGiveZeroStatisticsAndCdOfThree) {
  // Three values at the quartiles and median of N(0,1) have P exactly
  // 0.5 only in the middle; check instead the CD for n = 3 and that a
  // one-normal call equals a mixture with a zero-weight extra class.
  float a[] = {0.5f, -0.6f, 1.4f};
  float b[] = {0.5f, -0.6f, 1.4f};
  const float p1[] = {1}, m1[] = {0}, v1[] = {1};
  const float p2[] = {1, 0}, m2[] = {0, 50}, v2[] = {1, 3};
  zel::Test(1, 3, p1, m1, v1, a);
  zel::Test(2, 3, p2, m2, v2, b);
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], l[1]);
  EXPECT_NE(l[0].find("(n=3,CD(0.05)=1.36)"), std::string::npos) << l[0];
}

TEST_F(ResultsFixture, ExactlyUniformTransformGivesZeroMomentTests) {
  // Symmetric P values 1/4, 1/2, 3/4 of a uniform-looking sample: U1 = 0.
  const float p[] = {1}, m[] = {0}, v[] = {1};
  float s[3];
  // Values whose Phi is close to 0.25, 0.5, 0.75.
  s[0] = -0.6744898f;
  s[1] = 0.0f;
  s[2] = 0.6744898f;
  zel::Test(1, 3, p, m, v, s);
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(0, 16), "U1= 0.00(1.00) U") << l[0];
}

TEST(InverMatrix, ZeroBasedBlocks) {
  float I[5][5] = {}, Inv[5][5] = {};
  I[0][0] = 4;
  ASSERT_TRUE(Inver_matrix(1, I, Inv, 0));
  EXPECT_EQ(Inv[0][0], 0.25f);

  I[0][0] = 4, I[0][1] = 2, I[1][0] = 2, I[1][1] = 3;
  I[4][4] = 9;  // outside the block
  Inv[4][4] = 7;
  ASSERT_TRUE(Inver_matrix(2, I, Inv, 0));
  EXPECT_FLOAT_EQ(Inv[0][0], 0.375f);
  EXPECT_FLOAT_EQ(Inv[0][1], -0.25f);
  EXPECT_FLOAT_EQ(Inv[1][0], -0.25f);
  EXPECT_FLOAT_EQ(Inv[1][1], 0.5f);
  EXPECT_EQ(Inv[4][4], 7.0f);
  EXPECT_EQ(I[0][0], 4.0f);
  EXPECT_EQ(I[0][1], 2.0f);
  EXPECT_EQ(I[1][1], 3.0f);
}

TEST(InverMatrix, OneBasedLeavesRowAndColumnZero) {
  float I[5][5] = {}, Inv[5][5] = {};
  for (int k = 0; k < 5; ++k) Inv[0][k] = Inv[k][0] = -1;
  I[1][1] = 2;
  ASSERT_TRUE(Inver_matrix(2, I, Inv, 1));
  EXPECT_EQ(Inv[1][1], 0.5f);

  // A symmetric positive definite 4 x 4 system in rows and columns 1..4.
  const float A[4][4] = {{4, 1, 0, 1}, {1, 3, 1, 0}, {0, 1, 5, 2}, {1, 0, 2, 6}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) I[i + 1][j + 1] = A[i][j];
  ASSERT_TRUE(Inver_matrix(5, I, Inv, 1));
  for (int i = 1; i < 5; ++i)
    for (int j = 1; j < 5; ++j) {
      double prod = 0;
      for (int k = 1; k < 5; ++k) prod += static_cast<double>(I[i][k]) * Inv[k][j];
      EXPECT_NEAR(prod, i == j ? 1 : 0, 1e-6);
    }
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(Inv[0][k], -1.0f);
    EXPECT_EQ(Inv[k][0], -1.0f);
  }
}

TEST(InverMatrix, ZeroPivotIsReported) {
  float I[6][6] = {}, Inv[6][6] = {};
  I[0][1] = I[1][0] = 1;  // needs a row exchange, which the routine never does
  EXPECT_FALSE(Inver_matrix(2, I, Inv, 0));
  float J[5][5] = {}, JInv[5][5] = {};
  J[1][1] = 1, J[1][2] = 2, J[2][1] = 2, J[2][2] = 4;  // singular
  EXPECT_FALSE(Inver_matrix(3, J, JInv, 1));
}

}  // namespace
}  // namespace zel
