// ZELF2B's whole analysis on capacity-sized data (100/100/100/500/500/500)
// from two genes, with the passes of each model, and the cost of one pass
// over the nine-class F2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "density.h"
#include "estep.h"
#include "results.h"
#include "../six/design.h"
#include "../six/zelf2b/models.h"
#include "support.h"

namespace {

using zel::bench::put;
using zel::bench::null_sinks;

using zel::six::G;

struct Samples {
  std::vector<float> p1, f1, p2, b1, b2, f2;
};

// Two additive genes (effects 4 and 2 around 20, standard deviation 1),
// fixed seed: B1 and B2 each of four genotypes, the F2 of nine.
Samples two_gene_f2_samples() {
  std::mt19937 gen(24680);
  std::normal_distribution<double> e(0, 1.0);
  std::bernoulli_distribution allele(0.5);
  auto value = [](int a, int b) { return 20.0 + 4 * (a - 1) + 2 * (b - 1); };
  Samples s;
  for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(value(2, 2) + e(gen)));
  for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(value(1, 1) + e(gen)));
  for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(value(0, 0) + e(gen)));
  for (int i = 0; i < 500; ++i) {
    const int a = 1 + allele(gen), b = 1 + allele(gen);
    s.b1.push_back(static_cast<float>(value(a, b) + e(gen)));
  }
  for (int i = 0; i < 500; ++i) {
    const int a = allele(gen), b = allele(gen);
    s.b2.push_back(static_cast<float>(value(a, b) + e(gen)));
  }
  for (int i = 0; i < 500; ++i) {
    const int a = allele(gen) + allele(gen), b = allele(gen) + allele(gen);
    s.f2.push_back(static_cast<float>(value(a, b) + e(gen)));
  }
  return s;
}

void load(const Samples& s) {
  put(s.p1, G.sp1, G.np1, G.mp1, G.vp1);
  put(s.f1, G.sf1, G.nf1, G.mf1, G.vf1);
  put(s.p2, G.sp2, G.np2, G.mp2, G.vp2);
  put(s.b1, G.sb1, G.nb1, G.mb1, G.vb1);
  put(s.b2, G.sb2, G.nb2, G.mb2, G.vb2);
  put(s.f2, G.sf2, G.nf2, G.mf2, G.vf2);
}

// One run with the console kept: the passes of each model, read off the
// trace ("Number of iteration: " lines after each start text).
void count_passes(const Samples& s, benchmark::State& state) {
  std::FILE* trace = std::tmpfile();
  if (trace == nullptr) return;
  zel::set_results_path("/dev/null");
  zel::con().set_sink(trace);
  load(s);
  zel::zelf2b::EM(0.0001f);
  zel::con().set_sink(nullptr);
  std::string text(static_cast<std::size_t>(std::ftell(trace)), '\0');
  std::rewind(trace);
  const std::size_t got = std::fread(&text[0], 1, text.size(), trace);
  text.resize(got);
  std::fclose(trace);
  for (const char* label : {"B-1-1", "B-1-2", "B-1-3", "B-1-4", "B-1-5", "B-1-6"}) {
    const std::size_t begin = text.find(std::string("\nModel ") + label + ": logL=");
    if (begin == std::string::npos) continue;
    const std::size_t end = text.find("\nModel ", begin + 1);
    int passes = 0;
    for (std::size_t p = begin; (p = text.find("Number of iteration: ", p)) < end; ++p) ++passes;
    state.counters[std::string(label) + " passes"] = passes;
  }
}

void BM_Zelf2bWholeAnalysis(benchmark::State& state) {
  const Samples s = two_gene_f2_samples();
  count_passes(s, state);
  null_sinks();
  for (auto _ : state) {
    load(s);  // every run starts from the file order, as a real run does
    zel::zelf2b::EM(0.0001f);
  }
}
BENCHMARK(BM_Zelf2bWholeAnalysis)->Unit(benchmark::kMillisecond);

// One pass over the nine-class F2 as B-1-1 runs it: the log-likelihood,
// the E-step on its products, the nine float class sums and the weighted
// squares of the variance update; reported per (value x class) pair.
void BM_Zelf2bNineClassPassPerPair(benchmark::State& state) {
  null_sinks();
  load(two_gene_f2_samples());
  static float w6[9][500];
  static zel::em::Mixture<9, 500> f2;
  const float p[9] = {0.0625f, 0.25f, 0.0625f, 0.125f, 0.125f, 0.125f, 0.125f, 0.0625f, 0.0625f};
  const float m[9] = {26, 20, 14, 24, 22, 18, 16, 22, 18};
  const float v[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (auto _ : state) {
    double L = f2.logL2(G.nf2, 9, p, m, v, G.sf2);
    f2.Estep(G.nf2, 9, p, m, v, G.sf2, w6, "F2");
    float s[9] = {}, n[9] = {};
    for (int i = 0; i < 9; ++i) {
      zel::em::add_wsum(s[i], G.nf2, w6[i], G.sf2);
      zel::em::add_wcount(n[i], G.nf2, w6[i]);
    }
    double Q = 0;
    zel::em::add_wssq(Q, G.nf2, 9, w6, G.sf2, m);
    benchmark::DoNotOptimize(L);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(Q);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * G.nf2 * 9);
}
BENCHMARK(BM_Zelf2bNineClassPassPerPair);

}  // namespace
