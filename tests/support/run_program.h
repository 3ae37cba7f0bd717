// Runs a program of the suite through its real main: in a fresh scratch
// folder holding the given sample files, with the given text piped to its
// standard input, capturing its console and the zel.txt it leaves.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zel::testing {

struct ProgramRun {
  int status = -1;        // exit status
  std::string console;    // everything written to standard output
  std::string results;    // zel.txt afterwards ("" when absent)
  std::string folder;     // the scratch folder (kept for a second run)
};
// Inside a TEST body the name Run is gtest's own; use ProgramRun or auto.
using Run = ProgramRun;

// A fresh empty scratch folder under the test temp dir (the running test's
// own folder, see test_main.cpp).
std::string scratch_folder(const std::string& name);

// Writes `files` into `folder` (which must exist), and `input` as .stdin,
// the standard input of a program started there.
void put_files(const std::string& folder, const std::map<std::string, std::string>& files,
               const std::string& input);

// Puts the files in `folder` as put_files does, then runs `program`
// there with `input` on standard input. zel.txt is left as it was before
// the run, so two runs in one folder accumulate.
ProgramRun run_in(const std::string& folder, const std::string& program,
           const std::map<std::string, std::string>& files, const std::string& input);

// Same in a new scratch folder.
ProgramRun run(const std::string& program, const std::map<std::string, std::string>& files,
        const std::string& input);

// Takes what the console writes while it lives, then gives the console back
// its sink.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::string text();

 private:
  std::FILE* file_;
  std::FILE* previous_;
};

// The whole file ("" when it is absent).
std::string read_file(const std::string& path);

// The text split into lines without their line ends.
std::vector<std::string> lines(const std::string& text);

// The answers to the five-generation prompts, for the files below.
extern const char* const kFiveAnswers;

// The sample files p1.txt ... b2.txt of one cross: P1, F1 and P2 normal
// about their means, B1 and B2 equal mixtures of their class means, all
// with standard deviation sd; generation k (in dialogue order) is drawn with
// the seed `seed + k`.
struct Cross {
  double p1, f1, p2;
  std::vector<double> b1, b2;
  double sd;
  int parents, backcrosses;
  unsigned seed;
};
std::map<std::string, std::string> five_generation_files(const Cross& cross);

// The answers to the six-generation prompts: the five files above and f2.txt.
extern const char* const kSixAnswers;
// The five files of the cross and f2.txt: `f2_count` values drawn with the
// seed `seed + 5`, cycling through `f2` (give a class mean twice for a
// share of 1/2).
std::map<std::string, std::string> six_generation_files(const Cross& cross,
                                                        const std::vector<double>& f2,
                                                        int f2_count);

// The answers to the F2:3 prompts: the files p1.txt, f1.txt, p2.txt, f2.txt,
// f3.txt and, after f3.txt, the family size as typed.
std::string f23_answers(const std::string& family_size = "10");
// The P1, F1 and P2 files of the cross, f2.txt with `f2_count` values drawn
// with the seed `seed + 3`, cycling through the class means `f2` (standard
// deviation sd), and f3.txt with `f3_count` family means drawn with the seed
// `seed + 4`, cycling through the classes `f3`, each a mean and its
// standard deviation.
std::map<std::string, std::string> f23_files(const Cross& cross, const std::vector<double>& f2,
                                             int f2_count,
                                             const std::vector<std::pair<double, double>>& f3,
                                             int f3_count);

// The mean and variance (divisor n) of float values, in long double about
// the exact mean: what a sample's statistics should round to.
struct ExactMoments {
  long double mean, variance;
};
ExactMoments exact_moments(const std::vector<float>& values);

// Text of a sample file holding the values, one per line.
std::string sample(const std::vector<double>& values);

// Normal draws, fixed seed: a small deterministic sample for fixtures.
std::vector<double> normal_sample(int n, double mean, double sd, unsigned seed);
// Draws from an equal mixture of normals with the given means.
std::vector<double> mixture_sample(int n, const std::vector<double>& means, double sd,
                                   unsigned seed);

}  // namespace zel::testing
