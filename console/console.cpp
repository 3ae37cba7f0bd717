#include "console.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace zel {

namespace {

// Drops the trailing zeros of a digit string's fraction, then a bare point.
void strip_zeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  std::size_t end = digits.find_last_not_of('0');
  if (digits[end] == '.') --end;
  digits.erase(end + 1);
}

}  // namespace

std::string stream_format(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0";

  // The decimal exponent of the value itself, read off 17 significant
  // digits, which tell every double apart.
  char probe[40];
  std::snprintf(probe, sizeof probe, "%.16e", value);
  const int e = std::atoi(std::strchr(probe, 'e') + 1);

  char buffer[400];
  if (e >= -4 && e <= 6) {
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string fixed = buffer;
    strip_zeros(fixed);
    return fixed;
  }
  std::snprintf(buffer, sizeof buffer, "%.6e", value);
  std::string text = buffer;
  const std::size_t epos = text.find('e');
  std::string mantissa = text.substr(0, epos);
  strip_zeros(mantissa);
  return mantissa + text.substr(epos);
}

void Console::write(const char* text, std::size_t length) {
  if (sink_ != nullptr) std::fwrite(text, 1, length, sink_);
}

Console& Console::operator<<(const char* text) {
  write(text, std::strlen(text));
  return *this;
}

Console& Console::operator<<(const std::string& text) {
  write(text.data(), text.size());
  return *this;
}

Console& Console::operator<<(int value) {
  const std::string text = std::to_string(value);
  write(text.data(), text.size());
  return *this;
}

Console& Console::operator<<(double value) {
  const std::string text = stream_format(value);
  write(text.data(), text.size());
  return *this;
}

void Console::printf(const char* format, ...) {
  if (sink_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(sink_, format, args);
  va_end(args);
}

void Console::clear_screen() {
  if (sink_ == stdout && isatty(STDOUT_FILENO)) *this << "\x1b[2J\x1b[H";
}

std::string Console::read_word() {
  if (sink_ != nullptr) std::fflush(sink_);
  std::string word;
  if (!(std::cin >> word)) throw RunStop("End of input: the run stops.");
  return word;
}

Console& con() {
  static Console console;
  return console;
}

}  // namespace zel
