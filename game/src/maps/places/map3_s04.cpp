// The floor where Teyl is met: its State, the objects it names at map entry,
// the rules it runs every step and the wake of two Wirelath entries.
#include "game/src/maps/places/map3_s04.hpp"

#include "engine/core/src/controller.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s04 {
namespace {

using maps::objects::ByFlag;
using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::key_of;
using maps::objects::map_cell;
using maps::objects::PickupPlace;
using Point = std::array<std::int32_t, 3>;

// init_world_objects cuts this list by position: 0 to 5 are the elevator doors, 6 and 7 the flag
// objects, 8 to 13 the pickups. A name put in between shifts the groups after it, so the slices
// there must change with it.
constexpr const char* NAMES[] = {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID",
                                 "DR2R_HID", "PLATE_NE", "PAD_NEAR", "AIDKIT_N", "DRINK_NE",
                                 "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
constexpr std::uint32_t IN_PLATE_ROOM[] = {key_of({3, 2})};
constexpr ByFlag FLAG_RECORDS[] = {
    {"PLATE_NE", IN_PLATE_ROOM, {409600, 0, 245760}, 0, 241, {}},
    {"PAD_NEAR", IN_PLATE_ROOM, {420238, -3355, 240802}, 0, 0, {0, 978, 0}},
};
// The pairs 687 with 1 and 691 with 3 also stand in POINT_PICKUPS of the scenes, so a change to
// either belongs in both places.
constexpr PickupPlace PICKUPS[] = {
    cell_pickup({4, 2}, 1, 687, {585113, -3686, 238387}, 0),
    cell_pickup({3, 3}, 3, 691, {410009, -3481, 400998}, 0),
};
constexpr Point FIRST_SCARE_AT{393216, -4915, 244940}, SECOND_SCARE_AT{575488, -7372, 401408};
// Spawn mask bits of the place's row: the first scare lets entry 3 go.
constexpr std::uint32_t SCARED = 1u << 2, LATE_ENTRY = 1u << 3;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

void play_at(world::World& world, std::uint32_t n, const Point& at) {
  sound::requests::sfx::play_noted(world, n, sound::requests::sfx::stereo_balance(world, at), 0);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, std::size(NAMES)> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, NAMES[i]);
  State& s = st(world);
  std::copy_n(made.begin(), 6, s.door_objects.begin());
  // assign replaces what the vector held, so running this again leaves two handles and not four.
  s.flag_objects.assign(made.begin() + 6, made.begin() + 8);
  std::copy_n(made.begin() + 8, 6, s.pickup_objects.begin());
  s.part.doors.fill(242073);
}

void wake_wirelaths(world::World& world, StepIo&) {
  // scare_sounds sets flag 300 in the middle of a step, but this runs as the room-entry hook, so
  // the entries change at the hook's next call and not at the scare itself.
  if (!flag(world, 300)) return;
  chars::spawn::set_spawn_flags(world, 18, 2, 1);
  chars::spawn::set_spawn_flags(world, 18, 3, 1);
}

bool corner_seen(const world::World& world) {
  return box_on_screen(box_view(world), 569344, 581632, -12288, 0, 404684, 405504);
}

// The second scare has two stages, both in cell (4, 3): standing at z below 409600 sets flag 301,
// and after that z above 425984 plays the sound and sets 316. Between the limits nothing changes,
// so at z 415000 the stage reached simply stays. Neither stage asks for flag 300.
void scare_sounds(world::World& world, bool (*box_seen)(const world::World&)) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const Cell cell{map_cell(x), map_cell(z)};
  if (cell == Cell{3, 2}) {
    if (z > 241664 && x > 415744 && !flag(world, 300)) {
      play_at(world, FIRST_SCARE, FIRST_SCARE_AT);
      world.save.set_story_flag(300);
      auto& rows = world.save.enemy_states;
      const std::int32_t place = world.save.map;
      // A map number outside the table skips only the mask; the sound and flag 300 are already
      // done.
      if (place >= 0 && static_cast<std::size_t>(place) < rows.size()) {
        std::uint32_t& mask = rows[static_cast<std::size_t>(place)];
        // Bit 3 is cleared only if bit 2 is set: 0b1100 becomes 0b0100, while 0b1000 stays as it
        // is.
        if (mask & SCARED) mask &= ~LATE_ENTRY;
      }
    }
  } else if (cell == Cell{4, 3} && !flag(world, 316)) {
    if (flag(world, 301) && z > 425984) {
      // While the corner is on the screen nothing is recorded, so the test comes again next step
      // and the sound waits for the view to turn away.
      if (!box_seen(world)) {
        play_at(world, SECOND_SCARE, SECOND_SCARE_AT);
        world.save.set_story_flag(316);
      }
    } else if (z < 409600) {
      world.save.set_story_flag(301);
    }
  }
}

void update_world_objects(world::World& world, StepIo&) {
  const Cell cell = maps::objects::cell_of_player(world);
  maps::objects::show_by_flag(world, st(world).flag_objects, FLAG_RECORDS);
  if (cell == Cell{1, 2}) shared::draw_elevator_doors(world, std::span<const std::uint64_t, 6>(st(world).door_objects));
  scare_sounds(world, corner_seen);
  // A press of the right stick clicks, kept as the floor has it.
  if (!world.pads.empty() && (world.pads[0].pressed & engine::controller::R3) != 0) sound::requests::tasks::request(world, BUTTON_SOUND);
  maps::objects::show_pickups(world, st(world).pickup_objects, PICKUPS);
}

}  // namespace game::maps::places::map3_s04
