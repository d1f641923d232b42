/*
 * Turns the scene's camera into numbers for drawing: three rows that take a world place into the
 * view, and two lens factors. Both start from the same whole-number proportion and give none when
 * it is 0.
 */
#include "engine/gpu/src/camera.hpp"

#include <cmath>
#include <cstdint>

#include "engine/core/src/matrix3.hpp"

namespace gpu::camera {

namespace {

// A screen side as the whole number the game keeps, or 0 when below 1.
std::int64_t whole_side(float side) {
  // The range test comes before the cast, as casting NaN or a huge float to an integer is
  // undefined. The upper limit also keeps the later product with 16384 inside 64 bits.
  if (!std::isfinite(side) || side < 1.0f || side > 1.0e9f) return 0;
  return static_cast<std::int64_t>(side);
}

}  // namespace

int proportion_4096(float screen_width, float screen_height) {
  const std::int64_t w = whole_side(screen_width);
  const std::int64_t h = whole_side(screen_height);
  if (w == 0 || h == 0) return 0;
  // A 320 by 240 screen gives 240 * 16384 / 320 = 12288, then 4096, a factor of exactly 1.
  return static_cast<int>(((h * 16384) / w) / 3);
}

std::optional<ViewRows> world_to_view(const engine::scene::Camera& camera) {
  const int q = proportion_4096(camera.screen_width, camera.screen_height);
  if (q <= 0) return std::nullopt;
  const double b = q / 4096.0;
  const auto& t = camera.turn;
  engine::matrix3::Matrix3 m{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) m[r][c] = t[r * 3 + c];
  }
  const std::optional<engine::matrix3::Matrix3> inv = engine::matrix3::inverse(m);
  if (!inv) return std::nullopt;
  const double d[3] = {1.0, b, 1.0};
  ViewRows rows{};
  for (int r = 0; r < 3; ++r) {
    double move = 0;
    for (int c = 0; c < 3; ++c) {
      // Entry by entry this is D⁻¹ M⁻¹ D, so only row 1 and column 1 change, and their shared
      // entry does not. The test on q above keeps b from being 0.
      const double v = (*inv)[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] * d[c] / d[r];
      rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<float>(v);
      move -= v * camera.place[static_cast<std::size_t>(c)];
    }
    rows[static_cast<std::size_t>(r)][3] = static_cast<float>(move);
  }
  return rows;
}

std::optional<Lens> lens_of(const engine::scene::Camera& camera) {
  const int q = proportion_4096(camera.screen_width, camera.screen_height);
  if (q <= 0 || !(camera.projection > 0.0f)) return std::nullopt;
  const float b = static_cast<float>(q) / 4096.0f;
  const float h = static_cast<float>(whole_side(camera.screen_height));
  Lens lens;
  lens.fy = 2.0f * camera.projection * b / h;
  lens.fx = 0.75f * lens.fy;
  return lens;
}

std::array<float, 3> apply(const ViewRows& rows, const std::array<float, 3>& place) {
  std::array<float, 3> out{};
  for (std::size_t r = 0; r < 3; ++r) {
    out[r] = rows[r][0] * place[0] + rows[r][1] * place[1] + rows[r][2] * place[2] + rows[r][3];
  }
  return out;
}

}  // namespace gpu::camera
