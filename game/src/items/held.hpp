#pragma once
// The held weapon record: which weapon the player holds, its shots, its
// slot and the disc file of the model drawn in his hand.

#include <cstdint>
#include <optional>

namespace game::items::held {

struct HeldWeapon {
  std::int32_t held = -1;  // item number of the weapon whose hand model was last looked up
  std::int32_t held_file = -1;  // disc file of the hand model, -1 none
  std::uint8_t hidden = 0;  // hides the hand model
  std::int8_t weapon = -1;  // weapon code, -1 none
  std::uint8_t count = 0;  // shots in the held gun
  std::uint8_t loaded = 0;  // shots of its ammunition item
  std::int8_t slot = -1;  // its slot in the items, -1 not found
  friend bool operator==(const HeldWeapon&, const HeldWeapon&) = default;
};

// The disc file of the hand model of weapon code `code`, when it has one.
std::optional<std::int32_t> hand_model_file(std::int32_t code);

// Makes the hand model follow the held weapon: the weapon's item number
// and, when the weapon has a hand model, its file.
void hold_last_weapon(HeldWeapon& held);

}  // namespace game::items::held
