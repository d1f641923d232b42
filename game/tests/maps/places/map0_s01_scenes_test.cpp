// The cafe's scenes traced frame by frame over synthetic tracks: the window
// scene over a "CAFE2" track with "HERO" and "BIRD", and the town map taken
// through the whole game step with its question answered.

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places/map0_s01.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/states.hpp"
#include "game/tests/flag_readers.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map0_s01 {
namespace {

using game::testing::message;

// One frame of a trace: the event step, sub-step and mark, the story flags
// set in it, the sounds asked and whether the camera was written.
struct Frame {
  std::int32_t step, sub, mark;
  std::vector<std::int32_t> flags;
  std::vector<std::uint16_t> sounds;
  bool camera;
};

TEST(CafeScenes, TheWindowSceneRunsItsStepsAlongTheTrack) {
  game::testing::Play h;
  auto& w = h.world;
  w.map.name = "map0_s01";
  w.chars.limit = 4;
  start_state(w);
  st(w).track = game::testing::track({"HERO", "BIRD"}, 180);
  chars::Character& bird = first_character(w);
  bird.kind = 2;
  bird.state_step = 3;
  w.play_state = PlayState::EventCall;
  w.sound.requests.recording = true;
  std::vector<Frame> trace;
  for (int i = 0; i < 3000 && w.play_state == PlayState::EventCall; ++i) {
    const auto flags = w.save.story_flags;
    const auto goal = w.camera.goal;
    w.sound.requests.recorded_effects.clear();
    if (w.steps[5] == 1) w.steps[5] = 2;  // the song change has no songs to fade here
    w.corve.speed = 0;
    event(w, h.io, 5);
    Frame f{w.steps[5], w.steps[6], w.steps[7], {}, {}, w.camera.goal != goal};
    for (std::size_t k = 0; k < w.save.story_flags.size(); ++k) {
      if (w.save.story_flags[k] != 0 && (k >= flags.size() || flags[k] == 0)) f.flags.push_back(static_cast<std::int32_t>(k));
    }
    for (const auto& [mark, sound] : w.sound.requests.recorded_effects) f.sounds.push_back(sound);
    if (f.step == 5 || f.step == 7) w.steps[5] += 1;  // the spoken messages close at once
    trace.push_back(std::move(f));
  }
  ASSERT_EQ(w.play_state, PlayState::Gameplay);
  // The steps in order, each once.
  std::vector<std::int32_t> steps;
  for (const Frame& f : trace) {
    if (steps.empty() || steps.back() != f.step) steps.push_back(f.step);
  }
  const std::vector<std::int32_t> want = {1, 3, 5, 6, 7, 10, 11, 13, 15, 17, 19, 20, 21, 0};
  std::vector<std::int32_t> seen;
  for (const std::int32_t s : steps) {
    if (std::find(want.begin(), want.end(), s) != want.end() && (seen.empty() || seen.back() != s)) seen.push_back(s);
  }
  EXPECT_EQ(seen, want);
  // The flags in the order the scene sets them.
  std::vector<std::int32_t> flags;
  for (const Frame& f : trace) flags.insert(flags.end(), f.flags.begin(), f.flags.end());
  EXPECT_EQ(flags, (std::vector<std::int32_t>{50, 52, 45, 46, 47}));
  // The panes' sounds with their shattering.
  std::vector<std::uint16_t> sounds;
  for (const Frame& f : trace) sounds.insert(sounds.end(), f.sounds.begin(), f.sounds.end());
  EXPECT_EQ(sounds, (std::vector<std::uint16_t>{1373, 1374, 1375}));
  // The track drives the camera every frame while the time runs.
  EXPECT_GT(std::count_if(trace.begin(), trace.end(), [](const Frame& f) { return f.camera; }), 100);
  // The creature: nudged at step 19, then status 39 and state step 7.
  EXPECT_EQ(w.chars.slots[0].anim.status, 39);
  EXPECT_EQ(w.chars.slots[0].state_step, 7);
  EXPECT_EQ(st(w).track_time, -1);
  EXPECT_EQ(w.corve.speed, 9420);
  // Its end gives the creature back its hold on time: with it alive, an item
  // or message scene stops the game again.
  w.chars.slots[0].health = 100;
  EXPECT_TRUE(game::testing::readers::scene_time_stands(w));
}

TEST(CafeScenes, TheTownMapTakenSetsTheCreaturesSceneUp) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[1];
  game::testing::one_event(record, 8);
  record.messages[59] = message("Take it?~S2");
  record.messages[60] = message("Yes~E");
  record.messages[61] = message("No~E");
  // The track lies around the spot where the scene leaves the player.
  auto near = game::testing::track({"HERO", "BIRD"}, 40);
  near.origin = {18784 / 16, 0, 1094800 / 16};
  game::testing::write_track(h.root / "data", "cutscenes/CAFE2", near);
  game::testing::enter_until_event(h, 1);
  bool creature = false;
  game::testing::step_with_enter(h, 3000, [&] { return w.play_state != PlayState::EventCall; }, [&](int) {
    creature = creature || (!w.chars.slots.empty() && w.chars.slots[0].kind == 2);
  });
  ASSERT_EQ(w.play_state, PlayState::Gameplay);
  EXPECT_TRUE(w.save.story_flag(38));
  EXPECT_NE(w.save.paper_maps & 2u, 0u);
  EXPECT_TRUE(creature);
  EXPECT_EQ(w.corve.x, 18784);
  EXPECT_EQ(w.corve.z, 1094800);
  EXPECT_EQ(w.corve.angles[1], 1024);
  EXPECT_TRUE(st(w).track);  // the creature's track came in
}

}  // namespace
}  // namespace game::maps::places::map0_s01
