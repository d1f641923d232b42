#pragma once
// The options' graphics page: its seventeen rows, how a left or right step
// moves a picture setting, the texts each row shows and its help line, and
// the searches over the settings that stepping reaches (the window makes
// their GPU programs ahead, the headless run walks them all).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/picture.hpp"
#include "game/src/screens/options/draw.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::screens::options { struct Graphics; }

namespace game::screens::options::graphics_page {

// The page's rows, by number.
inline constexpr std::array<std::string_view, 17> ROWS = {
    "Look",        "Frame_Rate", "Screen_Scale", "Size",       "Resolution", "Color_Look",
    "Smooth",      "Effects",    "Steady_3D",    "Corners",    "Textures",   "Display",
    "Clear_Maps",  "Lighting",   "Grounding",    "Performance", "Side"};
inline constexpr std::int32_t COUNT = static_cast<std::int32_t>(ROWS.size());

// A picture reached by stepping a row from a start picture.
struct Reached {
  std::string name;
  int row = -1;
  engine::picture::Picture reached;
  engine::picture::Picture start;
};

// Whether the picture is drawn smaller than the display: a multiple whose
// 224 × multiple lines stay under the display height.
bool fits_smaller(const engine::picture::Picture& picture, std::uint32_t height);

// The picture one step (direction +1 or −1) along `row`; the rows the page
// steps itself (1, 11, 15, 16) and any other leave it as it is.
engine::picture::Picture step_picture(const engine::picture::Picture& picture, int row, int direction,
                                      std::uint32_t height);

// A resolution choice's name: "Native", "Original", "5x_1080p", … "{n}x_{224 n}".
std::string resolution_label(bool multiple, std::uint32_t factor);

// The value text row `row` shows (spaces already turned into "_").
std::string value_text(const Graphics& graphics, int row);
// The help line of row `row` in the state `graphics` (with its spaces).
std::string help_text(const Graphics& graphics, int row);
// Whether row `row` has no effect now and is drawn greyed.
bool greyed(const Graphics& graphics, int row);

// One row: its name and value, the value centred on `value_column` (from
// the canvas's left edge), with the pulsing arrows when highlighted.
void draw_row(world::World& world, engine::draw2d::Canvas& canvas, Links& links, int row, std::int32_t x_shift,
              std::int32_t value_column, std::int32_t y, bool highlighted);

// One step of the page (options steps 17 to 19): the heading, the eight
// rows shown, the scroll arrows and the help line, and in step 17 the input.
void run(world::World& world, StepIo& io, Links& links);
// The page's row in the show-the-game strip: the highlighted row with a
// value column wide enough for every value text.
void strip_row(world::World& world, engine::draw2d::Canvas& canvas, Links& links);

// Steps `row` forward from `start` one value at a time until a picture met
// in this round comes back; each picture no entry of `list` reached yet is
// appended, named "{row} +{steps}", after "{label}, " with a label.
void round_row(std::vector<Reached>& list, int row, const std::optional<std::string>& label,
               const engine::picture::Picture& start, std::uint32_t height);

// Every picture reachable from `start` by steps of the stepped rows, the
// start first, in the order a breadth-first walk meets them.
std::vector<engine::picture::Picture> every_reachable(const engine::picture::Picture& start, std::uint32_t height);

}  // namespace game::screens::options::graphics_page
