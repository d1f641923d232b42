// The school wing's locker scene: the cutscene track "cutscenes/LOCKER" plays
// with the borders in and the weapon put away; the cat is spawned once the
// loads are in and jumps out of the locker, whose door opens with the track.

#include <algorithm>
#include <array>
#include <utility>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/input.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/places/map1_s01.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s01 {
namespace {

using Point = std::array<std::int32_t, 3>;

// The border_status value step 3 waits for before the track's clock is started.
constexpr std::int32_t BORDERS_ARE_IN = 21;
// The step that fades to black. A skip lands here, so a skipped scene still passes through
// scene_ends.
constexpr std::int32_t SKIP_TO = 20;
constexpr std::int32_t FULL = 0x8000;  // the shared timer's top
constexpr Point CAT_LEAVES{-231014, -3276, 68812};
constexpr Point LOCKER_FLOOR{-235929, 0, 65536};

std::int32_t& step(world::World& world) { return world.steps[5]; }
// The track's clock. While it is negative locker_scene_follows_track places nobody and leaves the
// camera alone; scene_ends writes -1 for that.
std::int32_t& track_time(world::World& world) { return st(world).part.timer; }
std::int32_t delta(const world::World& world) { return world.clock.delta_time; }

void sound_at(world::World& world, std::uint32_t sound, const Point& at, std::int32_t volume = 128) {
  sound::requests::sfx::play_at_with_pitch(world, sound, at, volume, 0);
}

// The cat's next action: its state starts again with the next control state.
void cat_goes_on(world::World& world) {
  chars::Character& cat = first_character(world);
  cat.state_step = 0;
  cat.control_state = static_cast<std::uint8_t>(cat.control_state + 1);
}

// The cat leaves the list; a cast member marks no spawn point to clear.
void remove_cat(world::World& world) {
  // Slot 0 is taken to be the cat, as in cat_goes_on. The empty test comes first because a skip
  // can get here before the cat was spawned.
  if (!world.chars.slots.empty()) world.chars.slots[0].kind = 0;
}


// Takes the loaded track over from the request. The exchange empties the request as it reads it,
// so one load is taken once; with no request pending the old track is dropped. Step 2 calls this
// only after chunks_loaded has said yes.
void take_locker_track(world::World& world, StepIo& io) {
  auto& part = st(world).part;
  if (const auto asked = std::exchange(part.requested, std::nullopt)) {
    part.track = io.loads.take<records::anims::Cutscene>(asked->load);
  } else {
    part.track.reset();
  }
}

// Ends the scene both after the full run and after a skip, so it sets what earlier steps may not
// have reached.
void scene_ends(world::World& world) {
  State& s = st(world);
  track_time(world) = -1;
  const maths::Sines sines = world.data->tables.sine;
  const auto heading = static_cast<std::int32_t>(static_cast<std::uint16_t>(world.corve.angles[1]));
  // Of the 4096 units in a circle 2048 is a half turn and 3072 three quarters, so the two lookups
  // give the negated sine for x and the negated cosine for z.
  world.corve.x += (maths::sine_entry(sines, heading + 2048) * 4505) >> 12;
  world.corve.z += (maths::sine_entry(sines, heading + 3072) * 4505) >> 12;
  camera_back(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  world.fade.speed = 0;
  world.fade.status = 7;
  // Flag 77 switches off the door rule in locker_scene_follows_track, which still runs after this
  // in the same call.
  world.save.set_story_flag(77);
  end_event(world);
  // Step 8 normally sets flag 76. A skip from an earlier step has not passed it, so it is set here
  // as well.
  world.save.set_story_flag(76);
  remove_cat(world);
  world.held.hidden = 0;
  if (s.skipped_early != 1) world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
}

// Runs one step of the scene. Steps 0 and 1 have no case of their own: hold_until_still must keep
// them from the switch, where the default would end the scene at once.
void locker_step(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    world.fade.speed = 0;
    world.events.border_status = events::screen::BORDERS_IN;
    world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
    shared::ask_track(world, io, "cutscenes/LOCKER");
    st(world).skipped_early = 0;
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      // The track may be taken only when the loads are in, so the step repeats until then.
      if (!map::chunks::chunks_loaded(world, io.loads)) break;
      take_locker_track(world, io);
      next_step(world);
      chars::models::load_model(world, io.loads, CAT);
      break;
    case 3:
      if (world.events.border_status == BORDERS_ARE_IN) go_to_step(world, 4);
      break;
    case 4:
      // From 0 on the track places the player and the camera. Steps 4, 5 and 6 run in one call,
      // and next_step before each fallthrough keeps the stored step equal to the case being run.
      track_time(world) = 0;
      talks::stop_corve(world, 85);
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      next_step(world);
      [[fallthrough]];
    case 5:
      shared::advance_timer(world, false);
      next_step(world);
      [[fallthrough]];
    // The cat's model was asked for in step 2. The wait hands over to spawn_cat, which itself
    // moves the scene on to step 7.
    case 6: shared::wait_then(world, io, spawn_cat); break;
    case 7: shared::advance_timer(world, true); break;
    case 8:
      cat_goes_on(world);
      // Flag 76 starts the door's movement: from now on its angle is worked out from the track
      // time.
      world.save.set_story_flag(76);
      talks::stop_corve(world, 122);
      input::start_pattern_at(world, 18, 96);
      sound_at(world, 1437, {-241664, -2048, 76185});
      sound_at(world, 1436, {-240844, -4915, 77004});
      // The step is raised before the clock moves, so that a next_step inside advance_from leads
      // from 9 to 10 and not from 8 to 9.
      next_step(world);
      advance_from(world, 0x12000, 0x10000, 0x21000);
      break;
    case 9: advance_from(world, 0x12000, 0x10000, 0x21000); break;
    case 10:
      cat_goes_on(world);
      next_step(world);
      // The start lies 4096 past the end of step 9, so the track jumps. With a delta of 136 the
      // clock goes from 135168 to 138024 and is then lifted to 139264 (0x22000).
      advance_from(world, 0x15000, 0x22000, 0x30000);
      break;
    case 11: advance_from(world, 0x15000, 0x22000, 0x30000); break;
    case 12: {
      const std::int64_t t = std::int64_t{track_time(world)} + 20 * std::int64_t{delta(world)};
      // The track runs on behind the message at 20 units per unit of delta, the rate of step 13,
      // and stands at 0x79000 if the answer comes late. Step 13 plays whatever is left.
      track_time(world) = static_cast<std::int32_t>(std::max<std::int64_t>(std::min<std::int64_t>(t, 0x79000), 0x31000));
      if (events::messages::draw_map_message(world, io, 33) >= 1) next_step(world);
      break;
    }
    case 13: advance_from(world, 0x14000, 0x31000, 0x79000); break;
    case 14:
      sound_at(world, 1448, CAT_LEAVES);
      remove_cat(world);
      // Step 15 carries on the wait begun here, so both name the same length; steps 16 and 17, and
      // 18 and 19, are paired the same way.
      wait_from(world, 15, 4096);
      break;
    case 15:
      wait(world, 4096);
      break;
    case 16:
      sound_at(world, 1449, CAT_LEAVES);
      wait_from(world, 17, 8192);
      break;
    case 17:
      wait(world, 8192);
      break;
    case 18:
      sound_at(world, 1446, LOCKER_FLOOR);
      sound_at(world, 1364, LOCKER_FLOOR, 64);
      wait_from(world, 19, 0x3000);
      break;
    case 19:
      wait(world, 0x3000);
      break;
    case 20:
      if (fade_once(world, true)) go_to_step(world, 21);
      break;
    // Step 21 ends here, as does any other step without a case.
    default: scene_ends(world); break;
  }
}

}  // namespace

// Moves the track's clock by rate / 4096 units per unit of delta_time and keeps it between from
// and to. Rate 0x12000 gives 18 units, so a delta of 136 adds 2448. The product is taken in 64
// bits so that it cannot overflow.
void advance_from(world::World& world, std::int32_t rate, std::int32_t from, std::int32_t to) {
  std::int32_t& t = track_time(world);
  const std::int64_t ahead = std::int64_t{t} + ((std::int64_t{delta(world)} * rate) >> 12);
  t = static_cast<std::int32_t>(std::min<std::int64_t>(ahead, to));
  // The uncapped time is compared, so the step goes on in the same call that reaches the end.
  if (ahead >= to) next_step(world);
  t = std::max(t, from);
}

void locker_scene_follows_track(world::World& world) {
  State& s = st(world);
  const std::int32_t t = s.part.timer;
  if (t >= 0) {
    shared::place_corve(world, t);
    // The cat follows the track only from 65536 (0x10000), the time at which step 8 starts its
    // stretch.
    if (t >= 65536) shared::place_first(world, "CAT", t);
    shared::camera_along_track(world, t);
  }
  if (world.save.story_flag(76) && !world.save.story_flag(77)) {
    // The door goes from -478 at track time 65536 to -570 at 73728 (-46 * 8192 >> 12 is -92) and
    // then stays. It is stored unsigned, so -570 is kept as 64966.
    const std::int32_t d = std::min(t - 65536, 8192);
    s.door_angle = static_cast<std::uint16_t>(((-46 * d) >> 12) - 478);
  }
}

std::int32_t spawn_cat(world::World& world, StepIo&) {
  chars::spawn::spawn(world, CAT, 0, -245760, 73728, 0, 3);
  next_step(world);
  shared::advance_timer(world, true);
  locker_scene_follows_track(world);
  return 1;
}

void locker_scene(world::World& world, StepIo& io) {
  // Step 0 cannot be skipped, so the set-up has run before a skip; from step 20 on the fade is
  // already under way.
  if (step(world) >= 1 && step(world) <= 19 && skip_pressed(world)) {
    // Until step 4 has run the weapon is still in hand: the end leaves it
    // there (a skip as step 4 begins would otherwise take the kept none).
    if (step(world) <= 4) st(world).skipped_early = 1;
    skip_to_black(world, SKIP_TO);
    return;
  }
  locker_step(world, io);
  // The placing comes after the step so that it uses the clock this call has just moved.
  locker_scene_follows_track(world);
}

}  // namespace game::maps::places::map1_s01
