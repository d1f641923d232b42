// The lighthouse grounds' crack scene: the crack mesh by how far the ground
// has opened, the crack times' bounds, the crack level's ramp, the ground
// opening by a step's time, the rain and the scene's weather, the rumble's
// tag and the track.
#include "game/src/maps/places/map6_s00.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/effects/snow_maps.hpp"
#include "game/src/maps/places.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s00 {
namespace {

using chars::tendrak::dirt::Light;

// A light over the middle of the grid, shining down, tinted warm.
Light lit() {
  Light l;
  l.position = {-49152, -16384, -65536};
  // The packed value comes to 0x81000: 0x0800 goes above the low byte and lands in bits 16 up,
  // while 0x1000 stays beneath it, so the two halves don't overlap.
  l.strength = (0x0800 << 8) | 0x1000;
  l.direction = {0, 4096, 0};
  l.colour = {200, 180, 160};
  l.limit = 255;
  return l;
}

// The viewer stands at the light's own x and z. Mesh coordinates are world coordinates over 16, so
// -49152 and -65536 become -3072 and -4096, the centre of the 16 by 16 cells that run from -5120
// to -1024 on x and from -2048 to -6144 on z.
std::vector<CrackQuad> mesh(std::int32_t progress, const Light& light = lit()) {
  return crack_mesh(progress, light, -49152, 0, -65536);
}

// Compares all three channels of corner k with zero. One corner can be black while the quad is
// still in the list, so this says nothing about the other three.
bool black(const CrackQuad& q, std::size_t k) { return q.colours[k] == std::array<std::uint8_t, 3>{}; }

std::size_t in_layer(const std::vector<CrackQuad>& quads, std::uint8_t layer) {
  return static_cast<std::size_t>(std::count_if(quads.begin(), quads.end(), [&](const CrackQuad& q) { return q.layer == layer; }));
}

TEST(CrackTimes, KeepTheGivenColumnsAndEveryBound) {
  EXPECT_EQ(CRACK_TIMES[0][0].start, 113);
  EXPECT_EQ(CRACK_TIMES[0][0].end, 6144);
  EXPECT_EQ(CRACK_TIMES[16][9].start, 9830);
  EXPECT_EQ(CRACK_TIMES[16][9].end, 15175);
  EXPECT_EQ(CRACK_TIMES[16][16].start, 8571);
  // The lows begin at 1 << 20, far above the largest time, and the highs at 0, so the first vertex
  // replaces them and the final values come from the table itself.
  std::int32_t low_start = 1 << 20, high_start = 0, low_end = 1 << 20, high_end = 0;
  for (std::size_t c = 0; c < CRACK_GRID; ++c) {
    for (std::size_t r = 0; r < CRACK_GRID; ++r) {
      const auto [s, e] = CRACK_TIMES[c][r];
      low_start = std::min<std::int32_t>(low_start, s);
      high_start = std::max<std::int32_t>(high_start, s);
      low_end = std::min<std::int32_t>(low_end, e);
      high_end = std::max<std::int32_t>(high_end, e);
      // The span from start to end is bounded for each vertex. Vertex (0, 0) takes 6144 - 113 =
      // 6031 and vertex (16, 9) takes 15175 - 9830 = 5345, both inside 4250 to 6102.
      EXPECT_GE(e - s, 4250) << c << " " << r;
      EXPECT_LE(e - s, 6102) << c << " " << r;
      const auto ci = static_cast<std::int32_t>(c);
      // Starts and ends follow a straight line over the columns with some scatter. In column 16
      // the line gives 987 + 8224 = 9211, and the start 9830 of row 9 is 619 away, within the 926
      // allowed.
      EXPECT_LE(std::abs(s - (987 + 514 * ci)), 926) << c << " " << r;
      EXPECT_LE(std::abs(e - (6118 + 515 * ci)), 978) << c << " " << r;
      // Along a row neither time may fall from one column to the next, so the opening travels
      // towards higher columns. Column 0 has no neighbour before it and is left out to keep the
      // index in range.
      if (c > 0) {
        EXPECT_GE(s, CRACK_TIMES[c - 1][r].start) << c << " " << r;
        EXPECT_GE(e, CRACK_TIMES[c - 1][r].end) << c << " " << r;
      }
    }
  }
  EXPECT_EQ(low_start, 113);
  EXPECT_EQ(high_start, 9830);
  EXPECT_EQ(low_end, 5458);
  EXPECT_EQ(high_end, 15175);
}

TEST(CrackMesh, BeforeTheFirstStartOnlyTheWholeGroundInFullColour) {
  // Progress runs at four times the table's scale: the earliest start, 113, is reached at 452, so
  // 451 is the last value at which no vertex has begun.
  for (const std::int32_t b : {0, 4 * 113 - 1}) {
    const auto quads = mesh(b);
    ASSERT_EQ(quads.size(), 256u) << b;
    EXPECT_EQ(in_layer(quads, 0), 256u) << b;
  }
  // At the first start the vertex (0, 0) is at stage 0 still, with full fade.
  EXPECT_EQ(in_layer(mesh(4 * 113), 0), 256u);
  EXPECT_EQ(in_layer(mesh(4 * 113), 1), 0u);
}

TEST(CrackMesh, FromTheLastEndOnlyTheOpenGroundInFullColour) {
  // The latest end, 15175, is reached at 4 * 15175 = 60700. The second value lies past it and must
  // give the same finished ground.
  for (const std::int32_t b : {4 * 15175, 65536}) {
    const auto quads = mesh(b);
    ASSERT_EQ(quads.size(), 256u) << b;
    EXPECT_EQ(in_layer(quads, 4), 256u) << b;
  }
  // Full colour: layer 4 shows the next stage's colour at fade 128, the
  // same colours the closed ground shows at its start.
  const auto first = mesh(0), last = mesh(65536);
  // Both lists hold the cells in the same order, but some cells of the open layer have their
  // corners in another order. Sorting the four colours compares each cell without regard to which
  // corner comes first.
  for (std::size_t i = 0; i < 256; ++i) {
    auto a = first[i].colours, b = last[i].colours;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << i;
  }
}

TEST(CrackMesh, AVertexAtTheLastFadePointIsOpenAndOnePastStaysOpen) {
  // Vertex (0, 0): s 113, e 6144, h 6031; k = 4h - h/2 = 21109.
  const std::int32_t h = 6144 - 113, k = 4 * h - (h >> 1);
  // With h = 6031, k is 24124 - 3015 = 21109, so the two progress values are 452 + 21109 = 21561
  // and 21562.
  for (const std::int32_t g : {k, k + 1}) {
    const auto quads = mesh(4 * 113 + g);
    // The cell is found by its first corner, (-5120, -2048), which is vertex (0, 0). This cell
    // isn't one of those split the other way, so corner 0 is that vertex in layer 4 too.
    const auto cell = std::find_if(quads.begin(), quads.end(), [](const CrackQuad& q) {
      return q.layer == 4 && q.corners[0][0] == -5120 && q.corners[0][2] == -2048;
    });
    ASSERT_NE(cell, quads.end()) << g;
    // Stage 3 with fade 0: in layer 4 colour B at 128, full colour.
    EXPECT_FALSE(black(*cell, 0)) << g;
    const auto layer3 = std::find_if(quads.begin(), quads.end(), [](const CrackQuad& q) {
      return q.layer == 3 && q.corners[0][0] == -5120 && q.corners[0][2] == -2048;
    });
    // The layer 3 quad may be there or not: its other corners have times of their own and may
    // still have colour. If it is there, only the corner at vertex (0, 0) has to be black.
    if (layer3 != quads.end()) {
      EXPECT_TRUE(black(*layer3, 0)) << g;
    }
  }
  // One before: the fade of stage 3 is not yet 0.
  const auto quads = mesh(4 * 113 + k - 400);
  // Progress is now 452 + 20709 = 21161, 400 short of the point where the fade ends, so the quad
  // must exist and its first corner must still have colour.
  const auto layer3 = std::find_if(quads.begin(), quads.end(), [](const CrackQuad& q) {
    return q.layer == 3 && q.corners[0][0] == -5120 && q.corners[0][2] == -2048;
  });
  ASSERT_NE(layer3, quads.end());
  EXPECT_FALSE(black(*layer3, 0));
}

TEST(CrackMesh, ADarkGroundHasNoQuads) {
  Light dark = lit();
  // With no ground colour every corner comes out black, and a quad with nothing to show isn't put
  // in the list. The three values cover the closed, half open and open ground.
  dark.colour = {0, 0, 0};
  for (const std::int32_t b : {0, 30000, 65536}) EXPECT_TRUE(mesh(b, dark).empty()) << b;
}

TEST(CrackMesh, InTheOpenLayerTwoCellsOfEveryBlockSplitTheOtherWay) {
  const auto quads = mesh(65536);
  ASSERT_EQ(quads.size(), 256u);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    // The list runs along x first, then to the next row. Quad 17 is row 1, column 1, so its x is
    // 256 - 5120 = -4864 and its z is -256 - 2048 = -2304.
    const auto r = static_cast<std::int32_t>(i / 16), c = static_cast<std::int32_t>(i % 16);
    // The two cells sit at opposite corners of each 8 by 8 block, (0, 7) and (7, 0), which makes 8
    // of the 256. There corners 0 and 1 trade their x, which turns the diagonal.
    const bool swapped = (r % 8 == 0 && c % 8 == 7) || (r % 8 == 7 && c % 8 == 0);
    const std::int32_t x = 256 * c - 5120, z = -256 * r - 2048;
    const auto& q = quads[i];
    EXPECT_EQ(q.corners[0][0], swapped ? x + 256 : x) << r << " " << c;
    EXPECT_EQ(q.corners[1][0], swapped ? x : x + 256) << r << " " << c;
    EXPECT_EQ(q.corners[0][2], z) << r << " " << c;
    EXPECT_EQ(q.corners[2][2], z - 256) << r << " " << c;
  }
}

TEST(CrackMesh, CornersStayWithinSixteenBitsOfThePlayersCell) {
  // A player far out on x: the mesh's corners are moved by whole 65536s.
  const auto quads = crack_mesh(0, lit(), 0x100000 * 16, 0, -65536);
  ASSERT_FALSE(quads.empty());
  // The player's x in mesh units: 16777216 >> 12 is 4096, times 256 is 1048576, or 16 * 65536.
  // Moved by 16 whole steps, the first column lies at 1048576 - 5120, well inside the limit.
  const std::int32_t base = (0x100000 * 16 >> 12) * 256;
  for (const auto& q : quads) {
    for (const auto& corner : q.corners) {
      EXPECT_LT(std::abs(corner[0] - base), 32769);
      // A move by 65536 is a multiple of 256, so the corners must still fall on the mesh's own 256
      // grid.
      EXPECT_EQ((corner[0] - (-5120)) % 256, 0);
    }
  }
}

std::string line(const CrackQuad& q) {
  // The line starts with the layer, then gives for each corner its texel, position and colour.
  // Changing this layout, or the order in which the quads are built, changes the golden lines.
  std::string s = fmt::format("{}", q.layer);
  for (std::size_t k = 0; k < 4; ++k) {
    s += fmt::format(" | {},{} {},{},{} {},{},{}", q.texels[k][0], q.texels[k][1], q.corners[k][0], q.corners[k][1],
                     q.corners[k][2], q.colours[k][0], q.colours[k][1], q.colours[k][2]);
  }
  return s;
}

TEST(CrackMesh, Golden) {
  std::vector<std::string> lines;
  // The three points are the closed ground, 30350 as the halfway mark with cells in mixed stages,
  // and 60700, where the last vertex ends.
  for (const std::int32_t b : {0, 4 * 15175 / 2, 4 * 15175}) {
    lines.push_back(fmt::format("progress {}", b));
    for (const auto& q : mesh(b)) lines.push_back(line(q));
  }
  game::testing::golden("crack_quads.txt", lines);
}

struct Grounds : ::testing::Test, game::testing::Play {
  Grounds() {
    world.map.name = "map6_s00";
    world.play_state = PlayState::EventCall;
    // Called for its effect: it puts this place's State into the world, so the tests start with
    // one in place.
    st(world);
  }
};

TEST_F(Grounds, TheStateIsTakenOverFresh) {
  // An empty MapState drops the State made by the fixture. The next st() call has to build a new
  // one and set the variant, which is why the variant is read after it.
  world.place = places::MapState{};
  EXPECT_EQ(st(world).crack_progress, 0);
  EXPECT_EQ(world.place.variant, 5);
  EXPECT_FALSE(st(world).cracks);
}

TEST_F(Grounds, TheGroundOpensByAStepsTimeFloored) {
  // The amounts fit n * 2867 / 4096 rounded down: 2 gives 1.39 and so 1, while -1 gives -0.7 and
  // so -1, not 0. At -4096 the division is exact.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {4096, 2867}, {-1, -1}, {-4096, -2867}, {-4097, -2868}};
  for (const auto& [n, by] : cases) {
    st(world).crack_progress = 1000;
    crack(world, n);
    EXPECT_EQ(st(world).crack_progress, 1000 + by) << n;
  }
}

TEST_F(Grounds, TheCrackLevelRisesFromStepTwoFallsAfterSixteenAndHolds) {
  struct Case {
    std::int32_t step, level, dt, after;
  };
  // The level moves by an eighth of the step's time, here 800 / 8 = 100. It stops at 4096 going up
  // (4090 + 100) and at 0 going down (50 - 100); steps 0, 1 and 20 leave it alone.
  const Case cases[] = {
      {1, 1000, 800, 1000},  {2, 1000, 800, 1100},   {16, 4090, 800, 4096}, {16, 4096, 800, 4096},
      {17, 1000, 800, 900},  {19, 50, 800, 0},       {20, 1000, 800, 1000}, {0, 1000, 800, 1000},
  };
  for (const Case& c : cases) {
    world.steps[5] = c.step;
    world.clock.delta_time = c.dt;
    // A negative time means the track hasn't started, so the call doesn't place the player or the
    // camera from it.
    world.track.time = -1;
    st(world).rain_level = static_cast<std::int16_t>(c.level);
    scene_rest(world, io);
    EXPECT_EQ(st(world).rain_level, c.after) << c.step << " " << c.level;
    ASSERT_TRUE(st(world).cracks);
    // The stamp matters to hand_over, which passes the quads on only while it equals the current
    // tick.
    EXPECT_EQ(st(world).crack_tick, static_cast<std::uint32_t>(world.clock.ticks));
  }
}

TEST_F(Grounds, TheRumbleRunsInStepsFiveToNineTaggedThree) {
  // Ten rows are needed for row 9 to exist, and that row gets a length so that the rumble has
  // something to run.
  data->tables.vibration_steps.assign(10, data::VibrationStep{});
  data->tables.vibration_steps[9].length = 100;
  for (const std::int32_t step : {4, 5, 9, 10}) {
    // Cleared for each step, so that the count of starts below belongs to this call alone.
    world.vibration = {};
    world.vibration.initialised = true;
    world.steps[5] = step;
    world.track.time = -1;
    scene_rest(world, io);
    const bool runs = step >= 5 && step <= 9;
    EXPECT_EQ(world.vibration.tagged_starts, runs ? 1u : 0u) << step;
    if (runs) {
      // The row number sits above the low byte and the tag in it: 9 * 256 + 3 = 2307.
      EXPECT_EQ(world.vibration.tagged_number, (9 << 8) | 3) << step;
      ASSERT_FALSE(world.vibration.runs.empty()) << step;
      for (const auto& r : world.vibration.runs) EXPECT_EQ(r.tag, 3) << step;
    }
  }
}

TEST_F(Grounds, TheTrackPlacesThePlayerAndTheCameraAndNothingBeforeItStarts) {
  world.track.track = game::testing::track({"HERO"}, 20);
  world.corve.x = 777;
  world.track.time = -1;
  scene_rest(world, io);
  EXPECT_EQ(world.corve.x, 777);
  // A keyframe is 4096 of track time, so this is keyframe 5. At 4 scene units each that is 20, and
  // 16 world units to a scene unit give the 320 expected below.
  world.track.time = 5 << 12;
  scene_rest(world, io);
  EXPECT_EQ(world.corve.x, 320);  // 4 scene units a keyframe
  EXPECT_EQ(world.camera.cut_key.tag, 1);
  // Without a track the player goes to the origin and the camera stays.
  world.track.track.reset();
  // The track's time still stands at keyframe 5, so the scene counts as running with no track
  // loaded. The tag is set to -1 to show whether the camera is written.
  world.camera.cut_key.tag = -1;
  scene_rest(world, io);
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.camera.cut_key.tag, -1);
}

TEST_F(Grounds, TheRainTurnsTheWeatherWordsToHeavyRain) {
  auto& w = world.effects.weather;
  // These three start at values the call has to replace, except that rain may keep its 7, as the
  // last check allows.
  w.light_kind = 5;
  w.second = 0xFFFF;
  w.rain = 7;
  rain_now(world, io);
  EXPECT_EQ(world.effects.particles.room_weather, 6);
  EXPECT_EQ(w.rain_mode, 256);
  EXPECT_EQ(w.system, 0x110000u | 0x902Du);
  EXPECT_EQ(w.second, w.system >> 12);  // as the pool's set-up keeps it
  EXPECT_EQ(w.rain_kind, 2);
  EXPECT_EQ(w.heavy, 1);
  const std::int32_t s = effects::snow_maps::SnowMap::of("map6_s00");
  // The amount depends on the place's snow map: 135000 if it has one with a rain map, otherwise
  // the field is left as it was.
  EXPECT_EQ(w.rain, s >= 0 && effects::snow_maps::rain_map(s) ? 135000 : 7);
}

TEST_F(Grounds, TheScenesSetUpHoldsThePlayerAndStartsTheCrackSounds) {
  world.map.name = "map6_s05";  // no weather: the pool marks its change done at once
  world.sound.requests.recording = true;
  // From here to the rain level, leftovers are planted that the set-up has to clear or put away; a
  // fresh world would hide a missing reset.
  world.held.weapon = 3;
  world.save.item_toggles = 2;
  world.track.voice = 9;
  world.track.time = 500;
  st(world).crack_progress = 99;
  st(world).rain_level = 99;
  world.steps[5] = 0;
  set_up_scene(world, io);
  EXPECT_EQ(world.held.hidden, 1);
  EXPECT_EQ(world.corve.put_aside_weapon, 3);
  // The weapon isn't lost: its number moves to put_aside_weapon and the hand is left at -1.
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(world.track.voice, 0);
  EXPECT_EQ(world.track.time, 0);
  EXPECT_EQ(st(world).crack_progress, 0);
  EXPECT_EQ(st(world).rain_level, 0);
  EXPECT_EQ(world.corve.control_state, 53);
  EXPECT_EQ(world.corve.script_move, 1);
  EXPECT_EQ(world.map.light_on & 1, 1);
  // Switching the light on sets bit 0 of light_on and clears bit 1 of item_toggles together, so
  // both are checked.
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  EXPECT_EQ(world.steps[5], 1);
  const auto& asked = world.sound.requests.recorded;
  EXPECT_NE(std::find(asked.begin(), asked.end(), CRACK_SOUND), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), RUMBLE_SOUND), asked.end());
  const auto& w = world.effects.weather;
  // The pool's set-up marks the change done, so the drizzle turns on at once.
  EXPECT_EQ(world.effects.particles.room_weather, 2);
  EXPECT_EQ(w.selector, 6);
  EXPECT_EQ(w.selector_copy, 6);
  EXPECT_EQ(w.rain, 0);
  EXPECT_EQ(w.second & 0xFu, 9u);
  EXPECT_EQ(w.rain_mode & 0xFF00, 0x100);
  EXPECT_EQ(w.target_code & 0x9005, 0x9005);
}

// ---- the place's hooks ----

TEST(GroundsTable, TheRowTakesTheModulesHooks) {
  world::World w{std::make_shared<data::GameData>()};
  w.map.name = "map6_s00";
  const PlaceEntry& e = matched(w);
  EXPECT_EQ(e.start_map_state, &start_map_state);
  EXPECT_EQ(e.hand_over, &hand_over);
  EXPECT_EQ(e.resume, &resume);
  EXPECT_EQ(e.variant, State::VARIANT);
  EXPECT_EQ(e.snow_map, 255);
  EXPECT_EQ(e.room_music, nullptr);
}

struct GroundsPlace : ::testing::Test, game::testing::PlaceStep {
  GroundsPlace() : PlaceStep(MODULE) {}
  void stand(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
  }
};

TEST_F(GroundsPlace, EntryAsksForTheCracksUntilTheGroundHasCrackedAndSetsTheLimitAndLight) {
  const auto asked = [&] {
    return std::count_if(world.files.entries.begin(), world.files.entries.end(),
                         [](const auto& e) { return e.name == "pictures3d/ground_cracks"; });
  };
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{-327, -1146, 491}));
  EXPECT_EQ(world.environment.spot_gain, 4096);
  // Once story flag 402 is set, entering again must add no request. The entries stay in the list,
  // so the count remains 1 rather than falling to 0.
  world.save.set_story_flag(402);
  enter_again();
  EXPECT_EQ(asked(), 1);
  const std::pair<std::int32_t, std::size_t> limits[] = {{-1, 3}, {0, 4}, {1, 5}};
  for (const auto& [d, limit] : limits) {
    world.save.difficulty = d;
    enter_again();
    EXPECT_EQ(world.chars.limit, limit) << d;
  }
  // Flag 428 switches the flashlight on once.
  world.map.light_on = 0;
  world.save.item_toggles = 2;
  world.save.set_story_flag(428);
  enter_again();
  // Entry clears the flag as it uses it, so the later entry with the light off leaves it off.
  EXPECT_FALSE(world.save.story_flag(428));
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  world.map.light_on = 0;
  enter_again();
  EXPECT_EQ(world.map.light_on & 1, 0);
}

TEST_F(GroundsPlace, TheSceneGroundReachesXZeroAndOpensOnceCracked) {
  struct Case {
    std::int32_t x, z;
    bool cracked;
    std::uint32_t groups;
  };
  // The strip covers x from -163839 to 0 and z from 983040 to 1146879; each edge is tried on both
  // sides. Inside it the groups are 3 until flag 402 is set, and 1 everywhere else.
  const Case cases[] = {
      {0, 983040, false, 3},        {0, 1146879, false, 3},     {-163839, 1000000, false, 3},
      {0, 1000000, true, 1},        {1, 1000000, false, 1},     {-163840, 1000000, false, 1},
      {0, 983039, false, 1},        {0, 1146880, false, 1},
  };
  for (const Case& c : cases) {
    if (c.cracked) {
      world.save.set_story_flag(402);
    } else {
      world.save.clear_story_flag(402);
    }
    stand(c.x, c.z);
    // A value no case expects, so a frame that failed to write the flags would be caught.
    world.map.physics.flags = 77;
    const auto shown = frame();
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.x << "," << c.z;
    EXPECT_TRUE(shown.empty()) << c.x << "," << c.z;
  }
}

TEST_F(GroundsPlace, TheWindowAndTheDoorsShowOnlyInTheirCells) {
  struct Case {
    std::int32_t x, z;
    bool open;
    std::vector<std::string> shown;
    std::uint32_t groups;
  };
  // The window shows for x from -819199 to -491520 and z from 1 to 163839. The doors show for x
  // from -819199 to -655360 and z from 327680 to 655359: one closed piece, or two open ones with
  // groups 3 once flag 424 is set.
  const Case cases[] = {
      {-491520, 1, false, {"WINDOW_H"}, 1},
      {-819199, 163839, false, {"WINDOW_H"}, 1},
      {-491519, 80000, false, {}, 1},
      {-819200, 80000, false, {}, 1},
      {-600000, 0, false, {}, 1},
      {-600000, 163840, false, {}, 1},
      {-655360, 327680, false, {"DRCLOSE_"}, 1},
      {-819199, 655359, true, {"DROPEN1_", "DROPEN2_"}, 3},
      {-655359, 500000, true, {}, 1},
      {-819200, 500000, true, {}, 1},
      {-700000, 327679, false, {}, 1},
      {-700000, 655360, true, {}, 1},
  };
  for (const Case& c : cases) {
    if (c.open) {
      world.save.set_story_flag(424);
    } else {
      world.save.clear_story_flag(424);
    }
    stand(c.x, c.z);
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.x << "," << c.z;
  }
}

TEST_F(GroundsPlace, EachPickupShowsInItsCellUntilTaken) {
  stand(-170000, 590000);
  EXPECT_EQ(frame(), (std::vector<std::string>{"DRINK_NE", "SHOT_NEA"}));
  world.save.set_story_flag(720);
  EXPECT_EQ(frame(), (std::vector<std::string>{"DRINK_NE"}));
  // Cells are 163840 wide, and z stays in the same one (491520 is its first value), so the change
  // of x alone hides the drink.
  stand(-163839, 491520);  // the next cell east on x
  EXPECT_TRUE(frame().empty());
  stand(-671088, -312565);
  EXPECT_EQ(frame(), (std::vector<std::string>{"AIDKIT_N"}));
  world.save.set_story_flag(721);
  EXPECT_TRUE(frame().empty());
}

TEST_F(GroundsPlace, TheArrivalAutosavesOnceWhenAsked) {
  stand(-170000, 590000);
  // Emptied so that the x found later can only come from the autosave. Flag 403 asks for the save
  // and flag 401 records that it was made.
  world.save.corve = {};
  frame();
  EXPECT_FALSE(world.save.story_flag(401));
  world.save.set_story_flag(403);
  frame();
  EXPECT_TRUE(world.save.story_flag(401));
  EXPECT_EQ(world.save.corve.x, -170000);
  stand(-100, 590000);
  frame();
  EXPECT_EQ(world.save.corve.x, -170000);  // not again
}

// ---- the crack quads handed to the frame ----

TEST_F(Grounds, TheCrackQuadsAreHandedLastFirstOnlyInTheTickTheyWereBuilt) {
  engine::scene::Frame frame;
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());  // none built yet
  world.clock.ticks = 40;
  world.track.time = -1;
  world.steps[5] = 12;
  st(world).crack_progress = 30000;
  world.environment.spot_gain = 4096;
  scene_rest(world, io);
  const auto& quads = *st(world).cracks;
  hand_over(world, frame);
  // Only the counts are compared, since under the world's own light the list might be empty. The
  // next list is built with a known light and keeps the same tick stamp, so it's still accepted.
  EXPECT_EQ(frame.items.size(), quads.size());
  // A lit ground of its own: the quads as the scene builds them.
  st(world).cracks = mesh(30000);
  ASSERT_FALSE(st(world).cracks->empty());
  frame.clear();
  hand_over(world, frame);
  const auto& q = *st(world).cracks;
  ASSERT_EQ(frame.items.size(), q.size());
  for (std::size_t i = 0; i < q.size(); ++i) {
    const auto& it = frame.items[i];
    // Items run against the list: with three quads, item 0 is quad 2. The id follows the quad's
    // index, not the item's place in the frame.
    const std::size_t k = q.size() - 1 - i;
    EXPECT_EQ(it.id, (std::uint64_t{0x61} << 48) + k);
    EXPECT_EQ(it.layer, q[k].layer);
    const auto* shaded = std::get_if<engine::scene::Shaded>(&it.shape);
    ASSERT_NE(shaded, nullptr);
    // Positions are divided by 256, so -5120 becomes -20, while texels are passed on undivided.
    EXPECT_FLOAT_EQ(shaded->corners[1][0], static_cast<float>(q[k].corners[1][0]) / 256.0f);
    EXPECT_FLOAT_EQ(shaded->places[2][0], static_cast<float>(q[k].texels[2][0]));
    EXPECT_EQ(shaded->colours[3], q[k].colours[3]);
    EXPECT_FLOAT_EQ(it.colour[3], -0.5f);
  }
  ASSERT_EQ(frame.handed.size(), q.size());
  EXPECT_EQ(frame.handed[0], engine::scene::Handed::Item);
  // Another tick: nothing, until the scene builds again; an empty list hands nothing.
  ++world.clock.ticks;
  frame.clear();
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
  // The stamp is made current again, so the empty list alone is the reason nothing is handed over.
  st(world).crack_tick = static_cast<std::uint32_t>(world.clock.ticks);
  st(world).cracks->clear();
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
  // Another place's State: nothing.
  world.place = places::MapState{};
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
}

}  // namespace
}  // namespace game::maps::places::map6_s00
