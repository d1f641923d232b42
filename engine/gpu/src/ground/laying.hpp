#pragma once
// The run time's grounding: what rooms and still objects come back as, the
// state of each room asked for, and the texel arithmetic of laying them in.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/gpu/src/ground/worker.hpp"

namespace gpu::ground {

// A place record's index that means none.
inline constexpr std::uint32_t NO_PLACES = 0xFFFFFFFFu;
// Frames a waiting room may go unasked before it is forgotten.
inline constexpr std::uint64_t WAITING_FRAMES = 121;
// Changed record ranges this close together go up as one write.
inline constexpr std::uint64_t RUN_GAP = 4096;

// Where a room asked for stands.
struct RoomAt {
  struct Asked {
    std::uint64_t last = 0;  // the frame it was last asked in
  };
  struct In {
    std::uint32_t first = 0, count = 0, layer = 0;
  };
  struct Missing {};
  std::variant<Asked, In, Missing> is;
};

// A room reader's answer: its ground with atlas texels (4 bytes each), or none.
struct RoomCame {
  std::uint64_t key = 0;
  std::string name;
  std::optional<RoomGround> ground;
};

// An answer held until its ask key's turn.
using Came = std::variant<RoomCame, still::Done>;

// What one drawn frame draws with: the first place record of each room and
// each model of the frame, in its order (NO_PLACES: drawn without grounding).
struct FramePlaces {
  std::vector<std::uint32_t> rooms;
  std::vector<std::uint32_t> models;
};

// The stored two-byte texels (contact, sky) as atlas texels (contact, sky, 0, 255).
RoomGround atlas_texels(RoomGround stored);
// What a room reader sends: the file read and turned into atlas texels; none without a path or a good file.
std::optional<RoomGround> room_in(const std::optional<std::filesystem::path>& path);
// Texels darkened by every take (value x the product of 1 - take, where a
// take has that texel), as atlas texels: each part held to 0 .. 1, x 255, to
// the nearest whole with halves up.
std::vector<std::uint8_t> composed(const std::vector<still::Pair>& texels,
                                   const std::vector<const std::vector<still::Pair>*>& takes);
// The byte ranges [start, end) merged into runs (a range starting within
// RUN_GAP of the run's end joins it), each cut at `length`.
std::vector<std::array<std::uint64_t, 2>> merged_runs(std::vector<std::array<std::uint64_t, 2>> ranges,
                                                      std::uint64_t length);

}  // namespace gpu::ground
