// Shows the screen in an X11 window, scaled by a whole factor to suit the
// display, and takes a key from the window or from the terminal.
#pragma once

#include <memory>

#include "graphics.h"

namespace gfx {

class X11Window : public Backend {
 public:
  X11Window();
  ~X11Window() override;
  bool open() override;
  const char* why() const override { return why_; }
  void present(const Frame& frame) override;
  Key wait_key() override;
  void close() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const char* why_ = "";
};

}  // namespace gfx
