/*
 * Runs one floor of the last area: sets up its state, shows the objects around Corve each frame,
 * prepares the spawns at room entry and carries scenes on after a load. `init_world_objects` fills
 * the State that the later calls read through `st`, so it has to come before
 * `update_world_objects`. Story flags pick which objects `in_cell` adds and whether the ghost
 * child still has to come. A scene that waits for loads leaves a number in `waiting_step`, and
 * `resume_after_loads` takes it back and does that step's work.
 */
#include "game/src/maps/places/map7_s01.hpp"

#include <algorithm>
#include <source_location>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s01 {
namespace {

using last_area::Point;
using Angles = std::array<std::int16_t, 3>;
using maps::objects::CellTest;
using maps::objects::PickupPlace;

// Listed in the order of `enum Object`, as the index of a name here becomes the index of its
// handle in `State::objects`. The assert below checks the count only, so two swapped names would
// still build and show the wrong model. Three keys share KEY_HIDE.
constexpr const char* MESHES[] = {
    "DIARY_HI", "PAD_NEAR", "KAIGAR_H", "KAIGAR2_", "KAIGAL_H", "KAIGAL2_", "KEY_HIDE", "GOFU_HID", "KEY_HIDE",
    "PENCHI_H", "DRIVER_H", "ZUKAN_HI", "SCRAP_HI", "KEY_HIDE", "FUTA1_HI", "FUTA2_HI", "KEY1_HID", "KEY2_HID",
    "CAMERA_H", "STONE2_H", "STONE3_H", "DOOR_HID", "RING_NEA", "GOFU_B_H", "KEYX1_HI", "KEYX2_HI", "ANA_HIDE",
    "STONE_HI", "WINDOW_H", "KUBOMI_H", "DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID",
    "AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA", "STONE1_H"};
static_assert(std::size(MESHES) == OBJECT_COUNT);

// A common pickup in the map cell (cx, cz).
constexpr PickupPlace pickup(std::int32_t cx, std::int32_t cz, std::uint64_t kind, std::uint32_t flag, Point at,
                             std::int16_t turn) {
  return maps::objects::turned_pickup(CellTest{1, cx}, CellTest{-1, cx}, CellTest{1, cz}, CellTest{-1, cz}, kind,
                                      flag, at, turn);
}
// The numbers agree with the positions in the mesh array of `update_world_objects`; 2, the
// ampule's place there, has no pickup on this floor.
constexpr std::uint64_t AIDKIT_KIND = 0, DRINK_KIND = 1, BULLET_KIND = 3, SHELL_KIND = 4, SHOT_KIND = 5;
// Row order is part of the data: `common_pickup` finds a row by trigger area, counted from
// `FIRST_AREA`, so a new row belongs at the end.
constexpr PickupPlace PICKUPS[] = {
    pickup(-5, -3, SHELL_KIND, 27, {-749363, -5120, -421187}, 0),
    pickup(-1, -4, BULLET_KIND, 28, {-85196, -4096, -571801}, 978),
    pickup(3, -1, DRINK_KIND, 29, {403865, -4096, -78233}, 0),
    pickup(-5, -1, BULLET_KIND, 30, {-746700, -2867, -83763}, 0),
    pickup(-1, -2, SHOT_KIND, 31, {-83968, -2867, -244817}, 0),
    pickup(-1, -2, AIDKIT_KIND, 32, {-71270, -2048, -237813}, 0),
    pickup(2, -2, BULLET_KIND, 33, {251621, -3686, -233996}, 170),
    pickup(2, -2, DRINK_KIND, 86, {235520, -3686, -251084}, 0),
};
constexpr std::int32_t FIRST_AREA = 170;

constexpr Point SOUND_1646_AT{-740556, -4096, -81920};
constexpr Point SOUND_1653_AT{-259276, -6553, -570163};
constexpr std::uint16_t GHOST_VOICE = 4665;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// The default `site` is evaluated where `add` is called, so the location passed on is the caller's
// line. Taken inside the body it would be the same for every object.
void add(world::World& world, Object o, const Point& at, const Angles& angles = {0, 0, 0},
         std::source_location site = std::source_location::current()) {
  map::objects::add(world, st(world).objects[o], std::nullopt, site, at,
                    map::objects::pack_angles(angles[0], angles[1], angles[2]));
}

// A countdown of Q12 seconds runs down by the frame time step; true once it
// stands at 0.
template <class T>
bool run_down(T& countdown, std::int32_t dt) {
  // Widened to 64 bits because an unsigned countdown would wrap: 100 left and a step of 136 gives
  // -36, which the max turns into 0.
  if (countdown != 0) countdown = static_cast<T>(std::max<std::int64_t>(std::int64_t{countdown} - dt, 0));
  return countdown == 0;
}

// The next draw of the World's generator, bits 17 and up.
std::uint32_t roll(world::World& world) { return world.random.next() >> 17; }

// Runs only from the key's cell while flag 527 is clear, so the countdown stands still while Corve
// is elsewhere.
void key_room_sound(world::World& world) {
  State& s = st(world);
  if (!run_down(s.sound_1646_countdown, world.clock.delta_time)) return;
  last_area::sound_at(world, 1646, SOUND_1646_AT);
  // 8192 to 18431, which is 2 to just under 4.5 seconds until the next sound.
  st(world).sound_1646_countdown = 8192 + roll(world) % 10240;
}

void stone_room_sound(world::World& world) {
  State& s = st(world);
  // A 16-bit count: a fall below 0 stops it at 0.
  const auto left = static_cast<std::int16_t>(s.sound_1653_countdown - world.clock.delta_time);
  s.sound_1653_countdown = left < 0 ? 0 : static_cast<std::uint16_t>(left);
  if (s.sound_1653_countdown != 0) return;
  sound::requests::sfx::play_at_with_pitch(world, 1653, SOUND_1653_AT, 32, 0);
  // 819 to 9010, about 0.2 to 2.2 seconds. The top stays well below 32768, so the signed 16-bit
  // test above reads a fresh count as positive.
  st(world).sound_1653_countdown = static_cast<std::uint16_t>(819 + (roll(world) & 0x1FFF));
}

// The ghost code writes to slot 0 directly, so it asks this first; an empty list gives false.
bool first_is_ghost(const world::World& world) {
  return !world.chars.slots.empty() && world.chars.slots[0].kind == GHOST_CHILD;
}
bool ghost_listed(const world::World& world) {
  return std::any_of(world.chars.slots.begin(), world.chars.slots.end(),
                     [](const chars::Character& c) { return c.kind == GHOST_CHILD; });
}

// The ghost child waits in the corridor, walks off as the player comes near
// and fades while her voice line plays; she is gone once faded or far away.
void ghost_walk(world::World& world) {
  // First part, until flag 485: she is spawned once, then stands still until Corve's x passes
  // -253952, 8192 short of her own.
  if (!flag(world, 485)) {
    if (!ghost_listed(world)) {
      // Only while none is listed: a slot 0 of another kind does not make
      // her come again every frame.
      chars::spawn::spawn(world, GHOST_CHILD, 0, -245760, -81920, 2048, 3);
      // The line is only sought here, a frame or more before the request that starts it when she
      // walks off.
      sound::voice::seek_line(world, GHOST_VOICE);
      return;
    }
    if (!first_is_ghost(world) || world.corve.x <= -253952) return;
    // From the next frame on the second part runs, and she is not spawned here again. `spawn_npcs`
    // reads the same flag to ask for another model.
    world.save.set_story_flag(485);
    world.events.path_walk = {};
    last_area::walk_to(world.events.path, {-245760, world.corve.y, -143360});
    world.events.path_heading = 1024;
    sound::requests::tasks::request(world, GHOST_VOICE);
    return;
  }
  // Also the way out on each later visit, once she has been despawned.
  if (!first_is_ghost(world)) return;
  chars::cast::wanted_speed(world.chars.slots[0]) = 5120;
  events::actors::walk_path(world, 2);
  State& s = st(world);
  // Read after `walk_path`, so the fade follows where she stands this frame.
  const std::int32_t z = world.chars.slots[0].position[2];
  std::int32_t f = 0;
  if (sound::voice::playing(world)) {
    if (z >= -98304) {
      // 1 and not 0: it marks that the voice has been heard, so the timed fade below can take over
      // if the line ends before she gets far. While it is still 0 and no voice plays, she stays
      // fully shown.
      s.ghost_fade = 1;
    } else {
      // With the voice playing, the fade follows distance: at z -108544 it is 10240 / 5 = 2048,
      // half faded, and 4096 is reached at -118784. The difference is positive in this branch, so
      // the unsigned cast changes nothing.
      const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(-98304 - z) / 5);
      s.ghost_fade = std::max(s.ghost_fade, static_cast<std::int16_t>(d));
      f = std::min(d, 4096);
    }
  } else if (s.ghost_fade > 0) {
    // Without the voice the fade grows by about 0.6 of the time step, some 1.7 seconds from start
    // to end. It goes on from the stored value, so she does not jump back into view when the line
    // stops.
    s.ghost_fade = static_cast<std::int16_t>(s.ghost_fade + ((world.clock.delta_time * 0x999) >> 12));
    f = std::clamp<std::int32_t>(s.ghost_fade, 0, 4096);
  }
  world.chars.slots[0].fade = static_cast<std::int16_t>(f);
  // Both branches cap `f` at 4096, so the equality test catches a full fade.
  if (z < -122880 || f == 4096) chars::spawn::despawn(world, 0);
}

// In the room of the pictures she fades out wherever she stands.
void ghost_fades_out(world::World& world) {
  if (!first_is_ghost(world)) return;
  std::int16_t& fade = world.chars.slots[0].fade;
  // Counts in the character's own fade, not in `ghost_fade`, at about a fifth of the time step:
  // some 5 seconds to vanish.
  fade = static_cast<std::int16_t>(fade + ((world.clock.delta_time * 0x333) >> 12));
  if (fade > 4096) chars::spawn::despawn(world, 0);
}

// One branch at most runs, so an object has to be listed under the cell it is seen from. Cells
// have no 0: x -737280 gives -4 - 1 = -5, and x 69926 gives 0 + 1 = 1.
void in_cell(world::World& world, std::int32_t cx, std::int32_t cz) {
  const auto at = [&](std::int32_t x, std::int32_t z) { return cx == x && cz == z; };
  if (at(-5, -4)) {
    // Shown once its flag is set, unlike the objects that a flag takes away.
    if (flag(world, 569)) add(world, DIARY, {-737280, 0, -576532}, {0, 2048, 0});
  } else if (at(-4, -4)) {
    if (!flag(world, 521)) {
      // Place and model both come from the State, since the panel scene works on `stone_place` and
      // changes the handle in `STONE_SLOT`.
      const Placed stone = st(world).stone_place;
      add(world, STONE_SLOT, stone.at, stone.angles);
    }
    add(world, KUBOMI, {-571392, 0, -565657});
  } else if (at(-2, -4)) {
    constexpr Point LID{-245760, 0, -576716};
    // Flag 486 swaps FUTA1 for FUTA2 at the same point and brings out the key, which stays until
    // flag 529. The sound of this room runs from flag 486 until flag 549.
    if (!flag(world, 486)) {
      add(world, FUTA1, LID, {0, 2048, 0});
    } else {
      if (!flag(world, 529)) add(world, KEY_13, LID, {0, 2048, 0});
      add(world, FUTA2, LID, {0, 2048, 0});
      if (!flag(world, 549)) stone_room_sound(world);
    }
  } else if (at(-1, -4)) {
    if (!flag(world, 519)) add(world, CAMERA, {-80281, -3276, -582451}, {0, 1441, 0});
  } else if (at(-5, -3)) {
    if (!flag(world, 520)) add(world, RING, {-730648, -2341, -404873}, {0, 0, -369});
    if (!flag(world, 536)) add(world, GOFU_B, {-745062, -2334, -414515}, {0, 671, 0});
  } else if (at(-1, -3)) {
    if (!flag(world, 522)) add(world, PENCHI, {-78643, 0, -399155});
    if (!flag(world, 523)) add(world, DRIVER, {-78643, 0, -399155});
  } else if (at(5, -3)) {
    const Placed door = st(world).door_place;
    add(world, DOOR, door.at, door.angles);
  } else if (at(-3, -2) || at(-1, -1)) {
    // Two cells share this branch because the elevator has two places: x and z -85606 lie in cell
    // (-1, -1), x -413286 and z -249446 in (-3, -2). `init_world_objects` picks one by flag 479.
    constexpr Object LEAVES[] = {DR1L, DR1R, DR3L, DR3R, DR2L, DR2R};
    const State& s = st(world);
    const auto place = s.elevator_place;
    const auto words = s.script.doors;
    // Word k is the z of leaf k, so the order of `LEAVES` ties each leaf to its script word.
    for (std::size_t k = 0; k < 6; ++k) add(world, LEAVES[k], {place[0], place[1], words[k]});
  } else if (at(-1, -2)) {
    if (!flag(world, 563)) {
      add(world, ANA, {-68264, -2978, -252464}, {0, 1024, 0});
    } else {
      add(world, STONE_HI, {-68277, -2908, -252039}, {0, 1024, 0});
    }
    constexpr Point KEYS{-68277, -5038, -252313};
    // Flag 489 turns both KEYX objects to new angles and adds WINDOW; flag 526 then removes KEYX1
    // alone.
    if (!flag(world, 489)) {
      add(world, KEYX1, KEYS, {291, 1024, 0});
      add(world, KEYX2, KEYS, {1442, 1024, 0});
    } else {
      add(world, WINDOW, {-68263, -5058, -251916}, {0, 1024, 0});
      if (!flag(world, 526)) add(world, KEYX1, KEYS, {-1285, 1024, 0});
      add(world, KEYX2, KEYS, {1034, 1024, 0});
    }
    add(world, PAD, {-68086, -5077, -241947}, {0, 1197, 0});
  } else if (at(-5, -1)) {
    if (!flag(world, 527)) {
      add(world, KEY_6, {-741580, 0, -81920}, {0, 2048, 0});
      key_room_sound(world);
    }
  } else if (at(-4, -1)) {
    // Three states at one spot: KEY1 until flag 490, KEY2 until flag 525, then nothing.
    if (!flag(world, 490)) {
      add(world, KEY1, {-573440, 0, -81920}, {0, 1024, 0});
    } else if (!flag(world, 525)) {
      add(world, KEY2, {-573440, 0, -81920}, {0, 1024, 0});
    }
  } else if (at(-2, -1)) {
    ghost_walk(world);
  } else if (at(1, -1)) {
    if (!flag(world, 535)) add(world, GOFU, {69926, -6553, -78643});
  } else if (at(2, -1)) {
    // Works on the ghost child that resume step 7 spawns in this cell; without her in slot 0 it
    // does nothing.
    ghost_fades_out(world);
    add(world, flag(world, 498) ? KAIGAR2 : KAIGAR, {229376, -7782, -78848}, {0, 2048, 0});
    add(world, flag(world, 499) ? KAIGAL2 : KAIGAL, {229376, -7782, -87859}, {0, 2048, 0});
  } else if (at(3, -1)) {
    add(world, ZUKAN, {408780, 0, -81920});
    if (flag(world, 393)) add(world, SCRAP, {409600, 0, -81920});
  } else if (at(4, -1)) {
    if (!flag(world, 524)) add(world, KEY_8, {580857, -1638, -87864});
  }
}

// Entry `entry` of the first spawn kind's overrides set to `value`.
void first_kind_override(world::World& world, std::size_t entry, std::uint8_t value) {
  auto& steps = world.chars.spawn_steps;
  // Grows the list to reach the entry, with default steps in any gap; entries already there are
  // kept.
  if (steps.size() <= entry) steps.resize(entry + 1);
  steps[entry] = chars::SpawnStep{1, value};
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  const std::uint32_t r = world.random.next();
  std::array<std::uint64_t, OBJECT_COUNT> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, MESHES[i]);
  const bool stone_moved = flag(world, 487), elevator_up = flag(world, 479);
  State& s = st(world);
  s.objects = made;
  // With flag 487 the stone starts as STONE3, the model the panel scene leaves it with; otherwise
  // the slot keeps its own last mesh. `stone_place` below tests the same flag, and the two have to
  // agree.
  s.objects[STONE_SLOT] = stone_moved ? made[STONE3] : made[OBJECT_COUNT - 1];
  // 0 makes the sound play on the first frame that `stone_room_sound` runs.
  s.sound_1653_countdown = 0;
  s.ghost_fade = 0;
  // 0 to 16383, so the first sound comes within 4 seconds spent in its cell.
  s.sound_1646_countdown = (r >> 17) & 0x3FFF;
  s.door_place = {{747621, 0, -434438}, {0, 0, 0}};
  s.door_speeds = {0, 0};
  s.stone_place = stone_moved ? Placed{{-571392, -204, -573440}, {0, 1024, -1024}}
                              : Placed{{-571392, -5529, -575897}, {0, 1024, 0}};
  const std::int32_t h = elevator_up ? -249446 : -85606;
  s.elevator_place = {elevator_up ? -413286 : -85606, 0, h};
  s.script.doors.fill(h);
  // Difficulty 0 adds no override here.
  if (world.save.difficulty == 1) {
    first_kind_override(world, 9, 27);
    first_kind_override(world, 11, 23);
  } else if (world.save.difficulty == -1) {
    first_kind_override(world, 8, 0);
  }
}

void update_world_objects(world::World& world, StepIo&) {
  in_cell(world, cell(world.corve.x), cell(world.corve.z));
  world.camera_mode = 1;  // the view flags word, stored 1 each frame
  const State& s = st(world);
  // Handles are read from the State each frame, in the order of the pickup kind numbers.
  const std::array<std::uint64_t, 6> meshes{s.objects[AIDKIT], s.objects[DRINK], s.objects[AMPULE],
                                            s.objects[BULLET], s.objects[SHELL], s.objects[SHOT]};
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

void spawn_npcs(world::World& world, StepIo& io) {
  const bool walked_off = flag(world, 485);
  const std::int32_t wanted = walked_off ? 16 : GHOST_CHILD;
  const auto& models = world.chars.models;
  // Looks at the first model that is not of kind 1. If it is already the wanted one nothing is
  // loaded, so entering again costs no new request.
  const auto other = std::find_if(models.begin(), models.end(), [](const auto& m) { return m.kind != 1; });
  if (other == models.end() || other->kind != wanted) {
    if (walked_off) world.chars.first_kind = 16;
    chars::models::free_models(world);
    chars::models::ask_model(world, io.loads, wanted);
  }
  const std::int32_t d = world.save.difficulty;
  // Flag 521 is tested first, so once it is set entries 0 and 1 are no longer flagged here, even
  // with the ghost gone. Difficulty -1 leaves out entry 2.
  if (flag(world, 521)) {
    if (d != -1) chars::spawn::set_spawn_flags(world, 16, 2, 27);
    chars::spawn::set_spawn_flags(world, 16, 3, 27);
  } else if (walked_off) {
    chars::spawn::set_spawn_flags(world, 16, 0, 19);
    chars::spawn::set_spawn_flags(world, 16, 1, 19);
  }
  if (flag(world, 525) && d != -1) {
    chars::spawn::set_spawn_flags(world, 16, 12, 19);
    chars::spawn::set_spawn_flags(world, 16, 13, 23);
    chars::spawn::set_spawn_flags(world, 16, 14, 27);
  }
}

pickups::Common common_pickup(const world::World& world, std::int32_t area) {
  // Area 170 is row 0 and 176 is row 6, the bullets with flag 33. An area below 170 gives a
  // negative index, which the next line sends to the fallback like one past the end.
  const std::int32_t i = area - FIRST_AREA;
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(PICKUPS))) return pickups::FALLBACK;
  const PickupPlace& p = PICKUPS[static_cast<std::size_t>(i)];
  return pickups::common(world, p.kind, static_cast<std::int32_t>(p.flag));
}

bool waits_for_loads(world::World& world) {
  const State* s = peek<State>(world.place);
  return s && s->waiting_step != NOT_WAITING;
}

bool wait_for_loads(world::World& world, StepIo& io, std::uint8_t step) {
  // Stored before the check, so a wait that is not over leaves its step behind for
  // `resume_after_loads`. On true the caller goes on in the same frame; on false it has to leave
  // the rest to the resume.
  st(world).waiting_step = step;
  if (!shared::loads_done(world, io)) return false;
  st(world).waiting_step = NOT_WAITING;
  return true;
}

namespace {

// Resume step 1: Teyl in her first place, message 17 and the first stretch of
// the track.
void teyl_arrives(world::World& world, StepIo& io) {
  chars::spawn::spawn(world, 32, 0, 532480, -286720, 0, 3);
  next_step(world);
  say(world, io, 17);
  std::int32_t& t = st(world).track_time;
  // A negative time means the track has not begun and becomes 0. After that it runs at ten times
  // the clock, so the cap of 81920 is reached after 2 seconds.
  t = t < 0 ? 0 : std::min(t + 10 * world.clock.delta_time, 81920);
  world.steps[9] += world.clock.delta_time_uncapped;
  // 3277 is about 0.8 seconds of uncapped time; reached in this very frame, the scene moves on a
  // second time.
  if (world.steps[9] >= 3277) next_step(world);
  place_by_track(world);
}

// Resume step 6: the drive's track begins, and its first frame.
void drive_starts(world::World& world, StepIo& io) {
  drive_begins(world, io);
  // `drive_begins` has just set this to 0, so the first frame already stands one time step into
  // the track.
  std::int32_t& t = st(world).track_time;
  t = t < 0 ? 0 : t + 10 * world.clock.delta_time;
  // 126976 at ten times the clock is 3.1 seconds.
  if (t > 126976) next_step(world);
  if (run_down(st(world).sound_1656_countdown, world.clock.delta_time)) {
    last_area::sound_at(world, 1656, {-258867, -5939, -569548});
    // First heard about 0.3 seconds into the drive, from the 1228 set in `drive_begins`, then
    // every 1.2 seconds.
    st(world).sound_1656_countdown = 4915;
  }
  // Corve and the camera are placed from the same track time, after it has moved on, so they stay
  // in step.
  if (st(world).track_time >= 0) {
    set_corve_on_track(world, st(world).track_time);
    camera_along_track(world, st(world).track_time);
  }
}

}  // namespace

void drive_begins(world::World& world, StepIo& io) {
  take_track(world, io.loads);
  talks::stop_corve(world, 148);
  world.fade.speed = 0;
  world.fade.status = 7;
  State& s = st(world);
  s.sound_1656_countdown = 1228;
  s.track_time = 0;
  next_step(world);
}

void bloody_begins(world::World& world, StepIo& io) {
  take_track(world, io.loads);
  chars::spawn::spawn(world, 33, 0, world.corve.x, world.corve.z + 4096, 0, 3);
  // Cleared on each start, so nothing from an earlier track carries over into this scene.
  State& s = st(world);
  s.track_time = 0;
  s.voice_count = 0;
  s.door_follows_track = 0;
  next_step(world);
}

bool resume_after_loads(world::World& world, StepIo& io) {
  if (!shared::loads_done(world, io)) return false;
  // Taken out before the switch, because step 2 may begin a new wait and store 3; clearing it
  // afterwards would wipe that and the scene would never resume.
  const std::uint8_t step = std::exchange(st(world).waiting_step, NOT_WAITING);
  switch (step) {
    case 0:
      teyl_tracks_in(world, io);
      place_by_track(world);
      break;
    case 1: teyl_arrives(world, io); break;
    case 2:
      next_step(world);
      // If the second load is already done the end follows at once; otherwise step 3 does the same
      // work on a later frame.
      if (wait_for_loads(world, io, 3)) teyl_end_after(world, io);
      break;
    case 3: teyl_end_after(world, io); break;
    case 4:
      bloody_begins(world, io);
      bloody_tail(world);
      break;
    case 5:
      next_step(world);
      bloody_end(world);
      break;
    case 6: drive_starts(world, io); break;
    case 7:
      chars::spawn::spawn(world, GHOST_CHILD, 0, 234291, -83558, -1024, 3);
      next_step(world);
      break;
    case 8:
      next_step(world);
      // 7 is below 8, so the panel's first-call branch runs and sets the chosen square and the
      // cursor, as when `picture_panel` falls through without a wait.
      panel_picture_rest(world, io, 7);
      break;
    case 9: {
      // The panel starts with its cursor at the origin and no marks, whatever an earlier visit
      // left.
      State& s = st(world);
      s.door_cursor = {0, 0};
      s.door_marks = 0;
      next_step(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      world.steps[7] = 1;
      events::screen::draw_picture(world, io);
      break;
    }
    default: break;  // no step of this place: the wait is only over
  }
  return true;
}

}  // namespace game::maps::places::map7_s01
