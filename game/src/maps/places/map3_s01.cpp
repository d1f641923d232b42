// The hospital's elevator hall: its State, the objects it names at map
// entry, the rooms' light presets, the hall's light and doors, and the hum.
#include "game/src/maps/places/map3_s01.hpp"

#include <source_location>

#include "game/src/environment.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/pad_corner.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s01 {
namespace {

using maps::objects::Cell;
using maps::objects::show;

// The names in the order they are registered, with the field each fills.
struct Named {
  const char* name;
  Object object;
};
// The table's order decides the registration and `object` decides the slot, so the two orders may
// differ. Every Object needs one entry here, or its slot keeps the handle 0.
constexpr Named NAMES[] = {{"BOT_HIDE", BOTTLE},  {"MAP_HIDE", MAP}, {"MAP2_HID", MAP_TAKEN},
                           {"KEY_HIDE", KEY},     {"BT3_HIDE", BUTTONS},      {"BT4_HIDE", BUTTONS_LIT},
                           {"DR1L_HID", DOOR_1L}, {"DR1R_HID", DOOR_1R},      {"DR3L_HID", DOOR_3L},
                           {"DR3R_HID", DOOR_3R}, {"DR2L_HID", DOOR_2L},      {"DR2R_HID", DOOR_2R},
                           {"PAD_NEAR", PAD},     {"AIDKIT_N", AID_KIT},      {"DRINK_NE", DRINK}};
constexpr std::int32_t HALL_X = 242073;
constexpr std::array<std::int32_t, 3> HUM_PLACE{576716, -4915, -81920};
constexpr std::uint8_t HALL_PRESET = 4;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// The elevator hall: its light once on entering, its doors and its panel.
void hall(world::World& world) {
  State& s = st(world);
  // Runs again only after another room has applied its own preset. Without this test the doors
  // would be put back to rest on every step, and the elevator could never move them.
  if (s.light_preset != HALL_PRESET) {
    s.light_preset = HALL_PRESET;
    environment::set_presets(world, 4, 4);
    flashlight::stand_at(world, {HALL_X, -12288, DOORS_AT_REST}, -1024, 0, 2867);
    st(world).part.doors.fill(DOORS_AT_REST);
  }
  const State& now = st(world);
  for (std::size_t k = 0; k < 6; ++k) {
    // The index relies on the six door values following one another in Object, in the same order
    // as part.doors: k = 2 gives DOOR_3L with doors[2]. A door's stored value is its z position,
    // so doors slide along z.
    map::objects::add(world, now.objects[DOOR_1L + k], static_cast<std::uint16_t>(k), std::source_location::current(),
                      {HALL_X, 0, now.part.doors[k]}, 0);
  }
  const bool lit = flag(world, 1552) && flag(world, 1558);
  show(world, now.objects[lit ? BUTTONS_LIT : BUTTONS], {HALL_X, 0, DOORS_AT_REST});
}

// The humming room keeps its two sounds up once the switch is pulled; they
// are keyed off anywhere else.
void hum(world::World& world, Cell cell) {
  State& s = st(world);
  if (cell == Cell{4, -1}) {
    if (!flag(world, 211)) return;
    // The first step in the room only requests the hum, and later steps refresh both sounds.
    // pull_switch sets hum_on itself, so after the pull this goes straight to refreshing.
    if (s.hum_on == 0) {
      sound::requests::tasks::request(world, ROOM_HUM);
      s.hum_on = 1;
    } else {
      sound::requests::update_with_falloff(world, SWITCH_HUM, HUM_PLACE, 128, 65536, 0);
      sound::requests::update_with_falloff(world, ROOM_HUM, HUM_PLACE, 128, 65536, 0);
    }
  } else if (s.hum_on == 1) {
    sound::requests::stop(world, SWITCH_HUM);
    sound::requests::stop(world, ROOM_HUM);
    st(world).hum_on = 0;
  }
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, OBJECT_COUNT> made{};
  for (const Named& n : NAMES) made[n.object] = map::objects::set_model_name(world, n.name);
  State& s = st(world);
  s.objects = made;
  // The rooms use presets 1 to 6, so 0 matches none of them and the first room entered always
  // applies its light.
  s.light_preset = 0;
  s.hum_on = 0;
  s.part.doors.fill(DOORS_AT_REST);
}

void lights(world::World& world, std::uint8_t preset, std::size_t from, std::size_t to, bool dark) {
  // Because of this early return the flashlight is put out only when the preset changes, so a
  // player who turns it on again in the same room keeps it.
  if (st(world).light_preset == preset) return;
  environment::set_presets(world, from, to);
  if (dark) flashlight::set(world, false);
  st(world).light_preset = preset;
}

void update_world_objects(world::World& world, StepIo&) {
  const Cell cell = maps::objects::cell_of_player(world);
  const State& s = st(world);
  if (cell == Cell{1, 2} && !flag(world, 205)) show(world, s.objects[BOTTLE], {83148, 0, 242688});
  if (cell.x == 2) {
    if (cell.z == 2 && !flag(world, 208)) show(world, s.objects[MAP], {245760, 0, 245760}, {0, 110, 0});
    if (cell.z == -1) lights(world, 1, 7, 4, true);
    if (cell.z == 1) hall(world);
  }
  if (cell == Cell{3, 2} && !flag(world, 209)) show(world, st(world).objects[KEY], {410828, 0, 241254}, {0, 828, 0});
  if (cell == Cell{1, -1} || cell == Cell{3, 1}) lights(world, 2, 13, 13, true);
  // Presets 3, 5 and 6 bring the same light, but their different numbers make it apply anew on
  // passing from one of these rooms to another.
  if (cell == Cell{1, 1}) lights(world, 3, 2, 2, false);
  if (cell == Cell{-1, 1}) lights(world, 5, 2, 2, false);
  if (cell == Cell{-1, -1}) lights(world, 6, 2, 2, false);
  // Called for every cell, since hum also has to notice that the player has left its room.
  hum(world, cell);
  const State& after = st(world);
  if (cell == Cell{1, 4}) {
    pad_corner::show_pad_corner(world, {after.objects[PAD], after.objects[MAP], after.objects[MAP_TAKEN],
                                      after.objects[AID_KIT]});
  }
  if (cell == Cell{1, 2} && !flag(world, 681)) show(world, after.objects[DRINK], {80691, -3686, 245555});
}

}  // namespace game::maps::places::map3_s01
