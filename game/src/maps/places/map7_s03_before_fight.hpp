#pragma once
// The scene before the last fight and its end: the cast frozen and the
// borders closed, the skip, the boss placed for the fight (the Vexarch in
// slot 2 when the player saw it, else the Broodel in slot 4), and the camera
// aimed past the player at the boss.

#include <cstddef>
#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places::map7_s03::before_fight {

// The scene's outer phases.
enum ScenePhase : std::uint8_t { START, OPENING, QUARRA, FIGHT_OPENING, END, SKIP, SKIP_SONG, SKIP_BLACK, SKIP_END };

// One frame of the scene (the place's script 2).
void before_last_fight(world::World& world, StepIo& io);

// The camera set past the player at character slot k; with `snap` it jumps
// there at once.
void boss_view_camera(world::World& world, std::size_t k, bool snap);

// Slot n made a fresh character of kind k, the list grown to hold it.
void clear_character(world::World& world, std::size_t n, std::int32_t kind);

}  // namespace game::maps::places::map7_s03::before_fight
