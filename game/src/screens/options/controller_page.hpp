#pragma once
// The options' controller page: its preparation while the screen is black
// (the controller picture and its atlas, the button icons asked, the
// 320 × 240 canvas), and each step of the page: the icon strip once the
// icons have come, the input with its rules for giving buttons, the
// presets, the drawing and the way out.

#include <cstdint>
#include <span>

#include "game/src/screens/options/draw.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::options::controller_page {

// The controller picture list the program carries (one zstd frame).
std::span<const std::uint8_t> carried_pictures();

// Options step 9 once black: reads `pictures` (the carried list unless a
// test gives its own) and readies the page; then options step 4.
void prepare(world::World& world, StepIo& io, std::span<const std::uint8_t> pictures);

// One step of options step 4.
void run(world::World& world, StepIo& io, Links& links);

}  // namespace game::screens::options::controller_page
