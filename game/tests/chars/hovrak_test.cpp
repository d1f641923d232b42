#include "game/src/chars/hovrak.hpp"

#include <algorithm>
#include <variant>

#include <gtest/gtest.h>

#include "game/src/chars/models.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/chars/last_fight_fixture.hpp"

namespace game::chars::hovrak_test {
namespace {

namespace cr = ::testing::creatures;
namespace fx = game::testing::fight;
using Fields = extras::Hovrak;

constexpr std::int32_t HOVRAK = 15;

// The bench with the player near the perch: slots far from him are let go.
cr::Setup near_perch(std::int32_t difficulty = 0) {
  cr::Setup s = fx::setup("map4_s05", difficulty);
  s.corve = {-468992, 0, 442368 + 24576, 2048};
  return s;
}

Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

// A Hovrak fighting from its perch, its first step taken.
std::size_t fighting(cr::Bench& b) {
  const std::size_t j = b.spawn(HOVRAK, 4, {-468992, 0, 442368, 0});
  b.step();
  return j;
}

std::size_t acid_blobs(const world::World& w) {
  return static_cast<std::size_t>(std::count_if(w.effects.slots.begin(), w.effects.slots.end(), [](const auto& s) {
    return std::holds_alternative<effects::AcidBlob>(s);
  }));
}

TEST(HovrakSetUp, ByStartStep) {
  for (const std::int32_t difficulty : {-1, 0, 1}) {
    cr::Bench b(near_perch(difficulty));
    ASSERT_EQ(b.failed(), "");
    const std::size_t perched = fighting(b);
    const std::size_t hidden = b.spawn(HOVRAK, 3, {-468992, 0, 442368, 0});
    const std::size_t other = b.spawn(HOVRAK, 7, {-468992, 0, 442368, 0});
    b.step();
    SCOPED_TRACE(difficulty);
    EXPECT_EQ(slot(b, perched).control_state, hovrak::FIGHTING);
    EXPECT_EQ(slot(b, perched).health, difficulty == 1 ? 24576000 : 16384000);
    EXPECT_EQ(fields(b, perched).flags & hovrak::RAGING, difficulty == 1 ? hovrak::RAGING : 0);
    EXPECT_EQ(b.world().chars.hovrak.spit_pause, difficulty == 1 ? 9830 : difficulty == -1 ? 16384 : 13107);
    EXPECT_EQ(slot(b, hidden).control_state, hovrak::ENTRANCE);
    EXPECT_EQ(slot(b, hidden).position, (std::array<std::int32_t, 3>(hovrak::HIDDEN)));
    EXPECT_EQ(fields(b, hidden).beat_loudness, -143);  // -144, then up by one in its first step
    EXPECT_EQ(slot(b, other).control_state, hovrak::START);  // set up again next step
  }
}

TEST(HovrakDamage, CappedByWhatWasTakenLately) {
  struct Case {
    std::int32_t difficulty;
    std::int32_t recent;  // before this step's decay of 150 × 136
    std::int32_t blow;
    std::int32_t taken;
  };
  const std::int32_t decay = 150 * 136;
  const Case cases[] = {
      {0, 0, 4096000, 1228800},            // 1000.0 takes 300.0
      {-1, 0, 4096000, 2048000},           // 500.0 on easy
      {0, 0, 409600, 409600},              // 100.0 whole
      {0, 1228800, 4096000, decay},        // full: only what decayed
      {0, 1228800 + decay, 4096000, 0},    // full after the decay: nothing, the hit still sounds
      {1, 614400, 409600, 409600},
  };
  for (const Case& c : cases) {
    cr::Bench b(near_perch(c.difficulty));
    const std::size_t j = fighting(b);
    fields(b, j).recent_damage = c.recent;
    const std::int32_t before = slot(b, j).health;
    b.hit(j, c.blow);
    b.step();
    SCOPED_TRACE(c.blow);
    SCOPED_TRACE(c.recent);
    EXPECT_EQ(before - slot(b, j).health, c.taken);
    EXPECT_EQ(fields(b, j).recent_damage, std::max(0, c.recent - decay) + c.taken);
    EXPECT_EQ(fields(b, j).hurt, c.taken >> 12);
    EXPECT_EQ(slot(b, j).damage, 0);
    EXPECT_NE(std::find(b.sounds().begin(), b.sounds().end(), 1570), b.sounds().end());
  }
}

TEST(HovrakDamage, HealthHeldAtOneWhileThePlayerIsDead) {
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  slot(b, j).health = 4096;
  b.world().corve.dead = 1;
  b.hit(j, 409600);
  b.step();
  EXPECT_EQ(slot(b, j).health, 1);
  EXPECT_EQ(slot(b, j).control_state, hovrak::FIGHTING);
  b.world().corve.dead = 0;
  b.hit(j, 409600);
  b.step();
  EXPECT_EQ(slot(b, j).health, 0);
  EXPECT_EQ(slot(b, j).control_state, hovrak::RECOIL);
  EXPECT_EQ(b.world().corve.no_damage, 1);
}

TEST(HovrakAim, TargetRulesByThePlayersBands) {
  struct Case {
    std::int32_t x, z;
    std::int32_t y;  // the target's height tells the rule: the player's + 3276, -4096 or 8192
    bool close;
  };
  const Case cases[] = {
      {-493000, 400000, 3276, false},  // in front of the structure: hover there, no sting
      {-495616, 400000, 8192, true},   {-491520, 400000, 8192, true},  // the band's ends are the third rule's
      {-491519, 400000, -4096, true},  {-471041, 400000, -4096, true}, {-471040, 400000, 8192, true},
      {-480000, 393216, 8192, true},   {-480000, 393217, -4096, true}, {-480000, 421887, -4096, true},
      {-480000, 421888, 8192, true},
  };
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  for (const Case& c : cases) {
    b.put_corve({c.x, 0, c.z, 0});
    const hovrak::Aim a = hovrak::aim(b.world(), j);
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.z);
    EXPECT_EQ(a.target[1], c.y);
    EXPECT_EQ(a.close, c.close);
  }
  // The second rule: on the line from the structure's centre through him.
  b.put_corve({-481280 + 8192, 0, 409600, 0});
  EXPECT_EQ(hovrak::aim(b.world(), j).target[0], -481280 + 8192 + 4915);
  EXPECT_EQ(hovrak::aim(b.world(), j).target[2], 409600);
}

TEST(HovrakKeepClear, BandsSidesAndFacing) {
  struct Case {
    std::int32_t x, y, z;
    std::int16_t facing;
    bool clear_of_it;
    std::array<std::int16_t, 3> push;
  };
  // Band B (heights -5324 … 6143): x -495616 … -471040, z 393216 … 421888, top -5324.
  const Case cases[] = {
      {-495616 - 8000, 0, 400000, 3072, false, {-192, -5324, 0}},    // west, facing away: keeps 8192
      {-495616 - 8192, 0, 400000, 3072, true, {0, -5324, 0}},        // at the keep-out distance: clear
      {-495616 - 4000, 0, 400000, 1024, false, {-96, -5324, 0}},     // facing it: keeps 4096
      {-495616 - 4096, 0, 400000, 1024, true, {0, -5324, 0}},
      {-471040 - 100, 0, 400000, 0, false, {0, -5324, 8192}},        // inside: pushed along its facing
      {-480000, 0, 421888 + 6000, 0, false, {0, -5324, 2192}},       // north, facing away
      {-480000, 7000, 400000, 0, false, {0, 6144 - 7000, 8192}},     // band A by height
      {-480000, -20481, 400000, 0, true, {0, 0, 0}},                 // above the structure: nothing
      // Band C (below -5324): x -485376 … -477184, z 405504 … 413696, top -20480.
      {-480000, -20480, 410000, 0, false, {0, 0, 8192}},             // at its top: inside, pushed
      {-480000, -20417, 410000, 0, false, {0, -63, 8192}},
  };
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  for (const Case& c : cases) {
    slot(b, j).rotation[1] = c.facing;
    slot(b, j).shape.values[1] = 0;
    const bool near = hovrak::keep_clear(b.world(), j, {c.x, c.y, c.z});
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
    EXPECT_EQ(!near, c.clear_of_it);
    EXPECT_EQ(b.world().chars.hovrak.push, c.push);
  }
}

// In the entrance the wing beat's loudness rises by one a frame up to 64.
TEST(HovrakEntrance, TheWingBeatRisesByOneTo64) {
  for (const std::int16_t from : {std::int16_t{62}, std::int16_t{63}, std::int16_t{64}}) {
    cr::Bench b(near_perch());
    const std::size_t j = b.spawn(HOVRAK, 3, {-468992, 0, 442368, 0});
    b.step();
    ASSERT_EQ(slot(b, j).control_state, hovrak::ENTRANCE);
    fields(b, j).beat_loudness = from;
    b.step();
    EXPECT_EQ(fields(b, j).beat_loudness, std::min<std::int16_t>(64, static_cast<std::int16_t>(from + 1))) << from;
  }
}

// Shown for its entrance (state step 1), it flies down from its hiding
// place to height 8192 over the same x and z, and stays there.
TEST(HovrakEntrance, ItFliesDownToHeight8192) {
  cr::Bench b(near_perch());
  const std::size_t j = b.spawn(HOVRAK, 3, {-468992, 0, 442368, 0});
  b.step();
  ASSERT_EQ(slot(b, j).control_state, hovrak::ENTRANCE);
  slot(b, j).state_step = 1;
  const auto from = slot(b, j).position;
  int steps = 0;
  for (; steps < 600 && slot(b, j).position[1] != 8192; ++steps) b.step();
  EXPECT_LT(steps, 600);
  b.step();
  EXPECT_EQ(slot(b, j).position[1], 8192);
  EXPECT_EQ(slot(b, j).position[0], from[0]);
  EXPECT_EQ(slot(b, j).position[2], from[2]);
  EXPECT_EQ(slot(b, j).anim.visible & 1, 1);
}

// Bends 3 to 14 turn bones 14, 15, 17, 18, 20, 21, 23, 24, 26, 27, 29 and 30
// in that order, each its own bone alone.
TEST(HovrakPose, EachBendTurnsItsOwnBone) {
  constexpr std::size_t BENT[] = {14, 15, 17, 18, 20, 21, 23, 24, 26, 27, 29, 30};
  const auto posed = [](std::optional<std::size_t> bend) {
    cr::Bench b(near_perch());
    const std::size_t j = fighting(b);
    auto* model = models::model_of(b.world().chars.models, slot(b, j).kind);
    EXPECT_NE(model, nullptr);
    if (!model) return std::vector<anim::bones::Bone>{};
    model->bones.grow(31);
    for (std::size_t i = 6; i < 31; ++i) model->bones.list[i].rotation = anim::bones::IDENTITY;  // not posed by the figure
    b.world().chars.hovrak.bends = {};
    if (bend) b.world().chars.hovrak.bends[*bend] = 512;
    b.step();
    return model->bones.list;
  };
  const std::vector<anim::bones::Bone> plain = posed(std::nullopt);
  ASSERT_GE(plain.size(), 31u);
  for (const std::size_t n : {std::size_t{3}, std::size_t{9}, std::size_t{10}, std::size_t{11}, std::size_t{14}}) {
    const std::vector<anim::bones::Bone> bent = posed(n);
    ASSERT_EQ(bent.size(), plain.size());
    for (std::size_t i = 1; i < 31; ++i) {
      EXPECT_EQ(bent[i].rotation != plain[i].rotation, i == BENT[n - 3]) << "bend " << n << ", bone " << i;
    }
  }
}

TEST(HovrakRecoil, LightAndHeavyLengthsThenRageOrDeath) {
  struct Case {
    bool heavy;
    bool killed;
    std::int32_t steps;  // steps of 136 until the recoil's time passes
    std::uint8_t after;
  };
  const Case cases[] = {
      {false, false, 4505 / 136 + 1, hovrak::FIGHTING},
      {true, false, 6553 / 136 + 1, hovrak::FIGHTING},
      {false, true, 4505 / 136 + 1, hovrak::DEAD},
  };
  for (const Case& c : cases) {
    cr::Bench b(near_perch());
    const std::size_t j = fighting(b);
    slot(b, j).control_state = hovrak::RECOIL;
    if (c.heavy) fields(b, j).flags |= hovrak::HEAVY;
    if (c.killed) slot(b, j).health = 0;
    std::int32_t steps = 0;
    while (slot(b, j).control_state == hovrak::RECOIL && steps < 200) {
      b.step();
      ++steps;
    }
    SCOPED_TRACE(::testing::Message() << c.heavy << c.killed);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(slot(b, j).control_state, c.after);
    EXPECT_EQ(b.world().chars.hovrak.recoil_timer, 0);
    EXPECT_EQ(b.world().chars.hovrak.bends, (std::array<std::int16_t, 15>{}));
    EXPECT_EQ((fields(b, j).flags & hovrak::RAGING) != 0, c.heavy);
    EXPECT_EQ(fields(b, j).flags & hovrak::HEAVY, 0);
    if (c.heavy) {
      EXPECT_GE(fields(b, j).rage_timer, 98304);
    }
    EXPECT_EQ(b.world().save.story_flag(hovrak::KILLED_FLAG), c.killed);
  }
}

TEST(HovrakRecoil, TheBendsSwingOutAndBack) {
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  slot(b, j).control_state = hovrak::RECOIL;
  std::int16_t most = 0;
  for (int i = 0; i < 20; ++i) {
    b.step();
    most = std::max(most, b.world().chars.hovrak.bends[12]);  // base 704
  }
  EXPECT_GT(most, 600);
  EXPECT_LE(most, 704);
}

TEST(HovrakDead, WaitsForTheFallFlag) {
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  slot(b, j).control_state = hovrak::DEAD;
  slot(b, j).anim.status = 19;
  for (int i = 0; i < 3; ++i) {
    b.step();
    EXPECT_EQ(slot(b, j).anim.status, 19);
    EXPECT_EQ(slot(b, j).move_speed, 0);
  }
  b.world().save.set_story_flag(hovrak::FALL_FLAG);
  b.step();
  EXPECT_EQ(slot(b, j).anim.status, 10);
  EXPECT_NE(std::find(b.sounds().begin(), b.sounds().end(), 1573), b.sounds().end());
  b.step();
  EXPECT_EQ(std::find(b.sounds().begin(), b.sounds().end(), 1573), b.sounds().end());
}

TEST(HovrakSpit, OneBlobOrThreeWhileRaging) {
  for (const bool raging : {false, true}) {
    cr::Bench b(near_perch());
    const std::size_t j = fighting(b);
    auto& c = slot(b, j);
    c.anim.status = 25;
    c.anim.time = 18 << 12;
    c.anim.keyframe = 18;
    if (raging) {
      fields(b, j).flags |= hovrak::RAGING;
      fields(b, j).rage_timer = 40000;
    }
    const std::size_t before = acid_blobs(b.world());
    b.step();
    SCOPED_TRACE(raging);
    EXPECT_EQ(acid_blobs(b.world()), before + (raging ? 3 : 1));
    EXPECT_NE(fields(b, j).flags & hovrak::SPIT_PENDING, 0);
    const std::int32_t pause = b.world().chars.hovrak.spit_pause;
    EXPECT_GE(fields(b, j).spit_timer, (pause * 3072) >> 12);
    EXPECT_LT(fields(b, j).spit_timer, pause);
    EXPECT_NE(std::find(b.sounds().begin(), b.sounds().end(), 1572), b.sounds().end());
    // Pending: no second spit.
    b.step();
    EXPECT_EQ(acid_blobs(b.world()), before + (raging ? 3 : 1));
  }
}

// Flying, it may start a spit (one time in four) only while the player is
// nearer than 26624. Its distance is 64 times a root of eight significant
// bits: next to 26624 it reads 26496 or 26688, nothing between.
TEST(HovrakSpit, OnlyNearerThan26624) {
  struct Case {
    std::int32_t distance;
    bool spits;
  };
  for (const Case c : {Case{26496, true}, Case{26624, false}, Case{26688, false}, Case{20480, true},
                       Case{28672, false}}) {
    cr::Bench b(near_perch());
    const std::size_t j = fighting(b);
    auto& w = b.world();
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    auto& h = slot(b, j);
    h.anim.status = 19;
    h.anim.time = 0;
    h.position = {w.corve.x - (*gap)[0], -8192, w.corve.z - (*gap)[1]};
    h.rotation[1] = static_cast<std::int16_t>(maths::atan2(w.corve.x - h.position[0], w.corve.z - h.position[2]));
    h.heading = h.rotation[1];
    fields(b, j).flags &= static_cast<std::uint16_t>(~hovrak::SPIT_PENDING);
    const auto spit = [](std::uint32_t r) { return (r & 0x60000) == 0; };
    b.force({spit, spit, spit, spit, spit, spit, spit, spit});
    b.step();
    EXPECT_EQ(slot(b, j).anim.status >> 1, c.spits ? 12 : 9) << c.distance;
  }
}

TEST(HovrakSpit, TheLeadIsTakenFromTheOldestTrailPoint) {
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  auto& w = b.world();
  // Standing still for eight steps: no lead; the blob flies at him.
  auto& trail = w.chars.hovrak.trail;
  for (std::size_t i = 0; i < 8; ++i) {
    trail[3 * i] = w.corve.x;
    trail[3 * i + 1] = w.corve.y;
    trail[3 * i + 2] = w.corve.z;
  }
  auto& c = slot(b, j);
  c.anim.status = 25;
  c.anim.time = 18 << 12;
  c.anim.keyframe = 18;
  for (auto& e : w.effects.slots) e = effects::Free{};
  b.step();
  const auto blob = std::find_if(w.effects.slots.begin(), w.effects.slots.end(),
                                 [](const auto& s) { return std::holds_alternative<effects::AcidBlob>(s); });
  ASSERT_NE(blob, w.effects.slots.end());
  const auto& a = std::get<effects::AcidBlob>(*blob);
  const std::int32_t toward = maths::atan2(w.corve.x + w.corve.shape.values[8] - a.x, w.corve.z + w.corve.shape.values[9] - a.z);
  EXPECT_LE(std::abs(maths::wrap_angle(a.heading - toward)), 2);
}

TEST(HovrakSpit, LeadsAMovingPlayerByTheForcedFactors) {
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  auto& w = b.world();
  // He came 8192 along +x over the trail's eight places; the factors forced
  // to 1.0 lead him by that much again.
  auto& trail = w.chars.hovrak.trail;
  trail[21] = w.corve.x - 8192;
  trail[22] = w.corve.y;
  trail[23] = w.corve.z;
  auto& c = slot(b, j);
  c.anim.status = 25;
  c.anim.time = 18 << 12;
  c.anim.keyframe = 18;
  for (auto& e : w.effects.slots) e = effects::Free{};
  const auto unit = [](std::uint32_t r) { return ((r >> 17) & 4095) == 0; };
  b.force({unit, unit});
  const auto& shape = w.corve.shape.values;
  const std::array<std::int32_t, 3> target{w.corve.x + shape[8] + 8192, std::clamp(w.corve.y, -4096, 8192) + shape[2],
                                           w.corve.z + shape[9]};
  b.step();
  const auto blob = std::find_if(w.effects.slots.begin(), w.effects.slots.end(),
                                 [](const auto& e) { return std::holds_alternative<effects::AcidBlob>(e); });
  ASSERT_NE(blob, w.effects.slots.end());
  const auto& a = std::get<effects::AcidBlob>(*blob);
  EXPECT_EQ(a.heading, static_cast<std::int16_t>(maths::atan2(target[0] - a.x, target[2] - a.z)));
}

TEST(HovrakFlyTo, StopsAtATargetItReachesAndKeepsItsLeastSpeed) {
  cr::Bench b(near_perch());
  const std::size_t j = fighting(b);
  auto& c = slot(b, j);
  const hovrak::Point near{c.position[0] + 100, c.position[1], c.position[2]};
  hovrak::fly_to(b.world(), j, near, 0);
  EXPECT_EQ(c.move_speed, 0);
  EXPECT_EQ(c.position[0], near[0]);
  const hovrak::Point far{c.position[0] + 100000, c.position[1], c.position[2]};
  c.move_speed = 0;
  hovrak::fly_to(b.world(), j, far, 0);
  EXPECT_EQ(c.move_speed, 8192);  // calm's least
  fields(b, j).flags |= hovrak::RAGING;
  hovrak::fly_to(b.world(), j, far, 0);
  EXPECT_EQ(c.move_speed, 14336);
  // Far targets are faced; turning builds up its speed.
  EXPECT_NE(fields(b, j).turn_speed, 0);
}

// Flying to a target farther than 26624 it faces the target; nearer, it
// turns to the look heading it is given.
TEST(HovrakFlyTo, FacesATargetFartherThan26624ElseTheLookHeading) {
  struct Case {
    std::int32_t distance;
    bool faces_target;
  };
  EXPECT_FALSE(tracing::offset_of(26560));  // nothing between 26496 and 26624
  for (const Case c : {Case{26496, false}, Case{26624, false}, Case{26688, true}, Case{40960, true}}) {
    cr::Bench b(near_perch());
    const std::size_t j = fighting(b);
    auto& h = slot(b, j);
    ASSERT_GT(b.world().clock.delta_time, 0);
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    // It already faces the target, without turning; the look heading a
    // quarter turn off it.
    const hovrak::Point target{h.position[0] + (*gap)[0], h.position[1], h.position[2] + (*gap)[1]};
    const auto toward = static_cast<std::int16_t>(maths::atan2((*gap)[0], (*gap)[1]));
    h.rotation[1] = toward;
    fields(b, j).turn_speed = 0;
    hovrak::fly_to(b.world(), j, target, toward + 1024);
    EXPECT_EQ(h.rotation[1] == toward, c.faces_target) << c.distance << " facing " << h.rotation[1];
    EXPECT_EQ(fields(b, j).turn_speed == 0, c.faces_target) << c.distance;
  }
}

TEST(HovrakTrace, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // Hidden until the scene shows it (step 1) and lets it fight (step 2);
    // it hovers about the player standing at its height and stings; a heavy
    // blow makes it reel and rage; the player steps down from its height and
    // it spits three blobs at a time; a last blow kills it (flag 350) and it
    // falls once the story says so (flag 351).
    // Its table chained as its statuses lead: the sting's and the spit's
    // wind-ups into them, both back to the flight, the fall into lying.
    cr::Setup s = near_perch();
    s.data = [data = s.data](data::GameData& d) {
      data(d);
      auto rows = fx::chained(28, {{3, 19}, {25, 19}});
      for (const std::size_t st : {3, 25}) {
        rows[st].start_keyframe = 0;
        rows[st].end_keyframe = 31;
        rows[st - 1].end_keyframe = 0;
      }
      rows[19].start_keyframe = 191;
      rows[19].end_keyframe = 223;
      fx::table(d.maps.maps[0], "hovrak", rows);
    };
    cr::Bench b(s);
    b.put_corve({-462000, 8192, 452000, 2048});
    const std::size_t j = b.spawn(HOVRAK, 3, {-468992, 0, 442368, 0});
    fx::trace(out, "entrance_and_fight", b, 260, [&](int i) {
      auto& s = b.world().chars.slots[j];
      if (i == 3) s.state_step = 1;
      if (i == 20) s.state_step = 2;
      if (i == 120) {
        s.extras.as<Fields>().hurt_long = 1100;
        b.hit(j, 4096000);
      }
      if (i == 125) b.put_corve({-462000, 0, 452000, 2048});
      if (i == 200) {
        s.health = 4096;
        b.hit(j, 409600);
      }
      if (i == 240) b.world().save.set_story_flag(hovrak::FALL_FLAG);
      return 2;
    });
  }
  {
    // A paused step poses it and sounds, nothing more.
    cr::Bench b(near_perch());
    fighting(b);
    fx::trace(out, "paused", b, 6, [](int i) { return i == 3 ? 0 : 2; });
  }
  game::testing::golden("hovrak.jsonl", out);
}

}  // namespace
}  // namespace game::chars::hovrak_test
