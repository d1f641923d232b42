#pragma once
// The elevator scene: the screen fades to the button panel, a cursor picks a
// button, and the chosen floor is ridden to with a hum, a chime and the doors
// sliding open. The chosen floor is left in story flags for the place.

#include <array>
#include <cstdint>
#include <span>

namespace engine::draw2d { struct Canvas; }
namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::elevator {

struct Button {
  std::uint8_t x = 0, y = 0;  // top left in picture pixels
};

// One elevator's constant record.
struct ElevatorPanel {
  std::uint32_t alternative_enabled = 0;  // bit 0
  std::uint32_t alternative_picture = 0;  // with flags 1552 and 1558
  std::span<const Button> buttons;  // 0 the door, 1 to 4 the floors 0 to 3
  std::uint32_t picture = 0;
  std::uint32_t special = 0;  // rides only with flags 1552 and 1558
  std::uint32_t floor_base = 0;  // button i is the floor while flag base + i is set
  std::uint32_t chosen_base = 0;  // choosing button i sets flag base + i
  std::int32_t arrival_x = 0;
  std::int16_t arrival_heading = 0;
  std::int32_t arrival_z = 0;
  std::array<std::int32_t, 3> hum{}, chime{}, door{};  // where the ride's sounds play
  std::int32_t closed_door = 0;
  std::uint8_t option_a = 0;  // bit 0: button 6 only clicks, the special ride needs the flags
  std::uint8_t option_b = 0;  // bit 0: floor flags one higher, doors closed again at the end
};

extern const ElevatorPanel LAST_AREA;  // map7_s01, map7_s02
extern const ElevatorPanel HOSPITAL_FRONT;  // map3_s01
extern const ElevatorPanel HOSPITAL;  // map3_s03, map3_s04, map3_s05

// One step of the scene.
void run(world::World& world, StepIo& io, const ElevatorPanel& panel);
// The Enter press on the panel: every button under the cursor acts.
void press_buttons(world::World& world, StepIo& io, const ElevatorPanel& panel);

}  // namespace game::maps::elevator

namespace game::maps::shared {
// Draws the panel cursor centred at (x, y) from the screen centre, once its
// picture is in.
void draw_panel_cursor(world::World& world, engine::loads::Loads& loads, engine::draw2d::Canvas& canvas,
                       std::int32_t x, std::int32_t y);
// One frame of a panel's cursor (Q12 pixels from the picture's centre):
// moved by pad 0 within `box`, the play clock kept running as play does, and
// drawn.
void move_panel_cursor(world::World& world, StepIo& io, std::array<std::int32_t, 2>& cursor,
                       std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
// Registers the six door panels; the doors close whenever no event runs.
void draw_elevator_doors(world::World& world, std::span<const std::uint64_t, 6> objects);
}  // namespace game::maps::shared
