#include "graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gfx {

// The standard 16 colours of the EGA/VGA text and graphics modes.
const Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

Rgb shown(const Frame& frame, int x, int y) {
  const int value = frame.px[y * kWidth + x];
  return kPalette[value == 0 ? frame.bk : value];
}

namespace {

struct State {
  Frame frame;
  bool graphics = false;
  int color = 15;
  int result = kOk;
  const char* error = "";
  Backend* backend = nullptr;
  std::vector<Call>* log = nullptr;
} state;

void record(Call::Op op, int a = 0, int b = 0, int c = 0, int d = 0,
            const char* text = "") {
  if (state.log != nullptr) state.log->push_back(Call{op, a, b, c, d, text});
}

void plot(long long x, long long y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  state.frame.px[y * kWidth + x] = static_cast<std::uint8_t>(state.color);
}

// Cuts the segment to the screen rectangle (Liang-Barsky); false when
// nothing of it is on screen. Done in double so any int end is safe, and
// the work never grows with the length of the off-screen part.
bool clip(double& x1, double& y1, double& x2, double& y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1, (kWidth - 1) - x1, y1, (kHeight - 1) - y1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

long long to_pixel(double v, int limit) {
  return std::min<long long>(std::max<long long>(std::llround(v), 0), limit - 1);
}

}  // namespace

void use_backend(Backend* backend) { state.backend = backend; }
void log_calls(std::vector<Call>* log) { state.log = log; }

// The driver, mode and driver directory are accepted for the callers' sake:
// there is one screen mode and no driver files.
void initgraph(int*, int*, const char*) {
  if (state.graphics) closegraph();
  if (state.backend == nullptr || !state.backend->open()) {
    state.result = kNoScreen;
    state.error = state.backend == nullptr ? "no screen" : state.backend->why();
    return;
  }
  state.graphics = true;
  state.result = kOk;
  state.color = 15;
  state.frame.px.fill(0);
  state.frame.bk = 0;
}

int graphresult() {
  const int result = state.result;
  state.result = kOk;
  return result;
}

const char* graph_error_text() { return state.error; }

int getmaxx() { return kWidth - 1; }
int getmaxy() { return kHeight - 1; }
bool in_graphics() { return state.graphics; }
const Frame& frame() { return state.frame; }

void setbkcolor(int color) {
  if (!state.graphics) return;
  record(Call::Bk, color);
  state.frame.bk = color & 15;
}

void setcolor(int color) {
  if (!state.graphics) return;
  record(Call::Color, color);
  state.color = color & 15;
}

void line(int x1, int y1, int x2, int y2) {
  if (!state.graphics) return;
  record(Call::Line, x1, y1, x2, y2);
  long long ax = x1, ay = y1, bx = x2, by = y2;
  const auto on = [](long long x, long long y) {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
  };
  if (!on(ax, ay) || !on(bx, by)) {
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    if (!clip(cx1, cy1, cx2, cy2)) return;
    ax = to_pixel(cx1, kWidth);
    ay = to_pixel(cy1, kHeight);
    bx = to_pixel(cx2, kWidth);
    by = to_pixel(cy2, kHeight);
  }
  // Bresenham, both ends drawn.
  const long long dx = std::llabs(bx - ax), dy = -std::llabs(by - ay);
  const long long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  long long err = dx + dy;
  for (;;) {
    plot(ax, ay);
    if (ax == bx && ay == by) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
}

void outtextxy(int x, int y, const char* text) {
  if (!state.graphics) return;
  record(Call::Text, x, y, 0, 0, text);
  long long left = x;
  for (const char* c = text; *c != '\0'; ++c, left += 8) {
    if (left >= kWidth) break;
    const auto& rows = glyph(*c);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (rows[row] & (0x80 >> col)) plot(left + col, static_cast<long long>(y) + row);
  }
}

void cleardevice() {
  if (!state.graphics) return;
  record(Call::Clear);
  state.frame.px.fill(0);
}

void closegraph() {
  if (!state.graphics) return;
  state.graphics = false;
  state.backend->close();
}

// Shows the page and waits for one key. A window closed by the user ends
// the program, as the series have no way out before their last page.
int getch() {
  if (!state.graphics) return -1;  // no screen anybody looks at: never wait
  state.backend->present(state.frame);
  if (state.backend->wait_key() == Key::Closed) {
    closegraph();
    std::exit(0);
  }
  return 0;
}

}  // namespace gfx
