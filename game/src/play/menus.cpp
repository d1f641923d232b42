// Not built yet: the in-game menus; these do nothing until it lands.
#include "game/src/play/menus.hpp"

namespace game::play::menus {
void quiet_for_menu(world::World&) {}
}  // namespace game::play::menus
