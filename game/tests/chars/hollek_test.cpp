#include "game/src/chars/hollek.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/queries.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/roaming_tables.hpp"

namespace game::chars {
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
}  // namespace game::chars
