#pragma once
// The flashlight worn in a case shows its case wherever the game shows the
// flashlight apart from the player: in the inventory's item view and on
// flashlights lying in the world. Both meshes are made here, once per
// design generation, from the game's own flashlight model.

#include <string_view>

#include "engine/core/src/scene.hpp"

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game::data { struct GameData; }

namespace game::chars::on_corve {

// The disc file of the game's flashlight item-view model.
inline constexpr std::uint32_t FLASHLIGHT_MODEL_FILE = 1590;

// Builds the item view when it can be decided, then the lying flashlights'
// replacements; runs at every draw of the player.
void keep_item_view(world::World& world, engine::loads::Loads& loads);

// True while the worn list is decided and holds the flashlight worn in a
// pocket, inside, held by a case.
bool flashlight_in_case(const world::World& world);

// The mesh to draw for a lying flashlight object of that mesh: its made
// replacement once decided with one; otherwise its own (an object not yet
// listed is listed so a replacement gets made).
engine::scene::MeshName lying_mesh(world::World& world, engine::scene::MeshName mesh);

}  // namespace game::chars::on_corve
