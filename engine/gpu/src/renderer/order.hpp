#pragma once
// The console's drawing order as the scene program keeps it, worked on the
// host: the depth steps faces go into the order by, a face's time in it,
// the depth a corner is drawn at (nearer by its draw's bias, its sheet's
// raise and its stack), and the screen box of the lights drawn in order.
// The shader's pieces of the same names follow these exactly.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/renderer/records.hpp"

namespace gpu::renderer {

// Metres one stack step draws a face nearer.
inline constexpr float STACK_STEP = 0.001f;
// The order picture where no opaque face is drawn: earlier than any time.
inline constexpr float ORDER_NONE = -1.0e30f;

// A view depth (metres) in the order's steps: 1/256 m units, at least 32, eight a step.
float order_steps(float z);

// A mesh face's time: `orders` (layer steps, averaged, share), the view
// depths of its four corner slots (a triangle's third given twice).
float face_order(const Vec4& orders, const std::array<float, 4>& depths);

// An effect corner's time: at its fixed place, else at its depth less its bias.
float effect_order(const Vec4& orders, const Vec4& extra, float depth);

// The depth a corner at view depth `z` is drawn at, of a draw's `extra`
// and the corner's stack word.
float nearer_of(const Vec4& extra, std::uint32_t stack, std::span<const float> sheets, float z);

// The pixel box covering every command drawn in order of both lists, cut
// to the target; none when it is empty.
std::optional<PixelReach> order_box(std::span<const Cmd> opaque, std::span<const Cmd> blended,
                                    const std::optional<camera::Lens>& lens, std::array<float, 4> viewport,
                                    std::array<std::uint32_t, 2> size);

// The earliest time a face of any command drawn in order can have; none
// when some such command's is not known, or none is drawn in order. An
// opaque face whose latest time is earlier hides none of them.
std::optional<float> earliest_in_order(std::span<const Cmd> opaque, std::span<const Cmd> blended);

}  // namespace gpu::renderer
