// The park's scenes: where the run stops, the stop blast, the wait on a
// voice line, the smoke cloud's particles and spread, the Brinne light and
// the hand-over.
#include "game/src/maps/places/map6_s04_scenes.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"
#include "game/src/maps/scene.hpp"
#include "game/tests/draws.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s04::scenes {
namespace {

constexpr std::int32_t KEY = 0x1000;

struct Scenes : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Scenes() {
    world.map.name = "map6_s04";
    world.place = start_map_state();
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
  }
  // A track whose Brinne stands `gap(k)` units of x from the player at keyframe k.
  template <class Gap>
  void meeting(Gap gap) {
    auto t = game::testing::track({"HERO", "BRNI"}, 200);
    for (std::int16_t k = 0; k < 200; ++k) {
      auto& hero = t.characters[0].keyframes[static_cast<std::size_t>(k)].position;
      auto& brinne = t.characters[1].keyframes[static_cast<std::size_t>(k)].position;
      hero = {static_cast<std::int16_t>(k), 0, 7};
      brinne = {static_cast<std::int16_t>(k + gap(k)), 0, 7};
    }
    st(world).track = std::move(t);
  }
};

TEST_F(Scenes, TheRunStopsWhereTheTwoStandNearestTheFirstOnTies) {
  EXPECT_EQ(run_stopped(world), 105);  // no track: every key 0
  meeting([](std::int32_t k) { return k == 120 || k == 140 ? 1 : 50; });
  EXPECT_EQ(run_stopped(world), 120);
  meeting([](std::int32_t k) { return k == 104 || k == 163 ? 0 : k == 162 ? 2 : 9; });
  EXPECT_EQ(run_stopped(world), 162);  // outside 105..162 nothing counts
  meeting([](std::int32_t) { return 3; });
  EXPECT_EQ(run_stopped(world), 105);
}

TEST_F(Scenes, TheStopBlastStartsOnceWhenTheTrackReachesTheStop) {
  meeting([](std::int32_t k) { return k == 125 ? 0 : 40; });
  maps::first_character(world).position = {1000, 0, 2000};
  world.steps[5] = 18;
  st(world).track_time = 110 * KEY;
  quorvex_rest(world, host.io, 18);
  EXPECT_FALSE(st(world).stop_blast);
  st(world).track_time = 125 * KEY - 1360;  // the step runs it on to the stop
  quorvex_rest(world, host.io, 18);
  ASSERT_TRUE(st(world).stop_blast);
  const HeatBlast* first = st(world).stop_blast.get();
  EXPECT_EQ(first->blast.grid.size(), effects::heat::BLAST_CELLS);
  EXPECT_EQ(first->blast.updated, 1u);
  quorvex_rest(world, host.io, 18);
  EXPECT_EQ(st(world).stop_blast.get(), first);
  // Outside steps 15 to 18 it is neither started nor stepped.
  st(world).stop_blast.reset();
  world.steps[5] = 19;
  st(world).track_time = 130 * KEY;
  quorvex_rest(world, host.io, 21);
  EXPECT_FALSE(st(world).stop_blast);
}

TEST_F(Scenes, TheAirBlastRunsFromTheFirstCharacterToThePlayer) {
  maps::first_character(world).position = {0, 0, 0};
  world.corve.x = 0;
  world.corve.z = 40960;
  const std::uint32_t seed = world.random.state;
  start_air_blast(world);
  ASSERT_TRUE(st(world).air_blast);
  // The World's generator seeds the blast's own and is not drawn from.
  EXPECT_EQ(world.random.state, seed);
  EXPECT_NE(st(world).air_blast->random.state, seed);
  EXPECT_EQ(st(world).air_blast->blast.origin, (Point{0, -256, 10240 >> 4}));
  EXPECT_EQ(st(world).air_blast->blast.sparks.size(), effects::heat::BLAST_SPARKS);
}

TEST_F(Scenes, Step43WaitsForALineThatPlaysButNotForOneThatCannot) {
  world.steps[5] = 43;
  st(world).track_time = 455 * KEY;
  world.sound.requests.line_in_effect = 4650;
  quorvex_rest(world, host.io, 43);
  EXPECT_EQ(world.steps[5], 43);
  EXPECT_EQ(st(world).track_time, 455 * KEY);
  // A line asked with no sound to play it: nothing holds the scene.
  world.sound.requests.line_in_effect = 0;
  world.events = {};
  say(world, host.io, 52, ARTEFACT_LINES);
  world.steps[5] = 43;
  quorvex_rest(world, host.io, 43);
  EXPECT_GE(world.steps[5], 44);
  EXPECT_EQ(st(world).track_time, -1);
}

TEST_F(Scenes, TheCloudsSpreadOfALone32) {
  std::vector<std::uint8_t> cells(glow::CLOUD_CELLS, 0);
  spread_cloud(cells);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), 0), static_cast<long>(cells.size()));
  const auto at = [](std::size_t r, std::size_t c) { return r * glow::CLOUD_COLUMNS + c; };
  cells[at(5, 10)] = 32;
  spread_cloud(cells);
  EXPECT_EQ(cells[at(4, 10)], 7);
  EXPECT_EQ(cells[at(5, 9)], 7);
  EXPECT_EQ(cells[at(5, 10)], 2);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), 0), static_cast<long>(cells.size()) - 3);
}

// A cloud particle starts three units out from the centre, along the first
// angle's height and the second angle's turn on the ground, each angle bits
// 17 to 28 of a draw (the first draw of a particle, then the next); it
// flies in at four units a second, its life the time it takes.
TEST_F(Scenes, TheCloudsParticleStartsOutAlongItsTwoAngles) {
  namespace draws = game::testing::draws;
  struct Case {
    std::int32_t a1, a2;
    Point offset;  // after its first frame
  };
  // 12288 out, 544 flown in (16384 a second for 136). At 1025 the sine is
  // 4096 and the cosine -6: 18 out, 24 a second, 1 (or, outward, 0) flown in.
  for (const Case& c : {Case{0, 1024, {11744, 0, 0}}, Case{1024, 0, {0, 11744, 0}}, Case{0, 0, {0, 0, 11744}},
                        Case{2048, 0, {0, 0, -11744}}, Case{3072, 1024, {0, -11744, 0}},
                        Case{1025, 3072, {17, 11744, 0}}, Case{0, 1025, {11744, 0, -18}}}) {
    auto& g = st(world).glow;
    start_cloud(g);
    world.clock.delta_time = 136;
    // This frame's emission, 30 x 136 more, makes the count exactly one
    // whatever the count's own draw.
    g.cloud_emission = 123362 - 30 * 136;
    // The count's draw, then the particle's two.
    const auto first = draws::angles(c.a1, c.a2);
    ASSERT_TRUE(first) << c.a1 << " " << c.a2;
    world.random.state = draws::before(draws::before(*first));
    engine::draw2d::Canvas canvas;
    cloud(world, canvas);
    const auto& particles = st(world).glow.cloud_particles;
    ASSERT_EQ(particles.size(), 1u) << c.a1 << " " << c.a2;
    EXPECT_EQ(particles[0].offset, c.offset) << c.a1 << " " << c.a2;
    EXPECT_EQ(particles[0].life, 12288 / 4 - 136) << c.a1 << " " << c.a2;
  }
}

TEST_F(Scenes, TheCloudDrawsAQuadWhereAnyCornerHasColour) {
  std::vector<std::uint8_t> cells(glow::CLOUD_CELLS, 0);
  const std::vector<std::int32_t> colours{0, 0x112233, static_cast<std::int32_t>(0xFF000000u)};
  engine::draw2d::Canvas canvas;
  draw_cloud(cells, &colours, canvas);
  EXPECT_TRUE(canvas.draws.empty());
  cells[5 * glow::CLOUD_COLUMNS + 10] = 1;  // one lit cell: the four quads round it
  cells[9 * glow::CLOUD_COLUMNS + 20] = 2;  // the top byte alone is no colour
  cells[12 * glow::CLOUD_COLUMNS + 30] = 200;  // past the list: no colour
  draw_cloud(cells, &colours, canvas);
  ASSERT_EQ(canvas.draws.size(), 4u);
  EXPECT_EQ(canvas.lights.size(), 4u);
  const auto& d = canvas.draws[0];  // g 4, j 9: the cell is its bottom right
  EXPECT_EQ(d.kind, engine::draw2d::Kind::Shaded);
  EXPECT_EQ(d.order, 17);
  EXPECT_FLOAT_EQ(d.corners[0].x, 160.0f + 72 - 152);
  draw_cloud(cells, nullptr, canvas);
  EXPECT_EQ(canvas.draws.size(), 4u);
}

TEST_F(Scenes, BrinnesLightHangsOnlyWhileSheIsShownFromStep4) {
  auto& c = maps::first_character(world);
  c.kind = 34;
  c.anim.visible = 1;
  c.position = {100, -200, 300};
  world.steps[5] = 3;
  brinne_rest(world, host.io, 0);
  EXPECT_EQ(st(world).place_light.kind, 2u);
  world.steps[5] = 5;
  world.steps[7] = 1;
  brinne_rest(world, host.io, 5);
  EXPECT_EQ(st(world).place_light.kind, 0u);
  EXPECT_EQ(st(world).place_light.place, (Point{100, -200 - 9830, 300}));
  EXPECT_EQ(st(world).place_light.strength, 1228);
  c.anim.visible = 0;
  brinne_rest(world, host.io, 5);
  EXPECT_EQ(st(world).place_light.kind, 2u);
}

TEST_F(Scenes, TheHandOverHangsTheLightOnlyWhenTheFrameHoldsOne) {
  st(world).place_light = PlaceLight{0, {4096, 8192, -4096}, 1228, -1024, 0};
  engine::scene::Frame frame;
  hand_over(world, frame);
  EXPECT_EQ(frame.lights.size(), 0u);
  frame.lights.push_back(engine::scene::Light{});
  hand_over(world, frame);
  ASSERT_EQ(frame.lights.size(), 2u);
  const auto& l = frame.lights[1];
  EXPECT_EQ(l.kind_name, engine::scene::Name::fixed("place"));
  EXPECT_FLOAT_EQ(l.place[0], 1.0f);
  EXPECT_FLOAT_EQ(l.place[1], 2.0f);
  EXPECT_NEAR(l.direction[1], 1.0f, 1e-6);  // straight along +y
  EXPECT_FLOAT_EQ(l.strength, 1228.0f / 4096.0f);
  st(world).place_light.kind = 2;
  hand_over(world, frame);
  EXPECT_EQ(frame.lights.size(), 2u);
}

// The park's record with its ramp: byte v coloured (v, 1, 0), 0 black.
void park_ramp(game::testing::Play& host) {
  records::maps::Map m;
  m.name = "map6_s04";
  records::maps::KindTables k;
  k.character = "quorvex";
  std::vector<std::int32_t> ramp;
  for (std::int32_t v = 0; v < 256; ++v) ramp.push_back(v == 0 ? 0 : v | (1 << 8));
  k.numbers.push_back({"glow_colours", ramp});
  m.kind_tables.push_back(k);
  host.data->maps.maps.push_back(m);
}

TEST_F(Scenes, TheGridIsHandedAsARibbonInPhase4AndAPanelInPhase2Only) {
  park_ramp(host);
  auto& g = st(world).glow;
  g = glow::fresh();
  g.grid[glow::GRID_COLUMNS * 4 + 5] = 150;  // row 4, column 5: four quads about it
  st(world).artefact_place = {40960, -8192, 81920};
  st(world).beam_start = {40960 + 4096, -8192, 81920};
  struct Case {
    std::uint32_t phase;
    std::size_t items;
  };
  for (const Case c : {Case{2, 4}, Case{3, 0}, Case{4, 4}, Case{6, 0}, Case{0, 0}}) {
    g.phase = c.phase;
    engine::scene::Frame frame;
    hand_over(world, frame);
    EXPECT_EQ(frame.items.size(), c.items) << c.phase;
  }
  // In the panel 150 folds to the colour of 50; 201 and above are black.
  g.phase = 2;
  engine::scene::Frame frame;
  hand_over(world, frame);
  ASSERT_EQ(frame.items.size(), 4u);
  g.grid[glow::GRID_COLUMNS * 4 + 5] = 201;
  engine::scene::Frame none;
  hand_over(world, none);
  EXPECT_EQ(none.items.size(), 0u);
}

TEST_F(Scenes, ARibbonWhoseBeamStartsAtTheArtefactTakesTheStraightFrames) {
  park_ramp(host);
  auto& g = st(world).glow;
  g = glow::fresh();
  g.phase = 4;
  g.grid[glow::GRID_COLUMNS * 4 + 5] = 60;
  st(world).artefact_place = {40960, -8192, 81920};
  st(world).beam_start = st(world).artefact_place;
  engine::scene::Frame frame;
  hand_over(world, frame);
  EXPECT_EQ(frame.items.size(), 4u);
  // The same as a beam straight along +z (yaw frame (0, 4096), no pitch).
  st(world).beam_start = {40960, -8192, 81920 + 4096};
  engine::scene::Frame along;
  hand_over(world, along);
  ASSERT_EQ(along.items.size(), frame.items.size());
  for (std::size_t i = 0; i < frame.items.size(); ++i) EXPECT_EQ(frame.items[i], along.items[i]) << i;
}

TEST_F(Scenes, TheWakingScenesStep6SaysItsMessageOnceAndMovesOn) {
  world.steps[5] = 6;
  world.events = {};
  const auto before = world.sound.requests.recorded.size();
  wake_rest(world, host.io, 6);
  EXPECT_EQ(world.steps[5], 7);
  EXPECT_EQ(st(world).track_time, 59 * KEY + 1360);  // step 7 runs on in the frame
  EXPECT_TRUE(world.save.story_flag(462));
  EXPECT_EQ(world.sound.requests.recorded.size(), before + 1);
  EXPECT_EQ(world.sound.requests.recorded.back(), WAKING_LINES[0]);
}

TEST_F(Scenes, TheWakingScenesEndSetsItsFlagsAndClearsTheCast) {
  world.chars.slots.assign(2, chars::Character{});
  world.chars.slots[0].kind = 24;
  world.chars.slots[1].kind = 43;
  world.steps[5] = 29;
  st(world).track_time = 100;
  wake_rest(world, host.io, 29);
  EXPECT_TRUE(world.save.story_flag(449));
  EXPECT_TRUE(world.save.story_flag(450));
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.chars.slots[1].kind, 0);
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ(st(world).track_time, -1);
  EXPECT_EQ(world.steps[5], 0);
}

}  // namespace
}  // namespace game::maps::places::map6_s04::scenes
