#include "game/src/chars/varrow.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/queries.hpp"
#include "game/src/effects.hpp"
#include "game/src/map.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::varrow_test {
namespace {

namespace cr = ::testing::creatures;
namespace vr = varrow;
using cr::Place;
using Fields = extras::Varrow;

constexpr std::int32_t VARROW = 4;
constexpr std::int32_t HURT_CRY = 1409, DOWN_CRY = 1414, FOOTSTEP = 1413;

const Fields& fields(cr::Bench& b, std::size_t j) {
  static const Fields NONE{};
  const auto* f = b.world().chars.slots.at(j).extras.get<Fields>();
  return f ? *f : NONE;
}
Fields& fields_of(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }

// A bench on `difficulty` with its game data changed by `data`.
cr::Setup setup(std::int32_t difficulty, std::function<void(data::GameData&)> data = {}) {
  cr::Setup s;
  s.difficulty = difficulty;
  s.data = std::move(data);
  return s;
}

bool heard(const cr::Bench& b, std::uint16_t sound) {
  return std::find(b.sounds().begin(), b.sounds().end(), sound) != b.sounds().end();
}

// A hunter (start step 3) walking at `at`, its first step taken.
std::size_t hunter(cr::Bench& b, Place at) {
  const std::size_t j = b.spawn(VARROW, 3, at);
  b.step();
  return j;
}

// ---- set-up ---------------------------------------------------------------------

TEST(SetUp, HealthAndPaceByDifficultyAndDraw) {
  struct Case {
    std::int32_t difficulty;
    bool doubling_bits_clear;  // r1's bits 17 to 19 clear
    bool hard_bits_clear;  // r1's bits 17 and 18 clear
    bool doubled;
  };
  for (const Case c : {Case{0, true, true, true}, Case{0, false, true, false}, Case{1, false, true, true},
                       Case{1, false, false, false}, Case{-1, true, true, false}}) {
    cr::Bench b(setup(c.difficulty));
    const std::size_t j = b.spawn(VARROW, 3, {96000, 0, 150000, 0});  // facing away: it sees nothing yet
    b.force({[](std::uint32_t) { return true; },
             [&](std::uint32_t r1) {
               return ((r1 & 0xE0000) == 0) == c.doubling_bits_clear && ((r1 & 0x60000) == 0) == c.hard_bits_clear;
             }});
    const std::uint32_t r = maths::step_random(b.world().random.state), r1 = maths::step_random(r),
                        r2 = maths::step_random(r1);
    b.step();
    const auto& s = b.world().chars.slots[j];
    const std::int32_t health = static_cast<std::int32_t>(r >> 17) + 860160;
    EXPECT_EQ(s.health, c.doubled ? 2 * health : health) << c.difficulty;
    std::int32_t pace = static_cast<std::int32_t>(((c.difficulty == -1 ? r1 : r2) >> 17) & 511) + 3840;
    if (c.difficulty == 1) pace += pace >> 3;
    if (c.difficulty == -1) pace -= pace >> 4;
    EXPECT_EQ(fields(b, j).pace, pace) << c.difficulty;
    EXPECT_EQ(s.shape.kind, 3);
    EXPECT_EQ(s.state_step, 0);
    EXPECT_EQ(fields(b, j).flags & vr::HUNTER, vr::HUNTER);
    EXPECT_EQ(std::make_pair(fields(b, j).target_x, fields(b, j).target_z), std::make_pair(96000, 150000));
  }
}

TEST(SetUp, PaceCutsByStoryFlag134ButNotOnHard) {
  const auto cuts = [](data::GameData& d) { d.maps.maps[0].varrow->pace_cuts = std::array<std::int32_t, 2>{2048, 3072}; };
  struct Case {
    std::int32_t difficulty;
    bool flag;
    std::int32_t cut;  // 0: none
  };
  for (const Case c : {Case{0, false, 2048}, Case{0, true, 3072}, Case{-1, true, 3072}, Case{1, true, 0}}) {
    cr::Bench b(setup(c.difficulty, cuts));
    if (c.flag) b.world().save.set_story_flag(134);
    const std::size_t j = b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
    const std::uint32_t r = maths::step_random(b.world().random.state), r1 = maths::step_random(r),
                        r2 = maths::step_random(r1);
    b.step();
    std::int32_t pace = static_cast<std::int32_t>(((c.difficulty == -1 ? r1 : r2) >> 17) & 511) + 3840;
    if (c.difficulty == 1) pace += pace >> 3;
    if (c.difficulty == -1) pace -= pace >> 4;
    if (c.cut != 0) pace = (c.cut * pace) >> 12;
    EXPECT_EQ(fields(b, j).pace, pace) << c.difficulty << " " << c.flag;
  }
}

TEST(SetUp, AnyOtherStartStepRollsAgainEveryStepAndNeverMoves) {
  cr::Bench b;
  const std::size_t j = b.spawn(VARROW, 0, {96000, 0, 150000, 2048});
  std::vector<std::int32_t> healths;
  for (int i = 0; i < 6; ++i) {
    b.step();
    const auto& s = b.world().chars.slots[j];
    EXPECT_EQ(s.control_state, vr::SET_UP);
    EXPECT_EQ(std::make_pair(s.position[0], s.position[2]), std::make_pair(96000, 150000));
    EXPECT_EQ(s.move_speed, 0);
    healths.push_back(s.health);
  }
  std::sort(healths.begin(), healths.end());
  EXPECT_EQ(std::unique(healths.begin(), healths.end()), healths.end());
}

// ---- the floor ------------------------------------------------------------------------

TEST(Floor, FallenDeepOverGroundTwelveItIsKilled) {
  cr::Bench b;
  auto& w = b.world();
  // Over the hole it has no floor and stands far below one (0x8000): deeper
  // than 16384 + (R mod 12288) whatever the draw.
  const std::size_t j = b.spawn(VARROW, 3, {20000, 0, 140000, 0});
  ASSERT_GT(w.chars.slots[j].position[1], 28672);
  b.step();
  EXPECT_EQ(w.chars.slots[j].health, 0);
  EXPECT_NE(fields(b, j).flags & vr::DOWN, 0);
  // On its floor nothing happens.
  const std::size_t k = hunter(b, {96000, 0, 150000, 0});
  EXPECT_GT(w.chars.slots[k].health, 0);
  EXPECT_EQ(fields(b, k).flags & vr::DOWN, 0);
}

// ---- hits -------------------------------------------------------------------------

TEST(Hit, AboveTheThresholdItRecoilsAtOrBelowItCollapsesByTheSideStruck) {
  // The blow comes from the player's facing (no push): straight at its face
  // is 2048 from its own facing of 0; ±511 is still ahead, ±512 a side.
  struct Case {
    std::int16_t corve_facing;
    std::uint8_t recoil_status, collapse_status, collapse_state;
  };
  cr::Bench b;
  for (const Case c : {Case{2048, 4, 6, vr::COLLAPSE_AHEAD}, Case{2559, 4, 6, vr::COLLAPSE_AHEAD},
                       Case{2560, 12, 14, vr::COLLAPSE_RIGHT}, Case{3072, 12, 14, vr::COLLAPSE_RIGHT},
                       Case{1537, 4, 6, vr::COLLAPSE_AHEAD}, Case{1536, 24, 26, vr::COLLAPSE_LEFT},
                       Case{1024, 24, 26, vr::COLLAPSE_LEFT}}) {
    for (const std::int32_t left : {vr::COLLAPSES_AT + 1, vr::COLLAPSES_AT}) {
      b.clear();
      b.world().save.enemy_states[0] = ~0u;
      b.world().corve.angles[1] = c.corve_facing;
      const std::size_t j = hunter(b, {96000, 0, 150000, 0});
      auto& s = b.world().chars.slots[j];
      s.rotation[1] = 0;
      fields_of(b, j).last_heading = 0;
      b.hit(j, s.health - left, {0, 0, 0}, 0);
      b.step();
      const auto& after = b.world().chars.slots[j];
      EXPECT_EQ(after.health, left);
      const bool recoils = left > vr::COLLAPSES_AT;
      EXPECT_EQ(after.control_state, recoils ? std::uint8_t{vr::RECOIL} : c.collapse_state) << c.corve_facing << " " << left;
      EXPECT_EQ(after.anim.status, recoils ? c.recoil_status : c.collapse_status) << c.corve_facing << " " << left;
      EXPECT_EQ((fields(b, j).flags & vr::DOWN) != 0, !recoils);
      EXPECT_EQ((after.flags & 0x2) != 0, !recoils);
      // The collapse strikes its spawn entry from the place's row.
      EXPECT_EQ((b.world().save.enemy_states[0] >> after.spawn_point) & 1, recoils ? 1u : 0u);
      EXPECT_EQ(after.damage, 0);
      EXPECT_TRUE(heard(b, DOWN_CRY));
    }
  }
}

TEST(Hit, OnHardACollapseKeepsItsSpawnEntryBelow9817) {
  struct Case {
    std::int32_t difficulty;
    std::uint32_t key;  // ((r >> 16) ^ (r >> 17)) & 0x7FE0 of the hit's draw
    bool kept;
  };
  for (const Case c : {Case{1, 9792, true}, Case{1, 9824, false}, Case{1, 0, true}, Case{0, 9792, false}}) {
    cr::Bench b(setup(c.difficulty));
    const std::size_t j = hunter(b, {96000, 0, 150000, 2048});
    b.hit(j, b.world().chars.slots[j].health, {0, 0, 2000}, 0);
    b.force({[&](std::uint32_t r) { return (((r >> 16) ^ (r >> 17)) & 0x7FE0) == c.key; }});
    b.step();
    const auto& s = b.world().chars.slots[j];
    EXPECT_EQ((fields(b, j).flags & vr::DOWN) != 0, true);
    EXPECT_EQ((b.world().save.enemy_states[0] >> s.spawn_point) & 1, c.kept ? 1u : 0u) << c.key;
  }
}

TEST(Hit, WhileChasingAHitPushesAndSpinsButDoesNotInterrupt) {
  cr::Bench b;
  const std::size_t j = hunter(b, {96000, 0, 150000, 2048});
  ASSERT_EQ(b.world().chars.slots[j].control_state, vr::CHASE);
  ASSERT_NE(fields(b, j).flags & vr::CHASING, 0);
  const std::int32_t health = b.world().chars.slots[j].health;
  b.hit(j, 10000, {8000, -2000, 0}, 0);
  b.step();
  const auto& s = b.world().chars.slots[j];
  EXPECT_EQ(s.control_state, vr::CHASE);
  EXPECT_EQ(s.health, health - 10000);
  EXPECT_NE(fields(b, j).flags & vr::HURT, 0);
  const std::int32_t push = distance(8000, 0);
  EXPECT_EQ(s.heading, 1024);  // along the push
  // The push's speed, less one step's decay on the ground.
  EXPECT_EQ(s.move_speed, push * 4096 / 4915 - ((136 * 7372) >> 12));
  EXPECT_TRUE(heard(b, DOWN_CRY));  // standing, its hurt cry is the other one
}

TEST(Hit, LyingWithHealthLeftItIsHurtAgainWithTheOtherCry) {
  cr::Bench b;
  const std::size_t j = hunter(b, {96000, 0, 150000, 0});
  b.world().corve.angles[1] = 2048;  // the blows come from ahead
  b.hit(j, b.world().chars.slots[j].health - 200000);
  b.step();
  EXPECT_TRUE(heard(b, DOWN_CRY));
  EXPECT_FALSE(heard(b, HURT_CRY));
  // It falls ahead and lies in stun_jump (8, 9); the hurt sound runs out.
  for (int i = 0; i < 200 && !(b.world().chars.slots[j].anim.status == 9 && fields(b, j).sound == 0); ++i) b.step();
  ASSERT_EQ(b.world().chars.slots[j].anim.status, 9);
  const std::int32_t k = b.world().chars.slots[j].anim.time >> 12;
  b.hit(j, 1000);
  b.step();
  const auto& s = b.world().chars.slots[j];
  EXPECT_TRUE(heard(b, HURT_CRY));
  EXPECT_EQ(s.health, 199000);
  EXPECT_TRUE(s.anim.status == 42 || s.anim.status == 43) << int(s.anim.status);
  EXPECT_EQ(fields(b, j).from_keyframe, k - 78);
}

// ---- the collision shape ------------------------------------------------------------------

TEST(Shape, EachStatusReadsItsListsRowsByKeyframeAndFrom) {
  enum : std::int32_t {
    LEAP, CROUCH, TO_LEAP, RUN, IDLE, WALK, RECOIL_FRONT, RECOIL_RIGHT, RECOIL_LEFT, TO_STUN_JUMP, TO_STUN_RIGHT,
    TO_STUN_LEFT, STUN_JUMP, STUN_RIGHT, STUN_LEFT, DEATH_JUMP, DEATH_RIGHT, DEATH_LEFT, SAME = -1
  };
  struct Case {
    std::uint8_t status;
    std::int32_t k;
    std::uint16_t from;
    std::int32_t a_list, a, b_list, b;  // b_list SAME: the a row alone
    std::int32_t from_after = -1;  // -1: kept
  };
  const std::vector<Case> cases{
      {2, 0, 0, STUN_JUMP, 0, DEATH_JUMP, 0},      {2, 0, 3, STUN_JUMP, 2, DEATH_JUMP, 0},
      {2, 0, 7, STUN_JUMP, 5, DEATH_JUMP, 0},      {42, 0, 10, STUN_JUMP, 6, DEATH_JUMP, 0},
      {3, 5, 0, DEATH_JUMP, 5, DEATH_JUMP, 6},     {43, 15, 0, DEATH_JUMP, 15, DEATH_JUMP, 15},
      {4, 0, 0, RECOIL_FRONT, 2, SAME, 0},         {5, 16, 0, RECOIL_FRONT, 0, RECOIL_FRONT, 0, 5},
      {5, 26, 0, RECOIL_FRONT, 8, RECOIL_FRONT, 9, 5}, {5, 35, 0, RECOIL_FRONT, 17, RECOIL_FRONT, 17, 5},
      {6, 0, 0, TO_STUN_JUMP, 0, SAME, 0},         {7, 53, 0, TO_STUN_JUMP, 14, TO_STUN_JUMP, 14},
      {7, 76, 0, TO_STUN_JUMP, 35, TO_STUN_JUMP, 35}, {8, 0, 0, STUN_JUMP, 0, SAME, 0},
      {9, 78, 0, STUN_JUMP, 0, STUN_JUMP, 0},      {9, 80, 0, STUN_JUMP, 1, STUN_JUMP, 2},
      {9, 84, 0, STUN_JUMP, 5, STUN_JUMP, 5},      {9, 86, 0, STUN_JUMP, 5, STUN_JUMP, 5},
      {9, 90, 0, STUN_JUMP, 8, STUN_JUMP, 9},      {9, 93, 0, STUN_JUMP, 11, STUN_JUMP, 0},
      {10, 0, 0, STUN_RIGHT, 0, DEATH_RIGHT, 0},   {10, 0, 7, STUN_RIGHT, 3, DEATH_RIGHT, 0},
      {10, 0, 9, STUN_RIGHT, 4, DEATH_RIGHT, 0},   {10, 0, 12, STUN_RIGHT, 5, DEATH_RIGHT, 0},
      {10, 0, 20, STUN_RIGHT, 7, DEATH_RIGHT, 0},  {44, 0, 30, STUN_RIGHT, 8, DEATH_RIGHT, 0},
      {44, 0, 2, STUN_RIGHT, 1, DEATH_RIGHT, 0},   {11, 107, 0, DEATH_RIGHT, 12, DEATH_RIGHT, 13},
      {45, 110, 0, DEATH_RIGHT, 14, DEATH_RIGHT, 14}, {12, 0, 0, RECOIL_RIGHT, 2, SAME, 0},
      {13, 111, 0, RECOIL_RIGHT, 0, RECOIL_RIGHT, 0, 13}, {13, 122, 0, RECOIL_RIGHT, 9, RECOIL_RIGHT, 10, 13},
      {14, 0, 0, TO_STUN_RIGHT, 0, SAME, 0},       {15, 161, 0, TO_STUN_RIGHT, 27, TO_STUN_RIGHT, 27},
      {15, 162, 0, TO_STUN_RIGHT, 27, TO_STUN_RIGHT, 28}, {16, 0, 0, STUN_RIGHT, 0, SAME, 0},
      {17, 165, 0, STUN_RIGHT, 0, STUN_RIGHT, 0},  {17, 168, 0, STUN_RIGHT, 1, STUN_RIGHT, 1},
      {17, 170, 0, STUN_RIGHT, 1, STUN_RIGHT, 2},  {17, 173, 0, STUN_RIGHT, 4, STUN_RIGHT, 4},
      {17, 180, 0, STUN_RIGHT, 5, STUN_RIGHT, 5},  {17, 182, 0, STUN_RIGHT, 5, STUN_RIGHT, 6},
      {17, 184, 0, STUN_RIGHT, 6, STUN_RIGHT, 7},  {17, 188, 0, STUN_RIGHT, 8, STUN_RIGHT, 8},
      {17, 190, 0, STUN_RIGHT, 8, STUN_RIGHT, 0},  {18, 0, 5, RECOIL_FRONT, 20, IDLE, 0},
      {18, 0, 13, RECOIL_RIGHT, 21, IDLE, 0},      {18, 0, 25, RECOIL_LEFT, 19, IDLE, 0},
      {19, 191, 0, IDLE, 0, IDLE, 0, 0},           {19, 195, 0, IDLE, 0, IDLE, 1, 4},
      {19, 203, 0, IDLE, 2, IDLE, 2, 12},          {19, 206, 0, IDLE, 2, IDLE, 0, 15},
      {20, 0, 0, TO_LEAP, 0, LEAP, 0},             {21, 214, 0, LEAP, 0, LEAP, 1},
      {21, 243, 0, LEAP, 29, LEAP, 30},            {22, 0, 4, STUN_LEFT, 2, DEATH_LEFT, 0},
      {22, 0, 10, STUN_LEFT, 6, DEATH_LEFT, 0},    {22, 0, 18, STUN_LEFT, 11, DEATH_LEFT, 0},
      {46, 0, 22, STUN_LEFT, 14, DEATH_LEFT, 0},   {46, 0, 0, STUN_LEFT, 0, DEATH_LEFT, 0},
      {23, 250, 0, DEATH_LEFT, 5, DEATH_LEFT, 6},  {23, 258, 0, DEATH_LEFT, 11, DEATH_LEFT, 11},
      {47, 262, 0, DEATH_LEFT, 12, DEATH_LEFT, 12}, {47, 244, 0, DEATH_LEFT, 0, DEATH_LEFT, 0},
      {24, 0, 0, RECOIL_LEFT, 3, SAME, 0},         {25, 270, 0, RECOIL_LEFT, 5, RECOIL_LEFT, 6, 25},
      {25, 280, 0, RECOIL_LEFT, 14, RECOIL_LEFT, 15, 25}, {26, 0, 0, TO_STUN_LEFT, 0, SAME, 0},
      {27, 300, 0, TO_STUN_LEFT, 14, TO_STUN_LEFT, 15}, {27, 317, 0, TO_STUN_LEFT, 30, TO_STUN_LEFT, 30},
      {28, 0, 0, STUN_LEFT, 0, SAME, 0},           {29, 320, 0, STUN_LEFT, 0, STUN_LEFT, 1},
      {29, 324, 0, STUN_LEFT, 2, STUN_LEFT, 3},    {29, 330, 0, STUN_LEFT, 7, STUN_LEFT, 6},
      {29, 334, 0, STUN_LEFT, 8, STUN_LEFT, 9},    {29, 340, 0, STUN_LEFT, 13, STUN_LEFT, 14},
      {29, 345, 0, STUN_LEFT, 18, STUN_LEFT, 0},   {30, 0, 0, CROUCH, 0, SAME, 0},
      {31, 346, 0, CROUCH, 0, CROUCH, 1},          {31, 350, 0, CROUCH, 3, CROUCH, 4},
      {31, 362, 0, CROUCH, 12, CROUCH, 13},        {32, 0, 0, RUN, 0, SAME, 0},
      {33, 363, 0, RUN, 0, RUN, 1},                {33, 370, 0, RUN, 7, RUN, 0},
      {34, 0, 100, WALK, 0, SAME, 0},              {34, 0, 3, IDLE, 0, WALK, 0},
      {34, 0, 8, IDLE, 1, WALK, 0},                {34, 0, 12, IDLE, 2, WALK, 0},
      {35, 371, 0, WALK, 0, WALK, 1},              {35, 374, 0, WALK, 3, WALK, 3},
      {35, 379, 0, WALK, 3, WALK, 4},              {35, 381, 0, WALK, 4, WALK, 4},
      {35, 382, 0, WALK, 4, WALK, 5},              {35, 385, 0, WALK, 6, WALK, 6},
      {35, 392, 0, WALK, 7, WALK, 8},              {35, 394, 0, WALK, 9, WALK, 9},
      {35, 396, 0, WALK, 10, WALK, 0},             {36, 0, 0, DEATH_JUMP, 15, SAME, 0},
      {39, 0, 0, DEATH_RIGHT, 13, SAME, 0},        {40, 0, 0, DEATH_LEFT, 13, SAME, 0},
  };
  cr::Bench b;
  auto& w = b.world();
  const std::size_t j = b.spawn(VARROW, 0, {96000, 0, 150000, 0});
  constexpr std::int32_t ALPHA = 3000, FRACTION = 1024;
  for (const Case& c : cases) {
    auto& s = w.chars.slots[j];
    s.anim.status = c.status;
    s.anim.time = (c.k << 12) | FRACTION;
    s.anim.alpha = ALPHA;
    s.rotation[1] = 0;
    fields_of(b, j).from_keyframe = c.from;
    s.shape.values = {};
    vr::fit_shape(w, j);
    ASSERT_FALSE(w.stopped.has_value()) << *w.stopped;
    const auto a = cr::shape_row(c.a_list, c.a);
    const auto z = cr::shape_row(c.b_list == SAME ? c.a_list : c.b_list, c.b_list == SAME ? c.a : c.b);
    const std::int32_t weight = c.b_list == SAME ? 0 : (c.status & 1) ? FRACTION : ALPHA;
    const auto mix = [&](std::int16_t p, std::int16_t q) {
      return static_cast<std::int16_t>((p * (4096 - weight) + q * weight) >> 12);
    };
    const std::array<std::int16_t, 10> want{mix(a.top, z.top), mix(a.bottom, z.bottom), mix(a.height, z.height),
                                            mix(a.offset_y, z.offset_y), mix(a.radius, z.radius),
                                            mix(a.extent, z.extent), mix(a.box_offset_x, z.box_offset_x),
                                            mix(a.box_offset_z, z.box_offset_z),
                                            mix(a.cylinder_offset_x, z.cylinder_offset_x),
                                            mix(a.cylinder_offset_z, z.cylinder_offset_z)};
    EXPECT_EQ(w.chars.slots[j].shape.values, want) << int(c.status) << " k " << c.k << " F " << c.from;
    EXPECT_EQ(fields(b, j).from_keyframe, c.from_after < 0 ? c.from : c.from_after) << int(c.status) << " k " << c.k;
  }
  // Other from-keyframes leave the idle's lead-in as it was.
  auto& s = w.chars.slots[j];
  s.anim.status = 18;
  fields_of(b, j).from_keyframe = 7;
  s.shape.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  vr::fit_shape(w, j);
  EXPECT_EQ(s.shape.values, (std::array<std::int16_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(Shape, TheOffsetsTurnWithTheFacing) {
  cr::Bench b;
  auto& w = b.world();
  const std::size_t j = b.spawn(VARROW, 0, {96000, 0, 150000, 0});
  auto& s = w.chars.slots[j];
  s.anim.status = 4;  // recoil_front row 2 alone: box z offset 2, cylinder z offset 6 (its list)
  for (const std::int16_t f : {0, 1024, 2048, -1024}) {
    s.rotation[1] = f;
    vr::fit_shape(w, j);
    const std::int32_t c = maths::cos(w.data->tables.sine, f), n = maths::sin(w.data->tables.sine, f);
    EXPECT_EQ(s.shape.values[6], (2 * n) >> 12) << f;
    EXPECT_EQ(s.shape.values[7], (2 * c) >> 12) << f;
    EXPECT_EQ(s.shape.values[8], (6 * n) >> 12) << f;
    EXPECT_EQ(s.shape.values[9], (6 * c) >> 12) << f;
  }
}

TEST(Shape, ARowPastItsRuleStopsTheGame) {
  cr::Bench b(setup(0, [](data::GameData& d) { d.maps.maps[0].varrow->shapes.run.resize(5); }));
  auto& w = b.world();
  const std::size_t j = b.spawn(VARROW, 0, {96000, 0, 150000, 0});
  auto& s = w.chars.slots[j];
  s.anim.status = 33;
  s.anim.time = 369 << 12;  // rows 6 and 7 of five: 6 reads the last, 7 stops
  vr::fit_shape(w, j);
  EXPECT_EQ(w.stopped, "the Varrow's shape: status 33 reads row 7 of run, which has 5 rows");
}

// ---- sounds ------------------------------------------------------------------------

TEST(Footsteps, EachFootStepsOnceAsItsWindowsOpen) {
  cr::Bench b;
  auto& w = b.world();
  const std::size_t j = b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
  b.step();
  // Lying dead in status 1 made a row that plays at no speed: the keyframe
  // stays where it is put.
  const auto table = queries::anim_table(w, "varrow");
  ASSERT_TRUE(table.has_value());
  w.chars.map_anims[*table][1] = {0, 0, 0, 1000, anim::playback::ONCE, 1, 1};
  auto& s = w.chars.slots[j];
  s.control_state = vr::DEAD;
  s.health = -1;
  s.anim.status = 1;
  s.move_speed = 0;
  fields_of(b, j).left_step = fields_of(b, j).right_step = 0;
  fields_of(b, j).sound_timer = 0;
  std::vector<std::int32_t> stepped;
  for (std::int32_t k = 360; k <= 398; ++k) {
    for (int twice = 0; twice < 2; ++twice) {
      w.chars.slots[j].anim.time = k << 12;
      w.chars.slots[j].rotation[1] = fields(b, j).last_heading;
      b.step();
      ASSERT_EQ(w.chars.slots[j].anim.time >> 12, k);
      for (const auto n : b.sounds()) {
        EXPECT_EQ(n, FOOTSTEP);
        stepped.push_back(k);
      }
    }
  }
  // Left at 366..369 and 375..381, right at 368..372 and 391..396.
  EXPECT_EQ(stepped, (std::vector<std::int32_t>{366, 368, 375, 391}));
}

TEST(Sounds, AtPaceZeroTheRunsSpeedRatiosDivideByOne) {
  cr::Bench b(setup(0, [](data::GameData& d) { d.maps.maps[0].varrow->pace_cuts = std::array<std::int32_t, 2>{0, 0}; }));
  auto& w = b.world();
  const std::size_t j = b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
  b.step();
  ASSERT_EQ(fields(b, j).pace, 0);
  auto& s = w.chars.slots[j];
  s.control_state = vr::RECOIL;  // stands: no state step changes its speed
  s.anim.status = 33;
  s.anim.time = 363 << 12;
  s.move_speed = 4096;
  b.step();
  const auto table = queries::anim_table(w, "varrow");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(w.chars.map_anims[*table][33].duration, 4096 * 81920);
  EXPECT_FALSE(w.stopped.has_value());
}

// ---- what the map lacks -----------------------------------------------------------------------

// ---- the chase and the prowl by their thresholds -----------------------------------------

// A hunter at (96000, 150000) in `state`, the player `gap` from it in the
// quiet, its state set up and neither hurt nor turning, its other flags
// and `more`.
std::size_t hunting_in(cr::Bench& b, std::array<std::int32_t, 2> gap, std::uint8_t state, std::uint16_t more = 0) {
  b.world().corve.noise = 0;
  const std::size_t j = hunter(b, {96000, 0, 150000, 0});
  b.put_corve({96000 + gap[0], 0, 150000 - gap[1], 0});
  auto& s = b.world().chars.slots.at(j);
  s.position = {96000, 0, 150000};
  s.control_state = state;
  s.anim.status = 33;
  s.rotation[1] = 0;
  auto& v = fields_of(b, j);
  v.flags = static_cast<std::uint16_t>((v.flags | vr::STATE_SET | more) & ~(vr::HURT | vr::TURNING));
  return j;
}

// A prowling hunter `gap` behind the player's back with its prowl begun
// `time` ago (this step's time in), facing away; its timer runs, so it does
// not aim again.
std::size_t prowling(cr::Bench& b, std::array<std::int32_t, 2> gap, std::uint32_t time) {
  const std::size_t j = hunting_in(b, gap, vr::PROWL);
  auto& v = fields_of(b, j);
  v.timer = 3000;
  v.prowl_time = time - 136;
  return j;
}

// The chance of the chase again grows with the prowl's time (nothing up to
// 24576, then 1024 rising by 6144 a 16384 up to 30720, 2048 past it) and with
// the distance to the player (nothing up to 14336, then 1024 rising by 7168
// a 16384 up to 21504, 2048 past it); a 12-bit draw below it chases again.
// (The creatures' root reads no place at 21504 itself: 21440 and 21568 lie
// about it.)
TEST(Prowl, TheChanceOfTheChaseByTimeAndDistance) {
  struct Case {
    std::uint32_t time;
    std::int32_t distance;
    std::uint32_t draw;  // its 12 bits
    bool chases;
  };
  const Case cases[] = {
      // by the time, the player near
      {24576, 8192, 0, false},       {24577, 8192, 1023, true},     {24577, 8192, 1024, false},
      {26629, 8192, 1792, true},     {26629, 8192, 1793, false},    {30720, 8192, 3327, true},
      {30720, 8192, 3328, false},    {30721, 8192, 2047, true},     {30721, 8192, 2048, false},
      // by the distance, the prowl young
      {2000, 14336, 0, false},       {2000, 14400, 1051, true},     {2000, 14400, 1052, false},
      {2000, 19840, 3431, true},     {2000, 19840, 3432, false},    {2000, 21440, 4095, true},
      {2000, 21568, 2047, true},     {2000, 21568, 2048, false},
      // both
      {30721, 14400, 3099, true},    {30721, 14400, 3100, false},
  };
  for (const Case& c : cases) {
    cr::Bench b(setup(0));
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    const std::size_t j = prowling(b, *gap, c.time);
    const std::uint32_t want = c.draw;
    b.force({[](std::uint32_t) { return true; }, [](std::uint32_t r) { return (r & 0x3E0000) != 0; },
             [want](std::uint32_t r) { return ((r >> 17) & 4095) == want; }});
    b.step();
    EXPECT_EQ(b.world().chars.slots.at(j).control_state, c.chases ? vr::CHASE : vr::PROWL)
        << c.time << " " << c.distance << " " << c.draw;
  }
}

// Chasing a player it does not sense, it loses him past 49152, and past
// 24576 one time in 128. Its distance is 64 times a root of eight
// significant bits: next to 49152 it reads 49280, nothing between.
TEST(Chase, LosesThePlayerPast49152OrByChancePast24576) {
  struct Case {
    std::int32_t distance;
    std::optional<bool> lost_draw;  // the one in 128 comes up; none: not drawn
    bool lost;
  };
  EXPECT_FALSE(tracing::offset_of(49216));
  for (const Case c : {Case{49152, false, false}, Case{49152, true, true}, Case{49280, {}, true},
                       Case{24576, true, false}, Case{24640, true, true}, Case{24640, false, false}}) {
    cr::Bench b(setup(0));
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    const std::size_t j = hunting_in(b, *gap, vr::CHASE, vr::CHASING);
    fields_of(b, j).timer = -1000;  // it keeps its goal after one draw
    const auto any = [](std::uint32_t) { return true; };
    const auto keep = [](std::uint32_t r) { return (r & 0x3E0000) != 0; };
    if (c.lost_draw) {
      const bool zero = *c.lost_draw;
      b.force({any, any, keep, [zero](std::uint32_t r) { return ((r & 0xFE0000) == 0) == zero; }});
    } else {
      b.force({any, any, keep});
    }
    b.step();
    EXPECT_EQ(b.world().chars.slots.at(j).control_state, c.lost ? vr::WALK : vr::CHASE) << c.distance;
    if (c.lost) {
      EXPECT_EQ(b.world().chars.slots.at(j).anim.status, 34);
    }
  }
}

// Close in the chase, facing the player, it leaps only while its height is
// within 3275 of his.
TEST(Chase, ItLeapsOnlyWithin3275OfThePlayersHeight) {
  for (const auto& [dy, leaps] : {std::pair{3275, true}, std::pair{3276, false}, std::pair{-3275, true},
                                  std::pair{-3276, false}, std::pair{0, true}}) {
    cr::Bench b(setup(0));
    const std::size_t j = hunting_in(b, {0, 4096}, vr::CHASE, vr::CHASING);
    auto& s = b.world().chars.slots.at(j);
    s.position[1] = dy;
    s.rotation[1] = 2048;  // facing him
    fields_of(b, j).goal = 2048;
    b.world().chars.dimmets.group_flags = 0;
    b.step();
    EXPECT_EQ(b.world().chars.slots.at(j).control_state == vr::LEAP, leaps) << dy;
  }
}

TEST(Tables, WithoutTheVarrowAnimationTableItIsNotPosedAndDoesNotBite) {
  cr::Bench b(setup(0, [](data::GameData& d) {
    auto& m = d.maps.maps[0];
    m.anim_characters[0] = "not_varrow";
  }));
  auto& w = b.world();
  const std::size_t j = hunter(b, {96000, 0, 150000, 2048});
  auto& s = w.chars.slots[j];
  s.control_state = vr::LEAP;
  s.anim.status = 21;
  s.anim.time = 222 << 12;
  b.step();
  EXPECT_EQ(w.chars.slots[j].anim.time, 222 << 12);  // not played
  EXPECT_EQ(w.chars.slots[j].attack.kind, 0);  // no bite
  EXPECT_FALSE(w.stopped.has_value());
}

TEST(Tables, MapEntryClearsTheLeapMark) {
  cr::Bench b;
  b.world().chars.dimmets.group_flags = 0x2;
  map::enter::take_over_map(b.world(), 0);
  EXPECT_EQ(b.world().chars.dimmets.group_flags, 0);
}

// ---- traces against the golden file ------------------------------------------------------

using tracing::EVERY_STEP;
using tracing::trace;

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // A hunter notices the player standing 30000 ahead, chases, crouches,
    // leaps and bites him through the attack test, prowls and chases again.
    cr::Bench b;
    b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
    trace(out, "hunter", b, 160, EVERY_STEP);
  }
  {
    // Two hunters side by side: one leaps, the other keeps off while it does.
    cr::Bench b;
    b.spawn(VARROW, 3, {90000, 0, 150000, 2048});
    b.spawn(VARROW, 3, {102000, 0, 152000, 2048});
    trace(out, "two", b, 150, EVERY_STEP);
  }
  {
    // Shot down from ahead: it collapses, lies, the last hit kills it, it
    // dies into its lying status and its pool is laid once.
    cr::Bench b;
    b.put_corve({96000, 0, 100000, 0});
    const std::size_t j = b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
    b.world().corve.noise = 0;
    trace(out, "shot", b, 150, [&](int i) {
      auto& s = b.world().chars.slots[j];
      if (i == 4) b.hit(j, s.health - 300000, {0, -2000, 6000}, 33);
      if (i == 60) b.hit(j, 400000, {0, 0, 3000}, 33);
      return 2;
    });
  }
  {
    // Without the Varrow tables it only moves, poses and sounds.
    cr::Bench b(setup(0, [](data::GameData& d) { d.maps.maps[0].varrow.reset(); }));
    b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
    trace(out, "no_tables", b, 40, EVERY_STEP);
  }
  {
    // A paused step poses it and nothing more.
    cr::Bench b;
    b.spawn(VARROW, 3, {96000, 0, 150000, 2048});
    trace(out, "paused", b, 8, [](int i) { return i == 4 ? 0 : 2; });
  }
  game::testing::golden("varrow.jsonl", out);
}

}  // namespace
}  // namespace game::chars::varrow_test
