// The sewer's events: its messages, the keys, the pickups, the burning scene
// that lights the fire sheet and sets its Noosels alight, the long ladder
// down, the four ladder climbs and the sewer's paper map.
#include <array>

#include "game/src/chars.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map5_s00.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s00 {
namespace {

using Point = std::array<std::int32_t, 3>;

// These accessors name slots of `world.steps`, which carry a running scene from one call to the
// next: `step` picks the case, `sub` splits a case in two, and `started` marks a fade that has
// already been asked for. The scenes below share the slots, so one that leaves a value behind can
// disturb the next step that reads it.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
void clear_flag(world::World& world, std::int32_t f) {
  auto& flags = world.save.story_flags;
  // A number outside the flag list, negative or too large, is ignored and writes nothing.
  if (f >= 0 && static_cast<std::size_t>(f) < flags.size()) flags[static_cast<std::size_t>(f)] = 0;
}
void fade(world::World& world, std::int32_t status, std::int32_t speed) {
  world.fade.speed = speed;
  world.fade.status = status;
}
constexpr std::int32_t FADE_IN = 7, BLACK_AT_ONCE = 4;

constexpr std::int32_t FIRST_PICKUP_POINT = 38;
// Each entry is a story flag and a pickup kind, and its position gives the event point counted
// from 38: point 38 is flag 699 with kind 5, point 40 is flag 701 with kind 3. Inserting an entry
// in the middle would shift every later point.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{699, 5}, {700, 1}, {701, 3}, {702, 4},
                                                  {703, 0}, {704, 0}, {705, 1}, {706, 3}};

constexpr std::uint32_t BURNING_PICTURE = 1829;
// The burn height climbs by 2457 per 4096 of step time, so the way from -2048 to 14540 takes about
// 27650, or 6.75 seconds in Q12. The fall at 6144 comes after about 3.3 seconds.
constexpr std::int32_t BURN_START = -2048, BURN_FALL = 6144, BURN_END = 14540;
constexpr std::int32_t BEND_DOWN = 59, STAND_UP = 60, FALL_BACK = 114;
constexpr std::uint8_t NOOSEL_BURNT_STEP = 17;

// A Noosel slot that holds a character, or none.
chars::Character* noosel(world::World& world, std::uint64_t slot) {
  // Null covers a refused spawn as well as a slot past the end of the character list, so callers
  // must test the result before they use it.
  if (slot == NO_NOOSEL || slot >= world.chars.slots.size()) return nullptr;
  return &world.chars.slots[static_cast<std::size_t>(slot)];
}

void keep_spawned(std::uint64_t& kept, std::pair<bool, std::size_t> spawned) {
  kept = spawned.first ? spawned.second : NO_NOOSEL;
}

// Step 10: the answer was yes.
void fire_is_lit(world::World& world) {
  State& s = st(world);
  // Step 12 reads this flag to choose between the fire and standing up again, so it has to be set
  // before the scene gets there.
  world.save.set_story_flag(354);
  started(world) = 0;
  items::inventory::add_to(world, 87, 1);
  world.corve.x = -376832;
  world.corve.z = 31539;
  world.corve.angles[1] = 0;
  // All three appear on one spot and differ only in their number and last argument, 18 to 20.
  // Their slots are kept because the later steps find them there, first to set them alight and
  // then to throw them apart.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto spawned = chars::spawn::spawn(world, NOOSEL, static_cast<std::int32_t>(i), -382156, 29081, 2048,
                                             static_cast<std::uint8_t>(18 + i));
    keep_spawned(s.noosel_slots[i], spawned);
  }
  // This extra Noosel is left out at difficulty -1. Its slot is not kept, so neither the burning
  // nor the throw touches it.
  if (world.save.difficulty != -1) chars::spawn::spawn(world, NOOSEL, 14, -386252, -22528, 0, 7);
  world.events.border_status = 20;
  sound::requests::sfx::play_noted(world, 1575, 0, 128);
  clear_counters(world);
  step(world) = 11;
}

// Step 14's Noosel set alight by the burn height: its extras made a Noosel's
// and marked burning.
void set_alight(world::World& world, std::int32_t height) {
  // Nobody burns below -408. From there to 5120 it is the first Noosel, from 5121 to 10240 the
  // second, and above that the third. This is called again on each step, so one Noosel is marked
  // many times over, which the OR below makes harmless.
  if (height < -408) return;
  const std::size_t which = height <= 5120 ? 0 : height <= 10240 ? 1 : 2;
  chars::Character* c = noosel(world, st(world).noosel_slots[which]);
  if (!c) return;
  // Extras of another type are replaced whole, since the burning bit exists only in a
  // `HangedNoosel`. If the right type is already there, its other flags are kept.
  if (!c->extras.holds<chars::extras::HangedNoosel>()) {
    c->extras.value = chars::extras::HangedNoosel{};
    c->extras.as<chars::extras::HangedNoosel>().flags = 0x80;
  } else {
    c->extras.as<chars::extras::HangedNoosel>().flags |= 0x80;
  }
}

// Step 15: the three burnt Noosels thrown from the fire.
void noosels_thrown(world::World& world) {
  // `dx` and `dz` are added to where the Noosel stands, while `facing` replaces its angle. The
  // entries follow the order of `noosel_slots`, and a refused Noosel is skipped without shifting
  // the others.
  struct Throw {
    std::int32_t dx, dz;
    std::int16_t facing;
  };
  constexpr Throw THROWS[] = {{-769, 1003, 1280}, {7425, 3272, 2048}, {2675, -5117, 0}};
  State& s = st(world);
  for (std::size_t i = 0; i < 3; ++i) {
    chars::Character* c = noosel(world, s.noosel_slots[i]);
    if (!c) continue;
    c->control_state = 0;
    c->state_step = NOOSEL_BURNT_STEP;
    c->position[0] = maths::add(c->position[0], THROWS[i].dx);
    c->position[2] = maths::add(c->position[2], THROWS[i].dz);
    c->rotation[1] = THROWS[i].facing;
  }
}

// Runs one step of the scene per call. Steps 0 to 4 bend the player down and fade out, 5 to 9 show
// the picture and ask the question, 10 and 11 take the answer and fade the picture away. Step 12
// then leads either to the fire in 13 to 15 or to standing up in 16, and step 17 has no case of
// its own, so the default ends the event.
void burning_scene(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      s.burn_height = BURN_START;
      clear_counters(world);
      step(world) = 1;
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2: corve_move_then(world, BEND_DOWN, 3); break;
    case 3:
      fade(world, fade::GOING_OUT, 0);
      step(world) = 4;
      break;
    case 4:
      if (fade::held(world.fade)) step(world) = 5;
      break;
    case 5:
      world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
      events::screen::picture(world, io, 3, BURNING_PICTURE, false);
      break;
    case 6:
      fade(world, FADE_IN, 0);
      step(world) = 7;
      [[fallthrough]];
    case 7: step(world) = 8; [[fallthrough]];
    case 8:
      events::screen::draw_picture(world, io);
      if (world.fade.status == fade::IDLE) step(world) = 9;
      break;
    case 9:
      events::screen::draw_picture(world, io);
      // Answer 1 goes through step 10, which sets flag 354. Answer 2 jumps past it straight to the
      // shared fade, so the flag is not set on that path.
      switch (events::messages::draw_map_message(world, io, 18)) {
        case 1: step(world) = 10; break;
        case 2: step(world) = 11; break;
        case 3:
          step(world) = 0;
          sub(world) = 0;
          timer(world) = 0;
          break;
        default: break;
      }
      break;
    case 10:
      fire_is_lit(world);
      [[fallthrough]];
    case 11:
      // The picture is still drawn while the screen darkens, and `started` keeps the fade from
      // being asked for again on each call. Only once black is held does `sub` become 1, and the
      // next call fades in without the picture.
      if (sub(world) == 0) {
        events::screen::draw_picture(world, io);
        if (started(world) == 0) {
          fade(world, fade::GOING_OUT, 0);
          started(world) = 1;
        } else if (fade::held(world.fade)) {
          timer(world) = 0;
          started(world) = 0;
          sub(world) = 1;
        }
      } else {
        fade(world, FADE_IN, 0);
        clear_counters(world);
        step(world) = 12;
      }
      break;
    case 12: step(world) = flag(world, 354) ? 13 : 16; break;
    case 13:
      fix_camera(world, {-360611, -5283, 25640}, {-375889, -3645, 31252});
      world.environment.spot_gain = 8192;
      step(world) = 14;
      // The fire must be lit before the first `fire_step`, which runs in this same call through
      // the fall into step 14.
      light_fire(world);
      [[fallthrough]];
    case 14: {
      const std::int32_t dt = world.clock.delta_time;
      if (s.burn_height <= BURN_FALL - 1 && s.burn_height + dt > BURN_FALL) start_corve_move(world, FALL_BACK);
      // The product is taken in 64 bits so that it cannot overflow before the shift. A step time
      // of 136, for instance, raises the height by 81.
      s.burn_height = maths::add(s.burn_height, static_cast<std::int32_t>((std::int64_t{dt} * 2457) >> 12));
      if (s.burn_height > BURN_END) {
        clear_counters(world);
        step(world) = 15;
      } else {
        set_alight(world, s.burn_height);
      }
      // This also runs in the call that has just moved on to step 15, so the sheet gets one last
      // step before the camera goes back.
      fire_step(world);
      break;
    }
    case 15:
      camera_back(world);
      // Puts back the spot gain that step 13 had doubled to 8192 for the fire.
      world.environment.spot_gain = 4096;
      world.events.border_status = 22;
      noosels_thrown(world);
      world.corve.z = maths::sub(world.corve.z, 4915);
      end_event(world, true);
      break;
    case 16: corve_move_then(world, STAND_UP, 17); break;
    default: end_event(world); break;
  }
}

// The long ladder's climb down by the step's time.
void climb_down(world::World& world) {
  // A growing y is downwards. Over the 15565 of step 1 the player sinks by about 6224, from -8273
  // to roughly -2049, and goes on sinking during the fade.
  world.corve.y = maths::add(world.corve.y, static_cast<std::int32_t>((std::int64_t{world.clock.delta_time} * 1638) >> 12));
}

void long_ladder(world::World& world) {
  // A skip counts only while the climb is under way. Step -1 has no case, so the switch below
  // reaches the default in this same call and ends the scene just as a full climb does.
  if ((step(world) == 1 || step(world) == 2) && skip_pressed(world)) {
    world.fade.status = BLACK_AT_ONCE;
    step(world) = -1;
    clear_counters(world);
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.corve.x = 232607;
      world.corve.y = -8273;
      world.corve.z = 245841;
      // As a signed 16-bit angle this is -1024.
      world.corve.angles[1] = static_cast<std::int16_t>(0xFC00);
      flashlight::set(world, true);
      fix_camera(world, {239575, 4833, 241950}, {232120, -9420, 245186});
      start_corve_move(world, 88);
      fade(world, FADE_IN, 6144);
      timer(world) = 0;
      step(world) = 1;
      [[fallthrough]];
    case 1:
      climb_down(world);
      // The limit is about 3.8 seconds in Q12.
      if (count_time(world) >= 15565) step(world) = 2;
      break;
    case 2:
      if (started(world) == 0) {
        fade(world, fade::GOING_OUT, 6144);
        started(world) = 1;
      } else if (fade::held(world.fade)) {
        clear_counters(world);
        step(world) = 3;
      }
      // The player keeps moving while the screen darkens, otherwise he would hang still on the
      // ladder in plain view.
      climb_down(world);
      break;
    default:
      // Both the finished climb and the skip arrive here, so the player lands at the same place
      // either way. Position and flag 355 are set before the autosave so that they are in place
      // when it runs.
      end_event(world, true);
      world.corve.x = 68403;
      world.corve.y = 0;
      world.corve.z = 212992;
      world.corve.angles[1] = 1024;
      camera_back(world);
      fade(world, FADE_IN, 0);
      world.save.set_story_flag(355);
      autosave(world);
      break;
  }
}

// One of the four short ladders and what its end sets.
struct Ladder {
  bool timed, picture, slow_fade;
  Climb climb;
  bool pose;
  // The end sets the first flag and clears the second. A `clear_too` of 0 means there is no third
  // flag to clear.
  std::int32_t set, clear, clear_too;
};
// Indexed by script number less 7, so the order is fixed by the scripts. The first two entries
// undo each other: script 7 sets 356 and clears 357, and script 8 does the reverse. Negative
// speeds climb, positive ones descend.
constexpr Ladder LADDERS[] = {
    {true, false, true, {{232542, -5914, 245907}, {234659, -3522, 243138}, {225566, -16384, 246947}, 87, -1638, -1638},
     true, 356, 357, 0},
    {true, false, true, {{232525, -8478, 245809}, {233840, -23592, 248176}, {229212, -8232, 244858}, 88, 1638, 1638},
     true, 357, 356, 0},
    {false, true, true, {{-91070, -7102, 247840}, {-83517, -15728, 262103}, {-92405, -11591, 248954}, 87, -1638, -1638},
     false, 358, 359, 0},
    {false, false, false, {{-91115, -9990, 247758}, {-87203, -163, 254484}, {-93839, -13230, 247152}, 88, 1515, 1638},
     false, 359, 360, 358},
};

void ladder(world::World& world, const Ladder& l) {
  // Nothing below happens until the climb answers 1, so the flags still describe the old side of
  // the ladder while it runs.
  if (climb_ladder(world, l.timed, l.picture, l.slow_fade, l.climb) != 1) return;
  end_event(world, l.pose);
  world.save.set_story_flag(l.set);
  clear_flag(world, l.clear);
  if (l.clear_too != 0) clear_flag(world, l.clear_too);
}

// Script 11's question once the map's loads are in.
void ask_about_map(world::World& world, StepIo& io) {
  // Clearing the wait first makes `resume` answer false from now on, so the question is not
  // started a second time from there.
  world.track.waiting = 0;
  pickups::paper_map_question(world, io, 13, 20);
}

void paper_map(world::World& world, StepIo& io) {
  if (pickups::take_paper_map(world, io, 13, 361, 20) != 1) return;
  // An answer of 1 asks the question at once. Otherwise it is left to `resume`, which asks it when
  // the loads are done.
  if (script::begin_wait(world, io, 0) == 1) ask_about_map(world, io);
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0:
    case 1: {
      const std::int32_t m = script == 0 ? 11 : 12;
      events::messages::show_message_with_sound(world, io, m, 1576, event_place(world));
      break;
    }
    case 2: {
      // Only points 10 and 14 use up an item, 77 and 87 in turn, each with its own message. Any
      // other point shows message 13 and removes nothing.
      const std::int32_t point = point_number(world);
      if (point == 10) {
        items::inventory::remove_from(world, 77, true);
        events::messages::show_message_with_sound(world, io, 15, 1335, event_place(world));
      } else if (point == 14) {
        items::inventory::remove_from(world, 87, true);
        events::messages::show_message_with_sound(world, io, 16, 1335, event_place(world));
      } else {
        events::messages::show_message_with_sound(world, io, 13, 1342, event_place(world));
      }
      break;
    }
    case 3: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 4: events::items::take_item(world, io, 77, 1, 353, 17); break;
    case 5: burning_scene(world, io); break;
    case 6: long_ladder(world); break;
    case 7:
    case 8:
    case 9:
    case 10: ladder(world, LADDERS[script - 7]); break;
    case 11: paper_map(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

// True comes only from the call that asks the question, because asking also ends the wait.
bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  ask_about_map(world, io);
  return true;
}

}  // namespace game::maps::places::map5_s00
