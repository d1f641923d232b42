// Pictures a second that a movie's stream thread delivers (record read, zstd
// unpacked, RGB expanded to RGBA) for 320 x 240 pictures, as a multiple of
// the movie's own 15 pictures a second: the game thread never waits for a
// picture while this stays far above 1. The pictures are the fixture movie's
// frames packed as the conversion packs them (zstd level 3), or, without the
// fixture, made pictures that pack about as well.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <random>

#include "convert/src/movie_pictures.hpp"
#include "convert/src/movies.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/oracle.hpp"
#include "engine/core/src/channel.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/records/movies.hpp"
#include "game/src/screens/movie.hpp"
#include "testing/src/temp_folder.hpp"

namespace movie_stream_bench {
namespace {

using game::records::movies::MoviePicture;
constexpr double MOVIE_RATE = 15.0;
constexpr std::uint16_t W = 320, H = 240;

std::vector<std::vector<std::uint8_t>> rgb_pictures() {
  std::vector<std::vector<std::uint8_t>> out;
  auto sectors = engine::files::read_whole(convert::oracle::fixtures() / "str" / "pattern_v2.strcd", 1ull << 26);
  if (sectors) {
    std::vector<std::uint8_t> units;
    for (std::size_t k = 0; k < sectors->size() / convert::maker::SECTOR; ++k) {
      const auto* from = sectors->data() + k * convert::maker::SECTOR + 16;
      units.insert(units.end(), from, from + convert::movies::UNIT);
    }
    if (auto frames = convert::movies::gather(units, 1000)) {
      for (const auto& [n, f] : *frames) {
        if (auto rgb = convert::movie_pictures::decode(f.data, W, H)) out.push_back(std::move(*rgb));
      }
    }
  }
  if (!out.empty()) return out;
  std::mt19937 random(7);
  for (int n = 0; n < 30; ++n) {
    std::vector<std::uint8_t> rgb(std::size_t{W} * H * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      rgb[i] = static_cast<std::uint8_t>((i / 3 % W + n * 4) / 2 + (random() & 15));
    }
    out.push_back(std::move(rgb));
  }
  return out;
}

struct Folder {
  ::testing::temp_folder::Folder path{"qm-bench-movie-stream"};
  std::size_t count = 0;
  Folder() {
    for (const auto& rgb : rgb_pictures()) {
      MoviePicture picture;
      picture.rgb.resize(ZSTD_compressBound(rgb.size()));
      picture.rgb.resize(ZSTD_compress(picture.rgb.data(), picture.rgb.size(), rgb.data(), rgb.size(), 3));
      if (!engine::named::write_record(path, "movie_pictures/" + MoviePicture::name("bench", count), picture)) break;
      ++count;
    }
  }
};

void stream_thread_pictures(benchmark::State& state) {
  static Folder folder;
  if (folder.count == 0) return state.SkipWithError("no pictures written");
  std::size_t delivered = 0;
  for (auto _ : state) {
    auto [sender, receiver] = engine::channel::make<game::screens::movie::Message>(game::screens::movie::AHEAD);
    engine::loads::Loads::stream<MoviePicture, std::vector<std::uint8_t>>(
        folder.path, "movie_pictures", [](std::uint32_t n) { return MoviePicture::name("bench", n); },
        [](MoviePicture&& p) { return game::screens::movie::texels_of("bench", std::move(p)); }, std::move(sender));
    while (auto message = receiver.recv()) {
      if (message->second && message->second->size() == std::size_t{W} * H * 4) ++delivered;
      benchmark::DoNotOptimize(message);
    }
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
  state.counters["x movie"] =
      benchmark::Counter(static_cast<double>(delivered) / MOVIE_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(stream_thread_pictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace movie_stream_bench
