#include "sample_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace zel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional sign, point and exponent; nothing else.
bool is_decimal_number(const char* t, std::size_t n) {
  std::size_t i = 0;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && is_digit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

// The token as a message quotes it: its first 40 bytes, control and other
// bytes shown as \xNN.
std::string quoted(const char* token, std::size_t length, bool more) {
  const std::size_t shown_bytes = 40;
  const bool cut = more || length > shown_bytes;
  return "\"" + shown(std::string(token, std::min(length, shown_bytes))) + (cut ? "..." : "") +
         "\"";
}

// The bytes of one source, one at a time, through a fixed buffer.
class Bytes {
 public:
  explicit Bytes(const ByteSource& source) : source_(source) {}
  int next() {
    if (at_ == have_) {
      if (ended_) return EOF;
      have_ = source_(buffer_, sizeof buffer_);
      at_ = 0;
      if (have_ == 0) {
        ended_ = true;
        return EOF;
      }
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }

 private:
  const ByteSource& source_;
  char buffer_[4096];
  std::size_t have_ = 0, at_ = 0;
  bool ended_ = false;
};

// White space as the C locale has it: blank, tab, line feed, vertical
// tab, form feed, carriage return.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

SampleFile read_sample(const ByteSource& source, const std::string& name, int capacity) {
  Bytes bytes(source);
  SampleFile sample;
  sample.values.reserve(static_cast<std::size_t>(std::max(0, std::min(capacity, 1000))));
  long long position = 0;
  char token[kMaxToken + 1];  // and its terminating NUL
  std::size_t length = 0;

  // Some editors begin a UTF-8 file with a byte-order mark: skipped there,
  // and only there. Bytes that merely begin like one start the first token.
  static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
  int c = bytes.next();
  while (length < 3 && c == kMark[length]) {
    token[length++] = static_cast<char>(c);
    c = bytes.next();
  }
  if (length == 3) length = 0;

  for (;;) {
    if (length == 0)
      while (is_space(c)) c = bytes.next();
    if (c == EOF && length == 0) break;
    ++position;
    auto reject = [&](const char* why, bool more) {
      return RunStop("File " + shown(name) + ", value " + std::to_string(position) + ": " +
                     quoted(token, length, more) + why);
    };
    while (c != EOF && !is_space(c)) {
      // The 101st character is the last one read of such a token.
      if (length == kMaxToken) throw reject(" is too long to be a number.", true);
      token[length++] = static_cast<char>(c);
      c = bytes.next();
    }
    if (!is_decimal_number(token, length)) throw reject(" is not a decimal number.", false);
    token[length] = '\0';
    const float value = std::strtof(token, nullptr);
    if (std::isinf(value)) throw reject(" is too large.", false);
    length = 0;
    if (static_cast<long long>(sample.values.size()) < capacity)
      sample.values.push_back(value);
    else
      ++sample.ignored;
  }
  return sample;
}

SampleFile read_sample_file(const std::string& name, int capacity) {
  // A name with a NUL byte would open the file named by its first part.
  if (name.find('\0') != std::string::npos) throw RunStop("Cannot open input file.");
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RunStop("Cannot open input file.");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // read(), not fread(): fread waits for a full buffer, and a pipe whose
  // writer stays open would then never give its first token. A folder opens
  // but cannot be read: counted as unopenable too.
  return read_sample(
      [fd](char* buffer, std::size_t size) {
        ssize_t n;
        do n = ::read(fd, buffer, size);
        while (n < 0 && errno == EINTR);
        if (n < 0) throw RunStop("Cannot open input file.");
        return static_cast<std::size_t>(n);
      },
      name, capacity);
}

void read_generations(const std::vector<Generation>& generations, int first_number) {
  con().clear_screen();
  for (const Generation& g : generations) {
    con() << "Data file name(" << g.label << "):";
    const std::string name = con().read_word();
    if (name.size() > kWordLimit)
      throw RunStop(std::string("The file name for ") + g.label + " is longer than " +
                    std::to_string(kWordLimit) + " characters.");
    if (g.after_name) g.after_name();
    const SampleFile sample = read_sample_file(name, g.capacity);
    int i = 0;
    for (float value : sample.values) {
      g.values[i] = value;
      con() << "i=" << i + first_number << "  sample of " << g.label << "=" << value << "\n";
      ++i;
    }
    *g.count = i;
    if (sample.ignored > 0)
      con() << "Only the first " << g.capacity << " values of " << shown(name) << " are used; "
            << std::to_string(sample.ignored)
            << (sample.ignored == 1 ? " value was" : " values were") << " ignored.\n";
  }
}

void require_samples(const std::vector<Generation>& generations) {
  for (const Generation& g : generations)
    if (*g.count < 3)
      throw RunStop(std::string("The ") + g.label + " sample has " + std::to_string(*g.count) +
                    (*g.count == 1 ? " value" : " values") +
                    "; at least 3 are needed.");
}

}  // namespace zel
