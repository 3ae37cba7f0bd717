// ZELF3AC on capacity-sized F2:3 data (100/100/100/500/500, families of 10)
// from one additive-dominant major gene: the whole analysis with the
// console and zel.txt going to null sinks, the passes of each model, and
// the cost of one A-1 pass per (value x class) pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../f23/design.h"
#include "../f23/zelf3ac/models.h"
#include "console.h"
#include "estep.h"
#include "results.h"
#include "support.h"

namespace {

using zel::bench::put;
using zel::bench::null_sinks;

using zel::f23::G;

struct FamilySamples {
  std::vector<float> p1, f1, p2, f2, f3;
};

// Midparent 20, a = 4, d = 1, plant error sd 1.5; the F3 values are means
// of families of 10 plants, each family from one F2 plant. Fixed seed.
FamilySamples one_gene_samples() {
  std::mt19937 gen(20261227);
  std::normal_distribution<double> e(0, 1.5);
  std::bernoulli_distribution allele(0.5);
  const double value[3] = {16, 21, 24};  // by the number of P1 alleles
  auto genotype = [&] { return int(allele(gen)) + int(allele(gen)); };
  FamilySamples s;
  for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(value[2] + e(gen)));
  for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(value[1] + e(gen)));
  for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(value[0] + e(gen)));
  for (int i = 0; i < 500; ++i) s.f2.push_back(static_cast<float>(value[genotype()] + e(gen)));
  for (int i = 0; i < 500; ++i) {
    const int parent = genotype();
    double sum = 0;
    for (int k = 0; k < 10; ++k) sum += value[parent == 1 ? genotype() : parent] + e(gen);
    s.f3.push_back(static_cast<float>(sum / 10));
  }
  return s;
}

void load(const FamilySamples& s) {
  G.n = 10 - 1;
  put(s.p1, G.sp1, G.np1, G.mp1, G.vp1);
  put(s.f1, G.sf1, G.nf1, G.mf1, G.vf1);
  put(s.p2, G.sp2, G.np2, G.mp2, G.vp2);
  put(s.f2, G.sf2, G.nf2, G.mf2, G.vf2);
  put(s.f3, G.sf3, G.nf3, G.mf3, G.vf3);
}

const char* const kModels[] = {"A-1", "A-2", "A-3", "A-4", "C-1"};

// Passes of each iterated model in one analysis, read from its trace.
std::vector<int> passes_per_model(const FamilySamples& s) {
  std::FILE* trace = std::tmpfile();
  zel::con().set_sink(trace);
  zel::set_results_path("/dev/null");
  load(s);
  zel::zelf3ac::EM(0.0001f);
  std::fflush(trace);
  std::rewind(trace);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, trace)) > 0) text.append(buf, n);
  std::fclose(trace);
  std::vector<int> passes;
  for (const char* model : kModels) {
    const std::size_t at = text.find(std::string("\nModel ") + model + ": logL=");
    const std::size_t next = text.find("\nModel ", at + 1);
    int count = 0;
    for (std::size_t k = text.find("Number of iteration: ", at); k < next;
         k = text.find("Number of iteration: ", k + 1))
      ++count;
    passes.push_back(count);
  }
  return passes;
}

// (value x class) pairs of one A pass: F2 with 3 classes (2 in A-3 and
// A-4) and F3 with 3; C-1 has five single normals.
constexpr int kPairs[5] = {500 * 3 + 500 * 3, 500 * 3 + 500 * 3, 500 * 2 + 500 * 3,
                           500 * 2 + 500 * 3, 300 + 500 + 500};

void BM_Zelf3acWholeAnalysis(benchmark::State& state) {
  const FamilySamples s = one_gene_samples();
  const std::vector<int> passes = passes_per_model(s);
  null_sinks();
  for (auto _ : state) {
    load(s);  // every run starts from the file order, as a real run does
    zel::zelf3ac::EM(0.0001f);
  }
  double pairs = 0;
  for (std::size_t k = 0; k < passes.size(); ++k) {
    state.counters[std::string("passes ") + kModels[k]] = passes[k];
    pairs += static_cast<double>(passes[k]) * kPairs[k];
  }
  // The whole time spread over the (value x class) pairs of every pass: an
  // upper figure for one pass, since it carries the start values, model C,
  // the lines and the Test lines as well.
  state.counters["time per pair and pass"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * pairs,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Zelf3acWholeAnalysis)->Unit(benchmark::kMillisecond);

// One E-step and one log-likelihood of A-1's two mixtures, the F3 classes
// with the variances v/n, v52, v/n; per (value x class) pair.
void BM_Zelf3acOnePassPerPair(benchmark::State& state) {
  null_sinks();
  load(one_gene_samples());
  static float w4[3][500], w5[3][500];
  static zel::em::Mixture<3, 500> f2, f3;
  const float p[3] = {0.25f, 0.5f, 0.25f};
  const float m2[3] = {24, 21, 16}, m3[3] = {24, 20.5f, 16};
  const float v2[3] = {2.25f, 2.25f, 2.25f}, v3[3] = {0.25f, 1.0f, 0.25f};
  double L = 0;
  for (auto _ : state) {
    f2.Estep(G.nf2, 3, p, m2, v2, G.sf2, w4, "F2");
    f3.Estep(G.nf3, 3, p, m3, v3, G.sf3, w5, "F3");
    L = f2.logL2(G.nf2, 3, p, m2, v2, G.sf2) + f3.logL2(G.nf3, 3, p, m3, v3, G.sf3);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (500 * 3 + 500 * 3));
}
BENCHMARK(BM_Zelf3acOnePassPerPair);

}  // namespace
