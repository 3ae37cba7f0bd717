// ZELF2D's whole analysis on capacity-sized data (100/100/100/500/500/500)
// from one major gene with polygenes, with the console and zel.txt going to
// null sinks; the passes of each model; and the cost of one pass per
// (value x class) pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../six/design.h"
#include "../six/zelf2d/models.h"
#include "console.h"
#include "density.h"
#include "estep.h"
#include "results.h"
#include "support.h"

namespace {

using zel::bench::put;
using zel::bench::null_sinks;

namespace six = zel::six;

struct SixSamples {
  std::vector<float> p1, f1, p2, b1, b2, f2;
};

// Midparent 20, a = 3, d = 1, environmental sd 1; polygenic variance 0.75
// in each backcross class and 1.5 in each F2 class. Fixed seed.
SixSamples polygene_samples() {
  std::mt19937 gen(20261227);
  std::normal_distribution<double> e(0, 1.0), bc(0, std::sqrt(1.75)), f2(0, std::sqrt(2.5));
  std::uniform_int_distribution<int> quarter(0, 3);
  const double p1 = 23, f1 = 21, p2 = 17, f2class[4] = {p1, f1, f1, p2};
  SixSamples s;
  for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(p1 + e(gen)));
  for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(f1 + e(gen)));
  for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(p2 + e(gen)));
  for (int i = 0; i < 500; ++i) s.b1.push_back(static_cast<float>((quarter(gen) < 2 ? p1 : f1) + bc(gen)));
  for (int i = 0; i < 500; ++i) s.b2.push_back(static_cast<float>((quarter(gen) < 2 ? f1 : p2) + bc(gen)));
  for (int i = 0; i < 500; ++i) s.f2.push_back(static_cast<float>(f2class[quarter(gen)] + f2(gen)));
  return s;
}

void load(const SixSamples& s) {
  auto& G = six::G;
  put(s.p1, G.sp1, G.np1, G.mp1, G.vp1);
  put(s.f1, G.sf1, G.nf1, G.mf1, G.vf1);
  put(s.p2, G.sp2, G.np2, G.mp2, G.vp2);
  put(s.b1, G.sb1, G.nb1, G.mb1, G.vb1);
  put(s.b2, G.sb2, G.nb2, G.mb2, G.vb2);
  put(s.f2, G.sf2, G.nf2, G.mf2, G.vf2);
}

// Passes of each model in one analysis, read from its console trace.
std::vector<int> passes_per_model(const SixSamples& s) {
  std::FILE* trace = std::tmpfile();
  zel::con().set_sink(trace);
  zel::set_results_path("/dev/null");
  load(s);
  zel::zelf2d::EM(0.0001f);
  std::fflush(trace);
  std::rewind(trace);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, trace)) > 0) text.append(buf, n);
  std::fclose(trace);
  std::vector<int> passes;
  for (std::size_t at = text.find("Model D"); at != std::string::npos;
       at = text.find("Model D", at + 1)) {
    const std::size_t next = text.find("Model D", at + 1);
    int count = 0;
    for (std::size_t k = text.find("Number of iteration: ", at); k < next;
         k = text.find("Number of iteration: ", k + 1))
      ++count;
    passes.push_back(count);
  }
  return passes;
}

// (value x class) pairs of one pass: B1, B2 and F2 with 2, 2 and 3 classes
// in D, D-1 and D-2; D-3 and D-4 have one backcross as a single normal (one
// class) and two F2 classes.
constexpr int kPairsPerPass = 500 * 2 + 500 * 2 + 500 * 3;
constexpr int kPairs[5] = {kPairsPerPass, kPairsPerPass, kPairsPerPass, 500 + 500 * 2 + 500 * 2,
                           500 + 500 * 2 + 500 * 2};

void BM_Zelf2dWholeAnalysis(benchmark::State& state) {
  const SixSamples s = polygene_samples();
  const std::vector<int> passes = passes_per_model(s);
  null_sinks();
  for (auto _ : state) {
    load(s);  // every run starts from the file order, as a real run does
    zel::zelf2d::EM(0.0001f);
  }
  const char* names[] = {"D", "D-1", "D-2", "D-3", "D-4"};
  double pairs = 0;
  for (std::size_t k = 0; k < passes.size() && k < 5; ++k) {
    state.counters[std::string("passes ") + names[k]] = passes[k];
    pairs += static_cast<double>(passes[k]) * kPairs[k];
  }
  // The whole time spread over the (value x class) pairs of every pass: an
  // upper figure for one pass, since it carries the start values, the
  // lines and the Test lines as well.
  state.counters["time per pair and pass"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * pairs,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Zelf2dWholeAnalysis)->Unit(benchmark::kMillisecond);

// One E-step and one log-likelihood of model D's three mixtures, each class
// with its own variance, as a pass runs them; per (value x class) pair.
void BM_Zelf2dOnePassPerPair(benchmark::State& state) {
  null_sinks();
  load(polygene_samples());
  auto& G = six::G;
  static float w4[2][500], w5[2][500], w6[3][500];
  static zel::em::Mixture<2, 500> b1, b2;
  static zel::em::Mixture<3, 500> f2;
  const float pb[2] = {0.5f, 0.5f}, pf[3] = {0.25f, 0.5f, 0.25f};
  const float m4[2] = {23, 21}, m5[2] = {21, 17}, m6[3] = {23, 21, 17};
  const float vb[3] = {1.75f, 1.75f, 1.75f}, vf[3] = {2.5f, 2.5f, 2.5f};
  double L = 0;
  for (auto _ : state) {
    b1.Estep(G.nb1, 2, pb, m4, vb, G.sb1, w4, "B1");
    b2.Estep(G.nb2, 2, pb, m5, vb, G.sb2, w5, "B2");
    f2.Estep(G.nf2, 3, pf, m6, vf, G.sf2, w6, "F2");
    L = b1.logL2(G.nb1, 2, pb, m4, vb, G.sb1) + b2.logL2(G.nb2, 2, pb, m5, vb, G.sb2) +
        f2.logL2(G.nf2, 3, pf, m6, vf, G.sf2);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPairsPerPass);
}
BENCHMARK(BM_Zelf2dOnePassPerPair);

}  // namespace
