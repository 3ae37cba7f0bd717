// PNG files of screens, so a person can look at the pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics.h"

namespace gfx {

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb);  // 3 bytes a pixel
bool write_png(const std::string& path, const Frame& frame);

}  // namespace gfx
