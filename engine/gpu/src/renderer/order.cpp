/*
 * Turns view depths into the console's drawing times and joins the screen reach of the draws kept
 * in order. A nearer depth gives a larger time, and a larger time means drawn later. The last two
 * functions walk both command lists and yield the sort of box and earliest time that order_pass
 * uses to cut its work.
 */
#include "engine/gpu/src/renderer/order.hpp"

#include <algorithm>
#include <cmath>

namespace gpu::renderer {

// Below 0.125 m the floor of 32 units holds, so the smallest step is 4; a depth of 1 m gives 256 /
// 8 = 32.
float order_steps(float z) { return std::floor(std::max(z * 256.0f, 32.0f) / 8.0f); }

float face_order(const Vec4& o, const std::array<float, 4>& z) {
  const float far = std::max({0.0f, z[0], z[1], z[2], z[3]});
  const float depth = o[1] > 0.5f ? (z[0] + z[1] + z[2] + z[3]) / 4.0f : far;
  return o[2] - (o[0] + order_steps(depth));
}

float effect_order(const Vec4& o, const Vec4& extra, float depth) {
  const float at = extra[3] > 0.0f ? extra[3] : depth - extra[1];
  return o[2] - (o[0] + order_steps(at));
}

float nearer_of(const Vec4& extra, std::uint32_t stack, std::span<const float> sheets, float z) {
  if (extra[3] > 0.0f) return extra[3];
  const std::uint32_t sheet = stack >> 8;
  float over = 0;
  if (extra[3] < 0.0f && sheet > 0) {
    // A negative extra[3] is a one-based start in `sheets`, and the sheet number is one-based too:
    // -5 with stack 0x203 reads index 5 - 1 + 2 - 1 = 5, and the low byte takes off three stack
    // steps more.
    const std::size_t at = static_cast<std::size_t>(-extra[3]) - 1 + sheet - 1;
    if (at < sheets.size()) over = sheets[at];
  }
  return z - extra[1] - over - static_cast<float>(stack & 0xFFu) * STACK_STEP;
}

std::optional<PixelReach> order_box(std::span<const Cmd> opaque, std::span<const Cmd> blended,
                                    const std::optional<camera::Lens>& lens, std::array<float, 4> viewport,
                                    std::array<std::uint32_t, 2> size) {
  PixelReach box;
  // Nothing leaves the box as it is, and Everywhere, once joined, stays.
  const auto join = [&](const PixelReach& r) {
    if (r.tag == PixelReach::Tag::Nothing || box.tag == PixelReach::Tag::Everywhere) return;
    if (r.tag == PixelReach::Tag::Everywhere || box.tag == PixelReach::Tag::Nothing) {
      box = r;
      return;
    }
    box = {PixelReach::Tag::Rectangle, std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
           std::max(box.y1, r.y1)};
  };
  for (const auto list : {opaque, blended}) {
    for (const Cmd& c : list) {
      // A light in order whose reach is not known may be anywhere.
      if (c.in_order) {
        join(c.reach.tag == Reach::Tag::Nothing ? PixelReach{PixelReach::Tag::Everywhere}
                                                : c.reach.on(lens, {0, 0}, viewport, 1.0f, size));
      }
    }
  }
  if (box.tag == PixelReach::Tag::Everywhere) box = {PixelReach::Tag::Rectangle, 0, 0, size[0], size[1]};
  if (box.tag != PixelReach::Tag::Rectangle || box.x1 <= box.x0 || box.y1 <= box.y0) return std::nullopt;
  return box;
}

std::optional<float> earliest_in_order(std::span<const Cmd> opaque, std::span<const Cmd> blended) {
  std::optional<float> earliest;
  for (const auto list : {opaque, blended}) {
    for (const Cmd& c : list) {
      if (!c.in_order) continue;
      // One unknown time makes the whole answer unknown; order_pass then drops no face by its
      // time.
      if (!std::isfinite(c.earliest_time)) return std::nullopt;
      earliest = earliest ? std::min(*earliest, c.earliest_time) : c.earliest_time;
    }
  }
  return earliest;
}

}  // namespace gpu::renderer
