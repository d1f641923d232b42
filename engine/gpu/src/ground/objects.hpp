#pragma once
// What the still objects' bake shares with the rooms' bake.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/gpu/src/ground/shapes.hpp"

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

// A room around a placement: how it is placed, its mesh and its mesh's name.
struct Room {
  Transform transform{};
  std::uint32_t mesh = 0;
  std::string name;
};
// The finest texel asked for a room face, by (room mesh name, face index).
using Finest = std::map<std::pair<std::string, std::uint32_t>, float>;

// An object's texel: the largest side of its own box / 24, held to 5 mm .. 2 cm.
float object_texel(const std::array<Point, 2>& bounds);
// The room faces (by index, in order) whose world box comes within 1.5 m of
// the object's box and that some point of the object stands in front of.
std::vector<std::uint32_t> faces_before(const std::vector<Face>& faces, const Transform& transform,
                                        const std::array<Point, 2>& box, const std::vector<Point>& points);
// The texel a room face needs under the object: a quarter of the height of
// the lowest object triangle lying nearly flat over it, if finer than `texel`.
float face_texel(float texel, const Face& face, const Transform& transform, const std::vector<Triangle>& triangles);

// Gives closed-in texels the mean of their seen neighbours (of eight), pass
// after pass until none is left that a known texel touches. Rows are
// `width` texels; nothing happens unless some texel is closed in and some open.
void seen_spread(std::vector<std::array<std::uint8_t, 2>>& texels, const std::vector<bool>& closed,
                 std::uint32_t width);

}  // namespace gpu::ground::objects
