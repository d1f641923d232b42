// Not built yet: the event triggers and borders; these do nothing until it lands.
#include "game/src/events.hpp"

namespace game::events {
void run_triggers(world::World&, StepIo&, bool) {}
}  // namespace game::events

namespace game::events::screen {
void update_borders(world::World&, StepIo&) {}
}  // namespace game::events::screen
