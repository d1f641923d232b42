/*
 * Checks how Vessa's control answers hits, distances, the camera and the story's flags, by putting
 * her in a chosen state on a creature bench, stepping it and reading her slot and fields back.
 * Nearly all the tests go through fighter(), which spends her first step and sets both bodies
 * resting, because that step overwrites fields written before it. The camera helpers decide
 * whether she counts as on screen, which chooses between fighting and hiding. The ride tests call
 * her update directly, and the last test runs one bench through the whole fight and compares its
 * lines with a golden file.
 */
#include "game/src/chars/monster_vessa.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/corve.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/chars/monster_vessa_fixture.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::monster_vessa_test {
namespace {

namespace cr = ::testing::creatures;
namespace mv = monster_vessa;
using cr::Place;
using Fields = extras::MonsterVessa;
using ::game::testing::vessa::setup;

// Reads without changing the slot: when it holds no MonsterVessa fields the answer is a shared
// default one, so an expectation fails on a value instead of following a null pointer. Writes go
// through fields_of().
const Fields& fields(cr::Bench& b, std::size_t j) {
  static const Fields NONE{};
  const auto* f = b.world().chars.slots.at(j).extras.get<Fields>();
  return f ? *f : NONE;
}
Fields& fields_of(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
Character& slot_of(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

// Counts the sounds the bench lists at this moment. The tests add it up after each step, so a
// total is right only while the list holds the last step's sounds alone.
std::int64_t count(const cr::Bench& b, std::uint16_t sound) {
  return std::count(b.sounds().begin(), b.sounds().end(), sound);
}

// A camera at `eye` (world units) looking along +z: what lies ahead of it is on screen.
void look_along_z(world::World& w, std::array<std::int32_t, 3> eye) {
  // The view's eye is in sixteenths of world units, so all three offsets are shifted down by 4: an
  // eye at z 100000 is stored as 6250, and a height of -6000 as -375.
  w.view.eye = {eye[0] >> 4, eye[1] >> 4, eye[2] >> 4};
  ::game::camera::follow::publish(w.view, {anim::bones::IDENTITY, w.view.eye}, true);
  w.screen_width = 320;
  w.screen_height = 240;
  w.projection_distance = 256;
}
// A camera that sees none of the park: far off, looking away.
void look_away(world::World& w) {
  // The turn negates the x and z axes, so its third column, the forward axis, is -z. From an eye
  // at the origin, spots with a positive z lie behind it.
  w.view.eye = {0, 0, 0};
  ::game::camera::follow::publish(w.view, {{{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}}, w.view.eye}, true);
  w.screen_width = 320;
  w.screen_height = 240;
  w.projection_distance = 256;
}
// A camera high above the merry-go-round looking down on it all.
void look_down(world::World& w) {
  // Height grows toward -y, so the eye hangs 200000 above the centre, stored as -12500.
  w.view.eye = {mv::CENTRE_X >> 4, -200000 >> 4, mv::CENTRE_Z >> 4};
  // The camera's own turn: its forward axis (third column) points down, +y.
  ::game::camera::follow::publish(w.view, {{{{4096, 0, 0}, {0, 0, 4096}, {0, -4096, 0}}}, w.view.eye}, true);
  w.screen_width = 320;
  w.screen_height = 240;
  w.projection_distance = 256;
}

// Her slot after its first step, as the park's fight leaves her: both bodies resting.
std::size_t fighter(cr::Bench& b, Place at, std::int32_t phase = 0) {
  // The step must come before the writes below, since it refills her health, shots and other
  // fields. Tests that need a field at some value set it after this function returns.
  const std::size_t j = b.spawn(mv::KIND, 0, at);
  b.step();
  auto& v = fields_of(b, j);
  // Action 1 is resting. It is written to both bodies so that whatever the first step chose for
  // them does not leak into the test.
  v.lower_action = v.upper_action = 1;
  mv::phase(slot_of(b, j)) = phase;
  return j;
}

// ---- the first step ---------------------------------------------------------------

TEST(FirstStep, SetsHerUpWhateverHerFieldsHeld) {
  // Each field gets a value that differs from the one expected after setting up, so a field that
  // the first step forgot would show.
  cr::Bench b(setup());
  ASSERT_EQ(b.failed(), "");
  const std::size_t j = b.spawn(mv::KIND, 0, {96000, 0, 140000, 0});
  auto& v = fields_of(b, j);
  v.shots_left = 3;
  v.aim_pitch = 77;
  v.horse = 6;
  v.unarmed = 1;
  v.upper.counter = 4;
  slot_of(b, j).health = 5;
  b.step();
  const auto& s = slot_of(b, j);
  const auto& f = fields(b, j);
  EXPECT_EQ(s.extras.tag(), 10);
  EXPECT_EQ(s.control_state, 1);
  EXPECT_EQ(s.health, 16384000);
  EXPECT_EQ(f.shots_left, 10);
  EXPECT_EQ(f.aim_pitch, 1024);
  EXPECT_EQ(f.horse, 0);
  EXPECT_EQ(f.unarmed, 0);
  EXPECT_EQ(f.count, 1);  // cleared, then counted by the step
  // Unlike count, this one is not cleared: the 4 written before the step is counted up to 5.
  EXPECT_EQ(f.upper.counter, 5);
  EXPECT_EQ(f.upper.unlocked, 1);
  EXPECT_EQ(f.upper.visible, 1);
  // Both bits of 0x104 must be set; the mask leaves the other flags out of the test.
  EXPECT_EQ(s.flags & 0x104, 0x104);
  EXPECT_EQ(s.shape.kind, 3);
  // The gun in her hand (part 2) is hidden and the one put away (part 3) shown.
  const auto* model = models::model_of(b.world().chars.models, mv::KIND);
  ASSERT_NE(model, nullptr);
  ASSERT_GE(model->skeleton.slots.size(), 4u);
  EXPECT_EQ(model->skeleton.slots[2].hidden, 1);
  EXPECT_EQ(model->skeleton.slots[3].hidden, 0);
}

// Two ways for control not to run: with no table the step has its usual two frames, with the table
// it has 0 frames. Either way her fields are claimed (tag 10), but count stays 0 and she does not
// move.
TEST(FirstStep, WithoutHerTableOrOnAPausedStepOnlyHerFieldsAreKept) {
  for (const bool table : {false, true}) {
    cr::Bench b(setup(table));
    const std::size_t j = b.spawn(mv::KIND, 0, {96000, 0, 140000, 0});
    b.step(table ? 0 : 2);
    const auto& s = slot_of(b, j);
    EXPECT_EQ(s.extras.tag(), 10) << table;
    EXPECT_EQ(fields(b, j).count, 0) << table;  // control did not run
    EXPECT_EQ(std::make_pair(s.position[0], s.position[2]), std::make_pair(96000, 140000)) << table;
  }
}

// ---- hits --------------------------------------------------------------------------

TEST(Hits, HalvedUnlessRidingThrownAwayWhileReelingIgnoredInScenes) {
  // A step of two frames is 136 on her timers. Recent damage loses 15 for each of these, so 2040 a
  // step, and the decay comes off before the step's hit is added.
  constexpr std::int32_t DECAY = 15 * 136;  // one step of two frames
  struct Case {
    const char* name;
    std::int32_t phase;
    std::uint16_t lower, upper;
    std::int32_t recent;  // before the step's decay
    std::int32_t damage;
    std::int32_t taken;  // off her health
    std::int32_t left;  // in the slot's damage
    std::int32_t recent_after;
    std::uint16_t lower_after, upper_after;
  };
  // Reeling starts when recent damage reaches 800 · U. In "heavy", 500 · U + DECAY decays to 500 ·
  // U, the halved hit adds 300 · U, and the sum makes her reel (9) and is reset to 0. One unit
  // less leaves 800 · U − 1 and she walks on. Legs that ride keep action 12 even when the upper
  // body reels.
  constexpr std::int32_t U = 4096;
  const Case cases[] = {
      {"walking", 2, 1, 1, 0, 600 * U, 300 * U, 0, 300 * U, 1, 1},
      {"riding", 2, 12, 12, 0, 600 * U, 600 * U, 0, 0, 12, 9},
      {"reeling", 2, 1, 9, 0, 600 * U, 0, 0, 0, 1, 9},
      {"getting_off", 2, 11, 11, 0, 600 * U, 0, 0, 0, 11, 11},
      {"disarmed", 3, 1, 1, 0, 600 * U, 0, 600 * U, 0, 1, 1},
      {"posed", 12, 1, 1, 0, 600 * U, 0, 600 * U, 0, 1, 1},
      {"heavy", 2, 1, 1, 500 * U + DECAY, 600 * U, 300 * U, 0, 0, 9, 9},
      {"below_heavy", 2, 1, 1, 500 * U + DECAY - 1, 600 * U, 300 * U, 0, 800 * U - 1, 1, 1},
      {"heavy_riding_legs", 2, 12, 1, 500 * U + DECAY, 600 * U, 300 * U, 0, 0, 12, 9},
      {"one_unit_halved_away", 2, 1, 1, 0, 1, 0, 0, 0, 1, 1},
  };
  // A hit can end in three ways: taken off her health, thrown away (the slot's damage becomes 0
  // with her health unchanged, as while reeling or getting off), or left waiting in the slot, as
  // in phases 3 and 12. Checking both taken and left tells them apart.
  for (const Case& c : cases) {
    cr::Bench b(setup());
    const std::size_t j = fighter(b, {96000, 0, 140000, 0}, c.phase);
    auto& v = fields_of(b, j);
    v.lower_action = c.lower;
    v.upper_action = c.upper;
    v.upper.step = v.upper.step;
    Character& s = slot_of(b, j);
    mv::recent_damage(s) = c.recent;
    s.damage = c.damage;
    s.state_step = 1;
    const std::int32_t health = s.health;
    b.step();
    const Character& t = slot_of(b, j);
    EXPECT_EQ(health - t.health, c.taken) << c.name;
    EXPECT_EQ(t.damage, c.left) << c.name;
    EXPECT_EQ(mv::recent_damage(slot_of(b, j)), c.recent_after) << c.name;
    EXPECT_EQ(fields(b, j).lower_action, c.lower_after) << c.name;
    EXPECT_EQ(fields(b, j).upper_action, c.upper_after) << c.name;
  }
}

TEST(Hits, AHitTurnsHerAwayFromThePlayerAndStopsHerCircling) {
  cr::Bench b(setup());
  // The player stands at (96000, 120000), 20000 toward -z of her.
  const std::size_t j = fighter(b, {96000, 0, 140000, 1024}, 2);
  fields_of(b, j).walk_mode = 1;
  fields_of(b, j).walk_time = 5000;
  // Halved to 2048, far below the 800 · 4096 that makes her reel, so the turn and the end of
  // circling come from an ordinary hit.
  slot_of(b, j).damage = 4096;
  b.step();
  EXPECT_EQ(fields(b, j).heading_offset, -1024);  // the blow's way (0) less her facing
  EXPECT_EQ(fields(b, j).walk_mode, 0);
  EXPECT_EQ(fields(b, j).walk_time, 0);
}

TEST(Hits, TheLastHitSetsTheStoryFlagAndStopsThePlayersWeapon) {
  cr::Bench b(setup());
  const std::size_t j = fighter(b, {96000, 0, 140000, 0}, 2);
  auto& w = b.world();
  // Both weapon values start nonzero so that the zeros after the step show that the last hit
  // cleared them.
  w.corve.motor_timer = 4000;
  w.combat.motor_flags = 3;
  slot_of(b, j).health = 1000;
  slot_of(b, j).damage = 2000;  // halved: 1000, health 0
  b.step();
  EXPECT_EQ(slot_of(b, j).health, 0);
  EXPECT_TRUE(w.save.story_flag(446));
  EXPECT_EQ(w.corve.no_damage, 1);
  EXPECT_EQ(w.corve.motor_timer, 0);
  EXPECT_EQ(w.combat.motor_flags, 0);
  EXPECT_EQ(w.combat.motor_level, 32);
  // The next step clears the boss-down flag; a dead player stops her hits.
  w.corve.dead = 1;
  slot_of(b, j).damage = 800;
  b.step();
  EXPECT_EQ(w.corve.no_damage, 0);
  EXPECT_EQ(slot_of(b, j).damage, 800);
}

// ---- tables ------------------------------------------------------------------------

TEST(Tables, WalkSpeedsAndRatesByKeyframe) {
  // Speeds and rates at sampled keyframes of the walk, status 3. In the units where 30 · 4096 is
  // 30 keyframes a second, the rates are 24, 26 or 28, and 16, 17 or 18 while circling.
  struct Case {
    std::int32_t keyframe;
    std::int16_t speed, circling;
    std::int32_t circling_rate, rate;
  };
  const Case cases[] = {{0, 4915, 3276, 73728, 114688},  {1, 4096, 2867, 73728, 114688},
                        {2, 3276, 2457, 73728, 114688},  {4, 2457, 2048, 73728, 114688},
                        {5, 4096, 2867, 65536, 98304},   {8, 4096, 2867, 69632, 106496},
                        {11, 4096, 2867, 73728, 114688}, {13, 3276, 2457, 73728, 114688},
                        {15, 2457, 2048, 73728, 114688}, {16, 4915, 3276, 65536, 98304},
                        {17, 4096, 2867, 65536, 98304},  {18, 4096, 2867, 69632, 106496},
                        {19, 4915, 3276, 69632, 106496}, {23, 4915, 3276, 73728, 114688}};
  for (const Case& c : cases) {
    const auto k = mv::walk_key(c.keyframe);
    ASSERT_TRUE(k) << c.keyframe;
    EXPECT_EQ(std::make_pair(k->speed, k->circling_speed), std::make_pair(c.speed, c.circling)) << c.keyframe;
    // Only walk mode 1 takes the circling rate; modes 0 and 2 share the other one.
    EXPECT_EQ(mv::walk_rate(3, c.keyframe, 1, 1), c.circling_rate) << c.keyframe;
    EXPECT_EQ(mv::walk_rate(3, c.keyframe, 1, 0), c.rate) << c.keyframe;
    EXPECT_EQ(mv::walk_rate(3, c.keyframe, 1, 2), c.rate) << c.keyframe;
  }
  // The walk has keyframes 0 to 23. Outside them there is no key and the rate is 0, so a caller
  // must test the key before reading it. The rate is also 0 for a status other than 3 and when the
  // third argument is 0.
  EXPECT_FALSE(mv::walk_key(24));
  EXPECT_FALSE(mv::walk_key(-1));
  EXPECT_EQ(mv::walk_rate(3, 24, 1, 0), 0);
  EXPECT_EQ(mv::walk_rate(2, 5, 1, 0), 0);
  EXPECT_EQ(mv::walk_rate(3, 5, 0, 0), 0);
}

// Horses 0 and 5 have half a turn (2048) taken off their angle, which can make it negative, as 427
// − 2048 = −1621; horses 6 and 9 do not. The cases 5 and 6 pin where this changes.
TEST(Tables, HorseFacings) {
  EXPECT_EQ(mv::horse_facing(0), 427 - 2048);
  EXPECT_EQ(mv::horse_facing(5), 3840 - 2048);
  EXPECT_EQ(mv::horse_facing(6), 171);
  EXPECT_EQ(mv::horse_facing(9), 3243);
}

// ---- hiding -----------------------------------------------------------------------

TEST(Hiding, TheRingFollowsThePlayersDistanceFromTheCentre) {
  // The player on the centre's +z side: the nearest spot of each ring lies on that axis.
  struct Case {
    std::int32_t dz;
    std::int32_t spot_z;
  };
  cr::Bench b(setup());
  const std::size_t j = fighter(b, {96000, 0, 140000, 0}, 2);
  auto& w = b.world();
  look_away(w);
  std::vector<Case> cases;
  // Find each threshold through her own measure, as the game's root rounds it.
  std::int32_t near_end = 13000, middle_end = 26500;
  while (mv::distance(0, near_end) < 13108) ++near_end;
  while (mv::distance(0, middle_end) <= 26624) ++middle_end;
  // Three rings, 10240, 16384 and 28672 from the centre. A distance is read in steps of 16, so 16
  // less than a threshold is the last reading on its near side, and each pair of cases brackets
  // one change of ring.
  cases = {{near_end - 16, 10240}, {near_end, 16384}, {middle_end - 16, 16384}, {middle_end, 28672}};
  for (const Case& c : cases) {
    w.corve.x = mv::CENTRE_X;
    w.corve.z = mv::CENTRE_Z + c.dz;
    Character& s = slot_of(b, j);
    // Put back before each case, because the call moves her and sets jumped; otherwise a case
    // could pass on what the one before it left.
    s.position = {0, 0, 0};
    s.jumped = 0;
    // The last argument is the distance a new spot must beat. 1 << 30 is larger than the distances
    // here, so only the ring and the camera decide.
    mv::step_out_of_sight(w, j, 1 << 30);
    EXPECT_EQ(s.position[0], mv::CENTRE_X) << c.dz;
    EXPECT_EQ(s.position[2] - mv::CENTRE_Z, c.spot_z) << c.dz;
    EXPECT_EQ(s.jumped, 1) << c.dz;
  }
}

TEST(Hiding, NeverFartherThanSheWasNorOntoASpotOnScreen) {
  cr::Bench b(setup());
  const std::size_t j = fighter(b, {96000, 0, 140000, 0}, 2);
  auto& w = b.world();
  look_away(w);
  w.corve.x = mv::CENTRE_X;
  w.corve.z = mv::CENTRE_Z + 12000;  // the near ring; its nearest spot 1760 off
  Character& s = slot_of(b, j);
  // An easily known place: x still 5 after a call means she was not moved.
  s.position = {5, 0, 5};
  mv::step_out_of_sight(w, j, mv::distance(0, 1760));  // not nearer than her: stays
  EXPECT_EQ(s.position[0], 5);
  // Everything on screen: she stays wherever the limit.
  look_down(w);
  // The limit would allow a move, so staying put here comes from the camera alone.
  mv::step_out_of_sight(w, j, 1 << 30);
  EXPECT_EQ(s.position[0], 5);
  // Turning toward the player: 128 at most.
  look_away(w);
  // She faces −z while the player, 1760 beyond the spot, is toward +z, heading 0. The full turn
  // would be 2048, but one call turns her by 128 only, to 1920.
  s.rotation[1] = 2048;
  mv::step_out_of_sight(w, j, 1 << 30);
  EXPECT_EQ(s.position[2] - mv::CENTRE_Z, 10240);
  EXPECT_EQ(s.rotation[1], 2048 - 128);
}

TEST(Hiding, NearestHiddenHorse) {
  cr::Bench b(setup());
  fighter(b, {96000, 0, 140000, 0}, 2);
  auto& w = b.world();
  look_away(w);
  const auto& h3 = mv::HORSES[3];
  // The horses' bases are offsets from the centre. Standing 1000 beside the base of horse 3 makes
  // it the nearest; the camera then decides whether it may be chosen.
  w.corve.x = mv::CENTRE_X + h3.base_x + 1000;
  w.corve.z = mv::CENTRE_Z + h3.base_z;
  EXPECT_EQ(mv::nearest_hidden_horse(w), 3);
  look_down(w);
  EXPECT_EQ(mv::nearest_hidden_horse(w), -1);
  // Far from every horse: none.
  look_away(w);
  // No horse is on screen here, so the −1 comes from the distance and not from the camera as in
  // the case above.
  w.corve.z = mv::CENTRE_Z + 200000;
  EXPECT_EQ(mv::nearest_hidden_horse(w), -1);
}

// ---- the armed fight -------------------------------------------------------------------

// She stands 20000 ahead of the player, seen by a camera behind him, and has
// been on screen three seconds.
struct Armed {
  // Declared before j and built first, since the constructor spawns her on it.
  cr::Bench b{setup()};
  std::size_t j = 0;
  explicit Armed(std::int32_t z = 140000) {
    j = fighter(b, {96000, 0, z, 2048}, 0);
    look_along_z(b.world(), {96000, -6000, 100000});
    // Three seconds of 4096 each. It is written by hand because the only step so far ran before
    // the camera was placed.
    fields_of(b, j).time_on_screen = 12288;
  }
  const Fields& f() { return fields(b, j); }
};

TEST(Armed, SheIsOnScreenWhereTheCameraLooks) {
  Armed a;
  a.b.step();
  EXPECT_EQ(a.f().on_screen, 1);
  look_away(a.b.world());
  a.b.step();
  EXPECT_EQ(a.f().on_screen, 0);
  // Leaving the screen sets the time back to 0 instead of pausing it, so she has to be seen afresh
  // for the full time.
  EXPECT_EQ(a.f().time_on_screen, 0);
}

TEST(Armed, ABurstOfThreeThenTheGunIsLowered) {
  Armed a;
  int shots = 0, aims = 0;
  bool lowered = false;
  // The counts are summed step by step up to the step in which the gun is lowered. The limit of
  // 600 makes a burst that never ends fail the test below instead of hanging it.
  for (int i = 0; i < 600 && !lowered; ++i) {
    a.b.step();
    shots += static_cast<int>(count(a.b, 1622));
    aims += static_cast<int>(count(a.b, 1620));
    lowered = a.f().upper_action == mv::LOWER_GUN;
  }
  ASSERT_TRUE(lowered);
  EXPECT_EQ(a.f().burst, 3);
  EXPECT_EQ(a.f().shots_left, 7);
  EXPECT_EQ(shots, 3);
  EXPECT_EQ(aims, 1);
  EXPECT_EQ(a.f().lower_action, 1);  // far off she aims walking
  // The gun goes down and she rests again.
  for (int i = 0; i < 100 && a.f().upper_action != 1; ++i) a.b.step();
  EXPECT_EQ(a.f().upper_action, 1);
}

TEST(Armed, AHitOnThePlayerEndsTheBurst) {
  Armed a;
  for (int i = 0; i < 300 && a.f().upper_action != mv::SHOOT; ++i) a.b.step();
  ASSERT_EQ(a.f().upper_action, mv::SHOOT);
  // Set once she is already shooting, to stand for a shot that struck. One shot then ends the
  // burst: burst is 1, 10 − 1 = 9 shots are left, she starts circling, and shot_hit is back at 0.
  a.b.world().corve.attack_received = 63;  // the attack test's answer
  for (int i = 0; i < 100 && a.f().upper_action == mv::SHOOT; ++i) a.b.step();
  EXPECT_EQ(a.f().upper_action, mv::LOWER_GUN);
  EXPECT_EQ(a.f().burst, 1);
  EXPECT_EQ(a.f().shots_left, 9);
  EXPECT_EQ(a.f().walk_mode, 1);
  EXPECT_EQ(a.f().shot_hit, 0);
}

TEST(Armed, TheLastShotThenPhaseThreeAndFlag444) {
  Armed a(132000);  // near: the stance below too
  fields_of(a.b, a.j).shots_left = 1;
  bool shot = false;
  // Stops on the first step that leaves phase 0, so the phase and flag read below are those of the
  // change itself.
  for (int i = 0; i < 400 && mv::phase(slot_of(a.b, a.j)) == 0; ++i) {
    a.b.step();
    shot = shot || count(a.b, 1622) > 0;
  }
  EXPECT_TRUE(shot);
  EXPECT_EQ(a.f().shots_left, 0);
  EXPECT_EQ(mv::phase(slot_of(a.b, a.j)), 3);
  EXPECT_TRUE(a.b.world().save.story_flag(444));
}

TEST(Armed, LowHealthDisarmsHerAtOnce) {
  Armed a;
  // One less than half of her full 16384000, which is 8192000.
  slot_of(a.b, a.j).health = 8191999;
  a.b.step();
  EXPECT_EQ(mv::phase(slot_of(a.b, a.j)), 3);
  EXPECT_TRUE(a.b.world().save.story_flag(444));
}

TEST(Armed, NearThePlayerSheStrikes) {
  // 3000 from the player, inside her reach of 3276.
  Armed a(123000);
  a.b.step();
  EXPECT_EQ(a.f().lower_action, mv::STRIKE);
  EXPECT_EQ(a.f().upper_action, mv::STRIKE);
  // With the player dead she only walks.
  Armed d(123000);
  d.b.world().corve.health = 0;
  d.b.step();
  EXPECT_EQ(d.f().upper_action, 1);
}

// The offset along z at which her distance (the offsets >> 4, the root of
// their squares, in steps of 16) reads exactly `d`.
std::int32_t gap_for(std::int32_t d) {
  // Looks up to 512 either side of d for an offset that the game's own root reads as d; 3264, for
  // example, needs a root of 204. A d that no offset gives, such as one that is not a multiple of
  // 16, returns −1, which callers must check.
  for (std::int32_t dz = std::max(0, d - 512); dz <= d + 512; dz += 16) {
    const auto x = static_cast<std::uint32_t>(dz >> 4);
    if (static_cast<std::int32_t>(maths::isqrt(x * x)) * 16 == d) return dz;
  }
  return -1;
}

// Armed and resting, she strikes with her gun when the player is nearer
// than 3276; else she aims.
TEST(Armed, SheStrikesOnlyNearerThan3276) {
  // Readings are multiples of 16, so 3264 and 3280 are the nearest ones on either side of 3276.
  for (const auto& [distance, strikes] : {std::pair{3264, true}, std::pair{3280, false}, std::pair{3248, true}}) {
    const std::int32_t gap = gap_for(distance);
    ASSERT_GE(gap, 0) << distance;
    Armed a(120000 + gap);
    // Written again because the first step inside fighter() may have moved her, and the gap has to
    // be exact.
    slot_of(a.b, a.j).position = {96000, 0, 120000 + gap};
    a.b.step();
    EXPECT_EQ(a.f().distance_to_corve, distance);
    EXPECT_EQ(a.f().upper_action, strikes ? mv::STRIKE : mv::AIM) << distance;
  }
}

// Her aim waits 12 bits of a draw, taken as it starts; once her aiming pose
// is held she fires when the aim's time has passed that wait.
TEST(Armed, TheAimWaitsItsDrawnTimeThenFires) {
  {
    Armed a;
    auto& f = fields_of(a.b, a.j);
    f.upper_action = mv::AIM;
    f.upper.step = 0;
    // Asks for a draw whose bits 17 to 28 read 3001, so the wait below can only match if she takes
    // it from those bits.
    a.b.force({[](std::uint32_t r) { return ((r >> 17) & 4095) == 3001; }});
    a.b.step();
    EXPECT_EQ(a.f().aim_wait, 3001);
  }
  // The wait must be passed, not just reached: with a wait of 1000 she still aims at 1000 and
  // fires at 1001.
  for (const auto& [timer, fires] : {std::pair{1000, false}, std::pair{1001, true}, std::pair{999, false}}) {
    Armed a;
    auto& f = fields_of(a.b, a.j);
    f.upper_action = mv::AIM;
    f.upper.step = 1;
    f.upper.status = 5;
    f.upper.keyframe = 30;  // the aiming pose's last keyframe
    f.upper.time = 30 << 12;
    f.aim_wait = 1000;
    // The step adds 136 before it compares, so the timer starts that much lower.
    mv::action_timer(slot_of(a.b, a.j)) = timer - 136;
    a.b.step();
    EXPECT_EQ(a.f().upper_action, fires ? mv::SHOOT : mv::AIM) << timer;
  }
}

// Direct steps of her routine at the merry-go-round, away from the bench's ground.
struct AtTheRide {
  cr::Bench b{setup()};
  std::size_t j = 0;
  AtTheRide() {
    j = fighter(b, {96000, 0, 140000, 0}, 0);
    look_away(b.world());
    b.world().corve.x = mv::CENTRE_X;
    b.world().corve.z = mv::CENTRE_Z - 60000;
  }
  void step() {
    // The bench's own step is bypassed, so the clock has to be moved on here.
    ++b.world().clock.ticks;
    mv::update(b.world(), b.io(), j);
  }
  Fields& f() { return fields_of(b, j); }
};

TEST(Ride, SeatedOnHerHorseUntilTenSecondsPass) {
  AtTheRide r;
  auto& f = r.f();
  f.lower_action = f.upper_action = mv::RIDE;
  f.horse = 3;
  f.horse_height = -2000;
  // Ten seconds are 40960. After seven steps the timer is at 40952 and she is still seated; the
  // eighth takes it to 41088 and she gets off.
  mv::action_timer(slot_of(r.b, r.j)) = 40000;
  slot_of(r.b, r.j).state_step = 0;
  r.step();
  const auto& s = slot_of(r.b, r.j);
  EXPECT_EQ(s.position[0], mv::CENTRE_X + mv::HORSES[3].seat_x);
  EXPECT_EQ(s.position[2], mv::CENTRE_Z + mv::HORSES[3].seat_z);
  // The seat is 1843 above the horse's height, and up is toward −y.
  EXPECT_EQ(s.position[1], -2000 - 1843);
  EXPECT_EQ(s.rotation[1], mv::horse_facing(3));
  EXPECT_EQ(s.jumped, 1);
  int steps = 1;
  while (r.f().lower_action == mv::RIDE && steps < 50) {
    r.step();
    ++steps;
  }
  EXPECT_EQ(r.f().lower_action, mv::GET_OFF);
  EXPECT_EQ(r.f().upper_action, mv::GET_OFF);
  EXPECT_EQ(steps, 8);  // 40000 + 8 · 136 passes 40959
  EXPECT_EQ(mv::action_timer(slot_of(r.b, r.j)), 0);
  // Getting off plays backward to its first keyframe, then she walks.
  for (int i = 0; i < 40 && r.f().lower_action == mv::GET_OFF; ++i) r.step();
  EXPECT_EQ(r.f().lower_action, 1);
  // Down is +y, so she may end at height 0 or above it but not under it.
  EXPECT_LE(slot_of(r.b, r.j).position[1], 0);
}

TEST(Ride, SixSecondsOnScreenEndItToo) {
  AtTheRide r;
  auto& f = r.f();
  f.lower_action = f.upper_action = mv::RIDE;
  f.horse = 7;
  const auto& h = mv::HORSES[7];
  look_along_z(r.b.world(), {mv::CENTRE_X + h.seat_x, -6000, mv::CENTRE_Z + h.seat_z - 30000});
  r.step();  // seated where the camera looks
  // The screen test reads where she was before this step seated her, so it lags one step behind
  // the move.
  ASSERT_EQ(r.f().on_screen, 0);
  // Six seconds are 24576. The next step brings the time to 24440 and she rides on; the one after
  // reaches 24576 and ends the ride.
  r.f().time_on_screen = 24576 - 2 * 136;
  r.step();
  EXPECT_EQ(r.f().on_screen, 1);
  EXPECT_EQ(r.f().lower_action, mv::RIDE);
  r.step();
  EXPECT_EQ(r.f().lower_action, mv::GET_OFF);
}

TEST(Ride, AHitWhileRidingThrowsHerOff) {
  AtTheRide r;
  auto& f = r.f();
  f.lower_action = f.upper_action = mv::RIDE;
  f.horse = 2;
  // A walking Vessa would shrug this off; in the saddle a hit this small is enough to make her
  // reel, and the reel leads to getting off.
  slot_of(r.b, r.j).damage = 4096;
  r.step();
  EXPECT_EQ(r.f().upper_action, mv::REEL);
  for (int i = 0; i < 40 && r.f().upper_action == mv::REEL; ++i) r.step();
  EXPECT_EQ(r.f().lower_action, mv::GET_OFF);
  EXPECT_EQ(r.f().upper_action, mv::GET_OFF);
}

// ---- the unarmed fight --------------------------------------------------------------

TEST(Unarmed, AGrabThatHoldsChokesOneThatMissesReleases) {
  for (const bool hold : {true, false}) {
    cr::Bench b(setup());
    const std::size_t j = fighter(b, {96000, 0, 122000, 2048}, 1);
    auto& f = fields_of(b, j);
    f.lower_action = f.upper_action = mv::LUNGE;
    // An unusual number, so that hold_id reading 5 shows the hold is recorded under her own spawn
    // point.
    slot_of(b, j).spawn_point = 5;
    auto& corve = b.world().corve;
    corve.hold_id = -1;
    // 66 is the answer of a grab that landed and −1 of one that did not. It is set beforehand and
    // read when the lunge comes to its end.
    corve.attack_received = hold ? 66 : -1;
    for (int i = 0; i < 60 && fields(b, j).upper_action == mv::LUNGE; ++i) b.step();
    EXPECT_EQ(fields(b, j).upper_action, hold ? mv::CHOKE : mv::RELEASE) << hold;
    EXPECT_EQ(fields(b, j).lower_action, hold ? mv::CHOKE : mv::RELEASE) << hold;
    EXPECT_EQ(corve.hold_id, hold ? 5 : -1) << hold;
    if (hold) {
      b.step();
      // The choke costs him 4 for each unit of time, 544 for a step of two frames, as long as
      // hold_id still names her.
      EXPECT_EQ(corve.damage, 4 * 136);
      corve.hold_id = -1;  // he broke free
      b.step();
      EXPECT_EQ(fields(b, j).upper_action, mv::RELEASE);
      EXPECT_EQ(corve.damage, 0);
    }
    // The release ends circling.
    for (int i = 0; i < 60 && fields(b, j).upper_action == mv::RELEASE; ++i) b.step();
    EXPECT_EQ(fields(b, j).upper_action, 1) << hold;
    EXPECT_EQ(fields(b, j).walk_mode == 1 || fields(b, j).walk_mode >= 2, true) << hold;
  }
}

// Unarmed and resting, from her 31st step of it and within 3275 of the
// player she lunges to grab him when bits 17 to 19 of a draw are 4 or less,
// else strikes.
TEST(Unarmed, SheGrabsOrStrikesByThreeBitsWithin3275) {
  struct Case {
    std::int32_t distance, count;  // the count before this step's one
    std::uint32_t bits;
    std::uint16_t action;
  };
  // The count goes up before it is tested, so 30 becomes the 31st step and 29 falls one short.
  // Bits 4 and 5 are the last that grabs and the first that strikes; at 3280 she rests whatever
  // the draw.
  for (const Case c : {Case{3264, 30, 4, mv::LUNGE}, Case{3264, 30, 5, mv::STRIKE}, Case{3264, 30, 0, mv::LUNGE},
                       Case{3264, 30, 7, mv::STRIKE}, Case{3280, 30, 0, mv::REST}, Case{3264, 29, 0, mv::REST},
                       Case{3248, 40, 3, mv::LUNGE}}) {
    cr::Bench b(setup());
    const std::int32_t gap = gap_for(c.distance);
    ASSERT_GE(gap, 0) << c.distance;
    const std::size_t j = fighter(b, {96000, 0, 120000 + gap, 2048}, 1);
    slot_of(b, j).position = {96000, 0, 120000 + gap};
    auto& f = fields_of(b, j);
    f.walk_mode = 0;
    f.count = static_cast<std::int16_t>(c.count);
    const std::uint32_t bits = c.bits;
    b.force({[bits](std::uint32_t r) { return ((r >> 17) & 7) == bits; }});
    b.step();
    EXPECT_EQ(fields(b, j).upper_action, c.action) << c.distance << " " << c.count << " " << c.bits;
  }
}

TEST(Unarmed, TheChokeTiltFollowsItsTable) {
  struct Case {
    std::int32_t keyframe, fraction;
    std::int16_t tilt;
  };
  // a + fraction·(b − a)/4096, truncated toward 0.
  const Case cases[] = {{91, 0, 0},       {91, 2048, -64},  {92, 1024, -136}, {93, 4095, -65},
                        {98, 2048, -56},  {99, 0, -48},       {101, 2048, 0},   {90, 2048, 0}};
  // The product is cut before it is added, so at fraction 4095 keyframe 93 gives −65, one short of
  // the −64 it is rising to. Keyframes 90 and 101 give 0 even halfway to the next.
  for (const Case& c : cases) {
    cr::Bench b(setup());
    const std::size_t j = fighter(b, {96000, 0, 122000, 2048}, 1);
    auto& f = fields_of(b, j);
    f.lower_action = f.upper_action = mv::CHOKE;
    f.upper.step = 1;
    f.upper.status = 13;
    auto& corve = b.world().corve;
    corve.hold_id = 0;
    corve.attack_received = 66;
    // The tilt follows the player's animation, not hers: his keyframes are the table's plus 832,
    // so 91 is written as 923, and the time holds the keyframe in its upper bits with the fraction
    // in the lower 12.
    corve.lower_anim.time = ((c.keyframe + 832) << 12) + c.fraction;
    corve.lower_anim.keyframe = static_cast<std::int16_t>(c.keyframe + 832);
    b.step();
    EXPECT_EQ(fields(b, j).choke_tilt, c.tilt) << c.keyframe << " " << c.fraction;
  }
}

// ---- the scenes' poses ------------------------------------------------------------

TEST(Poses, PhaseSixBecomesTwelveAtKeyframe343) {
  cr::Bench b(setup());
  const std::size_t j = fighter(b, {96000, 0, 140000, 0}, 6);
  Character& s = slot_of(b, j);
  // Written as a pose already under way, three keyframes before the one that matters.
  s.state_step = 1;
  fields_of(b, j).upper.step = 1;
  s.anim.time = 340 << 12;
  s.anim.status = 31;
  bool seen = false;
  // At 30 keyframes a second a step moves about 30 · 136 = 4080, just under the 4096 of one
  // keyframe, so 343 is not jumped over and is reached well within 10 steps.
  for (int i = 0; i < 10 && mv::phase(slot_of(b, j)) == 6; ++i) {
    b.step();
    seen = seen || slot_of(b, j).anim.keyframe == 343;
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(mv::phase(slot_of(b, j)), 12);
}

TEST(Poses, PhaseFourWaitsForFlag445ThenTheUnarmedFight) {
  cr::Bench b(setup());
  const std::size_t j = fighter(b, {96000, 0, 140000, 0}, 4);
  b.step();
  EXPECT_EQ(slot_of(b, j).anim.status, 9);
  EXPECT_EQ(mv::phase(slot_of(b, j)), 4);
  // The scene's flag is the only thing changed between the two steps, so it alone releases the
  // pose. Phase 1 then begins with unarmed set and both bodies resting.
  b.world().save.set_story_flag(445);
  b.step();
  EXPECT_EQ(mv::phase(slot_of(b, j)), 1);
  EXPECT_EQ(fields(b, j).unarmed, 1);
  EXPECT_EQ(fields(b, j).lower_action, 1);
  EXPECT_EQ(fields(b, j).upper_action, 1);
}

TEST(Poses, RecentDamageEndsSomePosesOnly) {
  for (const std::int32_t phase : {4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    cr::Bench b(setup());
    const std::size_t j = fighter(b, {96000, 0, 140000, 0}, phase);
    // Far less than the 800 · 4096 of a reel, yet still above 0 after the step's decay of 2040.
    // Phases 4, 7 and 8 ignore it; the others go back to phase 0.
    mv::recent_damage(slot_of(b, j)) = 100000;
    b.step();
    const bool ends = phase == 5 || phase == 6 || phase >= 9;
    EXPECT_EQ(mv::phase(slot_of(b, j)), ends ? 0 : phase) << phase;
  }
}

// ---- the golden trace ----------------------------------------------------------------------

TEST(Traces, AgainstTheGoldenFile) {
  // All runs share one bench, so each starts from the state the one before left. Changing the
  // order, a step count or a write changes the lines of the runs that follow too.
  std::vector<std::string> out;
  cr::Bench b(setup());
  const std::size_t j = fighter(b, {96000, 0, 140000, 2048}, 0);
  look_along_z(b.world(), {96000, -6000, 100000});
  game::testing::RunLines lines(b.world());
  const auto run = [&](std::string_view name, int steps, const std::function<void(int)>& before) {
    out.push_back(fmt::format("trace {}", name));
    for (int i = 0; i < steps; ++i) {
      // The callback comes before the step of the same number, so what it writes at 0 already
      // shows in the run's first line.
      if (before) before(i);
      b.step();
      lines.add(b.world(), i);
      for (const auto n : b.sounds()) lines.lines.push_back(fmt::format("sound {}", n));
    }
    out.insert(out.end(), lines.lines.begin(), lines.lines.end());
    // Emptied after being copied out, or the next run would repeat these lines under its own name.
    lines.lines.clear();
  };
  // The armed fight: on screen she aims and fires; off screen she hides.
  run("armed", 240, {});
  run("hidden", 80, [&](int i) {
    if (i == 0) look_away(b.world());
  });
  // Disarmed by the scene's writes, then the unarmed fight near him.
  run("disarmed", 80, [&](int i) {
    if (i == 0) {
      mv::phase(slot_of(b, j)) = 4;
      slot_of(b, j).state_step = 0;
      look_along_z(b.world(), {96000, -6000, 100000});
    }
    if (i == 30) b.world().save.set_story_flag(445);
  });
  run("unarmed", 160, [&](int i) {
    // 3000 short of her, so that she is within reach to grab or strike.
    if (i == 0) b.put_corve({96000, 0, slot_of(b, j).position[2] - 3000, 0});
  });
  // A ride at the merry-go-round, thrown off by a hit; she hides, then dies.
  run("ride", 40, [&](int i) {
    if (i == 0) {
      b.put_corve({mv::CENTRE_X, 0, mv::CENTRE_Z - 40000, 0});
      auto& f = fields_of(b, j);
      // Back from the unarmed fight's phase to 0, since the ride is set up by hand and not reached
      // through play.
      mv::phase(slot_of(b, j)) = 0;
      f.lower_action = f.upper_action = mv::RIDE;
      f.horse = 4;
      f.horse_height = -1200;
      slot_of(b, j).position = {mv::CENTRE_X, 0, mv::CENTRE_Z - 30000};
      slot_of(b, j).state_step = 0;
      f.upper.step = 0;
      look_away(b.world());
    }
    if (i == 20) b.hit(j, 8192);
  });
  run("death", 20, [&](int i) {
    // Even halved this is her health plus 1, so the hit kills her whether she is riding or on
    // foot.
    if (i == 10) b.hit(j, 2 * slot_of(b, j).health + 2);
  });
  // Shows that the death run really reached her last hit, apart from what the golden file holds.
  EXPECT_TRUE(b.world().save.story_flag(446));
  game::testing::golden("monster_vessa.jsonl", out);
}

}  // namespace
}  // namespace game::chars::monster_vessa_test
