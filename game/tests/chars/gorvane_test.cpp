#include "game/src/chars/gorvane.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "game/src/chars/models.hpp"
#include "game/src/corve/logic.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::gorvane_test {
namespace {

namespace cr = ::testing::creatures;
namespace gv = gorvane;
using Fields = extras::Gorvane;
using game::records::maps::CharacterAnim;

constexpr std::uint8_t ONCE = anim::playback::ONCE, LOOP = anim::playback::LOOP, BLEND = 2;
constexpr std::int32_t SPEED = 0x1E000;

// The "gorvane" table: the walk loop 23 over keyframes 170 to 200 (its time
// wraps past 811008 and 716800 as the rule reads), the dying statuses 14 to
// 17 played once, the others plain loops.
std::vector<CharacterAnim> gorvane_rows() {
  std::vector<CharacterAnim> rows(30);
  for (std::uint8_t s = 0; s < rows.size(); ++s) rows[s] = {LOOP, s, s, false, SPEED, 100, 110};
  rows[22] = {BLEND, 22, 23, false, 0x8000, -1, 170};
  rows[23] = {LOOP, 23, 23, false, SPEED, 170, 200};
  rows[21] = {LOOP, 21, 21, false, SPEED, 162, 168};
  rows[14] = {ONCE, 14, 15, false, SPEED, 120, 130};
  rows[15] = {LOOP, 15, 15, false, SPEED, 130, 130};
  rows[2] = {LOOP, 2, 2, false, SPEED, 30, 40};
  return rows;
}

cr::Setup with_table(std::int32_t difficulty = 0, std::string map = "map0_s00",
                     std::function<void(data::GameData&)> more = {}) {
  cr::Setup s;
  s.difficulty = difficulty;
  s.map = std::move(map);
  s.data = [more](data::GameData& d) {
    d.maps.maps[0].anim_characters.emplace_back("gorvane");
    d.maps.maps[0].anim_tables.push_back(gorvane_rows());
    if (more) more(d);
  };
  return s;
}

Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

// A Gorvane waiting for its story flag, its first frame taken.
std::size_t waiting(cr::Bench& b, cr::Place at = {96000, 0, 40000, 0}) {
  const std::size_t j = b.spawn(gv::KIND, 0, at);
  b.step();
  return j;
}

// Slot j's model with bones 6 to 24 apart from one another, unturned and
// settled: bone i at (40 i - 500, -300 - 17 i, 50 + i).
models::KindModel* spread_bones(cr::Bench& b, std::size_t j) {
  models::KindModel* model = models::model_of(b.world().chars.models, slot(b, j).kind);
  if (!model) return nullptr;
  model->bones.grow(25);
  for (std::size_t i = 6; i < 25; ++i) {
    auto& bone = model->bones.list[i];
    bone.rotation = anim::bones::IDENTITY;
    bone.translation = {static_cast<std::int32_t>(40 * i) - 500, -300 - static_cast<std::int32_t>(17 * i), 50 + static_cast<std::int32_t>(i)};
    bone.fresh = 0;
  }
  return model;
}

// The closed head's collision shape lies between A (bone 2 (0, -69, 251))
// and X, the nearer of the jaw points or bone 1's, by the player's place
// along the head's segments: levels, radius and offset as the fit gives them.
TEST(Outline, TheClosedHeadsShapeLiesBetweenItsPoints) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  auto& w = b.world();
  ASSERT_NE(spread_bones(b, j), nullptr);
  int closed = 0;
  for (const std::array<std::int32_t, 2> away : {std::array<std::int32_t, 2>{3000, -9000}, {-4000, 2000}, {500, 6000}}) {
    w.corve.x = slot(b, j).position[0] + away[0];
    w.corve.z = slot(b, j).position[2] + away[1];
    gv::update(w, nullptr, j);
    SCOPED_TRACE(::testing::Message() << away[0] << " " << away[1]);
    if ((fields(b, j).flags & gv::HEAD_OPEN) != 0) continue;  // only the closed head here
    ++closed;
    const auto at = [&](std::size_t bone, const gv::Point& local) { return gv::bone_point(w, j, bone, local); };
    const gv::Point A = at(2, {0, -69, 251}), B = at(2, {0, 237, 166}), C = at(19, {-36, 5, 113}),
                    J = at(23, {36, 5, 113}), E = at(1, {0, -70, -183});
    const maths::Sines sines = w.data->tables.sine;
    const auto seg = [&](std::int32_t x, std::int32_t z) {
      return maths::geometry::distance_to_segment(sines, w.corve.x, w.corve.z, A[0], A[2], x, z);
    };
    const auto d1 = seg((C[0] + J[0]) >> 1, (C[2] + J[2]) >> 1), d2 = seg(C[0], C[2]), d3 = seg(J[0], J[2]),
               d4 = seg(E[0], E[2]);
    gv::Point X, Y;
    std::int64_t t = 0, radius = 0;
    if (d4.distance < std::min(d2.distance, d3.distance)) {
      X = E;
      Y = at(1, {0, 149, -319});
      t = std::min<std::int32_t>(d4.fraction, 3686);
      radius = 2457;
    } else {
      const bool jaw_j = d3.distance < d2.distance;
      X = jaw_j ? J : C;
      Y = jaw_j ? at(23, {36, 136, 22}) : at(19, {-36, 136, 22});
      t = std::min<std::int32_t>(d1.fraction, 3481);
      radius = (2457 * (4096 - t) + 1433 * t) >> 12;
    }
    const std::int64_t u = 4096 - t;
    ASSERT_NE(A[0], A[1]);
    const auto& v = slot(b, j).shape.values;
    const auto level0 = static_cast<std::int16_t>((X[1] * t + A[1] * u) >> 12);
    const auto level2 = static_cast<std::int16_t>((Y[1] * t + B[1] * u) >> 12);
    EXPECT_EQ(v[0], level0);
    EXPECT_EQ(v[2], level2);
    EXPECT_EQ(v[3], static_cast<std::int16_t>((level0 + level2) >> 1));
    EXPECT_EQ(v[5], static_cast<std::int16_t>(radius));
    EXPECT_EQ(v[6], static_cast<std::int16_t>(((X[0] * t + A[0] * u) >> 12) - slot(b, j).position[0]));
    EXPECT_EQ(v[7], static_cast<std::int16_t>(((X[2] * t + A[2] * u) >> 12) - slot(b, j).position[2]));
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[4], 0);
  }
  EXPECT_GT(closed, 0);
}

// ---- start and hits --------------------------------------------------------------------

TEST(Start, WaitsForTheStoryThenSearches) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  EXPECT_EQ(slot(b, j).control_state, gv::WAITING);
  EXPECT_EQ(slot(b, j).health, gv::START_HEALTH);
  EXPECT_EQ(fields(b, j).roar_length, 26214);
  EXPECT_EQ(fields(b, j).strand_shade, 196);
  for (int i = 0; i < 5; ++i) b.step();
  EXPECT_EQ(slot(b, j).control_state, gv::WAITING);
  b.world().save.set_story_flag(gv::LET_LOOSE);
  b.step();
  EXPECT_NE(slot(b, j).control_state, gv::WAITING);
}

// The slime strands' shade drops by dt / 68 a frame in statuses 16, 17, 26
// and 27 only.
TEST(Strands, TheShadeFadesInStatuses16_17_26And27) {
  struct Case {
    std::uint8_t status;
    bool fades;
  };
  for (const Case c : {Case{15, false}, Case{16, true}, Case{17, true}, Case{18, false}, Case{25, false},
                       Case{26, true}, Case{27, true}, Case{28, false}}) {
    cr::Bench b(with_table());
    const std::size_t j = waiting(b);
    ASSERT_EQ(slot(b, j).control_state, gv::WAITING);
    slot(b, j).anim.status = c.status;
    fields(b, j).strand_shade = 196;
    const std::int32_t dt = b.world().clock.delta_time;
    b.step();
    ASSERT_EQ(slot(b, j).anim.status, c.status);
    EXPECT_EQ(fields(b, j).strand_shade, c.fades ? 196 - dt / 68 : 196) << int{c.status};
  }
}

// Charging in status 23 within 16385: it gives up (searching) when the
// player lies more than 1024 off its facing, or more than 256 off within
// 13106; else it keeps charging.
TEST(Charging, ItGivesUpByHowFarOffThePlayerLies) {
  struct Case {
    std::int32_t dz;  // the player straight ahead in z (direction 0)
    std::int16_t facing;
    bool gives_up;
  };
  for (const Case c : {Case{14000, 1024, false}, Case{14000, 1025, true}, Case{14000, -1024, false},
                       Case{14000, -1025, true}, Case{12000, 256, false}, Case{12000, 257, true}}) {
    cr::Bench b(with_table());
    const std::size_t j = waiting(b);
    auto& w = b.world();
    w.corve.x = slot(b, j).position[0];
    w.corve.z = slot(b, j).position[2] + c.dz;
    slot(b, j).control_state = gv::CHARGING;
    slot(b, j).anim.status = 23;
    slot(b, j).rotation[1] = c.facing;
    gv::update(w, nullptr, j);
    EXPECT_EQ(slot(b, j).control_state, c.gives_up ? gv::SEARCHING : gv::CHARGING) << c.dz << " " << c.facing;
  }
}

// Charging in statuses 20 and 21 it slows by dt x 1638 >> 10 and counts its
// idle time; in 21, past 16384 (or by a draw one in 64) it searches again.
TEST(Charging, IdleItSlowsAndSearchesPast16384) {
  struct Case {
    std::uint8_t status;
    std::int32_t idle;  // after this frame's time
    bool searches;
  };
  for (const Case c : {Case{20, 16385, false}, Case{21, 16384, false}, Case{21, 16385, true}, Case{21, 16448, true}}) {
    cr::Bench b(with_table());
    const std::size_t j = waiting(b);
    auto& w = b.world();
    const std::int32_t dt = w.clock.delta_time;
    slot(b, j).control_state = gv::CHARGING;
    slot(b, j).anim.status = c.status;
    slot(b, j).move_speed = 5000;
    fields(b, j).idle_time = static_cast<std::int16_t>(c.idle - dt);
    b.force({[](std::uint32_t r) { return (r & 0x7E0000) != 0; }});
    gv::update(w, nullptr, j);
    SCOPED_TRACE(::testing::Message() << int{c.status} << " " << c.idle);
    EXPECT_EQ(slot(b, j).control_state, c.searches ? gv::SEARCHING : gv::CHARGING);
    EXPECT_EQ(fields(b, j).idle_time, c.searches ? 0 : c.idle);
    EXPECT_EQ(slot(b, j).move_speed, 5000 - ((dt * 1638) >> 10));
    if (c.searches) {
      EXPECT_EQ(slot(b, j).anim.status, 22);
    }
  }
}

// The sway, moving toward 0 by dt x 5 >> 7 off the walk, turns bone 1 by
// itself about the third axis and bones 18 to 24 by an eighth of it.
TEST(Sway, TurnsBoneOneAndTheTailByAnEighth) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  auto& w = b.world();
  auto* model = models::model_of(w.chars.models, slot(b, j).kind);
  ASSERT_NE(model, nullptr);
  const Character before = slot(b, j);
  const auto posed = [&](std::int16_t sway) {
    slot(b, j) = before;
    fields(b, j).sway = sway;
    model->bones.grow(25);
    for (std::size_t i = 1; i < 25; ++i) model->bones.list[i].rotation = anim::bones::IDENTITY;
    gv::animate(w, j);
    return model->bones;
  };
  const anim::bones::Bones plain = posed(0);
  const anim::bones::Bones swayed = posed(100);
  const std::int32_t step = (w.clock.delta_time * 5) >> 7;
  const auto now = static_cast<std::int16_t>(100 - step);
  EXPECT_EQ(fields(b, j).sway, now);
  anim::bones::Bones want = plain;
  want.turn(w.data->tables.sine, 1, 0, 0, now);
  for (std::size_t i = 18; i <= 24; ++i) want.turn(w.data->tables.sine, i, 0, 0, static_cast<std::int16_t>(now / 8));
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(swayed.list[i].rotation, want.list[i].rotation) << i;
}

// The outline's nine points on their bones, rebuilt each frame: point 0 the
// midpoint of two, point 8 with the head closed the midpoint of its own and
// point 1, each coordinate (a + b) >> 1.
TEST(Outline, TheNinePointsOnTheirBones) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  auto& w = b.world();
  ASSERT_NE(spread_bones(b, j), nullptr);
  gv::update(w, nullptr, j);
  const auto at = [&](std::size_t bone, const gv::Point& local) { return gv::bone_point(w, j, bone, local); };
  const auto mid = [](const gv::Point& p, const gv::Point& q) {
    return gv::Point{(p[0] + q[0]) >> 1, (p[1] + q[1]) >> 1, (p[2] + q[2]) >> 1};
  };
  const auto& o = fields(b, j).outline;
  const gv::Point a = at(17, {31, 30, 93}), c = at(21, {-31, 30, 93});
  ASSERT_NE((a[1] + c[1]) >> 1, (a[1] + c[1]) >> 2);  // the heights tell a midpoint from a quarter
  EXPECT_EQ(o[0], mid(a, c));
  EXPECT_EQ(o[1], at(19, {-36, 5, 113}));
  EXPECT_EQ(o[2], at(19, {69, 65, 69}));
  EXPECT_EQ(o[3], at(2, {169, 83, 327}));
  EXPECT_EQ(o[4], at(3, {209, 190, -114}));
  EXPECT_EQ(o[5], at(7, {-209, 190, -114}));
  EXPECT_EQ(o[6], at(2, {-169, 83, 327}));
  EXPECT_EQ(o[7], at(23, {-69, 65, 69}));
  const bool open = (fields(b, j).flags & 1) != 0;
  EXPECT_EQ(o[8], open ? at(23, {36, 5, 113}) : mid(at(23, {36, 5, 113}), o[1]));
  EXPECT_EQ(fields(b, j).first_point, open ? 0 : 2);
}

// Closing in with the player held, it spills his blood during keyframe 35
// only.
TEST(Holding, ItSpillsThePlayersBloodAtKeyframe35) {
  for (const std::int32_t keyframe : {34, 35, 36}) {
    cr::Bench b(with_table());
    const std::size_t j = waiting(b);
    auto& w = b.world();
    slot(b, j).control_state = gv::CLOSING_IN;
    slot(b, j).anim.status = 28;
    slot(b, j).anim.time = keyframe << 12;
    fields(b, j).flags |= gv::HOLDING;
    const auto blood = [&] {
      return std::count_if(w.effects.slots.begin(), w.effects.slots.end(), [](const effects::EffectSlot& e) {
        return std::holds_alternative<effects::BloodDrop>(e) || std::holds_alternative<effects::BloodStain>(e);
      });
    };
    const auto before = blood();
    gv::update(w, nullptr, j);
    EXPECT_EQ(blood() > before, keyframe == 35) << keyframe;
  }
}

// The six strands join drop table points of the two sides of the head, in
// units of 16: kind 2 rows 2 and 13, kind 1 rows 10 and 21, kind 0 rows 24
// and 31, kind 1 rows 26 and 33, kind 0 rows 36 and 37, kind 2 rows 1 and 18.
TEST(Strands, SixStrandsJoinTheirDropTablePoints) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  auto& w = b.world();
  auto* model = models::model_of(w.chars.models, slot(b, j).kind);
  ASSERT_NE(model, nullptr);
  model->bones.grow(25);
  for (std::size_t i = 6; i < 25; ++i) {
    auto& bone = model->bones.list[i];
    bone.rotation = anim::bones::IDENTITY;
    // x 16 k + 33 puts bone 18's row 26 (x -34) one short of a whole 16.
    bone.translation = {16 * static_cast<std::int32_t>(i) - 255, 40 * static_cast<std::int32_t>(i), 7 * static_cast<std::int32_t>(i)};
    bone.fresh = 0;
  }
  slot(b, j).anim.status = 16;
  fields(b, j).strand_shade = 100;
  struct End {
    std::size_t bone;
    gv::Point at;
  };
  struct Strand {
    std::uint8_t kind;
    End a, b;
  };
  const Strand strands[] = {
      {2, {19, {-25, 83, 0}}, {23, {23, 76, -2}}},    {1, {19, {-27, -52, 18}}, {23, {32, -48, 45}}},
      {0, {18, {-37, 108, 78}}, {22, {38, 97, 42}}},  {1, {18, {-34, 23, 210}}, {22, {37, 2, 194}}},
      {0, {17, {-35, 25, 29}}, {21, {35, 25, 29}}},   {2, {19, {-13, 1, -7}}, {23, {13, 2, -6}}},
  };
  gv::update(w, nullptr, j);
  ASSERT_EQ(slot(b, j).anim.status, 16);
  const auto sixteenths = [&](const End& e) {
    const gv::Point p = gv::bone_point(w, j, e.bone, e.at);
    return std::array<std::int32_t, 3>{p[0] >> 4, p[1] >> 4, p[2] >> 4};
  };
  ASSERT_NE(sixteenths({18, {-34, 23, 210}}), sixteenths({18, {-33, 23, 210}}));  // a unit shows in sixteenths here
  for (const Strand& k : strands) {
    const auto near = sixteenths(k.a), far = sixteenths(k.b);
    const bool found = std::any_of(w.effects.slots.begin(), w.effects.slots.end(), [&](const effects::EffectSlot& e) {
      const auto* h = std::get_if<effects::StrandHead>(&e);
      if (!h || h->look != k.kind || h->brightness != fields(b, j).strand_shade) return false;
      if (std::array<std::int32_t, 3>{h->x, h->y, h->z} != near || h->partner >= w.effects.slots.size()) return false;
      const auto* end = std::get_if<effects::StrandEnd>(&w.effects.slots[h->partner]);
      return end && std::array<std::int32_t, 3>{end->x, end->y, end->z} == far;
    });
    EXPECT_TRUE(found) << int{k.kind} << " bones " << k.a.bone << " " << k.b.bone;
  }
}

TEST(Hits, CostTable) {
  struct Case {
    std::int32_t damage, difficulty;
    bool open;
    std::int8_t weapon;
    std::int32_t loss;
  };
  for (const Case c : {Case{4095, 0, false, 0, 1}, {4096, 0, false, 0, 1}, {8191, 0, false, 0, 1},
                       {8192, 0, false, 0, 2}, {8191, 1, false, 0, 1}, {16383, 1, false, 0, 1},
                       {16384, 1, false, 0, 2}, {1, 1, false, 0, 1}, {8192, 0, true, 0, 32},
                       {8192, 0, true, 34, 64}, {8192, -1, true, 34, 64}, {16384, 1, true, 34, 32},
                       {8192, 0, true, 33, 32}}) {
    cr::Bench b(with_table(c.difficulty));
    const std::size_t j = waiting(b);
    slot(b, j).health = 30000;
    fields(b, j).flags |= c.open ? gv::HEAD_OPEN : 0;
    b.world().held.weapon = c.weapon;
    b.hit(j, c.damage);
    b.step();
    EXPECT_EQ(slot(b, j).health, 30000 - c.loss) << c.damage << " " << c.difficulty << " " << c.open << " "
                                                   << int(c.weapon);
    EXPECT_EQ(slot(b, j).damage, 0);
  }
}

TEST(Hits, RoarsOnceOnTheFirstFallTo23999) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  slot(b, j).health = 24000;
  b.hit(j, 4096);
  b.step();
  EXPECT_EQ(slot(b, j).health, 23999);
  EXPECT_EQ(slot(b, j).control_state, gv::ROAR);
  EXPECT_TRUE(fields(b, j).flags & gv::HURT_ONCE);
  slot(b, j).control_state = gv::WAITING;
  b.hit(j, 4096);
  b.step();
  EXPECT_EQ(slot(b, j).control_state, gv::WAITING);
}

// It roars the first time a hit leaves it 23999 or less.
TEST(Hits, TheRoarAtTheFirstFallTo23999ByTheHealthLeft) {
  struct Case {
    std::int32_t before;  // a hit costs 1
    bool roars;
  };
  for (const Case c : {Case{24001, false}, Case{24000, true}, Case{23999, true}, Case{30000, false}}) {
    cr::Bench b(with_table());
    const std::size_t j = waiting(b);
    slot(b, j).health = c.before;
    b.hit(j, 4096);
    b.step();
    EXPECT_EQ(slot(b, j).health, c.before - 1);
    EXPECT_EQ(slot(b, j).control_state == gv::ROAR, c.roars) << c.before;
    EXPECT_EQ((fields(b, j).flags & gv::HURT_ONCE) != 0, c.roars) << c.before;
  }
}

TEST(Hits, HealthHeldAtOneWhileThePlayerIsDead) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  slot(b, j).health = 20;
  fields(b, j).flags |= gv::HURT_ONCE;
  b.world().corve.dead = 1;
  b.hit(j, 4096 * 100);
  b.step();
  EXPECT_EQ(slot(b, j).health, 1);
  EXPECT_NE(slot(b, j).control_state, gv::DYING);
}

TEST(Hits, DyingCriesOnceAndSetsFlag131) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  slot(b, j).health = 1;
  fields(b, j).flags |= gv::HURT_ONCE;
  b.hit(j, 4096);
  int cries = 0;
  for (int i = 0; i < 60; ++i) {
    b.step();
    cries += static_cast<int>(std::count(b.sounds().begin(), b.sounds().end(), gv::DEATH_CRY));
  }
  EXPECT_EQ(slot(b, j).control_state, gv::DYING);
  EXPECT_EQ(slot(b, j).health, 0);
  EXPECT_EQ(cries, 1);
  EXPECT_TRUE(b.world().save.story_flag(gv::DEAD));
  EXPECT_EQ(b.world().corve.no_damage, 1);
}

// ---- turning and the sweep --------------------------------------------------------------

TEST(Turning, TurnToCorveStepsOrTakesTheDirection) {
  cr::Bench b(with_table());
  const std::size_t j = waiting(b);
  auto& w = b.world();
  const std::int32_t dt = w.clock.delta_time;
  slot(b, j).rotation[1] = 0;
  w.corve.x = slot(b, j).position[0] + 50000;  // the player at 1024
  w.corve.z = slot(b, j).position[2];
  gv::turn_to_corve(w, j, 4, 170);
  EXPECT_EQ(slot(b, j).rotation[1], (170 * dt) >> 12);
  slot(b, j).rotation[1] = static_cast<std::int16_t>(1024 - ((dt / 3) >> 4) - 1);
  gv::turn_to_corve(w, j, 4, 170);
  EXPECT_EQ(slot(b, j).rotation[1], 1024);
}

TEST(Turning, TheSweepTakesTheFirstClearCandidateOutward) {
  // A wall 3000 ahead toward the player: candidates of 6000 up to 512 off his
  // direction meet it, the first at 768 (its jitter within 64) clears it.
  cr::Bench b(with_table());
  auto& w = b.world();
  const std::size_t j = waiting(b, {96000, 0, cr::WALL_Z - 3000, 0});
  w.corve.x = 96000;
  w.corve.z = cr::WALL_Z + 3000;
  fields(b, j).sweep_timer = 3000;
  const std::uint16_t side = fields(b, j).flags & gv::SWEEP_SIDE;
  gv::sweep_for_heading(w, j, 2457, 2000);
  const std::int32_t goal = static_cast<std::int16_t>(fields(b, j).heading_goal);
  EXPECT_GE(std::abs(goal), 768 - 64) << goal;
  EXPECT_LE(std::abs(goal), 768 + 64) << goal;
  EXPECT_NE(fields(b, j).flags & gv::SWEEP_SIDE, side);
  EXPECT_EQ(fields(b, j).sweep_timer, w.clock.delta_time);
  // Not yet time: no sweep, the timer only grows.
  const std::uint32_t r = w.random.state;
  gv::sweep_for_heading(w, j, 2457, 2000);
  EXPECT_EQ(w.random.state, r);
  EXPECT_EQ(fields(b, j).sweep_timer, 2 * w.clock.delta_time);
}

// ---- the segment query and the push ------------------------------------------------------

TEST(Segment, NearestOnSegmentTable) {
  cr::Bench b;
  const maths::Sines sines = b.world().data->tables.sine;
  struct Case {
    gv::Flat p, from, to;
    std::uint8_t place, side;
    std::int32_t distance;
    gv::Flat point;
  };
  // Along +x the side toward +z is the outer one (side 1).
  for (const Case c : {Case{{0, 4096}, {-8192, 0}, {8192, 0}, 2, 1, 4096, {0, 0}},
                       {{0, -4096}, {-8192, 0}, {8192, 0}, 2, 0, 4096, {0, 0}},
                       {{-12288, 0}, {-8192, 0}, {8192, 0}, 0, 1, 4096, {-8192, 0}},
                       {{12288, 800}, {-8192, 0}, {8192, 0}, 1, 1, 4168, {8192, 0}},
                       {{100, 100}, {0, 0}, {0, 0}, 1, 1, 136, {0, 0}}}) {
    gv::Nearest n;
    gv::nearest_on_segment(n, sines, c.p, c.from, c.to);
    EXPECT_EQ(n.place, c.place) << c.p[0] << " " << c.p[1];
    EXPECT_EQ(n.side, c.side) << c.p[0] << " " << c.p[1];
    EXPECT_NEAR(n.distance, c.distance, 40) << c.p[0] << " " << c.p[1];
    if (n.place != 2) {
      EXPECT_EQ(n.distance & 7, 0);  // an end's distance comes in steps of 8
    }
    EXPECT_NEAR(n.point[0], c.point[0], 64);
    EXPECT_NEAR(n.point[1], c.point[1], 64);
  }
}

TEST(Push, ScalingAndAngles) {
  for (const auto& [v, want] : {std::pair{0, 0}, {31, 0}, {32, 0}, {47, 0}, {48, 1}, {-48, -1}, {64, 4}, {-96, -16}}) {
    EXPECT_EQ(gv::crushing(v), want) << v;
  }
  for (const auto& [dx, dz, want] : {std::tuple{0, 0, 0}, {0, 100, 0}, {100, 0, 1024}, {0, -100, 2048},
                                    {-100, 0, -1024}, {100, 100, 512}, {-100, -100, -1536}}) {
    EXPECT_NEAR(gv::push_angle(dx, dz), want, 2) << dx << " " << dz;
  }
}

// A closed square outline (points 2 to 8 used) around the origin, half-size 16384.
struct Square {
  cr::Bench b{with_table()};
  std::size_t j = waiting(b);
  Square() {
    auto& f = fields(b, j);
    f.first_point = 2;
    f.flags = 0;
    // Counter-clockwise seen from above with +x right, +z up: the outside lies to the segments' right.
    f.outline = {};
    const std::array<gv::Flat, 7> corners = {gv::Flat{-16384, -16384}, {-16384, 0}, {-16384, 16384}, {0, 16384},
                                             {16384, 16384}, {16384, -16384}, {0, -16384}};
    for (std::size_t i = 0; i < 7; ++i) f.outline[2 + i] = {corners[i][0], 0, corners[i][1]};
    b.world().corve.shape.values[4] = 1228;
  }
  gv::Flat at(std::int32_t x, std::int32_t z) {
    b.world().corve.x = x;
    b.world().corve.z = z;
    return gv::outline_push(b.world(), j, {0, 0});
  }
};

TEST(Push, TouchingAtTheRadiusFromOutsidePushesOut) {
  Square s;
  const gv::Flat far = s.at(-16384 - 2000, 8192);
  EXPECT_EQ(far, (gv::Flat{0, 0}));
  const gv::Flat touch = s.at(-16384 - 1000, 8192);  // alongside segment 3, 1000 out
  EXPECT_LT(touch[0], 0);
  EXPECT_NEAR(touch[0], -(1228 - 1000), 24);
  EXPECT_NEAR(touch[1], 0, 24);
}

// A push taken from a jaw segment (0, 1, 7 or 8) at keyframes 14 to 33
// marks the jaw's push; other segments and keyframes do not.
TEST(Push, AJawSegmentsPushMarksTheJawAtKeyframes14To33) {
  struct Case {
    std::int32_t x, z;  // 1000 outside segment 8 (the bottom's left half) or 3 (the left's upper half)
    std::int32_t keyframe;
    bool jaw;
  };
  for (const Case c : {Case{-8192, -17384, 13, false}, Case{-8192, -17384, 14, true}, Case{-8192, -17384, 33, true},
                       Case{-8192, -17384, 34, false}, Case{-17384, 8192, 20, false}}) {
    Square s;
    slot(s.b, s.j).anim.time = c.keyframe << 12;
    fields(s.b, s.j).jaw_push = false;
    const gv::Flat p = s.at(c.x, c.z);
    EXPECT_NE(p, (gv::Flat{0, 0})) << c.x << " " << c.keyframe;
    EXPECT_EQ(fields(s.b, s.j).jaw_push, c.jaw) << c.x << " " << c.keyframe;
  }
}

TEST(Push, AnOuterCornerIsPushedOnceFromTheSharedPoint) {
  Square s;
  const gv::Flat p = s.at(-16384 - 600, 16384 + 600);
  // One contact taken: about (1228 - 848) along the corner's diagonal.
  const std::int32_t len = static_cast<std::int32_t>(std::hypot(p[0], p[1]));
  EXPECT_NEAR(len, 1228 - 848, 40);
  EXPECT_LT(p[0], 0);
  EXPECT_GT(p[1], 0);
}

TEST(Push, SlippedAcrossIsPushedBackThroughAndKeepsTheOutsideMarks) {
  Square s;
  s.at(-16384 - 400, 8192);  // outside, touching segment 3
  EXPECT_EQ(fields(s.b, s.j).side_marks[3], 1);
  const gv::Flat back = s.at(-16384 + 400, 8192);  // now 400 inside
  EXPECT_LT(back[0], 0);
  EXPECT_NEAR(back[0], -(400 + 1228), 24);
  EXPECT_EQ(fields(s.b, s.j).side_marks[3], 1);
  EXPECT_EQ(fields(s.b, s.j).place_marks[3], 2);
}

// Inside the outline near the corner of segments 3 and 4, touching both
// from within: pass 3 pushes him back through segment 3 alone when last
// frame's marks had him alongside it (place 2) with the segment before it
// at its far end on the outside (place 1, side 1) or the one after it at
// its near end on the outside (place 0, side 1); without either, pass 4 or
// the last rule takes what it takes.
TEST(Push, PassThreeTakesTheSegmentWhoseNeighbourHadHimOutside) {
  struct Case {
    std::array<std::uint8_t, 2> before, after;  // stored (place, side) of segments 2 and 4
    bool x_back, z_back;  // pushed back through segment 3 (-x), through segment 4 (+z)
  };
  for (const Case c : {Case{{1, 1}, {2, 0}, true, false}, Case{{2, 0}, {0, 1}, true, false},
                       Case{{1, 0}, {2, 0}, true, true}, Case{{0, 1}, {2, 0}, true, true},
                       Case{{2, 1}, {2, 0}, true, true}, Case{{2, 0}, {1, 1}, false, true}}) {
    Square s;
    auto& f = fields(s.b, s.j);
    f.place_marks = {};
    f.side_marks = {};
    f.place_marks[3] = 2;
    f.side_marks[3] = 0;
    f.place_marks[2] = c.before[0];
    f.side_marks[2] = c.before[1];
    f.place_marks[4] = c.after[0];
    f.side_marks[4] = c.after[1];
    const gv::Flat p = s.at(-16384 + 400, 16384 - 800);
    SCOPED_TRACE(::testing::Message() << int{c.before[0]} << int{c.before[1]} << " " << int{c.after[0]}
                                      << int{c.after[1]});
    // Each taken contact pushes by its distance and the radius (the segment
    // query's nearest points are the console's, to within a few percent).
    if (c.x_back) {
      EXPECT_NEAR(p[0], -(400 + 1228), 200);
    } else {
      EXPECT_NEAR(p[0], 0, 200);
    }
    if (c.z_back) {
      EXPECT_NEAR(p[1], 800 + 1228, 200);
    } else {
      EXPECT_NEAR(p[1], 0, 200);
    }
  }
}

TEST(Push, NothingWhileHoldingThePlayer) {
  Square s;
  s.at(-16384 - 400, 8192);
  fields(s.b, s.j).flags |= gv::HOLDING;
  const auto marks = fields(s.b, s.j).side_marks;
  EXPECT_EQ(s.at(-16384 + 400, 8192), (gv::Flat{0, 0}));
  EXPECT_EQ(fields(s.b, s.j).side_marks, marks);
}

// ---- the crush ----------------------------------------------------------------------------

TEST(Crush, ByQ) {
  struct Case {
    std::uint32_t q;
    std::int32_t state_before, state_after;
    bool cry;
    std::int32_t damage_per_s;
  };
  for (const Case c : {Case{3072, 0, 0, false, 64}, {3073, 0, 23, true, 64}, {7168, 0, 23, true, 64},
                       {7169, 0, 23, false, 4}, {7169, 29, 29, false, 4}, {7169, 24, 24, false, 4}}) {
    cr::Bench b(with_table(0, "map1_s05"));
    auto& p = b.world().corve;
    p.health = 409600;
    p.control_state = c.state_before;
    p.angles[1] = 0;
    p.crush_total = 0;
    const std::int32_t s = static_cast<std::int32_t>(gv::root(c.q) >> 12);
    gv::press(b.world(), {0, 100}, c.q);  // straight ahead of his facing
    EXPECT_EQ(p.control_state, c.state_after) << c.q;
    EXPECT_EQ(p.health, 409600 - c.damage_per_s * s) << c.q;
    EXPECT_EQ((p.flags >> 14) & 1, c.cry ? 1u : 0u) << c.q;
    EXPECT_EQ(p.noise, c.cry ? 64 : 0) << c.q;
    EXPECT_EQ(p.crush_total, s);
    EXPECT_EQ(p.damage, 0);
  }
}

TEST(Crush, ThrownDownPastATotalOf7168) {
  for (const auto& [facing, state] : {std::pair<std::int16_t, std::int32_t>{0, 29}, {-2048, 30}}) {
    cr::Bench b(with_table(0, "map1_s05"));
    auto& p = b.world().corve;
    p.health = 409600;
    p.control_state = 0;
    p.angles[1] = facing;
    p.crush_total = 7168;
    gv::press(b.world(), {0, 100}, 4000);
    EXPECT_EQ(p.control_state, state);
  }
}

// A total of 7168 still staggers him; one past it throws him down.
TEST(Crush, ThrownDownOnlyOnceTheTotalPasses7168) {
  struct Case {
    std::int32_t total;  // before a press of q = 4000 (one step of its root)
    std::int32_t state;
  };
  const std::int32_t s = static_cast<std::int32_t>(gv::root(4000) >> 12);
  for (const Case c : {Case{7168 - s, 23}, Case{7168 - s + 1, 29}, Case{7168, 29}}) {
    cr::Bench b(with_table(0, "map1_s05"));
    auto& p = b.world().corve;
    p.health = 409600;
    p.control_state = 0;
    p.angles[1] = 0;
    p.crush_total = c.total;
    gv::press(b.world(), {0, 100}, 4000);
    EXPECT_EQ(p.crush_total, c.total + s);
    EXPECT_EQ(p.control_state, c.state) << c.total;
  }
}

// The crush's vibration: 100 below a damage of 20480, 200 above 102400,
// else 25 for each 20480 of damage and 61440.
TEST(Crush, TheVibrationsStrengthByTheDamage) {
  struct Case {
    std::int32_t damage;  // 4 for each step of the root, the press being past 7168
    std::uint8_t strength;
  };
  // The damages the root can give about each threshold (it keeps eight bits).
  for (const Case c : {Case{20376, 100}, Case{20480, 100}, Case{40752, 100}, Case{40960, 125}, Case{61440, 150},
                       Case{102304, 175}, Case{102640, 200}, Case{122880, 200}, Case{4096, 100}}) {
    cr::Bench b(with_table(0, "map1_s05", [](data::GameData& d) {
      d.tables.vibration_steps.resize(11);
      d.tables.vibration_steps[10] = {};
    }));
    auto& w = b.world();
    auto& p = w.corve;
    p.health = 409600 * 4;
    p.control_state = 29;  // already down: the damage alone
    // The least q past 7168 whose root has the wanted steps.
    const auto steps = static_cast<std::uint32_t>(c.damage / 4);
    std::uint64_t lo = 7169, hi = 0xFFFFFFFFu;
    while (lo < hi) {
      const std::uint64_t mid = (lo + hi) / 2;
      if ((gv::root(static_cast<std::uint32_t>(mid)) >> 12) < steps) lo = mid + 1;
      else hi = mid;
    }
    const auto q = static_cast<std::uint32_t>(lo);
    ASSERT_EQ(gv::root(q) >> 12, steps) << c.damage;
    w.vibration.runs.clear();
    gv::press(w, {0, 100}, q);
    EXPECT_EQ(p.health, 409600 * 4 - c.damage) << c.damage;
    const auto run = std::find_if(w.vibration.runs.begin(), w.vibration.runs.end(),
                                  [](const auto& r) { return r.pattern == 10; });
    ASSERT_NE(run, w.vibration.runs.end()) << c.damage;
    EXPECT_EQ(run->strength, c.strength) << c.damage;
  }
}

TEST(Crush, NoPushOutsideTheYard) {
  for (const std::string map : {"map0_s00", "map1_s05"}) {
    cr::Bench b(with_table(0, map));
    const std::size_t j = waiting(b, {96000, 0, 40000, 0});
    // The player standing inside last frame's outline.
    auto& f = fields(b, j);
    for (auto& pt : f.outline) pt = {96000, 0, 40000};
    f.outline[2] = {96000 - 8000, 0, 40000 - 8000};
    f.outline[3] = {96000 - 8000, 0, 40000 + 8000};
    f.outline[5] = {96000 + 8000, 0, 40000 + 8000};
    f.outline[7] = {96000 + 8000, 0, 40000 - 8000};
    b.put_corve({96000 - 7500, 0, 40000, 0});
    b.world().corve.push = {0, 0};
    gv::crush(b.world(), j, {0, 0}, {0, 0});
    EXPECT_EQ(b.world().corve.push, (std::array<std::int32_t, 2>{0, 0}));
    const gv::Flat first = gv::outline_push(b.world(), j, {0, 0});
    if (map == "map1_s05") gv::crush(b.world(), j, first, {0, 0});
    const bool pushed = b.world().corve.push != std::array<std::int32_t, 2>{0, 0};
    const bool first_push = first != gv::Flat{0, 0};
    EXPECT_EQ(pushed, map == "map1_s05" && first_push) << map;
  }
}

// Thrown down by the crush, the player turns by the push's own heading:
// toward it in state 29 (pushed from ahead), away from it in state 30.
TEST(Crush, TheKnockDownTurnsByThePushsHeading) {
  // second = (200, 400) scales to S = (100, 529): a heading of about 122,
  // between the turn's step of 64 and a quarter turn.
  const double a = std::atan2(100.0, 529.0) * 4096.0 / (2.0 * 3.14159265358979);
  ASSERT_GT(a, 64.0);
  ASSERT_LT(a, 1024.0 - 64.0);
  struct Case {
    std::int16_t facing;
    std::int32_t state;
    std::int16_t heading_after;  // one step of 64 toward the push's heading, or away from it
  };
  for (const Case c : {Case{0, 29, 64}, Case{2048, 30, 2048 + 64}}) {
    cr::Bench b(with_table(0, "map1_s05"));
    const std::size_t j = waiting(b, {96000, 0, 40000, 0});
    auto& p = b.world().corve;
    p.health = 409600;
    p.control_state = 0;
    p.angles[1] = c.facing;
    p.crush_total = 7168;
    gv::crush(b.world(), j, {0, 0}, {200, 400});
    ASSERT_EQ(p.control_state, c.state) << c.facing;
    corve::logic::knocked(b.world());
    EXPECT_EQ(p.heading(), c.heading_after) << c.facing;
  }
}


// ---- traces against the golden file ------------------------------------------------------

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  // It waits for flag 130, searches, charges and closes in on the player,
  // roars at the first heavy loss, backs off and dies of the last hit (flag
  // 131), in the school's yard where its push reaches him.
  cr::Bench b(with_table(0, "map1_s05"));
  b.put_corve({96000, 0, 130000, 2048});
  const std::size_t j = b.spawn(gv::KIND, 0, {96000, 0, 100000, 0});
  out.push_back("trace yard");
  for (int i = 0; i < 600; ++i) {
    if (i == 10) b.world().save.set_story_flag(gv::LET_LOOSE);
    if (i == 200) b.hit(j, 4096 * 1600);
    if (i == 400) b.hit(j, 4096 * 30000);
    b.step();
    const Character& c = slot(b, j);
    const Fields& f = fields(b, j);
    const auto& p = b.world().corve;
    std::string line = fmt::format(
        R"({{"step":{},"state":{},"status":{},"keyframe":{},"at":[{},{}],"facing":{},"speed":{},"health":{},"flags":{},"goal":{},"push":[{},{}],"corve":[{},{},{}]}})",
        i, c.control_state, c.anim.status, c.anim.time >> 12, c.position[0], c.position[2], c.rotation[1], c.move_speed,
        c.health, f.flags, f.heading_goal, f.push_x, f.push_z, p.x, p.z, p.health);
    line.pop_back();
    for (const auto n : b.sounds()) line += fmt::format(R"(,"sound":{})", n);
    if (b.world().save.story_flag(gv::DEAD)) line += R"(,"flag":131)";
    out.push_back(line + "}");
  }
  EXPECT_TRUE(b.world().save.story_flag(gv::DEAD));
  EXPECT_EQ(slot(b, j).control_state, gv::DYING);
  game::testing::golden("gorvane.jsonl", out);
}

}  // namespace
}  // namespace game::chars::gorvane_test
