/*
 * Checks the player's animation state, weapon changes and scripted freezes by setting fields
 * directly, calling the function under test and reading back what it left. Where a world is
 * needed, each case builds a fresh CorveWorld, so no status, special row or held weapon carries
 * over. Sounds and task requests land in the world's recording sinks, which tell a repeated call
 * that stays silent from one that acts.
 */
#include "game/src/corve/anims.hpp"

#include <gtest/gtest.h>

#include "game/src/corve/logic.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/weapon.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game_corve_anims_test {
namespace {

using game::testing::CorveWorld;
namespace anims = game::corve::anims;
namespace logic = game::corve::logic;

// Row i has status i, and just one of the 41 rows has id 500. At index 39 it is found; at index 40
// it is the forty-first row, so step and row keep their 0.
TEST(Specials, OnlyTheFirstFortyRowsAreSearched) {
  for (const std::size_t at : {39u, 40u}) {
    CorveWorld t;
    for (std::size_t i = 0; i < 41; ++i) t.special(static_cast<std::int16_t>(i), i == at ? 500 : 1, 0, 10);
    logic::blend_to_special(t.world, 500);
    EXPECT_EQ(t.c().upper_step, at == 39 ? 1 : 0) << at;
    EXPECT_EQ(t.c().special_row, at == 39 ? 39u : 0u) << at;
  }
}

// The blend to 201 is ignored while row 0 is chosen, and enter frees the choice. Blending leaves
// the row's own status (10); starting gives the status plus one (30 + 1 = 31) and the first
// keyframe with 12 fraction bits.
TEST(Specials, TheFirstChoiceHoldsForTheState) {
  CorveWorld t;
  t.special(10, 200, 0, 5);
  t.special(30, 201, 50, 60);
  logic::blend_to_special(t.world, 200);
  logic::blend_to_special(t.world, 201);
  EXPECT_EQ(t.c().special_row, 0u);
  EXPECT_EQ(t.c().lower_anim.status, 10);
  game::corve::enter(t.c(), 7);
  logic::start_special(t.world, 201);
  EXPECT_EQ(t.c().lower_anim.status, 31);
  EXPECT_EQ(t.c().upper_anim.time, 50 << 12);
}

TEST(SwapMeshes, CodesShowAndHideTheHandSlots) {
  struct Case {
    std::uint32_t code;
    std::size_t slots;
    std::vector<std::uint8_t> hidden;  // slots 17 to 22 after
  };
  const std::vector<std::uint8_t> start{0, 1, 0, 1, 0, 1};
  // 0x30 hides slot 17, 0x11 hides slot 21, and 0x25 hides 17, 19 and 21 but shows 18. The last
  // case stores 23 slots with a count of 17, so slots from 17 up must stay untouched.
  for (const auto& c : {Case{0, 23, start}, Case{0x30, 23, {1, 1, 0, 1, 0, 1}}, Case{0x11, 23, {0, 1, 0, 1, 1, 1}},
                        Case{0x25, 23, {1, 0, 1, 1, 1, 1}}, Case{0x30, 17, start}}) {
    std::vector<game::chars::models::KindModel> models(2);
    models[1].kind = 1;
    auto& s = models[1].skeleton;
    s.slots.assign(23, {});
    for (std::size_t i = 17; i <= 22; ++i) s.slots[i].hidden = start[i - 17];
    s.count = static_cast<std::uint32_t>(c.slots);
    anims::swap_meshes(models, models.size(), c.code);
    std::vector<std::uint8_t> hidden;
    for (std::size_t i = 17; i <= 22; ++i) hidden.push_back(s.slots[i].hidden);
    EXPECT_EQ(hidden, c.hidden) << c.code << " with " << c.slots;
  }
}

TEST(Speed, VariableRowsByStatus) {
  struct Case {
    std::int32_t status, sy, magnitude, keyframe, speed;
  };
  // With sy at -100, status 7 depends on the keyframe: 33 gives 25 * 4096 and 37 gives 32 * 4096.
  for (const auto& c : {Case{7, -100, 0, 33, 102400}, Case{7, -100, 0, 37, 0x20000}, Case{7, 0, 0, 0, 0x1E000},
                        Case{5, -64, 0, 0, 0xC000}, Case{5, 0, 0, 0, 0x16000}, Case{9, 0, 0, 0, 0x17000},
                        Case{11, 0, 0, 0, 0}}) {
    std::int32_t timer = 0;
    anims::SpeedContext context;
    context.status = c.status;
    context.sy = c.sy;
    context.magnitude = c.magnitude;
    context.keyframe = c.keyframe;
    context.state_timer = &timer;
    EXPECT_EQ(anims::speed(context), c.speed) << c.status << " " << c.keyframe;
  }
}

TEST(Freeze, HandWeaponsKeepTheirLastDigit) {
  struct Case {
    std::int8_t weapon, after;
  };
  // 14 becomes 14 % 10 = 4, while 33 and the empty hand's -1 pass through. Shape kind 4 replaces
  // the fixture's 3 for each weapon.
  for (const auto& c : {Case{14, 4}, Case{33, 33}, Case{-1, -1}}) {
    CorveWorld t;
    t.world.held.weapon = c.weapon;
    t.c().walk_phase = 3;
    game::corve::scripts::freeze(t.world);
    EXPECT_EQ(t.world.held.weapon, c.after);
    EXPECT_EQ(t.c().control_state, 52);
    EXPECT_EQ(t.c().scripted, 1);
    EXPECT_EQ(t.c().walk_phase, 0);
    EXPECT_EQ(t.c().put_aside_weapon, 255);
    EXPECT_EQ(t.c().shape.kind, 4);
  }
}

TEST(Unfreeze, ThePlacesKeepTheirShownItemAndBend) {
  struct Case {
    const char* place;
    std::uint8_t shown;
    std::int16_t pitch;
  };
  // The item survives in map0_s00 and map0_s01, the pitch only in map0_s00. A bare map0 clears
  // both.
  for (const auto& c : {Case{"map0_s00", 7, 100}, Case{"map0_s01", 7, 0}, Case{"map1_s01", 0, 0}, Case{"map0", 0, 0}}) {
    CorveWorld t;
    t.world.map.name = c.place;
    t.world.shown_item = 7;
    t.c().aim_pitch = 100;
    game::corve::scripts::freeze(t.world);
    game::corve::map_side::unfreeze(t.world, true);
    EXPECT_EQ(t.world.shown_item, c.shown) << c.place;
    EXPECT_EQ(t.c().aim_pitch, c.pitch) << c.place;
    EXPECT_EQ(t.c().scripted, 0);
    EXPECT_EQ(t.c().lower_anim.keyframe, 503);
  }
}

TEST(Equip, TheSameKindAsksOnce) {
  CorveWorld t;
  auto& t3 = t.game_data().tables3d;
  t3.weapon_infos.resize(11);
  // Weapon 1 reads its info at index 2, one past its number, which leaves index 0 for weapon -1.
  t3.weapon_infos[2].attack_sound = 77;
  t3.weapon_anims.resize(25);  // weapon 1's rows 20 to 39: five of them exist
  t3.weapon_anims[20].playback = 7;
  t3.weapon_anims[20].status = 56;
  t.world.held.weapon = 1;
  game::corve::weapon::equip(t.world, t.sinks, t.loads);
  game::corve::weapon::equip(t.world, t.sinks, t.loads);
  EXPECT_EQ(t.sinks.tasks, (std::vector<std::uint32_t>{164}));
  EXPECT_EQ(t.c().weapon.info.attack_sound, 77);
  const auto& rows = t.c().status_rows[1];
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].playback, 0);  // 7 is neither loop nor blend
  EXPECT_EQ(rows[4].variable, 0u);
  EXPECT_EQ(rows[5].variable, 2u);  // past the table: absent
  EXPECT_EQ(game::corve::row_of(t.c(), 61), nullptr);
  EXPECT_EQ(t.c().aim.aim_height, -3776);
  t.world.held.weapon = 4;  // the same rows, another kind
  game::corve::weapon::equip(t.world, t.sinks, t.loads);
  EXPECT_EQ(t.sinks.tasks.size(), 2u);
}

// Weapon 3 would read info index 4, past the three entries, and gets a zeroed info; it also drops
// the target. Weapon -1 reads index 0, hence sound 5.
TEST(Equip, NoWeaponAndWeaponThree) {
  CorveWorld t;
  auto& t3 = t.game_data().tables3d;
  t3.weapon_infos.resize(3);
  t3.weapon_infos[0].attack_sound = 5;
  t.c().target.present = 1;
  t.world.held.weapon = 3;
  game::corve::weapon::equip(t.world, t.sinks, t.loads);
  EXPECT_EQ(t.c().target.present, 0);
  EXPECT_EQ(t.c().weapon.info.attack_sound, 0);
  t.world.held.weapon = -1;
  game::corve::weapon::equip(t.world, t.sinks, t.loads);
  EXPECT_EQ(t.c().weapon.info.attack_sound, 5);
  EXPECT_TRUE(t.c().status_rows[1].empty());
  EXPECT_TRUE(t.sinks.tasks.empty());
}

TEST(AskKeyframes, OutsideTheFileTableDoesNothing) {
  CorveWorld t;
  anims::ask_keyframes(t.world, t.loads, -1, true);
  anims::ask_keyframes(t.world, t.loads, 1 << 20, false);
  EXPECT_EQ(t.c().weapon_keyframes.asked, 0u);
  EXPECT_EQ(t.c().map_keyframes.asked, 0u);
  EXPECT_EQ(t.world.files.requested, 0u);
}

// A second call with the keyframe still at 5 returns 0, so a keyframe held over several steps is
// heard once.
TEST(AnimationSound, OncePerPass) {
  CorveWorld t;
  t.c().lower_anim.status = 12;
  t.c().lower_anim.keyframe = 4;
  EXPECT_EQ(game::corve::sounds::play_animation_sound(t.world, t.sinks, 12, 5, 1314), 0);
  t.c().lower_anim.keyframe = 5;
  EXPECT_EQ(game::corve::sounds::play_animation_sound(t.world, t.sinks, 12, 5, 1314), 1);
  EXPECT_EQ(game::corve::sounds::play_animation_sound(t.world, t.sinks, 12, 5, 1314), 0);
  ASSERT_EQ(t.sinks.placed.size(), 1u);
  EXPECT_EQ(t.sinks.placed[0].a, 128);
  EXPECT_EQ(t.c().noise, 64);
}

}  // namespace
}  // namespace game_corve_anims_test
