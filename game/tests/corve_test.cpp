/*
 * Checks the parts of the player's step that run whatever he is doing, and the decoding of the
 * pad. The step tests set up one pending blow, clock value or saturation, call `update`, and
 * compare what was consumed with what changed; states such as 3 and 41 are chosen so that the
 * state adds nothing of its own. The pad tests call `decode_pad` directly, often several times,
 * because taps, holds and direction histories depend on the calls before. The last two cover the
 * map 10 target and the meshes of the held weapon.
 */
#include "game/src/corve.hpp"

#include <algorithm>
#include <variant>

#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "game/src/moments.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game_corve_test {
namespace {

using game::testing::CorveWorld;
namespace ctl = engine::controller;

// The blow, the saturation and the held button would each change something in a normal step. The
// damage has to stay pending, not be dropped, so that the next step of real length can still take
// it.
TEST(CorveStep, AStepOfLengthZeroChangesNothing) {
  CorveWorld t;
  t.world.clock.delta_time = 0;
  t.world.save.play_time = 500;
  t.world.save.health_saturation = 0x1000;
  t.c().damage = 0x5000;
  t.c().health = 0x30000;
  t.world.pads[0].held = ctl::CROSS;
  const auto before = t.c().health;
  t.update();
  EXPECT_EQ(t.world.save.play_time, 500u);
  EXPECT_EQ(t.world.save.health_saturation, 0x1000);
  EXPECT_EQ(t.c().health, before);
  EXPECT_EQ(t.c().damage, 0x5000);
  EXPECT_TRUE(t.sinks.rumbles.empty());
}

// The strength is 100 up to 0x5000 and then rises by 25 for each further 0x5000: 0xA000 is one
// such part over and gives 125, 0x19000 is four over and gives 200.
TEST(CorveStep, ABlowRumblesByItsDamage) {
  struct Case {
    std::int32_t damage, strength;
  };
  // At 0x19000 the stated rule gives 200: the rule holds over its example.
  for (const auto& c : {Case{0x4FFF, 100}, Case{0x5000, 100}, Case{0xA000, 125}, Case{0x19000, 200},
                        Case{0x19001, 200}}) {
    CorveWorld t;
    t.c().control_state = 3;  // the common intake only
    t.c().damage = c.damage;
    t.update();
    ASSERT_FALSE(t.sinks.rumbles.empty()) << c.damage;
    EXPECT_EQ(t.sinks.rumbles.front(), (std::array<std::int32_t, 2>{10, c.strength})) << c.damage;
    EXPECT_EQ(t.c().damage, 0);
  }
}

// On map 0 the blow of 0x1000 costs double at both difficulties tried. On map 1 the difficulty
// sets the share: -1 takes three quarters, 0xC00, 0 takes it whole, and 1 takes one and a half
// times, 0x1800.
TEST(CorveStep, DamageByMapAndDifficulty) {
  struct Case {
    std::int32_t map, difficulty, lost;
  };
  for (const auto& c : {Case{0, -1, 0x2000}, Case{0, 1, 0x2000}, Case{1, -1, 0xC00}, Case{1, 0, 0x1000},
                        Case{1, 1, 0x1800}}) {
    CorveWorld t;
    t.world.save.map = c.map;
    t.world.save.difficulty = c.difficulty;
    t.c().control_state = 41;  // the common intake, nothing of its own
    t.c().damage = 0x1000;
    t.update();
    EXPECT_EQ(t.c().health, game::corve::FULL_HEALTH - c.lost) << c.map << " " << c.difficulty;
    ASSERT_FALSE(t.sinks.placed.empty());
    EXPECT_EQ(t.sinks.placed.front().sound, 1326u);  // the hurt sound, once
    EXPECT_EQ(t.c().noise, 32);  // 64 on the blow, halved by the step
  }
}

// One point of health decides each case: 0x1001 leaves 1 and he stays in state 3, 0x1000 leaves 0
// and he dies, 0xFFF leaves -1 and also sets `dead`. Dying lets go of the four holders by setting
// them to -1.
TEST(CorveStep, NoHealthLeftStartsDying) {
  struct Case {
    std::int32_t health, attack, state;
    std::uint8_t dead;
  };
  // Exactly 0 kills; below 0 is held at -1 and marks him dead; attack 66 falls the other way.
  for (const auto& c : {Case{0x1000, 40, 8, 0}, Case{0xFFF, 40, 8, 1}, Case{0x1001, 40, 3, 0}, Case{0x1000, 66, 36, 0}}) {
    CorveWorld t;
    // The deaths' special rows (a wait on a row the table lacks ends at once).
    t.special(20, 202, 100, 160);
    t.special(22, 252, 100, 160);
    t.c().control_state = 3;
    t.c().attack_received = c.attack;
    t.c().health = c.health;
    t.c().damage = 0x1000;
    t.c().holders = {3, 4, 5, 6};
    t.update();
    EXPECT_EQ(t.c().control_state, c.state) << c.health;
    EXPECT_EQ(t.c().dead, c.dead) << c.health;
    if (c.state != 3) {
      EXPECT_EQ(t.c().holders, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
      EXPECT_EQ(t.c().health, c.dead ? -1 : 0);
    }
  }
}

// The blow is twice the health left, which would start dying in a free state. In 39 and 47 the
// intake leaves the state alone and rumbles with its own pair of values.
TEST(CorveStep, HeldStatesDoNotStartDyingFromTheIntake) {
  for (const std::int32_t state : {39, 47}) {
    CorveWorld t;
    t.c().control_state = state;
    t.c().state_timer = 5000;  // the hold's own game over waits for its timer
    t.c().health = 0x1000;
    t.c().damage = 0x2000;
    t.update();
    EXPECT_EQ(t.c().control_state, state);
    EXPECT_EQ(t.sinks.rumbles.front(), (std::array<std::int32_t, 2>{9, 160}));
  }
}

// Reaching 0xFEE20000 exactly starts a new lap at 0, or at 1 when it is the third lap that begins.
// One less, 0xFEE1FFFF, does not. With three laps done the time is held at 0x72420000, even when
// it was loaded far above that.
TEST(CorveStep, PlayTimeLaps) {
  struct Case {
    std::uint32_t time;
    std::uint8_t laps;
    std::uint32_t want_time;
    std::uint8_t want_laps;
  };
  // 136 of real time a step.
  for (const auto& c : {Case{0xFEE20000u - 136, 0, 0, 1}, Case{0xFEE20000u - 137, 0, 0xFEE1FFFFu, 0},
                        Case{0xFEE20000u - 136, 2, 1, 3}, Case{0x72420000u, 3, 0x72420000u, 3},
                        Case{0xFFFFFF00u, 3, 0x72420000u, 3}}) {
    CorveWorld t;
    t.world.save.play_time = c.time;
    t.world.save.play_time_laps = c.laps;
    t.update();
    EXPECT_EQ(t.world.save.play_time_laps, c.want_laps) << c.time;
    EXPECT_EQ(t.world.save.play_time, c.want_time) << c.time;
  }
}

// Each step spends 136 of saturation and refills only if some is left afterwards: 136 is used up
// without healing, while 137 heals 136 and leaves 1. Near the top the health stops at 0x64000, but
// the full 136 is still spent.
TEST(CorveStep, HealthRefillsWhileSaturated) {
  struct Case {
    std::int32_t saturation, health, want_health, want_saturation;
  };
  for (const auto& c : {Case{136, 0x30000, 0x30000, 0}, Case{137, 0x30000, 0x30000 + 136, 1},
                        Case{0x10000, 0x64000 - 10, 0x64000, 0x10000 - 136}}) {
    CorveWorld t;
    t.world.save.health_saturation = c.saturation;
    t.c().health = c.health;
    t.update();
    EXPECT_EQ(t.c().health, c.want_health) << c.saturation;
    EXPECT_EQ(t.world.save.health_saturation, c.want_saturation) << c.saturation;
  }
}

// With control 0 aiming follows the press and ends on the next decode although the button is still
// down; with 1 it lasts as long as the button is held.
TEST(CorvePad, AimingByPressOrByHold) {
  for (const std::uint8_t control : {0, 1}) {
    CorveWorld t;
    t.world.options.control(game::Action::Aim) = ctl::R1;
    t.world.options.weapon_control = control;
    auto& pad = t.world.pads[0];
    pad.held = pad.pressed = ctl::R1;
    game::corve::decode_pad(t.world);
    EXPECT_EQ(t.c().aim_input, 1);
    pad.pressed = 0;  // still held
    game::corve::decode_pad(t.world);
    EXPECT_EQ(t.c().aim_input, control) << int{control};
  }
}

// The press is judged on release: up to three decodes held make a tap, and the fourth turns it
// into a hold, after which the release gives no tap. A tap also clears the history, so that it
// cannot count towards the next press.
TEST(CorvePad, ATapIsReleasedWithinThreeStepsAndFourIsAHold) {
  struct Case {
    int held_steps;
    bool tap, hold;
  };
  for (const auto& c : {Case{1, true, false}, Case{3, true, false}, Case{4, false, true}}) {
    CorveWorld t;
    t.world.options.control(game::Action::Action) = ctl::CIRCLE;
    auto& pad = t.world.pads[0];
    bool held_seen = false;
    for (int i = 0; i < c.held_steps; ++i) {
      pad.held = ctl::CIRCLE;
      game::corve::decode_pad(t.world);
      // Gathered over the loop, because the hold shows while the button is down and the release
      // comes before the checks.
      held_seen = held_seen || (t.c().attack_held & 1);
    }
    pad.held = 0;
    game::corve::decode_pad(t.world);
    EXPECT_EQ((t.c().attack_tap & 1) != 0, c.tap) << c.held_steps;
    EXPECT_EQ(held_seen, c.hold) << c.held_steps;
    if (c.tap) { EXPECT_EQ(t.c().attack_history, 0); }
  }
}

TEST(CorvePad, TheStickAndTheDirectionPad) {
  CorveWorld t;
  auto& pad = t.world.pads[0];
  pad.held = 0x8000000;  // left on the direction pad
  game::corve::decode_pad(t.world);
  EXPECT_EQ(t.c().turn_left, 64);
  pad.held = 0;
  // The stick reads in 128ths with a dead zone of 64, so a push of 100 to the left leaves 36. Up
  // on the stick is negative y and means forward.
  pad.left_x = -100.0f / 128;
  pad.left_y = -1.0f;
  game::corve::decode_pad(t.world);
  EXPECT_EQ(t.c().turn_left, 36);  // -64 - (-100)
  EXPECT_EQ(t.c().forward, 1);
  game::corve::decode_pad(t.world);
  // Each decode shifts the history left and adds its own bit: 1 becomes (1 << 1) | 1 = 3.
  EXPECT_EQ(t.c().forward, 3);  // this step and the last
}

// The walk asked while aiming a weapon of class 2, as the readout of the
// aim record shows it (its 31st value): forward +1, back -1, neither 0.
TEST(CorvePad, TheAimRecordShowsTheWalkAskedWhileAiming) {
  struct Case {
    float stick_y;
    std::int64_t walk;
  };
  for (const Case c : {Case{-1.0f, 1}, Case{1.0f, -1}, Case{0.0f, 0}}) {
    CorveWorld t;
    t.world.held.weapon = 2;
    t.c().aiming = 1;
    t.world.pads[0].left_y = c.stick_y;
    game::corve::decode_pad(t.world);
    const auto values = game::moments::values(t.world);
    const auto aim = std::find_if(values.begin(), values.end(), [](const auto& v) { return v.first == "corve.aim"; });
    ASSERT_NE(aim, values.end());
    const auto& list = std::get<std::vector<engine::named::Value>>(aim->second.held);
    // The record has to be known to hold a 31st value before index 30 is read.
    ASSERT_GT(list.size(), 30u);
    EXPECT_EQ(list[30], engine::named::Value(c.walk)) << c.stick_y;
  }
}

// The target takes slot 5 once the player stands in the box on map 10 with weapon 32 and story
// flag 167 set.
TEST(CorveStep, TheMapTenTargetWaitsInItsBox) {
  CorveWorld t;
  t.world.save.map = 10;
  t.c().x = -0x106000;
  t.c().z = -0x68000;
  t.world.held.weapon = 32;
  t.world.save.set_story_flag(167);
  t.update();
  ASSERT_GE(t.world.chars.slots.size(), 6u);
  const auto& target = t.world.chars.slots[5];
  EXPECT_EQ(target.kind, 44);
  EXPECT_EQ(target.health, 0x190000);
  // 100 is tiny against the health of 0x190000, so the kill cannot come from the amount. The steps
  // that follow empty the slot and set flag 168.
  t.world.chars.slots[5].damage = 100;  // a gun kills it outright
  t.update();
  t.update();
  EXPECT_EQ(t.world.chars.slots[5].kind, 0);
  EXPECT_TRUE(t.world.save.story_flag(168));
}

// One of the slots 19 to 22 is shown at a time. Without a weapon `left_hand` picks 19 or 20, while
// weapons 1, 32 and 33 lead to 20, 21 and 22.
TEST(CorveStep, TheMeshesFollowTheHeldWeapon) {
  struct Case {
    std::int8_t weapon;
    std::uint8_t left_hand;
    std::vector<int> shown;  // slots 19 to 22 shown after the step
  };
  for (const auto& c : {Case{-1, 0, {19}}, Case{-1, 1, {20}}, Case{1, 0, {20}}, Case{32, 0, {21}}, Case{33, 0, {22}}}) {
    CorveWorld t;
    auto& model = t.world.chars.models.emplace_back();
    model.kind = 1;
    // The new slots start out shown, so the step has to hide the three that do not belong, not
    // just show the right one.
    model.skeleton.slots.assign(23, {});
    model.skeleton.count = 23;
    t.world.held.weapon = c.weapon;
    t.c().left_hand = c.left_hand;
    t.update();
    std::vector<int> shown;
    for (int i = 19; i <= 22; ++i) {
      if (!model.skeleton.slots[static_cast<std::size_t>(i)].hidden) shown.push_back(i);
    }
    EXPECT_EQ(shown, c.shown) << int{c.weapon};
  }
}

}  // namespace
}  // namespace game_corve_test
