#include "game/src/camera/motion.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "game/tests/camera_fixture.hpp"
#include "game/tests/golden.hpp"

namespace game_camera_motion_test {
namespace {

namespace cam = game::camera;
using game::testing::CameraRig;
using game::testing::road;

std::string point(const cam::Point& p) {
  std::ostringstream s;
  s << p[0] << "," << p[1] << "," << p[2];
  return s.str();
}

// The synthetic road list of the trace, boxes in road units (x 256):
// two follow roads side by side (leaving the second cuts), a kind-2 road
// off to one side, a road with a yaw window (switching to it cuts) and a
// fixed road at the far end.
std::vector<cam::CameraRoad> trace_roads() {
  auto side = road({20, 40, 20, 50}, {10, 50, 10, 60}, 2, 0);
  side.size = 2;
  side.height_mode = 3;
  auto window = road({60, 100, -20, 20}, {50, 110, -40, 40}, 0, 1, cam::ROAD_CUT_IN);
  window.angle_x = -16;
  window.angle_y = 16;
  auto fixed = road({100, 140, -20, 20}, {90, 150, -40, 40}, 1, 2);
  fixed.angle_x = -8;
  fixed.angle_y = 64;
  return {road({-60, 0, -20, 20}, {-80, 20, -40, 40}),
          road({0, 60, -20, 20}, {-20, 80, -40, 40}, 0, 0, cam::ROAD_CUT_OUT), side, window, fixed};
}

// The player runs along +x at two ticks a step (400 units a step, 12000 a
// second), with a detour into the side road between steps 30 and 70.
TEST(camera_motion, a_walk_across_the_roads_matches_its_trace) {
  CameraRig r(trace_roads());
  r.in.dt = 136;
  game::flag_words::PlayFlags world_flags;
  r.cam.start_heading = 1024;
  std::int32_t x = -12000, z = 0;
  r.cam.warp_behind(r.data.tables.sine, {x, 0, z}, world_flags);
  std::vector<std::string> lines;
  for (int step = 0; step < 130; ++step) {
    std::int32_t dx = 400, dz = 0;
    if (step >= 30 && step < 50) dz = 400;
    if (step >= 50 && step < 70) dz = -400;
    const std::uint16_t facing = static_cast<std::uint16_t>(game::maths::atan2(dx, dz) & 4095);
    x += dx;
    z += dz;
    r.at(x, z, facing);
    r.cam.subject_speed = 12000;
    r.cam.subject_turn_rate = step == 30 || step == 50 || step == 70 ? 300 : 0;
    const bool steady = r.step();
    std::ostringstream s;
    s << step << " road " << r.cam.current.index << "/" << int(r.cam.current.listed) << " mode " << r.cam.mode
      << " cut " << int(r.cam.cut) << " steady " << steady << " goal " << point(r.cam.goal) << " eye " << point(r.cam.eye) << " look "
      << point(r.cam.look) << " angles " << r.cam.view_angles[0] << "," << r.cam.view_angles[1] << ","
      << r.cam.view_angles[2];
    lines.push_back(s.str());
  }
  game::testing::golden("camera_trace.txt", lines);
}

TEST(camera_motion, lengths_in_three_dimensions_shift_before_the_root) {
  EXPECT_EQ(cam::motion::length3(0, 0, 0), 0);
  EXPECT_EQ(cam::motion::length3(3, 4, 0), 5);
  EXPECT_EQ(cam::motion::length3(0x3FFF, 0, 0), static_cast<std::int32_t>(game::maths::isqrt(0x3FFF * 0x3FFF)));
  EXPECT_EQ(cam::motion::length3(0, -0x4000, 0), 0x4000);
  EXPECT_EQ(cam::motion::length3(0x400000, 0x400000, 0x400000), static_cast<std::int32_t>(game::maths::isqrt(3 * 1024 * 1024)) << 12);
}

// The settled yaw turns toward its goal, at most dt · 21840 >> 16 a step,
// only while the look's pitch is within 852 of level and the subject moves.
TEST(camera_motion, the_settled_yaw_turns_only_within_852_of_level_and_while_moving) {
  struct Case {
    std::int32_t goal, u, speed, dt, settled;
  };
  const Case cases[] = {
      {1000, 852, 5, 68, 100 + 22},  {1000, -852, 5, 68, 100 + 22}, {1000, 853, 5, 68, 100},
      {1000, -853, 5, 68, 100},      {1000, 0, 0, 68, 100},         {105, 0, 5, 68, 105},
      {1000, 0, 5, 136, 100 + 45},   {4000, 0, 5, 68, 100 - 22},  // the short way round
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cam::motion::settle_yaw(100, c.goal, c.u, c.speed, c.dt), c.settled)
        << c.goal << " " << c.u << " " << c.speed << " " << c.dt;
  }
}

// Steady: the eye moved at most 51 grid units in a step of 68 or less, 102 in
// one of 136; the pitch turned at most 227 likewise.
TEST(camera_motion, a_steady_step_moves_the_eye_at_most_51) {
  const auto sines = ::testing::data_folder::game_data().tables.sine;
  struct Case {
    std::int32_t dt, moved;
    std::int16_t pitch;
    bool steady;
  };
  const Case cases[] = {{68, 51, 0, true},   {68, 52, 0, false},  {30, 51, 0, true},    {30, 52, 0, false},
                        {136, 102, 0, true}, {136, 103, 0, false}, {68, 0, 227, true},  {68, 0, 228, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(cam::motion::steady_after(sines, c.dt, c.moved, {0, 0, 0}, {c.pitch, 0, 0}), c.steady)
        << c.dt << " " << c.moved << " " << c.pitch;
  }
}

// Following, the goal stands behind the subject at the road's size's base
// distance while the eye is near enough (7372, 8192 or 10240).
TEST(camera_motion, the_follow_distance_starts_from_its_sizes_base) {
  const std::int32_t bases[] = {7372, 8192, 10240};
  for (std::uint8_t size = 0; size < 3; ++size) {
    CameraRig r;
    r.cam.roads[0].size = size;
    r.cam.tables.no_roads.size = size;
    r.at(0, 0);
    r.cam.eye = r.cam.goal = {0, -6963, -7000};
    r.cam.orbit = 2048;
    r.cam.flags = cam::JUMP_GOAL;
    r.step();
    const auto sines = r.data.tables.sine;
    const std::int32_t orbit = 2048 + 136;  // turned toward behind the facing by its least step
    EXPECT_EQ(r.cam.goal[0], cam::motion::mul12(bases[size], game::maths::sin(sines, orbit))) << int{size};
    EXPECT_EQ(r.cam.goal[2], cam::motion::mul12(bases[size], game::maths::cos(sines, orbit))) << int{size};
  }
}

}  // namespace
}  // namespace game_camera_motion_test
