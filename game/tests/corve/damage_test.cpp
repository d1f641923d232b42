/*
 * Checks what a blow does to the player and how the states it leads to come to an end. A blow
 * enters as attack_received, with hold_id naming the attacker's slot; take_hit turns it into a
 * control state, and fall_or_hold, dying, knocked or kick_or_stomp then carry such a state to its
 * end. The tests place timers and keyframes by hand instead of playing animations. Every case
 * builds a fresh CorveWorld, because the calls change the player, the world and the recorded
 * sounds that the checks read.
 */
#include "game/src/corve/damage.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/src/log.hpp"
#include "game/src/combat.hpp"
#include "game/src/corve/logic.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game_corve_damage_test {
namespace {

using game::testing::CorveWorld;
namespace damage = game::corve::damage;
namespace logic = game::corve::logic;

// A blow of attack a from slot 0 facing r away from the player's heading 0.
std::int32_t blow(CorveWorld& t, std::int32_t a, std::int32_t r) {
  // The slot has to be set first: hold_id 0 points at it, and its facing decides the state
  // take_hit picks.
  t.slot(0, r);
  t.c().hold_id = 0;
  t.c().attack_received = a;
  return damage::take_hit(t.world, t.sinks);
}

// A full turn is 4096 units, so attack 40 splits it into quarters centred on 0, 1024, 2048 and
// 3072: 511 still gives state 23, 512 gives 26, and 3584 wraps round into 23 again. Attack 53
// changes its state between 2046 and 2047.
TEST(TakeHit, KnockDownsByRelativeFacing) {
  struct Case {
    std::int32_t attack, r, state;
  };
  for (const auto& c : {Case{40, 511, 23}, Case{40, 512, 26}, Case{40, 1535, 26}, Case{40, 1536, 24},
                        Case{40, 2559, 24}, Case{40, 2560, 25}, Case{40, 3583, 25}, Case{40, 3584, 23},
                        Case{53, 2046, 27}, Case{53, 2047, 28}, Case{41, 0, 19}, Case{67, 0, 7}}) {
    CorveWorld t;
    EXPECT_EQ(blow(t, c.attack, c.r), 1);
    EXPECT_EQ(t.c().control_state, c.state) << c.attack << " at " << c.r;
    EXPECT_EQ(t.world.combat.attack.phase, -1);
  }
}

// r compares facings, so at 2048 the two look at each other. The front half runs from 1024 through
// 3071, and the rest, wrapping through 0, is behind. A front hold fills holders[0], one from
// behind holders[1]. The value is the slot number, here 0, which is why an empty place is -1.
TEST(TakeHit, HoldsFromTheFrontOrBehind) {
  struct Case {
    std::int32_t attack, r, state;
    std::size_t holder;
  };
  // 1024 counts as in front, 3072 as behind.
  for (const auto& c : {Case{56, 1024, 10, 0}, Case{56, 3072, 13, 1}, Case{49, 2048, 14, 0}, Case{49, 0, 15, 1},
                        Case{54, 3071, 37, 0}, Case{54, 1023, 38, 1}, Case{66, 2000, 32, 0}, Case{66, 100, 33, 1}}) {
    CorveWorld t;
    blow(t, c.attack, c.r);
    EXPECT_EQ(t.c().control_state, c.state) << c.attack << " at " << c.r;
    EXPECT_EQ(t.c().holders[c.holder], 0);
    EXPECT_EQ(t.c().holders[1 - c.holder], -1);
  }
}

TEST(TakeHit, AttackFortySevenKillsAtOnce) {
  CorveWorld t;
  t.c().health = game::corve::FULL_HEALTH;
  EXPECT_EQ(blow(t, 47, 0), 0);
  EXPECT_EQ(t.c().health, -1);
  EXPECT_EQ(t.c().control_state, 9);
  EXPECT_EQ(t.c().shape.values[5], 0);
}

// While no_death is set the blow is only stored in pending_attack. Once the flag is clear, the
// next take_hit moves 40 back into attack_received and handles it then. Facing 600 lies in the
// quarter from 512 to 1535, hence state 26.
TEST(TakeHit, ABlowWhileNoDeathWaits) {
  CorveWorld t;
  t.slot(0, 600);
  t.c().hold_id = 0;
  t.c().no_death = 1;
  t.c().attack_received = 40;
  EXPECT_EQ(damage::take_hit(t.world, t.sinks), 0);
  EXPECT_EQ(t.c().pending_attack, 40);
  EXPECT_EQ(t.c().control_state, 0);
  t.c().no_death = 0;
  t.c().attack_received = -1;
  EXPECT_EQ(damage::take_hit(t.world, t.sinks), 1);
  EXPECT_EQ(t.c().attack_received, 40);
  EXPECT_EQ(t.c().pending_attack, -1);
  EXPECT_EQ(t.c().control_state, 26);
}

TEST(TakeHit, TheHeldWeaponComesBackFromTheSave) {
  CorveWorld t;
  // The save's byte holds the weapon number with bit 0x80 added, so 0x84 must come back as plain
  // 4.
  t.world.save.equipped_weapon = 0x80 | 4;
  t.world.held.weapon = 8;  // the kick's borrowed weapon
  blow(t, 51, 0);
  EXPECT_EQ(t.world.held.weapon, 4);
}

// A blow stops weapon 2's running motor (its flags byte AND 6 is 2): both
// loops go quiet, the timer is cleared and the byte falls by 2; an idling
// or another weapon's motor is left alone.
TEST(TakeHit, ABlowStopsTheRunningMotorOfWeaponTwo) {
  struct Case {
    std::uint8_t weapon, flags, after;
    bool stopped;
  };
  // Flags 3 AND 6 gives 2, a running motor, so the byte falls to 1 and keeps its lowest bit. Flags
  // 6 AND 6 gives 6, no match, so nothing is touched.
  for (const Case& k : {Case{2, 2, 0, true}, Case{2, 3, 1, true}, Case{2, 6, 6, false}, Case{2, 0, 0, false},
                        Case{5, 2, 2, false}}) {
    CorveWorld t;
    t.world.save.equipped_weapon = 0x80 | k.weapon;
    t.world.combat.motor_flags = k.flags;
    t.world.combat.loop_level_0 = t.world.combat.loop_level_1 = game::combat::LOOP_ON + 0x20000;
    t.c().motor_timer = 0x3000;
    blow(t, 40, 0);
    SCOPED_TRACE(::testing::Message() << int(k.weapon) << " " << int(k.flags));
    EXPECT_EQ(t.world.combat.motor_flags, k.after);
    EXPECT_EQ(t.world.combat.loop_level_1 == 0, k.stopped);  // channel 2's word
    EXPECT_EQ(t.world.combat.loop_level_0 == 0, k.stopped);
    EXPECT_EQ(t.c().motor_timer == 0, k.stopped);
  }
}

// any_press stays at 1 throughout, so each step counts its delta time of 68. After 158 steps the
// sum is 10744, still short; step 159 makes it 10812. The cap of 1000 keeps a hold that never ends
// from hanging the test.
TEST(Holds, HardStateThirtyTwoNeedsTenThousandEightHundred) {
  CorveWorld t;
  t.world.clock.delta_time = 68;
  t.world.save.difficulty = 1;
  game::corve::enter(t.c(), 32);
  t.c().any_press = 1;
  int steps = 0;
  while (t.c().control_state == 32 && steps < 1000) {
    logic::fall_or_hold(t.world, t.sinks);
    ++steps;
  }
  EXPECT_EQ(steps, 159);  // 159 x 68 is the first at or past 10800
  EXPECT_EQ(t.c().control_state, 16);
}

// An empty holder place counts as near, so clearing holders[0] does not free the player. It takes
// a real holder found far away to end state 10 here, and the same step sets the place back to -1.
TEST(Holds, NoPressesStayHeldUntilTheHolderGoes) {
  CorveWorld t;
  t.slot(2, 0);
  t.c().holders[0] = 2;
  game::corve::enter(t.c(), 10);
  for (int i = 0; i < 50; ++i) logic::fall_or_hold(t.world, t.sinks);
  EXPECT_EQ(t.c().control_state, 10);  // a holder at the player's place is close
  t.c().holders[0] = -1;  // none counts as close too
  for (int i = 0; i < 50; ++i) logic::fall_or_hold(t.world, t.sinks);
  EXPECT_EQ(t.c().control_state, 10);
  t.c().holders[0] = 2;
  t.world.chars.slots[2].position = {0x7FFF000, 0, 0};  // far out of reach
  logic::fall_or_hold(t.world, t.sinks);
  EXPECT_EQ(t.c().control_state, 16);
  EXPECT_EQ(t.c().holders[0], -1);
}

// At timer 1 the call returns 0 despite health 0. At timer 0 it returns 1 with health already
// refilled, so a caller must go by the return value or the play state, not by the health.
TEST(Holds, NoHealthEndsTheGameOnlyOnceTheTimerRunsOut) {
  CorveWorld t;
  game::corve::enter(t.c(), 39);
  t.c().health = 0;
  t.c().state_timer = 1;
  EXPECT_EQ(logic::fall_or_hold(t.world, t.sinks), 0);
  t.c().state_timer = 0;
  EXPECT_EQ(logic::fall_or_hold(t.world, t.sinks), 1);
  EXPECT_EQ(t.world.play_state, game::PlayState::GameOver);
  EXPECT_EQ(t.c().health, game::corve::FULL_HEALTH);
}

TEST(Falls, ALandingDeeperThan0x6800Dies) {
  struct Case {
    std::int32_t state, y, after;
  };
  for (const auto& c : {Case{3, 0x6800, 0}, Case{3, 0x6801, 8}, Case{4, 0x6800, 0}, Case{4, 0x6801, 8}}) {
    CorveWorld t;
    // State 3 watches row 45 and state 4 row 47, hence 48 rows. The lower keyframe is set to that
    // row's end, 400 or 450, so that the landing finishes within one step.
    auto& rows = t.c().status_rows[0];
    rows.resize(48);
    rows[45].end_keyframe = 400;
    rows[47].end_keyframe = 450;
    game::corve::enter(t.c(), c.state);
    t.c().y = c.y;
    t.c().floor = c.y;
    t.c().lower_anim.keyframe = static_cast<std::int16_t>(c.state == 3 ? 400 : 450);
    logic::fall_or_hold(t.world, t.sinks);
    EXPECT_EQ(t.c().control_state, c.after) << c.state << " " << c.y;
    EXPECT_EQ(t.c().fell_back, c.state == 4 ? 1 : 0);
    ASSERT_FALSE(t.sinks.placed.empty());
    EXPECT_EQ(t.sinks.placed[0].sound, 1317u);  // the landing thud
  }
}

TEST(Falls, TheBodyBoxFollowsTheLanding) {
  CorveWorld t;
  t.game_data().tables3d.fall_forward_box = {-100, -200, -300, -400};
  game::corve::enter(t.c(), 3);
  t.c().upper_started = 1;  // past its first step
  t.c().lower_anim.status = 45;
  t.c().lower_anim.keyframe = 380;
  logic::fall_or_hold(t.world, t.sinks);
  EXPECT_EQ(t.c().shape.values[0], -300);
  EXPECT_EQ(t.c().shape.values[3], -400);
  t.c().lower_anim.keyframe = 390;  // past the table reads 0
  logic::fall_or_hold(t.world, t.sinks);
  EXPECT_EQ(t.c().shape.values[0], 0);
}

TEST(Dying, MapZeroNeverEndsTheGame) {
  for (const std::int32_t map : {0, 1}) {
    CorveWorld t;
    t.world.save.map = map;
    // The special runs from keyframe 100 to 150. At 112 a sound is placed and the death goes on;
    // at 150 dying returns 1. Both maps restore health and control, but map 0 sets story flag 25
    // in place of game over.
    t.special(21, 202, 100, 150);
    game::corve::enter(t.c(), 8);
    t.c().health = -1;
    t.c().lower_anim.status = 21;
    t.c().lower_anim.keyframe = 112;
    EXPECT_EQ(logic::dying(t.world, t.sinks, 202, 32, true), 0);
    ASSERT_EQ(t.sinks.placed.size(), 1u);
    EXPECT_EQ(t.sinks.placed[0].sound, 1318u);
    t.c().lower_anim.keyframe = 150;
    EXPECT_EQ(logic::dying(t.world, t.sinks, 202, 32, true), 1);
    EXPECT_EQ(t.world.save.story_flag(25), map == 0);
    EXPECT_EQ(t.world.play_state, map == 0 ? game::PlayState::Gameplay : game::PlayState::GameOver);
    EXPECT_EQ(t.c().health, game::corve::FULL_HEALTH);
    EXPECT_EQ(t.c().control_state, 0);
  }
}

TEST(Knocked, TheSpecialRowsEndGivesControlBack) {
  CorveWorld t;
  t.special(20, 211, 100, 110);
  game::corve::enter(t.c(), 23);
  t.c().attack_received = 40;
  logic::knocked(t.world);
  EXPECT_EQ(t.c().upper_anim.status, 20);
  EXPECT_EQ(t.c().control_state, 23);
  t.c().upper_anim.keyframe = 110;
  logic::knocked(t.world);
  EXPECT_EQ(t.c().control_state, 0);
  EXPECT_EQ(t.c().attack_received, -1);
}

// A special animation the map's table lacks is never played: a state waiting
// for its end moves on at once (a death reaches game over), with one line.
TEST(Specials, AWaitOnOneTheTableLacksEndsAtOnceWithOneLine) {
  struct Case {
    std::int32_t state;
    std::int32_t id;
    std::function<void(CorveWorld&)> step;
    std::function<bool(CorveWorld&)> ended;
  };
  const Case cases[] = {
      {8, 202, [](CorveWorld& t) { EXPECT_EQ(logic::dying(t.world, t.sinks, 202, 32, true), 1); },
       [](CorveWorld& t) { return t.world.play_state == game::PlayState::GameOver; }},
      {36, 252, [](CorveWorld& t) { EXPECT_EQ(logic::dying(t.world, t.sinks, 252, 30, false), 1); },
       [](CorveWorld& t) { return t.world.play_state == game::PlayState::GameOver; }},
      {9, 203, [](CorveWorld& t) { EXPECT_EQ(logic::fall_or_hold(t.world, t.sinks), 1); },
       [](CorveWorld& t) { return t.world.play_state == game::PlayState::GameOver; }},
      {23, 211, [](CorveWorld& t) { logic::knocked(t.world); },
       [](CorveWorld& t) { return t.c().control_state == 0; }},
      {16, 240, [](CorveWorld& t) { EXPECT_EQ(logic::fall_or_hold(t.world, t.sinks), 0); },
       [](CorveWorld& t) { return t.c().control_state == 0; }},
  };
  for (const Case& k : cases) {
    CorveWorld t;
    // Map 1, because a death on map 0 leaves the play state at Gameplay and the game over checks
    // would fail.
    t.world.save.map = 1;
    t.special(20, 999, 100, 110);  // the table holds another special only
    game::corve::enter(t.c(), k.state);
    engine::log::Capture capture;
    k.step(t);
    EXPECT_TRUE(k.ended(t)) << k.state;
    std::vector<std::string> said;  // the player's lines (the reset after a death stops sounds besides)
    for (const std::string& line : capture.lines()) {
      if (line.starts_with("[corve]")) said.push_back(line);
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        fmt::format("[corve] special animation {} not in the map's table: ended at once", k.id)}))
        << k.state;
  }
}

// The window opens at the row's start plus hit_start, 457 + 3 = 460, so 459 leaves the weapon
// alone and 460 starts the blow with kind 8 as the held weapon. At row 49's last keyframe, 470,
// control returns and the borrowed weapon is given back.
TEST(KickOrStomp, HitsInsideItsWindowWithoutATarget) {
  CorveWorld t;
  auto& kinds = t.game_data().tables.attack_kinds;
  kinds.resize(10);
  kinds[8].hit_start = 3;
  kinds[8].hit_length = 2;
  auto& rows = t.c().status_rows[0];
  rows.resize(52);
  rows[49].start_keyframe = 457;
  rows[49].end_keyframe = 470;
  game::corve::enter(t.c(), 5);
  t.c().upper_anim.keyframe = 459;
  logic::kick_or_stomp(t.world, 8, 49);
  EXPECT_EQ(t.c().lower_anim.status, 48);
  EXPECT_NE(t.world.held.weapon, 8);  // before the window
  t.c().upper_anim.keyframe = 460;
  logic::kick_or_stomp(t.world, 8, 49);
  EXPECT_EQ(t.world.held.weapon, 8);
  EXPECT_EQ(t.world.combat.attack.phase, 1);
  t.c().lower_anim.status = 49;
  t.c().lower_anim.keyframe = 470;
  logic::kick_or_stomp(t.world, 8, 49);
  EXPECT_EQ(t.c().control_state, 0);
  EXPECT_EQ(t.world.held.weapon, -1);
}

}  // namespace
}  // namespace game_corve_damage_test
