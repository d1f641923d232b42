#pragma once
// The share of the console's 33 ms frame that the measured calls take when
// a step makes `per_step` of them: total time / (iterations · frame /
// (per_step · 100)), as a percentage.

#include <benchmark/benchmark.h>

namespace game::bench {

inline constexpr double FRAME_SECONDS = 0.033;

inline benchmark::Counter frame_percent(double iterations, double per_step) {
  return benchmark::Counter(iterations * FRAME_SECONDS / (per_step * 100.0),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace game::bench
