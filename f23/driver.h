// The driver of the F2:3 programs: data entry with the family size, the
// statistics of each generation, the summary block in zel.txt and the
// models.
#pragma once

namespace zel::f23 {

struct Program {
  bool writes_summary;      // only ZELF3AC writes one
  void (*EM)(float error);  // the program's models in their order
};

// The whole run; the exit status: 0 after a completed run, 1 when it stops
// on bad input or an unwritable zel.txt.
int run(const Program& program);

}  // namespace zel::f23
