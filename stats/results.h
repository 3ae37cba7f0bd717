// The results file zel.txt: opened for appending by every writer, written,
// and closed again before the writer returns. It is never truncated or read.
#pragma once

#include <cstdio>
#include <string>

namespace zel {

// The file every writer appends to; the benchmark points it at a null sink.
const std::string& results_path();
void set_results_path(const std::string& path);

// One open-append-close of the results file. Any failure to open, write or
// close stops the run (RunStop): results must never be lost silently.
class Results {
 public:
  Results();
  ~Results();
  Results(const Results&) = delete;
  Results& operator=(const Results&) = delete;

  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// Stops the run unless the results file can be opened for appending; called
// before data entry so nobody types file names for nothing.
void check_results_writable();

}  // namespace zel
