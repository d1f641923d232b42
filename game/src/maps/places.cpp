// Not built yet: the place table (place machinery); these do nothing until it lands.
#include "game/src/maps/places.hpp"

namespace game::maps::places {

// No place is built yet: every map runs with the empty entry.
const PlaceEntry& current(const world::World&) {
  static const PlaceEntry empty{};
  return empty;
}

std::span<const PlaceEntry> table() { return {}; }

}  // namespace game::maps::places
