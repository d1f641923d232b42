// Not built yet: the hand-held weapon model follows the inventory when it lands.
#include "game/src/items/held.hpp"

namespace game::items::held {
void hold_last_weapon(HeldWeapon&) {}
}  // namespace game::items::held
