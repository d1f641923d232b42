// Gunfire starts: the muzzle flame and smoke puffs at the shooter's hand.
#include <optional>

#include "game/src/chars/models.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"

namespace game::effects::gunfire {

namespace {

// One row per weapon that makes effects. The offset is the muzzle's place in the hand bone's own
// axes. puffs must not exceed 5, the size of the slot list in shot.
struct Weapon {
  std::int32_t code;
  std::array<std::int32_t, 3> offset;
  bool flame;
  std::uint8_t flame_weapon, puffs, smoke_weapon;
};

constexpr std::array<Weapon, 7> WEAPONS{{{2, {2, 24, 67}, false, 0, 3, 20},
                                         {5, {2, 20, 57}, false, 0, 3, 20},
                                         {32, {2, -15, 71}, true, 15, 3, 20},
                                         {33, {-2, -35, 221}, true, 17, 3, 22},
                                         {34, {3, -18, 109}, true, 16, 5, 21},
                                         {63, {2, -13, 67}, true, 19, 3, 20},
                                         {70, {3, -24, 91}, true, 18, 3, 20}}};

constexpr std::size_t HAND_BONE = 10;

}  // namespace

// Shooter 1 is looked up by hand_key and may have no model, which gives an empty result. For
// another shooter value the key is ignored and corve's bones are used.
std::optional<Hand> hand(world::World& world, std::int32_t shooter, std::int32_t hand_key) {
  anim::bones::Bones* bones = nullptr;
  if (shooter == 1) {
    auto* model = chars::models::model_of(world.chars.models, hand_key);
    if (!model || !model->model) return std::nullopt;
    bones = &model->bones;
  } else {
    bones = &world.corve.bones;
  }
  // The list must reach index 10 before that bone is refreshed and read.
  bones->grow(HAND_BONE + 1);
  bones->refresh(HAND_BONE);
  const auto& b = bones->list[HAND_BONE];
  return Hand{b.world_rotation, b.world_translation};
}

void shot(world::World& world, std::int32_t weapon, std::int32_t tilt, std::int32_t second_tilt, std::int32_t shooter,
          std::int32_t hand_key) {
  // The shot is recorded before the lookup, so a weapon without a row, or a hand that is not
  // found, still leaves its entry.
  world.effects.shots.push_back(Shot{weapon, tilt, second_tilt, shooter, hand_key});
  const Weapon* w = nullptr;
  for (const auto& row : WEAPONS) {
    if (row.code == weapon) w = &row;
  }
  if (!w) return;
  const auto at = hand(world, shooter, hand_key);
  if (!at) return;
  std::array<std::int32_t, 3> muzzle{};
  for (std::size_t r = 0; r < 3; ++r) {
    const auto& m = at->matrix[r];
    // Rotates the offset into the world. The matrix counts 4096 as one, so an unturned hand simply
    // adds the offset to its position.
    muzzle[r] = at->position[r] + ((m[0] * w->offset[0] + m[1] * w->offset[1] + m[2] * w->offset[2]) >> 12);
  }
  auto& fx = world.effects;
  // The slots are claimed first and filled in afterwards, so indexes are kept and not references
  // into the slot list.
  std::optional<std::size_t> flame;
  if (w->flame) {
    flame = take_effect_slot(world);
    fx.slots[*flame] = GunfireFlame{.shooter = shooter, .hand = hand_key, .weapon = w->flame_weapon};
  }
  std::array<std::size_t, 5> puffs{};
  for (std::size_t k = 0; k < w->puffs; ++k) {
    puffs[k] = take_effect_slot(world);
    fx.slots[puffs[k]] = GunSmoke{.weapon = w->smoke_weapon};
  }
  auto& random = world.random;
  if (flame) {
    auto& f = std::get<GunfireFlame>(fx.slots[*flame]);
    // The order of draws is fixed: two for the flame, then four per puff, so weapon 34 takes 2 + 5
    // * 4 = 22 here.
    f.mirror = static_cast<std::uint8_t>(random.next15() & 1);
    f.base_angle = static_cast<std::int16_t>(random.next15() & 1023);
    f.tilt = static_cast<std::uint16_t>(tilt);
    f.second_tilt = static_cast<std::int16_t>(second_tilt);
  }
  for (std::size_t k = 0; k < w->puffs; ++k) {
    auto& s = std::get<GunSmoke>(fx.slots[puffs[k]]);
    // Puffs are placed in sixteenths of the muzzle's unit with a spread of -128 to 127. A muzzle
    // at 100 gives 1472 to 1727.
    s.x = muzzle[0] * 16 - 128 + static_cast<std::int32_t>(random.next15() & 255);
    s.y = muzzle[1] * 16 - 128 + static_cast<std::int32_t>(random.next15() & 255);
    s.z = muzzle[2] * 16 - 128 + static_cast<std::int32_t>(random.next15() & 255);
    s.heading = static_cast<std::uint16_t>(random.next15() & 4095);
  }
}

}  // namespace game::effects::gunfire
