/*
 * Checks the Skrell's keyframe playback, its animation speeds and its collision shape on a bench
 * world whose map data can be rewritten. The playback tests put one row at a spare status, step
 * the bench, then overwrite the creature's animation and call the routine directly. Times and
 * speeds are fixed point, with 4096 for 1.0.
 */
#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::body_test {
namespace {

using namespace testing;

constexpr std::uint8_t ROW = 52;  // the status the playback cases rewrite

// The lambda takes the row and the count by value because it is stored in the setup and outlives
// this call.
cr::Setup with_row(records::maps::CharacterAnim row, std::size_t bone_sets = 5) {
  cr::Setup s = setup();
  s.data = [row, bone_sets](data::GameData& d) {
    skrell_data(d);
    auto& m = d.maps.maps[0];
    const auto at = std::find(m.anim_characters.begin(), m.anim_characters.end(), "air_skrell");
    // The name's place in anim_characters is also its index in anim_tables. The name must be
    // listed, since a failed find would index past the end.
    m.anim_tables[static_cast<std::size_t>(at - m.anim_characters.begin())][ROW] = row;
    m.air_skrell->bone_points.resize(bone_sets);
    // The last value chooses the source: with 1, status 30 runs at 30.0 in state 1 and 72.0 in
    // state 3; with 0, status 31 runs at 10.0.
    m.anim_speeds.push_back({"air_skrell", 30, 1});
    m.anim_speeds.push_back({"air_skrell", 31, 0});
  };
  return s;
}

struct Played {
  std::uint8_t status;
  std::int32_t time;
  std::int16_t keyframe, alpha;
};

Played play(records::maps::CharacterAnim row, std::int32_t time, std::int16_t keyframe, std::int32_t dt) {
  cr::Bench b(with_row(row));
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  b.step(2);
  Character& c = slot(b, j);
  c.anim = {};
  c.anim.status = ROW;
  c.anim.unlocked = 1;
  c.anim.time = time;
  c.anim.keyframe = keyframe;
  body::play(b.world(), j, dt);
  return {c.anim.status, c.anim.time, c.anim.keyframe, c.anim.alpha};
}

TEST(Play, ALoopWrapsByWholeSpans) {
  // First 10, last 19: 19.9 and 0.3 more is 10.2.
  const Played p = play({1, ROW, ROW, false, 1229, 10, 19}, 19 * 4096 + 3686, 19, 4096);
  // 3686 + 1229 is 4915, one keyframe and 819 over, so the time reaches 20.2. The span counts both
  // ends, 19 - 10 + 1 = 10, and taking it off leaves 10.2.
  EXPECT_EQ(p.time, 10 * 4096 + 819);
  EXPECT_EQ(p.keyframe, 10);
  EXPECT_EQ(p.status, ROW);
}

TEST(Play, OncePlayedBackwardEndsAtTheFirstKeyframe) {
  // 11.0 less 2.0 would be 9.0, so the time is held at keyframe 10 and the row's next status, 53,
  // takes over. Forward, 18.0 plus 2.0 is held at 19.
  const Played p = play({0, ROW, 53, false, -8192, 10, 19}, 11 * 4096, 11, 4096);
  EXPECT_EQ(p.time, 10 * 4096);
  EXPECT_EQ(p.status, 53);
  const Played forward = play({0, ROW, 53, false, 8192, 10, 19}, 18 * 4096, 18, 4096);
  EXPECT_EQ(forward.time, 19 * 4096);
  EXPECT_EQ(forward.status, 53);
}

TEST(Play, ABlendFromMinusOneStartsAtTheKeyframeHeld) {
  // A blend moves alpha and leaves the time alone: 1024 is a quarter of the way. A step of 8192
  // passes the full 4096, so alpha returns to 0 and keyframe 30 is taken.
  const Played half = play({2, ROW, 53, false, 1024, -1, 30}, 12 * 4096, 12, 4096);
  EXPECT_EQ(half.alpha, 1024);
  EXPECT_EQ(half.time, 12 * 4096);
  EXPECT_EQ(half.status, ROW);
  const Played done = play({2, ROW, 53, false, 8192, -1, 30}, 12 * 4096, 12, 4096);
  EXPECT_EQ(done.alpha, 0);
  EXPECT_EQ(done.keyframe, 30);
  EXPECT_EQ(done.status, 53);
}

TEST(Speeds, TheCreaturesOwnSpeedsByStatus) {
  cr::Bench b(with_row({1, ROW, ROW, false, 0x1E000, 0, 7}));
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  b.step(2);
  auto& w = b.world();
  Character& c = slot(b, j);
  struct Case {
    std::uint8_t status;
    std::int32_t move, fall, y, time, want;
  };
  const Case cases[] = {
      {27, 819, 0, 0, 0, 20 << 12},       // slower than 20.0: 20.0
      {27, -4096, 0, 0, 0, -(40 << 12)},  // backward
      {27, 0, 0, 0, 0, 0},
      {19, 0, 16384, -8192, 150 * 4096, 30 << 12},  // 42.0, kept to 30.0
      {19, 0, 16384, 0, 150 * 4096, 20 << 12},      // on the floor
      {35, 0, 0, 0, 0, 40 << 12},
      {39, 0, 0, 0, 0, 24 << 12},
      {12, 0, 0, 0, 0, 10 << 12},
  };
  for (const Case& k : cases) {
    c.control_state = 3;
    c.anim.status = k.status;
    c.move_speed = k.move;
    c.fall_speed = k.fall;
    c.position[1] = k.y;
    c.anim.time = k.time;
    fields(b, j).turn_speed = {0, 0, 0};
    EXPECT_EQ(body::anim_speed(w, j), k.want) << int{k.status} << " " << k.move;
  }
  // The map's speed list: status 30 by the table, held or not; 31 by the creature.
  c.anim.status = 30;
  c.control_state = 1;
  EXPECT_EQ(body::variable_speed(w, j), 30 << 12);
  c.control_state = 3;
  EXPECT_EQ(body::variable_speed(w, j), 72 << 12);
  c.anim.status = 31;
  EXPECT_EQ(body::variable_speed(w, j), 10 << 12);
}

TEST(Shape, WithFewerThanFiveSetsNothingIsMeasured) {
  cr::Bench b(with_row({1, ROW, ROW, false, 0x1E000, 0, 7}, 4));
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  b.step(2);
  const auto& t = *b.world().data->map(b.world().map.name)->air_skrell;
  b.world().chars.air_skrells.flags = 0;
  fields(b, j).flags = 1u << 18;
  fields(b, j).variant = 0;
  body::fit_shape(b.world(), t, j);
  const auto& v = slot(b, j).shape.values;
  EXPECT_EQ(v[0], -2);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(v[5], 0);
  EXPECT_EQ(slot(b, j).shape.kind, 3);
  EXPECT_EQ(v[1], t.resting_shapes[1].bottom);
  EXPECT_EQ(v[4], t.resting_shapes[1].radius);
  // The tougher variant, small as well: 9/8, then 7/8.
  fields(b, j).variant = 3;
  fields(b, j).flags = 1u << 18 | 1u << 12;
  body::fit_shape(b.world(), t, j);
  // Each division truncates, so the order counts: 9 becomes 10 and then 8, but with 7/8 first it
  // would become 7 and stay 7.
  EXPECT_EQ(v[1], t.resting_shapes[1].bottom * 9 / 8 * 7 / 8);
}

}  // namespace
}  // namespace game::chars::air_skrell::body_test
