#pragma once
// The places' snow and rain.

#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps {

// The weather pool for the running map: mode -1 on map entry, 0 on room
// entry or a script's weather change (setup and pre-fill), 1 every in-game
// frame; then the place's own particles.
void run_particles(world::World& world, StepIo& io, std::int32_t mode);

// The running map's snow map number: its place's, or the one its name
// gives when the place has none (-1 for no weather).
std::int32_t snow_map_number(const world::World& world);

// A scene's heavy rain: the weather words turned to rain (the rain's switch
// on, the snow's off, the wet time full on a rain map), then the pool set
// up again.
void start_rain(world::World& world, StepIo& io);
// A scene's dry weather: the words turned to the light drizzle mode with the
// wet time dried on a rain map and the snow's switch on, then the pool set
// up again.
void dry_weather(world::World& world, StepIo& io);

}  // namespace game::maps
