/*
 * Tests the dispatcher that runs one play state per pass: the keys and map events that leave
 * Gameplay, and the states that hand over to menus, movies, saving and area loads. Most tests set
 * play_state and the event fields by hand, run a single pass and read the world. States that need
 * a fade or files go through run_until, which adds those parts of the pass. The numbers in the
 * case tables sit on both sides of each limit, so a comparison that is off by one shows up.
 */
#include "game/src/play/play_states.hpp"

#include <gtest/gtest.h>

#include "game/src/screens/movie.hpp"

#include "engine/core/src/log.hpp"
#include "game/src/events.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/tests/carry.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_play_play_states_test {
namespace {

using game::GameState;
using game::PlayState;
using game::testing::Play;
namespace ps = game::play::play_states;

// Every pattern the low-health rumble can start starts a run.
void give_patterns(Play& p) {
  game::data::VibrationStep s;
  s.kind = 0;
  s.mask = 1;
  // The highest pattern expected below is 17, so 22 entries cover every index the cases reach.
  p.data->tables.vibration_steps.assign(22, s);
  game::input::update_vibration(p.world);
}

// Runs the play states and the fade, as a pass does, until `done` or 400 steps.
template <typename Done>
int run_until(Play& p, Done done) {
  // The condition is looked at before each pass, so 0 means it held from the start and -1 that it
  // never came. Tests ask for more than 0 to rule out both.
  for (int i = 0; i < 400; ++i) {
    if (done()) return i;
    p.canvas.clear_step();
    // As the game loop does: a playing movie's own step comes first.
    if (!p.world.movie.playing || game::screens::movie::own_frame(p.world, p.io, {})) ps::run(p.world, p.io);
    game::fade::update_fade(p.world, p.canvas);
    p.loads.settle();
    // Files asked for in this pass are waited for here, so the next pass never begins with a load
    // still under way.
    game::files::wait_until_empty(p.world.files, p.loads, p.textures);
  }
  return -1;
}

TEST(play_states, low_health_starts_the_heartbeat_of_its_band) {
  struct Case {
    std::int32_t health;
    int pattern;  // -1: none starts
  };
  // 81920 and 81921 lie on the two sides of a band edge, and 245760 is the last health that still
  // rumbles. Below zero the heartbeat goes on at -40960 but is gone at -81921.
  const Case cases[] = {{0, 17},      {1, 16},      {40960, 16},  {40961, 16}, {81920, 16},
                        {81921, 15},  {245760, 12}, {245761, -1}, {409600, -1}, {-40960, 17},
                        {-81921, -1}};
  for (const auto& c : cases) {
    Play p;
    give_patterns(p);
    // Taken after give_patterns, so the count below holds only what the play step starts.
    const auto starts = p.world.vibration.starts;
    p.world.corve.health = c.health;
    ps::run(p.world, p.io);
    if (c.pattern < 0) {
      EXPECT_EQ(p.world.vibration.starts, starts) << c.health;
    } else {
      EXPECT_EQ(p.world.vibration.starts, starts + 1) << c.health;
      EXPECT_EQ(p.world.vibration.last_pattern, c.pattern) << c.health;
    }
  }
}

TEST(play_states, the_menu_keys_open_their_states) {
  struct Case {
    const char* what;
    game::input::Buttons pressed;
    std::int32_t health;
    std::int32_t upper;
    PlayState to;
    bool menu_bit;
    std::int32_t control = 0;
  };
  using namespace game::testing;
  // Only upper body state 25 and control states 5 and 6 block the menus, and their neighbours 24,
  // 26, 4 and 7 are there to prove it. Pause ignores a busy upper body, but with health 0 even
  // pause is dead. When two keys come together, item goes before map and map before option.
  const Case cases[] = {
      {"pause", PAUSE, 409600, 0, PlayState::Paused, false},
      {"item", ITEM, 409600, 0, PlayState::StatusMenu, true},
      {"map", MAP, 409600, 0, PlayState::MapScreen, true},
      {"option", OPTION, 409600, 0, PlayState::OptionsMenu, true},
      {"item and map: the item wins", ITEM | MAP, 409600, 0, PlayState::StatusMenu, true},
      {"map and option: the map wins", MAP | OPTION, 409600, 0, PlayState::MapScreen, true},
      {"upper body busy: no menu", ITEM, 409600, 25, PlayState::Gameplay, false},
      {"upper body 24: the menu", ITEM, 409600, 24, PlayState::StatusMenu, true},
      {"upper body 26: the menu", ITEM, 409600, 26, PlayState::StatusMenu, true},
      {"upper body busy: pause still", PAUSE, 409600, 25, PlayState::Paused, false},
      {"control state 4: the menu", ITEM, 409600, 0, PlayState::StatusMenu, true, 4},
      {"control state 5: no menu", ITEM, 409600, 0, PlayState::Gameplay, false, 5},
      {"control state 6: no menu", ITEM, 409600, 0, PlayState::Gameplay, false, 6},
      {"control state 7: the menu", ITEM, 409600, 0, PlayState::StatusMenu, true, 7},
      {"dead: no key at all", PAUSE, 0, 0, PlayState::Gameplay, false},
      {"health 1: the keys", PAUSE, 1, 0, PlayState::Paused, false},
  };
  for (const auto& c : cases) {
    Play p;
    // With the map's events gone, a change of play state can only come from the key.
    p.map().events.clear();
    p.world.corve.health = c.health;
    p.world.corve.upper_state = c.upper;
    p.world.corve.control_state = c.control;
    // A leftover step number. The new state must find 0 here, or it would begin in the middle of
    // its own sequence.
    p.world.steps[5] = 7;
    p.pad(c.pressed);
    ps::run(p.world, p.io);
    EXPECT_EQ(p.world.play_state, c.to) << c.what;
    EXPECT_EQ(p.world.play_flags.has(game::flag_words::play::MENU_OPENING), c.menu_bit) << c.what;
    if (c.to != PlayState::Gameplay) {
      EXPECT_EQ(p.world.steps[5], 0) << c.what;
    }
  }
}

TEST(play_states, the_light_key_toggles_the_carried_light_only_in_play) {
  struct Case {
    PlayState state;
    std::uint8_t items;
    bool on_after;
  };
  // Item bit 1, the value 2, is the light; carrying only bit 0 leaves the key without effect, and
  // so does being paused.
  const Case cases[] = {{PlayState::Gameplay, 2, true}, {PlayState::Gameplay, 1, false}, {PlayState::Paused, 2, false}};
  for (const auto& c : cases) {
    Play p;
    p.map().events.clear();
    p.world.play_state = c.state;
    game::testing::carry(p.world, c.items);
    // The light starts off, so on_after can be true only through the key.
    game::maps::flashlight::set(p.world, false);
    p.pad(game::testing::LIGHT);
    ps::run(p.world, p.io);
    EXPECT_EQ(p.world.map.light_on, c.on_after) << static_cast<int>(c.state);
    // The save's bit 1 is set while the light is off.
    EXPECT_EQ((p.world.save.item_toggles & 2) == 0, c.on_after) << static_cast<int>(c.state);
  }
}

// A scene's start puts the light out and clears the save's bit, so the two
// disagree; the light key sets the bit from the light it leaves, each press.
TEST(play_states, after_a_scene_left_them_apart_the_light_key_makes_the_save_bit_follow_the_light) {
  Play p;
  p.map().events.clear();
  game::testing::carry(p.world, 2);
  game::maps::flashlight::set(p.world, true);
  // The park's fight opening starts as every scene does.
  namespace park = game::maps::places::map6_s04;
  p.world.map.name = "map6_s04";
  p.world.place = park::start_map_state();
  p.world.play_state = PlayState::EventCall;
  park::event(p.world, p.io, 3);
  // Light out and save bit clear is the state of disagreement: by the bit's own meaning the light
  // should be on.
  ASSERT_EQ(p.world.map.light_on & 1, 0);
  ASSERT_EQ(p.world.save.item_toggles & 2, 0u);
  // Back in play.
  p.world.map.name = "map0_s00";
  p.world.play_state = PlayState::Gameplay;
  // The first press lights the light and must leave the bit clear. Flipping the bit instead would
  // set it with the light on, and the two would stay opposite on every later press.
  for (const bool on : {true, false, true}) {
    p.pad(game::testing::LIGHT);
    ps::run(p.world, p.io);
    // A pass without keys lies between the presses, so each one counts as new.
    p.no_pad();
    ps::run(p.world, p.io);
    EXPECT_EQ((p.world.map.light_on & 1) != 0, on);
    EXPECT_EQ((p.world.save.item_toggles & 2) == 0, on) << "bit 1 set while the light is off";
  }
}

TEST(play_states, a_requested_play_state_is_taken_at_the_gameplay_step) {
  Play p;
  game::records::maps::Event e;
  e.trigger = 0;  // fires at once
  e.play_state = static_cast<std::uint8_t>(PlayState::ReadMessage);
  e.parameter = 0;
  p.map().events = {e};
  ps::run(p.world, p.io);
  EXPECT_EQ(p.world.play_state, PlayState::ReadMessage);
  EXPECT_EQ(p.world.events.argument, 0);
}

TEST(play_states, the_options_menu_waits_for_black_then_opens_the_options) {
  Play p;
  p.world.play_state = PlayState::OptionsMenu;
  p.world.fade.status = game::fade::IDLE;
  bool black_when_entered = false;
  // The fade is sampled in the very pass where Options is first seen, since later passes could
  // change it.
  const int n = run_until(p, [&] {
    if (p.world.game_state == GameState::Options) {
      black_when_entered = game::fade::held(p.world.fade);
      return true;
    }
    return false;
  });
  // More than two passes shows that the state waited for the fade and did not switch at once.
  ASSERT_GT(n, 2);
  EXPECT_TRUE(black_when_entered);
  EXPECT_EQ(p.world.previous, GameState::InGame);
  // The play state is already back at Gameplay, so leaving the options does not open them again.
  EXPECT_EQ(p.world.play_state, PlayState::Gameplay);
  EXPECT_EQ(p.world.files.requested, 1u);  // the options picture
}

TEST(play_states, the_map_screen_opens_only_an_owned_map_that_can_be_read) {
  struct Case {
    const char* what;
    std::uint32_t maps;
    bool dark;
    bool opens;
    std::uint8_t map = 3;
  };
  // Ownership is one bit per map in a 32-bit word. Map 31 uses the top bit, while map 32 has no
  // bit and must count as not owned even with all bits set; a plain shift by 32 would be
  // undefined.
  const Case cases[] = {{"owned", 1u << 3, false, true},
                        {"not owned", 1u << 2, false, false},
                        {"owned but dark", 1u << 3, true, false},
                        {"map 31 owned", 1u << 31, false, true, 31},
                        {"map 32: past the bits, never owned", ~0u, false, false, 32}};
  for (const auto& c : cases) {
    Play p;
    p.world.save.paper_map = c.map;
    p.world.save.paper_maps = c.maps;
    game::testing::carry(p.world, 2);
    p.world.map.dark[1] = c.dark;
    p.world.play_state = PlayState::MapScreen;
    if (c.opens) {
      EXPECT_GT(run_until(p, [&] { return p.world.game_state == GameState::PaperMapScreen; }), 0) << c.what;
    } else {
      ps::run(p.world, p.io);  // the message comes up
      // Message 4 is for a place too dark to read in, 3 for a map that is not owned.
      EXPECT_EQ(p.world.events.message.index, c.dark ? 4 : 3) << c.what;
      p.pad(game::testing::ENTER);
      ps::run(p.world, p.io);
      EXPECT_EQ(p.world.play_state, PlayState::Gameplay) << c.what;
      EXPECT_EQ(p.world.game_state, GameState::InGame) << c.what;
    }
  }
}

TEST(play_states, a_movie_past_the_list_is_told_and_counts_as_ended) {
  Play p;
  // The capture has to exist before the run, or the message would be gone by the time it is looked
  // for.
  engine::log::Capture log;
  p.world.play_state = PlayState::Movie;
  // Movies run from 0 to 17, so 18 is the first number past the list.
  p.world.events.argument = 18;
  p.world.events.running = 0;
  p.world.events.current.done_flag = 40;
  p.world.events.current.flags = 2;
  p.world.fade.status = game::fade::IDLE;
  // Both parts are needed: previous shows that the state handed over, and step 5 back at 0 that it
  // has finished.
  ASSERT_GT(run_until(p, [&] { return p.world.steps[5] == 0 && p.world.previous == GameState::InGame; }), 0);
  EXPECT_TRUE(log.contains("[movie] the game has no movie 18: not played"));
  // The story goes on although nothing was played: the done flag is set just as after a real
  // movie.
  EXPECT_TRUE(p.world.save.story_flag(40));
  EXPECT_EQ(p.world.game_state, GameState::InGame);
  EXPECT_EQ(p.world.steps[0], 1);  // flags bit 1: play restarts at its step 1
}

// Numbers 0 to 15 go into the name as they are, while 16 and 17 have names of their own. 18 and -1
// test the two ends of the range.
TEST(play_states, movie_numbers_name_their_movies_up_to_17) {
  using ps::movie_name;
  EXPECT_EQ(movie_name(0), "movie_0");
  EXPECT_EQ(movie_name(15), "movie_15");
  EXPECT_EQ(movie_name(16), "wyndra_spotted");
  EXPECT_EQ(movie_name(17), "opening");
  EXPECT_EQ(movie_name(18), "");
  EXPECT_EQ(movie_name(-1), "");
  // 17 is played; 18 is told of.
  for (const auto& [n, told] : {std::pair{17, false}, std::pair{18, true}}) {
    Play p;
    engine::log::Capture log;
    p.world.play_state = PlayState::Movie;
    p.world.events.argument = n;
    p.world.fade.status = game::fade::IDLE;
    ASSERT_GT(run_until(p, [&] { return p.world.previous == GameState::InGame; }), 0) << n;
    EXPECT_EQ(log.contains(fmt::format("[movie] the game has no movie {}: not played", n)), told) << n;
  }
}

TEST(play_states, the_next_area_takes_its_loading_screen_less_one) {
  struct Case {
    std::uint8_t screen;
    std::int32_t selected;
  };
  // The event counts loading screens from 1 and the world from 0, so 0, no screen chosen, becomes
  // -1. The result has to be signed, as -1 in the event's 8-bit type would read 255.
  for (const auto& c : {Case{0, -1}, Case{1, 0}, Case{5, 4}}) {
    Play p;
    p.world.play_state = PlayState::LoadAreaNext;
    p.world.events.running = 0;
    p.world.events.current.start.loading_screen = c.screen;
    p.world.events.current.map = 4;
    ps::run(p.world, p.io);
    // Kind 1 marks the next area; an area change within LoadArea gives kind 2.
    EXPECT_EQ(p.world.events.load_kind, 1) << int{c.screen};
    EXPECT_EQ(p.world.events.next_area, 4) << int{c.screen};
    EXPECT_EQ(p.world.events.loading_screen, c.selected) << int{c.screen};
  }
}

TEST(play_states, a_save_point_with_argument_0_or_24_asks_no_question) {
  struct Case {
    std::int32_t argument;
    bool asks;
  };
  // 23 and 25 stand beside 24 to show that it is a single exception and not a limit. Without the
  // question the state goes straight to its step 1.
  for (const auto& c : {Case{0, false}, Case{24, false}, Case{5, true}, Case{23, true}, Case{25, true}}) {
    Play p;
    p.world.play_state = PlayState::SaveMenu;
    p.world.events.argument = c.argument;
    ps::run(p.world, p.io);
    EXPECT_EQ(p.world.steps[5], c.asks ? 0 : 1) << c.argument;
    EXPECT_EQ(p.world.events.message_step != 0, c.asks) << c.argument;
    // The location is noted in the first pass, whether or not the question comes up.
    EXPECT_EQ(p.world.save.location, c.argument);
  }
}

TEST(play_states, flag_and_sound_events_set_their_done_flag_unless_script_run) {
  struct Case {
    PlayState state;
    std::uint8_t running;
    bool set;
  };
  // Only running 2 holds the done flag back; 0 and 1 both set it.
  const Case cases[] = {{PlayState::EventSetFlag, 0, true},
                        {PlayState::EventSetFlag, 2, false},
                        {PlayState::EventPlaySound, 1, true},
                        {PlayState::EventPlaySound, 2, false}};
  for (const auto& c : cases) {
    Play p;
    p.world.play_state = c.state;
    p.world.events.running = c.running;
    p.world.events.current.done_flag = 12;
    // Any value but 0 would do: it shows that the step replaces the delta.
    p.world.clock.delta_time = 99;
    ps::run(p.world, p.io);
    EXPECT_EQ(p.world.save.story_flag(12), c.set);
    EXPECT_EQ(p.world.play_state, PlayState::Gameplay);
    EXPECT_EQ(p.world.clock.delta_time, 0);  // the kept delta: time stands still
  }
}

TEST(play_states, the_status_menu_enters_the_status_screen_at_once) {
  Play p;
  p.world.play_state = PlayState::StatusMenu;
  // One pass is enough here, where the options menu first waits for black.
  ps::run(p.world, p.io);
  EXPECT_EQ(p.world.game_state, GameState::LoadStatusScreen);
  EXPECT_EQ(p.world.previous, GameState::InGame);
}

TEST(play_states, an_area_change_places_relative_to_the_end_point_and_enters_the_load_screen) {
  Play p;
  p.world.play_state = PlayState::LoadArea;
  p.world.events.running = 0;
  // The offset from the end point is carried over to the start point: x is 1000 + (150 - 100) =
  // 1050 and z is 2000 + (260 - 200) = 2060.
  p.world.events.current.start = {1000, 2000, 0, 0, 0, 0, 1, 0, 0};
  p.world.events.current.end = {100, 200, 0, 0, 0, 0, 0, 0, 0};
  p.world.events.current.map = 3;
  p.world.corve.x = 150;
  p.world.corve.z = 260;
  ps::run(p.world, p.io);
  EXPECT_EQ(p.world.events.target_x, 1050);
  EXPECT_EQ(p.world.events.target_z, 2060);
  EXPECT_EQ(p.world.save.map, 3);
  EXPECT_EQ(p.world.events.load_kind, 2);
  EXPECT_EQ(p.world.game_state, GameState::LoadScreen);
  EXPECT_TRUE(p.world.frame_flags.has(game::flag_words::frame::FULL_SCREEN_2D));
  EXPECT_EQ(p.world.events.load_screen_level, 127);
}

}  // namespace

// A place whose event notes the delta it was given and halves it.
std::int32_t seen_delta = -1;
// What halving saw is kept outside the world, so the test can read it after the pass. The delta
// starts at -1, which no step here gives, so a call that never came would show.
std::uint32_t seen_script = 0;
void halving(game::world::World& w, game::StepIo&, std::uint32_t script) {
  seen_delta = w.clock.delta_time;
  seen_script = script;
  // The change is made in the world itself, which is how an event slows the rest of the pass.
  w.clock.delta_time /= 2;
}
constexpr game::maps::places::PlaceEntry HALVING[] = {{.name = "map0_s00", .event = halving}};

TEST(play_states, a_place_event_runs_on_the_steps_delta_and_the_pass_on_what_it_leaves) {
  Play p;
  p.world.places = HALVING;
  p.world.play_state = PlayState::EventCall;
  p.world.events.argument = 7;
  // The kept delta is 0 and the step's 136, so the event's reading tells which one it was given.
  // Flag and sound events end with the kept one; an event call must not.
  p.world.events.kept_delta = 0;
  p.world.clock.delta_time = 136;
  ps::run(p.world, p.io);
  EXPECT_EQ(seen_delta, 136);
  EXPECT_EQ(seen_script, 7u);
  // 136 / 2 = 68: the halved delta is still there after the pass, not put back to 136 or to the
  // kept 0.
  EXPECT_EQ(p.world.clock.delta_time, 68);
}
}  // namespace game_play_play_states_test
