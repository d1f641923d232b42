/*
 * Drives the elevator panel and ride scene one frame at a time through run(), with steps[5] as the
 * scene's position. The fixture jumps straight to the open panel, puts the cursor on a button and
 * counts frames until a wanted step. Story flags carry the floor the car stands at and the floor
 * chosen, and the place's ScriptPart carries the cursor, the floor and the doors. The cases cover
 * the full ride, the skip, the cancel, the door button, a missing pad, the play clock and the
 * light at the end.
 */
#include "game/src/maps/elevator.hpp"

#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/maps/shared.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::elevator {
namespace {

using game::testing::CANCEL;
using game::testing::ENTER;
using game::testing::SKIP;

// A minimal place that hands the scene its ScriptPart, so the tests can read and move the cursor
// without loading a real map.
struct Hospital : places::State {
  static constexpr std::uint8_t VARIANT = 34;
  places::ScriptPart part;
  places::ScriptPart* script_part() override { return &part; }
};

struct Ride : ::testing::Test, game::testing::Play {
  Ride() {
    world.map.name = "map3_s03";
    world.place = places::fresh<Hospital>();
    world.play_state = PlayState::EventCall;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
  }
  places::ScriptPart& part() { return places::peek<Hospital>(world.place)->part; }
  std::int32_t step() const { return world.steps[5]; }
  // One frame of the scene, the fade reaching its end at once.
  void frame() {
    run(world, io, HOSPITAL);
    // The fade is finished after run() returns, so a step that starts a fade finds it done on the
    // next frame. A step waiting for HELD or IDLE would otherwise use up the frames until()
    // allows.
    if (world.fade.status == fade::GOING_OUT) world.fade.status = fade::HELD;
    if (world.fade.status == 7) world.fade.status = fade::IDLE;
    // Releasing the pad here makes a press last one frame. The guard is for the test that clears
    // the pads.
    if (!world.pads.empty()) no_pad();
  }
  // Frames until the step is `s`, at most 400.
  int until(std::int32_t s) {
    for (int i = 0; i < 400; ++i) {
      // The step is compared before a frame runs, so a step already reached gives 0. A step never
      // seen gives -1, which the ASSERT_GE checks catch.
      if (step() == s) return i;
      frame();
    }
    return -1;
  }
  void at_panel() {
    world.save.set_story_flag(213);  // the car stands at floor 1
    world.steps[5] = 0;
    // Step 0 must really run, because it sets the floor and cursor from the flag raised above.
    // Steps 1 to 3 are then jumped over by hand.
    frame();  // step 0
    world.steps[5] = 4;               // the picture is in and shown
  }
  void cursor_on(std::size_t button) {
    // Button places are in screen pixels, while the cursor is measured from (150, 110) in 4096ths
    // of a pixel.
    part().cursor_x = (HOSPITAL.buttons[button].x - 150) * 4096;
    part().cursor_y = (HOSPITAL.buttons[button].y - 110) * 4096;
  }
};

TEST_F(Ride, TheCursorStartsAtTheCurrentFloor) {
  world.save.set_story_flag(216);
  at_panel();
  EXPECT_EQ(part().floor, 1);
  EXPECT_EQ(part().cursor_y, (170 - 110) * 4096);
  EXPECT_EQ(part().cursor_x, 0);
  EXPECT_FALSE(world.save.story_flag(216));  // the chosen floors are cleared
}

TEST_F(Ride, ButtonsActOnlyUnderTheCursor) {
  struct Case {
    std::int32_t cx, cy;  // cursor in pixels
    std::int32_t step;
    std::int32_t chosen_flag;
  };
  // Button 4 (floor 3) spans x -10..9 and y -5..15; button 0 x -38..-18, y -60..-40.
  const Case cases[] = {
      {-10, -5, 5, 219}, {9, 15, 5, 219},   {10, 5, 4, 0},    {0, 16, 4, 0},   {-11, 5, 4, 0},
      {0, 55, 4, 0},  // the car's own floor: a click only
      {-38, -60, 5, 217}, {-18, -40, 5, 217}, {-17, -50, 4, 0},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    at_panel();
    part().cursor_x = c.cx * 4096;
    part().cursor_y = c.cy * 4096;
    // press_buttons is called directly, so the rows test the button edges without any pad input.
    press_buttons(world, io, HOSPITAL);
    EXPECT_EQ(step(), c.step) << c.cx << " " << c.cy;
    if (c.chosen_flag != 0) { EXPECT_TRUE(world.save.story_flag(c.chosen_flag)) << c.cx << " " << c.cy; }
  }
}

TEST_F(Ride, ARideFromFloorOneToThree) {
  at_panel();
  cursor_on(4);
  pad(ENTER);
  frame();
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(part().floor, 2);  // two floors to travel
  // After a choice cursor_x no longer holds a position: it is 1 for a ride and 0 for the door
  // button. In the same way floor changes from the current floor to the distance.
  EXPECT_EQ(part().cursor_x, 1);
  EXPECT_TRUE(world.save.story_flag(219));
  frame();
  EXPECT_EQ(world.corve.x, 74547);
  EXPECT_EQ(world.corve.z, 244531);
  EXPECT_EQ(world.corve.angles[1], -1536);
  EXPECT_FALSE(world.save.story_flag(213));
  ASSERT_GE(until(11), 0);
  // The wait lasts until the counter passes 0xC00: 46 frames of 68, then the move on.
  EXPECT_EQ(until(12), 47);
  ASSERT_GE(until(14), 0);
  const std::int32_t closed = part().doors[0];
  ASSERT_GE(until(18), 0);
  // The doors part in opposite directions from the value read at step 14: one goes down while the
  // other goes up.
  EXPECT_LT(part().doors[0], closed);
  EXPECT_GT(part().doors[1], closed);
  frame();
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(step(), 0);
}

TEST_F(Ride, SkipFinishesTheRideAtOnce) {
  at_panel();
  cursor_on(4);
  pad(ENTER);
  frame();
  ASSERT_GE(until(12), 0);
  pad(SKIP);
  frame();
  EXPECT_EQ(step(), 17);
  frame();
  EXPECT_EQ(step(), 18);  // black
  frame();
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Ride, CancelFadesBackToPlay) {
  at_panel();
  pad(CANCEL);
  frame();
  EXPECT_EQ(step(), 6);
  ASSERT_GE(until(7), 0);
  frame();
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.fade.status, fade::IDLE);
}

TEST_F(Ride, TheDoorButtonOpensWithoutARide) {
  at_panel();
  cursor_on(0);
  pad(ENTER);
  frame();
  EXPECT_EQ(part().cursor_x, 0);
  EXPECT_TRUE(world.save.story_flag(217));
  ASSERT_GE(until(10), 0);
  EXPECT_EQ(until(14), 2);  // no hum, no car: straight to the doors
}

TEST_F(Ride, WithoutAPadNothingMoves) {
  at_panel();
  world.pads.clear();
  const std::int32_t y = part().cursor_y;
  frame();
  EXPECT_EQ(part().cursor_y, y);
  EXPECT_EQ(step(), 4);
}

TEST_F(Ride, ThePanelKeepsThePlayClockRunning) {
  at_panel();
  world.save.play_time = 1000;
  frame();
  frame();
  EXPECT_EQ(world.save.play_time, 1000u + 2 * 68);
}

TEST_F(Ride, TheEndPutsTheLightBackOnThePlayerOnlyWithOptionA) {
  for (const ElevatorPanel* panel : {&LAST_AREA, &HOSPITAL_FRONT}) {
    world.environment.origin_on_bone = 0;
    world.environment.offset = {};
    world.play_state = PlayState::EventCall;
    // Step 18 is the scene's last, so a single run() reaches the end code without a ride.
    world.steps[5] = 18;
    run(world, io, *panel);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    const bool a = (panel->option_a & 1) != 0;
    EXPECT_EQ(world.environment.origin_on_bone, a ? 1u : 0u);
    EXPECT_EQ(world.environment.offset, a ? (std::array<std::int32_t, 3>{-327, -1146, 491})
                                          : (std::array<std::int32_t, 3>{}));
    if (a) {
      EXPECT_EQ(world.environment.pitch, 0xFF56);
    }
  }
}

}  // namespace
}  // namespace game::maps::elevator
