#pragma once
// The controller page's vocabulary and small services: the 14 actions with
// their menu texts, the 13 parts of the pad the page's picture can light
// (each one button of a control mask), reading a picture piece's name into
// a set of parts, the controller picture list and its atlas, the icon
// strip, the rule for giving an action a button, the left/right step and
// the drawing of one row.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/screens/options/draw.hpp"

namespace game::world { struct World; }
namespace game::screens::options { struct Controller; struct Placement; }

namespace game::screens::options::controller_config {

// The actions in the order of the Options' control masks, as the menu shows them.
inline constexpr std::array<std::string_view, 14> ACTIONS = {
    "Enter", "Cancel", "Skip", "Action", "Aim", "Light", "Run",
    "View", "Step_L", "Step_R", "Pause", "Item", "Map", "Option"};

// One part of the pad: its name in piece names and its control-mask button.
struct PadPart {
  std::string_view name;
  std::uint32_t button;
};
inline constexpr std::size_t PART_COUNT = 13;
inline constexpr std::array<PadPart, PART_COUNT> PARTS = {{
    {"triangle", 1u << 12},
    {"circle", 1u << 13},
    {"cross", 1u << 14},
    {"square", 1u << 15},
    {"create", 1u << 0},
    {"pad", 1u << 29},
    {"lstick", 1u << 1},
    {"rstick", 1u << 2},
    {"options", 1u << 3},
    {"l2", 1u << 8},
    {"r2", 1u << 9},
    {"l1", 1u << 10},
    {"r1", 1u << 11},
}};
inline constexpr std::uint32_t LSTICK = 6;

// The parts a mask's buttons stand for (bit n for part n).
std::uint16_t parts_of(std::uint32_t mask);

// The parts left and right step through while a button is chosen: every
// part but the left stick's press, in order.
std::vector<std::uint32_t> givable();

// A left (−1) or right (+1) press: the next givable part while picking,
// else the other column. True when something changed.
bool step(Controller& page, int direction);

// Up (−1) or down (+1) in the actions column: wraps over the 14 actions and
// scrolls the 11 shown only as far as it must.
void move_action(Controller& page, int move);

// A piece name's parts: "+"-joined part names in lower case; any other
// word, or an empty one, fails.
engine::Result<std::uint16_t> part_set(std::string_view name);

// One piece of the controller picture list.
struct Piece {
  std::string name;
  std::int16_t x = 0, y = 0;
  std::uint16_t width = 0, height = 0;
  std::vector<std::uint8_t> texels;  // RGBA, rows from the top
};
// The list read: the base and the later pieces with their part sets.
struct Pictures {
  Piece base;
  std::vector<Piece> pieces;
  std::vector<std::uint16_t> sets;
};
// Reads the list from its zstd frame ("CCP2", a count, the pieces).
engine::Result<Pictures> make_pictures(std::span<const std::uint8_t> frame);

// The pieces side by side in one texture: the base at the top, the others
// in a row below it.
struct Atlas {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> texels;
  std::vector<Placement> placements;  // the base first
};
Atlas build_atlas(const Pictures& pictures);

// The 156 × 11 strip of the 13 parts' button icons, built from the icons
// picture (cells from its column at x 116, the create and options buttons
// drawn over the triangle's cell, the touch pad from a pattern).
inline constexpr std::uint32_t STRIP_WIDTH = 156, STRIP_HEIGHT = 11, CELL_WIDTH = 12;
std::vector<std::uint8_t> icon_strip(const engine::assets::Picture& icons);

// Gives action `action` part `part`'s button, or takes it off when the
// action has it. Answers the action that would be left without a button
// when the rules refuse (and changes nothing then).
std::optional<std::uint32_t> give(std::array<std::uint32_t, 14>& controls, std::uint32_t action, std::uint32_t part);

// One row: its bullet, its text from (x + indent, y) and, when highlighted,
// the highlight under it; answers the x just right of the text.
std::int32_t row(world::World& world, engine::draw2d::Canvas& canvas, Links& links, std::int32_t x, std::int32_t y,
                 std::int32_t indent, std::string_view text, bool highlighted);

}  // namespace game::screens::options::controller_config
