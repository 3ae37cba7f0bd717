#include "lagrange.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zel::lagrange {
namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The reason a solve gives up, or "" when it solves.
std::string failure(const std::function<void()>& solve) {
  try {
    solve();
  } catch (const em::FitFailure& f) {
    return f.what();
  }
  return "";
}

// 2 x 2 systems in rows and columns 1..2: diag(2, 4), right side (2, 8).
struct Two {
  float a[3][3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 4}};
  float b[3] = {0, 2, 8};
};

// A 3 x 3 system at base 0 or 1 in a 5 x 5 array: diag(2, 4, 8), right
// side (2, 8, 24), solution (1, 2, 3).
struct Three {
  explicit Three(int base) : base(base) {
    for (int i = 0; i < 3; ++i) I[base + i][base + i] = static_cast<float>(2 << i);
    b[base] = 2, b[base + 1] = 8, b[base + 2] = 24;
  }
  void solve() { Solve(3, base, I, Inv, b, Lamda); }
  int base;
  float I[5][5] = {}, Inv[5][5] = {}, b[5] = {}, Lamda[5] = {};
};

TEST(LagrangeSolvers, AnEntryThatIsNotFiniteAbandonsTheFit) {
  const std::string not_finite = "the Lagrange system is not finite";
  for (float bad : {kInf, -kInf, kNaN}) {
    SCOPED_TRACE(bad);
    float L1 = 0, L2 = 0;
    for (auto spoil : std::vector<std::function<void(Two&)>>{
             [&](Two& t) { t.a[1][2] = bad; }, [&](Two& t) { t.a[2][2] = bad; },
             [&](Two& t) { t.b[1] = bad; }, [&](Two& t) { t.b[2] = bad; }}) {
      Two t;
      spoil(t);
      EXPECT_EQ(failure([&] { Cramer(t.a, t.b, L1, L2); }), not_finite);
    }
    for (int base : {0, 1}) {
      SCOPED_TRACE(base);
      for (auto spoil : std::vector<std::function<void(Three&)>>{
               [&](Three& t) { t.I[t.base][t.base] = bad; },
               [&](Three& t) { t.I[t.base + 2][t.base + 1] = bad; },
               [&](Three& t) { t.b[t.base + 2] = bad; }}) {
        Three t(base);
        spoil(t);
        EXPECT_EQ(failure([&] { t.solve(); }), not_finite);
      }
    }
  }
}

// What lies outside the system is not read; a finite system still solves,
// and a singular one is still reported as singular.
TEST(LagrangeSolvers, OnlyTheSystemIsCheckedAndFiniteSystemsSolve) {
  Two t;
  t.a[0][0] = t.a[0][1] = t.b[0] = kInf;  // row and column 0 unused
  float L1 = 0, L2 = 0;
  EXPECT_EQ(failure([&] { Cramer(t.a, t.b, L1, L2); }), "");
  EXPECT_EQ(L1, 1.0f);
  EXPECT_EQ(L2, 2.0f);
  t.a[2][2] = 0;
  EXPECT_EQ(failure([&] { Cramer(t.a, t.b, L1, L2); }), "the Lagrange system is singular");

  for (int base : {0, 1}) {
    SCOPED_TRACE(base);
    Three s(base);
    s.I[base + 3][base + 3] = s.I[base][base + 3] = s.b[base + 3] = kInf;  // beyond the block
    if (base == 1) s.I[0][0] = s.b[0] = kInf;
    EXPECT_EQ(failure([&] { s.solve(); }), "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Lamda[base + i], static_cast<float>(i + 1));
    s.I[base + 1][base + 1] = 0;
    EXPECT_EQ(failure([&] { s.solve(); }), "the Lagrange system is singular");
  }
}

}  // namespace
}  // namespace zel::lagrange
