#include "game/src/maps/places/map6_s04.hpp"

#include "game/src/world.hpp"

namespace game::maps::places::map6_s04 {

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

}  // namespace game::maps::places::map6_s04
