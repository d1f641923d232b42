// The four-plate door (event 7): the door's picture with its plates, the
// cursor that points at its slots, and the steps that set or take a plate.
#include <algorithm>

#include "engine/core/src/draw2d.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/places/map3_s03.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s03 {
namespace {

// Runs the plate door as a chain of steps kept in world.steps[5], one pass of plate_door per game
// step. It loads two pictures, fades the view in, then branches to placing a plate, taking one, or
// a message for an empty door; the branches meet again in the closing fade of step 16. The story
// flags are the lasting record of which plate lies where, and the State's slots are rebuilt from
// them at each opening. active_slot changes meaning on the way: the plate in hand while choosing,
// the door slot while a plate brightens or fades.
constexpr std::uint32_t DOOR_PICTURE = 1814;
constexpr std::int32_t SPOT_SIZE = 28;
// The spots' top left corners in the door picture: 0 to 3 the slots.
constexpr puzzles::Point SPOTS[] = {{207, 42}, {207, 166}, {84, 166}, {84, 42},
                                    {146, 33}, {216, 104}, {146, 174}, {75, 104}};
// Each plate's image in the plate sheet.
constexpr std::int32_t PLATE_U = 320;
// Indexed by plate number, not by slot: plate 0 is cut from (320, 128), plate 1 from (320, 0).
constexpr std::int32_t PLATE_V[] = {128, 0, 64, 192};
constexpr std::uint32_t ORDER_WORD = 0x470010;
constexpr std::uint32_t PLATE_SOUND = 1524, SOLVED_SOUND = 1343, TOUCH_SOUND = 1344;

std::int32_t& step(world::World& world) { return world.steps[5]; }
// The call that asks for the answer also draws the message, so a step showing one has to call this
// on every pass.
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}

// A 28-pixel square of `texture` at (u, v) laid over spot `spot` of the
// centred picture, tinted `c` and blended by the console's mode.
void square(StepIo& io, engine::draw2d::TexId texture, std::int32_t u, std::int32_t v, std::size_t spot, float c,
            std::uint16_t mode) {
  auto& canvas = io.canvas;
  // SPOTS counts from the corner of a 320 by 240 picture centred on the canvas. On a canvas 640
  // wide, spot 0 starts at 207 + 320 - 160 = 367.
  const auto x = SPOTS[spot].x + static_cast<std::int32_t>(canvas.width / 2) - 160;
  const auto y = SPOTS[spot].y + static_cast<std::int32_t>(canvas.height / 2) - 120;
  puzzles::draw_piece(canvas, texture, {x, y, SPOT_SIZE, SPOT_SIZE}, {u, v, SPOT_SIZE, SPOT_SIZE}, ORDER_WORD);
  // Tint and blend go to the last draw in the list, so nothing may be drawn between draw_piece and
  // here.
  auto& d = canvas.draws.back();
  d.tint = {c, c, c};
  d.blend = engine::draw2d::blend_of_word(static_cast<std::uint16_t>(0x100 | mode)).value_or(engine::draw2d::Blend::Opaque);
}

// The plate in hand, an item outside the plates counting as none.
std::uint8_t used_plate(const world::World& world) {
  const std::uint8_t item = world.events.last_item;
  // Gives the item number, 103 to 106, and not the plate number; 0 can stand for none because no
  // plate item is 0.
  return item >= FIRST_PLATE_ITEM && item < FIRST_PLATE_ITEM + 4 ? item : 0;
}

bool any_plate_flag(const world::World& world) {
  // Relies on plate_flag numbering the sixteen pairs without a gap, 265 to 280.
  for (std::int32_t f = plate_flag(0, 0); f <= plate_flag(3, 3); ++f) {
    if (world.save.story_flag(f)) return true;
  }
  return false;
}

void ask_pictures(world::World& world, StepIo& io) {
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  const std::string name = world.data->record_name(DOOR_PICTURE);
  auto& first = world.events.picture;
  first.ticket = world.files.request_picture(io.loads, name);
  first.requested = 1;
  auto& second = world.events.second_picture;
  // The second picture, with the suffix ".1", is the sheet the plates are cut from; the first is
  // the door itself.
  second.ticket = world.files.request_picture(io.loads, name + ".1");
  second.requested = 1;
}

// Placing (step 8) or taking (step 12): the cursor, and the spot pointed at.
void choose_spot(world::World& world, StepIo& io, bool placing) {
  draw_plates(world, io, NO_PLATE, 0);
  move_cursor(world, io);
  State& s = st(world);
  if (enter_pressed(world)) {
    const auto spot = spot_at_cursor(world);
    // Enter with the cursor on no spot leaves the step as it is, and the choice goes on.
    if (!spot) return;
    const bool slot = *spot < 4;
    const bool full = slot && s.slots[*spot] != NO_PLATE;
    if (placing) {
      if (slot && !full) {
        set_plate(world, io, *spot);
      } else {
        // A full slot and the four spots that aren't slots both lead to message 48, then back to
        // step 8.
        go_to_step(world, 10);
      }
    } else if (full) {
      // When taking, an empty slot matches neither branch, so pressing enter on it does nothing.
      take_plate(world, io, *spot);
    } else if (!slot) {
      go_to_step(world, 14);
    }
  } else if (cancel_pressed(world)) {
    if (placing) {
      world.steps[7] = 0;
      // Backing out returns the plate in hand to the inventory. active_slot still holds the plate
      // number here: plate 2 gives item 105.
      items::inventory::add_to(world, static_cast<std::uint8_t>(FIRST_PLATE_ITEM + s.active_slot), 1);
    }
    go_to_step(world, 16);
  }
}

}  // namespace

void draw_plates(world::World& world, StepIo& io, std::uint8_t index, std::int32_t a) {
  events::screen::draw_picture(world, io);
  const State& s = st(world);
  const bool lit = a < 4096;
  // A half-way value of 2048 gives 64 / 128 = 0.5. From 4096 up the square is drawn at full tint
  // without the fading blend.
  const float grey = lit ? static_cast<float>((a >> 5) & 255) / 128.0f : 1.0f;
  const auto& first = world.events.picture;
  if (a >= 1 && s.active_slot != NO_PLATE && index < 8 && first.requested == 1) {
    if (const auto texture = world.files.picture(first.ticket)) {
      // Source and target are the same square of the door picture, so the spot is lit with its own
      // image. Callers that pass NO_PLATE as the index light no spot.
      square(io, *texture, SPOTS[index].x, SPOTS[index].y, index, grey, lit ? 2 : 0);
    }
  }
  const auto& second = world.events.second_picture;
  const auto sheet = second.requested == 1 ? world.files.picture(second.ticket) : std::nullopt;
  for (std::size_t k = 4; k-- > 0;) {
    const std::uint8_t p = s.slots[k];
    // A plate being taken stays in slots until step 13 ends, so it has to be skipped here once its
    // brightness reaches 0. The test for p > 3 keeps PLATE_V within its four entries.
    if (p == NO_PLATE || p > 3 || (k == index && a <= 0) || !sheet) continue;
    const bool fading = k == index && lit;
    square(io, *sheet, PLATE_U, PLATE_V[p], k, fading ? static_cast<float>(a >> 5) / 128.0f : 1.0f, fading ? 1 : 0);
  }
}

void move_cursor(world::World& world, StepIo& io) {
  auto& cursor = st(world).cursor;
  const auto box = puzzles::square_box(100);
  shared::move_panel_cursor(world, io, cursor, box.left, box.right, box.top, box.bottom);
}

std::optional<std::uint8_t> spot_at_cursor(const world::World& world) {
  // The world is const here, so the State is only looked at; while another place's State is held
  // there is no spot.
  const State* s = peek<State>(world.place);
  if (!s) return std::nullopt;
  const std::int32_t cx = s->cursor[0] >> 12, cy = s->cursor[1] >> 12;
  for (std::size_t k = 0; k < std::size(SPOTS); ++k) {
    const std::int32_t u = SPOTS[k].x - 160, v = SPOTS[k].y - 120;
    // Both edges count, 28 pixels each way: spot 0 covers x 47 to 74 and y -78 to -51 from the
    // centre. The squares don't overlap, so the first match is the sole one.
    if (cx >= u && cx <= u + SPOT_SIZE - 1 && cy >= v && cy <= v + SPOT_SIZE - 1) return static_cast<std::uint8_t>(k);
  }
  return std::nullopt;
}

void set_plate(world::World& world, StepIo&, std::uint8_t slot) {
  State& s = st(world);
  // Read before active_slot is overwritten with the slot, which step 9 needs for the brightening.
  const std::uint8_t plate = s.active_slot;
  s.slots[slot] = plate;
  s.active_slot = slot;
  s.glow = 0;
  world.save.set_story_flag(plate_flag(plate, slot));
  sound::requests::tasks::request(world, PLATE_SOUND);
  go_to_step(world, 9);
  // Solved means that each plate lies in the slot of its own number. The sound for it waits until
  // step 9 has finished brightening the plate.
  if (s.slots == std::array<std::uint8_t, 4>{0, 1, 2, 3}) world.save.set_story_flag(DOOR_SOLVED);
}

void take_plate(world::World& world, StepIo&, std::uint8_t slot) {
  State& s = st(world);
  const std::uint8_t plate = s.slots[slot];
  if (plate < 4) {
    world.steps[7] = 0;
    items::inventory::add_to(world, static_cast<std::uint8_t>(FIRST_PLATE_ITEM + plate), 1);
    // Item and flag change at once, while slots keeps the plate so that step 13 can still draw it
    // fading.
    world.save.clear_story_flag(plate_flag(plate, slot));
  }
  State& now = st(world);
  now.active_slot = slot;
  now.glow = 4096;
  go_to_step(world, 13);
  sound::requests::tasks::request(world, PLATE_SOUND);
}

std::int32_t door_read(world::World& world, StepIo& io) {
  State& s = st(world);
  s.plates_in_door = 0;
  for (std::int32_t slot = 0; slot < 4; ++slot) {
    std::uint8_t p = 0;
    while (p < 4 && !world.save.story_flag(plate_flag(p, slot))) ++p;
    // Should several plates have a flag for this slot, the lowest number wins.
    s.slots[static_cast<std::size_t>(slot)] = p < 4 ? p : NO_PLATE;
    if (p < 4) ++s.plates_in_door;
  }
  s.cursor = {0, 0};
  s.active_slot = NO_PLATE;
  next_step(world);
  // Called directly so that the view is drawn on the same pass as the load ends.
  door_fading_in(world, io);
  return 1;
}

void door_fading_in(world::World& world, StepIo& io) {
  if (fade_once(world, false)) next_step(world);
  draw_plates(world, io, NO_PLATE, 0);
  // Still 6 means the fade isn't over; past it, the branch below replaces the step next_step
  // chose.
  if (step(world) == 6) return;
  State& s = st(world);
  if (const std::uint8_t item = used_plate(world)) {
    go_to_step(world, 7);
    s.active_slot = static_cast<std::uint8_t>(item - FIRST_PLATE_ITEM);
  } else {
    go_to_step(world, s.plates_in_door != 0 ? 11 : 15);
  }
}

void plate_door(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // With no plate in the door and none used on it, a sound and message 12 come before the
      // view; otherwise the fade starts at once.
      go_to_step(world, !any_plate_flag(world) && used_plate(world) == 0 ? 1 : 4);
      break;
    case 1:
      sound::requests::sfx::play_at_with_pitch(world, TOUCH_SOUND, event_place(world), 128, 0);
      wait_from(world, 2, 819);
      break;
    case 2: wait(world, 819); break;
    case 3:
      if (answered(world, io, 12)) next_step(world);
      break;
    case 4:
      if (fade_once(world, true)) go_to_step(world, 5);
      break;
    case 5:
      ask_pictures(world, io);
      shared::wait_then(world, io, door_read);
      break;
    case 6: door_fading_in(world, io); break;
    case 7:
      draw_plates(world, io, NO_PLATE, 0);
      if (answered(world, io, 47)) next_step(world);
      break;
    case 8: choose_spot(world, io, true); break;
    case 9:
      draw_plates(world, io, s.active_slot, s.glow);
      s.glow = static_cast<std::int16_t>(s.glow + 64);
      // Rising by 64 from 0, glow passes 4915 after 77 passes; the last 13 draw the plate at full
      // brightness, a short hold before the view closes.
      if (s.glow >= 4915) {
        if (world.save.story_flag(DOOR_SOLVED)) sound::requests::tasks::request(world, SOLVED_SOUND);
        go_to_step(world, 16);
      }
      break;
    case 10:
      draw_plates(world, io, NO_PLATE, 0);
      if (answered(world, io, 48)) go_to_step(world, 8);
      break;
    case 11:
      draw_plates(world, io, NO_PLATE, 0);
      if (answered(world, io, 49)) next_step(world);
      break;
    case 12: choose_spot(world, io, false); break;
    case 13:
      draw_plates(world, io, s.active_slot, s.glow);
      s.glow = static_cast<std::int16_t>(s.glow - 64);
      if (s.glow <= -819) {
        // The slot is emptied here, after the fall from 4096 to -832. The passes at 0 and below
        // show the slot without its plate before the view closes.
        if (s.active_slot < 4) s.slots[s.active_slot] = NO_PLATE;
        go_to_step(world, 16);
      }
      break;
    case 14:
      draw_plates(world, io, NO_PLATE, 0);
      if (answered(world, io, 50)) go_to_step(world, 12);
      break;
    case 15:
      if (answered(world, io, 51)) next_step(world);
      draw_plates(world, io, NO_PLATE, 0);
      break;
    case 16:
      draw_plates(world, io, NO_PLATE, 0);
      if (fade_once(world, true)) next_step(world);
      break;
    default:
      end_event(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      break;
  }
}

}  // namespace game::maps::places::map3_s03
