#pragma once
// Not built yet: the in-game menus. The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::play::menus {
// Quiets the sound for a menu.
void quiet_for_menu(world::World& world);
}  // namespace game::play::menus
