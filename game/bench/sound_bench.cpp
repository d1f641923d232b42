// Speed of one game step of sound work: the sequencer's ticks, the task run,
// the mixer's end of step and the step's preparation, with 24 sounding voices
// and modulation, vibrato and tremolo on every channel; and the device
// callback's worst case with every voice, reverb and a voice line.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/sound/src/device.hpp"
#include "engine/sound/src/steps.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace sound_bench {
namespace {

namespace mx = engine::mixer;

std::shared_ptr<game::data::GameData> bench_data() {
  auto d = std::make_shared<game::data::GameData>();
  d->sounds.pitches.resize(12 * 128);
  for (std::size_t i = 0; i < d->sounds.pitches.size(); ++i)
    d->sounds.pitches[i] = static_cast<std::uint16_t>(std::lround(4096.0 * std::exp2(i / 1536.0)));
  d->sounds.random_pitches = {3, -5, 7, -2, 0, 4, -6, 1};
  return d;
}

game::sound::notes::voices::Tone bench_tone() {
  game::sound::notes::voices::Tone t;
  t.volume = 100;
  t.pan = 64;
  t.centre = 60;
  t.highest = 127;
  t.sample = 1;
  t.bend_up = t.bend_down = 2;
  t.mode = 4;  // reverb
  t.envelope.attack = {.exponential = true, .rising = true, .time = 0.02f, .to_level = 1.0f};
  t.envelope.decay = {.time = 0.3f, .to_level = 0.7f};
  t.envelope.sustain = {.time = INFINITY, .to_level = 0.7f};
  t.envelope.release = {.time = 0.4f, .to_level = 0.0f};
  t.kept_envelope = t.envelope;
  return t;
}

// A song whose first twelve channels each hold two notes, with modulation,
// vibrato, tremolo and random pitch on all sixteen.
std::vector<std::uint8_t> busy_song() {
  std::vector<std::uint8_t> t = {0};
  for (std::uint8_t c = 0; c < 16; ++c) {
    const std::uint8_t chain[] = {0x80 | 70, static_cast<std::uint8_t>(c | 0x80), 0x80 | 1, 0x80 | 40, 0x80 | 2, 0x80 | 8,
                                  0x80 | 20, 0x80 | 0, 0x80 | 21, 0x80 | 30, 0x80 | 22, 0x80 | 20, 0x80 | 23, 0x80 | 4,
                                  0x80 | 25, 0x80 | 0, 0x80 | 26, 0x80 | 40, 0x80 | 27, 0x80 | 10, 0x80 | 13, 0x80 | 30,
                                  0x80 | 14, 0x80 | 20};
    t.insert(t.end(), std::begin(chain), std::end(chain));
    if (c < 12) t.insert(t.end(), {60, 0x80 | 100, 64, 0x80 | 100});
  }
  t.back() &= 0x7F;  // the last data byte: a delta follows
  t.insert(t.end(), {0x7F, 0x80 | 127, 0});
  return t;
}

struct Rig {
  mx::Mixer mixer;
  game::world::World world{bench_data()};
  engine_sound::steps::Prepare prepare = engine_sound::steps::Prepare::for_device(48000);

  Rig() {
    std::vector<std::int16_t> pcm(2205);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 10.0 * i / 2205));
    const auto id = mixer.samples.add(mx::Pcm{200, std::move(pcm), 44100});
    game::sound::notes::voices::Bank bank;
    bank.volume = 127;
    bank.pan = 64;
    bank.programs.push_back({127, 64, {bench_tone()}});
    bank.sounds.push_back({1, 200, id});
    world.sound.voices.open_bank(3, bank);
    world.sound.links.mixer = &mixer;
    game::sound::requests::tasks::request(world, 0);
    game::sound::requests::tasks::SongFile song;
    song.tracks.push_back({busy_song()});
    world.song_player.songs.open(song);
    world.song_player.songs.start(0);
  }
  engine_sound::steps::Step step() {
    game::sound::notes::run_ticks(world, &mixer);
    game::sound::requests::run_tasks(world);
    return prepare.step(mixer.end_step(), mixer.samples, mixer.streams);
  }
};

// One step of the game side's sound work, against the 16.7 ms step.
void BM_SoundStep(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 30; ++i) rig.step();  // the notes are on, the wobbles move
  std::size_t sounding = 0;
  for (const auto& v : rig.world.sound.voices.voices) sounding += v.busy;
  for (auto _ : state) benchmark::DoNotOptimize(rig.step());
  state.counters["voices"] = static_cast<double>(sounding);
}
BENCHMARK(BM_SoundStep)->Unit(benchmark::kMicrosecond);

// The calling thread's CPU time: the machine is shared, and a wall clock
// would count the time other programs held the core.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The device callback with every voice the sequencer sounds, reverb and a
// voice line: p99 and max over 2,000 calls against the buffer's period.
void BM_DeviceCallback(benchmark::State& state) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Rig rig;
    mx::ReverbSettings hall;
    hall.memory = 9000;
    hall.input = {0.8f, 0.8f};
    hall.reflection = 0.9f;
    hall.own_from = {2000, 2100};
    hall.own_to = {4000, 4100};
    hall.echo_gains = {0.5f, 0.4f, 0.3f, 0.2f};
    rig.mixer.send(mx::SetReverbSettings{hall, 0.3f, 0.3f}, 0);
    mx::Stream line{.pcm = std::vector<std::int16_t>(2 * 37800 * 60, 3000), .rate = 37800, .stereo = true};
    rig.mixer.start_stream(rig.mixer.streams.add(std::move(line)), 0, 0.8f, 0.8f);
    engine_sound::device::Player player(48000);
    player.muted = false;
    std::vector<float> buffer(2 * frames);
    std::vector<double> times;
    times.reserve(2000);
    std::size_t calls = 0;
    while (calls < 2000) {
      auto step = rig.step();
      player.steps_in->push(step);
      // As many calls as one step's frames need.
      const std::size_t per_step = std::max<std::size_t>(1, 802 / frames + (calls % 2));
      for (std::size_t k = 0; k < per_step && calls < 2000; ++k, ++calls) {
        const double t0 = thread_seconds();
        engine_sound::device::callback(player, buffer.data(), buffer.size(), 2);
        times.push_back(thread_seconds() - t0);
      }
      engine_sound::ring::drain(*player.trash_out);
    }
    std::sort(times.begin(), times.end());
    const double period = static_cast<double>(frames) / 48000.0;
    state.counters["p99_of_period_%"] = 100.0 * times[times.size() * 99 / 100] / period;
    state.counters["max_of_period_%"] = 100.0 * times.back() / period;
  }
}
BENCHMARK(BM_DeviceCallback)->Arg(512)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace sound_bench
