// The benchmark program's start: the library's own options, every benchmark
// reported as usual, and status 1 when one of them stopped with an error
// (the library's own start ends with 0 all the same) or none ran. With
// QM_BENCH_ONCE set each runs one iteration (testing/src/bench_runs.hpp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/src/bench_runs.hpp"

namespace {

// The console's report, keeping the names of the runs that ended in an error.
class Reporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  std::vector<std::string> failed;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) failed.push_back(run.benchmark_name() + ": " + run.error_message);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A time any first iteration passes, for the benchmarks that ask none of
  // their own; an option given after it still holds.
  static char least[] = "--benchmark_min_time=0.000000001";
  std::vector<char*> args(argv, argv + argc);
  if (testing::bench_runs::once()) args.insert(args.begin() + 1, least);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Reporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                          : benchmark::ConsoleReporter::OO_Tabular);
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (ran == 0) {
    std::fprintf(stderr, "[bench] no benchmark ran\n");
    return 1;
  }
  for (const std::string& f : reporter.failed) std::fprintf(stderr, "[bench] stopped with an error: %s\n", f.c_str());
  return reporter.failed.empty() ? 0 : 1;
}
