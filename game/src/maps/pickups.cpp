/*
 * Runs the scenes in which the player takes an item or a paper map, a little on each call.
 * Progress lives in world.steps: slot 5 is the event's step, slot 6 its sub-step and slot 9 a time
 * count, so a scene is called again until it reaches end_event. take_from_floor switches on slot 5
 * and take_paper_map on slot 6; both ask through draw_map_message and branch on its answer. The
 * corve_move helpers use slot 6 too, so they cannot share a step with the paper map scene.
 */
#include "game/src/maps/pickups.hpp"

#include <algorithm>

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/paper.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/fade.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::pickups {

namespace {
constexpr std::uint16_t TAKEN_SOUND = 1307;
}  // namespace

Common common(const world::World& world, std::uint64_t kind, std::int32_t flag) {
  // Rounds are multiplied by 1 plus more_ammo, and difficulty -1 raises the factor to at least 2
  // instead of doubling again: kind 3 gives 15 with more_ammo 0, 30 with 1, and 30 on difficulty
  // -1 with either.
  std::int32_t more = std::int32_t{world.options.more_ammo} + 1;
  if (world.save.difficulty == -1) more = std::max(more, 2);
  switch (kind) {
    case 0: return {33, 1, flag, 5};
    case 1: return {32, 1, flag, 6};
    case 2: return {34, 1, flag, 7};
    case 3: return {192, 15 * more, flag, 8};
    case 4: return {193, 6 * more, flag, 9};
    default: return {194, 6 * more, flag, 10};
  }
}

Common at_point(const world::World& world, std::int32_t point, std::int32_t first,
                std::span<const PointPickup> table) {
  // Widened before subtracting so that extreme point numbers cannot overflow. With first = 10 and
  // three entries, points 10 to 12 give 0 to 2; 9 gives -1 and 13 gives 3, and both take the
  // fallback.
  const std::int64_t i = std::int64_t{point} - first;
  if (i < 0 || i >= static_cast<std::int64_t>(table.size())) return FALLBACK;
  const PointPickup& e = table[static_cast<std::size_t>(i)];
  return common(world, e.kind, e.flag);
}

namespace {

std::int32_t& step(world::World& w) { return w.steps[5]; }
void go_to(world::World& w, std::int32_t s) { go_to_step(w, s); }

}  // namespace

void set_up_view(world::World& world, std::int32_t item) {
  auto& v = world.events.item_view;
  v.shown = false;
  v.zoom = 0;
  v.progress = 0;
  v.scale = 0x1000;
  v.spin = 0;
  v.item = item;
}

// zoom runs from 0 (growing) through 1 (full size reached) to 2 (staying there). While it is 0 the
// spin is put back to 0 on each call, so turning builds up only at full size.
void turn_view(world::World& world) {
  auto& v = world.events.item_view;
  const std::int32_t real = world.clock.delta_time_uncapped;
  if (v.zoom == 1) {
    v.scale = 0x1000;
    v.zoom = 2;
  } else if (v.zoom == 0) {
    if (v.progress > 0x7FF) v.zoom = 1;
    // The scale is twice the progress, the shifts keeping its low 20 bits as a signed value:
    // progress 0x400 gives 0x800, and the upper limit 0x800 gives 0x1000, the full scale.
    v.scale = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.progress * 2) << 12) >> 12;
    v.shown = true;
    v.spin = 0;
  }
  v.progress = std::clamp(v.progress + 2 * real, 0, 0x800);
  v.shown = true;
  v.tick = world.clock.ticks;
  v.previous_spin = v.spin;
  v.spin = static_cast<std::uint16_t>(v.spin + real / 2);
}

void show_taken(world::World& world, StepIo& io, std::int32_t message, std::int32_t step) {
  turn_view(world);
  if (world.events.item_view.zoom == 0) return;
  if (events::messages::draw_map_message(world, io, message) > 0) next_step(world);
  if (world.steps[5] != step) sound::requests::tasks::request(world, TAKEN_SOUND);
}

namespace {

// The bits a held paper map marks besides its own.
std::uint32_t held_with(std::int32_t map) {
  switch (map) {
    case 2: return 0x8;
    // Bits 5 and 7 to 12; bit 6 is the map's own and is added in take_paper_map.
    case 6: return 0x1FA0;
    case 13: return 0x4000;
    case 16: return 0x100000;
    case 17: return 0xEC0000;
    default: return 0;
  }
}

// The still map shown by a scene: its display words and marker.
void show_still(world::World& world, StepIo& io, std::int32_t map) {
  auto& shown = world.track.paper;
  shown.display = {1, map};
  shown.marker = 88;
  paper::draw_still(world, io);
}

void display_off(world::World& world) { world.track.paper.display = {0, 0}; }

}  // namespace

std::int32_t paper_map_question(world::World& world, StepIo& io, std::int32_t map, std::int32_t message) {
  show_still(world, io, map);
  const std::int32_t answer = events::messages::draw_map_message(world, io, message);
  // Any other answer leaves the sub-step alone, so the question is put again on the next call.
  const std::int32_t next = answer == 1 ? 4 : answer == 2 ? 5 : answer == 3 ? 0 : -1;
  if (next < 0) return answer;
  world.steps[6] = next;
  world.steps[7] = 0;
  world.steps[9] = 0;
  return answer;
}

std::int32_t take_paper_map(world::World& world, StepIo& io, std::int32_t map, std::int32_t flag,
                            std::int32_t message) {
  world.clock.delta_time = 0;
  auto& sub = world.steps[6];
  auto& mark = world.steps[7];
  switch (sub) {
    case 0:
      corve::scripts::freeze(world);
      world.steps[9] = 0;
      sub = 1;
      display_off(world);
      mark = 0;
      fade_once(world, true);
      return 0;
    case 1:
      display_off(world);
      if (fade_once(world, true)) {
        sub = 2;
        mark = 0;
        world.steps[9] = 0;
      }
      return 0;
    case 2:
      paper::read_map_picture(world, io, map);
      // The canvas changes height only after the fade of sub-steps 0 and 1 has ended.
      paper::map_screen(world, io, true);
      world.clock.minimum_frames = 1;
      world.fade.speed = 0;
      world.fade.status = 7;
      ++sub;
      return 1;
    case 3:
      paper_map_question(world, io, map, message);
      return 0;
    case 4:
      // The range test keeps the shift within 32 bits. Map 2 adds 1 << 2 and 0x8, together 0xC, so
      // maps 2 and 3 are marked.
      world.save.paper_maps |= (map >= 0 && map < 32 ? 1u << map : 0u) | held_with(map);
      world.save.set_story_flag(flag);
      ++sub;
      [[fallthrough]];
    case 5:
      show_still(world, io, map);
      if (fade_once(world, true)) {
        ++sub;
        mark = 0;
      }
      return 0;
    default:
      display_off(world);
      paper::map_screen(world, io, false);
      world.fade.speed = 0;
      world.fade.status = 7;
      end_event(world);
      return 0;
  }
}

void take_from_floor(world::World& world, StepIo& io, std::int32_t item, std::int32_t count, std::int32_t flag,
                     std::int32_t message) {
  auto& s = world.steps;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      items::files::read_picked_up_model(world, io.loads, static_cast<std::uint8_t>(item));
      if (map::chunks::chunks_loaded(world, io.loads)) set_up_view(world, item);
      go_to(world, 1);
      [[fallthrough]];
    case 1:
      s[9] += world.clock.delta_time_uncapped;
      // Waits for the player to come to a stop, but gives up once the count passes 4096, so a
      // speed that never drops to 0 cannot hold the scene here.
      if (s[9] <= 4096 && world.corve.speed != 0) return;
      go_to(world, 2);
      return;
    case 2:
      start_corve_move(world, 59);
      go_to(world, 3);
      [[fallthrough]];
    case 3:
      if (map::chunks::chunks_loaded(world, io.loads)) {
        set_up_view(world, item);
        go_to(world, 4);
      }
      return;
    case 4:
      if (corve_animation_ended(world)) go_to(world, 5);
      return;
    case 5: {
      turn_view(world);
      // Set on each call of this step, before any answer; a yes leaves it set and step 7 clears
      // it.
      world.save.set_story_flag(flag);
      if (world.events.item_view.zoom == 0) return;
      const std::int32_t answer = events::messages::draw_map_message(world, io, message);
      if (answer == 1) go_to(world, 6);
      if (answer == 2) go_to(world, 7);
      if (answer == 3) go_to(world, 0);  // the scene starts over
      return;
    }
    case 6:
      items::inventory::add_to(world, static_cast<std::uint8_t>(item), static_cast<std::uint8_t>(count));
      go_to(world, 8);
      return;
    case 7:
      world.save.clear_story_flag(flag);
      go_to(world, 8);
      start_corve_move(world, 60);
      // The stand-up is already started here; sub-step 1 makes step 8 wait for its end instead of
      // starting it again.
      s[6] = 1;
      return;
    case 8:
      if (s[6] >= 2) go_to(world, 9);
      else corve_move(world, 60);
      return;
    default: end_event(world); return;
  }
}

}  // namespace game::maps::pickups

namespace game::maps {

bool corve_animation_ended(const world::World& world) {
  const auto end = corve::end_keyframe(world);
  // Stays false while end_keyframe has no value, and matches the end keyframe exactly.
  return end && world.corve.lower_anim.keyframe == *end;
}

void start_corve_move(world::World& world, std::int32_t control_state) {
  world.corve.speed = 0;
  corve::enter(world.corve, control_state);
}

void corve_move(world::World& world, std::int32_t control_state) {
  auto& sub = world.steps[6];
  if (sub == 0) {
    start_corve_move(world, control_state);
    world.steps[9] = 0;
    sub = 1;
  } else if (sub == 1 && corve_animation_ended(world)) {
    world.steps[9] = 0;
    sub = 2;
  }
}

void corve_move_then(world::World& world, std::int32_t control_state, std::int32_t next) {
  // Tested before corve_move runs, so the step changes on the call after the one that sees the
  // animation end.
  if (world.steps[6] >= 2) {
    go_to_step(world, next);
  } else {
    corve_move(world, control_state);
  }
}

}  // namespace game::maps
