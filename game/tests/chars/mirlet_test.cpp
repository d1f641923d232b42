/*
 * Puts one creature kind on a bench and checks its set-up, sight, running, biting, calls, hits,
 * death and shapes. A typical test places the creature with quiet, overwrites its slot, its extra
 * fields or the world's shared state, takes a step and reads the same places back. Draws are fixed
 * by force or force_next just before the step that uses them. Creatures affect one another through
 * world state: the biting bit in the dimmets' group flags and the count of unanswered calls. The
 * last test runs whole scenes and compares their lines with a golden file.
 */
#include "game/src/chars/mirlet.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/queries.hpp"
#include "game/src/map.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/roaming_tables.hpp"

namespace game::chars::mirlet_test {
namespace {

namespace cr = ::testing::creatures;
namespace ml = mirlet;
using cr::Place;
using Fields = extras::Mirlet;

constexpr std::int32_t MIRLET = 11;
// The chirp, sound 1426, is declared inside the one test that expects it.
constexpr std::uint16_t BITE_SOUND = 1424, HURT_SOUND = 1425, CALL = 1427;

const Fields& fields(cr::Bench& b, std::size_t j) { return tracing::fields<Fields>(b, j); }
// The writable way to the same fields: a test uses it to plant what the next step is to read, and
// the const one above to check what the step left.
Fields& fields_of(cr::Bench& b, std::size_t j) { return tracing::fields_of<Fields>(b, j); }
using tracing::heard;
using tracing::slot;

cr::Setup setup(std::int32_t difficulty = 0, std::function<void(data::GameData&)> more = {}) {
  return tracing::setup_with(::testing::roaming::add_mirlet, difficulty, std::move(more));
}

using tracing::AWAY;

// When it returns, the creature has already been through its set-up: tests read its state, health
// and flags straight after it. A test that needs the set-up step itself under its control calls
// b.spawn instead and steps the bench on its own.
std::size_t quiet(cr::Bench& b, std::uint8_t step, Place at = AWAY) { return tracing::quiet(b, MIRLET, step, at); }

// ---- set-up -----------------------------------------------------------------------

TEST(SetUp, ByStartStep) {
  struct Case {
    std::uint8_t step;
    std::uint8_t state;
    std::uint16_t flags;
  };
  // Start step 3 waits without a home, 12 has a home and 13 has both marks; 0 and 11 do not leave
  // the set-up state.
  for (const Case c : {Case{3, ml::WAIT, ml::WAITING}, Case{12, ml::WAIT, ml::HAS_HOME},
                       Case{13, ml::WAIT, ml::HAS_HOME | ml::WAITING}, Case{0, ml::SET_UP, 0},
                       Case{11, ml::SET_UP, 0}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, c.step);
    const auto& s = slot(b, j);
    EXPECT_EQ(s.control_state, c.state) << int(c.step);
    // ALERTED is masked off, so the comparison covers the start step's own flags whether or not
    // the alert bit happens to be up.
    EXPECT_EQ(fields(b, j).flags & ~ml::ALERTED, c.flags) << int(c.step);
    EXPECT_EQ(s.health, ml::HEALTH);
    EXPECT_EQ(s.shape.kind, 2);
    if (c.state == ml::WAIT) {
      EXPECT_EQ(s.anim.status, 23);
      // The home is the spawn place only when HAS_HOME is set. Start step 3 leaves it at (0, 0),
      // which therefore must not be read as a place without looking at the flag first.
      EXPECT_EQ(std::make_pair(fields(b, j).home_x, fields(b, j).home_z),
                (c.flags & ml::HAS_HOME) ? std::make_pair(AWAY.x, AWAY.z) : std::make_pair(0, 0));
    } else {
      // Set up again every step: the speed is drawn each time.
      std::vector<std::uint16_t> speeds;
      for (int i = 0; i < 5; ++i) {
        b.step();
        EXPECT_EQ(slot(b, j).control_state, ml::SET_UP);
        EXPECT_EQ(slot(b, j).health, ml::HEALTH);
        speeds.push_back(fields(b, j).speed);
      }
      std::sort(speeds.begin(), speeds.end());
      // After sorting, unequal ends prove that at least two of the five draws differ. Repeated
      // speeds among them are allowed, so the check doesn't ask for five different values.
      EXPECT_NE(speeds.front(), speeds.back());
    }
  }
}

TEST(SetUp, SpeedByDifficultyAndDraw) {
  struct Case {
    std::int32_t difficulty, base, range;
  };
  for (const Case c : {Case{-1, 2867, 819}, Case{0, 3686, 819}, Case{1, 4915, 1638}}) {
    cr::Bench b(setup(c.difficulty));
    b.world().corve.noise = 0;
    const std::size_t j = b.spawn(MIRLET, 3, AWAY);
    // The three draws are the lowest, the highest and the first that wraps. On difficulty 0, 818
    // gives 2 · (3686 + 818) = 9008, while 819 wraps to 0 and gives 2 · 3686 = 7372 again.
    for (const std::uint32_t low : {0u, static_cast<std::uint32_t>(c.range - 1), static_cast<std::uint32_t>(c.range)}) {
      // The speed is taken from the draw's bits 17 and up, so the wanted number is shifted there;
      // the bits below stay 0.
      b.force_next(low << 17);
      // State 0 sends the creature through its set-up once more. Without it the step would keep
      // the speed drawn earlier, and the forced draw would not reach the speed.
      slot(b, j).control_state = 0;
      b.step();
      EXPECT_EQ(fields(b, j).speed, 2 * (c.base + static_cast<std::int32_t>(low % c.range))) << c.difficulty << " " << low;
    }
  }
}

TEST(SetUp, TheSewerMapStartsItAlertedAndItRuns) {
  cr::Setup s = setup();
  // The map has to be named before the bench is built from the setup; the creature's own start
  // step is the plain 3, which on the default map ends in WAIT.
  s.map = "map5_s00";
  cr::Bench b(s);
  ASSERT_EQ(b.failed(), "");
  const std::size_t j = quiet(b, 3);
  EXPECT_EQ(slot(b, j).control_state, ml::RUN);
  EXPECT_EQ(fields(b, j).flags & ml::ALERTED, 0);  // cleared at the end of the step
}

// ---- sight -----------------------------------------------------------------------------

// Straight ahead the reach is the near one and all of the far one: light 3
// 3276 + 1638, light 2 49152 + 32768, lights 0 and 1 16384 + 49152 while
// waiting; running, light 1 sees nothing and the others keep their reach.
// The distance is counted in 64ths through a square root that falls a
// little short, so each edge lies a little past its reach: 4991, 82367 and
// 66047 are the last places seen.
TEST(Sight, ByTheLightModeAtAndPastTheReachStraightAhead) {
  struct Case {
    std::uint8_t light;
    bool running;
    std::int32_t distance;
    bool seen;
  };
  // The cases come in pairs, the last place seen and the first one not seen, which lie on two
  // sides of a multiple of 64: 4991 is 77 · 64 + 63 and 4992 is 78 · 64. Running in light 1 has a
  // single case, well inside the other modes' reach, since there is no edge to find.
  for (const Case& c : {Case{3, false, 4991, true}, Case{3, false, 4992, false}, Case{2, false, 82367, true},
                        Case{2, false, 82368, false}, Case{0, false, 66047, true}, Case{0, false, 66048, false},
                        Case{1, false, 66047, true}, Case{1, false, 66048, false}, Case{2, true, 82367, true},
                        Case{2, true, 82368, false}, Case{0, true, 66047, true}, Case{0, true, 66048, false},
                        Case{1, true, 3000, false}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, 3);
    b.light(c.light);
    b.put_corve({AWAY.x, 0, AWAY.z + c.distance, 0});
    slot(b, j).flags &= static_cast<std::uint16_t>(~0x4);  // noticed where the bench put the player first
    if (c.running) {
      slot(b, j).control_state = ml::RUN;
      slot(b, j).anim.status = 26;
      // A standing alert could send it after the player without sight, so the bit is cleared
      // before the step that tests sight alone.
      fields_of(b, j).flags &= static_cast<std::uint16_t>(~ml::ALERTED);
      // The old target lies 40000 to the side, on the creature's own z, while the player stands
      // ahead at its x. The two can't be equal by chance, so a target equal to the player's place
      // means that this step saw him.
      fields_of(b, j).target_x = AWAY.x + 40000;
      fields_of(b, j).target_z = AWAY.z;
    }
    b.step();
    const auto& m = fields(b, j);
    if (c.running) {
      EXPECT_EQ(m.target_x == b.world().corve.x && m.target_z == b.world().corve.z, c.seen)
          << "running, light " << int(c.light) << " at " << c.distance;
    } else {
      // A waiting creature shows what it saw through the slot's 0x4 bit, which was cleared above;
      // a running one shows it through its target.
      EXPECT_EQ((slot(b, j).flags & 0x4) != 0, c.seen) << "waiting, light " << int(c.light) << " at " << c.distance;
    }
  }
}

// Come to its target with the player out of sight and hearing: with a home
// it not yet heads for, it goes home; else it waits in status 22.
TEST(Run, AtItsTargetItGoesHomeOnceThenWaits) {
  // Start step 3 gives no home and 12 gives one; this is the one difference between the two runs.
  for (const std::uint8_t step : {3, 12}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, step);
    b.light(1);
    // Light 1 blinds a running creature, and 60000 is meant to be out of hearing too. If it
    // noticed the player here, its target would be replaced and the arrival would not be tested.
    b.put_corve({AWAY.x + 60000, 0, AWAY.z, 0});
    auto& s = slot(b, j);
    s.control_state = ml::RUN;
    s.anim.status = 26;
    auto& m = fields_of(b, j);
    m.flags &= static_cast<std::uint16_t>(~(ml::ALERTED | ml::GOING_HOME));
    // The home is written for both start steps on purpose. The creature from step 3 must still
    // wait, which shows that the decision rests on the HAS_HOME flag and not on the coordinates
    // being filled in.
    m.home_x = AWAY.x - 30000;
    m.home_z = AWAY.z;
    // With the target on its own place the creature has arrived before it moves, so the step goes
    // straight to the choice between home and waiting.
    m.target_x = s.position[0];
    m.target_z = s.position[2];
    b.step();
    if (step == 12) {
      EXPECT_EQ(slot(b, j).control_state, ml::RUN);
      EXPECT_NE(fields(b, j).flags & ml::GOING_HOME, 0);
      EXPECT_EQ(std::make_pair(fields(b, j).target_x, fields(b, j).target_z), std::make_pair(AWAY.x - 30000, AWAY.z));
    } else {
      EXPECT_EQ(slot(b, j).control_state, ml::WAIT);
      EXPECT_EQ(slot(b, j).anim.status, 22);
      EXPECT_EQ(fields(b, j).walk_time, 0);
    }
  }
}

// Stunned, statuses 6 to 9 and 28 to 31 end it: it is dead.
TEST(Stunned, TheDyingStatusesEndItAndNoOthers) {
  // The values stand on both sides of each edge of the two ranges: 5 and 6, 9 and 10, 27 and 28,
  // 31 and 32.
  for (const std::uint8_t status : {5, 6, 9, 10, 27, 28, 31, 32}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, 3);
    auto& s = slot(b, j);
    s.control_state = ml::STUNNED;
    s.anim.status = status;
    s.anim.time = 0;
    // The health is that of a stunned creature still alive, so what ends the state is the status
    // and not a lack of health.
    s.health = ml::STUNNED_HEALTH;
    b.step();
    const bool dying = (status >= 6 && status <= 9) || (status >= 28 && status <= 31);
    EXPECT_EQ(slot(b, j).control_state == ml::DEAD, dying) << int(status);
  }
}

// ---- hits ----------------------------------------------------------------------------

TEST(Hit, ByStatus) {
  struct Case {
    std::uint8_t status, state;
    std::uint8_t after_status, after_state;
    std::int32_t health;
    std::int16_t from;
  };
  // From 18 to 21 it dies in the same step: not aimed at, its health goes to -1.
  for (const Case c : {Case{23, ml::WAIT, 16, ml::STUNNED, ml::STUNNED_HEALTH, 23},
                       Case{14, ml::STUNNED, 32, ml::STUNNED, 0, 33}, Case{15, ml::STUNNED, 33, ml::STUNNED, 0, 33},
                       Case{16, ml::STUNNED, 34, ml::STUNNED, 0, 35}, Case{17, ml::STUNNED, 35, ml::STUNNED, 0, 35},
                       Case{18, ml::STUNNED, 6, ml::DEAD, -1, 23}, Case{19, ml::STUNNED, 6, ml::DEAD, -1, 23},
                       Case{20, ml::STUNNED, 8, ml::DEAD, -1, 23}, Case{21, ml::STUNNED, 8, ml::DEAD, -1, 23}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, 3);
    auto& s = slot(b, j);
    s.anim.status = c.status;
    // The animation's time counts keyframes in 4096ths, hence the shift by 12. Statuses 15 and 17
    // start at keyframes 52 and 65, and the others at 0.
    s.anim.time = (c.status == 15 ? 52 : c.status == 17 ? 65 : 0) << 12;
    s.control_state = c.state;
    s.health = ml::STUNNED_HEALTH;
    b.hit(j, 1000, {0, 0, 2000});
    b.step();
    const auto& after = slot(b, j);
    EXPECT_EQ(after.health, c.health) << int(c.status);
    // The animation may move on within the same step, so the status after the expected one passes
    // too: a waiting creature hit in status 23 may show 16 or 17.
    EXPECT_TRUE(after.anim.status == c.after_status || after.anim.status == c.after_status + 1)
        << int(c.status) << " " << int(after.anim.status);
    EXPECT_EQ(after.control_state, c.after_state) << int(c.status);
    // The remembered status isn't simply the one it was hit in. 14 and 15 both leave 33, 16 and 17
    // both leave 35, and 18 to 21 leave 23; the shapes of statuses 6, 8 and 26 are later chosen by
    // this field.
    EXPECT_EQ(fields(b, j).from_status, c.from) << int(c.status);
    EXPECT_NE(fields(b, j).flags & ml::HURT, 0);
    EXPECT_TRUE(heard(b, HURT_SOUND));
    // The step has used up the damage. Left in the slot it would be applied again on the next
    // step, as the test of the single full blow shows.
    EXPECT_EQ(after.damage, 0);
    EXPECT_LE(std::abs(after.heading), 128);  // along the push (+z), within ±128
  }
}

TEST(Hit, TheFirstHitStunsAheadWithin682ElseToTheRun) {
  // A full turn is 4096, so 2048 faces along -z, straight at the player from here. 681 to either
  // side still counts as ahead, and 682 is the first angle that doesn't.
  for (const std::int16_t facing : {std::int16_t{2048 + 681}, std::int16_t{2048 + 682}, std::int16_t{2048 - 681}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, 3, {96000, 0, 150000, facing});
    b.hit(j, 1000);
    b.step();
    const std::uint8_t st = slot(b, j).anim.status;
    const bool ahead = facing != 2048 + 682;
    // Statuses 14 and 15 are the stun ahead, 16 and 17 the stun that leads to the run; in both
    // pairs the second may already have been reached within the step.
    EXPECT_TRUE(ahead ? st == 14 || st == 15 : st == 16 || st == 17) << facing << " " << int(st);
    EXPECT_NE(slot(b, j).flags & 0x2, 0);
  }
}

TEST(Hit, OneBlowOf819200StunsThenKillsTheNextStep) {
  for (const std::int32_t blow : {ml::HEALTH - 1, ml::HEALTH}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, 3);
    b.hit(j, blow, {0, 0, 2000});
    b.step();
    EXPECT_EQ(slot(b, j).health, ml::STUNNED_HEALTH);
    // The first blow only stuns, whatever its size. A blow of the full health stays in the slot
    // and is taken off by the second step, which brings the health to 0; one less is cleared at
    // once, and the second step leaves the stunned health alone.
    EXPECT_EQ(slot(b, j).damage, blow == ml::HEALTH ? blow : 0);
    b.step();
    EXPECT_EQ(slot(b, j).health, blow == ml::HEALTH ? 0 : ml::STUNNED_HEALTH) << blow;
  }
}

TEST(Hit, BitingWhenHitLetsTheOthersBite) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, 3);
  slot(b, j).control_state = ml::BITE;
  slot(b, j).anim.status = 25;
  // The bits are shared by the group: 0x2 says that one is biting and 0x8 stands for anything else
  // kept there. The hit must clear the first and leave the second, or the others would be held
  // back for good by a creature that no longer bites.
  b.world().chars.dimmets.group_flags = 0x2 | 0x8;
  b.hit(j, 1000);
  b.step();
  EXPECT_EQ(b.world().chars.dimmets.group_flags, 0x8);
  EXPECT_EQ(slot(b, j).control_state, ml::STUNNED);
}

// ---- calls -------------------------------------------------------------------------------

TEST(Calls, ThreeCallersCallAndAnswerWithin65536) {
  cr::Bench b(setup());
  auto& w = b.world();
  w.corve.noise = 0;
  const std::size_t a = b.spawn(MIRLET, 13, {40000, 0, 150000, 0});
  const std::size_t on_edge = b.spawn(MIRLET, 13, {40000 + 65536, 0, 150000, 0});  // exactly 16.0 on x
  const std::size_t past = b.spawn(MIRLET, 13, {40000 - 65537, 0, 150000, 0});
  // These were placed with spawn, so this step does their set-up. The times written below would
  // otherwise be written before the creatures are ready to use them.
  b.step();
  // 20000 is past the 16384 a caller must wait before it calls. The one past the reach gets the
  // same time, so that its later silence can't come from waiting too little.
  fields_of(b, a).chirp_time = 20000;
  fields_of(b, past).chirp_time = 20000;
  // The mask covers nine bits, 17 to 25, which are all 0 in one draw out of 512: the chance of a
  // call.
  b.force({[](std::uint32_t r) { return (r & 0x3FE0000) == 0; }});
  b.step();
  EXPECT_TRUE(heard(b, CALL));
  // One call raises the count by one, and the count stays up until an answer takes it down.
  // Exactly 65536 away is still within reach and 65537 is not.
  EXPECT_EQ(w.chars.mirlets.unanswered, 1);
  EXPECT_NE(fields(b, on_edge).flags & ml::ANSWERING, 0);
  EXPECT_EQ(fields(b, past).flags & ml::ANSWERING, 0);
  // While a call waits for its answer no caller calls or chirps: the one out
  // of reach has waited long enough but draws nothing.
  fields_of(b, on_edge).chirp_time = 1000;
  b.step();
  EXPECT_EQ(b.draws(), 1u);  // the answering one's draw alone
  EXPECT_TRUE(b.sounds().empty());
  // The answer comes from 2049 on, one in eight.
  for (const std::int32_t t : {2048 - 136, 10239 - 136 + 1}) {
    // The step adds 136 before the time is tested, so these come to 2048, one too early, and
    // 10240, already too late. The draw below would allow an answer in both cases, which leaves
    // the time as the only reason for the silence.
    fields_of(b, on_edge).chirp_time = t;
    b.force({[](std::uint32_t r) { return (r & 0xE0000) == 0; }});
    b.step();
    EXPECT_TRUE(b.sounds().empty()) << t;
  }
  fields_of(b, on_edge).chirp_time = 2049 - 136 + 1;
  b.force({[](std::uint32_t r) { return (r & 0xE0000) == 0; }});
  b.step();
  EXPECT_TRUE(heard(b, CALL));
  // The answer takes the waiting call off the count and drops the answering flag, so callers may
  // call and chirp again.
  EXPECT_EQ(w.chars.mirlets.unanswered, 0);
  EXPECT_EQ(fields(b, on_edge).flags & ml::ANSWERING, 0);
}

// A caller with no call waiting chirps (one in 64) only once more than
// 8192 has passed since its last sound, and calls (one in 512) only past 16384.
TEST(Calls, AChirpOnlyAfter8192AndACallOnlyAfter16384) {
  struct Case {
    std::int32_t after;  // the time since its last sound, this step's time in
    bool call_drawn;  // the one in 512 comes up
    std::uint16_t sound;  // 0: none
  };
  constexpr std::uint16_t CHIRP = 1426;
  // The first three stand around the chirp's limit of 8192, the last three around the call's limit
  // of 16384. At exactly 16384 the call's draw comes up in vain, and without it a chirp is still
  // possible.
  for (const Case c : {Case{8191, false, 0}, Case{8192, false, 0}, Case{8193, false, CHIRP}, Case{12000, false, CHIRP},
                       Case{16384, true, 0}, Case{16385, true, CALL}, Case{16384, false, CHIRP}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, 3);
    ASSERT_EQ(slot(b, j).control_state, ml::WAIT);
    fields_of(b, j).chirp_time = c.after - 136;
    const bool call = c.call_drawn;
    // Two draws are fixed in turn: the call's, nine bits that are 0 one time in 512, then the
    // chirp's, six bits that are 0 one time in 64. The second is made to fail when the first
    // succeeds, so that in the case of 16384 a chirp can't hide the missing call.
    b.force({[call](std::uint32_t r) { return ((r & 0x3FE0000) == 0) == call; },
             [call](std::uint32_t r) { return call ? (r & 0x7E0000) != 0 : (r & 0x7E0000) == 0; }});
    b.step();
    SCOPED_TRACE(::testing::Message() << c.after << " " << c.call_drawn);
    if (c.sound == 0) {
      EXPECT_TRUE(b.sounds().empty());
    } else {
      EXPECT_EQ(b.sounds(), std::vector<std::uint16_t>{c.sound});
    }
  }
}

TEST(Calls, MapEntryClearsTheUnansweredCount) {
  cr::Bench b(setup());
  // The count is shared by the whole kind, and callers stay silent while it isn't 0. A count
  // carried over from the last map, whose callers are gone, would find nobody to answer it.
  b.world().chars.mirlets.unanswered = 3;
  map::enter::take_over_map(b.world(), 0);
  EXPECT_EQ(b.world().chars.mirlets.unanswered, 0);
}

// ---- the run and the bite --------------------------------------------------------------

TEST(Bite, OneBitingHoldsTheOthersBack) {
  for (const bool other_bites : {true, false}) {
    cr::Bench b(setup());
    auto& w = b.world();
    const std::size_t j = quiet(b, 3, {96000, 0, 120000 + 1900, 2048});  // 1900 ahead of the player, facing him
    slot(b, j).control_state = ml::RUN;
    slot(b, j).anim.status = 27;
    w.corve.angles[1] = 0;
    if (other_bites) w.chars.dimmets.group_flags |= 0x2;
    b.step();
    EXPECT_EQ(slot(b, j).control_state, other_bites ? ml::RUN : ml::BITE) << other_bites;
    // The bit is up at the end either way: left alone when another one holds it, or set by this
    // creature as it begins its own bite.
    EXPECT_EQ((w.chars.dimmets.group_flags & 0x2) != 0, true);
  }
}

// Close to the player it bites only while he lies within 112 of its
// facing and within 2047 of it; else it keeps running at him.
TEST(Bite, OnlyWithin112OfItsFacingAndWithin2047) {
  struct Case {
    std::int32_t off, distance;
    bool bites;
  };
  // The angle's limit holds on both sides and includes 112 itself. The last two cases keep the
  // angle at 0 and change the distance alone, so each limit is tested apart from the other.
  for (const Case c : {Case{0, 1792, true}, Case{111, 1792, true}, Case{112, 1792, true}, Case{113, 1792, false},
                       Case{-112, 1792, true}, Case{-113, 1792, false}, Case{0, 1920, true}, Case{0, 2048, false}}) {
    cr::Bench b(setup());
    auto& w = b.world();
    // offset_at turns the distance the creature should measure into the gap to place it at; a
    // negative answer fails the test before a wrong place is used.
    const std::int32_t gap = tracing::offset_at(c.distance);
    ASSERT_GE(gap, 0) << c.distance;
    const std::size_t j = quiet(b, 3, {96000, 0, 120000 + gap, static_cast<std::int16_t>(2048 + c.off)});
    slot(b, j).control_state = ml::RUN;
    slot(b, j).anim.status = 27;
    // The facing is written again after quiet, so that the step starts from the exact angle of the
    // case; the limit is a single unit wide.
    slot(b, j).rotation[1] = static_cast<std::int16_t>(2048 + c.off);
    fields_of(b, j).target_x = 96000;
    fields_of(b, j).target_z = 120000;
    w.corve.angles[1] = 0;
    b.step();
    EXPECT_EQ(slot(b, j).control_state, c.bites ? ml::BITE : ml::RUN) << c.off << " " << c.distance;
  }
}

TEST(Bite, TheBiteGoesThroughTheAttackTestAndAlertsItsGroup) {
  cr::Bench b(setup());
  auto& w = b.world();
  const std::size_t j = quiet(b, 3, {96000, 0, 120000 + 1200, 2048});
  // On x one companion stands 40000 from the biter and the other 70000, on two sides of the 65536
  // that the group's calls reach as well.
  const std::size_t near = quiet(b, 3, {96000 + 40000, 0, 150000, 0});
  const std::size_t far = quiet(b, 3, {96000 - 70000, 0, 150000, 0});
  auto& s = slot(b, j);
  s.control_state = ml::BITE;
  s.anim.status = 5;
  // Keyframe 9 of status 5 is where the blow falls. The height is written by hand next, since it
  // must come back below as the attack's origin.
  s.anim.time = 9 << 12;
  fields_of(b, j).attack_height = -655;
  b.step();
  EXPECT_EQ(slot(b, j).attack.kind, ml::BITE_KIND);
  EXPECT_EQ(slot(b, j).attack.shots_left, 100);
  EXPECT_EQ(slot(b, j).attack.origin[1], -655);
  EXPECT_TRUE(heard(b, BITE_SOUND));
  EXPECT_NE(fields(b, j).flags & ml::BITTEN, 0);
  EXPECT_NE(w.corve.attack_received, -1);
  // The alert lasts the step: the near one ran, the far one still waits.
  EXPECT_EQ(slot(b, near).control_state, ml::RUN);
  EXPECT_EQ(slot(b, far).control_state, ml::WAIT);
  // The bite sounds once until it re-plans.
  slot(b, j).anim.status = 5;
  // The same keyframe is put back, so that the moment of the bite comes a second time. BITTEN is
  // still set from the first one, and that keeps the sound from repeating.
  slot(b, j).anim.time = 9 << 12;
  b.step();
  EXPECT_FALSE(heard(b, BITE_SOUND));
}

// ---- death -------------------------------------------------------------------------------

TEST(Death, OnHardAboutThreeInTenKeepTheirSpawnEntry) {
  struct Case {
    std::int32_t difficulty;
    std::uint32_t key;  // ((r >> 16) ^ (r >> 17)) & 0x7FE0
    bool kept;
  };
  // The mask drops the five lowest bits, so keys go in steps of 32: 9792 (306 · 32) and 9824 (307
  // · 32) are neighbours on the two sides of 9817. On difficulty 0 no draw is forced; the spawn
  // entry is struck even with the key given as 0.
  for (const Case c : {Case{1, 9792, true}, Case{1, 9824, false}, Case{0, 0, false}}) {
    cr::Bench b(setup(c.difficulty));
    // With every spawn bit set beforehand, a 0 found after the step can only be one that the death
    // struck out.
    b.world().save.enemy_states[0] = ~0u;
    const std::size_t j = quiet(b, 3);
    auto& s = slot(b, j);
    s.control_state = ml::DEAD;
    s.anim.status = 7;
    s.health = 0;
    s.move_speed = 0;
    s.fall_speed = 0;
    if (c.difficulty == 1) b.force({[&](std::uint32_t r) { return (((r >> 16) ^ (r >> 17)) & 0x7FE0) == c.key; }});
    b.step();
    EXPECT_NE(fields(b, j).flags & ml::DEATH_DONE, 0);
    EXPECT_EQ((b.world().save.enemy_states[0] >> slot(b, j).spawn_point) & 1, c.kept ? 1u : 0u) << c.key;
    EXPECT_EQ(slot(b, j).health, -1);
    EXPECT_EQ(slot(b, j).shape.kind, 0);
  }
  // The share of draws that keep it: about three in ten.
  std::uint32_t kept = 0, r = 12345;
  // Of the 1024 possible keys the 307 from 0 to 9792 keep the entry, which is 0.2998. The draws
  // start from a fixed number, so the share comes out the same on each run.
  for (int i = 0; i < 100000; ++i) {
    r = maths::step_random(r);
    kept += (((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817;
  }
  EXPECT_NEAR(kept / 100000.0, 0.3, 0.01);
}

TEST(Death, AimedAtItKeepsItsHealthOfZero) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, 3);
  auto& s = slot(b, j);
  s.control_state = ml::DEAD;
  s.anim.status = 7;
  s.health = 0;
  // Aimed at, the dead creature stays a target: its health stays at 0 and its shape at 2, where
  // the death above ends with -1 and 0.
  b.world().corve.target = {1, s.id};
  b.step();
  EXPECT_EQ(slot(b, j).health, 0);
  EXPECT_EQ(slot(b, j).shape.kind, 2);
}

TEST(Paused, AStepOfNoTimeOnlyPoses) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, 3);
  tracing::expect_paused_step_keeps_all(b, j);
}

// ---- the shape table -------------------------------------------------------------------

TEST(Shape, RowsCountAcrossTheListsAndStopOutsideThem) {
  records::maps::KindTables t;
  t.character = "mirlet";
  t.shapes = {{"a", cr::shape_list(1, 2)}, {"b", cr::shape_list(2, 3)}};
  struct Case {
    const char* list;
    std::int32_t row;
    std::int32_t from_list, from_row;  // -1: stops
    const char* message;
  };
  // The lists are counted as one run of rows: a has two and b three. Row 3 of a is thus row 1 of
  // b, and row -1 of b is the last row of a. Row -3 of b would need a third row in a, and row 3 of
  // b has no list after it, so both stop the game.
  for (const Case c : {Case{"a", 0, 1, 0, ""}, Case{"a", 3, 2, 1, ""}, Case{"b", -1, 1, 1, ""}, Case{"b", 2, 2, 2, ""},
                       Case{"b", -3, -1, -1, "mirlet's shape: row -3 of b, before its tables"},
                       Case{"b", 3, -1, -1, "mirlet's shape: row 3 of b, past its tables"},
                       Case{"c", 0, -1, -1, "no c shape table for mirlet"}}) {
    cr::Bench b(setup());
    const auto& row = ml::keyframe_at(b.world(), t, c.list, c.row);
    if (c.from_list < 0) {
      EXPECT_EQ(b.world().stopped.value_or(""), c.message);
      // Even when the world is stopped a row is handed back, an empty one, so the caller has
      // something valid to read until the stop takes effect.
      EXPECT_EQ(row, records::maps::ShapeKeyframe{});
    } else {
      EXPECT_FALSE(b.world().stopped);
      EXPECT_EQ(std::make_pair(cr::list_of(row), cr::row_of(row)), std::make_pair(c.from_list, c.from_row));
    }
  }
}

TEST(Shape, EachStatusReadsItsRows) {
  // List numbers of the made table (200 + its place).
  constexpr std::int32_t BITING = 200, BITE_TO_WALK = 201, BITE_START = 202, STUN_ONCE = 203, STUNNED = 204,
                         DEAD = 205, RUN_STUN = 206, RUNNING = 207, DEAD_RUN = 208, STUN = 209, TO_RUN = 210,
                         WALKING = 211, WAITING = 212;
  struct Case {
    std::uint8_t status;
    std::int32_t keyframe;
    std::int16_t from;
    std::int32_t list, row;  // the first row read (the blend's A)
  };
  cr::Bench b(setup());
  const std::size_t j = quiet(b, 3);
  // For statuses 6, 8 and 26 the rows depend on the status remembered: 26 reads the bite-to-walk
  // list after 3, the waiting list after 23 and the walking list after 5. Within a status the
  // keyframe picks the row, and several keyframes can share one: in status 15, 59 and 62 both read
  // row 9, and 58 reads row 8.
  for (const Case c : {Case{2, 0, 0, BITING, 0}, Case{3, 2, 0, BITE_TO_WALK, 2}, Case{4, 0, 0, BITE_START, 0},
                       Case{5, 6, 0, BITING, 0}, Case{6, 0, 33, STUN_ONCE, 0}, Case{6, 0, 0, STUNNED, 0},
                       Case{7, 111, 0, DEAD, 0}, Case{29, 111, 0, DEAD, 0}, Case{8, 0, 35, RUN_STUN, 0},
                       Case{8, 0, 3, RUNNING, 0}, Case{9, 127, 0, DEAD_RUN, 0}, Case{14, 0, 0, STUN, 0},
                       Case{15, 58, 0, STUN, 8}, Case{15, 59, 0, STUN, 9}, Case{15, 62, 0, STUN, 9},
                       Case{33, 63, 0, STUN, 10}, Case{17, 66, 0, TO_RUN, 2}, Case{35, 64, 0, TO_RUN, 0},
                       Case{18, 0, 0, STUN_ONCE, 0}, Case{19, 103, 0, STUNNED, 0}, Case{20, 0, 0, RUN_STUN, 0},
                       Case{21, 119, 0, RUNNING, 0}, Case{22, 0, 0, WALKING, 0}, Case{23, 95, 0, WAITING, 0},
                       Case{24, 0, 0, WALKING, 0}, Case{25, 15, 0, BITE_START, 0}, Case{26, 0, 3, BITE_TO_WALK, 0},
                       Case{26, 0, 23, WAITING, 0}, Case{26, 0, 5, WALKING, 0}, Case{27, 19, 0, WALKING, 0}}) {
    auto& s = slot(b, j);
    s.control_state = 30;  // no state of its own: only moved and posed
    s.anim.status = c.status;
    s.anim.time = c.keyframe << 12;
    // The blend stands at its start, so the values are those of the first row alone and not a
    // mixture with the second.
    s.anim.alpha = 0;
    s.rotation[1] = 0;
    fields_of(b, j).from_status = c.from;
    // A step of no time poses the creature without moving its animation on, so the status and
    // keyframe just written are the ones the shape is read for.
    b.step(0);
    const auto& v = slot(b, j).shape.values;
    // The made table fills these values with 600 plus the list's number and 600 plus the row, so
    // one look tells where they came from: row 0 of the biting list gives 800 and 600.
    EXPECT_EQ(std::make_pair(v[4] - 600, v[5] - 600), std::make_pair(c.list, c.row))
        << int(c.status) << " at " << c.keyframe << " from " << c.from;
  }
  // Status 5 sets the bite's height; 3 and 23 are remembered.
  EXPECT_EQ(fields(b, j).attack_height, -655);
}

TEST(Shape, TheOffsetsTurnWithTheFacing) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, 3);
  auto& s = slot(b, j);
  s.anim.status = 23;
  s.rotation[1] = 1024;
  b.step(0);
  // Waiting's row 0: box offset (0, 0), cylinder (0, 212); a quarter turn
  // takes z onto x.
  const auto& v = slot(b, j).shape.values;
  EXPECT_EQ(v[8], 212);
  EXPECT_EQ(v[9], 0);
}

TEST(Tables, WithoutItsShapeTableTheGameStops) {
  // A place that runs the creature but lacks its tables must stop with a message that names both,
  // instead of going on with empty shapes.
  EXPECT_EQ(tracing::stop_without_kind_tables(::testing::roaming::add_mirlet, "mirlet", MIRLET, 3),
            "the running place map0_s00 holds no Mirlet tables");
}

// ---- traces against the golden file --------------------------------------------------------

TEST(Traces, AgainstTheGoldenFile) {
  // The three scenes below add to one list that is compared as a whole, so their order and names
  // are part of the golden file.
  std::vector<std::string> out;
  {
    // A caller notices the player ahead, runs at him, bites him through the
    // attack test and runs off again.
    cr::Bench b(setup());
    b.spawn(MIRLET, 3, {96000, 0, 131000, 2048});
    tracing::trace(out, "hunt", b, 120, tracing::EVERY_STEP);
  }
  {
    // A group of three: the call and the answer.
    cr::Bench b(setup());
    b.world().corve.noise = 0;
    const std::size_t a = b.spawn(MIRLET, 13, {40000, 0, 150000, 0});
    b.spawn(MIRLET, 13, {60000, 0, 150000, 0});
    b.spawn(MIRLET, 13, {50000, 0, 160000, 0});
    tracing::trace(out, "group", b, 60, [&](int i) {
      // The comma puts both actions under the condition. At step 2 the first creature has waited
      // past 16384, and a draw of 0 has the call's nine bits clear, so it calls; the other two
      // stand within reach to answer.
      if (i == 2) fields_of(b, a).chirp_time = 20000, b.force_next(0);
      return 2;
    });
  }
  {
    // Shot twice: stunned, killed, laid in its pools, its spawn bit struck.
    cr::Bench b(setup());
    // The spawn bits start out set, so the trace can show the one that the death takes away.
    b.world().save.enemy_states[0] = ~0u;
    const std::size_t j = b.spawn(MIRLET, 3, {96000, 0, 131000, 2048});
    tracing::trace(out, "shot", b, 90, [&](int i) {
      // The first hit stuns, and the second, twenty steps later, finds it stunned and kills it.
      // The other steps run two frames without any writes.
      if (i == 10 || i == 30) b.hit(j, 5000, {0, -1000, 3000}, 33);
      return 2;
    });
  }
  game::testing::golden("mirlet.jsonl", out);
}

}  // namespace
}  // namespace game::chars::mirlet_test
