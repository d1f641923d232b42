// The lighthouse's event table, the scene with Brinne in the lamp room on
// four fixed views, the fifteen lights over the lighthouse along
// "cutscenes/UFO5" with their wavering hum, and the hand-over to the status
// screen. The closing pictures and the credits roll are in
// map6_s02_closing.cpp.
#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/effects.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/closing.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/map6_s02.hpp"
#include "game/src/maps/places/map6_s02_ufo.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s02 {
namespace {

constexpr std::int32_t BRINNE = 34;
constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_IN = 18, BORDERS_OUT = 22;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& counter(world::World& world) { return world.steps[8]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
std::int32_t sine(const world::World& world, std::int32_t a) { return maths::sin(world.data->tables.sine, a); }

// The real time counted: true once the timer passes `n` (reaches it with `reached`).
bool timed(world::World& world, std::int32_t n, bool reached = false) {
  // Each call adds to the count, so a step should ask once per frame. Counts are whole numbers:
  // timed(8193, true) is the same test as timed(8192), two seconds at 4096 a second.
  const std::int32_t t = count_time(world);
  return reached ? t >= n : t > n;
}

// ---- Brinne in the lamp room ----

struct View {
  Point eye, target;
};
constexpr View VIEW_A{{233840, -13230, -83599}, {246046, -3850, -78069}};
constexpr View VIEW_B{{232611, -32358, -111820}, {237404, -20602, -101457}};
constexpr View VIEW_C{{235192, -10158, -67911}, {242606, -5079, -81633}};
constexpr View VIEW_D{{265707, -22118, -60702}, {255139, -13762, -70000}};

// The flag marks a single frame's jump of view: brinne_scene clears it before each step runs.
void cut_to(world::World& world, const View& v) {
  fix_camera(world, v.eye, v.target);
  world.save.set_story_flag(SCENE_CUT);
}

void corve_at(world::World& world, std::int32_t x, std::int32_t z, std::int32_t heading) {
  world.corve.x = x;
  world.corve.z = z;
  world.corve.angles[1] = static_cast<std::int16_t>(heading);
}

// The walk round the lamp at c (Q12 seconds of walking).
void walk_round(world::World& world, std::int32_t c) {
  const std::int32_t q = c / 4;
  corve_at(world, LAMP_X + sine(world, 1536 - q) * 3686 / 4096, LAMP_Z + sine(world, 2560 - q) * 3686 / 4096,
           512 - q);
}

void say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, BRINNE_VOICES, world.track.voice);
}

void brinne_fades_in(world::World& world, bool held) {
  if (world.chars.slots.empty()) return;
  auto& alpha = world.chars.slots[0].anim.alpha;
  // A quarter of the time passed, so a full fade from 0 to 4096 takes four seconds. Without `held`
  // the value may run past 4096, which step 15 needs to see that the fade is over.
  const std::int32_t a = alpha + dt(world) / 4;
  alpha = static_cast<std::int16_t>(held ? std::min(a, 4096) : a);
}

// Says message 16 while Brinne fades in; the step moves on once it is done.
bool says_sixteen(world::World& world, StepIo& io) {
  const std::int32_t was = step(world);
  say(world, io, 16);
  return step(world) != was;
}

// Steps that set something up fall through into the step that waits, so the wait begins in the
// same frame. The normal way goes from 19 to -1 and the default; steps 20 and 21 serve the skip in
// brinne_scene.
void brinne_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_SHOWN;
      world.fade.status = 4;  // black at once
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      world.save.clear_story_flag(405);
      next_step(world);
      cut_to(world, VIEW_A);
      walk_round(world, 0);
      world.corve.y = 6717;
      world.corve.angles[1] = 512;
      break;
    case 1:
      world.fade.speed = 0;
      world.fade.status = 7;  // fade in
      corve::enter(world.corve, 53);
      // The old models are released before the new one is asked for; the walk and the message that
      // follow pass while it loads, as Brinne is not spawned until step 7.
      chars::models::free_models(world);
      chars::models::load_model(world, io.loads, BRINNE);
      next_step(world);
      [[fallthrough]];
    case 2: {
      const std::int32_t c = maths::add(counter(world), dt(world));
      counter(world) = c;
      walk_round(world, c);
      if (c >= 6404) go_to_step(world, 3);
      break;
    }
    case 3:
      corve::enter(world.corve, 52);
      step(world) = 4;
      [[fallthrough]];
    case 4:
      if (events::messages::draw_map_message(world, io, 15) >= 1) next_step(world);
      break;
    case 5:
      corve::enter(world.corve, 71);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6:
      if (timed(world, 6144)) next_step(world);
      break;
    case 7:
      if (script::begin_wait(world, io, 0) != 0) brinne_arrives(world);
      break;
    case 8:
      cut_to(world, VIEW_B);
      corve_at(world, 244121, -77824, 2048);
      corve::enter(world.corve, 51);
      // The scene has to go on even when no character was spawned, so this and the later uses of
      // slot 0 check first. Here the state and animation are rewound to start with the cut.
      if (!world.chars.slots.empty()) {
        auto& brinne = world.chars.slots[0];
        brinne.control_state = 1;
        brinne.state_step = 0;
        brinne.anim.time = 0;
        brinne.anim.keyframe = 0;
      }
      next_step(world);
      [[fallthrough]];
    case 9:
      if (timed(world, 8193, true)) next_step(world);
      break;
    case 10: {
      cut_to(world, VIEW_C);
      const Point at = world.chars.slots.empty() ? Point{} : world.chars.slots[0].position;
      // Turns the player towards Brinne: x difference first, then z, where subtracting -79872
      // becomes the plus. With no character the point is the origin.
      corve_at(world, 241664, -79872, maths::atan2(at[0] - 241664, at[2] + 79872));
      next_step(world);
      [[fallthrough]];
    }
    case 11:
      if (timed(world, 2049, true)) next_step(world);
      break;
    case 12:
      brinne_fades_in(world, false);
      // The order of the tests matters: if the message has already moved the step on, the second
      // test is not made, and step 13 with its animation is not jumped over. Otherwise 0.3 seconds
      // pass first.
      if (!says_sixteen(world, io) && count_time(world) > 1228) next_step(world);
      break;
    case 13:
      corve::enter(world.corve, 111);
      step(world) = 14;
      [[fallthrough]];
    case 14:
      says_sixteen(world, io);
      brinne_fades_in(world, true);
      break;
    case 15:
      if (world.chars.slots.empty()) {
        next_step(world);
        break;
      }
      brinne_fades_in(world, false);
      // Ends the fade that step 14 held at 4096 or below, and puts the overshoot back to exactly
      // 4096.
      if (world.chars.slots[0].anim.alpha > 4096) {
        world.chars.slots[0].anim.alpha = 4096;
        next_step(world);
      }
      break;
    case 16:
      if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
      next_step(world);
      [[fallthrough]];
    case 17:
      events::actors::animate(world, false, 0, false);
      break;
    case 18:
      cut_to(world, VIEW_D);
      corve::enter(world.corve, 51);
      weapon_back(world);
      next_step(world);
      [[fallthrough]];
    case 19: {
      const std::int32_t was = step(world);
      say(world, io, 17);
      // Passes over the fade-out of steps 20 and 21, which would otherwise follow as the next
      // steps.
      if (step(world) != was) go_to_step(world, -1);
      break;
    }
    case 20:
      if (started(world) == 0) {
        world.fade.speed = 0;
        world.fade.status = 3;  // fade out
        started(world) = 1;
      }
      if ((world.fade.status & 7) == 5) next_step(world);
      break;
    case 21:
      if (script::begin_wait(world, io, 1) != 0) brinne_scene_over(world);
      break;
    default: brinne_scene_ended(world); break;
  }
}

// ---- the lights over the lighthouse ----

// The hum's pitch from three sines of its turning phase, the phase moved on.
std::int32_t hum_pitch(world::World& world) {
  State& s = st(world);
  const std::int32_t a = s.ufo_angle;
  const std::int32_t second = sine(world, (a / 16 + 1024) & 4095);
  const std::int32_t p = 2 * sine(world, (a >> 3) & 4095) + second + sine(world, second & 4095);
  s.ufo_angle = maths::add(a, 2 * dt(world));
  return p;
}

void hum(world::World& world, std::int32_t pitch) {
  const std::int32_t n = step(world);
  // Nothing to update yet in step 0: the hum is not requested until lights_work runs that step.
  if (n == 0) return;
  State& s = st(world);
  const std::int32_t f = dt(world);
  // Rises over about four seconds and falls over about two in steps 11 and 13. The sound call gets
  // 255 less a sixteenth of it: level 0 gives 255, and the top, 4080, gives 0.
  const std::int32_t level = (n == 11 || n == 13) ? std::max(s.hum_level - f / 2, 0) : std::min(s.hum_level + f / 4, 4080);
  s.hum_level = static_cast<std::uint16_t>(level);
  sound::requests::sfx::update_playing(world, LIGHTS_HUM, 0, 255 - level / 16, static_cast<std::int8_t>(pitch >> 9));
}

void say_lights(world::World& world, StepIo& io) {
  script::say_spoken(world, io, 23, LIGHTS_VOICES, st(world).ufo_voice_line);
}

void look_from_head(world::World& world) {
  auto& bones = world.corve.bones;
  maths::Matrix bone{};
  // A skeleton of fewer than three bones leaves the matrix all zero rather than reading past the
  // list.
  if (bones.list.size() > 2) {
    bones.refresh(2);
    bone = bones.list[2].world_rotation;
  }
  world.camera.look_from_bone(world.data->tables.sine, bone, {}, {22077, -77824, -66928});
}

void lights_end(world::World& world) {
  camera_back(world);
  world.save.set_story_flag(460);
  started(world) = 0;
  items::inventory::add_to(world, 88, 1);
  weapon_back(world);
  world.track.time = -1;
  // Two ways out. With flag 469 set the player stays frozen and the lights' hum is left running,
  // to be stopped by step 1 of the closing; otherwise the borders, the player and the lamp's own
  // hum are given back below.
  if (flag(world, 469)) {
    // The closing follows: the player stays held.
    world.play_state = PlayState::Gameplay;
    clear_counters(world);
    step(world) = 0;
    world.effects.systems &= static_cast<std::uint8_t>(~effects::PLACE_STEP_RUNS);
    return;
  }
  world.events.border_status = BORDERS_OUT;
  corve::map_side::unfreeze(world, false);
  world.play_state = PlayState::Gameplay;
  clear_counters(world);
  step(world) = 0;
  sound::requests::tasks::request(world, LAMP_HUM);
  sound::requests::stop(world, LIGHTS_HUM);
}

void lights_work(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      sound::requests::stop(world, LAMP_HUM);
      // Settled here once: steps 7 and 10 and lights_end all read flag 469 to choose between the
      // closing and a return to play.
      if (flag(world, 456) && flag(world, 457) && flag(world, 458) && flag(world, 459)) {
        world.save.set_story_flag(469);
      }
      s.ufo_voice_line = 0;
      effects::ask_picture(world, io, "shine");
      script::ask_track(world, io, "cutscenes/UFO5");
      // Negative means no track is followed; it stays so until step 3 has taken the loaded track.
      world.track.time = -1;
      world.fade.status = 4;
      sound::requests::tasks::request(world, LIGHTS_HUM);
      sound::requests::sfx::update_playing(world, LIGHTS_HUM, 0, 255, 0);
      st(world).hum_level = 0;
      st(world).ufo_angle = 0;
      world.save.set_story_flag(417);
      st(world).ufo_time = 0;
      next_step(world);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 3:
      script::take_track(world, io.loads);
      world.track.time = 0;
      world.fade.speed = 0;
      world.events.border_status = BORDERS_IN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      flashlight::set(world, true);
      next_step(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      // Tells step 4 that the fade-in is already running. It comes after next_step so that a reset
      // there cannot undo it.
      started(world) = 1;
      say_lights(world, io);
      break;
    case 4: {
      const std::int32_t was = step(world);
      say_lights(world, io);
      // If the message moved the step on, this frame must not call next_step as well, or a step
      // would be lost.
      if (step(world) != was) break;
      if (started(world) == 1 && world.fade.status == 1) {
        next_step(world);
      } else if (started(world) == 0) {
        world.fade.speed = 0;
        world.fade.status = 7;
        started(world) = 1;
      }
      break;
    }
    case 5: say_lights(world, io); break;
    case 6: {
      const std::int32_t was = world.track.time;
      world.track.time = talks::rise(was, 0, 0x1e000, 40, dt(world));
      // The end is judged from the plain sum, in 64 bits so that the product cannot overflow. At
      // 40 per time unit, 0x1e000 (122880) takes 3072 units, three quarters of a second; the sum
      // has to go beyond it, not just meet it.
      if (std::int64_t{std::max(was, 0)} + 40 * std::int64_t{dt(world)} > 0x1e000) next_step(world);
      hover_lights(world, 204);
      break;
    }
    case 7:
      // Asked for ahead of time when the closing will follow, so that they can load while message
      // 24 and the rest of the scene run.
      if (flag(world, 469)) map6_s02_ufo::ask_first_pictures(world, io.loads);
      next_step(world);
      [[fallthrough]];
    case 8:
      if (events::messages::draw_map_message(world, io, 24) >= 1) next_step(world);
      hover_lights(world, 204);
      break;
    case 9:
      look_from_head(world);
      hover_lights(world, 614);
      if (timed(world, 10241, true)) {
        next_step(world);
        world.save.set_story_flag(SCENE_CUT);
      }
      break;
    case 10:
      lights_step(world);
      // The way parts here: 12 keeps the lights moving four more seconds and then fades out in 13,
      // while 11 just lets the hum die away.
      if (st(world).ufo_time >= 32769) go_to_step(world, flag(world, 469) ? 12 : 11);
      break;
    case 11:
      // Two and a half seconds, longer than the two or so the hum needs to fall silent, so
      // lights_end does not cut it off while it can be heard.
      if (timed(world, 10241, true)) go_to_step(world, -1);
      break;
    case 12:
      lights_step(world);
      if (timed(world, 16385, true)) {
        next_step(world);
        world.events.border_status = BORDERS_OUT;
      }
      break;
    case 13:
      lights_step(world);
      if (started(world) == 0) {
        world.fade.speed = 4096;
        world.fade.status = 11;  // out, in the fade's second blend
        started(world) = 1;
      }
      // Status 11 carries the second blend's bit 3; the mask drops it so that black is recognised.
      if ((world.fade.status & 7) == 5) next_step(world);
      break;
    // Reached from step 11 by way of -1 and from step 13 by counting on. It returns at once,
    // because lights_end has just given the camera back.
    default: lights_end(world); return;
  }
  if (world.track.time >= 0) script::follow_track(world);
}

}  // namespace

void brinne_arrives(world::World& world) {
  // Brinne's later steps look for her in slot 0, so no other character may be standing in that
  // place.
  chars::spawn::spawn(world, BRINNE, 0, LAMP_X, -94208, 0, 3);
  next_step(world);
}

void brinne_scene(world::World& world, StepIo& io) {
  world.save.clear_story_flag(SCENE_CUT);
  const std::int32_t n = step(world);
  // Not before step 2, since steps 0 and 1 do the freezing and loading the rest relies on, and not
  // after 19, where another press would start the fade again.
  if (n >= 2 && n <= 19 && skip_pressed(world)) {
    go_to_step(world, 20);
    world.fade.speed = 0;
    world.fade.status = 3;
    // Step 20 runs in this same call; finding 1 here, it waits for the fade begun above instead of
    // starting its own.
    started(world) = 1;
  }
  brinne_step(world, io);
}

void lights_scene(world::World& world, StepIo& io) {
  // Runs before the step's work, so it goes by the step the frame began with. The phase moves on
  // even in step 0, where lights_work then sets it back to 0.
  hum(world, hum_pitch(world));
  lights_work(world, io);
}

void to_results(world::World& world, StepIo&) {
  // Set again on every call, so the screen stays black through all the steps.
  world.fade.status = 5;  // held black
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.corve.lower_anim.unlocked = world.corve.upper_anim.unlocked = 0;
      go_to_step(world, 1);
      break;
    case 1: sound::requests::crossfade_to(world, 5); break;
    default:
      closing::count_cleared(world, 1u << 4);
      world.save.next_place = 24;
      break;
  }
}

// The longer scenes are called again frame after frame and find their place through world.steps.
// Number 2 has no case and ends the event like any unknown number.
void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 3: brinne_scene(world, io); break;
    case 4: lights_scene(world, io); break;
    case 5: closing_scene(world, io); break;
    case 6: to_results(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map6_s02
