/*
 * Computes each sample's mean and variance through its row's pointers; write_summary only prints
 * what those hold, so they must be filled first.
 */
#include "statistics.h"

#include "console.h"
#include "density.h"
#include "gof_test.h"
#include "results.h"

namespace zel {

void generation_statistics(const std::vector<SampleStatistics>& rows, const char* first_label,
                           float& ms, float& ss) {
  bool first = true;
  for (const SampleStatistics& r : rows) {
    if (first)
      con().printf("%s", first_label);
    else
      con().printf("%s: ", r.name);
    first = false;
    // The caller's ms and ss end up holding the last row's figures.
    Mean_variance(r.n, r.s, ms, ss);
    *r.m = ms;
    *r.v = ss;
  }
}

void write_summary(const std::vector<SampleStatistics>& rows, bool first_line_end) {
  Results in;
  bool first = true;
  for (const SampleStatistics& r : rows) {
    // Line ends come before rows, so the last row stays unterminated.
    in.printf("%s%s: n=%d  m=%f  s=%f", first && !first_line_end ? "" : "\n", r.name, r.n, *r.m,
              *r.v);
    first = false;
  }
  in.close();
}

// Weights are n, the divisor is total n less 1: three samples of 3 with variance 2 give 18 / 8 =
// 2.25.
float pooled_start_variance(int np1, float vp1, int nf1, float vf1, int np2, float vp2) {
  return static_cast<float>((static_cast<double>(np1) * vp1 + static_cast<double>(nf1) * vf1 +
                             static_cast<double>(np2) * vp2) /
                            (np1 + nf1 + np2 - 1));
}

void test_one_normal(int n, float m, float v, float* s, int capacity) {
  const float pp[1] = {1}, mm[1] = {m}, vv[1] = {v};
  Test(1, n, pp, mm, vv, s, capacity);
}

}  // namespace zel
