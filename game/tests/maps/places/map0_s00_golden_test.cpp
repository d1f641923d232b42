// The alley played through the whole game step: entered from the load screen,
// its opening track started by the map's own trigger and played to its end,
// Wyndra spawned once the loads are done; then its flies and bugs handed to a
// frame.

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/named.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places/map0_s00.hpp"
#include "game/src/moments.hpp"
#include "game/src/states.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"
#include "testing/src/frame_items.hpp"

namespace game::maps::places::map0_s00 {
namespace {

using game::testing::ENTER;
using game::testing::message;

constexpr std::int32_t DONE_FLAG = 850;

records::anims::Cutscene opening_track() {
  records::anims::Cutscene track;
  track.segments = {{0, 60}, {60, 30}};
  records::anims::CharacterTrack hero;
  hero.name = {'H', 'E', 'R', 'O', 0};
  for (std::int16_t f = 0; f < 90; ++f) {
    hero.keyframes.push_back({{static_cast<std::int16_t>(-2000 + f * 8), 0, 2000}, {0, 1024, 0}});
    records::anims::CameraKey key;
    key.position = {-2100, -300, static_cast<std::int16_t>(1800 + f * 2)};
    key.look_at = {static_cast<std::int16_t>(-2000 + f * 8), -100, 2000};
    key.projection = 320;
    track.camera.keyframes.push_back(key);
  }
  track.characters = {hero};
  return track;
}

TEST(AlleyRun, TheOpeningTrackPlaysThroughTheGameStepAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto track = opening_track();
  ASSERT_TRUE(engine::named::write_record(h.root / "data", "cutscenes/OPEN", track).ok());
  auto& record = h.data->maps.maps[0];
  record.name = "map0_s00";
  record.messages.assign(40, message("Text~E"));
  record.events.clear();
  records::maps::Event e;
  e.needed_flag = 0;
  e.done_flag = DONE_FLAG;
  e.trigger = 0;
  e.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
  e.parameter = 2;
  e.point = 0;
  e.transition_flags = 1;
  record.events.push_back(e);
  w.pads.assign(1, input::PadState{});
  w.options.control(Action::Enter) = ENTER;
  map::enter::new_save(w, 1);
  map::enter::init_world(w, h.io);
  w.entry_mode = map::enter::NEW_GAME;
  map::enter::take_over_map(w, 0);
  states::go_to(w, GameState::LoadScreen);
  for (int i = 0; i < 4000 && !(w.game_state == GameState::InGame && w.play_state == PlayState::EventCall); ++i) {
    h.step();
  }
  ASSERT_EQ(w.game_state, GameState::InGame);
  ASSERT_EQ(w.map.name, "map0_s00");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w);
  bool spawned = false;
  game::testing::step_with_enter(
      h, 3000, [&] { return spawned; },
      [&](int i) {
        run.add(w, i);
        spawned = !w.chars.slots.empty() && w.chars.slots[0].kind == 28;
      });
  EXPECT_TRUE(spawned);
  EXPECT_EQ(w.play_state, PlayState::Gameplay);
  EXPECT_EQ(peek<State>(w.place)->track_time, -1);
  game::testing::golden("map0_s00.jsonl", run.lines);

  // The flies and bugs, set up and moved once beside the first bug home.
  w.random.state = 2024;
  particles(w, h.io, true);
  w.corve.x = -1042432;
  w.corve.z = 903168;
  w.clock.delta_time = 68;
  ++w.clock.ticks;
  particles(w, h.io, false);
  auto& context = w.effects.context;
  context.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  context.projection = 256;
  context.ref_x = -1042432 >> 4;
  context.ref_y = 0;
  context.ref_z = 875000 >> 4;  // the bugs and the flies both in depth
  context.view_z = 0;
  engine::scene::Frame frame;
  hand_over(w, frame);
  EXPECT_FALSE(frame.items.empty());
  game::testing::golden("alley_items.txt", ::testing::frame_items::lines(frame));
}

}  // namespace
}  // namespace game::maps::places::map0_s00
