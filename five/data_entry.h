// Data entry of the five-generation programs.
#pragma once

#include <vector>

#include "sample_files.h"

namespace zel::five {
// The five generations in dialogue order.
std::vector<Generation> generations();
// Prompts for and reads the five sample files.
void outdata();
}  // namespace zel::five
