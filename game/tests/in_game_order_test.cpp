// The order of work of one in-game step, seen through recording stand-ins
// for the subsystems the step calls (each stand-in replaces the whole
// module it stands for at link time).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/corve.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/environment.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/map.hpp"
#include "game/src/maps.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/tests/play_fixture.hpp"

namespace {
std::vector<std::string> calls;
std::int32_t delta_seen_by_corve = -1;
void called(const char* name) { calls.emplace_back(name); }
}  // namespace

namespace game::corve {
void update(world::World& w, StepIo&) {
  called("corve::update");
  delta_seen_by_corve = w.clock.delta_time;
}
std::optional<std::int32_t> end_keyframe(const world::World&) { return std::nullopt; }
void reset_for_placement(world::World&) {}
}  // namespace game::corve
namespace game::corve::attack {
void update_attack(world::World&, StepIo&) { called("update_attack"); }
}  // namespace game::corve::attack
namespace game::corve::map_side {
void unfreeze(world::World&) { called("unfreeze"); }
}  // namespace game::corve::map_side

namespace game::chars {
void update(world::World&, StepIo&) { called("chars::update"); }
engine::named::Values named(const world::World&) { return {}; }
void reserve_place(world::World&, std::size_t) {}  // the old town's entry reserves a slot
}  // namespace game::chars
namespace game::chars::spawn {
void spawn_nearby(world::World&, bool, std::int32_t, bool) { called("spawn_nearby"); }
// The places' scenes spawn and remove their cast.
std::pair<bool, std::size_t> spawn(world::World&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int16_t,
                                   std::uint8_t) {
  return {false, 0};
}
void despawn(world::World&, std::size_t) {}
// The places' entry and room hooks change the spawn entries.
void set_spawn_flags(world::World&, std::int32_t, std::int32_t, std::uint8_t) {}
void move_spawn(world::World&, std::int32_t, std::int32_t, std::int32_t) {}
}  // namespace game::chars::spawn
namespace game::chars::models {
void ask_model(world::World&, StepIo&, std::int32_t) {}
void draw_corve(world::World&, StepIo&) { called("draw_corve"); }
}  // namespace game::chars::models

namespace game::map {
void enter_step(world::World&, StepIo&) { called("enter_step"); }
void draw_world_chunks(world::World&, StepIo&) { called("draw_world_chunks"); }
void draw_world_objects(world::World&, StepIo&) { called("draw_world_objects"); }
}  // namespace game::map
namespace game::map::enter {
void start_map_read(world::World&, StepIo&, std::int32_t) { called("start_map_read"); }
}  // namespace game::map::enter
namespace game::map::rooms {
void update_room(world::World&) { called("update_room"); }
}  // namespace game::map::rooms
namespace game::map::chunks {
void choose_chunks(world::World&, StepIo&) { called("choose_chunks"); }
}  // namespace game::map::chunks

namespace game::camera::follow {
void follow(world::World&, std::int32_t) { called("follow"); }
void start_corve_in_map(world::World&) {}
}  // namespace game::camera::follow
namespace game::environment {
void environment_update(world::World&) { called("environment_update"); }
void set_presets(world::World&, std::size_t, std::size_t) {}
}  // namespace game::environment
namespace game::maps {
void run_particles(world::World&, StepIo&, std::int32_t) { called("run_particles"); }
}  // namespace game::maps
namespace game::maps::music {
Routine of(std::string_view) { return nullptr; }
void nowhere(world::World&) {}  // the last area's places' music
}  // namespace game::maps::music
namespace game::sound::requests::music {
void update_layers(world::World&, std::uint32_t, std::uint32_t) { called("update_layers"); }
void update_layers(world::World& w, std::uint32_t, std::uint32_t, std::optional<std::array<std::uint8_t, 8>>) {
  called("update_layers");
  w.sound.music_handled = 1;  // as the mixer's own does
}
}  // namespace game::sound::requests::music
namespace game::effects {
void update(world::World&, StepIo&) { called("effects::update"); }
void hand_over_before_characters(world::World&, StepIo&) { called("hand_over_before_characters"); }
}  // namespace game::effects
namespace game::effects::slots {
void hand_over(world::World&, StepIo&) { called("slots::hand_over"); }
}  // namespace game::effects::slots
namespace game::effects::flare {
void place(world::World&) { called("flare::place"); }
}  // namespace game::effects::flare

namespace {

using game::GameState;
using game::PlayState;
using game::testing::Play;

// A Play World past its entry into play, stepped once with one frame.
std::vector<std::string> one_step(Play& p) {
  p.world.steps[0] = 2;
  p.world.warning.stage = 3;
  p.world.corve.shown = true;
  p.world.clock.minimum_frames = 2;  // one pass: no catching up in the same step
  p.world.fade.status = game::fade::IDLE;
  calls.clear();
  p.canvas.clear_step();
  ++p.elapsed;
  game::step(p.world, p.io, {});
  return calls;
}

TEST(in_game_order, one_gameplay_step_calls_the_subsystems_in_order) {
  Play p;
  p.map().events.clear();
  const std::vector<std::string> want = {
      "update_room",  "update_layers", "follow",         "corve::update",      "environment_update",
      "run_particles", "draw_corve",   "update_attack",  "spawn_nearby",       "chars::update",
      "effects::update", "choose_chunks", "draw_world_objects", "draw_world_chunks", "flare::place",
      "hand_over_before_characters", "slots::hand_over"};
  EXPECT_EQ(one_step(p), want);
}

TEST(in_game_order, a_message_step_stands_the_world_still_and_skips_the_room) {
  Play p;
  p.map().events.clear();
  p.map().messages = {game::testing::message("Hello~E")};
  p.world.play_state = PlayState::ReadMessage;
  p.world.events.argument = 0;
  const auto got = one_step(p);
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got.front(), "update_room");
  EXPECT_EQ(delta_seen_by_corve, 0);
  EXPECT_EQ(p.world.play_state, PlayState::ReadMessage);
}

TEST(in_game_order, a_place_without_particles_skips_them) {
  Play p;
  p.map().events.clear();
  p.world.save.map = 42;
  const auto got = one_step(p);
  EXPECT_EQ(std::count(got.begin(), got.end(), "run_particles"), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), "corve::update"), 1);
}

// A place's hooks for the pictures below: its world objects recorded, and a
// letter read as its event: the event picture asked for and drawn.
void objects_recorded(game::world::World&, game::StepIo&) { called("update_world_objects"); }
void letter(game::world::World& w, game::StepIo& io, std::uint32_t) {
  if (w.events.picture.requested != 1) game::events::screen::read_picture(w, io);
  game::events::screen::draw_picture(w, io);
}

// The border bands drawn on the canvas this step.
std::size_t border_bands(const Play& p) {
  return static_cast<std::size_t>(std::count_if(p.canvas.draws.begin(), p.canvas.draws.end(), [](const auto& d) {
    return d.kind == engine::draw2d::Kind::Shaded && d.blend == engine::draw2d::Blend::Subtract;
  }));
}

// The borders fully in, a place's event running.
void in_event_with_borders(Play& p, std::uint32_t script) {
  p.map().events.clear();
  p.world.play_state = PlayState::EventCall;
  p.world.events.argument = static_cast<std::int32_t>(script);
  p.world.events.border_status = 21;
  p.world.events.border_progress = 4095;
}

// Under a full-screen picture the world stands: no world objects, no player,
// no creatures, no spawning; no border bars over it; the frame handed over
// shows its 2D layer only.
void expect_covered(const Play& p, const std::vector<std::string>& got) {
  for (const char* stopped : {"update_world_objects", "follow", "corve::update", "spawn_nearby", "chars::update",
                              "choose_chunks", "draw_world_objects"}) {
    EXPECT_EQ(std::count(got.begin(), got.end(), stopped), 0) << stopped;
  }
  EXPECT_GE(std::count(got.begin(), got.end(), "update_layers"), 1);  // the music still runs
  EXPECT_EQ(border_bands(p), 0u);
  EXPECT_TRUE(p.frame.world_hidden());
}

TEST(in_game_order, an_event_picture_stops_the_world_and_keeps_the_borders_off) {
  Play p;
  in_event_with_borders(p, 1);
  const std::array<game::maps::places::PlaceEntry, 1> places{
      {{.name = "map0_s00", .update_world_objects = objects_recorded, .event = letter}}};
  p.world.places = places;
  expect_covered(p, one_step(p));
  // Without the picture the same event step runs the world and draws the bars.
  const std::array<game::maps::places::PlaceEntry, 1> no_picture{
      {{.name = "map0_s00", .update_world_objects = objects_recorded}}};
  p.world.places = no_picture;
  const auto got = one_step(p);
  EXPECT_EQ(std::count(got.begin(), got.end(), "update_world_objects"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "chars::update"), 1);
  EXPECT_EQ(border_bands(p), 2u);
  EXPECT_FALSE(p.frame.world_hidden());
}

TEST(in_game_order, the_sewer_exits_dial_lock_stops_the_world_and_keeps_the_borders_off) {
  Play p;
  in_event_with_borders(p, 5);  // script 5, the dial lock
  const auto table = game::maps::places::table();
  const auto found = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.name == "map5_s01"; });
  ASSERT_NE(found, table.end());
  std::array<game::maps::places::PlaceEntry, 1> places{*found};
  places[0].update_world_objects = objects_recorded;
  p.world.places = places;
  p.world.map.name = "map5_s01";
  p.world.place = places[0].start_map_state();
  p.world.steps[5] = 5;  // the dial turning
  const auto got = one_step(p);
  EXPECT_EQ(p.world.steps[5], 5);
  expect_covered(p, got);
}

TEST(in_game_order, the_status_menu_leaves_play_for_the_status_screen_on_its_step) {
  Play p;
  p.map().events.clear();
  p.world.play_state = PlayState::StatusMenu;
  one_step(p);
  EXPECT_EQ(p.world.game_state, GameState::LoadStatusScreen);
}

}  // namespace
