// The school wing's events but the keyboard and the locker: messages, the
// locked door, pickups, pictures, the steam at the hands and the item on the
// floor.

#include <array>
#include <utility>
#include <variant>

#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map1_s01.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s01 {
namespace {

// The point that belongs to the first row below; point 98, for example, is the third row, with
// flag 612 and kind 1.
constexpr std::int32_t FIRST_PICKUP_POINT = 96;
// The floor pickups by event point from 96: story flag and pickup kind.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{610, 3}, {611, 0}, {612, 1}, {613, 3}, {614, 3}};
// Step 6 starts this sound and step 8 stops it, so both must use the same number.
constexpr std::uint32_t STEAM_SOUND = 1433;
constexpr std::int32_t BORDERS_ARE_IN = 21;

std::int32_t& step(world::World& world) { return world.steps[5]; }


// Empties the slots that hold a steam puff and leaves other effects running.
void free_steam(world::World& world) {
  for (auto& slot : world.effects.slots) {
    if (std::holds_alternative<effects::SteamPuff>(slot)) slot = effects::Free{};
  }
}

// The steam the player sets off at the hands on the wall.
void steam_at_the_hands(world::World& world, StepIo&) {
  // Set before the skip test, so it holds on a skipping call too.
  world.frame_flags.set(flag_words::frame::DUCK_WHOLLY);
  // A skip goes to the fade in step 8 and not to the end, so the clean-up happens behind a black
  // screen. Step 0 is left out because it freezes the player and brings the borders in.
  if (step(world) >= 1 && step(world) <= 7 && skip_pressed(world)) {
    go_to_step(world, 8);
    return;
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = events::screen::BORDERS_IN;
      go_to_step(world, 1);
      break;
    case 1:
      if (corve_stopped(world)) next_step(world);
      break;
    case 2:
      if (world.events.border_status == BORDERS_ARE_IN) go_to_step(world, 3);
      break;
    case 3:
      // The player is put on the exact spot in the same call that cuts the camera. The steam's
      // centre in step 6 has the same x and lies 2458 further along z.
      world.corve.x = -242483;
      world.corve.z = 405094;
      world.corve.angles[1] = 0;
      fix_camera(world, {-244162, -1679, 399278}, {-240025, -9379, 413163});
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      talks::stop_corve(world, 83);
      go_to_step(world, 5);
      break;
    case 5:
      // Times count 4096 to the second, so this is two and a half seconds. The wait moves the step
      // on by itself.
      wait(world, 10240);
      break;
    case 6: {
      sound::requests::sfx::play_at_with_pitch(world, STEAM_SOUND, {-242483, -4096, 407552}, 128, 0);
      // The steam's settings are filled in before start is called. Its delay of 0x3000 is three
      // seconds, and step 7 waits six.
      auto& s = world.effects.steam;
      s.centre_x = -242483;
      s.centre_z = 407552;
      s.delay = 0x3000;
      s.puffs = 150;
      s.top_y = -6144;
      // Heights grow downward, so the top at -6144 lies above the base. The base is kept unsigned:
      // -4096 becomes 61440.
      s.base_y = static_cast<std::uint16_t>(-4096);
      s.spread = 737;
      s.rise = -1638;
      s.thin_rate = 81;
      s.thickness = 0;
      s.depth_bias = 0;
      s.size = 32;
      s.square = 0;
      s.hold = 0;
      effects::steam::start(world);
      go_to_step(world, 7);
      break;
    }
    case 7:
      wait(world, 0x6000);
      break;
    case 8:
      // Tested before fade_once runs, and the stop is asked for only while steps[7] is 0.
      if (world.steps[7] == 0) sound::requests::stop(world, STEAM_SOUND);
      if (fade_once(world, true)) next_step(world);
      break;
    default: {
      // Puffs can still be alive here, above all after a skip, so they are taken out by hand.
      free_steam(world);
      end_event(world);
      camera_back(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      // The fade is released only if the screen is really held black; any other fade is left as it
      // is.
      if (fade::held(world.fade)) {
        world.fade.speed = 0;
        world.fade.status = 7;
      }
      world.save.set_story_flag(74);
      break;
    }
  }
}

// Item 97 lying on the floor, shown turning with its question.
void item_on_the_floor(world::World& world, StepIo& io) {
  constexpr std::int32_t ITEM = 97;
  // Marks that the model is still loading: step 0 sets it to 1 and puts it back to 0 once the view
  // is set up.
  auto& started = world.steps[7];
  switch (step(world)) {
    // Runs again on later calls until the player has stopped, and once more when the question in
    // step 3 gives answer 3.
    case 0:
      corve::scripts::freeze(world);
      items::files::read_picked_up_model(world, io.loads, ITEM);
      world.steps[9] = 0;
      started = 1;
      if (map::chunks::chunks_loaded(world, io.loads)) {
        pickups::set_up_view(world, ITEM);
        started = 0;
      }
      if (corve_stopped(world)) go_to_step(world, 1);
      break;
    case 1:
      if (corve_stopped(world)) next_step(world);
      break;
    case 2:
      // The view is set up here whether or not step 0 managed it, since the model may have come in
      // only after that step.
      if (map::chunks::chunks_loaded(world, io.loads)) {
        pickups::set_up_view(world, ITEM);
        next_step(world);
      }
      break;
    case 3: {
      pickups::turn_view(world);
      // The question waits until the view's zoom has left 0; until then the item only turns.
      if (world.events.item_view.zoom != 0) {
        const std::int32_t answer = events::messages::draw_map_message(world, io, 17);
        if (answer == 1) go_to_step(world, 4);
        if (answer == 2) go_to_step(world, 5);
        if (answer == 3) go_to_step(world, 0);
      }
      // Set on the call that takes the answer too. Answer 1 ends through step 4 and keeps the
      // flag, while answer 2 ends through step 5, which clears it again.
      world.save.set_story_flag(69);
      break;
    }
    case 4:
      items::inventory::add_to(world, ITEM, 1);
      end_event(world);
      break;
    default:
      world.save.clear_story_flag(69);
      end_event(world);
      break;
  }
}

}  // namespace

// Runs once a step while an event is on. Scripts that ordinary_script handles never reach the
// switch, so the cases here hold only the place's own scenes.
void event(world::World& world, StepIo& io, std::uint32_t script) {
  if (school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 3: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 4: inspect::show_message_over_picture(world, io, 1853, 8192, 6144, 15); break;
    case 5: events::items::take_item(world, io, 96, 1, 68, 18); break;
    case 6: steam_at_the_hands(world, io); break;
    case 7: item_on_the_floor(world, io); break;
    case 8: inspect::show_messages_over_dimmed_picture(world, io, 1941, 8192, 6144, 31, 23); break;
    case 9: keyboard(world, io); break;
    case 10: inspect::show_message_over_picture(world, io, 1926, 0, 0, 47); break;
    case 11: pickups::take_from_floor(world, io, 98, 1, 70, 30); break;
    case 12: inspect::show_message_over_picture(world, io, 1889, 0, 0, 32); break;
    case 13: locker_scene(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map1_s01
