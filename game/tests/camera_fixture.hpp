#pragma once
// A camera over the synthetic game data with small hand-made camera tables
// and roads, stepped without a World.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/src/camera.hpp"
#include "game/src/data.hpp"
#include "testing/src/data_folder.hpp"

namespace game::testing {

using camera::CameraRoad;
using camera::RoadArea;

// A road with its two boxes in road units (world units / 256).
inline CameraRoad road(RoadArea switch_area, RoadArea area, std::uint8_t kind = 0, std::int8_t mode = 0,
                       std::uint8_t flags = 0) {
  CameraRoad r;
  r.switch_area = switch_area;
  r.area = area;
  r.kind = kind;
  r.mode = mode;
  r.flags = flags;
  r.size = 1;
  r.height_mode = 0;
  r.min_y = -40;
  r.max_y = 0;
  r.look_height = -4;
  r.angle_x = -8;
  r.angle_y = 16;
  return r;
}

inline records::tables3d::Camera camera_tables() {
  records::tables3d::Camera t;
  t.no_near_road.area = {-4000, 4000, -4000, 4000};
  t.no_near_road.switch_area = {-4000, 4000, -4000, 4000};
  t.no_near_road.distance = 0;
  t.auto_move = {65536, 32768, 40960, 20480};
  t.auto_turn = {16384, 16384, 4096, 4096};
  t.self_view_turn = {32768, 32768, 8192, 8192};
  t.clear_radii = {4096, 4096, 3500, 3000, 2500, 2000, 1500, 1000, 800};
  t.settle_pitches = {0, 100, 300, 600, 900};
  t.no_roads = road({-4000, 4000, -4000, 4000}, {-4000, 4000, -4000, 4000});
  return t;
}

struct CameraRig {
  data::GameData data = ::testing::data_folder::game_data();
  camera::Camera cam;
  camera::Subject subject;
  camera::Inputs in;
  std::vector<camera::Sighted> sighted;

  explicit CameraRig(std::vector<CameraRoad> roads = {}) {
    subject.chest = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    in.screen_width = 320;
    in.screen_height = 240;
    in.dt = 68;
    cam.tables = camera_tables();
    if (roads.empty()) {
      cam.roads.assign(1, cam.tables.no_roads);
      cam.roads_listed = 0;
    } else {
      cam.roads = std::move(roads);
      cam.roads_listed = 1;
    }
    cam.current = camera::no_near_road(cam.tables.no_near_road);
    cam.clear_radius = -1;
    cam.lowest_look = 122880;
    cam.active = 1;
    cam.projection = 240;
  }

  // The player at (x, y, z) facing `facing`, as the follow fills him in.
  void at(std::int32_t x, std::int32_t z, std::uint16_t facing = 0, std::int32_t y = 0) {
    cam.subject = {x, y, z};
    cam.subject_top = y;
    cam.eye_level = y - 6963;
    cam.subject_middle = (cam.subject_top + cam.eye_level) >> 1;
    cam.chest = {x, y - 7782, z};
    cam.subject_facing = facing;
    cam.subject_motion_heading = facing;
  }

  bool step() { return cam.run(data, subject, sighted, in); }
};

// The eye's height speed after one gliding step of `dt` toward a goal that
// stays put, at the pace of `move`: the speed grows by the acceleration,
// is held to the most speed and, toward the goal, to the slowing near it.
inline std::int32_t eye_rise(const camera::Camera& cam, const camera::Move& move, std::int32_t dt = 68) {
  const std::int32_t dy = cam.goal[1] - cam.eye[1];
  const std::int32_t sign = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  std::int32_t w = cam.eye_speed[1] + sign * static_cast<std::int32_t>(std::int64_t{dt} * move.accel_y / 4096);
  w = std::clamp(w, -std::abs(move.max_speed_y), std::abs(move.max_speed_y));
  const auto most = static_cast<std::int32_t>((std::int64_t{move.accel_y} * std::abs(dy)) >> 12);
  if (dy != 0 && (w > 0) == (dy > 0) && std::abs(w) > most) w = sign * most;
  return w;
}

}  // namespace game::testing
