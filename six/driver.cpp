#include "driver.h"

#include "console.h"
#include "data_entry.h"
#include "density.h"
#include "design.h"
#include "results.h"
#include "run.h"

namespace zel::six {

namespace {

void statistics(const Program& program) {
  struct Row {
    const char* label;
    int n;
    const float* s;
    float* m;
    float* v;
  };
  const Row rows[] = {
      {program.first_label, G.np1, G.sp1, &G.mp1, &G.vp1},
      {"F1: ", G.nf1, G.sf1, &G.mf1, &G.vf1},
      {"P2: ", G.np2, G.sp2, &G.mp2, &G.vp2},
      {"B1: ", G.nb1, G.sb1, &G.mb1, &G.vb1},
      {"B2: ", G.nb2, G.sb2, &G.mb2, &G.vb2},
      {"F2: ", G.nf2, G.sf2, &G.mf2, &G.vf2},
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
// ends its last line.
void summary() {
  Results in;
  in.printf("\nP1: n=%d  m=%f  s=%f", G.np1, G.mp1, G.vp1);
  in.printf("\nF1: n=%d  m=%f  s=%f", G.nf1, G.mf1, G.vf1);
  in.printf("\nP2: n=%d  m=%f  s=%f", G.np2, G.mp2, G.vp2);
  in.printf("\nB1: n=%d  m=%f  s=%f", G.nb1, G.mb1, G.vb1);
  in.printf("\nB2: n=%d  m=%f  s=%f", G.nb2, G.mb2, G.vb2);
  in.printf("\nF2: n=%d  m=%f  s=%f", G.nf2, G.mf2, G.vf2);
  in.close();
}

}  // namespace

int run(const Program& program) {
  return run_design([&] {
    outdata();
    require_samples(generations());
    statistics(program);
    if (program.writes_summary) summary();
    program.EM(0.0001f);
  });
}

}  // namespace zel::six
