// What every design does with its samples once they are read: the
// statistics line of each generation on the console, the summary block in
// zel.txt, and the start variance the models share.
#pragma once

#include <vector>

namespace zel {

// One generation's sample and where its mean and variance go.
struct SampleStatistics {
  const char* name;  // "P1", "F1", ...
  int n;
  const float* s;
  float* m;
  float* v;
};

// Prints each generation's label and statistics line in order, storing its
// mean and variance (through the design's `ms` and `ss`). The first label
// is `first_label` ("P1: " or "\nP1: "), the others "<name>: ".
void generation_statistics(const std::vector<SampleStatistics>& rows, const char* first_label,
                           float& ms, float& ss);

// The summary block: one "<name>: n=%d  m=%f  s=%f" line a generation, each
// after a line end, the first one too when `first_line_end` is set.
void write_summary(const std::vector<SampleStatistics>& rows, bool first_line_end);

// (np1 vp1 + nf1 vf1 + np2 vp2) / (np1 + nf1 + np2 - 1), the divisor an
// integer.
float pooled_start_variance(int np1, float vp1, int nf1, float vf1, int np2, float vp2);

// One Test line for a generation taken as one normal N(m, v); `capacity`
// is the size of the program's Test work buffer.
void test_one_normal(int n, float m, float v, float* s, int capacity);

}  // namespace zel
