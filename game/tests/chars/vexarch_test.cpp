#include "game/src/chars/vexarch.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/chars/broodel.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/chars/last_fight_fixture.hpp"

namespace game::chars::vexarch_test {
namespace {

namespace cr = ::testing::creatures;
namespace fx = game::testing::fight;
using cr::Place;
using Fields = extras::Vexarch;

constexpr std::int32_t VEXARCH = 22, LITTLE = 41;
constexpr Place HOME{96000, 0, 40000, 0};  // the player at (96000, 120000) lies ahead

Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

std::size_t active_bolts(const world::World& w) {
  return static_cast<std::size_t>(std::count_if(w.effects.bolts.list.begin(), w.effects.bolts.list.end(),
                                                 [](const effects::bolts::Bolt& bolt) { return bolt.active != 0; }));
}

// A Vexarch waiting for its cast (control state 11) with the lightning on.
std::size_t fighting(cr::Bench& b) {
  const std::size_t j = b.spawn(VEXARCH, vexarch::FIGHT_BEGINS, HOME);
  b.step();
  return j;
}

TEST(VexarchSetUp, HealthTimerAndStateByDifficultyAndStartStep) {
  struct Case {
    std::int32_t difficulty;
    std::uint8_t start;
    std::int32_t health, fight_timer;
    std::uint8_t state;
  };
  const Case cases[] = {
      {-1, 0, 122880000, 122880, vexarch::WAITING},  {0, 1, 163840000, 122880, vexarch::WAITING},
      {0, 2, 163840000, 122880, vexarch::POSED},     {1, 5, 163840000, 1228800, vexarch::RISEN},
      {1, 10, 163840000, 1228800, vexarch::TURNING},  // the fight begins at once
  };
  for (const Case& c : cases) {
    cr::Bench b(fx::setup("map7_s03", c.difficulty));
    ASSERT_EQ(b.failed(), "");
    const std::size_t j = b.spawn(VEXARCH, c.start, HOME);
    b.step();
    SCOPED_TRACE(c.start);
    EXPECT_EQ(slot(b, j).health, c.health);
    EXPECT_EQ(slot(b, j).control_state, c.state);
    EXPECT_EQ(slot(b, j).shape.values[4], 1228);
    EXPECT_EQ(slot(b, j).shape.kind, 4);
    EXPECT_EQ(slot(b, j).flags & 0x104, 0x104);
    // The first step's own fight timer, lowered once (the player has no gun).
    EXPECT_EQ(fields(b, j).fight_timer, c.state == vexarch::WAITING ? c.fight_timer
                                                                     : c.fight_timer - b.world().clock.delta_time);
  }
}

TEST(VexarchFight, TheFightStartsTheLightningAndTurnsToTheCast) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  const auto& bolts = b.world().effects.bolts;
  EXPECT_EQ(bolts.list.size(), effects::bolts::BOLT_COUNT);
  EXPECT_EQ(bolts.owner, 0);
  EXPECT_EQ(bolts.owner_kind, 22u);
  EXPECT_EQ(bolts.place[0], 0);  // 96000 and 40000 lie in the first grid square
  EXPECT_EQ(fields(b, j).bolt_flags & 4, 4);
  EXPECT_EQ(slot(b, j).control_state, vexarch::TURNING);
  EXPECT_GE(fields(b, j).timer, 20480 - b.world().clock.delta_time);
  // The wait runs down, then the cast begins: normal damage off.
  fields(b, j).timer = 0;
  b.step();
  b.step();
  EXPECT_EQ(slot(b, j).control_state, vexarch::CASTING);
  EXPECT_EQ(slot(b, j).flags & broodel::NORMAL_DAMAGE, 0);
  EXPECT_EQ(slot(b, j).state_step, 1);
}

TEST(VexarchDamage, BeatenBelowTwentyNeverWhileThePlayerIsDead) {
  struct Case {
    std::int32_t left;  // health after the blow
    bool casting;  // damage counts ten times
    bool dead;
    std::uint8_t state;
    std::int32_t health;
  };
  const std::int32_t H = 100 * 4096;
  const Case cases[] = {
      {81919, false, false, vexarch::BEATEN, 0},       // 19.99…: beaten
      {81920, false, false, vexarch::TURNING, 81920},  // 20.0: not
      {81919, false, true, vexarch::TURNING, 81919},   // the player dead: it stays as it fell
      {-5000, false, true, vexarch::TURNING, 0},
      {81910, true, false, vexarch::BEATEN, 0},  // blows a tenth as big
      {81920, true, false, vexarch::TURNING, 81920},
  };
  for (const Case& c : cases) {
    cr::Bench b(fx::setup("map7_s03"));
    const std::size_t j = fighting(b);
    slot(b, j).health = H;
    fields(b, j).timer = 100000;
    if (c.casting) slot(b, j).flags &= static_cast<std::uint16_t>(~broodel::NORMAL_DAMAGE);
    b.world().corve.dead = c.dead ? 1 : 0;
    b.world().corve.no_damage = 1;
    const std::int32_t blow = H - c.left;
    b.hit(j, c.casting ? blow / 10 : blow);
    b.step();
    SCOPED_TRACE(c.left);
    EXPECT_EQ(slot(b, j).control_state, c.state);
    EXPECT_EQ(slot(b, j).health, c.health);
    EXPECT_EQ(fields(b, j).defeated, c.state == vexarch::BEATEN ? 1 : 0);
    EXPECT_EQ(slot(b, j).damage, 0);
    EXPECT_EQ(b.world().corve.no_damage, 0);  // cleared by the beating blow, dead or not
  }
}

// Each step the player is spared damage exactly while the Vexarch's down flag
// is set.
TEST(VexarchDamage, ThePlayerIsSparedWhileItIsDown) {
  for (const bool down : {false, true}) {
    cr::Bench b(fx::setup("map7_s03"));
    const std::size_t j = fighting(b);
    fields(b, j).timer = 100000;
    if (down) {
      slot(b, j).flags |= broodel::DOWN;
    } else {
      slot(b, j).flags &= static_cast<std::uint16_t>(~broodel::DOWN);
    }
    b.world().corve.no_damage = down ? 0 : 1;
    b.step();
    ASSERT_EQ((slot(b, j).flags & broodel::DOWN) != 0, down);
    EXPECT_EQ(b.world().corve.no_damage, down ? 1 : 0) << down;
  }
}

TEST(VexarchDamage, BeatenItSetsItsFlagHalfASecondLater) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  b.hit(j, slot(b, j).health);
  b.step();
  ASSERT_EQ(slot(b, j).control_state, vexarch::BEATEN);
  std::int32_t steps = 0;
  while (slot(b, j).control_state == vexarch::BEATEN && steps < 100) {
    b.step();
    ++steps;
  }
  EXPECT_TRUE(b.world().save.story_flag(vexarch::BEATEN_FLAG));
  EXPECT_EQ(slot(b, j).control_state, vexarch::DOWN);
  // 2048 run down by two-frame steps of 136 (the first at the beating).
  EXPECT_EQ(steps, 2048 / 136 + 1);
}

TEST(VexarchFightTimer, GivesInWithoutAGunAndNeverWithOne) {
  for (const bool gun : {false, true}) {
    cr::Bench b(fx::setup("map7_s03"));
    if (gun) b.world().save.items = {{160, 5, 0, 0}};
    const std::size_t j = fighting(b);
    const std::int32_t before = fields(b, j).fight_timer;
    b.step();
    EXPECT_EQ(fields(b, j).fight_timer, gun ? before : before - b.world().clock.delta_time);
    fields(b, j).fight_timer = gun ? -1 : 50;
    b.step();  // lowered below 0 (no gun); a timer already below 0 gives in even with a gun
    b.step();
    EXPECT_EQ(slot(b, j).control_state, vexarch::BEATEN) << gun;
    EXPECT_EQ(slot(b, j).health, 0);
  }
}

TEST(VexarchCast, StepsWithForcedDraws) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  auto& w = b.world();
  auto& c = slot(b, j);
  c.control_state = vexarch::CASTING;
  c.state_step = 1;
  fields(b, j).timer = 1000;
  // Step 1: a bolt 1 in 16 (bits 21..24 of the draw).
  b.force({[](std::uint32_t r) { return ((r >> 21) & 15) != 0; }});
  vexarch::cast(w, j, true);
  EXPECT_EQ(active_bolts(w), 0u);
  EXPECT_EQ(c.state_step, 1);
  EXPECT_EQ(fields(b, j).timer, 1000 - w.clock.delta_time);
  b.force({[](std::uint32_t r) { return ((r >> 21) & 15) == 0; }});
  fields(b, j).timer = -1;
  vexarch::cast(w, j, true);
  EXPECT_EQ(active_bolts(w), 1u);
  EXPECT_EQ(c.state_step, 2);
  EXPECT_EQ(fields(b, j).timer, 10240 - w.clock.delta_time);
  // Step 2 ends only while the player lies within 135 of its facing.
  w.effects.bolts.list.assign(effects::bolts::BOLT_COUNT, {});
  effects::bolts::start_bolts(w);
  const std::size_t pieces = w.effects.bolts.pieces.size();
  b.force({[](std::uint32_t r) { return ((r >> 21) & 15) != 0; },  // no bolt
           [](std::uint32_t r) { return ((r >> 21) & 1) == 0; },   // the short bolt and its flash
           [](std::uint32_t r) { return ((r >> 19) & 63) != 0; }});  // no bolt to the floor
  fields(b, j).timer = -1;
  c.rotation[1] = 2048;  // facing away
  vexarch::cast(w, j, true);
  EXPECT_GE(active_bolts(w), 1u);  // the floor's chance follows the short bolt's own draws
  ASSERT_EQ(w.effects.bolts.pieces.size(), pieces + 1);
  EXPECT_EQ(w.effects.bolts.pieces.back().kind, 3);
  EXPECT_EQ(w.effects.bolts.pieces.back().size, 18432);
  EXPECT_EQ(c.state_step, 2);
  c.rotation[1] = static_cast<std::int16_t>(maths::atan2(w.corve.x - c.position[0], w.corve.z - c.position[2]));
  fields(b, j).timer = -1;
  vexarch::cast(w, j, true);
  EXPECT_EQ(c.state_step, 3);
  EXPECT_EQ(fields(b, j).timer, 1228 - w.clock.delta_time);
  // Step 3 always bolts; then 4; then 5 ends the cast.
  const std::size_t before = active_bolts(w);
  b.force({[](std::uint32_t r) { return ((r >> 21) & 1) != 0; }, [](std::uint32_t r) { return ((r >> 19) & 63) != 0; }});
  fields(b, j).timer = -1;
  vexarch::cast(w, j, true);
  EXPECT_EQ(active_bolts(w), before + 1);
  EXPECT_EQ(c.state_step, 4);
  fields(b, j).timer = -1;
  vexarch::cast(w, j, true);
  EXPECT_EQ(c.state_step, 5);
  vexarch::cast(w, j, true);
  EXPECT_EQ(c.control_state, vexarch::TURNING);
  EXPECT_EQ(c.state_step, 0);
  EXPECT_EQ(c.flags & broodel::NORMAL_DAMAGE, broodel::NORMAL_DAMAGE);
}

// The arc bolts of the cast's third step (1 in 2) and fourth (1 in 8) aim
// at the player moved by the lead's x and z: the bolt is the one an arc from
// its hand with that lead makes after the same draw.
TEST(VexarchCast, ItsArcsAimByTheLead) {
  struct Case {
    std::uint8_t step;
    std::uint32_t mask;  // the draw's bits that must be clear for the arc
  };
  for (const Case c : {Case{3, 0x200000}, Case{4, 0xA20000}}) {
    SCOPED_TRACE(::testing::Message() << int{c.step});
    cr::Bench b(fx::setup("map7_s03"));
    const std::size_t j = fighting(b);
    auto& w = b.world();
    auto& s = slot(b, j);
    s.control_state = vexarch::CASTING;
    s.state_step = c.step;
    fields(b, j).timer = 1000;
    w.effects.bolts.list.assign(effects::bolts::BOLT_COUNT, {});
    effects::bolts::start_bolts(w);
    w.effects.bolts.corve_motion = {4096, -8192};
    const broodel::Point hand = broodel::bone_place(w, j, 2);
    b.force({[c](std::uint32_t r) { return (r & c.mask) == 0; }});
    const std::uint32_t from = w.random.state;
    const auto before = w.effects.bolts;
    vexarch::cast(w, j, true);
    const std::vector<effects::bolts::Bolt> got = w.effects.bolts.list;
    w.effects.bolts = before;
    w.random.state = from;
    w.random.next();
    effects::bolts::arc_bolt_to_corve(w, hand, 4096, -8192);
    std::size_t arc = 0;
    while (arc < w.effects.bolts.list.size() && w.effects.bolts.list[arc].active == 0) ++arc;
    ASSERT_LT(arc, got.size());
    EXPECT_EQ(got[arc], w.effects.bolts.list[arc]);
    // Aimed by another lead, the bolt would differ.
    w.effects.bolts = before;
    w.random.state = from;
    w.random.next();
    effects::bolts::arc_bolt_to_corve(w, hand, 4096, 8192);
    EXPECT_NE(got[arc], w.effects.bolts.list[arc]);
  }
}

// The cast's second step ends only while the player lies within 135 of its
// facing, either side.
TEST(VexarchCast, TheSecondStepEndsWithin135) {
  for (const std::int32_t off : {135, 136, -135, -136}) {
    cr::Bench b(fx::setup("map7_s03"));
    const std::size_t j = fighting(b);
    auto& w = b.world();
    auto& c = slot(b, j);
    c.control_state = vexarch::CASTING;
    c.state_step = 2;
    b.force({[](std::uint32_t r) { return ((r >> 21) & 15) != 0; }, [](std::uint32_t r) { return ((r >> 21) & 1) != 0; },
             [](std::uint32_t r) { return ((r >> 19) & 63) != 0; }});  // no bolt of any kind
    const std::int32_t to = maths::atan2(w.corve.x - c.position[0], w.corve.z - c.position[2]);
    c.rotation[1] = static_cast<std::int16_t>(to - off);
    ASSERT_EQ(broodel::off_corve(w, j), off);
    fields(b, j).timer = -1;
    vexarch::cast(w, j, true);
    EXPECT_EQ(c.state_step, std::abs(off) <= 135 ? 3 : 2) << off;
  }
}

// On hard the cast's first step waits 4096, else 10240.
TEST(VexarchCast, TheFirstStepsWaitByDifficulty) {
  for (const std::int32_t difficulty : {1, 0, -1}) {
    cr::Bench b(fx::setup("map7_s03", difficulty));
    const std::size_t j = fighting(b);
    auto& c = slot(b, j);
    c.control_state = vexarch::CASTING;
    c.state_step = 1;
    b.force({[](std::uint32_t r) { return ((r >> 21) & 15) != 0; }});
    fields(b, j).timer = -1;
    vexarch::cast(b.world(), j, true);
    EXPECT_EQ(fields(b, j).timer, (difficulty == 1 ? 4096 : 10240) - b.world().clock.delta_time) << difficulty;
  }
}

// Rising, its step goes up at steps 1 to 4 only, when the timer reaches
// step x 4096 + 2048.
TEST(VexarchRising, ItsStepClimbsToFiveAndNoFurther) {
  struct Case {
    std::uint8_t step;
    std::int32_t timer;  // before the step's time is added
    std::uint8_t after;
  };
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = b.spawn(VEXARCH, vexarch::POSED, HOME);
  b.step();
  auto& w = b.world();
  const std::int32_t dt = w.clock.delta_time;
  for (const Case c : {Case{1, 6144 - dt - 1, 1}, Case{1, 6144 - dt, 2}, Case{4, 18432 - dt, 5}, Case{5, 99999, 5}}) {
    auto& s = slot(b, j);
    s.control_state = vexarch::RISING;
    s.state_step = c.step;
    s.anim.status = 4;
    fields(b, j).timer = c.timer;
    vexarch::control(w, b.io(), j);
    EXPECT_EQ(slot(b, j).state_step, c.after) << int{c.step} << " " << c.timer;
  }
}

// Beaten or down it shows status 6, unless it is in the cast's status 7.
TEST(VexarchBeaten, Status6UnlessCasting) {
  for (const std::uint8_t state : {vexarch::BEATEN, vexarch::DOWN}) {
    for (const std::uint8_t status : {std::uint8_t{7}, std::uint8_t{3}}) {
      cr::Bench b(fx::setup("map7_s03"));
      const std::size_t j = fighting(b);
      auto& c = slot(b, j);
      c.control_state = state;
      c.state_step = 0;
      c.anim.status = status;
      vexarch::control(b.world(), b.io(), j);
      EXPECT_EQ(c.anim.status, status == 7 ? 7 : 6) << int{state} << " " << int{status};
    }
  }
}

TEST(VexarchAnimate, BandsAndTheirSounds) {
  struct Case {
    std::int32_t keyframe, band;
  };
  const Case cases[] = {{0, 1},    {28, 1},    {29, 2},    {55, 2},   {56, 3},  {74, 3},  {75, 4},
                        {89, 4},   {90, 3},    {99, 3},    {100, 4},  {104, 4}, {105, -1}, {256, -1},
                        {257, 0},  {299, 0},   {300, -1},  {332, -1}, {333, 3}, {338, 3}, {339, 0},
                        {340, -1}, {1000, -1}};
  for (const Case& c : cases) EXPECT_EQ(vexarch::band(c.keyframe), c.band) << c.keyframe;
  // Entering band 2 from band 1 plays 1678; staying in it plays nothing.
  cr::Bench b(fx::setup("map7_s03", 0, [](records::maps::Map& m) {
    fx::table(m, "vexarch", {{1, 0, 0, false, 0, 0, 0}, {1, 1, 1, false, 0x1E000, 20, 40},
                             {1, 2, 2, false, 0x1E000, 250, 260}});
  }));
  const std::size_t j = b.spawn(VEXARCH, vexarch::POSED, HOME);
  b.step();
  auto& c = slot(b, j);
  c.anim.status = 1;
  c.anim.unlocked = 1;
  c.anim.time = (28 << 12) + 100;
  c.anim.keyframe = 28;
  vexarch::animate(b.world(), j);
  EXPECT_EQ(c.anim.keyframe, 29);
  EXPECT_EQ(b.world().sound.requests.recorded_effects.back().second, 1678);
  const std::size_t heard = b.world().sound.requests.recorded_effects.size();
  vexarch::animate(b.world(), j);
  EXPECT_EQ(b.world().sound.requests.recorded_effects.size(), heard);
  // Back into band 1 (the loop wraps from 40 to 20) plays 1677; into band 0, 1676.
  c.anim.time = (40 << 12) + 4000;
  c.anim.keyframe = 40;
  vexarch::animate(b.world(), j);
  ASSERT_LT(c.anim.keyframe, 29);
  EXPECT_EQ(b.world().sound.requests.recorded_effects.back().second, 1677);
  c.anim.status = 2;
  c.anim.time = (256 << 12) + 4000;
  c.anim.keyframe = 256;
  vexarch::animate(b.world(), j);
  ASSERT_EQ(c.anim.keyframe, 257);
  EXPECT_EQ(b.world().sound.requests.recorded_effects.back().second, 1676);
}

TEST(VexarchView, TheBossViewHeightFollowsBoneTwoOutsideStatusSeven) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = b.spawn(VEXARCH, vexarch::POSED, {96000, -8192, 40000, 0});
  b.step();
  const std::int32_t y = broodel::bone_place(b.world(), j, 2)[1];
  EXPECT_NE(y, 0);
  EXPECT_EQ(b.world().boss_view_height, static_cast<std::int32_t>((std::int64_t{y} * 2662) >> 12));
  b.world().boss_view_height = 77;
  slot(b, j).anim.status = 7;
  b.step();
  EXPECT_EQ(b.world().boss_view_height, 77);
}

TEST(VexarchPaused, OnlyThePoseAndTheLightningRun) {
  cr::Bench b(fx::setup("map7_s03"));
  const std::size_t j = fighting(b);
  b.world().effects.bolts.corve_motion = {5, 6};
  b.hit(j, 4096000);
  const Character before = slot(b, j);
  b.step(0);
  EXPECT_EQ(slot(b, j).damage, 4096000);  // not taken
  EXPECT_EQ(slot(b, j).health, before.health);
  EXPECT_EQ(slot(b, j).control_state, before.control_state);
  EXPECT_EQ(b.world().effects.bolts.corve_motion, (std::array<std::int32_t, 2>{0, 0}));
}

TEST(LittleVexarch, GrowsAlongAQuarterSineInEightSeconds) {
  cr::Bench b(fx::setup("map7_s03"));
  auto& w = b.world();
  struct Case {
    std::int32_t timer, growth;
  };
  const Case cases[] = {{0, 0}, {80 * 4 * 1024, 4096}, {327679, maths::sin(w.data->tables.sine, 1023)},
                        {327680, 4096}, {400000, 4096}, {160000, maths::sin(w.data->tables.sine, 500)}};
  for (const Case& c : cases) EXPECT_EQ(vexarch::growth(w, c.timer), c.growth) << c.timer;
  const std::size_t j = b.spawn(LITTLE, 0, HOME);
  b.step();  // kind 41 is not run by the bench's place: the routine is called alone
  vexarch::update_little(w, b.io(), j);
  EXPECT_EQ(slot(b, j).control_state, 1);
  EXPECT_EQ(fields(b, j).timer, 10 * w.clock.delta_time);
  vexarch::update_little(w, b.io(), j);
  EXPECT_EQ(fields(b, j).timer, 20 * w.clock.delta_time);
  const auto* model = models::model_of(w.chars.models, LITTLE);
  ASSERT_NE(model, nullptr);
  const std::int32_t g = vexarch::growth(w, fields(b, j).timer);
  ASSERT_GT(model->bones.list.size(), 1u);
  // Bone 1's columns scaled from the pose's: its diagonal no longer a full 4096.
  EXPECT_LE(std::abs(model->bones.list[1].rotation[1][1]), g + 1);
}

TEST(LastFightTrace, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // From the scene's end: the Vexarch's fight begins (state 10); blows
    // beat it through its bursts (flag 578); then the Broodel's fight (the
    // fight mark set, its start step 2): bursts, a touch, and blows beat it
    // (flag 582). The player holds a gun, so neither gives in.
    cr::Bench b(fx::setup("map7_s03"));
    auto& w = b.world();
    w.save.items = {{160, 5, 0, 0}};
    const std::size_t vexarch = b.spawn(VEXARCH, vexarch::POSED, HOME);
    const std::size_t broodel = b.spawn(36, 0, {60000, 0, 40000, 1024});
    b.world().chars.slots[broodel].npc.words[cast::COMMAND] = 3;
    fx::trace(out, "fight", b, 420, [&](int i) {
      auto& v = w.chars.slots[vexarch];
      auto& d = w.chars.slots[broodel];
      if (i == 4) {
        v.control_state = vexarch::FIGHT_BEGINS;
        v.state_step = 0;
      }
      if (i >= 40 && i < 200 && i % 40 == 0) b.hit(vexarch, 12000 * 4096);
      if (i == 200) {
        w.last_fight = 1;
        d.state_step = broodel::TURNING;
      }
      if (i == 260) b.put_corve({60000 + 9000, 0, 40000, 0});
      if (i == 262) b.put_corve({96000, 0, 120000, 2048});
      if (i >= 280 && i % 30 == 0) b.hit(broodel, 6000 * 4096);
      return 2;
    });
  }
  {
    // Without a gun the Vexarch gives in when its fight timer has run down.
    cr::Bench b(fx::setup("map7_s03"));
    const std::size_t j = b.spawn(VEXARCH, vexarch::FIGHT_BEGINS, HOME);
    fx::trace(out, "given_in", b, 940, [](int) { return 2; }, game::testing::RunLines::Keep::AtChanges);
    EXPECT_EQ(slot(b, j).control_state, vexarch::DOWN);
  }
  game::testing::golden("last_fight.jsonl", out);
}

}  // namespace
}  // namespace game::chars::vexarch_test
