// ZELF3D on capacity-sized F2:3 data (100/100/100/500/500, families of 10)
// from one major gene with polygenes: the whole analysis with the console
// and zel.txt going to null sinks, the passes of each model, and the cost
// of one pass per (value x class) pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "../f23/design.h"
#include "../f23/zelf3d/models.h"
#include "console.h"
#include "estep.h"
#include "support.h"

namespace {

using zel::bench::null_sinks;
using zel::bench::put;

using zel::f23::G;

struct F23Samples {
  std::vector<float> p1, f1, p2, f2, f3;
};

// Midparent 20, a = 3, d = 1; polygenic variance 1 (half between the
// families, half within), environment variance 1; the means of families of
// 10 plants, each family from one F2 plant. Fixed seed.
F23Samples polygenic_samples() {
  std::mt19937 gen(2027);
  std::normal_distribution<double> unit(0, 1);
  std::bernoulli_distribution allele(0.5);
  const double genotype[3] = {23, 21, 17};
  auto f2_genotype = [&] { return int(allele(gen)) + int(allele(gen)); };
  F23Samples s;
  for (int i = 0; i < 100; ++i) s.p1.push_back(static_cast<float>(genotype[0] + unit(gen)));
  for (int i = 0; i < 100; ++i) s.f1.push_back(static_cast<float>(genotype[1] + unit(gen)));
  for (int i = 0; i < 100; ++i) s.p2.push_back(static_cast<float>(genotype[2] + unit(gen)));
  for (int i = 0; i < 500; ++i)
    s.f2.push_back(static_cast<float>(genotype[f2_genotype()] + std::sqrt(2.0) * unit(gen)));
  for (int i = 0; i < 500; ++i) {
    const int parent = f2_genotype();
    const double between = std::sqrt(0.5) * unit(gen);
    double sum = 0;
    for (int k = 0; k < 10; ++k) {
      const int g = parent == 1 ? f2_genotype() : parent;
      sum += genotype[g] + between + std::sqrt(1.5) * unit(gen);
    }
    s.f3.push_back(static_cast<float>(sum / 10));
  }
  return s;
}

// The statistics lines of Mean_variance go nowhere, whatever the sink.
void load(const F23Samples& s) {
  zel::Console& con = zel::con();
  std::FILE* sink = con.sink();
  con.set_sink(nullptr);
  put(s.p1, G.sp1, G.np1, G.mp1, G.vp1);
  put(s.f1, G.sf1, G.nf1, G.mf1, G.vf1);
  put(s.p2, G.sp2, G.np2, G.mp2, G.vp2);
  put(s.f2, G.sf2, G.nf2, G.mf2, G.vf2);
  put(s.f3, G.sf3, G.nf3, G.mf3, G.vf3);
  G.n = 10 - 1;
  con.set_sink(sink);
}

// The passes of each model in one run, read from its console trace, as
// counters; returns the (value x class) pairs of all its passes: F2 and F3
// with 3 classes each, F2 with 2 in D-3 and D-4.
double count_passes(benchmark::State& state, const F23Samples& s) {
  std::FILE* trace = std::tmpfile();
  if (trace == nullptr) return 0;
  load(s);
  zel::con().set_sink(trace);
  zel::zelf3d::EM(0.0001f);
  zel::con().set_sink(nullptr);
  std::rewind(trace);
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, trace)) > 0;) text.append(buf, n);
  std::fclose(trace);
  static const std::regex fit(R"(\nModel (D[-0-9]*): logL=)"), pass(R"(Number of iteration: ([0-9]+))");
  std::vector<std::pair<std::string, std::size_t>> starts;
  double pairs = 0;
  for (std::sregex_iterator m(text.begin(), text.end(), fit), end; m != end; ++m)
    starts.push_back({(*m)[1], static_cast<std::size_t>(m->position())});
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t to = i + 1 < starts.size() ? starts[i + 1].second : text.size();
    const std::string one = text.substr(starts[i].second, to - starts[i].second);
    int last = 0;
    for (std::sregex_iterator m(one.begin(), one.end(), pass), end; m != end; ++m)
      last = std::stoi((*m)[1]);
    state.counters["passes " + starts[i].first] = last;
    const bool pooled = starts[i].first == "D-3" || starts[i].first == "D-4";
    pairs += static_cast<double>(last) * (G.nf2 * (pooled ? 2 : 3) + G.nf3 * 3);
  }
  return pairs;
}

void BM_Zelf3dWholeAnalysis(benchmark::State& state) {
  null_sinks();
  const F23Samples s = polygenic_samples();
  const double pairs = count_passes(state, s);
  for (auto _ : state) {
    load(s);  // every run starts from the file order, as a real run does
    zel::zelf3d::EM(0.0001f);
  }
  // The whole time spread over the (value x class) pairs of every pass: an
  // upper figure for one pass, since it carries the starts, the lines and
  // the Test lines as well.
  state.counters["time per pair and pass"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * pairs,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Zelf3dWholeAnalysis)->Unit(benchmark::kMillisecond);

// One E-step and one log-likelihood of F2 and F3, three classes each with
// their own variances, as a D pass runs them; per (value x class) pair.
void BM_Zelf3dOnePassPerPair(benchmark::State& state) {
  null_sinks();
  load(polygenic_samples());
  static float w4[3][500], w5[3][500];
  static zel::em::Mixture<3, 500> f2, f3;
  const float p[3] = {0.25f, 0.5f, 0.25f};
  const float m4[3] = {23, 21, 17}, v4[3] = {2, 2, 2};
  const float m5[3] = {23, 20.5f, 17}, v5[3] = {0.17f, 0.6f, 0.17f};
  double L = 0;
  for (auto _ : state) {
    f2.Estep(G.nf2, 3, p, m4, v4, G.sf2, w4, "F2");
    f3.Estep(G.nf3, 3, p, m5, v5, G.sf3, w5, "F3");
    L = f2.logL2(G.nf2, 3, p, m4, v4, G.sf2) + f3.logL2(G.nf3, 3, p, m5, v5, G.sf3);
    benchmark::DoNotOptimize(L);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (G.nf2 + G.nf3) * 3);
}
BENCHMARK(BM_Zelf3dOnePassPerPair);

}  // namespace
