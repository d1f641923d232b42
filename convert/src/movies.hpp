#pragma once
// The disc's movies: runs of raw sectors in which the pieces of compressed
// frame pictures are interleaved with XA sound sectors. Each movie becomes a
// movie record ("movies/<name>": its frames with the tick each is shown at,
// its whole sound, how long it goes on after its last frame) and one picture
// record per frame ("movie_pictures/<name>-<n>": RGB pixels as one zstd
// frame), the pictures decoded on all hardware threads.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"

namespace convert::movies {

inline constexpr std::size_t UNIT = 2336;
inline constexpr std::size_t PAYLOAD = 2016;
inline constexpr std::uint32_t VIDEO_MAGIC = 0x80010160;

// One movie of the table: found by disc path, or by list index j at
// file-table row 2072 - j.
struct Movie {
  std::string name;
  std::string path;                 // empty when found by index
  std::optional<std::uint32_t> index;
  std::uint32_t trim = 0;           // frames left out at the end
};

// The twenty movies in conversion order.
std::vector<Movie> movies();

// A frame whose chunks are still arriving.
struct Gathering {
  std::array<std::uint8_t, 8> header{};
  std::uint16_t chunk_count = 0;
  std::map<std::uint16_t, std::vector<std::uint8_t>> chunks;
  std::uint32_t first_unit = 0;
  std::uint16_t width = 0, height = 0;
};

// A frame whose chunks have all arrived, joined.
struct Frame {
  std::vector<std::uint8_t> data;
  std::uint32_t first_unit = 0;
  std::uint32_t last_unit = 0;  // the unit that completed it
  std::uint16_t width = 0, height = 0;
};

// Gathers the video units of a movie file's raw units into frames by frame
// number, keeping frames 1 to `limit`.
engine::Result<std::map<std::uint32_t, Frame>> gather(std::span<const std::uint8_t> raw, std::uint32_t limit);

// The ticks, rounded up, that `units` units of the movie last, cut to 32 bits.
std::uint32_t frame_after(std::uint64_t units, std::uint64_t per_unit, std::uint32_t rate, std::uint64_t spacing);
// The tick at which a frame whose first unit lies `units` after the first
// frame's is shown: the nearest, halves upward, cut to 32 bits.
std::uint32_t show_at(std::int64_t units, std::uint64_t per_unit, std::uint32_t rate, std::uint64_t spacing);

// Converts the movie of that name; `threads` 0 takes all hardware threads.
engine::Status write(const Disc& disc, const std::filesystem::path& folder, std::string_view name, unsigned threads = 0);

// Step 12: every movie of the table, stopping at the first failure.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::movies
