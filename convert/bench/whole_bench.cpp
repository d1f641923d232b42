// The whole conversion of a synthetic disc that holds, at a real disc's
// volume, the content the twenty steps read: the twenty movies (some 17
// minutes of 320 x 224 frames with their stereo sound, as the console's
// movies interleave them), the voice streams (eight channels of the voice
// file, every one a line), sound banks, room chunks and model libraries of
// full size, besides the whole-conversion test's files. Against it, a plain
// sequential read of the same image. Argument: the processors the process
// may run on (0: all); the steps keep their own thread counts. Per-step wall
// times are counters (ms), with the image's size and how much of it is
// content that some step reads. In the suite's run (bench_runs.hpp) each
// movie lasts two seconds and the voice file is a fifteenth as long.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "convert/src/convert.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/movie_bits.hpp"
#include "convert/tests/sound_maker.hpp"
#include "convert/tests/disc_maker.hpp"
#include "testing/src/bench_runs.hpp"
#include "testing/src/processors.hpp"
#include "testing/src/road/disc.hpp"

namespace whole_bench {
namespace {
namespace fs = std::filesystem;
using namespace convert;

// ---- content of full size -------------------------------------------------------

// One frame of 320 x 224 (20 x 14 macroblocks), each block its DC and three
// coefficients past it, as a movie frame of moderate detail codes: about
// 16 KB, nine units.
std::vector<std::uint8_t> full_frame(std::uint32_t seed) {
  tests::BitWriter w;
  std::uint32_t h = seed * 2654435761u + 1;
  auto next = [&] {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return h;
  };
  for (int mb = 0; mb < 20 * 14; ++mb) {
    for (int block = 0; block < 6; ++block) {
      w.dc(static_cast<int>(next() % 200) - 100);
      for (int c = 0; c < 3; ++c) w.escape(next() % 3, static_cast<int>(next() % 80) - 40);
      w.end_of_block();
    }
  }
  return tests::frame_data(w);
}

// A movie of `seconds` at the console's double speed (150 units a second):
// every eighth unit stereo sound of 37,800 Hz, the others the frames' chunks
// in order (about 16 frames a second). Its frame count for the file table
// is the frames plus `trim`.
struct Movie {
  std::vector<std::uint8_t> bytes;
  std::uint16_t frames = 0;
};
Movie full_movie(std::uint32_t seconds, std::uint32_t seed) {
  static const std::vector<std::vector<std::uint8_t>> pictures = [] {
    std::vector<std::vector<std::uint8_t>> p;
    for (std::uint32_t i = 0; i < 12; ++i) p.push_back(full_frame(i));
    return p;
  }();
  tests::MovieFile file;
  const std::size_t units = std::size_t{seconds} * 150;
  file.bytes.reserve(units * movies::UNIT);
  std::uint32_t frame = 1;
  std::uint16_t chunk = 0;
  for (std::size_t k = 0; k < units; ++k) {
    if (k % 8 == 0) {
      file.sound();
      continue;
    }
    const auto& data = pictures[(frame + seed) % pictures.size()];
    const auto count = static_cast<std::uint16_t>((data.size() + movies::PAYLOAD - 1) / movies::PAYLOAD);
    file.video(frame, chunk, count, data, 320, 224);
    if (++chunk == count) {
      chunk = 0;
      ++frame;
    }
  }
  return {std::move(file.bytes), static_cast<std::uint16_t>(frame - 1)};
}

// The voice file: `sectors` sectors of four-bit mono sound at 18,900 Hz,
// channels 0 to 7 of stream 1 taking turns; each channel starts at its own
// sector number, where its line points.
constexpr std::uint8_t VOICE_CHANNELS = 8;
std::vector<std::uint8_t> voice_file(std::size_t sectors) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(sectors * xa::SECTOR);
  for (std::size_t k = 0; k < sectors; ++k) {
    const auto s = tests::sector(1, static_cast<std::uint8_t>(k % VOICE_CHANNELS), 0x04, static_cast<std::uint8_t>(k % 13),
                                 static_cast<std::uint8_t>(0x11 + k % 200));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  return bytes;
}
std::vector<testing::road::Line> voice_lines() {
  std::vector<testing::road::Line> lines;
  for (std::uint8_t c = 0; c < VOICE_CHANNELS; ++c)
    lines.push_back({.slot = 1, .sector = c, .channel = c, .length = 4032, .file = 1});
  return lines;
}

// A sound bank of `samples` samples of `blocks` sound blocks each (16 bytes
// a block), the last block of each ending it.
std::vector<std::uint8_t> full_bank(std::size_t samples, std::size_t blocks, std::uint32_t seed) {
  std::vector<std::vector<std::uint8_t>> all;
  for (std::size_t s = 0; s < samples; ++s) {
    std::vector<std::uint8_t> sample = maker::pattern(16 * blocks, seed + static_cast<std::uint32_t>(s));
    for (std::size_t b = 0; b < blocks; ++b) {
      sample[16 * b] &= 0x4C;  // a shift of at most 12, a filter of at most 4
      sample[16 * b + 1] = b + 1 == blocks ? 0x01 : 0x00;
    }
    all.push_back(std::move(sample));
  }
  tests::Vab vab(4, all);
  for (std::size_t p = 0; p < 4; ++p) vab.program(p, 8, p);
  return vab.bytes;
}

// A library of `models` models, each of four meshes of a strip of 240
// textured triangles over a grid of 242 corners.
bytes::LibraryDesc full_library(std::size_t models) {
  bytes::LibraryDesc d;
  d.materials = {"WALL"};
  for (std::size_t m = 0; m < models; ++m) {
    bytes::ModelDesc model;
    model.name = fmt::format("M{:03}", m);
    for (int mesh = 0; mesh < 4; ++mesh) {
      bytes::MeshDesc me;
      for (int n = 0; n < 242; ++n) {
        me.corners.push_back({static_cast<std::int16_t>((n / 2) * 64), static_cast<std::int16_t>(mesh * 256),
                              static_cast<std::int16_t>((n % 2) * 512 + static_cast<int>(m))});
        me.shaded.push_back(static_cast<std::uint8_t>(n));
      }
      for (int t = 0; t < 240; ++t) {
        bytes::Prim p;
        p.marks = 0;
        p.corners = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t + 1), static_cast<std::uint8_t>(t + 2), 255};
        p.shades = p.corners;
        p.shades[3] = 0;
        p.places = {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}};
        me.prims.push_back(p);
      }
      model.meshes.push_back(std::move(me));
    }
    d.models.push_back(std::move(model));
  }
  return d;
}

// A room chunk with its own library of full size, the first model the one its instance uses.
std::vector<std::uint8_t> full_chunk(std::size_t models) {
  bytes::ChunkDesc d = bytes::small_chunk();
  d.library = full_library(models);
  d.library.models[0].name = "BOX";  // the model its instance uses
  return bytes::lay_chunk(d).bytes.b;
}

// ---- the disc -------------------------------------------------------------------

// Rows given over to content: 12 banks, 160 room chunks, 60 model
// libraries, from row 20 on (rows the steps would not read otherwise).
constexpr std::uint32_t FIRST_BANK = 20, BANKS = 12, FIRST_CHUNK = FIRST_BANK + BANKS, CHUNKS = 160,
                        FIRST_LIBRARY = FIRST_CHUNK + CHUNKS, LIBRARIES = 60;

// The seconds of each movie, by the movie table's order: the intros, the
// sixteen numbered movies, the sighting and the opening; 17 minutes in all.
constexpr std::uint32_t SECONDS[20] = {180, 150, 45, 40, 35, 50, 30, 35, 45, 40,
                                       35, 30, 45, 35, 40, 30, 35, 45, 25, 150};

std::uint64_t& content_bytes() {
  static std::uint64_t bytes = 0;
  return bytes;
}

// The road's disc's rows filled to volume.
testing::road::Options filled() {
  return {.fill = [](std::uint32_t row, maker::DiscFile& file) {
        const std::string path = maker::path_of(file);
        const auto movie = [&](std::size_t index, std::uint16_t trim) {
          const Movie m = full_movie(::testing::bench_runs::size(SECONDS[index], 2u), static_cast<std::uint32_t>(index));
          file.bytes = m.bytes;
          file.size_field = static_cast<std::uint16_t>(m.frames + trim);
        };
        if (path == "XA/C1_20670") movie(0, 7);
        else if (path == "XA/C2_20670") movie(1, 7);
        else if (row >= tests::FIRST_MOVIE_ROW && row <= tests::LAST_MOVIE_ROW)
          movie(2 + (tests::LAST_MOVIE_ROW - row), row == tests::FIRST_MOVIE_ROW ? 7 : 0);
        else if (path == "XA/VOICE") file.bytes = voice_file(::testing::bench_runs::size<std::size_t>(60000, 4000));
        if (!file.bytes.empty()) {
          content_bytes() += file.bytes.size();
          return;
        }
        // In the suite's run (bench_runs.hpp) two rows of each kind.
        const std::uint32_t least = 2;
        if (row >= FIRST_BANK && row < FIRST_BANK + ::testing::bench_runs::size(BANKS, least)) {
          file = {.folder = 6, .name = fmt::format("QBANK{:02}", row - FIRST_BANK), .extension = 1,
                  .bytes = full_bank(24, 2000, row)};
        } else if (row >= FIRST_CHUNK && row < FIRST_CHUNK + ::testing::bench_runs::size(CHUNKS, least)) {
          static const std::vector<std::uint8_t> chunk = full_chunk(6);
          file = {.folder = 2, .name = fmt::format("Q{:03X}0102", row - FIRST_CHUNK), .extension = 6, .bytes = chunk};
        } else if (row >= FIRST_LIBRARY && row < FIRST_LIBRARY + ::testing::bench_runs::size(LIBRARIES, least)) {
          static const std::vector<std::uint8_t> library = bytes::lay_library(full_library(8)).bytes.b;
          file = {.folder = 2, .name = fmt::format("QLIB{:02}", row - FIRST_LIBRARY), .extension = 7, .bytes = library};
        } else {
          return;
        }
        content_bytes() += file.bytes.size();
      },
      .lines = voice_lines()};
}

// That disc in a folder of its own.
struct Large {
  maker::TempFolder folder{"whole"};
  testing::road::Disc road = testing::road::make(folder.path / "image", filled());
  std::optional<Disc>& disc = road.disc;
  maker::Made& made = road.made;
};

Large& large() {
  static Large disc;
  return disc;
}

void whole_conversion(benchmark::State& state) {
  Large& d = large();
  if (!d.disc) return state.SkipWithError("the disc did not open");
  const fs::path data = d.folder.path / "data";
  std::array<double, 20> per_step{};
  testing::processors::Limit limit(state.range(0));
  for (auto _ : state) {
    auto last = std::chrono::steady_clock::now();
    auto done = convert_told(*d.disc, data, [&](std::uint64_t i, std::uint64_t) -> engine::Status {
      const auto now = std::chrono::steady_clock::now();
      if (i > 0) per_step[i - 1] += std::chrono::duration<double, std::milli>(now - last).count();
      last = now;
      return {};
    });
    if (!done) return state.SkipWithError(done.error().c_str());
  }
  for (std::size_t i = 0; i < per_step.size(); ++i) {
    state.counters[fmt::format("step{:02}_ms", i + 1)] = per_step[i] / static_cast<double>(state.iterations());
  }
  state.counters["image_MB"] = static_cast<double>(fs::file_size(d.made.bin)) / 1e6;
  state.counters["content_MB"] = static_cast<double>(content_bytes()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(d.made.bin)));
}
BENCHMARK(whole_conversion)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(::testing::bench_runs::iterations(3));

void plain_read_of_the_image(benchmark::State& state) {
  Large& d = large();
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    int fd = ::open(d.made.bin.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(d.made.bin)));
}
BENCHMARK(plain_read_of_the_image)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(::testing::bench_runs::iterations(3));

}  // namespace

}  // namespace whole_bench
