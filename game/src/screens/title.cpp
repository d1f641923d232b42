// Not built yet: the title screen (screens subsystem); these do nothing until it lands.
#include "game/src/screens/title.hpp"

namespace game::screens::title {
void update(world::World&, StepIo&) {}
void load_title_image(world::World&, StepIo&) {}
void draw_preparing(world::World&, StepIo&, std::uint32_t, std::uint32_t) {}
std::optional<std::string> version_line() { return std::nullopt; }
}  // namespace game::screens::title
