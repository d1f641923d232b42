/*
 * Shows the objects of one resort place and runs parts of its fight and cabinet scenes. The mesh
 * names are resolved into the State when the place starts, and the update shows objects from those
 * handles, chosen by the player's cell and by story flags. When awaited loads are in, resume
 * either sets up the fight or moves the scene on a step, and then runs fight_tail in the same
 * call. show_drugs is a run of nine steps placed wherever its caller's scene begins it; it reaches
 * the update through the door's angle and the cabinet's story flag.
 */
#include "game/src/maps/places/map5_s02.hpp"

#include <source_location>

#include "game/src/chars/models.hpp"
#include "game/src/corve.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/resort.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s02 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::int32_t FIGHTERS[] = {38, 9};
constexpr std::uint16_t FIGHT_SOUNDS = 166;  // the bank of the bag's weapon
constexpr std::int32_t BAG_ITEM = 160, BAG_HAND_MODEL = 1484;
constexpr std::int32_t FIGHT_POSE = 153, STAND_UP = 60;
constexpr Point BAG_PLACE{568699, 0, 82999};
constexpr std::int32_t BAG_UNTIL_STEP = 26;

constexpr std::int32_t CABINET_FLAG = 377;
constexpr std::uint32_t CABINET_SOUND = 1591;
constexpr Point CABINET_SOUND_AT{551731, -2048, 243712};
constexpr Point CABINET_EYE{554024, -6594, 246661}, CABINET_LOOK{546242, 4587, 237608};
// Signed angles, kept in the State as unsigned 16 bit values and cast back when the door is shown:
// -1618 is stored as 63918. DOOR_SHUT is not 0, so a door once opened rests slightly off its first
// position.
constexpr std::int16_t DOOR_OPEN = -1618, DOOR_SHUT = -85;
constexpr std::int32_t CABINET_X = 553164, CABINET_Z = 244736;
constexpr std::int16_t CABINET_HEADING = 2048;
constexpr std::int32_t CABINET_MESSAGE = 34, CABINET_WAIT = 2048;

using maps::objects::Cell;
using maps::objects::cell_pickup;
constexpr Cell CELL_A{4, 2}, CELL_B{4, 1};

// The pickups by their number: the meshes' kinds are `name_common`'s order.
constexpr maps::objects::PickupPlace PICKUPS[] = {
    cell_pickup(CELL_B, 1, 712, {539033, -5324, 88473}, 648),
    cell_pickup(CELL_B, 1, 713, {539852, -5324, 88719}, 898),
    cell_pickup(CELL_A, 4, 714, {556687, -4587, 257597}, 0),
    cell_pickup(CELL_A, 1, 715, {555827, -4587, 244736}, 0),
};

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  const auto name = [&](std::string_view n) { return map::objects::set_model_name(world, n); };
  State& s = st(world);
  s.pad = name("PAD_NEAR");
  s.door = name("BDOOR1_H");
  s.box_1_closed = name("BOX091_H");
  s.box_1_lid_closed = name("BOX191_H");
  s.box_2_closed = name("BOX092_H");
  s.box_2_lid_closed = name("BOX192_H");
  s.key = name("KEY_HIDE");
  s.qura = name("QURA_HID");
  s.drug = name("DRUG_HID");
  s.bag = name("06LBAG_H");
  s.obj00 = name("OBJ00_HI");
  s.pickup_meshes = resort::name_common(world);
  // Below 0 no track is followed; fight_tail tests for this.
  s.track_time = -1;
  // With the cabinet's flag set the door starts at the angle show_drugs leaves it at, so coming
  // back to the place shows no difference.
  s.door_angle = world.save.story_flag(CABINET_FLAG) ? static_cast<std::uint16_t>(DOOR_SHUT) : 0;
}

void update_world_objects(world::World& world, StepIo&) {
  using maps::objects::show;
  const State& s = st(world);
  const auto flag = [&](std::int32_t f) { return world.save.story_flag(f); };
  // Assigned and not added to, so the 2 set below lasts only while the player is in CELL_A with
  // flag 375 set.
  world.map.physics.flags = 1;
  const Cell here = maps::objects::cell_of_player(world);
  if (here == CELL_A) {
    // Flag 375 exchanges the first box and its lid for the second pair at another place. The key
    // shows only with the second pair, until flag 376 is set.
    if (flag(375)) {
      show(world, s.box_2_closed, {551220, 0, 255859});
      show(world, s.box_2_lid_closed, {551220, 0, 255859});
      if (!flag(376)) show(world, s.key, {551220, -437, 255859}, {0, -313, 0});
      world.map.physics.flags |= 2;
    } else {
      show(world, s.box_1_closed, {550159, -2064, 255885});
      show(world, s.box_1_lid_closed, {550159, -2064, 255885});
    }
    // One mesh is shown three times at different places. show_drugs sets the flag in its first
    // step, so these appear from the next update on.
    if (flag(CABINET_FLAG)) {
      show(world, s.drug, {551646, -639, 242481}, {0, -72, 0});
      show(world, s.drug, {552156, -639, 242851}, {0, 1942, 0});
      show(world, s.drug, {552429, -841, 242688}, {0, -34, 232});
    }
    show(world, s.door, {551042, 0, 243593}, {0, static_cast<std::int16_t>(s.door_angle), 0});
    show(world, s.qura, {556745, -4717, 247050}, {0, 111, 0});
  } else if (here == CELL_B) {
    show(world, s.pad, {555017, -5324, 88924}, {0, 129, 0});
    if (!flag(380)) show(world, s.obj00, {570547, 0, 104072}, {0, 381, 0});
  }
  // Stands outside the cell tests because each entry of PICKUPS carries its own cell.
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  // Wait step 1 is the fight's; after a wait with another number the scene simply moves on a step.
  if (world.track.step == 1) {
    fight_after_track(world, io);
  } else {
    next_step(world);
  }
  // Needed in this call too: after fight_after_track the track time is 0, so the player is put on
  // the track at once and the bag is not missing for a step.
  fight_tail(world);
  return true;
}

void fight_after_track(world::World& world, StepIo& io) {
  script::take_track(world, io.loads);
  st(world).track_time = 0;
  world.corve.y = 0;
  // The old models are freed before the fighters are loaded; the other way round the new ones
  // would be freed with them.
  chars::models::free_models(world);
  for (const std::int32_t kind : FIGHTERS) chars::models::load_model(world, io.loads, kind);
  sound::requests::tasks::request(world, FIGHT_SOUNDS);
  last_area::put_weapon_away(world);
  // When the bag is already in hand, held_file is left as it is.
  if (world.held.held != BAG_ITEM) {
    world.held.held = BAG_ITEM;
    world.held.held_file = BAG_HAND_MODEL;
  }
  world.corve.shape.kind = 5;
  start_corve_move(world, FIGHT_POSE);
  st(world).fight_stage = 0;
  next_step(world);
}

void fight_tail(world::World& world) {
  const State& s = st(world);
  // The bag lies at its place up to and including step 26. It is added anew in each call, so it is
  // gone as soon as the step passes 26.
  if (world.steps[5] <= BAG_UNTIL_STEP) {
    map::objects::add(world, s.bag, std::nullopt, std::source_location::current(), BAG_PLACE,
                      map::objects::pack_angles(0, 2048, 0));
  }
  if (s.track_time >= 0) resort::follow_world_track(world, s.track_time, true);
}

// Answers 1 while `step` lies in the nine steps from `first` on, else 0, so the caller can go on
// with its own steps. With `first` at 10, steps 10 to 18 are handled here and 19 answers 0.
std::int32_t show_drugs(world::World& world, StepIo& io, std::int32_t step, std::int32_t first, bool place_player) {
  const std::int32_t here = world.steps[5];
  switch (step - first) {
    case 0:
      world.save.set_story_flag(CABINET_FLAG);
      sound::requests::sfx::play_at_with_pitch(world, CABINET_SOUND, CABINET_SOUND_AT, 128, 0);
      fix_camera(world, CABINET_EYE, CABINET_LOOK);
      st(world).door_angle = static_cast<std::uint16_t>(DOOR_OPEN);
      if (place_player) {
        world.corve.x = CABINET_X;
        world.corve.z = CABINET_Z;
        world.corve.angles[1] = CABINET_HEADING;
      }
      // The next step is counted from the scene's current one, which lets this run of steps start
      // at any number.
      wait_from(world, here + 1, CABINET_WAIT);
      break;
    case 1: wait(world, CABINET_WAIT); break;
    case 2:
      if (fade_once(world, false)) next_step(world);
      break;
    case 3:
      if (events::messages::draw_map_message(world, io, CABINET_MESSAGE) > 0) next_step(world);
      break;
    case 4:
      if (fade_once(world, true)) next_step(world);
      break;
    case 5:
      camera_back(world);
      // Put back while the camera returns; the flag stays set, so the update goes on showing the
      // three meshes.
      st(world).door_angle = static_cast<std::uint16_t>(DOOR_SHUT);
      wait_from(world, here + 1, CABINET_WAIT);
      break;
    case 6: wait(world, CABINET_WAIT); break;
    case 7:
      world.fade.speed = 0;
      world.fade.status = 7;
      next_step(world);
      corve_move(world, STAND_UP);
      break;
    case 8: corve_move_then(world, STAND_UP, here + 1); break;
    default: return 0;
  }
  return 1;
}

void speak(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_counter);
}

// Frees blood stains and the slots whose type code is 1. A slot without a code is kept unless it
// is a blood stain, and freeing overwrites the slot in place, so the other slots keep their
// positions.
void clear_kind_1(std::span<effects::EffectSlot> slots) {
  for (auto& slot : slots) {
    const auto code = effects::type_code(slot);
    if (std::holds_alternative<effects::BloodStain>(slot) || (code && *code == 1)) slot = effects::Free{};
  }
}

// `from` and `to` are whole keyframes, scaled here to the 20.12 of the track time: keyframe 30
// becomes 122880. The scene moves on when run_track reports the end.
void advance(world::World& world, std::int32_t rate, std::int32_t from, std::int32_t to) {
  if (resort::run_track(st(world).track_time, from * 4096, to * 4096, rate, world.clock.delta_time)) next_step(world);
}

}  // namespace game::maps::places::map5_s02
