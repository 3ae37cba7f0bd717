// Data entry of the six-generation programs.
#pragma once

#include <vector>

#include "sample_files.h"

namespace zel::six {
// The six generations in dialogue order, the F2 last.
std::vector<Generation> generations();
// Prompts for and reads the six sample files; the echo numbers the values
// from 0.
void outdata();
}  // namespace zel::six
