#include "game/src/maps/pickups.hpp"

#include <algorithm>

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::pickups {

Common common(const world::World& world, std::uint64_t kind, std::int32_t flag) {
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

namespace {

std::int32_t& step(world::World& w) { return w.steps[5]; }
void go_to(world::World& w, std::int32_t s) { go_to_step(w, s); }

// The item view at its start, for item `item`.
void set_up_view(world::World& world, std::int32_t item) {
  auto& v = world.events.item_view;
  v.shown = false;
  v.zoom = 0;
  v.progress = 0;
  v.scale = 0x1000;
  v.spin = 0;
  v.item = item;
}

// The item grows into view, then turns.
void turn_view(world::World& world) {
  auto& v = world.events.item_view;
  const std::int32_t real = world.clock.delta_time_uncapped;
  if (v.zoom == 1) {
    v.scale = 0x1000;
    v.zoom = 2;
  } else if (v.zoom == 0) {
    if (v.progress > 0x7FF) v.zoom = 1;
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

}  // namespace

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

}  // namespace game::maps
