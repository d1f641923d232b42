// The park's rides: the area code by cell (no cell 16), the merry-go-round's
// speed machine with the stumble, the fight's hold on the ride, the big
// wheel's step and its gondolas' swings, and the big wheel shown over the
// tilting wheel.
#include "game/src/camera/follow.hpp"
#include "game/src/maps/places/map6_s04_rides.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/monster_vessa.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map6_s04::rides {
namespace {

struct Park : game::testing::PlaceStep {
  Park() : PlaceStep(MODULE) {
    world.chars.slots.clear();
    world.screen_width = 320;
    world.screen_height = 224;
    world.projection_distance = 256;
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.save.set_story_flag(ENTERED);
  }
  State& s() { return st(world); }
  // The camera far down -z, looking along +z at both wheels.
  void look_at_the_wheels() { world.view.eye = {0, -500, -0x60000 >> 4}; }
  // The camera behind the merry-go-round, looking along +z at it.
  void look_at_the_ride() { world.view.eye = {RIDE_X >> 4, -200, (RIDE_Z >> 4) - 3000}; }
  chars::Character& vessa() {
    world.chars.slots.resize(1);
    chars::Character& c = world.chars.slots[0];
    c.kind = chars::monster_vessa::KIND;
    c.health = 4096;
    return c;
  }
};
struct Rides : ::testing::Test, Park {};

TEST_F(Rides, TheMeshesAreNamedInOrderAndTheGlowStartsEmpty) {
  ASSERT_EQ(world.map.objects.list.size(), MESHES.size());
  for (std::size_t n = 0; n < MESHES.size(); ++n) {
    EXPECT_EQ(world.map.objects.list[s().objects[n]].name, MESHES[n]);
  }
  EXPECT_EQ(s().glow.grid.size(), glow::GRID_CELLS);
  EXPECT_EQ(s().glow.cloud_grid.size(), glow::CLOUD_CELLS);
  EXPECT_TRUE(s().glow.falloff.empty());
  EXPECT_EQ(world.chars.limit, 3u);
}

TEST_F(Rides, TheAreaCodeHasNoCellSixteen) {
  // x = 0 is cell 15 (the pad's area with z = 0), x = 1 cell 17.
  struct Case {
    std::int32_t x, z;
    bool pad;
  };
  for (const Case& c : {Case{0, 0, true}, Case{-163839, -163839, true}, Case{1, 0, false}, Case{0, 1, false},
                        Case{-163840, 0, false}}) {
    world.corve.x = c.x;
    world.corve.z = c.z;
    EXPECT_EQ(game::testing::has(frame(), "PAD_NEAR"), c.pad) << c.x << "," << c.z;
  }
}

TEST_F(Rides, TheFirstFrameMarksThePlaceEnteredOnce) {
  world.save.story_flags.clear();
  world.corve.x = world.corve.z = 0;
  frame();
  EXPECT_TRUE(world.save.story_flag(ENTERED));
}

TEST_F(Rides, TheSpeedMachine) {
  enum Driver { NONE, PUSHING, FIGHTING, FALLEN };
  struct Case {
    Driver driver;
    std::int32_t before, after;
    bool sound_asked, stumbles;
    int flag_455;  // -1 untouched, 0 cleared, 1 set
  };
  const Case cases[] = {
      {NONE, -100, -50, false, false, -1},    // coasting back toward rest
      {NONE, 0, 0, false, false, -1},         // at rest it stays there
      {NONE, -30, 0, false, true, 0},         // it comes to rest: the stumble, the flag cleared
      {PUSHING, 0, -50, true, true, 1},       // the push starts it
      {PUSHING, -50, -100, false, false, -1},
      {PUSHING, -200, -227, false, false, -1},  // a push goes no faster than -227
      {FIGHTING, 0, -50, true, false, -1},      // her fight mode starts it too
      {FIGHTING, -420, -455, false, false, -1}, // and drives it to -455
      {FALLEN, -455, -405, false, false, -1},   // once she has fallen it coasts
      {FALLEN, 0, 0, false, false, -1},
  };
  for (const Case& c : cases) {
    world.chars.slots.clear();
    if (c.driver == PUSHING) vessa().extras.as<chars::extras::MonsterVessa>().lower_action = chars::monster_vessa::RIDE;
    if (c.driver == FIGHTING || c.driver == FALLEN) {
      chars::Character& v = vessa();
      v.npc.words[0] = 1;
      v.health = c.driver == FALLEN ? 0 : 4096;
    }
    world.save.story_flags.clear();
    if (c.flag_455 == 0) world.save.set_story_flag(RIDE_RUNNING);
    world.sound.requests.recorded.clear();
    world.sound.requests.recorded_effects.clear();
    world.corve.speed = 0x3001;
    world.corve.control_state = 1;
    s().ride_speed = c.before;
    drive(world, s());
    EXPECT_EQ(s().ride_speed, c.after) << c.driver << " " << c.before;
    EXPECT_EQ(requests_of(RIDE_SOUND), c.sound_asked ? 1u : 0u) << c.driver << " " << c.before;
    EXPECT_EQ(effects_of(STUMBLE_SOUND), c.stumbles ? 1u : 0u) << c.driver << " " << c.before;
    EXPECT_EQ(world.corve.control_state, c.stumbles ? 27 : 1) << c.driver << " " << c.before;
    if (c.flag_455 >= 0) {
      EXPECT_EQ(world.save.story_flag(RIDE_RUNNING), c.flag_455 == 1) << c.driver;
    }
  }
}

TEST_F(Rides, OnlyARunningPlayerStumbles) {
  for (const std::int32_t speed : {0x3000, 0x3001}) {
    world.chars.slots.clear();
    vessa().extras.as<chars::extras::MonsterVessa>().lower_action = chars::monster_vessa::RIDE;
    world.sound.requests.recorded_effects.clear();
    world.corve.speed = speed;
    world.corve.control_state = 1;
    s().ride_speed = 0;
    drive(world, s());
    EXPECT_EQ(effects_of(STUMBLE_SOUND), speed > 0x3000 ? 1u : 0u) << speed;
    EXPECT_EQ(world.corve.control_state, speed > 0x3000 ? 27 : 1) << speed;
  }
}

TEST_F(Rides, TheFightHoldsTheRideUnlessItRunsAgainButTheCameraFollows) {
  look_at_the_ride();
  world.corve.x = RIDE_X + 0x6000;
  world.corve.z = RIDE_Z;
  s().ride_speed = -200;
  s().ride_sounds_on = 1;
  world.save.set_story_flag(FIGHT_BEGUN);
  auto names = frame();
  EXPECT_FALSE(game::testing::has(names, "UMA2_HID"));
  EXPECT_FALSE(game::testing::has(names, "CHAIR_HI"));
  EXPECT_EQ(s().ride_angle, 0);
  EXPECT_EQ(s().ride_speed, -200);
  EXPECT_EQ(s().ride_sounds_on, 0);  // the wheels' sounds are stopped here
  EXPECT_EQ(world.camera.cut_key.tag, 3);
  EXPECT_EQ(world.camera.cut_key.name, "the Vessa fight");
  // During a scene the fight camera is left alone.
  world.camera.cut_key.tag = -1;
  world.play_state = PlayState::EventCall;
  frame();
  EXPECT_EQ(world.camera.cut_key.tag, -1);
  // With the ride running again in the fight it turns and shows.
  world.save.set_story_flag(RIDE_IN_FIGHT);
  names = frame();
  EXPECT_TRUE(game::testing::has(names, "UMA2_HID"));
  EXPECT_TRUE(game::testing::has(names, "MGR_KOYA"));
  EXPECT_EQ(s().ride_angle, static_cast<std::uint16_t>((-200 * 68 >> 12) & 4095));
}

TEST_F(Rides, InTheFightTheCharacterUpdateSeesCharactersFromThePlayer) {
  struct Case {
    bool fight;
    PlayState play;
    bool at_the_ride;
    std::uint8_t visible;  // near the player, far from the camera
  };
  for (const Case& c : {Case{true, PlayState::Gameplay, true, 1}, Case{true, PlayState::EventCall, true, 1},
                        Case{false, PlayState::Gameplay, true, 0}, Case{true, PlayState::Gameplay, false, 0}}) {
    Park t;
    t.world.sound.room_state[0] = t.world.sound.room_state[1] = ~std::uint64_t{0};  // as map entry leaves them
    if (c.fight) t.world.save.set_story_flag(FIGHT_BEGUN);
    t.world.play_state = c.play;
    t.look_at_the_ride();
    t.world.corve.x = c.at_the_ride ? RIDE_X + 0x6000 : in_cell(-3);
    t.world.corve.z = c.at_the_ride ? RIDE_Z : in_cell(-3);
    chars::Character& near = chars::spawn::fresh(t.world.chars, 0);
    near.kind = 11;  // a kind the park runs no routine for
    near.used = 1;
    near.health = 100;
    near.position = {t.world.corve.x + 0x1000, 0, t.world.corve.z};
    t.world.chars.spawned.assign(1, 1);
    t.frame();
    t.world.camera.eye = {t.world.corve.x + 0x100000, 0, t.world.corve.z};
    chars::update(t.world, t.host.io);
    ASSERT_EQ(t.world.chars.slots[0].kind, 11);
    EXPECT_EQ(t.world.chars.slots[0].anim.visible, c.visible)
        << c.fight << " " << static_cast<int>(c.play) << " " << c.at_the_ride;
  }
}

TEST_F(Rides, BeforeTheFightTheRideShowsItsHorsesAndVessaRidesHerHorse) {
  look_at_the_ride();
  world.corve.x = RIDE_X + 0x6000;
  world.corve.z = RIDE_Z;
  chars::Character& v = vessa();
  v.extras.as<chars::extras::MonsterVessa>().horse = 3;
  const auto names = frame();
  EXPECT_EQ(std::count(names.begin(), names.end(), "UMA2_HID") + std::count(names.begin(), names.end(), "UMA1_HID"),
            10);
  EXPECT_TRUE(game::testing::has(names, "CHAIR_HI"));
  // Horse 3 at angle 0: its bob T[6826 & 4095] gives its height.
  const std::int32_t bob = maths::sin(world.data->tables.sine, (3 * 0x5556000) >> 16);
  EXPECT_EQ(world.chars.slots[0].extras.get<chars::extras::MonsterVessa>()->horse_height, (-4096 - bob) / 5);
  s().ride_flag = 1;
  EXPECT_FALSE(game::testing::has(frame(), "CHAIR_HI"));
}

TEST_F(Rides, TheWheelClockPassingAStepMovesTheSwingsOnAndLeavesTheFirstAtRest) {
  s().wheel_clock = WHEEL_STEP - 10;
  s().wheel_swing = {1000, 2000, 3000, 4000};
  s().wheel_swing_speed = {0, -5, 7, 9};
  turn_wheel(world, s());
  const std::uint32_t n = (68 * WHEEL_RATE) >> 12;
  EXPECT_EQ(s().wheel_clock, WHEEL_STEP - 10 + n - WHEEL_STEP);
  EXPECT_EQ(s().wheel_count, 1);
  // Swing 0 came in at rest and was then pushed by one frame's clock.
  EXPECT_EQ(s().wheel_swing[0], static_cast<std::int32_t>(n));
  EXPECT_EQ(s().wheel_swing_speed[0], 0);
  EXPECT_EQ(s().wheel_swing[1], 1000 + static_cast<std::int32_t>(n));  // it was 0's: still pushed
  // 2 took 1's falling swing, 3 took 2's.
  EXPECT_EQ(s().wheel_swing_speed[2], -5 - ((68 * 279620) >> 12));
  EXPECT_LT(s().wheel_swing_speed[3], 7);
  // Exactly at the step's length the clock does not step.
  s().wheel_clock = WHEEL_STEP - n;
  s().wheel_count = 0;
  turn_wheel(world, s());
  EXPECT_EQ(s().wheel_clock, WHEEL_STEP);
  EXPECT_EQ(s().wheel_count, 0);
}

TEST_F(Rides, AGondolaClimbsForAtLeastItsHeightThenSwingsAndComesToRest) {
  s().wheel_swing = {};
  s().wheel_swing_speed = {};
  int frames = 0;
  while (s().wheel_swing_speed[0] == 0 && frames < 1000) {
    s().wheel_clock = 0;  // no step in between
    turn_wheel(world, s());
    ++frames;
  }
  // 186414 at 186413 a second is more than 14 frames of 68/4096 s.
  EXPECT_GT(frames * ((68 * 186413) >> 12), 186413);
  EXPECT_EQ(s().wheel_swing_speed[0], -1);
  bool crossed = false;
  for (int i = 0; i < 2000 && s().wheel_swing_speed[0] != 0; ++i) {
    s().wheel_clock = 0;
    turn_wheel(world, s());
    crossed = crossed || s().wheel_swing[0] < 0;
  }
  EXPECT_TRUE(crossed);
  EXPECT_EQ(s().wheel_swing[0], 0);
  EXPECT_EQ(s().wheel_swing_speed[0], 0);
}

TEST_F(Rides, GondolaFourNeverSwingsAndKeysFollowTheGondolas) {
  look_at_the_wheels();
  world.corve.x = 0x8000;
  world.corve.z = -0x1C000;
  s().wheel_swing = {8 << 14, 8 << 14, 8 << 14, 8 << 14};
  s().wheel_swing_speed = {5, 5, 5, 5};
  s().wheel_count = 7;
  frame();
  const auto& list = world.map.objects.list;
  std::vector<map::objects::WorldObject> gondolas;
  for (const auto& e : world.map.objects.shown) {
    if (list[e.object].name == "FWBOX1_B" || list[e.object].name == "FWBOX2_B") gondolas.push_back(e);
  }
  ASSERT_EQ(gondolas.size(), 5u);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(gondolas[j].instance, static_cast<std::uint16_t>((static_cast<std::int32_t>(j) - 7) & 255)) << j;
    EXPECT_EQ(list[gondolas[j].object].name, (7 + j) % 2 == 0 ? "FWBOX1_B" : "FWBOX2_B") << j;
  }
  for (std::size_t j = 0; j < 4; ++j) EXPECT_NE(gondolas[j].turn_x, 0) << j;
  EXPECT_EQ(gondolas[4].turn_x, 0);
}

TEST_F(Rides, TheBigWheelIsShownOverTheTiltingWheel) {
  look_at_the_wheels();
  world.corve.x = 0;
  world.corve.z = -0x2F000;  // near enough to both
  auto names = frame();
  EXPECT_TRUE(game::testing::has(names, "FW1_BACK"));
  EXPECT_FALSE(game::testing::has(names, "WHEEL_BA"));
  EXPECT_EQ(s().tilt_turn, 0);
  world.save.set_story_flag(WHEEL_GONE);
  names = frame();
  EXPECT_FALSE(game::testing::has(names, "FW1_BACK"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "WHEEL_BA"), 12);
  EXPECT_EQ(s().tilt_turn, (68 * 1126) >> 12);
  world.save.set_story_flag(TILT_GONE);
  EXPECT_FALSE(game::testing::has(frame(), "WHEEL_BA"));
}

TEST_F(Rides, TheWheelSoundsAreAskedOnceOutsideTheRideArea) {
  world.corve.x = world.corve.z = 0;
  frame();
  frame();
  EXPECT_EQ(requests_of(WHEEL_SOUND), 1u);
  EXPECT_EQ(requests_of(TILT_SOUND), 1u);
  EXPECT_EQ(s().ride_sounds_on, 1);
}

TEST_F(Rides, TheBigWheelSoundFadesWithDistanceAtItsLevel) {
  // At the wheel's sound point the sound is full; far off it is gone.
  world.corve.x = 35635;
  world.corve.y = -10240;
  world.corve.z = -114688;
  EXPECT_EQ(wheel_attenuation(world, 128), 127);
  world.corve.x += 0x100000;
  EXPECT_EQ(wheel_attenuation(world, 128), 255);
  // Eight units off: root(512^2) >> 6 = 32768, x 128 / 131072 = 32 on the 127.
  world.corve.x = 35635 + 0x8000;
  EXPECT_EQ(wheel_attenuation(world, 128), 159);
  EXPECT_EQ(wheel_attenuation(world, 64), 32 / 2 + 255 - 64);
}

}  // namespace
}  // namespace game::maps::places::map6_s04::rides
