// The place table's look-up by the current map's name. Not built yet: the
// places themselves; the table is empty until they land.
#include "game/src/maps/places.hpp"

#include "game/src/world.hpp"

namespace game::maps::places {

const PlaceEntry& current(const world::World& world) {
  static const PlaceEntry empty{};
  for (const PlaceEntry& place : world.places) {
    if (place.name != world.map.name) continue;
    if (place.start_map_state != nullptr && !world.place) return empty;
    return place;
  }
  return empty;
}

std::optional<std::uint8_t> routine_of(const PlaceEntry& place, std::int32_t kind) {
  for (const CharacterEntry& c : place.characters) {
    if (static_cast<std::int64_t>(c.kind) == kind) return c.routine;
  }
  return std::nullopt;
}

std::span<const PlaceEntry> table() { return {}; }

}  // namespace game::maps::places

namespace game::maps {

void start_state(world::World& world) {
  for (const places::PlaceEntry& place : world.places) {
    if (place.name != world.map.name) continue;
    if (place.start_map_state != nullptr) {
      world.place.emplace();
      place.start_map_state(world);
    }
    return;
  }
}

}  // namespace game::maps
