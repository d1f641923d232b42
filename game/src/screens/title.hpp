#pragma once
// The title screen: its state, its rising fog and its version line. The
// title's own step is not built yet (it does nothing); the fog and the
// version line are.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::title {

// The title screen's state.
struct Title {
  std::uint32_t state = 0;  // 0 starting, 1 choosing, 3 difficulty, 2 and 4 leaving
  std::uint32_t selected = 2;  // "start"
  std::uint32_t shown = 12;  // entries 2 and 3, "start" and "option"
  std::uint32_t difficulty = 1;
  std::vector<std::uint8_t> fog;  // 22 rows of 21 cells; the last row is the source
  std::uint32_t fog_generator = 0;
  std::int32_t fog_phase = 0;  // an index into the wave table
  std::int32_t fog_step = 0;   // steps since the fog last rose
  // What the application tells the title: its version and how the GPU
  // programs came (0 carried, 1 mixed, 2 compiled here; others untold).
  std::optional<std::pair<std::uint16_t, std::uint16_t>> version;
  std::uint8_t programs_way = 255;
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
// Asks for the title picture.
void load_title_image(world::World& world, StepIo& io);
// Draws the preparing line with a progress value.
void draw_preparing(world::World& world, StepIo& io, std::uint32_t progress, std::uint32_t value);
// The version line in the game's text: "Version_1.2", then the way the GPU
// programs came after "__|__"; the way alone without a version; none
// without either.
std::optional<std::string> version_line(const Title& title);

}  // namespace game::screens::title
