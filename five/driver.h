// The driver of the five-generation programs: data entry, the statistics
// of each generation, the summary block in zel.txt and the models.
#pragma once

namespace zel::five {

struct Program {
  const char* first_label;   // "P1: " in ZELA, "\nP1: " in the others
  bool writes_summary;       // ZELCD writes none
  int backcross_capacity;    // 500, or 400 in ZELCD
  void (*EM)(float error);   // the program's models in their order
};

// The whole run; the exit status: 0 after a completed run, 1 when it stops
// on bad input or an unwritable zel.txt.
int run(const Program& program);

}  // namespace zel::five
