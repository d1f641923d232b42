/*
 * Feeds made-up pad readings to update_pad and read_pads and checks the state they leave behind. A
 * PadState carries the previous buttons and the hold counter from call to call, so the order of
 * the calls within a test is part of what is checked. Time comes in as the frame count passed
 * last, and one step may stand for one frame or two. The checks go from press, repeat and release
 * of buttons, through sticks and the combined GO directions, to the list of pads.
 */
#include "game/src/input.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace game_input_test {
namespace {

namespace ctl = engine::controller;
using game::input::PadReading;
using game::input::PadState;

// The fields after the buttons are left x and y, right x and y, and connected. The sticks stay
// centred, so what a test sees comes from the buttons alone.
PadReading held(std::uint32_t buttons) { return PadReading{buttons, 0, 0, 0, 0, 1}; }

TEST(Pads, HoldingRepeatsThirtyFramesOnThenEveryThree) {
  // Held down, one frame a step: the press, then 30 frames on, then every 3.
  PadState pad;
  std::vector<int> repeats;
  for (int t = 0; t <= 36; ++t) {
    game::input::update_pad(pad, held(ctl::DOWN), 1);
    if (pad.repeat & ctl::DOWN) repeats.push_back(t);
  }
  EXPECT_EQ(repeats, (std::vector<int>{0, 30, 33, 36}));
}

TEST(Pads, TheHoldCounterCountsTheStepsFrames) {
  PadState pad;
  game::input::update_pad(pad, held(ctl::CROSS), 2);
  EXPECT_EQ(pad.hold_counter, 0);
  // The press sets repeat as well, so it is left out of this count: the 15 steps of 2 frames that
  // follow make exactly 30.
  int repeats = 0;
  for (int step = 1; step <= 15; ++step) {
    game::input::update_pad(pad, held(ctl::CROSS), 2);
    if (pad.repeat) ++repeats;
  }
  // On reaching 30 the counter drops back by 3, which is what puts the next repeat 3 frames later.
  EXPECT_EQ(pad.hold_counter, 27);  // reached 30 at step 15
  EXPECT_EQ(repeats, 1);
}

TEST(Pads, PressedReleasedAndARestartOnAnyChange) {
  PadState pad;
  game::input::update_pad(pad, held(ctl::CROSS), 1);
  EXPECT_EQ(pad.pressed, ctl::CROSS);
  for (int i = 0; i < 20; ++i) game::input::update_pad(pad, held(ctl::CROSS), 1);
  EXPECT_EQ(pad.hold_counter, 20);
  // Adding a button changes the held set, so the count of 20 starts over although CROSS stays
  // down.
  game::input::update_pad(pad, held(ctl::CROSS | ctl::CIRCLE), 1);
  EXPECT_EQ(pad.pressed, ctl::CIRCLE);
  EXPECT_EQ(pad.hold_counter, 0);
  game::input::update_pad(pad, held(ctl::CIRCLE), 1);
  EXPECT_EQ(pad.released, ctl::CROSS);
  EXPECT_EQ(pad.pressed, 0u);
}

TEST(Pads, SticksAndDirections) {
  struct Case {
    std::uint32_t buttons;
    float lx, ly, rx, ry;
    std::uint8_t connected;
    std::uint32_t expected;  // bits 16 … 27 and the buttons kept
  };
  using namespace game::input;
  const Case cases[] = {
      {0, 0.5f, 0, 0, 0, 1, LEFT_STICK_RIGHT | GO_RIGHT},
      {0, 0.49f, 0, 0, 0, 1, 0},
      {0, -0.5f, 0, 0, 0, 1, 0},  // below −0.5 counts, −0.5 itself does not
      {0, -0.51f, 0, 0, 0, 1, LEFT_STICK_LEFT | GO_LEFT},
      {0, 0, -0.6f, 0, 0, 1, LEFT_STICK_UP | GO_UP},
      {0, 0, -0.5f, 0, 0, 1, 0},  // half way up is not up yet
      {0, 0, -0.51f, 0, 0, 1, LEFT_STICK_UP | GO_UP},
      {0, 0, 0.5f, 0, 0, 1, LEFT_STICK_DOWN | GO_DOWN},
      {0, 0, 0.49f, 0, 0, 1, 0},
      {0, 0, 0, 0, -0.5f, 1, 0},
      {0, 0, 0, 0, -0.51f, 1, RIGHT_STICK_UP},
      {0, 0, 0, 0, 0.7f, 1, RIGHT_STICK_DOWN},
      {ctl::UP, 0, 0.8f, 0, 0, 1, ctl::UP | LEFT_STICK_DOWN},  // up and down cancel
      {ctl::LEFT | ctl::RIGHT, 0, 0, 0, 0, 1, ctl::LEFT | ctl::RIGHT},
      {0, 0.9f, 0.9f, 0, 0, 0, 0},  // not connected: the sticks are not read
      {0xFFFFFFFFu, 0, 0, 0, 0, 1, 0x2000FFFFu | GO_UP | GO_DOWN | GO_LEFT | GO_RIGHT},
  };
  for (const auto& c : cases) {
    PadState pad;
    game::input::update_pad(pad, PadReading{c.buttons, c.lx, c.ly, c.rx, c.ry, c.connected}, 1);
    std::uint32_t expected = c.expected;
    // With every button down the opposite directions cancel, so the GO bits named in that row come
    // off again before the compare.
    if (c.buttons == 0xFFFFFFFFu) expected &= ~(GO_UP | GO_DOWN | GO_LEFT | GO_RIGHT);
    EXPECT_EQ(pad.held, expected) << c.buttons << " " << c.lx << " " << c.ly;
  }
}

TEST(Pads, TheMenuRepeatCarriesOneDirectionVerticalFirst) {
  using namespace game::input;
  PadState pad;
  game::input::update_pad(pad, held(ctl::UP | ctl::RIGHT), 1);
  EXPECT_EQ(pad.menu_repeat & (GO_UP | GO_RIGHT | GO_DOWN | GO_LEFT), GO_UP);
  PadState side;
  game::input::update_pad(side, held(ctl::RIGHT), 1);
  EXPECT_EQ(side.menu_repeat & (GO_UP | GO_RIGHT | GO_DOWN | GO_LEFT), GO_RIGHT);
}

TEST(Pads, TheListGrowsToTheReadingsAndPadsWithoutOneReadNothing) {
  std::vector<PadState> pads;
  game::input::read_pads(pads, {}, 1);
  // An empty list of readings still leaves one pad.
  EXPECT_EQ(pads.size(), 1u);
  const PadReading two[] = {held(ctl::CROSS), held(ctl::CIRCLE)};
  game::input::read_pads(pads, two, 1);
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[1].held, ctl::CIRCLE);
  // Fewer readings do not shrink the list: the second pad is stepped with nothing held, so its
  // CIRCLE is reported as released instead of staying down.
  game::input::read_pads(pads, std::span(two, 1), 1);
  EXPECT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[1].held, 0u);
  EXPECT_EQ(pads[1].released, ctl::CIRCLE);
}

}  // namespace
}  // namespace game_input_test
