/*
 * Drives one map place: it obtains the place's models, adds those that fit the player's map cell
 * and the story flags on each update, and sends numbered event scripts to their scenes.
 * init_world_objects must run before update_world_objects, which draws on the handles and angles
 * it leaves in the State. Scenes that span frames keep their position in world.steps[5], and one
 * that waits for files leaves its code through begin_wait for resume_after_loads to pick up. Slot
 * 10 of the save's enemy states is a working copy: choose_enemy_set loads it and each update
 * writes it back.
 */
#include "game/src/maps/places/map2_s00.hpp"

#include <source_location>
#include <utility>

#include "game/src/chars.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/events/items.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s00 {
namespace {

using maps::objects::ByFlag;
using maps::objects::CellTest;
using maps::objects::key;
using maps::objects::PickupPlace;
using Point = std::array<std::int32_t, 3>;

constexpr std::uint32_t CELLS_11_24[] = {key(11, 24)};
constexpr std::uint32_t CELLS_12_17_15[] = {key(12, 17), key(12, 15)};
constexpr std::uint32_t CELLS_14_25[] = {key(14, 25)};
constexpr std::uint32_t CELLS_21_19[] = {key(21, 19)};
constexpr std::uint32_t CELLS_11_26[] = {key(11, 26)};
constexpr std::uint32_t CELLS_19_15[] = {key(19, 15)};

// Rows run parallel to the first eight MESHES, which become near_objects, so a row added or moved
// here needs the same change there. The numbers 150, 151 and 152 are also the flags that scripts
// 13, 14 and 15 pass when they give their item.
constexpr ByFlag NEAR[] = {
    {"SKB2_NEA", CELLS_11_24, {-764641, -1978, 1232195}, 0, 147, {46, -842, -108}},
    {"IRONPIPE", CELLS_11_24, {-768372, -380, 1229910}, 0, 161, {50, 418, 32}},
    {"PPR1_NEA", CELLS_12_17_15, {-633077, 0, 7290}, 0, 148, {0, -588, 0}},
    {"PPR2_NEA", CELLS_12_17_15, {-633241, 0, 9093}, 0, 148, {0, 845, 0}},
    {"MAP_NEAR", CELLS_14_25, {-178970, -13035, 1416249}, 0, 171, {76, 69, 0}},
    {"KEY_HIDE", CELLS_21_19, {760872, -2416, 475627}, 0, 150, {0, 0, 0}},
    {"KEY_NEAR", CELLS_11_26, {-779960, 0, 1542676}, 0, 151, {0, 665, 0}},
    {"KEY_NEAR", CELLS_19_15, {407142, -1433, -136232}, 0, 152, {18, 0, 10}},
};

// Pickup number and story flag both count up from these bases by row of PICKS: row 0 is number 139
// with flag 636, and the last row, 31, is number 170 with flag 667.
constexpr std::int32_t FIRST_PICKUP = 139;
constexpr std::uint32_t FIRST_PICKUP_FLAG = 636;

struct Pick {
  CellTest xp, xo, zp, zo;
  // Used twice: make_pickups puts it in the table that show_pickups reads, and common_pickup
  // passes it to pickups::common, so the object shown and the item given come from one number.
  std::uint64_t kind;
  Point place;
  std::int16_t turn;
};

// Row order is part of the data. Inserting or moving a row shifts the pickup numbers and flags of
// the rows after it, so event places and saved games would point at other pickups.
constexpr Pick PICKS[] = {
    {{1, -2}, {-1, -2}, {1, -1}, {0, 0}, 0, {-256081, 0, -133160}, 1774},
    {{1, 2}, {-1, 2}, {1, -1}, {0, 0}, 3, {227737, 0, -142745}, 102},
    {{1, 2}, {-1, 2}, {1, -1}, {0, 0}, 3, {226508, 0, -141926}, 216},
    {{1, 3}, {-1, 3}, {1, -1}, {0, 0}, 1, {404930, -4710, -145612}, 1228},
    {{1, 3}, {-1, 3}, {1, -4}, {-1, -4}, 3, {396574, 0, -525926}, 318},
    {{1, 3}, {-1, 3}, {1, -4}, {-1, -4}, 5, {394854, 0, -529612}, 273},
    {{1, 3}, {-1, 3}, {1, 6}, {-1, 6}, 1, {462110, -4096, 897884}, 0},
    {{1, 3}, {-1, 3}, {1, 6}, {-1, 6}, 3, {481656, -3727, 898805}, 341},
    {{1, 3}, {-1, 3}, {1, 6}, {-1, 6}, 3, {473989, -4096, 886005}, 682},
    {{1, 3}, {-1, 3}, {1, 8}, {-1, 8}, 3, {462163, -4096, 1225150}, 0},
    {{1, 3}, {-1, 3}, {1, 8}, {-1, 8}, 3, {471646, -4096, 1213911}, 147},
    {{1, -7}, {-1, -7}, {1, 4}, {-1, 4}, 3, {-1020928, -614, 591872}, 682},
    {{1, 5}, {-1, 5}, {1, 3}, {-1, 3}, 3, {758988, 0, 470220}, 284},
    {{1, -2}, {-1, -2}, {1, 9}, {-1, 9}, 1, {-170598, -12697, 1421762}, 1433},
    {{1, -7}, {-1, -7}, {1, 4}, {-1, 4}, 1, {-1019289, -614, 594841}, 227},
    {{1, -5}, {-1, -5}, {1, -1}, {0, 0}, 1, {-724357, 0, -130441}, 0},
    {{1, -5}, {-1, -5}, {1, -2}, {-1, -2}, 3, {-763269, 0, -228724}, 364},
    {{1, -2}, {-1, -2}, {1, -5}, {-1, -5}, 1, {-292896, -2580, -772722}, 170},
    {{1, -2}, {-1, -2}, {1, -4}, {-1, -4}, 3, {-239435, 0, -599797}, 420},
    {{1, -3}, {-1, -3}, {1, -2}, {-1, -2}, 1, {-399069, -4505, -211423}, 1444},
    {{1, -3}, {-1, -3}, {1, -4}, {-1, -4}, 1, {-401031, -4096, -537804}, 0},
    {{1, 4}, {-1, 4}, {1, 10}, {-1, 10}, 1, {590254, -3121, 1562263}, 0},
    {{1, 4}, {-1, 4}, {1, 10}, {-1, 10}, 1, {593240, -3121, 1560174}, 0},
    {{1, -5}, {-1, -5}, {1, 10}, {-1, 10}, 1, {-773734, -4710, 1538457}, 0},
    {{0, 0}, {-1, 1}, {0, 0}, {-1, 1}, 1, {86425, -4710, 72908}, 0},
    {{1, 4}, {-1, 4}, {1, -3}, {-1, -3}, 5, {601292, 2621, -392396}, 1809},
    {{1, 4}, {-1, 4}, {1, -3}, {-1, -3}, 0, {598630, 4259, -389120}, 762},
    {{0, 0}, {-1, 1}, {1, 2}, {-1, 2}, 3, {88453, -2490, 260038}, 273},
    {{0, 0}, {-1, 1}, {1, 2}, {-1, 2}, 3, {91885, -2490, 259993}, 136},
    {{1, -5}, {-1, -5}, {1, 8}, {-1, 8}, 3, {-780083, 0, 1234739}, 682},
    {{1, -5}, {-1, -5}, {1, 8}, {-1, 8}, 3, {-781516, 0, 1233715}, 341},
    {{1, 4}, {-1, 4}, {1, 6}, {-1, 6}, 0, {520847, -4096, 895422}, 113},
};
constexpr std::size_t PICKUP_COUNT = std::size(PICKS);

// Fills in what PICKS leaves out: the flag from the row index, and zero for the first and third
// angles. PICKS[3], for example, gets flag 636 + 3 = 639 and angles {0, 1228, 0}. It runs at
// compile time, as PICKUPS is constexpr.
constexpr std::array<PickupPlace, PICKUP_COUNT> make_pickups() {
  std::array<PickupPlace, PICKUP_COUNT> out{};
  for (std::size_t i = 0; i < PICKUP_COUNT; ++i) {
    const Pick& p = PICKS[i];
    out[i] = {p.xp, p.xo, p.zp, p.zo, p.kind, FIRST_PICKUP_FLAG + static_cast<std::uint32_t>(i), p.place, {0, p.turn, 0}};
  }
  return out;
}
constexpr std::array<PickupPlace, PICKUP_COUNT> PICKUPS = make_pickups();

constexpr Point AXLE_A{839680, 0, -327680};
constexpr Point AXLE_B{-143360, 0, 1474560};
constexpr Point GATE{-1077248, 0, -425984};
constexpr Point CHAIN{-1073152, 0, -425984};
constexpr Point HUM_NEAR{-176128, -4096, 1417216};
constexpr Point HUM_FAR{970752, -4096, 1417216};
constexpr std::uint32_t HUM_SOUND = 1482;
// The level at which a rising hum counts as fully on. It is shifted right by 5 before use, so 3072
// reaches the sound call as 96.
constexpr std::int16_t HUM_FULL = 3072;

// init_world_objects cuts this list up by position: 0 to 7 near objects, 8 to 10 lock slots, 11 to
// 14 the two axle pairs, 15 the gate, 16 to 22 whole then broken chains, 23 to 25 drill, chainsaw
// and pad, 26 to 31 pickup meshes. Repeated names stay in the list, as each entry fills its own
// slot.
constexpr const char* MESHES[] = {
    "SKB2_NEA", "IRONPIPE", "PPR1_NEA", "PPR2_NEA", "MAP_NEAR", "KEY_HIDE", "KEY_NEAR", "KEY_NEAR",
    "JO0A_HID", "JO0B_HID", "JO0C_HID", "AXIS1_HI", "AXIS2_BA", "AXIS1_HI", "AXIS2_BA", "DOOR1_BA",
    "CHAIN1_1", "CHAIN1_2", "CHAIN1_3", "CHAIN2_1", "CHAIN2_2", "CHAIN2_3", "CHAIN2_4", "DRILL_NE",
    "CHAINSAW", "PAD_NEAR", "AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
void set(world::World& world, std::int32_t f) { world.save.set_story_flag(f); }
void clear(world::World& world, std::int32_t f) { world.save.clear_story_flag(f); }

std::uint64_t turn(std::int32_t x, std::int32_t y, std::int32_t z) { return map::objects::pack_angles(x, y, z); }

// As a default argument, site is evaluated where add is called, so each calling line passes its
// own location. Taken inside the body instead, it would be the same for all objects.
void add(world::World& world, std::uint64_t object, const Point& at, std::uint64_t angles,
         std::source_location site = std::source_location::current()) {
  map::objects::add(world, object, std::nullopt, site, at, angles);
}

// Adds the objects of the cells that have no branch of their own in update_world_objects, and
// collects the bits that become the drawing mode there. mode_bits is left alone outside the bridge
// cells.
void in_cell(world::World& world, std::int32_t cx, std::int32_t cz, std::int32_t& mode_bits) {
  State& s = st(world);
  const bool lock_cells = (cx == 19 || cx == 20) && cz == 22;
  if (lock_cells) {
    constexpr std::int32_t HEIGHTS[] = {-3317, -2334, -1310};
    for (std::size_t i = 0; i < 3; ++i) {
      // Flags 154, 155 and 156 each take one lock slot away, from the first height to the last.
      if (!flag(world, 154 + static_cast<std::int32_t>(i))) {
        add(world, s.lock_slots[i], {458506, HEIGHTS[i], 885760}, 0, std::source_location::current());
      }
    }
    add(world, s.pad, {482024, -4136, 885813}, turn(0, 2201, 0));
  } else if ((cx == 19 || cx == 20) && cz == 24) {
    add(world, s.pad, {476370, -3706, 1225170}, turn(0, 962, 0));
  } else if (cx == 9 && cz == 13) {
    add(world, s.gate, GATE, turn(0, s.gate_angle, 0));
    // Flag 170 removes the chains altogether; until then flag 169 chooses the four broken pieces
    // over the three whole ones.
    if (!flag(world, 170)) {
      if (flag(world, 169)) {
        // The first two broken pieces share the gate's position and angle, so they swing with it.
        // The other two stay unturned at CHAIN, 4096 further along x.
        for (std::size_t i = 0; i < 2; ++i) add(world, s.broken_chains[i], GATE, turn(0, s.gate_angle, 0));
        for (std::size_t i = 2; i < 4; ++i) add(world, s.broken_chains[i], CHAIN, 0);
      } else {
        for (std::size_t i = 0; i < 3; ++i) add(world, s.whole_chains[i], CHAIN, 0);
      }
    }
  }
  const bool bridge = (cx == 21 || cx == 22) && (cz == 13 || cz == 14);
  if (cx == 21 && cz == 13) {
    // The bits are chosen before the flag can be cleared below, so the frame in which the player
    // passes x 811008 (0xC6000) still uses 4 and the next one uses 2.
    mode_bits = flag(world, 163) ? 4 : 2;
    if (flag(world, 163) && world.corve.x > 0xC6000) clear(world, 163);
  }
  if (bridge) {
    for (const std::uint64_t axle : s.bridge_axles_a) add(world, axle, AXLE_A, turn(0, 0, s.bridge_angle));
    // Without flag 166 the bridge is up. In cell (21, 13) with flag 163 also clear, the bits are 2
    // + 8 = 10, which gives drawing mode 11.
    if (!flag(world, 166)) mode_bits += 8;
    // Flag 925 is kept as the opposite of 923, but it is refreshed only while the player is in a
    // bridge cell.
    if (flag(world, 923)) {
      clear(world, 925);
    } else {
      set(world, 925);
    }
  }
}

void light_presets(world::World& world, std::int32_t cx, std::int32_t cz) {
  State& s = st(world);
  const bool lit = flag(world, 159) && !flag(world, 134);
  // Applies a preset pair only when its number differs from the one remembered. The 0 set by
  // init_world_objects matches none of 1 to 3, so the first call after it applies a pair.
  const auto once = [&](std::uint8_t which, auto&& apply) {
    if (s.environment == which) return;
    apply();
    s.environment = which;
  };
  if ((cx == 19 || cx == 20) && cz == 24) {
    once(3, [&] { environment::set_presets(world, 13, 13); });
  } else if ((cx == 19 || cx == 20) && cz == 22) {
    if (lit) {
      once(1, [&] { environment::set_presets(world, 6, 3); });
    } else {
      once(3, [&] { environment::set_presets(world, 13, 13); });
    }
  } else if (cx == 22 && cz == 25) {
    once(2, [&] {
      environment::set_presets(world, 6, 3);
      // Inside once, this happens on the change into the preset and not on each frame, so it does
      // not keep forcing the flashlight off.
      flashlight::set(world, false);
    });
  } else {
    once(1, [&] {
      if (lit) {
        environment::set_presets(world, 6, 3);
      } else {
        environment::set_presets(world, 1, 1);
        flashlight::set(world, false);
      }
    });
  }
}

// Message 46, then item 32; the world stands still while creatures live.
void read_then_take(world::World& world, StepIo& io) {
  if (events::creatures_alive(world)) world.clock.delta_time = 0;
  switch (world.steps[5]) {
    case 0:
      corve::scripts::freeze(world);
      events::advance(world, false);
      break;
    case 1:
      if (events::messages::draw_map_message(world, io, 46) >= 1) events::advance(world, false);
      break;
    // Called on each step from 2 on, so take_item carries the rest of the scene: one of item 32,
    // flag 175, message 6.
    default: events::items::take_item(world, io, 32, 1, 175, 6); break;
  }
}

// The note of picture 1865: read on bending down, it swaps item 84 for 65.
void read_the_note(world::World& world, StepIo& io) {
  // While this returns true it owns the scene; the steps below run only once it has given way.
  // Going back to step 0 hands control to it again.
  if (inspect::bend_and_read(world, io.loads, 1865)) return;
  switch (world.steps[5]) {
    case 5:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) next_step(world);
      break;
    case 6: next_step(world); break;
    case 7: {
      events::screen::draw_picture(world, io);
      const std::int32_t answer = events::messages::draw_map_message(world, io, 27);
      // Answer 1 makes the swap in step 8, answer 2 passes over it to the closing fade, and answer
      // 3 starts the reading again. With no answer yet the step repeats, redrawing picture and
      // message.
      if (answer == 1) go_to_step(world, 8);
      if (answer == 2) go_to_step(world, 9);
      if (answer == 3) go_to_step(world, 0);
      break;
    }
    case 8:
      items::inventory::add_to(world, 65, 1);
      set(world, 149);
      items::inventory::remove_from(world, 84, true);
      next_step(world);
      break;
    case 9:
      events::screen::draw_picture(world, io);
      if (fade_once(world, true)) next_step(world);
      break;
    case 10:
      if (fade_once(world, false)) next_step(world);
      break;
    case 11:
      // This wait ends through steps[6], not steps[5]: corve_move is called on each frame until
      // that counter stands at 2 or more.
      if (world.steps[6] >= 2) next_step(world);
      else corve_move(world, 60);
      break;
    default: end_event(world); break;
  }
}

// The dimmed picture 1869 and its message.
void dimmed_picture(world::World& world, StepIo& io) {
  // Written on each frame ahead of the switch, so every draw_picture call in this scene finds the
  // dimming in place.
  auto& picture = world.events.picture;
  picture.dim = 1;
  picture.brightness = 72;
  switch (world.steps[5]) {
    case 0:
      corve::scripts::freeze(world);
      picture.ticket = world.files.request_picture(io.loads, world.data->record_name(1869));
      picture.requested = 1;
      next_step(world);
      fade_once(world, true);
      break;
    case 1:
      // The picture is first drawn in step 3, after this fade has finished and step 2 has seen the
      // loads complete.
      if (fade_once(world, true)) go_to_step(world, 2);
      break;
    case 2:
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 3:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) next_step(world);
      break;
    case 4:
      events::screen::draw_picture(world, io);
      // Flag 916 is set at the end of this scene, so a later run shows message 54 in place of 52
      // while the flag stands.
      if (events::messages::draw_map_message(world, io, flag(world, 916) ? 54 : 52) > 0) next_step(world);
      break;
    case 5:
      events::screen::draw_picture(world, io);
      if (fade_once(world, true)) next_step(world);
      break;
    default:
      end_event(world);
      // The fade values are written after end_event, so they replace whatever it leaves there.
      world.fade.speed = 0;
      world.fade.status = 7;
      // These pair with scripts 13, 14 and 15: an item taken while its flag here is set also sets
      // the flag one higher, 917, 919 or 921.
      for (const std::int32_t f : {916, 918, 920}) set(world, f);
      break;
  }
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

std::int32_t light_value(const world::World& world) {
  const State* s = peek<State>(world.place);
  return s ? s->light : 0;
}

bool waits_for_loads(world::World& world) {
  const State* s = peek<State>(world.place);
  return s && s->wait_code != 255;
}

void choose_enemy_set(world::World& world) {
  const std::int32_t chosen = enemy_set(world);
  world.chars.spawn_list = static_cast<std::size_t>(chosen);
  auto& states = world.save.enemy_states;
  // Overwrites the working word with the saved word of the chosen set. Changes made to slot 10
  // since the last write-back in update_world_objects are lost here.
  states[10] = states[static_cast<std::size_t>(chosen)];
}

std::int32_t enemy_set(world::World& world) {
  // The order gives the priority: with 172 and 173 both set the answer is 0. Flag 173 leads to set
  // 2 instead of 1 while 131 is set and 181 is not. With none of the three set, 172 is set, so
  // later calls take this first exit.
  if (flag(world, 172)) return 0;
  if (flag(world, 173)) return flag(world, 131) && !flag(world, 181) ? 2 : 1;
  if (flag(world, 174)) return 2;
  set(world, 172);
  return 0;
}

void init_world_objects(world::World& world, StepIo&) {
  st(world).hum = 0;
  std::array<std::uint64_t, std::size(MESHES)> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, MESHES[i]);
  State& s = st(world);
  // The offsets from here on follow the layout of MESHES; a name inserted there moves all the
  // offsets after it.
  s.near_objects.assign(made.begin(), made.begin() + 8);
  std::copy_n(made.begin() + 8, 3, s.lock_slots.begin());
  std::copy_n(made.begin() + 11, 2, s.bridge_axles_a.begin());
  std::copy_n(made.begin() + 13, 2, s.bridge_axles_b.begin());
  s.gate = made[15];
  std::copy_n(made.begin() + 16, 3, s.whole_chains.begin());
  std::copy_n(made.begin() + 19, 4, s.broken_chains.begin());
  s.drill = made[23];
  s.chainsaw = made[24];
  s.pad = made[25];
  std::copy_n(made.begin() + 26, 6, s.pickup_meshes.begin());
  s.environment = 0;
  s.bridge_angle = 0;
  s.gate_angle = 0;
  if (!flag(world, 146) || (flag(world, 193) && !flag(world, 34))) world.play_flags.set(flag_words::play::HOLD_SPAWNS);
  if (flag(world, 159)) s.light = 0x64000;
  // The angles are rebuilt from the flags, so a bridge still up or a gate already opened looks
  // right when the place is entered again.
  if (!flag(world, 166)) s.bridge_angle = -568;
  if (flag(world, 168)) s.gate_angle = 91;
  choose_enemy_set(world);
  auto& states = world.save.enemy_states;
  // Must follow choose_enemy_set, which overwrites slot 10. It clears bits 8, 26 and 27 until
  // script 20 has set flag 162.
  if (flag(world, 132) && !flag(world, 162)) states[10] &= ~((1u << 8) | (1u << 26) | (1u << 27));
  // Difficulty -1 reserves 2 places, 0 reserves 3 and any other value 4; the limit is one more, so
  // 3, 4 or 5.
  const std::size_t n = world.save.difficulty == -1 ? 2 : world.save.difficulty == 0 ? 3 : 4;
  world.chars.limit = n + 1;
  chars::reserve_place(world, n);
}

// Splits on the player's cell: the generator room and the drill room have their own branches, and
// all other cells go through in_cell. The hum is carried between frames in the State, while the
// mode bits start at 0 on each call.
void update_world_objects(world::World& world, StepIo&) {
  const std::vector<std::uint64_t> near = st(world).near_objects;
  const std::int32_t cx = maps::objects::key_axis(world.corve.x), cz = maps::objects::key_axis(world.corve.z);
  std::int32_t mode_bits = 0;
  const bool generator_room = cx == 14 && cz == 25;
  const bool drill_room = cx == 22 && cz == 25;
  const bool saw_cells = (cx == 13 || cx == 14) && cz == 13;
  if (generator_room) {
    State& s = st(world);
    // This second axle pair turns by the same bridge_angle as the pair in_cell adds, so both
    // places show the bridge in one position.
    for (const std::uint64_t axle : s.bridge_axles_b) add(world, axle, AXLE_B, turn(0, 0, s.bridge_angle));
    maps::objects::show_by_flag(world, near, NEAR);
    add(world, st(world).pad, {-181182, -14143, 1413939}, turn(0, 2048, 0));
    if (flag(world, 164)) {
      State& h = st(world);
      if (h.hum == 255) {
        // Adds a quarter of the frame's time, so a rise from 0 takes about 4 * 3072 = 12288 time
        // units, after which the level is held at HUM_FULL.
        h.hum_level = static_cast<std::int16_t>(h.hum_level + world.clock.delta_time / 4);
        if (h.hum_level > HUM_FULL) {
          h.hum_level = HUM_FULL;
          h.hum = 1;
        }
      } else if (h.hum == 0) {
        h.hum = 1;
        h.hum_level = HUM_FULL;
        sound::requests::tasks::request(world, HUM_SOUND);
      }
      sound::requests::update_with_falloff(world, HUM_SOUND, HUM_NEAR, st(world).hum_level >> 5, 0x20000, 0);
    }
  } else {
    maps::objects::show_by_flag(world, near, NEAR);
    if (drill_room) {
      if (flag(world, 164)) {
        if (st(world).hum == 0) {
          st(world).hum = 1;
          sound::requests::tasks::request(world, HUM_SOUND);
        }
        sound::requests::update_with_falloff(world, HUM_SOUND, HUM_FAR, 128, 0x10000, 0);
      }
      // Flag 64 is the one script 5 passes when it gives item 130. Until it is set the drill is
      // added here and flag 66 stays set; flags 63 and 65 do the same for the chainsaw, with
      // script 6.
      if (flag(world, 64)) {
        clear(world, 66);
      } else {
        add(world, st(world).drill, {969585, -1150, 1413308}, turn(31, 85, -2053));
        set(world, 66);
      }
    } else {
      in_cell(world, cx, cz, mode_bits);
      // Outside the two humming rooms the sound is stopped once. Setting hum to 0 also makes the
      // next entry request it again.
      if (st(world).hum != 0) {
        st(world).hum = 0;
        sound::requests::stop(world, HUM_SOUND);
      }
      if (saw_cells) {
        if (flag(world, 63)) {
          clear(world, 65);
        } else {
          add(world, st(world).chainsaw, {-337100, -2867, -375193}, turn(-193, 205, -82));
          set(world, 65);
        }
      }
    }
  }
  // In the two saw cells the presets are left as they were.
  if (!saw_cells) light_presets(world, cx, cz);
  if (flag(world, 886) && flag(world, 888) && flag(world, 890)) set(world, 892);
  if (flag(world, 900) && flag(world, 902) && flag(world, 904) && flag(world, 906)) set(world, 908);
  // The spawn list's own enemy-state slot keeps the map's word.
  enemy_set(world);
  // Starting at 10 makes the copy below a copy onto itself when there is no map record or no valid
  // spawn list, so no other slot is touched.
  std::size_t slot = 10;
  const auto* record = world.data->map("map2_s00");
  if (record && world.chars.spawn_list && *world.chars.spawn_list < record->spawn_sets.size()) {
    slot = record->spawn_sets[*world.chars.spawn_list].save_word;
  }
  auto& states = world.save.enemy_states;
  // Writing back on each update lets choose_enemy_set switch to another list and later return to
  // this one's word.
  if (slot < states.size()) states[slot] = states[10];
  // The mode is 1 in ordinary cells and at most 1 + 4 + 8 = 13, in cell (21, 13) with the bridge
  // up and flag 163 set.
  world.drawing_mode = static_cast<std::uint32_t>(1 + mode_bits);
  const std::array<std::uint64_t, 6> meshes = st(world).pickup_meshes;
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

bool begin_wait(world::World& world, StepIo& io, std::uint8_t code) {
  // The code is stored before the loads are checked, so a false return leaves the wait standing
  // and waits_for_loads reports it. If the loads are complete it goes straight back to 255.
  st(world).wait_code = code;
  if (!shared::loads_done(world, io)) return false;
  st(world).wait_code = 255;
  return true;
}

bool resume_after_loads(world::World& world, StepIo& io) {
  if (!shared::loads_done(world, io)) return false;
  // The code is cleared before the scene runs, because the scene may call begin_wait again;
  // clearing it afterwards would wipe out the new wait.
  const std::uint8_t code = std::exchange(st(world).wait_code, std::uint8_t{255});
  switch (code) {
    case 0: leaving_cafe_steps(world, io); break;
    case 1: sketchbook_steps(world, io); break;
    case 2: at_water_works(world, io); break;
    case 4: pickups::paper_map_question(world, io, 2, 60); break;
    default: break;  // the lock scene (3) goes on at its next step by itself
  }
  return true;
}

pickups::Common common_pickup(const world::World& world, std::int32_t number) {
  // Numbers outside 139 to 170 get the fallback, including the 0 that event uses when there is no
  // place. Number 142 is row 3, with kind 1 and flag 639.
  if (number < FIRST_PICKUP || number >= FIRST_PICKUP + static_cast<std::int32_t>(PICKUP_COUNT)) {
    return pickups::FALLBACK;
  }
  const auto i = static_cast<std::size_t>(number - FIRST_PICKUP);
  return pickups::common(world, PICKS[i].kind, static_cast<std::int32_t>(FIRST_PICKUP_FLAG + i));
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  const auto take = [&](const pickups::Common& p) {
    events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
  };
  // Leaves exactly one of flags 172 to 174 set, then reloads the spawn list and the working word.
  // The flags must come first, since enemy_set reads them.
  const auto switch_set = [&](bool a, bool b, bool c) {
    a ? set(world, 172) : clear(world, 172);
    b ? set(world, 173) : clear(world, 173);
    c ? set(world, 174) : clear(world, 174);
    choose_enemy_set(world);
    // The event ends at once; these switches never froze the player.
    world.play_state = PlayState::Gameplay;
    for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
  };
  // The running event's place number; 0 for an event started without a place.
  const std::int32_t place = world.events.running == 2 ? 0 : world.events.point;
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, place); break;
    case 1: doors::locked(world, io); break;
    case 3: read_then_take(world, io); break;
    case 10: inspect::look_at_picture(world, io, {1945, 21, 0, 0, 0}); break;
    case 11: inspect::look_at_picture(world, io, {1947, 23, 148, 84, 1}); break;
    case 12: read_the_note(world, io); break;
    case 19: dimmed_picture(world, io); break;
    case 29: generator_runs(world, io); break;
    case 4: at_water_works(world, io); break;
    case 7: iron_pipe(world, io); break;
    case 8: leaving_cafe(world, io); break;
    case 9: sketchbook(world, io); break;
    case 17: picture_lock(world, io); break;
    case 18: darkness(world, io); break;
    case 21: generator_and_bridge(world, io); break;
    case 22: bridge_switch(world, io); break;
    case 23: gate_locked(world, io); break;
    case 24: chains_break(world, io); break;
    case 25: take_town_paper_map(world, io); break;
    case 14: {
      // Read before the call, because take_from_floor may move the step on. Flag 919 then follows
      // only the frame that began in step 6.
      const bool adding = world.steps[5] == 6;
      pickups::take_from_floor(world, io, 67, 1, 151, 29);
      if (adding && flag(world, 918)) set(world, 919);
      break;
    }
    case 16:
      // This is the item the note gave in exchange for item 84. Flag 934 is set from the scene's
      // first frame, without waiting for the message to end.
      items::inventory::remove_from(world, 65, true);
      events::messages::show_message_with_sound(world, io, 31, 1335, place);
      set(world, 934);
      break;
    case 20:
      items::inventory::remove_from(world, 71, true);
      events::messages::show_message_with_sound(world, io, 39, 1335, place);
      set(world, 162);
      set(world, 914);
      break;
    case 2: take(common_pickup(world, place)); break;
    case 5: take({130, 1, 64, 73}); break;
    case 6: take({133, 1, 63, 76}); break;
    case 13:
      take({66, 1, 150, 28});
      // Flag 150 is tested after take, so 917 is set only once the item has been taken, not while
      // its message is still open.
      if (flag(world, 150) && flag(world, 916)) set(world, 917);
      break;
    case 15:
      take({68, 1, 152, 30});
      if (flag(world, 152) && flag(world, 920)) set(world, 921);
      break;
    case 26: switch_set(true, false, false); break;
    case 27: switch_set(false, true, false); break;
    case 28: switch_set(false, false, true); break;
    default:
      // Scripts past 29 have no scene: the event ends so that play goes on.
      maps::end_event(world);
      break;
  }
}

}  // namespace game::maps::places::map2_s00
