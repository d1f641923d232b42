#pragma once
// Not built yet: the options screens (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::options {
// What an options page shows behind it: its backdrop byte, its 16-bit fade
// word and whether it flashes.
struct Backdrop {
  std::uint8_t byte = 0;
  std::uint16_t fade = 0;
  bool flash = false;
};
// The page's backdrop, or nothing while no page is up.
std::optional<Backdrop> backdrop(const world::World& world);
// The options screens' work for one step.
void update(world::World& world, StepIo& io);
// Plays a menu sound by number.
void menu_sound(world::World& world, std::uint32_t sound);
// Draws a highlight rectangle behind a row.
void draw_highlight(world::World& world, StepIo& io, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height);
// Draws a row's bullet, lit or not.
void draw_bullet(world::World& world, StepIo& io, std::int32_t x, std::int32_t y, bool lit);
}  // namespace game::screens::options
