// Coverage for the fuzz targets when GCC builds them. GCC calls
// __sanitizer_cov_trace_pc at every block and the comparison hooks at every
// compare; libFuzzer's driver takes the comparisons itself but no longer
// reads block calls, so each (previous block, this block) pair is counted
// here in libFuzzer's extra-counter section, which the driver reads as
// features after every input and clears before the next.
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t EDGES = std::size_t{1} << 16;

}  // namespace

extern "C" {

__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t qm_fuzz_edges[EDGES];

namespace {
thread_local std::uintptr_t previous = 0;
}  // namespace

__attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  // Spread nearby addresses over the table before pairing them.
  pc = (pc ^ (pc >> 15)) * 0x9E3779B97F4A7C15u;
  const std::uintptr_t here = pc >> 48;
  ++qm_fuzz_edges[(here ^ previous) & (EDGES - 1)];
  previous = here >> 1;  // so that a->b and b->a count apart
}

// Float compares give the driver nothing to learn from; GCC still calls these.
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"
