/*
 * Checks the alley's cameras, lights, creatures, wheel, flies and bugs through the functions the
 * game itself calls. A test sets story flags and the player's position, calls
 * update_world_objects, spawn, particles or hand_over, and reads the result back from the place's
 * state, the camera, the sound requests or the drawn frame. Where numbers are drawn, a copy of the
 * generator taken beforehand replays them, so the order of draws is tested along with the values.
 * Several tables run on one world without a reset, so the order of their rows matters.
 */
#include "game/src/maps/places/map0_s00.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map0_s02.hpp"
#include "game/src/maths.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::maps::places::map0_s00 {
namespace {

struct Alley : ::testing::Test {
  game::testing::Host host;
  // Refers into host, so host must stay declared above it: members are built in the order of their
  // declaration.
  world::World& world = host.world;
  Alley() {
    world.map.name = "map0_s00";
    start_state(world);
    // The frame counts and light values expected below are worked out for this delta of 68 a
    // frame; another delta changes them.
    world.clock.delta_time = 68;
    world.clock.delta_time_uncapped = 68;
    // The sound checks count entries in the recorded lists, which they rely on this switch to
    // fill.
    world.sound.requests.recording = true;
    world.chars.models.clear();
    world.chars.limit = 10;
    host.data->sounds.sound_effects.resize(400);  // every sound the alley asks for
  }
  // Moves the player in x and z only; the height stays as it was.
  void at(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
  }
  void set(std::initializer_list<std::int32_t> flags) {
    for (const auto f : flags) world.save.set_story_flag(f);
  }
  bool has(std::int32_t f) const { return world.save.story_flag(f); }
  // The expected sine, worked out apart from the code under test. The angle wraps at 4096 steps a
  // turn, so 0x400 is a quarter turn, and an index beyond the table gives 0.
  std::int32_t sine(std::int32_t a) const {
    const auto& t = world.data->tables.sine;
    const auto i = static_cast<std::size_t>(a & 0xFFF);
    return i < t.size() ? t[i] : 0;
  }
  std::size_t creatures() const {
    return static_cast<std::size_t>(std::count_if(world.chars.slots.begin(), world.chars.slots.end(),
                                                  [](const chars::Character& c) { return c.kind == 8; }));
  }
};

TEST_F(Alley, TheAlleyCamerasFollowThePlayersPath) {
  set({8});
  struct Case {
    std::int32_t x, z;
    Point goal;
    // The value of alley_camera expected after the frame: 1 under the following camera, 0 under
    // the fixed one and after the camera is given back.
    std::uint8_t byte;
    bool cut;
  };
  const std::int32_t c = sine(0x400);  // facing 0
  // The rows are one walk, each starting from the camera the row before left. The two x goals are
  // the ends of the following camera's range: a player at -240000 is held to -251904, one at
  // -270000 to -260096. With a sine of 4096 the height is 819 - 7372 = -6553 and z is 262144 +
  // 8192 + 16384 = 286720. The last row expects the fixed camera's goal because giving the camera
  // back leaves the goal untouched.
  const Case cases[] = {
      // The following camera, held to its two x limits; the first one cuts.
      {-240000, 0x40000, {-251904, ((c * 0x333) >> 12) - 0x1CCC, 0x40000 + 2 * c + 0x4000}, 1, true},
      {-270000, 0x40000, {-260096, ((c * 0x333) >> 12) - 0x1CCC, 0x40000 + 2 * c + 0x4000}, 1, false},
      // The fixed camera of the alley's mouth cuts in.
      {-240000, 0x20000, {-248012, -2088, 195092}, 0, true},
      {-240000, 0x20000, {-248012, -2088, 195092}, 0, false},
      // Past the following camera's stretch the camera is given back.
      {-200000, 0x80000, {-248012, -2088, 195092}, 0, false},
  };
  // No following camera yet, so the first row has to cut to it.
  st(world).alley_camera = 0;
  for (const Case& k : cases) {
    at(k.x, k.z);
    // Cleared before each frame, so that a 1 read afterwards was set by this row and is not left
    // from an earlier cut.
    world.camera.force_cut = 0;
    update_world_objects(world, host.io);
    EXPECT_EQ(world.camera.goal, k.goal) << k.x << "," << k.z;
    EXPECT_EQ(st(world).alley_camera, k.byte) << k.x << "," << k.z;
    EXPECT_EQ(world.camera.force_cut == 1, k.cut) << k.x << "," << k.z;
  }
  EXPECT_EQ(world.camera.flags & 0x03u, 0u);  // given back: the follow's own bits
}

TEST_F(Alley, TheAlleyLightFollowsTheCurveFromItsFirstFrame) {
  set({13});
  struct Case {
    std::int32_t x, z, light;
  };
  // The light depends on where the player stands, not on the time spent there. The last row lies
  // halfway in z between the first two, 970752 between 995328 and 946176, and gives half of 76250,
  // 38125, although the row before it had already reached 204800.
  const Case cases[] = {{-372736, 995328, 0},      {-372736, 946176, 76250},  {-385024, 937984, 99200},
                        {-409600, 937984, 143700}, {-421888, 929792, 166600}, {-446464, 929792, 204800},
                        {-372736, 970752, 38125}};
  bool first = true;
  for (const Case& k : cases) {
    at(k.x, k.z);
    const auto sounds = world.sound.requests.recorded_effects.size();
    update_world_objects(world, host.io);
    EXPECT_EQ(light_value(world), k.light) << k.x << "," << k.z;
    EXPECT_EQ(st(world).light_mode, 2);
    // Only the first frame starts the change and its sound.
    EXPECT_EQ(world.sound.requests.recorded_effects.size() - sounds, first ? 1u : 0u);
    first = false;
  }
  EXPECT_FALSE(has(15));  // the curve's top stays below the first mark
  EXPECT_EQ(world.environment.range_to, 0x64000);
}

TEST_F(Alley, TheRainLightClimbsToItsTopIn134Frames) {
  set({13, 14, 18, 15});
  // The climb from 0x50000 to 0x64000 is 81920, so an even climb reaching it on frame 134 and not
  // on 133 gains about 612 a frame.
  st(world).alley_light = 0x50000;
  st(world).light_mode = 2;
  at(0, 0);
  int frames = 0;
  // Flag 16 marks the top. The bound of 1000 makes a light that never arrives fail on the count
  // instead of hanging the test.
  while (!has(16) && frames < 1000) {
    update_world_objects(world, host.io);
    ++frames;
  }
  EXPECT_EQ(frames, 134);
  EXPECT_GT(light_value(world), 0x63FFF);
}

TEST_F(Alley, TheRainStartsOnceWithItsSoundAndLight) {
  set({13, 14});
  at(0, 0);
  update_world_objects(world, host.io);
  EXPECT_TRUE(has(18));
  // One update lands exactly on 0x3C000, which is 245760 and already above the 204800 that the
  // walk through the alley reaches.
  EXPECT_EQ(light_value(world), 0x3C000);
  EXPECT_EQ(world.effects.weather.heavy, 1);
}

TEST_F(Alley, TheFlickerFollowsItsWaveAndDrawsItsRatesFromTheGenerator) {
  set({17});
  world.random.state = 12345;
  // Taken before the first frame, yet still in step at frame 61: the flicker must draw nothing in
  // the frames before that.
  maths::Random copy = world.random;
  update_world_objects(world, host.io);
  // First frame: no depth yet, so the light is the plain wave.
  const std::int32_t w = (0x40 * 68) >> 6;
  // The angle w is 64 x 68 >> 6 = 68. The wave swings by 0x2800 around 0x4000, and its fall is
  // held to -0x4000 so that the light never drops below 0.
  EXPECT_EQ(light_value(world), std::max((sine(w) * 0x2800) >> 12, -0x4000) + 0x4000);
  EXPECT_EQ(st(world).light_mode, 3);
  // The depth clock is re-drawn once 0x40 x clock reaches 0x40000: frame 61.
  for (int i = 1; i < 60; ++i) update_world_objects(world, host.io);
  // After 60 frames the clock stands at 60 x 68 = 4080, and 64 x 4080 = 261120 is still short of
  // 262144, so the first rate holds. The next frame brings 64 x 4148 = 265472 and the new draw.
  EXPECT_EQ(st(world).depth_rate, 0x40);
  update_world_objects(world, host.io);
  EXPECT_EQ(st(world).depth_clock, 0);
  // The depth is drawn before the wave, whose time runs past in the same frame.
  const std::uint32_t r1 = copy.next15(), r2 = copy.next15();
  const std::uint32_t wave = copy.next15();
  // The three draws have a fixed order: depth rate, depth, wave rate. Both rates fall in 32 to 95
  // and the depth in 32 to 63; swapping two draws changes the values and fails here.
  EXPECT_EQ(st(world).wave_rate, 0x20 + (wave & 0x3F));
  EXPECT_EQ(st(world).depth_rate, 0x20 + (r1 & 0x3F));
  EXPECT_EQ(st(world).flicker_depth, 0x20 + (r2 & 0x1F));
  for (int i = 0; i < 500; ++i) {
    update_world_objects(world, host.io);
    ASSERT_GE(light_value(world), 0);
    // 63 is the greatest depth that can be drawn, so the ceiling is 16384 + 10240 + 18144 = 44768.
    ASSERT_LE(light_value(world), 0x4000 + 0x2800 + ((63 * 0x4800) >> 6));
  }
}

TEST_F(Alley, WithoutASineTableTheFlickerRestsAtItsMiddle) {
  host.data->tables.sine.clear();
  set({17});
  // 100 frames go past the draw at frame 61, so the light must rest at 0x4000 with a drawn depth
  // as well as with none.
  for (int i = 0; i < 100; ++i) {
    update_world_objects(world, host.io);
    ASSERT_EQ(light_value(world), 0x4000);
  }
}

TEST_F(Alley, TheCreaturesComeBackOnlyInsideTheSpawnSquare) {
  set({17});
  struct Case {
    std::int32_t x, z;
    bool in;
  };
  // The square is one cell of 0x28000 a side: x from -0x117FFF to -0xF0000 and z from 0xF0000 to
  // 0x117FFF, ends included. Each row that is out misses by a single step on one axis.
  const Case cases[] = {{-0xF0000, 0xF0000, true},   {-0xEFFFF, 0xF0000, false}, {-0x117FFF, 0x117FFF, true},
                        {-0x118000, 0x100000, false}, {-0x100000, 0xEFFFF, false}, {-0x100000, 0x118000, false}};
  for (const Case& k : cases) {
    // Both lists are emptied, so that a row counts only the creatures of its own spawn.
    world.chars.slots.clear();
    world.chars.spawned.clear();
    at(k.x, k.z);
    spawn(world, host.io);
    EXPECT_EQ(creatures() == 3, k.in) << k.x << "," << k.z;
  }
}

TEST_F(Alley, WyndraAliveKeepsTheCreaturesAway) {
  set({17});
  world.chars.slots.assign(1, chars::Character{});
  world.chars.slots[0].kind = 28;
  at(-0xF0000, 0xF0000);
  spawn(world, host.io);
  EXPECT_EQ(creatures(), 0u);
  // The other half of the rule: with the kind 28 character gone but flag 17 cleared, the creatures
  // still stay away.
  world.save.clear_story_flag(17);
  world.chars.slots[0].kind = 0;
  spawn(world, host.io);
  EXPECT_EQ(creatures(), 0u);
}

TEST_F(Alley, AnotherPlacesStateIsLeftAloneByTheLightAndTheLoadWait) {
  world.place = fresh<map0_s02::State>();
  EXPECT_EQ(light_value(world), 0);
  EXPECT_FALSE(waits_for_loads(world));
  // Reading must not put the alley's own state in the place's slot, which would wipe the state of
  // the place now in play. The variant is checked again after hand_over for the same reason.
  EXPECT_EQ(world.place.variant, map0_s02::State::VARIANT);
  EXPECT_FALSE(peek<State>(world.place));
  engine::scene::Frame frame;
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
  EXPECT_EQ(world.place.variant, map0_s02::State::VARIANT);
}

TEST_F(Alley, TheLightModeChoosesTheLevel) {
  State& s = st(world);
  s.scene_light = 11;
  s.alley_light = 22;
  s.flicker_light = 33;
  // A mode past the known ones, here 9, gives the flicker's light just as 3 does.
  const std::pair<std::uint8_t, std::int32_t> cases[] = {{0, 0}, {1, 11}, {2, 22}, {3, 33}, {9, 33}};
  for (const auto& [mode, light] : cases) {
    s.light_mode = mode;
    EXPECT_EQ(light_value(world), light) << int(mode);
  }
}

TEST_F(Alley, AfterALoadTheWheelsSqueakIsAskedAgainAfterTheKeyOff) {
  init_world_objects(world, host.io);
  EXPECT_EQ(world.map.objects.list.size(), 2u);
  // The z is 16 units inside the cell that starts at 5 x 0x28000.
  at(-0x100000, 0x28000 * 5 + 16);
  update_world_objects(world, host.io);
  EXPECT_TRUE(has(188));
  EXPECT_EQ(std::count(world.sound.requests.recorded.begin(), world.sound.requests.recorded.end(), 1358), 1);
  update_world_objects(world, host.io);
  EXPECT_EQ(std::count(world.sound.requests.recorded.begin(), world.sound.requests.recorded.end(), 1358), 1);
  // Flag 188 and the earlier request alone keep the squeak from being asked again, as the second
  // update shows; this frame flag must bring a new request, so the count goes 1, 1, 2.
  world.frame_flags.set(flag_words::frame::FIRST_PLAY_PASS);
  update_world_objects(world, host.io);
  EXPECT_EQ(std::count(world.sound.requests.recorded.begin(), world.sound.requests.recorded.end(), 1358), 2);
  // The wheel turns backwards.
  EXPECT_LT(st(world).wheel_angles[2], 0);
}

TEST_F(Alley, TheWheelStandsOutsideItsPartOfTheAlley) {
  init_world_objects(world, host.io);
  // The first row misses by x alone, one step past -0xF0000; its z lies in the same cell where the
  // squeak test finds the wheel turning. The other two miss by z. The angle is not reset between
  // rows, so a turn in one would show in those after it.
  const std::pair<std::int32_t, std::int32_t> outside[] = {{-0xEFFFF, 0xD0000}, {-0x100000, 0x28000 * 4}, {-0x100000, 0x28000 * 7}};
  for (const auto& [x, z] : outside) {
    at(x, z);
    update_world_objects(world, host.io);
    EXPECT_EQ(st(world).wheel_angles[2], 0) << x << "," << z;
  }
}

TEST_F(Alley, TheScaledDistanceIsCloseToItsLength) {
  EXPECT_EQ(scaled_distance(0, 0, 0), 0u);
  const std::pair<std::int32_t, std::int32_t> cases[] = {{3, 4}, {300, 400}, {4096, 0}, {-40000, 12345}};
  for (const auto& [dx, dz] : cases) {
    // The result is the length times 4096, and an error of one part in 64 is allowed: for 3 and 4
    // the length 5 gives 20480, give or take 320.
    const double want = 4096.0 * std::sqrt(double(dx) * dx + double(dz) * dz);
    EXPECT_NEAR(scaled_distance(dx, dz, 0), want, want / 64) << dx << "," << dz;
  }
}

// ---- flies and bugs ----

TEST_F(Alley, TheSetUpPlacesTheSwarmsByTheGenerator) {
  world.random.state = 777;
  // Replays the set-up's draws: two for each of the 60 bugs, then three for each of the 20 flies.
  // The final comparison of states proves that nothing more was drawn.
  maths::Random copy = world.random;
  particles(world, host.io, true);
  const State& s = st(world);
  ASSERT_EQ(s.bugs.size(), 60u);
  ASSERT_EQ(s.flies.size(), 20u);
  EXPECT_EQ(s.particle_mode, 2);
  const Point homes[] = {{-1042432, 0, 903168}, {-1021542, 0, 899072}, {-1026048, 0, 891699}};
  for (std::size_t i = 0; i < 60; ++i) {
    // Twenty bugs to a home, in the order of the list, each up to 2048 units from it on either
    // axis.
    const Point& h = homes[i / 20];
    const std::uint32_t r1 = copy.next15(), r2 = copy.next15();
    EXPECT_EQ(s.bugs[i], (Bug{h[0] + std::int32_t(r1 & 0xFFF) - 0x800, 0, h[2] + std::int32_t(r2 & 0xFFF) - 0x800, 0, 0, 1, 0}))
        << i;
  }
  for (std::size_t i = 0; i < 20; ++i) {
    const std::uint32_t r1 = copy.next(), r2 = copy.next(), r3 = copy.next();
    // Folds the 15-bit draw around the home. Below 0xA0000000 the shifted value is under 20480 and
    // lands in -10240 to 10239; the rest, 20480 to 32767, lands in -10240 to 2047. Either way a
    // fly starts within 10240 of its home.
    const auto k = [](std::uint32_t r) { return r < 0xA0000000u ? 0x2800 : 0x7800; };
    EXPECT_EQ(s.flies[i].x, -0x102000 + std::int32_t(r1 >> 17) - k(r1)) << i;
    EXPECT_EQ(s.flies[i].y, -5734 - std::int32_t((r2 >> 17) & 0x3FFF)) << i;
    EXPECT_EQ(s.flies[i].z, 999833 + std::int32_t(r3 >> 17) - k(r3)) << i;
    EXPECT_EQ(s.flies[i].state, 1);
  }
  EXPECT_EQ(world.random.state, copy.state);
}

TEST_F(Alley, FarFromTheirHomesNothingMovesAndNothingIsDrawn) {
  particles(world, host.io, true);
  const State before = st(world);
  world.clock.ticks = 5;
  // The reach is exclusive: at exactly 0x28000 the swarms stand still, one unit nearer they move.
  at(-1056768 + 0x28000, 999833);  // just as far from the fly home; farther from the bugs'
  particles(world, host.io, false);
  EXPECT_EQ(st(world).bugs, before.bugs);
  EXPECT_EQ(st(world).flies, before.flies);
  engine::scene::Frame frame;
  hand_over(world, frame);
  EXPECT_TRUE(frame.items.empty());
  at(-1056768 + 0x27FFF, 999833);
  particles(world, host.io, false);
  // The stamp keeps the tick of the last step that moved the swarms; hand_over draws them only in
  // that same tick.
  EXPECT_EQ(st(world).stamp.frame, 5u);
  EXPECT_NE(st(world).flies, before.flies);
}

TEST_F(Alley, WhilePausedTheBugsStandAndTheGeneratorStepsOncePerFly) {
  particles(world, host.io, true);
  at(-1042432, 903168);
  world.clock.delta_time = 0;
  world.effects.particles.paused = 1;  // as the weather runner marks a step without time
  const State before = st(world);
  maths::Random copy = world.random;
  // Twenty flies, twenty steps: a fly draws even while time stands, and a bug draws nothing.
  // Skipping the flies altogether during a pause would shift every later random number.
  copy.jump(20);
  particles(world, host.io, false);
  EXPECT_EQ(st(world).bugs, before.bugs);
  EXPECT_EQ(st(world).flies, before.flies);
  EXPECT_EQ(world.random.state, copy.state);
}

TEST_F(Alley, ANearCrawlingBugFleesOrWaitsAndFleesAtItsFullSpeed) {
  particles(world, host.io, true);
  at(-1042432, 903168);
  State& s = st(world);
  s.bugs.assign(1, Bug{-1042432, 0, 903168 + 100, 60, -60, 1, 0});
  s.flies.clear();
  int fled = 0, waited = 0;
  // Fleeing or waiting is drawn, so 40 seeds are tried and both must turn up. The bug is put back
  // each time because the step changes it; state 5 is the flight, 6 the wait.
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    s.bugs[0] = Bug{-1042432, 0, 903168 + 100, 60, -60, 1, 0};
    world.random.state = seed;
    particles(world, host.io, false);
    const Bug& b = s.bugs[0];
    if (b.state == 5) {
      ++fled;
      EXPECT_LE(std::abs(b.vx), 64);
    } else {
      ASSERT_EQ(b.state, 6) << seed;
      ++waited;
      EXPECT_LE(std::abs(b.vx), 20);
    }
  }
  EXPECT_GT(fled, 0);
  EXPECT_GT(waited, 0);
}

TEST_F(Alley, AFlysSpeedIsHeldToItsLimits) {
  particles(world, host.io, true);
  at(-1056768, 999833);
  State& s = st(world);
  s.bugs.clear();
  s.flies.assign(1, Fly{-1056768, -5734, 999833, -300, 0, -300, 4, 0});
  particles(world, host.io, false);
  // From the same -300 the two axes must end one apart, so a change that brings both to one value
  // fails here.
  EXPECT_EQ(s.flies[0].vx, -256);
  EXPECT_EQ(s.flies[0].vz, -255);
}

TEST_F(Alley, TheBugsAndFliesAreHandedAsPictureItemsWhenInDepth) {
  particles(world, host.io, true);
  at(-1042432, 903168);
  // Set before the step, so that the stamp matches the clock when hand_over runs.
  world.clock.ticks = 9;
  particles(world, host.io, false);
  auto& context = world.effects.context;
  context.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  context.projection = 256;
  State& s = st(world);
  // Depth is z >> 4 from the reference point at 0: the first bug at depth
  // 300, the second too near, the first fly at 100.
  context.ref_z = 0;
  context.ref_x = s.bugs[0].x >> 4;
  context.ref_y = 0;
  // Depths are written after the step, which would otherwise move the swarms again. 100 is too
  // near for a bug but not for a fly, and 9000 is too far for both, so exactly two items remain.
  s.bugs[0].z = 300 << 4;
  s.bugs[1].z = 100 << 4;
  for (std::size_t i = 2; i < s.bugs.size(); ++i) s.bugs[i].z = 9000 << 4;
  s.flies[0] = Fly{s.bugs[0].x, 0, 100 << 4, 0, 0, 0, 1, 0};
  for (std::size_t i = 1; i < s.flies.size(); ++i) s.flies[i].z = 9000 << 4;
  engine::scene::Frame frame;
  hand_over(world, frame);
  ASSERT_EQ(frame.items.size(), 2u);
  const auto& bug = frame.items[0];
  // The high bits tell the kind, 54 for bugs and 53 for flies, and the low bits are the index in
  // its list.
  EXPECT_EQ(bug.id, (std::uint64_t{54} << 48) | 0);
  EXPECT_EQ(bug.blend, engine::scene::Blend::Subtract);
  EXPECT_EQ(bug.picture, std::string_view("pictures3d/bugs"));
  EXPECT_EQ(bug.looks.size(), 14u);
  // The look the drawing takes 300 units of 16 deep (the first whose bound
  // lies beyond): the size the bug's own sprite has there, 16 - 300 / 64
  // screen pixels, on its own texel corners.
  const auto serving = std::find_if(bug.looks.begin(), bug.looks.end(),
                                    [](const engine::scene::Look& l) { return l.distance > 300.0f / 256.0f; });
  ASSERT_NE(serving, bug.looks.end());
  EXPECT_EQ(serving->size, 16.0f - 300 / 64);
  EXPECT_TRUE(serving->size_on_screen);
  EXPECT_FALSE(serving->places.has_value());
  const auto* sprite = std::get_if<engine::scene::Sprite>(&bug.shape);
  ASSERT_NE(sprite, nullptr);
  // The division 300 / 64 is in whole numbers and gives 4, so the sprite is 12 screen pixels and
  // its width 1.171875 x 12 / 256, about 0.055.
  EXPECT_FLOAT_EQ(sprite->width, 300.0f / 256.0f * (16 - 300 / 64) / 256.0f);
  const auto& fly = frame.items[1];
  EXPECT_EQ(fly.id, (std::uint64_t{53} << 48) | 0);
  EXPECT_EQ(fly.blend, engine::scene::Blend::Opaque);
  // A frame whose particles did not move hands nothing.
  world.clock.ticks = 10;
  engine::scene::Frame later;
  hand_over(world, later);
  EXPECT_TRUE(later.items.empty());
}

// The environment's look byte hides the flies and bugs at 2; the effects'
// own look byte, another byte, does not.
TEST_F(Alley, TheEnvironmentsLookHidesTheFliesAndBugsAndTheEffectsLookDoesNot) {
  struct Case {
    std::uint8_t environment, effects;
    bool shown;
  };
  const Case cases[] = {{0, 0, true}, {2, 0, false}, {0, 2, true}, {1, 0, true}, {2, 2, false}};
  particles(world, host.io, true);
  at(-1042432, 903168);
  auto& context = world.effects.context;
  context.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  context.projection = 256;
  // Each row steps the swarms in a new tick. With a stale stamp the frame would be empty whatever
  // the look, and the hidden rows would prove nothing.
  std::uint32_t tick = 20;
  for (const Case& c : cases) {
    world.environment.look = c.environment;
    world.effects.look = c.effects;
    world.clock.ticks = ++tick;
    particles(world, host.io, false);
    State& s = st(world);
    // Every bug and fly in depth from the reference point at 0.
    context.ref_x = context.ref_y = context.ref_z = 0;
    for (auto& b : s.bugs) b.z = 300 << 4;
    for (auto& f : s.flies) f.z = 100 << 4;
    engine::scene::Frame frame;
    hand_over(world, frame);
    EXPECT_EQ(!frame.items.empty(), c.shown) << int{c.environment} << "," << int{c.effects};
  }
}

}  // namespace
}  // namespace game::maps::places::map0_s00
