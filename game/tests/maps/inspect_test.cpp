/*
 * Runs the scenes where the player looks at a picture and reads a message over it, and records the
 * order of their steps. The fixture lets fades, loads and animations finish between frames, so the
 * lists show the scene's own order and not its waiting times. The single-picture look moves
 * through steps[5], while the messages over a picture move through sub-steps in steps[6].
 */
#include "game/src/maps/inspect.hpp"

#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::inspect {
namespace {

using game::testing::ENTER;

struct Look : ::testing::Test, game::testing::Play {
  Look() {
    world.play_state = PlayState::EventCall;
    map().messages.assign(30, game::testing::message("A note."));
    // The player's animations end at once: status 0 plays once and stands at its end.
    world.corve.status_rows[0].assign(1, anim::playback::StatusRow{0, 4096, 0, 3, anim::playback::ONCE, 0, 0});
    world.corve.lower_anim.status = 0;
    world.corve.lower_anim.keyframe = 3;
    world.corve.speed = 0;
  }
  // One frame of the scene; fades reach their end at once and the picture is in.
  void frame(const PictureLook& look) {
    canvas.clear_step();
    look_at_picture(world, io, look);
    if (world.fade.status == fade::GOING_OUT) world.fade.status = fade::HELD;
    if (world.fade.status == 7) world.fade.status = fade::IDLE;
    loads.settle();
    // The loads are settled and the file queue emptied after the scene's turn, so a picture asked
    // for in one frame is ready in the next.
    files::wait_until_empty(world.files, loads, textures);
  }
  // The steps seen until the scene ends, one per change.
  std::vector<std::int32_t> steps(const PictureLook& look) {
    std::vector<std::int32_t> seen{world.steps[5]};
    for (int i = 0; i < 400 && world.play_state == PlayState::EventCall; ++i) {
      pad(i % 2 ? ENTER : 0);
      frame(look);
      // The step is noted only while the event still runs, so whatever the end leaves in steps[5]
      // stays out of the list. A step passed within one frame is not seen either.
      if (world.steps[5] != seen.back() && world.play_state == PlayState::EventCall) seen.push_back(world.steps[5]);
    }
    return seen;
  }
};

TEST_F(Look, APictureWithoutTheClosingFadeStandsUpAtStepEight) {
  const PictureLook look{1945, 21, 0, 0, 0};
  // Step 1 passes at once (he stands still); step 9 ends the look.
  EXPECT_EQ(steps(look), (std::vector<std::int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(world.save.story_flag(148));
}

TEST_F(Look, TheClosingFadeAddsAStepAndTheItemAndFlagCome) {
  // Flag 148 and item 84 are given by the look itself, and the last 1 turns on the closing fade
  // that adds step 10.
  const PictureLook look{1947, 23, 148, 84, 1};
  EXPECT_EQ(steps(look), (std::vector<std::int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(world.save.story_flag(148));
  bool held = false;
  for (const auto& slot : world.save.items) held = held || slot.item == 84;
  EXPECT_TRUE(held);
}

TEST_F(Look, BendingDownWorksUntilStepFive) {
  for (std::int32_t s = 0; s < 5; ++s) {
    world.steps[5] = s;
    // The sub-steps are zeroed so that no call carries on from where the previous one stopped.
    world.steps[6] = world.steps[7] = 0;
    EXPECT_TRUE(bend_and_read(world, loads, 1865)) << s;
  }
  world.steps[5] = 5;
  EXPECT_FALSE(bend_and_read(world, loads, 1865));
}

TEST_F(Look, MessagesOverAPictureRunTheirSubStepsAndFadeAtTheirSpeeds) {
  struct Case {
    bool dimmed;
    std::vector<std::int32_t> subs;
  };
  const Case cases[] = {{false, {0, 1, 2, 3, 4, 5, 6}}, {true, {0, 1, 2, 3, 4, 5, 6, 7}}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    // Both cases share one world, so the steps must return to 0 before the second scene starts.
    world.steps = {};
    std::vector<std::int32_t> seen{0};
    bool dimmed_second = false;
    std::int32_t out_speed_seen = -1;
    for (int i = 0; i < 400 && world.play_state == PlayState::EventCall; ++i) {
      pad(i % 2 ? ENTER : 0);
      canvas.clear_step();
      if (c.dimmed) {
        show_messages_over_dimmed_picture(world, io, 1945, 100, 200, 21, 22);
      } else {
        show_message_over_picture(world, io, 1945, 100, 200, 21);
      }
      if (world.steps[6] == 5 && world.events.message.asked == 22) dimmed_second = true;
      // The speed has to be read before the next line turns GOING_OUT into HELD. The limit of
      // sub-step 4 keeps the opening fade out of the reading.
      if (world.fade.status == fade::GOING_OUT && world.steps[6] >= 4) out_speed_seen = world.fade.speed;
      if (world.fade.status == fade::GOING_OUT) world.fade.status = fade::HELD;
      // Status 7 is cleared only while the event runs, so the one left by the scene's end survives
      // for the check after the loop.
      if (world.fade.status == 7 && world.play_state == PlayState::EventCall) world.fade.status = fade::IDLE;
      loads.settle();
      files::wait_until_empty(world.files, loads, textures);
      if (world.play_state == PlayState::EventCall && world.steps[6] != seen.back()) seen.push_back(world.steps[6]);
    }
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << c.dimmed;
    EXPECT_EQ(seen, c.subs) << c.dimmed;
    EXPECT_EQ(dimmed_second, c.dimmed);
    EXPECT_EQ(out_speed_seen, 200) << c.dimmed;
    EXPECT_EQ(world.fade.status, 7);  // play fades back at the speed in
    EXPECT_EQ(world.fade.speed, 100);
  }
}

}  // namespace
}  // namespace game::maps::inspect
