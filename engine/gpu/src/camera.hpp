#pragma once
// The console camera's view: the rows that take a world place to the view
// (x right, y down, z the depth ahead), with the game's proportion factor
// folded in, and the lens the frame's own picture is drawn with.

#include <array>
#include <optional>

#include "engine/core/src/scene.hpp"

namespace gpu::camera {

// Three rows of four: (turn | move); row 2 gives the view depth.
using ViewRows = std::array<std::array<float, 4>, 3>;

// The game's proportion factor B as whole 4096ths, or 0 when a side is
// below 1 (q = ((H × 16384) / W) / 3, each division toward zero).
int proportion_4096(float screen_width, float screen_height);

// The view rows of the camera: R = D⁻¹ M⁻¹ D with D = diag(1, B, 1) and the
// move −R · place; none when a screen side is below 1 or the turn has no
// inverse (|det| below 1e-12).
std::optional<ViewRows> world_to_view(const engine::scene::Camera& camera);

// The nearest depth drawn, in metres.
inline constexpr float NEAR = 0.05f;

struct Lens {
  float fx = 0;
  float fy = 0;
  float near = NEAR;
  bool operator==(const Lens&) const = default;
};

// The lens of the frame's own picture (the game's screen on a 4:3
// picture); none when the projection distance or the screen height is not
// above 0 or a side is below 1.
std::optional<Lens> lens_of(const engine::scene::Camera& camera);

// The view place of a world place.
std::array<float, 3> apply(const ViewRows& rows, const std::array<float, 3>& place);

}  // namespace gpu::camera
