#include "game/src/events/actors.hpp"

#include <gtest/gtest.h>

#include "game/src/events/items.hpp"
#include "game/src/events/places.hpp"
#include "game/tests/play_fixture.hpp"

namespace {

using game::testing::Play;
namespace actors = game::events::actors;

TEST(actors, a_walk_with_no_points_from_the_origin_goes_to_the_final_turn) {
  struct Case {
    std::uint16_t final_heading;
    std::int32_t heading;
    bool turns;
  };
  // 63 units away snaps; 64 starts a turn.
  for (const auto& c : {Case{63, 0, false}, Case{64, 0, true}, Case{4096 - 63, 0, false}, Case{100, 37, false}}) {
    Play p;
    p.world.events.walk_heading = c.final_heading;
    p.world.corve.angles[1] = static_cast<std::int16_t>(c.heading);
    actors::walk_corve(p.world, actors::WALK, 0);  // 0 → 1
    actors::walk_corve(p.world, actors::WALK, 0);  // on the (absent) first point → 6
    EXPECT_EQ(p.world.corve.walk_state, 6);
    actors::walk_corve(p.world, actors::WALK, 0);
    if (c.turns) {
      EXPECT_EQ(p.world.corve.walk_state, 7);
      EXPECT_EQ(p.world.corve.control_state, actors::TURN_RIGHT);
      EXPECT_EQ(p.world.corve.turn_flag, 3);
      EXPECT_EQ(p.world.steps[5], 0);
    } else {
      EXPECT_EQ(p.world.corve.walk_state, 8);
      EXPECT_EQ(p.world.corve.angles[1], c.final_heading & 0xFFF);
      actors::walk_corve(p.world, actors::WALK, 0);
      EXPECT_EQ(p.world.steps[5], 1);  // done: event.step advanced
      EXPECT_EQ(p.world.corve.done, 1);
      EXPECT_EQ(p.world.corve.walk_state, 0);
    }
  }
}

TEST(actors, the_turn_flags_of_the_scripted_moves) {
  struct Case {
    std::int32_t state;
    std::uint8_t before, after;
  };
  for (const auto& c : {Case{53, 9, 1}, Case{54, 9, 0}, Case{55, 9, 9}, Case{56, 9, 3}, Case{57, 9, 4}}) {
    EXPECT_EQ(actors::turn_flag_of(c.state, c.before), c.after) << c.state;
  }
}

TEST(actors, a_walk_toward_a_far_point_starts_the_move) {
  Play p;
  p.world.events.walk = {{0, 0, 0x30000}};
  actors::walk_corve(p.world, 53, 1);
  actors::walk_corve(p.world, 53, 1);  // already facing +z: sub-state 3
  EXPECT_EQ(p.world.corve.walk_state, 3);
  actors::walk_corve(p.world, 53, 1);
  EXPECT_EQ(p.world.corve.control_state, 53);
  EXPECT_EQ(p.world.corve.turn_flag, 1);
  EXPECT_EQ(p.world.corve.walk_state, 4);
}

TEST(actors, an_animation_not_known_to_end_never_advances) {
  Play p;
  actors::animate(p.world, false, 0, false);
  actors::animate(p.world, true, 5, true);
  EXPECT_EQ(p.world.steps[5], 0);
  EXPECT_EQ(p.world.steps[6], 0);
}

TEST(places, the_player_steps_forward_only_past_parameter_1) {
  struct Case {
    std::uint8_t parameter_1;
    std::int32_t z;
  };
  for (const auto& c : {Case{1, 8192}, Case{2, 8192 + 1638}}) {
    Play p;
    game::events::Point entry{4096, 8192, 24, 0, 5, 0, c.parameter_1, 0, 0};
    p.world.save.paper_map = 7;
    game::events::places::place_corve(p.world, p.io, entry);
    EXPECT_EQ(p.world.corve.x, 4096);
    EXPECT_EQ(p.world.corve.z, c.z);
    EXPECT_EQ(p.world.corve.angles[1], 0);
    EXPECT_EQ(p.world.corve.target, -1);
    EXPECT_EQ(p.world.save.paper_map, 0);  // 24 selects paper map 0
    EXPECT_EQ(p.world.events.current.loading_screen, 5);
  }
}

// Item taking waits on step 1 with the player frozen while the chunks are
// not loaded (a file request is still open), then goes on.
TEST(items, taking_an_item_freezes_the_player_and_waits_for_the_chunks) {
  Play p;
  p.world.play_state = game::PlayState::EventCall;
  p.world.files.add(0, game::files::Kind::Record, "still open");
  game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
  EXPECT_EQ(p.world.corve.control_state, 52);
  EXPECT_EQ(p.world.steps[6], 1);
  game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
  EXPECT_EQ(p.world.steps[6], 1);
  p.world.files.reset(p.loads);
  game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
  EXPECT_EQ(p.world.steps[6], 2);
}

TEST(items, the_zoom_ends_after_16_steps_and_the_answers_choose_the_way) {
  struct Case {
    const char* what;
    game::input::Buttons key;  // pressed once the question is up
    bool taken;
  };
  using namespace game::testing;
  for (const auto& c : {Case{"take", ENTER, true}, Case{"leave", game::input::GO_DOWN, false}}) {
    Play p;
    p.map().messages = {message("Take?~S2"), message("Yes"), message("No")};
    p.world.clock.delta_time = 68;
    p.world.play_state = game::PlayState::EventCall;
    p.world.steps[6] = 2;  // the view model asked, the zoom starts
    int steps = 0;
    while (p.world.events.item_view.zoom == 0 && steps < 40) {
      game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
      ++steps;
    }
    EXPECT_EQ(steps, 16) << c.what;
    EXPECT_TRUE(p.world.save.story_flag(300)) << c.what;
    game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);  // the message comes up
    p.pad(0, SKIP);
    game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    if (c.key == game::input::GO_DOWN) {
      p.pad(c.key);
      game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    }
    p.pad(ENTER);
    game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    EXPECT_EQ(p.world.steps[6], c.taken ? 3 : -1) << c.what;
    p.no_pad();
    for (int i = 0; i < 3 && p.world.play_state != game::PlayState::Gameplay; ++i) {
      game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    }
    EXPECT_EQ(p.world.save.story_flag(300), c.taken) << c.what;  // declined: the item stays
    EXPECT_EQ(p.world.play_state, game::PlayState::Gameplay) << c.what;
    EXPECT_EQ(p.world.steps[6], 0) << c.what;
  }
}

}  // namespace
