// Data entry of the F2:3 programs.
#pragma once

#include <vector>

#include "sample_files.h"

namespace zel::f23 {
// The five generations in dialogue order, the F3 family means last. After
// the F3 file name, before that file opens, the family size is asked until
// it is a whole number of at least 2; G.n is set to it minus one.
std::vector<Generation> generations();
// Prompts for and reads the five sample files and the family size; the
// echo numbers the values from 0.
void outdata();
}  // namespace zel::f23
