/*
 * Runs a program through the shell in a scratch folder and builds deterministic sample files to
 * feed it. A run makes the folder, writes the samples and the input, starts the program there with
 * its streams redirected to files, and reads those files back as strings. The sample files all
 * come from one generator of normal draws, so a seed and a count fix their text. Console capture
 * is separate: it swaps the sink within the test's own process.
 */
#include "run_program.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "console.h"

namespace zel::testing {

namespace {

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sink is switched only once the file exists, so a throw here leaves the console as it was.
ConsoleCapture::ConsoleCapture() : file_(std::tmpfile()), previous_(con().sink()) {
  if (file_ == nullptr) throw std::runtime_error("cannot make a temporary file");
  con().set_sink(file_);
}

// The sink goes back before the file is closed, so the console never holds a closed file. Nested
// captures must end in reverse order.
ConsoleCapture::~ConsoleCapture() {
  con().set_sink(previous_);
  std::fclose(file_);
}

// Returns everything captured so far and may be called repeatedly. Reading on to end of file
// leaves the position where later console output appends, and C allows writing after a read
// without a seek only there.
std::string ConsoleCapture::text() {
  std::fflush(file_);
  std::rewind(file_);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
  return out;
}

std::string scratch_folder(const std::string& name) {
  static int counter = 0;
  const std::string folder = ::testing::TempDir() + "zel_" + name + "_" +
                             std::to_string(getpid()) + "_" + std::to_string(++counter);
  // A process id can come round again, so a folder left under the same name is cleared first;
  // mkdir would fail on it.
  std::system(("rm -rf '" + folder + "'").c_str());
  if (mkdir(folder.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + folder);
  return folder;
}

void put_files(const std::string& folder, const std::map<std::string, std::string>& files,
               const std::string& input) {
  for (const auto& [name, text] : files) write_file(folder + "/" + name, text);
  write_file(folder + "/.stdin", input);
}

ProgramRun run_in(const std::string& folder, const std::string& program,
           const std::map<std::string, std::string>& files, const std::string& input) {
  put_files(folder, files, input);
  // The cd comes first, so the redirections, and a relative `program` path, are taken from
  // `folder`. Standard error lands in .stdout too.
  const std::string command = "cd '" + folder + "' && '" + program +
                              "' < .stdin > .stdout 2>&1";
  const int status = std::system(command.c_str());
  ProgramRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.console = read_file(folder + "/.stdout");
  r.results = read_file(folder + "/zel.txt");
  r.folder = folder;
  return r;
}

ProgramRun run(const std::string& program, const std::map<std::string, std::string>& files,
        const std::string& input) {
  return run_in(scratch_folder("run"), program, files, input);
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

std::string sample(const std::vector<double>& values) {
  std::string text;
  char buf[64];
  for (double v : values) {
    std::snprintf(buf, sizeof buf, "%.3f\n", v);
    text += buf;
  }
  return text;
}

const char* const kFiveAnswers = "p1.txt f1.txt p2.txt b1.txt b2.txt\n";

// Each file needs its own seed: with a shared one, P1 and F1 would be the same draws shifted by
// the difference of their means.
std::map<std::string, std::string> five_generation_files(const Cross& c) {
  return {{"p1.txt", sample(normal_sample(c.parents, c.p1, c.sd, c.seed))},
          {"f1.txt", sample(normal_sample(c.parents, c.f1, c.sd, c.seed + 1))},
          {"p2.txt", sample(normal_sample(c.parents, c.p2, c.sd, c.seed + 2))},
          {"b1.txt", sample(mixture_sample(c.backcrosses, c.b1, c.sd, c.seed + 3))},
          {"b2.txt", sample(mixture_sample(c.backcrosses, c.b2, c.sd, c.seed + 4))}};
}

const char* const kSixAnswers = "p1.txt f1.txt p2.txt b1.txt b2.txt f2.txt\n";

std::map<std::string, std::string> six_generation_files(const Cross& c,
                                                        const std::vector<double>& f2,
                                                        int f2_count) {
  auto files = five_generation_files(c);
  files["f2.txt"] = sample(mixture_sample(f2_count, f2, c.sd, c.seed + 5));
  return files;
}

std::string f23_answers(const std::string& family_size) {
  return "p1.txt f1.txt p2.txt f2.txt f3.txt " + family_size + "\n";
}

std::map<std::string, std::string> f23_files(const Cross& c, const std::vector<double>& f2,
                                             int f2_count,
                                             const std::vector<std::pair<double, double>>& f3,
                                             int f3_count) {
  std::vector<double> means;
  for (const auto& k : f3) means.push_back(k.first);
  // Drawn with standard deviation 1, then stretched about the class mean: for a class {10, 2}, a
  // draw of 10.5 becomes 10 + 0.5 * 2 = 11. The loop must cycle through `f3` just as
  // mixture_sample cycles through `means`, or a value is rescaled about the wrong class.
  std::vector<double> f3_values = mixture_sample(f3_count, means, 1, c.seed + 4);
  for (int i = 0; i < f3_count; ++i) {
    const auto& k = f3[i % f3.size()];
    f3_values[i] = k.first + (f3_values[i] - k.first) * k.second;
  }
  return {{"p1.txt", sample(normal_sample(c.parents, c.p1, c.sd, c.seed))},
          {"f1.txt", sample(normal_sample(c.parents, c.f1, c.sd, c.seed + 1))},
          {"p2.txt", sample(normal_sample(c.parents, c.p2, c.sd, c.seed + 2))},
          {"f2.txt", sample(mixture_sample(f2_count, f2, c.sd, c.seed + 3))},
          {"f3.txt", sample(f3_values)}};
}

ExactMoments exact_moments(const std::vector<float>& values) {
  long double sum = 0;
  for (float x : values) sum += x;
  const long double m = sum / values.size();
  long double q = 0;
  for (float x : values) q += (x - m) * (x - m);
  return {m, q / values.size()};
}

std::vector<double> normal_sample(int n, double mean, double sd, unsigned seed) {
  return mixture_sample(n, {mean}, sd, seed);
}

std::vector<double> mixture_sample(int n, const std::vector<double>& means, double sd,
                                   unsigned seed) {
  // A fixed generator and our own Box-Muller, so the fixtures are the same
  // on every machine and library.
  std::mt19937 gen(seed);
  // The half keeps the result strictly between 0 and 1, so the logarithm below never sees 0.
  auto uniform = [&] { return (gen() + 0.5) / 4294967296.0; };
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    // Two declarators fix the order of the draws; as arguments of one call their order would be
    // unspecified.
    const double u1 = uniform(), u2 = uniform();
    const double z = std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    // Classes take turns rather than being picked at random: 6 values from means {10, 20} are 3 of
    // each. `means` must not be empty when n is above 0.
    out.push_back(means[i % means.size()] + sd * z);
  }
  return out;
}

}  // namespace zel::testing
