#pragma once
// The rooms' grounding bake: every room's contact and sky traced once on a
// card of its own into one cache file per room.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/grounding.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/ground.hpp"

namespace quellmoor_vantorel::grounding {

// A room: a chunk whose name ends in four upper-case hex digits.
struct Room {
  std::string chunk;
  std::string prefix;
  std::int8_t x = 0, z = 0;
  friend bool operator==(const Room&, const Room&) = default;
};

// The rooms of the chunk names, in byte order, each once.
std::vector<Room> room_entries(std::vector<std::string> names);
// Whether a chunk's last '/' part is one the bus's roof fades in.
bool fading(std::string_view chunk);
// Whether two rooms are neighbours: same prefix, other name, cells at most 1 apart.
bool neighbours(const Room& a, const Room& b);
// Whether two world boxes come within 4 units of each other on every axis.
bool near(const std::array<gpu::ground::Point, 2>& a, const std::array<gpu::ground::Point, 2>& b);
// A room's placement: no turn, moved by its cell times 40.
gpu::ground::Transform room_transform(const Room& room);

// How long the bakes wait for their records' loads between two looks, and
// at most: as the card is waited for, only a loader that has stopped
// reaches the bound.
inline constexpr auto WAIT_STEP = std::chrono::milliseconds(250);
inline constexpr auto WAIT_MOST = gpu::device::HANG_LIMIT;

// A bake that cannot go on, at `what`, for a reason not the thing's own (the
// card stopped or failed, the records never came): the bake ends unstamped,
// and the next bake makes it again.
engine::Error given_up(std::string_view what, std::string_view why);
// The reason when the records' loads passed WAIT_MOST.
std::string records_late();

// Removes its folder, whatever is in it, when it goes; errors ignored.
struct Making {
  std::filesystem::path folder;
  explicit Making(std::filesystem::path f) : folder(std::move(f)) {}
  Making(const Making&) = delete;
  Making& operator=(const Making&) = delete;
  ~Making();
};

// Bakes the rooms (with `only_roof`, only those the bus's roof fades in) and
// puts the cache files and stamps in place, on the card `make` opens.
engine::Status rooms(const std::filesystem::path& data, bool only_roof, const Told& progress,
                     const MakeBaker& make = {});
// The bake's card: the one `make` opens, else the real one.
engine::Result<gpu::ground::Baker> baker_for(const std::filesystem::path& data, const MakeBaker& make);

// A record name's last part, after its final '/'.
std::string_view last_part(std::string_view name);

}  // namespace quellmoor_vantorel::grounding
