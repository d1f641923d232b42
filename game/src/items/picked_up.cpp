// Not built yet: the picked-up items' models (map subsystem); these do nothing until it lands.
#include "game/src/items/picked_up.hpp"

namespace game::items::picked_up {
// No item's model is known yet.
std::optional<std::uint32_t> model_file(const world::World&, std::int32_t) { return std::nullopt; }
void let_go_view(world::World&, StepIo&, std::uint32_t) {}
void request_view(world::World&, StepIo&, std::uint32_t) {}
}  // namespace game::items::picked_up
