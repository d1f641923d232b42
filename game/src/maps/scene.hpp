#pragma once
// What the places' scenes share: the running event's words, ending the event,
// the first character slot the scenes move, and whether a box in the world can
// be seen.

#include <array>
#include <cstdint>

#include "game/src/maths.hpp"

namespace game::world { struct World; }
namespace game::chars { struct Character; }
namespace game { struct StepIo; }

namespace game::maps {

// Ends the running event: the player is given back (with `pose`, standing
// afresh), play goes on, the event step and its counters are cleared. A
// place's event routine also ends with it on a script number it has no
// scene for: doing nothing there would hold play in the event for good,
// with no scene left to end it.
void end_event(world::World& world, bool pose = false);

// The running event's words: 5 the step, 6 the sub-step, 7 the mark (a wait
// started), 8 the counter and 9 the timer. Clearing the counters zeroes 6 to
// 9; going to a step clears them too.
void clear_counters(world::World& world);
void go_to_step(world::World& world, std::int32_t step);
void next_step(world::World& world);
// Starts a fade to black (or back) at `speed` once, on the mark; true once
// it has reached its end.
bool fade_once(world::World& world, bool to_black, std::int32_t speed = 0);

// The player stands still: the event timer counts the real delta; true once
// it passes 4096 or the player's speed is 0.
bool corve_stopped(world::World& world);
// Steps 0 and 1 of many scenes: step 0 holds the player, step 1 waits for
// him to stand still and then goes to step 2. True while the call was one of
// them (a step's own work at step 0 comes before the call).
bool hold_until_still(world::World& world);
// A scene's skip: to step `to` with a fade to black begun (on the mark).
void skip_to_black(world::World& world, std::int32_t to);
// The event timer counts this call's real time; answers the sum.
std::int32_t count_time(world::World& world);
// Wait n: the timer counts, and the step moves on once it has passed n
// (`reached`: once it has reached n).
void wait(world::World& world, std::int32_t n, bool reached = false);
// The same wait begun in the call that goes to step `next`.
void wait_from(world::World& world, std::int32_t next, std::int32_t n, bool reached = false);
// Borders in: the first call of the step slides them in (on the mark); true
// once they are in.
bool borders_in(world::World& world);

// The running event's place at the scenes' sound height, or the origin at
// that height for an event started without a place.
std::array<std::int32_t, 3> event_place(const world::World& world);
// The running event's point number; 0 for an event started without a point.
std::int32_t point_number(const world::World& world);

// The camera jumps to `place` looking at `look` and stays there; with
// `snap_turn` false its view turns toward `look` at the camera's pace
// instead of at once.
void fix_camera(world::World& world, const std::array<std::int32_t, 3>& place,
                const std::array<std::int32_t, 3>& look, bool snap_turn = true);
// The camera jumps back to following the player, with the projection of
// play back (a scene's track or borders had changed it).
void camera_back(world::World& world);
// The camera glides back to following the player from where it is, with
// the projection of play back.
void camera_loose(world::World& world);
// The scripted move and turn values the camera glides by start again from
// its own (a fixed view does this; a scene may then change them).
void camera_moves_from_own(world::World& world);
// A fixed view's or a scene track's set-up of the camera: its move and turn
// values start again from its own, and the view is untilted.
void camera_starts_afresh(world::World& world);
// The scripted turn values alone start again from the camera's own.
void camera_turns_from_own(world::World& world);

// The held weapon put aside for a scene (hidden, kept, none held) and given
// back from where it was kept.
void weapon_aside(world::World& world);
void weapon_back(world::World& world);

// The pad's newly pressed buttons share a bit with the Enter or the Cancel
// action's; the Skip test also counts one skip check.
bool enter_or_cancel(const world::World& world);
bool enter_pressed(const world::World& world);
bool cancel_pressed(const world::World& world);
bool skip_pressed(world::World& world);

// The scenes' automatic save: the player's place into the Save, and a copy
// of it kept for continuing; nothing while a demo plays.
void autosave(world::World& world);

// A question: answers 1 and 2 go to steps `yes` and `no`, 3 starts the
// event over.
void choose(world::World& world, StepIo& io, std::int32_t message, std::int32_t yes, std::int32_t no);
// One step of a message while the floor trembles: the player held still,
// the message, and a rumble on every call, the last one too.
void trembling_message(world::World& world, StepIo& io, std::int32_t message);

// A scene's rumble: vibration pattern 9 at `strength`, its runs tagged `tag`
// and the start counted as a scene's.
void rumble(world::World& world, std::uint8_t strength, std::uint8_t tag = 2);

// Slot 0 of the character list, made as a default empty character when the
// list is empty.
chars::Character& first_character(world::World& world);

// What `box_on_screen` looks through: the camera place (world units >> 4),
// its Q12 world-to-camera turn, the screen size and the projection distance.
struct BoxView {
  std::array<std::int32_t, 3> place{};
  maths::Matrix matrix{};
  std::int32_t width = 0, height = 0;
  std::int32_t distance = 0;
};

// The World's view as `box_on_screen` reads it.
BoxView box_view(const world::World& world);

// Whether any corner of the axis-aligned box (world units) in front of the
// camera lands on the screen or within two pixels of it.
bool box_on_screen(const BoxView& view, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                   std::int32_t z0, std::int32_t z1);

}  // namespace game::maps
