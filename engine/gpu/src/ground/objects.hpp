#pragma once
// What the still objects' bake shares with the rooms' bake.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu::ground::objects {

// The most texels across a chart of an object's own face, and of a room face
// charted again under an object.
inline constexpr std::uint32_t OBJECT_CHART_MOST = 254;
inline constexpr std::uint32_t ROOM_CHART_MOST = 1022;
// A face's fourth corner slot when it has three.
inline constexpr std::uint32_t NO_CORNER = 0xFFFFFFFFu;

// One chart of the object's own faces: w × h texels inside a one-texel
// gutter, (w + 2)(h + 2) texel pairs row by row, each contact | sky << 8.
struct Chart {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::vector<std::uint16_t> texels;
  friend bool operator==(const Chart&, const Chart&) = default;
};

// How much of a room face's contact (low byte) and sky (high byte) the
// object takes away per texel, 0 nothing to 255 all, charted as a Chart.
struct RoomTake {
  std::string room;  // the room mesh's name
  std::uint32_t face = 0;
  bool quad = false;
  std::array<std::uint32_t, 4> corners{0, 0, 0, NO_CORNER};
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::vector<std::uint16_t> takes;
  friend bool operator==(const RoomTake&, const RoomTake&) = default;
};

// What one placement's bake gives: its charts in face order and its takes.
struct PlacementGround {
  std::vector<Chart> charts;
  std::vector<RoomTake> takes;
  friend bool operator==(const PlacementGround&, const PlacementGround&) = default;
};

// Gives closed-in texels the mean of their seen neighbours (of eight), pass
// after pass until none is left that a known texel touches. Rows are
// `width` texels; nothing happens unless some texel is closed in and some open.
void seen_spread(std::vector<std::array<std::uint8_t, 2>>& texels, const std::vector<bool>& closed,
                 std::uint32_t width);

}  // namespace gpu::ground::objects
