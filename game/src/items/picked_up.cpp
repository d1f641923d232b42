/*
 * Turns an item number into its model's disc file, trying runs of numbers first, then single
 * items, then a shared default.
 */
#include "game/src/items/picked_up.hpp"

namespace game::items::picked_up {

std::uint32_t model_file(std::uint8_t item) {
  const std::uint32_t i = item;
  // Runs of items whose files follow their numbers.
  struct Run {
    std::uint32_t first, last, add;
  };
  static constexpr Run RUNS[] = {{65, 85, 1457},   {96, 102, 1449},  {104, 106, 1448}, {107, 110, 1449},
                                 {112, 129, 1448}, {132, 133, 1446}, {160, 163, 1423}, {192, 194, 1395},
                                 {224, 226, 1366}};
  for (const Run& r : RUNS) {
    // Item 70 lies in 65 to 85 and gives 1527; item 111 lies in no run and has no case, so it gets
    // 1515.
    if (r.first <= i && i <= r.last) return i + r.add;
  }
  switch (i) {
    case 32: return 1516;
    case 34: return 1517;
    case 87: return 1534;
    case 88: return 1543;
    case 103: return 1555;
    case 130: return 1581;
    case 134: return 1582;
    case 135: return 1580;
    default: return 1515;
  }
}

}  // namespace game::items::picked_up
