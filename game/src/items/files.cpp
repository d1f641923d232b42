// Not built yet: the items (map subsystem); these do nothing until it lands.
#include "game/src/items/files.hpp"

namespace game::items::files {
void read_map_item_models(world::World&, StepIo&, std::int32_t) {}
}  // namespace game::items::files
