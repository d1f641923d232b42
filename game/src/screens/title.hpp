#pragma once
// Not built yet: the title screen (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::title {

// The title screen's state.
struct Title {
  std::uint32_t state = 0;  // 0 starting, 1 choosing, 3 difficulty, 2 and 4 leaving
  std::uint32_t selected = 2;  // "start"
  std::uint32_t shown = 12;  // entries 2 and 3, "start" and "option"
  std::uint32_t difficulty = 1;
  std::vector<std::uint8_t> fog;
};

// The title's work for one step.
void update(world::World& world, StepIo& io);
// Asks for the title picture.
void load_title_image(world::World& world, StepIo& io);
// Draws the preparing line with a progress value.
void draw_preparing(world::World& world, StepIo& io, std::uint32_t progress, std::uint32_t value);
// The version text, if any.
std::optional<std::string> version_line();

}  // namespace game::screens::title
