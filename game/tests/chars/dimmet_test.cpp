/*
 * Steps a small bench world that holds one or more Dimmets and checks the state, pose, health,
 * cries, movement, attacks and collision shape each step leaves behind. Most tests spawn a
 * creature, let one zero-frame step run its set-up, then overwrite slot and extras fields to put
 * it right at the edge under test, and step once or twice more. Random choices are pinned by
 * forcing the coming draws, and player behaviour by placing him or giving him a path. The pack's
 * shared record (group flags, frame count, predicted place) lives in the world and not in a slot,
 * so tests set it by hand where it matters. The last test records five longer scenes and compares
 * them with a golden file.
 */
#include "game/src/chars/dimmet.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/effects.hpp"
#include "game/src/map.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/pack_tables.hpp"

namespace game::chars::dimmet_test {
namespace {

namespace cr = ::testing::creatures;
namespace dm = dimmet;
using cr::Place;
using Fields = extras::Dimmet;

// The slot kind that spawn takes and that an occupied slot carries; the death test reads 0 in its
// place once the slot is freed. The model tests also spawn kind 7, using the same start steps.
constexpr std::int32_t DIMMET = 8;
// In front of the player (96000, 120000), facing him.
constexpr Place AHEAD{96000, 0, 130000, 2048};

// The shape tables go into the first map's data, and `more` can then alter that data for a single
// test. The row-limit test depends on `more` acting on the filled tables: it cuts a list to ten
// rows and expects the cut to last.
cr::Setup setup(std::string map = "map3_s01", std::int32_t difficulty = 0,
                std::function<void(data::GameData&)> more = {}) {
  cr::Setup s = tracing::setup_with([](data::GameData& d) { ::testing::pack_tables::fill(d.maps.maps[0]); },
                                    difficulty, std::move(more));
  s.map = std::move(map);
  return s;
}

// Gives a reference into the slot, so tests write the creature's state through it as well as read
// it.
Fields& fields(cr::Bench& b, std::size_t j) { return tracing::fields_of<Fields>(b, j); }
using tracing::slot;

// The cry-window test reuses one bench and expects silence at 6417 straight after the same cry
// played at 6416, so it relies on the list covering just the latest step.
bool heard(const cr::Bench& b, std::uint16_t sound) {
  return std::find(b.sounds().begin(), b.sounds().end(), sound) != b.sounds().end();
}

// A Dimmet set up from `step` at `at`, its first (paused) step taken.
std::size_t dimmet(cr::Bench& b, std::uint8_t step, Place at = AHEAD) {
  // The zero-frame step runs the set-up without spending time, so timers read back exactly as
  // set-up left them, such as 10240 for start step 3.
  const std::size_t j = b.spawn(DIMMET, step, at);
  b.step(0);
  return j;
}

// ---- set-up -------------------------------------------------------------------------

TEST(SetUp, EachStartStepGivesItsStateTimerFlagsAndClass) {
  struct Case {
    std::uint8_t step, state;
    std::int32_t timer;
    std::uint16_t flags;
    std::int8_t collision;
    std::uint8_t status;
    std::int32_t keyframe;
    std::uint16_t slot_bits;  // of 0x10 and 0x4
  };
  // Steps 3 and 11 give the same roused search and differ only in LUNGE_BIASED. Step 4 stays in
  // SET_UP with no collision shape, yet it still gets a pose, a target and an empty sound.
  // Collision is 0 for steps 5, 17 and 4, and 3 for the rest.
  const Case cases[] = {
      {3, dm::SEARCH, 10240, dm::ROUSED, 3, 61, 477, 0},
      {5, dm::DORMANT, 0, 0, 0, 61, 477, 0x10},
      {6, dm::CHASE, 4096, dm::ROUSED | dm::CHASE_VARIANT, 3, 61, 477, 0x4},
      {7, dm::SEARCH, 0, dm::PROWL, 3, 61, 477, 0},
      {8, dm::SEARCH, 0, 0, 3, 61, 477, 0},
      {9, dm::AMBUSH, 0, dm::ROUSED, 3, 55, 427, 0},
      {10, dm::WAITING, 0, 0, 3, 57, 443, 0},
      {11, dm::SEARCH, 10240, dm::ROUSED | dm::LUNGE_BIASED, 3, 61, 477, 0},
      {17, dm::SCRIPTED_DEATH, 0, 0, 0, 29, 176, 0},
      {4, dm::SET_UP, 0, 0, 0, 61, 477, 0},
  };
  cr::Bench b(setup());
  ASSERT_EQ(b.failed(), "");
  for (const Case& c : cases) {
    b.clear();
    const std::size_t j = dimmet(b, c.step);
    const auto& s = slot(b, j);
    EXPECT_EQ(s.control_state, c.state) << int(c.step);
    EXPECT_EQ(fields(b, j).timer, c.timer) << int(c.step);
    EXPECT_EQ(fields(b, j).flags, c.flags) << int(c.step);
    EXPECT_EQ(s.shape.kind, c.collision) << int(c.step);
    EXPECT_EQ(s.anim.status, c.status) << int(c.step);
    // The animation time carries 12 bits of fraction under the keyframe, so 477 << 12 reads back
    // as 477.
    EXPECT_EQ(s.anim.time >> 12, c.keyframe) << int(c.step);
    // The mask 0x14 is 0x10 and 0x4 together; other slot flags may be set without failing the
    // case.
    EXPECT_EQ(s.flags & 0x14, c.slot_bits) << int(c.step);
    EXPECT_EQ(s.state_step, 0);
    EXPECT_EQ(fields(b, j).sound, -1);
    // Until it senses something, its target is the spot where it stands. The sight test uses this:
    // a target equal to the player's place can only have come from sensing him.
    EXPECT_EQ(std::make_pair(fields(b, j).target_x, fields(b, j).target_z), std::make_pair(AHEAD.x, AHEAD.z));
  }
}

// On map6_s03 normal and hard start with half as much health again: 1433600 × 3 / 2 = 2150400 and
// 2457600 × 3 / 2 = 3686400. Easy (-1) keeps 1433600 there too, while the radio flag is set on
// that map at all three difficulties.
TEST(SetUp, HealthByDifficultyAndTheThirdPlace) {
  struct Case {
    std::string map;
    std::int32_t difficulty, health;
    bool radio_deaf;
  };
  for (const Case& c : {Case{"map3_s01", -1, 1433600, false}, Case{"map3_s01", 0, 1433600, false},
                        Case{"map3_s01", 1, 2457600, false}, Case{"map6_s03", -1, 1433600, true},
                        Case{"map6_s03", 0, 2150400, true}, Case{"map6_s03", 1, 3686400, true}}) {
    cr::Bench b(setup(c.map, c.difficulty));
    const std::size_t j = dimmet(b, 8);
    EXPECT_EQ(slot(b, j).health, c.health) << c.map << " " << c.difficulty;
    EXPECT_EQ(fields(b, j).max_health, c.health);
    EXPECT_EQ((slot(b, j).flags & NOT_FOR_RADIO) != 0, c.radio_deaf);
  }
}

// Set-up clears the timer but must leave the attack height alone. The creature is spawned directly
// instead of through the helper, because both values have to be written before the step that runs
// set-up.
TEST(SetUp, TheAttackHeightIsKeptAcrossSetUp) {
  cr::Bench b(setup());
  const std::size_t j = b.spawn(DIMMET, 8, AHEAD);
  slot(b, j).extras.as<Fields>().attack_height = -2000;
  slot(b, j).extras.as<Fields>().timer = 77;
  b.step(0);
  EXPECT_EQ(fields(b, j).attack_height, -2000);
  EXPECT_EQ(fields(b, j).timer, 0);
}

TEST(PlaceRules, FourFlagsByTheMapsName) {
  struct Case {
    std::string_view map;
    dm::PlaceRules rules;
  };
  // The whole name has to match. A longer name (map0_s00x), a shorter one (map0_s0) and an empty
  // one all get no rules, so neither a prefix test nor a partial comparison would pass.
  for (const Case& c : {Case{"map0_s00", {1, 0, 0, 0}}, Case{"map1_s00", {0, 1, 0, 0}}, Case{"map1_s01", {0, 1, 0, 0}},
                        Case{"map6_s03", {0, 0, 1, 0}}, Case{"map5_s02", {0, 0, 0, 1}}, Case{"map7_s02", {0, 0, 0, 1}},
                        Case{"map1_s02", {}}, Case{"map0_s00x", {}}, Case{"map0_s0", {}}, Case{"", {}}}) {
    EXPECT_EQ(dm::PlaceRules::of(c.map), c.rules) << c.map;
  }
  // Four bytes, the first flag lowest.
  EXPECT_EQ(sizeof(dm::PlaceRules), 4u);
}

// ---- damage --------------------------------------------------------------------------

// The player 10000 in front of a Dimmet facing +z, or 10000 behind it.
void side(cr::Bench& b, std::size_t j, bool front) {
  auto& s = slot(b, j);
  // Rotation 0 faces +z, so a larger z is in front: with the Dimmet at z 130000 the player goes to
  // 140000 for front and to 120000 for behind.
  s.rotation[1] = 0;
  b.put_corve({s.position[0], 0, s.position[2] + (front ? 10000 : -10000), 0});
}

// Each kind prepares a different route into the reaction. LYING is already downed and staggering,
// FLINCH takes threshold damage with no special flag, LOW takes little damage at low health, and
// RISE is hit while getting up. Pose and blend ends then follow from status, keyframe and the
// player's side.
TEST(Hit, TheReactionByFlagsStatusKeyframeAndSide) {
  enum Kind { LYING, FLINCH, LOW, RISE };
  struct Case {
    Kind kind;
    std::uint8_t status;
    std::int32_t k;
    bool front;
    std::uint8_t state, want_status;
    std::int16_t from, to;  // 99: kept (the case starts it at 99)
  };
  // Where `from` is a row offset, it is the keyframe less a base for the status: 107 for 23, 129
  // for 25, 158 for 27, 362 for 45 and 49. So status 23 at 110 gives 3, and 25 at 142 gives 13.
  // Through status 23 a rising Dimmet hit from the front takes 2, 6 or 4 as the keyframe advances,
  // and one hit from behind takes 84, 86 or 88. A status 61 that is already lying keeps its pose.
  const Case cases[] = {
      {LYING, 35, 34, true, dm::STAGGER, 78, -1, 99},  {LYING, 37, 36, true, dm::STAGGER, 80, -1, 99},
      {LYING, 53, 52, false, dm::STAGGER, 76, -1, 99}, {LYING, 61, 480, true, dm::STAGGER, 61, 99, 99},
      {FLINCH, 61, 480, true, dm::FLINCH, 44, 99, 99}, {FLINCH, 61, 480, false, dm::FLINCH, 46, 99, 99},
      {FLINCH, 45, 365, false, dm::FLINCH, 45, 99, 99},
      {LOW, 49, 365, true, dm::STAGGER, 48, 3, 2},     {LOW, 45, 362, true, dm::STAGGER, 48, 0, 1},
      {LOW, 45, 372, true, dm::STAGGER, 48, 10, 1},    {LOW, 61, 480, true, dm::STAGGER, 48, 99, 0},
      {LOW, 23, 110, false, dm::STAGGER, 50, 3, 23},   {LOW, 25, 130, false, dm::STAGGER, 50, 1, 25},
      {LOW, 27, 160, false, dm::STAGGER, 50, 2, 27},   {LOW, 61, 480, false, dm::STAGGER, 82, 99, 83},
      {RISE, 22, 100, true, dm::STAGGER, 76, 0, 99},   {RISE, 23, 107, true, dm::STAGGER, 76, 0, 99},
      {RISE, 23, 109, true, dm::STAGGER, 2, 2, 2},     {RISE, 23, 110, false, dm::STAGGER, 84, 3, 1},
      {RISE, 23, 111, true, dm::STAGGER, 2, 4, 0},     {RISE, 23, 113, true, dm::STAGGER, 6, 6, 2},
      {RISE, 23, 116, false, dm::STAGGER, 86, 9, 1},   {RISE, 23, 118, true, dm::STAGGER, 4, 11, 99},
      {RISE, 23, 119, false, dm::STAGGER, 88, 12, 99}, {RISE, 24, 120, true, dm::STAGGER, 78, 0, 99},
      {RISE, 25, 130, true, dm::STAGGER, 78, 1, 99},   {RISE, 25, 136, true, dm::STAGGER, 8, 7, 2},
      {RISE, 25, 141, true, dm::STAGGER, 8, 12, 0},    {RISE, 25, 142, true, dm::STAGGER, 10, 13, 5},
      {RISE, 25, 145, true, dm::STAGGER, 10, 16, 3},   {RISE, 25, 147, true, dm::STAGGER, 10, 18, 2},
      {RISE, 25, 149, true, dm::STAGGER, 10, 20, 1},   {RISE, 26, 150, true, dm::STAGGER, 80, 0, 99},
      {RISE, 27, 158, true, dm::STAGGER, 80, 0, 99},   {RISE, 27, 160, true, dm::STAGGER, 91, 2, 99},
      {RISE, 27, 169, true, dm::STAGGER, 10, 11, 0},
  };
  cr::Bench b(setup());
  for (const Case& c : cases) {
    b.clear();
    // These flags belong to the pack and not to the slot, so they are zeroed for each case instead
    // of being left to carry over.
    b.world().chars.dimmets.group_flags = 0;
    const std::size_t j = dimmet(b, 10);  // waiting: its control does nothing
    side(b, j, c.front);
    auto& s = slot(b, j);
    auto& v = fields(b, j);
    s.anim.status = c.status;
    s.anim.time = c.k << 12;
    v.from_keyframe = v.to_keyframe = 99;
    std::int32_t damage = 204800;  // the stagger threshold on normal
    if (c.kind == LYING) {
      v.flags = dm::DOWNED;
      s.control_state = dm::STAGGER;
    } else if (c.kind == LOW) {
      damage = 1000;  // below the stagger, to the low-health threshold
      s.health = 409600;  // with a step's regeneration it falls to the threshold
    } else if (c.kind == RISE) {
      v.flags = dm::RISING;
    }
    // Set beforehand so that the check after the step shows the hit took them away: any plan to
    // prowl, detour or wander ends with the reaction.
    v.flags |= dm::PROWL | dm::DETOUR | dm::WANDER_POINT;
    v.timer = 500;
    b.hit(j, damage);
    b.step();
    const std::string at = fmt::format("status {} k {} front {}", int(c.status), c.k, c.front);
    EXPECT_EQ(s.control_state, c.state) << at;
    EXPECT_EQ(s.anim.status, c.want_status) << at;
    EXPECT_EQ(v.from_keyframe, c.from) << at;
    EXPECT_EQ(v.to_keyframe, c.to) << at;
    EXPECT_EQ(v.flags & (dm::PROWL | dm::DETOUR | dm::WANDER_POINT | dm::RISING), 0) << at;
    // A reaction uses up the damage added together so far, so the next one starts counting from 0.
    // A hit too weak for a reaction leaves the sum standing, as the threshold test shows.
    EXPECT_EQ(v.recent_damage, 0) << at;
    // Even a waiting Dimmet, whose state does nothing by itself, comes out of a hit both roused
    // and alerted.
    EXPECT_EQ(v.flags & (dm::ALERTED | dm::ROUSED), dm::ALERTED | dm::ROUSED) << at;
  }
}

TEST(Hit, AFlinchCutsTheLungeShort) {
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  slot(b, j).control_state = dm::LUNGE;
  // Both flags are set, but the flinching lunger gives up just the reach. The grab flag has to
  // survive, since it may stand for another member of the pack.
  b.world().chars.dimmets.group_flags = dm::REACH_UNDER_WAY | dm::GRAB_UNDER_WAY;
  b.hit(j, 204800);
  b.step();
  EXPECT_EQ(slot(b, j).control_state, dm::FLINCH);
  EXPECT_EQ(b.world().chars.dimmets.group_flags, dm::GRAB_UNDER_WAY);
}

TEST(Hit, ToNoHealthItStaggersNotFlinches) {
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  side(b, j, true);
  // The damage is also far above the 204800 that would bring a flinch, so this shows that running
  // out of health takes precedence. Health stops at 0 and the extra 5000 is dropped.
  b.hit(j, slot(b, j).health + 5000);
  b.step();
  EXPECT_EQ(slot(b, j).health, 0);
  EXPECT_EQ(slot(b, j).control_state, dm::STAGGER);
  EXPECT_EQ(slot(b, j).anim.status, 48);
}

TEST(Hit, BelowTheThresholdsOnlyHealthAndTheCeilingFall) {
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  const std::int32_t start = slot(b, j).health;
  // 100000 is under the stagger threshold of 204800, so the state stays. The health ceiling still
  // falls by a quarter of the damage, 25000, which limits what regeneration can ever give back.
  b.hit(j, 100000, {0, 0, 3000});
  b.step();
  const auto& v = fields(b, j);
  EXPECT_EQ(slot(b, j).control_state, dm::WAITING);
  EXPECT_EQ(v.max_health, start - 25000);
  // Regenerated by 12288 × t >> 12 after the hit's step; never past the ceiling.
  EXPECT_EQ(slot(b, j).health, start - 100000);
  // The hit's own step leaves the sum whole; the next step takes 20 × 136 = 2720 off it and leaves
  // 97280.
  EXPECT_EQ(v.recent_damage, 100000);
  // One step would give back 12288 × 136 >> 12 = 408, more than the 100 that is missing, so the
  // ceiling has to cut it short.
  slot(b, j).health = v.max_health - 100;
  b.step();
  EXPECT_EQ(slot(b, j).health, fields(b, j).max_health);
  // The recent damage falls by 20 × t each step.
  EXPECT_EQ(fields(b, j).recent_damage, 100000 - 20 * 136);
  // On easy it never regenerates.
  cr::Bench e(setup("map3_s01", -1));
  const std::size_t k = dimmet(e, 10);
  // 5000 is more than a step could restore, so an unchanged value means no regeneration at all and
  // not a small amount hidden by the ceiling.
  slot(e, k).health -= 5000;
  const std::int32_t h = slot(e, k).health;
  e.step();
  EXPECT_EQ(slot(e, k).health, h);
}

// In statuses 69 and 71 even 300000, well above the flinch threshold, changes neither health nor
// state.
TEST(Hit, InTheGrabsHoldAHitOnlyCries) {
  cr::Bench b(setup());
  for (const std::uint8_t status : {69, 71}) {
    b.clear();
    const std::size_t j = dimmet(b, 10);
    auto& s = slot(b, j);
    s.anim.status = status;
    s.anim.time = 465 << 12;
    const std::int32_t health = s.health;
    b.hit(j, 300000, {0, 0, 9000});
    b.step();
    EXPECT_EQ(s.health, health);
    EXPECT_EQ(s.control_state, dm::WAITING);
    // The pending damage and push must be emptied although they were ignored, or they would still
    // be waiting in the slot when the hold ends.
    EXPECT_EQ(s.damage, 0);
    EXPECT_EQ(s.push, (std::array<std::int32_t, 3>{}));
    EXPECT_EQ(fields(b, j).sound, dm::PAIN_CRY);
    EXPECT_EQ(fields(b, j).sound_priority, 3);
    EXPECT_EQ(fields(b, j).flags & dm::KNOCKED, 0);
  }
}

TEST(Hit, ThePushBecomesItsSpeedAndHeading) {
  cr::Bench b(setup());
  for (const bool downed : {false, true}) {
    b.clear();
    const std::size_t j = dimmet(b, 10);
    fields(b, j).flags = downed ? dm::DOWNED : 0;
    slot(b, j).control_state = downed ? dm::STAGGER : dm::WAITING;
    slot(b, j).anim.status = downed ? 53 : 57;
    b.hit(j, 1000, {6000, 0, 0});
    b.step();
    const std::int32_t d = distance(6000, 0);
    // For a distance of 6000, a standing Dimmet gets 6000 × 4096 / 6144 = 4000 and a downed one
    // 6000 × 4096 / 49152 = 500, an eighth as much. After the decay of 204 they keep 3796 and 296.
    const std::int32_t speed = (d << 12) / (downed ? 49152 : 6144);
    // One step's decay of 1.5 × t follows in the move.
    EXPECT_EQ(slot(b, j).move_speed, std::max(0, speed - 204)) << downed;
    // A quarter turn is 1024, so a push along +x gives heading 1024 whatever way the body faces.
    EXPECT_EQ(slot(b, j).heading, 1024) << downed;
  }
}

// ---- cries ---------------------------------------------------------------------------

TEST(Cries, OnlyThePainCryReplacesAPendingCry) {
  struct Case {
    std::int32_t pending, asked;
    bool replaced;
  };
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  for (const Case c : {Case{dm::ALERT_CRY, dm::PAIN_CRY, true}, Case{dm::PAIN_CRY, dm::PAIN_CRY, false},
                       Case{dm::ALERT_CRY, dm::LUNGE_CRY, false}, Case{dm::PAIN_CRY, dm::LUNGE_CRY, false},
                       Case{dm::GRAB_CRY, dm::PAIN_CRY, true}}) {
    // Priority 0 means that no cry is pending, so the first request is sure to be taken and the
    // second one meets it.
    fields(b, j).sound_priority = 0;
    dm::cry(b.world(), j, c.pending);
    // A refused cry must not draw a random number, or every later draw in the world would shift.
    // The state therefore has to change exactly when the cry is replaced.
    const std::uint32_t before = b.world().random.state;
    dm::cry(b.world(), j, c.asked);
    EXPECT_EQ(fields(b, j).sound, c.replaced ? c.asked : c.pending) << c.pending << " " << c.asked;
    EXPECT_EQ(b.world().random.state != before, c.replaced);
  }
  // The pause drawn: (r >> 17) mod 819 for the pain cry, mod 1228 for others.
  fields(b, j).sound_priority = 0;
  // step_random returns the next number without advancing the world's own state, so this is the
  // very value that the cry is about to draw.
  const std::uint32_t r = maths::step_random(b.world().random.state);
  dm::cry(b.world(), j, dm::PAIN_CRY);
  EXPECT_EQ(fields(b, j).sound_timer, (r >> 17) % 819);
  fields(b, j).sound_priority = 0;
  const std::uint32_t r2 = maths::step_random(b.world().random.state);
  dm::cry(b.world(), j, dm::GRAB_CRY);
  EXPECT_EQ(fields(b, j).sound_timer, (r2 >> 17) % 1228);
}

// A cry plays while its timer, after the step's 136 is added, lies in a window: 2458 to 6552 for
// the lunge, 956 to 5050 for pain, 820 to 4914 for the grab. Playing adds 4096, which jumps past
// the window (2458 + 4096 = 6554), so it sounds once. It ends beyond 11468, 7508 and 12288. The
// alert cry instead plays and ends in the same step, as soon as the timer passes 2048.
TEST(Cries, EachCryPlaysInItsWindowAndEnds) {
  struct Case {
    std::int32_t sound;
    std::uint16_t timer;
    bool played, ended;
    std::uint16_t after;
  };
  // A step of two frames adds 136.
  const Case cases[] = {
      {dm::ALERT_CRY, 1912, false, false, 2048}, {dm::ALERT_CRY, 1913, true, true, 2049},
      {dm::LUNGE_CRY, 2321, false, false, 2457}, {dm::LUNGE_CRY, 2322, true, false, 2458 + 4096},
      {dm::LUNGE_CRY, 6416, true, false, 6552 + 4096}, {dm::LUNGE_CRY, 6417, false, false, 6553},
      {dm::LUNGE_CRY, 11332, false, false, 11468}, {dm::LUNGE_CRY, 11333, false, true, 11469},
      {dm::PAIN_CRY, 819, false, false, 955},     {dm::PAIN_CRY, 820, true, false, 820 + 136 + 4096},
      {dm::PAIN_CRY, 4914, true, false, 4914 + 136 + 4096}, {dm::PAIN_CRY, 4915, false, false, 5051},
      {dm::PAIN_CRY, 7372, false, false, 7508},   {dm::PAIN_CRY, 7373, false, true, 7509},
      {dm::GRAB_CRY, 683, false, false, 819},     {dm::GRAB_CRY, 684, true, false, 820 + 4096},
      {dm::GRAB_CRY, 4778, true, false, 4914 + 4096}, {dm::GRAB_CRY, 4779, false, false, 4915},
      {dm::GRAB_CRY, 12152, false, false, 12288}, {dm::GRAB_CRY, 12153, false, true, 12289},
  };
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  for (const Case& c : cases) {
    auto& v = fields(b, j);
    v.sound = static_cast<std::int16_t>(c.sound);
    // The pain cry carries priority 3 and the others 2, which is what lets it replace them while a
    // second pain cry is refused.
    v.sound_priority = c.sound == dm::PAIN_CRY ? 3 : 2;
    v.sound_timer = c.timer;
    // The alert cry sounds unless bits 17 to 19 of its draw are all zero, which is one draw in
    // eight. The forced draw makes these cases certain to sound.
    if (c.sound == dm::ALERT_CRY) b.force({[](std::uint32_t r) { return (r & 0xE0000) != 0; }});
    b.step();
    EXPECT_EQ(heard(b, static_cast<std::uint16_t>(c.sound)), c.played) << c.sound << " " << c.timer;
    EXPECT_EQ(fields(b, j).sound_priority == 0, c.ended) << c.sound << " " << c.timer;
    EXPECT_EQ(fields(b, j).sound_timer, c.after) << c.sound << " " << c.timer;
  }
  // The alert cry's one draw can keep it quiet.
  auto& v = fields(b, j);
  v.sound = dm::ALERT_CRY;
  v.sound_priority = 2;
  v.sound_timer = 2000;
  // The opposite draw: the cry stays silent but still ends, so it doesn't remain pending to block
  // later ones.
  b.force({[](std::uint32_t r) { return (r & 0xE0000) == 0; }});
  b.step();
  EXPECT_FALSE(heard(b, dm::ALERT_CRY));
  EXPECT_EQ(fields(b, j).sound_priority, 0);
}

// ---- the status rows ----------------------------------------------------------------------

TEST(Rows, ItsOwnRowsAreRewrittenBeforeTheyPlay) {
  enum Field { LAST, FIRST, SPEED };
  struct Case {
    std::uint8_t status;
    std::int32_t k, to, speed;
    Field field;
    std::int32_t want;
  };
  // For the blend statuses the row's end is a base plus to_keyframe, and the row that follows
  // begins at the same sum, so the blend meets the next animation. The bases are 0 for 2, 3, 84
  // and 85, 9 for 6, 7, 86 and 87, 20 for 8 and 9, 25 for 10 and 11, 50 for 14 and 15, and 395 for
  // 48 and 49. Status 8 with 2 ends at 22, and 9 with 3 starts at 23.
  const Case cases[] = {
      {2, 0, 3, 0, LAST, 3},        {84, 0, 2, 0, LAST, 2},       {3, 1, 1, 0, FIRST, 1},
      {85, 1, 2, 0, FIRST, 2},      {6, 0, 1, 0, LAST, 10},       {86, 0, 2, 0, LAST, 11},
      {7, 10, 1, 0, FIRST, 10},     {87, 10, 2, 0, FIRST, 11},    {8, 0, 2, 0, LAST, 22},
      {9, 30, 3, 0, FIRST, 23},     {10, 0, 4, 0, LAST, 29},      {11, 30, 1, 0, FIRST, 26},
      {14, 0, 3, 0, LAST, 53},      {15, 51, 2, 0, FIRST, 52},    {48, 0, 2, 0, LAST, 397},
      {49, 400, 1, 0, FIRST, 396},  {15, 50, 0, 0, SPEED, 0x18000}, {15, 58, 0, 0, SPEED, 0x18000},
      {15, 59, 0, 0, SPEED, 0x20000}, {15, 65, 0, 0, SPEED, 0x20000}, {15, 49, 0, 0, SPEED, (409 * 125624) >> 12},
      {15, 66, 0, 8192, SPEED, (8192 * 125624) >> 12}, {61, 480, 0, 0, SPEED, (409 * 125624) >> 12},
      {61, 480, 0, 410, SPEED, (410 * 125624) >> 12}, {75, 480, 0, 6143, SPEED, (6144 * 125624) >> 12},
      {75, 480, 0, 6145, SPEED, (6145 * 125624) >> 12},
  };
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  const auto table = queries::anim_table(b.world(), "dimmet");
  ASSERT_TRUE(table.has_value());
  for (const Case& c : cases) {
    auto& s = slot(b, j);
    s.anim.status = c.status;
    s.anim.time = c.k << 12;
    s.move_speed = c.speed;
    fields(b, j).to_keyframe = static_cast<std::int16_t>(c.to);
    // The rows are rewritten even in a zero-frame step, so the keyframe and speed set above are
    // still the ones in force when the row is read.
    b.step(0);
    // Rows belong to the map's table and not to a slot, so they hold whatever the Dimmet stepped
    // last wrote. With several alive, each has to rewrite them before it plays.
    const auto& row = b.world().chars.map_anims[*table][c.status];
    const std::int32_t got = c.field == LAST ? row.end_keyframe : c.field == FIRST ? row.start_keyframe : row.duration;
    EXPECT_EQ(got, c.want) << int(c.status) << " k " << c.k;
    // The duration follows the move speed with a floor: 409 for status 61, 6144 for 75, so 6143 is
    // raised to 6144 while 6145 passes unchanged. Status 15 ignores the speed within its swing,
    // using 0x18000 for keyframes 50 to 58 and 0x20000 for 59 to 65, and goes back to the speed
    // rule at 49 and 66.
    if (c.field == SPEED) {
      EXPECT_EQ(row.variable, 0u);
    }
  }
}

// ---- the move ----------------------------------------------------------------------------

TEST(Move, HasteInTheChaseIsEightTimesAndTheStoredSpeedStays) {
  for (const bool on_screen_mark : {false, true}) {
    cr::Bench b(setup("map0_s00"));
    // Far from the player: more than 0x8000 from where he is going.
    const std::size_t j = dimmet(b, 6, {96000, 0, 160000, 2048});
    b.put_corve({96000, 0, 100000, 0});
    if (on_screen_mark) b.world().play_flags.set(game::flag_words::play::MENU_OPENING);  // keeps it from hastening
    auto& s = slot(b, j);
    s.move_speed = 4096;
    const std::int32_t z = s.position[2];
    b.step();
    const std::int32_t moved = z - slot(b, j).position[2];
    // One plain step at speed 4096 covers 4096 × 136 >> 12 = 136, so haste must cover 8 × 136 =
    // 1088. The stored speed has to read 4096 afterwards, since an eightfold value left there
    // would be multiplied again by the next hasty step.
    const std::int32_t once = (4096 * 136) >> 12;
    if (on_screen_mark) {
      EXPECT_LE(moved, 2 * once);
    } else {
      EXPECT_EQ(moved, 8 * once);
      EXPECT_EQ(slot(b, j).move_speed, 4096);
    }
    // The mark lasts no longer than the step: both runs end without it, so haste has to be decided
    // afresh each time.
    EXPECT_EQ(fields(b, j).flags & dm::HASTE, 0);
  }
}

// A full turn is 4096, and folding gives each direction a single value: 2049 - 4096 = -2047, and
// -2048 becomes 2048. Angle comparisons elsewhere can then count on that range.
TEST(Move, TheFacingFoldsToMinus2047Through2048) {
  struct Case {
    std::int16_t facing, folded;
  };
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 10);
  for (const Case c : {Case{2048, 2048}, Case{2049, -2047}, Case{-2048, 2048}, Case{4096, 0}, Case{-2047, -2047}}) {
    slot(b, j).rotation[1] = c.facing;
    b.step();
    EXPECT_EQ(slot(b, j).rotation[1], c.folded) << c.facing;
  }
}

// ---- the prediction ---------------------------------------------------------------------

TEST(Prediction, FirstFiveStepsThePlayerThenHisLeadOncePerStep) {
  cr::Bench b(setup());
  // Three Dimmets are used to show that the shared history advances once for each step. Were it
  // advanced by each creature, the frame count would reach 5 in the second step.
  for (int i = 0; i < 3; ++i) dimmet(b, 10, {60000 + 10000 * i, 0, 140000, 0});
  std::vector<Place> path;
  for (int i = 0; i < 12; ++i) path.push_back({60000 + 1000 * i, 0, 110000, 1024});
  b.walk(path);
  const auto& d = b.world().chars.dimmets;
  const maths::Sines sines = b.world().data->tables.sine;
  for (int i = 0; i < 12; ++i) {
    const std::uint8_t frames = d.frames;
    b.step();
    const auto& c = b.world().corve;
    EXPECT_EQ(d.frames, std::min(frames + 1, 5)) << i;  // once a step, whatever the number of Dimmets
    if (frames < 5) {
      EXPECT_EQ(d.ahead, (std::array<std::int32_t, 2>{c.x, c.z})) << i;
      continue;
    }
    // The lead takes the newest heading plus the average of the last four turns. Each difference
    // is folded to the short way round, so passing from 2047 to -2047 counts as a turn of 2 and
    // not of -4094.
    std::int32_t turn = 0;
    for (int h = 0; h < 4; ++h) turn += steering::signed_angle(d.headings[h] - d.headings[h + 1]);
    const std::int32_t heading = d.headings[0] + (turn >> 2);
    // The newest speed is carried on by a quarter of its change over the kept samples, so a player
    // who is speeding up is led further than one at a steady pace.
    const std::int64_t speed = d.speeds[0] + ((std::int64_t{d.speeds[0]} - d.speeds[4]) >> 2);
    EXPECT_EQ(d.ahead[0], c.x + ((speed * maths::sin(sines, heading)) >> 14)) << i;
    EXPECT_EQ(d.ahead[1], c.z + ((speed * maths::cos(sines, heading)) >> 14)) << i;
    // By now the kept samples come from the steady walk. At 1000 a step the speed is 1000 × 4096 /
    // 136 = 30117, taking the distance as 1000, and the lead must lie beyond him on +x.
    if (i > 6) {
      EXPECT_EQ(d.speeds[0], (distance(1000, 0) << 12) / 136);
      EXPECT_GT(d.ahead[0], c.x);
    }
  }
  // Standing still, after five more steps his lead is where he stands.
  b.walk({});
  for (int i = 0; i < 6; ++i) b.step();
  EXPECT_EQ(d.ahead, (std::array<std::int32_t, 2>{b.world().corve.x, b.world().corve.z}));
}

// Headings and speeds gathered on the last map would send the pack to a meaningless place, and a
// leftover grab flag would hold it to lunges. With the count at 0, the next five steps aim at the
// player himself.
TEST(Prediction, MapTakeOverStartsItAgain) {
  cr::Bench b(setup());
  b.world().chars.dimmets.frames = 5;
  b.world().chars.dimmets.group_flags = 3;
  map::enter::take_over_map(b.world(), 0);
  EXPECT_EQ(b.world().chars.dimmets.frames, 0);
  EXPECT_EQ(b.world().chars.dimmets.group_flags, 0);
}

// ---- sensing ------------------------------------------------------------------------------

TEST(Sight, TheSearchSeesByTheLightMode) {
  struct Case {
    std::string map;
    std::uint8_t light;
    std::int32_t distance;
    bool seen;
  };
  // Straight ahead: base reach plus all of the facing reach.
  for (const Case& c : {Case{"map3_s01", 0, 40000, true}, Case{"map3_s01", 0, 62000, false},
                        Case{"map3_s01", 2, 60000, true}, Case{"map3_s01", 2, 67000, false},
                        Case{"map1_s02", 2, 60000, true}, Case{"map1_s00", 2, 45000, true},
                        Case{"map1_s00", 2, 52000, false}, Case{"map3_s01", 1, 3000, true},
                        Case{"map3_s01", 3, 8000, false}}) {
    cr::Bench b(setup(c.map));
    b.light(c.light);
    // With no noise to hear, noticing the player can only come from sight.
    b.world().corve.noise = 0;
    const std::size_t j = dimmet(b, 3, {96000, 0, 150000, 2048});
    b.put_corve({96000, 0, 150000 - c.distance, 0});
    b.step();
    const auto& v = fields(b, j);
    const bool targeted = v.target_x == b.world().corve.x && v.target_z == b.world().corve.z;
    EXPECT_EQ(targeted, c.seen) << c.map << " light " << int(c.light) << " at " << c.distance;
    EXPECT_EQ((v.flags & dm::ALERTED) != 0, c.seen) << c.map << " light " << int(c.light) << " at " << c.distance;
  }
}

// ---- attacks -----------------------------------------------------------------------------

// A hunting Dimmet `d` in front of the player, facing him, in the open.
std::size_t hunter(cr::Bench& b, std::int32_t d) {
  const std::size_t j = dimmet(b, 8, {96000, 0, 120000 + d, 2048});
  auto& s = slot(b, j);
  // The state is written directly so that the first step under test is already a hunting one, with
  // no search before it to turn the creature or change its target.
  s.control_state = dm::HUNT;
  s.anim.status = 61;
  s.anim.time = 480 << 12;
  fields(b, j).flags = dm::ROUSED | dm::ALERTED;
  // With the history restarted, the predicted place is the player's own for the next steps, so the
  // distance `d` is the one the attack rules measure.
  b.world().chars.dimmets.frames = 0;
  return j;
}

// The head looks toward the player while it hunts him where the pack leads
// (its target the predicted place); once it no longer sees him and he walks
// on, its target is not that place and the head turns back to 0 by an
// eighth of the frame step a step, though it still hunts him near ahead.
TEST(Head, ItLooksBackToZeroOnceItsTargetIsNotThePacksLead) {
  cr::Bench b(setup());
  const std::size_t j = hunter(b, 8000);
  b.put_corve({97500, 0, 120000, 0});
  for (int i = 0; i < 10; ++i) b.step();
  std::int32_t head = fields(b, j).head_turn;
  ASSERT_NE(head, 0) << "looking toward the player it sees";
  b.light(3);  // too dark to see him at this distance
  for (int i = 0; i < 4; ++i) {
    // He moves on by 300 a step, so the predicted place runs ahead while the unseen player's last
    // target stays behind. The two must differ for the head to stop following.
    b.put_corve({97800 + 300 * i, 0, 120000, 0});
    b.step();
    const auto& v = fields(b, j);
    const auto& ahead = b.world().chars.dimmets.ahead;
    ASSERT_EQ(slot(b, j).control_state, dm::HUNT) << i;
    const std::array<std::int32_t, 2> target{v.target_x, v.target_z};
    ASSERT_NE(target, ahead) << i;
    ASSERT_LT(b.world().corve.z - slot(b, j).position[2], 12288);
    // With a step of 136 this is 17, and the turn stops at 0 instead of crossing it. Reaching 0
    // after four steps means the head began within 68 of straight ahead.
    const std::int32_t rate = b.world().clock.delta_time / 8;
    head = head > 0 ? std::max(head - rate, 0) : std::min(head + rate, 0);
    EXPECT_EQ(v.head_turn, head) << i;
  }
  EXPECT_EQ(head, 0);
}

TEST(Attack, WhileAGrabIsUnderWayTheOthersOnlyLunge) {
  cr::Bench b(setup());
  // Stands in for another pack member's grab, so no second Dimmet is needed to hold this one to
  // the lunge.
  b.world().chars.dimmets.group_flags = dm::GRAB_UNDER_WAY;
  const std::size_t j = hunter(b, 3000);
  b.step();
  EXPECT_EQ(slot(b, j).control_state, dm::LUNGE);
  EXPECT_NE(b.world().chars.dimmets.group_flags & dm::REACH_UNDER_WAY, 0);
  EXPECT_EQ(fields(b, j).sound, dm::LUNGE_CRY);
  // Without it the draw may choose the grab.
  cr::Bench g(setup());
  const std::size_t k = hunter(g, 3000);
  // In the hunt, bits 17 and 18 of the draw decide: any value but zero chooses the grab, three
  // draws in four. Taking a grab then sets both group flags, which is what restrains the others.
  g.force({[](std::uint32_t r) { return (r & 0x60000) != 0; }});
  g.step();
  EXPECT_EQ(slot(g, k).control_state, dm::GRAB);
  EXPECT_EQ(g.world().chars.dimmets.group_flags, dm::GRAB_UNDER_WAY | dm::REACH_UNDER_WAY);
  EXPECT_EQ(slot(g, k).anim.status, 70);  // both face -z: it is behind him
  cr::Bench f(setup());
  const std::size_t m = hunter(f, 3000);
  // Angle 0 turns him toward the Dimmet, so the same grab starts from the front with status 68
  // instead of 70.
  f.world().corve.angles[1] = 0;  // he faces it
  f.force({[](std::uint32_t r) { return (r & 0x60000) != 0; }});
  f.step();
  EXPECT_EQ(slot(f, m).anim.status, 68);
}

// Hunting, or chasing in the first place, with the draw against the lunge,
// it grabs only while the player's predicted place lies 2049 to 4095 from it
// and within 681 of its facing; short of 2867 without a grab it searches.
TEST(Attack, TheGrabOnlyWithin681OfItsFacingAnd2049To4095Away) {
  struct Case {
    std::int32_t distance;
    std::int16_t off;
    std::uint8_t state;  // hunting; chasing, CHASE for HUNT
  };
  for (const std::uint8_t from : {dm::HUNT, dm::CHASE}) {
    // Edges are tested in pairs: 681 grabs and 682 doesn't, on either side. A refused grab at 2944
    // keeps its state because that lies beyond 2867, while 2048 is both too near to grab and short
    // of 2867, so it falls back to searching.
    for (const Case c : {Case{2944, 0, dm::GRAB}, Case{2944, 681, dm::GRAB}, Case{2944, 682, dm::HUNT},
                         Case{2944, -681, dm::GRAB}, Case{2944, -682, dm::HUNT}, Case{2048, 0, dm::SEARCH},
                         Case{2112, 0, dm::GRAB}, Case{3968, 0, dm::GRAB}, Case{4096, 0, dm::HUNT}}) {
      // The chase acts only in the first place.
      cr::Bench b(setup(from == dm::CHASE ? "map0_s00" : "map3_s01"));
      // Finds a gap along z that the game's own distance function measures as exactly this value.
      // A negative result means there is none, and the case stops there instead of testing a
      // neighbouring distance.
      const std::int32_t gap = tracing::offset_at(c.distance);
      ASSERT_GE(gap, 0) << c.distance;
      const std::size_t j = hunter(b, gap);
      auto& s = slot(b, j);
      s.control_state = from;
      // Steering toward its own facing: nothing turns it this step.
      s.anim.status = 59;
      s.rotation[1] = static_cast<std::int16_t>(2048 + c.off);
      fields(b, j).timer = 1000;
      fields(b, j).target_heading = s.rotation[1];
      // Bit 18 set and bit 17 clear: the grab's branch in either state.
      const auto grab_branch = [](std::uint32_t r) { return (r & 0x60000) == 0x40000; };
      b.force({grab_branch, grab_branch});
      b.step();
      // HUNT in the table means that the state stays as it was, which is CHASE in the second
      // round.
      const std::uint8_t want = c.state == dm::HUNT ? from : c.state;
      EXPECT_EQ(slot(b, j).control_state, want) << int{from} << " at " << c.distance << " " << c.off;
    }
  }
}

// Hunting a player it neither sees nor hears, it stays alerted until its
// hunt timer reaches 4916 (or one time in 512).
TEST(Attack, TheHuntsAlertLastsUntilItsTimerReaches4916) {
  struct Case {
    std::uint16_t timer;  // this step's time in
    bool lucky;  // the one in 512 comes up
    bool alerted;
  };
  for (const Case c : {Case{4915, false, true}, Case{4916, false, false}, Case{4917, false, false},
                       Case{1000, false, true}, Case{1000, true, false}}) {
    cr::Bench b(setup());
    b.world().corve.noise = 0;
    const std::size_t j = dimmet(b, 8, {96000, 0, 150000, 0});
    b.put_corve({96000, 0, 20000, 0});  // far off, behind the wall
    auto& s = slot(b, j);
    s.control_state = dm::HUNT;
    s.anim.status = 61;
    s.anim.time = 480 << 12;
    fields(b, j).flags = dm::ROUSED | dm::ALERTED;
    // The step adds 136 before the comparison, so starting that much lower makes the timer in the
    // table the one compared: 4780 becomes 4916.
    fields(b, j).hunt_timer = static_cast<std::uint16_t>(c.timer - 136);
    b.world().chars.dimmets.frames = 0;
    const bool lucky = c.lucky;
    // The mask covers nine bits, 17 to 25, hence one in 512 for all zero. The other cases are
    // forced away from zero, so chance cannot drop the alert early.
    b.force({[lucky](std::uint32_t r) { return ((r & 0x3FE0000) == 0) == lucky; }});
    b.step();
    EXPECT_EQ((fields(b, j).flags & dm::ALERTED) != 0, c.alerted) << c.timer << " " << c.lucky;
  }
}

// A bite deals the attack's damage times 85 to 116 percent, in 4096ths: damage 10 gives 34816 with
// bits 0 and 47513 with bits 31. With 65535 and 31 the product before the division is 31138037760,
// too large for 32 bits, so the sum has to be done in 64.
TEST(Attack, TheHoldBitesEach6144InSixtyFourBits) {
  struct Case {
    std::uint16_t damage;
    std::uint32_t bits;  // (r >> 17) & 31
  };
  for (const Case c : {Case{10, 0}, Case{10, 31}, Case{65535, 31}}) {
    cr::Bench b(setup("map3_s01", 0, [&](data::GameData& d) { d.tables.attack_kinds[50].damage = c.damage; }));
    const std::size_t j = hunter(b, 1556);
    auto& s = slot(b, j);
    s.control_state = dm::GRAB;
    s.anim.status = 17;
    s.anim.time = 72 << 12;
    fields(b, j).flags |= dm::HOLDING;
    // The first step brings the timer to exactly 6144, which isn't enough, and the second passes
    // it and bites.
    fields(b, j).timer = 6144 - 136;
    // The player names the slot that holds him. The hold lasts while this matches, and changing it
    // to -1 below is how he breaks free.
    b.world().corve.hold_id = static_cast<std::int32_t>(j);
    b.world().corve.damage = 0;
    b.step();
    EXPECT_EQ(b.world().corve.damage, 0);  // at 6144 not yet
    b.force({[&](std::uint32_t r) { return ((r >> 17) & 31) == c.bits; }});
    // The first draw scales the damage and the second restarts the timer at 0 to 2047, so the wait
    // before the next bite varies. It has to be worked out after the forcing and before the step.
    const std::uint32_t r2 = maths::step_random(maths::step_random(b.world().random.state));
    b.step();
    const std::int64_t want = std::int64_t{c.damage} * (85 + c.bits) * 4096 / 100;
    EXPECT_EQ(b.world().corve.damage, want) << c.damage;
    EXPECT_EQ(fields(b, j).timer, static_cast<std::int32_t>((r2 >> 17) & 0x7FF));
    // Let go, it falls back.
    b.world().corve.hold_id = -1;
    b.step();
    EXPECT_EQ(slot(b, j).control_state, dm::STAGGER);
    EXPECT_EQ(fields(b, j).from_keyframe, 17);
    EXPECT_EQ(fields(b, j).flags & (dm::HOLDING | dm::DOWNED), dm::DOWNED);
  }
}

// A target beyond 8192 when the hold should close turns the grab into a backward fall. The front
// grab (69) falls from 19 and the one from behind (71) from 17, both through status 72.
TEST(Attack, AGrabThatMissesEndsInTheStagger) {
  cr::Bench b(setup());
  for (const std::uint8_t status : {69, 71}) {
    b.clear();
    const std::size_t j = hunter(b, 9000);  // beyond 8192
    auto& s = slot(b, j);
    s.control_state = dm::GRAB;
    s.anim.status = status;
    s.anim.time = 465 << 12;
    // A failed grab must release both marks. Left set, the grab flag would keep the rest of the
    // pack to lunges for good.
    b.world().chars.dimmets.group_flags = 3;
    b.step();
    EXPECT_EQ(s.control_state, dm::STAGGER);
    EXPECT_EQ(s.anim.status, 72);
    EXPECT_EQ(fields(b, j).from_keyframe, status == 69 ? 19 : 17);
    EXPECT_EQ(b.world().chars.dimmets.group_flags, 0);
  }
}

// ---- death -----------------------------------------------------------------------------

TEST(Death, OnHardTheSpawnEntryIsKeptBelow9817) {
  // The key's low five bits are masked off, so its values go up by 32: 9792 is the last one under
  // 9817 and 9824 the first one over. That keeps the entry for 307 of the 1024 possible keys, and
  // only on hard; on normal and easy it is cleared regardless.
  struct Case {
    std::int32_t difficulty;
    std::uint32_t key;  // ((r >> 17) ^ (r >> 16)) & 0x7FE0
    bool kept;
  };
  for (const Case c : {Case{1, 9792, true}, Case{1, 9824, false}, Case{1, 0, true}, Case{0, 0, false},
                       Case{-1, 0, false}}) {
    cr::Bench b(setup("map3_s01", c.difficulty));
    const std::size_t j = dimmet(b, 10);
    // All bits start set, so a cleared one is plainly the work of this death. Each spawn point has
    // its own bit: entry 5 would be read with a shift of 5.
    b.world().save.enemy_states[0] = ~0u;
    auto& s = slot(b, j);
    s.control_state = dm::STAGGER;
    s.anim.status = 35;
    s.health = 0;
    fields(b, j).flags = dm::DOWNED;
    if (c.difficulty == 1) b.force({[&](std::uint32_t r) { return (((r >> 17) ^ (r >> 16)) & 0x7FE0) == c.key; }});
    b.step();
    EXPECT_EQ(s.control_state, dm::DEAD);
    EXPECT_EQ(s.anim.status, 38);
    EXPECT_EQ((b.world().save.enemy_states[0] >> s.spawn_point) & 1, c.kept ? 1u : 0u) << c.key;
  }
}

// The corpse fades by 34 a step and is freed when the fade passes 4096, not when it reaches it,
// hence the two steps. Only on map5_s02 does the slot become 0; on map3_s01 the body stays.
TEST(Death, TheFourthPlacesBodyLaysNoPoolFadesAndFreesItsSlot) {
  for (const std::string map : {"map3_s01", "map5_s02"}) {
    cr::Bench b(setup(map));
    const std::size_t j = dimmet(b, 10);
    auto& s = slot(b, j);
    s.control_state = dm::DEAD;
    s.anim.status = 63;
    s.anim.time = 361 << 12;
    s.health = -1;
    s.fade = 4096 - 34;  // a step's t / 4 is 34: one more step passes 4096
    const auto pools = [&] {
      const auto& e = b.world().effects.slots;
      return std::count_if(e.begin(), e.end(), [](const effects::EffectSlot& x) { return std::holds_alternative<effects::BloodPool>(x); });
    };
    const auto before = pools();
    b.step();
    // The mark is set on both maps, also where no pool is laid, so it tells that the moment has
    // passed and not that a pool exists.
    EXPECT_NE(fields(b, j).flags & dm::POOLED, 0) << map;
    EXPECT_EQ(pools() > before, map == "map3_s01") << map;
    EXPECT_EQ(slot(b, j).kind, DIMMET) << map;  // 4096 reached, not passed
    b.step();
    EXPECT_EQ(slot(b, j).kind, map == "map3_s01" ? DIMMET : 0) << map;
    EXPECT_FALSE(b.world().stopped.has_value());
  }
}

// ---- the collision shape ----------------------------------------------------------------

TEST(Shape, StatusesReadTheirListsAndTheLoopsClose) {
  // List numbers by the record's order from 200.
  enum : std::int32_t {
    BASE = 200, F353, F339, F346, F362, F378, F96, F394, F407, P52, P34, P36, F427, F461, F50, F129, F158, F0, F4,
    F20, F477, SAME = -1, NONE = -2
  };
  struct Case {
    std::uint8_t status;
    std::int32_t k;
    std::int16_t from, to;
    std::int32_t a_list, a, b_list, b;
  };
  // Within a list the row is the keyframe less the list's first one: 442 - 427 = 15, 506 - 477 =
  // 29. Those two end their loops, so the row blended in is 0. Status 69 doesn't loop and holds
  // row 15 at 476, while 91 runs backward from row 3 to 2.
  const Case cases[] = {
      {55, 442, 0, 0, F427, 15, F427, 0},   {55, 430, 0, 0, F427, 3, F427, 4},
      {61, 506, 0, 0, F477, 29, F477, 0},   {75, 500, 0, 0, F477, 23, F477, 24},
      {10, 40, 3, 0, F20, 5, SAME, 0},      {10, 40, 3, 1, F20, 5, SAME, 0},
      {10, 40, 3, 2, F129, 3, F20, 5},      {3, 19, 0, 0, F0, 19, F0, 19},
      {2, 0, 1, 2, F50, 20, F0, 2},         {23, 128, 0, 0, F50, 41, F50, 42},
      {48, 0, 3, 0, F394, 0, SAME, 0},      {48, 0, 3, 2, F362, 3, F394, 2},
      {50, 0, 4, 83, F378, 5, F407, 1},     {50, 0, 4, 23, F50, 24, F407, 1},
      {50, 0, 4, 61, NONE, 0, NONE, 0},     {60, 0, 55, 3, F427, 3, F477, 0},
      {60, 0, 15, 3, F50, 19, F477, 0},     {60, 0, 16, 3, NONE, 0, NONE, 0},
      {76, 0, -1, 0, P52, 0, F353, 0},      {76, 0, 5, 0, F50, 20, F353, 0},
      {91, 160, 0, 0, F158, 3, F158, 2},    {69, 470, 0, 0, F461, 9, F461, 10},
      {69, 476, 0, 0, F461, 15, F461, 15},  {12, 0, 0, 0, NONE, 0, NONE, 0},
  };
  cr::Bench b(setup());
  auto& w = b.world();
  const std::size_t j = dimmet(b, 10);
  // The two weights differ on purpose, so that using the wrong one shows. Odd statuses blend by
  // the keyframe's fraction and even ones by the animation's alpha.
  constexpr std::int32_t ALPHA = 3000, FRACTION = 1024;
  for (const Case& c : cases) {
    auto& s = w.chars.slots[j];
    s.anim.status = c.status;
    s.anim.time = (c.k << 12) | FRACTION;
    s.anim.alpha = ALPHA;
    // Facing 0 leaves the offsets as the rows give them, so they can be compared without undoing a
    // turn.
    s.rotation[1] = 0;
    fields(b, j).from_keyframe = c.from;
    fields(b, j).to_keyframe = c.to;
    // Recognisable values, so a status that has no shape can be shown to leave all ten untouched.
    s.shape.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    dm::update_shape(w, j);
    ASSERT_FALSE(w.stopped.has_value()) << *w.stopped;
    const std::string at = fmt::format("status {} k {} F {} T {}", int(c.status), c.k, c.from, c.to);
    if (c.a_list == NONE) {
      EXPECT_EQ(s.shape.values, (std::array<std::int16_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << at;
      continue;
    }
    const auto a = cr::shape_row(c.a_list, c.a);
    const auto z = c.b_list == SAME ? a : cr::shape_row(c.b_list, c.b);
    const std::int32_t weight = c.b_list == SAME ? 0 : (c.status & 1) ? FRACTION : ALPHA;
    const auto mix = [&](std::int16_t p, std::int16_t q) {
      // Twelve-bit blending: with weight 1024, values 100 and 200 give (100 × 3072 + 200 × 1024)
      // >> 12 = 125.
      return static_cast<std::int16_t>((p * (4096 - weight) + q * weight) >> 12);
    };
    EXPECT_EQ(s.shape.values[4], mix(a.radius, z.radius)) << at;
    EXPECT_EQ(s.shape.values[5], mix(a.extent, z.extent)) << at;
    EXPECT_EQ(s.shape.values[9], mix(a.cylinder_offset_z, z.cylinder_offset_z)) << at;
  }
  // The lunge's shape sets its attack height and from-keyframe; the hold's
  // takes the shape's fourth value.
  auto& s = w.chars.slots[j];
  s.anim.status = 15;
  s.anim.time = 55 << 12;
  dm::update_shape(w, j);
  EXPECT_EQ(fields(b, j).attack_height, -2867);
  EXPECT_EQ(fields(b, j).from_keyframe, 15);
  s.anim.status = 69;
  s.anim.time = 465 << 12;
  dm::update_shape(w, j);
  EXPECT_EQ(fields(b, j).attack_height, s.shape.values[3]);
}

// The turn works in place on the pairs 6, 7 and 8, 9: at 1024, (100, 0) becomes (0, -100) and (0,
// 50) becomes (50, 0). A status that writes no new shape turns the already turned values again, so
// facing 0 afterwards leaves them where they are instead of restoring them.
TEST(Shape, TheOffsetsTurnWithTheFacingEveryStep) {
  cr::Bench b(setup());
  auto& w = b.world();
  const std::size_t j = dimmet(b, 10);
  auto& s = w.chars.slots[j];
  s.anim.status = 12;  // no new shape: the held offsets turn again
  s.rotation[1] = 1024;
  s.shape.values = {0, 0, 0, 0, 0, 0, 100, 0, 0, 50};
  dm::update_shape(w, j);
  EXPECT_EQ(s.shape.values[6], 0);
  EXPECT_EQ(s.shape.values[7], -100);
  EXPECT_EQ(s.shape.values[8], 50);
  EXPECT_EQ(s.shape.values[9], 0);
  s.rotation[1] = 0;
  dm::update_shape(w, j);
  EXPECT_EQ(s.shape.values[7], -100);
}

TEST(Shape, ARowPastItsListOrNoListsStopTheGame) {
  {
    cr::Bench b(setup("map3_s01", 0, [](data::GameData& d) { d.maps.maps[0].dimmet_shapes->from_50.resize(10); }));
    const std::size_t j = dimmet(b, 10);
    auto& s = slot(b, j);
    s.anim.status = 15;
    s.anim.time = 59 << 12;  // rows 9 and 10 of ten: one past the end reads the last
    dm::update_shape(b.world(), j);
    EXPECT_FALSE(b.world().stopped.has_value());
    // Now the first of the two rows is itself past the end: 60 - 50 = 10 in a list of ten. That
    // stops the game with a message naming status, row and list, whereas at 59 just the blended
    // row ran over.
    s.anim.time = 60 << 12;
    dm::update_shape(b.world(), j);
    EXPECT_EQ(b.world().stopped, "the ashling's shape: status 15 reads row 10 of from_50, which has 10 rows");
  }
  {
    // Missing shapes and a missing character are found in the very first step, before any status
    // asks for a row.
    cr::Bench b(setup("map3_s01", 0, [](data::GameData& d) { d.maps.maps[0].dimmet_shapes.reset(); }));
    b.spawn(DIMMET, 10, AHEAD);
    b.step(0);
    EXPECT_EQ(b.world().stopped, "the running map map3_s01 has no ashlings's shapes");
  }
  {
    cr::Bench b(setup("map3_s01", 0, [](data::GameData& d) { d.maps.maps[0].anim_characters[2] = "not_dimmet"; }));
    b.spawn(DIMMET, 10, AHEAD);
    b.step(0);
    EXPECT_EQ(b.world().stopped, "the running map map3_s01 holds no ashlings");
  }
}

// ---- kind 7's parts -------------------------------------------------------------------------

TEST(Model, KindSevenHidesPartFiveAndShowsPartSix) {
  // Waiting, and held back (every step marks them, the held one's too).
  for (const std::uint8_t start : {10, 5}) {
    cr::Bench b(setup());
    b.spawn(7, start, AHEAD);
    b.step(0);
    auto* model = models::model_of(b.world().chars.models, 7);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->model);
    // Part 5 is shown and the rest hidden, the reverse of what is wanted, so the marks read after
    // the next step must have been written by it.
    for (auto& s : model->skeleton.slots) s.hidden = s.part == 5 ? 0 : 1;
    b.step(0);
    for (const auto& s : model->skeleton.slots) {
      if (s.part == 5) {
        // Part 5 is hidden only if the model has at least six parts, so that there is another one
        // to show in its place.
        EXPECT_EQ(s.hidden, model->model->models.size() >= 6 ? 1 : 0) << int{start};
      }
    }
  }
  cr::Bench b(setup());
  b.spawn(7, 10, AHEAD);
  b.step(0);
  auto* model = models::model_of(b.world().chars.models, 7);
  ASSERT_NE(model, nullptr);
  // Another kind's model is left alone.
  auto* other = models::model_of(b.world().chars.models, DIMMET);
  if (other) {
    // A copy taken before the other kind is spawned; its whole skeleton must compare equal after
    // the step.
    const auto before = other->skeleton.slots;
    b.spawn(DIMMET, 10, {90000, 0, 140000, 0});
    b.step(0);
    EXPECT_EQ(other->skeleton.slots, before);
  }
}

// Held back it neither moves nor cries, but its bite is every step's: in
// the keyframes of its claw's swing (status 15 plays 50 to 65) the attack
// record is armed as any Dimmet's.
TEST(Model, HeldBackItStaysPutButItsClawStillStrikes) {
  cr::Bench b(setup());
  const std::size_t j = dimmet(b, 5, {96000, 0, 123000, 2048});
  ASSERT_EQ(slot(b, j).control_state, dm::DORMANT);
  auto& s = slot(b, j);
  s.anim.status = 15;
  s.anim.time = 61 << 12;
  // The bench's figure has six bones; the claw is the seventh's.
  auto* model = models::model_of(b.world().chars.models, DIMMET);
  ASSERT_NE(model, nullptr);
  // The claw's bone has to exist for the strike to be placed, so the list is extended to seven by
  // repeating its last bone.
  model->bones.list.resize(7, model->bones.list.back());
  // Copied before the step, because `s` refers to the live slot and would otherwise be compared
  // with itself.
  const auto at = s.position;
  b.step();
  EXPECT_EQ(slot(b, j).position, at);
  EXPECT_EQ(slot(b, j).control_state, dm::DORMANT);
  EXPECT_EQ(slot(b, j).attack.kind, 48);
  EXPECT_EQ(fields(b, j).sound_timer, 0) << "no cry's timer runs";
}

// ---- traces against the golden file ---------------------------------------------------------

using tracing::EVERY_STEP;
using tracing::trace;

// All five scenes go into one list that is compared with a single file, so their names, order and
// lengths are part of the expected result. Each callback runs by step number, may change the
// world, and returns how many frames the step lasts, with 0 for a paused one.
TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // A roused searcher notices the player, hunts, and attacks him through
    // the attack test; the hold holds until he breaks free.
    cr::Bench b(setup());
    b.spawn(DIMMET, 3, {96000, 0, 140000, 2048});
    trace(out, "hunt", b, 200, [&](int i) {
      if (i == 190) b.world().corve.hold_id = -1;
      return 2;
    });
  }
  {
    // The chase of the first place: two chasers, the grab of one leaves the
    // other only lunges.
    cr::Bench b(setup("map0_s00"));
    b.spawn(DIMMET, 6, {90000, 0, 135000, 2048});
    b.spawn(DIMMET, 6, {102000, 0, 137000, 2048});
    trace(out, "chase", b, 150, EVERY_STEP);
  }
  {
    // Shot: it flinches, is shot down, lies, regains its strength and rises,
    // is shot down again and the last shot kills it where it lies.
    cr::Bench b(setup());
    const std::size_t j = b.spawn(DIMMET, 10, {96000, 0, 140000, 2048});
    b.world().corve.noise = 0;
    trace(out, "shot", b, 300, [&](int i) {
      // The three shots pick three reactions. 300000 is over the stagger threshold and makes it
      // flinch, the second leaves exactly 404000 health and brings it down, and the last exceeds
      // what is left by 1000 and kills it.
      if (i == 4) b.hit(j, 300000, {0, 0, 3000}, 33);
      if (i == 40) b.hit(j, slot(b, j).health - 404000, {0, 0, 4000}, 33);
      if (i == 200) b.hit(j, slot(b, j).health + 1000, {0, 0, 2000}, 33);
      return 2;
    });
  }
  {
    // The scripted death, driven by its state steps from outside.
    cr::Bench b(setup());
    const std::size_t j = b.spawn(DIMMET, 17, {96000, 0, 140000, 2048});
    trace(out, "scripted_death", b, 160, [&](int i) {
      if (i == 5) slot(b, j).state_step = 1;
      if (i == 140) slot(b, j).state_step = 3;
      return 2;
    });
  }
  {
    // Held back it only poses; a paused step poses the others.
    cr::Bench b(setup());
    b.spawn(DIMMET, 5, {96000, 0, 140000, 2048});
    b.spawn(DIMMET, 3, {90000, 0, 140000, 2048});
    // Step 4 is paused, which puts a posed but motionless step between running ones for both
    // creatures.
    trace(out, "dormant_paused", b, 10, [](int i) { return i == 4 ? 0 : 2; });
  }
  game::testing::golden("dimmet.jsonl", out);
}

}  // namespace
}  // namespace game::chars::dimmet_test
