/*
 * Fires shots into a world with eight free effect slots and reads back the flames and smoke they
 * leave. Shots fixes the slots, the hand bone and the random state, so a test can work out where a
 * puff must start. A used world keeps its filled slots and advanced generator, so each shot gets a
 * new Shots.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/src/effects.hpp"
#include "game/tests/effects/effects_fixture.hpp"

namespace game_effects_gunfire_test {
namespace {

namespace fx = game::effects;
using game::testing::EffectsWorld;

struct Shots : EffectsWorld {
  Shots() {
    world.effects.slots.assign(8, fx::Free{});
    world.effects.slot_cursor = 0;
    // The player's hand bone 10 at (100, -200, 300), turned a quarter about y.
    auto& bones = world.corve.bones;
    bones.grow(11);
    bones.list[10].rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    bones.list[10].translation = {100, -200, 300};
    world.random.state = 12345;
  }
  std::size_t count(fx::EffectVariant v) const {
    return static_cast<std::size_t>(std::count_if(world.effects.slots.begin(), world.effects.slots.end(),
                                                  [&](const auto& s) { return fx::variant_of(s) == v; }));
  }
};

TEST(gunfire, weapon_codes_make_their_flame_and_smoke) {
  struct Case {
    std::int32_t weapon;
    std::size_t flames, puffs;
    std::uint8_t flame_weapon, smoke_weapon;
  };
  // A weapon column of 0 goes with a count of 0 and is not compared: weapon 2 makes no flame, so
  // no slot reads its 0.
  const Case cases[] = {{2, 0, 3, 0, 20}, {5, 0, 3, 0, 20}, {32, 1, 3, 15, 20}, {33, 1, 3, 17, 22},
                        {34, 1, 5, 16, 21}, {63, 1, 3, 19, 20}, {70, 1, 3, 18, 20}, {3, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    Shots s;
    fx::gunfire::shot(s.world, c.weapon, -1024, 1024, 0, 0);
    EXPECT_EQ(s.count(fx::EffectVariant::GunfireFlame), c.flames) << c.weapon;
    EXPECT_EQ(s.count(fx::EffectVariant::GunSmoke), c.puffs) << c.weapon;
    for (const auto& slot : s.world.effects.slots) {
      if (const auto* f = std::get_if<fx::GunfireFlame>(&slot)) {
        EXPECT_EQ(f->weapon, c.flame_weapon);
        // The tilt is kept as unsigned 16 bits, so -1024 reads back as 64512.
        EXPECT_EQ(f->tilt, static_cast<std::uint16_t>(-1024));
        EXPECT_EQ(f->second_tilt, 1024);
        EXPECT_EQ(f->age, 0u);
      }
      if (const auto* p = std::get_if<fx::GunSmoke>(&slot)) { EXPECT_EQ(p->weapon, c.smoke_weapon); }
    }
  }
}

TEST(gunfire, puffs_start_round_the_muzzle_from_the_shared_generator) {
  Shots s;
  fx::gunfire::shot(s.world, 2, 0, 0, 0, 0);
  // Hand at (100, -200, 300); the turned offset (2, 24, 67) is (67, 24, -2).
  const std::array<std::int32_t, 3> muzzle{167, -176, 298};
  game::maths::Random r{12345};
  std::size_t seen = 0;
  for (const auto& slot : s.world.effects.slots) {
    const auto* p = std::get_if<fx::GunSmoke>(&slot);
    if (!p) continue;
    // The draws must run x, y, z, heading, puff by puff in slot order, or this copy falls out of
    // step with the world's generator. In x a puff starts between 2544 and 2799, round 167 × 16 =
    // 2672.
    const std::int32_t x = static_cast<std::int32_t>(r.next15() & 255), y = static_cast<std::int32_t>(r.next15() & 255),
                       z = static_cast<std::int32_t>(r.next15() & 255);
    EXPECT_EQ(p->x, muzzle[0] * 16 - 128 + x);
    EXPECT_EQ(p->y, muzzle[1] * 16 - 128 + y);
    EXPECT_EQ(p->z, muzzle[2] * 16 - 128 + z);
    EXPECT_EQ(p->heading, r.next15() & 4095);
    ++seen;
  }
  // Without this count the loop would also pass with no puffs at all.
  EXPECT_EQ(seen, 3u);
}

TEST(gunfire, a_shooting_kind_without_a_loaded_model_fires_nothing) {
  Shots s;
  // With 0, 0 as its last arguments weapon 34 fills six slots; with 1, 27 all eight stay free.
  fx::gunfire::shot(s.world, 34, 0, 0, 1, 27);
  EXPECT_EQ(s.count(fx::EffectVariant::Free), 8u);
  EXPECT_FALSE(fx::gunfire::hand(s.world, 1, 27).has_value());
  const auto h = fx::gunfire::hand(s.world, 0, 0);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->position, (std::array<std::int32_t, 3>{100, -200, 300}));
}

}  // namespace
}  // namespace game_effects_gunfire_test
