#include "sample_files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace zel {

namespace {

// Digits with an optional sign, point and exponent; nothing else.
bool is_decimal_number(const std::string& t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

std::string quoted(const std::string& token) {
  const std::size_t shown = 40;
  return "\"" + (token.size() > shown ? token.substr(0, shown) + "..." : token) + "\"";
}

}  // namespace

SampleFile read_sample_file(const std::string& name, int capacity) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) throw RunStop("Cannot open input file.");
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw RunStop("Cannot open input file.");

  SampleFile sample;
  int position = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string token = text.substr(i, end - i);
    i = end;
    ++position;
    auto reject = [&](const char* why) {
      return RunStop("File " + name + ", value " + std::to_string(position) + ": " +
                     quoted(token) + why);
    };
    if (!is_decimal_number(token)) throw reject(" is not a decimal number.");
    const float value = std::strtof(token.c_str(), nullptr);
    if (std::isinf(value)) throw reject(" is too large.");
    if (static_cast<int>(sample.values.size()) < capacity)
      sample.values.push_back(value);
    else
      ++sample.ignored;
  }
  return sample;
}

void read_generations(const std::vector<Generation>& generations, int first_number) {
  con().clear_screen();
  for (const Generation& g : generations) {
    con() << "Data file name(" << g.label << "):";
    const std::string name = con().read_word();
    const SampleFile sample = read_sample_file(name, g.capacity);
    int i = 0;
    for (float value : sample.values) {
      g.values[i] = value;
      con() << "i=" << i + first_number << "  sample of " << g.label << "=" << value << "\n";
      ++i;
    }
    *g.count = i;
    if (sample.ignored > 0)
      con() << "Only the first " << g.capacity << " values of " << name << " are used; "
            << sample.ignored << (sample.ignored == 1 ? " value was" : " values were")
            << " ignored.\n";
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
