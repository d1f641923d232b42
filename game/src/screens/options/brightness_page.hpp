#pragma once
// The options' brightness page (options step 3): its own page steps, the
// input of every row, "Default" with its slide of the level back to 3, the
// brightness picture with its tick lines or the previews of game places,
// and the way out.

#include <cstdint>

#include "engine/core/src/draw2d.hpp"
#include "game/src/screens/options/draw.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::screens::options { struct Brightness; }

namespace game::screens::options::brightness_page {

// How many rows the page offers: 2 with the black level off, 4 without
// HDR, 5 with the HDR mode off, else 7.
std::int32_t row_count(const Brightness& b);

// One step of the page; false when it went back to play (nothing drawn).
bool run(world::World& world, StepIo& io, Links& links);

// The page's row and hint in the show-the-game strip; answers the row shown
// and the row count.
std::pair<std::int32_t, std::int32_t> strip_row(world::World& world, engine::draw2d::Canvas& canvas, Links& links);

}  // namespace game::screens::options::brightness_page
