#pragma once
// Which room of the map the player stands in: the map record's room grid,
// or the position rules of the few maps whose rooms do not follow it.

#include <cstdint>
#include <functional>
#include <string_view>

#include "game/src/records/maps.hpp"

namespace game::world { struct World; }

namespace game::map::rooms {

// The last floor probe's point and answer; ground -1 = nothing held.
struct Probe {
  std::int32_t x = 0, z = 0;
  std::int32_t height = 0;
  std::int32_t ground = -1;
  friend bool operator==(const Probe&, const Probe&) = default;
};

// The floor height under (x, z), asked only by the rules that need it.
using FloorAt = std::function<std::int32_t(std::int32_t x, std::int32_t z)>;

// The room at (x, z) of the map named `name` with its record (none: no
// record), as the signed byte the save keeps.
std::int8_t room_at(std::string_view name, const records::maps::Map* record, std::int32_t x, std::int32_t z,
                    const FloorAt& floor_at);

// The floor height at (x, z) for map number `map`, through the world's probe
// cache: asked again only when the point changes.
std::int32_t floor_probe(world::World& world, std::int32_t map, std::int32_t x, std::int32_t z);

// Writes the room the player stands in into the save.
void update_room(world::World& world);

}  // namespace game::map::rooms
