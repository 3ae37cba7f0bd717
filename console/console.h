// Text console shared by every program of the suite: the stream number
// format of the console lines, formatted printing to the same sink, clear
// screen, and reading one word from the keyboard.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace zel {

// A run that cannot go on: main prints the message and ends with a
// non-zero status.
struct RunStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A real number in the stream's default format: fixed with six decimals for
// decimal exponents -4..6, scientific otherwise, trailing zeros and a bare
// point dropped (12.3456789 -> 12.345679, 0.0000153 -> 1.53e-05).
std::string stream_format(double value);

class Console {
 public:
  Console& operator<<(const char* text);
  Console& operator<<(const std::string& text);
  Console& operator<<(int value);
  Console& operator<<(double value);  // floats promote here, never to int

  // Formatted printing, in program order with the stream output.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Clears the screen, but only on a terminal, so piped output stays text.
  void clear_screen();

  // Reads one white-space-delimited word of any length. End of input stops
  // the run with a message rather than leaving a prompt looping.
  std::string read_word();

  // Where the console writes; nullptr drops everything (a null sink).
  void set_sink(std::FILE* sink) { sink_ = sink; }
  std::FILE* sink() const { return sink_; }

 private:
  void write(const char* text, std::size_t length);
  std::FILE* sink_ = stdout;
};

Console& con();

}  // namespace zel
