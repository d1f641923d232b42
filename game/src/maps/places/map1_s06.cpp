// The school after the fight: the State, the objects it names at map entry,
// the rules run every step (the objects by cell, the waking room's light
// presets, the sound that follows the player) and the room-entry view.
#include "game/src/maps/places/map1_s06.hpp"

#include <algorithm>

#include "game/src/camera/follow.hpp"
#include "game/src/environment.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s06 {
namespace {

using maps::objects::Cell;
using maps::objects::show;

constexpr const char* NAMES[OBJECT_COUNT] = {"REDX_HID", "KEY_HIDE", "PAD_NEAR", "PICT00_H", "MAP_HIDE"};
constexpr std::int16_t AFTER_WAKING = 614;  // the sound's level once the scene is over
constexpr std::int16_t AWAY = 1843;  // its level before the player has gone as far as cell (3, 1)

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
std::array<std::int16_t, 3> heading(std::int16_t h) { return {0, h, 0}; }

// Rule 5: away from the waking room and its corridor the sound runs down
// once the player has been to cell (3, 1), else stays at its distant level.
void level_elsewhere(world::World& world, State& s) {
  if (!flag(world, 142)) {
    s.sound_level = AWAY;
    return;
  }
  s.sound_level = static_cast<std::int16_t>(s.sound_level - ((world.clock.delta_time * 819) >> 12));
  if (s.sound_level < 0) {
    s.sound_level = 0;
    s.sound_on = 0;
  }
}

// Rule 7: sound 1480 starts once the player has woken (and only before cell
// (3, 1)), then keeps its balance drifting toward the point south of him.
void following_sound(world::World& world, State& s, const std::array<std::int32_t, 3>& at) {
  if (s.sound_on == 0 && !flag(world, 142) && flag(world, 143)) {
    sound::requests::tasks::request(world, FOLLOWING_SOUND);
    s.sound_on = 1;
  }
  if (s.sound_on != 1) return;
  s.balance_target = static_cast<std::int8_t>(sound::requests::sfx::stereo_balance(world, {at[0], at[1], at[2] - 65536}));
  const std::int32_t share = world.clock.delta_time >> 6;
  // A rise past the target is taken back in the same step.
  if (s.balance < s.balance_target) s.balance = static_cast<std::int8_t>(std::min(s.balance + share, 127));
  if (s.balance > s.balance_target) s.balance = static_cast<std::int8_t>(std::max(s.balance - share, -127));
  sound::requests::sfx::update_playing(world, FOLLOWING_SOUND, s.balance, std::max(255 - (s.sound_level >> 4), 0),
                                       0);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, OBJECT_COUNT> numbers{};
  for (std::size_t k = 0; k < OBJECT_COUNT; ++k) numbers[k] = map::objects::set_model_name(world, NAMES[k]);
  State& s = st(world);
  s.objects = numbers;
  s.sound_level = 0;
  s.room_presets = 0;
  s.sound_on = 0;
  // The dying courtyard fire's sound, unless the player has woken here since.
  if (!flag(world, 143)) sound::notes::direct::key_off(world, 1359);
}

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const std::array<std::int32_t, 3> at{world.corve.x, world.corve.y, world.corve.z};
  const Cell cell = maps::objects::cell_of_player(world);
  if (cell == Cell{1, -1}) {  // the waking room
    show(world, s.objects[RED_X], {83791, -3418, -73605});
    if (!flag(world, 137)) show(world, s.objects[KEY], {85615, -8, -70696}, heading(-426));
    if (s.room_presets == 0) {
      environment::set_presets(world, 7, 4);
      s.room_presets = 1;
    }
    if (flag(world, 134)) s.sound_level = AFTER_WAKING;
  } else if (cell == Cell{2, -1}) {  // the corridor outside it
    if (s.room_presets == 1) {
      environment::set_presets(world, 2, 2);
      flashlight::set(world, false);
      s.room_presets = 0;
    }
    if (!flag(world, 142)) s.sound_level = static_cast<std::int16_t>(1024 + ((-819 * at[1]) >> 12));
    following_sound(world, s, at);
    return;
  } else {
    if (cell == Cell{3, 1}) {
      if (!flag(world, 67)) show(world, s.objects[MAP], {397068, -1378, 86392}, heading(760));
      if (flag(world, 930)) world.save.set_story_flag(931);
      world.save.set_story_flag(142);
    } else if (cell == Cell{2, 4}) {
      show(world, s.objects[PAD], {253350, -3297, 575938}, heading(1056));
    }
    level_elsewhere(world, s);
  }
  if (cell == Cell{4, 1}) show(world, s.objects[PICTURE], {545972, -3528, 77987}, heading(1850));
  following_sound(world, s, at);
}

void camera_after_waking(world::World& world, StepIo&) {
  if (world.corve.x != END_MARK_X || world.corve.z != END_MARK_Z) return;
  fix_camera(world, {88842, -9748, -78479}, {86343, -1843, -64348});
  camera::follow::follow(world, 0);
  camera_loose(world);
}

}  // namespace game::maps::places::map1_s06
