// Sample files and data entry, the same in every design: one file name per
// generation, every value of the file read and echoed.
#pragma once

#include <string>
#include <vector>

namespace zel {

// One generation to read: its label, where its values and count go, and
// how many values it holds at most.
struct Generation {
  const char* label;
  float* values;
  int* count;
  int capacity;
};

struct SampleFile {
  std::vector<float> values;  // at most the capacity
  int ignored = 0;            // values beyond the capacity
};

// Reads a sample file: decimal numbers separated by white space. Every
// token must be a whole decimal number; anything else rejects the file
// (RunStop naming the file and the token's position).
SampleFile read_sample_file(const std::string& name, int capacity);

// Prompts for and reads each generation in order, echoing every value
// numbered from `first_number`. A file that cannot be opened ends the run.
void read_generations(const std::vector<Generation>& generations, int first_number);

// Stops the run, naming the generation, if one has fewer than 3 values.
void require_samples(const std::vector<Generation>& generations);

}  // namespace zel
