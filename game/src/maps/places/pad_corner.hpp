#pragma once
// What the hospital's places share: the corner of the pad, the hospital map
// and the aid kit that two of them show alike.

#include <cstdint>

namespace game::world { struct World; }

namespace game::maps::places::pad_corner {

// The map objects of the corner, by the numbers the place registered.
struct PadCorner {
  std::uint64_t pad = 0, map = 0, map_taken = 0, aid_kit = 0;
};

// The pad, the hospital map (its taken mesh once flag 207 is set) and the
// aid kit until flag 199 is set.
void show_pad_corner(world::World& world, const PadCorner& objects);

}  // namespace game::maps::places::pad_corner
