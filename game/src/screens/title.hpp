#pragma once
// The title screen: five entries (load, continue, start, option and EXIT),
// the difficulty choice of a new game, the attract turns that alternate
// demos with the intro movie, a rising fog over the title picture, and a
// preparing view while the application makes its GPU programs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::title {

// The application's GPU programs being made: whether it says so, and how
// many of how many are done.
struct Progress {
  bool known = false;
  std::uint32_t done = 0, total = 0;
};

// The entries, by number.
inline constexpr std::uint32_t LOAD = 0, CONTINUE = 1, START = 2, OPTION = 3, EXIT = 4;
// The title's sub-states.
inline constexpr std::uint32_t STARTING = 0, MAIN = 1, LOADING = 2, DIFFICULTY = 3, NEW_GAME = 4;

// The title screen's state.
struct Title {
  std::uint32_t state = STARTING;
  std::uint32_t selected = START;
  std::uint32_t shown = 12;  // bit per entry 0 … 3 on offer: "start" and "option"
  std::uint32_t difficulty = 1;
  std::int8_t attract = 0;  // attract turns; (attract + 1) % 3 == 0 is a menu turn
  std::int32_t saves_seen = 0;  // saves listed at the previous step
  bool pause_start = false;  // the starting step asked the main pass to skip a step
  bool pause_wait = false;   // so did the leaving wait
  std::vector<std::uint8_t> fog;  // 22 rows of 21 cells; the last row is the source
  std::uint32_t fog_generator = 0;
  std::int32_t fog_phase = 0;  // an index into the wave table
  std::int32_t fog_step = 0;   // steps since the fog last rose
  // What the application tells the title: its version and how the GPU
  // programs came (0 carried, 1 mixed, 2 compiled here; others untold).
  std::optional<std::pair<std::uint16_t, std::uint16_t>> version;
  std::uint8_t programs_way = 255;
  Progress preparing;
  bool first_start = false;  // this build's first start: making takes longer
  bool exit_request = false;  // "EXIT" was chosen; the application quits
};

// The fog's size: 22 rows of 21 cells.
inline constexpr std::size_t FOG_CELLS = 462;
inline constexpr std::size_t FOG_SOURCE = 441;

// One rise of the fog: a new source row from the wave and the generator,
// then every cell spread from the ones below it.
void spread_fog(Title& title, std::span<const std::int16_t> wave);
// The fog's 220 additive quads over the title picture, appended last first.
void draw_fog(const Title& title, std::span<const std::array<std::uint8_t, 3>> palette,
              engine::draw2d::Canvas& canvas);

// The title's work for one step.
void update(world::World& world, StepIo& io);
// Asks for the title picture unless it has already come.
void load_title_image(world::World& world, StepIo& io);
// One entry's line at a text row: the prefix (the highlighted one when
// highlighted), the text, the marker when highlighted, the suffix; left of
// the centre by the half width (159 keeps the cursor's x, row -1 its y).
void draw_entry(world::World& world, engine::draw2d::Canvas& canvas, std::string_view text,
                std::uint32_t half_width, std::int32_t row, bool highlighted);
// "Preparing_the_game" centred at a text row, "First_start_only" under it on
// a first start, and a progress bar when the progress is known.
void draw_preparing(world::World& world, engine::draw2d::Canvas& canvas, const Progress& progress, std::int32_t row,
                    bool first_start);
// The version line in the game's text: "Version_1.2", then the way the GPU
// programs came after "__|__"; the way alone without a version; none
// without either.
std::optional<std::string> version_line(const Title& title);

}  // namespace game::screens::title
