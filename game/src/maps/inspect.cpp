/*
 * Shows still pictures with messages in two ways. The two show_ functions run inside a single
 * scene step and count on the sub-step, steps[6]; look_at_picture counts on the scene step itself,
 * steps[5], and adds the player's bending down and standing up. In both, an opening helper returns
 * true while it owns the frame, and the caller handles only the steps after it. Each call does one
 * frame's work, and the last one ends the event.
 */
#include "game/src/maps/inspect.hpp"

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::inspect {
namespace {

std::int32_t& step(world::World& w) { return w.steps[5]; }
std::int32_t& sub(world::World& w) { return w.steps[6]; }
std::int32_t& timer(world::World& w) { return w.steps[9]; }
void next(world::World& w) { next_step(w); }
bool faded(world::World& w, bool to_black) { return fade_once(w, to_black); }

// The words after the sub-step are cleared with each move, so the next fade or message doesn't
// start from what the last one left there.
void next_sub(world::World& w) {
  ++sub(w);
  w.steps[7] = 0;
  w.steps[8] = 0;
  timer(w) = 0;
}

// The dimmed look of the picture under a second message.
void dim(world::World& w) {
  w.events.picture.dim = 1;
  w.events.picture.brightness = 48;
}

// Sub-steps 0 to 3 of a picture with messages: black, the picture asked and
// waited for, then faded in. True while they run.
bool picture_comes_in(world::World& world, StepIo& io, std::uint32_t picture, std::int32_t speed_in,
                      std::int32_t speed_out) {
  switch (sub(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.speed = speed_in;
      world.fade.status = fade::GOING_OUT;
      timer(world) = 0;
      sub(world) = 1;
      world.steps[7] = 0;
      [[fallthrough]];
    case 1:
      events::screen::picture(world, io, 3, picture, true);
      return true;
    case 2:
      // The picture is first drawn once the screen is held black, so it doesn't appear over the
      // scene during the fade.
      if (fade::held(world.fade)) {
        timer(world) = 0;
        sub(world) = 3;
        world.steps[7] = 0;
      }
      return true;
    case 3:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false, speed_out)) next_sub(world);
      return true;
    default: return false;
  }
}

// The picture fades out, then play fades back in and the event ends.
void picture_goes(world::World& world, StepIo& io, std::int32_t speed_in, std::int32_t speed_out, bool dimmed,
                  std::int32_t last) {
  // `last` is the sub-step after the fade out: 6 with one message, as the fade runs in 5, and 7
  // with two, as it runs in 6.
  if (sub(world) < last) {
    if (dimmed) dim(world);
    events::screen::draw_picture(world, io);
    if (fade_once(world, true, speed_out)) next_sub(world);
    return;
  }
  // The fade back is only started here and the event ends in the same call, so play already runs
  // while the screen clears.
  world.fade.speed = speed_in;
  world.fade.status = 7;
  end_event(world);
}

}  // namespace

void show_message_over_picture(world::World& world, StepIo& io, std::uint32_t picture, std::int32_t speed_in,
                               std::int32_t speed_out, std::int32_t message) {
  if (picture_comes_in(world, io, picture, speed_in, speed_out)) return;
  if (sub(world) == 4) {
    events::screen::draw_picture(world, io);
    if (events::messages::draw_map_message(world, io, message) > 0) next_sub(world);
    return;
  }
  picture_goes(world, io, speed_in, speed_out, false, 6);
}

void show_messages_over_dimmed_picture(world::World& world, StepIo& io, std::uint32_t picture,
                                       std::int32_t speed_in, std::int32_t speed_out, std::int32_t first,
                                       std::int32_t second) {
  if (picture_comes_in(world, io, picture, speed_in, speed_out)) return;
  const std::int32_t s = sub(world);
  if (s == 4 || s == 5) {
    // The picture is dimmed from the second message on, and picture_goes keeps it dimmed through
    // the fade out.
    if (s == 5) dim(world);
    events::screen::draw_picture(world, io);
    if (events::messages::draw_map_message(world, io, s == 4 ? first : second) > 0) next_sub(world);
    return;
  }
  picture_goes(world, io, speed_in, speed_out, true, 7);
}

bool bend_and_read(world::World& world, engine::loads::Loads& loads, std::uint32_t picture) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      auto& p = world.events.picture;
      // The file is asked for before the player bends down, so it can load during the movement;
      // step 4 waits for the rest under the black screen.
      p.ticket = world.files.request_picture(loads, world.data->record_name(picture));
      p.requested = 1;
      next(world);
      [[fallthrough]];
    }
    case 1:
      timer(world) += world.clock.delta_time_uncapped;
      // Goes on when the player stands still, or after 4096 units of time, so that one who never
      // quite stops can't hold up the scene.
      if (timer(world) > 4096 || world.corve.speed == 0) next(world);
      return true;
    case 2:
      // Sub-step 2 moves on in the next call, as the scene was written.
      if (sub(world) >= 2) next(world);
      else corve_move(world, 59);
      return true;
    case 3:
      if (faded(world, true)) next(world);
      return true;
    case 4:
      if (map::chunks::chunks_loaded(world, loads)) next(world);
      return true;
    default: return false;
  }
}

void look_at_picture(world::World& world, StepIo& io, const PictureLook& look) {
  if (bend_and_read(world, io.loads, look.picture)) return;
  // Standing up is step 9 with option bit 0 set and step 8 without. With it, step 7 fades the
  // picture to black and step 8 brings the scene back; without it, step 7 fades the scene in
  // directly.
  const std::int32_t stand_up = (look.options & 1) | 8;
  const std::int32_t s = step(world);
  if (s == 5) {
    events::screen::draw_picture(world, io);
    // Set on every frame of this fade; repeating it changes nothing.
    if (look.flag != 0) world.save.set_story_flag(static_cast<std::int32_t>(look.flag));
    if (faded(world, false)) next(world);
  } else if (s == 6) {
    events::screen::draw_picture(world, io);
    if (events::messages::draw_map_message(world, io, static_cast<std::int32_t>(look.message)) > 0) next(world);
  } else if (s == 7) {
    if (look.options & 1) events::screen::draw_picture(world, io);
    if (faded(world, (look.options & 1) != 0)) next(world);
  } else if (s == 8 && s != stand_up) {
    if (faded(world, false)) next(world);
  } else if (s == stand_up) {
    if (sub(world) >= 2) next(world);
    else corve_move(world, 60);
  } else {
    // Reached at step 9 or 10, depending on the option. The item is added once the event has
    // ended, so it isn't in the inventory while the message is read.
    end_event(world);
    if (look.item != 0) items::inventory::add_to(world, look.item, 1);
  }
}

}  // namespace game::maps::inspect
