#pragma once
// The disc files of the items' models as shown when picked up or held up in
// a scene.

#include <cstdint>

namespace game::items::picked_up {

// The disc file of item `item`'s model; items without one of their own
// share file 1515.
std::uint32_t model_file(std::uint8_t item);

}  // namespace game::items::picked_up
