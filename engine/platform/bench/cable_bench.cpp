// The cable player's cost against real time: one 512-frame buffer of four
// channels at 48 kHz from a 44.1 kHz feed, with four tones and eight touches
// playing (and with none, the player's own cost). "real_time" is seconds of sound made per second of work.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/platform/src/controllers/feel.hpp"

namespace cable_bench {
namespace {

namespace cs = engine::controller_sound;
namespace feel = platform::controllers::feel;

void BM_CablePlayFill512(benchmark::State& state) {
  auto feed = std::make_shared<cs::Feed>();
  feel::CablePlay play;
  play.sound = feel::Sound::make(feed);
  for (std::uint64_t id = 0; id < static_cast<std::uint64_t>(state.range(0)); ++id)
    play.sines.list.push_back(feel::Sine{id, 0.2f, 0.2f, 60.0f + 40.0f * id, 0.1f, 0.2f, 0.2f, 0.0f});
  for (std::uint8_t i = 0; i < state.range(1); ++i)
    play.sound->touches.push_back(
        feel::Touch{0, 0, 60, static_cast<std::uint16_t>(20 + i), 65000, 100, 50, static_cast<std::uint8_t>(1 + i % 5)});
  // 512 frames at 48 kHz take 470.4 frames of the 44.1 kHz feed.
  std::vector<cs::Frame> block(470);
  for (std::size_t i = 0; i < block.size(); ++i) {
    const float t = static_cast<float>(i) / 44100.0f;
    block[i] = cs::Frame{0.5f * std::sin(6.2831853f * 440 * t), 0.3f * std::sin(6.2831853f * 90 * t), 0.1f};
  }
  std::vector<float> out(512 * 4);
  for (auto _ : state) {
    feed->push_with(44100, block, {});
    play.fill(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
    // The touches last 65 s of sound: keep them playing however long the run.
    for (auto& t : play.sound->touches) t.age = t.age > 30.0f ? t.age - 30.0f : t.age;
  }
  if (play.sound->touches.size() != static_cast<std::size_t>(state.range(1))) state.SkipWithError("a touch ended");
  state.counters["real_time"] =
      benchmark::Counter(512.0 / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
// Four tones and eight touches, as asked; none of either for the player's own cost.
BENCHMARK(BM_CablePlayFill512)->Args({4, 8})->Args({0, 0})->Args({4, 0})->Args({0, 8});

}  // namespace

}  // namespace cable_bench
