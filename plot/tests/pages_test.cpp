// The page series as drawn: page counts, the grid, labels, the empty rows,
// the marks, where the curves stand; and a PNG of every page for people.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <tuple>

#include "capture.h"
#include "screen/png_write.h"
#include "zeldraw.h"

namespace {

using Calls = std::vector<gfx::Call>;

const int kGridX[7] = {0, 58, 117, 175, 234, 292, 351};

bool white(const gfx::Frame& f, int x, int y) { return f.px[y * gfx::kWidth + x] == 15; }

bool is_grid(const gfx::Call& c) {
  return c.op == gfx::Call::Line &&
         ((c.a == 0 && c.c == 351 && c.b == c.d) || (c.b == 0 && c.d == 472 && c.a == c.c));
}

Calls lines_of(const Page& page) {
  Calls lines;
  for (const auto& c : page.calls)
    if (c.op == gfx::Call::Line && !is_grid(c)) lines.push_back(c);
  return lines;
}

TEST(Series, PageCountsGeometryAndOneScreenPerSeries) {
  const int counts[3] = {20, 18, 27};
  for (int genes = 1; genes <= 3; ++genes) {
    Capture capture;
    if (genes == 1) zeldraw::Major1();
    if (genes == 2) zeldraw::Major2();
    if (genes == 3) zeldraw::Major3();
    EXPECT_EQ(capture.pages.size(), counts[genes - 1u]);
    EXPECT_EQ(capture.opens, 1);
    EXPECT_EQ(capture.closes, 1);
    EXPECT_FALSE(gfx::in_graphics());
    EXPECT_EQ(zeldraw::widex, 58);
    EXPECT_EQ(zeldraw::widey, 59);
    EXPECT_EQ(zeldraw::expand_x, genes == 1 ? 4 : 3);
  }
}

TEST(Series, EveryPageHasTheGridOnBlueAndNothingRightOrBelowIt) {
  for (int genes = 1; genes <= 3; ++genes) {
    int number = 0;
    for (const Page& page : series(genes)) {
      ++number;
      const gfx::Frame& f = page.frame;
      EXPECT_EQ(f.bk, 1) << genes << " genes, page " << number;
      bool grid = true, outside = false;
      for (int y = 0; y <= 472; y += 59)
        for (int x = 0; x <= 351; ++x) grid = grid && white(f, x, y);
      for (int x : kGridX)
        for (int y = 0; y <= 472; ++y) grid = grid && white(f, x, y);
      for (int y = 0; y < gfx::kHeight; ++y)
        for (int x = 0; x < gfx::kWidth; ++x)
          if ((x >= 352 || y >= 473) && f.px[y * gfx::kWidth + x] != 0) outside = true;
      EXPECT_TRUE(grid) << genes << " genes, page " << number;
      EXPECT_FALSE(outside) << genes << " genes, page " << number;
    }
  }
}

// The grid as called: background and colour first, nine rows, seven columns.
TEST(Series, GridCallsStandAtTheirPositions) {
  const Page& page = series(1)[0];
  ASSERT_GE(page.calls.size(), 18u);
  EXPECT_EQ(page.calls[0].op, gfx::Call::Bk);
  EXPECT_EQ(page.calls[0].a, 1);
  EXPECT_EQ(page.calls[1].op, gfx::Call::Color);
  EXPECT_EQ(page.calls[1].a, 15);
  for (int i = 0; i < 9; ++i) {
    const auto& c = page.calls[2 + i];
    EXPECT_EQ(std::make_tuple(c.a, c.b, c.c, c.d), std::make_tuple(0, 59 * i, 351, 59 * i));
  }
  for (int i = 0; i < 7; ++i) {
    const auto& c = page.calls[11 + i];
    EXPECT_EQ(std::make_tuple(c.a, c.b, c.c, c.d),
              std::make_tuple(kGridX[i], 0, kGridX[i], 472));
  }
  // The two-gene series draws the grid before every row, the others once.
  for (int genes = 1; genes <= 3; ++genes) {
    int bk = 0;
    for (const auto& c : series(genes)[0].calls) bk += c.op == gfx::Call::Bk;
    EXPECT_EQ(bk, genes == 2 ? 8 : 1);
  }
}

// Labels in the order drawn: rows passed over by the row-skip rule have none.
TEST(Series, LabelsStandInTheirPanelsAndSkippedRowsStayEmpty) {
  for (int genes = 1; genes <= 3; ++genes) {
    const auto& pages = series(genes);
    for (size_t p = 0; p < pages.size(); ++p) {
      std::vector<std::tuple<int, int, std::string>> want, got;
      for (int row = 0; row < 8; ++row) {
        if (genes == 1 && row < static_cast<int>(p / 4) - 1) continue;  // Hp 0.2, 0.3, 0.4
        if (genes == 3 && row == 4) continue;
        const char* const one[6] = {"F2", "B1", "B2", "F3", "F3", "F3"};
        const char* const three[6] = {"F2", "B2", "B1", "F3", "F3", "F3"};
        for (int k = 0; k < 6; ++k) {
          const int x = genes == 1 ? 58 * k + 8 : 58 * k + 38;
          want.emplace_back(x, 59 * row + 8, genes == 3 ? three[k] : one[k]);
        }
      }
      for (const auto& c : pages[p].calls)
        if (c.op == gfx::Call::Text) got.emplace_back(c.a, c.b, c.text);
      EXPECT_EQ(got, want) << genes << " genes, page " << p + 1;
    }
  }
  // The label shows in the picture too: every bit of "F" at (8, 8).
  const auto& rows = gfx::glyph('F');
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      if (rows[row] & (0x80 >> col)) {
        EXPECT_TRUE(white(series(1)[0].frame, 8 + col, 8 + row));
      }
}

// Without polygenes (pages 1-4) the last column has three marks per row in
// place of a curve, centred at x 319 and as tall as the class shares.
TEST(Series, OneGeneMarksWhereFamilyMeansHaveNoVariance) {
  const auto& pages = series(1);
  const auto in_column5 = [](const gfx::Call& c) { return c.a >= 290 && c.c >= 290; };
  for (size_t p = 0; p < 8; ++p) {
    int n = 0;
    for (const auto& c : lines_of(pages[p])) n += in_column5(c);
    if (p < 4) {
      EXPECT_EQ(n, 24) << "page " << p + 1;
    } else {
      EXPECT_GT(n, 24 * 10) << "page " << p + 1;
    }
  }
  std::vector<std::tuple<int, int, int, int>> marks;
  for (const auto& c : lines_of(pages[0]))
    if (in_column5(c) && marks.size() < 3) marks.emplace_back(c.a, c.b, c.c, c.d);
  const std::vector<std::tuple<int, int, int, int>> want = {
      {302, 59, 302, 45}, {319, 59, 319, 30}, {335, 59, 335, 45}};
  EXPECT_EQ(marks, want);
}

// The topmost point of row 0's F2 curve: with both genes additive (page 1)
// the classes stand symmetric about x 0 (pixel 24); on page 3 gene 2 is
// partly dominant and the middle classes move right.
double peak_column(const gfx::Frame& f) {
  int top = 59, sum = 0, n = 0;
  for (int y = 16; y < 59 && n == 0; ++y)  // below the label
    for (int x = 1; x < 58; ++x)
      if (f.px[y * gfx::kWidth + x] != 0) top = y, sum += x, ++n;
  EXPECT_LT(top, 59);
  return n ? double(sum) / n : -1;
}

TEST(Series, TwoGenePagesComeInTheirOrder) {
  const auto& pages = series(2);
  EXPECT_NEAR(peak_column(pages[0].frame), 24, 0.5);
  EXPECT_NEAR(peak_column(pages[1].frame), 24, 0.5);
  const double third = peak_column(pages[2].frame);
  EXPECT_GT(third, 27);
  EXPECT_LT(third, 30);
}

// With complete dominance all eight classes of the first backcross coincide
// and its curve leaves the top of the screen: four pages in all.
TEST(Series, ThreeGeneCurvesRiseOffTheScreen) {
  int pages_off = 0;
  for (const Page& page : series(3)) {
    bool off = false;
    for (const auto& c : lines_of(page)) off = off || c.b < 0 || c.d < 0;
    pages_off += off;
  }
  EXPECT_EQ(pages_off, 4);
}

TEST(Series, WritePagesAsPng) {
  mkdir(PAGES_DIR, 0755);
  for (int genes = 1; genes <= 3; ++genes) {
    int number = 0;
    for (const Page& page : series(genes)) {
      char path[512];
      std::snprintf(path, sizeof path, "%s/m%d_p%02d.png", PAGES_DIR, genes, ++number);
      EXPECT_TRUE(gfx::write_png(path, page.frame)) << path;
    }
  }
}

// ---- one panel's curve ----

class Curve : public ::testing::Test {
 protected:
  void SetUp() override {
    int driver = 0, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    zeldraw::range = 16.0;
    zeldraw::expand_x = 3;
    zeldraw::expand_y = 100;
    capture.log.clear();
  }
  Calls draw(int g, float p, float m, float s) {
    float mp[1] = {p}, mm[1] = {m}, ms[1] = {s};
    zeldraw::draw_mixpdf(0, 58, 59, 15, g, mp, mm, ms);
    Calls lines;
    for (const auto& c : capture.log)
      if (c.op == gfx::Call::Line) lines.push_back(c);
    return lines;
  }
  Capture capture;
};

TEST_F(Curve, NoComponentsDrawNothing) { EXPECT_TRUE(draw(0, 1, 0, 1).empty()); }

TEST_F(Curve, ASmallDensityRunsOnePixelAboveTheBaseLine) {
  // A variance this large is flat: a density of 0.001 across the panel.
  const Calls lines = draw(1, 1, 0, 1 / (6.2831852f * 1e-6f));
  ASSERT_EQ(lines.size(), 57u);
  for (const auto& c : lines) EXPECT_TRUE(c.b == 58 && c.d == 58);
}

TEST_F(Curve, StandardNormalPeaksAtXZero) {
  draw(1, 1, 0, 1);
  int top = 479, at = -1;
  for (int y = 0; y < 59 && at < 0; ++y)
    for (int x = 1; x < 58; ++x)
      if (gfx::frame().px[y * gfx::kWidth + x] != 0) top = y, at = x;
  EXPECT_EQ(top, (int)(59 - 39.894));
  EXPECT_EQ(at, 24);  // x = 24 / 3 - 8
}

TEST_F(Curve, RunsFromTheLeftEdgeToOneShortOfTheRight) {
  zeldraw::range = 12.5;
  zeldraw::expand_x = 4;
  const Calls lines = draw(1, 1, 0, 100);
  ASSERT_EQ(lines.size(), 57u);
  EXPECT_EQ(lines.front().a, 0);
  EXPECT_EQ(lines.back().c, 57);  // x = 57 / 4 - 6.25 = 8.0
  for (size_t j = 1; j < lines.size(); ++j) EXPECT_EQ(lines[j].a, lines[j - 1].c);
}

}  // namespace
