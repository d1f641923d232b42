#pragma once
// The paper map screen: one of the paper maps the player holds, with the
// markings the story has earned, the player's arrow, arrows to the other
// floors, a zoomed view that scrolls and a switch between floors. Place
// scripts use the picture, marking and arrow drawing to show a map in a
// scene.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::paper_map {

// A map picture drawn: the map and the game's own texture of it.
struct Drawn {
  std::int32_t map = 0;
  engine::draw2d::TexId texture = 0;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// The companion's finer pictures on the card: (map, texture).
using Finer = std::vector<std::pair<std::uint32_t, engine::draw2d::TexId>>;

// The paper map screen's state.
struct PaperMap {
  // The finer papers and marks the play lays in; drawn in place of the game's own.
  Finer finer_papers;
  Finer finer_marks;
  // What this pass drew of a map picture and of marks, which the play looks
  // for finer pictures of.
  std::optional<Drawn> paper_drawn;
  std::optional<Drawn> marks_drawn;
  std::int32_t floor = 0;       // the map shown
  std::int32_t next_floor = 0;  // the map switched to
  std::int32_t markings = 0;    // the markings picture asked for, -1 none
  std::int32_t zoom = 0;        // 4096 unzoomed, down to 0 fully zoomed
  std::int32_t zoomed_in = 0;
  std::int32_t scroll[2] = {0, 0};  // the zoom centre, 20.12 map units; x −1 unset
  std::int32_t arrow[2] = {0, 0};    // the arrow's place the last step drew it
  bool corve_on_map = false;         // the arrow was drawn the last step
  std::uint8_t leave = 0;  // 1 the opening's waiting step; 2 returning to the inventory
  bool models_asked = false;  // the ring's item models were asked again on leaving
  bool picture_asked = false;
  std::uint32_t picture_ticket = 0;
  std::int32_t picture_map = -1;  // the map the picture was asked for
  bool markings_asked = false;
  std::uint32_t markings_ticket = 0;
};

// The player's place and heading on a paper map.
struct Place {
  std::int16_t x = 0, y = 0;
  std::uint16_t heading = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// The screen's pending draws, each with its layer, in centred coordinates.
struct Links {
  std::vector<std::pair<std::uint8_t, engine::draw2d::Draw>> pending;

  void push(std::uint8_t layer, const engine::draw2d::Draw& draw) { pending.emplace_back(layer, draw); }
  // Appends the pending draws to the canvas, highest layer first and the
  // last added first within a layer, moved to top-left coordinates; the list
  // is used up.
  void flush(engine::draw2d::Canvas& canvas);
};

// A new pass: nothing of it drawn yet (the 2D layer's full-resolution flag
// included).
void new_pass(world::World& world);
// Asks for a map's markings picture (none when its byte is 255).
void read_markings(world::World& world, StepIo& io, std::int32_t map);
// Asks for a map's picture, letting the one asked before go.
void read_map_picture(world::World& world, StepIo& io, std::int32_t map);
// The paper map screen's work for one step.
void update(world::World& world, StepIo& io);

// The map picture at a view (offsets in map units, scale 4096 unzoomed);
// it marks the 2D layer as showing a full-resolution picture.
void draw_map(world::World& world, Links& links, std::int32_t x, std::int32_t y, std::int32_t scale);
// Map n's marks: mode 1 by the story flags, mode 2 the one mark of `flag`,
// other modes every mark in the state `flag` picks.
void draw_markings(world::World& world, Links& links, std::int32_t mode, std::int32_t n, std::int32_t flag,
                   std::int32_t brightness, std::int32_t x, std::int32_t y, std::int32_t scale);
// The player's arrow on map n when it is the save's map; the arrow's map
// place, x in the low 16 bits and y in the high (0 when not drawn).
std::uint32_t draw_corve(world::World& world, Links& links, std::int32_t n, std::int32_t x, std::int32_t y,
                         std::int32_t scale);
// The player's place on paper map n, if he is on it.
std::optional<Place> corve_on_map(const world::World& world, std::int32_t n);
// The map picture asked last as one full-screen picture.
void draw_still(world::World& world, engine::draw2d::Canvas& canvas);
// A map folding into the rectangle (x, y, w, h) as t runs; answers y.
std::int32_t draw_closing_frames(Links& links, std::int32_t t, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h);

}  // namespace game::screens::paper_map
