#pragma once
// The items on show: the mesh names of item models by disc file, and the
// item view in which the frame draws an item held up in a scene before a
// camera of its own.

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

// The item view's own camera, as the game's item scenes see: EYE_BACK
// units behind the view's origin, with the world's projection and screen,
// lit by the world's light; a place in the view is in the item scenes'
// units (frame::units::item_view_place).
inline constexpr std::int32_t EYE_BACK = 20000;

// The way a thing's light travels to `place` (world units, in the view)
// from the view's eye, made unit length (0 at the eye).
engine::scene::Vec3 from_the_eye(const std::array<std::int32_t, 3>& place);

// The item pictures drawn as the loaded one, into the view's swaps.
void swap_pictures(const world::World& world, engine::scene::ItemView& view);

// Fills `out`, a thing of the item view, for `item` at `position` (world
// units, in the view) turned by `angles` (12-bit, YXZ) and sized by `scale`
// (4096 = 1), lit at `light` (4096 = 1), with the caller's key and flag
// (bit 0: the whole thing see-through); answers the mesh.
engine::scene::MeshName shown_item(engine::scene::Thing& out, const world::World& world, std::uint64_t key,
                                   std::uint8_t item, const std::array<std::int32_t, 3>& position,
                                   const std::array<std::int16_t, 3>& angles, std::int32_t scale, std::int32_t light,
                                   std::uint8_t flag);

// Opens the frame's item view afresh (an item view already in it dropped)
// with the item view's camera, drawn at `order` among the canvas's draws;
// answers it for its things.
engine::scene::ItemView& open_view(const world::World& world, engine::scene::Frame& frame, std::uint16_t order);

// The item the take-item scene holds up in this step, in the item view, with
// the item pictures drawn as the loaded one.
void hand_over(world::World& world, engine::scene::Frame& frame);

}  // namespace game::items::view
