/*
 * Turns pattern numbers into runs and advances the runs by elapsed time to get the two motor
 * outputs. start adds a run through run_step with `continuing` false; update then moves each run
 * along with `continuing` true, handing the time one step leaves over to the next. Runs are looked
 * up by number because inserting or erasing can move them in memory. No run can start until the
 * first update has set `initialised`. While `hold` is set, no time passes and both outputs stay
 * off.
 */
#include "game/src/input/vibration.hpp"

#include <algorithm>
#include <limits>

#include "game/src/input/motors.hpp"

namespace game::input::vibration {

namespace {

// A pattern number is simply the index of its first step, so this one range check covers both new
// patterns and `next` links; a negative `next` is the end of a chain.
const VibrationStep* step_at(const Tables& tables, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= tables.steps.size()) return nullptr;
  return &tables.steps[static_cast<std::size_t>(index)];
}

Run* run_numbered(Vibration& state, std::uint32_t number) {
  for (auto& run : state.runs) {
    if (run.number == number && !run.ended) return &run;
  }
  return nullptr;
}

// Takes a step's fields into a run, by the step's kind. Answers false when
// the step ends the run.
bool take_step(Run& run, const VibrationStep& s, std::int32_t index) {
  // Fields that a kind does not set below keep their values from the step before. A run's level,
  // for one, carries through steps of kinds 0 and 1.
  run.step = index;
  run.kind = s.kind;
  run.timer = 0;
  run.next = s.next;
  run.goes_on = s.next >= 0;
  switch (s.kind) {
    case 0:
      run.group = s.group;
      run.mask = s.mask;
      if (s.sets_mask) run.kept_mask = s.mask;
      return true;
    case 1:
      if (s.second < 0) return false;
      // What a kind-1 step does after it has started is ours to choose: it
      // holds the run's level for `second` units of time, then goes on.
      run.length = static_cast<std::uint32_t>(s.second);
      run.mask = s.mask;
      if (s.sets_mask) run.kept_mask = s.mask;
      return true;
    case 2:
      if (s.curve < 0) return false;
      run.curve = s.curve;
      run.length = s.length;
      run.per_point = s.per_point;
      // curve_point shifts byte b by 24 - 8 * b, which works for four bytes at most, so the width
      // is capped before it gets there.
      run.width = std::min<std::uint32_t>(s.width, 4);
      run.blend = s.blend;
      run.motor = s.actuator ? 1 : 0;
      run.mask = s.mask;
      return true;
    case 4:
      // Also ours to choose after it has started: it drives its motor at the
      // run's strength and goes on at once.
      run.group = s.group;
      run.mask = s.mask;
      run.motor = s.actuator ? 1 : 0;
      run.level = static_cast<std::uint32_t>(run.strength) << 24;
      return true;
    default:
      return false;  // kind 3 reached by a run stops it, other kinds end it
  }
}

// Only marks the run. update walks the list by index, and erasing here would shift the runs it has
// yet to visit; it erases the marked ones after its loop.
void end_run(Run& run) {
  run.ended = true;
  run.active = false;
  run.goes_on = false;
}

std::uint32_t level_of(const Run& run, std::span<const std::uint8_t> curves) {
  std::uint32_t point = 0, fraction = 0;
  // With 5 time units a point, timer 7 is point 1 and fraction 2, two fifths of the way to point
  // 2. A per_point of 0 stays on point 0 for the whole step.
  if (run.per_point != 0) {
    point = run.timer / run.per_point;
    fraction = run.timer % run.per_point;
  }
  std::uint64_t value = curve_point(curves, run.curve, run.width, point);
  if (run.blend && run.per_point != 0) {
    // Signed, because a falling curve makes b - a negative: from 100 to 50 at two fifths gives 100
    // - 20 = 80.
    const std::int64_t a = static_cast<std::int64_t>(value);
    const std::int64_t b = curve_point(curves, run.curve, run.width, point + 1);
    value = static_cast<std::uint64_t>(a + (b - a) * static_cast<std::int64_t>(fraction) /
                                               static_cast<std::int64_t>(run.per_point));
  }
  // Strength 128 leaves the curve as it is, and 64 halves it: 0x80000000 becomes 0x40000000, a
  // motor byte of 64. Strengths over 128 can pass 32 bits, so the product is made in 64 and
  // capped.
  const std::uint64_t level = static_cast<std::uint64_t>(run.strength) * value / 128;
  return level > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                            : static_cast<std::uint32_t>(level);
}

// The control steps act on the whole state, and only when a pattern starts
// with them.
void control(Vibration& state, std::uint8_t code) {
  switch (code) {
    case 0: state.enabled = true; break;
    case 1: state.enabled = false; break;
    case 2: state.hold = true; break;
    case 3: state.hold = false; break;
    case 4: state.runs.clear(); break;
    default: break;
  }
}

}  // namespace

std::uint32_t curve_point(std::span<const std::uint8_t> curves, std::int32_t curve, std::uint32_t width,
                          std::uint32_t i) {
  if (curve < 0) return 0;
  const std::size_t base = static_cast<std::size_t>(curve);
  // One bit a point, lowest bit first: point 10 is bit 2 of the second byte. Points past the end
  // of the data read as 0, here and in the byte widths below.
  if (width == 0) {
    const std::size_t at = base + i / 8;
    if (at >= curves.size()) return 0;
    return (curves[at] >> (i % 8)) & 1 ? 0xFFFFFFFFu : 0;
  }
  std::uint32_t value = 0;
  for (std::uint32_t b = 0; b < width; ++b) {
    const std::size_t at = base + static_cast<std::size_t>(i) * width + b;
    const std::uint32_t byte = at < curves.size() ? curves[at] : 0;
    // The first byte lands on top whatever the width, so one byte 0x80 and two bytes 0x80 0x00
    // both give 0x80000000, and level_of needs no case for the width.
    value |= byte << (24 - 8 * b);
  }
  return value;
}

bool run_step(Vibration& state, const Tables& tables, bool continuing, std::uint32_t run_number,
              std::int32_t step, std::uint32_t& value) {
  if (!continuing) {
    const VibrationStep* s = step_at(tables, step);
    if (!s) return false;
    if (s->kind == 3) {
      if (s->control <= 4) control(state, s->control);
      return false;
    }
    if (s->kind > 4) return false;
    if (s->kind == 1 && s->second < 0) return false;
    if (s->kind == 2 && s->curve < 0) return false;
    // `only_one` gives way to a run already active in the group, while `stop_others` clears the
    // group first. Both come before the insert, or the new run could find itself.
    if (s->only_one) {
      for (const auto& other : state.runs) {
        if (other.active && !other.ended && other.group == s->group) return false;
      }
    }
    if (s->stop_others) {
      std::erase_if(state.runs, [&](const Run& other) { return other.active && other.group == s->group; });
    }
    const auto strength = static_cast<std::uint8_t>(value);
    std::uint32_t number = 0;
    if (!motors::insert(state, strength, number)) return false;
    // Looked up after the insert, which may have moved the list. The fresh run is not marked
    // ended, so the lookup finds it.
    Run& run = *run_numbered(state, number);
    run.strength = strength;
    run.pattern = step;
    // The answer can be ignored: the checks above have turned away kind 3, kinds over 4 and the
    // negative lengths and curves that take_step refuses.
    take_step(run, *s, step);
    run.kept_mask = s->sets_mask ? s->mask : run.kept_mask;
    run.level = static_cast<std::uint32_t>(strength) << 24;
    return run.goes_on;
  }

  Run* run = run_numbered(state, run_number);
  if (!run) return false;
  const VibrationStep* s = step_at(tables, run->step);
  if (!s) {
    end_run(*run);
    return false;
  }
  if (s->only_one) {
    for (const auto& other : state.runs) {
      if (&other != run && other.active && !other.ended && other.group == run->group) {
        end_run(*run);
        return false;
      }
    }
  }
  const bool timed = run->kind == 1 || run->kind == 2;
  if (timed) {
    // With timer 8, length 10 and 5 units to spend, 13 is reached: the step is over and 3 units go
    // on to the next. Steps of other kinds pass the whole value on. The sum is made in 64 bits so
    // that it cannot wrap.
    const std::uint64_t reached = static_cast<std::uint64_t>(run->timer) + value;
    if (reached < run->length) {
      run->timer = static_cast<std::uint16_t>(reached);
      if (run->kind == 2) run->level = level_of(*run, tables.curves);
      value = 0;
      return false;
    }
    value = static_cast<std::uint32_t>(reached - run->length);
  }
  // On to the next step, with what is left of the time.
  if (!run->goes_on) return false;
  const std::int32_t next = run->next;
  const VibrationStep* n = step_at(tables, next);
  if (!n || !take_step(*run, *n, next)) {
    end_run(*run);
    return false;
  }
  if (run->kind == 2) run->level = level_of(*run, tables.curves);
  if ((run->kind == 1 || run->kind == 2) && !run->goes_on) {
    // The time left over still runs into a last timed step, which then stays.
    const std::uint64_t reached = std::min<std::uint64_t>(value, run->length);
    run->timer = static_cast<std::uint16_t>(std::min<std::uint64_t>(reached, 0xFFFF));
    if (run->kind == 2) run->level = level_of(*run, tables.curves);
    value = 0;
    return false;
  }
  return run->goes_on;
}

// The tag is used up even when no run results, so it cannot stick to a later pattern. Any run
// numbered from `first` on was made by this call and gets the tag. A control step makes no run,
// and so leaves the start counter and the last pattern alone.
void start(Vibration& state, const Tables& tables, std::int32_t n, std::uint8_t strength) {
  const std::uint8_t tag = state.tag;
  state.tag = 0;
  const std::uint32_t first = state.counter;
  std::uint32_t value = strength;
  run_step(state, tables, false, 0, n, value);
  bool any = false;
  for (auto& run : state.runs) {
    if (run.number >= first) {
      run.tag = tag;
      any = true;
    }
  }
  if (any) {
    ++state.starts;
    state.last_tag = tag;
    state.last_pattern = static_cast<std::uint8_t>(n);
  }
}

void update(Vibration& state, const Tables& tables, std::int32_t frames, std::uint8_t option) {
  if (!state.initialised) {
    state.runs.clear();
    state.initialised = true;
    state.hold = true;
  }
  state.enabled = option != 0;
  // Five time units a console frame, so 2 frames give 10; a negative frame count is taken as 0. On
  // hold the runs are still visited, but with no time to spend.
  const std::uint32_t elapsed = state.hold ? 0 : static_cast<std::uint32_t>(std::max(frames, 0)) * 5;

  for (std::size_t i = 0; i < state.runs.size(); ++i) {
    // The number is kept, not a pointer, and looked up again for each step, so a run that ended on
    // the way is no longer found and the loop stops.
    const std::uint32_t number = state.runs[i].number;
    std::uint32_t left = elapsed;
    // Steps that take no time could chain round for ever in a bad table;
    // one pass over the table's length is as far as a run goes in a step.
    for (std::size_t guard = tables.steps.size() + 1; guard > 0; --guard) {
      Run* run = run_numbered(state, number);
      if (!run || !run->goes_on) break;
      if (!run_step(state, tables, true, number, run->step, left)) break;
    }
  }
  std::erase_if(state.runs, [](const Run& run) { return run.ended; });

  state.motor0_on = false;
  state.motor1_level = 0;
  state.lead_tag[0] = state.lead_tag[1] = 255;
  state.lead_pattern[0] = state.lead_pattern[1] = 0;
  std::uint32_t highest = 0;
  bool found1 = false;
  // Motor 0 is on if any active run with a mask drives it, and the first in the list leads. Motor
  // 1 takes the highest level, and on a tie the earlier run keeps the lead.
  for (const auto& run : state.runs) {
    if (!run.active || run.mask == 0) continue;
    if (run.motor == 0) {
      if (!state.motor0_on) {
        state.motor0_on = true;
        state.lead_tag[0] = run.tag;
        state.lead_pattern[0] = static_cast<std::uint8_t>(run.pattern);
      }
    } else if (!found1 || run.level > highest) {
      found1 = true;
      highest = run.level;
      state.lead_tag[1] = run.tag;
      state.lead_pattern[1] = static_cast<std::uint8_t>(run.pattern);
    }
  }
  // Only the top byte reaches the motor: 0x80000000 gives 128, and anything under 0x01000000 gives
  // 0.
  state.motor1_level = static_cast<std::uint8_t>(highest >> 24);
  if (!state.enabled || state.hold) {
    state.motor0_on = false;
    state.motor1_level = 0;
  }
}

}  // namespace game::input::vibration
