/*
 * Stamps either mark with the current tick and passes it to the frame only while that tick lasts.
 * Nothing clears an ask; it simply stops matching. The two marks are independent, and a frame can
 * carry both.
 */
#include "game/src/frame/marks.hpp"

#include "engine/core/src/scene.hpp"
#include "game/src/world.hpp"

namespace game::frame::marks {

void ask_first(world::World& world) {
  world.frame_marks.marked = 1;
  world.frame_marks.marked_tick = world.clock.ticks;
}

void ask_second(world::World& world) {
  world.frame_marks.second_mark = 1;
  world.frame_marks.second_mark_tick = world.clock.ticks;
}

// The tick alone would not do: it starts at 0, so a mark nobody asked for would count in step 0.
bool asked_in(std::uint8_t set, std::int32_t tick, std::int32_t now) { return set == 1 && tick == now; }

void hand_over(const world::World& world, engine::scene::Frame& frame) {
  const Marks& m = world.frame_marks;
  const std::int32_t now = world.clock.ticks;
  if (asked_in(m.marked, m.marked_tick, now)) frame.one_step_record = engine::scene::OneStepRecord{true, {}};
  if (asked_in(m.second_mark, m.second_mark_tick, now)) frame.one_step_flag = engine::scene::OneStepFlag{false, 0};
}

}  // namespace game::frame::marks
