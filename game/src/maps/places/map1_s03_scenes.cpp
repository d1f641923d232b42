// The valve and boxes rooms' event table and scenes: the pictures, the second
// box and the key, the valve with its running water and drain tour, the first
// box, and the lights over the school along "cutscenes/UFO1".

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/events.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map1_s03.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s03 {
namespace {

using Point = std::array<std::int32_t, 3>;

// Event point 84 stands for the first row of POINT_PICKUPS and the rows follow in point order, so
// point 86 is {628, 1}. Inserting a row in the middle would shift the pickups after it.
constexpr std::int32_t FIRST_PICKUP_POINT = 84;
// The floor pickups by event point from 84: story flag and pickup kind.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{626, 5}, {627, 3}, {628, 1}, {629, 3}, {630, 3},
                                                   {631, 5}, {632, 3}, {633, 1}, {634, 1}, {635, 0}};
constexpr std::uint32_t VOICES[] = {4471};
constexpr std::uint32_t HUM = 1467, FLOW = 1465;
constexpr Point VALVE_SOUND{-43008, -2048, -52838};
constexpr Point FLOW_AT{-41779, 0, -54681};
// The step of first_box_step that a skip lands on. It must stay the one that unlocks the
// animations and gives the camera, borders and weapon back.
constexpr std::int32_t BOX_SKIP_TO = 13;
constexpr std::int32_t KEY_ITEM = 69;
constexpr std::int32_t BLACK_AT_ONCE = 4;  // the fade status that is black at once

// The drain tour's views and the times they are reached at (from mark 1).
constexpr Point TOUR_EYES[] = {
    {-53002, -4300, -58245}, {-49807, -9871, -65372}, {-53002, -4300, -58245}, {-46039, -7290, -68444},
    {-68362, -20684, -65986}};
constexpr Point TOUR_LOOKS[] = {
    {-37355, -81, -55787}, {-39198, 204, -72744}, {-37355, -81, -55787}, {-36413, 4915, -73605},
    {-65781, -5406, -71393}};
// Stretch h runs from MARKS[h] to MARKS[h + 1]: odd stretches hold a view, even ones glide to the
// next. MARKS[0] only pads the table so that stretches count from 1. At 4096 to the second the
// full tour lasts 12 seconds.
constexpr std::int32_t MARKS[] = {0, 0, 4096, 16384, 22528, 40960, 49152};

// These five return references into world.steps, so an assignment such as sub(world) = 1 changes
// the running event's own state.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& counter(world::World& world) { return world.steps[8]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
bool loaded(world::World& world, StepIo& io) { return map::chunks::chunks_loaded(world, io.loads); }
// True for any answer at all. A scene that must tell the answers apart, like key, reads
// draw_map_message itself.
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}
// The speed is written on every call, so leaving it out resets it to 0 and no earlier fade's speed
// carries over.
void fade(world::World& world, std::int32_t status, std::int32_t speed = 0) {
  world.fade.speed = speed;
  world.fade.status = status;
}
// Only the low three bits count: 5 and 13 are both black, while BLACK_AT_ONCE (4) is not yet.
bool black(const world::World& world) { return (world.fade.status & 7) == 5; }
void sound_at(world::World& world, std::uint32_t sound, const Point& at, std::int32_t volume = 128) {
  sound::requests::sfx::play_at_with_pitch(world, sound, at, volume, 0);
}
void weapon_away(world::World& world) {
  weapon_aside(world);
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
}
// Writes only the held weapon back from the one put aside. The valve scene ends with this, where
// the other two scenes that put the weapon away call weapon_back.
void weapon_kept_back(world::World& world) { world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon); }

// A pose played to its end, then the next step.
void pose_waited(world::World& world, std::int32_t pose) {
  // The test comes before the move, so the step changes on the call after sub has reached 2.
  // Nothing here raises sub, so corve_move has to.
  if (sub(world) >= 2) {
    next_step(world);
  } else {
    corve_move(world, pose);
  }
}

// Disc picture p asked for the scene's picture slot.
void ask_picture(world::World& world, StepIo& io, std::uint32_t p) { events::screen::picture(world, io, 0, p, false); }
void draw(world::World& world, StepIo& io) { events::screen::draw_picture(world, io); }
// The picture (or the world) fades in from black, or out to it; then the next step.
void fade_in(world::World& world) {
  if (fade_once(world, false)) next_step(world);
}
void fade_out(world::World& world) {
  if (fade_once(world, true)) next_step(world);
}

// Steps `at` to `at` + 2 of a picture scene: the picture fades in, message
// `message` is shown over it, and it fades out.
void picture_with_message(world::World& world, StepIo& io, std::int32_t at, std::int32_t message) {
  // Drawn before the switch because all three steps need the picture on screen, under the message
  // and during both fades.
  draw(world, io);
  switch (step(world) - at) {
    case 0: fade_in(world); break;
    case 1:
      if (answered(world, io, message)) next_step(world);
      break;
    default: fade_out(world); break;
  }
}
// Steps `at` and `at` + 1 after a fade to black has begun: the asked picture
// comes in, then the screen is black.
void loaded_then_black(world::World& world, StepIo& io, std::int32_t at) {
  // The picture must be loaded before the black screen is waited for, so the caller's next step
  // can draw it at once.
  if (step(world) == at ? loaded(world, io) : black(world)) next_step(world);
}

// Scripts 3 and 4: an item used up with its message.
void item_used(world::World& world, StepIo& io, std::uint8_t item, std::int32_t message) {
  items::inventory::remove_from(world, item, true);
  events::messages::show_message_with_sound(world, io, message, 1335, point_number(world));
}

// Whether the event began at a trigger of kind 3: the drain's edge.
bool at_the_drain(const world::World& world) {
  // With running at 2 the event is not taken from the current one. Below, a missing map or an
  // index outside its events also counts as not at the drain.
  if (world.events.running == 2) return false;
  const records::maps::Map* map = world.data->map(world.map.name);
  const std::int32_t i = world.events.current.index;
  return map != nullptr && i >= 0 && static_cast<std::size_t>(i) < map->events.size() && map->events[i].trigger == 3;
}

// The message under the pictures at points 17 to 20; at the drain's edge
// the drain is found open (story flag 111).
std::int32_t wall_message(world::World& world, bool lower) {
  // Flag 114 outranks 113, so the upper pictures go from message 32 to 33 and then 35.
  if (!lower) return flag(world, 114) ? 35 : flag(world, 113) ? 33 : 32;
  if (!at_the_drain(world)) return flag(world, 111) ? 34 : 35;
  // A side effect of asking for the message, so this function must be called only when the message
  // is really shown.
  world.save.set_story_flag(111);
  return 36;
}

// Script 7: the pictures at event points 17 to 20.
void wall_pictures(world::World& world, StepIo& io) {
  // Point 0 matches none of the four points, so with running at 2 no picture is asked for here.
  const std::int32_t p = world.events.running == 2 ? 0 : world.events.point;
  const bool lower = p == 19 || p == 20;
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    if (p == 17 || p == 18) {
      // Flag 113 is set by the valve scene once water has run with the drain open. Until then
      // picture 1855 is used and flag 112 records that it was seen.
      if (flag(world, 113)) {
        ask_picture(world, io, 1856);
      } else {
        ask_picture(world, io, 1855);
        world.save.set_story_flag(112);
      }
    } else if (lower) {
      // The trigger is tested as well as the flag because flag 111 is set only later, with the
      // message in step 7. The first look at the drain would otherwise ask for picture 1797.
      ask_picture(world, io, at_the_drain(world) || flag(world, 111) ? 1798 : 1797);
    }
  }
  // Steps 0 and 1 have no case below and would reach the default, which ends the event. This call
  // has to hold the scene until step 2.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: pose_waited(world, 59); break;
    case 3:
      // The fade starts once, then control falls through so that loading is already tested in the
      // same call.
      fade(world, fade::GOING_OUT);
      next_step(world);
      [[fallthrough]];
    case 4:
    case 5: loaded_then_black(world, io, 4); break;
    case 6:
    case 7:
    // The message is worked out in step 7 alone. The fade steps pass 0, which keeps wall_message
    // from setting flag 111 before its text appears.
    case 8: picture_with_message(world, io, 6, step(world) == 7 ? wall_message(world, lower) : 0); break;
    case 9: fade_in(world); break;
    case 10: pose_waited(world, 60); break;
    default: end_event(world); break;
  }
}

// Script 9: two messages the first time, then picture 1888 with a third.
void picture_1888(world::World& world, StepIo& io) {
  if (step(world) == 0) corve::scripts::freeze(world);
  if (hold_until_still(world)) return;
  switch (step(world)) {
    // Flag 116 is set at the end of the first run, so later visits skip messages 15 and 16 and go
    // straight to the picture.
    case 2: go_to_step(world, flag(world, 116) ? 6 : 3); break;
    case 3:
      if (answered(world, io, 15)) next_step(world);
      break;
    case 4: wait(world, 2457); break;
    case 5:
      if (answered(world, io, 16)) next_step(world);
      break;
    case 6:
      // Asked for only now, since the two first-time messages play over the room and not over the
      // picture.
      ask_picture(world, io, 1888);
      fade(world, fade::GOING_OUT);
      next_step(world);
      [[fallthrough]];
    case 7:
    case 8: loaded_then_black(world, io, 7); break;
    case 9:
    case 10:
    case 11: picture_with_message(world, io, 9, 17); break;
    default:
      end_event(world);
      world.save.set_story_flag(116);
      // The picture has faded out to black, so the view must be brought back. The event ends
      // without waiting for that fade.
      fade(world, 7);
      break;
  }
}

// Script 10: picture 1880, and message 30 the first time.
void picture_1880(world::World& world, StepIo& io) {
  // Picture and fade both start at step 0, so they can proceed while the player comes to rest.
  // Steps 2 and 3 then wait for black first and for the load second.
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    ask_picture(world, io, 1880);
    fade(world, fade::GOING_OUT);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      if (black(world)) next_step(world);
      break;
    case 3:
      if (loaded(world, io)) next_step(world);
      break;
    case 4:
    case 5:
    case 6: picture_with_message(world, io, 4, 23); break;
    case 7:
      fade(world, 7);
      // Message 30 belongs to the first visit. Once flag 117 is set, steps 8 and 9 are passed
      // over; -1 matches no case label.
      go_to_step(world, flag(world, 117) ? -1 : 8);
      break;
    case 8:
      // Message 30 waits until the fade has wholly finished.
      if (world.fade.status == fade::IDLE) next_step(world);
      break;
    case 9:
      if (answered(world, io, 30)) next_step(world);
      break;
    default:
      end_event(world);
      world.save.set_story_flag(117);
      break;
  }
}

// Script 13: the second box springs open.
void second_box(world::World& world, StepIo&) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      // The scene marks its start with 105 and its end with 107. Between them step 4 holds for as
      // long as flag 106 stays clear.
      world.save.set_story_flag(105);
      fix_camera(world, {-245473, 0, 82657}, {-258007, -9379, 87531});
      // The player is turned towards the box while he is hidden, so he faces it when shown is set
      // again at the end.
      world.corve.angles[1] =
          static_cast<std::int16_t>(maths::atan2(-251494 - world.corve.x, 85196 - world.corve.z));
      world.corve.shown = 0;
      // The length given here and the one in the case it leads to are the same number and should
      // be changed together. The valve and first box scenes use the same pairing.
      wait_from(world, 2, 2867);
      break;
    case 2: wait(world, 2867); break;
    case 3:
      sound_at(world, 1466, {-246988, 0, 82739});
      next_step(world);
      [[fallthrough]];
    case 4:
      if (flag(world, 106)) next_step(world);
      break;
    case 5: wait(world, 3276); break;
    default:
      end_event(world);
      world.save.set_story_flag(107);
      world.corve.shown = 1;
      break;
  }
}

// Script 14: the key turns in view with its question.
void key(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    // Answer 3 comes back to step 0, so the model is asked for again and the timer cleared on each
    // restart.
    items::files::read_picked_up_model(world, io.loads, KEY_ITEM);
    timer(world) = 0;
    if (loaded(world, io)) pickups::set_up_view(world, KEY_ITEM);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: pose_waited(world, 59); break;
    case 3:
      if (loaded(world, io)) {
        pickups::set_up_view(world, KEY_ITEM);
        next_step(world);
      }
      break;
    case 4:
      // Set on every call while the key is in view, so it already stands when answer 1 takes the
      // key. Answer 2 must clear it after this line, or it would be set again.
      world.save.set_story_flag(108);
      pickups::turn_view(world);
      // The question is held back until the view has some zoom.
      if (world.events.item_view.zoom != 0) {
        const std::int32_t answer = events::messages::draw_map_message(world, io, 44);
        if (answer == 1) go_to_step(world, 5);
        if (answer == 2) {
          go_to_step(world, 6);
          world.save.clear_story_flag(108);
        }
        if (answer == 3) go_to_step(world, 0);
      }
      break;
    case 5:
      items::inventory::add_to(world, KEY_ITEM, 1);
      go_to_step(world, 6);
      // Pose 60 is started straight away after taking the key, and step 6 waits for its end. A
      // refusal goes to step 6 without it and pose_waited starts the pose there.
      corve_move(world, 60);
      break;
    case 6: pose_waited(world, 60); break;
    default: end_event(world); break;
  }
}

// Script 15: picture 1798 as the drain opens.
void picture_1798(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    ask_picture(world, io, 1798);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: pose_waited(world, 59); break;
    case 3: fade_out(world); break;
    case 4:
      // The sound and flag 111 come after the fade out and just once, because next_step leaves
      // this case in the same call.
      sound_at(world, 1461, {-43008, 0, -71680});
      world.save.set_story_flag(111);
      next_step(world);
      [[fallthrough]];
    case 5:
      if (loaded(world, io)) next_step(world);
      break;
    case 6:
      draw(world, io);
      fade_in(world);
      break;
    case 7:
      // The draw follows even when the answer has moved the step on, so the picture does not
      // vanish for one call before its fade out.
      if (answered(world, io, 36)) next_step(world);
      draw(world, io);
      break;
    case 8:
      draw(world, io);
      fade_out(world);
      break;
    case 9: fade_in(world); break;
    case 10: pose_waited(world, 60); break;
    default: end_event(world); break;
  }
}

// ---- the valve ----

// The drain tour's camera and the light that follows it.
void tour_view(world::World& world, const Point& eye, const Point& look) {
  auto& camera = world.camera;
  camera.goal = eye;
  camera.look = look;
  // Clears bit 0x80 and sets the low four bits, leaving the rest alone: 0x92 becomes 0x1F.
  camera.flags = (camera.flags & ~0x80u) | 0x0Fu;
  camera_moves_from_own(world);
  camera.cut_key.tag = 3;
  camera.cut_key.name = "down the drain";
  const std::int32_t g = script::flat_distance(look[0] - eye[0], look[2] - eye[2]);
  // Height y grows downwards, so looking down gives a negative pitch. In the first view -81 -
  // (-4300) is 4219, which the minus sign turns negative.
  const auto pitch = static_cast<std::int16_t>(-maths::atan2(look[1] - eye[1], g));
  const auto yaw = static_cast<std::int16_t>(maths::atan2(look[0] - eye[0], look[2] - eye[2]));
  // The light is kept from standing higher than y -6144. The last view's eye at -20684 is lowered
  // to -6144, while -4300 stays as it is; the direction is still the camera's.
  flashlight::stand_at(world, {eye[0], std::max(eye[1], -6144), eye[2]}, pitch, yaw, world.environment.spot_gain);
}

// Finds the current stretch from the running time, then either holds a view or blends between two.
// With the drain shut only stretches 1 to 3 play, ending at 22528; with it open all five play,
// ending at 49152. The time is 16 bits wide, so a mark must stay well below 65536.
void tour(world::World& world, State& s) {
  s.view_time = static_cast<std::uint16_t>(s.view_time + world.clock.delta_time);
  const std::int32_t t = s.view_time;
  const bool drain = flag(world, 111);
  std::int32_t h = 1;
  while (h <= 5 && t >= MARKS[h + 1]) ++h;
  if (h > 5 || (!drain && h >= 4)) {
    next_step(world);
    return;
  }
  // The open drain uses views 2 to 4 and the shut one views 0 and 1. With it open, stretch 2 gives
  // k = 3 and glides from view 2 to view 3, then stretch 3 holds view 3.
  const std::int32_t k = h / 2 + (drain ? 2 : 0);
  if (h % 2 == 1) {
    tour_view(world, TOUR_EYES[k], TOUR_LOOKS[k]);
    return;
  }
  // For a shut drain at time 10240, part is 6144 of 12288. Eye x is then -53002 + 3195 / 2, cut to
  // 1597, which is -51405.
  const std::int64_t part = t - MARKS[h], whole = MARKS[h + 1] - MARKS[h];
  Point eye{}, look{};
  for (std::size_t i = 0; i < 3; ++i) {
    eye[i] = static_cast<std::int32_t>(TOUR_EYES[k - 1][i] + (TOUR_EYES[k][i] - TOUR_EYES[k - 1][i]) * part / whole);
    look[i] =
        static_cast<std::int32_t>(TOUR_LOOKS[k - 1][i] + (TOUR_LOOKS[k][i] - TOUR_LOOKS[k - 1][i]) * part / whole);
  }
  tour_view(world, eye, look);
}

// The first keyframe of the player's current row (0 without one).
std::int32_t first_keyframe(const world::World& world) {
  const auto* row = corve::row_of(world.corve, world.corve.lower_anim.status);
  return row == nullptr ? 0 : row->start_keyframe;
}

// The player's hand turns the wheel: opening in step 7, closing in step 12.
void hand_rule(world::World& world, State& s, bool opening) {
  auto& bones = world.corve.bones;
  Point hand{};
  // Bone 10 is needed, so the list must hold at least eleven. A shorter one leaves the hand at the
  // origin and the angle constant, which turns nothing.
  if (bones.list.size() > 10) {
    bones.refresh(10);
    const auto& b = bones.list[10];
    constexpr std::array<std::int32_t, 3> OFFSET{9, 4, 28};
    for (std::size_t i = 0; i < 3; ++i) {
      std::int32_t sum = 0;
      for (std::size_t j = 0; j < 3; ++j) sum += b.world_rotation[i][j] * OFFSET[j];
      // The rotation is Q12, so the sum is shifted down by 12 before the bone's position is added.
      hand[i] = (sum >> 12) + b.world_translation[i];
    }
  }
  // Bone positions are 16 times coarser than world ones. The added numbers put the origin on the
  // axis at y -2867, z -52920, and the angle is taken in the y-z plane.
  const std::int32_t a = 16 * hand[1] + 2867, b = 16 * hand[2] + 52920;
  const auto angle = static_cast<std::uint16_t>(maths::atan2(a, b));
  // Animation time is Q12 keyframes. The wheel follows only from the 6th to the 36th keyframe
  // after the row's start: 10 keyframes in gives past = 4.
  const std::int32_t past = (world.corve.lower_anim.time >> 12) - first_keyframe(world) - 6;
  // The first two calls only record the hand's angle, so a jump into the new pose does not turn
  // the wheel.
  if (s.turn_calls >= 3 && past >= 0 && past <= 30) {
    // The shortest way round a turn of 4096. From 4090 to 10 the mask gives 4080, which becomes
    // -16, not nearly a full turn back.
    std::int32_t d = (s.hand_angle - angle) & 4095;
    if (d > 2048) d -= 4096;
    // Opening counts only negative differences and closing only positive ones. A still or
    // returning hand is a pause.
    if ((opening && d < 0) || (!opening && d > 0)) {
      // Odd stages are turning and even ones pausing. The first turn plays 1463 and the next three
      // play 1462; the water starts, or stops, with the second turn. From stage 8 on the wheel
      // still turns but no more sounds are started.
      switch (s.turn_stage) {
        case 0:
          sound_at(world, 1463, VALVE_SOUND);
          s.turn_stage = 1;
          break;
        case 2:
        case 4:
        case 6:
          sound_at(world, 1462, VALVE_SOUND);
          if (s.turn_stage == 2 && opening) {
            sound::requests::tasks::request(world, FLOW);
            s.flow_on = true;
          } else if (s.turn_stage == 2) {
            sound::requests::stop(world, FLOW);
            s.flow_on = false;
          }
          ++s.turn_stage;
          break;
        default: break;
      }
      s.valve_angle = static_cast<std::uint16_t>(s.valve_angle + d);
      // Opening makes d negative, so the level rises, and closing lowers it. The limit 4080 is 16
      // * 255, the most that flow_sound can turn into a volume.
      if (s.flow_on) s.flow_level = static_cast<std::uint16_t>(std::clamp(s.flow_level - d, 0, 4080));
    } else if (s.turn_stage % 2 == 1) {
      ++s.turn_stage;
    }
  }
  // Stored even when the wheel was not allowed to turn, so the next difference covers a single
  // call.
  s.hand_angle = angle;
}

// The running water's sound by the distance of the point between the player
// and the listener.
void flow_sound(world::World& world, const State& s) {
  const Point m{(world.corve.x + 16 * world.view.eye[0]) / 2, (world.corve.y + 16 * world.view.eye[1]) / 2,
                (world.corve.z + 16 * world.view.eye[2]) / 2};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Dividing by 64 before squaring keeps the sum of squares within 32 bits at the distances of
    // this map.
    const std::int32_t d = (m[i] - FLOW_AT[i]) / 64;
    sum += static_cast<std::uint32_t>(d * d);
  }
  const std::int32_t r = 64 * static_cast<std::int32_t>(maths::isqrt(sum));
  std::int32_t v = 0;
  if (r < 4096) {
    v = s.flow_level / 16;
  } else if (r < 69696) {
    // Meets the full volume at 4096, where the factor is 4096 and the result level / 16, and
    // reaches 0 at 69632. Since r is a multiple of 64, the bound 69696 never lets the factor go
    // negative. Halfway, at 36864, level 4080 gives 127.
    v = static_cast<std::int32_t>(std::int64_t{s.flow_level} * (4352 - 4 * (r / 64)) / 65536);
  }
  // The value passed is an attenuation: 255 is silence and 0 is full.
  sound::requests::sfx::update_playing(world, FLOW, sound::requests::sfx::stereo_balance(world, FLOW_AT) / 2,
                                       255 - v, 0);
}

void valve_step(world::World& world, StepIo& io, State& s) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    s.flow_level = 0;
    s.flow_on = false;
    s.turn_stage = 0;
    // Set before the question, so it records that the valve was tried, even when the player
    // declines.
    world.save.set_story_flag(1364);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    // Message 40 is the question: one answer goes to step 4 and the scene, the other to step 3,
    // which only ends the event.
    case 2: choose(world, io, 40, 4, 3); break;
    case 3: end_event(world); break;
    case 4:
      world.events.border_status = events::screen::BORDERS_IN;
      set_up_water(world);
      // The pose's hand has to meet the wheel, and hand_rule measures about a fixed axis, so the
      // player must stand at exactly this spot. Angle 1024 faces him along +x.
      world.corve.x = -46899;
      world.corve.z = -53043;
      world.corve.angles[1] = 1024;
      weapon_away(world);
      camera_at_valve(world);
      wait_from(world, 5, 6144);
      break;
    case 5: wait(world, 6144); break;
    case 6:
      // Cleared once before falling into step 7, so the first call of the turn counts as 1.
      s.turn_calls = 0;
      next_step(world);
      [[fallthrough]];
    case 7:
      ++s.turn_calls;
      pose_waited(world, 107);
      break;
    case 8:
      effects::water::start(world);
      effects::water::start_splashes(world, 0);
      effects::water::start_splashes(world, 1);
      // The third splash source belongs to the open drain.
      if (flag(world, 111)) effects::water::start_splashes(world, 2);
      world.corve.shown = 0;
      fix_camera(world, TOUR_EYES[0], TOUR_LOOKS[0]);
      s.view_time = 0;
      next_step(world);
      [[fallthrough]];
    case 9: tour(world, s); break;
    case 10:
      // Message 41 appears only while the drain is shut.
      if (flag(world, 111) || answered(world, io, 41)) next_step(world);
      break;
    case 11:
      world.corve.shown = 1;
      // The tour left the light standing at its camera, so it has to be handed back to the player.
      flashlight::on_player(world, 4096);
      camera_at_valve(world);
      effects::water::stop(world);
      if (flag(world, 111)) world.save.set_story_flag(113);
      // Closing counts its own turns from the start. flow_on is left alone, so the water is still
      // heard until the second closing turn.
      s.turn_stage = 0;
      s.turn_calls = 0;
      next_step(world);
      [[fallthrough]];
    case 12:
      ++s.turn_calls;
      pose_waited(world, 108);
      break;
    default:
      end_event(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      camera_back(world);
      weapon_kept_back(world);
      break;
  }
}

// ---- the first box ----

void first_box_step(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    world.save.set_story_flag(100);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      world.corve.x = -243138;
      world.corve.z = 75243;
      world.corve.speed = 0;
      world.corve.angles[1] = 1024;
      fix_camera(world, {-246415, -11059, 80936}, {-238100, -163, 71966});
      weapon_away(world);
      next_step(world);
      [[fallthrough]];
    case 3:
      if (borders_in(world)) next_step(world);
      break;
    case 4: wait(world, 4096); break;
    case 5:
      world.save.set_story_flag(101);
      corve_move(world, 85);
      next_step(world);
      // Pose 85 has already been started by the line above. Setting sub after next_step makes step
      // 6 carry on with it.
      sub(world) = 1;
      break;
    case 6: pose_waited(world, 85); break;
    case 7:
      world.save.set_story_flag(102);
      start_corve_move(world, 86);
      wait_from(world, 8, 8192);
      break;
    case 8: wait(world, 8192); break;
    case 9:
      if (flag(world, 103)) next_step(world);
      break;
    case 10:
      switch (sub(world)) {
        case 0:
          fade(world, fade::GOING_OUT, 12288);
          timer(world) = 0;
          sub(world) = 1;
          break;
        // Nothing else in this switch raises sub from 1 to 2, so the picture call has to do it
        // when it is done.
        case 1: events::screen::picture(world, io, 3, 1890, true); break;
        case 2:
          if (black(world)) {
            sub(world) = 3;
            started(world) = 0;
          }
          break;
        default:
          draw(world, io);
          if (fade_once(world, false, 6144)) next_step(world);
          break;
      }
      break;
    case 11:
      draw(world, io);
      if (answered(world, io, 43)) next_step(world);
      break;
    case 12:
      if (sub(world) == 0) {
        draw(world, io);
        // The black screen is kept for one more call through sub, and only then does the fade back
        // begin.
        if (fade_once(world, true, 12288)) {
          timer(world) = 0;
          started(world) = 0;
          ++sub(world);
        }
      } else {
        fade(world, 7, 6144);
        next_step(world);
      }
      break;
    case 13:
      world.corve.upper_anim.unlocked = 1;
      world.corve.lower_anim.unlocked = 1;
      world.save.set_story_flag(104);
      fix_camera(world, {-248340, -16957, 71352}, {-245760, 0, 75776});
      world.events.border_status = events::screen::BORDERS_OUT;
      next_step(world);
      // A skip is possible only from step 3, after step 2 has put the weapon away, so there is
      // always one to give back.
      weapon_back(world);
      break;
    default:
      end_event(world);
      // After a skip the screen is still black and must be brought back. When the scene was
      // watched, step 12 has already started that fade and it is not begun again.
      if (black(world)) fade(world, 7);
      break;
  }
}

// ---- the lights over the school ----

std::int32_t table_at(maths::Sines table, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[i] : 0;
}

// Three slow waves of about 4, 16 and 2 seconds are summed into a wavering pitch. With a table
// peaking at 4096 the sum is at most 16384, which the shift makes 32, well inside 8 bits.
void hum(world::World& world, StepIo&, State& s) {
  const maths::Sines t = world.data->tables.sine;
  const std::uint32_t v = s.scene_time;
  const std::int32_t e1 = 2 * table_at(t, (v >> 2) & 4095);
  const std::int32_t e2 = table_at(t, (v / 16 + 1024) & 4095);
  const std::int32_t inner = t.empty() ? 0 : table_at(t, 2 * ((v >> 2) & 2047));
  const std::int32_t e3 = table_at(t, (inner + 1024) & 4095);
  const std::int32_t d = world.clock.delta_time;
  if (step(world) >= 1 && step(world) <= 9) {
    // Rises to 4080 in about 4 seconds and, from step 10, falls twice as fast.
    s.hum_level = static_cast<std::int16_t>(std::min(s.hum_level + d / 4, 4080));
  } else if (step(world) >= 10) {
    s.hum_level = static_cast<std::int16_t>(std::max(s.hum_level - d / 2, 0));
  }
  if (step(world) >= 1) {
    const auto pitch = static_cast<std::int8_t>((e1 + e2 + e3) >> 9);
    sound::requests::sfx::update_playing(world, HUM, 0, 255 - s.hum_level / 16, pitch);
  }
}

// Rounded away from zero.
std::int32_t away(std::int64_t v, std::int32_t by) {
  return static_cast<std::int32_t>(v >= 0 ? (v + by - 1) / by : -((-v + by - 1) / by));
}

void lights_step(world::World& world, StepIo& io, State& s) {
  const std::int32_t d = world.clock.delta_time;
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    s.voice_count = 0;
    effects::ask_picture(world, io, "shine");
    shared::ask_track(world, io, "cutscenes/UFO1");
    s.track_time = -1;
    s.hum_level = 0;
    // Step 9 moves this point, so it is put back for a repeated scene.
    s.light_point = {-57344, -47104, 98304};
    fade(world, BLACK_AT_ONCE);
    sound::requests::tasks::request(world, HUM);
    // Starts silent; hum raises it from step 1 on.
    sound::requests::sfx::update_playing(world, HUM, 0, 255, 0);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      if (loaded(world, io)) shared::wait_then(world, io, track_taken);
      break;
    case 3:
      // From 0 upwards lights_over_school places the player and the camera along the track,
      // already in this same call.
      s.track_time = 0;
      world.fade.speed = 0;
      world.events.border_status = events::screen::BORDERS_IN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      weapon_away(world);
      flashlight::set(world, true);
      next_step(world);
      fade(world, 7);
      started(world) = 1;
      script::say_spoken(world, io, 46, VOICES, s.voice_count);
      break;
    case 4:
      if (world.fade.status == fade::IDLE) next_step(world);
      script::say_spoken(world, io, 46, VOICES, s.voice_count);
      break;
    case 5:
      // No other line leaves step 5, so say_spoken has to move the scene on when the message is
      // done.
      script::say_spoken(world, io, 46, VOICES, s.voice_count);
      break;
    case 6: {
      // The track runs 40 units per clock unit, so its end at 0x1E000 (122880) is passed after
      // 3072. The unclamped time decides the step, while the stored one stops at the end and keeps
      // the last pose.
      const std::int64_t t = std::max<std::int64_t>(s.track_time, 0) + 40 * std::int64_t{d};
      s.track_time = static_cast<std::int32_t>(std::min<std::int64_t>(t, 0x1E000));
      if (t > 0x1E000) next_step(world);
      // The glow lasts one step, so each of steps 6 to 9 must place it again.
      place_light(world);
      break;
    }
    case 7:
      place_light(world);
      if (answered(world, io, 47)) next_step(world);
      break;
    case 8: {
      auto& bones = world.corve.bones;
      if (bones.list.size() > 2) {
        bones.refresh(2);
        world.camera.look_from_bone(world.data->tables.sine, bones.list[2].world_rotation, {}, {-56975, -47104, 90562});
      }
      place_light(world);
      wait(world, 10240);
      break;
    }
    case 9:
      place_light(world);
      counter(world) += d;
      // The glow stands for 4 seconds and then drifts for 2. With d = 68 it moves 82 along x and
      // 28 upwards per call.
      if (counter(world) > 16384) {
        s.light_point[0] -= away(std::int64_t{4915} * d, 4096);
        s.light_point[1] -= away(std::int64_t{1638} * d, 4096);
      }
      if (counter(world) > 24576) next_step(world);
      break;
    case 10: wait(world, 10240); break;
    default:
      end_event(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      camera_back(world);
      world.save.set_story_flag(456);
      items::inventory::add_to(world, 88, 1);
      weapon_back(world);
      // Must be done before returning: lights_over_school tests it in the same call and would
      // otherwise take the camera back to the track.
      s.track_time = -1;
      sound::notes::direct::key_off(world, HUM);
      break;
  }
}

}  // namespace

std::int32_t track_taken(world::World& world, StepIo&) {
  go_to_step(world, step(world) + 1);
  return 1;
}

void valve(world::World& world, StepIo& io) {
  State& s = st(world);
  valve_step(world, io, s);
  // Tested after valve_step, so the call that falls from step 6 into step 7 measures the hand too.
  if (step(world) == 7) hand_rule(world, s, true);
  if (step(world) == 12) hand_rule(world, s, false);
  if (s.flow_on) flow_sound(world, s);
}

void first_box(world::World& world, StepIo& io) {
  if (step(world) >= 3 && step(world) <= 10 && skip_pressed(world)) {
    fade(world, BLACK_AT_ONCE);
    // The flags a watched scene would have set by step 10, so the box reaches the same state. The
    // screen goes black to hide the jump.
    for (const std::int32_t f : {101, 102, 103}) world.save.set_story_flag(f);
    go_to_step(world, BOX_SKIP_TO);
    return;
  }
  first_box_step(world, io);
}

void lights_over_school(world::World& world, StepIo& io) {
  State& s = st(world);
  // Runs before the scene's step, so at step 0 it does nothing and the sound is requested before
  // its first update.
  hum(world, io, s);
  lights_step(world, io, s);
  s.scene_time += static_cast<std::uint32_t>(world.clock.delta_time);
  if (s.track_time >= 0) {
    shared::place_corve(world, s.track_time);
    shared::camera_along_track(world, s.track_time);
  }
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // Scripts the school's places share are tried first, and a number handled there never reaches
  // the table.
  if (school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 3:
      item_used(world, io, 69, 37);
      world.save.set_story_flag(1311);
      break;
    case 4: item_used(world, io, 70, 38); break;
    case 5: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 7: wall_pictures(world, io); break;
    case 8: valve(world, io); break;
    case 9: picture_1888(world, io); break;
    case 10: picture_1880(world, io); break;
    // The picture and message of the first box scene, shown again without the scene.
    case 11: inspect::show_message_over_picture(world, io, 1890, 10240, 10240, 43); break;
    case 12: first_box(world, io); break;
    case 13: second_box(world, io); break;
    case 14: key(world, io); break;
    case 15: picture_1798(world, io); break;
    case 16: lights_over_school(world, io); break;
    // Script 6 has no scene, nor have the numbers past the table: the event
    // ends so that play goes on.
    default: end_event(world); break;
  }
}

}  // namespace game::maps::places::map1_s03
