/*
 * Flattens a palette screen to RGB bytes and writes them through libpng as an 8-bit PNG; the frame
 * overload returns the result of the raw one.
 */
#include "png_write.h"

#include <png.h>

#include <cstdio>

namespace gfx {

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb) {
  // Checked before the open, as "wb" empties an existing file; 640 x 480 needs exactly 921600
  // bytes.
  if (rgb.size() != static_cast<size_t>(width) * height * 3) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  // A libpng error in the calls below jumps back here with a nonzero value, so the else branch
  // runs and the cleanup is still reached.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

bool write_png(const std::string& path, const Frame& frame) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Pixel value 0 comes out as the colour of frame.bk, not always black.
      const Rgb c = shown(frame, x, y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  return write_png(path, kWidth, kHeight, rgb);
}

}  // namespace gfx
