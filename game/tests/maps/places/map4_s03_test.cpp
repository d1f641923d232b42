// The Tendrak's yard step by step: the objects it names, the Tendrak woken
// once, the pad corner, the falling fence, the far yard's gate, and the
// screen room: the screens' generator, their programs, the still step, the
// hum and the light zone's presets, and the quads handed to the frame.
#include "game/src/maps/places/map4_s03.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/environment.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map4_s03 {
namespace {

using game::testing::has;

// Tests on this fixture place the player with put, set story flags and the clock, run one step and
// then read the world and the place's state. The step is either the inherited frame(), or rooms(),
// which calls update_rooms alone. The Screens tests further down use a bare State instead and call
// the screen code directly, with no world around it.
struct Yard : ::testing::Test, game::testing::PlaceStep {
  Yard() : PlaceStep(MODULE) {}
  void put(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
  }
  // One after-camera run, its shown objects.
  std::vector<std::string> rooms() {
    // Emptied first so that the names returned come from this run alone; several tests call
    // rooms() hundreds of times on one world.
    world.map.objects.shown.clear();
    update_rooms(world, host.io);
    return game::testing::shown_names(world);
  }
  State& s() { return st(world); }
};

TEST_F(Yard, EnteringNamesTheTwelveObjectsAndWakesTheTendrakAfterItsRising) {
  const auto& list = world.map.objects.list;
  EXPECT_EQ(list[s().fence_object].name, "FENCE_HI");
  EXPECT_EQ(list[s().pad_object].name, "PAD_NEAR");
  EXPECT_EQ(list[s().pickup_meshes[5]].name, "SHOT_NEA");
  EXPECT_EQ(list[s().ref_object].name, "REF_NEAR");
  EXPECT_EQ(s().screen_seed, 500000u);
  EXPECT_EQ(s().screen_brightness, 188);
  EXPECT_TRUE(s().screens[9].split);
  EXPECT_EQ(s().screens[9].corners[1], (std::array<std::int16_t, 3>{1440, -728, 3016}));
  // Flag 324 is what separates sleeping from waking here: 325 by itself changes nothing. With 324
  // and 325 the entry wakes the Tendrak, sets 335 and clears 325. Adding 327 still wakes it, but
  // 335 stays clear and 325 stays set.
  struct Case {
    std::vector<std::int32_t> flags;
    std::uint8_t awake;
    bool f335, f325;
  };
  const Case cases[] = {{{}, 0, false, false},
                        {{325}, 0, false, true},
                        {{324, 325}, 1, true, false},
                        {{324, 325, 327}, 1, false, true}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    // All cases re-enter the same world, so the mark is cleared by hand. Otherwise the 1 left by
    // the third case would let the fourth pass without its entry waking anything.
    world.chars.tendraks.awake = 0;
    enter_again();
    // The flag count is enough to name the failing case, since the four cases hold 0, 1, 2 and 3
    // flags.
    EXPECT_EQ(world.chars.tendraks.awake, c.awake) << c.flags.size();
    EXPECT_EQ(world.save.story_flag(335), c.f335) << c.flags.size();
    EXPECT_EQ(world.save.story_flag(325), c.f325) << c.flags.size();
  }
}

// Three calls cover the whole condition: without 323 nothing happens, with 323 the Tendrak wakes
// and 325 is set, and with both set a further call leaves it alone. The mark is put back to 0
// before the last call, so a second waking would show.
TEST_F(Yard, TheRoomEntryWakesTheTendrakOnce) {
  wake_tendrak(world, host.io);
  EXPECT_EQ(world.chars.tendraks.awake, 0);
  world.save.set_story_flag(323);
  wake_tendrak(world, host.io);
  EXPECT_EQ(world.chars.tendraks.awake, 1);
  EXPECT_TRUE(world.save.story_flag(325));
  world.chars.tendraks.awake = 0;
  wake_tendrak(world, host.io);
  EXPECT_EQ(world.chars.tendraks.awake, 0);
}

TEST_F(Yard, ThePadCornerShowsItsPadAndTheUntakenPickupsWithinItsBounds) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> taken;
    std::vector<std::string> shown;
  };
  // The upper bounds differ in kind: x 983039 is inside and 983040 outside, while z 0 is still
  // inside and 1 outside. Flags 696 and 698 remove the aid kit and one of the two shells. The
  // lists are compared whole, so the order in which objects are shown counts too.
  const Case cases[] = {
      {900000, -80000, {}, {"PAD_NEAR", "AIDKIT_N", "SHELL_NE", "SHELL_NE"}},
      {983039, 0, {696, 698}, {"PAD_NEAR", "SHELL_NE"}},
      {983040, -80000, {}, {}},
      {900000, 1, {}, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.taken) world.save.set_story_flag(f);
    put(c.x, c.z);
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
  }
}

TEST_F(Yard, TheFenceStandsUntilFlag320ThenTipsToAQuarterAndDropsFasterUpToItsLimit) {
  put(700000, -400000);
  // Bit 0 stands for collision state that belongs to others and must survive. The standing fence
  // adds bit 1, giving 3, and the fall takes only bit 1 away again, giving 1.
  world.map.physics.flags = 1;
  frame();
  EXPECT_EQ(world.map.physics.flags, 3u);
  EXPECT_EQ(s().fence_time, 0);
  world.save.set_story_flag(320);
  world.clock.gravity = 2740;
  // With no time passing, fence_time stays 0, and a time of 0 is what marks the fall as not yet
  // begun. Each such frame therefore plays 1555 again.
  world.clock.delta_time = 0;
  // Before the fall counts time its first actions repeat.
  frame();
  frame();
  EXPECT_EQ(effects_of(1555), 2u);
  EXPECT_EQ(world.corve.fall_speed, 8192);
  EXPECT_EQ(world.map.physics.flags, 1u);
  // Sixty steps of 136 make 8160 of falling, long enough to cover every stage: the spin is gone by
  // the sixteenth step (16 × 136 = 2176, past 2048), flag 321 comes after 4096, and the speed
  // reaches its limit of 61440.
  world.clock.delta_time = 136;
  std::int32_t last_drop = 0;
  for (int i = 0; i < 60; ++i) {
    frame();
    EXPECT_GE(s().fence_drop, last_drop);
    last_drop = s().fence_drop;
    EXPECT_LE(static_cast<std::int16_t>(s().fence_angle), 1024);
  }
  EXPECT_EQ(effects_of(1555), 3u);  // the first step that counts time still began the fall
  EXPECT_GT(s().fence_angle, 0);
  EXPECT_EQ(s().fence_spin, 0);  // damped to rest by 2048 of falling
  EXPECT_EQ(s().fence_speed, 61440);
  EXPECT_EQ(s().fence_time, 60 * 136);
  EXPECT_TRUE(world.save.story_flag(321));
  EXPECT_FALSE(world.save.story_flag(322));
  const auto& e = world.map.objects.shown.back();
  // The drop is kept in sixteenths of the object's own unit, so slow early movement isn't lost to
  // rounding: a fence_drop of 160 shows as a y of 10.
  EXPECT_EQ(e.y, s().fence_drop >> 4);
  // A tilt pushed past a quarter turn is held there.
  s().fence_time = 1;
  s().fence_angle = 1000;
  s().fence_spin = 8000;
  frame();
  EXPECT_EQ(s().fence_angle, 1024);
  s().fence_time = 60 * 136;
  // Leaving the yard freezes the fall where it is.
  put(0, 0);
  frame();
  EXPECT_EQ(s().fence_time, 60 * 136);
}

TEST_F(Yard, TheFarYardOpensItsGateOnceTheTendrakIsGone) {
  // This one position serves both the stone and the gate. MAL6_27_ goes with group bits 3 and
  // MAL6_28_ with 1, so the mesh shown and the collision group have to change in the same step.
  put(500000, 600000);
  world.map.physics.flags = 1;
  auto shown = frame();
  EXPECT_TRUE(has(shown, "MAL5_21_"));
  EXPECT_TRUE(has(shown, "MAL6_27_"));
  EXPECT_EQ(world.map.physics.flags, 3u);
  world.save.set_story_flag(327);
  world.save.set_story_flag(328);
  shown = frame();
  EXPECT_EQ(shown, (std::vector<std::string>{"MAL6_28_"}));
  EXPECT_EQ(world.map.physics.flags, 1u);
}

TEST_F(Yard, AFallOfMoreThan4096SetsFlag321AndFlag322FromBit0OfTheStruckMark) {
  struct Case {
    std::int32_t time;  // the fall's time after the step
    std::uint8_t struck;
    bool f321, f322;
  };
  // The limit is strict: 4096 sets nothing and 4097 sets flag 321. Flag 322 needs bit 0 of the
  // mark as well, so 3 sets it while 2 and 0xFE, which have other bits but not that one, do not.
  const Case cases[] = {
      {4095, 1, false, false}, {4096, 1, false, false}, {4097, 1, true, true}, {8000, 1, true, true},
      {4097, 0, true, false},  {4097, 2, true, false},  {4097, 3, true, true}, {4097, 0xFE, true, false},
  };
  put(700000, -400000);
  world.clock.gravity = 2740;
  world.clock.delta_time = 136;
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.save.set_story_flag(320);
    // The frame adds 136 before the flags are judged, so the time starts that much short: 3961
    // becomes 4097. All the starting values are above 0, which keeps the fall from beginning
    // again.
    s().fence_time = c.time - 136;
    world.corve.fell_back = c.struck;
    frame();
    EXPECT_EQ(s().fence_time, c.time);
    EXPECT_EQ(world.save.story_flag(321), c.f321) << c.time << " " << int{c.struck};
    EXPECT_EQ(world.save.story_flag(322), c.f322) << c.time << " " << int{c.struck};
  }
}

TEST_F(Yard, TheFarYardsStoneShowsUntilFlag328AndItsGateFollowsFlag327) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
    std::uint32_t groups;
  };
  // The two flags are taken one at a time and then together, to show that they are independent:
  // 328 affects only the stone, 327 only the gate's mesh and its group bit.
  const Case cases[] = {
      {{}, {"MAL5_21_", "MAL6_27_"}, 3},
      {{327}, {"MAL5_21_", "MAL6_28_"}, 1},  // the gate open, the stone still there
      {{328}, {"MAL6_27_"}, 3},              // the stone gone, the gate shut
      {{327, 328}, {"MAL6_28_"}, 1},
  };
  put(500000, 600000);
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.map.physics.flags = 1;
    EXPECT_EQ(frame(), c.shown) << c.flags.size();
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.flags.size();
  }
}

TEST(Screens, TheGeneratorIsItsOwn) {
  State s;
  const std::uint32_t r = Screens::draw(s);
  // The multiplication wraps in 32 bits before the cast, giving 1475730336. That is below 2^31, so
  // for this seed the signed shift and an unsigned one agree on 184466292.
  const auto a = static_cast<std::int32_t>(500000u * 1902750773u);
  EXPECT_EQ(r, static_cast<std::uint32_t>(a >> 3) ^ 2772939678u);
  EXPECT_EQ(s.screen_random, r);
  // The next seed is made from the value just returned, not from the old seed, and its shift is
  // unsigned. A draw thus depends on screen_seed alone, which is why other tests can replay draws
  // by copying that one field.
  EXPECT_EQ(s.screen_seed, ((r * 2301456796u) >> 3) ^ 3327806359u);
}

TEST(Screens, ShowsTakeTheirLooksAndAnswerOnceTheirTimeIsUp) {
  State s;
  Screens::reset(s);
  struct Case {
    std::int32_t type, kind, duration, time;
    std::int32_t look, u, v;
    bool done;
  };
  // Type 0 moves its window with the elapsed share of the duration: kind 4 at 682 of 1365 gives
  // 682 × 4096 / 1365 = 2046, and 2046 / 64 = 31. Type 4 picks look 6 + kind, so kind 8 gives 14.
  // Type 2 changes look on exact times, hence the neighbouring pairs 1773 and 1774.
  const Case cases[] = {
      {0, 1, 1365, 0, 4, 0, 64, false},   {0, 3, 1365, 1365, 4, 0, 0, true},
      {0, 4, 1365, 682, 4, 0, 31, false}, {1, 1, 100, 0, 1, 50, 24, false},
      {1, 2, 100, 0, 1, 128, 0, false},   {1, 3, 6144, 3072, 4, 0, -148, false},
      {1, 0, 100, 0, 1, 0, 0, false},     {2, 1, 6826, 0, 2, 0, -32, false},
      {2, 1, 6826, 273, 2, 0, -7, false}, {2, 1, 6826, 1773, 2, 0, 0, false},
      {2, 1, 6826, 1774, 3, 0, 0, false}, {2, 1, 6826, 2729, 2, 0, 0, false},
      {2, 1, 6826, 2892, 3, 0, 0, false}, {2, 1, 1365, 0, 2, 0, -32, false},
      {2, 1, 1365, 1, 2, 0, 0, false},    {3, 0, 4505, 1365, 5, 0, 32, false},
      {4, 8, 100, 0, 14, 0, 0, false},    {5, 0, 409, 0, 15, 0, 0, false},
  };
  for (const Case& c : cases) {
    Screen& sc = s.screens[0];
    sc.time = c.time;
    // A show at time 0 meets a stored duration of 0, as at its start. If that 0 were taken as its
    // length it would be up at once, yet the rows at time 0 expect false.
    sc.duration = c.time == 0 ? 0 : c.duration;
    EXPECT_EQ(Screens::show(s, 0, c.type, c.kind, c.duration), c.done) << c.type << "/" << c.kind << "@" << c.time;
    EXPECT_EQ(sc.look, c.look) << c.type << "/" << c.kind << "@" << c.time;
    EXPECT_EQ(sc.offset_u, c.u) << c.type << "/" << c.kind << "@" << c.time;
    EXPECT_EQ(sc.offset_v, c.v) << c.type << "/" << c.kind << "@" << c.time;
  }
  // The answer compares the time before the step's increment.
  s.screens[0].time = 409;
  s.screens[0].duration = 409;
  EXPECT_TRUE(Screens::show(s, 0, 5, 0, 409));
}

TEST(Screens, ARandomChannelDrawsTwiceOnEachChangeAndOnceMoreForChannel4) {
  State s;
  Screens::reset(s);
  Screen& sc = s.screens[0];
  const std::uint32_t seed = s.screen_seed;
  Screens::show(s, 0, 1, -1, 2730);
  State replay;
  // Copying the seed gives an independent run of the same draws, leaving the state under test
  // untouched. The order matters: the first draw sets the time of the next change, between 4096
  // and 6143, and the second chooses the channel.
  replay.screen_seed = seed;
  const std::uint32_t r1 = Screens::draw(replay), r2 = Screens::draw(replay);
  EXPECT_EQ(sc.next_change, 4096 + static_cast<std::int32_t>((r1 >> 1) % 2048));
  const std::uint32_t g = r2 % 4096;
  const std::uint8_t channel = g < 1228 ? 0 : g < 2048 ? 1 : g < 3153 ? 2 : g < 3399 ? 3 : 4;
  EXPECT_EQ(sc.channel, channel);
  // The comma expression spends the third draw that channel 4 costs and then reads the seed, so
  // the check covers the number of draws as well as their values.
  EXPECT_EQ(s.screen_seed, channel == 4 ? (Screens::draw(replay), replay.screen_seed) : replay.screen_seed);
  // Before the change the stored channel holds and nothing is drawn.
  sc.time = sc.next_change - 1;
  sc.channel = 2;
  const std::uint32_t before = s.screen_seed;
  Screens::show(s, 0, 1, -1, 2730);
  EXPECT_EQ(s.screen_seed, before);
  EXPECT_EQ(sc.look, 1);
  EXPECT_EQ(sc.offset_u, 128);
}

TEST_F(Yard, TheScreensSwitchOnRunTheirTableAndTurnToRandomChanges) {
  put(670000, 200000);
  s().screen_program = SWITCHING_ON;
  Screens::reset(s());
  world.clock.delta_time = 136;
  auto shown = rooms();
  EXPECT_TRUE(has(shown, "REF_NEAR"));
  // Each screen waits a common 2048 plus an amount of its own before its first phase ends: 3276
  // for screen 9 and 4915 for screen 0.
  EXPECT_EQ(s().screens[9].duration, 2048 + 1228);
  EXPECT_EQ(s().screens[0].duration, 2048 + 2867);
  // Screen 9, the soonest, reaches its last phase and holds it 2048.
  for (int i = 0; i < 2000 && !s().screens[9].finished; ++i) rooms();
  EXPECT_EQ(s().screens[9].phase, 13);
  EXPECT_TRUE(s().screens[9].finished);
  const auto u = s().screens[9].offset_u;
  EXPECT_GE(u, 0);
  EXPECT_LT(u, 6);
  // The table sequence hands over to random changes by itself.
  s().screen_program = SEQUENCE;
  Screens::reset(s());
  // The count is a stop for a sequence that doesn't hand over; in that case the check for RANDOM
  // below fails instead of the test hanging.
  for (int i = 0; i < 20000 && s().screen_program == SEQUENCE; ++i) rooms();
  EXPECT_EQ(s().screen_program, RANDOM);
  for (const Screen& sc : s().screens) {
    EXPECT_GE(sc.look, 0);
    EXPECT_LT(sc.look, 16);
  }
  for (int i = 0; i < 500; ++i) {
    rooms();
    // A look is used as an index into LOOKS, which has sixteen rows, so 16 or more would read past
    // the table. ASSERT ends the test at the first such value.
    for (const Screen& sc : s().screens) ASSERT_LT(sc.look, 16);
  }
}

TEST_F(Yard, AStillStepKeepsTheScreensAndTakesTheJitterFromTheLastDraw) {
  put(670000, 200000);
  s().screen_program = RANDOM;
  Screens::reset(s());
  world.clock.delta_time = 136;
  for (int i = 0; i < 10; ++i) rooms();
  const auto before = s().screens;
  const std::uint32_t seed = s().screen_seed, q = s().screen_random % 32768;
  world.clock.delta_time = 0;
  world.clock.ticks = 77;
  rooms();
  EXPECT_EQ(s().screen_seed, seed);
  EXPECT_EQ(s().screen_brightness, 188);
  for (std::size_t i = 0; i < SCREENS; ++i) {
    const Screen& sc = s().screens[i];
    EXPECT_EQ(sc.time, before[i].time);
    EXPECT_EQ(sc.look, before[i].look);
    const Look& l = LOOKS[static_cast<std::size_t>(sc.look)];
    // The ranges are inclusive, hence the + 1, which also keeps a range of 0 from becoming a
    // division by zero. Look 2, with ranges 4 and 1, gets a jitter of 0 to 4 across and 0 or 1
    // down.
    EXPECT_EQ(sc.jitter_left, q % (l.ju + 1u));
    EXPECT_EQ(sc.jitter_v, q % (l.jv + 1u));
  }
  engine::scene::Frame f;
  hand_over(world, f);
  EXPECT_EQ(f.items.size(), 13u);  // nine screens and the split one's four quads
  EXPECT_EQ(f.light_entries.size(), 13u);
  // Another pass: nothing handed.
  world.clock.ticks = 78;
  engine::scene::Frame g;
  hand_over(world, g);
  EXPECT_TRUE(g.items.empty());
}

TEST_F(Yard, TheFlickerDimsOneStepInFourOfEightAndOnlyWhileAProgramRuns) {
  put(670000, 200000);
  world.clock.delta_time = 136;
  std::vector<int> dim;
  // The dark run must not advance the count, or the steps listed below would shift. Of steps 4, 8,
  // 12 and 16 only the first and last dim, from 188 to 164.
  rooms();
  EXPECT_EQ(s().flicker_count, 0);  // dark: no flicker
  s().screen_program = RANDOM;
  for (int i = 1; i <= 16; ++i) {
    rooms();
    if (s().screen_brightness == 164) dim.push_back(i);
  }
  EXPECT_EQ(dim, (std::vector<int>{4, 16}));
}

TEST_F(Yard, Screen9IsHandedAsFourQuadsCutAtItsMidpoints) {
  put(670000, 200000);
  world.clock.delta_time = 0;
  world.clock.ticks = 5;
  rooms();
  engine::scene::Frame f;
  hand_over(world, f);
  ASSERT_EQ(f.items.size(), 13u);
  // Ids leave room for four quads on every screen, split or not. Items are packed, so the last
  // quad of screen 9 is item 12 but has 9 × 4 + 3 = 39 in its low bits.
  const auto id = [](std::size_t screen, std::size_t quad) { return (std::uint64_t{0x50} << 48) + screen * 4 + quad; };
  EXPECT_EQ(f.items[0].id, id(0, 0));
  EXPECT_EQ(f.items[9].id, id(9, 0));
  EXPECT_EQ(f.items[12].id, id(9, 3));
  const auto& whole = std::get<engine::scene::Decal>(f.items[0].shape);
  EXPECT_FLOAT_EQ(whole.corners[0][0], (1009 + 40960) / 256.0f);
  EXPECT_FLOAT_EQ(whole.corners[0][2], (3018 + 10240) / 256.0f);
  // Dark: look 0, one texel at (8, 212).
  EXPECT_FLOAT_EQ(whole.places[0][0], 8);
  EXPECT_FLOAT_EQ(whole.places[3][1], 212);
  const auto& q0 = std::get<engine::scene::Decal>(f.items[9].shape);
  const auto& q3 = std::get<engine::scene::Decal>(f.items[12].shape);
  EXPECT_FLOAT_EQ(q0.corners[0][0], (1847 + 40960) / 256.0f);
  // The sum is halved in whole numbers before the offset is added: 1847 + 1440 = 3287 gives 1643,
  // not 1643.5.
  EXPECT_FLOAT_EQ(q0.corners[1][0], ((1847 + 1440) / 2 + 40960) / 256.0f);
  EXPECT_FLOAT_EQ(q0.corners[3][1], -512 / 256.0f);  // the centre: sums shifted down a bit
  EXPECT_FLOAT_EQ(q3.corners[3][2], (3016 + 10240) / 256.0f);
  EXPECT_EQ(f.items[0].mode, 1);
  EXPECT_FLOAT_EQ(f.items[0].colour[0], 188 / 128.0f);
  EXPECT_EQ(f.light_entries[0].name, engine::scene::Name::fixed("tv-screens"));
}

TEST_F(Yard, TheRoomHumsOnceWithFlag333AndIsKeyedOffOnceOnLeaving) {
  put(670000, 200000);
  rooms();
  EXPECT_EQ(requests_of(1563), 0u);
  world.save.set_story_flag(333);
  rooms();
  rooms();
  EXPECT_EQ(requests_of(1563), 1u);
  EXPECT_EQ(requests_of(1564), 1u);
  ::testing::internal::CaptureStderr();
  // Two runs are made outside the room, yet the captured text has each sound's line once, so the
  // second run must not key the hum off again. Coming back then asks for it anew, making two
  // requests.
  put(0, 0);
  rooms();
  rooms();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[sound] sound 1563 is past the game's sound effect table\n"
            "[sound] sound 1564 is past the game's sound effect table\n");
  put(670000, 200000);
  rooms();
  EXPECT_EQ(requests_of(1563), 2u);
}

TEST_F(Yard, EnteringTheRoomWithFlag332StartsTheRandomChanges) {
  world.save.set_story_flag(332);
  put(670000, 200000);
  rooms();
  EXPECT_EQ(s().screen_program, RANDOM);
  s().screen_program = SWITCHING_ON;
  rooms();
  EXPECT_EQ(s().screen_program, SWITCHING_ON);  // only on coming in
}

TEST_F(Yard, TheLightZoneAlternatesPastItsLineAndSettlesOnPreset3Behind) {
  auto& env = world.environment;
  // 99 marks both presets as untouched, so -1 means the run changed nothing; otherwise the result
  // is the preset switched on. Past x 515276 every run flips between 20 and 3, while at or below
  // it one run returns to 3 and later ones do nothing.
  const auto change = [&]() -> int {
    env.preset_off = env.preset_on = 99;
    rooms();
    return env.preset_off == 99 ? -1 : static_cast<int>(env.preset_on);
  };
  put(515277, -400000);
  EXPECT_EQ(change(), 20);
  EXPECT_EQ(change(), 3);
  EXPECT_EQ(change(), 20);
  put(515276, -400000);
  EXPECT_EQ(change(), 3);
  EXPECT_EQ(change(), -1);
  EXPECT_EQ(env.preset_off, 99u);
}

}  // namespace
}  // namespace game::maps::places::map4_s03

namespace game::maps::places::map4_s03 {
namespace {

TEST_F(Yard, WithoutTheSineTableTheFencesPullIsAQuarterTurn) {
  // With no table to read, the pull falls back to 1024, which makes the first step exact: 1024 ×
  // 3824 >> 12 = 956 of spin, then 956 × 136 >> 12 = 31 of angle.
  host.data->tables.sine.clear();
  world.save.set_story_flag(320);
  world.clock.gravity = 2740;
  world.clock.delta_time = 136;
  put(700000, -400000);
  frame();
  // ((1024 + 0) × (4096 − 2 × 136)) >> 12
  EXPECT_EQ(s().fence_spin, 956);
  EXPECT_EQ(s().fence_angle, (956 * 136) >> 12);
}

TEST_F(Yard, TheScreenRoomAndTheLightZoneByTheirInclusiveBounds) {
  struct Case {
    std::int32_t x, z;
    bool room, zone;
  };
  // The room takes z from 163840 to 327679, with its low end included. The zone is the other way
  // round: -491520 is outside and -327680 inside. Both share x from 491520 to 819199.
  const Case cases[] = {
      {491520, 200000, true, false},  {491519, 200000, false, false}, {819199, 200000, true, false},
      {819200, 200000, false, false}, {670000, 163840, true, false},  {670000, 163839, false, false},
      {670000, 327679, true, false},  {670000, 327680, false, false},
      {600000, -491519, false, true}, {600000, -491520, false, false}, {600000, -327680, false, true},
      {600000, -327679, false, false}, {491520, -400000, false, true}, {491519, -400000, false, false},
      {819199, -400000, false, true},  {819200, -400000, false, false},
  };
  for (const Case& c : cases) {
    put(c.x, c.z);
    s().in_screen_room = false;
    s().light_switched = true;  // past the line's preset: the zone changes it back at any x
    rooms();
    EXPECT_EQ(s().in_screen_room, c.room) << c.x << "," << c.z;
    if (!c.room) {
      EXPECT_EQ(!s().light_switched, c.zone) << c.x << "," << c.z;
    }
  }
}

TEST(Screens, ARandomChannelIsChosenByItsDrawsBands) {
  struct Case {
    std::uint32_t seed;  // its second draw modulo 4096 is `g`
    std::uint32_t g;
    std::uint8_t channel;
  };
  // Each seed puts its second draw on one side of a band's edge. The bands of 4096 are 1228, 820,
  // 1105, 246 and 697 wide for channels 0 to 4.
  const Case cases[] = {{3806835513u, 1227, 0}, {3928690355u, 1228, 1}, {648581971u, 2047, 1}, {905957555u, 2048, 2},
                        {3323239556u, 3152, 2}, {2252499882u, 3153, 3}, {750379707u, 3398, 3}, {1117606568u, 3399, 4}};
  for (const Case& c : cases) {
    State s;
    Screens::reset(s);
    s.screen_seed = c.seed;
    State replay;
    replay.screen_seed = c.seed;
    Screens::draw(replay);
    // Checks the seed itself first, so a change to the generator stops here and isn't mistaken for
    // a wrong band.
    ASSERT_EQ(Screens::draw(replay) % 4096u, c.g);
    Screens::show(s, 0, 1, -1, 2730);
    EXPECT_EQ(s.screens[0].channel, c.channel) << c.g;
  }
}

TEST(Screens, TheBlinkingBarHoldsAt32ForItsValues25To28) {
  struct Case {
    std::int32_t time, v;
  };
  // The values fit (time modulo 2730) × 64 / 2730, rounded down: 1066 gives 24, 1067 gives 25 and
  // 1237 gives 28, the last two held at 32, and 1238 gives 29. The last row is 1067 one period
  // later.
  const Case cases[] = {{1066, 24}, {1067, 32}, {1237, 32}, {1238, 29}, {2730 + 1067, 32}};
  for (const Case& c : cases) {
    State s;
    Screens::reset(s);
    s.screens[0].time = c.time;
    s.screens[0].duration = 4505;
    Screens::show(s, 0, 3, 0, 4505);
    EXPECT_EQ(s.screens[0].offset_v, c.v) << c.time;
  }
}

TEST(Screens, SwitchingOnsSeventhPhaseByItsTimes) {
  struct Case {
    std::int32_t time;
    std::int32_t look, v;
  };
  // Up to 273 the picture slides in from -32; look 2 until 1774, then look
  // 3 but for 2729 to 2891.
  const Case cases[] = {{272, 2, (272 * 4096 / 273) * 25 / 4096 - 32}, {273, 2, -7}, {274, 2, 0},  {1773, 2, 0},
                        {1774, 3, 0}, {2728, 3, 0}, {2729, 2, 0}, {2891, 2, 0}, {2892, 3, 0}};
  for (const Case& c : cases) {
    State s;
    Screens::reset(s);
    s.screen_program = SWITCHING_ON;
    Screen& sc = s.screens[0];
    sc.phase = 7;
    sc.time = c.time;
    // Longer than any time in the cases, so that phase 7 isn't up and the step shows it rather
    // than moving on.
    sc.duration = 8192;
    Screens::program_step(s, 0, 68);
    EXPECT_EQ(sc.look, c.look) << c.time;
    EXPECT_EQ(sc.offset_v, c.v) << c.time;
  }
}

// The look table: picture, mode, left, top, width, height and the two
// jitter ranges of each of the sixteen looks.
TEST(Screens, TheLookTable) {
  // Every row keeps left + width + horizontal jitter, and top + height + vertical jitter, at 256
  // or less, so a shifted window stays within byte coordinates. Look 15 just fits: 128 + 122 + 6 =
  // 256. A new row should keep to this.
  constexpr std::uint8_t WANT[16][8] = {
      {0, 1, 8, 212, 1, 1, 0, 0},     {0, 0, 0, 0, 40, 55, 68, 60},   {0, 1, 0, 128, 124, 62, 4, 1},
      {0, 1, 0, 192, 124, 62, 2, 0},  {0, 0, 128, 128, 96, 56, 32, 8}, {1, 0, 0, 0, 120, 62, 2, 0},
      {1, 1, 0, 128, 125, 62, 3, 0},  {1, 1, 0, 192, 125, 62, 3, 0},  {1, 1, 128, 0, 125, 62, 3, 0},
      {1, 1, 128, 64, 125, 62, 3, 0}, {1, 1, 128, 128, 125, 62, 3, 0}, {1, 1, 128, 192, 125, 62, 3, 0},
      {2, 0, 0, 0, 125, 62, 3, 0},    {2, 0, 0, 64, 125, 62, 3, 0},   {2, 1, 128, 0, 125, 62, 3, 0},
      {2, 0, 128, 64, 122, 62, 6, 0},
  };
  for (std::size_t i = 0; i < 16; ++i) {
    const Look& l = LOOKS[i];
    const std::array<std::uint8_t, 8> got{l.picture, l.mode, l.left, l.top, l.width, l.height, l.ju, l.jv};
    EXPECT_EQ(got, std::to_array(WANT[i])) << i;
  }
}

// The table sequence's last rows, each run once mid-show: its type and kind
// give the look and window, its duration its base plus one draw.
TEST(Screens, TheTablesSequenceRowsByTheirTypeAndKind) {
  struct Case {
    std::uint8_t phase;
    std::int32_t base;
    std::int32_t look, u;
    int v;  // 0: the window's v is 0; 1: q / 64; -1: 64 - q / 64
  };
  for (const Case c : {Case{22, 1092, 4, 0, 1}, Case{23, 682, 4, 0, -1}, Case{25, 409, 15, 0, 0},
                       Case{26, 1092, 4, 0, 1}, Case{27, 682, 4, 0, -1}}) {
    State s;
    Screens::reset(s);
    s.screen_program = SEQUENCE;
    Screen& sc = s.screens[0];
    sc.phase = c.phase;
    sc.time = 341;
    sc.duration = 5000;
    // Copied after the setup, so its next draw equals the one program_step will make. With a draw
    // that makes d 1364, q is 341 × 4096 / 1364 = 1024, and v is 16 for a rising row or 48 for a
    // falling one.
    State copy = s;
    const std::int32_t d = c.base + static_cast<std::int32_t>((Screens::draw(copy) >> 5) % 1024);
    const std::int32_t q = std::min(341, d) * 4096 / d;
    Screens::program_step(s, 0, 68);
    EXPECT_EQ(sc.look, c.look) << int{c.phase};
    EXPECT_EQ(sc.offset_u, c.u) << int{c.phase};
    EXPECT_EQ(sc.offset_v, c.v == 0 ? 0 : c.v > 0 ? q / 64 : 64 - q / 64) << int{c.phase};
    EXPECT_EQ(sc.phase, c.phase) << int{c.phase};  // not yet up
  }
}

// Random changes: phases 131 to 161 show channels of look 6 + kind (151: 6,
// 161: 8), a window shift of 0.
TEST(Screens, TheRandomChangesLaterPhasesShowTheirLooks) {
  struct Case {
    std::uint8_t phase;
    std::int32_t look;
  };
  for (const Case c : {Case{131, 12}, Case{141, 13}, Case{151, 12}, Case{161, 14}}) {
    State s;
    Screens::reset(s);
    s.screen_program = RANDOM;
    Screen& sc = s.screens[0];
    sc.phase = c.phase;
    sc.time = 100;
    sc.duration = 682;
    // Values other than 0, so that the zeros expected below must have been written by the step.
    sc.offset_u = 7;
    sc.offset_v = 7;
    Screens::program_step(s, 0, 68);
    EXPECT_EQ(sc.look, c.look) << int{c.phase};
    EXPECT_EQ(sc.offset_u, 0) << int{c.phase};
    EXPECT_EQ(sc.offset_v, 0) << int{c.phase};
  }
}

TEST(Screens, TheTablesSequencePastItsLastRowOnlyHoldsTheTime) {
  State s;
  Screens::reset(s);
  s.screen_program = SEQUENCE;
  Screen& sc = s.screens[0];
  // There is no row for this phase, so the step has no type, kind or duration to take. It must
  // leave phase and look as they are and add just its 68 to the time.
  sc.phase = 29;
  sc.look = 7;
  sc.time = 100;
  const std::uint32_t seed = s.screen_seed;
  Screens::program_step(s, 0, 68);
  EXPECT_EQ(sc.phase, 29);
  EXPECT_EQ(sc.look, 7);
  EXPECT_EQ(sc.time, 168);
  EXPECT_EQ(s.screen_seed, seed);  // no draw
}

}  // namespace
}  // namespace game::maps::places::map4_s03
