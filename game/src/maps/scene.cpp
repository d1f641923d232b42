/*
 * Runs scenes over the event words in world.steps: word 5 is the step a scene is at, and words 6
 * to 9 are its scratch, zeroed on each change of step so that no mark or timer leaks into the next
 * one. The fade, border and wait helpers are polled call after call and keep their progress in
 * those words, so a step can use just one helper that needs the mark in word 7. Ending an event
 * zeroes the step as well and returns play to the player. Beside these stand direct changes to
 * camera, weapon, save and vibration, and a projection test for boxes.
 */
#include "game/src/maps/scene.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "game/src/chars.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/camera.hpp"
#include "game/src/fade.hpp"
#include "game/src/input.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/world.hpp"

namespace game::maps {

void clear_counters(world::World& world) {
  for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
}

// The counters are cleared even when `step` is the current step, so going to the same step
// restarts its fade, borders or wait.
void go_to_step(world::World& world, std::int32_t step) {
  clear_counters(world);
  world.steps[5] = step;
}

void next_step(world::World& world) { go_to_step(world, world.steps[5] + 1); }

// The first call only starts the fade and answers false, so a status already at its end value is
// not taken for this fade's end. Later calls leave `speed` unread and just watch the status.
bool fade_once(world::World& world, bool to_black, std::int32_t speed) {
  auto& mark = world.steps[7];
  if (mark == 0) {
    world.fade.speed = speed;
    world.fade.status = to_black ? fade::GOING_OUT : 7;  // 7: coming back in
    mark = 1;
    return false;
  }
  // The WHITE bit is masked off, so a held white screen counts as reached too.
  return to_black ? (world.fade.status & ~fade::WHITE) == fade::HELD : world.fade.status == fade::IDLE;
}

void end_event(world::World& world, bool pose) {
  corve::map_side::unfreeze(world, pose);
  world.play_state = PlayState::Gameplay;
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
}

// The timer is counted before the speed is looked at, so it grows on every call. Exactly 4096
// still waits while the player moves.
bool corve_stopped(world::World& world) { return count_time(world) > 4096 || world.corve.speed == 0; }

// Step 0 falls through to the test, so a player whose speed is 0 after the freeze goes from step 0
// to 2 in one call. That call still answers true, and the work of step 2 begins with the next one.
bool hold_until_still(world::World& world) {
  const std::int32_t step = world.steps[5];
  if (step == 0) {
    corve::scripts::freeze(world);
    go_to_step(world, 1);
  } else if (step != 1) {
    return false;
  }
  if (corve_stopped(world)) go_to_step(world, 2);
  return true;
}

void skip_to_black(world::World& world, std::int32_t to) {
  go_to_step(world, to);
  world.fade.speed = 0;
  world.fade.status = fade::GOING_OUT;
  // Set after go_to_step, which zeroes it. With the mark standing, a fade_once to black in step
  // `to` waits for this fade instead of starting another.
  world.steps[7] = 1;
}

// Each call adds the frame's delta again, so a step that calls this twice in a frame runs its
// timer at double speed.
std::int32_t count_time(world::World& world) {
  auto& timer = world.steps[9];
  timer += world.clock.delta_time_uncapped;
  return timer;
}

void wait(world::World& world, std::int32_t n, bool reached) {
  const std::int32_t t = count_time(world);
  // With n = 4096 and the timer at exactly 4096, `reached` moves on now; without it the step waits
  // for a later call.
  if (reached ? t >= n : t > n) next_step(world);
}

// The timer starts from 0 and takes this frame's delta at once, so a delta greater than n lands on
// step next + 1 in this same call.
void wait_from(world::World& world, std::int32_t next, std::int32_t n, bool reached) {
  go_to_step(world, next);
  wait(world, n, reached);
}

bool borders_in(world::World& world) {
  constexpr std::int32_t SLIDE_IN = 18, ARE_IN = 21;
  auto& mark = world.steps[7];
  if (mark == 0) {
    world.events.border_status = SLIDE_IN;
    mark = 1;
    return false;
  }
  return world.events.border_status == ARE_IN;
}

std::int32_t point_number(const world::World& world) { return world.events.running == 2 ? 0 : world.events.point; }

std::array<std::int32_t, 3> event_place(const world::World& world) {
  constexpr std::int32_t HEIGHT = -4915;
  if (world.events.running == 2) return {0, HEIGHT, 0};
  const auto& at = world.events.current.end;  // the place number's point
  return {at.x, HEIGHT, at.z};
}

void fix_camera(world::World& world, const std::array<std::int32_t, 3>& place,
                const std::array<std::int32_t, 3>& look, bool snap_turn) {
  auto& camera = world.camera;
  camera.goal = place;
  camera.look = look;
  const std::uint32_t set = camera::SCRIPTED_MOVE | camera::SCRIPTED_TURN | camera::SNAP_EYE |
                            (snap_turn ? camera::SNAP_ANGLES : 0u);
  camera.flags = (camera.flags | set) & ~camera::PLAIN_FOLLOW;
  camera.force_cut = 1;
  // camera_along writes 0 or 1 here, so -1 tells a fixed view from any view along a track.
  camera.cut_key.tag = -1;
  camera_starts_afresh(world);
}

void camera_moves_from_own(world::World& world) {
  world.camera.move_override = world.camera.tables.auto_move;
  camera_turns_from_own(world);
}

void camera_starts_afresh(world::World& world) {
  camera_moves_from_own(world);
  world.camera.top_offset = 0;  // no tilt: the subject's top is his own
}

void camera_turns_from_own(world::World& world) { world.camera.turn_override = world.camera.tables.auto_turn; }

void camera_back(world::World& world) {
  auto& camera = world.camera;
  camera.cut_key.tag = -1;
  // The low five bits are replaced and the higher ones kept: 0x8F becomes 0x9C.
  camera.flags = (camera.flags & ~0x1Fu) | 0x1C;
  camera.force_cut = 1;
  camera.projection = static_cast<std::int16_t>(camera.normal);
}

// Neither force_cut nor the cut key is touched, so no jump is asked for here.
void camera_loose(world::World& world) {
  auto& camera = world.camera;
  camera.flags &= ~0x03u;
  camera.projection = static_cast<std::int16_t>(camera.normal);
}

// Pair each call with weapon_back: a second call in between would keep "none" in place of the
// weapon.
void weapon_aside(world::World& world) {
  world.held.hidden = 1;
  world.corve.put_aside_weapon = static_cast<std::uint8_t>(world.held.weapon);
  world.held.weapon = -1;
}

void weapon_back(world::World& world) {
  world.held.hidden = 0;
  // The signed cast restores an empty hand: -1 was kept as 255 and comes back as -1.
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
}

namespace {
bool pressed(const world::World& world, Action a) {
  return !world.pads.empty() && (world.pads[0].pressed & world.options.control(a)) != 0;
}
}  // namespace

bool enter_or_cancel(const world::World& world) { return enter_pressed(world) || cancel_pressed(world); }
bool enter_pressed(const world::World& world) { return pressed(world, Action::Enter); }
bool cancel_pressed(const world::World& world) { return pressed(world, Action::Cancel); }

// The counter is raised whether or not the button is down, so a caller that puts this behind a
// short-circuit test loses the count.
bool skip_pressed(world::World& world) {
  screens::skip_counter::raise();
  return pressed(world, Action::Skip);
}

void autosave(world::World& world) {
  if (world::demo_plays(world)) return;
  // The place goes in first, so the Save handed to `keep` already carries it.
  world.save.corve = {world.corve.x, world.corve.z, world.corve.angles[1]};
  world.save_list.keep(world.save);
}

void rumble(world::World& world, std::uint8_t strength, std::uint8_t tag) {
  constexpr std::int32_t PATTERN = 9;
  auto& v = world.vibration;
  const std::uint32_t starts = v.starts;
  v.tag = tag;
  input::start_pattern_at(world, PATTERN, strength);
  // A changed start count shows that the pattern really began; a refused one is not counted as a
  // scene's. With tag 2 the number becomes 0x902.
  if (v.starts != starts) {
    ++v.tagged_starts;
    v.tagged_number = (PATTERN << 8) | tag;
  }
}

chars::Character& first_character(world::World& world) {
  if (world.chars.slots.empty()) world.chars.slots.emplace_back();
  return world.chars.slots[0];
}

BoxView box_view(const world::World& world) {
  BoxView out{world.view.eye, {}, world.screen_width, world.screen_height, world.projection_distance};
  // The box is projected: through the world-to-camera turn.
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) out.matrix[r][k] = world.view.console[r][k];
  }
  return out;
}

// Corner (x0, y0, z0) is turned into camera space once, and the other seven are reached by adding
// turned edges to it. Everything is in sixteenths of world units.
bool box_on_screen(const BoxView& view, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                   std::int32_t z0, std::int32_t z1) {
  const auto& m = view.matrix;
  const std::array<std::int64_t, 3> a{x0 >> 4, y0 >> 4, z0 >> 4};
  std::array<std::int64_t, 3> base{};
  for (std::size_t r = 0; r < 3; ++r) {
    std::int64_t at = 0, from = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      at += std::int64_t{m[r][k]} * a[k];
      from += std::int64_t{m[r][k]} * -std::int64_t{view.place[k]};
    }
    // The two sums are shifted apart, which can differ by one from shifting their total: 4095 and
    // 1 give 0, not 1.
    base[r] = (at >> 12) + (from >> 12);
  }
  const auto size = [](std::int32_t lo, std::int32_t hi) {
    const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo));
    // The edge is kept in 16 bits, so it must be shorter than 0x80000 world units: at that length
    // it turns into -32768.
    return std::int64_t{static_cast<std::int16_t>(span >> 4)};
  };
  const std::array<std::int64_t, 3> d{size(x0, x1), size(y0, y1), size(z0, z1)};
  std::int64_t min_x = std::numeric_limits<std::int64_t>::max(), max_x = std::numeric_limits<std::int64_t>::min();
  std::int64_t min_y = min_x, max_y = max_x;
  bool any = false;
  for (int k = 0; k < 8; ++k) {
    // Bits 0, 1 and 2 of k pick the far side in x, y and z, so k = 5 is the corner (x1, y0, z1).
    const std::array<std::int64_t, 3> o{(k & 1) ? d[0] : 0, (k & 2) ? d[1] : 0, k >= 4 ? d[2] : 0};
    const auto row = [&](std::size_t r) {
      return base[r] + ((std::int64_t{m[r][0]} * o[0] + std::int64_t{m[r][1]} * o[1] + std::int64_t{m[r][2]} * o[2]) >> 12);
    };
    const std::int64_t z = row(2);
    const std::int64_t depth = std::clamp<std::int64_t>(z, 0, 0xFFFF) >> 2;
    // Only corners with z from 4 to 65531 count; the others add nothing to the bounds, and a box
    // with none left is not seen.
    if (depth < 1 || depth > 0x3FFE) continue;
    const std::int64_t s = maths::screen_scale(z, view.distance);
    const std::int64_t x = (s * row(0)) >> 16, y = (s * row(1)) >> 16;
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    any = true;
  }
  if (!any) return false;
  const std::int64_t w = view.width >> 1, h = view.height >> 1;
  // The bounds of the corners are tested, measured from the screen's centre: a width of 320 passes
  // from -162 to 162. A box whose corners lie on both sides of the screen passes as well.
  return max_x >= -2 - w && min_x <= w + 2 && max_y >= -2 - h && min_y <= h + 2;
}

// Any other answer leaves the step alone, so the question is drawn again on the next call.
void choose(world::World& world, StepIo& io, std::int32_t message, std::int32_t yes, std::int32_t no) {
  const std::int32_t answer = events::messages::draw_map_message(world, io, message);
  if (answer == 1) go_to_step(world, yes);
  if (answer == 2) go_to_step(world, no);
  if (answer == 3) go_to_step(world, 0);
}

// Step 2 shows the message, its close leads to step 3, and the event ends there one call later.
void trembling_message(world::World& world, StepIo& io, std::int32_t message) {
  if (!hold_until_still(world)) {
    if (world.steps[5] >= 3) {
      end_event(world);
    } else if (events::messages::draw_map_message(world, io, message) >= 1) {
      next_step(world);
    }
  }
  rumble(world, 96);
}

}  // namespace game::maps
