/*
 * Describes the six samples by name, array, count and capacity, with pointers into G so that
 * reading them fills the shared state directly.
 */
#include "data_entry.h"

#include "design.h"

namespace zel::six {

std::vector<Generation> generations() {
  return {
      {"P1", G.sp1, &G.np1, kParentCapacity},      {"F1", G.sf1, &G.nf1, kParentCapacity},
      {"P2", G.sp2, &G.np2, kParentCapacity},      {"B1", G.sb1, &G.nb1, kSegregatingCapacity},
      {"B2", G.sb2, &G.nb2, kSegregatingCapacity}, {"F2", G.sf2, &G.nf2, kSegregatingCapacity},
  };
}

void outdata() { read_generations(generations(), 0); }

}  // namespace zel::six
