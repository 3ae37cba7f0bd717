// The real program in a real X11 window, on an Xvfb of the test's own:
// every page of all three series shows in the window, scaled, one page per
// key press; modifier keys turn no page; closing the window ends the run.
// Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "capture.h"
#include "screen/png_write.h"

namespace {

using Clock = std::chrono::steady_clock;

// Looks through PATH itself because execl needs a full path. An empty result tells SetUp to skip
// the test.
std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string file = dirs.substr(start, end - start) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    start = end + 1;
  }
  return "";
}

// Xlib's default handler ends the process on an error. With this one, a window that vanishes
// between being found and being read only makes the call fail, and the polling goes on.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }  // a window may go away

unsigned channel(unsigned long pixel, unsigned long mask) {
  // Without this return an empty mask would keep the loop below searching for a set bit that does
  // not exist.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & (1UL << shift))) ++shift;
  unsigned long v = (pixel & mask) >> shift, top = mask >> shift;
  // Stretches the channel to 0..255 whatever its width: a five-bit channel has top 31, so 31
  // becomes 255.
  return static_cast<unsigned>(v * 255 / top);
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = find_program("Xvfb");
    // A skip or failure in SetUp leaves out the test body but not TearDown, which therefore has to
    // cope with members still at their initial values.
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb picks a free display itself and writes its number when ready.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    server_ = fork();
    if (server_ == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1), dup2(quiet, 2);
      close(ready[0]);
      // The pipe's write end stays open across exec, so the server can be handed its number as the
      // place to write the display to.
      const std::string fd = std::to_string(ready[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
      // Leaves the forked copy at once if exec fails, without running the test program's own exit
      // handlers.
      _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early ends the read below
    // instead of letting it run into the ten-second limit.
    close(ready[1]);
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    char c;
    while (poll(&fd, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) GTEST_SKIP() << "Xvfb did not start";
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    ASSERT_NE(display_, nullptr);
    XSetErrorHandler(ignore_x_errors);
    mkdir(PAGES_DIR, 0755);
  }

  void TearDown() override {
    // The pid checks matter: kill with 0 would signal the test's own process group. The program
    // goes first, then the connection, and the server they both use last.
    if (program_ > 0) kill(program_, SIGKILL), waitpid(program_, nullptr, 0);
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) kill(server_, SIGTERM), waitpid(server_, nullptr, 0);
  }

  // The program with its keyboard on a terminal of the test's own (a pty),
  // its output still piped.
  void start_on_terminal(int& master, int& slave) {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. The slave can be
    // opened only after grantpt and unlockpt.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    program_ = fork();
    if (program_ == 0) {
      dup2(slave, 0);
      dup2(out[1], 1);
      // The copies on 0 and 1 are enough. A spare write end left open would matter to whoever
      // waits for the end of the output.
      close(out[0]), close(out[1]), close(master), close(slave);
      setenv("DISPLAY", name_.c_str(), 1);
      execl(ZELDRAW_BIN, ZELDRAW_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    // finish reads until end of file, which comes only once no process holds the write end any
    // more, this one included.
    close(out[1]);
    out_fd_ = out[0];
  }

  // Waits until the terminal is (or is no longer) in key mode.
  bool wait_key_mode(int slave, bool keys) {
    // Polls because the program switches the mode in its own time. The result is true only if the
    // mode was reached and ISIG is still set, so Ctrl-C keeps working; a timeout gives false.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      termios t{};
      tcgetattr(slave, &t);
      const bool key_mode = !(t.c_lflag & ECHO) && !(t.c_lflag & ICANON);
      if (key_mode == keys) return (t.c_lflag & ISIG) != 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void start(const std::string& input) {
    // If the program ends before reading its input, the write then returns an error for the
    // assertion to report instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    int in_fd;
    program_ = spawn({ZELDRAW_BIN}, name_.c_str(), in_fd, out_fd_);
    ASSERT_GT(program_, 0);
    ASSERT_EQ(write(in_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // Closing the pipe gives the program end of file after the scripted lines.
    close(in_fd);
  }

  // The program's whole output and exit status, once it has ended.
  ProgramRun finish(int seconds) {
    ProgramRun run;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(program_, &status, WNOHANG) == 0) {
      // On timeout program_ stays set, so TearDown kills and reaps the process. After a normal end
      // it is cleared below, so the pid is not used twice.
      if (Clock::now() > deadline) return run;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    program_ = 0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    char buffer[4096];
    // The output is read only after the program has ended. That works as long as it fits in the
    // pipe's buffer, as the few prompts do.
    for (ssize_t got; (got = read(out_fd_, buffer, sizeof buffer)) > 0;) run.out.append(buffer, got);
    close(out_fd_);
    return run;
  }

  ::Window find_window() {
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned n = 0;
    // No window manager runs on this server, so the program's window is a direct child of the
    // root.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && found == 0; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display_, children[i], &title) && title != nullptr &&
            std::string(title) == "ZELDRAW" &&
            XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable)
          found = children[i];
        if (title != nullptr) XFree(title);
      }
      if (children != nullptr) XFree(children);
    }
    return found;
  }

  // Waits until a ZELDRAW window shows this page, every screen pixel as a
  // whole-number square; writes the window's picture when asked.
  ::Window wait_for(const gfx::Frame& page, const std::string& png = "") {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      // The leading :: picks Xlib's window id type, which the fixture's own name hides here.
      const ::Window window = find_window();
      XWindowAttributes attributes;
      if (window != 0 && XGetWindowAttributes(display_, window, &attributes)) {
        // Whole-number division: a window 1280 wide gives scale 2, and window columns 0 and 1 are
        // then both compared with screen column 0.
        const int scale = attributes.width / gfx::kWidth;
        XImage* image = XGetImage(display_, window, 0, 0, attributes.width,
                                  attributes.height, AllPlanes, ZPixmap);
        bool same = image != nullptr && scale >= 1 && attributes.height == gfx::kHeight * scale;
        std::vector<std::uint8_t> rgb;
        // Stops at the first wrong pixel, since a page may be caught half painted; the next round
        // takes a new picture. The rgb buffer is therefore complete only when same stays true.
        for (int y = 0; same && y < attributes.height; ++y)
          for (int x = 0; same && x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const gfx::Rgb want = gfx::shown(page, x / scale, y / scale);
            const unsigned r = channel(p, image->red_mask), g = channel(p, image->green_mask),
                           b = channel(p, image->blue_mask);
            same = r == want.r && g == want.g && b == want.b;
            if (!png.empty()) rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
          }
        if (image != nullptr) XDestroyImage(image);
        if (same) {
          scale_ = scale;
          if (!png.empty())
            gfx::write_png(std::string(PAGES_DIR) + "/" + png, attributes.width,
                           attributes.height, rgb);
          return window;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // No match within ten seconds gives 0, which is no valid window id; callers test for it.
    return 0;
  }

  void press(::Window window, KeySym key) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display_;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display_, key);
    // The event goes straight to the window, so no keyboard focus is needed. XFlush is required
    // because no reply is awaited that would push the request out.
    XSendEvent(display_, window, True, KeyPressMask, &event);
    XFlush(display_);
  }

  std::string name_;
  Display* display_ = nullptr;
  pid_t server_ = 0, program_ = 0;
  int out_fd_ = -1, scale_ = 0;
};

TEST_F(Window, EveryPageOfEverySeriesShowsAndTurnsOnAKey) {
  // The whole dialogue is written in advance: three series, then 0 to end. The pages themselves
  // turn on the key events sent to the window.
  start("1\n2\n3\n0\n");
  for (int genes = 1; genes <= 3; ++genes) {
    const auto& pages = series(genes);
    for (size_t p = 0; p < pages.size(); ++p) {
      const std::string png =
          p == 0 || p + 1 == pages.size()
              ? "window_m" + std::to_string(genes) + "_p" + std::to_string(p + 1) + ".png"
              : "";
      const ::Window window = wait_for(pages[p].frame, png);
      ASSERT_NE(window, 0u) << genes << " genes, page " << p + 1 << " not shown";
      if (genes == 1 && p == 0) {
        EXPECT_EQ(scale_, 2);  // 1600 x 1200: twice 640 x 480 fits in 90 %
        press(window, XK_Shift_L);  // a modifier alone turns no page
        // Gives a wrongly turned page time to appear before the first page is looked for again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(wait_for(pages[0].frame), window);
      }
      press(window, genes == 2 ? XK_Right : XK_space);
    }
  }
  const ProgramRun run = finish(20);
  EXPECT_EQ(run.status, 0);
  // The first prompt comes once and the second after each of the three series.
  EXPECT_EQ(run.out, std::string(kPrompt1) + kPrompt2 + kPrompt2 + kPrompt2);
}

TEST_F(Window, ClosingTheWindowEndsTheProgram) {
  start("2\n0\n");
  const ::Window window = wait_for(series(2)[0].frame);
  ASSERT_NE(window, 0u);
  XEvent event{};
  // Builds the message a window manager sends when the close button is used. In format 32 the data
  // are longs, the first naming the WM_DELETE_WINDOW protocol.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
  const ProgramRun run = finish(10);
  EXPECT_EQ(run.status, 0);
  // The second prompt is missing because the run ends inside the series, before the waiting 0 is
  // asked for.
  EXPECT_EQ(run.out, kPrompt1);
}

}  // namespace

namespace {

TEST_F(Window, TerminalKeysTurnPagesWithoutEchoAndTheTerminalComesBack) {
  int master, slave;
  start_on_terminal(master, slave);
  const auto& pages = series(1);
  ASSERT_EQ(write(master, "1\n", 2), 2);
  ::Window window = wait_for(pages[0].frame);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(wait_key_mode(slave, true));  // no echo, keys one at a time, Ctrl-C kept
  ASSERT_EQ(write(master, "n", 1), 1);
  ASSERT_NE(wait_for(pages[1].frame), 0u);
  ASSERT_EQ(write(master, "\x1b[A", 3), 3);  // an arrow key is one key
  ASSERT_NE(wait_for(pages[2].frame), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Had the three bytes counted as three keys, two more pages would have turned during the pause.
  EXPECT_NE(wait_for(pages[2].frame), 0u);
  // p runs one past the last index: the final press leaves the last page and ends the series, so
  // no further page is awaited.
  for (size_t p = 3; p <= pages.size(); ++p) {
    press(window, XK_Return);
    if (p < pages.size()) {
      ASSERT_NE(window = wait_for(pages[p].frame), 0u) << p;
    }
  }
  EXPECT_TRUE(wait_key_mode(slave, false));  // back at closegraph
  ASSERT_EQ(write(master, "0\n", 2), 2);
  const ProgramRun run = finish(10);
  EXPECT_EQ(run.status, 0);
  // Standard output is a pipe, so what the terminal echoes does not mix with the prompts compared
  // here.
  EXPECT_EQ(run.out, std::string(kPrompt1) + kPrompt2);

  // Stopped by a signal in the middle of a series: the terminal comes back.
  start_on_terminal(master, slave);
  ASSERT_EQ(write(master, "3\n", 2), 2);
  ASSERT_NE(wait_for(series(3)[0].frame), 0u);
  EXPECT_TRUE(wait_key_mode(slave, true));
  kill(program_, SIGTERM);
  int status = 0;
  waitpid(program_, &status, 0);
  program_ = 0;
  // The program must die of SIGTERM itself, not exit with a status, and still have put the
  // terminal back first.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(wait_key_mode(slave, false));
  close(out_fd_), close(master), close(slave);
}

}  // namespace
