// What every benchmark of a whole analysis does before it runs: samples put
// where data entry would put them, and the console and zel.txt sent to
// null sinks.
#pragma once

#include <cstring>
#include <vector>

#include "console.h"
#include "density.h"
#include "results.h"

namespace zel::bench {

// The sample into its array and count, in file order.
inline void put(const std::vector<float>& v, float* a, int& n) {
  std::memcpy(a, v.data(), v.size() * sizeof(float));
  n = static_cast<int>(v.size());
}

// Same, with its mean and variance as the driver computes them.
inline void put(const std::vector<float>& v, float* a, int& n, float& m, float& var) {
  put(v, a, n);
  Mean_variance(n, a, m, var);
}

inline void null_sinks() {
  con().set_sink(nullptr);
  set_results_path("/dev/null");
}

}  // namespace zel::bench
