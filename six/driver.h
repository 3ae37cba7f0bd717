// The driver of the six-generation programs: data entry, the statistics
// of each generation, the summary block in zel.txt and the models.
#pragma once

namespace zel::six {

struct Program {
  const char* first_label;  // "P1: " in ZELF2AC, "\nP1: " in ZELF2B and ZELF2D
  bool writes_summary;      // only ZELF2AC writes one
  void (*EM)(float error);  // the program's models in their order
};

// The whole run; the exit status: 0 after a completed run, 1 when it stops
// on bad input or an unwritable zel.txt.
int run(const Program& program);

}  // namespace zel::six
