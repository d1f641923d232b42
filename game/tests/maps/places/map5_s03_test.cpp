// The garage's scene pieces: the skipped scene's tail, the track followed,
// the scene's picture over the screen and the spoken messages.
#include "game/src/maps/places/map5_s03.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/files.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map5_s03 {
namespace {

struct Garage : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Garage() {
    world.play_state = PlayState::EventCall;
    // Sixty messages, so that the number 27 used by the voice test has an entry.
    host.map().messages.assign(60, game::testing::message("Text~E"));
    world.sound.requests.recording = true;
  }
};

TEST_F(Garage, ASkippedSceneEndsAtTheTracksTail) {
  world.steps[5] = 7;
  world.steps[9] = 300;
  // The low five bits start as 0x0F, so the 0x1C below has to be written by skip_tail. In the same
  // way steps[9] starts at 300 to show that it is cleared.
  world.camera.flags = 0x8F;
  world.camera.normal = 290;
  skip_tail(world);
  EXPECT_EQ(world.place.variant, 12);
  EXPECT_EQ(st(world).track_time, 0x7A000);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.fade.speed, 0);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.camera.projection, 290);
  // The step moves on by one from wherever it stood: 7 becomes 8 here, and the wait at step 33
  // ends at 34 in the scene tests.
  EXPECT_EQ(world.steps[5], 8);
  EXPECT_EQ(world.steps[9], 0);
}

TEST_F(Garage, TheTrackIsFollowedOnlyFromTime0) {
  world.track.track = game::testing::track({"HERO", "DRO"}, 8);
  world.chars.slots.assign(1, chars::Character{});
  // A negative time means that no track is being followed, so the player must keep the x of 3 set
  // below.
  st(world).track_time = -1;
  world.corve.x = 3;
  follow_track(world);
  EXPECT_EQ(world.corve.x, 3);
  // Track time counts 4096 to a keyframe, so this is keyframe 4. The synthetic track puts the
  // player at 16 * 16 = 256 there and the second figure at 116 * 16 = 1856.
  st(world).track_time = 4 * 4096;
  follow_track(world);
  EXPECT_EQ(world.corve.x, 16 * 16);
  EXPECT_EQ(world.chars.slots[0].position[0], 116 * 16);
  EXPECT_EQ(world.camera.cut_key.time, 4 * 4096);
  // An empty list gets no figure made for "DRO".
  world.chars.slots.clear();
  follow_track(world);
  EXPECT_TRUE(world.chars.slots.empty());
}

TEST_F(Garage, ThePictureCoversTheScreenOnceAskedAndIn) {
  // Four bytes a texel: 2 * 2 * 4 = 16.
  engine::assets::Picture p{.width = 2, .height = 2, .layers = 1, .texels = std::vector<std::uint8_t>(16, 9)};
  ASSERT_TRUE(engine::named::write_record(host.root / "data", "pictures/VIAL", p).ok());
  State& s = st(world);
  s.picture_ticket = world.files.request_picture(host.loads, "pictures/VIAL");
  host.canvas.width = 320;
  host.canvas.height = 240;
  draw_vial(world, host.canvas);  // not asked: nothing, the world still hidden
  EXPECT_TRUE(host.canvas.draws.empty());
  // The full-screen flag is set even when nothing is drawn, so the world does not show through
  // before the picture is in.
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D));
  s.picture_asked = 1;
  draw_vial(world, host.canvas);  // asked, not in yet
  EXPECT_TRUE(host.canvas.draws.empty());
  host.loads.settle();
  files::wait_until_empty(world.files, host.loads, host.textures);
  // Cleared so that the last check proves this draw sets the flag itself, rather than finding it
  // left by the earlier ones.
  world.frame_flags.reset();
  draw_vial(world, host.canvas);
  ASSERT_EQ(host.canvas.draws.size(), 1u);
  const auto& d = host.canvas.draws[0];
  EXPECT_EQ(d.kind, engine::draw2d::Kind::Picture);
  EXPECT_EQ(d.rect, (engine::draw2d::Rect{0, 0, 320, 240}));
  // The source is the 320 by 240 screen area and not the picture's own 2 by 2 size.
  EXPECT_EQ(d.source, (engine::draw2d::Rect{0, 0, 320, 240}));
  EXPECT_EQ(d.order, 0x47);
  EXPECT_EQ(d.tag, 0x10);
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D));
}

TEST_F(Garage, TheVoiceLinesEndAfter15) {
  for (const std::uint8_t n : {0, 14, 15}) {
    // Without this reset the message begun for the previous counter would still be open when speak
    // is called again.
    world.events = {};
    world.track.closed_set = false;
    st(world).voice_counter = n;
    const auto before = world.sound.requests.recorded.size();
    speak(world, host.io, 27);
    // Counter 15 also records one request, but its value is 0, where 14 still gives the last line,
    // 4481.
    ASSERT_EQ(world.sound.requests.recorded.size(), before + 1);
    EXPECT_EQ(world.sound.requests.recorded.back(), n == 0 ? 4550 : n == 14 ? 4481 : 0) << int{n};
    EXPECT_TRUE(world.frame_flags.has(flag_words::frame::SPOKEN));
  }
}

struct GarageObjects : ::testing::Test, game::testing::PlaceStep {
  GarageObjects() : PlaceStep(MODULE) {}
  std::uint16_t groups() const { return world.map.physics.flags; }
};

TEST_F(GarageObjects, EntryNamesTheObjectsAndStartsTheObjectWhereItStood) {
  State& s = st(world);
  const char* names[] = {"MOVACHES", "PAD_NEAR", "MAG_HIDE", "AIDKIT_N", "DRINK_NE",
                         "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
  ASSERT_EQ(world.map.objects.list.size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(world.map.objects.list[i].name, names[i]) << i;
  // Both are indices into the list above: 2 is MAG_HIDE and 3 is AIDKIT_N.
  EXPECT_EQ(s.hidden_item, 2u);
  EXPECT_EQ(s.pickup_meshes[0], 3u);
  EXPECT_EQ(s.track_time, -1);
  EXPECT_EQ(s.pushed_z, 246033);
  // The scene's picture fields and the voice counter outlive an entry.
  s.picture_asked = 1;
  s.picture_ticket = 9;
  s.voice_counter = 4;
  s.scrape_level = 300;
  s.pushed_z = 5;
  // The second entry starts from an empty object list, as the first one did.
  world.map.objects.list.clear();
  enter_again();
  EXPECT_EQ(std::tuple(s.picture_asked, s.picture_ticket, s.voice_counter), std::tuple(1, 9u, 4));
  EXPECT_EQ(std::tuple(s.scrape_level, s.pushed_z), std::tuple(0, 246033));
}

TEST_F(GarageObjects, TheObjectsByCellAndFlagsAndTheGroupsWhileTheObjectStands) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
    std::uint16_t groups;
  };
  // The cells are 163840 wide, and the rows sit on their edges: x 327680 and 491519 are inside the
  // object's cell, 491520 is outside. The flags take pickups away: 386 removes MAG_HIDE and 717
  // removes SHOT_NEA. With 389 and 716 set, DRINK_NE is gone and the groups drop from 3 to 1.
  const Case cases[] = {
      {400000, 200000, {}, {"MOVACHES", "DRINK_NE"}, 3},
      {327680, 163840, {389, 716}, {"MOVACHES"}, 1},
      {491519, 327679, {}, {"MOVACHES", "DRINK_NE"}, 3},
      {200000, 200000, {}, {"PAD_NEAR"}, 1},
      {200000, 100000, {}, {"PAD_NEAR", "MAG_HIDE"}, 1},
      {327679, 1, {386}, {"PAD_NEAR"}, 1},
      {400000, 100000, {}, {"SHOT_NEA", "DRINK_NE"}, 1},
      {400000, 163839, {717}, {"DRINK_NE"}, 1},
      // The line z = 0 belongs to neither cell B nor cell H.
      {200000, 0, {}, {}, 1},
      {400000, 0, {}, {}, 1},
      {163839, 100000, {}, {}, 1},
      {491520, 200000, {}, {}, 1},
      {400000, 327680, {}, {}, 1},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    // Zeroed first, so that the groups read afterwards were written by this frame.
    world.map.physics.flags = 0;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
    EXPECT_EQ(groups(), c.groups) << c.x << "," << c.z;
  }
}

TEST_F(GarageObjects, ThePushedFlagPutsTheObjectAtItsEndWhateverThePushLeft) {
  State& s = st(world);
  world.corve.x = 400000;
  world.corve.z = 200000;
  s.pushed_z = 247000;
  frame();
  // Shown positions are the world's divided by 16 with a shift: 247000 becomes 15437.
  EXPECT_EQ(world.map.objects.shown.at(0).z, 247000 >> 4);
  world.save.set_story_flag(389);
  frame();
  // Flag 389 overrides the 247000 left by the push. The value is 22 beyond 247562, the furthest
  // the push itself goes.
  EXPECT_EQ(s.pushed_z, 247584);
  EXPECT_EQ(world.map.objects.shown.at(0).z, 247584 >> 4);
  // The shift rounds down for negative numbers too: -689 becomes -44, where a division by 16 would
  // give -43.
  EXPECT_EQ(world.map.objects.shown.at(0).y, -689 >> 4);
}

}  // namespace
}  // namespace game::maps::places::map5_s03
