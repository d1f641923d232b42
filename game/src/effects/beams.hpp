#pragma once
// The arclance beam's items.

#include <array>
#include <cstdint>

#include "engine/core/src/scene.hpp"

namespace game::effects::beams {

// One beam item: ordered at depth / 256, Id 0x51 with `index`, lit as
// "arclance" when `light`.
engine::scene::Item item(std::uint64_t index, const engine::scene::Shape& shape,
                         const engine::scene::PictureName& picture, std::array<std::uint8_t, 3> colour,
                         engine::scene::Blend blend, std::int32_t depth, bool light);

}  // namespace game::effects::beams
