/*
 * Runs the opening scene of the last fight as a state machine on fight.scene_phase, called once
 * per frame through before_last_fight. The normal path goes from START through the opening scenes,
 * while a skip fades out, waits for the files and builds the end state directly. Both paths finish
 * in scene_end, which gives control back and turns the fight on. Flag 391 decides which boss
 * stands ready: kind 22 in slot 2 when it is set, kind 36 in slot 4 when it is not.
 */
#include "game/src/maps/places/map7_s03_before_fight.hpp"

#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::before_fight {
namespace {

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

void scene_start(world::World& world) {
  LastFight& f = world.fight;
  endings::freeze_for_scene(world);
  autosave(world);
  world.environment.change_presets(world.data->tables3d.light.presets, 18, 18, environment::presets::Range{0, 0, 0});
  flashlight::set(world, true);
  // Entry 0 is left alone. The clearing must come before the next line, which switches the one
  // figure of the first scene on again.
  for (std::size_t i = 1; i <= 10; ++i) f.scene_flags[i] = 0;
  f.scene_flags[endings::NU] = 1;
  f.show_real = f.show_ura = f.show_under = 0;
  f.last_model = f.quarra_stage = f.model_asked = 0;
  chars::models::free_models(world);
  world.fade.status = 4;  // black at once
  f.track_name = "LAST12";
  f.track_time = 0;
  f.broodel_left = 0;
  world.save.set_story_flag(576);
  world.save.set_story_flag(591);
  f.scene_phase = OPENING;
}

// The skip's end state: the boss's model in, the boss placed, the fight set.
bool skip_end(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  // skip_end is called again on each frame until it answers true, so this also runs while loads
  // are pending. The boss is placed further down, after the last removal.
  for (std::size_t i = 0; i < 6; ++i) talks::remove_slot(world, i);
  const bool saw = flag(world, 391);
  const std::int32_t boss = saw ? 22 : 36;
  if (f.last_model == 0) {
    // model_asked keeps the waiting frames from freeing the models and asking for the same load
    // again.
    if (f.model_asked == 0) {
      chars::models::free_models(world);
      chars::models::load_model_with_animation(world, io.loads, boss, std::nullopt);
      f.model_asked = 1;
    }
    chars::models::finish_loads(world, io.loads);
  } else if (f.last_model == 1) {
    chars::models::finish_loads(world, io.loads);
  }
  // Nothing below may run while loads are queued, since the boss's model could still be among
  // them. The tracks are served meanwhile so that the queue can empty.
  if (!world.files.empty()) {
    endings::cutscene_tracks(world, io.loads);
    return false;
  }
  for (std::size_t i = 1; i < SCENE_FLAGS; ++i) f.scene_flags[i] = 0;
  if (saw) {
    f.track_name = "LAST3";
    clear_character(world, 2, 22);
    switch_state(world, 2, 2);
    f.scene_flags[endings::BOS] = 1;
    f.track_time = 670 * 4096;
  } else {
    f.track_name = "LAST5";
    clear_character(world, 4, 36);
    f.broodel_left = 1;
    f.scene_flags[endings::OSK] = 1;
    // Name and time are both set before cutscene_tracks is called below, so that call already
    // works with the end of the scene.
    f.track_time = 68 * 4096;
  }
  f.scene_flags[endings::HERO] = 1;
  endings::cutscene_tracks(world, io.loads);
  // Phase -1 leaves the beams out. Phase 6 aims at an entry that jumps, so the beams stand in
  // place at once, whatever the skipped scene had them doing.
  set_phase(world, saw ? -1 : 6);
  world.fade.speed = 0;
  world.fade.status = 7;
  return true;
}

// The scene's end: the player free, the boss in its fight, the camera on it.
void scene_end(world::World& world) {
  LastFight& f = world.fight;
  corve::map_side::unfreeze(world, true);
  world.play_state = PlayState::Gameplay;
  world.steps[5] = 0;
  clear_counters(world);
  auto& camera = world.camera;
  camera.cut_key.tag = -1;
  // Clears the lowest two bits and sets the next three. boss_view_camera, called below, sets the
  // lowest two again unless the player's own eyes are the view.
  camera.flags = (camera.flags & ~0x1Fu) | 0x1C;
  const bool saw = flag(world, 391);
  if (saw) {
    switch_state(world, 2, 10);
  } else {
    f.broodel_left = 1;
    switch_state(world, 4, 2);
  }
  world.save.set_story_flag(577);
  // The fight is on: the Broodel's routine runs it as the boss from now on,
  // no longer as the scene's figure.
  world.last_fight = 1;
  world.fade.speed = 0;
  world.fade.status = 7;
  world.events.border_status = 22;
  f.track_time = -1;
  weapon_back(world);
  sound::requests::tasks::request(world, 19);
  // The boss's own slot: slot 2 would be a freed one when the Broodel is it.
  boss_view_camera(world, saw ? 2 : 4, true);
  // From here another call to before_last_fight would play the opening from its beginning.
  f.scene_phase = START;
  world.environment.spot_gain = 4096;
}

}  // namespace

void clear_character(world::World& world, std::size_t n, std::int32_t kind) {
  // The place is reserved before the reference is taken, so the slot is there when fresh fills it.
  chars::reserve_place(world, n);
  chars::Character& c = chars::spawn::fresh(world.chars, n);
  c.kind = kind;
  c.anim.visible = 1;
  c.used = 1;
}

void before_last_fight(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  // The range relies on the order of the phase names. It leaves the skip's own phases out, so
  // holding the button cannot start the skip over.
  if (f.scene_phase >= OPENING && f.scene_phase <= FIGHT_OPENING && skip_pressed(world)) {
    f.scene_phase = SKIP;
    world.save.clear_story_flag(576);
    sound::requests::tasks::request(world, 19);
  }
  switch (f.scene_phase) {
    case START:
      if (!world.files.empty()) break;
      scene_start(world);
      [[fallthrough]];
    case OPENING:
      if (flag(world, 449)) {
        bound_opening(world, io);
        break;
      }
      // Without flag 449 the first scene is passed over within the same frame.
      f.scene_phase = QUARRA;
      [[fallthrough]];
    case QUARRA: quarra_scene(world, io); break;
    case FIGHT_OPENING:
      if (flag(world, 391)) {
        first_opening(world, io);
      } else {
        second_opening(world, io);
      }
      break;
    case SKIP:
      world.fade.speed = 0;
      world.fade.status = 3;
      if (flag(world, 391)) {
        f.scene_phase = SKIP_SONG;
        // SKIP_SONG waits for this step to become nonzero, so a value left from earlier would end
        // the wait on its first frame.
        world.steps[5] = 0;
        clear_counters(world);
      } else {
        f.scene_phase = SKIP_BLACK;
      }
      break;
    case SKIP_SONG:
      sound::requests::crossfade_to(world, 40);
      if (world.steps[5] != 0) f.scene_phase = SKIP_BLACK;
      break;
    case SKIP_BLACK:
      // Waits for the fade to reach this state, so that removing and placing characters does not
      // begin before it.
      if ((world.fade.status & 7) == 5) f.scene_phase = SKIP_END;
      break;
    case SKIP_END:
      if (skip_end(world, io)) scene_end(world);
      break;
    default: scene_end(world); break;
  }
  endings::cutscene_tracks(world, io.loads);
  // The Broodel turns on itself while it is shown in the opening with the Vexarch.
  if (f.scene_flags[endings::OSK] == 1 && f.scene_phase == FIGHT_OPENING && flag(world, 391) &&
      world.chars.slots.size() > 4) {
    auto& facing = world.chars.slots[4].rotation[1];
    // Half a turn, added to the angle found after cutscene_tracks has run. The unsigned sum may
    // wrap without changing the direction: 32000 becomes -31488, and both lie half a turn of 4096
    // apart.
    facing = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing) + 2048u);
  }
}

void boss_view_camera(world::World& world, std::size_t k, bool snap) {
  auto& camera = world.camera;
  const Point boss = slot_at(world, k);
  const bool vexarch = k < world.chars.slots.size() && world.chars.slots[k].kind == 22;
  // The direction from the boss to the player. Moving along it from the player leads away from the
  // boss, which keeps both in front of the camera.
  const std::int32_t a = maths::atan2(maths::sub(world.corve.x, boss[0]), maths::sub(world.corve.z, boss[2]));
  // Seen from the player's own eyes, the camera stays his.
  if ((world.camera_mode & 2) != 0) {
    camera.flags &= ~0x3u;
    return;
  }
  const maths::Sines sine = world.data->tables.sine;
  const std::int32_t h = world.corve.heading();
  // Takes the player's place, 6144 ahead of him and 10240 away from the boss. With the boss at z 0
  // and the player at z 20480 facing him, z becomes 20480 - 6144 + 10240 = 24576, 4096 behind the
  // player.
  camera.goal = {world.corve.x + ((maths::sin(sine, h) * 6144) >> 12) + ((maths::sin(sine, a) * 10240) >> 12),
                 vexarch ? -5734 : -9420,
                 world.corve.z + ((maths::cos(sine, h) * 6144) >> 12) + ((maths::cos(sine, a) * 10240) >> 12)};
  std::int32_t aim_height = 0;
  if (snap) {
    camera.flags = (camera.flags & ~0x80u) | 0xF;
    aim_height = -8;
  } else {
    camera.flags = (camera.flags & ~0x87u) | 3;
    aim_height = vexarch ? world.boss_view_height : -3276;
  }
  // The sine and cosine are used unscaled, so the camera looks at a point 4096 from the boss on
  // the player's side.
  camera.look = {boss[0] + maths::sin(sine, a), aim_height, boss[2] + maths::cos(sine, a)};
  if (snap) {
    camera.cut_key.tag = -1;
    camera::follow::follow(world, 0);
  }
}

}  // namespace game::maps::places::map7_s03::before_fight
