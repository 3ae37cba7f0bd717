// The graphics screen on its own: lines, clipping, text, colours and modes.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <set>

#include "capture.h"
#include "screen/graphics.h"

namespace {

// Counts pixels whose colour index is not 0, the value a cleared frame holds, so a line drawn in
// colour 0 would not be counted.
int count_set(const gfx::Frame& frame) {
  int n = 0;
  for (auto v : frame.px) n += v != 0;
  return n;
}

// Reads the live frame without a bounds check, so x and y must lie on the screen.
bool set_at(int x, int y) { return gfx::frame().px[y * gfx::kWidth + x] != 0; }

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    int driver = 0, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    // A fatal failure here makes GoogleTest leave out the test body, so no test draws without an
    // open screen.
    ASSERT_EQ(gfx::graphresult(), gfx::kOk);
  }
  Capture capture;
};

TEST_F(Screen, LinesDrawBothEndsAndOnePixelPerStep) {
  struct Case { int x1, y1, x2, y2; };
  const Case cases[] = {
      {10, 20, 30, 20},   {30, 20, 10, 20},  // horizontal, either way
      {5, 5, 5, 100},     {5, 100, 5, 5},    // vertical
      {0, 0, 50, 50},     {50, 0, 0, 50},    // diagonals
      {3, 7, 40, 19},     {40, 19, 3, 7},    // shallow, reversed
      {100, 100, 100, 100},                  // a point
      {0, 0, 639, 479},   {639, 0, 0, 479},  // corner to corner
  };
  for (const Case& c : cases) {
    gfx::cleardevice();
    gfx::line(c.x1, c.y1, c.x2, c.y2);
    // The longer axis sets the number of steps: corner to corner is max(639, 479) = 639 steps and
    // 640 pixels, and a point is 0 steps and one pixel.
    const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(count_set(gfx::frame()), steps + 1) << c.x1 << "," << c.y1 << " " << c.x2;
    EXPECT_TRUE(set_at(c.x1, c.y1));
    EXPECT_TRUE(set_at(c.x2, c.y2));
  }
}

TEST_F(Screen, LinesLeavingTheScreenAreClippedQuickly) {
  // The clock guards against walking a line pixel by pixel from end to end: the widest cases span
  // about four thousand million columns, of which at most 640 are visible.
  const auto start = std::chrono::steady_clock::now();
  struct Case { int x1, y1, x2, y2, pixels; };
  const Case cases[] = {
      {-100, 10, 700, 10, 640},          // through, horizontally
      {50, -30, 50, 500, 480},           // through, vertically
      {20, 40, 20, -5, 41},              // a curve rising off the top
      {-5, -5, -1, -100, 0},             // wholly off screen
      {INT_MIN, 0, INT_MIN, 479, 0},
      {INT_MIN, 200, INT_MAX, 200, 640},
      {300, INT_MIN, 300, INT_MAX, 480},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 480},  // y = x, from the corner
      {INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0},    // y = -x - 1 misses the corner
      {INT_MIN, 479, INT_MAX, 0, 640},
  };
  // The counts follow from the visible part: rows 0 to 40 make 41 pixels, and the diagonal y = x
  // ends after 480 because the screen is only 480 rows high.
  for (const Case& c : cases) {
    gfx::cleardevice();
    gfx::line(c.x1, c.y1, c.x2, c.y2);
    const int n = count_set(gfx::frame());
    EXPECT_EQ(n, c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  gfx::cleardevice();
  // A count alone would not notice a shifted line, so the rising case is drawn again and its ends
  // are checked.
  gfx::line(20, 40, 20, -5);
  EXPECT_TRUE(set_at(20, 0) && set_at(20, 40) && !set_at(20, 41));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(Screen, TextPaintsOnlyTheGlyphBitsInTheCurrentColour) {
  gfx::setcolor(4);
  // On a blank screen, glyph bits that are 0 could be painted in colour 0 unseen. Over red they
  // must stay 4.
  for (int y = 20; y < 28; ++y) gfx::line(0, y, 100, y);  // a red block under the text
  gfx::setcolor(15);
  gfx::outtextxy(10, 20, "F2");
  for (int k = 0; k < 2; ++k) {
    const auto& rows = gfx::glyph("F2"[k]);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int value = gfx::frame().px[(20 + row) * gfx::kWidth + 10 + 8 * k + col];
        EXPECT_EQ(value, (rows[row] & (0x80 >> col)) ? 15 : 4);
      }
  }
  gfx::cleardevice();
  // Only the first letter's upper left 4 x 4 pixels fit at (636, 476); the second starts at x 644.
  gfx::outtextxy(636, 476, "B1");  // half off screen: the visible part only
  gfx::outtextxy(-4, -4, "\x01\x80");  // no glyphs: nothing
  EXPECT_GT(count_set(gfx::frame()), 0);
  for (int x = 0; x < 8; ++x) EXPECT_FALSE(set_at(x, 0));
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
  std::set<std::array<std::uint8_t, 8>> seen;
  for (int c = 0x21; c < 0x7f; ++c) {
    const auto& rows = gfx::glyph(static_cast<char>(c));
    EXPECT_NE(rows, gfx::glyph(' ')) << char(c);
    // insert reports false when an equal bitmap is already in the set, which is how two characters
    // with the same glyph are found.
    EXPECT_TRUE(seen.insert(rows).second) << "duplicate glyph " << char(c);
  }
  EXPECT_EQ(gfx::glyph('\x7f'), gfx::glyph(' '));
}

TEST_F(Screen, BackgroundColourShowsOnWhatIsAlreadyDrawn) {
  gfx::line(0, 0, 9, 0);
  gfx::setbkcolor(1);  // no clear in between, as on the first page
  // A reference to the live frame, so the checks after cleardevice see the cleared pixels. The
  // pixels hold colour indices, and shown turns them into RGB with the current background.
  const gfx::Frame& f = gfx::frame();
  EXPECT_EQ(gfx::shown(f, 5, 5).b, 0xAA);
  EXPECT_EQ(gfx::shown(f, 5, 5).r, 0x00);
  EXPECT_EQ(gfx::shown(f, 5, 0).r, 0xFF);  // the white line stays white
  gfx::cleardevice();
  EXPECT_EQ(count_set(f), 0);
  EXPECT_EQ(f.bk, 1);
}

TEST_F(Screen, InitgraphStartsAfreshAndTextModeDrawsNothing) {
  gfx::setcolor(4);
  gfx::setbkcolor(2);
  gfx::line(0, 0, 5, 5);
  gfx::closegraph();
  EXPECT_FALSE(gfx::in_graphics());
  gfx::line(10, 10, 20, 20);
  gfx::outtextxy(30, 30, "F3");
  gfx::setbkcolor(5);
  // The diagonal from (0, 0) to (5, 5) leaves six pixels. They outlive closegraph, and the three
  // calls made in text mode add nothing.
  EXPECT_EQ(count_set(gfx::frame()), 6);
  EXPECT_EQ(gfx::frame().bk, 2);
  EXPECT_EQ(gfx::getch(), -1);  // never waits with no screen shown
  EXPECT_TRUE(capture.pages.empty());

  int driver = 0, mode = 0;
  gfx::initgraph(&driver, &mode, "..\\bgi");
  EXPECT_EQ(count_set(gfx::frame()), 0);
  EXPECT_EQ(gfx::frame().bk, 0);
  gfx::line(1, 1, 1, 1);
  // Pixel (1, 1) is 15 although colour 4 was set before, so initgraph also resets the drawing
  // colour.
  EXPECT_EQ(gfx::frame().px[gfx::kWidth + 1], 15);
  EXPECT_EQ(gfx::getmaxx(), 639);
  EXPECT_EQ(gfx::getmaxy(), 479);
  // One open comes from SetUp and one from this test, whose second screen is still open here.
  EXPECT_EQ(capture.opens, 2);
  EXPECT_EQ(capture.closes, 1);
}

TEST(NoScreen, FailingBackendLeavesTextMode) {
  Capture capture(true);
  int driver = 0, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  EXPECT_EQ(gfx::graphresult(), gfx::kNoScreen);
  EXPECT_EQ(gfx::graphresult(), gfx::kOk);  // reading resets it
  EXPECT_STREQ(gfx::graph_error_text(), "test has no screen");
  EXPECT_FALSE(gfx::in_graphics());
  EXPECT_EQ(gfx::getch(), -1);
  gfx::closegraph();
  // The screen never opened, so closegraph must not pass a close on to the backend.
  EXPECT_EQ(capture.closes, 0);
}

}  // namespace
