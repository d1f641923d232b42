#pragma once
// What the inventory screen shows each step: the panels and their frames,
// the highlight gliding between areas with its trail, the labels, the item
// panel's typed name and description, the commands with their cursor, the
// heart trace of the health panel, the look picture and the ring's places
// (which the item models are drawn from).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "game/src/screens/inventory/flow.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::inventory::draw {

// The screen's pending 2D draws, each with its key, in centred coordinates.
struct Links {
  std::vector<std::pair<std::uint16_t, engine::draw2d::Draw>> pending;

  void push(std::uint16_t key, const engine::draw2d::Draw& draw) { pending.emplace_back(key, draw); }
  // Appends the pending draws to the canvas, highest key first (added order
  // within a key), moved by half the canvas; the list is used up.
  void flush(engine::draw2d::Canvas& canvas);
};

// The highlight box of a selection.
Box box_of(std::int32_t selection);
// The box of this step's glide from the previous selection to the current.
Box glide(const world::World& world);
// The glyphs the name typing counts.
std::int32_t glyph_count(std::string_view text);
// One step of the heart trace: its state moved on, its pieces (strips of
// the background picture's grid) pushed once the background has arrived.
void heart_trace(world::World& world, Links& links, std::optional<engine::draw2d::TexId> background);
// The panel frames' colour of a difficulty (-1 easy, 0 normal, 1 hard).
engine::scene::Rgb difficulty_colour(std::int32_t difficulty);
// The ring's places for the step: place, depth and turn around the shown position.
void place_ring(world::World& world);
// The corner greys (b, c, a) of the look picture's quad at opening o.
std::array<std::int32_t, 3> look_greys(std::int32_t o);

// Everything the screen shows this step.
void draw(world::World& world, StepIo& io);
// Lets the look picture go.
void forget_look(world::World& world, StepIo& io);
// Lets the screen's pictures go before an opening.
void forget_pictures(world::World& world, StepIo& io);

}  // namespace game::screens::inventory::draw
