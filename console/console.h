// Text console shared by every program of the suite: the stream number
// format of the console lines, formatted printing to the same sink, clear
// screen, and reading one word from the keyboard.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zel {

#ifdef PATH_MAX
// The longest word a prompt takes whole: the system's longest path.
constexpr std::size_t kWordLimit = PATH_MAX - 1;
#else
constexpr std::size_t kWordLimit = 4095;
#endif
// A word that goes on beyond this many characters is no answer anybody
// typed (a device or binary file as input): the run stops.
constexpr std::size_t kEndlessWord = std::size_t{1} << 20;

// A run that cannot go on: main prints the message and ends with a
// non-zero status.
struct RunStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A real number in the stream's default format: fixed with six decimals for
// decimal exponents -4..6, scientific otherwise, trailing zeros and a bare
// point dropped (12.3456789 -> 12.345679, 0.0000153 -> 1.53e-05).
std::string stream_format(double value);

// Formatted printing into a string, whole whatever its length: for lines a
// model writes alike to the console and to zel.txt.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Outside input (a token, a file name) as a message quotes it: every byte
// that is not printable ASCII shown as \xNN, so that no control byte of a
// binary file reaches the terminal.
std::string shown(const std::string& text);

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

  // Reads one white-space-delimited word in bounded memory. A word longer
  // than `limit` comes back as its first limit + 1 characters, so the
  // caller can tell, and the rest of it is read and dropped; one that goes
  // on beyond kEndlessWord characters stops the run. End of input stops the
  // run too, with a message, rather than leaving a prompt looping.
  std::string read_word(std::size_t limit = kWordLimit);
  // Reads one word as a whole integer in int's range; false for anything
  // else (a word, a fraction, a number beyond int, an over-long word).
  bool read_integer(int& value);

  // Where the console writes; nullptr drops everything (a null sink).
  void set_sink(std::FILE* sink) { sink_ = sink; }
  std::FILE* sink() const { return sink_; }

 private:
  void write(const char* text, std::size_t length);
  std::FILE* sink_ = stdout;
};

Console& con();

}  // namespace zel
