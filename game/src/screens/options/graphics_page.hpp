#pragma once
// The Options' graphics page as the window's making ahead walks it: its
// rows, and stepping a picture along one row. The page itself is not built
// yet: until it is, no row steps anywhere.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/picture.hpp"

namespace game::screens::options::graphics_page {

// The page's rows, by number.
inline constexpr std::array<std::string_view, 17> ROWS = {
    "Look",        "Frame_Rate", "Screen_Scale", "Size",       "Resolution", "Color_Look",
    "Smooth",      "Effects",    "Steady_3D",    "Corners",    "Textures",   "Display",
    "Clear_Maps",  "Lighting",   "Grounding",    "Performance", "Side"};

// A picture reached by stepping a row from a start picture.
struct Reached {
  std::string name;
  int row = -1;
  engine::picture::Picture reached;
  engine::picture::Picture start;
};

// The picture `steps` values further along `row` (the picture height for
// 2D decides what some rows offer).
engine::picture::Picture step_picture(const engine::picture::Picture& picture, int row, int steps,
                                      std::uint32_t height);

// Steps `row` forward from `start` one value at a time until a picture met
// in this round comes back; each picture no entry of `list` reached yet is
// appended, named "{row} +{steps}", after "{label}, " with a label.
void round_row(std::vector<Reached>& list, int row, const std::optional<std::string>& label,
               const engine::picture::Picture& start, std::uint32_t height);

}  // namespace game::screens::options::graphics_page
