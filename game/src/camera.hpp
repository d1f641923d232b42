#pragma once
// Not built yet: the camera (camera subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::camera {
// The view the camera publishes for the step: its matrix (Q12) and eye
// position (world units >> 4), in force once the camera has set it.
struct View {
  std::array<std::array<std::int32_t, 3>, 3> matrix{};
  std::array<std::int32_t, 3> eye{};
  bool in_force = false;
};

// The camera.
struct Camera {
  std::int32_t light = 1;  // zero forces the flare's glow off
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t heading = 0;
  std::int32_t heading_memory = 0;  // the heading it turns back to
  std::uint16_t projection = 0;
  std::uint16_t normal = 0;  // the projection without the borders
};
}  // namespace game::camera
