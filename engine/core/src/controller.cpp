#include "engine/core/src/controller.hpp"

namespace engine::controller {

// The console pad's layout as its readings carry it.
static_assert(SELECT == 0x1 && START == 0x8);
static_assert(UP == 0x10 && RIGHT == 0x20 && DOWN == 0x40 && LEFT == 0x80);
static_assert(SHOULDERS == 0x0F00);
static_assert(TRIANGLE == 0x1000 && CIRCLE == 0x2000 && CROSS == 0x4000 && SQUARE == 0x8000);
static_assert(GAME_MASK == 0x2000FFFF);

}  // namespace engine::controller
