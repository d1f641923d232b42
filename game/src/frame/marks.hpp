#pragma once
// The scene frame's two marks as the places ask for them. An ask holds for
// the step whose tick it names only, so a scene asks again in every step it
// wants marked; the hand-over turns an ask of its own step into the frame's
// mark. A marked frame ends the refresh's stepping: it is shown at least
// once, never passed over by a later step of the same refresh.

#include <cstdint>

namespace engine::scene { struct Frame; }
namespace game::world { struct World; }

namespace game::frame::marks {

// The asks: each mark set (1) and the step (`clock.ticks`) it is meant for.
struct Marks {
  std::uint8_t marked = 0;
  std::int32_t marked_tick = 0;
  std::uint8_t second_mark = 0;
  std::int32_t second_mark_tick = 0;
};

// The step's scene frame asked marked, by the first or the second mark.
void ask_first(world::World& world);
void ask_second(world::World& world);

// Whether an ask is one of step `now`: set, and its tick is `now`.
bool asked_in(std::uint8_t set, std::int32_t tick, std::int32_t now);

// The asks of this step into the frame: the first as its one-step record
// with the flag set, the second as its one-step flag present and false,
// each what the frame loop's stop test takes. An ask of another step
// leaves the frame as it is.
void hand_over(const world::World& world, engine::scene::Frame& frame);

}  // namespace game::frame::marks
