#pragma once
// How long the benchmarks run. With QM_BENCH_ONCE set (the suite's run of
// the benchmark program) each runs its least, one iteration, and a benchmark
// whose one iteration is a long piece of work does a small one of the same
// kind: only to show that it still builds, runs and gives its figures, which
// then say nothing. Without it, each runs as long and as large as it asks.
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace testing::bench_runs {

inline bool once() { return std::getenv("QM_BENCH_ONCE") != nullptr; }

// The iterations a benchmark asks for, one in the suite's run.
inline benchmark::IterationCount iterations(benchmark::IterationCount asked) { return once() ? 1 : asked; }

// The least time a benchmark asks to run for; in the suite's run a time any
// first iteration passes, so that it ends after one.
inline double min_time(double seconds) { return once() ? 1e-9 : seconds; }

// A size of a benchmark's work (frames, files, seconds of sound): `asked`,
// or `least` in the suite's run.
template <class T>
T size(T asked, T least) {
  return once() ? least : asked;
}

}  // namespace testing::bench_runs
