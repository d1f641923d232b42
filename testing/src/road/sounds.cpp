// The road's sound: banks whose every program sounds on every key, songs of
// a few bars, the whole sound effect table, the audio table's banks and
// songs, and a voice file every voice line reads.
#include <fmt/format.h>

#include "convert/src/xa.hpp"
#include "convert/tests/sound_maker.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/plan.hpp"
#include "testing/src/road/plan_layers.hpp"

namespace testing::road {
namespace {

namespace tests = convert::tests;

// The programs of every bank: every effect's program is one of them.
constexpr std::uint8_t PROGRAMS = 16;
// Song and bank entries of the audio table (bank codes 160 to 255 use entries
// 0 to 95, song codes 32 to 159 entries 86 to 213).
constexpr std::size_t AUDIO_ENTRIES = 214, SONG_BANKS = 45, SONGS = 86, SONG_COUNT = 40;

// A period of a sine wave as 4-bit samples: 7 sin(2 pi k / 8).
constexpr std::uint8_t SINE[8] = {0x0, 0x5, 0x7, 0x5, 0x0, 0xB, 0x9, 0xB};

// A bank of PROGRAMS programs of one tone each over every key, playing one
// looped sample of a few sound blocks (a tone with a rising and falling wave).
std::vector<std::uint8_t> bank(std::uint8_t pitch) {
  std::vector<std::uint8_t> sample(16 * 4, 0);
  for (std::size_t b = 0; b < 4; ++b) {
    std::uint8_t* block = sample.data() + 16 * b;
    block[0] = 3;  // shift 3, filter 0
    block[1] = b == 0 ? 0x04 : b == 3 ? 0x03 : 0x00;
    // A sine wave of 8 samples a period, unbroken across the blocks and the
    // loop (112 samples, 14 periods): a key sounds as one clear pitch, which
    // a picked-out frequency of the sound finds.
    for (std::size_t i = 2; i < 16; ++i) {
      const std::size_t k = 28 * b + 2 * (i - 2) + pitch;
      block[i] = static_cast<std::uint8_t>(SINE[k % 8] | SINE[(k + 1) % 8] << 4);
    }
  }
  tests::Vab vab(PROGRAMS, {sample});
  for (std::uint8_t p = 0; p < PROGRAMS; ++p) {
    vab.program(p, 1, p);
    const std::size_t tone = vab.tone_at(p, 0);
    vab.bytes[tone + 2] = 100;  // volume
    vab.bytes[tone + 3] = 64;   // pan
    vab.bytes[tone + 4] = 60;   // centre key
    vab.bytes[tone + 6] = 0;    // lowest key
    vab.bytes[tone + 7] = 127;  // highest key
    vab.u16(tone + 16, 0x000F);  // fastest attack, full sustain
    vab.u16(tone + 18, 0x1FCA);  // held, a short release
    vab.bytes[32 + 16 * p + 1] = 100;  // the program's volume
    vab.bytes[32 + 16 * p + 4] = 64;
  }
  return vab.bytes;
}

// A song of a few bars, played over and over: a track a channel, each on
// its channel, program `program`, a beat a note, every note the channel's
// own key.
std::vector<std::uint8_t> song(std::uint8_t program, const std::vector<plan::Channel>& channels) {
  std::vector<std::vector<std::uint8_t>> tracks;
  for (std::size_t j = 0; j < channels.size(); ++j) {
    std::vector<std::uint8_t> t = {0, 0x80 | 70, static_cast<std::uint8_t>(j), 0, 0x80 | 72, program, 0, 0x80 | 7, 100};
    // The loop's start.
    t.push_back(0);
    t.push_back(0x80 | 99);
    t.push_back(20);
    for (std::uint8_t n = 0; n < 16; ++n) {
      t.push_back(0);
      t.push_back(channels[j].key);
      t.push_back(96);
      // A beat of 480 ticks, as two delta bytes.
      t.push_back(0x80 | (480 >> 7));
      t.push_back(480 & 0x7F);
      t.push_back(0x80 | 74);
    }
    // Back to the loop's start, for ever.
    t.push_back(0);
    t.push_back(0x80 | 99);
    t.push_back(30);
    t.push_back(0);
    t.push_back(0x80 | 127);
    t.push_back(0);
    tracks.push_back(std::move(t));
  }
  return tests::song('1', tracks);
}

}  // namespace

void sounds(Content& c) {
  // Three bank files for the three bank slots, one for the songs' slot 3.
  std::array<std::uint32_t, 4> banks{};
  for (std::uint8_t s = 0; s < 4; ++s) banks[s] = c.add(file_of(fmt::format("SND/BANK{}.VAB", s), bank(s)));
  // A song file for each song code, each on a key of its own below every
  // effect's (48 and up): song n sounds its key, and the layered song its
  // layers' keys beside it.
  std::array<std::uint32_t, SONG_COUNT> songs{};
  for (std::uint8_t s = 0; s < SONG_COUNT; ++s) {
    songs[s] = c.add(file_of(fmt::format("SND/SONG{}.KDT", s), song(static_cast<std::uint8_t>(s % PROGRAMS), plan::channels_of(s))));
  }
  auto& audio = c.d.sounds.audio;
  audio.assign(AUDIO_ENTRIES, {});
  for (std::size_t i = 0; i < AUDIO_ENTRIES; ++i) {
    if (i >= SONGS) {
      audio[i] = {static_cast<std::int32_t>(songs[(i - SONGS) % songs.size()]), 0};
    } else if (i >= SONG_BANKS && i < SONG_BANKS + SONG_COUNT) {
      audio[i] = {static_cast<std::int32_t>(banks[3]), 3};
    } else {
      const std::uint8_t slot = static_cast<std::uint8_t>(1 + i % 2);
      audio[i] = {static_cast<std::int32_t>(banks[slot]), slot};
    }
  }
  // Every sound effect, 1280 to 1791, on one of the map banks' slots.
  auto& effects = c.d.sounds.sound_effects;
  effects.clear();
  for (std::size_t n = 0; n < 512; ++n) {
    effects.push_back({0, static_cast<std::uint8_t>(1 + n % 2), static_cast<std::uint8_t>(n % PROGRAMS),
                       static_cast<std::uint8_t>(48 + n % 24), 0});
  }
  // Song i loads song code 32 + i (its bank set and record) and starts as
  // song number 768 + i; ambience i loads bank code 160 + i.
  auto& sounds = c.d.sounds;
  sounds.song_loads.clear();
  sounds.song_layer_setups.clear();
  for (std::uint16_t i = 0; i < 64; ++i) {
    sounds.song_loads.push_back(static_cast<std::uint16_t>(32 + i % SONG_COUNT));
    sounds.song_layer_setups.push_back(static_cast<std::uint16_t>(768 + i));
  }
  sounds.ambience_loads.clear();
  for (std::uint16_t i = 0; i < 16; ++i) sounds.ambience_loads.push_back(static_cast<std::uint16_t>(160 + i));
  // Song n starts as number 768 + n, whose low byte picks its channels' layers.
  sounds.song_layers.assign(256, {std::vector<std::uint8_t>(16, 0)});
  for (std::size_t n = 0; n < SONG_COUNT; ++n) {
    const auto channels = plan::channels_of(n);
    for (std::size_t j = 0; j < channels.size(); ++j) sounds.song_layers[n].channels[j] = channels[j].layer;
  }

  // The voice file: eight channels of stream 1 taking turns, two sectors
  // each; voice line n plays channel n mod 8 from its first sector, for
  // half a second.
  std::vector<std::uint8_t> voice;
  for (std::size_t k = 0; k < 16; ++k) {
    const auto s = tests::sector(1, static_cast<std::uint8_t>(k % 8), 0x04, 3, static_cast<std::uint8_t>(0x17 + k));
    voice.insert(voice.end(), s.begin(), s.end());
  }
  c.add({.folder = convert::XA_FOLDER, .name = "VOICE", .extension = 12, .bytes = std::move(voice)});
  c.lines.clear();
  for (std::size_t n = 0; n < convert::xa::LINES; ++n) {
    c.lines.push_back({.slot = 1, .sector = static_cast<std::uint32_t>(n % 8), .channel = static_cast<std::uint8_t>(n % 8),
                       .length = 30, .file = 1});
  }
}

}  // namespace testing::road
