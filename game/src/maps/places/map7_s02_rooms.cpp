// The upper floors' scenes with a fixed camera or a character of their own:
// the picture of the radio and item 110, the ghost child, the beans that
// fall, item 81, the two chain scenes, the kitchen and its Sanguel, the
// kitchen's look-out, the hallway and the five places.

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/data.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s02 {

using namespace hospital::steps;

namespace {

using last_area::sound_at;
using last_area::timer_passes;

constexpr std::uint32_t RADIO_VOICES[] = {4660, 0};
// One list serves messages 62, 67, 68 and 71. The voice count is zeroed when the scene begins and
// not between the messages, so the order here runs through the whole scene.
constexpr std::uint32_t HALLWAY_VOICES[] = {4768, 4776, 4777, 4701, 4788, 4713, 4745,
                                            4742, 4703, 4809, 4720, 4704, 4732, 4806};

void request(world::World& world, std::uint16_t n) { sound::requests::tasks::request(world, n); }
// Puts the player in animation `n`. The kitchen scene takes its clock from an animation started
// this way.
void pose(world::World& world, std::int32_t n) { talks::stop_corve(world, n); }

// A question's answer: 1 or 2 go to their steps, 3 asks again.
void ask(world::World& world, StepIo& io, std::int32_t question, std::int32_t first, std::int32_t second) {
  const std::int64_t a = events::messages::draw_map_message(world, io, question);
  if (a == 1) go(world, first);
  if (a == 2) go(world, second);
  // The message's counters are cleared so that the question is drawn from its beginning on the
  // next frame.
  if (a == 3) sub_step(world) = world.steps[8] = world.steps[9] = 0;
}

// Counters 3 to 5 are the clocks of look_by_tweens. They must be cleared between two glides, or
// the second would begin where the first one stopped.
void clear_tweens(world::World& world) { std::fill_n(world.track.counters.begin() + 3, 3, 0); }

// Slot 0's fade rises by a quarter of the frame time step; true once it
// has passed 4096.
bool fades_out(world::World& world, chars::Character& c) {
  // A second is 4096 time units and adds 1024 to the fade, so a character takes about four seconds
  // to vanish.
  c.fade = static_cast<std::int16_t>(c.fade + (world.clock.delta_time >> 2));
  return c.fade > 4096;
}

void chain_sound_off(world::World& world) { sound::notes::direct::key_off(world, 1664); }

// The item's model asked for and its view begun once the chunks are in.
void item_view_asked(world::World& world, StepIo& io, std::int32_t item) {
  // When the chunks are not in yet, no view is set up here. The callers therefore wait for the
  // files in a later step and set the view up there.
  items::files::read_picked_up_model(world, io.loads, static_cast<std::uint8_t>(item));
  if (files_in(world, io)) pickups::set_up_view(world, item);
}
// The item turning; its question once it is shown.
void item_question(world::World& world, StepIo& io, std::int32_t question, std::int32_t yes, std::int32_t no) {
  pickups::turn_view(world);
  // The question is held back until the view has some zoom, so it cannot be answered before the
  // item can be seen.
  if (world.events.item_view.zoom != 0) ask(world, io, question, yes, no);
}

// A sound played by number, noted while the sound requests record.
void noted(world::World& world, std::uint32_t n, std::int32_t attenuation) {
  sound::requests::sfx::play_noted(world, n, 0, attenuation);
}

}  // namespace

// The upper and lower body have separate animations. Setting both together keeps one half from
// moving on while the other is held.
void halves_run(world::World& world, std::uint8_t run) {
  world.corve.upper_anim.unlocked = run;
  world.corve.lower_anim.unlocked = run;
}

// Steps 0 to 4 stand the player before the radio, 5 to 9 show its picture with the spoken message,
// and 10 to 14 play the closing animation. There is one way to the end, by the skip as well, so
// item 110 is given once.
void radio_picture(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      ask_picture(world, io, 1882);
      st(world).voice_count = 0;
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      pose(world, 146);
      world.events.border_status = 18;
      world.corve.x = 399810;
      world.corve.z = -244080;
      // A full turn is 4096, so 3651 is about 321 degrees.
      world.corve.angles[1] = 3651;
      fix_camera(world, {411893, -4341, -252026}, {399810, -2990, -242483});
      go(world, 3);
      [[fallthrough]];
    case 3:
      if (timer_passes(world, 10240)) go(world, 4);
      break;
    case 4:
      sound_at(world, 1526, {398950, -2048, -241664});
      go(world, 5);
      start_fade(world, 3);
      break;
    // The shared helper runs three steps counted from the base it is given, here 5, and so leads
    // to the speech in step 8.
    case 5:
    case 6:
    case 7: picture_comes_in(world, io, 5); break;
    case 8:
      scenes::say(world, io, 32, RADIO_VOICES);
      draw(world, io);
      // The spoken message may itself have moved the step on this frame. Testing for 8 again keeps
      // a late key press from overriding that.
      if (step(world) == 8 && (skip_pressed(world) || pressed(world, Action::Cancel))) {
        request(world, 19);
        go(world, 9);
      }
      break;
    case 9: picture_goes_out(world, io, 10); break;
    case 10:
      pose(world, 147);
      go(world, 11);
      break;
    case 11:
      // The animation is held still while the screen fades in and for half a second after, then
      // set running in step 13 together with the sound.
      halves_run(world, 0);
      world.fade.speed = 0;
      world.fade.status = 7;
      go(world, 12);
      [[fallthrough]];
    case 12:
      if (timer_passes(world, 2048)) go(world, 13);
      break;
    case 13:
      sound_at(world, 1526, {398950, -2048, -241664});
      go(world, 14);
      halves_run(world, 1);
      world.steps[9] = 0;
      // These counters are set after the call to go, for the new step. Service 1 means that the
      // animation is playing; its end makes it 2, and the frame after that leaves the step.
      service(world) = 1;
      break;
    case 14:
      if (service(world) == 0) {
        halves_run(world, 1);
        world.steps[9] = 0;
        service(world) = 1;
      } else if (service(world) == 1) {
        if (corve_animation_ended(world)) {
          world.steps[9] = 0;
          service(world) = 2;
        }
      } else {
        world.steps[8] = 0;
        go(world, 15);
      }
      break;
    default:
      end_event(world);
      camera_back(world);
      world.events.border_status = 22;
      items::inventory::add_to(world, 110, 1);
      break;
  }
}

// The camera glides in three stages, with the child standing in the scene from the second on.
// Steps 0 to 5 hold the first glide and the wait for the model, 6 to 11 the other two, 12 and 13
// the vanishing. Steps 14 and 15 are the way out after a skip.
void ghost_child(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  // Step 0 cannot be skipped, since it sets up the camera, light and model that the ending puts
  // back.
  if (at >= 1 && at <= 13 && skip_pressed(world)) {
    go(world, 14);
    start_fade(world, 3);
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      chars::models::free_models(world);
      // The model is asked for at the very start, so that it can load during the first glide; step
      // 5 waits for whatever is left.
      if (!chars::models::model_of(world.chars.models, 35)) chars::models::ask_model(world, io.loads, 35);
      world.events.border_status = 20;
      world.fade.status = 4;
      world.corve.shown = 0;
      world.map.light_on = false;
      // The look point is that of the first glide in whole units: 18.5 m times 4096 is 75776 and
      // 0.2 m is 819. The glide therefore starts without a jump.
      fix_camera(world, {82288, -3686, -400506}, {75776, 819, -414842});
      go(world, 1);
      start_fade(world, 7);
      break;
    case 1:
      if (world.fade.status == fade::IDLE) go(world, 2);
      break;
    case 2:
      clear_tweens(world);
      go(world, 3);
      [[fallthrough]];
    case 3:
      if (timer_passes(world, 3276)) go(world, 4);
      break;
    case 4:
      // The glide and the wait have the same length, 3 times 4096 being 12288. The look ends at
      // 17.71, -1.93, -100.83, which is the base of the next glide; changing an offset means
      // changing the following base too.
      scenes::look_by_tweens(world, {-0.7901f, -2.1299f, 0.45f}, {18.5f, 0.2f, -101.28f}, false, 3.0f);
      if (timer_passes(world, 12288)) go(world, 5);
      break;
    case 5:
      clear_tweens(world);
      // The child cannot be spawned before its model is in. The return repeats nothing that
      // matters, as the counters may be cleared more than once.
      if (!hospital::wait_for_loads(world, io, FLOOR, 4)) return;
      chars::spawn::spawn(world, 35, 0, 86835, -411648, 2048, 3);
      go(world, 6);
      break;
    case 6:
      talks::slot_action(world, 0, 11);
      request(world, 4699);
      go(world, 7);
      [[fallthrough]];
    case 7:
      if (timer_passes(world, 2048)) go(world, 8);
      break;
    case 8:
      // The glide of 3.4 seconds ends at 21.45, -1.54, -101.49, where the last one begins.
      scenes::look_by_tweens(world, {3.74f, 0.3902f, -0.6602f}, {17.71f, -1.93f, -100.83f}, false, 3.4f);
      if (timer_passes(world, 13926)) go(world, 9);
      break;
    case 9:
      clear_tweens(world);
      go(world, 10);
      break;
    case 10:
      if (timer_passes(world, 2048)) go(world, 11);
      break;
    case 11:
      scenes::look_by_tweens(world, {-0.1302f, 1.21f, -0.05f}, {21.45f, -1.54f, -101.49f}, true, 0.6f);
      if (timer_passes(world, 2457)) go(world, 12);
      break;
    case 12:
      // The list is checked first, since slot 0 may be read only when a character is in it. The
      // fade rises once per call, so this test must be made once a frame.
      if (!world.chars.slots.empty() && fades_out(world, world.chars.slots[0])) {
        chars::spawn::despawn(world, 0);
        go(world, 13);
      }
      break;
    case 13:
      if (timer_passes(world, 4096)) go(world, -1);
      break;
    case 14:
      if (fade::held(world.fade)) go(world, 15);
      break;
    case 15:
      // A skip can come before or after the child was spawned, so slot 0 is emptied here and not
      // left to step 12.
      talks::remove_slot(world, 0);
      request(world, 19);
      world.fade.speed = 0;
      world.fade.status = 7;
      go(world, 16);
      [[fallthrough]];
    default:
      // Both ways out meet here and undo what step 0 changed: the camera, the border, the hidden
      // player and the light. Flag 548 is set after a skip too.
      end_event(world);
      maps::camera_back(world);
      world.save.set_story_flag(548);
      world.events.border_status = 22;
      world.corve.shown = 1;
      world.map.light_on = true;
      chars::models::free_models(world);
      break;
  }
}

// A picture with a question comes first. A no leaves through steps 5 and 6; a yes goes through 7
// and 8 to the fixed camera, and the beans fall in step 14 until they all lie on the floor.
void beans_fall(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      picture_asked(world, io, 1867, 1);
      break;
    case 1:
    case 2:
    case 3: picture_comes_in(world, io, 1); break;
    case 4:
      draw(world, io);
      ask(world, io, 90, 7, 5);
      break;
    case 5:
    // Both answers share this fade-out and part again after it: 5 leads to 6, which ends the
    // event, and 7 to 8, which begins the fall.
    case 7: picture_goes_out(world, io, step(world) + 1); break;
    case 6:
      world.fade.speed = 0;
      world.fade.status = 7;
      end_event(world);
      break;
    case 8:
      // The flag is set as soon as the fall is certain, before any of it is shown.
      world.save.set_story_flag(556);
      world.events.border_status = 20;
      pose(world, 143);
      world.corve.x = 253799;
      world.corve.z = -249838;
      world.corve.angles[1] = 1024;
      go(world, 9);
      break;
    case 9:
      // The player is held in the first frame of the animation until the fade-in is over, then
      // runs it for 4.5 seconds before the beans come down.
      halves_run(world, 0);
      fix_camera(world, {244695, -4997, -247234}, {260792, -4177, -250060});
      go(world, 10);
      start_fade(world, 7);
      break;
    case 10:
      if (world.fade.status == fade::IDLE) go(world, 11);
      break;
    case 11:
      halves_run(world, 1);
      go(world, 12);
      [[fallthrough]];
    case 12:
      if (timer_passes(world, 18432)) go(world, 13);
      break;
    case 13: {
      State& s = st(world);
      // A negative value means that the landing sound is still to come; step 14 counts it up by
      // the distance fallen.
      s.bean_sound_countdown = -5300;
      s.bean_fall_speed = 0;
      sound_at(world, 1662, {255180, -5939, -250142});
      go(world, 14);
      [[fallthrough]];
    }
    case 14: {
      State& s = st(world);
      const std::int32_t t = world.clock.delta_time;
      // Gravity is added once a frame to a speed that the beans share, up to 0x5000, which is 5
      // metres a second.
      s.bean_fall_speed = std::min(s.bean_fall_speed + world.clock.gravity, 0x5000);
      const auto& sine = world.data->tables.sine;
      const auto sin_of = [&](std::int32_t a) {
        // The mask wraps an angle into one turn of 4096, so a heading plus a quarter turn needs no
        // check of its own. An index past the end of the table counts as 0.
        const auto i = static_cast<std::size_t>(a & 0xFFF);
        return i < sine.size() ? std::int64_t{sine[i]} : 0;
      };
      std::size_t landed = 0;
      for (std::size_t i = 0; i < BEANS; ++i) {
        Bean& b = st(world).beans[i];
        // Each bean's own speed is split by its heading: the sine part is added to the shared fall
        // and the cosine part moves it along z. At heading 0 the whole of it goes into z, at 1024
        // the whole of it goes downward. The x stays as it is.
        const std::int64_t fall = s.bean_fall_speed + ((sin_of(b.heading) * b.speed) >> 12);
        const std::int64_t away = (sin_of(b.heading + 1024) * b.speed) >> 12;
        b.at[1] = static_cast<std::int32_t>(b.at[1] + ((t * fall) >> 12));
        b.at[2] = static_cast<std::int32_t>(b.at[2] + ((t * away) >> 12));
        // Since y grows downward, a value above 0 is below the floor and is set back. The count
        // starts anew each frame, and a bean already on the floor sinks and is set back again, so
        // `landed` is the number lying there now and not the number of new arrivals.
        if (b.at[1] >= 1) {
          b.at[1] = 0;
          ++landed;
        }
        map::objects::add(world, s.bean_objects[i], std::nullopt, std::source_location::current(), b.at,
                          map::objects::pack_angles(b.angles[0], b.angles[1], b.angles[2]));
      }
      if (s.bean_sound_countdown < 0) {
        // The distance of the shared fall is added to -5300, so the sound comes after about 1.3 m.
        // The value is then positive, the outer test fails, and the sound is not repeated.
        s.bean_sound_countdown = static_cast<std::int16_t>(s.bean_sound_countdown + ((s.bean_fall_speed * t) >> 12));
        if (s.bean_sound_countdown >= 1) sound_at(world, 1651, {255180, 0, -250142});
      }
      // The step moves on when all sixteen beans are down in the same frame; one still in the air
      // keeps the fall going.
      if (landed == BEANS) next_step(world);
      break;
    }
    case 15:
      if (faded_out(world)) go(world, 16);
      break;
    default:
      end_event(world);
      maps::camera_back(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      world.events.border_status = 22;
      break;
  }
}

void item_81(world::World& world, StepIo& io) {
  constexpr std::int32_t ITEM = 81;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      item_view_asked(world, io, ITEM);
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      if (corve_moved(world, 59)) go(world, 3);
      break;
    case 3:
      // The view is set up here once the files are in, which also covers a model that was still
      // loading in step 0.
      if (files_in(world, io)) {
        pickups::set_up_view(world, ITEM);
        go(world, 4);
      }
      break;
    case 4:
      // The flag is set on each frame of the question, before the answer is known. A yes leaves it
      // set, and step 6 takes it back after a no.
      world.save.set_story_flag(528);
      item_question(world, io, 79, 5, 6);
      break;
    case 5:
      sub_step(world) = 0;
      items::inventory::add_to(world, ITEM, 1);
      go(world, 7);
      break;
    case 6:
      world.save.clear_story_flag(528);
      go(world, 7);
      // After a no, the animation and its counters are set once the step has changed, so that step
      // 7 waits for this same animation to end.
      pose(world, 60);
      world.steps[9] = 0;
      service(world) = 1;
      break;
    case 7:
      if (corve_moved(world, 60)) go(world, 8);
      break;
    default: end_event(world); break;
  }
}

void chain_pictures(world::World& world, StepIo& io) {
  // Asks for the picture of the pulled chain. The sub-step is the mark that this was done; step 4
  // asks again if it finds the mark missing.
  const auto second = [&] {
    events::screen::ask_second_picture(world, io, 1808);
    sub_step(world) = 1;
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      st(world).chain_countdowns[0] = 0;
      picture_asked(world, io, 1807, 1);
      break;
    case 1:
    case 2: picture_comes_in(world, io, 1); break;
    case 3:
      world.fade.speed = 0;
      world.fade.status = 7;
      go(world, 4);
      // The second picture is asked for after the change to step 4, so that its mark belongs to
      // that step.
      second();
      draw(world, io);
      break;
    case 4:
      if (sub_step(world) == 0) second();
      // The cross-fade needs both pictures, so the scene stays on the first until the second has
      // loaded.
      if (files_in(world, io)) go(world, 5);
      draw(world, io);
      break;
    case 5:
      draw(world, io);
      if (world.fade.status == fade::IDLE) go(world, 6);
      break;
    case 6:
      draw(world, io);
      if (timer_passes(world, 2048)) go(world, 7);
      break;
    case 7:
      noted(world, 1669, 128);
      go(world, 8);
      [[fallthrough]];
    case 8: {
      const auto& a = world.events.picture;
      const auto& b = world.events.second_picture;
      // Each ticket is passed along with whether its picture was requested. The share grows by 256
      // a frame whatever the frame's length: from 0 it is drawn at 0, 256 and so on to 4096, 17
      // frames in all, and 4352 then ends the step.
      events::screen::cross_fade_pictures(world, io, a.requested == 1, a.ticket, b.requested == 1, b.ticket,
                                          world.steps[8]);
      world.steps[8] += 256;
      if (world.steps[8] > 4096) go(world, 9);
      break;
    }
    case 9: {
      const std::int64_t a = events::messages::draw_map_message(world, io, 134);
      // From here on the second picture is drawn alone, through the message and the fade-out.
      events::screen::draw_second_picture(world, io);
      if (a >= 1) go(world, 10);
      break;
    }
    case 10:
      events::screen::draw_second_picture(world, io);
      if (faded_out(world)) go(world, 11);
      break;
    default:
      end_event(world);
      // This flag tells chain_again that the chain has been pulled.
      world.save.set_story_flag(552);
      world.fade.speed = 0;
      world.fade.status = 7;
      break;
  }
  const std::int32_t now = step(world);
  // The step is read after the switch, so the rattle starts on the frame that enters step 4 and
  // the sound is cut on the frame that leaves 10. On the other frames the sound is simply switched
  // off again.
  if (now >= 4 && now <= 10) {
    chain_rattle(world, false);
  } else {
    chain_sound_off(world);
  }
}

void chain_again(world::World& world, StepIo& io) {
  constexpr std::int32_t ITEM = 126;
  // The flag set by chain_pictures chooses both the picture and the message: 1808 with message 92
  // once the chain is pulled, 1807 with 91 before.
  const bool pulled = world.save.story_flag(552);
  const std::int32_t at = step(world);
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      st(world).chain_countdowns[1] = 0;
      picture_asked(world, io, pulled ? 1808 : 1807, 1);
      break;
    case 1:
    case 2:
    case 3: picture_comes_in(world, io, 1); break;
    case 4:
      // The sound is played once, as the step has moved to 5 before the message waits for its
      // answer.
      noted(world, 1665, 128);
      go(world, 5);
      [[fallthrough]];
    case 5: {
      const std::int64_t a = events::messages::draw_map_message(world, io, pulled ? 92 : 91);
      if (a >= 1) go(world, 6);
      draw(world, io);
      chain_rattle(world, true);
      break;
    }
    case 6:
      draw(world, io);
      // Flag 538 means that item 126 was already taken. The picture then just goes out again;
      // otherwise the item is shown first.
      go(world, world.save.story_flag(538) ? 14 : 7);
      break;
    case 7:
      item_view_asked(world, io, ITEM);
      go(world, 8);
      [[fallthrough]];
    case 8:
      draw(world, io);
      if (faded_out(world)) {
        go(world, 9);
        chain_sound_off(world);
      }
      chain_rattle(world, true);
      break;
    case 9:
      if (faded_in(world)) go(world, 10);
      break;
    case 10:
      if (files_in(world, io)) {
        // The request in step 7 may have come before the files were in, so the view is set up
        // here, after the wait.
        pickups::set_up_view(world, ITEM);
        go(world, 11);
      }
      break;
    case 11:
      item_question(world, io, 82, 12, 13);
      // The flag stands while the question is open and stays after a yes. Step 13 clears it after
      // a no, so the item is offered again next time.
      world.save.set_story_flag(538);
      break;
    case 12:
      sub_step(world) = 0;
      items::inventory::add_to(world, ITEM, 1);
      end_event(world);
      break;
    case 13:
      world.save.clear_story_flag(538);
      end_event(world);
      break;
    case 14: picture_goes_out(world, io, 15); break;
    default:
      end_event(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      chain_sound_off(world);
      return;
  }
  // This covers the picture coming in and going out; steps 5 and 8 call the rattle in their own
  // cases.
  if ((at >= 1 && at <= 4) || at == 14) chain_rattle(world, true);
}

// ---- the kitchen ----

namespace {

// The player's animation time from his status row's first keyframe.
std::int32_t corve_time(const world::World& world) {
  // An animation's time counts keyframes times 4096 across the whole set. Taking off the row's
  // first keyframe makes it start from 0: with a first keyframe of 10, a time of 45056 gives 4096,
  // one keyframe in. Without a row nothing is taken off.
  const auto& a = world.corve.lower_anim;
  const auto* row = corve::row_of(world.corve, a.status);
  const std::int32_t first = row ? row->start_keyframe : 0;
  return a.time - first * 4096;
}

}  // namespace

namespace scenes {

void sanguel_model_in(world::World& world, StepIo&) {
  chars::spawn::spawn(world, 21, 64, 88064, -249036, -1024, 17);
  request(world, 1668);
  world.save.set_story_flag(573);
  // The angles are in 4096ths of a turn, so the four doors stand open by about 25, 58, -50 and -15
  // degrees.
  st(world).door_angles = {284, 659, -568, -170};
  // This is what takes the kitchen scene from step 5 to 6, whose case it then falls into on the
  // same frame.
  next_step(world);
}

void sanguel_rest(world::World& world) {
  if (step(world) >= 6 && !world.chars.slots.empty()) {
    // The drink is timed by the player's own animation, so the two bodies stay in step even when a
    // frame runs long.
    world.chars.slots[0].extras.as<chars::extras::Sanguel>().drink_time = corve_time(world);
  }
  const std::int32_t time = st(world).track_time;
  // A negative time means that no track is in use; the player and the camera are then left where
  // they are.
  if (time < 0) return;
  place_corve(world, time);
  camera_along_track(world, time);
}

}  // namespace scenes

// After the loads, one clock drives the scene: the time of the player's animation 144 becomes the
// track time, and the track places the player, camera and Sanguel. The steps are limits on that
// clock, at 29, 39 and 96 keyframes.
void kitchen(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      sound_at(world, 1667, {86425, -6144, -248832});
      hospital::ask_track(world, io, FLOOR, "cutscenes/KITCHEN1");
      world.save.set_story_flag(557);
      // The time stays at -1 until the track has been taken in step 3, so that sanguel_rest at the
      // bottom does not read a track that is not there.
      s.track_time = -1;
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      if (files_in(world, io)) go(world, 3);
      break;
    case 3:
      // The track can be taken only now that step 2 has seen the files come in.
      scenes::take_track(world, io.loads);
      world.events.border_status = 20;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      chars::models::free_models(world);
      if (!chars::models::model_of(world.chars.models, 21)) chars::models::ask_model(world, io.loads, 21);
      pose(world, 144);
      st(world).track_time = 0;
      go(world, 4);
      [[fallthrough]];
    case 4:
      // The animation's time is not read until the low bit of its status is set; up to then the
      // track rests at 0.
      if ((world.corve.lower_anim.status & 1) != 0) {
        st(world).track_time = corve_time(world);
        if (st(world).track_time > 0x1D000) {
          // The time is pinned at keyframe 29, so the picture does not run ahead when the
          // Sanguel's model is still loading in step 5.
          st(world).track_time = 0x1D000;
          go(world, 5);
        }
      }
      break;
    case 5:
      // The character needs its model before it can be spawned. The return also skips the placing
      // at the bottom for as long as the wait lasts.
      if (!hospital::wait_for_loads(world, io, FLOOR, 5)) return;
      scenes::sanguel_model_in(world, io);
      [[fallthrough]];
    case 6:
      st(world).track_time = corve_time(world);
      // The Sanguel's drink is drawn blurred with no grey.
      frame::looks::ask(world, 0, frame::looks::MOTION_BLUR, false);
      // 0x27000 is keyframe 39, where the blurred part ends. The clock is pinned for this one
      // frame and read freely again from step 7 on.
      if (st(world).track_time > 0x27000) {
        st(world).track_time = 0x27000;
        go(world, 7);
      }
      break;
    case 7:
      st(world).track_time = corve_time(world);
      // The sound comes once the clock has passed keyframe 96, and the step changes with it, so it
      // is asked for once.
      if (st(world).track_time >= 0x60001) {
        request(world, 4731);
        go(world, 8);
      }
      break;
    case 8:
      st(world).track_time = corve_time(world);
      if (fade_wait(world, 3, 4096)) go(world, 9);
      break;
    case 9:
      if (timer_passes(world, 8192)) go(world, 10);
      break;
    default:
      // The kitchen's end is the game's: the player is never given back.
      world.events.border_status = 22;
      world.play_state = PlayState::GameOver;
      for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
      break;
  }
  if (hospital::here(world, FLOOR)) scenes::sanguel_rest(world);
}

void look_out(world::World& world, StepIo&) {
  State& s = st(world);
  const std::int32_t at = step(world);
  // In steps 0 to 6 the sound comes back at random intervals. From step 7 on the countdown is no
  // longer run, so the last part of the scene is without it.
  if (at >= 0 && at <= 6) {
    auto& c = s.sound_1666_countdown;
    // The countdown is unsigned, so it is stopped at 0: a frame longer than what is left would
    // otherwise wrap it to a large value and silence the sound for many seconds.
    c = static_cast<std::uint16_t>(std::max(c - world.clock.delta_time, 0));
    if (c == 0) {
      sound_at(world, 1666, {86425, -6144, -248832});
      const std::uint32_t r = world.random.next() >> 17;
      // The next wait is 1638 to 4913 units, about 0.4 to 1.2 seconds. In step 6 it is 409 to 817,
      // about 0.1 to 0.2 seconds, so the sound grows hurried before it stops.
      st(world).sound_1666_countdown = static_cast<std::uint16_t>(at == 6 ? r % 409 + 409 : r % 3276 + 1638);
    }
  }
  auto& camera = world.camera;
  auto& tw = world.track.counters;
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      st(world).sound_1666_countdown = 0;
      world.save.set_story_flag(557);
      world.events.border_status = 20;
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      pose(world, 144);
      fix_camera(world, {85934, -16711, -245350}, {76021, -4382, -249610});
      world.corve.x = 78643;
      world.corve.z = -249856;
      world.corve.angles[1] = -1024;
      go(world, 3);
      [[fallthrough]];
    case 3:
      if (timer_passes(world, 10240)) go(world, 4);
      break;
    case 4:
      pose(world, 51);
      world.corve.angles[1] = 1024;
      // These two points are the start of the pan in step 5, which repeats the same numbers. A
      // change here has to be made there as well.
      fix_camera(world, {67051, -10485, -247439}, {82657, -5734, -248872});
      tw[0] = tw[2] = tw[3] = tw[5] = 0;
      world.save.set_story_flag(573);
      go(world, 5);
      break;
    case 5: {
      // Each clock gets the time step twice a frame: the pan ends in half
      // the time of its wait.
      const auto tick = [&](std::size_t i) { tw[i] = std::min(tw[i] + world.clock.delta_time, 8192); };
      // The camera's position is worked out after the first tick and its look point after the
      // second, so with a time step of 136 they stand at 136 and 272 on the first frame. The limit
      // of 8192 lets both come to rest, at x 74301 and x 89948.
      tick(0);
      camera.goal[0] = 67051 + tw[0] * 7250 / 8192;
      tick(2);
      camera.goal[2] = -247439 - tw[2] * 655 / 8192;
      camera.goal[1] = -10485;
      camera.flags = (camera.flags & ~4u) | 1u;
      tick(0);
      camera.look[0] = 82657 + tw[0] * 7291 / 8192;
      tick(2);
      camera.look[2] = -248872 - tw[2] * 123 / 8192;
      camera.look[1] = -5734;
      camera.flags = (camera.flags & ~0x80u) | 2u;
      if (timer_passes(world, 8192)) go(world, 6);
      break;
    }
    // The camera now stands still for two seconds while the sound comes faster.
    case 6:
      if (timer_passes(world, 8192)) go(world, 7);
      break;
    case 7:
      if (timer_passes(world, 9830)) go(world, 8);
      break;
    default:
      end_event(world);
      world.save.set_story_flag(555);
      camera_back(world);
      world.events.border_status = 22;
      flashlight::on_player(world);
      break;
  }
}

// Two characters speak along a track: messages 62 and 67 play while the camera moves, 68 and 71
// over two still times, and then both fade away. A skip joins the same ending through steps 11 and
// 12.
void hallway(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  if (at >= 3 && at <= 10 && skip_pressed(world)) {
    go(world, 11);
    start_fade(world, 3);
  }
  // Moves the track within one stretch. A time before the stretch, such as the -1 of an unused
  // track, jumps to its start; after that it gains five keyframes a second and stops at the end.
  // The stretch from 0 to 0x20000 takes 6.4 seconds.
  const auto run = [&](std::int32_t from, std::int32_t most) {
    std::int32_t& t = st(world).track_time;
    t = t < from ? from : std::min(t + 5 * world.clock.delta_time, most);
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      s.voice_count = 0;
      world.save.item_toggles &= ~2u;
      world.events.border_status = 20;
      world.fade.status = 4;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      // The weapon is put away here and given back at the end of the scene, on both ways out.
      last_area::put_weapon_away(world);
      hospital::ask_track(world, io, FLOOR, "cutscenes/HALLWAY");
      // The first wait is for the track and the second for what hallway_read_in asks for. The
      // models are set up after both, and the returns keep hallway_rest from running too early.
      if (!hospital::wait_for_loads(world, io, FLOOR, 8)) return;
      scenes::hallway_read_in(world, io.loads);
      if (!hospital::wait_for_loads(world, io, FLOOR, 9)) return;
      scenes::hallway_models_in(world, io);
      break;
    case 1:
      talks::slot_action(world, 0, 6);
      talks::slot_action(world, 1, 25);
      pose(world, 51);
      world.corve.shown = 0;
      scenes::say(world, io, 62, HALLWAY_VOICES);
      go(world, step(world) + 1);
      break;
    case 2:
      world.fade.speed = 2457;
      world.fade.status = 7;
      go(world, 3);
      [[fallthrough]];
    case 3:
      // The speech and the camera run side by side, and the speech decides when the step ends. If
      // the track is through first, it waits at 0x20000.
      scenes::say(world, io, 62, HALLWAY_VOICES);
      run(0, 0x20000);
      break;
    case 4:
      talks::slot_action(world, 0, 8);
      talks::slot_action(world, 1, 27);
      // The player was hidden during the first message and stands in the picture from the second
      // one on.
      world.corve.shown = 1;
      go(world, 5);
      [[fallthrough]];
    case 5:
      scenes::say(world, io, 67, HALLWAY_VOICES);
      run(0x21000, 0x3B000);
      break;
    case 6:
      // The second message may be over before its stretch of track is. This step plays the rest of
      // it, from wherever it stands to 0x3B000, and then moves on.
      if (st(world).track_time < 0x21000) {
        st(world).track_time = 0x21000;
      } else {
        st(world).track_time += 5 * world.clock.delta_time;
        if (st(world).track_time > 0x3B000) {
          st(world).track_time = 0x3B000;
          go(world, 7);
        }
      }
      break;
    case 7:
      talks::slot_action(world, 0, 10);
      talks::slot_action(world, 1, 12);
      st(world).track_time = 0x3C000;
      // Flag 560 is clear during message 68 and set again with message 71. The ending sets it as
      // well, since a skip may come in between.
      world.save.clear_story_flag(560);
      go(world, 8);
      [[fallthrough]];
    case 8: scenes::say(world, io, 68, HALLWAY_VOICES); break;
    case 9:
      st(world).track_time = 0x3D000;
      world.save.set_story_flag(560);
      scenes::say(world, io, 71, HALLWAY_VOICES);
      break;
    case 10: {
      auto& slots = world.chars.slots;
      if (slots.size() > 1) slots[1].fade = static_cast<std::int16_t>(slots[1].fade + world.clock.delta_time / 4);
      // Both characters fade at the same rate, but slot 0 decides when it is over. Both are then
      // set to exactly 4096, so neither keeps a value past the full fade.
      if (!slots.empty() && fades_out(world, slots[0])) {
        slots[0].fade = 4096;
        if (slots.size() > 1) slots[1].fade = 4096;
        go(world, -1);
      }
      break;
    }
    case 11:
      if (faded_out(world)) go(world, 12);
      break;
    case 12:
      world.fade.speed = 0;
      world.fade.status = 7;
      go(world, 13);
      [[fallthrough]];
    default:
      end_event(world);
      maps::camera_back(world);
      world.events.border_status = 22;
      // After the full scene the characters have faded but are still in their slots, and after a
      // skip they may be in plain sight, so both are removed here before their models are freed.
      talks::remove_slot(world, 0);
      talks::remove_slot(world, 1);
      chars::models::free_models(world);
      flashlight::on_player(world);
      // With the time at -1 the track counts as unused again, and the next run of this scene
      // starts its first stretch from 0.
      st(world).track_time = -1;
      request(world, 19);
      world.save.set_story_flag(560);
      maps::weapon_back(world);
      world.corve.shown = 1;
      break;
  }
  if (hospital::here(world, FLOOR)) scenes::hallway_rest(world);
}

// Steps 2 to 6 fill one of five places with a thing the player has, and steps 7 to 15 answer a
// player who has nothing to place.
void five_places(world::World& world, StepIo& io) {
  dim(world, 104);
  constexpr Point AT{245760, -4915, -393216};
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2: {
      // Looks for the first of flags 564 to 568 that is set. Its offset k is also the place to be
      // filled, so flag 566 fills place 2 and sets flag 542. Finding none leads to step 7.
      std::int32_t k = 0;
      while (k < 5 && !world.save.story_flag(564 + k)) ++k;
      if (k == 5) {
        go(world, 7);
        break;
      }
      s.placed_slot = k;
      world.save.set_story_flag(540 + k);
      // The five places count as full only when flags 540 to 544 are all set, the one just set
      // included. Flag 545 then keeps that result for step 4.
      bool all = true;
      for (std::int32_t f = 540; f <= 544; ++f) all = all && world.save.story_flag(f);
      if (all) world.save.set_story_flag(545);
      const std::int32_t x = world.corve.x, z = world.corve.z;
      // The chunks are chosen by where the player is. He is moved for the length of this one call,
      // so that those around another point are loaded, and is put back before the frame goes on.
      world.corve.x = 413696;
      world.corve.z = -404684;
      map::chunks::choose_chunks(world, io.loads);
      world.corve.x = x;
      world.corve.z = z;
      go(world, 3);
      break;
    }
    case 3:
      // The messages lie in a row by place, so filling place 3 shows message 128.
      if (answered(world, io, 125 + st(world).placed_slot)) go(world, 4);
      break;
    case 4:
      sound_at(world, 1663, AT);
      // While places are still empty, the used flag is cleared, so the same thing cannot be placed
      // again, and the event ends. With all five full the scene goes on to the second sound.
      if (world.save.story_flag(545)) {
        go(world, 5);
      } else {
        world.save.clear_story_flag(564 + st(world).placed_slot);
        end_event(world);
      }
      break;
    case 5:
      // The second sound follows the first by about 0.7 seconds.
      if (timer_passes(world, 2867)) go(world, 6);
      break;
    case 6:
      sound_at(world, 1343, AT);
      end_event(world);
      break;
    case 7:
      sound_at(world, 1344, AT);
      go(world, 8);
      [[fallthrough]];
    case 8:
      if (answered(world, io, 12)) go(world, 9);
      break;
    case 9: {
      bool any = false;
      for (std::int32_t f = 540; f <= 544; ++f) any = any || world.save.story_flag(f);
      // Once any place has been filled, the message alone is enough. The picture with its message
      // 130 is shown to a player who has filled none so far.
      if (any) {
        end_event(world);
      } else {
        go(world, 10);
      }
      break;
    }
    case 10: picture_asked(world, io, 1873, 11); break;
    case 11:
    case 12:
    case 13: picture_comes_in(world, io, 11); break;
    case 14:
      if (answered(world, io, 130)) go(world, 15);
      // The picture is drawn on the frame of the answer too, so it is still there when the
      // fade-out of step 15 begins.
      draw(world, io);
      break;
    case 15: picture_goes_out(world, io, 16); break;
    default:
      end_event(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      break;
  }
}

}  // namespace game::maps::places::map7_s02
