#include "data_entry.h"

#include "console.h"
#include "design.h"

namespace zel::f23 {

namespace {

// Asks "Number of individual in a family:" until the answer is a whole
// number of at least 2, and sets G.n to it minus one. A family of one plant
// would make n zero, and the models divide the family-mean variances by n.
void read_family_size() {
  for (;;) {
    con() << "Number of individual in a family:";
    int typed = 0;
    if (con().read_integer(typed) && typed >= 2) {
      G.n = typed - 1;
      return;
    }
    con() << "The number of individuals in a family must be a whole number of at least 2.\n";
  }
}

}  // namespace

std::vector<Generation> generations() {
  return {
      {"P1", G.sp1, &G.np1, kParentCapacity},
      {"F1", G.sf1, &G.nf1, kParentCapacity},
      {"P2", G.sp2, &G.np2, kParentCapacity},
      {"F2", G.sf2, &G.nf2, kFamilyCapacity},
      {"F3", G.sf3, &G.nf3, kFamilyCapacity, read_family_size},
  };
}

void outdata() { read_generations(generations(), 0); }

}  // namespace zel::f23
