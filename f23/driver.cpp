#include "driver.h"

#include "console.h"
#include "data_entry.h"
#include "density.h"
#include "design.h"
#include "results.h"
#include "run.h"

namespace zel::f23 {

namespace {

void statistics() {
  struct Row {
    const char* label;
    int n;
    const float* s;
    float* m;
    float* v;
  };
  const Row rows[] = {
      {"\nP1: ", G.np1, G.sp1, &G.mp1, &G.vp1},
      {"F1: ", G.nf1, G.sf1, &G.mf1, &G.vf1},
      {"P2: ", G.np2, G.sp2, &G.mp2, &G.vp2},
      {"F2: ", G.nf2, G.sf2, &G.mf2, &G.vf2},
      {"F3: ", G.nf3, G.sf3, &G.mf3, &G.vf3},
  };
  for (const Row& r : rows) {
    con().printf("%s", r.label);
    Mean_variance(r.n, r.s, G.ms, G.ss);
    *r.m = G.ms;
    *r.v = G.ss;
  }
}

// Every line begins with its line end and none ends with one: after an
// earlier run the block leaves a blank line, and the first model header
// ends its last line. The family size is not written.
void summary() {
  Results in;
  in.printf("\nP1: n=%d  m=%f  s=%f", G.np1, G.mp1, G.vp1);
  in.printf("\nF1: n=%d  m=%f  s=%f", G.nf1, G.mf1, G.vf1);
  in.printf("\nP2: n=%d  m=%f  s=%f", G.np2, G.mp2, G.vp2);
  in.printf("\nF2: n=%d  m=%f  s=%f", G.nf2, G.mf2, G.vf2);
  in.printf("\nF3: n=%d  m=%f  s=%f", G.nf3, G.mf3, G.vf3);
  in.close();
}

}  // namespace

int run(const Program& program) {
  return run_design([&] {
    outdata();
    require_samples(generations());
    statistics();
    if (program.writes_summary) summary();
    program.EM(0.0001f);
  });
}

}  // namespace zel::f23
