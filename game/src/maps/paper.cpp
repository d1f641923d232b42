#include "game/src/maps/paper.hpp"

#include <utility>

#include "game/src/frame/logos.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::paper {

namespace {

constexpr std::uint32_t FIRST_MAP_FILE = 1896;
constexpr std::uint32_t FIRST_MARKINGS_FILE = 1910;
constexpr std::int32_t TOWN_MAP = 1;

Shown& shown(world::World& world) { return world.track.paper; }

void add(Links& links, Kind kind, std::initializer_list<std::int32_t> args) {
  Draw d{kind, {}};
  std::size_t i = 0;
  for (const std::int32_t a : args) d.args[i++] = a;
  links.draws.push_back(d);
}

}  // namespace

void draw_map(world::World&, Links& links, std::int32_t x, std::int32_t y, std::int32_t scale) {
  add(links, Kind::Map, {x, y, scale});
}

void draw_markings(world::World&, Links& links, std::int32_t mode, std::int32_t map, std::int32_t flag,
                   std::int32_t level, std::int32_t x, std::int32_t y, std::int32_t scale) {
  add(links, Kind::Markings, {mode, map, flag, level, x, y, scale});
}

void draw_corve(world::World&, Links& links, std::int32_t map, std::int32_t x, std::int32_t y,
                std::int32_t scale) {
  add(links, Kind::Corve, {map, x, y, scale});
}

void draw_closing_frames(Links& links, std::int32_t progress, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h) {
  add(links, Kind::ClosingFrames, {progress, x, y, w, h});
}

void flush(world::World& world, Links& links, StepIo&) { shown(world).handed = std::exchange(links.draws, {}); }

void read_map_picture(world::World& world, StepIo& io, std::int32_t map) {
  const auto& files = world.data->paper_maps.files;
  if (map < 0 || static_cast<std::size_t>(map) >= files.size()) return;
  const auto file = static_cast<std::uint32_t>(FIRST_MAP_FILE + files[static_cast<std::size_t>(map)]);
  Shown& s = shown(world);
  s.picture = world.files.request_picture(io.loads, world.data->record_name(file));
  s.picture_requested = true;
  s.map = map;
}

void draw_still(world::World& world, StepIo&) {
  shown(world).handed = {Draw{Kind::Still, {shown(world).map}}};
}

void read_town_map(world::World& world, StepIo& io) {
  read_map_picture(world, io, TOWN_MAP);
  const auto& bytes = world.data->paper_maps.marking_files;
  if (bytes.size() < 2 || bytes[TOWN_MAP] == -1) return;
  Shown& s = shown(world);
  const auto file = static_cast<std::uint32_t>(FIRST_MARKINGS_FILE + bytes[TOWN_MAP]);
  s.markings = world.files.request_picture(io.loads, world.data->record_name(file));
  s.markings_requested = true;
}

void map_screen(world::World& world, StepIo& io, bool on) {
  frame::logos::set_screen(world, io.canvas, 320, on ? 448 : 224);
  frame::logos::clamp_offset(world);
}

}  // namespace game::maps::paper
