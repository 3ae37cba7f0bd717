// Test support: a screen backend that keeps every page with the drawing
// calls that made it, and a runner for the real program.
#pragma once

#include <string>
#include <vector>

#include "screen/graphics.h"

struct Page {
  gfx::Frame frame;
  std::vector<gfx::Call> calls;  // since the previous page was shown
};

class Capture : public gfx::Backend {
 public:
  explicit Capture(bool fail = false);
  ~Capture() override;
  bool open() override;
  const char* why() const override { return "test has no screen"; }
  void present(const gfx::Frame& frame) override;
  gfx::Key wait_key() override { return gfx::Key::Pressed; }
  void close() override { ++closes; }

  bool fail;
  int opens = 0, closes = 0;
  std::vector<Page> pages;
  std::vector<gfx::Call> log;
};

// The pages of series 1, 2 or 3, drawn once per test program.
const std::vector<Page>& series(int genes);

extern const char* const kPrompt1;
extern const char* const kPrompt2;

struct ProgramRun {
  std::string out;
  int status = -1;     // exit status, or -1 when killed after the time limit
};
// Runs ZELDRAW with the input piped in. display nullptr: DISPLAY unset.
ProgramRun run_program(const std::string& input, const char* display, int seconds);

// Starts a child process; returns its pid, with stdin and stdout piped.
int spawn(const std::vector<std::string>& argv, const char* display, int& in_fd,
          int& out_fd);
