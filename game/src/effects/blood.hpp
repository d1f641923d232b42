#pragma once
// Blood: the picture for a blood type and the player's colour option,
// stains and drops spilled at a hit, pools under a body or at a point,
// clearing, and the one-item hand-over every blood item goes through.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/src/scene.hpp"
#include "game/src/effects.hpp"

namespace game::effects::blood {

// The blood picture number (0, 4, 5, 6, 7 or 9) for blood type `type` and colour option `colour`.
std::int32_t palette_for(std::int32_t type, std::uint8_t colour);
// Stains and drops at a hit; `source` 1 names character slot `slot`, any other value the player.
void spill_on(world::World& world, std::uint64_t source, std::uint64_t slot, std::int32_t x, std::int32_t y,
              std::int32_t z, std::int32_t hit_kind, std::int32_t type);
// Pools of the table's group `group` about the body of character slot `slot`.
void pools_under(world::World& world, std::size_t slot, std::int32_t group, std::int32_t type);
// One pool at a point; answers its picture number.
std::int32_t pool_at(world::World& world, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t size,
                     std::int32_t type, std::int32_t growth);
// Frees the blood and the room's own effects; map-wide pools stay.
void clear(world::World& world);

// Appends one blood item when its picture has arrived.
void pass_ordered(const world::World& world, engine::scene::Frame& frame, std::uint64_t id,
                  std::optional<std::string_view> picture, engine::scene::Blend blend, std::uint8_t mode, float bias,
                  std::optional<float> nearer, const engine::scene::Shape& shape, std::uint32_t colour);
// The blood items of slot k (stain, drop or pool) for a set draw value.
void hand_over_slot(const world::World& world, engine::scene::Frame& frame, std::size_t k);

}  // namespace game::effects::blood
