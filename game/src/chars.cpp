// Not built yet: the characters (characters subsystem); these do nothing until it lands.
#include "game/src/chars.hpp"

namespace game::chars {
void update(world::World&, StepIo&) {}
// No character runs yet: nothing to name.
engine::named::Values named(const world::World&) { return {}; }
}  // namespace game::chars

namespace game::chars::npc {
// No kind has its animation table read yet.
std::optional<std::int32_t> end_keyframe(const world::World&, std::size_t) { return std::nullopt; }
}  // namespace game::chars::npc

namespace game::chars::spawn {
void spawn_nearby(world::World&, std::int32_t, std::uint32_t, bool) {}
}  // namespace game::chars::spawn

namespace game::chars::models {
void ask_model(world::World&, StepIo&, std::int32_t) {}
void draw_corve(world::World&, StepIo&) {}
}  // namespace game::chars::models
