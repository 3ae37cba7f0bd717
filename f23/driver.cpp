#include "driver.h"

#include "data_entry.h"
#include "design.h"
#include "run.h"
#include "statistics.h"

namespace zel::f23 {

namespace {

// The generations in dialogue order, for their statistics and summary.
std::vector<SampleStatistics> rows() {
  return {
      {"P1", G.np1, G.sp1, &G.mp1, &G.vp1},
      {"F1", G.nf1, G.sf1, &G.mf1, &G.vf1},
      {"P2", G.np2, G.sp2, &G.mp2, &G.vp2},
      {"F2", G.nf2, G.sf2, &G.mf2, &G.vf2},
      {"F3", G.nf3, G.sf3, &G.mf3, &G.vf3},
  };
}

}  // namespace

int run(const Program& program) {
  return run_design([&] {
    outdata();
    require_samples(generations());
    generation_statistics(rows(), "\nP1: ", G.ms, G.ss);
    // Every line begins with its line end and none ends with one: after an
    // earlier run the block leaves a blank line, and the first model header
    // ends its last line. The family size is not written.
    if (program.writes_summary) write_summary(rows(), true);
    program.EM(0.0001f);
  });
}

}  // namespace zel::f23
