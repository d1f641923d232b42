// The park's fight: the camera easing onto its angle without overshoot and
// snapping on a cut, its heading window round its own bearing, the camera
// given back for the player's own eyes, the fight animations with and
// without the park's table, and the two placed on a missing track.
#include "game/src/maps/places/map6_s04_fight.hpp"

#include <gtest/gtest.h>

#include "game/src/maps/places/map6_s04_rides.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s04::fight {
namespace {

struct Fight : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Fight() {
    world.clock.delta_time = 68;
    // The player stands still due +z of the ride's centre, facing +z: his
    // bearing is 0 and the camera's aim 426 on its leading side.
    world.corve.x = rides::RIDE_X;
    world.corve.z = rides::RIDE_Z + 0x4000;
    world.corve.angles = {0, 0, 0};
  }
  State& s() { return st(world); }
};

TEST_F(Fight, TheCameraEasesOntoItsAngleWithoutOvershoot) {
  s().camera_angle = 2000;
  s().camera_turn = 0;
  std::int32_t last_gap = 2000 - 426;
  for (int frame = 0; frame < 600; ++frame) {
    fight_camera(world, 0);
    const std::int32_t gap = maths::wrap_angle(s().camera_angle - 426);
    ASSERT_GE(gap, 0) << frame;        // never carried past its aim
    ASSERT_LE(gap, last_gap) << frame;  // and never backing off
    ASSERT_GE(s().camera_turn, -MOST_TURN);
    last_gap = gap;
  }
  EXPECT_LE(last_gap, 12);  // five times the gap a second: within a few units
  EXPECT_EQ(world.camera.cut_key.tag, 3);
  EXPECT_EQ(world.camera.cut_key.name, "the Vessa fight");
  EXPECT_EQ(world.camera.flags & 0x8Fu, 0x0Fu);
  EXPECT_EQ(world.camera.goal[1], CAMERA_Y);
}

TEST_F(Fight, ACutPutsTheCameraOnItsAimAtOnce) {
  s().camera_angle = 3000;
  s().camera_turn = 900;
  s().camera_heading_turn = -300;
  world.camera.flags = 0x80;
  fight_camera(world, 1);
  EXPECT_EQ(s().camera_angle, 426);
  EXPECT_EQ(s().camera_turn, 0);
  EXPECT_EQ(s().camera_heading_turn, 0);
  EXPECT_EQ(world.camera.force_cut, 1);
  EXPECT_EQ(world.camera.cut_key.tag, -1);
  EXPECT_EQ(world.camera.flags, 0x0Fu);
  const maths::Sines sine = world.data->tables.sine;
  EXPECT_EQ(world.camera.goal, (Point{rides::RIDE_X + ((maths::sin(sine, 426) * CAMERA_RADIUS) >> 12), CAMERA_Y,
                                      rides::RIDE_Z + ((maths::cos(sine, 426) * CAMERA_RADIUS) >> 12)}));
  // The look point: 3 units along the heading, 20 degrees down.
  const std::int32_t drop = (maths::sin(sine, 3869) * -12288) / maths::sin(sine, 797);
  EXPECT_EQ(world.camera.look[1], CAMERA_Y + drop);
  EXPECT_EQ(world.camera.look[0], world.camera.goal[0] + 3 * maths::sin(sine, s().camera_heading));
}

TEST(HeadingWindow, OnTheLeadingSideTheWindowIsMinus1536To511) {
  struct Case {
    std::int32_t delta;
    bool leading;
    std::int32_t want;  // the target itself (0) or an offset from the bearing
  };
  constexpr std::int32_t OWN = 1000;
  const Case cases[] = {
      {511, true, 0},   {512, true, 2560},  {-1536, true, 0}, {-1537, true, 2560}, {0, true, 0},
      {-512, false, 0}, {-513, false, 1536}, {1536, false, 0}, {1537, false, 1536}, {511, false, 0},
  };
  for (const Case& c : cases) {
    const std::int32_t k = OWN + c.delta;
    EXPECT_EQ(heading_in_window(k, OWN, c.leading), c.want == 0 ? k : OWN + c.want) << c.delta << " " << c.leading;
  }
}

TEST_F(Fight, FromThePlayersOwnEyesTheCameraIsGivenBack) {
  world.options.self_view = true;
  world.camera.flags = camera::VIEW_HELD | 0x3u;  // behind: the held view against no reversal
  world.camera.normal = 300;
  world.camera.projection = 377;
  world.camera.cut_key.tag = 3;
  const Point goal = world.camera.goal;
  fight_camera(world, 0);
  EXPECT_EQ(world.camera.flags, camera::VIEW_HELD | 0x1Cu);
  EXPECT_EQ(world.camera.force_cut, 1);
  EXPECT_EQ(world.camera.cut_key.tag, -1);
  EXPECT_EQ(world.camera.projection, 300);
  EXPECT_EQ(world.camera.goal, goal);
  // Reversed with the view held it is not behind: the fight camera places it.
  world.options.view_reversed = true;
  fight_camera(world, 0);
  EXPECT_EQ(world.camera.cut_key.tag, 3);
}

records::maps::SpecialAnim special(std::int16_t n) { return {n, n, n, n}; }

TEST_F(Fight, TenSpecialAnimationsKeepEightAndGetTheFourAtEightToEleven) {
  auto& map = host.map();
  world.map.name = map.name;
  map.corve_special_anims.clear();
  for (std::int16_t i = 0; i < 10; ++i) map.corve_special_anims.push_back(special(i));
  add_fight_animations(world);
  ASSERT_TRUE(world.corve.special_table);
  const auto& list = *world.corve.special_table;
  ASSERT_EQ(list.size(), 12u);
  for (std::int16_t i = 0; i < 8; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)], special(i));
  EXPECT_EQ(list[8], (records::maps::SpecialAnim{0x5D5C, 0xD6, 0x325, 0x333}));
  EXPECT_EQ(list[9], (records::maps::SpecialAnim{0x5F5E, 0xD7, 0x334, 0x342}));
  EXPECT_EQ(list[10], (records::maps::SpecialAnim{0x6160, 0xF0, 0x343, 0x364}));
  EXPECT_EQ(list[11], (records::maps::SpecialAnim{0x6362, 0xF4, 0x365, 0x386}));
  // A record with fewer entries gets the four after its last.
  map.corve_special_anims.resize(3);
  add_fight_animations(world);
  ASSERT_EQ(world.corve.special_table->size(), 7u);
  EXPECT_EQ((*world.corve.special_table)[3].stands_for, 0xD6);
  // No record: the four alone.
  world.map.name = "nowhere";
  add_fight_animations(world);
  ASSERT_EQ(world.corve.special_table->size(), 4u);
  EXPECT_EQ((*world.corve.special_table)[0].status, 0x5D5C);
}

TEST_F(Fight, WithoutACorveFightTableThePlayersRowsStayAsTheyWere) {
  auto& map = host.map();
  world.map.name = map.name;
  anim::playback::StatusRow mine;
  mine.duration = 77;
  world.corve.status_rows[2].assign(17, mine);
  const auto before = world.corve.status_rows;
  add_fight_animations(world);
  EXPECT_EQ(world.corve.status_rows, before);
  EXPECT_TRUE(world.corve.special_table);
  // With the table: rows 16 and up, overwritten where they exist, then appended.
  const records::maps::CharacterAnim a{
      .playback = 2, .status = 40, .link_status = 41, .duration = 500, .start_keyframe = 3, .end_keyframe = 9};
  records::maps::CharacterAnim b = a;
  b.duration = 600;
  b.playback = 7;  // any other mode plays once
  map.anim_characters.push_back("corve_fight");
  map.anim_tables.resize(map.anim_characters.size());
  map.anim_tables.back() = {a, b};
  add_fight_animations(world);
  const auto& rows = world.corve.status_rows[2];
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[15], mine);
  EXPECT_EQ(rows[16].duration, 500);
  EXPECT_EQ(rows[16].playback, 2);
  EXPECT_EQ(rows[16].status, 40);
  EXPECT_EQ(rows[16].link_status, 41);
  EXPECT_EQ(rows[17].duration, 600);
  EXPECT_EQ(rows[17].playback, 0);
  EXPECT_EQ(world.corve.status_rows[0], before[0]);
}

TEST_F(Fight, WithNoTrackTheFirstSlotGoesToTheOrigin) {
  world.map.name = "map6_s04";
  st(world).track.reset();
  st(world).track_time = 4096;
  world.chars.slots.resize(1);
  world.chars.slots[0].position = {5, 6, 7};
  world.chars.slots[0].rotation = {1, 2, 3};
  corve_and_vessa_on_track(world);
  EXPECT_EQ(world.chars.slots[0].position, (Point{}));
  EXPECT_EQ(world.chars.slots[0].rotation, (std::array<std::int16_t, 3>{}));
  // With no character there is no slot to place, and none is made.
  world.chars.slots.clear();
  corve_and_vessa_on_track(world);
  EXPECT_TRUE(world.chars.slots.empty());
}

}  // namespace
}  // namespace game::maps::places::map6_s04::fight
