/*
 * Gives tests a screen that records instead of showing, and a way to run the real program. A
 * Capture is the graphics backend and owns the call log for its lifetime; each page shown is
 * stored with the calls made since the one before. series() draws through such a Capture and keeps
 * the pages, while run_program() talks to a child from spawn() over two pipes.
 */
#include "capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "zeldraw.h"

const char* const kPrompt1 = "Input the number of major genes(1, 2 or 3, 0=Exit): ";
const char* const kPrompt2 = "Input the number of magor gene(1, 2 or 3, 0=Exit): ";

Capture::Capture(bool fail) : fail(fail) {
  gfx::use_backend(this);
  gfx::log_calls(&log);
}

Capture::~Capture() {
  // Must come first: closegraph() calls close() on the backend, which is unset below.
  gfx::closegraph();
  gfx::log_calls(nullptr);
  gfx::use_backend(nullptr);
}

bool Capture::open() {
  ++opens;
  return !fail;
}

void Capture::present(const gfx::Frame& frame) {
  pages.push_back(Page{frame, log});
  log.clear();
}

const std::vector<Page>& series(int genes) {
  // Elements of a map stay in place, so the references handed out remain valid as other series are
  // added.
  static std::map<int, std::vector<Page>> drawn;
  auto found = drawn.find(genes);
  if (found != drawn.end()) return found->second;
  Capture capture;
  if (genes == 1) zeldraw::Major1();
  if (genes == 2) zeldraw::Major2();
  if (genes == 3) zeldraw::Major3();
  return drawn[genes] = capture.pages;
}

int spawn(const std::vector<std::string>& argv, const char* display, int& in_fd,
          int& out_fd) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    if (display == nullptr) unsetenv("DISPLAY");
    else setenv("DISPLAY", display, 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv() fails; _exit() skips the exit handlers and buffered output copied
    // from the test process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this end open, reading the output would never reach its end.
  close(out[1]);
  in_fd = in[1];
  out_fd = out[0];
  return pid;
}

ProgramRun run_program(const std::string& input, const char* display, int seconds) {
  // Writing to a child that has already ended then returns an error instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  int in_fd, out_fd;
  const int pid = spawn({ZELDRAW_BIN}, display, in_fd, out_fd);
  ProgramRun run;
  if (pid < 0) return run;
  // A program that stops reading early leaves the rest unread; that is fine.
  const ssize_t written = write(in_fd, input.data(), input.size());
  (void)written;
  // The child sees end of input only after this.
  close(in_fd);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fd{out_fd, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the deadline check, which kills the child when
    // no time is left; status then becomes -1.
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(out_fd, buffer, sizeof buffer);
    if (got <= 0) break;
    run.out.append(buffer, got);
  }
  close(out_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
