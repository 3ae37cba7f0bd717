// Data entry of the F2:3 programs.
#pragma once

#include <vector>

#include "sample_files.h"

namespace zel::f23 {
// The five generations in dialogue order, the F3 family means last; the
// family size is asked after the F3 file name, before that file opens.
std::vector<Generation> generations();
// Asks "Number of individual in a family:" until the answer is a whole
// number of at least 2, and sets G.n to it minus one.
void read_family_size();
// Prompts for and reads the five sample files and the family size; the
// echo numbers the values from 0.
void outdata();
}  // namespace zel::f23
