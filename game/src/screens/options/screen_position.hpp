#pragma once
// The screen position page: the d-pad moves the whole picture by whole
// steps over a test pattern, Enter swaps its backdrop between black and
// white with a cross-fade, Cancel goes back to the main page.

#include <cstdint>

#include "game/src/screens/options/draw.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::options::screen_position {

// The ranges the picture offset is kept in.
inline constexpr std::int32_t X_LIMIT = 11;
inline constexpr std::int32_t Y_LIMIT = 8;

// One step of the page: input, cross-fade and its draws into `links`.
void run(world::World& world, StepIo& io, Links& links);

}  // namespace game::screens::options::screen_position
