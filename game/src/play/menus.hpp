#pragma once
// Quieting the game before a menu screen opens: the weapon loops and a few
// place sounds.

namespace game::world { struct World; }

namespace game::play::menus {
// Stops weapon loop 0, brings the held weapon's loops down to their resting
// levels and keys off the place sounds that would ring on under the menu.
void quiet_for_menu(world::World& world);
}  // namespace game::play::menus
