// The floor of the basement rooms: its State, the objects it names at map
// entry, the rooms' objects, the hammer room's hum, the creaks, the elevator
// doors, the pickups and the light value.
#include "game/src/maps/places/map3_s05.hpp"

#include "game/src/map/objects.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s05 {
namespace {

using maps::objects::cell_pickup;
using maps::objects::map_cell;
using maps::objects::PickupPlace;
using maps::objects::show;
using Point = std::array<std::int32_t, 3>;

// The order must be that of enum Object, because made[i] is later read as o[TAPE], o[SHELF] and so
// on; "TANA_HID" is the shelf. The six elevator doors and the last six names are also handed on as
// unbroken runs, so neither group may be split.
constexpr const char* NAMES[OBJECT_COUNT] = {"HAMMER_H", "TAPE_HID", "BED3_HID", "KEY_HIDE", "TANA_HID",
                                             "DOR1_HID", "DOR2_HID", "DR1L_HID", "DR1R_HID", "DR3L_HID",
                                             "DR3R_HID", "DR2L_HID", "DR2R_HID", "AIDKIT_N", "DRINK_NE",
                                             "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
// The numbers 692 to 695 and the 2, 1, 3 and 5 beside them are repeated in POINT_PICKUPS of the
// scenes; keep the two tables alike.
constexpr PickupPlace PICKUPS[] = {
    cell_pickup({1, -2}, 2, 692, {73728, -4096, -247398}, 0),
    cell_pickup({1, -2}, 1, 693, {73728, -4096, -237158}, 0),
    cell_pickup({2, -1}, 3, 694, {237568, -3686, -72704}, 0),
    cell_pickup({2, -1}, 5, 695, {237363, -3686, -84787}, 0),
};
constexpr Point HUM_AT{576716, -4915, -81920};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// Cell (4, -2): a creak at a random place in the corridor, one chance in 64
// a step once the last one is 0.8 s past.
void creaks(world::World& world) {
  State& s = st(world);
  // A wait that reaches 0 in this step goes straight on to the roll. The clamp is needed because
  // creak_wait is unsigned: 10 left and a delta of 68 must give 0, not 65478.
  if (s.creak_wait > 0) {
    s.creak_wait = static_cast<std::uint16_t>(std::max(0, s.creak_wait - world.clock.delta_time));
    if (s.creak_wait != 0) return;
  }
  auto& random = world.random;
  if (((random.next() >> 17) & 63) != 0) return;
  s.creak_wait = 3276;
  const std::uint32_t r1 = random.next(), r2 = random.next(), r3 = random.next();
  // Both cases land in 563200 to 583679. The top three bits are below 5 exactly when r1 >> 17 is
  // below 20480, and the second base is 20480 lower, so larger values fold back: 20000 gives
  // 583200 and 25000 gives 567720.
  const auto x = static_cast<std::int32_t>((r1 >> 29 < 5 ? 563200u : 542720u) + (r1 >> 17));
  const auto y = -static_cast<std::int32_t>((r2 >> 17) & 0x1FFF);
  const auto k = static_cast<std::int32_t>(r3 >> 17);
  // The same kind of fold at 26214 keeps z between -258865 and -232652: k of 30000 counts as 3786
  // and gives -236438.
  const std::int32_t z = -232652 - (k >= 26214 ? k - 26214 : k);
  const std::uint32_t r4 = random.next();
  const auto attenuation = 63 - static_cast<std::int32_t>((r4 >> 17) & 63);
  sound::requests::sfx::play_noted(world, CREAK, sound::requests::sfx::stereo_balance(world, {x, y, z}), attenuation);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, OBJECT_COUNT> made{};
  for (std::size_t i = 0; i < OBJECT_COUNT; ++i) made[i] = map::objects::set_model_name(world, NAMES[i]);
  const bool pushed = flag(world, 282);
  State& s = st(world);
  s.hum_on = 0;
  s.creak_wait = 0;
  s.objects = made;
  // The shelf's place is worked out from flag 282 at map entry; within a visit the shelf scene
  // moves shelf_x itself.
  s.shelf_x = pushed ? SHELF_PUSHED : SHELF_AT_REST;
  s.part.doors.fill(242073);
}

std::int32_t light_value(const world::World& world) {
  // This peeks because st() would replace another place's State, which a mere question must not
  // do.
  const State* s = peek<State>(world.place);
  return s ? s->light_value : 0;
}

void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const std::int32_t xc = map_cell(x), zc = map_cell(z);
  // The flags start again from 1 every step, and the shelf's bit is added further down, so a bit
  // from the last step can't linger once the player has left the shelf room.
  world.map.physics.flags = 1;
  const auto& o = st(world).objects;
  std::uint32_t shelf_bit = 0;
  bool hammer_room = false;
  if (z >= -491520 && z <= -327681 && xc == 2) {
    // Flags 253, 257 and 289 are the ones the event table hands to take_item for the tape, key and
    // hammer, which is why each object stops being drawn once its flag is set.
    if (!flag(world, 253)) show(world, o[TAPE], {244285, -3481, -410705}, {0, 85, 0});
  } else if (z >= -491520 && z <= -327681 && xc == 1) {
    show(world, o[BED], {80281, 0, -407961}, {0, 1024, 0});
    if (!flag(world, 257)) show(world, o[KEY], {84618, -3320, -405240}, {0, -360, 0});
  } else if (zc == -1 && xc == 2) {
    // The shelf room: flag 288 tells, while the player is here, that the
    // shelf still stands in the way.
    if (flag(world, 282)) {
      world.save.clear_story_flag(288);
      shelf_bit = 4;
    } else {
      world.save.set_story_flag(288);
      shelf_bit = 2;
    }
    show(world, o[SHELF], {st(world).shelf_x, 0, -88473}, {0, 2048, 0});
  } else if (zc == -1 && xc == 1) {
    // fire_ends sets flag 284; from then on DOOR_1 is no longer drawn and DOOR_2 is shown tilted.
    if (flag(world, 284)) {
      show(world, o[DOOR_2], {81919, -2793, -86221}, {660, 2048, 0});
    } else {
      show(world, o[DOOR_1], {81920, 0, -81920}, {0, 2048, 0});
      show(world, o[DOOR_2], {81920, 0, -81920}, {0, 2048, 0});
    }
  } else if (zc == -1 && xc == 4) {
    hammer_room = true;
    if (!flag(world, 289)) show(world, o[HAMMER], {575277, -2048, -77414}, {-990, -832, 0});
    State& s = st(world);
    // The hum is requested once per stay, guarded by hum_on, while its falloff is refreshed every
    // step. Without the guard each step would request it anew.
    if (s.hum_on == 0) {
      sound::requests::tasks::request(world, HUM);
      s.hum_on = 1;
    }
    sound::requests::update_with_falloff(world, HUM, HUM_AT, 128, 0x10000, 0);
  }
  if (!hammer_room) {
    State& s = st(world);
    if (s.hum_on == 1) {
      sound::requests::stop(world, HUM);
      s.hum_on = 0;
    }
    world.map.physics.flags |= shelf_bit;
    if (xc == 4 && zc == -2) creaks(world);
    if (xc == 1 && zc == 2) {
      shared::draw_elevator_doors(world, std::span<const std::uint64_t, 6>(st(world).objects.data() + DOOR_1L, 6));
    }
  }
  maps::objects::show_pickups(world, std::span<const std::uint64_t>(st(world).objects.data() + AID_KIT, 6), PICKUPS);
}

}  // namespace game::maps::places::map3_s05
