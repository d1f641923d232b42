/*
 * Picks at most one map event per pass and copies what it needs into world.events. run_triggers
 * filters the list by flags and activation, tests the area with shape_holds and hands the winner
 * to choose, so list order decides when several could fire. Passes depend on each other: asked,
 * running and current.index, left by one pass, tell the next which event wanted a used item and
 * whether the player is still inside an area he entered. The geometry uses 64-bit differences,
 * 4096 angle units to a turn and sines scaled by 4096.
 */
#include "game/src/items/inventory.hpp"
#include "game/src/events.hpp"

#include <cstdlib>

#include "engine/core/src/controller.hpp"
#include "game/src/maths.hpp"
#include "game/src/options.hpp"
#include "game/src/world.hpp"

namespace game::events {

Point point_of(const records::maps::MapPoint& p) {
  return Point{p.x, p.z, p.paper_map, p.room_music, p.loading_screen, p.parameter_0, p.parameter_1, 0, 0};
}

namespace {

using records::maps::Event;

// Activations.
constexpr std::uint8_t AUTOMATIC = 0;
constexpr std::uint8_t ON_ENTERING = 1;
constexpr std::uint8_t ACTION_BUTTON = 2;
constexpr std::uint8_t ITEM_USE = 3;

// Done flags from this number on let their event fire again.
constexpr std::int32_t REPEATING_FLAGS = 867;

Point point_of(const records::maps::Map* map, std::int32_t i) {
  // No map, or an index outside its list, gives a Point of zeros. choose relies on this, since it
  // looks up an event's parameter as a point and also passes it on as the argument, whatever its
  // value.
  if (map == nullptr || i < 0 || static_cast<std::size_t>(i) >= map->points.size()) return {};
  return events::point_of(map->points[static_cast<std::size_t>(i)]);
}

// The area point i, or the spare point when a place script put it in its place.
Point area_point(const world::World& world, const records::maps::Map* map, std::int32_t i) {
  // The shape test and choose both read points through here, so a spare point moves the tested
  // area as well as the start or end kept in the current event.
  const Spare& spare = world.events.spare;
  if ((spare.flag & 1) != 0 && spare.index == i) return spare.point;
  Point p = point_of(map, i);
  return p;
}

std::int64_t sin_of(const world::World& world, std::int64_t angle) {
  return maths::sin(world.data->tables.sine, static_cast<std::int32_t>(angle));
}
std::int64_t cos_of(const world::World& world, std::int64_t angle) {
  return maths::cos(world.data->tables.sine, static_cast<std::int32_t>(angle));
}

// The signed area of (b − a) × (c − a).
std::int64_t cross(std::int64_t ax, std::int64_t az, std::int64_t bx, std::int64_t bz, std::int64_t cx,
                   std::int64_t cz) {
  // The sign tells on which side of the line through a and b the point c lies; 0 means on the
  // line.
  return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

bool overlaps(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max(std::min(a0, a1), std::min(b0, b1)) <= std::min(std::max(a0, a1), std::max(b0, b1));
}

bool shape_holds(world::World& world, const Event& e, const Point& area) {
  switch (e.trigger) {
    case 1: return in_box(world, area);
    case 2: return facing_point(world, area.x, area.z);
    case 3: return facing_line(world, area);
    case 4: return facing_in_turned_box(world, area);
    default: return false;
  }
}

bool flag_set(const world::World& world, std::int32_t n) { return world.save.story_flag(n); }

// Ends a pass that chose nothing.
void none_chosen(Events& ev) {
  // The 2 also re-arms on-entering events, which run_triggers holds back while running is 0 or 1.
  ev.running = 2;
  ev.requested_play_state = 255;
  ev.argument = 0;
}

}  // namespace

bool creatures_alive(const world::World& world) {
  for (const auto& c : world.chars.slots) {
    if (c.kind >= 1 && c.kind <= 24 && c.health > 0) return true;
  }
  return false;
}

bool scene_time_stands(const world::World& world) {
  return !world.play_flags.has(flag_words::play::KEEPS_TIME) && creatures_alive(world);
}

void warm_reset(world::World& world) {
  Events& ev = world.events;
  ev.pause = Pause{};
  ev.border_status = 0;
  ev.pending_item = 0;
  ev.requested_play_state = 255;
}

bool too_dark(const world::World& world) {
  return (world.corve.item_bits & items::inventory::CARRIES_LIGHT) != 0 && (world.map.light_on & 1u) == 0 &&
         (world.map.dark[0] || world.map.dark[1]);
}

bool in_box(const world::World& world, const Point& area) {
  const std::int64_t dx = std::llabs(static_cast<std::int64_t>(world.corve.x) - area.x);
  const std::int64_t dz = std::llabs(static_cast<std::int64_t>(world.corve.z) - area.z);
  // The parameters are half-widths in units of 1024, edges included: a parameter_0 of 2 accepts x
  // up to 2048 either side of the point.
  return dx <= std::int64_t{area.parameter_0} * 1024 && dz <= std::int64_t{area.parameter_1} * 1024;
}

bool facing_point(world::World& world, std::int32_t x, std::int32_t z) {
  Events& ev = world.events;
  const auto& c = world.corve;
  // The reference point is made at most once a tick.
  if (ev.facing_tick != world.clock.ticks) {
    // The point lies 512 units behind the player (4096 / 8). Later calls in the same tick reuse it
    // even if he has moved, while the angle test below reads his heading afresh.
    ev.facing_x = static_cast<std::int32_t>(c.x - sin_of(world, c.angles[1]) / 8);
    ev.facing_z = static_cast<std::int32_t>(c.z - cos_of(world, c.angles[1]) / 8);
    ev.facing_tick = world.clock.ticks;
  }
  const std::int64_t dx = static_cast<std::int64_t>(x) - ev.facing_x;
  const std::int64_t dz = static_cast<std::int64_t>(z) - ev.facing_z;
  // 10732177 is 3276² + 1, so distances up to 3276 pass.
  if (std::llabs(dx) >= 3277 || std::llabs(dz) >= 3277 || dx * dx + dz * dz >= 10732177) return false;
  std::int32_t d = (c.angles[1] & 0xFFF) - maths::atan2(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dz));
  // Brings the difference across the turn's seam: heading 4000 and bearing 100 give 3900, then
  // −196, which is within the 342 units (about 30 degrees) allowed.
  if (d >= 2048) d -= 4096;
  return std::abs(d) < 342;
}

bool facing_line(const world::World& world, const Point& area) {
  const auto& c = world.corve;
  const std::int64_t px = c.x, pz = c.z;
  const std::int64_t qx = px + sin_of(world, c.angles[1]) / 2, qz = pz + cos_of(world, c.angles[1]) / 2;
  const std::int64_t theta = 16 * std::int64_t{area.parameter_0};
  const std::int64_t s = area.parameter_1;
  // Half the segment, as an offset from its middle. With parameter_0 0 it lies along x, and a
  // parameter_1 of 4 puts the ends 1024 either side.
  const std::int64_t hx = cos_of(world, theta) * s / 16, hz = sin_of(world, theta) * s / 16;
  const std::int64_t ax = area.x - hx, az = area.z - hz, bx = area.x + hx, bz = area.z + hz;
  // Segments on one line give four zero cross products, which opposite accepts, so this range test
  // is what rejects those lying apart.
  if (!overlaps(px, qx, ax, bx) || !overlaps(pz, qz, az, bz)) return false;
  const std::int64_t c1 = cross(px, pz, qx, qz, ax, az), c2 = cross(px, pz, qx, qz, bx, bz);
  const std::int64_t c3 = cross(ax, az, bx, bz, px, pz), c4 = cross(ax, az, bx, bz, qx, qz);
  const auto opposite = [](std::int64_t a, std::int64_t b) { return (a <= 0 && b >= 0) || (a >= 0 && b <= 0); };
  return opposite(c1, c2) && opposite(c3, c4);
}

bool facing_in_turned_box(const world::World& world, const Point& area) {
  const std::int64_t s = area.parameter_1;
  // The angle is negated to turn the player's offset back into the box's own axes: v runs forward
  // from the area point, the other sum sideways.
  const std::int64_t theta = -16 * std::int64_t{area.parameter_0};
  const std::int64_t dx = static_cast<std::int64_t>(world.corve.x) - area.x;
  const std::int64_t dz = static_cast<std::int64_t>(world.corve.z) - area.z;
  if (std::llabs(dx) > 512 * s || std::llabs(dz) > 512 * s) return false;
  const std::int64_t c = cos_of(world, theta), sn = sin_of(world, theta);
  const std::int64_t v = dz * c - dx * sn;
  // v still carries the sine's factor of 4096, so this limit means 0 to 16384 units in front. The
  // sideways sum is shifted down first and may reach 256 times parameter_1, such as 2048 for 8.
  if (v < 0 || v > 0x4000FFF) return false;
  return std::llabs((dx * c + dz * sn) >> 12) <= 256 * s;
}

std::uint8_t choose(world::World& world, std::int32_t index) {
  Events& ev = world.events;
  const records::maps::Map* map = world.data->map(world.map.name);
  if (map == nullptr || index < 0 || static_cast<std::size_t>(index) >= map->events.size()) return 0;
  const Event& e = map->events[static_cast<std::size_t>(index)];
  Current& cur = ev.current;
  // Fields of current that are not set here, such as loading_screen, keep their values from
  // before.
  cur.start = area_point(world, map, e.parameter);
  cur.end = area_point(world, map, e.point);
  cur.index = index;
  cur.start_index = e.parameter;
  cur.done_flag = e.done_flag;
  cur.flags = e.transition_flags;
  cur.map = e.map;
  cur.sound_pair = e.sound_pair;
  ev.point = e.point;
  // Only 0 or 1 is stored, which keeps a chosen event distinct from the 2 of an empty pass.
  ev.running = e.camera_rail ? 1 : 0;
  ev.requested_play_state = e.play_state <= 14 ? e.play_state : 255;
  ev.argument = e.parameter;
  return cur.start.extra;
}

void run_triggers(world::World& world, StepIo&, bool busy) {
  Events& ev = world.events;
  if (ev.pending_item != 0) {
    // An item was used: the first event that asked for it is chosen.
    for (const auto& [index, item] : ev.asked) {
      // The list comes from an earlier pass, so it must not be cleared before this search. If no
      // entry matches, the current event and the requested play state stay as they were.
      if (item == ev.pending_item) {
        choose(world, index);
        break;
      }
    }
    ev.last_item = ev.pending_item;
    ev.pending_item = 0;
    ev.asked.clear();
    return;
  }
  ev.asked.clear();
  ev.last_item = 0;
  const records::maps::Map* map = world.data->map(world.map.name);
  if (map == nullptr) {
    none_chosen(ev);
    return;
  }
  const auto& pad = world.pads.empty() ? input::PadState{} : world.pads[0];
  for (std::size_t i = 0; i < map->events.size(); ++i) {
    const Event& e = map->events[i];
    const auto index = static_cast<std::int32_t>(i);
    if (e.needed_flag != 0 && !flag_set(world, e.needed_flag)) continue;
    // A set flag 866 silences its event for good as long as it stays set; a set 867 lets it fire
    // again, unless the event starts on entering or merely sets a flag.
    if (e.done_flag != 0 && flag_set(world, e.done_flag) &&
        (e.done_flag < REPEATING_FLAGS || e.start == ON_ENTERING ||
         e.play_state == static_cast<std::uint8_t>(PlayState::EventSetFlag))) {
      continue;
    }
    // Trigger 0 has no shape and fires at once, whatever its activation says, so later events are
    // not reached.
    if (e.trigger == 0) {
      choose(world, index);
      return;
    }
    const std::uint8_t start = e.start <= ITEM_USE ? e.start : AUTOMATIC;
    if (start == ACTION_BUTTON) {
      const bool pressed = (pad.pressed & world.options.control(Action::Action)) != 0;
      const bool stands = world.corve.health >= 1 && !world.corve.aiming &&
                          !(world.corve.control_state >= 5 && world.corve.control_state <= 50);
      if (busy || !pressed || !stands) continue;
    }
    const Point area = area_point(world, map, e.point);
    if (!shape_holds(world, e, area)) continue;
    if (start == ITEM_USE) {
      // Noted but not chosen: the walk goes on, and a later event may still fire in this pass.
      ev.asked.emplace_back(index, e.needed_item);
      continue;
    }
    if (start == ACTION_BUTTON && too_dark(world)) {
      const bool area_change = e.play_state == 5 || e.play_state == 6;
      if (!area_change && e.parameter > 1) continue;
    }
    // running stays 0 or 1 until a pass ends with nothing chosen, so the player has to leave the
    // area before the same event can fire again. Events further down the list are not tested
    // meanwhile.
    if (start == ON_ENTERING && ev.running != 2 && ev.current.index == index) {
      // Still inside the event that fired on entering: nothing fires again.
      ev.requested_play_state = 255;
      return;
    }
    if (e.play_state == static_cast<std::uint8_t>(PlayState::EventSetFlag)) {
      // The flag is the whole effect. The break ends the pass as an empty one, so events further
      // down wait for the next pass.
      world.save.set_story_flag(e.done_flag);
      break;
    }
    choose(world, index);
    return;
  }
  none_chosen(ev);
}

void advance(world::World& world, bool by_services_step) {
  auto& s = world.steps;
  if (by_services_step) {
    ++s[6];
    s[7] = s[8] = 0;
  } else {
    ++s[5];
    s[6] = s[7] = s[8] = s[9] = 0;
  }
}

}  // namespace game::events
