#include "game/src/events.hpp"

#include <gtest/gtest.h>

#include "game/src/events/screen.hpp"
#include "game/tests/play_fixture.hpp"

namespace {

using game::PlayState;
using game::records::maps::Event;
using game::records::maps::MapPoint;
using game::testing::Play;

Event box_event(std::uint8_t point, std::uint8_t play_state, std::uint8_t parameter) {
  Event e;
  e.trigger = 1;
  e.start = 0;
  e.point = point;
  e.play_state = play_state;
  e.parameter = parameter;
  return e;
}

TEST(events, shapes_hold_just_inside_and_fail_just_outside) {
  struct Case {
    const char* what;
    std::int8_t trigger;
    MapPoint area;
    std::int32_t x, z, heading;
    bool fires;
  };
  // Headings: 0 faces +z, 1024 faces +x.
  const Case cases[] = {
      {"box: on the edge", 1, {0, 0, 0, 0, 0, 2, 3}, 2048, 3072, 0, true},
      {"box: one past x", 1, {0, 0, 0, 0, 0, 2, 3}, 2049, 0, 0, false},
      {"box: one past z", 1, {0, 0, 0, 0, 0, 2, 3}, 0, -3073, 0, false},
      {"facing a point ahead", 2, {0, 2000, 0, 0, 0, 0, 0}, 0, 0, 0, true},
      {"facing away from the point", 2, {0, 2000, 0, 0, 0, 0, 0}, 0, 0, 2048, false},
      {"facing a point too far", 2, {0, 4000, 0, 0, 0, 0, 0}, 0, 0, 0, false},
      {"facing a line across the reach", 3, {0, 1000, 0, 0, 0, 0, 64}, 0, 0, 0, true},
      {"a line beyond the reach", 3, {0, 3000, 0, 0, 0, 0, 64}, 0, 0, 0, false},
      {"turned box: ahead of the point", 4, {0, 0, 0, 0, 0, 0, 8}, 0, 1000, 0, true},
      {"turned box: behind the point", 4, {0, 0, 0, 0, 0, 0, 8}, 0, -1000, 0, false},
      {"turned box: too far aside", 4, {0, 0, 0, 0, 0, 0, 8}, 2100, 1000, 0, false},
  };
  for (const auto& c : cases) {
    Play p;
    Event e = box_event(0, static_cast<std::uint8_t>(PlayState::ReadMessage), 0);
    e.trigger = c.trigger;
    p.map().events = {e};
    p.map().points = {c.area};
    p.world.corve.x = c.x;
    p.world.corve.z = c.z;
    p.world.corve.angles[1] = static_cast<std::int16_t>(c.heading);
    game::events::run_triggers(p.world, p.io, false);
    EXPECT_EQ(p.world.events.requested_play_state == 7, c.fires) << c.what;
  }
}

TEST(events, the_earlier_event_wins_and_fills_the_current_event) {
  Play p;
  Event first = box_event(0, static_cast<std::uint8_t>(PlayState::ReadMessage), 1);
  first.done_flag = 30;
  first.transition_flags = 1;
  first.camera_rail = true;
  Event second = box_event(0, static_cast<std::uint8_t>(PlayState::Movie), 0);
  p.map().events = {first, second};
  p.map().points = {{0, 0, 0, 0, 0, 4, 4}, {500, 600, 7, 1, 2, 3, 4}};
  game::events::run_triggers(p.world, p.io, false);
  const auto& ev = p.world.events;
  EXPECT_EQ(ev.requested_play_state, 7);
  EXPECT_EQ(ev.current.index, 0);
  EXPECT_EQ(ev.current.start.x, 500);  // the start point is area point `parameter`
  EXPECT_EQ(ev.current.start.loading_screen, 2);
  EXPECT_EQ(ev.current.done_flag, 30);
  EXPECT_EQ(ev.current.flags, 1);
  EXPECT_EQ(ev.running, 1);
  EXPECT_EQ(ev.argument, 1);
}

TEST(events, done_flags_stop_an_event_below_867_only) {
  struct Case {
    std::int16_t done;
    std::uint8_t start;
    std::uint8_t play_state;
    bool fires;
  };
  const Case cases[] = {{866, 0, 7, false}, {867, 0, 7, true}, {900, 1, 7, false}, {900, 0, 11, false}};
  for (const auto& c : cases) {
    Play p;
    Event e = box_event(0, c.play_state, 0);
    e.done_flag = c.done;
    e.start = c.start;
    p.map().events = {e};
    p.map().points = {{0, 0, 0, 0, 0, 4, 4}};
    p.world.save.set_story_flag(c.done);
    game::events::run_triggers(p.world, p.io, false);
    EXPECT_EQ(p.world.events.requested_play_state != 255, c.fires) << c.done;
  }
}

TEST(events, an_entering_event_fires_once_while_the_player_stays_in_it) {
  Play p;
  Event e = box_event(0, 7, 0);
  e.start = 1;
  p.map().events = {e};
  p.map().points = {{0, 0, 0, 0, 0, 4, 4}};
  game::events::run_triggers(p.world, p.io, false);
  EXPECT_EQ(p.world.events.requested_play_state, 7);
  game::events::run_triggers(p.world, p.io, false);
  EXPECT_EQ(p.world.events.requested_play_state, 255);
  EXPECT_NE(p.world.events.running, 2);
  p.world.corve.x = 100000;  // left it
  game::events::run_triggers(p.world, p.io, false);
  EXPECT_EQ(p.world.events.running, 2);
}

TEST(events, the_action_button_is_needed_and_busy_blocks_it) {
  struct Case {
    bool press;
    bool busy;
    bool aiming;
    bool fires;
  };
  const Case cases[] = {{true, false, false, true}, {false, false, false, false}, {true, true, false, false},
                        {true, false, true, false}};
  for (const auto& c : cases) {
    Play p;
    Event e = box_event(0, 7, 0);
    e.start = 2;
    p.map().events = {e};
    p.map().points = {{0, 0, 0, 0, 0, 4, 4}};
    p.world.corve.aiming = c.aiming;
    if (c.press) p.pad(game::testing::ACTION);
    game::events::run_triggers(p.world, p.io, c.busy);
    EXPECT_EQ(p.world.events.requested_play_state == 7, c.fires);
  }
}

TEST(events, an_item_use_chooses_the_event_that_asked_for_it) {
  Play p;
  Event e = box_event(0, 10, 4);
  e.start = 3;
  e.needed_item = 42;
  p.map().events = {e};
  p.map().points = {{0, 0, 0, 0, 0, 4, 4}};
  game::events::run_triggers(p.world, p.io, false);
  ASSERT_EQ(p.world.events.asked.size(), 1u);
  EXPECT_EQ(p.world.events.requested_play_state, 255);
  p.world.events.pending_item = 42;
  game::events::run_triggers(p.world, p.io, false);
  EXPECT_EQ(p.world.events.requested_play_state, 10);
  EXPECT_EQ(p.world.events.last_item, 42);
  EXPECT_TRUE(p.world.events.asked.empty());
}

TEST(events, a_map_the_data_does_not_list_chooses_nothing) {
  Play p;
  p.world.map.name = "map9_s09";
  p.world.events.running = 1;
  p.world.events.requested_play_state = 3;
  game::events::run_triggers(p.world, p.io, false);
  EXPECT_EQ(p.world.events.running, 2);
  EXPECT_EQ(p.world.events.requested_play_state, 255);
  EXPECT_EQ(p.world.events.argument, 0);
}

TEST(events, borders_reach_full_after_61_steps_at_delta_68) {
  Play p;
  p.world.clock.delta_time = 68;
  p.world.camera.normal = 250;
  p.world.events.border_status = game::events::screen::BORDERS_IN;
  int steps = 0;
  while (p.world.events.border_status != 20 && steps < 100) {
    p.canvas.clear_step();
    game::events::screen::update_borders(p.world, p.io);
    ++steps;
  }
  EXPECT_EQ(steps, 61);
  EXPECT_EQ(p.world.events.border_progress, 4095);
  EXPECT_EQ(p.world.camera.projection, 250 + (((377 - 250) * 4095) >> 12));
  ASSERT_EQ(p.canvas.draws.size(), 2u);
  EXPECT_EQ(p.canvas.draws[0].colours[0][0], 255);
  // 22 holds, 23 takes them out, then 0 and idle.
  p.world.events.border_status = game::events::screen::BORDERS_OUT;
  for (int i = 0; i < 70 && p.world.events.border_status != 1; ++i) {
    game::events::screen::update_borders(p.world, p.io);
  }
  EXPECT_EQ(p.world.events.border_status, 1);
}

TEST(events, a_hidden_world_leaves_the_borders_as_they_are) {
  Play p;
  p.world.events.border_status = 19;
  p.world.events.border_progress = 100;
  p.frame.word |= engine::scene::WORLD_HIDDEN;
  game::events::screen::update_borders(p.world, p.io);
  EXPECT_EQ(p.world.events.border_progress, 100);
  EXPECT_TRUE(p.canvas.draws.empty());
}

TEST(events, event_pictures_hide_the_world_even_before_they_arrive) {
  Play p;
  namespace scr = game::events::screen;
  scr::read_picture(p.world, p.io);
  scr::draw_picture(p.world, p.io);
  EXPECT_TRUE(p.canvas.draws.empty());
  EXPECT_TRUE(p.frame.world_hidden());
  EXPECT_EQ(p.world.events.picture.requested, 1);
}

}  // namespace
