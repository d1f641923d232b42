// Decoding speed of the sound and movie conversion on the real fixtures:
// movie frames (320 x 240) a second on one thread and on all, as a multiple
// of the movie's own 15 frames a second; the movie step end to end over a
// made disc holding the fixture movie; bank samples and voice streams in
// seconds of sound decoded a second; and the voice-stream step over a voice
// file at half and at full volume, whose time per sector stays the same
// when the step grows linearly with its content.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "convert/src/banks.hpp"
#include "convert/src/movie_pictures.hpp"
#include "convert/src/movies.hpp"
#include "convert/src/xa.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/oracle.hpp"
#include "convert/tests/sound_maker.hpp"
#include "engine/core/src/processors.hpp"
#include "testing/src/bench_runs.hpp"

namespace sound_movies_bench {
namespace {

namespace fs = std::filesystem;
constexpr double MOVIE_RATE = 15.0;

// The fixture movie as 2336-byte units (each raw sector without sync and header).
const std::vector<std::uint8_t>& movie_units() {
  static const std::vector<std::uint8_t> units = [] {
    std::vector<std::uint8_t> out;
    auto sectors = engine::files::read_whole(convert::oracle::fixtures() / "str" / "pattern_v2.strcd", 1ull << 26);
    if (!sectors) return out;
    for (std::size_t k = 0; k < sectors->size() / convert::maker::SECTOR; ++k) {
      const auto* from = sectors->data() + k * convert::maker::SECTOR + 16;
      out.insert(out.end(), from, from + convert::movies::UNIT);
    }
    return out;
  }();
  return units;
}

std::vector<convert::movies::Frame> movie_frames() {
  std::vector<convert::movies::Frame> frames;
  auto gathered = convert::movies::gather(movie_units(), 1000);
  if (gathered) {
    for (auto& [n, f] : *gathered) frames.push_back(std::move(f));
  }
  return frames;
}

void frames_one_thread(benchmark::State& state) {
  const auto frames = movie_frames();
  if (frames.empty()) return state.SkipWithError("no fixture movie");
  std::size_t decoded = 0;
  for (auto _ : state) {
    for (const auto& f : frames) {
      auto rgb = convert::movie_pictures::decode(f.data, f.width, f.height);
      benchmark::DoNotOptimize(rgb);
      ++decoded;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
  state.counters["x movie"] = benchmark::Counter(static_cast<double>(decoded) / MOVIE_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(frames_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();

void frames_all_threads(benchmark::State& state) {
  const auto frames = movie_frames();
  if (frames.empty()) return state.SkipWithError("no fixture movie");
  const unsigned threads = engine::processors::usable();
  std::size_t decoded = 0;
  for (auto _ : state) {
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        for (std::size_t i = t; i < frames.size(); i += threads) {
          auto rgb = convert::movie_pictures::decode(frames[i].data, frames[i].width, frames[i].height);
          benchmark::DoNotOptimize(rgb);
        }
      });
    }
    for (auto& r : running) r.join();
    decoded += frames.size();
  }
  state.counters["threads"] = threads;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
  state.counters["x movie"] = benchmark::Counter(static_cast<double>(decoded) / MOVIE_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(frames_all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Step 12's work for the fixture movie as "intro": gathering, sound,
// pictures decoded, compressed and written on all threads, the record.
void movie_step(benchmark::State& state) {
  if (movie_units().empty()) return state.SkipWithError("no fixture movie");
  convert::maker::TempFolder folder("movie-bench");
  std::vector<convert::maker::DiscFile> rows = {{.folder = convert::XA_FOLDER, .name = "C1_20670", .extension = 12,
                                                 .bytes = movie_units(), .size_field = 34}};
  auto made = convert::maker::make_release(folder.path / "image", std::move(rows));
  auto opened = convert::disc::open(made.cue, made.release);
  if (!std::holds_alternative<convert::Disc>(opened)) return state.SkipWithError("the made disc did not open");
  const auto& disc = std::get<convert::Disc>(opened);
  std::size_t frames = 0;
  for (auto _ : state) {
    auto done = convert::movies::write(disc, folder.path / "data", "intro", static_cast<unsigned>(state.range(0)));
    if (!done) return state.SkipWithError(done.error().c_str());
    frames += 27;
  }
  state.counters["x movie"] = benchmark::Counter(static_cast<double>(frames) / MOVIE_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(movie_step)->Arg(1)->Arg(0)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();

void bank_samples(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> bodies;
  for (const char* name : {"sound_vagsample_3dfx", "sound_vagsample_proyt"}) {
    auto file = engine::files::read_whole(convert::oracle::fixtures() / "vag" / (std::string(name) + ".vag"), 1ull << 26);
    if (file && file->size() > 48) bodies.emplace_back(file->begin() + 48, file->end());
  }
  if (bodies.empty()) return state.SkipWithError("no fixture samples");
  double seconds = 0;
  for (auto _ : state) {
    for (const auto& body : bodies) {
      auto sample = convert::banks::decode_sample(body);
      seconds += static_cast<double>(sample.pcm.size() / 2) / 44100.0;
      benchmark::DoNotOptimize(sample);
    }
  }
  state.counters["sound s/s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(bank_samples)->Unit(benchmark::kMillisecond)->UseRealTime();

void voice_stream(benchmark::State& state) {
  auto raw = engine::files::read_whole(convert::oracle::fixtures() / "xa" / "tone_37800_4bit_stereo.xa", 1ull << 26);
  if (!raw) return state.SkipWithError("no fixture stream");
  double seconds = 0;
  for (auto _ : state) {
    auto sound = convert::xa::decode(*raw, 0, 0);
    seconds += static_cast<double>(sound->frames()) / sound->rate;
    benchmark::DoNotOptimize(sound);
  }
  state.counters["sound s/s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(voice_stream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The voice-stream step over a voice file of `sectors` sectors of four-bit
// mono sound at 18,900 Hz, channels 0 to 7 of stream 1 taking turns, a line
// at each channel's first sector: eight stream records of an eighth of the
// file each. A real disc's voice file is some 60,000 sectors.
void voice_step(benchmark::State& state) {
  namespace tests = convert::tests;
  const auto sectors = static_cast<std::size_t>(state.range(0));
  constexpr std::uint8_t CHANNELS = 8;
  std::vector<std::uint8_t> voice;
  voice.reserve(sectors * tests::SECTOR);
  for (std::size_t k = 0; k < sectors; ++k) {
    const auto s = tests::sector(1, static_cast<std::uint8_t>(k % CHANNELS), 0x04, static_cast<std::uint8_t>(k % 13),
                                 static_cast<std::uint8_t>(0x11 + k % 200));
    voice.insert(voice.end(), s.begin(), s.end());
  }
  std::vector<tests::VoiceLine> lines;
  for (std::uint8_t c = 0; c < CHANNELS; ++c) lines.push_back({.slot = 1, .sector = c, .channel = c, .length = 4032, .file = 1});
  convert::maker::TempFolder folder("voice-bench");
  const convert::maker::MainProgram main{72412, [](std::vector<std::uint8_t>& bytes, const std::vector<std::uint32_t>& at) {
                                           tests::lay_streams(bytes, at[1]);
                                         }};
  auto made = convert::maker::make_release(
      folder.path / "image",
      {{.folder = convert::XA_FOLDER, .name = "VOICE", .extension = 12, .bytes = std::move(voice)}},
      tests::bodyprog(lines), "QUELLMOOR", main);
  auto opened = convert::disc::open(made.cue, made.release);
  if (!std::holds_alternative<convert::Disc>(opened)) return state.SkipWithError("the made disc did not open");
  const auto& disc = std::get<convert::Disc>(opened);
  double ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto done = convert::xa::convert(disc, folder.path / "data");
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!done) return state.SkipWithError(done.error().c_str());
  }
  // The time per thousand sectors: the same at both volumes when linear.
  state.counters["ms_per_1000_sectors"] =
      ms / static_cast<double>(state.iterations()) / (static_cast<double>(sectors) / 1000.0);
}
BENCHMARK(voice_step)->Arg(30000)->Arg(60000)->ArgNames({"sectors"})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(::testing::bench_runs::iterations(3));

}  // namespace

}  // namespace sound_movies_bench
