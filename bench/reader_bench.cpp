// The sample-file reader (a 500-value file; the memory a 100 MB file costs)
// and the cost of the skeleton's cycle check beside one EM pass.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "estep.h"
#include "sample_files.h"
#include "skeleton.h"

namespace {

// A file of `count` values as an editor writes them, one per line.
std::string write_values(const std::string& name, long long count) {
  const std::string path = "/tmp/zel_reader_bench_" + name + ".txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::mt19937 gen(7);
  std::normal_distribution<double> e(21, 1.5);
  for (long long i = 0; i < count; ++i) std::fprintf(f, "%.6f\n", e(gen));  // 10 bytes a line
  std::fclose(f);
  return path;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_ReadSampleFile500Values(benchmark::State& state) {
  const std::string path = write_values("500", 500);
  for (auto _ : state) {
    zel::SampleFile s = zel::read_sample_file(path, 500);
    benchmark::DoNotOptimize(s.values.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadSampleFile500Values)->Unit(benchmark::kMicrosecond);

// 10 million values, 100 MB: the peak memory of the process may not grow
// by more than the reader's buffers while the file streams through.
void BM_ReadSampleFile100MB(benchmark::State& state) {
  const std::string path = write_values("100mb", 10000000);
  const long before = peak_rss_kb();
  long long ignored = 0;
  for (auto _ : state) {
    zel::SampleFile s = zel::read_sample_file(path, 500);
    ignored = s.ignored;
    benchmark::DoNotOptimize(s.values.data());
  }
  state.counters["peak_rss_growth_kB"] = static_cast<double>(peak_rss_kb() - before);
  state.counters["values_ignored"] = static_cast<double>(ignored);
  state.SetBytesProcessed(state.iterations() * 100000000LL);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadSampleFile100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The state A-1 registers (m1, m2, m3, v), and a carried value that moves
// every pass, so no cycle is ever found and every pass compares it all.
struct A1State : zel::em::Watched {
  float m1 = 24, m2 = 21, m3 = 16, v = 2.25f, moving = 0;
  A1State() {
    estimate("m1", m1);
    estimate("m2", m2);
    estimate("m3", m3);
    variance("v", v);
    carried("moving", moving);
  }
};

void BM_CycleCheckPerPass(benchmark::State& state) {
  A1State fit;
  zel::em::CycleCheck check(fit);
  int iteration = 0;
  for (auto _ : state) {
    fit.moving += 1;
    benchmark::DoNotOptimize(check.after_pass(++iteration));
    if (iteration == 1 << 30) iteration = 0;
  }
}
BENCHMARK(BM_CycleCheckPerPass);

// One E-step and log-likelihood of A-1's two backcrosses (as the pass
// benchmark of bench.cpp), without (0) and with (1) the cycle check after
// it as run_em runs it; per (value x class) pair, the same data for both.
void BM_OnePassPerPairCycleCheck(benchmark::State& state) {
  const bool checked = state.range(0) != 0;
  std::mt19937 gen(12345);
  std::normal_distribution<double> e(0, 1.5);
  std::bernoulli_distribution coin(0.5);
  static float sb1[500], sb2[500], w4[2][500], w5[2][500];
  for (float& x : sb1) x = static_cast<float>((coin(gen) ? 24 : 21) + e(gen));
  for (float& x : sb2) x = static_cast<float>((coin(gen) ? 21 : 16) + e(gen));
  static zel::em::Mixture<2, 500> b1, b2;
  A1State fit;
  zel::em::CycleCheck check(fit);
  const float p[2] = {0.5f, 0.5f}, m4[2] = {24, 21}, m5[2] = {21, 16};
  int iteration = 0;
  for (auto _ : state) {
    b1.Estep(500, 2, p, m4, fit.v, sb1, w4, "B1");
    b2.Estep(500, 2, p, m5, fit.v, sb2, w5, "B2");
    const double L = b1.logL2(500, 2, p, m4, fit.v, sb1) + b2.logL2(500, 2, p, m5, fit.v, sb2);
    benchmark::DoNotOptimize(L);
    fit.moving += 1;
    if (checked) benchmark::DoNotOptimize(check.after_pass(++iteration));
    if (iteration == 1 << 30) iteration = 0;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000 * 2);
}
BENCHMARK(BM_OnePassPerPairCycleCheck)->ArgName("checked")->Arg(0)->Arg(1);

}  // namespace
