#pragma once
// Not built yet: the camera (camera subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::camera {
// The camera.
struct Camera {
  std::int32_t light = 1;  // zero forces the flare's glow off
};
}  // namespace game::camera
