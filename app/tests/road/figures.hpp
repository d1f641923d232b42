#pragma once
// The road looks at what is drawn: in a picture of play, the place's room
// where the road's own projection of the plan's room through the camera
// puts it, and each figure in view (the player, the characters the plan
// puts in the place) with its pixels around where the same projection puts
// its place. The camera's eye and heading and where each figure stands are
// the run's named values; its pitch is the one with which the plan's room
// agrees best with the picture; every sum is the road's own
// (testing/src/road/drawn.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/tests/road/runs.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/drawn.hpp"

namespace quellmoor_vantorel::road_runs {

namespace drawn = ::testing::road::drawn;

// The road's figure: its height, from its feet to the top of its head, and
// how far its arms reach to each side (54 grid units), world units.
constexpr double FIGURE_HEIGHT = 16.0 * ::testing::road::FIGURE_TOP;
constexpr double FIGURE_HALF_WIDTH = 16.0 * 54;

// A character of a step line: its slot, its kind and where it stands.
struct Standing {
  int slot = -1;  // -1 the player
  std::int64_t kind = 0;
  drawn::Place place{};
  // Whether the plan puts it in the place: its pixels are looked for.
  bool planned = true;
};

// What a step line tells of the camera and of who stands where.
struct StepView {
  double time = 0;
  drawn::Place eye{};
  double heading = 0;
  Standing player;
  std::vector<Standing> characters;
};

inline std::int64_t number_of(const std::string& line, std::string_view key) {
  return std::stoll(field(line, key).value_or("0"));
}

inline StepView step_view_of(const std::string& line) {
  StepView s;
  s.time = std::stod(field(line, "time").value_or("0"));
  s.eye = {static_cast<double>(number_of(line, "camera.x")), static_cast<double>(number_of(line, "camera.y")),
           static_cast<double>(number_of(line, "camera.z"))};
  s.heading = static_cast<double>(number_of(line, "camera.heading"));
  s.player.place = {static_cast<double>(number_of(line, "corve.x")), static_cast<double>(number_of(line, "corve.y")),
                    static_cast<double>(number_of(line, "corve.z"))};
  const std::int64_t count = number_of(line, "chars.count");
  for (int j = 0; j < count; ++j) {
    if (field(line, fmt::format("chars.{}.used", j)) != "1") continue;
    const auto p = listed(line, fmt::format("chars.{}.position", j));
    if (p.size() != 3) continue;
    s.characters.push_back({j, number_of(line, fmt::format("chars.{}.kind", j)),
                            {std::stod(p[0]), std::stod(p[1]), std::stod(p[2])}});
  }
  return s;
}

// The view of every step line, by its game frame.
inline std::map<std::uint64_t, StepView> step_views_of(const fs::path& named) {
  std::map<std::uint64_t, StepView> out;
  each_step_line(named, [&](const std::string& line) {
    const StepView s = step_view_of(line);
    out[static_cast<std::uint64_t>(s.time)] = s;
  });
  return out;
}

// The first game frame from `frame` on, within `reach`, of which the run
// kept a picture.
inline std::optional<std::uint64_t> pictured(const RoadRun& run, std::uint64_t frame, std::uint64_t reach = 4) {
  for (std::uint64_t f = frame; f < frame + reach; ++f)
    if (fs::exists(run.out / fmt::format("frame-{:06}.png", f))) return f;
  return std::nullopt;
}

// How a picture of play is read: how far the camera's heading may be from
// the step's (a picture between two steps of a turn), the least agreement
// of the room with the fitted camera, the margin of a figure's box in
// pixels, the least share of its box a figure in view covers, and the most
// of the picture's figure pixels that may lie outside every figure's box.
struct Reading {
  double heading_reach = 0;
  double room_agrees = 0.7;
  double margin = 2;
  double covered = 0.15;
  double astray = 0.05;
};

// The figures standing in a picture seen through `camera`: each the plan
// puts there (the player, the characters of its spawns) looked for where
// it stands in view, and no figure pixels where none stands. The slots of
// the planned figures in view (-1 the player), and what is not so.
struct FiguresSeen {
  std::set<int> in_view;
  std::vector<std::string> faults;
};
inline FiguresSeen figures_seen(const drawn::Pixels& pixels, const drawn::Camera& camera,
                                const std::vector<Standing>& figures, const Reading& reading) {
  FiguresSeen out;
  std::vector<drawn::Box> boxes;
  for (const Standing& figure : figures) {
    const std::string who = figure.slot < 0 ? std::string("the player")
                                            : fmt::format("slot {} (kind {})", figure.slot, figure.kind);
    const auto loose = drawn::figure_box(camera, figure.place, FIGURE_HEIGHT, FIGURE_HALF_WIDTH, reading.margin,
                                         pixels.width, pixels.height);
    if (loose) boxes.push_back(*loose);
    if (!figure.planned) continue;
    if (!drawn::in_view(camera, figure.place, FIGURE_HEIGHT, 1, pixels.width, pixels.height)) continue;
    out.in_view.insert(figure.slot);
    const auto tight =
        drawn::figure_box(camera, figure.place, FIGURE_HEIGHT, FIGURE_HALF_WIDTH, 0, pixels.width, pixels.height);
    if (!loose || !tight) continue;
    const std::size_t there = drawn::figure_pixels(pixels, *loose);
    const double need = std::max(2.0, reading.covered * static_cast<double>(tight->area()));
    if (static_cast<double>(there) < need)
      out.faults.push_back(fmt::format(
          "{} at {},{},{} is not drawn where it stands: {} figure pixels in x {} to {}, y {} to {}, of {} in the "
          "picture, where {} are looked for",
          who, figure.place[0], figure.place[1], figure.place[2], there, loose->x0, loose->x1, loose->y0, loose->y1,
          drawn::figure_pixels(pixels), need));
  }
  const std::size_t all = drawn::figure_pixels(pixels), astray = drawn::figure_pixels_outside(pixels, boxes);
  if (static_cast<double>(astray) > 3 + reading.astray * static_cast<double>(all))
    out.faults.push_back(fmt::format("{} of the picture's {} figure pixels lie where no figure stands", astray, all));
  return out;
}

inline std::set<int> expect_figures_seen(const drawn::Pixels& pixels, const drawn::Camera& camera,
                                         const std::vector<Standing>& figures, const Reading& reading) {
  const FiguresSeen seen = figures_seen(pixels, camera, figures, reading);
  for (const std::string& fault : seen.faults) ADD_FAILURE() << fault;
  return seen.in_view;
}

inline drawn::Pixels pixels_of(const png_read::Decoded& picture) {
  return {picture.width, picture.height, picture.channels, picture.bytes};
}

// The room as a picture of play shows it: the camera at the step's eye and
// heading (within the reach), at the pitch with which the plan's room
// agrees best with the picture, and that agreement at least the reading's.
inline drawn::Fit expect_room_drawn(const drawn::Pixels& pixels, const StepView& view, const plan::Room& room,
                                    plan::Code code, const Reading& reading) {
  const drawn::Fit fit = drawn::fit(view.eye, view.heading, reading.heading_reach, room, code, pixels);
  EXPECT_GE(fit.agreement, reading.room_agrees)
      << fmt::format("the room (x {} to {}, z {} to {}) is not drawn where the plan's room lies through the camera "
                     "at {},{},{} heading {} (best pitch {} heading {})",
                     16 * room.x0, 16 * room.x1, 16 * room.z0, 16 * room.z1, view.eye[0], view.eye[1], view.eye[2],
                     view.heading, fit.pitch, fit.heading);
  return fit;
}

// Who stands in a place of the plan at a step: the player and the
// characters of its spawns, looked for; the place's other characters, who
// may be drawn where they stand too, but are not looked for.
inline std::vector<Standing> place_figures(const StepView& view, const ::testing::road::Place& place) {
  std::set<std::int64_t> spawned;
  for (const auto& spawn : place.spawns) spawned.insert(spawn.kind);
  std::vector<Standing> figures{view.player};
  for (Standing c : view.characters) {
    c.planned = spawned.contains(c.kind);
    figures.push_back(c);
  }
  return figures;
}

// A picture of play in a place of the plan: its room and its figures where
// they stand.
inline std::set<int> expect_place_drawn(const png_read::Decoded& picture, const StepView& view,
                                        const ::testing::road::Place& place, plan::Code code, const Reading& reading,
                                        const std::string& what) {
  const std::vector<Standing> figures = place_figures(view, place);
  SCOPED_TRACE(what);
  EXPECT_GT(picture.width, 0u) << "no picture";
  if (picture.width == 0) return {};
  const drawn::Fit fit = expect_room_drawn(pixels_of(picture), view, place.room, code, reading);
  return expect_figures_seen(pixels_of(picture), fit.camera, figures, reading);
}

// How well the room a picture shows agrees with the plan's room seen from
// the eye of step `from`, from that of step `to`, and from the seven eyes
// evenly between them, each with its heading and pitch fitted about the
// steps' headings at that share of the way: where a picture blends the two
// steps' views, an eye between them sees it best.
inline std::vector<double> seen_between(const drawn::Pixels& pixels, const StepView& from, const StepView& to,
                                        const plan::Room& room, plan::Code code) {
  constexpr int SHARES = 8;
  // Headings are 4096ths of a turn: the shorter way between the two.
  const double turned = std::remainder(to.heading - from.heading, 4096.0);
  std::vector<double> out;
  for (int k = 0; k <= SHARES; ++k) {
    const double t = static_cast<double>(k) / SHARES;
    drawn::Place eye{};
    for (std::size_t i = 0; i < 3; ++i) eye[i] = from.eye[i] + t * (to.eye[i] - from.eye[i]);
    out.push_back(drawn::fit(eye, from.heading + t * turned, 64, room, code, pixels).agreement);
  }
  return out;
}

}  // namespace quellmoor_vantorel::road_runs
