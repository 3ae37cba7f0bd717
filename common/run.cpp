/*
 * Turns a RunStop from the check or the body into a console message and status 1; other exceptions
 * propagate.
 */
#include "run.h"

#include <cstdio>

#include "console.h"
#include "results.h"

namespace zel {

int run_design(const std::function<void()>& body) {
  try {
    check_results_writable();
    body();
    std::fflush(stdout);
    return 0;
  } catch (const RunStop& stop) {
    con() << stop.what() << "\n";
    std::fflush(stdout);
    return 1;
  }
}

}  // namespace zel
