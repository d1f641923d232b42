#include "game/src/chars/broodel.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/anim/playback.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/last_fight_fixture.hpp"

namespace game::chars::broodel_test {
namespace {

namespace cr = ::testing::creatures;
namespace fx = game::testing::fight;
using cr::Place;
using Fields = extras::Broodel;
using records::maps::CharacterAnim;

constexpr std::int32_t BROODEL = 36, BLOODY = 37;
constexpr Place HOME{96000, 0, 40000, 0};  // the player at (96000, 120000) lies ahead

Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

// A fighting Broodel waiting for its cast (control state 2).
std::size_t fighting(cr::Bench& b) {
  b.world().last_fight = 1;
  const std::size_t j = b.spawn(BROODEL, broodel::TURNING, HOME);
  b.step();
  return j;
}

TEST(BroodelSetUp, HealthLightningAndState) {
  struct Case {
    std::int32_t difficulty;
    std::uint8_t start;
    std::int32_t health, fight_timer;
    std::uint8_t state;
  };
  const Case cases[] = {
      {-1, 0, 73710000, 122880, broodel::WAITING},
      {0, 2, 122880000, 122880, broodel::TURNING},
      {1, 3, 122880000, 1228800, broodel::CASTING},
  };
  for (const Case& c : cases) {
    cr::Bench b(fx::setup("map7_s03", c.difficulty));
    ASSERT_EQ(b.failed(), "");
    b.world().last_fight = 1;
    const std::size_t j = b.spawn(BROODEL, c.start, HOME);
    b.step();
    SCOPED_TRACE(c.start);
    EXPECT_EQ(slot(b, j).health, c.health);
    EXPECT_EQ(slot(b, j).control_state, c.state);
    EXPECT_EQ(b.world().effects.bolts.owner, 1);
    EXPECT_EQ(b.world().effects.bolts.owner_kind, 36u);
    EXPECT_EQ(b.world().effects.bolts.list.size(), effects::bolts::BOLT_COUNT);
    EXPECT_EQ(fields(b, j).fight_timer,
              c.state == broodel::WAITING ? c.fight_timer : c.fight_timer - b.world().clock.delta_time);
  }
}

// Set up, it stands in status 4 at keyframe 115 until its state starts.
TEST(BroodelSetUp, Status4AtKeyframe115) {
  cr::Bench b(fx::setup("map7_s03"));
  b.world().last_fight = 1;
  const std::size_t j = b.spawn(BROODEL, 0, HOME);
  ASSERT_EQ(slot(b, j).control_state, 0);
  broodel::update(b.world(), b.io(), j);
  ASSERT_EQ(slot(b, j).control_state, broodel::WAITING);
  EXPECT_EQ(slot(b, j).anim.status, 4);
  EXPECT_EQ(slot(b, j).anim.keyframe, 115);
  EXPECT_EQ(slot(b, j).anim.time, 115 << 12);
}

// Turning toward the player it keeps a leeway of 113.
TEST(BroodelTurn, ItTurnsOnlyWhenOffByMoreThan113) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  auto& w = b.world();
  auto& c = slot(b, j);
  const std::int32_t to = maths::atan2(w.corve.x - c.position[0], w.corve.z - c.position[2]);
  for (const std::int32_t off : {113, 114, -113, -114}) {
    c.rotation[1] = static_cast<std::int16_t>(to - off);
    broodel::fight::turn_to_corve(w, c, 40);
    EXPECT_EQ(c.rotation[1], to - off + (std::abs(off) > 113 ? (off > 0 ? 40 : -40) : 0)) << off;
  }
}

TEST(BroodelDamage, BeatenAtZeroSetsItsFlag) {
  struct Case {
    std::int32_t blow;
    bool dead;
    bool beaten;
    std::int32_t health;
  };
  const std::int32_t H = 50 * 4096;
  const Case cases[] = {{H - 1, false, false, 1}, {H, false, true, -1}, {H + 9, false, true, -1}, {H, true, false, 0}};
  for (const Case& c : cases) {
    cr::Bench b(fx::setup("map7_s03"));
    const std::size_t j = fighting(b);
    slot(b, j).health = H;
    fields(b, j).timer = 100000;
    b.world().corve.dead = c.dead ? 1 : 0;
    b.hit(j, c.blow);
    b.step();
    SCOPED_TRACE(c.blow);
    EXPECT_EQ(slot(b, j).health, c.health);
    EXPECT_EQ(slot(b, j).control_state, c.beaten ? broodel::BEATEN : broodel::TURNING);
    EXPECT_EQ(b.world().save.story_flag(broodel::BEATEN_FLAG), c.beaten);
    EXPECT_EQ((slot(b, j).flags & broodel::DOWN) != 0, c.beaten);
    EXPECT_EQ(b.world().corve.no_damage, c.beaten ? 1 : 0);  // the boss-down flag follows bit 1
  }
}

TEST(BroodelDamage, TenTimesWhileCasting) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  fields(b, j).timer = 0;
  b.step();
  b.step();
  ASSERT_EQ(slot(b, j).control_state, broodel::CASTING);
  const std::int32_t before = slot(b, j).health;
  b.hit(j, 4096);
  b.step();
  EXPECT_EQ(slot(b, j).health, before - 40960);
}

TEST(BroodelCast, StepsWithForcedDraws) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  auto& w = b.world();
  auto& c = slot(b, j);
  const auto bolts = [&] {
    return std::count_if(w.effects.bolts.list.begin(), w.effects.bolts.list.end(),
                         [](const effects::bolts::Bolt& bolt) { return bolt.active != 0; });
  };
  c.control_state = broodel::CASTING;
  c.state_step = 0;
  broodel::cast(w, j, false);  // the cast's start
  EXPECT_EQ(c.state_step, 1);
  EXPECT_EQ(fields(b, j).timer, 6144);
  EXPECT_EQ(c.flags & broodel::NORMAL_DAMAGE, 0);
  // Step 1: one bolt from each hand, 1 in 16 each.
  b.force({[](std::uint32_t r) { return (r & 0x1E00000) == 0; }, [](std::uint32_t r) { return (r & 0x1E00000) != 0; }});
  fields(b, j).timer = -1;
  broodel::cast(w, j, true);
  EXPECT_GE(bolts(), 1);  // the second hand's chance comes after the first bolt's own draws
  EXPECT_EQ(c.state_step, 2);
  EXPECT_EQ(fields(b, j).timer, 10240 - w.clock.delta_time);
  // Step 2 waits for the player within 135 of its facing.
  c.rotation[1] = 2048;
  const std::uint32_t from = w.random.state;
  fields(b, j).timer = -1;
  broodel::cast(w, j, true);
  EXPECT_EQ(c.state_step, 2);
  EXPECT_GE(cr::Bench::draws_between(from, w.random.state).value_or(0), 5u);  // five chances, at least
  c.rotation[1] = static_cast<std::int16_t>(maths::atan2(w.corve.x - c.position[0], w.corve.z - c.position[2]));
  fields(b, j).timer = -1;
  broodel::cast(w, j, true);
  EXPECT_EQ(c.state_step, 3);
  fields(b, j).timer = -1;
  broodel::cast(w, j, true);
  EXPECT_EQ(c.state_step, 4);
  EXPECT_EQ(fields(b, j).timer, 6144 - w.clock.delta_time);
  fields(b, j).timer = -1;
  broodel::cast(w, j, true);
  EXPECT_EQ(c.state_step, 5);
  broodel::cast(w, j, true);
  EXPECT_EQ(c.control_state, broodel::TURNING);
  EXPECT_EQ(c.flags & broodel::NORMAL_DAMAGE, broodel::NORMAL_DAMAGE);
}

// The cast's first step waits 8192 on hard, else 10240; its third 10240 on
// hard, else 6144, before the last.
TEST(BroodelCast, TheStepsWaitByDifficulty) {
  struct Case {
    std::int32_t difficulty;
    std::uint8_t step;
    std::int32_t timer;
  };
  for (const Case c : {Case{1, 1, 8192}, Case{0, 1, 10240}, Case{-1, 1, 10240}, Case{1, 3, 10240}, Case{0, 3, 6144},
                       Case{-1, 3, 6144}}) {
    cr::Bench b(fx::setup("map7_s03", c.difficulty));
    const std::size_t j = fighting(b);
    auto& w = b.world();
    auto& s = slot(b, j);
    s.control_state = broodel::CASTING;
    s.state_step = c.step;
    fields(b, j).timer = -1;
    broodel::cast(w, j, true);
    EXPECT_EQ(s.state_step, c.step + 1) << c.difficulty << " " << int{c.step};
    EXPECT_EQ(fields(b, j).timer, c.timer - w.clock.delta_time) << c.difficulty << " " << int{c.step};
  }
}

TEST(BroodelZap, TouchesAPlayerWithinReach) {
  for (const std::int32_t gap : {10239 - 64, 10240 + 64}) {
    cr::Bench b(fx::setup("map7_s03", 0));
    fighting(b);
    auto& w = b.world();
    b.put_corve({HOME.x + gap, 0, HOME.z, 0});
    w.corve.attack_received = -1;
    b.step();
    const bool near = gap < 10240;
    SCOPED_TRACE(gap);
    EXPECT_EQ(w.corve.attack_received, near ? 68 : -1);
    if (!near) continue;
    EXPECT_EQ(w.corve.hit_vector[1], 1024);  // toward +x
    EXPECT_EQ(w.corve.hit_vector[0], 1);
    EXPECT_GT(w.effects.bolts.burst_time, 0);
    EXPECT_EQ(w.effects.bolts.burst_origin[0], w.corve.x >> 4);
    EXPECT_EQ(w.effects.bolts.burst_origin[1], (w.corve.y >> 4) - 332);
    EXPECT_NE(std::find(b.sounds().begin(), b.sounds().end(), 1673), b.sounds().end());
  }
}

TEST(BroodelShape, TheCentreFollowsBoneTwoAtMost128AStep) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  auto& w = b.world();
  auto& c = slot(b, j);
  c.anim.visible = 1;
  const broodel::Point bone = broodel::bone_place(w, j, 2);
  const std::int32_t nx = bone[0] - c.position[0], nz = bone[2] - c.position[2];
  c.shape.values[8] = static_cast<std::int16_t>(nx + 3);
  c.shape.values[9] = static_cast<std::int16_t>(nz);
  broodel::update_shape(w, j);
  EXPECT_EQ(c.shape.values[8], nx);  // a gap too small to count: taken at once
  c.shape.values[8] = static_cast<std::int16_t>(nx + 4096);
  broodel::update_shape(w, j);
  EXPECT_EQ(c.shape.values[8], nx + 4096 - 128);  // 128 units nearer
  EXPECT_EQ(c.shape.values[6], c.shape.values[8]);
  EXPECT_EQ(c.shape.values[4], 2048);
  EXPECT_EQ(c.shape.values[5], 2048);
  const std::int32_t e = bone[1] - c.position[1];
  EXPECT_EQ(c.shape.values[0], e - 1024);
  EXPECT_EQ(c.shape.values[1], e);
  EXPECT_EQ(c.shape.values[2], e + 1024);
  EXPECT_EQ(c.shape.values[3], e);
  c.shape.values[8] = static_cast<std::int16_t>(nx);
  broodel::update_shape(w, j);
  c.shape.values[9] = static_cast<std::int16_t>(nz - 4096);  // and across: 128 nearer too
  broodel::update_shape(w, j);
  EXPECT_EQ(c.shape.values[9], nz - 4096 + 128);
  EXPECT_EQ(c.shape.values[7], c.shape.values[9]);
  c.anim.visible = 0;
  c.position[1] = 70000;
  c.shape.values[1] = c.shape.values[2] = 0;
  broodel::update_shape(w, j);
  const auto y16 = static_cast<std::int16_t>(70000);
  EXPECT_EQ(c.shape.values[0], static_cast<std::int16_t>(y16 - 4096));
  EXPECT_EQ(c.shape.values[1], y16);
  EXPECT_EQ(c.shape.values[2], y16);
  EXPECT_EQ(c.shape.values[3], static_cast<std::int16_t>(y16 - 2048));
}

TEST(BroodelAnimate, ModesOfTheNamedTable) {
  // Rows: 1 loop 10..13, 2 blend from the keyframe held into 40 then 3, 3
  // once 20..30 then 4, 4 once backward 20..30 then 1.
  const std::vector<CharacterAnim> rows = {{1, 0, 0, false, 0, 0, 0},
                                           {1, 1, 1, false, 0x2000, 10, 13},
                                           {2, 2, 3, false, 0x800, -1, 40},
                                           {0, 3, 4, false, 0x4000, 20, 30},
                                           {0, 4, 1, false, -0x4000, 20, 30},
                                           {0, 5, 1, false, 0, 20, 30},
                                           {1, 6, 6, true, 0x2000, 10, 13}};  // 6: variable, stands
  cr::Bench b(fx::setup("map7_s03", 0, [&](records::maps::Map& m) { fx::table(m, "broodel", rows); }));
  const std::size_t j = fighting(b);
  auto& w = b.world();
  auto& a = slot(b, j).anim;
  const std::int32_t dt = w.clock.delta_time;  // 136: the bench's two frames
  struct Case {
    std::uint8_t status, unlocked;
    std::int32_t time;
    std::int16_t alpha;
    std::int32_t want_time;
    std::int16_t want_alpha;
    std::uint8_t want_status;
  };
  const std::int32_t loop = (13 << 12) + ((dt * 0x2000) >> 12);  // 13.x + s, wrapped into 10 … 13
  const Case cases[] = {
      {1, 1, (13 << 12) + 4000, 0, loop + 4000 - (4 << 12), 0, 1},
      {1, 0, 13 << 12, 0, 13 << 12, 0, 1},  // locked: the time stands
      {1, 1, 2 << 12, 0, (2 << 12) + ((dt * 0x2000) >> 12) + (8 << 12), 0, 1},  // below: brought up
      {2, 1, 5 << 12, 100, 5 << 12, static_cast<std::int16_t>(100 + ((dt * 0x800) >> 12)), 2},
      {2, 1, 5 << 12, 4050, 40 << 12, 0, 3},  // the blend ends: the next status
      {3, 1, 21 << 12, 0, (21 << 12) + ((dt * 0x4000) >> 12), 0, 3},
      {3, 1, (30 << 12) - 1, 0, 30 << 12, 0, 4},  // the end: the next status
      {3, 1, 5 << 12, 0, 20 << 12, 0, 4},  // below the first keyframe: raised to it, and ended
      {4, 1, (20 << 12) + 100, 0, 20 << 12, 0, 1},  // played backward past its start: the next status
      {3, 0, 25 << 12, 0, 25 << 12, 0, 3},  // locked: nothing moves
      {5, 1, 5 << 12, 0, 5 << 12, 0, 5},    // no speed: posed where it is, below its start or not
      {5, 1, 31 << 12, 0, 31 << 12, 0, 5},  // nor past its end
      // One short of a span below the loop: wrapped up to its last keyframe;
      // a whole span below: to its first.
      {1, 1, (10 << 12) - 1 - ((dt * 0x2000) >> 12), 0, (14 << 12) - 1, 0, 1},
      {1, 1, (6 << 12) - ((dt * 0x2000) >> 12), 0, 10 << 12, 0, 1},
      {6, 1, 11 << 12, 0, 11 << 12, 0, 6},  // a variable row stands
      {3, 0, (25 << 12) + 4095, 0, (25 << 12) + 4095, 0, 3},  // locked, late in its keyframe
  };
  for (const Case& c : cases) {
    a.status = c.status;
    a.unlocked = c.unlocked;
    a.visible = 1;
    a.time = c.time;
    a.keyframe = static_cast<std::int16_t>(c.time >> 12);
    a.alpha = c.alpha;
    broodel::animate_from(w, j, "broodel");
    SCOPED_TRACE(::testing::Message() << int{c.status} << " " << c.time << " " << c.alpha);
    EXPECT_EQ(a.time, c.want_time);
    EXPECT_EQ(a.alpha, c.want_alpha);
    EXPECT_EQ(a.status, c.want_status);
    if (c.status != 2) {
      EXPECT_EQ(a.keyframe, a.time >> 12);  // the keyframe follows the time
    }
  }
  // A missing table poses nothing and moves nothing.
  a.status = 1;
  a.time = 11 << 12;
  broodel::animate_from(w, j, "no_such_table");
  EXPECT_EQ(a.time, 11 << 12);
}

// Posed where it stands, a row poses its keyframe toward the next at the
// time's fraction: a loop's last keyframe toward its first, a row played
// once toward the keyframe after, locked or not.
TEST(BroodelAnimate, PosesTheKeyframeTowardTheNext) {
  const std::vector<CharacterAnim> rows = {{1, 0, 0, false, 0, 0, 0},
                                           {1, 1, 1, false, 0x2000, 10, 13},
                                           {0, 2, 2, false, 0x4000, 20, 30}};
  cr::Bench b(fx::setup("map7_s03", 0, [&](records::maps::Map& m) { fx::table(m, "broodel", rows); }));
  const std::size_t j = fighting(b);
  auto& w = b.world();
  auto& a = slot(b, j).anim;
  models::KindModel* model = models::model_of(w.chars.models, slot(b, j).kind);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->anim);
  struct Case {
    std::uint8_t status, unlocked;
    std::int32_t time;
    std::int32_t from, to, fraction;  // the pose
  };
  const Case cases[] = {
      {1, 0, (11 << 12) + 2048, 11, 12, 2048},
      {1, 0, (12 << 12) + 100, 12, 13, 100},   // the keyframe before the last
      {1, 0, (13 << 12) + 2048, 13, 10, 2048},  // the last: toward the first
      {2, 0, (25 << 12) + 2048, 25, 26, 2048},  // once, locked
      {2, 0, (29 << 12) + 4000, 29, 30, 4000},
      {2, 0, (30 << 12) + 1000, 30, 31, 1000},  // locked past its last keyframe
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.status} << " " << c.time);
    a.status = c.status;
    a.unlocked = c.unlocked;
    a.visible = 1;
    a.time = c.time;
    a.alpha = 0;
    broodel::animate_from(w, j, "broodel");
    ASSERT_EQ(a.time, c.time);
    const std::vector<anim::bones::Bone> got = model->bones.list;
    anim::playback::PoseSource source;
    source.anim = model->anim;
    anim::playback::set_pose(source, model->bones, c.from, c.to, c.fraction);
    EXPECT_EQ(model->bones.list, got);
    // Another next keyframe would have posed it otherwise.
    anim::playback::set_pose(source, model->bones, c.from, c.to + 1, c.fraction);
    EXPECT_NE(model->bones.list, got);
  }
}

TEST(BroodelScene, PhasesPoseTheFigureUntilDone) {
  cr::Bench b(fx::setup("map7_s03", 0, [](records::maps::Map& m) {
    std::vector<CharacterAnim> rows = fx::rows(10);
    rows[7].start_keyframe = 77;
    fx::table(m, "broodel_cutscene", rows);
  }));
  auto& w = b.world();
  const std::size_t j = b.spawn(BROODEL, 0, HOME);
  struct Case {
    std::int32_t phase;
    std::uint8_t status;
    std::int16_t keyframe;  // -1: the time kept
  };
  const Case cases[] = {{3, 2, -1}, {2, 7, 77}, {1, 4, -1}};
  for (const Case& c : cases) {
    auto& s = slot(b, j);
    s.anim.status = 0;
    s.anim.time = 5 << 12;
    s.anim.keyframe = 5;
    s.state_step = 0;
    s.npc.words[cast::COMMAND] = c.phase;
    b.step();
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(slot(b, j).anim.status, c.status);
    EXPECT_EQ(slot(b, j).state_step, 1);
    EXPECT_EQ(slot(b, j).control_state, 0);  // no boss set-up while the fight is off
    if (c.keyframe >= 0) {
      EXPECT_EQ(slot(b, j).anim.time >> 12, c.keyframe);
    }
  }
  // The done mark ends the phase.
  slot(b, j).npc.words[cast::DONE] = 1;
  b.step();
  EXPECT_EQ(slot(b, j).npc.words[cast::COMMAND], 0);
  EXPECT_EQ(slot(b, j).state_step, 0);
  EXPECT_EQ(slot(b, j).npc.words[cast::DONE], 0);
  // It walks at the cast's speed.
  cast::walk_speed(slot(b, j)) = 4096;
  const std::int32_t z = slot(b, j).position[2];
  b.step();
  EXPECT_GT(slot(b, j).position[2], z);
  EXPECT_EQ(w.effects.bolts.list.size(), 0u);
}

// Between its phases the scene figure plays its row at the row's speed: a
// loop wraps a time below its first keyframe up by whole spans (one short of
// a span: to the last keyframe), a variable row stands, a row played once
// moves on; the keyframe follows the time.
TEST(BroodelScene, TheFigurePlaysItsRowBetweenPhases) {
  // Rows: 2 loops 40..55, 3 is variable (loops 60..75), 5 plays once (100..115).
  cr::Bench b(fx::setup("map7_s03", 0, [](records::maps::Map& m) {
    std::vector<CharacterAnim> rows = fx::rows(10);
    rows[3].variable = true;
    rows[5].playback = 0;
    fx::table(m, "broodel_cutscene", rows);
  }));
  const std::size_t j = b.spawn(BROODEL, 0, HOME);
  b.step();
  const std::int32_t dt = b.world().clock.delta_time;
  const std::int32_t s = static_cast<std::int32_t>((std::int64_t{dt} * fx::ROW_SPEED) >> 12);
  ASSERT_GT(s, 0);
  struct Case {
    std::uint8_t status;
    std::int32_t time, want_time;
  };
  const Case cases[] = {
      {2, (40 << 12) - 1 - s, (56 << 12) - 1},          // one short of a span below: up to the last keyframe
      {2, (24 << 12) - s, 40 << 12},                    // a whole span below: up to the first
      {2, (40 << 12) - s, 40 << 12},                    // at the first: kept
      {2, (45 << 12) + 100, (45 << 12) + 100 + s},      // within: moves on
      {3, 65 << 12, 65 << 12},                          // variable: stands
      {5, (105 << 12) + 7, (105 << 12) + 7 + s},        // once: moves on
  };
  for (const Case& c : cases) {
    auto& a = slot(b, j).anim;
    a.status = c.status;
    a.time = c.time;
    a.keyframe = 0;
    slot(b, j).npc.words[cast::COMMAND] = 0;
    slot(b, j).state_step = 0;
    b.step();
    SCOPED_TRACE(::testing::Message() << int{c.status} << " " << c.time);
    EXPECT_EQ(slot(b, j).anim.status, c.status);
    EXPECT_EQ(slot(b, j).anim.time, c.want_time);
    EXPECT_EQ(slot(b, j).anim.keyframe, c.want_time >> 12);
  }
}

TEST(BloodyBroodel, CommandsSetTheirStatusAndSomeKeepTheTime) {
  cr::Bench b(fx::setup("map7_s03"));
  auto& w = b.world();
  const std::size_t j = b.spawn(BLOODY, 0, HOME);
  b.step();
  struct Case {
    std::int32_t command;
    std::uint8_t status;
    bool jump;
  };
  const Case cases[] = {{1, 19, true}, {2, 3, true},   {3, 5, true},   {4, 7, true},   {8, 13, true},  {11, 23, true},
                        {5, 20, false}, {6, 8, false}, {7, 10, false}, {9, 14, false}, {10, 16, false}};
  for (const Case& c : cases) {
    auto& s = slot(b, j);
    s.npc.words[cast::COMMAND] = c.command;
    s.state_step = 0;
    s.anim.time = 3 << 12;
    s.anim.keyframe = 3;
    s.npc.words[cast::HELD] = 1;  // held: the playing leaves the time as the command set it
    broodel::update_bloody(w, b.io(), j);
    SCOPED_TRACE(c.command);
    EXPECT_EQ(s.anim.status, c.status);
    EXPECT_EQ(s.state_step, 1);
    // A jump starts at the row's first keyframe (20·status), else the time stays.
    EXPECT_EQ(s.anim.time >> 12, c.jump ? 20 * c.status : 3);
  }
  slot(b, j).npc.words[cast::DONE] = 1;
  broodel::update_bloody(w, b.io(), j);
  EXPECT_EQ(slot(b, j).npc.words[cast::COMMAND], 0);
  EXPECT_EQ(slot(b, j).control_state, 0);  // no set-up of its own
}

}  // namespace
}  // namespace game::chars::broodel_test
