#pragma once
// The items on show: the mesh names of item models by disc file, and the
// shown-item records with which the frame draws an item lying in the world or
// held up in a scene.

#include <array>
#include <cstdint>
#include <span>

#include "engine/core/src/scene.hpp"

namespace game::world { struct World; }
namespace game::data { struct FileEntry; }

namespace game::items::view {

// "meshes/{folder}-{name up to its first dot}.0" of disc file n's row;
// "meshes/file-{n}.0" beyond the table.
engine::scene::MeshName model_of_file(std::span<const data::FileEntry> files, std::uint32_t file);

// Fills `out` for `item` at `position` (world units) turned by `angles`
// (12-bit, YXZ) and sized by `scale` (4096 = 1), lit at `light` (4096 = 1),
// with the caller's key and flag; answers the mesh.
engine::scene::MeshName shown_item(engine::scene::Shown& out, const world::World& world, std::uint64_t key,
                                   std::uint8_t item, const std::array<std::int32_t, 3>& position,
                                   const std::array<std::int16_t, 3>& angles, std::int32_t scale, std::int32_t light,
                                   std::uint8_t flag);

// The frame's items on show: the item held up by the take-item scene, and
// the item pictures drawn as the loaded one.
void hand_over(world::World& world, engine::scene::Frame& frame);

}  // namespace game::items::view
