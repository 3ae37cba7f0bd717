// What the rows hold: effects, class means, shares and variances.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "zeldraw.h"

namespace {

using zeldraw::mix_m;
using zeldraw::mix_p;
using zeldraw::mix_s;

// Total share per class position, means rounded to 1e-3.
std::map<long, float> by_position(int g) {
  // Adds up the shares of classes that fall on the same mean, keyed in thousandths so that tiny
  // float differences still meet: -3.0 becomes -3000. It reads the first g entries the last panel
  // call left in the mix arrays, so that call must come first.
  std::map<long, float> total;
  for (int i = 0; i < g; ++i) total[std::lround(mix_m[i] * 1000)] += mix_p[i];
  return total;
}

// The middle argument is a variance. With 4 the height is halved, and the distance 2 between 1 and
// 3 gives the exponent -4 / (2 * 4) = -0.5.
TEST(Rows, NormalDensity) {
  EXPECT_NEAR(zeldraw::pd(0, 1, 0), 0.39894228380, 5e-12);
  EXPECT_NEAR(zeldraw::pd(1, 4, 3), 0.39894228380 / 2 * std::exp(-0.5), 1e-11);
}

TEST(Rows, PolygenesAndClassVariances) {
  struct Case { float Hm, Hp, D, H, E, bc, base10, infinite; };
  const Case cases[] = {
      {0.9f, 0.0f, 0, 0, 1, 1, 0.1f, 0},
      {0.9f, 0.1f, 1.77778f, 0.44444f, 0, 0.55556f, 0.96667f, 0.91667f},
      {0.8f, 0.2f, 1.77778f, 0.44444f, 0, 0.55556f, 0.96667f, 0.91667f},
  };
  // The last two cases agree because Hp takes up all that Hm leaves, which makes E 0. The argument
  // 0.5 makes H a quarter of D, and 1.77778 / 2 + 0.44444 / 4 = 1.
  for (const Case& c : cases) {
    float D, H, E;
    zeldraw::polygenes(c.Hm, c.Hp, 0.5f, D, H, E);
    EXPECT_NEAR(D, c.D, 1e-5);
    EXPECT_NEAR(H, c.H, 1e-5);
    EXPECT_NEAR(E, c.E, 1e-6);
    EXPECT_NEAR(D / 2 + H / 4 + E, 1, 1e-6);  // the F2 class variance
    EXPECT_NEAR(zeldraw::backcross_variance(D, H, E), c.bc, 1e-5);
    EXPECT_NEAR(zeldraw::family_base_variance(D, H, E, 10), c.base10, 1e-5);
    EXPECT_NEAR(D / 2 + H / 16, c.infinite, 1e-5);
  }
}

TEST(Rows, OneGenePanels) {
  float d, h;
  zeldraw::Major1_row(0.9f, 0, d, h);  // page 1, row 0
  // Hm 0.9 against a class variance of 1 asks for a gene variance of 0.9 / 0.1 = 9, and d * d / 2
  // = 9 gives d = sqrt(18).
  EXPECT_NEAR(d, std::sqrt(18.0), 1e-5);
  EXPECT_EQ(h, 0);
  struct Panel { int k, g; float m[3], s[3]; };
  const Panel panels[] = {
      {0, 3, {-4.24264f, 0, 4.24264f}, {1, 1, 1}},
      {1, 2, {-4.24264f, 0}, {1, 1}},
      {2, 2, {0, 4.24264f}, {1, 1}},
      {3, 3, {-4.24264f, 0, 4.24264f}, {0.1f, 1.0f, 0.1f}},
      {4, 3, {-4.24264f, 0, 4.24264f}, {0.05f, 0.5f, 0.05f}},
      {5, 3, {-4.24264f, 0, 4.24264f}, {0, 0, 0}},
  };
  // In columns 3 and 4 the heterozygote's families also carry d * d / 2 = 9 divided by 10 or 20:
  // 0.1 + 0.9 = 1.0 and 0.05 + 0.45 = 0.5. Column 5 has no such term, so all three variances are
  // 0.
  for (const Panel& p : panels) {
    ASSERT_EQ(zeldraw::Major1_panel(p.k, d, h, 0, 0, 1), p.g);
    float share = 0;
    for (int i = 0; i < p.g; ++i) {
      EXPECT_NEAR(mix_m[i], p.m[i], 1e-5) << "column " << p.k;
      EXPECT_NEAR(mix_s[i], p.s[i], 1e-6) << "column " << p.k;
      share += mix_p[i];
    }
    EXPECT_EQ(share, 1);
  }
  // Over-dominance: the heterozygote beyond the high homozygote.
  zeldraw::Major1_row(0.9f, 1.5f, d, h);
  zeldraw::Major1_panel(0, d, h, 0, 0, 1);
  EXPECT_NEAR(mix_m[1], 1.5 * mix_m[2], 1e-5);
  EXPECT_GT(mix_m[1], mix_m[2]);
  // Family means of a heterozygote keep half its deviation, so 1.5 d in the F2 becomes 0.75 d
  // here.
  zeldraw::Major1_panel(3, d, h, 0, 0, 1);
  EXPECT_NEAR(mix_m[1], 0.75 * d, 1e-5);
}

TEST(Rows, TwoGenePanels) {
  float D, H, E, a1, d1, a2, d2;
  zeldraw::polygenes(0.9f, 0.1f, 0.5f, D, H, E);
  zeldraw::Major2_row(0.9f, 0, 0, 1.0f, a1, d1, a2, d2);  // page 1, upper row 0
  // Two equal genes share the gene variance of 9: a * a / 2 is 4.5 for each, hence 3.
  EXPECT_NEAR(a1, 3, 1e-5);
  EXPECT_NEAR(a2, 3, 1e-5);
  EXPECT_EQ(d1, 0);
  EXPECT_EQ(d2, 0);

  ASSERT_EQ(zeldraw::Major2_panel(0, a1, d1, a2, d2, D, H, E), 9);
  const std::map<long, float> f2 = {{-6000, 1 / 16.f}, {-3000, 4 / 16.f}, {0, 6 / 16.f},
                                    {3000, 4 / 16.f}, {6000, 1 / 16.f}};
  // Nine classes fold onto five positions. The maps can be compared exactly because the shares are
  // sixteenths, which floats add without rounding.
  EXPECT_EQ(by_position(9), f2);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(mix_s[i], 1);

  ASSERT_EQ(zeldraw::Major2_panel(1, a1, d1, a2, d2, D, H, E), 4);
  EXPECT_EQ(by_position(4), (std::map<long, float>{{-6000, .25f}, {-3000, .5f}, {0, .25f}}));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(mix_s[i], 0.55556, 1e-5);
  ASSERT_EQ(zeldraw::Major2_panel(2, a1, d1, a2, d2, D, H, E), 4);
  EXPECT_EQ(by_position(4), (std::map<long, float>{{0, .25f}, {3000, .5f}, {6000, .25f}}));

  // Family means for n = 10: the base, plus a*a/2/10 = 0.45 per
  // heterozygous gene.
  ASSERT_EQ(zeldraw::Major2_panel(3, a1, d1, a2, d2, D, H, E), 9);
  const float want10[9] = {0.96667f, 1.41667f, 0.96667f, 1.41667f, 1.86667f,
                           1.41667f, 0.96667f, 1.41667f, 0.96667f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(mix_s[i], want10[i], 1e-5) << i;
  ASSERT_EQ(zeldraw::Major2_panel(5, a1, d1, a2, d2, D, H, E), 9);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(mix_s[i], 0.91667, 1e-5);

  zeldraw::Major2_row(0.9f, 0, 0, 0.75f, a1, d1, a2, d2);  // lower half, t 0.78125
  // The second gene has 0.75 of the first one's effect. With t = (1 + 0.75 * 0.75) / 2 = 0.78125,
  // a1 is 3 / sqrt(t) and a2 is 0.75 * a1, so the squares still add up to 18.
  EXPECT_NEAR(a1, 3.39411, 1e-5);
  EXPECT_NEAR(a2, 2.54558, 1e-5);

  // Class order 3 x gene 2 + gene 1, halved dominance in the family means.
  zeldraw::Major2_row(0.8f, 1.0f, 0.5f, 0.5f, a1, d1, a2, d2);
  // Digit 0 stands for +a, 1 for the heterozygote and 2 for -a, so index 5 = 3 * 1 + 2 reads d2 /
  // 2 - a1. D, H and E still come from Hm 0.9, which is harmless as only means and shares are
  // checked.
  zeldraw::Major2_panel(3, a1, d1, a2, d2, D, H, E);
  EXPECT_FLOAT_EQ(mix_m[1], d1 / 2 + a2);
  EXPECT_FLOAT_EQ(mix_m[5], -a1 + d2 / 2);
  EXPECT_FLOAT_EQ(mix_m[7], d1 / 2 - a2);
  EXPECT_FLOAT_EQ(mix_p[4], 0.25f);
}

TEST(Rows, ThreeGenePanels) {
  float D, H, E;
  zeldraw::polygenes(0.9f, 0.1f, 0.5f, D, H, E);
  const float a1 = zeldraw::Major3_row(0.9f, 0, 0, 0);  // page 1, row 0
  EXPECT_NEAR(a1, 2.44949, 1e-5);
  const float a[3] = {a1, a1, a1}, d[3] = {0, 0, 0};

  ASSERT_EQ(zeldraw::Major3_panel(0, a, d, D, H, E), 27);
  const float k = 2.44949f;
  std::map<long, float> f2;
  // With equal additive genes only the number of high alleles out of six matters, which gives the
  // binomial counts over 64.
  const int counts[7] = {1, 6, 15, 20, 15, 6, 1};
  for (int i = 0; i < 7; ++i) f2[std::lround((i - 3) * k * 1000)] = counts[i] / 64.f;
  const auto got = by_position(27);
  ASSERT_EQ(got.size(), 7u);
  auto want = f2.begin();
  // Both maps run in ascending order, so they are walked side by side. Positions may differ by 1
  // because k is itself a rounded constant.
  for (const auto& [position, share] : got) {
    EXPECT_NEAR(position, want->first, 1);
    EXPECT_FLOAT_EQ(share, (want++)->second);
  }

  ASSERT_EQ(zeldraw::Major3_panel(3, a, d, D, H, E), 27);
  for (int i = 0; i < 27; ++i) {
    // Reads the index as three base-3 digits and counts the 1s, the heterozygous genes. One of
    // them adds 6 / 2 / 10 = 0.3 to the base of 0.96667.
    const int het = (i / 9 == 1) + (i / 3 % 3 == 1) + (i % 3 == 1);
    const float want_s = het == 0 ? 0.96667f : het == 1 ? 1.26667f : 0;
    if (het <= 1) {
      EXPECT_NEAR(mix_s[i], want_s, 1e-5) << i;
    }
  }
  ASSERT_EQ(zeldraw::Major3_panel(5, a, d, D, H, E), 27);
  for (int i = 0; i < 27; ++i) EXPECT_NEAR(mix_s[i], 0.91667, 1e-5);

  // Backcross columns: the first carries +a or d, the second d or -a.
  ASSERT_EQ(zeldraw::Major3_panel(1, a, d, D, H, E), 8);
  const int first[8] = {3, 2, 2, 1, 2, 1, 1, 0}, second[8] = {0, -1, -1, -2, -1, -2, -2, -3};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(mix_m[i], first[i] * a1, 1e-5);
    EXPECT_EQ(mix_p[i], 0.125f);
    EXPECT_NEAR(mix_s[i], 0.55556, 1e-5);
  }
  zeldraw::Major3_panel(2, a, d, D, H, E);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(mix_m[i], second[i] * a1, 1e-5);

  // Complete dominance: a is 2, the F2 runs from 6 (index 0) to -6 (26);
  // class index 9 x gene 1 + 3 x gene 2 + gene 3.
  const float a2 = zeldraw::Major3_row(0.9f, 1, 1, 1);
  // Dominance adds d * d / 4 to each gene's variance: 2 + 1 = 3 for a = d = 2, and three genes
  // make up the 9 again.
  EXPECT_NEAR(a2, 2, 1e-6);
  const float aa[3] = {a2, a2, a2}, dd[3] = {a2, a2, a2};
  zeldraw::Major3_panel(0, aa, dd, D, H, E);
  EXPECT_NEAR(mix_m[0], 6, 1e-5);
  EXPECT_NEAR(mix_m[26], -6, 1e-5);
  // Index 13 = 9 + 3 + 1 is the triple heterozygote. With d equal to a it lands on the top class
  // at 6, with a share of 1 / 8.
  EXPECT_NEAR(mix_m[13], 6, 1e-5);
  EXPECT_EQ(mix_p[13], 0.125f);
  const float dr[3] = {1, 0.5f, 0};  // tell the genes apart
  zeldraw::Major3_panel(4, aa, dr, D, H, E);
  EXPECT_FLOAT_EQ(mix_m[10], 0.5f + 2 + 0);                 // (d, +a, d)
  EXPECT_FLOAT_EQ(mix_m[4], 2 + 0.25f + 0);                 // (+a, d, d)
  const float base = zeldraw::family_base_variance(D, H, E, 20);
  // Genes 1 and 3 are heterozygous in class 10. Each adds (a * a / 2 + d * d / 4) / 20, with d
  // being 1 and 0.
  EXPECT_FLOAT_EQ(mix_s[10], base + (2 + 0.25f) / 20 + (2 + 0.f) / 20);
  float total = 0;
  for (int i = 0; i < 27; ++i) total += mix_p[i];
  EXPECT_EQ(total, 1);
}

}  // namespace
