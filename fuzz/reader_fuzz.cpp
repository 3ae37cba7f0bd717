// libFuzzer target for what reads outside input: the sample-file reader and
// the word reader of the prompts. Besides crashes and the sanitizers'
// findings it checks what the readers promise: a file read in chunks of any
// size reads as the whole file does, no more values are kept than the
// capacity, and no message shows a byte that is not printable ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "console.h"
#include "sample_files.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

bool printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
      return false;
  return true;
}

struct Outcome {
  zel::SampleFile sample;
  std::string stop;
};

// Reads `data` as a sample file handed out `chunk` bytes at a time.
Outcome read(const std::string& data, const std::string& name, int capacity, std::size_t chunk) {
  std::size_t at = 0;
  Outcome o;
  try {
    o.sample = zel::read_sample(
        [&](char* buffer, std::size_t size) {
          const std::size_t n = std::min({size, chunk, data.size() - at});
          std::memcpy(buffer, data.data() + at, n);
          at += n;
          return n;
        },
        name, capacity);
  } catch (const zel::RunStop& stop) {
    o.stop = stop.what();
    require(printable(o.stop), "a message shows a raw byte");
  }
  return o;
}

void sample_file(const std::string& data, unsigned control) {
  const int capacity = static_cast<int>(control % 8) * 3;  // 0 .. 21: the cap is met often
  const std::string name = data.substr(0, control % 5);     // a name of outside bytes too
  const Outcome whole = read(data, name, capacity, data.size() + 1);
  require(static_cast<int>(whole.sample.values.size()) <= capacity, "more values than room");
  require(whole.sample.ignored >= 0, "negative count");
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2} + control % 7}) {
    const Outcome part = read(data, name, capacity, chunk);
    require(part.stop == whole.stop, "chunked read stops differently");
    require(part.sample.ignored == whole.sample.ignored, "chunked read counts differently");
    require(part.sample.values.size() == whole.sample.values.size(), "chunked read keeps others");
    for (std::size_t i = 0; i < whole.sample.values.size(); ++i)
      require(std::memcmp(&part.sample.values[i], &whole.sample.values[i], sizeof(float)) == 0,
              "chunked read gives other values");
  }
}

// The same bytes typed at prompts: every word and integer until the input
// ends, each word bounded.
void prompts(const std::string& data, unsigned control) {
  std::istringstream in(data);
  std::streambuf* keyboard = std::cin.rdbuf(in.rdbuf());
  zel::Console console;
  console.set_sink(nullptr);
  const std::size_t limit = control % 16;
  try {
    for (int i = 0;; ++i) {
      if (i % 2 == 0) {
        const std::string word = console.read_word(limit);
        require(!word.empty() && word.size() <= limit + 1, "a word beyond its bound");
      } else {
        int value;
        console.read_integer(value);
      }
    }
  } catch (const zel::RunStop& stop) {
    require(printable(stop.what()), "a message shows a raw byte");
  }
  std::cin.rdbuf(keyboard);
  std::cin.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // The first byte steers capacity, name, chunk size and word limit; the
  // whole input is the file, so the example files seed it as they are.
  const unsigned control = size > 0 ? bytes[0] : 0;
  const std::string data(reinterpret_cast<const char*>(bytes), size);
  sample_file(data, control);
  prompts(data, control);
  return 0;
}
