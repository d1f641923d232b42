/*
 * Builds a small world by hand for each case, runs the event code over it and reads back what it
 * asked for. Most event tests put one or two events and their area points on the map, place corve,
 * then call run_triggers and look at requested_play_state, where 255 means no request. The later
 * tests step the letterbox borders and the full-screen pictures and compare the draws the canvas
 * recorded. Play holds the world, the input and the canvas, so state left by one call is what the
 * next one starts from.
 */
#include "game/src/events.hpp"

#include <gtest/gtest.h>

#include "game/src/events/screen.hpp"
#include "game/src/files.hpp"
#include "game/tests/carry.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_events_test {
namespace {

using game::PlayState;
using game::records::maps::Event;
using game::records::maps::MapPoint;
using game::testing::Play;

// Makes an event that fires on standing in a box, with no button, entry or item needed. Tests
// change start for the other ways: 1 fires on entering, 2 on the action button, 3 on using an
// item. The point is an index into the map's points, so the caller must supply that many.
Event box_event(std::uint8_t point, std::uint8_t play_state, std::uint8_t parameter) {
  Event e;
  e.trigger = 1;
  e.start = 0;
  e.point = point;
  e.play_state = play_state;
  e.parameter = parameter;
  return e;
}

// Each pair of cases sits on either side of a limit. The last two numbers of a box are half sizes
// in units of 1024: 2 and 3 reach 2048 in x and 3072 in z, so x 2048 is still inside and 2049 is
// out.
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
    // The helper makes a box, so the shape under test is put in here, before the event is copied
    // into the map.
    e.trigger = c.trigger;
    p.map().events = {e};
    p.map().points = {c.area};
    p.world.corve.x = c.x;
    p.world.corve.z = c.z;
    p.world.corve.angles[1] = static_cast<std::int16_t>(c.heading);
    game::events::run_triggers(p.world, p.io, false);
    // Play state 7 is ReadMessage, the state given to the event above. The case's name is printed
    // on failure, since all shapes share this one check.
    EXPECT_EQ(p.world.events.requested_play_state == 7, c.fires) << c.what;
  }
}

// Finds the exact reach and the exact angle of facing_point. Headings run 4096 to a turn, so 341
// is just under 30 degrees and 342 just over, and a left turn is written as 4096 minus the angle.
TEST(events, facing_a_point_at_its_limits) {
  // The reference point kept for this tick is the origin.
  struct Case {
    const char* what;
    std::int32_t ax, az, heading;
    bool faces;
  };
  // The two diagonal cases show that the reach is round and finer than whole units. 2316 on both
  // axes is about 3275.3 away and passes; 2317 is about 3276.7 away and fails, although cutting
  // that length to a whole number would give the 3276 that passes straight ahead.
  const Case cases[] = {
      {"3276 ahead", 0, 3276, 0, true},
      {"3277 ahead", 0, 3277, 0, false},
      {"3276 aside", 3276, 0, 1024, true},
      {"3277 aside", 3277, 0, 1024, false},
      {"inside the circle", 2316, 2316, 512, true},
      {"on the circle", 2317, 2317, 512, false},
      {"turned 341 right", 0, 2000, 341, true},
      {"turned 342 right", 0, 2000, 342, false},
      {"turned 341 left", 0, 2000, 4096 - 341, true},
      {"turned 342 left", 0, 2000, 4096 - 342, false},
  };
  for (const auto& c : cases) {
    Play p;
    p.world.events.facing_x = p.world.events.facing_z = 0;
    // The stored point counts only for the tick it was kept on. Setting the tick to the clock's
    // makes the origin the point that distances are measured from.
    p.world.events.facing_tick = p.world.clock.ticks;
    p.world.corve.angles[1] = static_cast<std::int16_t>(c.heading);
    EXPECT_EQ(game::events::facing_point(p.world, c.ax, c.az), c.faces) << c.what;
  }
}

TEST(events, in_the_dark_the_action_button_fires_area_changes_and_arguments_0_and_1) {
  struct Case {
    std::uint8_t play_state;
    std::uint8_t parameter;
    bool fires;
  };
  // Play states 5 and 6 fire even with argument 3, while 7 fires with 0 and 1 but not with 2. Play
  // state 4 with argument 3 shows that the argument alone does not let an event through.
  const Case cases[] = {{5, 3, true}, {6, 3, true}, {7, 0, true}, {7, 1, true}, {7, 2, false}, {4, 3, false}};
  for (const auto& c : cases) {
    Play p;
    Event e = box_event(0, c.play_state, c.parameter);
    // Start 2 makes the event wait for the action button, which is pressed below before the
    // triggers run.
    e.start = 2;
    p.map().events = {e};
    // Four points, because the parameter can name the start point and the largest one used here is
    // 3.
    p.map().points = {{0, 0, 0, 0, 0, 4, 4}, {}, {}, {}};
    game::testing::carry(p.world, 2);  // carries the light, which is off
    p.world.map.dark[0] = true;
    p.pad(game::testing::ACTION);
    game::events::run_triggers(p.world, p.io, false);
    EXPECT_EQ(p.world.events.requested_play_state == c.play_state, c.fires)
        << int{c.play_state} << " " << int{c.parameter};
  }
}

// 14 is the last play state passed on as it is; 15 comes out as 255, the value for no request.
TEST(events, a_play_state_past_14_is_requested_as_none) {
  for (const auto& [state, requested] : {std::pair{14, 14}, std::pair{15, 255}}) {
    Play p;
    Event e = box_event(0, static_cast<std::uint8_t>(state), 0);
    p.map().events = {e};
    p.map().points = {{0, 0, 0, 0, 0, 4, 4}};
    // Calls choose directly with the event's index, so shape, button and done flag play no part in
    // the result.
    game::events::choose(p.world, 0);
    EXPECT_EQ(p.world.events.requested_play_state, requested) << state;
  }
}

// Both events use point 0, so both could fire at once, and list order decides. The values asserted
// below come from the first event and would differ had the second one won.
TEST(events, the_earlier_event_wins_and_fills_the_current_event) {
  Play p;
  Event first = box_event(0, static_cast<std::uint8_t>(PlayState::ReadMessage), 1);
  first.done_flag = 30;
  first.transition_flags = 1;
  first.camera_rail = true;
  Event second = box_event(0, static_cast<std::uint8_t>(PlayState::Movie), 0);
  p.map().events = {first, second};
  // Point 0 is the box that fires the event; point 1 is where it leads, because the first event's
  // parameter is 1. Its numbers differ from one another so that a mixed-up field shows.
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
  // The story flag is set in each case. Flag 866 stops the event and 867 lets the same event fire,
  // but that freedom has limits: at 900 an event with start 1, or one with play state 11, is
  // stopped again.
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

// An entering event needs a step outside before it can fire again. While corve stays in the box
// the second run requests nothing, yet running is not 2; it becomes 2 only once the box has been
// left.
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
    // Cases that leave out the last two values get full health and control state 0, neither of
    // which blocks the button.
    std::int32_t health = 409600;
    std::int32_t control = 0;  // the player's control state: 5 … 50 block it
  };
  // Health blocks only at 0, as 1 is enough. The control state is tried on both sides of each end
  // of its blocking range: 4 and 51 fire, 5 and 50 do not.
  const Case cases[] = {{true, false, false, true},         {false, false, false, false},
                        {true, true, false, false},         {true, false, true, false},
                        {true, false, false, true, 1},      {true, false, false, false, 0},
                        {true, false, false, true, 1, 4},   {true, false, false, false, 1, 5},
                        {true, false, false, false, 1, 50}, {true, false, false, true, 1, 51}};
  for (const auto& c : cases) {
    Play p;
    Event e = box_event(0, 7, 0);
    e.start = 2;
    p.map().events = {e};
    p.map().points = {{0, 0, 0, 0, 0, 4, 4}};
    p.world.corve.aiming = c.aiming;
    p.world.corve.health = c.health;
    p.world.corve.control_state = c.control;
    if (c.press) p.pad(game::testing::ACTION);
    game::events::run_triggers(p.world, p.io, c.busy);
    EXPECT_EQ(p.world.events.requested_play_state == 7, c.fires) << c.health << " " << c.control;
  }
}

// Item events take two runs. The first only lists the event in asked and requests nothing; the
// second finds a pending item equal to needed_item, chooses the event, notes the item in last_item
// and empties the list.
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
  // Starts from leftovers of an earlier event, so the test sees that an unlisted map clears them
  // and does not merely leave them alone.
  p.world.events.running = 1;
  p.world.events.requested_play_state = 3;
  game::events::run_triggers(p.world, p.io, false);
  EXPECT_EQ(p.world.events.running, 2);
  EXPECT_EQ(p.world.events.requested_play_state, 255);
  EXPECT_EQ(p.world.events.argument, 0);
}

// Sixty steps of 68 make 4080, short of the full 4095, so the sixty-first fills the borders and is
// cut off at 4095.
TEST(events, borders_reach_full_after_61_steps_at_delta_68) {
  Play p;
  p.world.clock.delta_time = 68;
  p.world.camera.normal = 250;
  p.world.events.border_status = game::events::screen::BORDERS_IN;
  int steps = 0;
  // The step limit ends the loop with a failed check instead of a hang if status 20 is never
  // reached.
  while (p.world.events.border_status != 20 && steps < 100) {
    // Drops the draws of the step before, so the two counted below belong to the last step alone.
    p.canvas.clear_step();
    game::events::screen::update_borders(p.world, p.io);
    ++steps;
  }
  EXPECT_EQ(steps, 61);
  EXPECT_EQ(p.world.events.border_progress, 4095);
  // The shift rounds down, so full borders stop just short of 377: 127 * 4095 >> 12 is 126, which
  // gives 376.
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

TEST(events, the_borders_grey_levels_and_places) {
  // Outer edge progress >> 4, inner progress >> 5, both 255 when full; the
  // bands lie 96 … 112 units above and below the centre.
  struct Case {
    std::int32_t progress;
    std::uint8_t outer, inner;
  };
  // Progress 100 gives 100 >> 4 = 6 and 100 >> 5 = 3. At 4094 the inner edge is still 127; only
  // 4095 lifts it to 255.
  for (const auto& c : {Case{100, 6, 3}, Case{4094, 255, 127}, Case{4095, 255, 255}}) {
    Play p;
    p.world.events.border_status = 21;  // draws at the current progress
    p.world.events.border_progress = c.progress;
    game::events::screen::update_borders(p.world, p.io);
    ASSERT_EQ(p.canvas.draws.size(), 2u) << c.progress;
    const float cy = static_cast<float>(p.canvas.height) / 2;
    const auto& below = p.canvas.draws[0];
    EXPECT_EQ(below.corners[0].y, cy + 96) << c.progress;
    EXPECT_EQ(below.corners[2].y, cy + 112) << c.progress;
    EXPECT_EQ(below.colours[0][0], c.inner) << c.progress;
    EXPECT_EQ(below.colours[2][0], c.outer) << c.progress;
    // Corner 0 is on the upper edge and corner 2 on the lower. The edge nearer the centre is
    // therefore corner 2 in this band and corner 0 in the other, which is why the two colours
    // change places.
    const auto& above = p.canvas.draws[1];
    EXPECT_EQ(above.corners[0].y, cy - 112) << c.progress;
    EXPECT_EQ(above.corners[2].y, cy - 96) << c.progress;
    EXPECT_EQ(above.colours[0][0], c.outer) << c.progress;
    EXPECT_EQ(above.colours[2][0], c.inner) << c.progress;
  }
}

TEST(events, falling_borders_end_below_progress_1) {
  // With a delta of 1, progress 2 falls to 1 and the borders are still drawn; progress 1 falls to
  // 0, which sets the status to 0 and draws nothing in that same step.
  for (const auto& [progress, ends] : {std::pair{2, false}, std::pair{1, true}}) {
    Play p;
    p.world.clock.delta_time = 1;
    p.world.events.border_status = 23;
    p.world.events.border_progress = progress;
    game::events::screen::update_borders(p.world, p.io);
    EXPECT_EQ(p.world.events.border_status, ends ? 0 : 23) << progress;
    EXPECT_EQ(p.canvas.draws.empty(), ends) << progress;
  }
}

// The order of the two calls matters: draw_picture covers the world for this step, and
// update_borders then neither moves the progress nor draws.
TEST(events, a_hidden_world_leaves_the_borders_as_they_are) {
  Play p;
  p.world.events.border_status = 19;
  p.world.events.border_progress = 100;
  game::events::screen::draw_picture(p.world, p.io);  // a picture, not yet come, covers the world
  game::events::screen::update_borders(p.world, p.io);
  EXPECT_EQ(p.world.events.border_progress, 100);
  EXPECT_TRUE(p.canvas.draws.empty());
}

// The picture has been asked for but its load has not been taken in. Nothing is drawn, yet the
// full-screen flag is raised, so the world does not show through while waiting.
TEST(events, event_pictures_hide_the_world_even_before_they_arrive) {
  Play p;
  namespace scr = game::events::screen;
  scr::read_picture(p.world, p.io);
  scr::draw_picture(p.world, p.io);
  EXPECT_TRUE(p.canvas.draws.empty());
  EXPECT_TRUE(p.world.frame_flags.has(game::flag_words::frame::FULL_SCREEN_2D));
  EXPECT_EQ(p.world.events.picture.requested, 1);
}

// Asks for the note's picture (disc file 1920) and lets it come.
std::uint32_t picture_in(Play& p) {
  const auto ticket = static_cast<std::uint32_t>(game::events::screen::picture(p.world, p.io, 0, 1920, false));
  // Settling finishes the loads and emptying the queue turns them into textures. A few rounds are
  // allowed, and the check after the loop reports a picture that never came.
  for (int i = 0; i < 4 && !p.world.files.picture(ticket); ++i) {
    p.loads.settle();
    game::files::wait_until_empty(p.world.files, p.loads, p.textures);
  }
  EXPECT_TRUE(p.world.files.picture(ticket).has_value());
  return ticket;
}

TEST(events, a_dimmed_picture_is_dimmed_once_then_drawn_full) {
  Play p;
  namespace scr = game::events::screen;
  picture_in(p);
  p.world.events.picture.dim = 1;
  // Brightness 128 is full, so 64 gives a tint of 0.5. The dimming holds for one draw, and the
  // second call draws at 1.0 without the test touching the picture again.
  p.world.events.picture.brightness = 64;
  scr::draw_picture(p.world, p.io);
  scr::draw_picture(p.world, p.io);
  ASSERT_EQ(p.canvas.draws.size(), 2u);
  EXPECT_FLOAT_EQ(p.canvas.draws[0].tint[0], 0.5f);
  EXPECT_FLOAT_EQ(p.canvas.draws[1].tint[0], 1.0f);
  const auto& d = p.canvas.draws[1];
  // The picture is 320 by 240 and centred, hence half of each size is taken from the middle of the
  // canvas.
  EXPECT_EQ(d.rect.x, static_cast<std::int32_t>(p.canvas.width / 2) - 160);
  EXPECT_EQ(d.rect.y, static_cast<std::int32_t>(p.canvas.height / 2) - 120);
  EXPECT_EQ(d.rect.width, 320);
  EXPECT_EQ(d.rect.height, 240);
}

// The fraction is ((blend >> 5) & 255) / 128. Setting the low five bits changes nothing, bit 13 is
// ignored, and 255 gives almost 2, so the fraction is not held to 1.
TEST(events, the_cross_fade_takes_its_fraction_from_bits_5_to_12) {
  struct Case {
    std::int32_t blend;
    float d;
  };
  const Case cases[] = {{64 << 5, 0.5f}, {(64 << 5) | 31, 0.5f}, {255 << 5, 255 / 128.0f}, {(1 << 13) | (1 << 5), 1 / 128.0f}};
  for (const auto& c : cases) {
    Play p;
    const std::uint32_t ticket = picture_in(p);
    // One loaded picture stands for both sides of the fade, as the test looks only at the tints
    // and blends. The draws must come in this order: an opaque base, then a subtraction and an
    // addition by the same fraction.
    game::events::screen::cross_fade_pictures(p.world, p.io, true, ticket, true, ticket, c.blend);
    ASSERT_EQ(p.canvas.draws.size(), 3u) << c.blend;
    const auto& draws = p.canvas.draws;
    EXPECT_FLOAT_EQ(draws[0].tint[0], 1.0f) << c.blend;
    EXPECT_EQ(draws[0].blend, engine::draw2d::Blend::Opaque) << c.blend;
    EXPECT_FLOAT_EQ(draws[1].tint[0], c.d) << c.blend;
    EXPECT_EQ(draws[1].blend, engine::draw2d::Blend::Subtract) << c.blend;
    EXPECT_FLOAT_EQ(draws[2].tint[0], c.d) << c.blend;
    EXPECT_EQ(draws[2].blend, engine::draw2d::Blend::Add) << c.blend;
  }
}

}  // namespace
}  // namespace game_events_test
