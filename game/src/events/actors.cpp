/*
 * Moves actors for scripts one call at a time, keeping the progress in the World between calls.
 * walk is a state machine shared by the player and the first character slot: it turns to the first
 * point, follows the list, turns to the final heading and finishes in sub-state 8. walk_corve and
 * walk_path bind it to their actor through a Walker and have to be called each step until it is
 * done. play_to_end runs on step word 6 instead, with animate as its wait. Only headings and
 * control states are set here; positions are read but not changed.
 */
#include "game/src/events/actors.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "game/src/chars.hpp"
#include "game/src/corve.hpp"
#include "game/src/maths.hpp"
#include "game/src/events.hpp"
#include "game/src/world.hpp"

namespace game::events::actors {

namespace {

// Within 64 units of angle: |d| < 64, d wrapped into −2048 … 2047.
bool within(std::int32_t a, std::int32_t b, std::int32_t reach) {
  return std::abs(maths::wrap_angle(a - b)) < reach;
}

// One walking actor, seen through references to its fields.
struct Walker {
  // Walkers are filled by position, so a field added or moved here must be matched in walk_corve
  // and walk_path.
  std::int32_t& x;
  std::int32_t& z;
  std::int32_t& heading;
  std::int32_t& state;
  std::uint8_t* turn_flag;  // the player's only
  std::uint8_t& sub;
  std::int32_t& counter;
  std::int32_t& target;
  std::int32_t& next;
  std::int32_t& distance;
  std::int32_t& turn_speed;
  std::int32_t turn_right;
  std::int32_t turn_left;
  std::int32_t stand;
};

std::int32_t angle_to(const Walker& w, const WalkPoint& p) { return maths::atan2(p.x - w.x, p.z - w.z); }
std::int32_t distance_to(const Walker& w, const WalkPoint& p) { return maths::flat_length(p.x - w.x, p.z - w.z); }

void set_state(Walker& w, std::int32_t state) {
  w.state = state;
  if (w.turn_flag != nullptr) *w.turn_flag = turn_flag_of(state, *w.turn_flag);
}

void start_turn(Walker& w, std::int32_t to) {
  const std::int32_t d = maths::wrap_angle(to - w.heading);
  // This picks the control state and leaves the heading alone; sub-states 2 and 7 wait until the
  // heading has come round. A difference of exactly 0 counts as left.
  set_state(w, d > 0 ? w.turn_right : w.turn_left);
}

// One step of a walk; true on the step it has finished (sub-state 8 run).
bool walk(Walker& w, std::span<const WalkPoint> points, std::int32_t count, std::uint16_t final_heading,
          std::int32_t move_state, std::int32_t delta) {
  // A count larger than the list is cut to its size, and a negative one becomes 0, which
  // sub-states 4 and 5 check before they index.
  count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(points.size()));
  const WalkPoint first = points.empty() ? WalkPoint{} : points[0];
  switch (w.sub) {
    case 0:
      w.counter = 0;
      w.sub = 1;
      return false;
    case 1:
      // Already exactly on the first point: the whole list is skipped and only the final turn
      // remains.
      if (w.x == first.x && w.z == first.z) {
        w.sub = 6;
        return false;
      }
      w.target = angle_to(w, first);
      if (within(w.heading, w.target, 64)) {
        w.heading = w.target & 0xFFF;
        w.sub = 3;
      } else {
        start_turn(w, w.target);
        w.sub = 2;
      }
      return false;
    case 2:
      if (within(w.heading, w.target, 64)) {
        w.heading = w.target & 0xFFF;
        w.sub = 3;
      }
      return false;
    case 3:
      // A first point at 0x25FFF or nearer starts no walk: the actor stands and finishes on the
      // next step, without the final turn.
      if (distance_to(w, first) > 0x25FFF) {
        set_state(w, move_state);
        w.sub = 4;
      } else {
        set_state(w, w.stand);
        w.sub = 8;
      }
      return false;
    case 4: {
      if (count == 0) {
        w.sub = 6;
        return false;
      }
      const auto at = static_cast<std::size_t>(std::min(w.counter, count - 1));
      const auto after = static_cast<std::size_t>(std::min(w.counter + 1, count - 1));
      w.target = angle_to(w, points[at]);
      // On the last point both indices are equal, so next is then the heading to that point
      // itself.
      w.next = angle_to(w, points[after]);
      w.distance = distance_to(w, points[at]);
      w.turn_speed = std::clamp(maths::wrap_angle(w.target - w.heading), -512, 512);
      w.sub = 5;
      return false;
    }
    case 5: {
      if (count == 0) {
        w.sub = 6;
        return false;
      }
      const auto at = static_cast<std::size_t>(std::min(w.counter, count - 1));
      // The actor steers by the bearing of the point after the current one, as measured in
      // sub-state 4, which rounds off the corners.
      const std::int32_t diff = maths::wrap_angle(w.next - w.heading);
      if (std::abs(diff) < 64) {
        w.heading = w.next & 0xFFF;
      } else {
        // The turn is slower near the goal: a delta of 136 gives 32 units when less than 512
        // remain, otherwise 256. Under 64 the heading snaps to the goal above.
        const std::int32_t by = std::abs(diff) < 512 ? (delta << 5) / 136 : (delta << 8) / 136;
        w.heading = (w.heading + (diff > 0 ? by : -by)) & 0xFFF;
      }
      const std::int32_t now = distance_to(w, points[at]);
      const bool last = w.counter >= count - 1;
      // The radius grows with the move state: 54 gives (33156 − 31928) >> 4 = 76. Moving away from
      // a point also counts as having passed it, except for the last, which must come within the
      // radius.
      const bool reached = now < ((move_state * 614 - 31928) >> 4) || (!last && now > w.distance);
      w.distance = now;
      if (reached) {
        ++w.counter;
        w.sub = w.counter >= count ? 6 : 4;
      }
      return false;
    }
    case 6:
      if (within(w.heading, final_heading, 64)) {
        w.heading = final_heading & 0xFFF;
        w.sub = 8;
      } else {
        w.target = final_heading;
        start_turn(w, final_heading);
        w.sub = 7;
      }
      return false;
    case 7:
      if (within(w.heading, final_heading, 63)) {
        w.heading = final_heading & 0xFFF;
        set_state(w, w.stand);
        if (w.turn_flag != nullptr) *w.turn_flag = 0;
        w.sub = 8;
      }
      return false;
    default:
      // Sub-state 0 is restored so that the next walk starts from the beginning.
      w.target = 0;
      w.sub = 0;
      return true;
  }
}

}  // namespace

std::uint8_t turn_flag_of(std::int32_t state, std::uint8_t flag) {
  switch (state) {
    case 53: return 1;
    case 54: return 0;
    case 56: return 3;
    case 57: return 4;
    default: return flag;
  }
}

void animate(world::World& world, bool is_character, std::int32_t index, bool by_services_step) {
  std::optional<std::int32_t> end;
  std::int32_t keyframe = 0;
  if (!is_character) {
    end = corve::end_keyframe(world);
    keyframe = world.corve.lower_anim.keyframe;
  } else {
    if (index < 0 || static_cast<std::size_t>(index) >= world.chars.slots.size()) return;
    end = chars::npc::end_keyframe(world, static_cast<std::size_t>(index));
    keyframe = world.chars.slots[static_cast<std::size_t>(index)].anim.keyframe;
  }
  // The test is for equality, so the animation must be on its end keyframe during a call. Without
  // an end keyframe the step does not advance.
  if (end && *end == keyframe) advance(world, by_services_step);
}

void play_to_end(world::World& world, bool is_character, std::int32_t index, std::int32_t state) {
  auto& services = world.steps[6];
  // Start, wait and move on take separate calls, so at least three are needed. The wait raises
  // word 6 to 2, and the last branch then raises word 5.
  if (services == 0) {
    if (!is_character) {
      auto& c = world.corve;
      c.speed = 0;
      c.turn_speed = 0;
      if (state >= 53 && state <= 57) c.turn_flag = turn_flag_of(state, c.turn_flag);
      c.control_state = state;
    } else if (index >= 0 && static_cast<std::size_t>(index) < world.chars.slots.size()) {
      auto& ch = world.chars.slots[static_cast<std::size_t>(index)];
      ch.control_state = static_cast<std::uint8_t>(state);
      ch.state_step = 0;
    }
    services = 1;
  } else if (services == 1) {
    animate(world, is_character, index, true);
  } else {
    world.steps[7] = world.steps[8] = 0;
    advance(world, false);
  }
}

void walk_corve(world::World& world, std::int32_t move_state, std::int32_t point_count) {
  auto& c = world.corve;
  // The heading is worked on as a 32-bit copy and must be written back after every call, finished
  // or not, or the turn made in sub-state 5 would be lost.
  std::int32_t heading = c.angles[1];
  Walker w{c.x,          c.z,           heading,        c.control_state, &c.turn_flag, c.walk_phase,
           c.walk_counter, c.walk_target, c.walk_next, c.walk_distance, c.turn_speed, TURN_RIGHT,
           TURN_LEFT,    STAND};
  const bool done = walk(w, world.events.walk, point_count, world.events.walk_heading, move_state, world.clock.delta_time);
  c.angles[1] = static_cast<std::int16_t>(heading);
  if (done) {
    c.done = 1;
    // Word 9 is left as it is here, unlike in advance.
    world.steps[6] = world.steps[7] = world.steps[8] = 0;
    ++world.steps[5];
  }
}

bool walk_path(world::World& world, std::int32_t move_state) {
  // With no slots this answers false on every call. The step words are not touched either, so the
  // caller must move its script on when the answer is true.
  if (world.chars.slots.empty()) return false;
  auto& ch = world.chars.slots[0];
  auto& p = world.events.path_walk;
  // The walker works in 32-bit words; the slot keeps 16-bit heading and a state byte.
  std::int32_t heading = ch.heading;
  std::int32_t state = ch.control_state;
  Walker w{ch.position[0], ch.position[2], heading, state,  nullptr, p.sub, p.counter,
           p.target,       p.next,         p.distance, p.turn_speed, 3,   4,       0};
  const auto count = static_cast<std::int32_t>(world.events.path.size());
  const bool done = walk(w, world.events.path, count, world.events.path_heading, move_state, world.clock.delta_time);
  ch.heading = static_cast<std::int16_t>(heading);
  // The finishing step forces state 0, since walk can end through sub-state 6 with the moving
  // state still set.
  ch.control_state = static_cast<std::uint8_t>(done ? 0 : state);
  return done;
}

}  // namespace game::events::actors
