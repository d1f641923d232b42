// Not built yet: the options screens (screens subsystem); these do nothing until it lands.
#include "game/src/screens/options.hpp"

namespace game::screens::options {
void update(world::World&, StepIo&) {}
// No options page is up while the options screens are not built.
std::optional<Backdrop> backdrop(const world::World&) { return std::nullopt; }
void menu_sound(world::World&, std::uint32_t) {}
void draw_highlight(world::World&, StepIo&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void draw_bullet(world::World&, StepIo&, std::int32_t, std::int32_t, bool) {}
}  // namespace game::screens::options
