// Goodness of fit of a sample to a fitted normal or normal mixture: three
// moment tests of uniformity, Cramer-von Mises W and Kolmogorov-Smirnov D,
// appended to the results file as one line.
#pragma once

namespace zel {

// Ascending order in place.
void sort(int num, float* sample);

// Kolmogorov-Smirnov distance of the sorted sample s from the mixture.
float EDF(int g, int ns, const float* p, const float* m, const float* v,
          const float* s);

// Sorts s in place, then appends one Test line. `capacity` is the size of
// the work buffer of the program (500, or 400 in ZELCD); ns must not exceed
// it, and must be at least 3.
void Test(int g, int ns, const float* p, const float* m, const float* v,
          float* s, int capacity = 500);

}  // namespace zel
