// The hospital floor of the last area: the music choice, the hum, the entry
// flags, Teyl's talk (its save, its track, its skip window) and the elevator
// ride (its skip window, its doors and its frame look).
#include "game/src/maps/places/map7_s00.hpp"

#include <gtest/gtest.h>

#include "game/src/frame/describe.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map0_s02.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map7_s00 {
namespace {

using game::testing::SKIP;

struct Floor : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Floor() {
    world.map.name = "map7_s00";
    start_state(world);
    world.play_state = PlayState::EventCall;
  }
  void enter() {
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  std::vector<std::string> frame() {
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
  void run(std::uint32_t script) {
    host.loads.settle();
    event(world, host.io, script);
  }
};

TEST_F(Floor, TheSongByTheRoomAndTheStoryFlags) {
  struct Case {
    std::int32_t room;
    std::vector<std::int32_t> flags;
    std::int32_t song;
    bool sets_574;
  };
  const Case cases[] = {
      {3, {}, 15, false},     {3, {481, 574}, 15, false}, {1, {}, 14, false},
      {1, {574}, 14, false},  {1, {481, 574}, 22, false}, {1, {481}, 1, true},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    world.save.room = c.room;
    music::last_area(world, 1);
    EXPECT_EQ(world.sound.requests.chosen_song, c.song) << c.room << " " << c.flags.size();
    const bool had = std::find(c.flags.begin(), c.flags.end(), 574) != c.flags.end();
    EXPECT_EQ(world.save.story_flag(574), had || c.sets_574) << c.room;
  }
}

TEST_F(Floor, TheHumsAttenuationByItsLevel) {
  const std::pair<std::int16_t, std::int32_t> cases[] = {{0, 255}, {15, 255}, {16, 254}, {3567, 33},
                                                         {3568, 32}, {3584, 32}, {4096, 32}};
  for (const auto& [level, a] : cases) EXPECT_EQ(hum_attenuation(level), a) << level;
}

TEST_F(Floor, TheHumPlaysFromEntryOnlyWithItsFlagAndIsKeptByTheDoorsAlways) {
  world.sound.requests.recording = true;
  enter();
  EXPECT_TRUE(world.sound.requests.recorded.empty());
  EXPECT_EQ(st(world).hum_level, 0);
  // By the doors the hum is kept every frame (a draw of the generator each time).
  world.corve.x = 200000;
  world.corve.z = -600000;
  auto names = frame();
  EXPECT_EQ(names.size(), 6u);
  const std::uint32_t seed = world.random.state;
  frame();
  EXPECT_NE(world.random.state, seed);
  // At the pad only while flag 471 is set.
  world.corve.x = 100000;
  names = frame();
  EXPECT_EQ(names, std::vector<std::string>{"PAD_NEAR"});
  const std::uint32_t kept = world.random.state;
  frame();
  EXPECT_EQ(world.random.state, kept);
  world.save.set_story_flag(471);
  frame();
  EXPECT_NE(world.random.state, kept);
  // Entering with the flag asks for the hum at its full level.
  enter();
  EXPECT_EQ(world.sound.requests.recorded, std::vector<std::uint16_t>{HUM});
  EXPECT_EQ(st(world).hum_level, 4096);
  // Anywhere else nothing is shown and nothing drawn.
  world.corve.x = -100;
  const std::uint32_t still = world.random.state;
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(world.random.state, still);
}

TEST_F(Floor, TheDoorLeavesShareTheirWordsPairwise) {
  enter();
  auto& s = st(world);
  EXPECT_EQ(s.door_leaves, (std::array<std::int32_t, 4>{-562995, -562995, -562995, -562995}));
  s.door_leaves = {160, 320, 480, 640};  // 10 to 40 in the shown list's units
  world.corve.x = 200000;
  world.corve.z = -600000;
  frame();
  std::vector<std::int32_t> z;
  for (const auto& shown : world.map.objects.shown) z.push_back(shown.z);
  EXPECT_EQ(z, (std::vector<std::int32_t>{10, 20, 10, 20, 30, 40}));
}

TEST_F(Floor, EachEntryClears219AndSets477With145And307) {
  struct Case {
    std::vector<std::int32_t> flags;
    bool sets;
  };
  for (const Case& c : {Case{{145, 307, 219}, true}, Case{{145, 219}, false}, Case{{307}, false}}) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    enter();
    EXPECT_FALSE(world.save.story_flag(219));
    EXPECT_EQ(world.save.story_flag(477), c.sets);
  }
}

TEST_F(Floor, TheTalkSavesBeforeFlag476AndStartsTeylsTrack) {
  game::testing::write_track(host.root / "data", "cutscenes/HSPTL6", game::testing::track({"HERO", "TEYL"}, 200));
  world.save.set_story_flag(476);
  world.corve.x = 1234;
  run(3);
  // Still loading: the place waits, and its resume starts the track.
  for (int i = 0; i < 50 && waits_for_loads(world); ++i) {
    host.loads.settle();
    resume_after_loads(world, host.io);
  }
  ASSERT_FALSE(waits_for_loads(world));
  const auto* kept = world.save_list.for_continuing();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->story_flag(476));
  EXPECT_EQ(kept->corve.x, 1234);
  EXPECT_TRUE(world.save.story_flag(476));
  EXPECT_EQ(world.steps[5], 1);
  ASSERT_TRUE(st(world).track);
  EXPECT_EQ(world.chars.slots.at(0).kind, 32);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.fade.status, 4);
  EXPECT_EQ(world.held.hidden, 1);
  // The track's "HERO" (its first character, at x 0 in frame 0) places the player.
  EXPECT_EQ(world.corve.x, 0);
}

TEST_F(Floor, AMissingHeroLeavesThePlayerAlone) {
  auto& s = st(world);
  s.track = game::testing::track({"HER", "TEYL"}, 10);
  s.track_time = 0;
  world.corve.x = 777;
  teyl_follow_track(world);
  EXPECT_EQ(world.corve.x, 777);
  s.track_time = -1;
  world.chars.slots.clear();
  teyl_follow_track(world);
  EXPECT_TRUE(world.chars.slots.empty());
}

TEST_F(Floor, TheLongWalkStartsAtFrame65AndEndsAt81) {
  auto& s = st(world);
  s.track_time = -1;
  world.steps[5] = 16;
  advance(world);
  EXPECT_EQ(s.track_time, 0x41000);
  world.clock.delta_time = 68;
  advance(world);
  EXPECT_EQ(s.track_time, 0x41000 + (68 * 30720 >> 12));
  s.track_time = 0x50F00;
  advance(world);
  EXPECT_EQ(s.track_time, 0x51000);
  EXPECT_EQ(world.steps[5], 17);
}

// The long walk's track time: below frame 65 it is raised to frame 65, from
// there it grows by 7.5 times the time step, held at frame 81 once past it.
TEST_F(Floor, TheLongWalksTrackTimeIsRaisedTo0x41000AndHeldPast0x51000) {
  auto& s = st(world);
  world.clock.delta_time = 68;
  constexpr std::int32_t BY = (68 * 30720) >> 12;
  struct Case {
    std::int32_t before, after;
    bool advanced;
  };
  const Case cases[] = {
      {-1, 0x41000, false},          {0x41000 - 1, 0x41000, false},   {0x41000, 0x41000 + BY, false},
      {0x41001, 0x41001 + BY, false}, {0x51000 - BY, 0x51000, false}, {0x51000 - BY + 1, 0x51000, true},
  };
  for (const Case& c : cases) {
    world.steps[5] = 16;
    s.track_time = c.before;
    advance(world);
    EXPECT_EQ(s.track_time, c.after) << std::hex << c.before;
    EXPECT_EQ(world.steps[5], c.advanced ? 17 : 16) << std::hex << c.before;
  }
}

TEST_F(Floor, TheSkipWindowsOfTheTalkAndTheRide) {
  struct Case {
    std::uint32_t script;
    std::int32_t step;
    std::int32_t after;  // the step after the skip press
  };
  // The talk takes a skip in steps 1 to 26, the ride in 3 to 11.
  const Case cases[] = {{3, 1, 27}, {3, 26, 27}, {3, 27, 27}, {4, 2, 2}, {4, 3, 12}, {4, 11, 12}, {4, 12, 12}};
  for (const Case& c : cases) {
    world.steps[5] = c.step;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    world.fade.status = 1;
    world.events.border_status = 0;
    host.pad(SKIP);
    run(c.script);
    EXPECT_EQ(world.steps[5], c.after) << c.script << " at " << c.step;
    if (c.after != c.step) { EXPECT_EQ(world.fade.status, 3) << c.script << " at " << c.step; }
  }
}

TEST_F(Floor, TheRidesDoorsOpenToTheirStopsAndTheHumFalls) {
  enter();
  auto& s = st(world);
  s.hum_level = 4096;
  world.steps[5] = 5;
  host.no_pad();
  run(4);
  EXPECT_EQ(s.door_speeds, (std::array<std::int16_t, 2>{(136 * 1310) >> 12, (136 * 1310) >> 12}));
  EXPECT_EQ(s.hum_level, 4096 - 136 / 8);
  // Step 5 held (its timer kept from passing): both pairs open to their stops.
  for (int i = 0; i < 3000; ++i) {
    world.steps[9] = 0;
    run(4);
  }
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(s.door_speeds, (std::array<std::int16_t, 2>{573, 573}));
  EXPECT_EQ(s.door_leaves, (std::array<std::int32_t, 4>{-530227, -595763, -530227, -595763}));
  EXPECT_EQ(s.hum_level, 0);
  // Closing has no stop of its own; in the walk the time step is quartered.
  world.steps[5] = 10;
  s.door_speeds = {1228, 0};
  run(4);
  EXPECT_EQ(s.door_speeds[0], 1228);
  EXPECT_EQ(s.door_leaves[0], -530227 - ((136 >> 2) * 1228 >> 12));
  EXPECT_EQ(s.door_leaves[1], -595763 + ((136 >> 2) * 1228 >> 12));
  EXPECT_EQ(s.door_leaves[2], -530227);
}

// Every call of the ride asks the motion blur, with no grey while its step is
// 6 or less and from step 7 on with the brightness grey as far as the fade
// shows the picture, ((4096 - the fade's shown level) x (8b + 4)) >> 12, in
// place of the place's own. A grey above 0 is laid alone: the blur would lay
// it again over the last picture, which holds it already.
TEST_F(Floor, TheRideAsksTheBlurAndFromTheWalkOutTheGreyOfTheFade) {
  struct Case {
    std::int32_t step;
    std::uint8_t brightness;
    std::int32_t shown;  // the fade's level before its last update
    std::int32_t grey;   // worked out by hand
  };
  const Case cases[] = {{3, 4, 0, 0},       {6, 7, 0, 0},  {7, 4, 0, 36}, {8, 7, 2048, 30},
                        {10, 7, 0, 60},     {11, 0, 1024, 3}, {12, 2, 4095, 0}};
  std::int32_t tick = 200;
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps[5] = c.step;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    world.options.brightness = c.brightness;
    world.fade.previous = c.shown;
    world.fade.status = 1;
    world.clock.ticks = ++tick;
    // The place's own grey, restamped in this step: a dimming of 12.
    world.map.light_changed = true;
    world.map.light_stamp = tick;
    world.scene_light.dimming = 12;
    host.no_pad();
    run(4);
    host.frame.clear();
    game::frame::describe::fill(world, host.io);
    const auto& f = host.frame;
    EXPECT_EQ(f.blur, c.grey == 0) << c.step;
    EXPECT_EQ(f.blur_level, c.grey == 0 ? 128 : 0) << c.step;
    EXPECT_EQ(f.grey, c.grey > 0) << c.step;
    EXPECT_FLOAT_EQ(f.grey_level, static_cast<float>(c.grey) / 255.0f) << c.step;
    EXPECT_FALSE(f.relit);
  }
  // A step of no ride: the place's own grey, no look.
  world.clock.ticks = ++tick;
  world.map.light_stamp = tick;
  host.frame.clear();
  game::frame::describe::fill(world, host.io);
  EXPECT_FALSE(host.frame.blur);
  EXPECT_FLOAT_EQ(host.frame.grey_level, 12.0f / 255.0f);
}

TEST_F(Floor, ScriptsWithoutASceneEndTheEventAtOnce) {
  for (const std::uint32_t script : {2u, 5u, 40u}) {
    world.play_state = PlayState::EventCall;
    world.steps[5] = 3;
    run(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
    EXPECT_EQ(world.steps[5], 0) << script;
  }
}

}  // namespace
}  // namespace game::maps::places::map7_s00
