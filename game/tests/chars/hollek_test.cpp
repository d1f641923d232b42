#include "game/src/chars/hollek.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/roaming_tables.hpp"

namespace game::chars::hollek_test {
namespace {

namespace cr = ::testing::creatures;
namespace hk = hollek;
using cr::Place;
using Fields = extras::Hollek;
using tracing::heard;
using tracing::slot;

constexpr std::int32_t HOLLEK = 12;

const Fields& fields(cr::Bench& b, std::size_t j) { return tracing::fields<Fields>(b, j); }
Fields& fields_of(cr::Bench& b, std::size_t j) { return tracing::fields_of<Fields>(b, j); }

cr::Setup setup(std::int32_t difficulty = 0, std::function<void(data::GameData&)> more = {}) {
  return tracing::setup_with(::testing::roaming::add_hollek, difficulty, std::move(more));
}

std::size_t quiet(cr::Bench& b, Place at = tracing::AWAY) { return tracing::quiet(b, HOLLEK, 3, at); }

// A Hollek running at the player from `gap` ahead of him, facing him, its
// stride armed and its heading chosen, at keyframe 116 of the run.
std::size_t running(cr::Bench& b, std::int32_t gap) {
  b.put_corve({96000, 0, 120000, 0});
  const std::size_t j = quiet(b, {96000, 0, 120000 + gap, 2048});
  auto& s = slot(b, j);
  s.control_state = hk::RUN;
  s.anim.status = 27;
  s.anim.time = 116 << 12;
  s.rotation[1] = 2048;
  fields_of(b, j).flags |= hk::STRIDE_ARMED | hk::HEADED;
  fields_of(b, j).stride_time = s.anim.time - 0x6D000;
  fields_of(b, j).goal = 2048;
  return j;
}

// ---- set-up and hits ------------------------------------------------------------------

TEST(SetUp, HealthByDifficultyThenItWalks) {
  for (const std::int32_t d : {-1, 0, 1}) {
    cr::Bench b(setup(d));
    b.world().corve.noise = 0;
    const std::size_t j = b.spawn(HOLLEK, 0, tracing::AWAY);
    b.force_next(0x155u << 17);
    b.step();
    const auto& s = slot(b, j);
    EXPECT_EQ(s.health, d == -1 ? 1843200 - 0x155 : d == 0 ? 1843200 + 0x155 : 2764800 + 0x155 * 450) << d;
    EXPECT_EQ(s.control_state, hk::WALK);
    EXPECT_EQ(s.shape.kind, 3);
    EXPECT_EQ(std::make_pair(fields(b, j).home_x, fields(b, j).home_z), std::make_pair(tracing::AWAY.x, tracing::AWAY.z));
  }
}

TEST(Hit, TheWoundingLineByDifficultyAndOnlyOnce) {
  struct Case {
    std::int32_t difficulty, left;
    std::uint8_t state;
  };
  for (const Case c : {Case{0, hk::WOUNDED_AT + 1, hk::STAGGER}, Case{0, hk::WOUNDED_AT, hk::WOUND},
                       Case{-1, hk::WOUNDED_AT, hk::WOUND}, Case{1, hk::WOUNDED_AT_HARD + 1, hk::STAGGER},
                       Case{1, hk::WOUNDED_AT_HARD, hk::WOUND}, Case{1, hk::WOUNDED_AT, hk::WOUND}}) {
    cr::Bench b(setup(c.difficulty));
    const std::size_t j = quiet(b);
    b.hit(j, slot(b, j).health - c.left);
    b.step();
    EXPECT_EQ(slot(b, j).health, c.left);
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.difficulty << " " << c.left;
    EXPECT_TRUE(heard(b, 1400));
    if (c.state == hk::WOUND) {
      EXPECT_NE(fields(b, j).flags & hk::WOUNDED, 0);
      // Wounded, it crawls on; another hit does not start the wound again.
      slot(b, j).anim.status = 23;
      slot(b, j).anim.time = 94 << 12;
      b.hit(j, 1000);
      b.step();
      EXPECT_EQ(slot(b, j).control_state, hk::WOUND);
      EXPECT_EQ(slot(b, j).anim.status, 23);
      EXPECT_EQ(slot(b, j).health, c.left - 1000);
    }
  }
}

TEST(Hit, HitOutOfItsLeapItLetsTheOthersLeap) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b);
  auto& s = slot(b, j);
  s.control_state = hk::LEAP;
  s.anim.status = 30;  // a status that staggers
  fields_of(b, j).flags |= hk::GROUP;
  b.world().chars.dimmets.group_flags = 0x3 | 0x8;
  b.hit(j, 1000);
  b.step();
  EXPECT_EQ(slot(b, j).control_state, hk::STAGGER);
  EXPECT_EQ(b.world().chars.dimmets.group_flags, 0x8);
  EXPECT_EQ(fields(b, j).flags & hk::GROUP, 0);
}

// ---- decisions ---------------------------------------------------------------------------

TEST(Leap, OneAtATimeByTheGroupBitsAndNotAgainSoonAfterAMiss) {
  struct Case {
    std::uint16_t group;
    bool leapt;
    bool leaps;
  };
  for (const Case c : {Case{0, false, true}, Case{0x1, false, false}, Case{0x2, false, false}, Case{0, true, false}}) {
    cr::Bench b(setup());
    const std::size_t j = running(b, 6000);
    b.world().chars.dimmets.group_flags = c.group;
    if (c.leapt) fields_of(b, j).flags |= hk::LEAPT;
    b.step();
    EXPECT_EQ(slot(b, j).control_state == hk::LEAP, c.leaps) << c.group << " " << c.leapt;
    if (c.leaps) {
      EXPECT_EQ(b.world().chars.dimmets.group_flags & 0x3, 0x3);
      EXPECT_EQ(fields(b, j).flags & (hk::GROUP | hk::LEAPT), hk::GROUP | hk::LEAPT);
    }
  }
}

TEST(Leap, AfterAMissTheMarkLastsUntilFarOrTimedOut) {
  struct Case {
    std::int32_t gap, timer;
    bool kept;
  };
  for (const Case c : {Case{6000, 7373 - 137, true}, Case{6000, 7373 - 136, false}, Case{8000, 0, false}}) {
    cr::Bench b(setup());
    const std::size_t j = running(b, c.gap);
    b.world().chars.dimmets.group_flags = 0x1;  // no leap in the way of the count
    fields_of(b, j).flags |= hk::LEAPT;
    fields_of(b, j).timer = c.timer;
    b.step();
    EXPECT_EQ((fields(b, j).flags & hk::LEAPT) != 0, c.kept) << c.gap << " " << c.timer;
  }
}

TEST(Senses, HearingByDifficultyAndState) {
  // Behind its back, 11000 away (past its sight's reach), the player makes a
  // loud noise.
  struct Case {
    std::int32_t difficulty;
    std::uint8_t state;
    bool hears;
  };
  for (const Case c : {Case{0, hk::STAND, true}, Case{-1, hk::STAND, false}, Case{1, hk::TURN, false},
                       Case{-1, hk::TURN, true}}) {
    cr::Bench b(setup(c.difficulty));
    b.put_corve({96000, 0, 139000, 0});
    const std::size_t j = quiet(b, {96000, 0, 150000, 0});
    auto& s = slot(b, j);
    s.control_state = c.state;
    s.anim.status = c.state == hk::STAND ? 25 : 29;
    s.anim.time = (c.state == hk::STAND ? 101 : 140) << 12;
    fields_of(b, j).target_x = 0;
    fields_of(b, j).lost_time = 100;
    b.world().corve.noise = 255;
    if (c.state == hk::STAND) b.force({[](std::uint32_t r) { return ((r >> 17) & 0xFFF) != 0; }});
    b.step();
    const bool noticed = c.state == hk::STAND ? slot(b, j).control_state == hk::WALK : fields(b, j).lost_time == 0;
    EXPECT_EQ(noticed, c.hears) << c.difficulty << " " << int(c.state);
  }
}

TEST(Stride, TheRunHopsAtIntervals0And10OnTheGroundOnly) {
  struct Case {
    std::int32_t from, to;  // the stride's place before and at this step
    bool airborne;
    std::int32_t hop;  // 0: none
  };
  // A stride from before the cycle (a run started early) counts from its start.
  for (const Case c : {Case{0, 4100, false, -10871}, Case{-5000, 4100, false, -10871}, Case{45000, 45100, false, -12543},
                       Case{0, 4100, true, 0},
                       Case{40950, 41000, false, 0}, Case{20470, 20490, false, 0}}) {
    cr::Bench b(setup());
    const std::size_t j = running(b, 30000);
    auto& s = slot(b, j);
    s.anim.time = 0x6D000 + c.to;
    fields_of(b, j).stride_time = c.from;
    if (c.airborne) s.fall_speed = -20000;
    b.step();
    const std::int32_t fall = slot(b, j).fall_speed;
    // A hop goes up; in the air it keeps falling; on the ground it stays there.
    const std::int32_t g = b.world().clock.gravity;
    EXPECT_EQ(fall, c.hop != 0 ? c.hop + g : c.airborne ? -20000 + g : 0) << c.to;
  }
}

TEST(Stride, AShortStrideListStopsTheGame) {
  struct Case {
    const char* list;
    std::size_t keep;
    bool run;
    const char* message;
  };
  for (const Case c : {Case{"run_stride_speed", 21, true, "the run_stride_speed list of map0_s00 has no entry 21"},
                       Case{"walk_stride_from", 7, false, "the walk_stride_from list of map0_s00 has no entry 7"}}) {
    cr::Bench b(setup(0, [&](data::GameData& d) {
      for (auto& k : d.maps.maps[0].kind_tables) {
        for (auto& l : k.numbers) {
          if (k.character == "hollek" && l.name == c.list) l.values.resize(c.keep);
        }
      }
    }));
    const std::size_t j = c.run ? running(b, 30000) : quiet(b);
    if (c.run) {
      slot(b, j).anim.time = 0x6D000 + 21 * 4096 + 100;
      fields_of(b, j).stride_time = 21 * 4096 + 10;
    } else {
      slot(b, j).anim.time = 0x93000 + 0xF000;
      fields_of(b, j).stride_time = 0xE000;
    }
    b.step();
    EXPECT_EQ(b.world().stopped.value_or(""), c.message);
  }
}

TEST(Motion, LiftedBelowItsFloorItRisesSlowly) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b);
  auto& s = slot(b, j);
  s.control_state = 30;  // no decisions
  s.position[1] = 3000;
  fields_of(b, j).flags |= hk::LIFTED;
  b.step();
  EXPECT_EQ(slot(b, j).position[1], 3000 - ((136 * 614) >> 12));
  EXPECT_EQ(slot(b, j).fall_speed, 0);
}

// ---- rules held by their thresholds ----------------------------------------------------

// Its shape is filled only in the statuses its table names; in any other
// status the shape stays as it was.
TEST(Shape, StatusesOutsideItsTableKeepTheShapeAsItWas) {
  struct Case {
    std::uint8_t status;
    bool kept;
  };
  constexpr std::int32_t STANDING = 300;  // the made table's first list
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{8, true}, Case{34, true},
                       Case{36, true}, Case{4, false}, Case{24, false}, Case{35, false}, Case{18, false}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b);
    auto& sl = slot(b, j);
    sl.control_state = 30;  // no decisions: only moved and shaped
    sl.anim.status = c.status;
    sl.anim.time = 0;
    sl.rotation[1] = 0;
    const std::array<std::int16_t, 10> marked{-7, 7, 7, -3, 111, 222, 5, 6, 8, 9};
    sl.shape.values = marked;
    b.step();
    const auto& v = slot(b, j).shape.values;
    if (c.kept) {
      EXPECT_EQ(v, marked) << int{c.status};
    } else {
      EXPECT_EQ(std::make_pair(v[4] - 600, v[5] - 600), std::make_pair(STANDING, 0)) << int{c.status};
    }
  }
}

// After its move the facing is held in -2047 … 2048.
TEST(Motion, TheFacingIsHeldInMinus2047To2048) {
  struct Case {
    std::int16_t facing, held;
  };
  for (const Case c : {Case{2048, 2048}, Case{-2048, 2048}, Case{2049, -2047}, Case{-2047, -2047}, Case{4101, 5},
                       Case{-4095, 1}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b);
    slot(b, j).control_state = 30;
    slot(b, j).rotation[1] = c.facing;
    b.step();
    EXPECT_EQ(slot(b, j).rotation[1], c.held) << c.facing;
  }
}

// Turning in place, it looks for a clear way toward its target when the
// player is 32 steps of 64 away or more, else away from it.
TEST(Turn, TowardItsTargetFrom32StepsAwayElseAwayFromIt) {
  struct Case {
    std::int32_t steps;
    bool toward;
  };
  constexpr Place OPEN{110000, 0, 110000, 0};  // clear of the bench's walls and posts all round
  for (const Case c : {Case{31, false}, Case{32, true}, Case{33, true}, Case{20, false}}) {
    cr::Bench b(setup());
    const auto gap = tracing::offset_of(64 * c.steps);
    ASSERT_TRUE(gap) << c.steps;
    const std::size_t j = quiet(b, OPEN);
    b.put_corve({OPEN.x + (*gap)[0], 0, OPEN.z - (*gap)[1], 0});
    auto& sl = slot(b, j);
    sl.position = {OPEN.x, 0, OPEN.z};
    sl.rotation[1] = 0;
    sl.control_state = hk::TURN;
    sl.anim.status = 29;
    sl.anim.time = 140 << 12;
    fields_of(b, j).timer = 0;
    b.step();
    // It sees him, so he is its target; toward him a way about his own body
    // (the ray straight at him meets it), away the straight way from him.
    EXPECT_EQ(std::make_pair(fields(b, j).target_x, fields(b, j).target_z), std::make_pair(b.world().corve.x, b.world().corve.z));
    const std::int32_t from_him = steering::angle_apart(fields(b, j).goal, 2048);
    if (c.toward) {
      EXPECT_LT(from_him, 1024) << c.steps << " " << fields(b, j).goal;
    } else {
      EXPECT_GT(from_him, 1536) << c.steps << " " << fields(b, j).goal;
    }
  }
}

// Running at its target, it heads straight at it while the target is
// within 681 of its facing; farther round it searches a clear way, its
// reach drawn.
TEST(Run, HeadsStraightWithin681ElseSearchesAClearWay) {
  struct Case {
    std::int16_t off;
    bool searched;
  };
  std::optional<std::uint32_t> straight_draws;
  for (const Case c : {Case{0, false}, Case{680, false}, Case{681, false}, Case{682, true}, Case{-682, true},
                       Case{-681, false}}) {
    cr::Bench b(setup());
    const std::int32_t gap = tracing::offset_at(16384);  // past the near turn, short of the far search
    ASSERT_GE(gap, 0);
    const std::size_t j = running(b, gap);
    fields_of(b, j).flags &= ~hk::HEADED;
    fields_of(b, j).lost_time = 0;
    slot(b, j).rotation[1] = static_cast<std::int16_t>(2048 + c.off);
    b.step();
    ASSERT_TRUE(b.draws());
    if (!c.searched) {
      EXPECT_EQ(fields(b, j).goal, 2048) << c.off;
      if (!straight_draws) straight_draws = b.draws();
      EXPECT_EQ(b.draws(), straight_draws) << c.off;
    } else {
      ASSERT_TRUE(straight_draws);
      EXPECT_GT(*b.draws(), *straight_draws) << c.off;
    }
    EXPECT_EQ(slot(b, j).control_state, hk::RUN) << c.off;
  }
}

// Its breath is heard at (base + 0 … 15) / 2: the base 120 above health
// 921600, else 56 + health / 28800.
TEST(Sounds, TheBreathsLevelByHealth) {
  struct Case {
    std::int32_t health;
    std::uint32_t low;  // the draw's bits 17 … 20
    std::int32_t volume;
  };
  for (const Case c : {Case{921601, 0, 60}, Case{921600, 0, 44}, Case{921600, 1, 44}, Case{921599, 1, 44},
                       Case{28800, 1, 29}, Case{28799, 1, 28}, Case{28800, 0, 28}, Case{57600, 0, 29},
                       Case{57599, 0, 28}, Case{1, 15, 35}, Case{921601, 1, 60}}) {
    cr::Bench b(setup(0, tracing::full_falloff));
    const std::size_t j = quiet(b);
    auto& w = b.world();
    tracing::log_levels(w);
    b.put_corve({tracing::AWAY.x + 3000, 0, tracing::AWAY.z, 0});
    w.view.eye = {(tracing::AWAY.x + 3000) >> 4, 0, tracing::AWAY.z >> 4};  // the camera at the player
    auto& sl = slot(b, j);
    sl.control_state = 30;
    sl.health = c.health;
    sl.anim.status = 24;
    fields_of(b, j).breath_timer = 0;
    fields_of(b, j).cry_timer = 0;
    b.force_next(c.low << 17);
    b.step(0);  // only the pose and its sounds
    ASSERT_TRUE(heard(b, 1404)) << c.health;
    const auto at = slot(b, j).position;
    const std::int32_t level = tracing::logged_level(w, 1404);
    ASSERT_NE(tracing::level_at_volume(w, 1404, at, c.volume), tracing::level_at_volume(w, 1404, at, c.volume + 1));
    ASSERT_NE(tracing::level_at_volume(w, 1404, at, c.volume), tracing::level_at_volume(w, 1404, at, c.volume - 1));
    EXPECT_EQ(level, tracing::level_at_volume(w, 1404, at, c.volume)) << c.health << " " << c.low;
  }
}

TEST(Paused, AStepOfNoTimeStillSoundsButDoesNotMove) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b);
  fields_of(b, j).bite_cue = 1;
  const auto at = slot(b, j).position;
  b.step(0);
  EXPECT_TRUE(heard(b, 1402));
  EXPECT_EQ(slot(b, j).position, at);
  tracing::expect_paused_step_keeps_all(b, j);
}

TEST(Tables, WithoutItsKindTablesTheGameStops) {
  EXPECT_EQ(tracing::stop_without_kind_tables(::testing::roaming::add_hollek, "hollek", HOLLEK, 3),
            "the running map map0_s00 has no Hollek's tables");
}

// ---- traces against the golden file -------------------------------------------------------

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // It walks about its home, notices the player, runs at him and leaps;
    // shot down to its wounding line it crawls, and dies of the next hits.
    cr::Bench b(setup());
    b.world().save.enemy_states[0] = ~0u;
    const std::size_t j = b.spawn(HOLLEK, 3, {96000, 0, 140000, 2048});
    tracing::trace(out, "hunt", b, 200, [&](int i) {
      if (i == 120) b.hit(j, slot(b, j).health - hk::WOUNDED_AT, {0, 0, -2000}, 33);
      if (i == 150) b.hit(j, hk::WOUNDED_AT, {0, 0, -2000}, 33);
      return 2;
    });
  }
  game::testing::golden("hollek.jsonl", out);
}

}  // namespace
}  // namespace game::chars::hollek_test
