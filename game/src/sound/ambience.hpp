#pragma once
// The place's ambience: the looped background sounds chosen by the place's
// music routine, changed on entering a place.

#include <cstdint>

namespace game::world { struct World; }

namespace game::sound::ambience {

// One stage of changing to the chosen ambience, on the place step counter
// (reset after the song's start): -1 while it must wait, 1 after a stage,
// 0 when done.
std::int32_t start(world::World& world);

}  // namespace game::sound::ambience
