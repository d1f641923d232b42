// Speed of the sound engine: the renderer's real-time factor, the worst
// callback against its period, step preparation and the mixer's end of step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/steps.hpp"
#include "testing/src/bench_runs.hpp"

namespace render_bench {
namespace {

namespace mixer = engine::mixer;
using engine_sound::render::Renderer;
using engine_sound::steps::Prepare;
using engine_sound::steps::Step;

constexpr std::uint32_t RATE = 48000;
constexpr std::size_t CALLBACK = 1024;

mixer::Envelope organ() {
  mixer::Envelope e;
  e.attack = {true, true, 0.02f, 1.0f, 0.0f};
  e.decay = {true, false, 0.3f, 0.7f, 0.1f};
  e.sustain = {false, false, 8.0f, 0.0f, 0.0f};
  e.release = {true, false, 0.4f, 0.0f, 0.05f};
  return e;
}

mixer::ReverbSettings hall() {
  mixer::ReverbSettings s;
  s.memory = 9000;
  s.input = {0.8f, 0.8f};
  s.reflection = 0.9f;
  s.smoothing = 0.7f;
  s.own_from = {2000, 2100};
  s.own_to = {4000, 4100};
  s.cross_from = {2050, 2150};
  s.cross_to = {4200, 4300};
  s.echoes = {{{3000, 2500, 3100, 2600}, {3050, 2550, 3150, 2650}}};
  s.echo_gains = {0.5f, 0.4f, 0.3f, 0.2f};
  s.diffusers = {{{{6000, 6500}, 300, 0.6f}, {{7500, 8000}, 200, 0.5f}}};
  return s;
}

// A bank sample: a looped, slightly noisy tone at 44,100 Hz.
mixer::Pcm tone_sample() {
  std::vector<std::int16_t> pcm(2205);
  std::uint32_t x = 7;
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    pcm[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 10 * i / pcm.size()) + ((x >> 20) & 1023) - 512);
  }
  return mixer::Pcm{200, std::move(pcm), 44100};
}

mixer::Stream voice_stream(double seconds) {
  const auto frames = static_cast<std::size_t>(37800 * seconds);
  std::vector<std::int16_t> pcm(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 220 * i / 37800.0));
    pcm[2 * i + 1] = static_cast<std::int16_t>(7000 * std::sin(2 * M_PI * 330 * i / 37800.0));
  }
  return mixer::Stream{std::move(pcm), 37800, true};
}

// One step that starts `voices` looping voices (all feeding the reverb when
// asked), the reverb program and a stream.
struct Scene {
  mixer::Mixer mix;
  Prepare prepare = Prepare::offline(RATE);
  Step first;

  Scene(int voices, bool reverb, bool stream) {
    const auto sample = mix.samples.add(tone_sample());
    if (reverb) mix.send(mixer::SetReverbSettings{hall(), 0.5f, 0.5f}, 0);
    for (int v = 0; v < voices; ++v) {
      const float pitch = 0.5f + 1.5f * static_cast<float>(v) / std::max(voices, 1);
      mix.start_voice({0, mixer::Sound{1, 200, sample}, organ(), pitch, 0.05f, 0.04f, reverb}, 0);
    }
    if (stream) mix.start_stream(mix.streams.add(voice_stream(30.0)), 0, 0.5f, 0.5f);
    first = prepare.step(mix.end_step(), mix.samples, mix.streams);
  }
};

// Seconds of audio rendered per second of one core.
void BM_RealTimeFactor(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  Renderer renderer(RATE);
  renderer.latest_end = std::numeric_limits<std::uint64_t>::max();
  renderer.steps.push_back(std::move(scene.first));
  std::vector<float> out(2 * CALLBACK);
  renderer.render(out);
  const auto stream = scene.mix.streams.get(0);
  for (auto _ : state) {
    // A stream runs out after 30 s; it begins again to keep playing.
    if (stream && renderer.streams.empty()) {
      std::vector<engine_sound::steps::Event> again;
      again.push_back({renderer.now, engine_sound::steps::StartStream{stream, 0.5f, 0.5f, 0, 0}});
      renderer.steps.push_back(Step{std::move(again), 0, renderer.now + 1});
    }
    renderer.render(out);
    benchmark::DoNotOptimize(out.data());
    renderer.trash.clear();
  }
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * CALLBACK / RATE,
                                                    benchmark::Counter::kIsRate);
  state.counters["voices"] = static_cast<double>(renderer.voices.size());
}
BENCHMARK(BM_RealTimeFactor)
    ->ArgNames({"voices", "reverb", "stream"})
    ->ArgsProduct({{1, 24, 64}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(::testing::bench_runs::min_time(0.5));

// The sequencer's worst: a tick every 76 When units, each starting, releasing
// and bending voices; 24 voices sounding, reverb and a stream on. Every
// 1024-frame callback of 3000 (300 in the suite's run, bench_runs.hpp) is
// timed; the report gives the slowest and the 99th percentile against the
// 21.3 ms period.
void BM_WorstCallback(benchmark::State& state) {
  Scene scene(24, true, true);
  const auto sample = scene.mix.samples.add(tone_sample());
  const int callbacks = ::testing::bench_runs::size(3000, 300);
  const std::uint64_t steps_needed = callbacks * CALLBACK / 802 + 2;
  std::vector<Step> prepared;
  prepared.reserve(steps_needed);
  std::vector<mixer::VoiceId> live;
  for (std::uint64_t k = 1; k < steps_needed; ++k) {
    for (mixer::When w = 0; w < 737; w += 76) {
      for (int i = 0; i < 3; ++i) {
        live.push_back(scene.mix.start_voice(
            {0, mixer::Sound{0, 0, sample}, organ(), 0.7f + 0.05f * i, 0.05f, 0.05f, true}, w));
      }
      if (live.size() > 24) {
        for (int i = 0; i < 3; ++i) {
          scene.mix.send(mixer::Release{live.front()}, w);
          live.erase(live.begin());
        }
      }
      for (mixer::VoiceId id : live) scene.mix.send(mixer::SetPitch{id, 1.01f}, w);
    }
    prepared.push_back(scene.prepare.step(scene.mix.end_step(), scene.mix.samples, scene.mix.streams));
  }
  std::vector<double> times;
  times.reserve(callbacks);
  for (auto _ : state) {
    Renderer renderer(RATE);
    renderer.steps.push_back(Step(scene.first));
    std::size_t next = 0;
    std::vector<float> out(2 * CALLBACK);
    times.clear();
    for (int c = 0; c < callbacks; ++c) {
      // As the device does: take the waiting steps, then render.
      const std::uint64_t horizon = renderer.now + CALLBACK + 2400;
      const auto started = std::chrono::steady_clock::now();
      while (next < prepared.size() && prepared[next].end - 802 < horizon) {
        renderer.latest_end = std::max(renderer.latest_end, prepared[next].end);
        renderer.steps.push_back(std::move(prepared[next++]));
      }
      renderer.render(out);
      renderer.trash.clear();
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["late_events"] = static_cast<double>(renderer.late_events);
    state.counters["voices_at_end"] = static_cast<double>(renderer.voices.size());
  }
  std::sort(times.begin(), times.end());
  state.counters["max_ms"] = times.back();
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["period_ms"] = 1000.0 * CALLBACK / RATE;
}
BENCHMARK(BM_WorstCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

// A busy game step's commands: ten sequencer ticks of key-ons, releases and
// level changes over 24 voices, and a reverb change that is found in the
// cache (or, with the argument 1, new settings every step).
void BM_PrepareStep(benchmark::State& state) {
  const bool miss = state.range(0) != 0;
  mixer::Mixer mix;
  const auto sample = mix.samples.add(tone_sample());
  Prepare prepare = Prepare::for_device(RATE);
  mixer::ReverbSettings settings = hall();
  std::uint64_t step = 0;
  std::vector<mixer::VoiceId> live;
  for (auto _ : state) {
    state.PauseTiming();
    for (mixer::When w = 0; w < 737; w += 76) {
      live.push_back(mix.start_voice({0, mixer::Sound{0, 0, sample}, organ(), 1.0f, 0.5f, 0.5f, true}, w));
      if (live.size() > 24) {
        mix.send(mixer::Release{live.front()}, w);
        live.erase(live.begin());
      }
      for (std::size_t i = 0; i < live.size(); i += 3) mix.send(mixer::SetLevels{live[i], 0.3f, 0.3f}, w);
    }
    if (miss) settings.reflection = static_cast<float>(step % 1000) / 1000.0f;
    mix.send(mixer::SetReverbSettings{settings, 0.5f, 0.5f}, 0);
    mixer::StepCommands commands = mix.end_step();
    state.ResumeTiming();
    Step prepared = prepare.step(std::move(commands), mix.samples, mix.streams);
    benchmark::DoNotOptimize(prepared.events.data());
    state.PauseTiming();
    prepared = Step{};
    state.ResumeTiming();
    ++step;
  }
}
BENCHMARK(BM_PrepareStep)->ArgName("reverb_miss")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The mixer's end of step with 24 modelled voices and a busy step.
void BM_EndStep(benchmark::State& state) {
  mixer::Mixer mix;
  const auto sample = mix.samples.add(tone_sample());
  std::vector<mixer::VoiceId> live;
  for (auto _ : state) {
    state.PauseTiming();
    for (mixer::When w = 0; w < 737; w += 76) {
      live.push_back(mix.start_voice({0, mixer::Sound{1, 200, sample}, organ(), 1.0f, 0.5f, 0.5f, true}, w));
      if (live.size() > 24) {
        mix.send(mixer::Stop{live.front()}, w);
        live.erase(live.begin());
      }
      for (std::size_t i = 0; i < live.size(); i += 3) mix.send(mixer::SetPitch{live[i], 1.1f}, w);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(mix.end_step());
  }
}
BENCHMARK(BM_EndStep)->Unit(benchmark::kMicrosecond);

// The headless run's end: ten seconds of steps, 24 voices, reverb and a
// stream, rendered offline.
void BM_Offline(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    mixer::Mixer mix;
    const auto sample = mix.samples.add(tone_sample());
    mix.send(mixer::SetReverbSettings{hall(), 0.5f, 0.5f}, 0);
    for (int v = 0; v < 24; ++v) {
      mix.start_voice({0, mixer::Sound{1, 200, sample}, organ(), 0.5f + v / 16.0f, 0.05f, 0.04f, true}, 0);
    }
    mix.start_stream(mix.streams.add(voice_stream(12.0)), 0, 0.5f, 0.5f);
    std::vector<mixer::StepCommands> list;
    for (int k = 0; k < 598; ++k) list.push_back(mix.end_step());
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine_sound::render::render_offline(std::move(list), mix.samples, mix.streams));
  }
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10.5, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Offline)->Unit(benchmark::kMillisecond)->Iterations(::testing::bench_runs::iterations(3));

}  // namespace

}  // namespace render_bench
