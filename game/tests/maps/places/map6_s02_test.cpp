// The lighthouse's pieces: the fifteen lights, the haze seeded from the
// World's generator, the stair camera by side and after a reset, and the
// close of the lamp-room scene.
#include "game/src/maps/places/map6_s02.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/src/effects.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s02 {
namespace {

// Only the name and the play state are set here and start_state is not called, so the tests below
// rely on st(world) to set up the place's state on first use. The Place fixture further down does
// call it.
struct Lighthouse : ::testing::Test, game::testing::Play {
  Lighthouse() {
    world.map.name = "map6_s02";
    world.play_state = PlayState::EventCall;
  }
};

TEST_F(Lighthouse, AFreshStateHoldsTheLightsStartPoints) {
  const State& s = st(world);
  EXPECT_EQ(world.place.variant, 7);
  // 2048 values are 8 layers of 16 x 16 positions; the cell of a layer, row and column sits at
  // layer * 256 + row * 16 + column. The haze tests below index it the same way.
  EXPECT_EQ(s.haze.size(), 2048u);
  EXPECT_EQ(s.ufo_lights[0], (Point{17203, -77824, -66355}));
  EXPECT_EQ(s.ufo_lights[14], (Point{0, -77824, -69632}));
  EXPECT_EQ(s.stairs_view, 0);
}

TEST_F(Lighthouse, FifteenLightsWithTheStrengthFromTheValue) {
  world.effects.slots.clear();
  world.effects.slot_cursor = 0;
  hover_lights(world, 614);
  ASSERT_EQ(world.effects.slots.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    const auto* p = std::get_if<effects::LightPoints>(&world.effects.slots[i]);
    ASSERT_NE(p, nullptr);
    // Light points hold positions in sixteenths, and the shift rounds down for negative values: z
    // -66355 becomes -4148, not -4147. The shared height -77824 becomes the -4864 checked below.
    EXPECT_EQ(p->x, UFO_LIGHTS[i][0] >> 4);
    EXPECT_EQ(p->z, UFO_LIGHTS[i][2] >> 4);
    EXPECT_EQ(p->y, -4864);
    EXPECT_EQ(p->size, 1024);
    EXPECT_EQ(p->spread, 38);  // 614 >> 4
    EXPECT_EQ(p->flags, 0);
  }
  // The second call adds its lights after the first fifteen, so slot 15 is its first light.
  // 0xFFFFF >> 4 would be 0xFFFF, and the spread has to stay within twelve bits.
  hover_lights(world, 0xFFFFFu);
  EXPECT_EQ(std::get<effects::LightPoints>(world.effects.slots[15]).spread, 0xFFF);
}

TEST_F(Lighthouse, TheHazeIsSeededFromTheGeneratorColumnByColumn) {
  State& s = st(world);
  s.haze.assign(2048, 5);
  world.random.state = 12345;
  maths::Random check{12345};
  start_glow(world, true);
  std::vector<std::int32_t> want(2048, 0);
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t p = i; p < 256; p += 16) {
      // One draw is taken for each position, even when it places nothing, so the walk must go down
      // each column in turn or all later values shift. Bits 17 to 20 give the layer and the bits
      // from 21 up the value: a draw of 0xA60000 gives layer 3 and value 5, so layer 3 gets 5 and
      // layer 2 gets 0x80005. Layers 8 to 15 leave the position alone.
      const std::uint32_t x = check.next();
      const std::size_t layer = (x >> 17) & 15;
      if (layer < 8) {
        want[256 * layer + p] = static_cast<std::int32_t>(x >> 21);
        if (layer > 0) want[256 * (layer - 1) + p] = static_cast<std::int32_t>((x >> 21) | 0x80000);
      }
    }
  }
  EXPECT_EQ(s.haze, want);
  EXPECT_EQ(world.random.state, check.state);
  // There is one rate for each of the 256 positions, shared by the cells of the eight layers
  // there. 0x100000 is also the value at which a cell's fall ends.
  for (const std::int32_t r : s.rates) EXPECT_EQ(r, 0x100000);
  EXPECT_GT(std::count_if(want.begin(), want.end(), [](std::int32_t v) { return v != 0; }), 0);
  // Without clearing, the positions whose layer came out 8 or more keep theirs.
  s.haze.assign(2048, 5);
  // The generator is put back to the same state so that the same positions are passed over as in
  // the first seeding; only the clearing differs.
  world.random.state = 12345;
  start_glow(world, false);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < 2048; ++i) kept += s.haze[i] == 5 ? 1 : 0;
  EXPECT_GT(kept, 0u);
}

// stairs_camera remembers the side in stairs_view and compares it with the side the player's
// height gives: up to 13107 it is view 1, from 13108 view 0. A cut is asked when the two differ or
// when the caller passes true, and the low byte of the flags then differs from that of a scripted
// move.
TEST_F(Lighthouse, TheStairCameraCutsOnAResetOrAChangeOfSideOnly) {
  State& s = st(world);
  auto& camera = world.camera;
  world.options.self_view = false;
  // Below the landing: the lower view.
  world.corve.y = 13107;
  camera.flags = 0x80;
  camera.force_cut = 0;
  stairs_camera(world, true);
  EXPECT_EQ(s.stairs_view, 1);
  // The goal follows the player 14581 less than his height but goes no lower in value than -39526:
  // 13107 gives -1474, while the -60000 further down would give -74581 and is held at the limit.
  // The look point checked next is 8192 more than the unlimited value, here 6718.
  EXPECT_EQ(camera.goal, (Point{-81920, std::max(13107 - 14581, -39526), -81960}));
  EXPECT_EQ(camera.look, (Point{-81920, 13107 - 14581 + 8192, -81879}));
  EXPECT_EQ(camera.flags & 0xFFu, 0x0Fu);
  EXPECT_EQ(camera.force_cut, 1);
  EXPECT_EQ(camera.cut_key.tag, -1);
  // The same side: no cut, scripted move and turn.
  camera.force_cut = 0;
  camera.flags = 0x84;
  world.corve.y = -60000;
  stairs_camera(world, false);
  EXPECT_EQ(camera.goal[1], -39526);
  EXPECT_EQ(camera.force_cut, 0);
  EXPECT_EQ(camera.flags & 0xFFu, 0x03u);
  // Up the landing: the upper view, a cut.
  world.corve.y = 13108;
  stairs_camera(world, false);
  EXPECT_EQ(s.stairs_view, 0);
  EXPECT_EQ(camera.goal, (Point{-78028, 5775, -75612}));
  EXPECT_EQ(camera.look, (Point{-81305, 14172, -89292}));
  EXPECT_EQ(camera.force_cut, 1);
  // A reset cuts on the same side too.
  camera.force_cut = 0;
  stairs_camera(world, true);
  EXPECT_EQ(camera.force_cut, 1);
  EXPECT_EQ(s.stairs_view, 0);
}

// With the self view turned, the function leaves the goal alone and hands the camera back: the low
// five flag bits become 0x1C, a cut is asked and the projection returns to the normal one. Both
// ways of being turned are tried, by the reversed option and by the held view.
TEST_F(Lighthouse, TheTurnedSelfViewGivesTheCameraBack) {
  State& s = st(world);
  auto& camera = world.camera;
  world.options.self_view = true;
  world.options.view_reversed = true;
  camera.normal = 300;
  camera.projection = 100;
  // Reversed and the view not held: behind. The view field 0x400 cuts back.
  camera.flags = 0x400 | 0x3;
  camera.force_cut = 0;
  camera.goal = {1, 2, 3};
  world.corve.y = 0;
  stairs_camera(world, false);
  EXPECT_EQ(camera.goal, (Point{1, 2, 3}));
  EXPECT_EQ(camera.flags, 0x400u | 0x1Cu);
  EXPECT_EQ(camera.force_cut, 1);
  EXPECT_EQ(camera.projection, 300);
  // The side is still recorded while the camera is given back. Otherwise the stair camera would
  // compare with an old side when it takes over again.
  EXPECT_EQ(s.stairs_view, 1);
  // The view held while not reversed: behind, and the field 0x200 cuts back.
  world.options.view_reversed = false;
  camera.flags = camera::VIEW_HELD | 0x3;
  camera.force_cut = 0;
  stairs_camera(world, false);
  EXPECT_EQ(camera.flags, camera::VIEW_HELD | 0x1Cu);
  EXPECT_EQ(camera.force_cut, 1);
}

// Each value that the close has to change is first set to something else, so a line left out of
// brinne_scene_over shows up. The weapon put aside, 4, has to come back into the empty hand (-1),
// and Brinne's slot, kind 34, has to be emptied.
TEST_F(Lighthouse, TheLampRoomScenesCloseSetsItsFlagsAndGivesPlayBack) {
  world.save.set_story_flag(407);
  world.held.weapon = -1;
  world.corve.put_aside_weapon = 4;
  world.held.hidden = 1;
  world.chars.slots.resize(1);
  world.chars.slots[0].kind = 34;
  world.steps[5] = 9;
  world.steps[8] = 3;
  world.camera.normal = 250;
  world.camera.flags = 0xFF;
  brinne_scene_over(world);
  EXPECT_TRUE(world.save.story_flag(410));
  EXPECT_FALSE(world.save.story_flag(407));
  EXPECT_TRUE(world.save.story_flag(1025));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.held.weapon, 4);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.corve.x, 241664);
  EXPECT_EQ(world.corve.z, -79872);
  EXPECT_EQ(world.corve.angles[1], 1867);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.camera.projection, 250);
  // The flag list grows to hold 1025.
  world.save.story_flags.assign(4, 0);
  // brinne_scene_ended is called alone here, which shows that it sets both flags without the rest
  // of the close.
  brinne_scene_ended(world);
  EXPECT_TRUE(world.save.story_flag(1025));
  EXPECT_TRUE(world.save.story_flag(410));
}

}  // namespace
}  // namespace game::maps::places::map6_s02

// ---- the place's rules ----

namespace game::maps::places::map6_s02 {
namespace {

// The angle has 4096 units to a turn. From 0 only angles 1 to 1023 start the count. An odd count
// goes up below -896 and down above 896; an even one goes up from 1 to 895 and down from -895 to
// -1. Climbing therefore lowers the angle: 500 gives 1, -897 gives 2, and after passing the
// half-turn 895 gives 3. The differing ranges keep the count from flickering at a boundary.
TEST(StairTurns, EachRuleAtItsThresholds) {
  struct Case {
    std::uint8_t turns;
    std::int32_t g;
    std::uint8_t after;
  };
  const Case cases[] = {
      {0, 0, 0},     {0, 1, 1},     {0, 1023, 1},  {0, 1024, 0},  {0, -1, 0},     // not yet on the count
      {1, -896, 1},  {1, -897, 2},  {1, 896, 1},   {1, 897, 0},   {3, -2048, 4},   // odd: past a half-turn
      {2, 1, 3},     {2, 895, 3},   {2, 896, 2},   {2, 0, 2},     {2, -1, 1},
      {2, -895, 1},  {2, -896, 2},  {6, -1793, 6}, {6, 500, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(turns_after(c.turns, c.g), c.after) << int{c.turns} << " at " << c.g;
}

// start_state runs before each test, and sound requests are recorded from then on. requested()
// counts over the whole test unless the record is cleared, so a count of 1 also means that no
// later call asked for the sound again.
struct Place : ::testing::Test, game::testing::Play {
  Place() {
    world.map.name = "map6_s02";
    start_state(world);
    world.sound.requests.recording = true;
    data->sounds.sound_effects.resize(1700);
  }
  // The player at angle-giving offset (dx, dz) from the stair's axis.
  void at_stair(std::int32_t dx, std::int32_t dz) {
    // The axis is the middle of the stair's cell. The angle is taken as atan2(dx, dz), so 0 lies
    // towards +z and 1024 towards +x: the offset (1000, 1000) is 512 and (-1000, 1000) is -512.
    world.corve.x = -81920 + dx;
    world.corve.z = -81920 + dz;
  }
  std::size_t requested(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded;
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), n));
  }
};

TEST_F(Place, TheStairCountsItsHalfTurnsWithItsFlagsAndLayers) {
  State& s = st(world);
  // Off the count's start angles: 416 on, the stair's first layers.
  at_stair(-1000, 1000);
  update_world_objects(world, io);
  EXPECT_EQ(s.turns, 0);
  EXPECT_TRUE(world.save.story_flag(416));
  EXPECT_EQ(world.map.physics.flags, 259u);
  // Into the first stretch: counted, 416 off, the layer of one half-turn.
  at_stair(1000, 1000);
  update_world_objects(world, io);
  EXPECT_EQ(s.turns, 1);
  EXPECT_FALSE(world.save.story_flag(416));
  EXPECT_EQ(world.map.physics.flags, 128u + 3u);
  // The sixth half-turn's far side sets 405.
  s.turns = 6;
  at_stair(-100, -1000);
  // The angle must be far enough round for flag 405, and it must also lie outside -895 to 895,
  // where an even count would change. The check uses the game's own atan2, so a change there fails
  // here and not in the count.
  ASSERT_LE(maths::atan2(-100, -1000), -1793);
  update_world_objects(world, io);
  EXPECT_EQ(s.turns, 6);
  EXPECT_TRUE(world.save.story_flag(405));
  EXPECT_EQ(world.map.physics.flags, 128u + 65u);
  // Walking back down lowers the count.
  at_stair(-500, 500);
  update_world_objects(world, io);
  EXPECT_EQ(s.turns, 5);
  // Off the stair: the count kept, 405 and 406 cleared, the plain layer.
  world.save.set_story_flag(406);
  world.corve.x = 100;
  update_world_objects(world, io);
  // The count outlives leaving the cell, while the two flags and the layers do not: the plain
  // layer 1 replaces the stair's layers until the player is back on it.
  EXPECT_EQ(s.turns, 5);
  EXPECT_FALSE(world.save.story_flag(405));
  EXPECT_FALSE(world.save.story_flag(406));
  EXPECT_EQ(world.map.physics.flags, 1u);
}

TEST_F(Place, TheLampRoomStartsItsHazeAndHumAndStopsThemOnLeaving) {
  State& s = st(world);
  // Due east is angle 1024, past the mark's 768, and 1000 is well within its 5760. The mark also
  // puts the stair count at 6, so the way down from here starts from the top of the stair whatever
  // the count was.
  world.corve.x = LAMP_X + 1000;  // east of the lamp: past the inner mark's angle
  world.corve.z = LAMP_Z;
  update_world_objects(world, io);
  EXPECT_TRUE(world.save.story_flag(407));
  EXPECT_EQ(s.turns, 6);
  EXPECT_EQ(s.glow_state, 1);
  EXPECT_EQ(requested(LAMP_HUM), 1u);
  EXPECT_EQ(world.environment.offset, (Point{LAMP_X, -10240, LAMP_Z}));
  EXPECT_EQ(world.environment.spot_gain, 11468);
  EXPECT_EQ((world.effects.systems & effects::PLACE_STEP_RUNS), 0);
  // The haze takes two calls to start. The first seeds it, asks for the hum and leaves glow_state
  // at 1; only the second sets the bit that lets the place's own step run. Leaving the room puts
  // the state back to 0 and clears the bit.
  update_world_objects(world, io);
  EXPECT_EQ(s.glow_state, 2);
  EXPECT_NE((world.effects.systems & effects::PLACE_STEP_RUNS), 0);
  // West of the lamp the mark is not reached.
  world.save.clear_story_flag(407);
  world.corve.x = LAMP_X - 1000;
  update_world_objects(world, io);
  EXPECT_FALSE(world.save.story_flag(407));
  world.corve.x = 100000;
  update_world_objects(world, io);
  EXPECT_EQ(s.glow_state, 0);
  EXPECT_EQ((world.effects.systems & effects::PLACE_STEP_RUNS), 0);
}

TEST_F(Place, TheStairLightCirclesAboveTheLandingAndBrightensBelowIt) {
  at_stair(1000, 0);  // angle 1024 about the axis
  world.corve.y = 0;
  stairs_light(world, io);
  EXPECT_EQ(st(world).on_stairs, 1);
  EXPECT_EQ(world.map.light_on & 1, 1);
  const maths::Sines t = data->tables.sine;
  EXPECT_EQ(world.environment.spot_gain, 2867);
  // The light runs 796 ahead of the player on a circle of radius 2252 about the axis. For the
  // player at 1024 that is the sine of 1820, about 0.34, which puts the light roughly 770 from the
  // axis in x. The 12-bit shift undoes the scale of the sine table.
  EXPECT_EQ(world.environment.offset[0], ((maths::sin(t, 1024 + 796) * 2252) >> 12) - 81920);
  EXPECT_EQ(world.environment.offset[1], -6553);
  EXPECT_EQ(static_cast<std::int16_t>(world.environment.yaw), 1024 - 1706);
  // This height is 16384, that is 4752 past 11632, so the whole 1638 is added and the gain is
  // 4505. The player's angle no longer counts, and only the fixed 796 is left in the sine.
  world.corve.y = 11633 + 4751;
  stairs_light(world, io);
  EXPECT_EQ(world.environment.spot_gain, 2867 + 1638 * 4752 / 4752);
  EXPECT_EQ(world.environment.offset[0], ((maths::sin(t, 796) * 2252) >> 12) - 81920);
  EXPECT_EQ(world.environment.offset[1], 2048);
  world.corve.x = 100;
  stairs_light(world, io);
  EXPECT_EQ(st(world).on_stairs, 0);
}

// ---- the haze ----

// A generator state whose next draw is `draw`.
std::uint32_t state_before(std::uint32_t draw) {
  std::uint32_t inverse = maths::Random::MULTIPLIER;
  for (int i = 0; i < 5; ++i) inverse *= 2u - maths::Random::MULTIPLIER * inverse;
  return (draw - maths::Random::ADDEND) * inverse;
}

// A step of 68 at rate 0x100000 adds 0x4400, so 0x7FFFF passes the middle, 0x80000, and 0x1000
// does not. On passing it a cell starts one in the next layer, at the cost of a draw. Layer 7 is
// the last, so there is nothing to start, and a write there would land past the 2048 values.
TEST(Haze, ALayerSevenCellPassesNothingOnAndTakesNoDraw) {
  const std::size_t p = 5 * 16 + 7;
  const auto after = [&](std::size_t layer, std::int32_t v) {
    State s;
    s.haze[layer * 256 + p] = v;
    s.rates[p] = 0x100000;
    maths::Random r{777};
    step_haze(s, r, 68, 1);
    return std::pair{s, r.state};
  };
  // Layer 6 passing 0x80000 draws once more (and the draw shifts every seed after it).
  EXPECT_NE(after(6, 0x7FFFF).second, after(6, 0x1000).second);
  const auto [seven, drawn] = after(7, 0x7FFFF);
  EXPECT_EQ(drawn, after(7, 0x1000).second);
  for (std::size_t l = 0; l < 7; ++l) EXPECT_EQ(seven.haze[l * 256 + p], 0) << l;
  EXPECT_EQ(seven.haze[7 * 256 + p], 0x7FFFF + ((0x100000 * 68) >> 12));
}

TEST(Haze, AFallingCellPastTheEndIsGoneWithNoQuad) {
  State s;
  const std::size_t p = 3 * 16 + 3;
  // 0xFFFFF plus 0x4400 lies past 0x100000, so the cell is put back to 0, which marks it empty. It
  // must be cleared before the squares are made, or a cell that has ended would still show in this
  // step.
  s.haze[2 * 256 + p] = 0xFFFFF;
  s.rates[p] = 0x100000;
  maths::Random r{1};
  step_haze(s, r, 68, 9);
  EXPECT_EQ(s.haze[2 * 256 + p], 0);
  EXPECT_TRUE(std::none_of(s.quads->begin(), s.quads->end(), [](const Cell& c) { return c.layer == 2; }));
  EXPECT_EQ(s.quads_tick, 9u);
  // Just inside the end it falls on, bright 256 - (w >> 12) on its four squares.
  s.haze[2 * 256 + p] = 0x100000 - ((0x100000 * 68) >> 12) - 0x10000;
  step_haze(s, r, 68, 10);
  const std::int32_t w = 0x100000 - 0x10000;
  EXPECT_EQ(s.haze[2 * 256 + p], w);
  std::size_t squares = 0;
  for (const Cell& c : *s.quads) {
    if (c.layer != 2) continue;
    ++squares;
    EXPECT_EQ(std::max({c.corners[0], c.corners[1], c.corners[2], c.corners[3]}), 256 - (w >> 12));
  }
  EXPECT_EQ(squares, 4u);
}

// A falling cell lives while its value stays at most 0x100000 after the step.
TEST(Haze, AFallingCellLivesUpTo0x100000AndIsGonePastIt) {
  const std::size_t p = 5 * 16 + 7;
  const std::int32_t by = (0x100000 * 68) >> 12;
  for (const std::int32_t lands : {0xFFFFF, 0x100000, 0x100001}) {
    State s;
    s.haze[2 * 256 + p] = lands - by;
    s.rates[p] = 0x100000;
    maths::Random r{1};
    step_haze(s, r, 68, 1);
    EXPECT_EQ(s.haze[2 * 256 + p], lands <= 0x100000 ? lands : 0) << std::hex << lands;
  }
}

// A step of no time moves nothing, so only seeding can change the haze. With the other live
// positions filled, (1, 1) is the one that draws, and the generator is set so that this draw is
// exactly 0x1FFFF or 0x20000. Row 0 and column 0 stay empty because they take no part.
TEST(Haze, AtNoTimeCellsHoldAndAPositionIsSeededOnlyBelowTheThreshold) {
  for (const std::uint32_t first : {0x1FFFFu, 0x20000u}) {
    State s;
    // Every live position but (1, 1) holds a rising cell; (1, 1) draws alone.
    for (std::size_t row = 1; row < 16; ++row) {
      for (std::size_t col = 1; col < 16; ++col) {
        if (row != 1 || col != 1) s.haze[row * 16 + col] = 0x1000;
      }
    }
    const std::vector<std::int32_t> before = s.haze;
    maths::Random r{state_before(first)};
    step_haze(s, r, 0, 3);
    const bool seeded = first < 0x20000;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i != 17) {
        EXPECT_EQ(s.haze[i], before[i]) << i;
      }
    }
    // A new cell starts at 1 because 0 means empty. Its rate is 0x100000 plus up to 0x7FFF, so
    // cells seeded later drift slightly apart.
    EXPECT_EQ(s.haze[17], seeded ? 1 : 0) << first;
    if (seeded) {
      EXPECT_GE(s.rates[17], 0x100000);
      EXPECT_LE(s.rates[17], 0x107FFF);
    }
  }
}

TEST(Haze, AfterManyStepsItStaysWithinItsCells) {
  game::testing::Play host;
  host.world.map.name = "map6_s02";
  host.world.random.state = 2024;
  start_glow(host.world, true);
  State& s = st(host.world);
  const std::vector<std::int32_t> seeded = s.haze;
  for (std::uint32_t n = 0; n < 120; ++n) step_haze(s, host.world.random, 68, n);
  std::size_t lit = 0;
  for (std::size_t layer = 0; layer < 8; ++layer) {
    for (std::size_t p = 0; p < 256; ++p) {
      const std::int32_t v = s.haze[layer * 256 + p];
      EXPECT_GE(v, 0);
      if (p >= 16 && p % 16 != 0) {
        EXPECT_LE(v, 0x100000);
      }
      // Row 0 and column 0 never change.
      if (p < 16 || p % 16 == 0) {
        EXPECT_EQ(v, seeded[layer * 256 + p]) << layer << " " << p;
      }
      lit += v > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 50u);
  ASSERT_FALSE(s.quads->empty());
  for (const Cell& c : *s.quads) {
    // A square with all four corners at 3 or less is too dark to be worth drawing and must not be
    // in the list.
    EXPECT_TRUE(std::any_of(c.corners.begin(), c.corners.end(), [](std::uint8_t b) { return b > 3; }));
    EXPECT_LT(c.r, 16);
    EXPECT_LT(c.c, 16);
  }
}

// Every step of the lamp room asks its haze lit over itself, with the grey
// of the brightness option as far as the screen's fade shows the picture:
// ((4096 - the fade's last level) x (8b + 4)) >> 12; at a scene's cut the
// look starts again and the picture is not blended across it.
TEST_F(Place, TheLampRoomAsksItsLookWithTheGreyOfTheFadeAndStartsItAgainAtACut) {
  struct Case {
    std::uint8_t brightness;
    std::int32_t faded;  // the fade's level before its last update
    bool cut;
    std::int32_t grey;
  };
  // Worked from the rule above: brightness 3 gives 28 with no fade and 14 at half fade; brightness
  // 7 at fade 4095 gives 60 >> 12 = 0, so no grey is asked at all; brightness 0 at 1024 gives 3072
  // * 4 >> 12 = 3. The last case has a cut, which switches off relit but leaves the grey of 44.
  const Case cases[] = {{3, 0, false, 28}, {3, 2048, false, 14}, {7, 4095, false, 0},
                        {0, 1024, false, 3}, {5, 0, true, 44}};
  for (const Case& c : cases) {
    world.options.brightness = c.brightness;
    world.fade.previous = c.faded;
    if (c.cut) {
      world.save.set_story_flag(412);
    } else {
      world.save.clear_story_flag(412);
    }
    world.clock.ticks = 70;
    beam_step(world);
    frame.clear();
    game::frame::describe::fill(world, io);
    EXPECT_EQ(frame.relit, !c.cut) << int{c.brightness} << " " << c.faded;
    EXPECT_EQ(frame.no_blend, c.cut ? 1 : 0);
    EXPECT_FALSE(frame.blur);
    EXPECT_EQ(frame.grey, c.grey > 0);
    EXPECT_FLOAT_EQ(frame.grey_level, static_cast<float>(c.grey) / 255.0f) << int{c.brightness} << " " << c.faded;
    // The next step without the room's step: no look.
    world.clock.ticks = 71;
    frame.clear();
    game::frame::describe::fill(world, io);
    EXPECT_FALSE(frame.relit);
  }
}

// beam_step stamps the squares with the tick, and hand_over gives them out only while that tick is
// current and the place still holds this State. Without the check, squares from an earlier step
// would be drawn again after the room's step has stopped.
TEST_F(Place, TheHazeIsHandedOverOnlyInTheTickItWasMade) {
  State& s = st(world);
  s.haze[1 * 256 + 2 * 16 + 3] = 0x40000;
  s.rates[2 * 16 + 3] = 0x100000;
  world.clock.ticks = 50;
  world.clock.delta_time = 68;
  beam_step(world);
  const std::size_t quads = s.quads->size();
  ASSERT_EQ(quads, 4u);
  hand_over(world, frame);
  ASSERT_EQ(frame.items.size(), quads);
  ASSERT_EQ(frame.light_entries.size(), quads);
  const auto& first = frame.items[0];
  // The squares are handed over last to first, so the first item is compared with the last square.
  const Cell& last = s.quads->back();
  EXPECT_EQ(first.id, engine::scene::id_of(0x60, last.r * 16u + last.c + 256u * last.layer));
  EXPECT_EQ(first.picture, effects::items::picture("beam"));
  EXPECT_EQ(first.colour, (std::array<float, 4>{1, 1, 1, 0.25f}));
  const auto& shaded = std::get<engine::scene::Shaded>(first.shape);
  // Corners go from map units to scene units by 256, with z turned round. A square is 128 wide, or
  // half a unit: row 2 starts at (256 + 14336) / 256 = 57, and the far side of column 2 is at
  // -17.5.
  EXPECT_EQ(shaded.corners[0][0], static_cast<float>(last.r * 128 + 14336) / 256.0f);
  EXPECT_EQ(shaded.corners[3][2], static_cast<float>(-(last.c + 1) * 128 - 4096) / 256.0f);
  EXPECT_EQ(shaded.corners[0][1], -8.0f / 256.0f);
  EXPECT_EQ(shaded.places[3][0], 16.0f * last.r + 15);
  EXPECT_EQ(shaded.colours[0][0], last.corners[0]);
  // Another tick, or another place's State: nothing.
  frame.clear();
  world.clock.ticks = 51;
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
  world.clock.ticks = 50;
  world.place = MapState{};
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
}

// ---- the credits roll ----

struct Roll : Place {
  // Six rolls, three lines of two glyphs, the fifth roll 30 lines apart.
  Roll() {
    auto& c = data->credits;
    c.rolls.assign(6, {});
    c.rolls[5] = {4700, 10, 264 + 3 * 30};
    c.lines.assign(3, std::vector<std::uint8_t>{40, 41});
    c.bryl_line = {50};
    c.widths.assign(256, 12);
    world.credits.widths = c.widths;
    world.credits.picture_asked = true;
    world.credits.picture_ticket = 900;
    world.files.answered = world.files.requested = 901;
    world.files.answered_pictures.push_back({900, 77});
  }
  std::size_t glyph_draws() const {
    return static_cast<std::size_t>(std::count_if(canvas.draws.begin(), canvas.draws.end(), [](const auto& d) {
      return d.kind == engine::draw2d::Kind::FreePicture;
    }));
  }
  // One call of the roll `o` frames into the closing text's plane (its last
  // line 168 above the top at 0); answers the plane.
  std::array<std::int32_t, 7> plane_at(std::int32_t o) {
    auto& c = world.closing;
    c.position = c.end + 168 + o;
    credits_roll(world, io);
    return c.plane;
  }
};

TEST_F(Roll, TheRollsGeometryFromTheRecord) {
  ASSERT_TRUE(start_roll(world, 5));
  const auto& c = world.closing;
  EXPECT_EQ(c.position, 10);
  EXPECT_EQ(c.line_step, 30);
  EXPECT_EQ(c.end, 30 * 3 + 240);
  EXPECT_EQ(c.line_rate, 0x10000 / 30);
  EXPECT_EQ(c.plane, (std::array<std::int32_t, 7>{240, 0, 139264, 983040, 2867, 899, -3996}));
  EXPECT_EQ(c.credits_on, 1);
  EXPECT_FALSE(roll_finished(world));
}

TEST_F(Roll, ThePlanesCornersLieOnTheTiltedPlane) {
  const std::array<std::int32_t, 7> plane{240, 0, 139264, 983040, 2867, 899, -3996};
  // The newest line near the bottom, the oldest near the middle, both centred.
  const auto low = on_plane(plane, 0, 120, 320, 224), high = on_plane(plane, 0, -288, 320, 224);
  EXPECT_FLOAT_EQ(low[0], 160.0f);
  EXPECT_NEAR(low[1], 191.62f, 0.05f);
  EXPECT_NEAR(high[1], 106.37f, 0.05f);
  // Far lines are narrower: the same width spans fewer pixels.
  const float near_width = on_plane(plane, 100, 120, 320, 224)[0] - low[0];
  const float far_width = on_plane(plane, 100, -288, 320, 224)[0] - high[0];
  EXPECT_GT(near_width, 2.5f * far_width);
  // Facing the screen at the distance of the projection: scale only.
  const auto flat = on_plane({240, 0, 0, 983040, 4096, 4096, 0}, 24, -48, 320, 224);
  EXPECT_FLOAT_EQ(flat[0], 184.0f);
  EXPECT_FLOAT_EQ(flat[1], 64.0f);
}

TEST_F(Roll, TheLinesInViewAreDrawnAsFreePicturesOnTheirCorners) {
  ASSERT_TRUE(start_roll(world, 5));
  world.closing.position = 40;  // lines 0 and 1 in view
  world.clock.frames = 0;
  credits_roll(world, io);
  ASSERT_EQ(glyph_draws(), 4u);
  const auto& d = canvas.draws[0];
  EXPECT_EQ(d.texture, 77u);
  EXPECT_FLOAT_EQ(d.tint[0], 255.0f / 128.0f);
  // The last laid glyph first: line 1's second glyph, at x 12, y 30 - 40 + 120.
  const auto& plane = world.closing.plane;
  const auto top_left = on_plane(plane, 12, 110, canvas.width, canvas.height);
  EXPECT_FLOAT_EQ(d.corners[0].x, top_left[0]);
  EXPECT_FLOAT_EQ(d.corners[0].y, top_left[1]);
  EXPECT_FLOAT_EQ(d.places[0].x, 192.0f);  // code 41: the ninth cell of the first row
  // Without the font nothing is drawn.
  canvas.draws.clear();
  world.files.answered_pictures.clear();
  credits_roll(world, io);
  EXPECT_EQ(glyph_draws(), 0u);
}

TEST_F(Roll, TheClosingTextsPlaneMovesAndTheRollFinishesAt480Frames) {
  ASSERT_TRUE(start_roll(world, 5));
  auto& c = world.closing;
  world.clock.frames = 0;
  const auto at = [&](std::int32_t o) { plane_at(o); };
  at(150);
  // From 120 to 179 the distance shrinks by a share of 4096 over 60 frames: at 150 that share is
  // 2048, so the depth is 921600, or 225 units.
  EXPECT_EQ(c.plane[3], 860160 + 30 * 2048);
  EXPECT_EQ(c.plane[5], 4096);
  EXPECT_EQ(c.plane[6], 0);
  at(300);
  EXPECT_EQ(c.plane[3], 860160 + 30 * 2048);  // resting
  at(400);
  // Drawing away starts at 360 and takes 120 frames. At 400 the part left is 4096 - 1365 = 2731,
  // which gives 15728640 - 3630 * 2731 = 5815110.
  EXPECT_EQ(c.plane[3], 15728640 - 3630 * (4096 - 40 * 4096 / 120));
  EXPECT_FALSE(roll_finished(world));
  at(479);
  EXPECT_FALSE(roll_finished(world));
  at(480);
  EXPECT_TRUE(roll_finished(world));
}

TEST_F(Roll, TheRollIsSkippedOnlyOnceThisEndingWasReached) {
  for (const bool reached : {false, true}) {
    ASSERT_TRUE(start_roll(world, 5));
    // The ending's own bit is 0x10. 0x0F sets the four bits below it, so other endings reached do
    // not allow the skip. The refused case runs first because the count of sound 19 adds up over
    // both.
    world.options.extras_unlocked = reached ? 0x10 : 0x0F;
    world.closing.position = 20;
    world.clock.frames = 0;
    pad(game::testing::SKIP);
    credits_roll(world, io);
    // A skip goes to the point where the last line is 168 above the top, which is frame 0 of the
    // closing text. The text itself is still shown in full.
    EXPECT_EQ(world.closing.position, reached ? world.closing.end + 168 : 20) << reached;
    EXPECT_EQ(requested(19), reached ? 1u : 0u);
  }
}

TEST_F(Roll, ARecordItCannotRollIsLeftOutAndCountsAsFinished) {
  const auto fewer = [](records::credits::Credits& c) { c.rolls.resize(5); };
  const auto no_lines = [](records::credits::Credits& c) { c.lines.clear(); };
  // 2 / 3 lines is a line step of 0, which would then divide 0x10000 for the line rate; a record
  // without lines would divide by zero one step earlier. Both must be refused before the geometry
  // is worked out.
  const auto no_step = [](records::credits::Credits& c) { c.rolls[5].length = 264 + 2; };  // 2 / 3 lines
  const records::credits::Credits whole = data->credits;
  // The plus turns each lambda into a plain function pointer. Without it the three have different
  // types and cannot share one list.
  for (const auto& spoil : {+fewer, +no_lines, +no_step}) {
    data->credits = whole;
    spoil(data->credits);
    canvas.draws.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(start_roll(world, 5));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_EQ(said.rfind("[credits] ", 0), 0u) << said;
    // A refused roll has to count as finished, because the closing waits for the roll to end
    // before it goes on and would otherwise wait for good.
    EXPECT_TRUE(roll_finished(world));
    credits_roll(world, io);
    EXPECT_EQ(glyph_draws(), 0u);
  }
}

// ---- the hand-over to the results ----

TEST_F(Place, TheClearedGameIsCountedAndTheStatusScreenTakesOver) {
  for (const std::uint8_t before : {std::uint8_t{0}, std::uint8_t{98}, std::uint8_t{99}}) {
    world.play_state = PlayState::EventCall;
    world.save.stats = {};
    world.save.stats.games_cleared = before;
    world.save.stats.endings_cleared = 1;
    world.options.extras_unlocked = 2;
    world.options_changed = false;
    world.steps[5] = 2;
    event(world, io, 6);
    // The count stops at 99: 98 becomes 99 and 99 stays. The sum is made as an int, so the small
    // type of the counter plays no part in the comparison.
    EXPECT_EQ(world.save.stats.games_cleared, std::min(before + 1, 99)) << int{before};
    EXPECT_EQ(world.save.stats.ending_reached, 16);
    // The ending's bit 16 joins what is already there: 1 becomes 17, and 2 in the unlocked extras
    // becomes 18. Earlier endings must not be lost.
    EXPECT_EQ(world.save.stats.endings_cleared, 17);
    EXPECT_EQ(world.options.extras_unlocked, 18u);
    EXPECT_TRUE(world.options_changed);
    EXPECT_EQ(world.save.next_place, 24);
    EXPECT_EQ(world.play_state, PlayState::StatusMenu);
    EXPECT_EQ(world.steps[5], 0);
    EXPECT_EQ(world.fade.status, 5);
  }
}

TEST_F(Place, TheStairLightStopsCirclingFromY11633) {
  at_stair(1000, 0);  // angle 1024 about the axis
  const maths::Sines t = data->tables.sine;
  for (const std::int32_t y : {11632, 11633, 11633 + 4752}) {
    world.corve.y = y;
    stairs_light(world, io);
    const std::int32_t d = y >= 11633 ? 0 : 1024;
    EXPECT_EQ(world.environment.offset[0], ((maths::sin(t, d + 796) * 2252) >> 12) - 81920) << y;
    // The gain starts at the same height but moves slowly: at 11633 the added part is 1638 / 4752
    // = 0, so the jump is only in the position. At 16385 it is 1638 * 4753 / 4752 = 1638, giving
    // 4505.
    EXPECT_EQ(world.environment.spot_gain, y >= 11633 ? 2867 + 1638 * (y - 11632) / 4752 : 2867) << y;
  }
}

TEST(Cells, TheStairAndTheLampRoomByTheirInclusiveBounds) {
  struct Case {
    std::int32_t x, z;
    bool stair, lamp_room;
  };
  const Case cases[] = {
      {-163839, -1000, true, false}, {-163840, -1000, false, false}, {0, -1000, true, false},
      {1, -1000, false, false},      {-1000, -163839, true, false},  {-1000, -163840, false, false},
      {-1000, 0, true, false},       {-1000, 1, false, false},
      {163840, -1000, false, true},  {163839, -1000, false, false},  {327679, -1000, false, true},
      {327680, -1000, false, false}, {200000, -163839, false, true}, {200000, -163840, false, false},
      {200000, 0, false, true},      {200000, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(on_stair(c.x, c.z), c.stair) << c.x << "," << c.z;
    EXPECT_EQ(in_lamp_room(c.x, c.z), c.lamp_room) << c.x << "," << c.z;
  }
}

TEST_F(Place, TheLampRoomsInnerMarkIsWithin5760AndPastAngle768) {
  // Points at the angles 768 and 769 about the lamp, found by the game's own
  // angle, and due east at the distances either side of 5760.
  std::array<std::int32_t, 2> at_768{}, at_769{};
  // dx stays at 4000 while dz falls, so the angle grows through 768 and 769, and the first point
  // found for each is kept. Both are under 4500 from the lamp, well inside 5760, so the angle
  // alone decides. A first value of 0 stands for not found yet.
  for (std::int32_t dz = 2000; dz > -2000 && (at_768[0] == 0 || at_769[0] == 0); --dz) {
    const std::int32_t a = maths::atan2(4000, dz);
    if (a == 768 && at_768[0] == 0) at_768 = {4000, dz};
    if (a == 769 && at_769[0] == 0) at_769 = {4000, dz};
  }
  ASSERT_NE(at_768[0], 0);
  ASSERT_NE(at_769[0], 0);
  struct Case {
    std::int32_t dx, dz;
    bool marked;
  };
  // Due east, by the game's root: the last place 5696 away and the first 5760 away.
  std::int32_t near = 0, far = 0;
  for (std::int32_t dx = 5000; dx < 7000 && far == 0; ++dx) {
    const std::int32_t d = script::flat_distance(dx, 0);
    if (d < 5760) near = dx;
    if (d == 5760) far = dx;
  }
  ASSERT_NE(far, 0);
  const Case cases[] = {{at_768[0], at_768[1], false}, {at_769[0], at_769[1], true}, {near, 0, true}, {far, 0, false}};
  for (const Case& c : cases) {
    world.save.clear_story_flag(407);
    // The mark leaves the count at 6, so it is put back to 0 before each case; otherwise an
    // unmarked place would still show the 6 of the case before.
    st(world).turns = 0;
    world.corve.x = LAMP_X + c.dx;
    world.corve.z = LAMP_Z + c.dz;
    update_world_objects(world, io);
    EXPECT_EQ(world.save.story_flag(407), c.marked) << c.dx << "," << c.dz;
    EXPECT_EQ(st(world).turns, c.marked ? 6 : 0) << c.dx << "," << c.dz;
  }
}

TEST_F(Place, TheLightsOverTheLighthouseMoveOffAfter6144) {
  for (const std::int32_t time : {6144, 6145}) {
    State& s = st(world);
    // lights_step adds the 68 first and then compares, so the time tested is the one after the
    // call.
    s.ufo_time = time - 68;
    world.clock.delta_time = 68;
    world.save.set_story_flag(469);  // all kept lit
    const Point before = s.ufo_lights[0];
    lights_step(world);
    EXPECT_EQ(s.ufo_lights[0] != before, time > 6144) << time;
  }
}

TEST_F(Roll, TheClosingTextsPlaneByItsPhasesBoundaries) {
  ASSERT_TRUE(start_roll(world, 5));
  world.clock.frames = 0;
  const auto at = [&](std::int32_t o) { return plane_at(o); };
  // Tilting up to 119, coming nearer from 120 to 179, resting from 180 to
  // 359, drawing away from 360 to 479.
  EXPECT_NE(at(119)[6], 0);
  // The depth here is 983040, the same as at the start of the roll, so the tilt ends where the
  // approach begins without a jump.
  EXPECT_EQ(at(120), (std::array<std::int32_t, 7>{240, 0, 139264, 860160 + 30 * 4096, 2867, 4096, 0}));
  EXPECT_EQ(at(179)[3], 860160 + 30 * (4096 - 59 * 4096 / 60));
  // At rest the plane is kept, not worked out, so this value depends on the call at 179 just
  // before. That is also why 179 is called again after 178 before 359 is tried. The kept depth is
  // 860160 + 30 * 69 = 862230.
  EXPECT_EQ(at(180)[3], 860160 + 30 * (4096 - 59 * 4096 / 60));  // resting where it came to
  EXPECT_EQ(at(178)[3], 860160 + 30 * (4096 - 58 * 4096 / 60));
  EXPECT_EQ(at(179)[3], 860160 + 30 * (4096 - 59 * 4096 / 60));
  EXPECT_EQ(at(359)[3], 860160 + 30 * (4096 - 59 * 4096 / 60));
  // The whole 4096 is still left at 360, which gives 860160, the depth that the approach was
  // heading for.
  EXPECT_EQ(at(360)[3], 15728640 - 3630 * 4096);
  EXPECT_EQ(at(479)[3], 15728640 - 3630 * (4096 - 119 * 4096 / 120));
  EXPECT_EQ(at(480)[3], 15728640 - 3630 * (4096 - 119 * 4096 / 120));  // finished: it stays
}

TEST_F(Roll, TheRollIsSkippedWhileItsLastLineIsAtMost167AboveTheTop) {
  for (const std::int32_t d : {-167, -168}) {
    ASSERT_TRUE(start_roll(world, 5));
    world.options.extras_unlocked = 0x10;
    world.sound.requests.recorded.clear();
    // d is how far the last line is from the top, end - position. At -168 the closing text's own
    // frames have begun and the skip is refused, although the ending was reached before.
    world.closing.position = world.closing.end - d;
    world.clock.frames = 0;
    pad(game::testing::SKIP);
    credits_roll(world, io);
    EXPECT_EQ(requested(19), d >= -167 ? 1u : 0u) << d;
  }
}

TEST_F(Roll, TheClosingTextComesOnceTheLastLineIs121AboveTheTop) {
  ASSERT_TRUE(start_roll(world, 5));
  world.clock.frames = 0;
  const auto glyphs_at = [&](std::int32_t d) {
    canvas.draws.clear();
    world.closing.position = world.closing.end - d;
    credits_roll(world, io);
    return glyph_draws();
  };
  // bryl_line holds a single code in this fixture, so the closing text adds exactly one draw. The
  // second check shows that it stays one call later and that no rolled line leaves in between to
  // hide a difference.
  EXPECT_EQ(glyphs_at(-121), glyphs_at(-120) + 1);  // the closing text's one glyph
  EXPECT_EQ(glyphs_at(-122), glyphs_at(-121));
}

}  // namespace
}  // namespace game::maps::places::map6_s02
