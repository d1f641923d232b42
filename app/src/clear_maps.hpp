#pragma once
// The companion tool's finer map pictures: for each of the game's 23 paper
// maps, a finer picture of the paper and of the marks drawn over it, as PNG
// files in a finished-maps folder. While the clear maps option is on, the
// play looks once a second at the files of the maps the paper map screen
// shows, reads changed ones on short threads "clear maps", and lays each
// finished picture on the card in place of the game's own, keeping at most
// four maps' pictures.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::clear_maps {

enum class Kind : std::uint8_t { Paper = 0, Marks = 1 };
// "Paper" or "Marks".
std::string_view debug(Kind kind);

// The map's key: its name lower-cased, runs of anything but ASCII letters
// and digits as one "-"; none for numbers other than 1 to 23.
std::optional<std::string> map_key(std::uint32_t map);
// "{folder}/{key}.{paper|marks}.png", none without a key.
std::optional<std::filesystem::path> file(const std::filesystem::path& folder, std::uint32_t map, Kind kind);

// A file's modification time (seconds, nanoseconds).
using Modified = std::pair<std::int64_t, std::int64_t>;

// A picture a side larger than this is refused unread.
inline constexpr std::uint32_t LARGEST_SIDE = 16384;

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // row by row from the top
};

// One read: the file's modification time (none when it cannot be looked at)
// and the picture, none when it is missing or cannot be read (said).
struct Read {
  std::optional<Modified> modified;
  std::optional<Picture> picture;
};
Read read_one(const std::filesystem::path& folder, std::uint32_t map, Kind kind);

struct Pair {
  std::uint32_t map = 0;
  Kind kind = Kind::Paper;
  bool operator==(const Pair&) const = default;
};

// What the play and the read threads share.
struct Reads {
  std::mutex mutex;
  std::vector<Pair> asked;                       // reads under way
  std::vector<std::pair<Pair, Read>> done;       // waiting for the play
};

struct OnCard {
  std::optional<Modified> modified;
  Pair pair;
  engine::draw2d::TexId id = 0;
};

// A picture the paper map screen shows, with the size of the game's own.
struct Wanted {
  Pair pair;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Wanted&) const = default;
};

struct ClearMaps {
  using Clock = std::chrono::steady_clock;
  std::filesystem::path folder;
  std::vector<OnCard> on_card;  // oldest first
  std::vector<Wanted> last_wanted;
  Clock::time_point next_look{};
  std::shared_ptr<Reads> reads = std::make_shared<Reads>();
  bool read_at_once = false;

  ClearMaps() = default;
  ClearMaps(std::filesystem::path folder, bool read_at_once)
      : folder(std::move(folder)), read_at_once(read_at_once) {}

  // Starts a thread "clear maps" that reads one picture into `reads`.
  static engine::Status start(std::filesystem::path folder, std::shared_ptr<Reads> reads, Pair pair);

  // One step: with the option on, looks at the wanted pictures' files (once
  // a second, or when the wanted ones change) and lays in what arrived; off,
  // takes every picture off the card.
  void step(bool on, const std::vector<Wanted>& wanted, engine::draw2d::Textures& textures, Clock::time_point now);

  // The (map, texture) lists the game draws: papers, then marks.
  std::vector<std::pair<std::uint32_t, engine::draw2d::TexId>> of(Kind kind) const;
};

}  // namespace quellmoor_vantorel::clear_maps
