// ZELDRAW: the dialogue on the console, the pages in an X11 window.
#include "console.h"
#include "screen/graphics.h"
#include "screen/x11_window.h"
#include "zeldraw.h"

int main() {
  gfx::X11Window window;
  gfx::use_backend(&window);
  try {
    zeldraw::dialogue();
  } catch (const zel::RunStop& stop) {
    zel::con() << "\n" << stop.what() << "\n";
    return 1;
  }
  return 0;
}
