#pragma once
// What puts effects into the slot list for creatures, place scripts and
// the stepping itself: fire, steam and running water, glass, acid, slime.

#include <array>
#include <cstdint>

#include "engine/core/src/scene.hpp"
#include "game/src/effects.hpp"

namespace game::world { struct World; }

namespace game::effects::fire {
void start(world::World& world);
void respawn(world::World& world, std::size_t slot, bool short_life);
// The fire controller, run before the slot walk while the fire runs.
void control(world::World& world, const StepContext& c);
}  // namespace game::effects::fire

namespace game::effects::steam {
void start(world::World& world);
void respawn(world::World& world, SteamPuff& puff);
void control(world::World& world, const StepContext& c);
}  // namespace game::effects::steam

namespace game::effects::water {
void start(world::World& world);
void start_splashes(world::World& world, std::int32_t place);
void place_splash(world::World& world, WaterSplash& splash, std::int32_t place, bool again);
void stop(world::World& world);
void control(world::World& world, const StepContext& c);
}  // namespace game::effects::water

namespace game::effects::glass {
std::int32_t shatter(world::World& world, const std::array<std::int32_t, 3>& pane,
                     const std::array<std::int32_t, 3>& source, std::uint16_t strength, std::int16_t piece_size,
                     std::uint16_t half_width, std::uint16_t half_height, std::uint16_t spacing);
std::int32_t spin_speed(world::World& world, std::int32_t a, std::int32_t b);
}  // namespace game::effects::glass

namespace game::effects::acid {
void spit(world::World& world, const std::array<std::int32_t, 3>& from, const std::array<std::int32_t, 3>& to);
void splash(world::World& world, const std::array<std::int32_t, 3>& at, bool on_player);
// A trail sprite's brightness.
std::int32_t blob_shade(const world::World& world, std::int32_t count, std::uint16_t life, std::uint16_t size,
                        std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t z);
// The two sprites of one acid blob.
void blob_items(engine::scene::Frame& frame, std::uint64_t item, std::int32_t x, std::int32_t y, std::int32_t z,
                std::int32_t size, std::uint32_t quadrant, std::int32_t add_level, std::int32_t subtract_level,
                float bias);
}  // namespace game::effects::acid

namespace game::effects::slime {
void strand(world::World& world, std::uint8_t look, std::uint8_t brightness, const std::array<std::int32_t, 3>& near,
            const std::array<std::int32_t, 3>& far);
}  // namespace game::effects::slime
