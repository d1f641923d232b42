#pragma once
// What every effect item shares: the defaults, the picture names (made once
// and shared, so that handing an item allocates nothing), Ids, colours and
// the texel corners of a cell turned by three bits.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/src/scene.hpp"

namespace game::effects::items {

using engine::scene::Item;
using engine::scene::List;
using engine::scene::Look;
using engine::scene::Name;
using engine::scene::Place;
using engine::scene::Vec3;

// "pictures3d/" + name, made once per name for the program's life.
Name picture(std::string_view name);
// A light name over a literal.
inline Name light(std::string_view name) { return Name::fixed(name); }

// An effect item's defaults: dithered, mode byte 2, no light, colour bias 0.
inline Item base() {
  Item item;
  item.dithered = 1;
  item.mode = 2;
  return item;
}

inline Place place(std::int32_t u, std::int32_t v) { return {static_cast<float>(u), static_cast<float>(v)}; }
inline std::array<Place, 4> places(std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1, std::int32_t u2,
                                   std::int32_t v2, std::int32_t u3, std::int32_t v3) {
  return {place(u0, v0), place(u1, v1), place(u2, v2), place(u3, v3)};
}
// A grey colour of a byte level (128 leaves the picture unchanged) and a bias.
inline std::array<float, 4> grey(std::int32_t level, float bias = 0) {
  const float g = static_cast<float>(level) / 128.0f;
  return {g, g, g, bias};
}
inline std::array<float, 4> rgb(std::uint32_t colour, float bias = 0) {
  return {static_cast<float>((colour >> 16) & 0xFF) / 128.0f, static_cast<float>((colour >> 8) & 0xFF) / 128.0f,
          static_cast<float>(colour & 0xFF) / 128.0f, bias};
}

// One band of an item's looks by distance as the game lists them: its
// picture, its texel corners when it carries them, the view depth (metres)
// from which it serves, and its size in the game's screen pixels.
struct Band {
  Name picture;
  std::optional<std::array<Place, 4>> places;
  float from = 0;
  float size = 0;
};

// The looks by distance of bands listed from the nearest: each serves up to
// the depth where the next one begins, the last one beyond.
void looks_of(std::span<const Band> bands, List<Look>& out);

// The four texel corners of the 32 × 32 cell at (u, v), turned and mirrored
// by the bits b2 b1 b0 in `turn`.
std::array<Place, 4> turned_cell(std::int32_t u, std::int32_t v, std::uint32_t turn);

}  // namespace game::effects::items
