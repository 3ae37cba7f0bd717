// Whole analyses on capacity-sized data (100/100/100/500/500), with the
// console and zel.txt going to null sinks, and the cost of one EM pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "console.h"
#include "density.h"
#include "design.h"
#include "estep.h"
#include "../five/zela/models.h"
#include "../five/zelb1/models.h"
#include "../five/zelb2/models.h"
#include "results.h"
#include "support.h"

namespace {

using zel::bench::put;
using zel::bench::null_sinks;

using zel::five::G;

struct Samples {
  std::vector<float> p1, f1, p2, b1, b2;
};

// One additive-dominant major gene, fixed seed.
Samples one_gene_samples() {
  std::mt19937 gen(12345);
  std::normal_distribution<double> e(0, 1.5);
  std::bernoulli_distribution coin(0.5);
  Samples s;
  for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(24 + e(gen)));
  for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(21 + e(gen)));
  for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(16 + e(gen)));
  for (int i = 0; i < 500; ++i) s.b1.push_back(static_cast<float>((coin(gen) ? 24 : 21) + e(gen)));
  for (int i = 0; i < 500; ++i) s.b2.push_back(static_cast<float>((coin(gen) ? 21 : 16) + e(gen)));
  return s;
}

// Two additive major genes (effects 4 and 2), fixed seed.
Samples two_gene_samples() {
  std::mt19937 gen(54321);
  std::normal_distribution<double> e(0, 1.0);
  std::uniform_int_distribution<int> cls(0, 3);
  const double b1[4] = {26, 20, 24, 22}, b2[4] = {20, 14, 18, 16};
  Samples s;
  for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(26 + e(gen)));
  for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(20 + e(gen)));
  for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(14 + e(gen)));
  for (int i = 0; i < 500; ++i) s.b1.push_back(static_cast<float>(b1[cls(gen)] + e(gen)));
  for (int i = 0; i < 500; ++i) s.b2.push_back(static_cast<float>(b2[cls(gen)] + e(gen)));
  return s;
}

void load(const Samples& s) {
  put(s.p1, G.sp1, G.np1);
  put(s.f1, G.sf1, G.nf1);
  put(s.p2, G.sp2, G.np2);
  put(s.b1, G.sb1, G.nb1);
  put(s.b2, G.sb2, G.nb2);
  G.backcross_capacity = zel::five::kBackcrossCapacity;
  zel::Mean_variance(G.np1, G.sp1, G.mp1, G.vp1);
  zel::Mean_variance(G.nf1, G.sf1, G.mf1, G.vf1);
  zel::Mean_variance(G.np2, G.sp2, G.mp2, G.vp2);
  zel::Mean_variance(G.nb1, G.sb1, G.mb1, G.vb1);
  zel::Mean_variance(G.nb2, G.sb2, G.mb2, G.vb2);
}

void BM_ZelaWholeAnalysis(benchmark::State& state) {
  null_sinks();
  const Samples s = one_gene_samples();
  for (auto _ : state) {
    load(s);  // every run starts from the file order, as a real run does
    zel::zela::EM(0.0001f);
  }
}
BENCHMARK(BM_ZelaWholeAnalysis)->Unit(benchmark::kMillisecond);

void BM_Zelb1WholeAnalysis(benchmark::State& state) {
  null_sinks();
  const Samples s = two_gene_samples();
  for (auto _ : state) {
    load(s);
    zel::zelb1::EM(0.0001f);
  }
}
BENCHMARK(BM_Zelb1WholeAnalysis)->Unit(benchmark::kMillisecond);

void BM_Zelb2WholeAnalysis(benchmark::State& state) {
  null_sinks();
  const Samples s = two_gene_samples();
  for (auto _ : state) {
    load(s);
    zel::zelb2::EM(0.0001f);
  }
}
BENCHMARK(BM_Zelb2WholeAnalysis)->Unit(benchmark::kMillisecond);

// One E-step and one log-likelihood of a two-class backcross pair as A-1
// runs them; reported per (value x class) pair.
void BM_OnePassPerPair(benchmark::State& state) {
  null_sinks();
  load(one_gene_samples());
  static float w4[2][500], w5[2][500];
  static zel::em::Mixture<2, 500> b1, b2;
  const float p[2] = {0.5f, 0.5f}, m4[2] = {24, 21}, m5[2] = {21, 16};
  const float v = 2.25f;
  double L = 0;
  for (auto _ : state) {
    // The E-step meets the densities of the log-likelihood before it,
    // as in a fit, where every pass follows a log-likelihood.
    b1.Estep(G.nb1, 2, p, m4, v, G.sb1, w4, "B1");
    b2.Estep(G.nb2, 2, p, m5, v, G.sb2, w5, "B2");
    L = b1.logL2(G.nb1, 2, p, m4, v, G.sb1) + b2.logL2(G.nb2, 2, p, m5, v, G.sb2);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (G.nb1 + G.nb2) * 2);
}
BENCHMARK(BM_OnePassPerPair);

// The same for the four-class backcrosses of the two-gene models.
void BM_OnePassPerPairFourClasses(benchmark::State& state) {
  null_sinks();
  load(two_gene_samples());
  static float w4[4][500], w5[4][500];
  static zel::em::Mixture<4, 500> b1, b2;
  const float p[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  const float m4[4] = {26, 20, 24, 22}, m5[4] = {20, 14, 18, 16};
  const float v = 1.0f;
  double L = 0;
  for (auto _ : state) {
    b1.Estep(G.nb1, 4, p, m4, v, G.sb1, w4, "B1");
    b2.Estep(G.nb2, 4, p, m5, v, G.sb2, w5, "B2");
    L = b1.logL2(G.nb1, 4, p, m4, v, G.sb1) + b2.logL2(G.nb2, 4, p, m5, v, G.sb2);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (G.nb1 + G.nb2) * 4);
}
BENCHMARK(BM_OnePassPerPairFourClasses);

}  // namespace

BENCHMARK_MAIN();
