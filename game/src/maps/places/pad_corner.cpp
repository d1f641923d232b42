/*
 * Shows two or three meshes at fixed spots, picked afresh from story flags 207 and 199 on each
 * call, so a changed flag shows at the next call.
 */
#include "game/src/maps/places/pad_corner.hpp"

#include "game/src/maps/objects.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::pad_corner {

void show_pad_corner(world::World& world, const PadCorner& o) {
  using maps::objects::show;
  show(world, o.pad, {106496, -4177, 592076}, {0, 1863, 0});
  show(world, world.save.story_flag(207) ? o.map_taken : o.map, {100761, -6389, 586383}, {0, 2048, 0});
  if (!world.save.story_flag(199)) show(world, o.aid_kit, {113049, -1843, 588185}, {0, -1024, 0});
}

}  // namespace game::maps::places::pad_corner
