#include "game/src/maps/shared.hpp"

#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/maps/scene.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game::maps::shared {
namespace {

using places::ScriptPart;

struct Scripted : places::State {
  static constexpr std::uint8_t VARIANT = 22;
  ScriptPart part;
  ScriptPart* script_part() override { return &part; }
};

struct Shared : ::testing::Test {
  game::testing::Host host;
  world::World& world = host.world;
  StepIo& io = host.io;
  Shared() { world.place = places::fresh<Scripted>(); }
  ScriptPart& part() { return places::peek<Scripted>(world.place)->part; }
};

int runs = 0;
std::int32_t counted(world::World&, StepIo&) { return ++runs; }
std::int32_t waits_again(world::World& w, StepIo& io) {
  ++runs;
  return wait_then(w, io, counted);
}

TEST_F(Shared, AContinuationRunsInTheSameCallWhenTheLoadsAreDone) {
  runs = 0;
  world.load_wait = 3;  // the frame's load wait has seen the queue empty
  part().requested = script::Requested{12345, 1};  // the loader holds nothing for it
  part().track.emplace();
  EXPECT_EQ(wait_then(world, io, counted), 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(part().continuation, nullptr);
  EXPECT_FALSE(part().requested);
  EXPECT_FALSE(part().track);  // a track the loader cannot give stays empty
  EXPECT_FALSE(waits_for_loads(world));
}

TEST_F(Shared, AContinuationThatWaitsAgainKeepsThePlaceWaiting) {
  runs = 0;
  EXPECT_EQ(wait_then(world, io, waits_again), 0);  // the first call starts the frame's wait
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(waits_for_loads(world));
  EXPECT_FALSE(resume(world, io));  // the wait sees the queue empty
  EXPECT_FALSE(resume(world, io));  // done: runs `waits_again`, which starts a new wait
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(waits_for_loads(world));
  EXPECT_FALSE(resume(world, io));
  EXPECT_TRUE(resume(world, io));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(waits_for_loads(world));
}

TEST_F(Shared, AStateWithoutAScriptPartResumesOnceTheLoadsAreDone) {
  world.place = places::MapState{};
  world.load_wait = 3;
  EXPECT_TRUE(resume(world, io));
  EXPECT_FALSE(world.stopped);
  EXPECT_EQ(wait_then(world, io, counted), 0);
  EXPECT_EQ(*world.stopped, "a place with a script");
}

TEST(SharedNames, TrackNamesCompareByTheirFirstFourBytes) {
  struct Case {
    const char* track;
    const char* asked;
    bool same;
  };
  const Case cases[] = {{"HERO", "HERO", true},    {"HEROINE", "HERO", true}, {"DRO", "DRO", true},
                        {"DRO", "DROX", false},    {"HER", "HERO", false},    {"", "", true},
                        {"LIGHT", "LIGH", true},   {"L_IN", "LIGH", false}};
  for (const Case& c : cases) {
    const std::string_view t = c.track;
    const std::vector<std::uint8_t> bytes(t.begin(), t.end());
    EXPECT_EQ(same_name(bytes, c.asked), c.same) << c.track << " / " << c.asked;
  }
}

TEST(SharedCuts, TheCutIsTheFirstSegmentHoldingTheFrame) {
  records::anims::Cutscene track;
  track.segments = {{0, 5}, {5, 10}};
  struct Case {
    std::int32_t time;
    Cut cut;
  };
  const Case cases[] = {{0, {0, true}},       {0x4FFF, {0, true}},  {0x5000, {1, true}},
                        {0xEFFF, {1, true}},  {0xF000, {2, false}}, {-1, {2, false}}};
  for (const Case& c : cases) EXPECT_EQ(cut_at(track, c.time), c.cut) << c.time;
}

TEST_F(Shared, TheTimerStopsAtFullAndMovesTheEventOn) {
  struct Case {
    std::int32_t timer;
    bool advance;
    std::int32_t after;
    std::int32_t step;
  };
  const Case cases[] = {
      {0x7F00, true, 0x8000, 4},        {0x8000 - 816, true, 0x8000, 4}, {0x8000 - 817, true, 0x7FFF, 3},
      {0x7F00, false, 0x8000, 3},       {0, true, 816, 3},
  };
  for (const Case& c : cases) {
    world.clock.delta_time = 68;  // one 60 Hz frame
    world.steps[5] = 3;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 2;
    part().timer = c.timer;
    advance_timer(world, c.advance);
    EXPECT_EQ(part().timer, c.after) << c.timer;
    EXPECT_EQ(world.steps[5], c.step) << c.timer;
    EXPECT_EQ(world.steps[6], c.step == 4 ? 0 : 2) << c.timer;
  }
}

TEST_F(Shared, PlacingTheFirstCharacterMakesSlotZeroWhenTheListIsEmpty) {
  world.chars.slots.clear();
  place_first(world, "DRO", 0);
  ASSERT_EQ(world.chars.slots.size(), 1u);
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{}));
  world.corve.x = 5;
  place_corve(world, 0);  // no track: the origin
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_FALSE(camera_along_track(world, 0));
}

TEST_F(Shared, ABoxAheadOfATurnedCameraIsSeenAndOneBehindItIsNot) {
  world.screen_width = 320;
  world.screen_height = 224;
  world.projection_distance = 256;
  const camera::Point eye{1000, -500, 2000};
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    game::testing::look(world, cam.turn, eye);
    const BoxView view = box_view(world);
    // A point (units of 16) along the camera's axes as a box of one point.
    const auto seen = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
      const auto p = game::testing::along(cam.turn, eye, x, y, z);
      return box_on_screen(view, p[0] * 16, p[0] * 16, p[1] * 16, p[1] * 16, p[2] * 16, p[2] * 16);
    };
    EXPECT_TRUE(seen(0, 0, 1000)) << cam.name;
    EXPECT_FALSE(seen(0, 0, -1000)) << cam.name;
    // At depth 512 the scale is a half: x 310 lands at 155, 340 past the edge
    // at 170 (a pitched camera's depth is a little less).
    EXPECT_TRUE(seen(310, 0, 512)) << cam.name;
    EXPECT_TRUE(seen(-310, 0, 512)) << cam.name;
    EXPECT_FALSE(seen(340, 0, 512)) << cam.name;
    EXPECT_FALSE(seen(-340, 0, 512)) << cam.name;
    // The down axis carries the pixel aspect: 240 x 3822 / 4096 / 2 = 111 rows, inside 112.
    EXPECT_TRUE(seen(0, 240, 512)) << cam.name;
    EXPECT_FALSE(seen(0, 270, 512)) << cam.name;
  }
}

TEST(BoxOnScreen, CornersCountInFrontOfTheCameraAndWithinTwoPixels) {
  BoxView view;
  view.matrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
  view.width = 320;
  view.height = 224;
  view.distance = 512;
  struct Case {
    std::int32_t x, y, z;  // one point, in units of 16
    bool seen;
  };
  // At depth 256 the scale is exactly 2: x 81 lands at 162 = 160 + 2.
  const Case cases[] = {
      {81, 0, 256, true},   {82, 0, 256, false},  {-81, 0, 256, true},   {-82, 0, 256, false},
      {0, 57, 256, true},   {0, 58, 256, false},  {0, 0, 4, true},       {0, 0, 3, false},
      {0, 0, 0, false},     {0, 0, -256, false},  {0, 0, 0xFFFB, true},  {0, 0, 0xFFFC, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box_on_screen(view, c.x * 16, c.x * 16, c.y * 16, c.y * 16, c.z * 16, c.z * 16), c.seen)
        << c.x << " " << c.y << " " << c.z;
  }
  // A box behind the camera but one corner: that corner decides.
  EXPECT_TRUE(box_on_screen(view, 0, 16, 0, 16, -4096, 4096));
  EXPECT_FALSE(box_on_screen(view, 0, 16, 0, 16, -8192, -64));
  // The reciprocal steps at a depth beyond half the distance still scale about h / z.
  EXPECT_TRUE(box_on_screen(view, 150 * 16, 150 * 16, 0, 0, 512 * 16, 512 * 16));
  EXPECT_FALSE(box_on_screen(view, 170 * 16, 170 * 16, 0, 0, 512 * 16, 512 * 16));
}

}  // namespace
}  // namespace game::maps::shared

namespace game::maps::shared {
namespace {

TEST_F(Shared, TheTrackCameraKeepsItsCutAndTrack) {
  records::anims::Cutscene track;
  track.segments = {{0, 5}, {5, 10}};
  track.origin = {1, 2, 3};
  track.camera.keyframes.resize(4);
  part().track = track;
  struct Case {
    std::int32_t time;
    std::int64_t tag;
    std::int32_t segment;
  };
  const Case cases[] = {{0x5000, 1, 1}, {0x4FFF, 1, 0}, {0xF000, 0, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(camera_along_track(world, c.time));
    const auto& key = world.camera.cut_key;
    EXPECT_EQ(key.tag, c.tag) << c.time;
    EXPECT_EQ(key.segment, c.segment) << c.time;
    EXPECT_EQ(key.segments, 2);
    EXPECT_EQ(key.track, (camera::TrackIdentity{4, {1, 2, 3}}));
    EXPECT_EQ(key.time, c.time);
  }
}

// The track camera hands the camera over as a fixed view does, for every
// place that drives it from a script part's track: whatever a scene before
// left (a slowed glide, a tilted view), the track's view turns by the
// camera's own values, untilted, and a glide the scene lets follow from the
// track's view rises at the camera's own pace, read by the camera's step.
TEST_F(Shared, TheTrackCameraStartsTheCamerasOwnValuesAgain) {
  host.data->tables3d.camera = game::testing::camera_tables();
  const auto& own = host.data->tables3d.camera;
  world.screen_width = 320;
  world.screen_height = 240;
  world.clock.delta_time = 68;
  camera::follow::start_corve_in_map(world);
  records::anims::Cutscene track;
  track.segments = {{0, 2}};
  records::anims::CameraKey key;
  key.position = {0, -200, -400};
  key.look_at = {0, -100, 100};
  key.projection = 240;
  track.camera.keyframes.assign(2, key);
  part().track = track;
  auto& camera = world.camera;
  const camera::Move slowed{2048, 256, 1024, 64};
  camera.move_override = slowed;
  camera.turn_override = {1024, 1024, 20, 20};
  camera.top_offset = 2048;
  ASSERT_TRUE(camera_along_track(world, 0));
  camera::follow::follow(world, 0);
  EXPECT_EQ(camera.turn_tuning, own.auto_turn) << "the track's view turns by the camera's own values";
  EXPECT_EQ(camera.flags & camera::TOP_OFFSET, 0u);
  EXPECT_EQ(camera.subject_top, world.corve.y) << "the track's view is untilted";
  ASSERT_EQ(camera.eye, camera.goal) << "the track's view jumps";

  // The scene holds the camera and moves its goal up: the eye glides there.
  camera.goal[1] -= 16384;
  ASSERT_EQ(camera.flags & 0x0Fu, 0x03u);
  const std::int32_t want = game::testing::eye_rise(camera, own.auto_move);
  ASSERT_NE(want, game::testing::eye_rise(camera, slowed)) << "the two paces tell apart";
  camera::follow::follow(world, 0);
  EXPECT_EQ(camera.eye_speed[1], want) << "the glide from the track's view rises at the camera's own pace";
}

// The track camera's picture glides on while one track drives it and cuts
// when another takes over, also one of as many keys at another origin.
TEST_F(Shared, ASecondTrackOfAsManyKeysCutsThePicture) {
  host.data->tables3d.camera = game::testing::camera_tables();
  world.screen_width = 320;
  world.screen_height = 240;
  world.clock.delta_time = 68;
  camera::follow::start_corve_in_map(world);
  const auto track_at = [](camera::Point origin) {
    records::anims::Cutscene track;
    track.segments = {{0, 4}};
    track.origin = origin;
    records::anims::CameraKey key;
    key.position = {0, -200, -400};
    key.look_at = {0, -100, 100};
    key.projection = 240;
    track.camera.keyframes.assign(3, key);
    return track;
  };
  struct Case {
    camera::Point origin;
    std::int32_t time;
    std::uint8_t cut;
  };
  // The first key cuts in; the same track a step on glides; a second track
  // of three keys elsewhere, a step on in its first segment, cuts again.
  const Case cases[] = {{{0, 0, 0}, 0, 1}, {{0, 0, 0}, 68, 0}, {{64, 0, 0}, 136, 1}, {{64, 0, 0}, 204, 0}};
  for (const Case& c : cases) {
    part().track = track_at(c.origin);
    ASSERT_TRUE(camera_along_track(world, c.time));
    camera::follow::follow(world, 0);
    EXPECT_EQ(world.camera.cut, c.cut) << c.time;
  }
}

}  // namespace
}  // namespace game::maps::shared
