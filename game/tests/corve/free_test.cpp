/*
 * Steps the player through free control: his legs, his upper body, and raising, firing and
 * reloading a weapon. Free binds the buttons and opens the way for a step, which writes the pad,
 * runs the whole update and adds a line to the trace; Armed builds on it with a raised weapon and
 * creatures to aim at. Tests put the two halves into a state first, then step and read the new
 * state. Since just the lead-in animation row exists, keyframes are mostly set by hand. A few
 * tests call lower_body, upper_body, movement or weapon_use directly, to check one rule without
 * the rest of the update.
 */
#include "game/src/corve/logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/src/corve/lower_body.hpp"
#include "game/src/corve/movement.hpp"
#include "game/src/corve/upper_body.hpp"
#include "game/src/corve/weapon_use.hpp"
#include "game/src/maths.hpp"
#include "game/tests/corve/corve_fixture.hpp"
#include "testing/src/chunk_fixtures.hpp"

namespace game_corve_free_test {
namespace {

using game::Action;
using game::testing::CorveWorld;
namespace df = ::testing::data_folder;
namespace lower = game::corve::lower_body;

constexpr engine::controller::Buttons RUN = 0x1, AIM = 0x2, ATTACK = 0x4, STEP_L = 0x8, STEP_R = 0x10;

// The player in free control on open ground, stepped through his whole update.
struct Free : CorveWorld {
  // One line per step, printed when a check fails; the empty gun test also searches it for the
  // noise value.
  std::vector<std::string> trace;

  Free() {
    auto& o = world.options;
    o.control(Action::Run) = RUN;
    o.control(Action::Aim) = AIM;
    o.control(Action::Action) = ATTACK;
    o.control(Action::StepL) = STEP_L;
    o.control(Action::StepR) = STEP_R;
    // Only the shared lead-in row: no other status is played, so the tests
    // set the keyframes themselves.
    c().status_rows[0].resize(1);
    c().shown = 1;
  }
  // Holds the town's centre chunk: the room with its wall along x at grid z 5000.
  void hold_room() {
    auto& chunks = world.map.chunks;
    chunks.slots.resize(1);
    auto& s = chunks.slots[0];
    s.content.emplace();
    s.content->name = "C0";
    s.content->chunk = df::town_chunk(0, 0);
    chunks.grid[{0, 0}] = 0;
  }
  // Puts the legs in the middle of a state. With lower_started at 1 the state counts as already
  // entered, so the status and keyframe given here stand; a test that wants the entry to choose
  // the status sets it back to 0.
  void legs(std::int32_t state, std::int32_t status, std::int32_t keyframe) {
    c().lower_state = state;
    c().lower_anim.status = status;
    c().lower_anim.keyframe = keyframe;
    c().lower_started = 1;
  }
  // One step with these buttons held (and pressed when new) and the stick's y.
  void step(engine::controller::Buttons held, float stick_y = 0) {
    // Worked out before held is overwritten, or nothing would ever count as new. Holding AIM (0x2)
    // and then AIM | RUN (0x3) gives pressed 0x1, so just the run button is new.
    auto& pad = world.pads[0];
    pad.pressed = held & ~pad.held;
    pad.held = held;
    pad.left_y = stick_y;
    update();
    const auto& p = c();
    std::ostringstream line;
    line << "lower " << p.lower_state << " upper " << p.upper_state << " statuses " << int(p.lower_anim.status) << "/"
         << int(p.upper_anim.status)  << " heading " << p.heading() << " turn " << p.turn << " speed " << p.step_speed << " twist " << p.twist << " noise " << int(p.noise)
         << " tired " << p.tiredness << " counts " << int(world.held.count) << "/" << int(world.held.loaded)
         << " walked " << world.save.walk_distance << " run " << world.save.run_distance;
    trace.push_back(line.str());
  }
  std::string last() const { return trace.empty() ? "" : trace.back(); }
};

TEST(FreeLegs, ReleasingForwardEndsAPlainWalkAtOnceAndAnAimedOneOnlyAtItsKeyframes) {
  {
    Free t;
    t.legs(1, 5, 3);
    t.step(lower::PAD_UP);
    EXPECT_EQ(t.c().lower_state, 1) << t.last();
    t.step(0);
    EXPECT_EQ(t.c().lower_state, 0) << t.last();
  }
  // An aimed walk can stop at two places in its cycle, keyframes 10 to 11 and 21 to 22. The
  // release is kept in bit 0 of released until one of them comes, so pressing forward again in
  // between does not cancel the stop.
  for (std::int32_t k : {9, 10, 11, 12, 20, 21, 22, 23}) {
    Free t;
    t.world.held.weapon = 32;
    t.c().aiming = 1;
    t.c().upper_state = 19;
    t.legs(21, 5, 5);
    t.step(0);  // released: the aimed walk goes on
    EXPECT_EQ(t.c().lower_state, 21) << t.last();
    EXPECT_EQ(t.c().released & 1, 1);
    t.c().lower_anim.keyframe = k;
    t.step(lower::PAD_UP);  // pressed again: the release still counts
    const bool ends = k == 10 || k == 11 || k == 21 || k == 22;
    EXPECT_EQ(t.c().lower_state, ends ? 20 : 21) << k << ": " << t.last();
  }
}

// A run can start from the walk at the same two places. Row 0, the shared lead-in, is rewritten
// for each: it ends at keyframe 36 after 10 or 11 and at 26 after 21 or 22, and links to status 7
// both times. no_death is set meanwhile, which makes a blow wait. Keyframe 12 is one too late, so
// the walk goes on.
TEST(FreeLegs, ARunFromTheWalkLinksByTheKeyframeItStartedAt) {
  struct Case {
    std::int32_t keyframe, end;
  };
  for (const Case c : {Case{10, 36}, Case{11, 36}, Case{21, 26}, Case{22, 26}}) {
    Free t;
    t.c().upper_state = 1;
    t.legs(1, 5, c.keyframe);
    t.step(lower::PAD_UP | RUN);
    EXPECT_EQ(t.c().lower_state, 2) << t.last();
    EXPECT_EQ(t.c().status_rows[0][0].end_keyframe, c.end);
    EXPECT_EQ(t.c().status_rows[0][0].link_status, 7);
    EXPECT_EQ(t.c().no_death, 1);
  }
  Free t;
  t.c().upper_state = 1;
  t.legs(1, 5, 12);
  t.step(lower::PAD_UP | RUN);
  EXPECT_EQ(t.c().lower_state, 1) << t.last();
}

// Letting go after 5 run steps at speed 0x3200 or more leads to state 3 straight away. With 4
// steps, or at speed 0x1000, the run lasts until a keyframe where it can pass into the walk: 33
// stays in state 2, while 30 and 41 give state 1.
TEST(FreeLegs, AShortOrSlowRunEndsThroughAWalk) {
  struct Case {
    std::int32_t run_steps, speed, keyframe, state;
  };
  for (const Case c : {Case{4, 0x4000, 33, 2}, Case{4, 0x4000, 30, 1}, Case{5, 0x3200, 33, 3}, Case{5, 0x1000, 33, 2},
                        Case{5, 0x1000, 41, 1}, Case{5, 0x4000, 43, 3}}) {
    Free t;
    t.c().upper_state = 2;
    t.legs(2, 7, c.keyframe);
    t.c().run_steps = c.run_steps;
    t.c().step_speed = static_cast<std::int16_t>(c.speed);
    t.step(0);
    EXPECT_EQ(t.c().lower_state, c.state) << c.run_steps << " " << c.speed << " " << c.keyframe << ": " << t.last();
  }
}

TEST(FreeLegs, TheRunsTargetFollowsTheSpeedZone) {
  struct Case {
    std::int32_t map;
    std::int8_t zone;
    std::int32_t target;
  };
  for (const Case c : {Case{0, 0, 0x4000}, Case{1, 0, 0x3800}, Case{1, 1, 0x4000}, Case{1, 2, 0x5000}}) {
    Free t;
    t.world.save.map = c.map;
    t.world.map.name = "map0_s01";
    const auto* record = t.data->map(t.world.map.name);
    ASSERT_NE(record, nullptr);
    // The record is read-only to callers, so the cast is needed to give this map kind a single
    // zone around the origin.
    auto* kind = const_cast<game::records::maps::MapKind*>(t.data->maps.kind_of(*record));
    ASSERT_NE(kind, nullptr);
    kind->speed_zones = {{-100, 100, -100, 100, c.zone}};
    t.c().upper_state = 2;
    t.legs(2, 6, 36);
    std::int32_t most = 0;
    // The largest speed is kept as well as the last, so a run that overshoots its target and
    // settles back would fail. He is put back at the origin before each step, or he would run out
    // of the zone.
    for (int i = 0; i < 300; ++i) {
      t.c().x = t.c().z = 0;  // he stays in the zone
      t.step(lower::PAD_UP | RUN);
      most = std::max<std::int32_t>(most, t.c().step_speed);
    }
    EXPECT_EQ(t.c().step_speed, c.target) << c.map << " zone " << int(c.zone);
    EXPECT_EQ(most, c.target);
    EXPECT_EQ(t.c().lower_state, 2);
  }
}

// The two pairs of keyframes lie 20 apart, and one keyframe to either side the walk back goes on.
// Both halves must change together, the legs to 11 and the upper body to 13.
TEST(FreeLegs, AHopBackStartsOnlyAtItsKeyframes) {
  for (std::int32_t k : {45, 46, 47, 48, 65, 66, 67, 68}) {
    Free t;
    t.c().upper_state = 8;
    t.legs(4, 9, k);
    t.step(lower::PAD_DOWN | RUN);
    const bool hops = k == 46 || k == 47 || k == 66 || k == 67;
    EXPECT_EQ(t.c().lower_state, hops ? 11 : 4) << k << ": " << t.last();
    if (hops) {
      EXPECT_EQ(t.c().upper_state, 13);
    }
  }
}

// A full turn is 0x1000, so half is 0x800: from 4000 the heading must end at 6048 AND 0xFFF, which
// is 1952. The step lengths do not all divide the turn evenly, so the last step has to be cut to
// land exactly. The cap of 100 steps stops a turn that never ends.
TEST(FreeLegs, TheTurnAboutEndsHalfATurnAwayAtAnyStepLength) {
  for (std::int32_t dt : {68, 100, 136, 204, 272}) {
    for (std::int32_t state : {9, 10}) {
      for (std::int32_t start : {0, 1000, 4000}) {
        Free t;
        t.world.clock.delta_time = t.world.clock.delta_time_uncapped = dt;
        t.c().angles[1] = static_cast<std::int16_t>(start);
        t.legs(state, state == 9 ? 29 : 31, state == 9 ? 216 : 229);
        t.c().lower_step = 0;
        int steps = 0;
        while (t.c().lower_state == state && steps < 100) {
          t.step(0);
          ++steps;
        }
        EXPECT_EQ(t.c().lower_state, 0) << dt << ": " << t.trace[0] << "\n" << t.trace[1] << "\n" << t.last();
        EXPECT_EQ(t.c().heading() & 0xFFF, (start + 0x800) & 0xFFF) << dt << " " << state << " from " << start;
      }
    }
  }
}

TEST(FreeLegs, WalkingBackARightTurnTurnsLeftUnlessRetreatTurnIsSet) {
  for (const bool retreat : {false, true}) {
    Free t;
    t.world.options.retreat_turn = retreat;
    t.c().upper_state = 8;
    t.legs(4, 9, 50);
    t.step(lower::PAD_DOWN | lower::PAD_RIGHT);
    EXPECT_EQ(t.c().lower_state, 4);
    // The product is taken before the shift: 4 x 136 x 64 is 34816, and shifted right by 6 it is
    // 544. The sign is applied last, so the two settings give exactly 544 and -544.
    EXPECT_EQ(t.c().turn, (retreat ? 1 : -1) * (4 * 136 * 64 >> 6)) << retreat;
  }
}

TEST(FreeLegs, SideStepsAndSideRunsKeepTheirTopSpeeds) {
  Free t;
  t.legs(5, 12, 100);
  std::int32_t most = 0;
  for (int i = 0; i < 40; ++i) {
    // No row plays this status, so the keyframe is moved by hand through 100 to 111 and round
    // again.
    t.c().lower_anim.keyframe = 100 + i % 12;
    t.step(STEP_R);
    ASSERT_EQ(t.c().lower_state, 5) << t.last();
    most = std::max<std::int32_t>(most, t.c().step_speed);
  }
  EXPECT_EQ(most, 0x1400);
  EXPECT_EQ(t.c().twist, 0x400);
  Free r;
  r.legs(7, 16, 130);
  most = 0;
  for (int i = 0; i < 60; ++i) {
    r.step(STEP_R | RUN);
    ASSERT_EQ(r.c().lower_state, 7) << r.last();
    most = std::max<std::int32_t>(most, r.c().step_speed);
  }
  EXPECT_EQ(most, 13000);
}

// Resetting the keyframe and run_steps keeps him in one steady run for 1200 steps, so tiredness
// has time to reach its ceiling and must not pass it. In the idle state 0x9FFF still gives status
// 52, and 0xA000 gives 54.
TEST(FreeLegs, TirednessIsHeldAndShowsInTheIdleStatus) {
  Free t;
  t.c().upper_state = 2;
  t.legs(2, 7, 36);
  std::int32_t most = 0;
  for (int i = 0; i < 1200; ++i) {
    t.c().lower_anim.keyframe = 36;
    t.c().run_steps = 0;
    t.step(lower::PAD_UP | RUN);
    most = std::max(most, t.c().tiredness);
  }
  EXPECT_EQ(most, lower::MOST_TIRED);
  for (const std::int32_t tired : {0x9FFF, 0xA000}) {
    Free s;
    s.legs(0, 0, 0);
    s.c().lower_started = 0;
    s.c().tiredness = tired;
    s.step(0);
    EXPECT_EQ(s.c().lower_anim.status, tired > 0x9FFF ? 54 : 52) << s.last();
  }
}

// The pose needs 300 steps without input: after 299 he is still in state 0. Health of exactly
// 0x3C000 is enough, one less is not. Tiredness also keeps him out of it, and is set anew before
// each step so that rest cannot lower it.
TEST(FreeUpper, StandingStill300StepsWithHealthEntersTheWaitingPose) {
  for (const std::int32_t health : {0x3C000, 0x3BFFF}) {
    Free t;
    t.c().health = health;
    for (int i = 0; i < 299; ++i) t.step(0);
    EXPECT_EQ(t.c().control_state, 0);
    t.step(0);
    EXPECT_EQ(t.c().control_state, health >= 0x3C000 ? 2 : 0) << t.last();
  }
  Free tired;
  for (int i = 0; i < 400; ++i) {
    tired.c().tiredness = 0xB000;
    tired.step(0);
  }
  EXPECT_EQ(tired.c().control_state, 0);
}

// A press in the waiting pose hands the player back to free control, which
// takes the same step: his halves leave the pose's status 34 at once, as a
// standing player's do.
TEST(FreeUpper, APressInTheWaitingPoseRunsFreeControlInThatSameStep) {
  constexpr engine::controller::Buttons UP = 0x1000000;
  Free waiting;
  game::corve::enter(waiting.c(), 2);
  waiting.step(0);
  ASSERT_EQ(waiting.c().control_state, 2);
  waiting.step(UP);
  EXPECT_EQ(waiting.c().control_state, 0);
  // A second player who was merely standing gets the same press, and his statuses serve as the
  // expected values instead of fixed numbers.
  Free standing;
  standing.step(0);
  standing.step(UP);
  EXPECT_EQ(waiting.c().lower_anim.status, standing.c().lower_anim.status) << waiting.last();
  EXPECT_EQ(waiting.c().upper_anim.status, standing.c().upper_anim.status) << waiting.last();
  EXPECT_NE(waiting.c().lower_anim.status, 34);
}

// A creature lying at distance 2000 in direction d from the player, who faces +z.
struct Lying {
  std::int32_t x, z;
};
// Searches for a whole-number position whose direction, by the game's own atan2, is exactly d; a
// rounded sine and cosine could miss by a unit, and the cone's edges are tested to the unit.
// Radius grows from 1800, so the nearest match wins. The mask makes -1023 and 3073 the same
// direction. If none fits, the result is the origin.
Lying lying_at(std::int32_t d) {
  for (std::int32_t r = 1800; r < 2400; ++r) {
    for (std::int32_t a = -2048; a < 2048; ++a) {
      const double t = a * 3.14159265358979 / 2048.0;
      const auto x = static_cast<std::int32_t>(std::lround(r * std::sin(t)));
      const auto z = static_cast<std::int32_t>(std::lround(r * std::cos(t)));
      if ((game::maths::atan2(x, z) & 0xFFF) == (d & 0xFFF)) return {x, z};
    }
  }
  return {0, 0};
}

TEST(FreeUpper, TheKickConeTakesTheEarlierSlotAndNothingWithAGunRaised) {
  struct Case {
    std::int32_t direction;
    bool kicked;
  };
  // The cone is wider on one side: directions from -1023 through 1279 are kicked, while -1024 and
  // 1280 fall outside.
  for (const Case k : {Case{1279, true}, Case{1280, false}, Case{-1023, true}, Case{-1024, false}, Case{0, true}}) {
    Free t;
    const Lying l = lying_at(k.direction);
    auto& s = t.slot(2);
    s.position = {l.x, 0, l.z};
    s.health = 100;
    s.flags = 0x2;
    t.c().attack_tap = 1;
    EXPECT_EQ(game::corve::upper_body::kick_check(t.world), k.kicked) << k.direction;
    EXPECT_EQ(t.c().control_state, k.kicked ? 5 : 0);
  }
  Free t;
  // Slot 4 is filled before slot 1, so choosing slot 1 shows that the index decides and not the
  // order of filling. With no tap set there is no kick, yet the target is still marked; a raised
  // gun then clears it.
  for (std::size_t i : {4, 1}) {
    auto& s = t.slot(i);
    s.position = {0, 0, 2000};
    s.health = 100;
    s.flags = 0x2;
  }
  EXPECT_FALSE(game::corve::upper_body::kick_check(t.world));
  EXPECT_EQ(t.c().target.present, 1);
  EXPECT_EQ(t.c().target.id, t.world.chars.slots[1].id);
  t.world.held.weapon = 33;
  t.c().aiming = 1;
  EXPECT_FALSE(game::corve::upper_body::kick_check(t.world));
  EXPECT_EQ(t.c().target.present, 0);
}

TEST(FreeLegs, AWallAheadStopsTheRunInTheRoom) {
  Free t;
  t.hold_room();
  auto& p = t.c();
  // The room's grid is 16 position units to one, so its wall stands at z 80000. From 3500 short of
  // it, heading 0 at speed 0x4000, the wall is found; from 20000 short it is not.
  p.x = 5000 * 16;
  p.z = 5000 * 16 - 3500;
  p.y = 0;
  p.floor = 0;
  p.move_heading = 0;
  p.step_speed = 0x4000;
  EXPECT_NE(game::corve::movement::wall_ahead(t.world), 0);
  EXPECT_GT(p.wall_distance, 0);
  p.z = 5000 * 16 - 20000;
  p.wall_distance = 0;
  EXPECT_EQ(game::corve::movement::wall_ahead(t.world), 0);
}

TEST(FreeLegs, TheSaveCountsWalkedAndRunDistancesByState) {
  struct Case {
    std::int32_t state;
    bool walk, run;
  };
  for (const Case k : {Case{1, true, false}, Case{25, true, false}, Case{2, false, true}, Case{3, false, true},
                        Case{0, false, false}, Case{20, false, false}, Case{34, false, false}}) {
    Free t;
    t.legs(k.state, 99, 0);
    // From the origin to 3000, 4000 is a move of 5000, so a counter that stays at 0 was skipped
    // because of the state. States 1 and 25 add to the walk, 2 and 3 to the run, and 0, 20 and 34
    // to neither.
    t.c().x = 3000;
    t.c().z = 4000;
    t.c().previous = {0, 0, 0};
    lower::update(t.world, t.sinks);
    EXPECT_EQ(t.world.save.walk_distance > 0, k.walk) << k.state;
    EXPECT_EQ(t.world.save.run_distance > 0, k.run) << k.state;
  }
  Free t;  // held at its ceiling; a sum of 0 is kept as 1
  t.legs(2, 99, 0);
  // One below the ceiling, so the move passes it and must be held at 0xF4240000. Setting previous
  // to the present place then makes the distance 0, and the counter goes from 0 to 1.
  t.world.save.run_distance = 0xF423FFFF;
  t.c().x = 5000;
  lower::update(t.world, t.sinks);
  EXPECT_EQ(t.world.save.run_distance, 0xF4240000u);
  t.c().previous = {t.c().x, 0, 0};
  t.world.save.run_distance = 0;
  lower::update(t.world, t.sinks);
  EXPECT_EQ(t.world.save.run_distance, 1u);
}

// The counts are running totals. One foot sounds at keyframe 6 and the other at 18; staying near,
// at 7 or 19, adds nothing, and after the cycle wraps to 0 the first foot may sound again at 6.
TEST(FreeLegs, EachFootSoundsOnceACycle) {
  Free t;
  t.legs(1, 5, 0);
  t.c().forward = 1;
  std::vector<std::size_t> counts;
  for (std::int32_t k : {0, 5, 6, 7, 17, 18, 19, 23, 0, 6}) {
    t.c().lower_anim.keyframe = k;
    t.c().forward = 1;
    lower::update(t.world, t.sinks);
    counts.push_back(t.sinks.pitched.size());
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 1, 1, 1, 2, 2, 2, 2, 3}));
  EXPECT_NE(t.c().noise, 0);
}

// A gun raised in free control, with a creature standing before him.
struct Armed : Free {
  // The number goes in twice, plain in held and with 128 added in the save, so 32 is stored as
  // 160. The two must agree, since take_hit and the weapon code read the weapon from these places.
  // Weapons 32, 33 and 35 get a magazine of 10; the other entries stay 0.
  explicit Armed(std::int8_t weapon = 32) {
    world.held.weapon = weapon;
    world.save.equipped_weapon = static_cast<std::uint8_t>(weapon + 128);
    c().aiming = 1;
    c().lower_state = 20;
    auto& info = c().weapon.info;
    info.attack_sound = 1400;
    info.empty_sound = 1401;
    info.reload_sound = 1402;
    info.anim_attack = 60;
    info.anim_attack_hold = 61;
    info.entries = 0x31;
    c().weapon.keyframes[3] = {30, 40};
    auto& magazines = data->tables.magazines;
    magazines.resize(40, 0);
    magazines[32] = magazines[33] = magazines[35] = 10;
  }
  // A creature the aim can see at distance r in direction d.
  game::chars::Character& creature(std::size_t i, std::int32_t d, std::int32_t r = 3000) {
    auto& s = slot(i);
    const double t = d * 3.14159265358979 / 2048.0;
    s.position = {static_cast<std::int32_t>(std::lround(r * std::sin(t))), 0,
                  static_cast<std::int32_t>(std::lround(r * std::cos(t)))};
    s.health = 4096;
    s.shape.values[0] = -1600;
    s.shape.values[2] = 1600;
    s.shape.values[4] = s.shape.values[5] = 400;
    s.shape.kind = 2;
    return s;
  }
  // Rounding the position can shift the direction slightly from the one asked for, so tests
  // compare with this value.
  std::int32_t direction_of(std::size_t i) {
    const auto& p = world.chars.slots[i].position;
    return game::maths::atan2(p[0], p[2]) & 0xFFF;
  }
};

// Upper state 22 lasts while he turns toward the target, and 20 follows once he is on it. Without
// auto aim the body turns the full way. With it the body stays at heading 0 and the aim alone
// moves, stopping at 384 though the creature stands near 500.
TEST(FreeWeapon, RaisingTowardATargetTurnsTheBodyOrOnlyTheAim) {
  for (const bool auto_aim : {false, true}) {
    Armed t;
    t.c().aiming = 0;
    t.c().lower_state = 0;
    t.world.options.auto_aim = auto_aim;
    t.creature(3, 500);
    const std::int32_t D = t.direction_of(3);
    t.step(AIM);
    EXPECT_EQ(t.c().aiming, 1);
    EXPECT_EQ(t.c().upper_state, 22) << t.last();
    EXPECT_EQ(t.c().control_state, 1);
    EXPECT_EQ(t.c().lower_state, 20);
    EXPECT_EQ(t.c().target.present, 1);
    for (int i = 0; i < 40 && t.c().upper_state == 22; ++i) t.step(0);
    EXPECT_EQ(t.c().upper_state, 20) << t.last();
    if (auto_aim) {
      EXPECT_EQ(t.c().heading(), 0);
      EXPECT_EQ(t.c().aim_heading, 384);
    } else {
      EXPECT_EQ(t.c().heading() & 0xFFF, D);
      EXPECT_EQ(t.c().aim_heading, D);
    }
  }
}

// The one creature stands straight ahead, so a press to the right finds nobody. The old target is
// not kept: he goes back to upper state 19 and control state 0.
TEST(FreeWeapon, SwitchingToAnEmptySideDropsTheAim) {
  Armed t;
  t.creature(3, 0);
  t.c().control_state = 1;
  t.c().upper_state = 20;
  t.c().target = {1, t.world.chars.slots[3].id};
  t.c().weapon.keyframes[1] = {40, 50};
  t.c().upper_anim.status = 59;
  t.c().upper_anim.keyframe = 50;
  t.c().upper_started = 1;
  t.step(lower::PAD_RIGHT);
  EXPECT_EQ(t.c().upper_state, 19) << t.last();
  EXPECT_EQ(t.c().control_state, 0);
  EXPECT_EQ(t.c().target.present, 0);
}

// Weapon 32 spends one, from 5 to 4, in the gun and in the save's slot alike; weapon 35 sounds
// without spending in these steps. The keyframe is put back into the window for a second step, and
// still just one sound may be placed.
TEST(FreeWeapon, AShotSpendsOneFromTheGunAndItsSlotAndAnEmptyGunClicksOnce) {
  struct Case {
    std::int8_t weapon;
    std::uint8_t count, after;
    std::uint32_t sound;
    std::int32_t level;
  };
  for (const Case k : {Case{32, 5, 4, 1400, 128}, Case{35, 5, 5, 1400, 48}, Case{32, 0, 0, 1401, 128}}) {
    Armed t(k.weapon);
    t.world.save.items[0] = {static_cast<std::uint8_t>(k.weapon + 128), k.count, 0, 0};
    t.world.held.slot = 0;
    t.world.held.count = k.count;
    t.c().upper_state = 25;
    t.c().lower_state = 34;
    t.step(0);
    t.c().upper_anim.keyframe = 0;  // inside the window again
    t.step(0);
    EXPECT_EQ(t.world.held.count, k.after) << int(k.weapon);
    EXPECT_EQ(t.world.save.items[0].count, k.after);
    ASSERT_EQ(t.sinks.placed.size(), 1u) << int(k.weapon) << ": " << t.last();
    EXPECT_EQ(t.sinks.placed[0].sound, k.sound);
    EXPECT_EQ(t.sinks.placed[0].a, k.level);
    if (k.count == 0) {
      EXPECT_EQ(t.trace[0].find("noise 32") != std::string::npos, true) << t.trace[0];
    }
  }
  // The click jumps to three keyframes before the end entry's last (entry 3: 40).
  Armed t;
  t.world.held.count = 0;
  t.c().upper_state = 25;
  t.c().lower_state = 20;
  t.step(0);
  EXPECT_EQ(t.c().upper_anim.keyframe, 37);
  // time holds the keyframe with 12 more bits below it, so 37 becomes 151552. Were it left behind,
  // the keyframe and the time would disagree.
  EXPECT_EQ(t.c().upper_anim.time, 37 << 12);
  EXPECT_EQ(t.c().lower_anim.keyframe, 37);
}

TEST(FreeWeapon, AnEmptyGunWithSpareAmmunitionReloads) {
  struct Case {
    std::uint8_t count, spare, count_after, spare_after;
  };
  // held.count is what the gun holds and held.loaded the spare rounds. With 3 in a magazine of 10
  // there is room for 7: a spare of 5 is used up and gives 8, while 20 fills it to 10 and leaves
  // 13. The save's gun and ammunition items must show the same numbers.
  for (const Case k : {Case{3, 5, 8, 0}, Case{3, 20, 10, 13}}) {
    Armed t;
    t.world.save.items[0] = {160, k.count, 0, 0};
    t.world.save.items[1] = {192, k.spare, 0, 0};
    t.world.held.count = k.count;
    t.world.held.loaded = k.spare;
    t.c().upper_state = 26;
    t.c().lower_state = 35;
    t.step(0);
    EXPECT_EQ(t.world.held.count, k.count_after) << t.last();
    EXPECT_EQ(t.world.held.loaded, k.spare_after);
    EXPECT_EQ(t.world.save.items[0].count, k.count_after);
    EXPECT_EQ(t.world.save.items[1].count, k.spare_after);
    EXPECT_EQ(t.c().upper_state, 19);
    EXPECT_EQ(t.c().lower_state, 20);
    ASSERT_FALSE(t.sinks.placed.empty());
    EXPECT_EQ(t.sinks.placed[0].sound, 1402u);
  }
  // Asked to fire with none in the gun, it reloads instead.
  Armed t;
  t.world.held.count = 0;
  t.world.held.loaded = 5;
  t.c().upper_state = 19;
  t.c().upper_anim.status = 57;
  t.c().upper_anim.keyframe = 0;
  t.c().upper_started = 1;
  t.step(ATTACK);
  EXPECT_EQ(t.c().upper_state, 26) << t.last();
  EXPECT_EQ(t.c().lower_state, 35);
}

// A reload asked (run pressed while aiming) is taken for guns, weapons 32
// and up: 31 with a gun's item and ammunition still is not reloaded.
TEST(FreeWeapon, AReloadAskedIsForGunsFrom32) {
  for (const std::int8_t weapon : {std::int8_t{31}, std::int8_t{32}}) {
    Armed t(weapon);
    t.world.save.equipped_weapon = 160;  // a gun's item either way
    t.world.options.weapon_control = 1;
    t.world.held.count = 3;
    t.world.held.loaded = 5;
    // Weapon 31 gets the same item, spare rounds and magazine as the gun, so nothing but its
    // number can refuse the reload.
    t.data->tables.magazines[31] = 10;
    t.c().upper_state = 19;
    t.c().upper_anim.status = 57;
    t.c().upper_anim.keyframe = 0;
    t.c().upper_started = 1;
    t.step(AIM);
    t.step(AIM | RUN);
    EXPECT_EQ(t.c().upper_state == 26, weapon >= 32) << int{weapon} << ": " << t.last();
  }
}

// With option 1 the weapon stays up while AIM is held and letting go lowers it. With option 0
// letting go changes nothing, and a new press lowers it. Either way the legs leave the aimed state
// 20 for 0.
TEST(FreeWeapon, TheWeaponIsLoweredByReleaseOrBySecondPressByTheOption) {
  for (const std::uint8_t control : {1, 0}) {
    Armed t;
    t.world.options.weapon_control = control;
    t.c().upper_state = 19;
    t.step(control ? AIM : 0);
    EXPECT_EQ(t.c().upper_state, 19) << int(control) << ": " << t.last();
    t.step(control ? 0 : AIM);
    EXPECT_EQ(t.c().upper_state, 24) << int(control) << ": " << t.last();
    EXPECT_EQ(t.c().aiming, 0);
    EXPECT_EQ(t.c().lower_state, 0);
  }
}

TEST(FreeWeapon, AHeldBlowIsItsOwnVariantWithoutFollowUp) {
  for (const bool held : {true, false}) {
    Armed t(1);
    t.c().upper_state = 25;
    t.c().lower_state = 34;
    t.c().attack_held = held ? 1 : 0;
    t.c().attack_tap = held ? 0 : 1;
    // Called directly, so the states and the keyframe set here are not moved on by the rest of the
    // update. A held blow swaps weapon 1 for 11 and sets attack_mode; a tap keeps 1. At keyframe
    // 644 only the tap may ask for a follow-up.
    game::corve::weapon_use::step(t.world, t.sinks);
    EXPECT_EQ(t.world.held.weapon, held ? 11 : 1);
    EXPECT_EQ(t.c().aim.attack_mode, held ? 1 : 0);
    EXPECT_EQ(t.c().upper_anim.status, held ? 56 : 60);
    t.c().upper_anim.status = 63;
    t.c().upper_anim.keyframe = 644;  // inside weapon 1's follow-up window
    game::corve::weapon_use::step(t.world, t.sinks);
    EXPECT_EQ(t.c().aim.follow_up, held ? 0 : 1);
  }
}

}  // namespace
}  // namespace game_corve_free_test
