#pragma once
// The larval Dimmet's named table; its update routine is declared with the
// routine table until it lands. It asks the map through the Mirlet's questions.

#include <cstddef>
#include <optional>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::chars::larval_dimmet {

// The routine: one step of the larval Dimmet in slot `slot`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);

// The index of the running map's "larval_dimmet" animation table; nothing,
// with the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);

}  // namespace game::chars::larval_dimmet
