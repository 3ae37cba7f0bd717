#include "results.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The run's exclusive lock on the results file, so that runs sharing a
// folder write one after the other. Taken at the run's first write and
// held to its end (the descriptor closes with the process).
struct Lock {
  bool taken = false;  // tried: held, or the file system has no locks
  int fd = -1;
};
Lock& lock() {
  static Lock l;
  return l;
}

void release_lock() {
  Lock& l = lock();
  if (l.fd >= 0) ::close(l.fd);
  l = Lock{};
}

bool same_file(int fd, const std::string& name) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && stat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The results file opened as fopen's "a+" opens it (read and append), so
// neither the lock nor the start-up check asks more of it than a writer.
int open_results(int flags) { return ::open(path().c_str(), O_RDWR | O_APPEND | O_CLOEXEC | flags, 0666); }

int lock_now(int fd, bool wait) {
  int r;
  do r = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r;
}

void take_lock() {
  Lock& l = lock();
  if (l.taken) return;
  bool told = false;
  for (;;) {
    const int fd = open_results(O_CREAT);
    if (fd < 0) fail();
    int r = lock_now(fd, false);
    if (r != 0 && errno == EWOULDBLOCK) {
      if (!told) {
        con() << "Waiting for zel.txt: another run is writing to it.\n";
        if (con().sink() != nullptr) std::fflush(con().sink());
        told = true;
      }
      r = lock_now(fd, true);
    }
    if (r != 0) {
      // No locks on this file system: the run writes as it always did.
      ::close(fd);
      l.taken = true;
      return;
    }
    // While this run waited, another run's start-up check may have removed
    // the empty file it had made; the lock must be on the file the path
    // names now.
    if (same_file(fd, path())) {
      l.taken = true;
      l.fd = fd;
      return;
    }
    ::close(fd);
  }
}

// Removes the empty results file the start-up check made, unless another
// run has taken it in the meantime: that run holds the lock, or has
// written to it, or the path names another file by now.
void remove_if_unused(int fd) {
  if (lock_now(fd, false) != 0 && errno == EWOULDBLOCK) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_size == 0 && same_file(fd, path()))
    ::unlink(path().c_str());
}
}  // namespace

const std::string& results_path() { return path(); }
void set_results_path(const std::string& p) {
  release_lock();
  path() = p;
}

Results::Results() {
  take_lock();
  file_ = std::fopen(path().c_str(), "a+");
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
  // Without the lock: data entry holds up no other run. A run that stops on bad input leaves
  // no empty zel.txt behind, so a file made here is removed again.
  for (int tries = 0; tries < 3; ++tries) {
    int fd = open_results(0);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    if (errno != ENOENT) fail();
    fd = open_results(O_CREAT | O_EXCL);
    if (fd >= 0) {
      remove_if_unused(fd);
      ::close(fd);
      return;
    }
    if (errno != EEXIST) fail();
    // Another run made the file between the two opens: look again.
  }
  // The name keeps vanishing (a dangling link): try it as a writer would,
  // and leave whatever that makes.
  std::FILE* f = std::fopen(path().c_str(), "a+");
  if (f == nullptr || std::fclose(f) != 0) fail();
}

}  // namespace zel
