// The school's valve and boxes rooms: the State, the objects and water they
// set up, the rules run every step (the valve, the two boxes, the corner
// views, the chime, the pickups) and the room-entry hook.
#include "game/src/maps/places/map1_s03.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "game/src/chars/spawn.hpp"
#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/input.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s03 {
namespace {

using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::PickupPlace;
using maps::objects::show;
using Point = std::array<std::int32_t, 3>;

// The names in the order they are registered, with the State's slot of each.
constexpr std::pair<const char*, Object> NAMES[OBJECT_COUNT] = {
    {"BALL_HID", BALL},      {"VALVE_HI", VALVE},     {"TOBIRA00", DOOR_1A},   {"TOBIRA01", DOOR_1B},
    {"TOBIRA2_", DOOR_2},    {"HAKO1_HI", BOX_1},     {"HAKO2_HI", BOX_2},     {"KEY_HIDE", KEY},
    {"AIDKIT_N", Object{0}}, {"DRINK_NE", Object{1}}, {"AMPULE_N", Object{2}}, {"BULLET_N", Object{3}},
    {"SHELL_NE", Object{4}}, {"SHOT_NEA", Object{5}},
};

// The second argument, 0 to 5, is the pickup kind, and update_world_objects hands over six meshes
// to match. The third is the story flag, a different one for each row.
constexpr PickupPlace PICKUPS[] = {
    cell_pickup({-4, 3}, 5, 626, {-562790, -2088, 402227}, 0),
    cell_pickup({-4, 4}, 3, 627, {-581222, -2088, 591339}, 0),
    cell_pickup({-1, 2}, 1, 628, {-89702, -2088, 257228}, 0),
    cell_pickup({-4, 2}, 3, 629, {-579461, 0, 246128}, 1115),
    cell_pickup({-4, 2}, 3, 630, {-578764, 0, 248135}, 1035),
    cell_pickup({-4, 2}, 5, 631, {-580648, 0, 247848}, 762),
    cell_pickup({-2, 4}, 3, 632, {-239943, -3686, 573726}, 0),
    cell_pickup({-3, 2}, 1, 633, {-396902, -2252, 258457}, 0),
    cell_pickup({-2, 2}, 1, 634, {-198656, -2252, 232652}, 0),
    cell_pickup({-3, 4}, 0, 635, {-417095, -7004, 567787}, 0),
};

using effects::water::SplashPlace;
using effects::water::WaterPoint;
// The water's sources: the tap, the basin, and the drain once opened; then the closing record.
constexpr WaterPoint TAP{.x = -41779, .z = -54681, .y = -1433, .length = 1843, .angle = 0, .width = 737,
                         .period = 1024, .scroll_speed = 6144, .scroll = 0, .lane_width = 737, .fade = 1024,
                         .speed = 0, .falls = 1};
constexpr WaterPoint BASIN{.x = -41984, .z = -53166, .y = 409, .length = 20152, .angle = 2048, .width = 1228,
                           .period = 2048, .scroll_speed = 2457, .scroll = 0, .lane_width = 1228, .fade = 2048,
                           .speed = 3276, .falls = 0};
constexpr WaterPoint DRAIN{.x = -41369, .z = -72704, .y = 532, .length = 27934, .angle = 3072, .width = 1228,
                           .period = 2048, .scroll_speed = 2457, .scroll = 0, .lane_width = 1228, .fade = 2048,
                           .speed = 3276, .falls = 0};
// set_up_water pushes this last, with or without the drain, so any new source has to go in before
// it.
constexpr WaterPoint CLOSING{.x = 0, .z = 0, .y = 655, .length = 2048, .angle = 0, .width = 409, .period = 0,
                             .scroll_speed = 0, .scroll = 0, .lane_width = 491, .fade = 1228, .speed = 0, .falls = 0};
// The splash records, [drain opened][record].
constexpr SplashPlace SPLASHES[2][3] = {
    {{-41779, -54681, 491, 0, 327, 1024, 1228, 40, 2}, {-41984, -72581, 819, 0, 204, 614, 819, 40, 3}, {}},
    {{-41779, -54681, 491, 0, 327, 1024, 1228, 40, 2},
     {-41984, -72581, 901, 0, 204, 819, 1433, 40, 4},
     {-69058, -72704, 819, 0, 245, 819, 819, 60, 3}},
};

constexpr std::int32_t DIMMET = 8, MIRLET = 11;
constexpr Point BOX_1_AT{-240885, -5734, 73809};
constexpr Point BOX_2_AT{-249856, -3686, 85893};
// Differs from BOX_2_AT only in height, so the door stands on the same x and z as its box.
constexpr Point DOOR_2_AT{-249856, -4300, 85893};
constexpr Point CHIME_AT{-393625, -4915, 580812};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
std::array<std::int16_t, 3> about_y(std::int32_t a) { return {0, static_cast<std::int16_t>(a), 0}; }
std::uint32_t draw(world::World& world) { return world.random.next(); }

// A sound played with its balance from a point, noted while the sound side records.
void play_from(world::World& world, std::uint32_t sound, const Point& at) {
  sound::requests::sfx::play_noted(world, sound, sound::requests::sfx::stereo_balance(world, at), 0);
}
void at_doors(world::World& world, std::uint32_t sound, std::int32_t volume, std::int32_t flags) {
  sound::requests::sfx::play_at_with_pitch(world, sound, BOX_1_AT, volume, flags);
}

// The second box's door: it springs open, bounces on its hinge with half the
// speed each time and settles.
void second_box(world::World& world, State& s) {
  // -1790 is exactly where the bounce below comes to rest, so the door does not jump when this
  // shortcut takes over.
  if (flag(world, 106)) {
    s.lid2_angle = -1790;
    show(world, s.objects[BOX_2], BOX_2_AT);
    return;
  }
  if (!flag(world, 105)) return;
  // first_box_opens leaves state 6 behind once its doors are open. Moving on to 7 makes the
  // rumble, the sound and the first kick happen once.
  if (s.lid_state == 6) {
    input::start_pattern_at(world, 18, 128);
    play_from(world, 1460, BOX_2_AT);
    s.lid_speed = -128;
    s.lid_state = 7;
    s.lid_timer = 0;
  }
  s.lid2_angle = static_cast<std::int16_t>(s.lid2_angle + s.lid_speed);
  if (s.lid_speed == -128 && s.lid2_angle < -1920) {
    s.lid2_angle = -1920;
    s.lid_speed = 32;
    play_from(world, 1434, BOX_2_AT);
  } else if ((s.lid2_angle < -1920 && s.lid_speed < 0) || (s.lid_speed > 0 && s.lid2_angle > -1792)) {
    // The first pass beyond -1920 is clamped there with speed 32; each later crossing of either
    // limit reverses and halves the speed: 32, -16, 8, -4, 2, then -1, which counts as rest. That
    // last crossing happens at -1790.
    s.lid_speed = (-s.lid_speed) >> 1;
    if (s.lid_speed == 1 || s.lid_speed == -1) s.lid_speed = 0;
  }
  show(world, s.objects[BOX_2], BOX_2_AT);
  if (s.lid_speed == 0) world.save.set_story_flag(106);
}

// The first box's doors while it is shut: they knock by themselves.
void rattle(world::World& world, State& s) {
  // The speed and angle used here are the ones first_box_opens takes over, so the opening starts
  // from wherever the rattle left the doors.
  std::int32_t& v = s.lid_speed;
  if (v == 0) {
    // The mask keeps five bits, and all of them are zero in one pattern out of 32, so a knock
    // starts now and then. The starting speed is -2 to -9.
    if ((draw(world) & 0x3E0000) == 0) v = -2 - static_cast<std::int32_t>((draw(world) >> 17) & 7);
  } else {
    s.lid1_angle = static_cast<std::int16_t>(s.lid1_angle + v);
    // A speed of 1 is applied twice, so moving doors cover at least 2 units a call.
    if (v == 1 || v == -1) s.lid1_angle = static_cast<std::int16_t>(s.lid1_angle + v);
  }
  if (v > 0 && s.lid1_angle > 0) {
    at_doors(world, 1435, 128, 0);
    s.lid1_angle = 0;
    // Doors that shut faster than 7 stop dead in one bit pattern out of four and otherwise
    // rebound: speed 9 with a draw of 2 gives -6. Slow ones can die out by themselves: speed 3
    // with a draw of 3 gives 1, which the min below turns into 0.
    if (v > 7) {
      if ((draw(world) & 0x60000) == 0) {
        v = 0;
      } else {
        v = static_cast<std::int32_t>((draw(world) >> 17) & 3) - v + 1;
      }
    } else {
      v = static_cast<std::int32_t>((draw(world) >> 17) & 3) - v + 1;
    }
    v = std::min(v, 0);
  }
  if (v < 0 && s.lid1_angle < -20) {
    at_doors(world, 1435, 128, 0);
    const auto k = static_cast<std::int32_t>((draw(world) >> 17) & 3);
    // At the open end the speed turns back toward shut: -9 with a draw of 2 gives 6. Speed -2 with
    // a draw of 3 would give -2 again, so the floor of 1 keeps the doors from going further out.
    v = std::max(1, -k - 1 - v);
  }
}

// The first box opened by its scene: a knock, a spring back, a pause, and
// the doors swing wide.
void first_box_opens(world::World& world, State& s) {
  const std::int32_t d = world.clock.delta_time;
  // State 5 is let through because flag 103 goes up at -449, while the doors are still swinging.
  // With the flag set in any other state they stand wide open at once.
  if (flag(world, 103) && s.lid_state != 5) {
    s.lid1_angle = -1792;
    show(world, s.objects[BOX_1], BOX_1_AT);
    // Arms second_box, but only before flag 105; setting 6 again later would restart its spring on
    // every call.
    if (!flag(world, 105)) s.lid_state = 6;
    return;
  }
  switch (s.lid_state) {
    case 0:
      s.lid_speed = -16;
      s.lid_timer = 0;
      s.lid_state = 1;
      [[fallthrough]];
    case 1:
      s.lid1_angle = static_cast<std::int16_t>(s.lid1_angle + s.lid_speed);
      if (s.lid1_angle <= -33) {
        input::start_pattern_at(world, 18, 96);
        at_doors(world, 1434, 196, 2);
        s.lid1_angle = -32;
        s.lid_speed = 16;
        s.lid_state = 2;
      }
      break;
    case 2:
      // The spring loses 2 each call: from -32 with speed 16 the doors go to -18, -6 and then 4,
      // which is past shut, so they knock and are set to 0.
      s.lid_speed -= 2;
      s.lid1_angle = static_cast<std::int16_t>(s.lid1_angle + s.lid_speed);
      if (s.lid1_angle > 0) {
        at_doors(world, 1434, 196, 2);
        // From here on lid_speed carries 12 fraction bits: -40960 means 10 angle units a call. It
        // lies unused during the pause of state 3.
        s.lid_speed = -40960;
        s.lid1_angle = 0;
        s.lid_state = 3;
      }
      break;
    case 3:
      s.lid_timer = static_cast<std::int16_t>(s.lid_timer + d);
      if (s.lid_timer > 12288) s.lid_state = 4;
      break;
    case 4:
    case 5:
      // The swing slows with elapsed time from 10 units a call to 2; the limit of -8192 keeps it
      // from stopping or turning back.
      s.lid_speed = std::min(s.lid_speed + 4 * d, -8192);
      s.lid1_angle = static_cast<std::int16_t>(s.lid1_angle + (s.lid_speed >> 12));
      show(world, s.objects[BOX_1], BOX_1_AT);
      if (s.lid_state == 4 && s.lid1_angle <= -65) {
        at_doors(world, 1436, 128, 0);
        s.lid_state = 5;
      }
      if (s.lid1_angle <= -449) world.save.set_story_flag(103);
      // The swing normally ends at -768. Flag 103 is up by then, so the next call takes the early
      // return and sets -1792.
      if (flag(world, 104) || (world.fade.status & 7) == 5 || s.lid1_angle <= -769) {
        s.lid1_angle = -768;
        s.lid_state = 6;
      }
      break;
    default: break;
  }
}

// A view that follows the player in the corner from `eye` toward `look`.
void following_view(world::World& world, State& s, const Point& eye, const Point& look) {
  auto& camera = world.camera;
  // State 0 means the view is only starting, so it opens with a cut. Later calls ask for none, and
  // the camera moves along with the player.
  const bool fresh = s.view_state == 0;
  if (!fresh) {
    camera.flags = (camera.flags & ~0x04u) | 0x01u;
  } else {
    camera.flags |= 0x05u;
    camera.force_cut = 1;
    camera.cut_key.tag = -1;
  }
  camera.goal = eye;
  camera_starts_afresh(world);  // untilted, as a fixed view leaves it
  camera.flags = (camera.flags & ~0x80u) | 0x02u;
  if (fresh) {
    camera.flags |= 0x08u;
    camera.force_cut = 1;
    camera.cut_key.tag = -1;
  }
  camera.look = look;
  s.view_state = 1;
}

// view_state tells which view ran last: 0 none, 1 the following view, 2 the fixed view used before
// flag 100. With flag 100 set but not 107 the camera is left alone in the corner.
void corner_views(world::World& world, State& s) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  auto& camera = world.camera;
  if (x < -235520 && z < 88473) {
    if (!flag(world, 100)) {
      if (x <= -245760) {
        fix_camera(world, {-239534, -7700, 91340}, {-249364, -5038, 78479});
        s.view_state = 2;
      } else {
        // Coming from the fixed view counts as a fresh start, so the following view begins with a
        // cut instead of sweeping across.
        if (s.view_state == 2) s.view_state = 0;
        following_view(world, s, {-250593, -12288, z + 2007}, {-239534, -1269, z - 2949});
      }
    } else if (flag(world, 107)) {
      if (z <= 76185) {
        fix_camera(world, {-246374, -13516, 84049}, {-245678, -3481, 71106});
        s.view_state = 0;
      } else {
        following_view(world, s, {-246865, -1679, z - 9216}, {-244736, -4464, z + 6758});
      }
    }
    return;
  }
  if (s.view_state == 2) s.view_state = 1;
  // Leaving the corner needs one cut back to the ordinary camera; view_state is cleared below so
  // that the cut is not repeated on each step.
  if (s.view_state != 0) {
    camera.flags |= 0x1Cu;
    camera.force_cut = 1;
    camera.cut_key.tag = -1;
  }
  camera.flags &= ~0x03u;
  camera.projection = static_cast<std::int16_t>(camera.normal);
  s.view_state = 0;
}

void box_corner(world::World& world, State& s) {
  // While the clock stands still the objects are shown as they are: no door moves and no random
  // number is drawn.
  if (world.clock.delta_time == 0) {
    if (flag(world, 105)) show(world, s.objects[BOX_2], BOX_2_AT);
    if (flag(world, 101) && flag(world, 102)) show(world, s.objects[BOX_1], BOX_1_AT);
  } else {
    second_box(world, s);
    if (flag(world, 101) && flag(world, 102)) {
      first_box_opens(world, s);
    } else {
      rattle(world, s);
    }
  }
  show(world, s.objects[DOOR_1A], BOX_1_AT, about_y(s.lid1_angle));
  show(world, s.objects[DOOR_1B], BOX_1_AT, about_y(s.lid1_angle));
  show(world, s.objects[DOOR_2], DOOR_2_AT, about_y(s.lid2_angle));
  if (flag(world, 107) && !flag(world, 108)) show(world, s.objects[KEY], {-247064, -30, 82862}, {0, 605, 60});
  corner_views(world, s);
}

void chime(world::World& world, State& s, bool in_cell) {
  // Walking out after at least one stroke sets flag 53 and ends the chime for good. Leaving before
  // the first stroke keeps it pending.
  if (flag(world, 53) || !in_cell) {
    if (s.chime_index != 0) world.save.set_story_flag(53);
    return;
  }
  const std::int32_t d = world.clock.delta_time, x = world.corve.x;
  if (x < -409600) {
    s.chime_clock += d;
  } else if (x < -405504) {
    s.chime_clock += static_cast<std::int32_t>((std::int64_t{d} * (x + 409600)) >> 12);
  }
  // The index is tested first so that CHIMES is never read past entry 5. At most one stroke sounds
  // per call.
  if (s.chime_index <= 5 && s.chime_clock > CHIMES[s.chime_index]) {
    play_from(world, 1468, CHIME_AT);
    ++s.chime_index;
  }
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, OBJECT_COUNT> numbers{};
  // Numbers are stored by slot, so the order of registration need not follow the order of Object.
  for (const auto& [name, slot] : NAMES) numbers[slot] = map::objects::set_model_name(world, name);
  if (world.save.difficulty == -1) {
    for (const std::int32_t e : {1, 5, 6, 7}) chars::spawn::set_spawn_flags(world, DIMMET, e, 0);
    for (const std::int32_t e : {5, 6}) chars::spawn::set_spawn_flags(world, MIRLET, e, 0);
  }
  State& s = st(world);
  s.objects = numbers;
  s.view_state = 0;
  s.chime_clock = 0;
}

void choose_enemies(world::World& world, StepIo&) {
  const std::int32_t d = world.save.difficulty;
  const auto spawn = [&](std::int32_t kind, std::int32_t entry, std::int32_t step) {
    chars::spawn::set_spawn_flags(world, kind, entry, step);
  };
  if (d != -1 && flag(world, 114)) {
    spawn(DIMMET, 9, 3);
    spawn(DIMMET, 10, 3);
  }
  if (flag(world, 108)) {
    if (d != -1) spawn(DIMMET, 12, 3);
    if (d == 1) {
      spawn(DIMMET, 13, 3);
      spawn(DIMMET, 11, 7);
    }
    spawn(DIMMET, 14, 11);
    spawn(DIMMET, 15, 3);
  }
  const std::int64_t h = world.corve.health;
  // Health is judged more strictly the lower the difficulty. With 250000, difficulty 1 keeps
  // 250000 and gives entries 0 to 2 step 3; difficulty 0 gets 147600 and only entry 0; difficulty
  // -1 gets 45200 and none. Entries 3 and 4 need more than 327680.
  const std::int64_t v = d == 1 ? h : d == 0 ? h - 102400 : h - 204800;
  std::int32_t s = 0;
  if (v <= 81920) {
    for (const std::int32_t e : {0, 1, 2}) spawn(MIRLET, e, 0);
  } else {
    spawn(MIRLET, 0, 3);
    const std::int32_t more = v > 245760 ? 3 : 0;
    spawn(MIRLET, 1, more);
    spawn(MIRLET, 2, more);
    if (v > 327680) s = 3;
  }
  spawn(MIRLET, 3, s);
  spawn(MIRLET, 4, s);
}

void set_up_water(world::World& world) {
  const bool drain = flag(world, 111);
  auto& water = world.effects.water;
  water.path = {TAP, BASIN};
  if (drain) water.path.push_back(DRAIN);
  water.path.push_back(CLOSING);
  water.lanes = drain ? 150 : 80;
  water.flow = drain ? 3 : 2;
  // The bool picks the row. All three records are copied, including the empty one that ends the
  // row for the closed drain.
  water.splash_places.assign(std::begin(SPLASHES[drain]), std::end(SPLASHES[drain]));
}

void place_light(world::World& world) {
  effects::add_light_point(world, st(world).light_point, 1024, 12);
}

void camera_at_valve(world::World& world) { fix_camera(world, {-50708, -4915, -57630}, {-37847, -3112, -47636}); }

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const Cell cell = maps::objects::cell_of_player(world);
  if (cell == Cell{-1, -1}) {
    show(world, s.objects[VALVE], {-42967, -2867, -52920}, {static_cast<std::int16_t>(s.valve_angle), 0, 0});
    if (flag(world, 111)) show(world, s.objects[BALL], {-41984, 819, -72704});
  }
  if (cell == Cell{-2, 1}) box_corner(world, s);
  // Runs after box_corner, so this camera replaces the one corner_views has just set. Clearing
  // view_state makes the next following view open with a cut.
  if (flag(world, 104) && !flag(world, 105)) {
    // Set anew each step with a look that follows the player: the view
    // turns after him at its own pace instead of snapping every step.
    fix_camera(world, {-248340, -16957, 71352}, {-245760, 0, std::max(world.corve.z, 75776)}, false);
    s.view_state = 0;
  }
  // Called in every cell, because the chime notices that the player has left only through a call
  // with in_cell false.
  chime(world, s, cell == Cell{-3, 4});
  const auto meshes = std::span(s.objects).subspan(FIRST_PICKUP_MESH, 6);
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

}  // namespace game::maps::places::map1_s03
