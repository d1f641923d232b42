/*
 * Converts the disc's movies into compressed pictures and one record per movie holding its frame
 * list and sound. For each movie in the table, write finds the file, gathers its video sectors
 * into frames and decodes its sound. The even spacing of the sound sectors serves as the clock: a
 * sector's place in the file, counted from the first frame, gives the tick on which a frame is
 * shown. The pictures are then decoded on several threads that read the gathered frames in place,
 * so those must outlive the threads. The movie's record comes last, once every picture has been
 * written.
 */
#include "convert/src/movies.hpp"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "convert/src/extract.hpp"
#include "convert/src/files.hpp"
#include "convert/src/movie_pictures.hpp"
#include "convert/src/step_records.hpp"
#include "convert/src/xa.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/processors.hpp"
#include "engine/core/src/threads.hpp"
#include "game/src/records/movies.hpp"

namespace convert::movies {

using engine::fail;
using game::records::movies::MovieFrame;
using game::records::movies::MoviePicture;
using game::records::movies::MovieRecord;

namespace {

// Indexed movies lie backwards from this row: index 0 is row 2072 and index 3 is row 2069.
constexpr std::uint32_t LAST_ROW = 2072;
// The length of one show tick in nanoseconds, about 59.82 ticks a second.
constexpr std::uint64_t TICK_NS = 16'717'562;
constexpr std::uint64_t SECOND_NS = 1'000'000'000;
constexpr int ZSTD_LEVEL = 3;
// A bit of a unit's third byte: set for sound, and such units are passed over when frames are
// gathered.
constexpr std::uint8_t SOUND = 0x04;

std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since a high byte shifted by 24 as a plain int would
// reach the sign bit.
std::uint32_t u32_at(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One picture to decode. The frame is borrowed from the map that write holds, so that map must
// stay alive and unchanged until the threads are joined.
struct Entry {
  std::uint32_t number = 0;
  std::uint32_t show = 0;
  const Frame* frame = nullptr;
};

// One thread's share of a movie's pictures: decoded, compressed and written
// in order; the frames it wrote go to `done`. A plain status rather than a
// result holding the list: GCC 12 at -O3 takes the end of a moved-from
// result of a list for a release of memory never allocated.
engine::Status pictures(const std::filesystem::path& folder, std::string_view movie, std::span<const Entry> entries,
                        std::uint32_t first_index, std::vector<MovieFrame>& done) {
  done.reserve(entries.size());
  // Kept outside the loop so that its memory is reused from picture to picture.
  std::vector<std::uint8_t> packed;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    auto rgb = movie_pictures::decode(e.frame->data, e.frame->width, e.frame->height);
    if (!rgb) return fail("frame {}: {}", e.number, rgb.error());
    // Room for the worst case, so the compressor cannot fail for lack of space. The buffer is
    // larger than the result, which is why only the first `size` bytes are copied below.
    packed.resize(ZSTD_compressBound(rgb->size()));
    const std::size_t size = ZSTD_compress(packed.data(), packed.size(), rgb->data(), rgb->size(), ZSTD_LEVEL);
    if (ZSTD_isError(size)) return fail("frame {}: {}", e.number, ZSTD_getErrorName(size));
    MoviePicture picture;
    picture.rgb.assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    // Named by place in the whole movie rather than by frame number, so names stay consecutive
    // when a frame was dropped. A share that starts at 40 names its third picture with 42.
    const std::string name = MoviePicture::name(movie, first_index + static_cast<std::uint32_t>(i));
    if (auto written = convert::write_record(folder, "movie_pictures/" + name, picture); !written) {
      return fail("movie_pictures/{}: {}", name, written.error());
    }
    done.push_back(MovieFrame{e.number, e.show, e.frame->width, e.frame->height});
  }
  return {};
}

// Decodes the entries on `threads` threads, one consecutive chunk each, and
// joins their frame lists in chunk order.
engine::Result<std::vector<MovieFrame>> all_pictures(const std::filesystem::path& folder, std::string_view movie,
                                                     const std::vector<Entry>& entries, unsigned threads) {
  // Build the shared tables before the threads start.
  (void)movie_pictures::codes();
  (void)movie_pictures::weights();
  // Both divisions round up. Ten entries on 4 threads give chunks of 3, 3, 3 and 1; six entries
  // give 3 chunks of 2, so fewer threads may start than were asked for. `threads` must not be 0.
  const std::size_t chunk = std::max<std::size_t>(1, (entries.size() + threads - 1) / threads);
  const std::size_t count = (entries.size() + chunk - 1) / chunk;
  // Sized before any thread starts and not resized after, so each thread can fill its own slot
  // without a lock.
  std::vector<std::optional<engine::Status>> results(count);
  std::vector<std::vector<MovieFrame>> shares(count);
  std::vector<std::thread> running;
  running.reserve(count);
  for (std::size_t c = 0; c < count; ++c) {
    const std::size_t from = c * chunk;
    const std::span<const Entry> share(entries.data() + from, std::min(chunk, entries.size() - from));
    // A thread that cannot start or that throws leaves its result empty:
    // the movie then fails as a decoder that gave no result.
    try {
      // The loop's values are captured by copy because they change or end while the thread still
      // runs.
      running.push_back(engine::threads::start("movie frames", [&, c, share, from] {
        // An exception that left the thread's function would end the whole program.
        try {
          results[c].emplace(pictures(folder, movie, share, static_cast<std::uint32_t>(from), shares[c]));
        } catch (...) {
        }
      }));
    } catch (const std::system_error&) {
    }
  }
  // Every started thread is joined before the first return below, as they hold references to this
  // function's locals.
  for (auto& t : running) t.join();
  std::vector<MovieFrame> frames;
  frames.reserve(entries.size());
  // Errors are looked at in chunk order, so the failure reported is that of the earliest chunk,
  // not of the thread that failed first.
  for (std::size_t c = 0; c < count; ++c) {
    if (!results[c]) return fail("a frame's decoder failed");
    if (!*results[c]) return std::move(*results[c]).take_error();
    frames.insert(frames.end(), shares[c].begin(), shares[c].end());
  }
  return frames;
}

}  // namespace

// The first two movies are found by path and have no index; the numbered ones have an index and an
// empty path. The last value is taken off the file's size in write.
std::vector<Movie> movies() {
  std::vector<Movie> table;
  table.push_back(Movie{"intro", "XA/C1_20670", std::nullopt, 7});
  table.push_back(Movie{"intro_after_ending", "XA/C2_20670", std::nullopt, 7});
  for (std::uint32_t j = 0; j < game::records::movies::NUMBERED.size(); ++j) {
    const std::string name(game::records::movies::NUMBERED[j]);
    table.push_back(Movie{name, "", j, name == "opening" ? 7u : 0u});
  }
  return table;
}

// Collects sectors by frame number, so the sectors of different frames may be interleaved. Frames
// still incomplete at the end are left out without an error, as is a partial unit at the end of
// the data.
engine::Result<std::map<std::uint32_t, Frame>> gather(std::span<const std::uint8_t> raw, std::uint32_t limit) {
  std::map<std::uint32_t, Gathering> open;
  std::map<std::uint32_t, Frame> frames;
  const std::size_t units = raw.size() / UNIT;
  for (std::size_t k = 0; k < units; ++k) {
    const std::uint8_t* unit = raw.data() + k * UNIT;
    if (unit[2] & SOUND) continue;
    const std::uint8_t* data = unit + 8;
    if (u32_at(data) != VIDEO_MAGIC) continue;
    const std::uint16_t chunk = u16_at(data + 4);
    const std::uint32_t number = u32_at(data + 8);
    // Accepts the numbers 1 to limit: with a limit of 100, frame 100 passes as 99 and frame 101 is
    // skipped.
    if (number - 1u >= limit) continue;  // frame 0 wraps past every limit
    // The first whole copy of a frame is kept and later sectors with its number are ignored.
    if (frames.count(number)) continue;
    auto [it, fresh] = open.try_emplace(number);
    Gathering& g = it->second;
    // The first sector seen for a frame, whichever chunk it is, sets the header, size and chunk
    // count that the rest are held to.
    if (fresh) {
      std::memcpy(g.header.data(), data + 20, 8);
      g.chunk_count = u16_at(data + 6);
      g.first_unit = static_cast<std::uint32_t>(k);
      g.width = u16_at(data + 16);
      g.height = u16_at(data + 18);
    }
    // A chunk count of 0 fails here too, as no chunk number is below it.
    if (chunk >= g.chunk_count) return fail("frame {}: sector {} of {}", number, chunk, g.chunk_count);
    g.chunks[chunk].assign(data + 32, data + 32 + PAYLOAD);
    // Counts distinct chunks: a repeated one replaces its payload and does not complete the frame.
    if (g.chunks.size() < g.chunk_count) continue;
    Frame frame{.data = {}, .first_unit = g.first_unit, .last_unit = static_cast<std::uint32_t>(k), .width = g.width,
                .height = g.height};
    frame.data.reserve(std::size_t{g.chunk_count} * PAYLOAD);
    for (const auto& [_, payload] : g.chunks) frame.data.insert(frame.data.end(), payload.begin(), payload.end());
    // The header copied from the sector must match the start of the joined data. A frame that
    // fails this is dropped, and a later copy may still supply it.
    const bool whole = frame.data.size() >= 8 && std::equal(g.header.begin(), g.header.end(), frame.data.begin());
    // This ends the life of g, so everything needed from it has been read by now.
    open.erase(it);
    if (whole) frames.emplace(number, std::move(frame));
  }
  return frames;
}

// Ticks needed to cover a number of units, rounded up. Units times per_unit over spacing gives
// sample frames, and dividing by the rate gives seconds. With 2016 a unit, rate 37800 and spacing
// 8, 16 units last 0.1067 s or 6.38 ticks, which gives 7. Spacing and rate must not be 0.
std::uint32_t frame_after(std::uint64_t units, std::uint64_t per_unit, std::uint32_t rate, std::uint64_t spacing) {
  const unsigned __int128 top = static_cast<unsigned __int128>(units) * per_unit * SECOND_NS;
  const unsigned __int128 d = static_cast<unsigned __int128>(spacing) * rate * TICK_NS;
  return static_cast<std::uint32_t>((top + d - 1) / d);
}

// The same scale rounded to the nearest tick, so 6.38 gives 6. The count may be negative, because
// a later frame can begin in an earlier unit than the first one.
std::uint32_t show_at(std::int64_t units, std::uint64_t per_unit, std::uint32_t rate, std::uint64_t spacing) {
  const __int128 d = static_cast<__int128>(spacing) * rate * TICK_NS;
  const __int128 top = static_cast<__int128>(units) * static_cast<__int128>(per_unit) * SECOND_NS + d / 2;
  __int128 q = top / d;
  // Division drops the fraction towards zero, which is one too high below 0: -6.38 plus a half is
  // -5.88, cut to -5 and corrected to -6. The return then wraps it to 4294967290.
  if (top % d != 0 && top < 0) --q;  // floor, also below the first frame
  return static_cast<std::uint32_t>(static_cast<unsigned __int128>(q));
}

engine::Status write(const Disc& disc, const std::filesystem::path& folder, std::string_view name, unsigned threads) {
  const std::vector<Movie> table = movies();
  const auto movie = std::find_if(table.begin(), table.end(), [&](const Movie& m) { return m.name == name; });
  if (movie == table.end()) return fail("a movie not converted");

  std::uint32_t row = 0;
  if (movie->index) {
    row = LAST_ROW - *movie->index;
  } else {
    const auto list = files::files(disc.rows());
    const auto number = files::number(list, movie->path);
    if (!number) return fail("no movie file {}", movie->path);
    row = *number;
  }
  if (row >= disc.rows().size()) return fail("the file table has no movie file {}", row);
  const Row& file = disc.rows()[row];
  // Keeps the unsigned subtraction below from wrapping. The difference is also the highest frame
  // number accepted: 107 blocks less 7 give 100.
  if (file.size < movie->trim) return fail("a movie file of fewer than 7 blocks");
  const std::uint32_t limit = file.size - movie->trim;

  auto raw = extract::file(disc, file.disc_name());
  if (!raw) return std::move(raw).take_error();
  // Only a view, so `raw` has to stay in scope as long as the bytes are read.
  const std::span<const std::uint8_t> bytes(*raw);

  auto gathered = gather(bytes, limit);
  if (!gathered) return std::move(gathered).take_error();

  // Sound: the stream of the first sound unit.
  const std::size_t units = bytes.size() / UNIT;
  std::optional<std::size_t> first_sound;
  for (std::size_t k = 0; k < units && !first_sound; ++k) {
    if (bytes[k * UNIT + 2] & SOUND) first_sound = k;
  }
  if (!first_sound) return fail("a movie file without sound");
  // The first sound unit picks the stream and channel; sound units that do not belong to them are
  // left out of both the decoding and the timing.
  const std::uint8_t stream = bytes[*first_sound * UNIT];
  const std::uint8_t channel = bytes[*first_sound * UNIT + 1];
  auto sound = xa::decode(bytes.first(units * UNIT), stream, channel);
  if (!sound) return std::move(sound).take_error();
  std::vector<std::size_t> sound_units;
  for (std::size_t k = 0; k < units; ++k) {
    if (xa::belongs(bytes, k, stream, channel)) sound_units.push_back(k);
  }
  // Two units are the fewest that give a distance.
  if (sound_units.size() < 2) return fail("a movie's sound of one sector");
  const std::size_t spacing = sound_units[1] - sound_units[0];
  // Times are worked out from one spacing, so a single gap would put every later frame off. Units
  // 3, 11 and 19 pass with a spacing of 8.
  for (std::size_t i = 2; i < sound_units.size(); ++i) {
    if (sound_units[i] - sound_units[i - 1] != spacing) return fail("a movie's sound sectors not evenly apart");
  }
  // The record holds bytes; a frame is one 16-bit value, or two when stereo.
  const std::size_t values = sound->pcm.size() / 2;
  const std::size_t sample_frames = sound->stereo ? values / 2 : values;
  // Each sound unit must stand for the same whole number of sample frames: 4032 in 2 units give
  // 2016. The rate is tested here because it becomes a divisor below.
  if (sound->rate == 0 || sample_frames % sound_units.size() != 0) {
    return fail("a movie's sound: {} frames in {} sectors", sample_frames, sound_units.size());
  }
  const std::uint64_t per_unit = sample_frames / sound_units.size();

  const auto& frames = *gathered;
  if (frames.empty()) return fail("a movie without frames");

  // Tick 0 belongs to the lowest-numbered frame, which need not be the one lying first in the
  // file.
  const std::int64_t first = frames.begin()->second.first_unit;
  std::vector<Entry> entries;
  entries.reserve(frames.size());
  // The map runs in frame-number order, and the pictures and the record's list keep that order.
  for (const auto& [number, frame] : frames) {
    entries.push_back(Entry{number, show_at(std::int64_t{frame.first_unit} - first, per_unit, sound->rate, spacing),
                            &frame});
  }
  const Frame& last = frames.rbegin()->second;
  const std::uint32_t last_show = entries.back().show;
  // The last unit is counted in, hence the + 1.
  const std::uint32_t end =
      frame_after(static_cast<std::uint64_t>(std::int64_t{last.last_unit} - first + 1), per_unit, sound->rate, spacing);
  // A last frame whose units last under half a tick ends on its own show
  // tick: nothing to hold then (the plain difference would wrap to forever).
  // Every other case is the plain difference in 32 bits, wrapping as it will
  // (a last frame shown before the first frame's tick wraps back into range).
  const std::uint32_t hold = end == last_show ? 0 : end - last_show - 1;

  // 0 asks for as many threads as there are usable processors, and replacing it here also keeps it
  // out of the division in all_pictures.
  if (threads == 0) threads = engine::processors::usable();
  auto listed = all_pictures(folder, name, entries, threads);
  if (!listed) return std::move(listed).take_error();

  MovieRecord record;
  record.hold = hold;
  record.frames = std::move(*listed);
  // Moved only now, after the timing above has used the sound's rate.
  record.sound = std::move(*sound);
  disc.source("movies/" + std::string(name), file.disc_name());
  return convert::write_record(folder, "movies/" + std::string(name), record);
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  // Stops at the first movie that fails; what earlier movies wrote stays in the folder.
  for (const Movie& movie : movies()) {
    if (auto done = write(disc, folder, movie.name); !done) return done;
  }
  return {};
}

}  // namespace convert::movies
