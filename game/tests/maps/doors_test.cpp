/*
 * Tests the locked-door event in two ways. A table fixes the map, the running event and its point,
 * then compares what locked_of picks from them. A frame loop then runs locked() with a live
 * creature in slot 0 until the event hands control back to play.
 */
#include "game/src/maps/doors.hpp"

#include <gtest/gtest.h>

#include "game/src/chars/spawn.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::doors {
namespace {

using game::testing::ENTER;
using game::testing::Play;

TEST(Doors, TheLockedDoorsSoundAndMessageByPlace) {
  struct Case {
    const char* map;
    std::uint8_t running;  // 2: an event started without a place
    std::uint8_t point;
    Locked locked;
  };
  const Case cases[] = {
      {"map2_s00", 0, 57, {12, 1349, {100, -4915, 200}}}, {"map2_s00", 1, 58, {12, 1349, {100, -4915, 200}}},
      {"map2_s00", 0, 56, {12, 1344, {100, -4915, 200}}}, {"map2_s00", 2, 57, {12, 1344, {0, -4915, 0}}},
      {"map1_s02", 0, 27, {12, 1349, {100, -4915, 200}}}, {"map1_s02", 0, 57, {12, 1344, {100, -4915, 200}}},
      {"map3_s02", 0, 27, {16, 1344, {100, -4915, 200}}}, {"map3_s02", 2, 0, {16, 1344, {0, -4915, 0}}},
  };
  for (const Case& c : cases) {
    Play p;
    p.world.map.name = c.map;
    // With running at 2, the rows expect x and z of 0 although end holds 100 and 200, and point 57
    // gives 1344 instead of 1349.
    p.world.events.running = c.running;
    p.world.events.point = c.point;
    p.world.events.current.end.x = 100;
    p.world.events.current.end.z = 200;
    EXPECT_EQ(locked_of(p.world), c.locked) << c.map << " " << int{c.point};
  }
}

TEST(Doors, ALockedDoorEndsWhileACreatureLives) {
  Play p;
  p.map().messages.assign(17, game::testing::message("Locked."));
  game::chars::Character& c = game::chars::spawn::fresh(p.world.chars, 0);
  c.kind = 2;
  c.used = 1;
  c.health = 100;
  p.world.play_state = PlayState::EventCall;
  int frames = 0;
  for (; frames < 200 && p.world.play_state == PlayState::EventCall; ++frames) {
    // ENTER goes down on odd frames and up on even ones, so the scene sees fresh presses instead
    // of one held button.
    p.pad(frames % 2 ? ENTER : 0);
    p.canvas.clear_step();
    locked(p.world, p.io);
  }
  EXPECT_EQ(p.world.play_state, PlayState::Gameplay);
  EXPECT_LT(frames, 200);
}

}  // namespace
}  // namespace game::maps::doors
