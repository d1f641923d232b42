/*
 * Collects a frame's paper map drawing calls as plain records and hands them on together. The
 * other draw functions only append to Links; flush replays the records in order through the paper
 * map screen, puts the result on the canvas and keeps the list in world.track.paper. draw_still
 * bypasses Links and draws at once, so it and flush each overwrite the record the other left.
 */
#include "game/src/maps/paper.hpp"

#include <utility>

#include "game/src/frame/logos.hpp"
#include "game/src/screens/paper_map.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::paper {

namespace {

constexpr std::int32_t TOWN_MAP = 1;

Shown& shown(world::World& world) { return world.track.paper; }

// args holds seven numbers, which draw_markings fills completely, so a call may not pass more.
// Shorter calls leave the rest at 0, which lets equal calls compare equal.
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

void flush(world::World& world, Links& links, StepIo& io) {
  // The paper map screen's own drawing lays the frame's calls on the canvas.
  namespace screen = screens::paper_map;
  screen::Links out;
  for (const Draw& d : links.draws) {
    const auto& a = d.args;
    switch (d.kind) {
      case Kind::Map: screen::draw_map(world, out, a[0], a[1], a[2]); break;
      case Kind::Markings: screen::draw_markings(world, out, a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
      case Kind::Corve: screen::draw_corve(world, out, a[0], a[1], a[2], a[3]); break;
      case Kind::ClosingFrames: screen::draw_closing_frames(out, a[0], a[1], a[2], a[3], a[4]); break;
      // None of the functions that append to Links adds a Still; draw_still records it after
      // drawing.
      case Kind::Still: break;
    }
  }
  out.flush(io.canvas);
  // The exchange empties the list for the next frame; otherwise these draws would be replayed by
  // the next flush.
  shown(world).handed = std::exchange(links.draws, {});
}

void read_map_picture(world::World& world, StepIo& io, std::int32_t map) {
  screens::paper_map::read_map_picture(world, io, map);
}

void draw_still(world::World& world, StepIo& io) {
  screens::paper_map::draw_still(world, io.canvas);
  shown(world).handed = {Draw{Kind::Still, {world.paper_map.picture_map}}};
}

void read_town_map(world::World& world, StepIo& io) {
  screens::paper_map::read_map_picture(world, io, TOWN_MAP);
  screens::paper_map::read_markings(world, io, TOWN_MAP);
}

void map_screen(world::World& world, StepIo& io, bool on) {
  frame::logos::set_screen(world, io.canvas, 320, on ? 448 : 224);
  frame::logos::clamp_offset(world);
}

}  // namespace game::maps::paper
