#pragma once
// A World with a made pitch table and a bank in slot 3, for the sequencer's
// tests: songs are opened from event bytes and the voices' command log is
// read back.

#include <cmath>
#include <memory>
#include <vector>

#include "game/src/data.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/src/world.hpp"

namespace game::sound::testing {

using notes::voices::Command;
using notes::voices::Kind;

// 4096 at the centre key, doubling per octave: entry (semitone, fine) =
// 4096 x 2^((semitone x 128 + fine) / 1536).
inline std::vector<std::uint16_t> pitch_table() {
  std::vector<std::uint16_t> t(12 * 128);
  for (std::size_t i = 0; i < t.size(); ++i)
    t[i] = static_cast<std::uint16_t>(std::lround(4096.0 * std::exp2(static_cast<double>(i) / 1536.0)));
  return t;
}

inline std::shared_ptr<data::GameData> sound_data() {
  auto d = std::make_shared<data::GameData>();
  d->sounds.pitches = pitch_table();
  return d;
}

// A tone that sounds over the keys lowest..highest, centred on key 60.
inline notes::voices::Tone tone(std::uint8_t lowest = 0, std::uint8_t highest = 127, std::uint16_t sample = 1) {
  notes::voices::Tone t;
  t.volume = 127;
  t.pan = 64;
  t.centre = 60;
  t.lowest = lowest;
  t.highest = highest;
  t.sample = sample;
  t.bend_up = t.bend_down = 2;
  t.envelope.attack = {.rising = true, .time = 0.0f, .to_level = 1.0f};
  t.envelope.decay = {.time = 0.0f, .to_level = 1.0f};
  t.envelope.sustain = {.time = INFINITY, .to_level = 1.0f};
  t.envelope.release = {.time = 0.1f, .to_level = 0.0f};
  t.kept_envelope = t.envelope;
  return t;
}

inline notes::voices::Bank bank(std::vector<notes::voices::Tone> tones) {
  notes::voices::Bank b;
  b.volume = 127;
  b.pan = 64;
  b.programs.push_back({127, 64, std::move(tones)});
  b.sounds.push_back({1, 0, 0});
  return b;
}

struct Rig {
  world::World world{sound_data()};

  Rig() {
    world.sound.voices.log.emplace();
    world.sound.requests.first_use_done = true;  // no first-use reset in these tests
  }
  // Opens a song of one track into state 0 (bank slot 3) and starts it.
  void song(std::vector<std::uint8_t> events, std::uint32_t time_base = 0) {
    requests::tasks::SongFile file;
    file.time_base = time_base;
    file.tracks.push_back({std::move(events)});
    auto& songs = world.song_player.songs;
    songs.open(file);
    songs.start(0);
  }
  void step(int steps = 1) {
    for (int i = 0; i < steps; ++i) notes::run_ticks(world, nullptr);
  }
  std::vector<Command> take() { return std::exchange(*world.sound.voices.log, {}); }
  std::vector<Command> of(Kind kind) {
    std::vector<Command> out;
    for (const auto& c : *world.sound.voices.log)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
};

}  // namespace game::sound::testing
