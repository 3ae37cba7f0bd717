#include "terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace gfx::terminal {

namespace {

struct termios saved;
volatile std::sig_atomic_t active = 0;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[4];

void on_signal(int sig) {
  if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  active = 0;
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void restore() {
  if (!active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  active = 0;
}

bool keys_begin() {
  if (active) return true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(restore) == 0;
  for (int k = 0; k < 4; ++k) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(kSignals[k], &action, &previous[k]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previous[k].sa_handler == SIG_IGN) sigaction(kSignals[k], &previous[k], nullptr);
  }
  struct termios keys = saved;
  keys.c_lflag &= ~(ICANON | ECHO);  // ISIG stays: Ctrl-C still stops a series
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  return true;
}

void keys_end() {
  if (!active) return;
  // TCSAFLUSH drops the page keys typed ahead, so none of them is taken as
  // the next answer of the dialogue.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  active = 0;
  for (int k = 0; k < 4; ++k) sigaction(kSignals[k], &previous[k], nullptr);
}

}  // namespace gfx::terminal
