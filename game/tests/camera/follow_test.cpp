/*
 * Checks the link between the world and the camera: starting it in a map, feeding it the player,
 * pad and creatures on each follow, and publishing the view that comes out. A test prepares the
 * world first, then calls start_corve_in_map, which fills the camera and already puts a view in
 * force, and then follow or whole game steps. State passes both ways, since follow also writes to
 * the creature slots. Heights grow downward, so a point above the player has a smaller y.
 */
#include "game/src/camera/follow.hpp"

#include <gtest/gtest.h>

#include "game/src/moments.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_camera_follow_test {
namespace {

namespace cam = game::camera;
namespace fo = game::camera::follow;
using game::testing::Play;

// Returns a pointer into the caller's list, so the list must outlive it; null when no entry has
// the name.
const engine::named::Value* find(const engine::named::Values& values, std::string_view name) {
  for (const auto& [n, v] : values) {
    if (n == name) return &v;
  }
  return nullptr;
}

// The camera tables go in before the start, because start_corve_in_map takes its fallback road
// from them.
struct Follow : Play {
  Follow() {
    data->tables3d.camera = game::testing::camera_tables();
    world.screen_width = 320;
    world.screen_height = 240;
    world.corve.x = 4096;
    world.corve.z = 8192;
  }
};

TEST(camera_follow, the_published_view_is_copied_and_laid_out_for_the_console) {
  cam::ViewRecord v;
  // The second row tries the rounding and the limits: -35116 scales to -32766.93 and is rounded
  // down to -32767, -35117 gives -32768, and 40000 would give 37324 and is held at 32767, the most
  // a signed 16-bit value can hold.
  v.matrix = {{{4096, -100, 7}, {-35116, -35117, 40000}, {1, 2, 3}}};
  v.eye = {10, 20, 30};
  cam::View out;
  out.console_tail = {5, 6};
  fo::publish(out, v, true);
  EXPECT_TRUE(out.in_force);
  EXPECT_EQ(out.matrix, v.matrix);
  EXPECT_EQ(out.eye, v.eye);
  // Transposed: the console's row r is the view's column r; the view's second
  // row, scaled by 3822/4096, lands in the console's second column.
  const std::array<std::array<std::int16_t, 3>, 3> want = {
      {{4096, -32767, 1}, {-100, -32768, 2}, {7, 32767, 3}}};
  EXPECT_EQ(out.console, want);
  EXPECT_EQ(out.console_tail, (std::array<std::int32_t, 2>{0, 0}));
}

// Following alone does not start the camera; until start_corve_in_map has run, the view stays out
// of force.
TEST(camera_follow, a_camera_not_started_publishes_no_view_in_force) {
  Follow p;
  fo::follow(p.world, 0);
  EXPECT_FALSE(p.world.view.in_force);
  fo::start_corve_in_map(p.world);
  fo::follow(p.world, 0);
  EXPECT_TRUE(p.world.view.in_force);
}

TEST(camera_follow, a_map_without_roads_or_record_starts_on_the_tables_road) {
  for (const char* name : {"map0_s00", "nowhere"}) {
    Follow p;
    p.world.map.name = name;
    fo::start_corve_in_map(p.world);
    const auto& c = p.world.camera;
    ASSERT_EQ(c.roads.size(), 1u) << name;
    EXPECT_EQ(c.roads[0], p.data->tables3d.camera.no_roads);
    // The list still holds one road here, so its size can't tell a fallback from a real list;
    // roads_listed does.
    EXPECT_EQ(c.roads_listed, 0);
    EXPECT_EQ(c.map_kind, 0);
    EXPECT_EQ(c.current, cam::no_near_road(p.data->tables3d.camera.no_near_road));
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(c.projection, 240);
    EXPECT_EQ(p.world.projection_distance, 240);
    EXPECT_EQ(c.lowest_look, 122880);
    // -1 lies below every radius in the test tables, and since the radius grows at once, the first
    // step can take the looked-up value without easing.
    EXPECT_EQ(c.clear_radius, -1);
    EXPECT_EQ(c.flags, cam::FULL_CUT);
    EXPECT_TRUE(p.world.view.in_force);
  }
}

TEST(camera_follow, a_map_with_roads_lists_them) {
  Follow p;
  p.map().kind = 1;
  p.map().camera_roads = {game::testing::road({-10, 10, -10, 10}, {-20, 20, -20, 20})};
  fo::start_corve_in_map(p.world);
  EXPECT_EQ(p.world.camera.roads, p.map().camera_roads);
  EXPECT_EQ(p.world.camera.roads_listed, 1);
  EXPECT_EQ(p.world.camera.map_kind, 1);
}

TEST(camera_follow, the_view_button_is_read_from_pad_0_only_when_there_is_one) {
  struct Case {
    bool pad, held;
    bool view;
  };
  const Case cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    Follow p;
    fo::start_corve_in_map(p.world);
    // With the pads empty, follow must not reach for pad 0; the button then counts as not held.
    p.world.pads.clear();
    if (c.pad) {
      p.world.pads.assign(1, game::input::PadState{});
      p.world.options.control(game::Action::View) = engine::controller::R1;
      if (c.held) p.world.pads[0].held = engine::controller::R1;
    }
    fo::follow(p.world, 0);
    EXPECT_EQ((p.world.camera.flags & cam::VIEW_HELD) != 0, c.view) << c.pad << c.held;
  }
}

// The second follow reaches 272 only because the first one's 136 was stored in the slot and read
// from there again.
TEST(camera_follow, death_times_are_written_back_into_the_slots) {
  Follow p;
  fo::start_corve_in_map(p.world);
  p.world.chars.slots.resize(3);
  p.world.chars.slots[1].kind = 3;
  p.world.chars.slots[1].health = 0;
  p.world.chars.slots[1].position = {4096, 0, 20000};
  p.world.chars.slots[2].kind = 0;  // a free slot is not sighted
  p.world.chars.slots[2].health = 0;
  fo::follow(p.world, 0);
  EXPECT_EQ(p.world.chars.slots[1].death_time, 136);
  fo::follow(p.world, 0);
  EXPECT_EQ(p.world.chars.slots[1].death_time, 272);
  EXPECT_EQ(p.world.chars.slots[2].death_time, 0);
}

TEST(camera_follow, at_entry_the_chest_point_comes_from_the_position_alone) {
  Follow p;
  fo::start_corve_in_map(p.world);
  p.world.corve.y = -1000;
  fo::follow(p.world, 1);
  // Chest and eye level lie 7782 and 6963 above the position, the same offsets CameraRig::at uses.
  // The two must stay equal for the rig's tests to stand for the real follow.
  EXPECT_EQ(p.world.camera.chest, (cam::Point{4096, -1000 - 7782, 8192}));
  EXPECT_EQ(p.world.camera.ground, -8192);
  EXPECT_EQ(p.world.camera.eye_level, -1000 - 6963);
  EXPECT_EQ(p.world.camera.follow_word, 45056);
  EXPECT_EQ(p.world.camera.follow_half, 1365);
}

TEST(camera_follow, stepping_the_game_brings_the_camera_behind_the_player) {
  Follow p;
  // A road around him and one far off that never comes near.
  p.map().camera_roads = {game::testing::road({-100, 100, -100, 100}, {-200, 200, -200, 200}),
                          game::testing::road({3000, 3100, 0, 100}, {3000, 3100, 0, 100})};
  p.world.corve.angles[1] = 0;  // facing +z
  p.world.camera.start_heading = 0;
  fo::start_corve_in_map(p.world);
  p.world.corve.x = 4096;
  p.world.corve.z = 8192;
  for (int i = 0; i < 60; ++i) {
    p.no_pad();
    p.step();
  }
  const auto& c = p.world.camera;
  EXPECT_EQ(c.current.listed, 1);
  EXPECT_EQ(c.current.index, 0u);
  // Facing +z, behind him means a smaller z. Sixty steps give the camera time to settle, so the
  // bounds are loose rather than exact.
  EXPECT_LT(c.eye[2], p.world.corve.z - 4096);
  EXPECT_LT(std::abs(c.eye[0] - p.world.corve.x), 2048);
  EXPECT_LT(c.eye[1], p.world.corve.y);  // above him
  const auto values = game::moments::values(p.world);
  const auto* x = find(values, "camera.x");
  const auto* z = find(values, "camera.z");
  const auto* heading = find(values, "camera.heading");
  ASSERT_TRUE(x && z && heading);
  EXPECT_EQ(*x, engine::named::Value(std::int64_t{c.eye[0]}));
  EXPECT_EQ(*z, engine::named::Value(std::int64_t{c.eye[2]}));
  EXPECT_EQ(*heading, engine::named::Value(std::int64_t{c.view_angles[1]}));
  // The view looks ahead along +z.
  EXPECT_LT(std::abs(c.view_angles[1]), 200);
  // The published eye is in units of 16 world units, hence the shift by 4; the reported camera.x
  // and camera.z stay in world units.
  EXPECT_EQ(p.world.view.eye[2], c.eye[2] >> 4);
}

}  // namespace
}  // namespace game_camera_follow_test
