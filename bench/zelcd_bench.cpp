// ZELCD's whole analysis on capacity-sized data (100/100/100/400/400) of
// one major gene with polygenes, console and zel.txt to null sinks; the
// passes each model takes are reported as counters. And one pass of model
// D, and its E-step with log-likelihood, per (value x class) pair of its
// backcross mixtures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "density.h"
#include "estep.h"
#include "design.h"
#include "../five/zelcd/models.h"
#include "results.h"
#include "skeleton.h"
#include "support.h"

namespace {

using zel::bench::put;

using zel::five::G;

struct Samples {
  std::vector<float> p1, f1, p2, b1, b2;
};

// One additive-dominant major gene (24, 21, 16), error sd 1.2, and a
// polygenic variance of 2 in the backcrosses; fixed seed.
const Samples& polygene_samples() {
  static const Samples s = [] {
    std::mt19937 gen(4711);
    std::normal_distribution<double> e(0, 1.2), eb(0, 1.8547);
    std::bernoulli_distribution coin(0.5);
    Samples s;
    for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(24 + e(gen)));
    for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(21 + e(gen)));
    for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(16 + e(gen)));
    for (int i = 0; i < 400; ++i) s.b1.push_back(static_cast<float>((coin(gen) ? 24 : 21) + eb(gen)));
    for (int i = 0; i < 400; ++i) s.b2.push_back(static_cast<float>((coin(gen) ? 21 : 16) + eb(gen)));
    return s;
  }();
  return s;
}

// The samples in file order, their statistics and ZELCD's capacity.
void load(const Samples& s) {
  put(s.p1, G.sp1, G.np1);
  put(s.f1, G.sf1, G.nf1);
  put(s.p2, G.sp2, G.np2);
  put(s.b1, G.sb1, G.nb1);
  put(s.b2, G.sb2, G.nb2);
  G.backcross_capacity = zel::zelcd::kBackcrossCapacity;
  std::FILE* sink = zel::con().sink();
  zel::con().set_sink(nullptr);
  zel::Mean_variance(G.np1, G.sp1, G.mp1, G.vp1);
  zel::Mean_variance(G.nf1, G.sf1, G.mf1, G.vf1);
  zel::Mean_variance(G.np2, G.sp2, G.mp2, G.vp2);
  zel::Mean_variance(G.nb1, G.sb1, G.mb1, G.vb1);
  zel::Mean_variance(G.nb2, G.sb2, G.mb2, G.vb2);
  zel::con().set_sink(sink);
}

// The passes of each iterative model of one whole analysis, read from its
// console trace.
std::map<std::string, int> passes() {
  load(polygene_samples());
  zel::set_results_path("/dev/null");
  std::FILE* trace = std::tmpfile();
  zel::con().set_sink(trace);
  zel::zelcd::EM(0.0001f);
  zel::con().set_sink(nullptr);
  std::fflush(trace);
  std::rewind(trace);
  std::map<std::string, int> out;
  std::string model;
  char line[512];
  while (std::fgets(line, sizeof line, trace)) {
    char label[32];
    int n;
    if (std::sscanf(line, "Model %31[^:]: logL=", label) == 1) model = label;
    if (std::sscanf(line, "Number of iteration: %d", &n) == 1) out[model] = n;
  }
  std::fclose(trace);
  return out;
}

void BM_ZelcdWholeAnalysis(benchmark::State& state) {
  const auto n = passes();
  zel::con().set_sink(nullptr);
  zel::set_results_path("/dev/null");
  for (auto _ : state) {
    load(polygene_samples());  // every run starts from the file order
    zel::zelcd::EM(0.0001f);
  }
  for (const auto& [model, count] : n) state.counters[model + " passes"] = count;
}
BENCHMARK(BM_ZelcdWholeAnalysis)->Unit(benchmark::kMillisecond);

// One pass of model D (E-step of both backcross mixtures, M-step, the
// three variances, the log-likelihood and the trace lines), per (value x
// class) pair of its two two-class backcrosses: a whole fit less the same
// fit stopped after its first pass, over the passes between.
void BM_ZelcdModelDPassPerPair(benchmark::State& state) {
  const int d_passes = passes().at("D");
  zel::con().set_sink(nullptr);
  zel::set_results_path("/dev/null");
  load(polygene_samples());
  const int cap = zel::em::pass_cap;
  auto time = [](int passes) {
    zel::em::pass_cap = passes;
    const auto start = std::chrono::steady_clock::now();
    zel::zelcd::EMd(0.0001f);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    const double one = time(1), all = time(cap);
    state.SetIterationTime((all - one) / (d_passes - 1));
  }
  zel::em::pass_cap = cap;
  state.SetItemsProcessed(state.iterations() * (G.nb1 + G.nb2) * 2);
  state.counters["D passes"] = d_passes;
}
BENCHMARK(BM_ZelcdModelDPassPerPair)->UseManualTime();

// The E-step and log-likelihood of model D's two backcross mixtures, each
// with a variance of its own, per (value x class) pair: the part of a pass
// that grows with the classes.
void BM_ZelcdEstepLogLPerPair(benchmark::State& state) {
  zel::con().set_sink(nullptr);
  load(polygene_samples());
  static float w4[2][zel::zelcd::kBackcrossCapacity], w5[2][zel::zelcd::kBackcrossCapacity];
  static zel::em::Mixture<2, zel::zelcd::kBackcrossCapacity> b1, b2;
  const float p[2] = {0.5f, 0.5f}, m4[2] = {24, 21}, m5[2] = {21, 16};
  const float v4 = 3.4f, v5 = 3.5f;
  double L = 0;
  for (auto _ : state) {
    b1.Estep(G.nb1, 2, p, m4, v4, G.sb1, w4, "B1");
    b2.Estep(G.nb2, 2, p, m5, v5, G.sb2, w5, "B2");
    L = b1.logL2(G.nb1, 2, p, m4, v4, G.sb1) + b2.logL2(G.nb2, 2, p, m5, v5, G.sb2);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (G.nb1 + G.nb2) * 2);
}
BENCHMARK(BM_ZelcdEstepLogLPerPair);

}  // namespace
