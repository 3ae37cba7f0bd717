// ZELF2AC's whole analysis on capacity-sized data (100/100/100/500/500/500)
// with null sinks, the passes of each model, and one pass of A-1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "density.h"
#include "estep.h"
#include "results.h"
#include "../six/design.h"
#include "../six/zelf2ac/models.h"
#include "support.h"

namespace {

using zel::bench::null_sinks;

using zel::six::G;

struct SixSamples {
  std::vector<float> s[6];  // P1 F1 P2 B1 B2 F2
};

// One additive-dominant major gene (24, 21, 16), sd 1.5, fixed seed.
SixSamples one_gene_six() {
  std::mt19937 gen(2468);
  std::normal_distribution<double> e(0, 1.5);
  std::uniform_int_distribution<int> quarter(0, 3);
  const double p1 = 24, f1 = 21, p2 = 16;
  const double f2[4] = {p1, f1, f1, p2};
  SixSamples x;
  for (int i = 0; i < 100; ++i) x.s[0].push_back(static_cast<float>(p1 + e(gen)));
  for (int i = 0; i < 100; ++i) x.s[1].push_back(static_cast<float>(f1 + e(gen)));
  for (int i = 0; i < 100; ++i) x.s[2].push_back(static_cast<float>(p2 + e(gen)));
  for (int i = 0; i < 500; ++i) x.s[3].push_back(static_cast<float>((quarter(gen) < 2 ? p1 : f1) + e(gen)));
  for (int i = 0; i < 500; ++i) x.s[4].push_back(static_cast<float>((quarter(gen) < 2 ? f1 : p2) + e(gen)));
  for (int i = 0; i < 500; ++i) x.s[5].push_back(static_cast<float>(f2[quarter(gen)] + e(gen)));
  return x;
}

void load(const SixSamples& x) {
  float* const to[6] = {G.sp1, G.sf1, G.sp2, G.sb1, G.sb2, G.sf2};
  int* const n[6] = {&G.np1, &G.nf1, &G.np2, &G.nb1, &G.nb2, &G.nf2};
  float* const m[6] = {&G.mp1, &G.mf1, &G.mp2, &G.mb1, &G.mb2, &G.mf2};
  float* const v[6] = {&G.vp1, &G.vf1, &G.vp2, &G.vb1, &G.vb2, &G.vf2};
  for (int g = 0; g < 6; ++g) {
    std::memcpy(to[g], x.s[g].data(), x.s[g].size() * sizeof(float));
    *n[g] = static_cast<int>(x.s[g].size());
    zel::Mean_variance(*n[g], to[g], *m[g], *v[g]);
  }
}

void BM_Zelf2acWholeAnalysis(benchmark::State& state) {
  null_sinks();
  const SixSamples x = one_gene_six();
  for (auto _ : state) {
    load(x);  // every run starts from the file order, as a real run does
    zel::zelf2ac::EM(0.0001f);
  }
}
BENCHMARK(BM_Zelf2acWholeAnalysis)->Unit(benchmark::kMillisecond);

// The passes of each iterated model on the same data, read from one traced
// run, as counters.
void BM_Zelf2acPassesPerModel(benchmark::State& state) {
  zel::set_results_path("/dev/null");
  std::FILE* trace = std::tmpfile();
  zel::con().set_sink(trace);
  load(one_gene_six());
  zel::zelf2ac::EM(0.0001f);
  zel::con().set_sink(nullptr);
  std::rewind(trace);
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, trace)) > 0;) text.append(buf, n);
  std::fclose(trace);
  std::map<std::string, int> passes;
  std::string model;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.rfind("Model ", 0) == 0) model = line.substr(6, line.find(':') - 6);
    if (line.rfind("Number of iteration: ", 0) == 0) passes[model] = std::stoi(line.substr(21));
  }
  for (auto _ : state) benchmark::DoNotOptimize(passes.size());
  for (const auto& [name, n] : passes) state.counters["passes " + name] = n;
}
BENCHMARK(BM_Zelf2acPassesPerModel)->Iterations(1);

// One E-step and one log-likelihood of A-1's mixtures (B1 and B2 with two
// classes, F2 with three), per (value x class) pair.
void BM_Zelf2acOnePassPerPair(benchmark::State& state) {
  null_sinks();
  load(one_gene_six());
  static float w4[2][500], w5[2][500], w6[3][500];
  static zel::em::Mixture<2, 500> b1, b2;
  static zel::em::Mixture<3, 500> f2;
  const float p2c[2] = {0.5f, 0.5f}, p3c[3] = {0.25f, 0.5f, 0.25f};
  const float m4[2] = {24, 21}, m5[2] = {21, 16}, m6[3] = {24, 21, 16};
  const float v[3] = {2.25f, 2.25f, 2.25f};
  double L = 0;
  for (auto _ : state) {
    b1.Estep(G.nb1, 2, p2c, m4, v, G.sb1, w4, "B1");
    b2.Estep(G.nb2, 2, p2c, m5, v, G.sb2, w5, "B2");
    f2.Estep(G.nf2, 3, p3c, m6, v, G.sf2, w6, "F2");
    L = b1.logL2(G.nb1, 2, p2c, m4, v, G.sb1) + b2.logL2(G.nb2, 2, p2c, m5, v, G.sb2) +
        f2.logL2(G.nf2, 3, p3c, m6, v, G.sf2);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (G.nb1 * 2 + G.nb2 * 2 + G.nf2 * 3));
}
BENCHMARK(BM_Zelf2acOnePassPerPair);

}  // namespace
