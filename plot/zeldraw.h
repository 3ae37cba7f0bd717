// ZELDRAW: theoretical densities of F2, backcrosses and F2:3 family means
// for one, two or three major genes, page after page on the graphics screen.
#pragma once

namespace zeldraw {

// Page geometry and the mixture about to be drawn; each series sets them.
extern int widex, widey;
extern float range;
extern int expand_x, expand_y;
extern float mix_p[30], mix_m[30], mix_s[30];

// The keyboard dialogue; returns at the answer 0. End of input throws
// zel::RunStop.
void dialogue();

bool initialize();  // false: no graphics screen, the series is skipped
void draw_coord1();
void draw_coord2();
void draw_mixpdf(int minx, int maxx, int maxy, int color, int g, float* mix_p,
                 float* mix_m, float* mix_s);
double pd(float m, float s, float x);

void Major1();
void Major2();
void Major3();

// What a row and its panels hold, apart from drawing them. The panel
// functions fill the first g entries of mix_p, mix_m, mix_s and return g.
void polygenes(float Hm, float Hp, float MR, float& D, float& H, float& E);
float backcross_variance(float D, float H, float E);
float family_base_variance(float D, float H, float E, int n);

void Major1_row(float Hm, float r, float& d, float& h);
int Major1_panel(int k, float d, float h, float D, float H, float E);

void Major2_row(float Hm, float r1, float r2, float r, float& a1, float& d1,
                float& a2, float& d2);
int Major2_panel(int k, float a1, float d1, float a2, float d2, float D, float H,
                 float E);

float Major3_row(float Hm, float r1, float r2, float r3);  // a of every gene
int Major3_panel(int k, const float a[3], const float d[3], float D, float H,
                 float E);

}  // namespace zeldraw
