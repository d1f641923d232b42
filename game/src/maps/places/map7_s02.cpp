/*
 * Shows the objects of a hospital map and runs its room sounds, on top of shared hospital routines
 * that reach this map's State through FLOOR. init_world_objects registers the mesh names and keeps
 * the resulting keys in the State; it has to run before update_world_objects, which shows the
 * objects again on each frame. What is shown follows from the story flags and the cell the player
 * stands in, so a pickup or a solved puzzle changes a room by way of a flag. The hum and the
 * chains keep their timing in the same State.
 */
#include "game/src/maps/places/map7_s02.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <source_location>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/data.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s02 {
namespace {

using Angles = std::array<std::int16_t, 3>;
using objects::key;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// As a default argument, the source location is taken where add is called, so objects::show gets
// the caller's position and not the one of this wrapper. Wrapping add once more without passing
// `site` on would give its calls one shared position.
void add(world::World& world, std::uint64_t object, const Point& at, const Angles& angles = {0, 0, 0},
         std::source_location site = std::source_location::current()) {
  objects::show(world, object, at, angles, site);
}

// The areas of the ByFlag list, one each.
constexpr std::uint32_t A_C0B[] = {0xC0B}, A_F12[] = {0xF12}, A_E0F[] = {0xE0F}, A_E14[] = {0xE14},
                        A_D11[] = {0xD11}, A_E12[] = {0xE12}, A_D13[] = {0xD13}, A_F11[] = {0xF11},
                        A_D0F[] = {0xD0F}, A_F13[] = {0xF13}, A_C0C[] = {0xC0C}, A_C0F[] = {0xC0F},
                        A_D0B[] = {0xD0B}, A_D12[] = {0xD12};

// The order matters: init_world_objects cuts the list by position into six pickups, OBJECT_COUNT
// objects indexed by REF1, SWORD and the like, and six door leaves. The leaves run DR1, DR3, DR2,
// and leaf k is drawn at script.doors[k].
constexpr const char* OWN_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA",
                                      "REF1_HID", "REF2_HID", "DOR1_HID", "DOR2_HID", "DOR3_HID", "DOR4_HID",
                                      "CHAIN1_N", "CHAIN1_H", "SWORD_HI", "FUTA1_HI", "FUTA2_HI", "KEY_HIDE",
                                      "DOOR_HID", "BED3_HID", "COVER_HI", "DR1L_HID", "DR1R_HID", "DR3L_HID",
                                      "DR3R_HID", "DR2L_HID", "DR2R_HID"};
// This guards the total alone; two names swapped would still pass and draw the wrong mesh.
static_assert(std::size(OWN_MESHES) == 6 + OBJECT_COUNT + 6);

constexpr Point SWORD_STAND{83148, 0, -248832};
constexpr Point DOORS_AT[] = {{86630, -3276, -245760}, {86630, -409, -245760}, {86630, -409, -251904},
                              {86630, -3276, -251904}};
constexpr Point LID{-245760, 0, -576716};
constexpr Point HUM_AT{742604, -4915, -245760};
constexpr std::uint32_t HUM_SOUNDS[] = {1495, 1503};
constexpr std::int32_t FIRST_AREA = 212;

// The next draw of the World's generator, bits 17 and up.
std::uint32_t roll(world::World& world) { return world.random.next() >> 17; }

void sword_room(world::World& world) {
  const State& s = st(world);
  // Flag 557 swaps REF1 for REF2 with its four doors, each turned by its own door_angles entry.
  // The sword is drawn just in the other branch, so with 557 set it is gone even if 538 is clear.
  if (flag(world, 557)) {
    add(world, s.objects[REF2], SWORD_STAND);
    for (std::size_t d = 0; d < 4; ++d) add(world, s.objects[DOR1 + d], DOORS_AT[d], {0, s.door_angles[d], 0});
  } else {
    add(world, s.objects[REF1], SWORD_STAND);
    if (!flag(world, 538)) add(world, s.objects[SWORD], SWORD_STAND);
  }
  if (flag(world, 552)) {
    add(world, s.objects[CHAIN_UP], {83148, 84, -248832});
  } else {
    add(world, s.objects[CHAIN_DOWN], {83148, 1269, -248832});
  }
  // Which chain scene follows is kept in two flags, from the sword and the
  // chain alone.
  const bool sword = flag(world, 538), pulled = flag(world, 552);
  const auto keep = [&](std::int32_t f, bool on) {
    if (on) {
      world.save.set_story_flag(f);
    } else {
      world.save.clear_story_flag(f);
    }
  };
  // Worked out afresh on each frame spent in this cell, so 553 and 554 are never left set together
  // here. With 538 set and 552 clear, 553 is on and 554 off; once 552 is set they change places;
  // without 538 both are off.
  keep(553, sword && !pulled);
  keep(554, sword && pulled);
}

void box_room(world::World& world) {
  const State& s = st(world);
  if (flag(world, 486)) {
    // Flag 486 swaps FUTA1 for FUTA2 and brings out the key, which stays until 529 is set. The
    // sound further down needs 486 too and stops with 549, the flag that also stops the hum's
    // updates.
    if (!flag(world, 529)) add(world, s.objects[KEY], LID, {0, 2048, 0});
    add(world, s.objects[FUTA2], LID, {0, 2048, 0});
  } else {
    add(world, s.objects[FUTA1], LID, {0, 2048, 0});
  }
  if (flag(world, 486) && !flag(world, 549)) hospital::box_room_sound(world, FLOOR);
}

void by_area(world::World& world) {
  const State& s = st(world);
  // The player's cell alone decides, so objects of other cells are not shown by this switch. The
  // door leaves appear in two cells, hence the shared case.
  switch (objects::cell_key(world.corve.x, world.corve.z)) {
    case 0xE11: sword_room(world); break;
    case 0xE0D:
    case 0xF0F:
      for (std::size_t k = 0; k < 6; ++k) add(world, s.door_leaf_objects[k], {-413286, 0, s.script.doors[k]});
      break;
    case 0xF0C:
      if (!flag(world, 478) && world.corve.z < -77824) {
        // Set before the sound is asked for and tested above, so the sound plays once in a game,
        // the first time the player is past z -77824 in this cell.
        world.save.set_story_flag(478);
        const std::int32_t balance = sound::requests::sfx::stereo_balance(world, {573440, -4915, -96256});
        sound::requests::sfx::play_sound(world, 1528, balance, 0);
      }
      break;
    case 0xC0E: box_room(world); break;
    case 0xD15: add(world, s.objects[DOOR], s.door_place.at, s.door_place.angles); break;
    default: break;
  }
}

// The machine room's hum: asked for on coming in, kept at the level heard
// while there, keyed off once on leaving.
void hum(world::World& world) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const bool inside = x >= 655360 && x <= 819199 && z >= -327679 && z <= -163840;
  State& s = st(world);
  if (inside) {
    // With 549 set the levels are no longer updated, but hum_state is left alone, so a hum already
    // asked for is still keyed off when the player leaves.
    if (flag(world, 549)) return;
    if (s.hum_state == 0) {
      sound::requests::tasks::request(world, 1503);
      st(world).hum_state = 1;
    } else {
      for (const std::uint32_t n : HUM_SOUNDS) sound::requests::update_with_falloff(world, n, HUM_AT, 128, 0x10000, 0);
    }
  } else if (s.hum_state == 1) {
    for (const std::uint32_t n : HUM_SOUNDS) sound::notes::direct::key_off(world, n);
    st(world).hum_state = 0;
  }
}

}  // namespace

// After the position come two flags: one that must be set for the object to show, then one that
// must be clear. KAIGAR_H with 0, 498 and KAIGAR2_ with 498, 0 stand at one place, so setting 498
// swaps them. Entries are matched to flag_objects by index, not by name; KEY_HIDE stands here
// twice under different flags.
const std::array<objects::ByFlag, FLAG_OBJECTS> BY_FLAG{{
    {"DIARY_HI", A_C0B, {-737280, 0, -576532}, 569, 0, {0, 2048, 0}},
    {"KAIGAR_H", A_F12, {229376, -7782, -78848}, 0, 498, {0, 2048, 0}},
    {"KAIGAR2_", A_F12, {229376, -7782, -78848}, 498, 0, {0, 2048, 0}},
    {"KAIGAL_H", A_F12, {229376, -7782, -87859}, 0, 499, {0, 2048, 0}},
    {"KAIGAL2_", A_F12, {229376, -7782, -87859}, 499, 0, {0, 2048, 0}},
    {"STONE_HI", A_E0F, {-68277, -2908, -252039}, 0, 0, {0, 1024, 0}},
    {"WINDOW_H", A_E0F, {-68263, -5058, -251916}, 0, 0, {0, 1024, 0}},
    {"PAD_NEAR", A_E0F, {-68086, -5077, -241947}, 0, 0, {0, 1197, 0}},
    {"KEYX2_HI", A_E0F, {-68277, -5038, -252313}, 0, 0, {1034, 1024, 0}},
    {"BED3_HID", A_E14, {571801, 0, -244121}, 551, 0, {0, 1024, 0}},
    {"KEY_HIDE", A_E14, {576126, -3317, -241405}, 551, 539, {0, 0, 0}},
    {"ANK_HIDE", A_D11, {88378, -5716, -413119}, 0, 537, {0, 0, 0}},
    {"JELLY_NE", A_E12, {256204, -3686, -250060}, 0, 556, {0, 1024, 0}},
    {"KEY_HIDE", A_E12, {254771, 0, -250265}, 556, 528, {0, 0, 1024}},
    {"WALL9_HI", A_D13, {425574, 0, -407552}, 560, 0, {0, 0, 0}},
    {"DOOR9_HI", A_D13, {425984, -6553, -410419}, 560, 0, {0, 0, 0}},
    {"GOFU_HID", A_F11, {69926, -6553, -78643}, 0, 535, {0, 0, 0}},
    {"DRIVER_H", A_D0F, {-78643, 0, -399155}, 0, 523, {0, 0, 0}},
    {"ZUKAN_HI", A_F13, {408780, 0, -81920}, 0, 0, {0, 0, 0}},
    {"SCRAP_HI", A_F13, {409600, 0, -81920}, 393, 0, {0, 0, 0}},
    {"KUBOMI_H", A_C0C, {-571392, 0, -565657}, 0, 0, {0, 0, 0}},
    {"CAMERA_H", A_C0F, {-80281, -3276, -582451}, 0, 519, {0, 1441, 0}},
    {"RING_NEA", A_D0B, {-730648, -2341, -404873}, 0, 520, {0, 0, -369}},
    {"GOFU_B_H", A_D0B, {-745062, -2334, -414515}, 0, 536, {0, 671, 0}},
    {"GOFUA_HI", A_D12, {244849, -7550, -393910}, 540, 0, {0, 1024, 0}},
    {"GOFUB_HI", A_D12, {244817, -5225, -392904}, 541, 0, {1024, 2048, 0}},
    {"GOFUC_HI", A_D12, {246772, -7415, -392876}, 542, 0, {0, 1024, 0}},
    {"GOFUD_HI", A_D12, {245757, -6530, -392842}, 543, 0, {1024, 0, 0}},
    {"GOFUE_HI", A_D12, {246782, -5198, -392849}, 544, 0, {1024, 0, 0}},
    {"PAD_NEAR", A_D12, {241661, -3358, -405717}, 0, 0, {0, -979, 0}},
}};

State& st(world::World& world) { return held<State>(world.place); }

// The lambda is how the shared hospital code reaches this map's State, seen as hospital::Scenes;
// it goes through st, so this map must be the current place.
const hospital::Floor FLOOR{State::VARIANT, [](world::World& w) -> hospital::Scenes& { return st(w); }, 0x0047000E,
                            0x0047000F, false};

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo& io) {
  st(world).sound_1653_countdown = 0;
  std::array<std::uint64_t, FLAG_OBJECTS> flagged{};
  for (std::size_t i = 0; i < flagged.size(); ++i) flagged[i] = map::objects::set_model_name(world, BY_FLAG[i].name);
  std::array<std::uint64_t, std::size(OWN_MESHES)> own{};
  for (std::size_t i = 0; i < own.size(); ++i) own[i] = map::objects::set_model_name(world, OWN_MESHES[i]);
  std::array<std::uint64_t, BEANS> beans{};
  for (std::size_t n = 0; n < BEANS; ++n) {
    // Two beans share a mesh: n of 0 and 1 give BEAN1_HI, 2 and 3 give BEAN2_HI.
    beans[n] = map::objects::set_model_name(world, fmt::format("BEAN{}_HI", n / 2 + 1));
  }
  State& s = st(world);
  s.flag_objects = flagged;
  std::copy_n(own.begin(), 6, s.pickup_objects.begin());
  std::copy_n(own.begin() + 6, OBJECT_COUNT, s.objects.begin());
  std::copy_n(own.begin() + 6 + OBJECT_COUNT, 6, s.door_leaf_objects.begin());
  s.bean_objects = beans;
  s.script.doors.fill(-249446);
  s.door_place = {{747621, 0, -434438}, {0, 0, 0}};
  s.door_follows_track = 0;
  s.door_angles = {};
  s.cursor_picture.reset();
  hospital::ask_cursor_picture(world, io.loads, FLOOR);
  const auto& sine = world.data->tables.sine;
  for (Bean& b : st(world).beans) {
    std::uint32_t r[7];
    // Seven draws for each bean, in a fixed order; another count would shift every later draw from
    // the World's generator. The ranges come out as y -5939 to -5531 and z -250142 to -249570.
    for (auto& v : r) v = roll(world);
    b.at = {255180, static_cast<std::int32_t>(r[0] % 409) - 5939, static_cast<std::int32_t>(r[1] % 573) - 250142};
    b.angles = {static_cast<std::int16_t>(r[2] & 0xFFF), static_cast<std::int16_t>(r[3] & 0xFFF),
                static_cast<std::int16_t>(r[4] & 0xFFF)};
    b.heading = static_cast<std::uint16_t>(r[5] & 0xFFF);
    // The index runs from 512 to 1023, and a table too short for it gives speed 0 instead of a
    // read past its end. An entry of 4096 would give a speed of 9011, one of 2896 gives 6371.
    const std::size_t i = 512 + (r[6] & 0x1FF);
    const std::int32_t sv = i < sine.size() ? sine[i] : 0;
    b.speed = static_cast<std::int16_t>((sv * 9011) >> 12);
  }
  const auto dimmet = [&](std::int32_t entry, std::uint8_t value) { chars::spawn::set_spawn_flags(world, 7, entry, value); };
  // Difficulty 1 and -1 each change their own set of spawn entries; at other values the entries
  // are left as they are.
  if (world.save.difficulty == 1) {
    dimmet(9, 11);
    for (const std::int32_t e : {12, 13, 14}) dimmet(e, 3);
  } else if (world.save.difficulty == -1) {
    for (const std::int32_t e : {5, 7, 8}) dimmet(e, 0);
  }
}

void update_world_objects(world::World& world, StepIo&) {
  objects::show_by_flag(world, st(world).flag_objects, BY_FLAG);
  by_area(world);
  hum(world);
  world.camera_mode = 1;  // the view word, stored 1 each frame
  objects::show_pickups(world, st(world).pickup_objects, hospital::PICKUPS);
}

void spawn_npcs(world::World& world, StepIo& io) {
  // Other models are freed just when model 7 has to be loaded, so a call with it already in place
  // changes no models.
  if (!chars::models::model_of(world.chars.models, 7)) {
    chars::models::free_models(world);
    chars::models::ask_model(world, io.loads, 7);
  }
  if (flag(world, 529)) {
    chars::spawn::set_spawn_flags(world, 7, 3, 3);
    if (world.save.difficulty == 1) chars::spawn::set_spawn_flags(world, 7, 10, 3);
  }
  // Flag 420 is kept as the opposite of 549, set or cleared on each call.
  if (!flag(world, 549)) {
    world.save.set_story_flag(420);
  } else {
    world.save.clear_story_flag(420);
  }
}

bool waits_for_loads(world::World& world) {
  // peek gives null when the place holds another map's state, so the question can be asked at any
  // time and is then answered with false.
  const State* s = peek<State>(world.place);
  return s && s->waiting_step != NOT_WAITING;
}

// ---- the picture squares and the chains ----

void move_and_draw_cursor(world::World& world, StepIo& io, std::int32_t range) {
  hospital::move_and_draw_cursor(world, io, FLOOR, range);
}

void choose_square(world::World& world, StepIo& io) {
  hospital::choose_square(world, io, FLOOR, SQUARE_SOUND, SOLUTION);
}

void chain_rattle(world::World& world, bool which) {
  std::int16_t& k = st(world).chain_countdowns[which ? 1 : 0];
  // Each chain has its own countdown, and the clamp to 0 is what lets this test see the end of it.
  // At 0, with 555 clear, the rattle plays and a new wait of 4915 to 11467 is drawn, which fits
  // the 16 bits. With 555 set the countdown still runs out, but no sound follows.
  if (k != 0 || flag(world, 555)) {
    k = static_cast<std::int16_t>(std::max(k - world.clock.delta_time, 0));
    return;
  }
  sound::requests::sfx::play_sound(world, 1664, 0, 224);
  st(world).chain_countdowns[which ? 1 : 0] = static_cast<std::int16_t>(roll(world) % 6553 + 4915);
}

pickups::Common common_pickup(const world::World& world, std::int32_t area) {
  // The shared table counts areas from 0, so area 212 becomes 0 and 215 becomes 3.
  return hospital::common_pickup(world, area - FIRST_AREA);
}

}  // namespace game::maps::places::map7_s02
