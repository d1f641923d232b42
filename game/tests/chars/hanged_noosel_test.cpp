/*
 * Runs one creature of kind 10 in a bench world and checks what each step does to its control
 * state, animation status, timers, sounds and blended shape. Most tests spawn it, let one step set
 * it up, then write straight into its slot and fields to put it in the state under test, step
 * again and read the same slot back. Branches that hang on chance are picked by forcing the random
 * draws. The set-up step has to come first, since it chooses the state, pose, health and speeds
 * that the tests then overwrite. The last test records whole runs and compares them with a golden
 * file.
 */
#include "game/src/chars/hanged_noosel.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/pack_tables.hpp"

namespace game::chars::hanged_noosel_test {
namespace {

namespace cr = ::testing::creatures;
namespace hn = hanged_noosel;
using cr::Place;
using Fields = extras::HangedNoosel;

// The kind number handed to spawn().
constexpr std::int32_t NOOSEL = 10;
// The place is x, y, z and a heading. A full turn is 4096, so 2048 faces towards falling z, which
// is where the tests put the player.
constexpr Place AHEAD{96000, 0, 130000, 2048};

// Builds the bench's settings with the pack's tables in the first map. The tests of broken tables
// edit those same tables through `more`, so they count on it running after the fill.
cr::Setup setup(std::string map = "map6_s03", std::int32_t difficulty = 0,
                std::function<void(data::GameData&)> more = {}) {
  cr::Setup s = tracing::setup_with([](data::GameData& d) { ::testing::pack_tables::fill(d.maps.maps[0]); },
                                    difficulty, std::move(more));
  s.map = std::move(map);
  return s;
}

// Gives a reference into the creature's own record, so a write through it changes what the next
// step sees.
Fields& fields(cr::Bench& b, std::size_t j) { return tracing::fields_of<Fields>(b, j); }
using tracing::slot;
// Counts one sound among those the bench holds. The footstep and cry tests call it after each step
// and count on the list holding that step's sounds alone; a list that kept growing would count old
// sounds again.
std::size_t count(const cr::Bench& b, std::uint16_t sound) {
  return static_cast<std::size_t>(std::count(b.sounds().begin(), b.sounds().end(), sound));
}

// The step after the spawn runs the set-up, which turns the start step into a control state. Tests
// that must act between the two, such as the one that plants a random seed, call spawn()
// themselves.
std::size_t noosel(cr::Bench& b, std::uint8_t step, Place at = AHEAD) {
  const std::size_t j = b.spawn(NOOSEL, step, at);
  b.step(0);
  return j;
}

// ---- the ceiling gaps and set-up -----------------------------------------------------------

TEST(Ceiling, TheGapsOfTwoPlacesTheirEdgesInside) {
  // An empty `gap` is the answer for a place with no list of gaps, which differs from false, a
  // spot under closed ceiling.
  struct Case {
    std::string_view map;
    std::int32_t x, z;
    std::optional<bool> gap;
  };
  // The pairs sit on either side of an edge: in map5_s00 x -163839 is in the gap and -163840 is
  // out, while INT32_MAX and INT32_MIN show sides without a limit and that the comparison does not
  // overflow there. The name must match whole, so "map5_s0" finds no list.
  const Case cases[] = {
      {"map5_s00", -163839, -36863, true},   {"map5_s00", -163840, -36863, false},
      {"map5_s00", -163839, -36864, false},  {"map5_s00", INT32_MAX, INT32_MAX, true},
      {"map5_s00", -253952, -40959, true},   {"map5_s00", -233472, -57345, true},
      {"map5_s00", -233472, -57344, false},  {"map5_s00", -233471, -60000, false},
      {"map5_s00", -364544, -364544, true},  {"map5_s00", -327680, INT32_MIN, true},
      {"map5_s00", -327679, -400000, false}, {"map6_s03", -1, 155647, true},
      {"map6_s03", 0, 155647, false},        {"map6_s03", -1, 155648, false},
      {"map6_s03", -90113, 233472, true},    {"map6_s03", -90112, 240000, false},
      {"map6_s03", -73727, 258048, true},    {"map6_s03", 0, 233472, true},
      {"map6_s03", 73728, 240000, false},    {"map6_s03", 90113, 258048, true},
      {"map6_s03", 73727, 69632, true},      {"map6_s03", 90113, 94208, true},
      {"map6_s03", 80000, 80000, false},     {"map6_s03", 96000, 120000, false},
      {"map3_s01", 0, 0, std::nullopt},      {"map5_s0", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hn::in_ceiling_gap(c.map, c.x, c.z), c.gap) << c.map << " " << c.x << " " << c.z;
}

TEST(SetUp, EachStartStepHangsItOrSetsItDown) {
  // `step` is the start step given to spawn(); the other fields are what the slot must hold after
  // the set-up.
  struct Case {
    std::uint8_t step, state, status;
    std::int32_t keyframe, y;
    std::int16_t roll;
    std::uint16_t timer;
  };
  // Y grows downwards, so -14745 is up at the ceiling, and a roll of 2048 is half a turn, head
  // down. Steps 17 and 6 both rest and differ only in the timer. Step 4 is no start step and
  // leaves the creature in SET_UP.
  const Case cases[] = {
      {3, hn::HANGING, 29, 222, -14745, 2048, 0},   {9, hn::HANGING_WAIT, 29, 222, -14745, 2048, 0},
      {7, hn::GROUND_WAIT, 31, 232, 0, 0, 0},       {14, hn::GROUND_WAIT, 31, 232, 0, 0, 0},
      {17, hn::RESTING, 31, 232, 0, 0, 4915},       {6, hn::RESTING, 31, 232, 0, 0, 0},
      {18, hn::SCRIPTED, 3, 0, 0, 0, 0},            {19, hn::SCRIPTED, 5, 51, 0, 0, 0},
      {20, hn::SCRIPTED, 7, 87, 0, 0, 0},           {4, hn::SET_UP, 0, 0, 0, 0, 0},
  };
  cr::Bench b(setup());
  ASSERT_EQ(b.failed(), "");
  b.put_corve({96000, 0, 20000, 0});  // far: a hanging one does not come down yet
  for (const Case& c : cases) {
    b.clear();
    const std::size_t j = noosel(b, c.step);
    const auto& s = slot(b, j);
    EXPECT_EQ(s.control_state, c.state) << int(c.step);
    // A creature still in SET_UP has been given no pose, so its remaining columns are placeholders
    // and are not compared.
    if (c.state == hn::SET_UP) continue;
    EXPECT_EQ(s.anim.status, c.status) << int(c.step);
    // Animation time keeps the keyframe above its low 12 bits, which hold the fraction between two
    // keyframes.
    EXPECT_EQ(s.anim.time >> 12, c.keyframe) << int(c.step);
    EXPECT_EQ(s.position[1], c.y) << int(c.step);
    EXPECT_EQ(s.rotation[2], c.roll) << int(c.step);
    EXPECT_EQ(fields(b, j).timer, c.timer) << int(c.step);
    EXPECT_EQ(s.flags & 0x104, 0x104);
    // The set-up stores the spawn place as the home.
    EXPECT_EQ(std::make_pair(fields(b, j).home_x, fields(b, j).home_z), std::make_pair(AHEAD.x, AHEAD.z));
  }
}

// Each speed is three quarters of its base plus a random part below one quarter. At difficulty 0
// the run base 12288 gives 9216 + (r1 >> 17) % 3072, so 9216 to 12287.
TEST(SetUp, HealthAndSpeedsByDifficulty) {
  struct Case {
    std::int32_t difficulty, health, run, walk;
  };
  for (const Case c : {Case{-1, 1433600, 11059, 9830}, Case{0, 1433600, 12288, 11468}, Case{1, 1935150, 15564, 14745}}) {
    cr::Bench b(setup("map6_s03", c.difficulty));
    for (std::uint32_t seed : {0u, 0x12345678u, 0xFFFFFFFFu, 0x80000000u}) {
      b.clear();
      const std::size_t j = b.spawn(NOOSEL, 7, AHEAD);
      // The seed goes in after the spawn and before the set-up step, so the set-up's first draw is
      // r1, for the run speed, and its second is r2, for the walk speed. Drawing them in the other
      // order would fail here.
      b.world().random.state = seed;
      const std::uint32_t r1 = maths::step_random(seed), r2 = maths::step_random(r1);
      b.step(0);
      EXPECT_EQ(slot(b, j).health, c.health);
      EXPECT_EQ(fields(b, j).run_speed, 3 * c.run / 4 + (r1 >> 17) % (c.run / 4)) << c.difficulty;
      EXPECT_EQ(fields(b, j).walk_speed, 3 * c.walk / 4 + (r2 >> 17) % (c.walk / 4)) << c.difficulty;
      EXPECT_GE(fields(b, j).run_speed, 3 * c.run / 4);
      EXPECT_LT(fields(b, j).run_speed, 3 * c.run / 4 + c.run / 4);
    }
  }
}

// ---- damage ---------------------------------------------------------------------------------

TEST(Hit, TheReactionByControlState) {
  // `state` and `status` are forced before the hit, and `health_after` is the health the hit must
  // leave.
  struct Case {
    std::uint8_t state, status;
    std::int32_t health_after;
    std::uint8_t want_state, want_status;
  };
  // A hit on the ceiling or in a strike from above knocks it down whatever health is left. On the
  // ground the health decides: 409601 left staggers it and 409600 makes it slump. One already
  // falling hurt or slumping keeps its state and only changes status, 25 to 42 and 27 to 44.
  const Case cases[] = {
      {hn::HANGING_WAIT, 29, 1000000, hn::KNOCKED_DOWN, 16}, {hn::HANGING, 29, 1000000, hn::KNOCKED_DOWN, 16},
      {hn::RUNNING, 35, 1000000, hn::KNOCKED_DOWN, 16},      {hn::STRIKE_ABOVE, 9, 1000000, hn::KNOCKED_DOWN, 16},
      {hn::KNOCKED_DOWN, 29, 1000, hn::KNOCKED_DOWN, 16},    {hn::GROUND_WAIT, 31, 409601, hn::STAGGERED, 18},
      {hn::RESTING, 31, 409600, hn::SLUMPING, 46},           {hn::STALKING, 37, 1000000, hn::STAGGERED, 18},
      {hn::STAGGERED, 19, 100, hn::SLUMPING, 46},            {hn::GROUND_STRIKE, 11, 1000000, hn::STAGGERED, 18},
      {hn::FALLING_HURT, 25, 1000, hn::FALLING_HURT, 42},    {hn::SLUMPING, 27, 1000, hn::SLUMPING, 44},
  };
  cr::Bench b(setup());
  for (const Case& c : cases) {
    b.clear();
    // Raised anew for each case, so that the last check can tell a hit that lowers the flag from
    // one that leaves it alone.
    b.world().chars.dimmets.group_flags = dimmet::REACH_UNDER_WAY;
    const std::size_t j = noosel(b, 7);
    auto& s = slot(b, j);
    s.control_state = c.state;
    s.anim.status = c.status;
    s.anim.time = 140 << 12;  // no keyframe of a state's own moves
    // The damage is worked out from the present health, so the result lands exactly on
    // `health_after`.
    b.hit(j, s.health - c.health_after, {0, 0, 0});
    b.step();
    const std::string at = fmt::format("state {} status {}", int(c.state), int(c.status));
    EXPECT_EQ(s.health, c.health_after) << at;
    EXPECT_EQ(s.control_state, c.want_state) << at;
    EXPECT_EQ(s.anim.status, c.want_status) << at;
    // The step uses the damage up; if it stayed, the next step would take it off the health again.
    EXPECT_EQ(s.damage, 0) << at;
    // The strikes' own states let the others strike again.
    const bool cleared = c.state == hn::STRIKE_ABOVE || c.state == hn::GROUND_STRIKE;
    EXPECT_EQ(b.world().chars.dimmets.group_flags == 0, cleared) << at;
  }
}

TEST(Hit, FallingAHitAddsAQuarterOfItsPushDown) {
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 3);
  auto& s = slot(b, j);
  s.control_state = hn::FALLING;
  s.anim.status = 33;
  s.fall_speed = 0;
  b.hit(j, 1000, {0, 8000, 0});
  b.step();
  // A quarter of the push, then half a step's gravity while off the ground.
  EXPECT_EQ(s.fall_speed, 2000 + ((2 * 2740197) >> 12) / 2);
}

// Damage equal to the whole health leaves 1 over this ground in both cases. The draw only decides
// whether the creature stays hanging or is knocked down.
TEST(Hit, AFatalHitOverGroundSevenIsUsuallyIgnored) {
  struct Case {
    bool both_bits;
    std::uint8_t state;
  };
  for (const Case c : {Case{false, hn::HANGING}, Case{true, hn::KNOCKED_DOWN}}) {
    cr::Bench b(setup());
    b.put_corve({180000, 0, 130000, 0});  // in the chunk of ground 7, too far for it to come down
    b.step(0);
    const std::size_t j = noosel(b, 3, {180000, 0, 20000, 0});
    // The case means nothing over other ground, so the test ends here if the spot is not of kind
    // 7.
    ASSERT_EQ(hn::ground_kind(b.world(), j, 180000, 20000), 7);
    b.hit(j, slot(b, j).health, {0, 0, 2000});
    // force() picks a random state whose next draw meets the condition. Both bits of 0x180000 are
    // set in one draw out of four, which is the case that knocks it down.
    b.force({[&](std::uint32_t r) { return ((r & 0x180000) == 0x180000) == c.both_bits; }});
    b.step();
    EXPECT_EQ(slot(b, j).health, 1) << c.both_bits;
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.both_bits;
    EXPECT_EQ(slot(b, j).damage, 0);
  }
}

// ---- cries and calls --------------------------------------------------------------------------

TEST(Cries, ThePainCryComesAfter1228ThenQuietFor3072) {
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 6);
  fields(b, j).call_timer = 30000;  // no call meanwhile
  b.hit(j, 10000);
  b.step();
  // Below zero the timer counts up to the cry that is due; above zero it counts down the quiet
  // time after one.
  EXPECT_EQ(fields(b, j).cry_timer, -1228);
  int cried = -1;
  // Forty steps reach past the end of the quiet time, so a second cry from the same hit would
  // show. Nine steps of 136 make 1224, just short of 1228, hence the cry on the tenth.
  for (int i = 1; i <= 40; ++i) {
    b.step();
    if (count(b, hn::PAIN_CRY) != 0) {
      EXPECT_EQ(cried, -1) << "a second cry at " << i;
      cried = i;
      EXPECT_EQ(fields(b, j).cry_timer, 3072);
    }
  }
  EXPECT_EQ(cried, 10);  // 1228 / 136 rounded up
  // The 30 steps left after the cry take off up to 4080, more than 3072, so the timer has to stop
  // at 0 and not fall below it, where it would stand for a cry to come.
  EXPECT_EQ(fields(b, j).cry_timer, std::max(0, 3072 - 30 * 136));
}

TEST(Calls, OneChanceInDBeyondTheLeastDistance) {
  // `zero_mod` says whether the first draw wins the one chance in 256. A call needs both that and
  // a distance above 0x4800, as 0x4800 itself fails and 0x4A00 passes.
  struct Case {
    std::int32_t distance;
    bool zero_mod;
    bool called;
  };
  for (const Case c : {Case{0x5000, true, true}, Case{0x4800, true, false}, Case{0x4A00, true, true},
                       Case{0x5000, false, false}}) {
    cr::Bench b(setup());
    const std::size_t j = noosel(b, 6);
    b.put_corve({AHEAD.x, 0, AHEAD.z - c.distance, 0});
    fields(b, j).call_timer = 0;
    // maybe_call() is called without a bench step, so the time that passes has to be set by hand.
    b.world().clock.delta_time = 136;
    // The first condition steers the draw for the chance and the second the draw for the quiet
    // time. With r >> 17 at 0x4000 or more, the new timer lies between 0x3800 and 0x77FF and fits
    // in 16 bits.
    b.force({[&](std::uint32_t r) { return (((r >> 17) % 256) == 0) == c.zero_mod; },
             [](std::uint32_t r) { return (r >> 17) >= 0x4000; }});
    // Follows the generator two draws on from the forced state, to know the quiet time before the
    // call makes it.
    const std::uint32_t r2 = maths::step_random(maths::step_random(b.world().random.state));
    hn::maybe_call(b.world(), nullptr, j, 256, 0x4800, 0x4000);
    const auto& log = b.world().sound.requests.recorded_effects;
    const bool called = !log.empty() && log.back().second == hn::CALL;
    EXPECT_EQ(called, c.called) << c.distance << " " << c.zero_mod;
    if (called) {
      EXPECT_EQ(fields(b, j).call_timer, static_cast<std::int16_t>(0x3800 + (r2 >> 17) - 0x4000));
    }
  }
  // A running quiet time only counts down.
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 6);
  fields(b, j).call_timer = 100;
  b.world().clock.delta_time = 136;
  const std::uint32_t before = b.world().random.state;
  // With a chance of one in 1 and a least distance of 0 a try would succeed, so the untouched
  // random state shows that no draw is made while the timer runs. The timer goes from 100 to 0,
  // since 136 is more than is left.
  hn::maybe_call(b.world(), nullptr, j, 1, 0, 0);
  EXPECT_EQ(fields(b, j).call_timer, 0);
  EXPECT_EQ(b.world().random.state, before);
}

// ---- the animation, shape and footsteps ----------------------------------------------------------

TEST(Footsteps, InStatusThreeThreeStepsThenNoMore) {
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 18);
  std::vector<std::int32_t> stepped;
  // Each keyframe is given twice, so a step that sounded again while the time stood still would
  // appear twice in the list.
  for (std::int32_t k = 0; k <= 60; ++k) {
    for (int twice = 0; twice < 2; ++twice) {
      slot(b, j).anim.time = k << 12;
      b.step(0);
      for (std::size_t n = count(b, hn::FOOTSTEP); n > 0; --n) stepped.push_back(k);
    }
  }
  EXPECT_EQ(stepped, (std::vector<std::int32_t>{11, 22, 33}));
  // `step_1` counts the footsteps already made, and at 3 the status has none left.
  EXPECT_EQ(fields(b, j).step_1, 3);
  // One keyframe later still steps, once.
  fields(b, j).step_1 = 0;
  stepped.clear();
  // The second 12 is silent because the first footstep is already counted and the next is not due
  // until 22. After the third, at 34, keyframe 35 is silent too.
  for (const std::int32_t k : {12, 12, 23, 34, 35}) {
    slot(b, j).anim.time = k << 12;
    b.step(0);
    for (std::size_t n = count(b, hn::FOOTSTEP); n > 0; --n) stepped.push_back(k);
  }
  EXPECT_EQ(stepped, (std::vector<std::int32_t>{12, 23, 34}));
}

TEST(Footsteps, RunAndWalkStepOnceInEachWindow) {
  struct Case {
    std::uint8_t status;
    std::vector<std::int32_t> keyframes, stepped;
  };
  // A footstep sounds on entering a window and not again inside it. In status 37 the keyframe 285
  // sounds twice because 280 lies between, outside the window, and arms it again.
  const Case cases[] = {
      {35, {265, 266, 267, 267, 268, 272, 273, 274, 276, 276, 277}, {267, 272, 276}},
      {37, {277, 278, 279, 285, 286, 280, 285}, {277, 285, 285}},
  };
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 6);
  for (const Case& c : cases) {
    slot(b, j).control_state = hn::SCRIPTED;  // holds its status still
    slot(b, j).anim.status = c.status;
    std::vector<std::int32_t> stepped;
    for (const std::int32_t k : c.keyframes) {
      slot(b, j).anim.time = k << 12;
      b.step(0);
      for (std::size_t n = count(b, hn::FOOTSTEP); n > 0; --n) stepped.push_back(k);
    }
    EXPECT_EQ(stepped, c.stepped) << int(c.status);
  }
}

TEST(Animation, WithBothGatesClearTimeStandsStill) {
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 6);
  // Leaves the clock with the time of a full step, which the direct calls of update() below use.
  // After the set-up's step of 0 the animation would have no time to move by.
  b.step();
  auto& s = slot(b, j);
  s.control_state = hn::CALLED;  // no signal: it waits and its row keeps its speed
  s.anim.status = 9;
  s.anim.time = 100 << 12;
  for (const std::uint8_t gates : {0, 1}) {
    s.anim.unlocked = gates;
    s.anim.visible = 0;
    const std::int32_t time = s.anim.time;
    hn::update(b.world(), nullptr, j);
    EXPECT_EQ(s.anim.time != time, gates == 1);
  }
}

// The row's speed changes within a status as well as with the difficulty: status 19 runs at 0xC000
// up to keyframe 172 and at 0x4800 from 173.
TEST(Animation, RowSpeedsByStatusAndDifficulty) {
  struct Case {
    std::int32_t difficulty;
    std::uint8_t status;
    std::int32_t k, speed;
  };
  const Case cases[] = {
      {0, 9, 100, 79872},   {1, 9, 100, 0x1A000},  {-1, 10, 0, 0x8000},   {0, 10, 0, 0xC000},
      {1, 10, 0, 0x12000},  {-1, 11, 120, 61440},  {0, 11, 120, 0x17000}, {1, 11, 120, 0x22000},
      {0, 19, 173, 0x4800}, {0, 19, 172, 0xC000},  {0, 23, 192, 10240},   {0, 23, 194, 0x4800},
      {0, 47, 173, 0x3000}, {0, 47, 170, 0x9000},
  };
  for (const Case& c : cases) {
    cr::Bench b(setup("map6_s03", c.difficulty));
    const std::size_t j = noosel(b, 14);
    auto& s = slot(b, j);
    s.control_state = hn::SCRIPTED;
    s.anim.status = c.status;
    s.anim.time = c.k << 12;
    b.step(0);
    const auto table = queries::anim_table(b.world(), "hanged_noosel");
    ASSERT_TRUE(table.has_value());
    // The speed is written to the `duration` of the map's animation row, which is found by table
    // and status and not by slot.
    EXPECT_EQ(b.world().chars.map_anims[*table][c.status].duration, c.speed) << int(c.status) << " " << c.difficulty;
  }
}

TEST(Shape, StatusesReadTheirRows) {
  struct Case {
    std::uint8_t status;
    std::int32_t k;
    std::uint8_t from;
    std::int32_t a, b;  // b -1: the a row alone; a -1: no new shape
  };
  // Status 11 reads row k - 37 and the one after it, so keyframe 120 blends 83 with 84, but at 140
  // the second row goes back to 98. Status 17 holds row 21 from keyframe 157 to 159. In 22, 24,
  // 26, 28 and 30 the first row depends on the status the shape blends from.
  const Case cases[] = {
      {2, 0, 0, 78, -1},        {53, 0, 0, 78, -1},       {8, 0, 0, 39, 0},          {9, 100, 0, 2, 3},
      {10, 0, 0, 79, -1},       {11, 120, 0, 83, 84},     {11, 134, 0, 97, 98},      {11, 140, 0, 103, 98},
      {43, 0, 0, 18, -1},   {45, 0, 0, 63, -1},   {16, 0, 0, 19, -1},        {17, 155, 0, 19, 20},
      {17, 156, 0, 20, 21},     {17, 157, 0, 21, 21},     {17, 159, 0, 21, 21},      {17, 160, 0, 21, 22},
      {17, 162, 0, 23, 24},     {17, 164, 0, 25, 25},     {19, 166, 0, 64, 64},  {19, 170, 0, 66, 66},
      {19, 174, 0, 69, 69},     {21, 180, 0, 30, 31}, {21, 190, 0, 38, 38},      {22, 0, 31, 77, 70},
      {22, 0, 0, 69, 70},       {23, 195, 0, 72, 72}, {24, 0, 21, 38, 18},       {24, 0, 0, 18, -1},
      {26, 0, 23, 76, 63},      {28, 0, 9, 17, 39},       {28, 0, 17, 25, 39},       {28, 0, 0, 39, -1},
      {35, 0, 0, 39, -1},   {30, 0, 19, 69, 77},      {30, 0, 33, 62, 77},       {30, 0, 0, 77, -1},
      {32, 0, 0, 39, 40},       {33, 250, 0, 46, 47}, {1, 0, 0, -1, -1},         {54, 0, 0, -1, -1},
  };
  cr::Bench b(setup());
  auto& w = b.world();
  const std::size_t j = noosel(b, 6);
  constexpr std::int32_t ALPHA = 3000, FRACTION = 1024;
  for (const Case& c : cases) {
    auto& s = w.chars.slots[j];
    s.anim.status = c.status;
    // The low 12 bits make the fraction 1024, a quarter of the way to the next keyframe. It
    // differs from ALPHA, so the result shows which of the two weights was used.
    s.anim.time = (c.k << 12) | FRACTION;
    s.anim.alpha = ALPHA;
    s.rotation[1] = 0;
    fields(b, j).shape_from = c.from;
    // Known values, so that a status without a row of its own can be seen to leave the shape
    // untouched.
    s.shape.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    hn::update_shape(w, j);
    ASSERT_FALSE(w.stopped.has_value()) << *w.stopped;
    const std::string at = fmt::format("status {} k {} F {}", int(c.status), c.k, int(c.from));
    // The statuses that name what their shape blends from.
    const std::int32_t named = c.status == 47 ? 19 : c.status;
    const bool names = named == 9 || named == 17 || named == 19 || named == 21 || named == 23 || named == 33 ||
                       named == 35 || named == 43 || named == 45;
    EXPECT_EQ(fields(b, j).shape_from, names ? named : c.from) << at;
    if (c.a < 0) {
      EXPECT_EQ(s.shape.values, (std::array<std::int16_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << at;
      continue;
    }
    const auto a = cr::shape_row(::testing::pack_tables::NOOSEL_LIST, c.a);
    const auto z = cr::shape_row(::testing::pack_tables::NOOSEL_LIST, c.b < 0 ? c.a : c.b);
    // Odd statuses blend by the fraction of the keyframe and even ones by alpha. At 1024 of 4096
    // the result is three quarters of row a and one quarter of row b; a single row gets weight 0
    // and comes through unchanged.
    const std::int32_t weight = c.b < 0 ? 0 : (c.status & 1) ? FRACTION : ALPHA;
    EXPECT_EQ(s.shape.values[5], static_cast<std::int16_t>((a.extent * (4096 - weight) + z.extent * weight) >> 12)) << at;
  }
}

// The three cases fail at different points: a row past the end when the shape is read, a creature
// without tables, and tables without the shape table of the wanted name. Each must stop the world
// with its own message.
TEST(Shape, ARowPastTheListOrNoTablesStopTheGame) {
  {
    cr::Bench b(setup("map6_s03", 0, [](data::GameData& d) {
      for (auto& t : d.maps.maps[0].kind_tables) {
        if (t.character == "hanged_noosel") t.shapes[0].keyframes.resize(90);
      }
    }));
    const std::size_t j = noosel(b, 6);
    slot(b, j).anim.status = 11;
    // Keyframe 127 - 37 is row 90, and a list of 90 ends at row 89.
    slot(b, j).anim.time = 127 << 12;  // rows 90 and 91 of 90
    hn::update_shape(b.world(), j);
    EXPECT_EQ(b.world().stopped, "the Hanged Noosel's shape: status 11 reads row 90 of 90");
  }
  {
    cr::Bench b(setup("map6_s03", 0, [](data::GameData& d) {
      auto& k = d.maps.maps[0].kind_tables;
      k.erase(std::remove_if(k.begin(), k.end(), [](const auto& t) { return t.character == "hanged_noosel"; }), k.end());
    }));
    b.spawn(NOOSEL, 6, AHEAD);
    b.step(0);
    EXPECT_EQ(b.world().stopped, "the running map map6_s03 has no Hanged Noosel's tables");
  }
  {
    cr::Bench b(setup("map6_s03", 0, [](data::GameData& d) {
      for (auto& t : d.maps.maps[0].kind_tables) {
        if (t.character == "hanged_noosel") t.shapes[0].name = "other";
      }
    }));
    b.spawn(NOOSEL, 6, AHEAD);
    b.step(0);
    EXPECT_EQ(b.world().stopped, "no keyframes shape table for hanged_noosel");
  }
}

// Stalking on the ground it strikes only when the player is nearer than
// 4928 and within 226 of its facing.
TEST(Strike, OnTheGroundWithin226OfItsFacingAndNearerThan4928) {
  struct Case {
    std::int32_t distance;
    std::int16_t off;
    bool strikes;
  };
  // The angle counts on both sides and includes its limit: 226 and -226 strike, 227 and -227 do
  // not.
  for (const Case c : {Case{2944, 0, true}, Case{2944, 226, true}, Case{2944, 227, false}, Case{2944, -226, true},
                       Case{2944, -227, false}, Case{4864, 0, true}, Case{4928, 0, false}}) {
    cr::Bench b(setup());
    // Finds the offset along z at which the distance comes out as asked; a negative answer means
    // there is none, and the case cannot be run.
    const std::int32_t gap = tracing::offset_at(c.distance);
    ASSERT_GE(gap, 0) << c.distance;
    const auto facing = static_cast<std::int16_t>(2048 + c.off);
    const std::size_t j = noosel(b, 7, {96000, 0, 120000 + gap, facing});
    auto& s = slot(b, j);
    s.control_state = hn::STALKING;
    // Heading and position are written again after the set-up step, so the distance and angle are
    // exactly those of the case.
    s.rotation[1] = facing;
    s.position = {96000, 0, 120000 + gap};
    // With the flag down no other creature's strike is under way, so only distance and angle
    // decide.
    b.world().chars.dimmets.group_flags = 0;
    b.step();
    EXPECT_EQ(slot(b, j).control_state == hn::GROUND_STRIKE, c.strikes) << c.distance << " " << c.off;
  }
}

// Down and running, turned away from the player, on a step whose time
// passes 7372 it looks for a clear way at him with a reach of 20480 once he
// is 30721 or more away, else with a reach of 6144 (past 12288): the wall
// 10000 before it blocks only the far reach.
TEST(Running, TheFarReachFrom30721OnAStepPast7372) {
  struct Case {
    std::int32_t distance, time;
    bool far;
  };
  // The second and third cases each break one condition of the first, the distance or the time, so
  // neither alone can bring on the far reach.
  for (const Case c : {Case{30784, 7373, true}, Case{30720, 7373, false}, Case{30784, 7372, false},
                       Case{49152, 8000, true}}) {
    cr::Bench b(setup());
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    constexpr std::int32_t X = 80000, Z = cr::WALL_Z + 10000;  // out of the place's ceiling gaps
    const std::size_t j = noosel(b, 7, {X, 0, Z, 0});
    auto& w = b.world();
    b.put_corve({X + (*gap)[0], 0, Z - (*gap)[1], 0});
    auto& s = slot(b, j);
    s.control_state = hn::RUNNING;
    s.anim.status = 35;
    s.position = {X, 0, Z};
    s.rotation[1] = 0;  // facing away from him
    fields(b, j).timer = 0;
    // A start value far from the right answer: 77 is 1971 away from 2048, so the near cases fail
    // unless a new heading is chosen.
    fields(b, j).target_heading = 77;
    w.clock.delta_time = c.time;
    w.clock.gravity = 0;
    // Called directly, so that the time and gravity set above are the ones used.
    hn::update(w, nullptr, j);
    ASSERT_FALSE(w.stopped);
    // The far reach finds the ways within about 60 degrees of him blocked;
    // the near one takes a way within the 30 degrees about him.
    const std::int32_t off = steering::angle_apart(fields(b, j).target_heading, 2048);
    // Out of 4096 a turn, 600 is about 53 degrees and 400 about 35, which leaves room on either
    // side of the ways tried.
    if (c.far) {
      EXPECT_GT(off, 600) << c.distance << " " << c.time;
    } else {
      EXPECT_LE(off, 400) << c.distance << " " << c.time;
    }
  }
}

// Running along the ceiling asks whether there is a gap overhead, and a place without a list of
// gaps has no answer, so the world stops.
TEST(Ceiling, RunningElsewhereOverOtherGroundStopsTheGame) {
  cr::Bench b(setup("map3_s01"));
  const std::size_t j = noosel(b, 3);
  slot(b, j).control_state = hn::RUNNING;
  b.step();
  EXPECT_EQ(b.world().stopped, "map3_s01 holds no Hanged Noosels' ceiling");
}

TEST(Called, OnlyASignalWakesIt) {
  cr::Bench b(setup());
  const std::size_t j = noosel(b, 6);
  slot(b, j).control_state = hn::CALLED;
  for (int i = 0; i < 5; ++i) b.step();
  EXPECT_EQ(slot(b, j).control_state, hn::CALLED);
  // Five steps have passed without a change, so the move to STALKING on the next step can come
  // only from the signal.
  fields(b, j).signal = 1;
  b.step();
  EXPECT_EQ(slot(b, j).control_state, hn::STALKING);
  EXPECT_EQ(slot(b, j).anim.status, 36);
}

// ---- traces against the golden file ------------------------------------------------------------

using tracing::trace;

// The four runs add their lines to one list in this order and are compared as one file, so moving
// or renaming a run changes the golden file too.
TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // Hanging, it comes down to run along the ceiling, strikes from above
    // through the attack test and climbs back when the player walks away.
    cr::Bench b(setup());
    b.spawn(NOOSEL, 3, {96000, 0, 140000, 2048});
    trace(out, "hang_strike", b, 220, [&](int i) {
      // Takes the player far off along z in mid-run, which is what sends the creature back up.
      if (i == 150) b.put_corve({96000, 0, 20000, 0});
      return 2;
    });
  }
  {
    // On the ground it wakes, stalks the player and strikes.
    cr::Bench b(setup());
    b.spawn(NOOSEL, 7, {96000, 0, 123500, 2048});
    b.light(2);
    trace(out, "stalk", b, 150, [](int) { return 2; });
  }
  {
    // The sewer's ceiling is open: a hanging one falls the whole way; shot
    // down later it slumps and dies.
    cr::Bench b(setup("map5_s00"));
    const std::size_t j = b.spawn(NOOSEL, 3, {96000, 0, 130000, 2048});
    trace(out, "gap_fall", b, 160, [&](int i) {
      // Leaves 100000 health, under the 409600 at which a hit on the ground makes it slump. The
      // later hit of 200000 is more than what is left and kills it.
      if (i == 80) b.hit(j, slot(b, j).health - 100000, {0, 0, 2000}, 33);
      if (i == 120) b.hit(j, 200000, {0, 0, 2000}, 33);
      return 2;
    });
  }
  {
    // A scripted one stands until its bit is set, then plays once.
    cr::Bench b(setup("map5_s00"));
    const std::size_t j = b.spawn(NOOSEL, 18, {96000, 0, 150000, 2048});
    trace(out, "scripted", b, 200, [&](int i) {
      // Sets the one bit and keeps the other flags as the set-up left them.
      if (i == 10) fields(b, j).flags |= hn::SCRIPT_PLAY;
      return 2;
    });
  }
  game::testing::golden("hanged_noosel.jsonl", out);
}

}  // namespace
}  // namespace game::chars::hanged_noosel_test
