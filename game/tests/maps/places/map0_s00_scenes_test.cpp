// The alley's scenes frame by frame over a synthetic opening track: each
// script's trace (frame, event step, sub-step, mark, flags set, sounds asked,
// camera writes) against one golden file, and the scenes' edge cases.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/named.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/corve.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map0_s00.hpp"
#include "game/src/maps/places/map0_s02.hpp"
#include "game/src/maps/script.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map0_s00 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;
using game::testing::message;

// A track of 80 frames: "HERO" walks along x while the camera looks at him.
records::anims::Cutscene opening_track() {
  records::anims::Cutscene track;
  track.segments = {{0, 40}, {40, 40}};
  records::anims::CharacterTrack hero;
  hero.name = {'H', 'E', 'R', 'O', 0};
  records::anims::CharacterTrack other;
  other.name = {'W', 'Y', 'N', 'D', 0};
  for (std::int16_t f = 0; f < 80; ++f) {
    hero.keyframes.push_back({{static_cast<std::int16_t>(f * 16), 0, 100}, {0, static_cast<std::int16_t>(f * 8), 0}});
    other.keyframes.push_back({{-50, 0, -50}, {0, 0, 0}});
    records::anims::CameraKey key;
    key.position = {static_cast<std::int16_t>(f * 16), -200, -400};
    key.look_at = {static_cast<std::int16_t>(f * 16), -100, 100};
    key.projection = 300;
    track.camera.keyframes.push_back(key);
  }
  track.characters = {other, hero};
  return track;
}

struct Map0S00Scene : ::testing::Test, game::testing::Play {
  std::vector<std::string> trace;
  std::vector<std::int32_t> steps_seen;
  std::vector<std::uint16_t> sounds;
  Map0S00Scene() {
    world.map.name = "map0_s00";
    map().name = "map0_s00";
    start_state(world);
    map().messages.assign(40, message("Text~E"));
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
    data->sounds.sound_effects.resize(400);  // every sound the alley asks for
    world.chars.limit = 10;
    world.clock.delta_time = 68;
    world.clock.delta_time_uncapped = 68;
    world.corve.status_rows[0].assign(100, anim::playback::StatusRow{0, 4096, 0, 3, anim::playback::ONCE, 0, 0});
    auto track = opening_track();
    const auto written = engine::named::write_record(root / "data", "cutscenes/OPEN", track);
    EXPECT_TRUE(written.ok()) << written.error();
  }
  void frame(std::uint32_t script, game::input::Buttons pressed = 0) {
    pad(pressed);
    world.clock.delta_time = 68;  // each step's clock anew: a scene may have halved the last
    loads.settle();
    canvas.clear_step();
    const auto sounds_before = world.sound.requests.recorded_effects.size();
    const auto requests_before = world.sound.requests.recorded.size();
    const auto flags_before = world.save.story_flags;
    const auto goal_before = world.camera.goal;
    const auto look_before = world.camera.look;
    if (waits_for_loads(world)) {
      resume_after_loads(world, io);
    } else {
      event(world, io, script);
    }
    walkers();
    if (world.fade.status == fade::GOING_OUT) world.fade.status = fade::HELD;
    if (world.fade.status == 7) world.fade.status = fade::IDLE;
    // The borders slide fully in at once.
    if (world.events.border_status == 18) world.events.border_status = 21;
    loads.settle();
    files::wait_until_empty(world.files, loads, textures);
    std::string line = fmt::format("s{} f{} e{} u{} m{} t{}", script, trace.size(), world.steps[5], world.steps[6],
                                   world.steps[7], world.steps[9]);
    for (std::size_t f = 0; f < world.save.story_flags.size(); ++f) {
      const bool was = f < flags_before.size() && flags_before[f] != 0;
      if ((world.save.story_flags[f] != 0) != was) line += fmt::format(" flag.{}={}", f, was ? 0 : 1);
    }
    const auto& r = world.sound.requests;
    for (auto i = sounds_before; i < r.recorded_effects.size(); ++i) {
      sounds.push_back(r.recorded_effects[i].second);
      line += fmt::format(" sfx.{}", r.recorded_effects[i].second);
    }
    for (auto i = requests_before; i < r.recorded.size(); ++i) {
      sounds.push_back(r.recorded[i]);
      line += fmt::format(" req.{}", r.recorded[i]);
    }
    if (world.camera.goal != goal_before || world.camera.look != look_before) {
      line += fmt::format(" camera={},{},{}>{},{},{}", world.camera.goal[0], world.camera.goal[1], world.camera.goal[2],
                          world.camera.look[0], world.camera.look[1], world.camera.look[2]);
    }
    trace.push_back(line);
    if (steps_seen.empty() || steps_seen.back() != world.steps[5]) steps_seen.push_back(world.steps[5]);
  }
  // The walks' bodies, standing in for the characters' own steps: a turn
  // comes round at once and a walk goes toward its point up to 1024 a frame.
  static void toward(std::int32_t& x, std::int32_t& z, const events::WalkPoint& p) {
    const double dx = p.x - x, dz = p.z - z, d = std::sqrt(dx * dx + dz * dz);
    if (d <= 1024) {
      x = p.x;
      z = p.z;
    } else {
      x += static_cast<std::int32_t>(dx * 1024 / d);
      z += static_cast<std::int32_t>(dz * 1024 / d);
    }
  }
  void walkers() {
    auto& c = world.corve;
    // The put-away animation of the creatures' scene plays to its end at once.
    if (const auto end = corve::end_keyframe(world); c.control_state == 84 && end) c.lower_anim.keyframe = *end;
    if (c.control_state == 56 || c.control_state == 57) c.angles[1] = static_cast<std::int16_t>(c.walk_target & 0xFFF);
    if ((c.control_state == 53 || c.control_state == 54) && c.walk_phase == 5 && !world.events.walk.empty()) {
      const auto at = std::min<std::size_t>(static_cast<std::size_t>(c.walk_counter), world.events.walk.size() - 1);
      toward(c.x, c.z, world.events.walk[at]);
    }
    if (world.chars.slots.empty() || world.events.path.empty()) return;
    auto& w = world.chars.slots[0];
    const auto& walk = world.events.path_walk;
    if (walk.sub == 2 || walk.sub == 7) w.heading = static_cast<std::int16_t>(walk.target & 0xFFF);
    if (walk.sub == 5) toward(w.position[0], w.position[2], world.events.path[0]);
  }
  int run(std::uint32_t script, int most = 3000) {
    int n = 0;
    for (; n < most && (world.play_state == PlayState::EventCall || waits_for_loads(world)); ++n) {
      frame(script, n % 2 ? ENTER : 0);
    }
    return n;
  }
  std::string dump() const {
    std::string out;
    for (const auto& l : trace) out += l + "\n";
    return out;
  }
  bool has(std::int32_t f) const { return world.save.story_flag(f); }
  std::size_t of_kind(std::int32_t kind) const {
    return static_cast<std::size_t>(std::count_if(world.chars.slots.begin(), world.chars.slots.end(),
                                                  [&](const chars::Character& c) { return c.kind == kind; }));
  }
};

TEST_F(Map0S00Scene, EveryScriptsTraceIsTheGoldenOne) {
  std::vector<std::string> all;
  for (const std::uint32_t script : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 1u}) {
    trace.clear();
    world.play_state = PlayState::EventCall;
    world.corve.x = -100000;
    world.corve.z = 500000;
    if (script == 13) world.save.set_story_flag(16);
    const int frames = run(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script << "\n" << dump();
    EXPECT_LT(frames, 3000) << script;
    all.insert(all.end(), trace.begin(), trace.end());
  }
  game::testing::golden("map0_s00_scenes.txt", all);
}

TEST_F(Map0S00Scene, TheOpeningTrackPlacesTheHeroAndTheCameraAndEndsBySpawningWyndra) {
  int n = 0;
  for (; n < 5 && world.steps[5] < 3; ++n) frame(2);
  ASSERT_EQ(world.steps[5], 3) << dump();
  ASSERT_TRUE(st(world).track);
  EXPECT_EQ(world.fade.speed, 0x3000);
  frame(2);  // step 3 goes on into 4: the first 680 of track time
  EXPECT_EQ(st(world).track_time, 680);
  EXPECT_LT(world.corve.x, 256);  // between the track's frames 0 and 1
  // The track time reaches 0x16000 on the 133rd frame of step 4, capped there.
  int frames = 1;
  while (world.steps[5] == 4 && frames < 500) {
    frame(2);
    ++frames;
  }
  EXPECT_EQ(frames, 133);
  EXPECT_EQ(st(world).track_time, 0x16000);
  EXPECT_EQ(world.corve.x, 22 * 256);  // HERO's x at track frame 22
  EXPECT_EQ(st(world).track_camera[0], 22 * 256);
  run(2);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(st(world).track_time, -1);
  EXPECT_EQ(st(world).load_job, 2);
  EXPECT_EQ(of_kind(28), 1u);
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map0S00Scene, ASkipCountsOnlyInStepsThreeToTwelveAndStillSpawnsWyndra) {
  for (const std::int32_t at : {0, 1, 2, 13}) {
    world.steps[5] = at;
    world.play_state = PlayState::EventCall;
    st(world).track_time = 0;
    frame(2, SKIP);
    EXPECT_NE(st(world).track_time, -1) << "a skip at step " << at << " is not taken";
  }
  world.chars.slots.clear();
  world.steps[5] = 5;
  world.play_state = PlayState::EventCall;
  world.fade.status = 5;
  frame(2, SKIP);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(st(world).track_time, -1);
  EXPECT_EQ(world.fade.status, fade::IDLE);  // faded back (7 runs out at once here)
  run(2);
  EXPECT_EQ(of_kind(28), 1u);
}

TEST_F(Map0S00Scene, ATrackWithoutTheHeroPutsThePlayerAtTheOrigin) {
  auto track = opening_track();
  track.characters.pop_back();
  st(world).track = track;
  st(world).track_time = 0x1000;
  world.corve.x = 5000;
  world.steps[5] = 4;
  frame(2);
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.corve.z, 0);
}

TEST_F(Map0S00Scene, TheFootstepsSoundOnlyFarFromTheSpotEvery49Frames) {
  world.corve.x = -120832;
  world.corve.z = 527155 + 60000;  // within about 65536 of the spot
  for (int i = 0; i < 100; ++i) frame(3);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 1353), 0);
  EXPECT_EQ(st(world).footstep_time, 0);
  world.corve.z = 527155 + 200000;
  world.steps[5] = 1;
  sounds.clear();
  int first = -1;
  for (int i = 0; i < 49; ++i) {
    frame(3);
    if (first < 0 && std::count(sounds.begin(), sounds.end(), 1353) > 0) first = i + 1;
  }
  EXPECT_EQ(first, 49);
  EXPECT_EQ(st(world).footstep_time, 0);
}

TEST_F(Map0S00Scene, ScriptFiveWritesOnlyThreePointsOfTheWalk) {
  world.events.walk.assign(6, {1, 2, 3});
  world.steps[5] = 6;
  frame(5);
  ASSERT_EQ(world.events.walk.size(), 6u);
  EXPECT_EQ(world.events.walk[0].x, 20480);
  EXPECT_EQ(world.events.walk[2].z, 530432);
  EXPECT_EQ(world.events.walk[3], (events::WalkPoint{1, 2, 3}));
  EXPECT_EQ(world.events.walk_heading, 0xFC00);
}

TEST_F(Map0S00Scene, SpokenAsksTheVoicesInTurnAndSoundZeroPastThem) {
  for (std::size_t m = 21; m < 25; ++m) map().messages[m] = message("Page");
  world.steps[5] = 2;
  world.steps[7] = 0;
  for (int i = 0; i < 200 && world.steps[5] == 2; ++i) frame(6, i % 2 ? ENTER : 0);
  std::vector<std::uint16_t> voices;
  for (const auto s : sounds) {
    if (s == 4109 || s == 4131 || s == 4132 || s == 0) voices.push_back(s);
  }
  ASSERT_GE(voices.size(), 4u) << dump();
  EXPECT_EQ(voices[0], 4109);
  EXPECT_EQ(voices[1], 4131);
  EXPECT_EQ(voices[2], 4132);
  EXPECT_EQ(voices[3], 0);
}

TEST_F(Map0S00Scene, TheSlowMotionHalvesTheDeltaButNotTheRealWait) {
  world.steps[5] = 3;
  frame(12);
  EXPECT_EQ(world.clock.delta_time, 34);
  EXPECT_EQ(world.steps[9], 68);  // the real delta
}

TEST_F(Map0S00Scene, TheCreaturesWaitForTheTopLightAndAskTheirModelOnce) {
  world.steps[5] = 5;
  for (int i = 0; i < 10; ++i) frame(13);
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(world.steps[9], 0);
  world.save.set_story_flag(16);
  frame(13);
  EXPECT_EQ(world.steps[5], 6);
  run(13);
  EXPECT_TRUE(has(17));
  EXPECT_EQ(st(world).light_mode, 1);
  EXPECT_GT(st(world).scene_light, 2048);
  EXPECT_EQ(st(world).models_asked, 1);
  EXPECT_EQ(of_kind(8), 3u);
  EXPECT_EQ(st(world).load_job, 2);
}

TEST_F(Map0S00Scene, TheWheelScenesBoneCameraFollowsAfterItsTwoFixedCameras) {
  world.steps[5] = 3;
  frame(15);
  EXPECT_EQ(st(world).scene_cameras, 1);
  EXPECT_EQ(world.camera.goal, (Point{-1042964, -3153, 899317}));
  world.steps[5] = 4;
  frame(15);
  EXPECT_EQ(st(world).scene_cameras, 2);
  EXPECT_EQ(world.corve.shown, 0);
  EXPECT_EQ(world.camera.goal, (Point{-1027317, -1310, 895344}));
  world.corve.bones.list.clear();
  frame(15);
  EXPECT_EQ(world.camera.goal, (Point{0, 0, 0}));  // fewer than three bones
  EXPECT_EQ(world.camera.look, (Point{-1013473, -4218, 890224}));
  EXPECT_EQ(world.camera.flags & 0x87u, 0x03u);
}

// The wheel scene's cameras glide by their own start values, read by the
// camera's step: the turn after the player at most 159 a second, the bone
// camera's rise at its own 0x3000, and neither tilted by a view left over.
// The alley camera's fixed view then starts them all again from the
// camera's own.
TEST_F(Map0S00Scene, TheWheelScenesCamerasGlideByTheirOwnStartValues) {
  data->tables3d.camera = game::testing::camera_tables();
  const auto& own = data->tables3d.camera;
  world.screen_width = 320;
  world.screen_height = 240;
  world.corve.bones.list.clear();  // the bone camera at (0, 0, 0)
  world.corve.x = -1030000;  // by the wheel, near the scene's first camera
  world.corve.z = 890000;
  camera::follow::start_corve_in_map(world);
  const auto step = [&](std::uint32_t script) {
    frame(script);
    camera::follow::follow(world, 0);
  };
  const auto untilted = [&](const char* what) {
    EXPECT_EQ(world.camera.flags & camera::TOP_OFFSET, 0u) << what;
    EXPECT_EQ(world.camera.subject_top, world.corve.y) << what;
  };
  auto& camera = world.camera;
  camera.top_offset = 2048;  // a tilted view left by a place before
  world.steps[5] = 3;
  step(15);  // the first fixed camera: a cut
  untilted("the first fixed camera");
  world.corve.x += 0x4000;  // the aim moves off: the view turns after it
  step(15);
  EXPECT_EQ(camera.turn_tuning.max_speed_y, 159);
  // It grows by 16384 x 68 >> 12 = 272 a step, held to 159.
  EXPECT_EQ(std::abs(camera.angle_speeds[1]), 159);
  EXPECT_EQ(camera.turn_tuning.max_speed_x, own.auto_turn.max_speed_x);

  world.steps[5] = 4;
  step(15);  // the second fixed camera: a cut, the eye at its place
  ASSERT_EQ(st(world).scene_cameras, 2);
  camera.top_offset = 2048;
  const auto rise = [&](std::int32_t accel) {
    // One step of the eye's height speed toward the goal at `accel`.
    camera::Move move = own.auto_move;
    move.accel_y = accel;
    return game::testing::eye_rise(camera, move);
  };
  frame(15);  // the bone camera
  std::int32_t want = rise(0x3000);
  camera::follow::follow(world, 0);
  EXPECT_EQ(camera.eye_speed[1], want) << "the bone camera rises at its own 0x3000";
  untilted("the bone camera");

  // Back in play along the alley: its mouth's fixed camera glides in (no
  // cut) on the camera's own move again.
  world.play_state = PlayState::Gameplay;
  world.save.set_story_flag(8);
  world.corve.x = -240000;
  world.corve.z = 0x20000;
  st(world).alley_camera = 0;
  update_world_objects(world, io);
  ASSERT_EQ(camera.flags & 0x87u, 0x03u);
  want = rise(own.auto_move.accel_y);
  camera::follow::follow(world, 0);
  EXPECT_EQ(camera.eye_speed[1], want) << "the fixed camera kept the bone camera's rise";
  EXPECT_EQ(camera.turn_tuning.max_speed_y, own.auto_turn.max_speed_y);
}

// The first sighting's glide after Wyndra turns on the camera's own turn
// values, whatever turn a scene before left, and untilted.
TEST_F(Map0S00Scene, TheFirstSightingsTurnStartsAgainFromTheCamerasOwn) {
  data->tables3d.camera = game::testing::camera_tables();
  world.screen_width = 320;
  world.screen_height = 240;
  camera::follow::start_corve_in_map(world);
  world.steps[5] = 3;
  frame(15);
  frame(15);  // the wheel scene's slow turn
  ASSERT_EQ(world.camera.turn_override.max_speed_y, 159);
  world.camera.top_offset = 2048;
  world.steps[5] = 3;
  frame(6);
  camera::follow::follow(world, 0);
  EXPECT_EQ(world.camera.turn_tuning.max_speed_y, data->tables3d.camera.auto_turn.max_speed_y);
  EXPECT_EQ(world.camera.flags & camera::TOP_OFFSET, 0u);
}

// The opening track hands the camera over as a fixed view does: whatever a
// scene before left (a slowed glide, a tilted view), the track's view turns
// by the camera's own values, untilted, and the following camera of the
// alley, placed only, then glides on them: its eye rises at the camera's own
// pace, read by the camera's step.
TEST_F(Map0S00Scene, TheOpeningTracksCameraStartsTheCamerasOwnValuesAgain) {
  data->tables3d.camera = game::testing::camera_tables();
  const auto& own = data->tables3d.camera;
  world.screen_width = 320;
  world.screen_height = 240;
  camera::follow::start_corve_in_map(world);
  auto& camera = world.camera;
  const camera::Move slowed{own.auto_move.accel_xz / 8, 256, own.auto_move.max_speed_xz / 8, 64};
  camera.move_override = slowed;
  camera.turn_override = {1024, 1024, 20, 20};
  ASSERT_NE(camera.turn_override, own.auto_turn);
  camera.top_offset = 2048;
  for (int n = 0; n < 10 && st(world).track_time < 0; ++n) {  // steps 0 to 2
    frame(2);
    camera::follow::follow(world, 0);
  }
  ASSERT_GE(st(world).track_time, 0) << dump();
  EXPECT_EQ(camera.turn_tuning, own.auto_turn) << "the track's view turns by the camera's own values";
  EXPECT_EQ(camera.flags & camera::TOP_OFFSET, 0u);
  EXPECT_EQ(camera.subject_top, world.corve.y) << "the track's view is untilted";

  // Skipped: the camera is given back and play goes on in the alley.
  for (int n = 0; n < 5 && world.steps[5] < 3; ++n) frame(2);
  frame(2, SKIP);
  ASSERT_EQ(world.play_state, PlayState::Gameplay);
  for (int n = 0; n < 20 && waits_for_loads(world); ++n) frame(2);
  ASSERT_FALSE(waits_for_loads(world));
  world.corve.x = -270000;  // down the alley, under the following camera
  world.corve.y = 0;
  world.corve.z = 0x40000;
  camera::follow::follow(world, 0);  // the given-back camera's cut
  world.save.set_story_flag(8);
  update_world_objects(world, io);
  ASSERT_EQ(camera.flags & 0x87u, 0x03u) << "a glide, no cut";
  ASSERT_NE(camera.goal[1], camera.eye[1]);
  const std::int32_t want = game::testing::eye_rise(camera, own.auto_move);
  ASSERT_NE(want, game::testing::eye_rise(camera, slowed)) << "the two paces tell apart";
  camera::follow::follow(world, 0);
  EXPECT_EQ(camera.eye_speed[1], want) << "the glide after the track rises at the camera's own pace";
  EXPECT_EQ(camera.turn_tuning, own.auto_turn);
  EXPECT_EQ(camera.flags & camera::TOP_OFFSET, 0u);
}

TEST_F(Map0S00Scene, TheAlleysEndStopsItsSoundsInOneCall) {
  world.corve.y = 500;
  frame(16);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.corve.y, 0);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 22), 1);
}

TEST_F(Map0S00Scene, TheLoadWaitIsOnlyThisPlacesAndOnlyWithAJob) {
  EXPECT_FALSE(waits_for_loads(world));
  st(world).load_job = 1;
  EXPECT_TRUE(waits_for_loads(world));
  world.place = fresh<map0_s02::State>();
  EXPECT_FALSE(waits_for_loads(world));
  EXPECT_EQ(world.place.variant, map0_s02::State::VARIANT);
}

}  // namespace
}  // namespace game::maps::places::map0_s00
