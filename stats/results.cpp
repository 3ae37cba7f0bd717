#include "results.h"

#include <sys/stat.h>

#include <cstdarg>

#include "console.h"

namespace zel {

namespace {
std::string& path() {
  static std::string p = "zel.txt";
  return p;
}
[[noreturn]] void fail() {
  throw RunStop("Cannot write to the results file " + path() + ".");
}
}  // namespace

const std::string& results_path() { return path(); }
void set_results_path(const std::string& p) { path() = p; }

Results::Results() : file_(std::fopen(path().c_str(), "a+")) {
  if (file_ == nullptr) fail();
}

Results::~Results() {
  if (file_ != nullptr) std::fclose(file_);
}

void Results::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vfprintf(file_, format, args);
  va_end(args);
  if (written < 0) fail();
}

void Results::close() {
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail();
}

void check_results_writable() {
  // A run that stops on bad input leaves no empty zel.txt behind.
  struct stat info;
  const bool existed = stat(path().c_str(), &info) == 0;
  Results().close();
  if (!existed) std::remove(path().c_str());
}

}  // namespace zel
