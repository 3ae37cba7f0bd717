// Sample files and data entry, the same in every design: one file name per
// generation, every value of the file read and echoed.
#pragma once

#include <cstddef>
#include <functional>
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
  // Asked after the file name is read and before the file is opened (the
  // family size of the F2:3 family means); none for most generations.
  void (*after_name)() = nullptr;
};

struct SampleFile {
  std::vector<float> values;  // at most the capacity
  long long ignored = 0;      // values beyond the capacity
};

// The longest token the reader takes for a number; a longer one is
// rejected as soon as its 101st character is read.
constexpr std::size_t kMaxToken = 100;

// Where the bytes of a sample file come from: fills `buffer` with at most
// `size` bytes and returns how many, 0 at the end. It may throw RunStop.
using ByteSource = std::function<std::size_t(char* buffer, std::size_t size)>;

// Reads a sample file: decimal numbers separated by white space, read as a
// stream, so memory stays bounded by the capacity and one token whatever
// the file's size. A UTF-8 byte-order mark at the very start is skipped.
// Every token must be a whole decimal number of at most kMaxToken
// characters; anything else rejects the file (RunStop naming the file and
// the token's position). Values beyond the capacity are checked and
// counted, not stored.
SampleFile read_sample_file(const std::string& name, int capacity);
// The same over any source of bytes; `name` is only for the messages.
SampleFile read_sample(const ByteSource& source, const std::string& name, int capacity);

// Prompts for and reads each generation in order, echoing every value
// numbered from `first_number`. A file that cannot be opened ends the run,
// and so does a file name longer than the system allows.
void read_generations(const std::vector<Generation>& generations, int first_number);

// Stops the run, naming the generation, if one has fewer than 3 values.
void require_samples(const std::vector<Generation>& generations);

}  // namespace zel
