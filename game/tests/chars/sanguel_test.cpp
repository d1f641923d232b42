#include "game/src/chars/sanguel.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/world.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/chars/last_fight_fixture.hpp"

namespace game::chars::sanguel_test {
namespace {

namespace cr = ::testing::creatures;
namespace fx = game::testing::fight;
using cr::Place;
using Fields = extras::Sanguel;

constexpr std::int32_t SANGUEL = 21;
constexpr std::int32_t LINE = -576000;  // between the two thresholds
constexpr Place MEAL{LINE, 0, 100000, 0};

// The room; its "sanguel" table's row 15 (the scene's pose) stands still.
cr::Setup room(std::string map = "map3_s03") {
  cr::Setup s = fx::setup(std::move(map), 0, [](records::maps::Map& m) {
    std::vector<records::maps::CharacterAnim> rows = fx::rows(28);
    rows[15] = {1, 15, 15, false, 0, 0, 400};
    fx::table(m, "sanguel", rows);
  });
  s.corve = {LINE, 0, 110000, 2048};
  return s;
}

Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

// The task sounds requested in the last step.
std::size_t requested(cr::Bench& b, std::size_t from, std::uint16_t sound) {
  const auto& r = b.world().sound.requests.recorded;
  return static_cast<std::size_t>(std::count(r.begin() + static_cast<std::ptrdiff_t>(std::min(from, r.size())), r.end(), sound));
}

TEST(SanguelStart, ByStartStepMapAndFlag) {
  struct Case {
    std::string map;
    std::uint8_t start;
    bool fed;  // story flag 250
    std::uint8_t state, step, status;
  };
  const Case cases[] = {
      {"map3_s03", 18, false, sanguel::FEEDING, 0, 23}, {"map3_s03", 19, false, sanguel::FEEDING, 1, 25},
      {"map3_s03", 20, false, sanguel::FEEDING, 2, 27}, {"map3_s03", 18, true, sanguel::FEEDING, 0, 17},
      {"map3_s03", 19, true, sanguel::FEEDING, 1, 19},  {"map3_s03", 20, true, sanguel::FEEDING, 2, 21},
      {"map7_s02", 17, false, sanguel::POSED, 0, 15},   {"map7_s02", 18, false, sanguel::START, 18, 0},
      {"map3_s03", 21, false, sanguel::START, 21, 0},
  };
  for (const Case& c : cases) {
    cr::Bench b(room(c.map));
    ASSERT_EQ(b.failed(), "");
    if (c.fed) b.world().save.set_story_flag(sanguel::FED_FLAG);
    const std::size_t j = b.spawn(SANGUEL, c.start, MEAL);
    const std::int32_t health = slot(b, j).health;
    b.step();
    SCOPED_TRACE(::testing::Message() << c.map << " " << int{c.start} << " " << c.fed);
    EXPECT_EQ(slot(b, j).control_state, c.state);
    EXPECT_EQ(slot(b, j).state_step, c.step);
    if (c.state == sanguel::START) continue;
    EXPECT_EQ(slot(b, j).anim.status, c.status);
    EXPECT_EQ(slot(b, j).shape.kind, 4);
    EXPECT_EQ(slot(b, j).health, c.start == 18 ? 1 : health);
    if (c.state == sanguel::POSED) {
      EXPECT_EQ(slot(b, j).anim.time, 331776);  // the pose's time, the scene's offset 0
      EXPECT_EQ(slot(b, j).anim.keyframe, 81);
    } else {
      // Started at its row's first keyframe (20 · status) and played on.
      EXPECT_GE(slot(b, j).anim.time >> 12, 20 * c.status);
      EXPECT_LT(slot(b, j).anim.time >> 12, 20 * c.status + 16);
    }
  }
}

TEST(SanguelLine, AlertAndFeedingWithTheGapBetween) {
  cr::Bench b(room());
  auto& w = b.world();
  const std::size_t j = b.spawn(SANGUEL, 18, MEAL);
  b.step();
  struct Move {
    std::int32_t x;
    std::uint8_t state;
    std::int32_t hum_goal;
  };
  const Move moves[] = {
      {LINE, sanguel::FEEDING, 1228},       {-576512, sanguel::FEEDING, 1228}, {-576513, sanguel::ALERT, 1228},
      {LINE, sanguel::ALERT, 4096},         {-575488, sanguel::ALERT, 4096},   {-575487, sanguel::FEEDING, 4096},
      {LINE, sanguel::FEEDING, 1228},
  };
  for (const Move& m : moves) {
    b.put_corve({m.x, 0, 110000, 2048});
    b.step();
    SCOPED_TRACE(m.x);
    EXPECT_EQ(slot(b, j).control_state, m.state);
    EXPECT_EQ(fields(b, j).hum_goal, m.hum_goal);  // the goal of the state it was in
  }
  // Alert, a feeding loop (23) turns to 8 at once; 22 is left alone.
  slot(b, j).control_state = sanguel::ALERT;
  slot(b, j).anim.status = 23;
  b.put_corve({-577000, 0, 110000, 2048});
  b.step();
  EXPECT_EQ(slot(b, j).anim.status, 8);
  slot(b, j).anim.status = 22;
  b.step();
  EXPECT_EQ(slot(b, j).anim.status, 22);
  // Feeding again, 9 turns to 22.
  slot(b, j).control_state = sanguel::FEEDING;
  slot(b, j).anim.status = 9;
  b.put_corve({LINE, 0, 110000, 2048});
  b.step();
  EXPECT_EQ(slot(b, j).anim.status, 22);
  (void)w;
}

TEST(SanguelSounds, OnlyTheFirstHumsAndSlurpsAndAFirstPassStartsThemAfresh) {
  cr::Bench b(room());
  auto& w = b.world();
  w.save.set_story_flag(sanguel::FED_FLAG);  // feeding rows 17, 19, 21 from the start
  const std::size_t first = b.spawn(SANGUEL, 18, MEAL);
  const std::size_t second = b.spawn(SANGUEL, 19, {LINE + 8192, 0, 100000, 0});
  std::size_t from = w.sound.requests.recorded.size();
  b.step();
  EXPECT_EQ(requested(b, from, sanguel::HUM), 1u);
  EXPECT_EQ(requested(b, from, sanguel::SLURP), 1u);  // status 17 slurps at once
  EXPECT_EQ(fields(b, first).flags, sanguel::HUMMING | sanguel::SLURPING);
  EXPECT_EQ(fields(b, second).flags, 0);
  EXPECT_EQ(fields(b, first).hum, 136 >> 1);
  EXPECT_EQ(fields(b, first).slurp, 2 * 136);
  from = w.sound.requests.recorded.size();
  b.step();
  EXPECT_EQ(requested(b, from, sanguel::HUM), 0u);  // requested once
  // Out of the feeding rows the slurp fades; a first play pass then starts
  // both afresh: the hum at once, the slurp at its next feeding row, and
  // the fading one ends without a key-off.
  slot(b, first).anim.status = 2;
  slot(b, first).control_state = sanguel::DRAWN;
  b.step();
  EXPECT_EQ(fields(b, first).flags & sanguel::SLURPING, sanguel::SLURPING);
  EXPECT_EQ(fields(b, first).slurp, 2 * 2 * 136 - 2 * 136);
  w.frame_flags.set(flag_words::frame::FIRST_PLAY_PASS);
  from = w.sound.requests.recorded.size();
  b.step();
  EXPECT_EQ(requested(b, from, sanguel::HUM), 1u);
  EXPECT_EQ(fields(b, first).flags, sanguel::HUMMING);
  w.frame_flags.clear(flag_words::frame::FIRST_PLAY_PASS);
  slot(b, first).anim.status = 16;
  from = w.sound.requests.recorded.size();
  b.step();
  EXPECT_EQ(requested(b, from, sanguel::SLURP), 1u);
}

// Out of its feeding rows the slurp fades by 2 x dt a step and ends only once
// below 0: a slurp that reaches 0 exactly is still on.
TEST(SanguelSounds, TheSlurpEndsOnlyBelowZero) {
  for (const std::int32_t left : {2 * 136, 2 * 136 - 1}) {
    cr::Bench b(room());
    b.world().save.set_story_flag(sanguel::FED_FLAG);
    const std::size_t j = b.spawn(SANGUEL, 18, MEAL);
    b.step();
    ASSERT_EQ(fields(b, j).flags & sanguel::SLURPING, sanguel::SLURPING);
    slot(b, j).control_state = sanguel::DRAWN;
    slot(b, j).anim.status = 2;
    fields(b, j).slurp = left;
    b.step();
    SCOPED_TRACE(left);
    EXPECT_EQ(fields(b, j).slurp, 0);
    EXPECT_EQ(fields(b, j).flags & sanguel::SLURPING, left == 2 * 136 ? sanguel::SLURPING : 0);
  }
}

// The first Sanguel over its meal, stepped once, its model grown to the
// fifteen bones of its mouth (the bench's figure has six).
std::pair<std::size_t, models::KindModel*> with_mouth(cr::Bench& b) {
  const std::size_t j = b.spawn(SANGUEL, 18, MEAL);
  b.step();
  auto* model = models::model_of(b.world().chars.models, SANGUEL);
  if (model) model->bones.grow(15);
  return {j, model};
}

TEST(SanguelBite, ArmedInOddStatusesAndNothingWhilePaused) {
  cr::Bench b(room());
  auto& w = b.world();
  const auto [j, model] = with_mouth(b);
  ASSERT_NE(model, nullptr);
  slot(b, j).anim.status = 22;  // even: disarmed
  b.step();
  EXPECT_EQ(slot(b, j).attack.kind, 69);
  EXPECT_EQ(slot(b, j).attack.phase, 0);
  EXPECT_EQ(slot(b, j).shape.values[4], 204);
  slot(b, j).anim.status = 23;  // odd: armed
  b.step();
  EXPECT_NE(slot(b, j).attack.phase, 0);
  // Paused: the mark is set and no attack is tested (the routine alone:
  // the character list ends an attack no routine tested).
  slot(b, j).anim.status = 22;
  slot(b, j).attack.kind = 0;
  b.step(0);
  sanguel::update(w, b.io(), j);
  EXPECT_EQ(slot(b, j).attack.phase, 1);
  EXPECT_EQ(slot(b, j).attack.kind, 0);
}

// The bite starts at the point (0, -22, 0) of the mouth bone's frame: the
// bone's second matrix column times -22, plus its place, in world units; the
// shape stands on the bone's own place.
TEST(SanguelBite, TheMouthPointLiesAlongTheBonesSecondColumn) {
  cr::Bench b(room());
  const auto [j, model] = with_mouth(b);
  ASSERT_NE(model, nullptr);
  auto& mouth = model->bones.list[14];
  // A quarter turn about x, each column told apart: x (4096, 0, 0), y (0, 0, 4096), z (0, -4096, 0).
  mouth.parent.reset();
  mouth.rotation = {{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}};
  mouth.translation = {100, -200, 300};
  mouth.fresh = 0;
  slot(b, j).anim.status = 23;  // odd: the bite is tested
  b.step();
  const auto& s = slot(b, j);
  EXPECT_EQ(s.attack.kind, 69);
  EXPECT_EQ(s.attack.origin, (std::array<std::int32_t, 3>{100 * 16, -200 * 16, (300 - 22) * 16}));
  const auto& v = s.shape.values;
  EXPECT_EQ(v[0], -200 * 16 - 204);
  EXPECT_EQ(v[1], -200 * 16 + 204);
  EXPECT_EQ(v[2], -200 * 16 + 204);
  EXPECT_EQ(v[3], -200 * 16);
  EXPECT_EQ(v[4], 204);
  EXPECT_EQ(v[5], 204);
  // Both horizontal offsets: the mouth's place from the slot's.
  EXPECT_EQ(v[6], static_cast<std::int16_t>(100 * 16 - s.position[0]));
  EXPECT_EQ(v[8], static_cast<std::int16_t>(100 * 16 - s.position[0]));
  EXPECT_EQ(v[7], static_cast<std::int16_t>(300 * 16 - s.position[2]));
  EXPECT_EQ(v[9], static_cast<std::int16_t>(300 * 16 - s.position[2]));
  // The bite's aim: heading and pitch 1024.
  EXPECT_EQ(s.attack.yaw, 1024);
  EXPECT_EQ(s.attack.from_vertical, 1024);
}

// Drawn to the blood, the hum aims at 0.75 in even statuses and 0.3 in odd
// ones, after the status is brought into its pairs.
TEST(SanguelSounds, DrawnToTheBloodTheHumGoalFollowsTheStatusHalf) {
  struct Case {
    std::uint8_t start;  // 18 + its number s
    std::uint8_t status, after;
    std::int32_t goal;
  };
  for (const Case c : {Case{18, 2, 2, 3072}, Case{18, 3, 3, 1228}, Case{18, 16, 16, 3072}, Case{18, 17, 17, 1228},
                       Case{18, 9, 2, 3072}, Case{18, 23, 2, 3072}, Case{19, 4, 4, 3072}, Case{19, 5, 5, 1228},
                       Case{19, 19, 19, 1228}, Case{19, 3, 4, 3072}, Case{20, 21, 21, 1228}, Case{20, 20, 20, 3072}}) {
    cr::Bench b(room());
    const std::size_t j = b.spawn(SANGUEL, c.start, MEAL);
    b.step();
    slot(b, j).control_state = sanguel::DRAWN;
    slot(b, j).anim.status = c.status;
    b.step(0);  // no time: the status stays as the decision leaves it
    SCOPED_TRACE(::testing::Message() << int{c.start} << " " << int{c.status});
    EXPECT_EQ(slot(b, j).anim.status, c.after);
    EXPECT_EQ(fields(b, j).hum_goal, c.goal);
  }
}

TEST(SanguelTable, AMapWithoutOneStopsTheGame) {
  cr::Bench b(fx::setup("map3_s03", 0, [](records::maps::Map& m) {
    const auto at = std::find(m.anim_characters.begin(), m.anim_characters.end(), "sanguel");
    m.anim_tables.erase(m.anim_tables.begin() + (at - m.anim_characters.begin()));
    m.anim_characters.erase(at);
  }));
  auto& w = b.world();
  b.put_corve({LINE, 0, 110000, 2048});
  b.spawn(SANGUEL, 18, MEAL);
  b.step();
  ASSERT_TRUE(w.stopped.has_value());
  EXPECT_EQ(*w.stopped, "the running place map3_s03 has no Sanguel table");
}

// Status 0 is a row of its table like any other: posed, the game goes on.
TEST(SanguelTable, StatusZeroIsARowOfItsTable) {
  for (const std::uint8_t status : {std::uint8_t{0}, std::uint8_t{1}}) {
    cr::Bench b(room());
    const auto [j, model] = with_mouth(b);
    ASSERT_NE(model, nullptr);
    slot(b, j).anim.status = status;
    b.step();
    EXPECT_FALSE(b.world().stopped.has_value()) << int(status) << " " << b.world().stopped.value_or("");
  }
}

TEST(SanguelTrace, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // Three over their meal as the player walks across the line and back;
    // their table's even rows blend into the odd ones after them.
    cr::Setup s = room();
    s.data = [data = s.data](data::GameData& d) {
      data(d);
      fx::table(d.maps.maps[0], "sanguel", fx::chained(28));
    };
    cr::Bench b(s);
    b.spawn(SANGUEL, 18, MEAL);
    b.spawn(SANGUEL, 19, {LINE - 8192, 0, 100000, 1024});
    b.spawn(SANGUEL, 20, {LINE + 8192, 0, 100000, 3072});
    std::vector<Place> path;
    for (int i = 0; i < 120; ++i) path.push_back({-570000 - 200 * (i < 60 ? i : 120 - i), 0, 110000, 1024});
    b.walk(path);
    fx::trace(out, "across_the_line", b, 120, [](int) { return 2; });
  }
  game::testing::golden("sanguel.jsonl", out);
}

}  // namespace
}  // namespace game::chars::sanguel_test
