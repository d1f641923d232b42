#pragma once
// The asked views: whether a world point is seen from the frame's camera,
// answered on the card. The frame's scene is drawn into one pixel centred on
// the point, its depth cleared to the point's own, so only what lies in
// front of the point can draw; the pixel goes to a read-back slot of the
// sight, which keeps the newest answer.

#include <array>
#include <optional>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/frame.hpp"

namespace gpu::renderer {

// The lens and pick of a one-pixel view centred on a point: one console
// screen pixel spans the whole pixel and the point lies at its middle.
struct AskedLens {
  camera::Lens lens;
  std::array<float, 2> pick{0, 0};
  float depth = 0;  // the point's view depth
  bool operator==(const AskedLens&) const = default;
};

// None when the question cannot be drawn: no point, no view rows, the
// projection distance or the screen height not above 0, a screen side
// below 1, or the point not in front of the near plane.
std::optional<AskedLens> asked_lens(const engine::scene::Camera& camera, const std::optional<camera::ViewRows>& rows,
                                    const std::optional<engine::scene::Vec3>& point);

// The asked targets and their "marks" group.
OnePixel one_pixel(const gpu_backend::Device& device, gpu_backend::TextureFormat depth_format,
                   const gpu_backend::BindGroupLayout& marks_layout);

}  // namespace gpu::renderer
