/*
 * Runs one refresh: a finished step still waiting goes first, then the due steps are taken, then
 * the picture is drawn. A step writes its frame into the runner's spare and hand_over passes that
 * spare on, so no new step may run while a finished one waits there.
 */
#include "engine/platform/src/looping.hpp"

#include <algorithm>

namespace platform::looping {

Looping Looping::window(Parts parts) { return with_clock(engine::pace::FrameClock::window(), std::move(parts)); }

Looping Looping::with_clock(engine::pace::FrameClock clock, Parts parts) {
  Looping looping;
  looping.runner = runner::Runner::with_clock(clock);
  looping.controllers = std::move(parts.controllers);
  looping.game = std::move(parts.game);
  looping.draw = std::move(parts.draw);
  return looping;
}

bool Looping::frame(LinkTimes times) {
  if (in_pass_) return false;
  in_pass_ = true;
  // Clears the flag in a destructor, so that a pass that throws doesn't block the later ones.
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{in_pass_};
  pass(times);
  return true;
}

void Looping::pass(LinkTimes times) {
  auto& r = runner;
  auto& c = r.counters;
  const Instant at = times.target;

  r.readings.clear();
  controllers->read(r.readings);
  c.callback(times.now, times.target);

  std::uint32_t steps = 0;
  std::uint64_t handed = 0;
  bool take_steps = true;
  bool count = true;

  const auto hand_over = [&](Instant due) {
    r.frames.hand_over(r.spare);
    draw->handed_over(r.frames.current);
    r.previous_step = r.last_step;
    r.last_step = due;
    handed += 1;
  };

  if (r.waiting_step) {
    if (!draw->ready_for(r)) {
      // The finished step keeps waiting; this refresh draws what it has.
      if (!c.window_start) {
        c.window_start = c.last_target;
        c.steps_at_start = c.steps;
      }
      take_steps = false;
      count = false;
    } else {
      const Instant due = *r.waiting_step;
      r.waiting_step.reset();
      hand_over(due);
      if (r.frames.current.ends_stepping()) take_steps = false;
    }
  }

  while (take_steps) {
    // Asked before the clock is touched, so a game that isn't ready leaves the planned instant as
    // it is.
    if (!game->ready()) break;
    const auto planned = r.clock.next;
    if (!r.clock.take_due(at)) break;
    // The clock now points one period past this step. With a period of 16 and a plan of 100, next
    // at 116 gives 100 and no jump; next at 216 gives 200, a gap of 100.
    const Instant due = *r.clock.next - r.clock.period;
    if (planned && due > *planned) {
      // The clock restarted from the present: shift the step instants by
      // the gap so the blend goes on where it was.
      const auto gap = due - *planned;
      if (r.previous_step) *r.previous_step += gap;
      if (r.last_step) *r.last_step += gap;
      c.clock_jumps += 1;
      c.skipped += gap;
    }
    r.host.add_one();
    steps += 1;
    // A step that answers true hands nothing over, yet it counts as a step.
    if (game->step(runner::StepArgs{r.host, r.spare, r.readings})) continue;
    if (!draw->ready_for(r)) {
      r.waiting_step = due;
      break;
    }
    hand_over(due);
    if (r.frames.current.ends_stepping()) break;
  }

  if (count) {
    c.steps += steps;
    c.hand_overs += handed;
    c.most_steps = std::max(c.most_steps, steps);
    if (steps > 1) {
      c.multi_step_refreshes += 1;
      c.extra_steps += steps - 1;
    }
    if (!c.window_start) {
      c.window_start = c.last_target;
      c.steps_at_start = c.steps;
    }
  }

  draw->draw(runner::DrawArgs{at, r.frames, r.blend_at(at), handed > 0});
}

}  // namespace platform::looping
