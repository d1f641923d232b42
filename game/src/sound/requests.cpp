// Not built yet: the sound requests (sound subsystem); these do nothing until it lands.
#include "game/src/sound/requests.hpp"

namespace game::sound::requests {

void run_tasks(world::World&) {}

}  // namespace game::sound::requests

namespace game::sound::requests {
void stop_radio(world::World&) {}
}  // namespace game::sound::requests

namespace game::sound::requests::sfx {
void play_sound(world::World&, std::uint32_t, std::uint32_t, std::int32_t) {}
void play(world::World&, std::uint32_t) {}
void play_at_with_pitch(world::World&, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
}  // namespace game::sound::requests::sfx
