/*
 * Shows the 640 x 480 frame in an X11 window and waits for the key that turns the page. open()
 * connects, makes the window and its image and returns once the window is mapped. present() then
 * scales a frame into that image and sends it, and wait_key() sends the same image again when the
 * window is uncovered. close() releases what open() made; a null display marks the closed state,
 * in which present(), wait_key() and close() do no X work.
 */
#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "terminal.h"

namespace gfx {

struct X11Window::Impl {
  Display* display = nullptr;
  Window window = 0;
  XImage* image = nullptr;
  Atom wm_delete = 0;
  int scale = 1;
  unsigned long pixel[16] = {};
  // True while wait_key() also listens to stdin; cleared once stdin ends or fails, so that poll()
  // does not keep waking for it.
  bool tty_keys = false;

  void show() {
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0,
              0, 0, image->width, image->height);
    XFlush(display);
  }
};

namespace {

// A lost display cannot be recovered; put the terminal right and stop.
int on_io_error(Display*) {
  terminal::restore();
  std::fprintf(stderr, "The connection to the X display is lost.\n");
  std::exit(1);
}

// Fits an 8-bit colour value to the width of the mask and moves it into place. With mask
// 0x3FF00000 the shift is 20 and the width 10 bits, so 0xAA becomes 0x2A8 and the result is
// 0x2A800000.
unsigned long channel(std::uint8_t value, unsigned long mask) {
  // A mask without a set bit would give the search for the lowest one no end.
  if (mask == 0) return 0;
  int shift = 0, bits = 0;
  while (!(mask & (1UL << shift))) ++shift;
  while (shift + bits < 64 && (mask & (1UL << (shift + bits)))) ++bits;
  const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                    : static_cast<unsigned long>(value) >> (8 - bits);
  return v << shift;
}

}  // namespace

X11Window::X11Window() : impl_(new Impl) {}
X11Window::~X11Window() { close(); }

bool X11Window::open() {
  Impl& x = *impl_;
  x.display = XOpenDisplay(nullptr);
  if (x.display == nullptr) {
    why_ = "no X display";
    return false;
  }
  const int screen = DefaultScreen(x.display);
  Visual* visual = DefaultVisual(x.display, screen);
  const int depth = DefaultDepth(x.display, screen);
  // channel() builds pixels straight from the visual's colour masks, which is how a TrueColor
  // visual encodes them.
  if (visual->c_class != TrueColor || depth < 24) {
    XCloseDisplay(x.display);
    x.display = nullptr;
    why_ = "the X display has no true-colour visual";
    return false;
  }
  XSetIOErrorHandler(on_io_error);

  // The largest whole factor that keeps the window within nine tenths of the display: 1920 x 1080
  // gives 1728 / 640 = 2 and 972 / 480 = 2, so 1280 x 960. A smaller display still gets factor 1.
  const int fit_w = static_cast<int>(0.9 * DisplayWidth(x.display, screen)) / kWidth;
  const int fit_h = static_cast<int>(0.9 * DisplayHeight(x.display, screen)) / kHeight;
  x.scale = std::max(1, std::min(fit_w, fit_h));
  const int w = kWidth * x.scale, h = kHeight * x.scale;

  x.window = XCreateSimpleWindow(x.display, RootWindow(x.display, screen), 0, 0, w, h,
                                 0, BlackPixel(x.display, screen),
                                 BlackPixel(x.display, screen));
  XStoreName(x.display, x.window, "ZELDRAW");
  XSizeHints* hints = XAllocSizeHints();
  // Equal minimum and maximum ask the window manager for a fixed size, since the image is made
  // once for this scale.
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = w;
  hints->min_height = hints->max_height = h;
  XSetWMNormalHints(x.display, x.window, hints);
  XFree(hints);
  x.wm_delete = XInternAtom(x.display, "WM_DELETE_WINDOW", False);
  // With this protocol the close button arrives as a ClientMessage in wait_key() instead of the
  // connection being cut.
  XSetWMProtocols(x.display, x.window, &x.wm_delete, 1);
  XSelectInput(x.display, x.window, ExposureMask | KeyPressMask | StructureNotifyMask);

  char* data = static_cast<char*>(std::calloc(static_cast<size_t>(w) * h, 4));
  x.image = XCreateImage(x.display, visual, depth, ZPixmap, 0, data, w, h, 32, 0);
  for (int c = 0; c < 16; ++c)
    x.pixel[c] = channel(kPalette[c].r, visual->red_mask) |
                 channel(kPalette[c].g, visual->green_mask) |
                 channel(kPalette[c].b, visual->blue_mask);

  XMapRaised(x.display, x.window);
  // What is drawn before the window is mapped can be lost, so open() waits for the MapNotify that
  // StructureNotifyMask asks for.
  for (XEvent event;;) {
    XNextEvent(x.display, &event);
    if (event.type == MapNotify && event.xmap.window == x.window) break;
  }
  x.tty_keys = terminal::keys_begin();
  return true;
}

void X11Window::present(const Frame& frame) {
  Impl& x = *impl_;
  if (x.display == nullptr) return;
  for (int y = 0; y < x.image->height; ++y)
    for (int col = 0; col < x.image->width; ++col) {
      // At scale 2, window columns 4 and 5 both show frame column 2.
      const int value = frame.px[(y / x.scale) * kWidth + col / x.scale];
      XPutPixel(x.image, col, y, x.pixel[value == 0 ? frame.bk : value]);
    }
  x.show();
}

// The first of a key pressed in the window (modifier keys alone do not
// count) or a key typed in the terminal; one read counts as one key, so an
// arrow key's escape sequence turns one page.
Key X11Window::wait_key() {
  Impl& x = *impl_;
  if (x.display == nullptr) return Key::Closed;
  for (;;) {
    // The queue is emptied before poll(), because events Xlib has already read no longer make the
    // socket readable.
    while (XPending(x.display) > 0) {
      XEvent event;
      XNextEvent(x.display, &event);
      switch (event.type) {
        case Expose:
          // A count above 0 means more Expose events follow; one full redraw after the last is
          // enough.
          if (event.xexpose.count == 0) x.show();
          break;
        case KeyPress:
          if (!IsModifierKey(XLookupKeysym(&event.xkey, 0))) return Key::Pressed;
          break;
        case ClientMessage:
          if (static_cast<Atom>(event.xclient.data.l[0]) == x.wm_delete) return Key::Closed;
          break;
        case DestroyNotify:
          return Key::Closed;
      }
    }
    pollfd fds[2] = {{ConnectionNumber(x.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, x.tty_keys ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return Key::Closed;
    }
    if (x.tty_keys && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char keys[64];
      const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
      if (got > 0) return Key::Pressed;
      if (got == 0 || (errno != EINTR && errno != EAGAIN)) x.tty_keys = false;
    }
  }
}

void X11Window::close() {
  Impl& x = *impl_;
  // Makes a second close harmless, as when the destructor follows closegraph().
  if (x.display == nullptr) return;
  terminal::keys_end();
  x.tty_keys = false;
  XDestroyImage(x.image);  // frees the pixel data too
  x.image = nullptr;
  XDestroyWindow(x.display, x.window);
  XCloseDisplay(x.display);
  x.display = nullptr;
}

}  // namespace gfx
