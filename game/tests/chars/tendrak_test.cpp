/*
 * Runs the Tendrak and its larvae on a test bench: the number rules, the choice of a rising place,
 * hits, the state machine, the larvae and whole traces. Most tests spawn one with `grown`, set the
 * slot's state by hand, then either step the whole bench or call `control` directly when nothing
 * else may move in between. An animation table built here drives the states, since several of them
 * wait on keyframes. While underground the slot's health reads -1 and the real value waits in
 * `kept_health`, which many checks depend on. The traces compare long runs line by line with a
 * golden file.
 */
#include "game/src/chars/tendrak/mod.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/chars/tendrak/larva.hpp"
#include "game/src/world.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::tendrak_test {
namespace {

namespace cr = ::testing::creatures;
namespace td = tendrak;
using Fields = extras::Tendrak;
using game::records::maps::CharacterAnim;

constexpr std::uint8_t ONCE = anim::playback::ONCE, LOOP = anim::playback::LOOP;
constexpr std::int32_t SPEED = 0x1E000;

// The "tendrak" table: each status the Tendrak sets blends into the odd one
// after it, which plays once and passes to 36 (44 after the dying cry's 33).
std::vector<CharacterAnim> tendrak_rows() {
  constexpr std::uint8_t BLEND = 2;
  constexpr std::int32_t BLEND_SPEED = 0x8000;
  // Highest pair below is 46 and 47, which 48 rows just hold.
  std::vector<CharacterAnim> rows(48);
  // Each status starts as a loop that leads back to itself, so one that is not set below stays
  // where it is.
  for (std::uint8_t s = 0; s < rows.size(); ++s) rows[s] = {LOOP, s, s, false, SPEED, 320, 330};
  // Fills two rows. For `played(2, 0, 26, 36)`, row 2 blends toward keyframe 0 and leads to 3; row
  // 3 plays 0 to 26 once and leads to 36.
  const auto played = [&](std::uint8_t even, std::int16_t first, std::int16_t last, std::uint8_t then) {
    rows[even] = {BLEND, even, static_cast<std::uint8_t>(even + 1), false, BLEND_SPEED, -1, first};
    rows[even + 1] = {ONCE, static_cast<std::uint8_t>(even + 1), then, false, SPEED, first, last};
  };
  played(2, 0, 26, 36);
  played(4, 32, 72, 36);
  played(22, 280, 290, 36);
  played(32, 300, 310, 44);
  played(34, 300, 310, 36);
  played(46, 0, 26, 36);
  // This pair is the larva's death and leads to 41, not 36.
  played(14, 171, 180, 41);
  rows[16] = {LOOP, 16, 16, false, SPEED, 258, 270};
  rows[13] = {LOOP, 13, 13, false, SPEED, 163, 170};
  // First and last keyframe are the same, so the dead larva holds its final pose.
  rows[41] = {LOOP, 41, 41, false, SPEED, 180, 180};
  rows[44] = {LOOP, 44, 44, false, SPEED, 340, 350};
  return rows;
}

cr::Setup with_table(std::int32_t difficulty = 0) {
  cr::Setup s;
  s.difficulty = difficulty;
  s.data = [](data::GameData& d) {
    // Name and table are appended as a pair, one to each list; adding just one would put the two
    // lists out of step.
    d.maps.maps[0].anim_characters.emplace_back("tendrak");
    d.maps.maps[0].anim_tables.push_back(tendrak_rows());
  };
  return s;
}

Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
// Looked up anew on each call. Fetch the slot again after a step instead of keeping the reference,
// as a spawn may move the list.
Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

// The bench gives the sounds of the latest step, so a test that waits for one has to ask after
// each step and gather the answers.
bool heard(const cr::Bench& b, std::uint16_t sound) {
  return std::find(b.sounds().begin(), b.sounds().end(), sound) != b.sounds().end();
}

// An awake Tendrak spawned in `state`, past its two start frames and the
// state's first.
std::size_t grown(cr::Bench& b, std::uint8_t state, cr::Place at = {96000, 0, 100000, 0}) {
  b.world().chars.tendraks.awake = 1;
  // Larva tests call `spawn` themselves, because they look at the very frames this helper steps
  // past.
  const std::size_t j = b.spawn(td::KIND, state, at);
  for (int i = 0; i < 3; ++i) b.step();
  return j;
}

// ---- the fixed-point rules -----------------------------------------------------------

TEST(Rules, LengthIsTheRootOfFourThousandNinetySixTimes) {
  // The result is the root of 4096 × v: 100 gives the root of 409600, 640. The last case needs a
  // product of 2^42, more than 32 bits hold, and gives 2^21.
  for (const auto& [v, want] : {std::pair<std::uint32_t, std::int32_t>{0, 0}, {1, 64}, {4096, 4096}, {16384, 8192},
                               {100, 640}, {0x40000000, 2097152}}) {
    EXPECT_EQ(td::length(v), want) << v;
  }
}

TEST(Rules, PushDecaysByTheRootOfTwoATick) {
  EXPECT_EQ(td::decayed(0, 2), 0);
  EXPECT_EQ(td::decayed(4096, 2), 2048);
  EXPECT_EQ(td::decayed(-4096, 2), -2048);
  EXPECT_EQ(td::decayed(8192, 4), 2048);  // four ticks divide by 4
  // One tick divides by the root of two: 4096 / 1.4142 is about 2896, with some room for
  // fixed-point rounding.
  EXPECT_NEAR(td::decayed(4096, 1), 2896, 16);
  std::int32_t p = 40960;
  int frames = 0;
  // At two ticks a frame the push halves, so 40960 should be gone after about sixteen frames. The
  // cap of 64 ends the loop if it never reaches 0.
  while (p != 0 && frames < 64) {
    p = td::decayed(p, 2);
    ++frames;
  }
  EXPECT_EQ(p, 0);
  EXPECT_LT(frames, 20);
}

TEST(Rules, FacingIsHeldInMinus2047To2048) {
  // A full turn is 4096. 2049 becomes 2049 - 4096 = -2047, and the half turn has one form, so
  // -2048 comes back as 2048.
  for (const auto& [in, out] : {std::pair{2048, 2048}, {2049, -2047}, {-2048, 2048}, {-2047, -2047}, {4096, 0},
                               {6143, 2047}, {0, 0}}) {
    EXPECT_EQ(td::held_facing(in), out) << in;
  }
}

TEST(Rules, GroupsHiddenByKeyframe) {
  struct Case {
    std::int32_t k;
    std::size_t from, to;
  };
  // Keyframes 0 to 26 are the rise, where the hidden range shrinks from its lower end; 32 to 72
  // are the other long move, where it grows from group 0. Equal ends mean that nothing is hidden,
  // as between the two moves and outside them.
  for (const Case c : {Case{0, 1, 11}, {1, 2, 11}, {13, 8, 11}, {22, 9, 11}, {23, 10, 11}, {26, 10, 11}, {27, 0, 0},
                       {31, 0, 0}, {32, 0, 0}, {36, 0, 1}, {39, 0, 2}, {60, 0, 7}, {68, 0, 10}, {70, 0, 11},
                       {72, 0, 11}, {73, 0, 0}, {-1, 0, 0}}) {
    const td::Hidden h = td::hidden_groups(c.k);
    EXPECT_EQ(std::make_pair(h.from, h.to), std::make_pair(c.from, c.to)) << c.k;
  }
}

// ---- the rising place ------------------------------------------------------------------

TEST(Rising, NeverThePlayersPredictedCellNorAMaskedOne) {
  cr::Bench b;
  auto& w = b.world();
  // Eight rows of three, one row for each eighth of a turn he may face. Cells are numbered 0 to 8
  // in a three by three block around him; 4, his own, is not in the list.
  w.chars.tendraks.preferred = {0, 1, 2, 1, 2, 5, 2, 5, 8, 5, 8, 7, 8, 7, 6, 7, 6, 3, 6, 3, 0, 3, 0, 1};
  struct Case {
    std::int32_t col, row;
    std::int16_t facing;
  };
  for (const Case c : {Case{4, 2, 0}, {0, 0, 1024}, {8, 4, 2048}, {8, 0, -1024}, {0, 4, 512}, {3, 3, 3000},
                       {5, 1, 100}}) {
    for (std::uint32_t seed = 1; seed < 400; seed += 7) {
      // The odd multiplier spreads the small seeds over the 32 bits; the unsigned product may
      // wrap.
      w.random.state = seed * 2654435761u;
      // The extra 100 puts him clearly inside the cell, not on its edge.
      w.corve.x = td::GRID_X + c.col * td::CELL + 100;
      w.corve.z = td::GRID_Z + c.row * td::CELL + 100;
      // Standing still, his predicted cell is the one he is in.
      w.corve.speed = 0;
      w.corve.angles[1] = c.facing;
      const auto cell = td::rising_cell(w);
      EXPECT_FALSE(cell[0] == c.col && cell[1] == c.row) << c.col << " " << c.row << " " << seed;
      // Fatal on purpose: a cell off the grid would give the shift below a wrong or negative
      // count.
      ASSERT_TRUE(cell[0] >= 0 && cell[0] <= 8 && cell[1] >= 0 && cell[1] <= 4);
      // One bit per cell, five rows to a column: column 5, row 1 is bit 5 × 5 + 1 = 26, and the
      // last cell, 8 and 4, is bit 44.
      EXPECT_TRUE((td::ALLOWED_CELLS >> (cell[0] * 5 + cell[1])) & 1) << cell[0] << " " << cell[1];
      EXPECT_LE(std::abs(cell[0] - c.col), 1);
      EXPECT_LE(std::abs(cell[1] - c.row), 1);
    }
  }
}

TEST(Rising, TheShuffledRowIsStoredBackAndFirstAllowedWins) {
  cr::Bench b;
  auto& w = b.world();
  w.chars.tendraks.preferred = {0, 1, 2, 1, 2, 5, 2, 5, 8, 5, 8, 7, 8, 7, 6, 7, 6, 3, 6, 3, 0, 3, 0, 1};
  w.corve.x = td::GRID_X + 6 * td::CELL;  // column 6, row 2: every neighbour allowed
  w.corve.z = td::GRID_Z + 2 * td::CELL;
  w.corve.speed = 0;
  w.corve.angles[1] = 256;  // octant 7 - ((256 + 3840) >> 9 & 7) = 7 - 0 = 7
  b.force_next(0);  // rand15 0: j = 0, t2 swaps with t0
  const auto cell = td::rising_cell(w);
  // Row 7 (3 0 1) -> swap t2, t0: (1 0 3) -> swap t0, t1: (0 1 3); 0 is the cell up and left.
  EXPECT_EQ(w.chars.tendraks.preferred[21], 0);
  // Row 7 begins at 7 × 3 = 21. The new order stays in the world, so an earlier choice affects
  // later ones until `preferred` is set again.
  EXPECT_EQ(w.chars.tendraks.preferred[22], 1);
  EXPECT_EQ(w.chars.tendraks.preferred[23], 3);
  EXPECT_EQ(cell, (std::array<std::int32_t, 2>{5, 1}));
}

TEST(Rising, PlacedInTheFarHalfOneUnitBackFacingThePlayer) {
  cr::Bench b;
  const std::size_t j = grown(b, td::UNDER);
  auto& w = b.world();
  w.corve.x = td::GRID_X + 6 * td::CELL;
  w.corve.z = td::GRID_Z + 2 * td::CELL;
  // Called directly, so the place can be checked before any frame moves the slot.
  td::choose_rising_place(w, j);
  const auto& c = slot(b, j);
  EXPECT_EQ(c.control_state, td::RISE);
  EXPECT_EQ(c.state_step, 0);
  EXPECT_EQ(c.rotation[1], c.heading);
  // One unit forward again lies in the far half of a cell beside the player's.
  const maths::Sines sines = w.data->tables.sine;
  // A facing's sine and cosine have length 4096, one unit, so adding them undoes the step back and
  // gives the place first chosen, relative to the grid.
  const std::int32_t x = c.position[0] + maths::sin(sines, c.rotation[1]) - td::GRID_X,
                     z = c.position[2] + maths::cos(sines, c.rotation[1]) - td::GRID_Z;
  const std::int32_t col = x / td::CELL, row = z / td::CELL;
  EXPECT_TRUE(col >= 5 && col <= 7 && row >= 1 && row <= 3) << col << " " << row;
  EXPECT_GE(x % td::CELL, 4096);
  EXPECT_GE(z % td::CELL, 4096);
  // The facing was taken from the chosen place, before the step back. `x` and `z` are relative to
  // the grid, hence the grid's corner in the sum.
  EXPECT_EQ(c.rotation[1], maths::atan2(w.corve.x - x - td::GRID_X, w.corve.z - z - td::GRID_Z));
}

// ---- hits ------------------------------------------------------------------------------

TEST(Hits, KillingHitsByTheThreshold) {
  struct Case {
    std::int32_t health, damage;
    std::uint8_t status;
    bool player_dead;
    bool dies;
    std::uint16_t stand_first;
  };
  // What counts is the health left after the hit: 81921 lives on, 81920 dies. `stand_first` is 0
  // for statuses 16, 22 and 4, and 1 for 0, 35, 20 and 48. With the player dead the same hit does
  // not kill.
  for (const Case c : {Case{81921 + 100, 100, 16, false, false, 0}, {81920 + 100, 100, 16, false, true, 0},
                       {81920 + 100, 100, 0, false, true, 1}, {81920 + 100, 100, 35, false, true, 1},
                       {81920 + 100, 100, 22, false, true, 0},
                       {81920 + 100, 100, 20, false, true, 1}, {81920 + 100, 100, 4, false, true, 0},
                       {81920 + 100, 100, 48, false, true, 1}, {81920 + 100, 100, 16, true, false, 0}}) {
    cr::Bench b(with_table());
    const std::size_t j = grown(b, td::WALK);
    auto& s = slot(b, j);
    // Set after `grown`, whose three steps run the state machine and could change them.
    s.health = c.health;
    s.anim.status = c.status;
    b.world().corve.dead = c.player_dead ? 1 : 0;
    // The hit just waits in the slot until the next step takes it up.
    b.hit(j, c.damage);
    b.step();
    const auto& after = slot(b, j);
    EXPECT_EQ(after.control_state == td::DYING, c.dies) << c.health << " " << int(c.status);
    EXPECT_EQ(after.damage, 0);
    if (c.dies) {
      EXPECT_EQ(fields(b, j).stand_first, c.stand_first) << int(c.status);
      EXPECT_EQ(after.health, -1);
      EXPECT_EQ(b.world().corve.no_damage, 2);
    } else {
      // Also reached with the player dead: the damage is taken off, leaving 81920, but no dying
      // starts.
      EXPECT_EQ(after.health, c.health - c.damage);
    }
  }
}

TEST(Hits, UnderTheGroundAHitIsIgnoredButCleared) {
  cr::Bench b(with_table());
  const std::size_t j = grown(b, td::HIDDEN);
  EXPECT_EQ(slot(b, j).health, -1);
  b.hit(j, 500000, {4096, 0, 4096});
  b.step();
  // The -1 means out of reach, not a sum to subtract from; the real health must come through
  // untouched.
  EXPECT_EQ(slot(b, j).health, -1);
  EXPECT_EQ(slot(b, j).damage, 0);
  EXPECT_EQ(slot(b, j).push, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(fields(b, j).hurt, 0);
  EXPECT_EQ(fields(b, j).kept_health, td::START_HEALTH);
}

// ---- the decision machine --------------------------------------------------------------

TEST(Control, SetUpWaitsUnderTheGroundHidden) {
  cr::Bench b(with_table());
  const std::size_t j = grown(b, 0);
  const auto& c = slot(b, j);
  EXPECT_EQ(c.control_state, td::HIDDEN);
  // Positive y is down, so this is well below the ground.
  EXPECT_EQ(c.position[1], 40960);
  EXPECT_EQ(c.health, -1);
  EXPECT_EQ(fields(b, j).kept_health, td::START_HEALTH);
  EXPECT_EQ(fields(b, j).flags & td::UNDERGROUND, td::UNDERGROUND);
  EXPECT_EQ(c.flags & 0x104, 0x104);
}

TEST(Control, TheFreeFightCyclesUnderRiseWalkDig) {
  cr::Bench b(with_table());
  // Column 6, row 2, where each neighbouring cell is allowed, so the choice of a place is not cut
  // short by the grid's edge.
  b.put_corve({td::GRID_X + 6 * td::CELL, 0, td::GRID_Z + 2 * td::CELL, 0});
  const std::size_t j = grown(b, td::UNDER, {td::FIRST_X, 0, td::FIRST_Z, 0});
  std::vector<std::uint8_t> states{slot(b, j).control_state};
  bool spat = false, broke = false, dug = false;
  // Ends at the sixth state, the second rise, which closes the cycle. If the machine sticks, 900
  // steps run out and the comparison below fails.
  for (int i = 0; i < 900 && states.size() < 6; ++i) {
    b.step();
    spat |= heard(b, td::SPIT);
    broke |= heard(b, td::BREAKING);
    dug |= heard(b, td::DIGGING);
    // Only changes are noted, so a state that lasts many frames appears once.
    if (slot(b, j).control_state != states.back()) states.push_back(slot(b, j).control_state);
  }
  EXPECT_EQ(states, (std::vector<std::uint8_t>{td::UNDER, td::RISE, td::WALK, td::DIG_DOWN, td::UNDER, td::RISE}));
  EXPECT_TRUE(spat);
  EXPECT_TRUE(broke);
  EXPECT_TRUE(dug);
}

TEST(Control, RisingRestoresTheKeptHealthDiggingHidesIt) {
  cr::Bench b(with_table());
  b.put_corve({td::GRID_X + 6 * td::CELL, 0, td::GRID_Z + 2 * td::CELL, 0});
  const std::size_t j = grown(b, td::UNDER, {td::FIRST_X, 0, td::FIRST_Z, 0});
  // Step 2 is the first in which it is above ground; before that the health still reads -1.
  for (int i = 0; i < 400 && !(slot(b, j).control_state == td::RISE && slot(b, j).state_step >= 2); ++i) b.step();
  EXPECT_EQ(slot(b, j).health, td::START_HEALTH);
  EXPECT_EQ(fields(b, j).flags & td::UNDERGROUND, 0u);
  for (int i = 0; i < 900 && !(slot(b, j).control_state == td::DIG_DOWN && slot(b, j).state_step == 2); ++i) {
    b.step();
  }
  // By step 2 of digging the health is put away again, ready for the next rise.
  EXPECT_EQ(slot(b, j).health, -1);
  EXPECT_EQ(fields(b, j).kept_health, td::START_HEALTH);
}

TEST(Control, FirstRiseEndsHiddenAndItsTwoStepsMayShareAFrame) {
  cr::Bench b(with_table());
  b.put_corve({td::GRID_X + 6 * td::CELL, 0, td::GRID_Z + 2 * td::CELL, 0});
  const std::size_t j = grown(b, td::FIRST_RISE, {td::FIRST_X, 0, td::FIRST_Z, 0});
  EXPECT_EQ(std::make_pair(slot(b, j).position[0], slot(b, j).position[2]), std::make_pair(td::FIRST_X, td::FIRST_Z));
  // Step 1 with the timer run out: it surfaces and tests step 2 at once
  // (the rise's row has just begun, so it stays in step 2).
  auto& c = slot(b, j);
  c.state_step = 1;
  // A negative timer counts as run out.
  fields(b, j).dig_timer = -1;
  // One direct call shows that both steps fit into a single frame; a bench step would run the rest
  // of the world too.
  td::control(b.world(), nullptr, j);
  EXPECT_EQ(slot(b, j).state_step, 2);
  EXPECT_EQ(slot(b, j).anim.status, 2);
  EXPECT_EQ(fields(b, j).flags & td::UNDERGROUND, 0u);
  for (int i = 0; i < 600 && slot(b, j).control_state != td::HIDDEN; ++i) b.step();
  EXPECT_EQ(slot(b, j).control_state, td::HIDDEN);
}

TEST(Control, SecondRiseStrikesTheSpawnAndEndsHiddenAtStepOne) {
  // Both difficulties must give the same outcome.
  for (const std::int32_t difficulty : {0, -1}) {
    cr::Bench b(with_table(difficulty));
    auto& w = b.world();
    b.put_corve({td::GRID_X + 6 * td::CELL, 0, td::GRID_Z + 2 * td::CELL, 0});
    const std::size_t j = grown(b, td::SECOND_RISE, {td::FIRST_X, 0, td::FIRST_Z, 0});
    // It was spawned facing 0; this state sets its own facing.
    EXPECT_EQ(slot(b, j).rotation[1], 1024);
    const std::int32_t spawn = slot(b, j).spawn_point;
    // The entry's bit in the map's mask is cleared at the start, not at its end, so the entry will
    // not be spawned again.
    EXPECT_EQ((w.save.enemy_states[static_cast<std::size_t>(w.save.map)] >> spawn) & 1, 0u);
    for (int i = 0; i < 600 && slot(b, j).control_state != td::HIDDEN; ++i) b.step();
    EXPECT_EQ(slot(b, j).control_state, td::HIDDEN);
    EXPECT_EQ(slot(b, j).health, -1);
  }
}

TEST(Control, DyingEndsHiddenWithFlag326) {
  cr::Bench b(with_table());
  const std::size_t j = grown(b, td::WALK);
  // Already under 81920, so a hit of 100 is enough to start the dying.
  slot(b, j).health = 81000;
  slot(b, j).anim.status = 16;
  b.hit(j, 100);
  bool cried = false;
  for (int i = 0; i < 1200 && slot(b, j).control_state != td::HIDDEN; ++i) {
    b.step();
    cried |= heard(b, td::DYING_CRY);
  }
  EXPECT_TRUE(cried);
  EXPECT_EQ(slot(b, j).control_state, td::HIDDEN);
  EXPECT_TRUE(b.world().save.story_flag(326));
}

// Rising after its spit, at keyframe 10, the player along its 1024.
std::size_t rising_at_him(cr::Bench& b) {
  const std::size_t j = grown(b, td::RISE);
  auto& c = slot(b, j);
  // Step 3 follows the spit; in step 2 the next call would spit instead.
  c.state_step = 3;
  c.anim.status = 2;
  c.anim.time = 10 << 12;
  c.rotation[1] = 0;
  // Straight along +x, which is bearing 1024, a quarter turn from its facing of 0.
  b.world().corve.x = c.position[0] + 100000;
  b.world().corve.z = c.position[2];
  return j;
}

TEST(Control, TheTurnTowardThePlayerStopsWithin56) {
  cr::Bench b(with_table());
  const std::size_t j = rising_at_him(b);
  const std::int32_t dt = b.world().clock.delta_time;
  td::control(b.world(), nullptr, j);
  // The turn scales with the frame's time: a delta of 4096 would give the full 512. By keyframe
  // 15, tested below, the rate is down to 170.
  EXPECT_EQ(slot(b, j).rotation[1], (dt * 512) >> 12);
  // Exactly 56 short of the player, which still counts as facing him.
  slot(b, j).rotation[1] = 1024 - 56;
  td::control(b.world(), nullptr, j);
  EXPECT_EQ(slot(b, j).rotation[1], 1024 - 56);
  slot(b, j).rotation[1] = 0;
  slot(b, j).anim.time = 15 << 12;
  td::control(b.world(), nullptr, j);
  EXPECT_EQ(slot(b, j).rotation[1], (dt * 170) >> 12);
}

// Rising, it turns toward the player unless he lies within 56 of its
// facing, either side.
TEST(Control, TheTurnsDeadZoneIs56EitherSide) {
  // Offsets 56 and 57 sit on either side of the bound, and the negative ones put its facing beyond
  // him, at 1080 and 1081.
  for (const auto& [off, turns] : {std::pair{55, false}, std::pair{56, false}, std::pair{57, true}, std::pair{-56, false},
                                   std::pair{-57, true}, std::pair{300, true}}) {
    cr::Bench b(with_table());
    const std::size_t j = rising_at_him(b);
    const auto facing = static_cast<std::int16_t>(1024 - off);
    slot(b, j).rotation[1] = facing;
    td::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).rotation[1] != facing, turns) << off;
  }
}

// Rising, it spits once past keyframe 5.
TEST(Control, TheSpitComesPastKeyframe5) {
  for (const auto& [keyframe, spits] : {std::pair{5, false}, std::pair{6, true}, std::pair{4, false}, std::pair{20, true}}) {
    cr::Bench b(with_table());
    const std::size_t j = grown(b, td::RISE);
    auto& c = slot(b, j);
    c.state_step = 2;
    c.anim.status = 2;
    // The time is keyframe × 4096, so 5 gives exactly 20480. That is not yet past the bound; 6 is.
    c.anim.time = keyframe << 12;
    td::control(b.world(), nullptr, j);
    // Moving on to step 3 is the sign that it spat, and it also keeps it from spitting again.
    EXPECT_EQ(slot(b, j).state_step, spits ? 3 : 2) << keyframe;
  }
}

// A hit's push moves it three and a half times over beside its own speed:
// along +x a push of 1404 weighs as its walk of 4915 along +z, halfway
// between (the heading 512).
TEST(Control, AHitsPushCountsThreeAndAHalfTimes) {
  cr::Bench b(with_table());
  const std::size_t j = grown(b, td::WALK);
  auto& c = slot(b, j);
  c.state_step = 1;
  c.move_speed = 4915;
  c.rotation[1] = 0;
  // Weighed three and a half times, 1404 makes 4914 against the walk's 4915, so the sum points an
  // eighth of a turn aside.
  fields(b, j).damage_push = {1404, 0, 0};
  b.step();
  EXPECT_NEAR(slot(b, j).heading, 512, 1);
}

TEST(Control, StopSoundsKeepsAnotherKindsExtras) {
  cr::Bench b;
  b.spawn(4, 3, {96000, 0, 100000, 0});
  b.step();
  const KindExtras before = slot(b, 0).extras;
  b.world().chars.tendraks.dirt.clouds[0].life = 100;
  td::stop_sounds(b.world(), nullptr);
  // Every slot is visited, so a slot of another kind must keep its extras unchanged.
  EXPECT_TRUE(slot(b, 0).extras == before);
  // The shared dirt is reset even though this world has no Tendrak.
  EXPECT_EQ(b.world().chars.tendraks.dirt.clouds[0].life, 0);
  EXPECT_EQ(b.world().chars.tendraks.dirt.origin, (std::array<std::int32_t, 2>{0, 0}));
  cr::Bench t(with_table());
  const std::size_t j = grown(t, td::HIDDEN);
  fields(t, j).legs_below = 0;
  td::stop_sounds(t.world(), nullptr);
  // All sixteen bits set means every leg already counts as below, so the next frame sees no
  // crossing and raises no dust for it.
  EXPECT_EQ(fields(t, j).legs_below, 0xFFFF);
}

// ---- the larvae ------------------------------------------------------------------------

TEST(Larva, IndexTable) {
  // Indexes 3 and 4 both give the empty row; 3 is a real start state, 21, and 4 lies past the
  // last.
  for (std::int32_t i = 0; i <= 4; ++i) {
    const td::larva::Row r = td::larva::row(i);
    const td::larva::Row want = i == 0 ? td::larva::Row{-62, 0, 1877, 614}
                                : i == 1 ? td::larva::Row{-409, -91, -1365, 1228}
                                : i == 2 ? td::larva::Row{-696, 80, 341, 819}
                                         : td::larva::Row{};
    EXPECT_EQ(std::make_tuple(r.depth, r.tilt, r.facing, r.scale),
              std::make_tuple(want.depth, want.tilt, want.facing, want.scale)) << i;
  }
}

TEST(Larva, FirstFrameBuriesAndCries) {
  // The start state carries the index: 18 to 21 become 0 to 3, kept in `state_step` once the
  // control state has turned to 1.
  for (const std::uint8_t start : {18, 19, 20, 21}) {
    cr::Bench b(with_table());
    const std::size_t j = b.spawn(td::KIND, start, {96000, 0, 100000, 0});
    b.step();
    const auto& c = slot(b, j);
    const td::larva::Row r = td::larva::row(start - 18);
    EXPECT_EQ(c.control_state, 1);
    EXPECT_EQ(c.state_step, start - 18);
    EXPECT_EQ(c.position[1], r.depth);
    EXPECT_EQ(c.rotation[0], r.tilt);
    EXPECT_EQ(c.rotation[1], r.facing);
    EXPECT_EQ(c.health, 1);
    EXPECT_EQ(c.shape.kind, 3);
    // Either cry will do, as the choice between them is not fixed here.
    EXPECT_TRUE(heard(b, td::larva::CRY_A) || heard(b, td::larva::CRY_B));
    const std::int32_t t = fields(b, j).cry_timer;
    EXPECT_TRUE(t >= 4096 && t <= 7371) << t;  // not counted down on the frame of the cry
  }
}

TEST(Larva, ShadeFromTheLight) {
  cr::Bench b(with_table());
  auto& w = b.world();
  const std::size_t j = b.spawn(td::KIND, 19, {96000, 0, 100000, 0});
  b.step();
  w.scene_light.light_kind = 0;
  w.scene_light.world_light = 10 << 5;
  // Each level of light takes off 16: level 10 takes 160, from 3072 for index 1 and from 4096 for
  // index 0.
  EXPECT_EQ(td::larva::shade(w, j, 1), 3072 - 160);
  EXPECT_EQ(td::larva::shade(w, j, 0), 4096 - 160);
  w.scene_light.world_light = 300 << 5;  // held at the light's limit of 255
  EXPECT_EQ(td::larva::shade(w, j, 0), 4096 - 16 * 255);
  // At the limit 16 × 255 = 4080 comes off: index 0 keeps 16, while index 1 would go to -1008 and
  // is held at 0.
  EXPECT_EQ(td::larva::shade(w, j, 1), 0);
}

TEST(Larva, AnyDamageKillsAndTheAimLockHoldsTheDeath) {
  cr::Bench b(with_table());
  const std::size_t j = b.spawn(td::KIND, 18, {96000, 0, 100000, 0});
  b.step();
  b.step();
  EXPECT_EQ(slot(b, j).health, 1);
  // The player's aim is locked on this larva, by its id and not its slot number.
  b.world().corve.target = {1, slot(b, j).id};
  b.hit(j, 1);
  b.step();
  // It stays at 0 while he aims at it, and goes to -1 once the aim is let go.
  EXPECT_EQ(slot(b, j).health, 0);
  EXPECT_EQ(slot(b, j).anim.status, 14);
  // Long enough for status 14 and its death row to play out into the held pose of 41.
  for (int i = 0; i < 60; ++i) b.step();
  EXPECT_EQ(slot(b, j).anim.status, 41);
  EXPECT_EQ(slot(b, j).health, 0);
  b.world().corve.target = {};
  b.step();
  EXPECT_EQ(slot(b, j).health, -1);
  EXPECT_EQ(slot(b, j).shape.kind, 0);
}


// ---- traces against the golden file ------------------------------------------------------

// One line a step: the slot's state, step, status, keyframe, place, facing,
// speed, health, the extras' flags and timer, the dirt's busy counts, then
// the step's sounds and the flags it set.
void trace(std::vector<std::string>& out, cr::Bench& b, std::size_t j, int steps,
           const std::function<void(int)>& each = {}) {
  for (int i = 0; i < steps; ++i) {
    // Runs before the step, so a hit given here shows in the same line.
    if (each) each(i);
    b.step();
    const Character& c = b.world().chars.slots.at(j);
    const Dirt& d = b.world().chars.tendraks.dirt;
    const auto busy = [](const auto& list) {
      return std::count_if(list.begin(), list.end(), [](const auto& p) { return p.life > 0; });
    };
    // An earth source has no life count; kind 2 marks it idle.
    const auto sources = std::count_if(d.slots.begin(), d.slots.end(), [](const EarthSource& e) { return e.kind != 2; });
    // Gives null when the slot holds another kind's extras; flags and timer are then written as 0.
    const Fields* f = c.extras.get<Fields>();
    // The object is left open here: sounds and flags follow, and the brace is added at the end. A
    // change to this format changes every line of the golden file.
    std::string line = fmt::format(
        R"({{"step":{},"state":{},"sub":{},"status":{},"keyframe":{},"at":[{},{},{}],"facing":{},"speed":{},"health":{},"flags":{},"timer":{},"clouds":{},"marks":{},"cracks":{},"rubble":{},"sources":{})",
        i, c.control_state, c.state_step, c.anim.status, c.anim.time >> 12, c.position[0], c.position[1], c.position[2],
        c.rotation[1], c.move_speed, c.health, f ? f->flags : 0, f ? f->dig_timer : 0, busy(d.clouds), busy(d.marks),
        busy(d.cracks), busy(d.rubble), sources);
    // Several sounds in a step repeat the key, so the order in which they were made is part of the
    // comparison.
    for (const auto n : b.sounds()) line += fmt::format(R"(,"sound":{})", n);
    for (const std::int32_t flag : {326}) {
      if (b.world().save.story_flag(flag)) line += fmt::format(R"(,"flag":{})", flag);
    }
    out.push_back(line + "}");
  }
}

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // The place's first and second rises, then the free fight's cycle
    // 3 -> 6 -> 10 -> 4 -> 3, a killing hit and the walk-off to flag 326.
    cr::Bench b(with_table());
    b.put_corve({td::GRID_X + 6 * td::CELL, 0, td::GRID_Z + 2 * td::CELL, 0});
    b.world().chars.tendraks.awake = 1;
    // Spawned directly and not through `grown`, so the start frames are in the trace as well.
    const std::size_t j = b.spawn(td::KIND, td::FIRST_RISE, {td::FIRST_X, 0, td::FIRST_Z, 0});
    out.push_back("trace rises");
    trace(out, b, j, 150);
    slot(b, j).control_state = td::SECOND_RISE;
    // The step goes back to 0 with each forced state; otherwise the new state would begin partway
    // through.
    slot(b, j).state_step = 0;
    trace(out, b, j, 120);
    out.push_back("trace fight");
    slot(b, j).control_state = td::UNDER;
    slot(b, j).state_step = 0;
    bool struck = false;
    trace(out, b, j, 700, [&](int i) {
      // Waits for a frame above ground, since the health is -1 below it. Striking for the full
      // health leaves 0, under the dying threshold, and `struck` keeps it to one blow.
      if (i >= 250 && !struck && slot(b, j).health > 0) {
        b.hit(j, slot(b, j).health);
        struck = true;
      }
    });
    EXPECT_TRUE(b.world().save.story_flag(326));
    EXPECT_EQ(slot(b, j).control_state, td::HIDDEN);
  }
  {
    // Two larvae: one cries and lives, the other is killed by a hit.
    cr::Bench b(with_table());
    b.spawn(td::KIND, 18, {96000, 0, 100000, 0});
    // Start state 20 is index 2. This is the larva traced; the first just lives beside it.
    const std::size_t k = b.spawn(td::KIND, 20, {99000, 0, 100000, 0});
    out.push_back("trace larvae");
    trace(out, b, k, 60, [&](int i) {
      // One point is enough, as a larva has a health of 1.
      if (i == 20) b.hit(k, 1);
    });
  }
  // Both blocks write into one list and are compared once, so their order and step counts are part
  // of the file.
  game::testing::golden("tendrak.jsonl", out);
}

}  // namespace
}  // namespace game::chars::tendrak_test
