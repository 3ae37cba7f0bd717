#include "driver.h"

#include "data_entry.h"
#include "design.h"
#include "run.h"
#include "statistics.h"

namespace zel::six {

namespace {

// The generations in dialogue order, for their statistics and summary.
std::vector<SampleStatistics> rows() {
  return {
      {"P1", G.np1, G.sp1, &G.mp1, &G.vp1},
      {"F1", G.nf1, G.sf1, &G.mf1, &G.vf1},
      {"P2", G.np2, G.sp2, &G.mp2, &G.vp2},
      {"B1", G.nb1, G.sb1, &G.mb1, &G.vb1},
      {"B2", G.nb2, G.sb2, &G.mb2, &G.vb2},
      {"F2", G.nf2, G.sf2, &G.mf2, &G.vf2},
  };
}

}  // namespace

int run(const Program& program) {
  return run_design([&] {
    outdata();
    require_samples(generations());
    generation_statistics(rows(), program.first_label, G.ms, G.ss);
    // Every line begins with its line end and none ends with one: after an
    // earlier run the block leaves a blank line, and the first model header
    // ends its last line.
    if (program.writes_summary) write_summary(rows(), true);
    program.EM(0.0001f);
  });
}

}  // namespace zel::six
