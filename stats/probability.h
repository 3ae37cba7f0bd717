// Normal and chi-square probabilities for the goodness-of-fit test,
// computed by continued fractions and recurrences, with the working values
// stored as floats.
#pragma once

namespace zel {

// Upper tail 1 - Phi(x) for x >= 0.
double E(float x);

// Standard normal distribution function.
double Normal_value(float x);

// Distribution function at x of a mixture of g normals (v: variances).
float PD(int g, const float* p, const float* m, const float* v, float x);

// Chi-square density and distribution function with d degrees of freedom.
float f(float x, int d);
float G(float x, int d);

// Upper tail of the chi-square distribution: 1 - G(x, d).
float Chisqr_value(float x, int d);

}  // namespace zel
