#pragma once
// Before the game proper: the warning picture fading in over 64 steps, then
// the two logo states, which load the first assets of play, give the options
// their first-start values, read the options from the settings file, choose
// the save the automatic load would take and the demo the title will play.

#include <cstdint>

#include "engine/core/src/draw2d.hpp"
#include "game/src/step.hpp"

namespace game::world { struct World; }

namespace game::frame::logos {

// One step of the boot warning; the stage is 3 once it has ended.
void boot_warning(world::World& world, StepIo& io);

// The logo states' step machines (by step word 0).
void torvan(world::World& world, StepIo& io);
void bryl(world::World& world, StepIo& io);

// Which of equal save numbers a listing picks.
enum class Ties : std::uint8_t { Later, First };
// Follows the save listing: on a new listing, chooses the entry the
// automatic load would take (the chosen save's number, else the highest).
// With later ties (the logos') the later of equal numbers, and a chosen save
// not listed keeps the cursor; with first ties (the title's) the first, and
// an unlisted chosen save gives the highest.
void follow_save_listing(world::World& world, StepIo& io, Ties ties = Ties::Later);

// Clamps the options' screen offset (−11 … 11, −8 … 8) and keeps it.
void clamp_offset(world::World& world);

// Sets the canvas and the World's copy of its size.
void set_screen(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t width, std::int32_t height);

// Draws the first picture ever requested across the canvas, as the warning does.
void draw_warning(world::World& world, StepIo& io, std::uint32_t ticket);

}  // namespace game::frame::logos
