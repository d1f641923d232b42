/*
 * Looks up the hand-model file of a weapon code in a table and renews the held weapon's record
 * only when the weapon has changed.
 */
#include "game/src/items/held.hpp"

#include <array>

namespace game::items::held {

namespace {

// Hand-model files by weapon code; 0 where the weapon has none.
constexpr std::array<std::int32_t, 42> HAND_MODELS = [] {
  std::array<std::int32_t, 42> t{};
  t[0] = 1498, t[1] = 1501, t[2] = 1477, t[4] = 1483, t[5] = 1475, t[6] = 1496, t[7] = 1468;
  t[32] = 1484, t[33] = 1503, t[34] = 1504, t[35] = 1486, t[36] = 1499, t[37] = 1479, t[38] = 1466;
  t[39] = 1473, t[40] = 1469, t[41] = 1471;
  return t;
}();

}  // namespace

std::optional<std::int32_t> hand_model_file(std::int32_t code) {
  if (code < 0 || code >= static_cast<std::int32_t>(HAND_MODELS.size())) return std::nullopt;
  const std::int32_t file = HAND_MODELS[static_cast<std::size_t>(code)];
  if (file == 0) return std::nullopt;
  return file;
}

void hold_last_weapon(HeldWeapon& held) {
  // Code 33 becomes item 161, while -1 stays -1 instead of turning into 127.
  const std::int32_t code = held.weapon == -1 ? -1 : held.weapon + 128;
  if (code == held.held) return;
  held.held = code;
  // A weapon without a hand model leaves held_file as it was.
  if (auto file = hand_model_file(held.weapon)) held.held_file = *file;
}

}  // namespace game::items::held
