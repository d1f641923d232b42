#include "game/src/screens/options/graphics_page.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace game::screens::options::graphics_page {

engine::picture::Picture step_picture(const engine::picture::Picture& picture, int, int, std::uint32_t) {
  return picture;
}

void round_row(std::vector<Reached>& list, int row, const std::optional<std::string>& label,
               const engine::picture::Picture& start, std::uint32_t height) {
  std::vector<engine::picture::Picture> met{start};
  engine::picture::Picture at = start;
  for (int steps = 1;; ++steps) {
    at = step_picture(at, row, 1, height);
    if (std::find(met.begin(), met.end(), at) != met.end()) return;
    met.push_back(at);
    const bool known = std::any_of(list.begin(), list.end(), [&](const Reached& r) { return r.reached == at; });
    if (known) continue;
    std::string name = fmt::format("{} +{}", ROWS[static_cast<std::size_t>(row)], steps);
    if (label) name = fmt::format("{}, {}", *label, name);
    list.push_back({std::move(name), row, at, start});
  }
}

}  // namespace game::screens::options::graphics_page
