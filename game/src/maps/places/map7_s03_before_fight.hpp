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

// How a play of the track runs: its growth in halves of the frame time step
// (20 is ten times it), whether the time past the end is kept, and whether
// the event step moves on at the end.
struct Play {
  std::int32_t half_tenths = 20;
  bool keep = false;
  bool advance = true;
};
// The track time over frames from..to: first snapped up to `from` (nothing
// else that call), then grown; true in the call it passes `to`.
bool play(world::World& world, std::int32_t from, std::int32_t to, Play how);

// The Quarra scene (phase 2) and the fight opening without the Vexarch
// (phase 3 when story flag 391 is clear), one frame each.
void quarra_scene(world::World& world, StepIo& io);
void second_opening(world::World& world, StepIo& io);

// The opening with Vessa (phase 1 when story flag 449 is set) and the fight
// opening with the Vexarch (phase 3 when story flag 391 is set), one frame
// each.
void bound_opening(world::World& world, StepIo& io);
void first_opening(world::World& world, StepIo& io);

// Switch slot k to state n: a started slot changes state, one not started
// takes n as its state step.
void switch_state(world::World& world, std::size_t k, std::int32_t n);

// One frame of the scene (the place's script 2).
void before_last_fight(world::World& world, StepIo& io);

// The camera set past the player at character slot k; with `snap` it jumps
// there at once.
void boss_view_camera(world::World& world, std::size_t k, bool snap);

// Slot n made a fresh character of kind k, the list grown to hold it.
void clear_character(world::World& world, std::size_t n, std::int32_t kind);

}  // namespace game::maps::places::map7_s03::before_fight
