/*
 * Plays the place's scripted scenes as step machines: event() picks a scene by script number, and
 * the scene moves on by the step number kept in the World. A scene that needs files asks for them
 * and leaves a `pending` action in State; after_loads runs that action once the loads are in, and
 * resume_after_loads then carries on a scene that had to wait. While a cutscene track plays,
 * `track_time` in State places the characters, camera and light, and a negative time means that no
 * track is in use. hand_over reads the same State to add the glow, the blasts and a light to the
 * frame.
 */
#include "game/src/maps/places/map6_s04.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/src/scene.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/data.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/events.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map6_s04_fight.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"
#include "game/src/maps/places/map6_s04_scenes.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map6_s04 {
namespace {

using records::anims::Cutscene;

constexpr std::int32_t KEY = 0x1000;  // one keyframe of the track time
constexpr std::int32_t MONSTER_VESSA = 24;
constexpr std::uint32_t RIDE_SOUND = 1617;
constexpr std::int32_t BORDERS_CLOSE_IN = 18, BORDERS_CLOSED = 20, BORDERS_OPEN_OUT = 22;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

void control(world::World& world, std::int32_t n) { corve::enter(world.corve, n); }

// The scene flags word's bit 3 (the borders keep the camera's view) and bit 4.
void keep_view(world::World& world) { world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA); }
void hold_spawns(world::World& world) { world.play_flags.set(flag_words::play::HOLD_SPAWNS); }

// The light fades out and its toggle shows it on, as every scene starts.
void scene_start(world::World& world) {
  world.map.light_on = static_cast<std::uint8_t>(world.map.light_on & ~1u);
  world.save.item_toggles &= ~2u;
}

// Takes the light off the bone so that a track or a fixed place can steer it. Passing the present
// spot_gain, as second_scene does, leaves the strength as it is.
void light_stands(world::World& world, std::int16_t strength) {
  world.environment.origin_on_bone = 0;
  world.environment.direction_flags = 0;
  world.environment.spot_gain = strength;
}

void camera_back_fight(world::World& world) {
  maps::camera_back(world);
  fight::fight_camera(world, 1);
}

void fade_start(world::World& world, bool to_black, std::int32_t speed) {
  world.fade.speed = speed;
  world.fade.status = to_black ? 3 : 7;
  // Marks the fade as started. fight_end tests this word before it starts its fade in, and
  // fight_again_ends clears it again after a fade that no step waits for.
  world.steps[7] = 1;
}

void set_flag(world::World& world, std::int32_t n) { world.save.set_story_flag(n); }

// The pending action also makes waits_for_loads true, so it must be set along with the request.
void ask(world::World& world, StepIo& io, std::string_view name, std::uint8_t pending) {
  read_track(world, io, name);
  st(world).pending = pending;
}

// The first character's npc words a script's own placing clears.
void clear_npc(chars::Character& c) {
  c.npc.words[1] = c.npc.words[2] = 0;
  chars::cast::walk_speed(c) = 0;
}

void vessa_spawned(world::World& world) {
  chars::spawn::spawn(world, MONSTER_VESSA, 0, 0x1a800, 0x6c800, 128, 3);
}

// Writes to the first character, so Vessa must have been spawned already; the load action for
// FIGHT_AGAIN spawns first for that reason.
void fight_places(world::World& world) {
  world.corve.x = 102400;
  world.corve.z = 409600;
  world.corve.angles[1] = 3840;
  chars::Character& c = first_character(world);
  c.position[0] = 0x18000;
  c.position[2] = 0x66000;
  c.rotation[1] = 1792;
}

// Script 3: the fight's opening on "cutscenes/PARK", then the fight.
void fight_opening(world::World& world, StepIo& io) {
  State& s = st(world);
  // A skip counts just while the track runs. The fade is started after the step change, so its
  // mark belongs to step 3, which waits for the fade to end.
  if ((step(world) == 1 || step(world) == 2) && skip_pressed(world)) {
    go_to_step(world, 3);
    fade_start(world, true, 0);
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      s.say_index = 0;
      s.track_time = 0;
      hold_spawns(world);
      scene_start(world);
      fight::add_fight_animations(world);
      corve::anims::ask_keyframes(world, io.loads, 55, false);
      ask(world, io, "cutscenes/PARK", FIGHT_OPENING);
      // If the loads are in at once the scene goes on within this call. Otherwise the pending
      // action stays, and resume_after_loads takes the same two steps later; keep the two in
      // agreement.
      if (after_loads(world, io)) {
        control(world, 113);
        next_step(world);
      }
      break;
    case 1:
      control(world, 113);
      next_step(world);
      [[fallthrough]];
    case 2: {
      std::int32_t& t = st(world).track_time;
      // The clock runs 4096 units a second and a keyframe is also 4096, so the factor 10 plays ten
      // keyframes a second, and passing 19 takes about 1.9 seconds. A negative time starts the
      // track at 0.
      t = t < 0 ? 0 : t + 10 * dt(world);
      if (t > 19 * KEY) next_step(world);
      break;
    }
    case 3:
      if (fade_once(world, true)) next_step(world);
      break;
    default:
      // Vessa's model was asked for by the load action, after the track came in. The scene holds
      // on black here until no file is outstanding, and the loads are finished before the spawn.
      if (!world.files.empty()) break;
      st(world).track_time = -1;
      last_area::end_scene(world, false);
      maps::camera_back(world);
      chars::models::finish_loads(world, io.loads);
      vessa_spawned(world);
      fight::fight_camera(world, 1);
      set_flag(world, 441);
      break;
  }
  // The time is read again because the last step sets it to -1; placing from the track then would
  // undo the camera that was just given back.
  if (st(world).track_time >= 0) {
    place_corve(world, st(world).track_time);
    camera_and_light_on_track(world);
  }
}

// The common end of second_scene, reached by playing through or by a skip. It must therefore set
// everything the scene may have changed, whatever step it was in: places, camera, borders, light,
// and the player shown again.
void fight_again_ends(world::World& world) {
  State& s = st(world);
  s.track_time = -1;
  fight_places(world);
  first_character(world).npc.words[0] = 0;
  first_character(world).extras.as<chars::extras::MonsterVessa>();
  camera_back_fight(world);
  last_area::end_scene(world, false);
  fade_start(world, false, 0);
  world.steps[7] = 0;
  world.events.border_status = BORDERS_OPEN_OUT;
  flashlight::on_player(world);
  set_flag(world, 443);
  world.corve.shown = 1;
  // Flag 443 goes in before the autosave and 467 after it; fight_again sets 467 itself when the
  // fight is taken up again.
  vessa_fight_values(world);
  autosave(world);
  set_flag(world, 467);
}

// Script 4: the fight's second scene on the track in use.
void second_scene(world::World& world) {
  State& s = st(world);
  // Handled before the switch, with an immediate return, so that no track placement follows the
  // ending in the same step.
  if (step(world) >= 2 && step(world) <= 7 && skip_pressed(world)) {
    step(world) = -1;
    fight_again_ends(world);
    return;
  }
  std::int32_t& t = s.track_time;
  switch (step(world)) {
    case 0:
    case 1:
      corve::scripts::freeze(world);
      scene_start(world);
      s.say_index = 0;
      set_flag(world, 461);
      // This scene plays later stretches of the track that is already in State: keyframes 21 to
      // 68, 69 to 80 and 81 to 95. It asks for no file of its own.
      t = 21 * KEY;
      go_to_step(world, 2);
      fade_start(world, false, 0);
      light_stands(world, world.environment.spot_gain);
      control(world, 168);
      talks::set_action(world, 9);
      [[fallthrough]];
    case 2:
      t = t < 21 * KEY ? 21 * KEY : t + 10 * dt(world);
      if (t > 68 * KEY) next_step(world);
      break;
    case 3:
      talks::set_action(world, 10);
      // The player stays hidden through the second stretch and the pause after it, until step 6. A
      // skip in between is covered by fight_again_ends, which shows the player too.
      world.corve.shown = 0;
      next_step(world);
      [[fallthrough]];
    case 4:
      t = t < 69 * KEY ? 69 * KEY : t + 10 * dt(world);
      if (t > 80 * KEY) next_step(world);
      break;
    case 5:
      // Two seconds of the clock, during which the track time stands still just past keyframe 80
      // and the picture holds.
      if (last_area::timer_passes(world, 8192)) next_step(world);
      break;
    case 6:
      world.corve.shown = 1;
      control(world, 167);
      talks::set_action(world, 11);
      next_step(world);
      [[fallthrough]];
    case 7:
      // Clamped at keyframe 95, so the last pose holds while step 8 fades to black.
      advance(world, 81 * KEY, 95 * KEY, true, true);
      break;
    case 8:
      if (fade_once(world, true)) next_step(world);
      break;
    default: fight_again_ends(world); break;
  }
  if (st(world).track_time >= 0) {
    fight::corve_and_vessa_on_track(world);
    camera_and_light_on_track(world);
  }
}

// Script 5: the fight taken up again without its opening.
void fight_again(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = 4;
      hold_spawns(world);
      fight::add_fight_animations(world);
      corve::anims::ask_keyframes(world, io.loads, 55, false);
      read_track(world, io, "cutscenes/PARK");
      chars::models::free_models(world);
      // Here the model is asked for together with the track, unlike in the opening, so that both
      // are in when the load action spawns Vessa.
      chars::models::load_model(world, io.loads, MONSTER_VESSA);
      st(world).pending = FIGHT_AGAIN;
      // The result isn't used: the step change inside after_loads is what brings the scene to step
      // 1.
      after_loads(world, io);
      break;
    case 1:
      first_character(world).npc.words[0] = 0;
      vessa_fight_values(world);
      set_flag(world, 467);
      last_area::end_scene(world, false);
      camera_back_fight(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      break;
    default: break;
  }
}

// Script 6: the first character plays one animation under a fixed camera.
void short_scene(world::World& world) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      world.corve.flags &= ~0x4000u;
      // The four words a placement resets, as it resets them.
      world.corve.attack_received = world.corve.hold_id = world.corve.pending_attack = -1;
      world.corve.damage = 0;
      world.corve.shape.values[0] = -6553;
      world.corve.shape.values[3] = -4505;
      world.corve.shape.values[4] = 1228;
      world.corve.shape.values[5] = 942;
      for (std::size_t i = 6; i < 10; ++i) world.corve.shape.values[i] = 0;
      clear_npc(first_character(world));
      world.events.border_status = BORDERS_CLOSE_IN;
      scene_start(world);
      world.corve.x = 0x17000;
      world.corve.z = 0x67000;
      world.corve.angles[1] = 1536;
      chars::Character& c = first_character(world);
      c.position[0] = 0x12000;
      c.position[2] = 0x60000;
      c.rotation[1] = 1536;
      fix_camera(world, {0x12000, -6144, 0x5e800}, {0x12000, -5324, 0x60000});
      // The light stands at the same point as the camera's eye set on the line above.
      flashlight::stand_at(world, {0x12000, -6144, 0x5e800}, -86, 0, world.environment.spot_gain);
      talks::set_action(world, 4);
      next_step(world);
      break;
    }
    case 1:
      // The animation is held on its first pose for one second, then let go in step 2, and step 3
      // waits for its end.
      first_character(world).anim.unlocked = 0;
      if (last_area::timer_passes(world, 4096)) next_step(world);
      break;
    case 2:
      first_character(world).anim.unlocked = 1;
      next_step(world);
      break;
    case 3:
      if (first_animation_ended(world)) next_step(world);
      break;
    default:
      camera_back_fight(world);
      last_area::end_scene(world, false);
      world.events.border_status = BORDERS_OPEN_OUT;
      flashlight::on_player(world);
      set_flag(world, 445);
      break;
  }
}

// Script 7: the fight's end.
void fight_end(world::World& world, StepIo& io) {
  State& s = st(world);
  std::int32_t& t = s.track_time;
  // The steps run 0, 1, 2, 3, 7, 8 and then the default; 4 to 6 do nothing and are not entered
  // from here.
  switch (step(world)) {
    case 0:
      s.ride_speed = 0;
      s.ride_angle = 0;
      scene_start(world);
      world.held.hidden = 1;
      sound::requests::stop(world, RIDE_SOUND);
      corve::scripts::freeze(world);
      first_character(world).health = -1;
      s.say_index = 0;
      // Exactly 96 keyframes is the resting value: the track placement at the end of this function
      // needs more than that, so nothing is moved while the screen fades to black.
      t = 96 * KEY;
      light_stands(world, 4096);
      next_step(world);
      fade_start(world, true, 0);
      break;
    case 1:
      if (fade_once(world, true)) next_step(world);
      break;
    case 2:
      // Guarded by the mark so that a fade already under way is not started again.
      if (world.steps[7] == 0) fade_start(world, false, 0);
      world.events.border_status = BORDERS_CLOSE_IN;
      step(world) = 3;
      [[fallthrough]];
    case 3:
      sound::requests::tasks::request(world, 16);
      sound::requests::tasks::request(world, 19);
      control(world, 162);
      talks::set_action(world, 7);
      t = t < 96 * KEY ? 96 * KEY : t + 10 * dt(world);
      // Raises the time straight to keyframe 131, from 393216 to 536576, so the stretch between 96
      // and 131 is not played. Step 7 follows in the same call.
      t = std::max(t, 131 * KEY);
      step(world) = 7;
      [[fallthrough]];
    case 7:
      if (skip_pressed(world)) {
        go_to_step(world, 8);
        fade_start(world, true, 2048);
        break;
      }
      t = t < 131 * KEY ? 131 * KEY : t + 10 * dt(world);
      // The speech may move the step on itself. Flag 463 is set when it reaches step 8 that way; a
      // skip leaves by the branch above.
      scenes::say(world, io, 41, {});
      if (step(world) == 8) set_flag(world, 463);
      break;
    case 8:
      if (fade_once(world, true, 2048)) next_step(world);
      break;
    case 4:
    case 5:
    case 6: break;
    default:
      // A negative time closes the track block below, which matters because the first character is
      // removed in this step.
      t = -1;
      last_area::end_scene(world, false);
      set_flag(world, 447);
      set_flag(world, 450);
      maps::camera_back(world);
      flashlight::on_player(world);
      sound::requests::tasks::request(world, 19);
      last_area::remove_first(world);
      break;
  }
  if (st(world).track_time > 96 * KEY) {
    fight::corve_and_vessa_on_track(world);
    camera_and_light_on_track(world);
  }
}

// Script 8: the waking scene.
void waking(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  if (at == 0) {
    s.ride_speed = 0;
    s.ride_angle = 0;
    scene_start(world);
    world.held.hidden = 1;
    sound::requests::stop(world, RIDE_SOUND);
    corve::scripts::freeze(world);
    chars::Character& c = first_character(world);
    clear_npc(c);
    c.health = -1;
    s.track_time = 0;
    world.events.border_status = BORDERS_CLOSE_IN;
    s.say_index = 0;
    ask(world, io, "cutscenes/AMUSE1", WAKING);
    // With the loads in already, the scene's first step runs now; otherwise resume_after_loads
    // makes the same call once they arrive.
    if (after_loads(world, io)) scenes::wake_rest(world, io, 0);
    return;
  }
  // Steps 20 and 22 can't be skipped. The step is read again in the call below, so a skip takes
  // effect in this same call and not one step later.
  if (at >= 2 && at <= 26 && at != 20 && at != 22 && skip_pressed(world)) go_to_step(world, 28);
  scenes::wake_rest(world, io, step(world));
}

// Script 9: the artefact scene.
void artefact(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  if (at == 0) {
    corve::scripts::freeze(world);
    s.scene_kind = 1;
    s.say_index = 0;
    ask(world, io, "cutscenes/AMUSE2", ARTEFACT);
    if (after_loads(world, io)) scenes::quorvex_rest(world, io, 0);
    return;
  }
  if (at >= 4 && at <= 62 && skip_pressed(world)) {
    // hand_over draws the glow in phases 2 and 4 alone, so phase 6 takes it off the screen at once
    // when the scene is skipped.
    st(world).glow.phase = 6;
    go_to_step(world, 65);
  }
  scenes::quorvex_rest(world, io, step(world));
}

// Script 10: the scene with Brinne.
void brinne(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  if (at >= 2 && at <= 5 && skip_pressed(world)) go_to_step(world, 6);
  State& s = st(world);
  // Rises by 64 a second and rests at 128, about two seconds from 0: a sum of 140 has the high bit
  // set and is stored as 128.
  const std::int32_t ramp = s.brinne_ramp + dt(world) / 64;
  s.brinne_ramp = static_cast<std::uint8_t>((ramp & 0x80) != 0 ? 128 : ramp);
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    set_flag(world, 453);
    corve::anims::ask_keyframes(world, io.loads, 56, false);
    ask(world, io, "cutscenes/LOOKAR", BRINNE);
    if (after_loads(world, io)) scenes::brinne_rest(world, io, 0);
    return;
  }
  scenes::brinne_rest(world, io, step(world));
}

// The after-loads action `pending` once the loads are in.
void act(world::World& world, StepIo& io, std::uint8_t pending) {
  State& s = st(world);
  switch (pending) {
    case FIGHT_OPENING:
      take_track(world, io.loads);
      light_stands(world, 4096);
      // The models in use are freed before Vessa's is asked for, and that load is still open when
      // this action returns; the opening's last step waits for it.
      chars::models::free_models(world);
      chars::models::load_model(world, io.loads, MONSTER_VESSA);
      keep_view(world);
      world.events.border_status = BORDERS_CLOSE_IN;
      control(world, 51);
      break;
    case FIGHT_AGAIN:
      take_track(world, io.loads);
      vessa_spawned(world);
      fix_camera(world, {103505, -9830, 403169}, {97402, -4259, 417300});
      fight_places(world);
      break;
    case ARTEFACT: {
      take_track(world, io.loads);
      const std::uint64_t object = map::objects::set_model_name(world, "SQUOR_HI");
      State& now = st(world);
      now.quorvex_object = object;
      now.track_time = 0;
      now.quarra_follows = 0;
      now.artefact_follow = 0;
      world.events.border_status = BORDERS_CLOSED;
      world.fade.status = 4;
      keep_view(world);
      light_stands(world, 4096);
      last_area::put_weapon_away(world);
      break;
    }
    case BRINNE:
      take_track(world, io.loads);
      world.fade.status = 4;
      world.events.border_status = BORDERS_CLOSED;
      // Leaves the track unused for now, though it has been taken in; a time left over from an
      // earlier scene would otherwise still stand.
      s.track_time = -1;
      keep_view(world);
      last_area::put_weapon_away(world);
      chars::models::free_models(world);
      chars::models::load_model(world, io.loads, 34);
      st(world).scene_kind = 2;
      break;
    default: break;
  }
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

bool waits_for_loads(world::World& world) {
  // Peeks rather than calling st(), which would put this place's State in the stead of another's;
  // a mere question must not change the place.
  const State* s = peek<State>(world.place);
  return s && s->pending != NO_PENDING;
}

bool after_loads(world::World& world, StepIo& io) {
  for (;;) {
    if (!shared::loads_done(world, io)) return false;
    // The action is cleared before it runs, so it can't run twice, and a new one set further down
    // in the loop is kept.
    const std::uint8_t pending = std::exchange(st(world).pending, NO_PENDING);
    if (pending == NO_PENDING) return true;
    if (pending != WAKING) {
      act(world, io, pending);
      if (pending <= BRINNE) next_step(world);
      return true;
    }
    // The waking scene's track in, the parasite's model must arrive too.
    take_track(world, io.loads);
    light_stands(world, 2048);
    chars::models::load_model(world, io.loads, 43);
    world.events.border_status = BORDERS_CLOSED;
    keep_view(world);
    last_area::put_weapon_away(world);
    // The loop goes round again to test the loads with the new model among them. If they are not
    // in, the caller gets false and PARASITE stays pending; once they are, act() has nothing to do
    // for it and the result is true.
    st(world).pending = PARASITE;
  }
}

bool resume_after_loads(world::World& world, StepIo& io) {
  // Read before after_loads clears it, since the choice below depends on it. A waking scene may
  // come here under either of its two names, depending on how far its loads had got, and both lead
  // to the same step.
  const std::uint8_t pending = st(world).pending;
  if (!after_loads(world, io)) return false;
  switch (pending) {
    case FIGHT_OPENING:
      control(world, 113);
      next_step(world);
      // Puts the player, camera and light on the track right away, as fight_opening would do at
      // its end had it not been waiting.
      if (st(world).track_time >= 0) {
        place_corve(world, st(world).track_time);
        camera_and_light_on_track(world);
      }
      break;
    case WAKING:
    case PARASITE: scenes::wake_rest(world, io, 0); break;
    case ARTEFACT: scenes::quorvex_rest(world, io, 0); break;
    case BRINNE: scenes::brinne_rest(world, io, 0); break;
    default: break;
  }
  return true;
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 3: fight_opening(world, io); break;
    case 4: second_scene(world); break;
    case 5: fight_again(world, io); break;
    case 6: short_scene(world); break;
    case 7: fight_end(world, io); break;
    case 8: waking(world, io); break;
    case 9: artefact(world, io); break;
    case 10: brinne(world, io); break;
    default: break;  // nothing of this place's
  }
}

void read_track(world::World& world, StepIo& io, std::string_view name) {
  st(world).track_request = script::request_track(world, io, name);
}

void take_track(world::World& world, engine::loads::Loads& loads) {
  State& s = st(world);
  // The request is emptied as it is taken, so a second call does nothing. Without a request the
  // earlier track stays in place, which is what second_scene and fight_end play from.
  if (const auto requested = std::exchange(s.track_request, std::nullopt)) {
    s.track = loads.take<Cutscene>(requested->load);
  }
}

// Returns the first match, or null. Names are compared by their first four letters, so "HERO" also
// finds a longer name that begins with it, while "ICU" must be the whole name or end in a zero.
// Any other name passed in needs at least four letters.
const records::anims::CharacterTrack* character(const Cutscene& track, std::string_view name) {
  for (const auto& c : track.characters) {
    const auto& n = c.name;
    if (name == "ICU") {
      if (n.size() >= 3 && std::equal(name.begin(), name.end(), n.begin()) && (n.size() == 3 || n[3] == 0)) return &c;
    } else if (n.size() >= 4 && std::equal(name.begin(), name.begin() + 4, n.begin())) {
      return &c;
    }
  }
  return nullptr;
}

anim::cutscene::CharacterAt character_at(const State& s, std::string_view name, std::int32_t time) {
  // With no track, or no such character in it, the caller gets a default value and not an error.
  if (!s.track) return {};
  const auto* c = character(*s.track, name);
  return c ? anim::cutscene::character_at(*s.track, *c, time) : anim::cutscene::CharacterAt{};
}

void place_corve(world::World& world, std::int32_t time) {
  const auto at = character_at(st(world), "HERO", time);
  world.corve.x = at.position[0];
  world.corve.y = at.position[1];
  world.corve.z = at.position[2];
  world.corve.angles = at.rotation;
}

void place_slot(world::World& world, std::size_t slot, const anim::cutscene::CharacterAt& at) {
  // A slot out of range is passed over quietly, leaving all characters as they are.
  if (slot >= world.chars.slots.size()) return;
  chars::Character& c = world.chars.slots[slot];
  c.position = at.position;
  c.rotation = at.rotation;
}

void camera_along_track(world::World& world, std::int32_t time) {
  const State& s = st(world);
  if (s.track) shared::camera_along(world, *s.track, time);
}

void camera_and_light_on_track(world::World& world) {
  const std::int32_t time = st(world).track_time;
  camera_along_track(world, time);
  script::light_on_track(world, st(world).track, time);
}

// Moves the track time within one stretch. For 81 to 95 keyframes, a time below 81 jumps to 81
// without adding the step's time; a time beyond 95 goes back to 95 if `clamp` is set and moves the
// scene on if `next` is. Landing exactly on the end does neither yet.
void advance(world::World& world, std::int32_t start, std::int32_t end, bool clamp, bool next) {
  State& s = st(world);
  std::int32_t t = s.track_time;
  if (t < start) {
    t = start;
  } else {
    t += 10 * dt(world);
    if (t > end) {
      if (clamp) t = end;
      if (next) next_step(world);
    }
  }
  st(world).track_time = t;
}

bool first_has_animation(const world::World& world) {
  if (world.chars.slots.empty()) return false;
  const auto& c = world.chars.slots[0];
  const auto table = chars::npc::anim_table(world, c.kind, false);
  // Both the table number and the animation number are tested against their sizes, so a kind
  // without a table or a number past its end counts as having no animation.
  return table && *table < world.chars.map_anims.size() && c.anim.status < world.chars.map_anims[*table].size();
}

bool first_animation_ended(const world::World& world) {
  // No animation counts as ended; a step that waits for the end would otherwise never move on.
  return !first_has_animation(world) || talks::first_animation_ended(world);
}

void vessa_fight_values(world::World& world) {
  // Puts back all that a fight in progress changes on Vessa, from health and shape to shots and
  // timers, so that a fight taken up again starts from the same values. The first character must
  // be in its slot by now.
  chars::Character& c = first_character(world);
  auto& v = c.extras.as<chars::extras::MonsterVessa>();
  v.lower_action = 1;
  v.upper_action = 1;
  c.shape.values = {-6553, 0, 0, -4300, 1228, 942, 0, 0, 0, 0};
  c.health = 0xfa0000;
  c.npc.words[chars::cast::HELD] = c.npc.words[chars::cast::DONE] = 0;
  c.state_step = 0;
  v.time_on_screen = 0;
  v.walk_time = 0;
  v.upper.step = 0;
  v.horse = 0;
  v.shots_left = 10;
  v.count = 0;
  v.shot_hit = 0;
}

// ---- what the park adds to the frame ---------------------------------------

namespace {

// Saturates to a signed 16-bit range instead of wrapping: 40000 becomes 32767.
std::int32_t h16(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }
// Both vectors are in Q12, where 4096 is one. The sum is made in 64 bits before the shift, so that
// large products can't overflow.
std::int32_t dot12(const std::array<std::int32_t, 3>& a, const std::array<std::int32_t, 3>& b) {
  return h16((std::int64_t{a[0]} * b[0] + std::int64_t{a[1]} * b[1] + std::int64_t{a[2]} * b[2]) >> 12);
}
// A result that doesn't fit in 32 bits becomes INT32_MIN. The divisor must not be 0, which
// ribbon() tests before each call.
std::int32_t quotient(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  return q > INT32_MAX || q < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(q);
}
// The callers pass squares already shifted down by 12; the factor 4096 undoes that, so the root is
// a plain length: 4096 squared and shifted is 4096, and its root here is 4096 again.
std::int32_t root12(std::int64_t v) {
  return static_cast<std::int32_t>(std::sqrt(static_cast<double>(std::max<std::int64_t>(v, 0)) * 4096.0));
}

using Colours = std::array<engine::scene::Rgb, 4>;
using Corners = std::array<engine::scene::Vec3, 4>;

// The four cells' colours through the ramp (each byte first folded by `fold`).
Colours colours_of(const std::vector<std::uint8_t>& grid, const std::array<std::size_t, 4>& cells,
                   const std::vector<std::int32_t>& list, std::uint32_t (*fold)(std::uint32_t)) {
  Colours c{};
  for (std::size_t k = 0; k < 4; ++k) c[k] = glow::rgb(glow::colour_of(&list, fold(grid[cells[k]])));
  return c;
}
std::uint32_t unfolded(std::uint32_t v) { return v; }
// Quads that are black in all four corners are left out of the frame by hand_grid.
bool any_colour(const Colours& c) {
  for (const auto& x : c) {
    if (x[0] != 0 || x[1] != 0 || x[2] != 0) return true;
  }
  return false;
}

// The grid's four cells of the quad at row r (1..18) and column i (0..26).
std::array<std::size_t, 4> cells_of(std::size_t r, std::size_t i) {
  // Row 1 is the grid's first row. The order is this cell, the next column, the next row, then
  // both; the corners laid by ribbon() and panel() follow the same order, or colours would land on
  // the wrong corners.
  const std::size_t g = glow::GRID_COLUMNS * (r - 1) + i;
  return {g, g + 1, g + glow::GRID_COLUMNS, g + glow::GRID_COLUMNS + 1};
}

// A corner of a flat grid laid in the world: base + (a s + b t) >> 12, in
// grid units.
engine::scene::Vec3 plane_corner(const Point& base, const Point& a, const Point& b, std::int32_t sv, std::int32_t tv) {
  // The axes are in Q12: along an axis of 4096 a step of 256 moves the corner by 256 grid units.
  // Products are summed in 64 bits and shifted once, so the two parts are not rounded separately.
  Point at{};
  for (std::size_t k = 0; k < 3; ++k) {
    at[k] = base[k] + static_cast<std::int32_t>((std::int64_t{a[k]} * sv + std::int64_t{b[k]} * tv) >> 12);
  }
  return frame::units::grid_place(at);
}

// Hands the glow grid's coloured quads (rows 1 to 18, columns 0 to 26),
// `corners_at` (row, column) laying each; the nearer rows below 10.
template <class Fold, class CornersAt>
void hand_grid(const State& s, const std::vector<std::int32_t>& list, Fold fold, std::int32_t kind,
               engine::scene::Frame& frame, CornersAt corners_at) {
  // At most 18 times 27, or 486 quads. Each reads one row and one column further on, so the grid
  // must be full size, which hand_over checks.
  for (std::size_t r = 1; r <= 18; ++r) {
    for (std::size_t i = 0; i <= 26; ++i) {
      const auto c = cells_of(r, i);
      const Colours colours = colours_of(s.glow.grid, c, list, fold);
      if (!any_colour(colours)) continue;
      glow::quad(frame, c[0] + 29, corners_at(static_cast<std::int32_t>(r), static_cast<std::int32_t>(i)), colours, kind,
                 r < 10);
    }
  }
}

// The ribbon from the artefact toward the beam's start (phase 4).
void ribbon(const world::World& world, const State& s, const std::vector<std::int32_t>& list,
            engine::scene::Frame& frame) {
  const auto& data = *world.data;
  const Point d{s.beam_start[0] - s.artefact_place[0], s.beam_start[1] - s.artefact_place[1],
                s.beam_start[2] - s.artefact_place[2]};
  const std::int64_t h2 = ((std::int64_t{d[2]} * d[2]) >> 12) + ((std::int64_t{d[0]} * d[0]) >> 12);
  const std::int32_t h = root12(h2);
  // Sine and cosine of the heading in Q12. For a horizontal offset of 3000 in x and 4000 in z, h
  // is 4999, sy 2458 and cy 3277. With no horizontal distance the heading is taken as 0, which
  // avoids a division by zero.
  const std::int32_t sy = h != 0 ? quotient(std::int64_t{d[0]} * 4096, h) : 0;
  const std::int32_t cy = h != 0 ? quotient(std::int64_t{d[2]} * 4096, h) : 4096;
  const std::int32_t l = root12(h2 + ((std::int64_t{d[1]} * d[1]) >> 12));
  // The pitch in the same manner, negative when the target has the greater y; two equal places
  // give a level ribbon.
  const std::int32_t sp = l != 0 ? quotient(-std::int64_t{d[1]} * 4096, l) : 0;
  const std::int32_t cp = l != 0 ? quotient(std::int64_t{h} << 12, l) : 4096;
  const auto p12 = [](std::int32_t a, std::int32_t b) { return h16((std::int64_t{a} * b) >> 12); };
  // w3, w2 and w1 are the x, y and z rows of a turn that lays the z axis along the line from the
  // artefact to the beam's start. The two axes of the ribbon's plane are then passed through it.
  const Point w1{h16(-std::int64_t{sy}), p12(cy, sp), p12(cy, cp)};
  const Point w2{0, h16(cp), h16(-std::int64_t{sp})};
  const Point w3{h16(cy), p12(sy, sp), p12(sy, cp)};
  maths::Matrix q{};
  maths::rotation(q, data.tables.sine, {0, 0, 853}, 0);
  const Point q0{q[0][0], q[1][0], q[2][0]}, q2{q[0][2], q[1][2], q[2][2]};
  const Point u{dot12(q0, w3), dot12(q0, w2), dot12(q0, w1)};
  const Point v{dot12(q2, w3), dot12(q2, w2), dot12(q2, w1)};
  // Sixteen world units make one grid unit, the unit plane_corner works in.
  const Point base{s.artefact_place[0] >> 4, s.artefact_place[1] >> 4, s.artefact_place[2] >> 4};
  hand_grid(s, list, unfolded, 1, frame, [&](std::int32_t r, std::int32_t i) {
    // Rows are 7 units wide and run from -59 to 67, columns 256 long from -1536 to 5376, so the
    // ribbon starts behind the artefact. Neighbouring quads share their edges, leaving no gaps.
    const std::int32_t p0 = 7 * (r - 1) - 59, p1 = 7 * (r - 1) - 52;
    const std::int32_t t0 = 256 * i - 1536, t1 = 256 * i - 1280;
    return Corners{plane_corner(base, u, v, p0, t0), plane_corner(base, u, v, p0, t1), plane_corner(base, u, v, p1, t0),
                   plane_corner(base, u, v, p1, t1)};
  });
}

// The panel at its fixed place (phase 2).
void panel(const world::World& world, const State& s, const std::vector<std::int32_t>& list,
           engine::scene::Frame& frame) {
  maths::Matrix q{};
  maths::rotation(q, world.data->tables.sine, {0, 1206, 0}, 2);
  const Point a{q[0][0], q[1][0], q[2][0]}, b{q[0][1], q[1][1], q[2][1]};
  constexpr Point BASE{-2180, 0, -9312};
  hand_grid(s, list, glow::folded, 2, frame, [&](std::int32_t r, std::int32_t i) {
    // Cells are 256 square: columns run from -3328 to 3584 and rows from -2176 to 2432 about the
    // base.
    const std::int32_t s0 = 256 * i - 3328, s1 = 256 * i - 3072;
    const std::int32_t t0 = 256 * (r - 1) - 2176, t1 = 256 * (r - 1) - 1920;
    return Corners{plane_corner(BASE, a, b, s0, t0), plane_corner(BASE, a, b, s1, t0), plane_corner(BASE, a, b, s0, t1),
                   plane_corner(BASE, a, b, s1, t1)};
  });
}

void hang_light(const world::World& world, const State& s, engine::scene::Frame& frame) {
  // The light is added just to a frame that has at least one light already.
  if (s.place_light.kind == 2 || frame.lights.size() == 0) return;
  const auto& data = *world.data;
  const std::int32_t a = s.place_light.angle_a, b = s.place_light.angle_b;
  const std::int32_t ca = data.cos(a), sa = data.sin(a), sb = data.sin(b), cb = data.cos(b);
  // Angle b turns the direction about the y axis and angle a tilts it: with both at 0 it points
  // along z, and a positive sine of a makes y negative.
  std::array<float, 3> dir = frame::units::direction(std::array<std::int32_t, 3>{(ca * sb) >> 12, -sa, (ca * cb) >> 12});
  const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // Rounding in the tables and shifts leaves the length slightly off one, so it is brought back to
  // one; a zero vector is left alone, as dividing would spoil it.
  if (length > 0) {
    for (float& x : dir) x /= length;
  }
  engine::scene::Light light;
  light.kind_name = engine::scene::Name::fixed("place");
  light.kind = 1;
  light.place = frame::units::world_place(s.place_light.place);
  light.direction = dir;
  for (std::size_t k = 0; k < 3; ++k) light.colour[k] = frame::units::factor(world.environment.final.world_tint[k]);
  light.strength = frame::units::factor(s.place_light.strength);
  frame.lights.push_back(light);
}

}  // namespace

void hand_over(world::World& world, engine::scene::Frame& frame) {
  // Peeks for the same reason as waits_for_loads: in another place there is nothing to draw and
  // nothing may be replaced.
  const State* s = peek<State>(world.place);
  if (!s) return;
  // The size test comes first because the quads index the grid without checks of their own.
  // Without the colour list the glow is left out, while the blasts and the light are still handed
  // over.
  if (s->glow.grid.size() >= glow::GRID_CELLS && (s->glow.phase == 4 || s->glow.phase == 2)) {
    if (const auto* list = glow::colours(world, "glow_colours")) {
      if (s->glow.phase == 4) {
        ribbon(world, *s, *list, frame);
      } else {
        panel(world, *s, *list, frame);
      }
    }
  }
  // Either blast may be absent, and its pointer is then null.
  for (const auto* blast : {s->air_blast.get(), s->stop_blast.get()}) {
    if (blast) effects::heat::hand_over_grid(world, frame, blast->blast, effects::heat::BLAST_LOOK);
  }
  hang_light(world, *s, frame);
}

}  // namespace game::maps::places::map6_s04
