/*
 * Plots pages of normal-mixture densities for one, two or three major genes. The dialogue picks a
 * series, which opens the screen, sets the cell size and scales and walks its parameter grid. For
 * a row, polygenes and a row function turn the parameters into variances and effects; for each of
 * its six panels, a panel function fills the shared mix_p, mix_m and mix_s and returns the
 * component count. The panel is drawn at once, before the next one overwrites those arrays. The
 * scales must be set first, since draw_mixpdf divides by expand_x.
 */
#include "zeldraw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "screen/graphics.h"

namespace zeldraw {

using gfx::cleardevice;
using gfx::closegraph;
using gfx::getch;
using gfx::getmaxx;
using gfx::getmaxy;
using gfx::line;
using gfx::outtextxy;
using gfx::setbkcolor;
using gfx::setcolor;

int widex, widey;
float range;
int expand_x, expand_y;
float mix_p[30], mix_m[30], mix_s[30];

namespace {

// Only a whole integer token is a choice; anything else (a word, a fraction,
// a number beyond int, an over-long word) comes back as -1, which the
// dialogue calls invalid.
int read_choice() {
  int value;
  return zel::con().read_integer(value) ? value : -1;
}

// Six columns share the left 55% of the screen and eight rows its height: getmaxx 639 and getmaxy
// 479 give cells of 58 by 59 pixels. Called after initialize, as the size comes from the open
// screen.
void set_geometry() {
  widex = (int)(getmaxx() * 0.55 / 6.0);
  widey = getmaxy() / 8;
}

void label(int x, int y, const char* text) {
  char buffer[100];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  outtextxy(x, y, buffer);
}

}  // namespace

void dialogue() {
  zel::con().clear_screen();
  zel::con() << "Input the number of major genes(1, 2 or 3, 0=Exit): ";
  int major_g = read_choice();
  while (major_g != 0) {
    switch (major_g) {
      case 1: Major1(); break;
      case 2: Major2(); break;
      case 3: Major3(); break;
      default: zel::con() << "Invalid choice" << "\n";
    }
    zel::con() << "Input the number of magor gene(1, 2 or 3, 0=Exit): ";
    major_g = read_choice();
  }
}

// Without a screen the series would wait blind for twenty-odd key presses,
// so it is skipped with a word and the dialogue goes on.
bool initialize() {
  int graphdriver = 0, graphmode = 0;
  gfx::initgraph(&graphdriver, &graphmode, "..\\bgi");
  if (gfx::graphresult() != gfx::kOk) {
    zel::con() << "Cannot open the graphics screen: " << gfx::graph_error_text()
               << ".\n";
    return false;
  }
  return true;
}

// The vertical lines come from the untruncated width, so from the second
// column on they stand a few pixels right of the panel edges.
void draw_coord1() {
  setbkcolor(1);
  setcolor(15);
  for (int i = 0; i <= 8; ++i) line(0, i * widey, (int)(getmaxx() * 0.55), i * widey);
  for (int i = 0; i <= 6; ++i) {
    const int x = (int)(getmaxx() * 0.55 * i / 6.0);
    line(x, 0, x, 8 * widey);
  }
}

void draw_coord2() { draw_coord1(); }

void draw_mixpdf(int minx, int maxx, int maxy, int color, int g, float* mix_p,
                 float* mix_m, float* mix_s) {
  setcolor(color);
  const auto height = [&](int j) {
    const float x = (float)(j - minx) / expand_x - range / 2;
    float f = 0;
    for (int i = 0; i < g; ++i) f += pd(mix_m[i], mix_s[i], x) * mix_p[i];
    const float y = maxy - expand_y * f;
    return y;
  };
  // The casts truncate toward zero, so any density that moves the float off
  // maxy draws one pixel above the base line. The built-in grids keep every
  // y far inside int range.
  float y1 = height(minx);
  for (int j = minx + 1; j < maxx; ++j) {
    const float y2 = height(j);
    if ((int)y2 < maxy && (int)y1 < maxy) line(j - 1, (int)y1, j, (int)y2);
    y1 = y2;
  }
}

// s is the variance, not the standard deviation, and must be above 0 because it is a divisor. At x
// = m with s = 1 the result is 0.3989.
double pd(float m, float s, float x) {
  return 1 / std::sqrt(6.2831852 * s) * std::exp((double)(-(x - m) * (x - m) / (2 * s)));
}

// Scaled so that D/2 + H/4 + E = 1, which is why the F2 panels set every mix_s to 1. Hm 0.5, Hp
// 0.1 and MR 0.5 give D = 0.3556, H = 0.0889 and E = 0.8: 0.1778 + 0.0222 + 0.8 = 1. Hm must stay
// below 1.
void polygenes(float Hm, float Hp, float MR, float& D, float& H, float& E) {
  D = Hp * 4.0 / (1 - Hm) / (MR * MR + 2.0);
  H = D * MR * MR;
  E = (1 - Hp - Hm) / (1 - Hm);
}

float backcross_variance(float D, float H, float E) { return (D + H) / 4 + E; }

// The first two terms remain however large the family is; the bracket shrinks with its size n. The
// panels for k = 5 keep just those two terms.
float family_base_variance(float D, float H, float E, int n) {
  return D / 2 + H / 16 + (D / 4 + H / 8 + E) / n;
}

// ---- one major gene ----

void Major1_row(float Hm, float r, float& d, float& h) {
  // Solves d*d/2 + h*h/4 = Hm / (1 - Hm) with h = r * d. Against a variance of 1 within each F2
  // class, the major gene then makes up the share Hm of the total: Hm 0.5 and r 0 give d*d/2 = 1,
  // half of 2.
  d = std::sqrt((double)(Hm * 4.0 / (r * r + 2.0) / (1 - Hm)));
  h = r * d;
}

// k picks the column: 0 the F2, 1 and 2 the backcrosses, 3 and 4 means of families of 10 and 20, 5
// the limit for large families. Entries past the returned count may be left from an earlier panel.
int Major1_panel(int k, float d, float h, float D, float H, float E) {
  if (k == 0 || k >= 3) {
    mix_p[0] = 0.25, mix_p[1] = 0.5, mix_p[2] = 0.25;
    if (k == 0) {
      mix_m[0] = -d, mix_m[1] = h, mix_m[2] = d;
      mix_s[0] = mix_s[1] = mix_s[2] = 1;
      return 3;
    }
    mix_m[0] = -d, mix_m[1] = h * 0.5, mix_m[2] = d;
    if (k == 5) {
      mix_s[0] = mix_s[1] = mix_s[2] = D / 2 + H / 16;
    } else {
      const int n = k == 3 ? 10 : 20;
      const float base = family_base_variance(D, H, E, n);
      mix_s[0] = base;
      // Only the family of a heterozygote still segregates at the major gene, so the middle class
      // alone gains this term; its mean is h / 2 for the same reason.
      mix_s[1] = base + (d * d / 2 + h * h / 4) / n;
      mix_s[2] = base;
    }
    return 3;
  }
  mix_p[0] = mix_p[1] = 0.5;
  if (k == 1) mix_m[0] = -d, mix_m[1] = h;
  else mix_m[0] = h, mix_m[1] = d;
  mix_s[0] = mix_s[1] = backcross_variance(D, H, E);
  return 2;
}

void Major1() {
  const float Hm[8] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f};
  const float r[4] = {0, 0.5f, 1.0f, 1.5f};
  const float Hp[5] = {0, 0.1f, 0.2f, 0.3f, 0.4f};
  const float MR = 0.5;
  static const char* const kLabel[6] = {"F2", "B1", "B2", "F3", "F3", "F3"};

  if (!initialize()) return;
  set_geometry();
  range = 12.5;
  expand_x = (int)(widex / range);
  for (int l = 0; l < 5; ++l) {
    expand_y = l == 0 ? 50 : l == 1 ? 70 : 100;
    for (int j = 0; j < 4; ++j) {
      draw_coord1();
      for (int i = 0; i < 8; ++i) {
        // Unbounded as written; the last row's Hm 0.2 plus any Hp of the
        // built-in grid stays below 1.001, so it always stops inside.
        while (Hm[i] + Hp[l] > 1.001) i++;
        float D, H, E, d, h;
        polygenes(Hm[i], Hp[l], MR, D, H, E);
        Major1_row(Hm[i], r[j], d, h);
        // The row follows i after any skipping, so a skipped Hm leaves its row empty: at Hp 0.4
        // the first curves stand in row 3, for Hm 0.6.
        const int miny = i * widey, maxy = miny + widey;
        for (int k = 0; k < 6; ++k) {
          const int minx = k * widex, maxx = minx + widex;
          const int g = Major1_panel(k, d, h, D, H, E);
          if (k == 5 && !(D / 2 + H / 16 > 0)) {
            // No family-mean variance: marks at the class means, as tall as
            // the class proportions, in place of a curve.
            const int cx = minx + widex / 2;
            const int t[3] = {widey / 4, widey / 2, widey / 4};
            for (int c = 0; c < 3; ++c) {
              const int x = (int)(cx + expand_x * mix_m[c]);
              line(x, maxy, x, maxy - t[c]);
            }
          } else {
            draw_mixpdf(minx, maxx, maxy, 15, g, mix_p, mix_m, mix_s);
          }
          label(minx + 8, miny + 8, kLabel[k]);
          if (k == 0) setcolor(15);
        }
      }
      getch();
      cleardevice();
    }
  }
  closegraph();
}

// ---- two major genes ----

void Major2_row(float Hm, float r1, float r2, float r, float& a1, float& d1,
                float& a2, float& d2) {
  // t is the variance of both genes in units of a1 * a1, set equal to Hm / (1 - Hm). Hm 0.8, r1 =
  // r2 = 0 and r = 1 give t = 1 and a1 = a2 = 2.
  const float t = r1 * 0.25 * r1 + 0.5 + (r2 * 0.25 * r2 + 0.5) * r * r;
  a1 = std::sqrt((double)(Hm / (1 - Hm) / t));
  d1 = r1 * a1;
  a2 = r * a1;
  d2 = r2 * a2;
}

int Major2_panel(int k, float a1, float d1, float a2, float d2, float D, float H,
                 float E) {
  if (k == 1 || k == 2) {
    const float bc = backcross_variance(D, H, E);
    for (int i = 0; i < 4; ++i) mix_p[i] = 0.25, mix_s[i] = bc;
    if (k == 1) {
      mix_m[0] = -a1 - a2, mix_m[1] = -a1 + d2, mix_m[2] = d1 - a2, mix_m[3] = d1 + d2;
    } else {
      mix_m[0] = d1 + d2, mix_m[1] = d1 + a2, mix_m[2] = a1 + d2, mix_m[3] = a1 + a2;
    }
    return 4;
  }
  const float share[3] = {0.25, 0.5, 0.25};
  const int n = k == 3 ? 10 : 20;
  const float base = k == 5 ? D / 2 + H / 16 : family_base_variance(D, H, E, n);
  for (int c2 = 0; c2 < 3; ++c2)
    for (int c1 = 0; c1 < 3; ++c1) {
      // Gene 1 runs fastest; class 0 is +a, 1 the heterozygote, 2 -a. Entry 3 is c2 = 1, c1 = 0:
      // share 0.5 * 0.25 = 0.125 and mean a1 + h2.
      const int i = 3 * c2 + c1;
      mix_p[i] = share[c1] * share[c2];
      const float h1 = k == 0 ? d1 : d1 / 2, h2 = k == 0 ? d2 : d2 / 2;
      const float v1 = c1 == 0 ? a1 : c1 == 1 ? h1 : -a1;
      const float v2 = c2 == 0 ? a2 : c2 == 1 ? h2 : -a2;
      mix_m[i] = v1 + v2;
      if (k == 0) {
        mix_s[i] = 1;
      } else if (k == 5 || (c1 != 1 && c2 != 1)) {
        mix_s[i] = base;
      } else {
        // Each heterozygous gene adds its own variance within the family, so the double
        // heterozygote gets both terms.
        float segregating = 0;
        if (c1 == 1) segregating += a1 * a1 / 2 + d1 * d1 / 4;
        if (c2 == 1) segregating += a2 * a2 / 2 + d2 * d2 / 4;
        mix_s[i] = base + segregating / n;
      }
    }
  return 9;
}

namespace {

// Draws four rows from row top down and neither waits nor clears, so that two calls can fill one
// page.
void Major2_half(int top, float r1, float r2, float r) {
  const float Hm[4] = {0.9f, 0.8f, 0.7f, 0.6f};
  const float Hp = 0.1f, MR = 0.5;
  static const char* const kLabel[6] = {"F2", "B1", "B2", "F3", "F3", "F3"};
  for (int ihm = 0; ihm < 4; ++ihm) {
    draw_coord2();
    while (Hm[ihm] + Hp > 1.001) ihm++;  // never skips at Hp 0.1
    float D, H, E, a1, d1, a2, d2;
    polygenes(Hm[ihm], Hp, MR, D, H, E);
    Major2_row(Hm[ihm], r1, r2, r, a1, d1, a2, d2);
    const int miny = (top + ihm) * widey, maxy = miny + widey;
    for (int k = 0; k < 6; ++k) {
      const int minx = k * widex, maxx = minx + widex;
      const int g = Major2_panel(k, a1, d1, a2, d2, D, H, E);
      draw_mixpdf(minx, maxx, maxy, 15, g, mix_p, mix_m, mix_s);
      label(maxx - 20, miny + 8, kLabel[k]);
      if (k == 0) setcolor(15);
    }
  }
}

}  // namespace

void Major2() {
  const float r1[3] = {0, 0.5f, 1.0f};
  const float r2[3] = {0, 0.5f, 1.0f};
  const float r[4] = {1.0f, 0.75f, 0.5f, 0.25f};

  if (!initialize()) return;
  set_geometry();
  range = 16.0;
  expand_x = (int)(widex / range);
  expand_y = 100;
  for (int ir1 = 0; ir1 < 3; ++ir1)
    for (int ir2 = 0; ir2 < 3; ++ir2)
      for (int ir = 0; ir <= 2; ir += 2) {
        // ir steps by two: the pages pair r 1.0 with 0.75, then 0.5 with 0.25.
        Major2_half(0, r1[ir1], r2[ir2], r[ir]);
        Major2_half(4, r1[ir1], r2[ir2], r[ir + 1]);
        setcolor(15);
        getch();
        cleardevice();
      }
  closegraph();
}

// ---- three major genes ----

float Major3_row(float Hm, float r1, float r2, float r3) {
  // The three genes share one a; 1.5 is their three halves from a*a/2 each. Hm 0.6 with all ratios
  // 0 gives 1.5 / 1.5, so a = 1.
  return std::sqrt(Hm / (1 - Hm) /
                   (r1 * r1 / 4.0 + 1.5 + r2 * r2 / 4.0 + r3 * r3 / 4.0));
}

int Major3_panel(int k, const float a[3], const float d[3], float D, float H,
                 float E) {
  if (k == 1 || k == 2) {
    // Column 1 carries +a or d at each gene, column 2 d or -a.
    const float bc = backcross_variance(D, H, E);
    for (int i = 0; i < 8; ++i) {
      float v[3];
      for (int gene = 0; gene < 3; ++gene) {
        // Gene 0 reads the highest of three bits. For k = 1, i = 5 (binary 101) gives d, a, d.
        const int b = (i >> (2 - gene)) & 1;
        v[gene] = k == 1 ? (b == 0 ? a[gene] : d[gene]) : (b == 0 ? d[gene] : -a[gene]);
      }
      mix_p[i] = 0.125;
      mix_m[i] = (v[0] + v[1]) + v[2];
      mix_s[i] = bc;
    }
    return 8;
  }
  const float share[3] = {0.25, 0.5, 0.25};
  const int n = k == 3 ? 10 : 20;
  const float base = k == 5 ? D / 2 + H / 16 : family_base_variance(D, H, E, n);
  for (int i = 0; i < 27; ++i) {
    // The base-3 digits of i are the classes of the three genes. i = 14 gives 1, 1, 2: two
    // heterozygotes and a -a, with p = 0.5 * 0.5 * 0.25 = 0.0625.
    const int c[3] = {i / 9, i / 3 % 3, i % 3};
    float p = 1, m = 0, s = base;
    for (int gene = 0; gene < 3; ++gene) {
      p *= share[c[gene]];
      const float het = k == 0 ? d[gene] : d[gene] / 2;
      m += c[gene] == 0 ? a[gene] : c[gene] == 1 ? het : -a[gene];
      if (c[gene] == 1 && k != 0 && k != 5)
        s += (a[gene] * a[gene] / 2 + d[gene] * d[gene] / 4) / n;
    }
    mix_p[i] = p;
    mix_m[i] = m;
    mix_s[i] = k == 0 ? 1 : s;
  }
  return 27;
}

void Major3() {
  const float Hm[4] = {0.9f, 0.8f, 0.7f, 0.6f};
  const float Hp[2] = {0.1f, 0.2f};
  const float r1[3] = {0, 0.5f, 1.0f}, r2[3] = {0, 0.5f, 1.0f}, r3[3] = {0, 0.5f, 1.0f};
  const float MR = 0.5;
  // Labelled by content, as in the other two series: "B1" over the
  // backcross with d or -a at each gene, "B2" over the one with +a or d.
  static const char* const kLabel[6] = {"F2", "B2", "B1", "F3", "F3", "F3"};

  if (!initialize()) return;
  set_geometry();
  range = 16.0;
  expand_x = (int)(widex / range);
  expand_y = 150;
  for (int ir1 = 0; ir1 < 3; ++ir1)
    for (int ir2 = 0; ir2 < 3; ++ir2)
      for (int ir3 = 0; ir3 < 3; ++ir3) {
        draw_coord2();
        for (int ihp = 0; ihp < 2; ++ihp)
          for (int ihm = 0; ihm < 4; ++ihm) {
            // The lower half passes over Hm 0.9 (0.9 + 0.2 > 1.001): its
            // first screen row stays empty.
            while (Hm[ihm] + Hp[ihp] > 1.001) ihm++;
            float D, H, E;
            polygenes(Hm[ihm], Hp[ihp], MR, D, H, E);
            const float a1 = Major3_row(Hm[ihm], r1[ir1], r2[ir2], r3[ir3]);
            const float a[3] = {a1, a1, a1};
            const float d[3] = {r1[ir1] * a[0], r2[ir2] * a[1], r3[ir3] * a[2]};
            // Hp 0.1 fills rows 0 to 3 and Hp 0.2 rows 4 to 7 of the same page.
            const int miny = (4 * ihp + ihm) * widey, maxy = miny + widey;
            for (int k = 0; k < 6; ++k) {
              const int minx = k * widex, maxx = minx + widex;
              const int g = Major3_panel(k, a, d, D, H, E);
              draw_mixpdf(minx, maxx, maxy, 15, g, mix_p, mix_m, mix_s);
              label(maxx - 20, miny + 8, kLabel[k]);
              if (k == 0) setcolor(15);
            }
          }
        setcolor(15);
        getch();
        cleardevice();
      }
  closegraph();
}

}  // namespace zeldraw
