#pragma once
// The hum of the lights seen in the sky, shared by the scenes that show
// them: it swells while the lights are up and dies away once they go, and
// its loudness follows its level.

#include <cstdint>

namespace game::world { struct World; }

namespace game::maps::hum {

inline constexpr std::int32_t FULL = 4080;  // the level at full loudness

// The level after a step of `dt` in scene step `step`: from step 1 to step 9
// it rises by a quarter of the step's time up to FULL, from step 10 on it
// falls by half of it down to 0; before step 1 it is left as it is.
std::uint16_t level_after(std::uint16_t level, std::int32_t step, std::int32_t dt);

// The sound's attenuation at `level`: 255 silent, 0 at full loudness.
std::int32_t attenuation(std::uint16_t level);

// One scene step of the hum played as sound `sound`: the level moved by the
// step and the step's time, the playing sound's loudness set from it with
// balance 0 and the pitch offset given. Nothing before step 1.
void follow(world::World& world, std::uint32_t sound, std::uint16_t& level, std::int32_t step, std::int8_t pitch);

}  // namespace game::maps::hum
