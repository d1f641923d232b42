#pragma once
// Makes the disc's sound and movie files for tests and benchmarks: banks,
// songs, XA sound sectors and movie files of small frames.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "convert/src/movies.hpp"
#include "convert/src/xa.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/movie_bits.hpp"

namespace convert::tests {

using movies::PAYLOAD;
using movies::UNIT;
using movies::VIDEO_MAGIC;
using xa::GROUP;
using xa::GROUPS;
using xa::SECTOR;

// Opens a made release with its own facts; a refusal fails the test.
inline std::optional<Disc> opened(const maker::Made& made) {
  auto result = disc::open(made.cue, made.release);
  if (auto* refusal = std::get_if<disc::Refusal>(&result)) {
    ADD_FAILURE() << refusal->text();
    return std::nullopt;
  }
  return std::move(std::get<Disc>(result));
}

// A hand-made bank: `ps` tone blocks, samples of the given 16-byte blocks,
// and the header's size field set to the parts' sum.
struct Vab {
  std::vector<std::uint8_t> bytes;
  std::uint16_t ps = 1;

  void u16(std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::size_t at, std::uint32_t v) {
    u16(at, v & 0xFFFF);
    u16(at + 2, v >> 16);
  }
  std::size_t tone_at(std::size_t block, std::size_t slot) const { return 2080 + 512 * block + 32 * slot; }

  explicit Vab(std::uint16_t blocks = 1, std::vector<std::vector<std::uint8_t>> samples = {std::vector<std::uint8_t>(16, 0)})
      : ps(blocks) {
    std::size_t data = 0;
    for (auto& s : samples) data += s.size();
    bytes.assign(2592 + 512 * ps + data, 0);
    std::memcpy(bytes.data(), "pBAV", 4);
    u32(12, static_cast<std::uint32_t>(bytes.size()));
    u16(18, ps);
    u16(22, static_cast<std::uint32_t>(samples.size()));
    bytes[24] = 100;
    bytes[25] = 64;
    std::size_t at = 2592 + 512 * ps;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      u16(2080 + 512 * ps + 2 * (i + 1), static_cast<std::uint32_t>(samples[i].size() / 8));
      std::memcpy(bytes.data() + at, samples[i].data(), samples[i].size());
      at += samples[i].size();
    }
  }
  // Program p with `tones` tones of block `block`, each playing sample 1.
  void program(std::size_t p, std::uint8_t tones, std::size_t block) {
    bytes[32 + 16 * p] = tones;
    bytes[32 + 16 * p + 1] = static_cast<std::uint8_t>(p + 1);
    for (std::size_t j = 0; j < std::min<std::size_t>(tones, 16); ++j) {
      if (block < ps) u16(tone_at(block, j) + 22, 1);
    }
  }
};


// A song file of the given variant with its tracks; `size` by default the sum.
inline std::vector<std::uint8_t> song(char variant, const std::vector<std::vector<std::uint8_t>>& tracks,
                                      std::optional<std::uint32_t> size = std::nullopt, std::uint32_t time_base = 480) {
  const std::size_t start = variant == '1' ? 16 + 2 * tracks.size() : 80;
  std::vector<std::uint8_t> bytes(std::max<std::size_t>(start, 16 + 2 * tracks.size()), 0);
  std::memcpy(bytes.data(), "KDT", 3);
  bytes[3] = static_cast<std::uint8_t>(variant);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(8, time_base);
  put32(12, static_cast<std::uint32_t>(tracks.size()));
  std::size_t total = start;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    bytes[16 + 2 * i] = static_cast<std::uint8_t>(tracks[i].size());
    bytes[17 + 2 * i] = static_cast<std::uint8_t>(tracks[i].size() >> 8);
    total += tracks[i].size();
  }
  bytes.reserve(bytes.size() + total - start);
  for (auto& t : tracks) bytes.insert(bytes.end(), t.begin(), t.end());
  put32(4, size.value_or(static_cast<std::uint32_t>(total)));
  return bytes;
}

// One raw sector of sound: every unit's parameter byte and every value byte.
inline std::vector<std::uint8_t> sector(std::uint8_t file, std::uint8_t channel, std::uint8_t coding,
                                        std::uint8_t parameter = 0, std::uint8_t values = 0x11, std::uint8_t submode = 0x64) {
  std::vector<std::uint8_t> s(SECTOR, 0);
  s[0] = s[4] = file;
  s[1] = s[5] = channel;
  s[2] = s[6] = submode;
  s[3] = s[7] = coding;
  for (std::size_t g = 0; g < GROUPS; ++g) {
    std::uint8_t* group = s.data() + 8 + g * GROUP;
    std::memset(group + 4, parameter, 8);
    std::memset(group + 16, values, 112);
  }
  return s;
}

inline std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> sectors) {
  std::vector<std::uint8_t> all;
  for (auto& s : sectors) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// A 16 x 16 frame of DC-only blocks, luma DC `y`.
inline std::vector<std::uint8_t> small_frame(int y) {
  tests::BitWriter w;
  tests::dc_macroblock(w, 0, 0, y, y, y, y);
  return tests::frame_data(w);
}

struct MovieFile {
  std::vector<std::uint8_t> bytes;

  std::uint8_t* add() {
    bytes.resize(bytes.size() + UNIT, 0);
    return bytes.data() + bytes.size() - UNIT;
  }
  // Chunk `chunk` of `count` of frame `number`, cut from its data.
  void video(std::uint32_t number, std::uint16_t chunk, std::uint16_t count, const std::vector<std::uint8_t>& data,
             std::uint16_t width = 16, std::uint16_t height = 16) {
    std::uint8_t* u = add();
    u[2] = u[6] = 0x48;
    std::uint8_t* d = u + 8;
    maker::put32(d, VIDEO_MAGIC);
    maker::put16(d + 4, chunk);
    maker::put16(d + 6, count);
    maker::put32(d + 8, number);
    maker::put16(d + 16, width);
    maker::put16(d + 18, height);
    std::memcpy(d + 20, data.data(), std::min<std::size_t>(8, data.size()));
    const std::size_t from = std::size_t{chunk} * PAYLOAD;
    if (from < data.size()) std::memcpy(d + 32, data.data() + from, std::min(PAYLOAD, data.size() - from));
  }
  // A sound unit of stereo 37800 Hz.
  void sound(std::uint8_t file = 1, std::uint8_t channel = 0, std::uint8_t values = 0x12) {
    std::uint8_t* u = add();
    u[0] = u[4] = file;
    u[1] = u[5] = channel;
    u[2] = u[6] = 0x64;
    u[3] = u[7] = 0x01;
    for (std::size_t g = 0; g < 18; ++g) std::memset(u + 8 + g * 128 + 16, values, 112);
  }
  void other() { add()[2] = 0x08; }
};

// A movie of frames 1 to 3 (one chunk each, frame 2 in two) with a sound
// unit every 4 units.
inline MovieFile three_frames() {
  MovieFile m;
  m.sound();                                 // 0
  m.video(1, 0, 1, small_frame(0));          // 1
  m.video(2, 0, 2, small_frame(40));         // 2
  m.other();                                 // 3
  m.sound();                                 // 4
  m.video(2, 1, 2, small_frame(40));         // 5
  m.video(3, 0, 1, small_frame(-40));        // 6
  m.other();                                 // 7
  m.sound();                                 // 8
  return m;
}

// The voice-line table in a BODYPROG of the least size the step takes.
inline constexpr std::size_t LINES_AT = 548148;

struct VoiceLine {
  std::uint8_t slot = 0;
  std::uint32_t sector = 0;
  std::uint8_t channel = 0;
  std::uint32_t length = 0;
  std::uint8_t file = 0;
};

// Lays the voice lines into a BODYPROG's table.
inline void lay_lines(std::vector<std::uint8_t>& b, const std::vector<VoiceLine>& lines) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::uint8_t* e = b.data() + LINES_AT + 12 * n;
    e[0] = lines[n].slot;
    for (int i = 0; i < 3; ++i) e[4 + i] = static_cast<std::uint8_t>(lines[n].sector >> (8 * i));
    e[7] = lines[n].channel;
    for (int i = 0; i < 3; ++i) e[8 + i] = static_cast<std::uint8_t>(lines[n].length >> (8 * i));
    e[11] = lines[n].file;
  }
}

inline std::vector<std::uint8_t> bodyprog(const std::vector<VoiceLine>& lines, std::size_t size = 556872) {
  std::vector<std::uint8_t> b(size, 0);
  lay_lines(b, lines);
  return b;
}

// The sound steps' files: a bank, a song, a voice stream file of two sound
// sectors (at index VOICE_INDEX, read by the line ONE_LINE) and the two
// movies found by name; the numbered movies are `movie_row` at their rows.
inline constexpr std::size_t VOICE_INDEX = 2;
inline const VoiceLine ONE_LINE{.slot = 1, .sector = 1, .length = 30, .file = 1};
inline std::vector<maker::DiscFile> sound_rows() {
  Vab vab;
  vab.program(0, 1, 0);
  const auto movie = three_frames().bytes;
  return {{.folder = 6, .name = "ABC", .extension = 1, .bytes = vab.bytes},
          {.folder = 6, .name = "TUNE", .extension = 10, .bytes = song('1', {{0, 0x80 | 98, 4, 0, 0x80 | 6, 127}})},
          {.folder = XA_FOLDER, .name = "VOICE", .extension = 12,
           .bytes = joined({sector(1, 0, 0x04), sector(1, 0, 0x04)})},
          {.folder = XA_FOLDER, .name = "C1_20670", .extension = 12, .bytes = movie, .size_field = 10},
          {.folder = XA_FOLDER, .name = "C2_20670", .extension = 12, .bytes = movie, .size_field = 10}};
}
// The numbered movies' rows run from FIRST_MOVIE_ROW to LAST_MOVIE_ROW;
// "opening" (the first) leaves its last 7 frames out, as the intros do.
inline constexpr std::uint32_t FIRST_MOVIE_ROW = 2055;
inline constexpr std::uint32_t LAST_MOVIE_ROW = 2072;
inline maker::DiscFile movie_row(std::uint32_t row) {
  return {.folder = XA_FOLDER, .name = fmt::format("M{}", row), .extension = 12, .bytes = three_frames().bytes,
          .size_field = static_cast<std::uint16_t>(row == FIRST_MOVIE_ROW ? 10 : 3)};
}
// The main program's stream table (11 start sectors) with the voice file in slot 1.
inline constexpr std::size_t STREAM_TABLE_AT = 72368;
inline void lay_streams(std::vector<std::uint8_t>& main, std::uint32_t voice_sector) {
  std::memset(main.data() + STREAM_TABLE_AT, 0, 44);
  maker::put32(main.data() + STREAM_TABLE_AT + 4, voice_sector);
}

}  // namespace convert::tests
