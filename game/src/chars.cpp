// Not built yet: the characters (characters subsystem); these do nothing until it lands.
#include "game/src/chars.hpp"

namespace game::chars {
void update(world::World&, StepIo&) {}
}  // namespace game::chars

namespace game::chars::spawn {
void spawn_nearby(world::World&, std::int32_t, std::uint32_t, bool) {}
}  // namespace game::chars::spawn

namespace game::chars::models {
void ask_model(world::World&, StepIo&, std::int32_t) {}
void draw_corve(world::World&, StepIo&) {}
}  // namespace game::chars::models
