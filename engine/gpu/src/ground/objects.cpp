#include "engine/gpu/src/ground/objects.hpp"

#include <algorithm>

namespace gpu::ground::objects {

void seen_spread(std::vector<std::array<std::uint8_t, 2>>& texels, const std::vector<bool>& closed,
                 std::uint32_t width) {
  const std::size_t n = std::min(texels.size(), closed.size());
  if (width == 0 || n == 0) return;
  const bool any_closed = std::any_of(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(n), [](bool c) { return c; });
  const bool any_open = std::any_of(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(n), [](bool c) { return !c; });
  if (!any_closed || !any_open) return;
  const std::int64_t w = width, rows = static_cast<std::int64_t>(n) / w;
  std::vector<bool> known(n);
  for (std::size_t i = 0; i < n; ++i) known[i] = !closed[i];
  std::vector<std::pair<std::size_t, std::array<std::uint8_t, 2>>> found;
  for (;;) {
    found.clear();
    for (std::int64_t y = 0; y < rows; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(y * w + x);
        if (known[i]) continue;
        std::uint32_t sum[2] = {0, 0}, count = 0;
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::int64_t nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= rows) continue;
            const auto j = static_cast<std::size_t>(ny * w + nx);
            if (!known[j]) continue;
            sum[0] += texels[j][0], sum[1] += texels[j][1], ++count;
          }
        if (count == 0) continue;
        found.push_back({i, {static_cast<std::uint8_t>((sum[0] + count / 2) / count),
                             static_cast<std::uint8_t>((sum[1] + count / 2) / count)}});
      }
    }
    if (found.empty()) return;
    for (const auto& [i, v] : found) texels[i] = v, known[i] = true;
  }
}

}  // namespace gpu::ground::objects
