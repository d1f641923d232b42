// Not built yet: the camera (camera subsystem); these do nothing until it lands.
#include "game/src/camera/follow.hpp"

namespace game::camera::follow {
void follow(world::World&, std::int32_t) {}
}  // namespace game::camera::follow
