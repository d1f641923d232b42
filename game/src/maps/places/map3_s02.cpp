// The other hospital: its State, the light of the two dark rooms, their
// sounds and its events.
#include "game/src/maps/places/map3_s02.hpp"

#include <algorithm>

#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/environment.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s02 {
namespace {

using maps::objects::Cell;
using Point = std::array<std::int32_t, 3>;

constexpr Point SOUND_A{409600, -4915, -521011};
constexpr Point SOUND_B{285081, -4915, -566886};
constexpr std::int32_t LIGHT_X = 389939, LIGHT_Z = -573440;
constexpr std::int32_t BRINNE = 34;
constexpr std::int32_t BORDERS_SHOWN = 20;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& track_time(world::World& world) { return st(world).part.timer; }

// A room's sound, heard once by its flag.
void once(world::World& world, std::int32_t f, const Point& at) {
  // The flag is set but not tested here: a caller must check it first, or the sound would start
  // again on every step.
  world.save.set_story_flag(f);
  sound::requests::sfx::play_at_with_pitch(world, ROOM_SOUND, at, 128, 0);
}
void black_at_once(world::World& world) { world.fade.status = 4; }
void fade_in(world::World& world, std::int32_t speed) {
  world.fade.speed = speed;
  world.fade.status = 7;
}

// Event 3: a sound in the dark.
void sound_in_the_dark(world::World& world) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      black_at_once(world);
      go_to_step(world, 1);
      break;
    case 1:
      fade_in(world, 0);
      wait_from(world, 2, 4096);
      break;
    case 2: wait(world, 4096); break;
    case 3:
      sound::requests::sfx::play_at_with_pitch(world, ROOM_SOUND, SOUND_A, 128, 0);
      go_to_step(world, 4);
      // Counts this frame too, so the 1228 units of step 4 run from the moment the sound starts.
      count_time(world);
      break;
    case 4:
      if (count_time(world) > 1228) end_event(world);
      break;
    default: end_event(world); break;
  }
}

// Event 4: the light comes on for good.
void light_comes_on(world::World& world) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // Higher than anything the rooms ask for (at most 200704), and update_world_objects only
      // ever raises the light, so this value stands even before lit_by_rooms is cleared in step 1.
      st(world).light = 409600;
      black_at_once(world);
      go_to_step(world, 1);
      break;
    case 1:
      environment::set_presets(world, 7, 4);
      st(world).lit_by_rooms = 0;
      flashlight::set(world, false);
      fade_in(world, 0);
      go_to_step(world, 2);
      break;
    case 2: wait(world, 2458, true); break;
    case 3:
      flashlight::set(world, true);
      [[fallthrough]];
    default:
      end_event(world);
      world.save.set_story_flag(236);
      break;
  }
}

// The stairway's track time in steps 1 and 2: on to step 3 past 245760.
void rule_a(world::World& world) {
  std::int32_t& t = track_time(world);
  // A negative time means that no track is being followed; this call then only starts it at 0 and
  // the next one advances it.
  if (t < 0) {
    t = 0;
    return;
  }
  t += 12 * world.clock.delta_time;
  // The time isn't cut back to 245760. Whatever it overshoots is kept, and step 3 carries on from
  // there at the same rate of 12.
  if (t > 245760) go_to_step(world, 3);
}

void end_of_stairway(world::World& world) {
  end_event(world);
  // Undoes what track_read set up: the player is visible again and the light goes back to the
  // player.
  world.corve.shown = 1;
  flashlight::on_player(world);
  world.events.border_status = 0;
  world.save.set_story_flag(237);
  camera_back(world);
  // Makes the place_by_track call at the end of stairway do nothing, so the camera stays with the
  // player.
  track_time(world) = -1;
  environment::set_presets(world, 2, 2);
  world.environment.change_presets(world.data->tables3d.light.presets, 7, 7, {1, 0, 409600});
}

// Event 5: Brinne on the stairway, at four fifths of the step's time.
void stairway(world::World& world, StepIo& io) {
  // Multiplied before dividing to lose less: 137 becomes 548 / 5 = 109, where dividing first would
  // give 108. Everything that reads the clock later in this step sees the shorter time.
  world.clock.delta_time = world.clock.delta_time * 4 / 5;
  frame::marks::ask_second(world);
  const std::int32_t began = step(world);
  // Step 0 has no track to place by yet, and step 4 is already the fade that a skip leads to.
  if (began >= 1 && began <= 3 && skip_pressed(world)) {
    skip_to_black(world, 4);
    place_by_track(world);
    return;
  }
  switch (began) {
    case 0:
      corve::scripts::freeze(world);
      autosave(world);
      black_at_once(world);
      world.events.border_status = BORDERS_SHOWN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      shared::ask_track(world, io, "cutscenes/DWSTWY");
      shared::wait_then(world, io, track_read);
      // Returns without place_by_track, because the track has only just been asked for. track_read
      // does the first placing once it is in.
      return;
    case 1:
      talks::set_action(world, 2);
      fade_in(world, 4096);
      go_to_step(world, 2);
      [[fallthrough]];
    case 2: rule_a(world); break;
    case 3:
      if (fade_once(world, true, 4096)) go_to_step(world, 4);
      track_time(world) = talks::rise(track_time(world), 0, 307200, 12, world.clock.delta_time);
      break;
    case 4:
      if (fade_once(world, true)) go_to_step(world, 5);
      break;
    default: end_of_stairway(world); break;
  }
  place_by_track(world);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) { st(world).lit_by_rooms = 1; }

std::int32_t light_value(const world::World& world) {
  const State* s = peek<State>(world.place);
  // Peeks so that it can be asked in any place: another place's State is left as it is and the
  // answer is 0. st would replace it.
  return s ? s->light : 0;
}

std::int32_t second_room_light(const world::World& world) {
  const std::int32_t e = world.corve.x - LIGHT_X, f = world.corve.z - LIGHT_Z;
  // Distance times the sine of a turned angle is a signed distance from a straight line through
  // the light's point. The light therefore changes in one direction across the room, not in rings
  // around the point.
  const std::int32_t s = maths::sin(world.data->tables.sine, maths::atan2(e, f) + 790);
  const auto product = static_cast<std::uint32_t>(script::flat_distance(e, f)) * static_cast<std::uint32_t>(s);
  // Clearing the low 12 bits rounds down for negative values too, so -1 becomes -4096.
  const auto m = static_cast<std::int32_t>(product & ~0xFFFu);
  // Caps the far side of the line. Without it, m = -57344 would give v = -1 and a light of 200728,
  // just over the top value.
  if (m < -55807) return 200704;
  const std::int32_t v = m / 55808;
  // The light falls from 200704 at v = 0 to 102400 at v = 4096 and stays there beyond. For v =
  // 1024 it is 102400 + 24 * 3072 = 176128.
  return 102400 + 24 * (v <= 4096 ? 4096 - v : 0);
}

void update_world_objects(world::World& world, StepIo&) {
  const Cell cell = maps::objects::cell_of_player(world);
  State& s = st(world);
  // The larger value wins, so walking back towards a darker spot never lowers the light once it
  // has been reached.
  if (s.lit_by_rooms && cell == Cell{4, -4}) s.light = std::max(s.light, 40960);
  if (cell == Cell{3, -4}) {
    if (s.lit_by_rooms == 1) s.light = std::max(s.light, second_room_light(world));
    if (!flag(world, 233) && world.corve.z <= -528385) once(world, 233, SOUND_A);
  } else if (cell == Cell{2, -4}) {
    if (!flag(world, 234) && world.corve.x <= 274431) once(world, 234, SOUND_B);
  }
}

std::int32_t track_read(world::World& world, StepIo&) {
  chars::spawn::spawn(world, BRINNE, 0, 327680, 409600, 0, 3);
  auto& light = world.environment;
  light.origin_on_bone = 0;
  light.spot_gain = 2867;
  world.corve.shown = 0;
  environment::set_presets(world, 16, 16);
  // Set before place_by_track, which ignores a negative time and would leave Brinne at the spawn
  // position.
  track_time(world) = 0;
  next_step(world);
  place_by_track(world);
  return 1;
}

void place_by_track(world::World& world) {
  const std::int32_t t = track_time(world);
  if (t < 0) return;
  shared::place_first(world, "BRINA", t);
  shared::camera_along_track(world, t);
  // The track moves the light as well, which is why track_read first takes its origin off the
  // bone.
  script::light_on_track(world, st(world).part.track, t);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  if (script <= 1 && school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 3: sound_in_the_dark(world); break;
    case 4: light_comes_on(world); break;
    case 5: stairway(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s02
