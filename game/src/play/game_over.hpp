#pragma once
// The game-over sequence: the fades, "GAME OVER", a tip picture chosen by
// weight with the game's random generator (tips not yet seen, those that
// fit what the player carries weighing more), and the warm boot at its end.

#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::play::game_over {

inline constexpr std::int32_t TIPS = 15;
// The tip pictures are disc files 1949 + tip.
inline constexpr std::uint32_t FIRST_TIP_FILE = 1949;

// One step of the sequence, by event.step.
void run(world::World& world, StepIo& io);

// Chooses the tip: clears the seen tips first when all are seen, advances
// the random generator once and picks by weight; answers the tip.
std::uint8_t choose_tip(world::World& world);

// Draws the tip picture across the canvas once it is in; the world is
// hidden for the frame in every case.
void draw_tip(world::World& world, StepIo& io);

}  // namespace game::play::game_over
