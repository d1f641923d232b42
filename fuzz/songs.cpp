// Random bank and song records through the sequencer: the song is opened,
// the bank put in its slot, the song started and stepped some hundred times.
// Nothing may crash, read outside the records or grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace {

std::shared_ptr<const game::data::GameData> data() {
  static auto d = [] {
    auto g = std::make_shared<game::data::GameData>();
    g->sounds.pitches.assign(12 * 128, 4096);
    g->sounds.random_pitches = {1, -1, 5};
    return g;
  }();
  return d;
}

// Bytes taken from the front of the input, zeros once it is used up.
struct Take {
  std::span<const std::uint8_t> rest;
  std::uint8_t byte() {
    if (rest.empty()) return 0;
    const std::uint8_t b = rest[0];
    rest = rest.subspan(1);
    return b;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Take in{{bytes, size}};
  static constexpr std::uint16_t BASES[] = {0, 48, 96, 120, 192, 240, 288, 360, 384, 480, 768, 960};
  game::sound::requests::tasks::SongFile song;
  song.time_base = BASES[in.byte() % std::size(BASES)];
  game::sound::notes::voices::Bank bank;
  bank.volume = in.byte();
  bank.pan = in.byte();
  const std::uint8_t programs = in.byte() % 4;
  for (std::uint8_t p = 0; p < programs; ++p) {
    game::sound::notes::voices::Program program{in.byte(), in.byte(), {}};
    const std::uint8_t tones = in.byte() % 4;
    for (std::uint8_t t = 0; t < tones; ++t) {
      game::sound::notes::voices::Tone tone;
      tone.mode = in.byte();
      tone.volume = in.byte();
      tone.pan = in.byte();
      tone.centre = in.byte();
      tone.fine = in.byte();
      tone.lowest = in.byte();
      tone.highest = in.byte();
      tone.bend_up = in.byte();
      tone.bend_down = in.byte();
      tone.sample = in.byte() % 4;
      program.tones.push_back(tone);
    }
    bank.programs.push_back(std::move(program));
  }
  bank.sounds.resize(in.byte() % 4);
  const std::uint8_t tracks = in.byte() % 8;
  for (std::uint8_t t = 0; t < tracks && !in.rest.empty(); ++t) {
    // The length byte is taken before the rest is measured: as two arguments
    // of one call their order would be the compiler's choice.
    const std::size_t asked = in.byte() * 4u;
    const std::size_t length = std::min(asked, in.rest.size());
    song.tracks.push_back({{in.rest.begin(), in.rest.begin() + static_cast<std::ptrdiff_t>(length)}});
    in.rest = in.rest.subspan(length);
  }
  // Also the record decoder over the input as a whole.
  (void)engine::named::decode<game::sound::requests::tasks::SongFile>(std::span(bytes, size));

  engine::mixer::Mixer mixer;
  game::world::World world(data());
  world.sound.links.mixer = &mixer;
  world.sound.voices.open_bank(3, std::move(bank));
  const auto at = world.song_player.songs.open(song);
  if (at != 0) std::abort();
  world.song_player.songs.start(0);
  for (int step = 0; step < 300; ++step) {
    game::sound::notes::run_ticks(world, &mixer);
    game::sound::requests::run_tasks(world);
    (void)mixer.end_step();
    if (world.sound.voices.voices.size() > 4096 || world.sound.voices.channels.size() > 1024 ||
        !world.song_player.songs.pending.empty())
      std::abort();
  }
  return 0;
}
