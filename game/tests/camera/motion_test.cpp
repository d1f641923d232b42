#include "game/src/camera/motion.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "game/tests/camera_fixture.hpp"
#include "game/tests/golden.hpp"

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
  std::uint32_t world_flags = 0;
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

}  // namespace
