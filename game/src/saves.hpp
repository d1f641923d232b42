#pragma once
// Not built yet here: the save kept for continuing belongs to the game
// records work; the least the game loop needs of it.

#include <cstdint>

namespace game::saves {

struct SaveList {
  std::uint8_t auto_load = 0;  // the automatic load is running
  std::uint32_t countdown = 0;
};

}  // namespace game::saves
