/*
 * Checks how the player's position changes in a step: walking, falling from ledges, landing on the
 * floor, and the separate movement used while a script controls him. Most tests set position,
 * speed and heading by hand and call one movement function once. The last test runs whole steps
 * instead, with a loaded chunk, a model and status rows, so that movement, combat intake,
 * animation and drawing have to work on the same player. Heights grow downwards, so a negative y
 * is above a floor at 0.
 */
#include "game/src/corve/movement.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/corve/logic.hpp"
#include "game/tests/corve/corve_fixture.hpp"
#include "testing/src/chunk_fixtures.hpp"

namespace game_corve_movement_test {
namespace {

using game::testing::CorveWorld;
namespace movement = game::corve::movement;
namespace df = ::testing::data_folder;

// Holds the town's centre chunk as the only loaded chunk.
void hold_centre(CorveWorld& t) {
  auto& chunks = t.world.map.chunks;
  chunks.slots.resize(1);
  auto& s = chunks.slots[0];
  s.cell_x = 0;
  s.cell_z = 0;
  s.content.emplace();
  s.content->name = "C0";
  s.content->chunk = df::town_chunk(0, 0);
  // The grid gives the index of the slot that holds a cell, so the 0 here has to name the slot
  // filled above.
  chunks.grid[{0, 0}] = 0;
}

// The way of falling depends on the facing relative to the move heading, on a circle of 4096. From
// 1024 to 3071, the half facing away from the movement, he enters state 4, otherwise 3. A drop of
// 0xA65 is still no fall.
TEST(CorveMovement, ALedgeOf0xA66StartsAFallByTheFacing) {
  struct Case {
    std::int32_t drop, heading, move_heading, state;
  };
  // No floor is known here: the old floor stays, so the drop is the player's height above it.
  for (const auto& c : {Case{0xA65, 0, 0, 0}, Case{0xA66, 0, 0, 3}, Case{0xA66, 1024, 0, 4}, Case{0xA66, 3072, 0, 3},
                        Case{0xA66, 2048, 0, 4}, Case{0xA66, 3071, 0, 4}}) {
    CorveWorld t;
    auto& p = t.c();
    p.floor = 0;
    p.y = -c.drop;
    p.angles[1] = static_cast<std::int16_t>(c.heading);
    p.move_heading = static_cast<std::uint16_t>(c.move_heading);
    p.speed = 0x4000;
    movement::move(t.world);
    EXPECT_EQ(p.control_state, c.state) << c.drop << " facing " << c.heading;
    // The walk is carried out even on the step that starts a fall: 0x4000 * 136 >> 12 = 544.
    EXPECT_EQ(p.z, 0x4000 * 136 >> 12);
  }
}

// The drop of 0x1000 is well over the 0xA66 that starts a fall, so what prevents one is `no_death`
// in the first pass and the fall already running in the second, which must not be started anew.
TEST(CorveMovement, NoFallWhileNoDeathOrInAFall) {
  for (const int which : {0, 1}) {
    CorveWorld t;
    t.c().floor = 0;
    t.c().y = -0x1000;
    if (which == 0) t.c().no_death = 1;
    else game::corve::enter(t.c(), 4);
    movement::move(t.world);
    EXPECT_EQ(t.c().control_state, which == 0 ? 0 : 4);
  }
}

TEST(CorveMovement, HeStandsOnTheFloorAndLandsOnHeightZeroInMapThreeRoomThirteen) {
  for (const bool special : {false, true}) {
    CorveWorld t;
    hold_centre(t);
    if (special) {
      t.world.save.map = 3;
      t.world.save.room = 13;
    }
    auto& p = t.c();
    // Positions count sixteenths of the units used by the bones, which is why the root bone is
    // compared with x >> 4 and z >> 4.
    p.x = 1000 * 16;
    p.z = 1000 * 16;
    p.y = -0x800;
    // The fall speed is high enough to bring him down from 0x800 within this one call, so the
    // landing and the cleared fall speed can be checked at once.
    p.fall_speed = 0x10000;
    movement::move(t.world);
    EXPECT_EQ(p.y, 0) << special;
    EXPECT_EQ(p.floor, 0);
    EXPECT_EQ(p.fall_speed, 0);
    EXPECT_EQ(p.bones.list[0].translation, (std::array<std::int32_t, 3>{p.x >> 4, 0, p.z >> 4}));
  }
}

// The distance is speed times step length, shifted down by 12: 0x1000 over 136 gives 136. Heading
// 0 runs along z, 1024 is a quarter turn and runs along x, and a negative speed walks backwards.
TEST(CorveMovement, TheWalkVector) {
  struct Case {
    std::int32_t speed, heading, dt, dx, dz;
  };
  // A step past 0x7FFF units is worked in quarters and kept to 16 units.
  for (const auto& c : {Case{0, 0, 136, 0, 0}, Case{0x1000, 0, 136, 0, 136}, Case{0x1000, 1024, 136, 136, 0},
                        Case{0x4000, 0, 0x10000, 0, 0x40000}, Case{-0x1000, 0, 136, 0, -136}}) {
    CorveWorld t;
    t.world.clock.delta_time = c.dt;
    // The speed is handed over as a variable and compared afterwards, because a plain walk has to
    // leave it unchanged.
    std::int32_t speed = c.speed;
    const auto w = movement::walk_vector(t.world, speed, c.heading, 0, false, 0, 0);
    EXPECT_EQ(w.dx, c.dx) << c.speed;
    EXPECT_EQ(w.dz, c.dz) << c.speed;
    EXPECT_EQ(speed, c.speed);
  }
}

// The answer depends on place, state and map number together: in map0_s01 the stand collides and
// the walk does not, and state 74 in map0_s00 collides on map 5 but not on map 4. A bare map7
// without its room matches nothing.
TEST(CorveMovement, ScriptedStatesCollideByPlace) {
  struct Case {
    const char* place;
    std::int32_t state, map;
    bool collides;
  };
  for (const auto& c : {Case{"map0_s01", 53, 1, false}, Case{"map0_s01", 52, 1, true}, Case{"map2_s02", 57, 1, true},
                        Case{"map0_s00", 74, 5, true}, Case{"map0_s00", 74, 4, false}, Case{"map1_s01", 59, 1, true},
                        Case{"map1_s01", 61, 1, false}, Case{"map3_s05", 81, 1, true}, Case{"map4_s03", 129, 1, true},
                        Case{"map7_s03", 176, 1, true}, Case{"map7", 59, 1, false}}) {
    EXPECT_EQ(movement::scripted_collides(c.place, c.state, c.map), c.collides) << c.place << " " << c.state;
  }
}

// He starts 500 above height 0 and is put onto it in one step without falling. The slide covers
// 0x1000 * 136 >> 12 = 136, and the turn of 16 becomes a rate per step length, 4096 / 136 = 30.
TEST(CorveMovement, TheScriptedSlideStaysOnHeightZero) {
  CorveWorld t;
  t.world.map.name = "map1_s01";
  t.c().scripted = 1;
  t.c().control_state = 61;
  t.c().y = -500;
  t.c().speed = 0x1000;
  t.c().script_turn = 16;
  movement::move_scripted(t.world);
  EXPECT_EQ(t.c().y, 0);
  EXPECT_EQ(t.c().z, 136);
  EXPECT_EQ(t.c().turn_rate, (16 << 8) / 136);
}

// The player's model: an animation of 18 bones, each hung from the one
// before, and one shown slot on bone 17.
void player_model(CorveWorld& t) {
  auto anim = std::make_shared<game::records::anims::Anim>();
  anim->bone_count = 18;
  for (int i = 0; i < 18; ++i) {
    game::records::anims::Bone b;
    // Bone 0 gets parent -1 and is the root; each later bone hangs from the one before it.
    b.parent = static_cast<std::int8_t>(i - 1);
    b.initial_translation = {0, static_cast<std::int8_t>(i == 0 ? 0 : -8), 0};
    anim->bones.push_back(b);
  }
  auto& model = t.world.chars.models.emplace_back();
  model.kind = 1;
  model.ready = true;
  model.name = "hero";
  model.anim = anim;
  // The one slot sits on bone 17, the end of the chain, so its place depends on every bone before
  // it.
  model.skeleton.slots = {{0, 17, 0}};
  model.skeleton.order = {0};
  model.skeleton.count = 1;
}

// The player in play over the town's centre chunk with his model, a special
// table and rows: he stands, takes a blow the way the combat code hands it
// over, is knocked down, and comes back to free control; then he dies.
TEST(CorveInPlay, StandsIsKnockedDownRecoversAndDies) {
  CorveWorld t;
  hold_centre(t);
  player_model(t);
  auto& p = t.c();
  p.x = 1000 * 16;
  p.z = 1000 * 16;
  p.y = -0x400;
  t.world.clock.gravity = 0x800;
  p.upper_anim.unlocked = p.lower_anim.unlocked = 1;
  auto& rows = p.status_rows[0];
  // The first list covers statuses 0 to 55, so it needs 56 rows for 20 to 23 and any other status
  // in that range to be found.
  rows.resize(56);
  for (std::uint8_t s : {20, 22}) {
    rows[s] = {0, 0x8000, static_cast<std::int16_t>(s == 20 ? 100 : 200), static_cast<std::int16_t>(s == 20 ? 110 : 250),
               0, s, static_cast<std::uint8_t>(s + 1)};
    // A special gives its status to one half and the next status to the other, so both rows have
    // to exist with the same keyframes.
    rows[s + 1] = rows[s];
  }
  t.special(20, 211, 100, 110);
  t.special(22, 202, 200, 250);
  // Gives gravity the time to bring him from 0x400 above the floor to rest before anything is
  // checked.
  for (int i = 0; i < 20; ++i) t.update();
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.control_state, 0);
  EXPECT_EQ(p.bones.list.size(), 18u);
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  auto settings = engine::settings::Settings::open(t.root / "settings.txt");
  engine::save_files::Saves saves;
  std::uint32_t elapsed = 0;
  game::StepIo io{elapsed, t.loads, canvas, textures, frame, settings, saves, nullptr};
  game::chars::models::draw_corve(t.world, io);
  ASSERT_EQ(t.world.chars.drawn.records.size(), 1u);
  const auto& drawn = t.world.chars.drawn.records[0];
  EXPECT_EQ(drawn.bones.size(), 18u);
  EXPECT_EQ(drawn.bones[0].translation, (std::array<std::int32_t, 3>{p.x >> 4, 0, p.z >> 4}));

  t.slot(0, 0);  // facing the way he faces: from behind
  p.hold_id = 0;
  p.attack_received = 40;
  p.damage = 0x8000;
  t.update();
  EXPECT_EQ(p.control_state, 23);
  EXPECT_EQ(p.health, game::corve::FULL_HEALTH - 0x8000);
  int steps = 0;
  // The limit makes a knockdown that never ends fail the check on `steps` below instead of hanging
  // the test.
  while (p.control_state == 23 && steps < 200) {
    t.update();
    ++steps;
  }
  EXPECT_EQ(p.control_state, 0);
  EXPECT_LT(steps, 200);

  // He has already lost 0x8000, so a blow of full health takes him below 0.
  p.attack_received = 41;  // no health left: he dies
  p.hold_id = -1;
  p.damage = game::corve::FULL_HEALTH;
  t.update();
  EXPECT_EQ(p.control_state, 8);
  steps = 0;
  while (p.control_state == 8 && steps < 500) {
    t.update();
    ++steps;
  }
  EXPECT_EQ(t.world.play_state, game::PlayState::GameOver);
  // Once dying has led to the game over, the health is full again rather than what the blow left.
  EXPECT_EQ(p.health, game::corve::FULL_HEALTH);
}

}  // namespace
}  // namespace game_corve_movement_test
