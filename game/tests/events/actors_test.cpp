/*
 * Steps the scripted moves one call at a time and checks the state left behind. walk_corve keeps
 * its place in corve.walk_phase: 0 starts, 1 faces the first point, 2 turns towards it, 3 decides
 * whether to set off, 4 follows the start of a move, 5 walks, 6 and 7 take the final heading, and
 * 8 finishes and advances steps[5]. Several tests enter at a later phase by setting the fields
 * that phase reads. walk_path follows a like sequence for a character, with its own state. The
 * later tests cover placing the player and taking an item, which counts its progress in steps[6].
 */
#include "game/src/events/actors.hpp"

#include <gtest/gtest.h>

#include "game/src/events/items.hpp"
#include "game/src/events/places.hpp"
#include "game/src/maths.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_events_actors_test {
namespace {

using game::testing::Play;
namespace actors = game::events::actors;

TEST(actors, a_walk_with_no_points_from_the_origin_goes_to_the_final_turn) {
  // Angles count 4096 to a full turn, so 4096 - 63 lies 63 to the other side of 0 and snaps too.
  // From 37 to 100 is also 63. The player stands at the origin, which is where the absent first
  // point is taken to be, so the walk goes straight to phase 6.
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
    EXPECT_EQ(p.world.corve.walk_phase, 6);
    actors::walk_corve(p.world, actors::WALK, 0);
    if (c.turns) {
      EXPECT_EQ(p.world.corve.walk_phase, 7);
      EXPECT_EQ(p.world.corve.control_state, actors::TURN_RIGHT);
      EXPECT_EQ(p.world.corve.turn_flag, 3);
      // The event must wait while the turn is running.
      EXPECT_EQ(p.world.steps[5], 0);
    } else {
      EXPECT_EQ(p.world.corve.walk_phase, 8);
      EXPECT_EQ(p.world.corve.angles[1], c.final_heading & 0xFFF);
      // Phase 8 needs a call of its own, so the event advances one step after the heading has
      // snapped.
      actors::walk_corve(p.world, actors::WALK, 0);
      EXPECT_EQ(p.world.steps[5], 1);  // done: event.step advanced
      EXPECT_EQ(p.world.corve.done, 1);
      EXPECT_EQ(p.world.corve.walk_phase, 0);
    }
  }
}

TEST(actors, the_turn_flags_of_the_scripted_moves) {
  struct Case {
    std::int32_t state;
    std::uint8_t before, after;
  };
  // The flag before is 9, which no state sets, so state 55 is seen to leave it alone while the
  // others overwrite it.
  for (const auto& c : {Case{53, 9, 1}, Case{54, 9, 0}, Case{55, 9, 9}, Case{56, 9, 3}, Case{57, 9, 4}}) {
    EXPECT_EQ(actors::turn_flag_of(c.state, c.before), c.after) << c.state;
  }
}

TEST(actors, a_walk_toward_a_far_point_starts_the_move) {
  Play p;
  // 0x30000 lies beyond the 0x26000 from which a first point is walked to; a nearer one would end
  // in phase 8.
  p.world.events.walk = {{0, 0, 0x30000}};
  actors::walk_corve(p.world, 53, 1);
  actors::walk_corve(p.world, 53, 1);  // already facing +z: sub-state 3
  EXPECT_EQ(p.world.corve.walk_phase, 3);
  actors::walk_corve(p.world, 53, 1);
  EXPECT_EQ(p.world.corve.control_state, 53);
  EXPECT_EQ(p.world.corve.turn_flag, 1);
  EXPECT_EQ(p.world.corve.walk_phase, 4);
}

// The nearest point straight ahead (+z) whose distance, as the game
// measures it, reaches `d`; the point one unit nearer lies below it.
std::int32_t ahead_reaching(std::int32_t d) {
  // Searching with the game's own measure puts the point exactly on either side of a limit, even
  // where the measured length differs from z.
  std::int32_t z = 0;
  while (game::maths::flat_length(0, z) < d) ++z;
  return z;
}

// A walk toward one far point straight ahead (+z), stepped from sub-state 1.
struct Walking {
  Play p;
  // The heading is set before the first call, and that call only goes from 0 to 1, so the first
  // step() is the one that compares angles.
  explicit Walking(std::int32_t heading, std::int32_t z = 0x30000) {
    p.world.events.walk = {{0, 0, z}};
    p.world.corve.angles[1] = static_cast<std::int16_t>(heading);
    actors::walk_corve(p.world, 53, 1);  // 0 → 1
  }
  void step(std::int32_t move = 53, std::int32_t count = 1) { actors::walk_corve(p.world, move, count); }
};

TEST(actors, the_first_turn_snaps_within_64_units_of_angle) {
  struct Case {
    std::int32_t heading;
    std::uint8_t sub;
    std::int32_t state;  // the control state after the step (0: untouched)
    std::uint8_t flag;
  };
  // The point lies at angle 0, so a heading of 64 turns left and a heading of 4096 - 64, which is
  // 64 short of a full turn, turns right.
  const Case cases[] = {
      {63, 3, 0, 0},                       // snaps onto the point's angle
      {64, 2, actors::TURN_LEFT, 4},       // the point lies 64 to the left: a turn
      {4096 - 63, 3, 0, 0},
      {4096 - 64, 2, actors::TURN_RIGHT, 3},
  };
  for (const auto& c : cases) {
    Walking w(c.heading);
    w.step();
    const auto& corve = w.p.world.corve;
    EXPECT_EQ(corve.walk_phase, c.sub) << c.heading;
    EXPECT_EQ(corve.control_state, c.state) << c.heading;
    EXPECT_EQ(corve.turn_flag, c.flag) << c.heading;
    // The step that starts a turn leaves the heading as it was; only a snap changes it.
    EXPECT_EQ(corve.angles[1], c.sub == 3 ? 0 : c.heading) << c.heading;
  }
}

TEST(actors, the_turn_towards_the_first_point_ends_within_64) {
  for (const auto& [heading, sub] : {std::pair{64, 2}, std::pair{63, 3}}) {
    Walking w(100);
    w.step();  // turning: sub-state 2
    // The heading is put in by hand in place of the turning itself: at 64 the turn goes on, at 63
    // it is over.
    w.p.world.corve.angles[1] = static_cast<std::int16_t>(heading);
    w.step();
    EXPECT_EQ(w.p.world.corve.walk_phase, sub) << heading;
  }
}

TEST(actors, a_first_point_within_0x25fff_is_not_walked_to) {
  struct Case {
    std::int32_t z;
    std::uint8_t sub;
    std::int32_t state;
  };
  // This is the nearest z whose measured distance reaches 0x26000. One unit nearer, the walk is
  // skipped and the player stands in phase 8; from here on the move starts.
  const std::int32_t beyond = ahead_reaching(0x26000);
  for (const auto& c : {Case{beyond - 1, 8, actors::STAND}, Case{beyond, 4, 53}}) {
    Walking w(0, c.z);
    w.step();  // facing it: sub-state 3
    w.step();
    EXPECT_EQ(w.p.world.corve.walk_phase, c.sub) << c.z;
    EXPECT_EQ(w.p.world.corve.control_state, c.state) << c.z;
  }
}

TEST(actors, a_point_is_reached_below_the_move_states_threshold) {
  // (move·614 − 31928) >> 4: 38, 76, 115, 153 and 191 for the moves 53 … 57.
  struct Case {
    std::int32_t move;
    std::int32_t threshold;
    bool below;  // the point just below the threshold, else at it
  };
  const Case cases[] = {
      {53, 38, true},   {53, 38, false},  {54, 76, true},   {54, 76, false},  {55, 115, true},
      {55, 115, false}, {56, 153, true},  {56, 153, false}, {57, 191, true},  {57, 191, false},
  };
  for (const auto& c : cases) {
    Play p;
    auto& corve = p.world.corve;
    const std::int32_t distance = ahead_reaching(c.threshold) - (c.below ? 1 : 0);
    const bool reached = c.below;
    p.world.events.walk = {{0, 0, distance}};
    corve.walk_phase = 5;
    // The distance remembered from the step before is far larger than the real one, so the point
    // never seems to recede and the threshold alone decides. For move 53 that is (32542 - 31928)
    // >> 4 = 38.
    corve.walk_distance = 1 << 20;
    actors::walk_corve(p.world, c.move, 1);
    EXPECT_EQ(corve.walk_phase, reached ? 6 : 5) << c.move << " at " << distance;
    EXPECT_EQ(corve.walk_counter, reached ? 1 : 0) << c.move << " at " << distance;
  }
}

TEST(actors, before_the_last_point_a_growing_distance_moves_on) {
  const std::int32_t now = game::maths::flat_length(0, 1000);  // the distance this step measures
  // A distance larger than the last one means the point has been passed, so the walk returns to
  // phase 4 for the next point. An equal distance is not enough, and 1000 is too far for the reach
  // threshold of move 53.
  for (const auto& [before, moves_on] : {std::pair{now - 1, true}, std::pair{now, false}}) {
    Play p;
    auto& corve = p.world.corve;
    p.world.events.walk = {{0, 0, 1000}, {0, 0, 5000}};
    corve.walk_phase = 5;
    corve.walk_distance = before;
    actors::walk_corve(p.world, 53, 2);
    EXPECT_EQ(corve.walk_phase, moves_on ? 4 : 5) << before;
    EXPECT_EQ(corve.walk_counter, moves_on ? 1 : 0) << before;
  }
}

TEST(actors, walking_steers_by_the_small_or_the_large_step) {
  // With a delta of 136: (136 << 5) / 136 = 32 below a difference of 512,
  // (136 << 8) / 136 = 256 from it; within 64 the heading snaps.
  struct Case {
    std::int32_t next;  // the next point's angle; the heading is 0
    std::int32_t heading;
  };
  // The difference is taken the short way round: 4096 - 512 counts as -512 and steps back by 256
  // to 3840, so the heading stays within one turn and does not go negative. The far point and the
  // larger walk_distance keep the walk in phase 5 meanwhile.
  const Case cases[] = {{63, 63}, {64, 32}, {511, 32}, {512, 256}, {4096 - 512, 4096 - 256}, {4096 - 64, 4096 - 32}};
  for (const auto& c : cases) {
    Play p;
    auto& corve = p.world.corve;
    p.world.clock.delta_time = 136;
    p.world.events.walk = {{0, 0, 1 << 20}};
    corve.walk_phase = 5;
    corve.walk_next = c.next;
    corve.walk_distance = 1 << 22;
    actors::walk_corve(p.world, 53, 1);
    EXPECT_EQ(corve.angles[1], c.heading) << c.next;
  }
}

TEST(actors, the_final_turn_ends_within_63) {
  // This limit is one tighter than the snap in phase 6: a difference of 63 keeps turning here, and
  // 62 ends it.
  for (const auto& [heading, ends] : {std::pair{37, false}, std::pair{38, true}}) {
    Play p;
    auto& corve = p.world.corve;
    p.world.events.walk_heading = 100;
    corve.walk_phase = 7;
    corve.control_state = actors::TURN_RIGHT;
    corve.turn_flag = 3;
    corve.angles[1] = static_cast<std::int16_t>(heading);  // 63 and 62 short of the final heading
    actors::walk_corve(p.world, 53, 0);
    EXPECT_EQ(corve.walk_phase, ends ? 8 : 7) << heading;
    EXPECT_EQ(corve.control_state, ends ? actors::STAND : actors::TURN_RIGHT) << heading;
    EXPECT_EQ(corve.turn_flag, ends ? 0 : 3) << heading;
  }
}

TEST(actors, a_path_walk_answers_true_on_the_step_it_finishes_only) {
  // No path points and the character at the origin facing its final
  // heading: 0 → 1 → 6 → 8, and the step of 8 finishes.
  Play p;
  p.world.chars.slots.resize(1);
  p.world.chars.slots[0].control_state = 53;
  std::vector<bool> answers;
  // The fourth call finishes and the fifth begins the walk again, so a caller has to act on the
  // single true.
  for (int i = 0; i < 5; ++i) answers.push_back(actors::walk_path(p.world, 53));
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(p.world.chars.slots[0].control_state, 0) << "finishing clears the character's state";
  EXPECT_EQ(p.world.events.path_walk.sub, 1) << "started again after finishing";
  EXPECT_EQ(p.world.steps[5], 0) << "the path walk leaves event.step alone";
}

TEST(actors, an_animation_not_known_to_end_never_advances) {
  Play p;
  // The calls flip both flags and change the number, yet neither step counter may move.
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
  // The entry's angle is 0, so the extra 1638 falls wholly on z and x stays at 4096.
  for (const auto& c : {Case{1, 8192}, Case{2, 8192 + 1638}}) {
    Play p;
    game::events::Point entry{4096, 8192, 24, 0, 5, 0, c.parameter_1, 0, 0};
    // A paper map of 7 beforehand shows that placing the player really resets it.
    p.world.save.paper_map = 7;
    game::events::places::place_corve(p.world, p.io, entry);
    EXPECT_EQ(p.world.corve.x, 4096);
    EXPECT_EQ(p.world.corve.z, c.z);
    EXPECT_EQ(p.world.corve.angles[1], 0);
    EXPECT_EQ(p.world.corve.target.present, 0);
    EXPECT_EQ(p.world.save.paper_map, 0);  // 24 selects paper map 0
    EXPECT_EQ(p.world.events.current.loading_screen, 5);
  }
}

// Item taking waits on step 1 with the player frozen while the chunks are
// not loaded (a file request is still open), then goes on.
TEST(items, taking_an_item_freezes_the_player_and_waits_for_the_chunks) {
  Play p;
  p.world.play_state = game::PlayState::EventCall;
  // An open request keeps the chunks from counting as loaded, which holds the second call on step
  // 1 until the reset below.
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
    // Starting at step 2 leaves out the freeze and the wait for chunks.
    p.world.steps[6] = 2;  // the view model asked, the zoom starts
    int steps = 0;
    // The limit of 40 ends the loop if the zoom never finishes.
    while (p.world.events.item_view.zoom == 0 && steps < 40) {
      game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
      ++steps;
    }
    EXPECT_EQ(steps, 16) << c.what;
    // The story flag is set as soon as the zoom ends, before the question is answered; declining
    // clears it again further down.
    EXPECT_TRUE(p.world.save.story_flag(300)) << c.what;
    game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);  // the message comes up
    p.pad(0, SKIP);
    game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    // The first answer is chosen to begin with, so taking needs only enter, while leaving moves
    // down to No first.
    if (c.key == game::input::GO_DOWN) {
      p.pad(c.key);
      game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    }
    p.pad(ENTER);
    game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    // Step 3 carries on with the taking, and -1 marks the refusal until a later call hands play
    // back.
    EXPECT_EQ(p.world.steps[6], c.taken ? 3 : -1) << c.what;
    p.no_pad();
    // Both ways get up to three more calls without keys to return to gameplay and set the step to
    // 0.
    for (int i = 0; i < 3 && p.world.play_state != game::PlayState::Gameplay; ++i) {
      game::events::items::take_item(p.world, p.io, 40, 1, 300, 0);
    }
    EXPECT_EQ(p.world.save.story_flag(300), c.taken) << c.what;  // declined: the item stays
    EXPECT_EQ(p.world.play_state, game::PlayState::Gameplay) << c.what;
    EXPECT_EQ(p.world.steps[6], 0) << c.what;
  }
}

}  // namespace
}  // namespace game_events_actors_test
