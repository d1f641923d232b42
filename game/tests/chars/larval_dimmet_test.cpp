/*
 * Puts a Larval Dimmet on a test bench and checks how it takes blows, flees, retreats, moves and
 * sets itself up. Most tests place it with quiet, overwrite its control state, animation and extra
 * fields by hand, step the bench and read the same slot back. Planted values must therefore go in
 * after the placing and before the step that is judged. A random draw that decides a result is
 * pinned with force. The last test plays two longer scenes into one list of lines, which is
 * compared with the golden file once at the end.
 */
#include "game/src/chars/larval_dimmet.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/queries.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/roaming_tables.hpp"

namespace game::chars::larval_dimmet_test {
namespace {

namespace cr = ::testing::creatures;
namespace ld = larval_dimmet;
using cr::Place;
using Fields = extras::LarvalDimmet;
using tracing::heard;
using tracing::slot;

constexpr std::int32_t LARVA = 6, MIRLET = 11;

const Fields& fields(cr::Bench& b, std::size_t j) { return tracing::fields<Fields>(b, j); }
// The writable twin of fields: tests plant values through this one and read results through the
// const one.
Fields& fields_of(cr::Bench& b, std::size_t j) { return tracing::fields_of<Fields>(b, j); }

// The Mirlet's tables go in beside the larva's because the blocked-heading test rings the larva
// with Mirlets.
cr::Setup setup(std::int32_t difficulty = 0, std::function<void(data::GameData&)> more = {}) {
  return tracing::setup_with(
      [](data::GameData& d) {
        ::testing::roaming::add_larval_dimmet(d);
        ::testing::roaming::add_mirlet(d);
      },
      difficulty, std::move(more));
}

std::size_t quiet(cr::Bench& b, Place at = tracing::AWAY) { return tracing::quiet(b, LARVA, 0, at); }

// ---- hits -------------------------------------------------------------------------------

TEST(Hit, ByTheSideAndTheKeyframe) {
  // A blow's outcome depends on three things: the side it comes from, the keyframe being played,
  // and whether the health left is above FELLED_AT.
  struct Case {
    bool front;
    std::uint8_t status;  // before, playing keyframe k
    std::int32_t k;
    std::int32_t left;  // health left by the blow
    std::uint8_t state, after;  // control state and status after
    std::int16_t T, F;  // to and from keyframes after (-9: not written)
  };
  // The two sides of the felling limit. Health left exactly at FELLED_AT already fells it; one
  // more and it only staggers.
  constexpr std::int32_t UP = ld::FELLED_AT + 1, DOWN = ld::FELLED_AT;
  // Where a to keyframe is written it follows the one being played. In statuses 11 and 31 it is k
  // - 41, so 66 gives 25 and 60 gives 19; in status 13 struck from behind it is k - 86, so 110
  // gives 24 and 100 gives 14.
  for (const Case c : {Case{true, 11, 50, UP, ld::STAGGER, 11, -9, -9}, Case{true, 31, 66, UP, ld::STAGGER, 10, 25, 10},
                       Case{true, 31, 71, UP, ld::STAGGER, 10, 30, 6}, Case{true, 31, 73, UP, ld::STAGGER, 10, 32, 5},
                       Case{true, 31, 77, UP, ld::STAGGER, 10, 36, 3}, Case{true, 13, 100, UP, ld::STAGGER, 10, -9, 0},
                       Case{false, 13, 90, UP, ld::STAGGER, 13, -9, -9}, Case{false, 13, 110, UP, ld::STAGGER, 12, 24, 4},
                       Case{false, 21, 165, UP, ld::STAGGER, 12, -9, 0}, Case{true, 11, 45, DOWN, ld::ON_BACK, 14, 4, 4},
                       Case{true, 11, 60, DOWN, ld::ON_BACK, 4, 19, -9}, Case{true, 31, 75, DOWN, ld::ON_BACK, 14, 34, 4},
                       Case{true, 21, 165, DOWN, ld::ON_BACK, 14, -9, 0}, Case{false, 13, 90, DOWN, ld::ON_FRONT, 16, 4, 4},
                       Case{false, 13, 100, DOWN, ld::ON_FRONT, 18, 14, -9},
                       Case{false, 13, 110, DOWN, ld::ON_FRONT, 16, 24, 4}}) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 120000, 0});
    // The larva stands 6000 further along z than the player. Heading 0 looks along +z, away from
    // him, and 2048 is half a turn, so it faces him and the blow counts as from the front.
    const std::size_t j = quiet(b, {96000, 0, 126000, static_cast<std::int16_t>(c.front ? 2048 : 0)});
    auto& s = slot(b, j);
    s.control_state = 30;  // no step of its own before the hit
    s.anim.status = c.status;
    // Animation time is the keyframe with 12 fraction bits, so keyframe 50 is stored as 204800.
    s.anim.time = c.k << 12;
    // -9 is planted in both fields so that a row expecting -9 shows the hit left that field alone.
    fields_of(b, j).to_keyframe = -9;
    fields_of(b, j).from_keyframe = -9;
    // The blow takes 1000, so this start leaves exactly the health the row names.
    s.health = c.left + 1000;
    b.hit(j, 1000, {0, 0, 100});
    b.step();
    const auto& a = slot(b, j);
    const std::string at = fmt::format("{} {} at {} left {}", c.front ? "front" : "behind", int(c.status), c.k, c.left);
    EXPECT_EQ(a.health, c.left) << at;
    EXPECT_EQ(a.control_state, c.state) << at;
    EXPECT_EQ(a.anim.status, c.after) << at;
    EXPECT_EQ(fields(b, j).to_keyframe, c.T) << at;
    EXPECT_EQ(fields(b, j).from_keyframe, c.F) << at;
    EXPECT_NE(fields(b, j).flags & (ld::WOUNDED | ld::HURT), 0);
  }
}

// A hit while lying keeps the control state, on either side. It only switches the status, to 34 on
// its front or 36 on its back, and sets the to keyframe to -1.
TEST(Hit, LyingItOnlyMarksTheHit) {
  for (const bool on_front : {true, false}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b);
    auto& s = slot(b, j);
    s.control_state = on_front ? ld::ON_FRONT : ld::ON_BACK;
    s.anim.status = on_front ? 19 : 5;
    s.anim.time = (on_front ? 153 : 139) << 12;
    b.hit(j, 1000);
    b.step();
    EXPECT_EQ(slot(b, j).control_state, on_front ? ld::ON_FRONT : ld::ON_BACK);
    EXPECT_EQ(slot(b, j).anim.status, on_front ? 34 : 36);
    EXPECT_EQ(fields(b, j).to_keyframe, -1);
  }
}

// ---- flight ----------------------------------------------------------------------------

TEST(Flight, ByBoldness) {
  struct Case {
    std::uint8_t boldness;
    std::int32_t gap, speed;
    bool flees;
  };
  // The speed limit is strict: at boldness 0 a player at 2048 is tolerated and at 2049 it flees,
  // while boldness 2 raises the limit to 14336. The third row of each boldness is fast enough but
  // too far away, so speed alone does not start the flight.
  for (const Case c : {Case{0, 7000, 2049, true}, Case{0, 7000, 2048, false}, Case{0, 9000, 4000, false},
                       Case{2, 15000, 14337, true}, Case{2, 15000, 14336, false}, Case{2, 17500, 20000, false}}) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 120000, 0});
    const std::size_t j = quiet(b, {96000, 0, 120000 + c.gap, 2048});
    slot(b, j).control_state = ld::APPROACH;
    fields_of(b, j).boldness = c.boldness;
    b.world().corve.speed = c.speed;
    b.step();
    EXPECT_EQ(slot(b, j).control_state == ld::FLEE, c.flees) << int(c.boldness) << " " << c.gap << " " << c.speed;
    if (c.flees) {
      EXPECT_TRUE(heard(b, 1429));
    }
  }
}

// Retreating, it turns to watch again (one time in 32) once farther from
// its target point than 19660 less 4915 for each step of boldness.
TEST(Flight, RetreatingItWatchesAgainPastItsBoldnessDistance) {
  struct Case {
    std::uint8_t boldness;
    std::int32_t distance;
    bool watches;
  };
  // The limits come to 19660, 14745, 9830 and 4915 for boldness 0 to 3. Each pair of rows lies
  // just below and just above one of them.
  for (const Case c : {Case{0, 19584, false}, Case{0, 19712, true}, Case{1, 14720, false}, Case{1, 14784, true},
                       Case{2, 9792, false}, Case{2, 9856, true}, Case{3, 4864, false}, Case{3, 4928, true}}) {
    // Each distance is tried with a winning and a losing draw, so neither distance nor luck is
    // enough alone.
    for (const bool lucky : {true, false}) {
      cr::Bench b(setup());
      const auto gap = tracing::offset_of(c.distance);
      ASSERT_TRUE(gap) << c.distance;
      b.put_corve({96000, 0, 20000, 0});  // far off: it keeps its own target point
      const std::size_t j = quiet(b, {96000, 0, 150000, 0});
      auto& s = slot(b, j);
      s.control_state = ld::RETREAT;
      // Set again to exact numbers, because the target point below is measured from them; with no
      // speed either, the distance stays the row's own.
      s.position = {96000, 0, 150000};
      s.move_speed = 0;
      fields_of(b, j).boldness = c.boldness;
      fields_of(b, j).timer = 1;  // no new heading this step
      fields_of(b, j).target_x = 96000 + (*gap)[0];
      fields_of(b, j).target_z = 150000 - (*gap)[1];
      // The mask covers five bits, and all five are zero in one draw of 32. The forced draw
      // satisfies that when lucky and fails it otherwise.
      b.force({[lucky](std::uint32_t r) { return ((r & 0x3E0000) == 0) == lucky; }});
      b.step();
      EXPECT_EQ(slot(b, j).control_state == ld::WATCH, c.watches && lucky)
          << int{c.boldness} << " " << c.distance << " " << lucky;
    }
  }
}

TEST(Flight, WoundedItRunsToTheLimitThenFadesIn121Steps) {
  cr::Bench b(setup());
  b.put_corve({20000, 0, 20000, 0});
  const std::size_t j = quiet(b, {120000, 0, 130000, 0});
  auto& s = slot(b, j);
  s.control_state = ld::FLEE;
  s.anim.status = 24;
  fields_of(b, j).flags |= ld::WOUNDED;
  // Starting at the limit leaves no running to do first, so the count below covers the fade alone.
  fields_of(b, j).run_time = ld::RUN_LIMIT;
  int steps = 0;
  // The cap of 400 ends the loop if it does not vanish; the step count checked below then fails.
  for (; steps < 400 && slot(b, j).control_state != ld::VANISH; ++steps) {
    b.step();
    ASSERT_NE(slot(b, j).control_state, ld::RETREAT);
    ASSERT_LE(fields(b, j).run_time, ld::RUN_LIMIT);
  }
  EXPECT_EQ(fields(b, j).flee_timer, 0u);
  // The fade is held at its end value: 120 steps of 34 make 4080, and one more would make 4114.
  EXPECT_EQ(slot(b, j).fade, 4096);
  // A quarter of 136 a step: past 4096 on the 121st.
  EXPECT_EQ(steps, 121);
}

// ---- motion ----------------------------------------------------------------------------

TEST(Motion, APausedStepIsNeverBlocked) {
  for (const std::int32_t ticks : {0, 2}) {
    cr::Bench b(setup());
    // So slow that its step rounds to nothing: its place does not change,
    // which is what a blocked move is.
    const std::size_t j = quiet(b);
    slot(b, j).control_state = 30;
    fields_of(b, j).flags = 0;
    bool blocked = false;
    for (int i = 0; i < 3; ++i) {
      // Set before each step, so that all three are taken at the same tiny speed whatever the step
      // before did to it.
      slot(b, j).move_speed = 1;
      b.step(ticks);
      // Gathered over the steps, since a later step might clear the flag again.
      blocked = blocked || (fields(b, j).flags & ld::BLOCKED) != 0;
    }
    // The run with 2 ticks is the control: the same unchanged place does count as blocked once
    // time passes.
    EXPECT_EQ(blocked, ticks != 0) << ticks;
  }
}

TEST(Motion, NoClearHeadingLyingOnItsFrontIsKeptAs4096) {
  cr::Bench b(setup());
  const Place at{96000, 0, 150000, 0};
  const std::size_t j = quiet(b, at);
  // Twelve standing Mirlets round it close enough to block every way.
  const maths::Sines sines = b.world().data->tables.sine;
  for (std::int32_t i = 0; i < 16; ++i) {
    // A full turn is 4096, so steps of 256 spread them evenly round it. For i = 4 the angle is
    // 1024, a quarter turn, which puts that one 1400 away along +x.
    const std::int32_t a = i * 256;
    b.spawn(MIRLET, 3, {at.x + ((1400 * maths::sin(sines, a)) >> 12), 0, at.z + ((1400 * maths::cos(sines, a)) >> 12), 0});
  }
  // This step comes before the larva's values are planted, so that it cannot overwrite them.
  b.step();
  auto& s = slot(b, j);
  s.control_state = ld::ON_FRONT;
  s.anim.status = 19;
  s.anim.time = 153 << 12;
  fields_of(b, j).flags = 0;
  fields_of(b, j).timer = 0;
  // Any ordinary value will do here; it must differ from 4096 so that the check shows the step
  // wrote it.
  fields_of(b, j).heading = 100;
  s.shape.kind = 2;  // standing in their way (it collides with nothing after its set-up)
  b.step();
  // A whole turn, left as 4096 and not folded back to 0.
  EXPECT_EQ(fields(b, j).heading, 4096);
}

// ---- set-up and tables -----------------------------------------------------------------

TEST(SetUp, ItStandsWithItsHealthAndKeepsItsBiteHeight) {
  cr::Bench b(setup());
  // Spawned directly and not through quiet, so the values planted next are in place before its
  // first step, the one that sets it up.
  const std::size_t j = b.spawn(LARVA, 0, tracing::AWAY);
  slot(b, j).extras.as<Fields>().attack_height = -2416;
  slot(b, j).extras.as<Fields>().boldness = 2;
  b.world().corve.noise = 0;
  b.step();
  EXPECT_EQ(slot(b, j).control_state, ld::STAND);
  EXPECT_EQ(slot(b, j).health, ld::HEALTH);
  EXPECT_EQ(fields(b, j).attack_height, -2416);
  // Set-up clears the boldness planted above but leaves the bite height, so a height given at
  // spawning survives.
  EXPECT_EQ(fields(b, j).boldness, 0);
  EXPECT_EQ(slot(b, j).shape.kind, 0);
}

TEST(Tables, WithoutItsShapeTableTheGameStops) {
  // The whole message is compared, so a change to its wording or to the place the bench runs must
  // be made here too.
  EXPECT_EQ(tracing::stop_without_kind_tables(::testing::roaming::add_larval_dimmet, "larval_dimmet", LARVA, 0),
            "the running place map0_s00 holds no Larval Dimmet tables");
}

// ---- traces against the golden file -----------------------------------------------------

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // It stands, notices the player, watches him and flees when he runs at
    // it; shot, it staggers, the next hit fells it and it dies.
    cr::Bench b(setup());
    b.world().save.enemy_states[0] = ~0u;
    b.put_corve({96000, 0, 120000, 0});
    const std::size_t j = b.spawn(LARVA, 0, {96000, 0, 127000, 2048});
    // The callback gets the step's index and returns its ticks; the player's rush and the two
    // blows happen at fixed indices, so moving one changes the golden lines after it.
    tracing::trace(out, "watch", b, 220, [&](int i) {
      if (i == 60) b.world().corve.speed = 8192;
      if (i == 150) b.hit(j, 500000, {0, 0, 2000}, 33);
      if (i == 180) b.hit(j, 800000, {0, 0, 2000}, 33);
      return 2;
    });
  }
  {
    // Wounded, it flees until it has run long enough, then fades away.
    cr::Bench b(setup());
    b.put_corve({20000, 0, 20000, 0});
    const std::size_t j = b.spawn(LARVA, 0, {120000, 0, 130000, 0});
    tracing::trace(out, "fade", b, 200, [&](int i) {
      // Step 0 is left for the set-up, which would put the control state back to STAND had FLEE
      // been written earlier.
      if (i == 1) {
        slot(b, j).control_state = ld::FLEE;
        fields_of(b, j).flags |= ld::WOUNDED;
        // Just short of the limit, so the trace holds some running before the fade.
        fields_of(b, j).run_time = ld::RUN_LIMIT - 2000;
      }
      return 2;
    });
  }
  game::testing::golden("larval_dimmet.jsonl", out);
}

}  // namespace
}  // namespace game::chars::larval_dimmet_test
