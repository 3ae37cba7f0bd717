/*
 * Turns numbers and text into console output and keyboard input into words and integers. The
 * stream operators make text and pass it to write, while printf goes straight to the same sink, so
 * both keep program order and a null sink drops both. Input is taken from std::cin's buffer
 * directly: read_word bounds what it keeps and throws RunStop when no word can come, and
 * read_integer checks the word it returns. con() hands every caller the same Console.
 */
#include "console.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace zel {

namespace {

// Drops the trailing zeros of a digit string's fraction, then a bare point.
void strip_zeros(std::string& digits) {
  // Without a point the zeros belong to the number: "100" must not become "1".
  if (digits.find('.') == std::string::npos) return;
  // The search stops at the point at the latest: "2.000000" ends at the point, which is then
  // dropped too, leaving "2".
  std::size_t end = digits.find_last_not_of('0');
  if (digits[end] == '.') --end;
  digits.erase(end + 1);
}

}  // namespace

std::string stream_format(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Takes -0.0 as well, which would otherwise come out as "-0".
  if (value == 0) return "0";

  // The decimal exponent of the value itself, read off 17 significant
  // digits, which tell every double apart.
  char probe[40];
  std::snprintf(probe, sizeof probe, "%.16e", value);
  const int e = std::atoi(std::strchr(probe, 'e') + 1);

  char buffer[400];
  // The choice rests on the exponent before rounding: 0.000099999999 has e = -5, so it goes the
  // scientific way although rounding then makes it "1e-04".
  if (e >= -4 && e <= 6) {
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string fixed = buffer;
    strip_zeros(fixed);
    return fixed;
  }
  std::snprintf(buffer, sizeof buffer, "%.6e", value);
  std::string text = buffer;
  const std::size_t epos = text.find('e');
  // Only the mantissa may lose zeros; those of the exponent count: "1.000000e+10" becomes "1e+10",
  // not "1e+1".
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
  // Both tests are needed: stdout may be a terminal while the sink is a file, which must get no
  // escape codes.
  if (sink_ == stdout && isatty(STDOUT_FILENO)) *this << "\x1b[2J\x1b[H";
}

// Formats twice: the first call only measures, the second fills a string of that length. The first
// call uses up its va_list, so the second needs the copy. A formatting error gives a negative
// length and so an empty string.
std::string formatted(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string shown(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A plain char may be negative, and would then widen to more than two hex digits.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::string Console::read_word(std::size_t limit) {
  // A prompt without a line end could still sit in the buffer while the program waits for its
  // answer.
  if (sink_ != nullptr) std::fflush(sink_);
  std::streambuf* in = std::cin.rdbuf();
  const auto end = std::char_traits<char>::eof();
  auto space = [](int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  // sgetc looks without consuming and snextc steps first, so the white space that ends a word
  // stays unread for the next call.
  int c = in->sgetc();
  while (c != end && space(c)) c = in->snextc();
  if (c == end) {
    std::cin.setstate(std::ios::eofbit | std::ios::failbit);
    throw RunStop("End of input: the run stops.");
  }
  std::string word;
  // Lets limit + 1 characters in: with limit 3, "abcdef" comes back as "abcd", whose size shows it
  // was too long.
  while (c != end && !space(c) && word.size() <= limit) {
    word += static_cast<char>(c);
    c = in->snextc();
  }
  // The rest of an over-long word is dropped, however long, but not kept.
  std::size_t dropped = 0;
  while (c != end && !space(c)) {
    if (++dropped > kEndlessWord)
      throw RunStop("The input holds a word of more than " + std::to_string(kEndlessWord) +
                    " characters: the run stops.");
    c = in->snextc();
  }
  if (c == end) std::cin.setstate(std::ios::eofbit);
  return word;
}

bool Console::read_integer(int& value) {
  // No int needs more than a sign and 10 digits; leading zeros aside, a
  // longer word is no choice anybody typed.
  const std::size_t limit = 40;
  const std::string word = read_word(limit);
  if (word.size() > limit) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  // Refuses a word with no digits ("-"), one with text left over ("2.5" stops at the point) and
  // one out of range; the INT limits matter where long is wider than int. `value` is left as it
  // was.
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

Console& con() {
  static Console console;
  return console;
}

}  // namespace zel
