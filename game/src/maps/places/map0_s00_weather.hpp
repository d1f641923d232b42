#pragma once
// What the alley reads and writes of the weather: the one place that knows
// where the weather pool keeps its look, pause and flake colours.

#include <array>
#include <cstdint>

namespace game::world { struct World; }

namespace game::maps::places::map0_s00::weather {

// The weather pool's colour mode (0 to 11).
std::uint8_t look(const world::World& world);
// Bit 0: the frame's time step is 0.
std::uint8_t paused(const world::World& world);
// The flakes' colour bytes the flies are tinted from.
std::array<std::uint8_t, 3> flake_colours(const world::World& world);
// The extra bits of the weather look joined into the weather words.
void add_extra_bits(world::World& world);
// The change to heavy rain when the alley's rain starts.
void start_heavy_rain(world::World& world);

}  // namespace game::maps::places::map0_s00::weather
