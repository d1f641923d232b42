// The scripted states' tables and their step.
#include "game/src/corve/map_states.hpp"

#include <algorithm>

#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/logic.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/effects.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::corve::map_states {

namespace {

// Each row holds the control states its place accepts. The step runs no handler for a state
// missing from the current place's row, so a new scripted state has to be added here as well as to
// its handler. Order within a row does not matter, as the search is linear.
constexpr std::uint8_t M0S00[] = {51, 52, 53, 54, 55, 56, 57, 74, 84, 131};
constexpr std::uint8_t M0S01[] = {51, 52, 53, 70, 71, 76, 77, 78, 89, 90, 91, 92, 93, 110, 131, 132};
constexpr std::uint8_t ONLY_STAND[] = {52};
// Shared by map1_s00 and map6_s03, so an edit changes what both places accept.
constexpr std::uint8_t M1S00[] = {52, 87, 88};
constexpr std::uint8_t M1S01[] = {52, 59, 60, 83, 85, 122};
constexpr std::uint8_t M1S02[] = {52, 53, 54, 55, 56, 57, 59, 60, 74, 94, 95, 97, 98, 106};
constexpr std::uint8_t M1S03[] = {52, 59, 60, 85, 86, 99, 100, 107, 108, 122};
constexpr std::uint8_t STAND_AND_SIDES[] = {52, 59, 60};
constexpr std::uint8_t M2S01[] = {51, 52, 111, 113, 131};
constexpr std::uint8_t M3S00[] = {51, 52, 72, 115, 131};
constexpr std::uint8_t M3S03[] = {51, 52, 59, 60, 146, 147, 154};
constexpr std::uint8_t M3S04[] = {51, 52, 59, 60, 125, 131};
constexpr std::uint8_t M3S05[] = {52, 53, 54, 55, 56, 57, 59, 60, 69, 81, 105, 116, 141};
constexpr std::uint8_t M3S06[] = {51, 52, 111, 117, 131};
constexpr std::uint8_t M4S01[] = {51,  52,  53,  69,  72,  105, 116, 118, 119,
                                  120, 121, 124, 130, 131, 140, 142, 153, 186};
constexpr std::uint8_t M4S03[] = {52, 123, 128, 129};
constexpr std::uint8_t M4S04[] = {51, 52, 53, 117, 131, 134, 135};
constexpr std::uint8_t M4S05[] = {52, 53, 54, 55, 56, 57, 109};
constexpr std::uint8_t M5S00[] = {52, 59, 60, 87, 88, 114};
constexpr std::uint8_t M5S02[] = {51, 52, 59, 60, 66, 70, 73, 131, 153, 164, 165, 166, 186};
constexpr std::uint8_t M5S03[] = {51, 52, 59, 60, 69, 105, 131, 159, 169, 187};
constexpr std::uint8_t M6S00[] = {52, 53, 114, 126, 127, 133};
constexpr std::uint8_t M6S01[] = {51, 52, 70, 71, 113, 131, 132};
constexpr std::uint8_t M6S02[] = {51, 52, 53, 71, 111, 131, 132, 175};
constexpr std::uint8_t M6S04[] = {51,  52,  53,  70,  113, 123, 131, 149, 150, 151, 152,
                                  160, 161, 162, 163, 167, 168, 170, 185, 188, 189};
constexpr std::uint8_t M7S00[] = {51, 52, 53, 54, 55, 56, 57, 135, 136, 137, 138, 139};
constexpr std::uint8_t M7S01[] = {51,  52,  53,  54,  55,  56,  57,  59,  60,
                                  72,  131, 145, 148, 155, 156, 157, 158, 167};
constexpr std::uint8_t M7S02[] = {51, 52, 59, 60, 72, 131, 143, 144, 146, 147, 148, 155, 156, 157, 158};
constexpr std::uint8_t M7S03[] = {51,  52,  70,  131, 153, 162, 171, 172, 173, 174,
                                  176, 177, 178, 179, 180, 181, 182, 183, 184, 186};

// The scripted poses a place's own scenes hand the player are enabled in its
// row: map3_s03 and map7_s00 stand him in 51, map7_s03 poses him in 70.
constexpr PlaceList PLACES[] = {
    {"map0_s00", M0S00},           {"map0_s01", M0S01},           {"map0_s02", ONLY_STAND},
    {"map1_s00", M1S00},           {"map1_s01", M1S01},           {"map1_s02", M1S02},
    {"map1_s03", M1S03},           {"map1_s04", ONLY_STAND},      {"map1_s05", ONLY_STAND},
    {"map1_s06", STAND_AND_SIDES}, {"map2_s00", STAND_AND_SIDES}, {"map2_s01", M2S01},
    {"map2_s02", ONLY_STAND},      {"map2_s03", ONLY_STAND},      {"map2_s04", ONLY_STAND},
    {"map3_s00", M3S00},           {"map3_s01", STAND_AND_SIDES}, {"map3_s02", ONLY_STAND},
    {"map3_s03", M3S03},           {"map3_s04", M3S04},           {"map3_s05", M3S05},
    {"map3_s06", M3S06},           {"map4_s00", ONLY_STAND},      {"map4_s01", M4S01},
    {"map4_s02", ONLY_STAND},      {"map4_s03", M4S03},           {"map4_s04", M4S04},
    {"map4_s05", M4S05},           {"map4_s06", ONLY_STAND},      {"map5_s00", M5S00},
    {"map5_s01", ONLY_STAND},      {"map5_s02", M5S02},           {"map5_s03", M5S03},
    {"map6_s00", M6S00},           {"map6_s01", M6S01},           {"map6_s02", M6S02},
    {"map6_s03", M1S00},           {"map6_s04", M6S04},           {"map6_s05", ONLY_STAND},
    {"map7_s00", M7S00},           {"map7_s01", M7S01},           {"map7_s02", M7S02},
    {"map7_s03", M7S03},
};

// Start keyframes that differ by place, looked up by place and state together. They end up in
// Ctx::v for the sounds and do not choose the animation.
constexpr StartKeyframe STARTS[] = {
    {"map1_s01", 59, 873},  {"map1_s01", 60, 888},  {"map1_s02", 59, 903},  {"map1_s02", 60, 918},
    {"map1_s03", 59, 903},  {"map1_s03", 60, 918},  {"map1_s03", 122, 1093}, {"map1_s06", 59, 678},
    {"map1_s06", 60, 693},  {"map2_s00", 59, 946},  {"map2_s00", 60, 961},  {"map2_s01", 113, 723},
    {"map3_s01", 59, 957},  {"map3_s01", 60, 972},  {"map3_s03", 146, 954}, {"map3_s03", 147, 988},
    {"map3_s04", 59, 957},  {"map3_s04", 60, 972},  {"map3_s05", 59, 957},  {"map3_s05", 60, 972},
    {"map4_s01", 69, 678},  {"map4_s03", 123, 877}, {"map4_s04", 117, 678}, {"map5_s00", 59, 831},
    {"map5_s00", 60, 846},  {"map5_s00", 87, 857},  {"map5_s00", 88, 894},  {"map5_s02", 59, 801},
    {"map5_s02", 60, 816},  {"map5_s02", 153, 889}, {"map5_s03", 59, 801},  {"map5_s03", 60, 816},
    {"map5_s03", 69, 828},  {"map6_s00", 114, 956}, {"map6_s01", 113, 700}, {"map6_s02", 111, 915},
    {"map6_s04", 167, 1347}, {"map7_s02", 59, 862}, {"map7_s02", 60, 877},  {"map7_s03", 153, 816},
    {"map7_s03", 162, 837},
};

// The keyframe of a state whose place has no row of its own.
struct Fallback {
  std::int32_t state, keyframe;
};
// Used when STARTS has no row for the place and state. State 59 gives 831 in map5_s00, which has
// its own row, but 927 in map3_s03, which has none for it.
constexpr Fallback FALLBACKS[] = {
    {59, 927},   {60, 942},   {69, 984},   {87, 873},   {88, 910},   {111, 678},  {113, 1084}, {114, 932},
    {117, 723},  {122, 961},  {123, 693},  {146, 1074}, {147, 1108}, {153, 1036}, {162, 1237}, {167, 1070},
};

constexpr Chosen B = Chosen::Blend;
constexpr Chosen S = Chosen::Start;
constexpr std::int32_t P = PLACE_KEYFRAME;

// The columns are the state, its special animation, whether that is blended or started, the start
// keyframe (P looks it up by place), and whether meshes_rule runs afterwards. A state named in
// has_own_step never gets here, so a row for one would have no effect.
constexpr GenericRow GENERIC[] = {
    {72, 340, B, 0, false},    {77, 352, S, 0, false},    {78, 353, S, 0, false},    {83, 355, B, 0, true},
    {86, 362, B, 0, true},     {89, 363, S, 948, false},  {91, 365, B, 1027, false}, {92, 366, B, 0, false},
    {93, 367, B, 1055, false}, {94, 356, B, 0, true},     {95, 368, B, 0, true},     {99, 373, B, 0, true},
    {100, 372, B, 0, true},    {106, 382, B, 0, false},   {107, 384, B, 0, true},    {108, 383, B, 0, true},
    {109, 385, B, 0, false},   {110, 386, B, 0, false},   {111, 387, B, P, false},   {113, 389, B, P, false},
    {114, 390, B, P, false},   {115, 391, B, 699, false}, {116, 392, S, 0, false},   {117, 393, S, P, false},
    {118, 394, B, 750, false}, {119, 395, B, 0, false},   {120, 396, B, 779, false}, {121, 397, B, 807, false},
    {123, 399, B, P, false},   {124, 401, S, 846, false}, {125, 402, S, 0, false},   {126, 403, S, 980, false},
    {127, 404, S, 1002, false}, {128, 405, S, 0, false},  {129, 406, S, 0, false},   {130, 407, S, 967, false},
    {132, 343, B, 0, false},   {133, 408, B, 1039, false}, {135, 410, S, 0, true},   {136, 411, B, 0, true},
    {137, 412, B, 0, true},    {138, 413, B, 728, true},  {139, 414, S, 0, true},    {140, 415, S, 982, false},
    {141, 416, B, 1066, true}, {142, 417, B, 1016, true}, {143, 418, B, 0, true},    {144, 419, S, 0, true},
    {145, 420, S, 0, true},    {146, 421, B, P, true},    {147, 422, S, P, false},   {148, 423, B, 0, true},
    {149, 424, B, 728, false}, {150, 425, S, 793, true},  {152, 427, S, 0, true},    {153, 428, B, P, false},
    {155, 430, B, 678, true},  {156, 431, B, 733, true},  {157, 432, B, 793, true},  {158, 433, B, 834, true},
    {159, 434, S, 170, false}, {160, 435, S, 1126, false}, {162, 437, B, P, true},   {163, 438, S, 0, false},
    {164, 439, S, 0, false},   {166, 441, B, 0, false},   {167, 442, B, P, false},   {168, 443, B, 1363, false},
    {171, 446, B, 937, false}, {172, 447, S, 961, false}, {173, 448, S, 0, false},   {174, 449, S, 0, false},
    {175, 450, B, 0, false},   {182, 457, S, 0, false},   {183, 458, S, 1358, false}, {185, 460, S, 1363, false},
    {187, 462, B, 0, true},    {188, 463, B, 0, true},    {189, 464, S, 0, false},
};

bool listed(std::span<const std::uint8_t> list, std::int32_t state) {
  return std::find(list.begin(), list.end(), state) != list.end();
}

void swap(world::World& world, std::uint32_t code) {
  anims::swap_meshes(world.chars.models, world.chars.models.size(), code);
}

// Hidden with the held weapon's meshes in the stand, else shown with the hand.
void meshes_rule(world::World& world) {
  // The states that call this are not 52 themselves, so their stand branch is taken when the_stop
  // has just entered 52. That is why they call the_stop first: the other way round, the hand would
  // be shown for the step that ends the state.
  if (world.corve.control_state == 52) {
    world.shown_item = 0;
    const std::int32_t code = held_mesh_code(held_weapon(world));
    // A code of -1 means the weapon has no mesh code, and the meshes stay as they were.
    if (code >= 0) swap(world, static_cast<std::uint32_t>(code));
  } else {
    world.shown_item = 1;
    swap(world, 17);
  }
}

// The request is held until a state calls this, then cleared so that it acts once. A state that
// skips the call leaves it pending for a later one.
void the_stop(Corve& c) {
  if (c.script_stop == 0) return;
  enter(c, 52);
  c.script_stop = 0;
}

// Both halves take a status on the state's first step.
void statuses(Corve& c, std::uint8_t status) {
  // Each half has its own started flag, so one that has already started keeps its status while the
  // other takes the new one. The upper step mark is set on every call, not only the first.
  if (c.upper_started == 0) {
    c.upper_anim.status = status;
    c.upper_started = 1;
  }
  if (c.lower_started == 0) {
    c.lower_anim.status = status;
    c.lower_started = 1;
  }
  c.upper_step = 1;
}


// One step's shared values.
struct Ctx {
  world::World& world;
  sounds::Sinks& sinks;
  // Both scale with the step's delta_time and truncate: 136 gives 1638 and 3072, and 68 gives 819
  // and 1536.
  std::int32_t acc = 0, fast = 0;  // the step's speed changes
  std::int32_t v = 0, twist = 0;  // the state's start keyframe and twist, for the sounds and the heading
  Corve& c() { return world.corve; }
  std::int32_t k() const { return world.corve.lower_anim.keyframe; }
  std::string_view place() const { return world.map.name; }
  void blend(std::int32_t id) { logic::blend_to_special(world, id); }
  void start(std::int32_t id) { logic::start_special(world, id); }
};

// Toward 0 while moving: the stand's settling.
void settle(Ctx& x) {
  auto& c = x.c();
  // The floor of 0 keeps the speed from going negative. With a delta_time of 136, a speed of 5000
  // falls by 3276 to 1724, and the next step brings it to 0.
  if (c.step_speed != 0) c.step_speed = static_cast<std::int16_t>(std::max(c.step_speed - 2 * x.acc, 0));
  c.script_speed = c.step_speed;
}

// Toward `target`: from above down by `down`, not below it; from below up
// by `up`, held within 0..target.
void steer(Corve& c, std::int32_t target, std::int32_t down, std::int32_t up) {
  // A speed equal to the target takes the second branch and stays there. The target must not be
  // negative, because std::clamp needs its lower bound no higher than its upper. With a target of
  // 5734 and 1638 up, the speed climbs 0, 1638, 3276, 4914, 5734.
  const std::int32_t v = c.step_speed;
  if (v > target) c.step_speed = static_cast<std::int16_t>(std::max(v - down, target));
  else c.step_speed = static_cast<std::int16_t>(std::clamp(v + up, 0, target));
}

// The place script's movement command: the state it enters for a run (0),
// a walk (1) and the side steps (3, 4); 0 in a column takes nothing.
void command(Corve& c, std::int32_t run, std::int32_t walk, std::int32_t side_a, std::int32_t side_b) {
  // Value 0 of script_move is the run command, not the absence of one, so a state that must not
  // break into a run passes 0 in the run column. Values without a case leave the state alone.
  std::int32_t to = 0;
  switch (c.script_move) {
    case 0: to = run; break;
    case 1: to = walk; break;
    case 3: to = side_a; break;
    case 4: to = side_b; break;
    default: break;
  }
  if (to != 0) enter(c, to);
}

// The walk, run, side steps and stands; false for any other state.
bool movement_state(Ctx& x, std::int32_t state) {
  // The cases that break go on to the_stop after their command, so when both arrive in one step
  // the stop is applied last and state 52 wins. The default returns before that, leaving the stop
  // to own_step.
  auto& c = x.c();
  switch (state) {
    case 52:
      settle(x);
      statuses(c, 52);
      command(c, 0, 0, 56, 57);
      break;
    // Coming from a run, the speed drops by twice acc: at a delta_time of 136 it goes 16384,
    // 13108, 9832, 6556, 5734. Coming from below, it holds until keyframe 2 and only then rises by
    // acc.
    case 53:
      if (c.step_speed > 0x1666) steer(c, 0x1666, 2 * x.acc, 0);
      else steer(c, 0x1666, 0, x.k() >= 2 ? x.acc : 0);
      c.script_speed = c.step_speed;
      statuses(c, 4);
      command(c, 54, 0, 56, 57);
      break;
    case 54:
      steer(c, 0x4000, x.acc, x.fast);
      c.script_speed = c.step_speed;
      statuses(c, 6);
      command(c, 0, 53, 56, 57);
      break;
    case 55:
      // The speed is carried over unchanged. The twist of 0x800 is half of the 0x1000 full turn,
      // so the player moves opposite to the way he faces. No movement command is taken here.
      c.script_speed = c.step_speed;
      statuses(c, 8);
      x.twist = 0x800;
      break;
    case 56: case 57:
      settle(x);
      // The turn is in sixteenths of an angle unit; the end of the step divides it by 16 before
      // adding it to the heading.
      c.script_turn = (state == 56 ? 7 : -7) * x.world.clock.delta_time;
      statuses(c, state == 56 ? 26 : 24);
      // Each side step accepts the change to the other side but passes 0 for its own, so a
      // repeated command does not enter the same state again.
      command(c, 54, 53, state == 57 ? 56 : 0, state == 56 ? 57 : 0);
      c.aim_yaw = static_cast<std::int16_t>(state == 56 ? -320 : 320);
      break;
    case 51: case 131:
      settle(x);
      if (state == 51) x.start(400);
      else x.blend(400);
      command(c, 0, 0, 56, 57);
      break;
    default:
      return false;
  }
  the_stop(c);
  return true;
}

void spill_at(world::World& world, const std::array<std::int32_t, 3>& at) {
  effects::blood::spill_on(world, true, 1, at, 3, 3);
}

// The states with a step of their own; false for any other.
bool own_step(Ctx& x, std::int32_t state) {
  // `state` is the value from the start of the step, so the start keyframe set in a case still
  // belongs to it even when the_stop has already entered 52.
  auto& c = x.c();
  auto& world = x.world;
  auto& shown = world.shown_item;
  // Read once, before a case makes its animation call, so that every keyframe test in a case sees
  // the same value.
  const std::int32_t k = x.k();
  const auto the_stop_here = [&] { the_stop(c); };
  switch (state) {
    case 59: case 60:
      x.blend(state == 59 ? 300 : 301);
      x.v = keyframe_of(x.place(), state);
      the_stop_here();
      return true;
    case 66:
      x.blend(312);
      the_stop_here();
      show_held_item(world, false);
      return true;
    case 69: case 105:
      x.start(331);
      // Neither keyframe table has a row for 105, so it borrows the one for 69; looking up 105
      // would give 0.
      x.v = keyframe_of(x.place(), 69);
      the_stop_here();
      meshes_rule(world);
      return true;
    case 70:
      x.blend(342);
      the_stop_here();
      if (x.place() == "map0_s01") shown = 1;
      return true;
    case 71: x.start(343); the_stop_here(); return true;
    case 73: x.blend(341); the_stop_here(); return true;
    case 74: x.blend(350); the_stop_here(); return true;
    case 76:
      x.start(351);
      the_stop_here();
      // Shown for keyframes 861 to 872 only, since both bounds are exclusive.
      shown = k > 860 && k < 873 ? 1 : 0;
      x.v = 827;
      return true;
    case 81:
      // Before keyframe 1001 the speed is left as it is, from 1001 to 1022 it is steered to 1177,
      // and from 1023 it falls to 0. With the half-turn twist below, this movement is backwards.
      if (k >= 1001 && k <= 1022) steer(c, 1177, 2 * x.acc, x.acc);
      else if (k >= 1023 && c.step_speed != 0) c.step_speed = static_cast<std::int16_t>(std::max(c.step_speed - 2 * x.acc, 0));
      c.script_speed = c.step_speed;
      x.start(360);
      the_stop_here();
      x.twist = 0x800;
      x.v = 998;
      return true;
    case 84:
      x.blend(356);
      c.step_speed = 0;
      // left_hand doubles as the guard for the sound: it is set along with the sound, so later
      // steps in which the map animation state is still 1 do not play it again.
      if (scripts::map_animation_state(world) == 1 && c.left_hand == 0) {
        c.left_hand = 1;
        x.sinks.play_at(1356, {c.x, c.y, c.z}, 128, 0);
      }
      if (k > 982) shown = 1;
      return true;  // a stop waits for the next state that takes it
    case 85:
      x.blend(361);
      // In map1_s03 the hand meshes are fixed and the start keyframe stays 0. Elsewhere the mesh
      // code depends on the upper half's keyframe.
      if (x.place() == "map1_s03") {
        shown = 1;
        swap(world, 17);
      } else {
        show_held_item(world, true);
        x.v = 949;
      }
      the_stop_here();
      return true;
    case 87: case 88:
      x.start(state == 87 ? 358 : 359);
      x.v = keyframe_of(x.place(), state);
      the_stop_here();
      meshes_rule(world);
      return true;
    case 90:
      x.start(344);
      the_stop_here();
      shown = 1;
      return true;
    case 97:
      // Story flag 99 is set here past keyframe 1064, and state 98 clears it again from keyframe
      // 1147, so the two states work as a pair.
      if (k > 1064) world.save.set_story_flag(99);
      shown = k < 1090 ? 1 : 0;
      x.blend(370);
      the_stop_here();
      x.v = 1062;
      return true;
    case 98:
      x.blend(371);
      the_stop_here();
      if (k >= 1147) world.save.clear_story_flag(99);
      x.v = 1062;
      return true;
    case 122:
      if (x.place() == "map1_s03") x.blend(398);
      else x.start(398);
      x.v = keyframe_of(x.place(), 122);
      the_stop_here();
      return true;
    case 134:
      x.blend(409);
      the_stop_here();
      show_held_item(world, false);
      // With an odd status, both halves follow the animation clock of character slot 0, shifted by
      // the distance of this animation's start from keyframe 261. A start of exactly 261 adds
      // nothing, so a slot at keyframe 300 puts the player at 300 too. Without slots the base is
      // 0.
      if (c.lower_anim.status & 1) {
        const std::int32_t base = world.chars.slots.empty() ? 0 : world.chars.slots[0].anim.time;
        const std::int32_t t = maths::add(base, maths::mul(map_anim_start(world, c.lower_anim.status) - 261, 4096));
        c.upper_anim.time = c.lower_anim.time = t;
        the_stop_here();
        // The keyframe is the time without its 12 fraction bits, and is rewritten here so that the
        // two agree.
        c.upper_anim.keyframe = c.lower_anim.keyframe = static_cast<std::int16_t>(t >> 12);
      }
      return true;
    case 151:
      // A keyframe can last several steps, so the flag limits the spill to one for each. Keyframe
      // 1114 clears it so that 1117 can spill again, and 1125 clears it after the second.
      if ((k == 1113 || k == 1117) && (c.flags & ONCE_EVENT) == 0) {
        spill_at(world, {61194, -204, 417792});
        c.flags |= ONCE_EVENT;
      } else if (k == 1114 || k == 1125) {
        c.flags &= ~ONCE_EVENT;
      }
      x.blend(426);
      the_stop_here();
      x.v = 1106;
      return true;
    case 154:
      shown = k > 1078 ? 1 : 0;
      x.blend(429);
      the_stop_here();
      x.v = 1006;
      return true;
    case 161:
      x.start(436);
      the_stop_here();
      // Placed after the_stop, so at keyframe 1236 the change to 189 also overrides a stop taken
      // in the same step. The follow-on state must be in the place's row as well; map6_s04 lists
      // both.
      if (k == 1236) enter(c, 189);
      x.v = 1207;
      return true;
    case 165:
      if (k == 975) c.flags &= ~ONCE_EVENT;
      // The shot and the spill happen once, at keyframe 958, however many steps it lasts; reaching
      // 975 makes them possible again.
      if (k == 958 && (c.flags & ONCE_EVENT) == 0) {
        effects::gunfire::shot(world, 32, 832, c.heading(), 0);
        spill_at(world, {575037, -2252, 93224});
        c.flags |= ONCE_EVENT;
      }
      x.start(440);
      the_stop_here();
      x.v = 953;
      return true;
    case 169:
      shown = k > 883 ? 1 : 0;
      x.blend(444);
      the_stop_here();
      x.v = 864;
      return true;
    case 170:
      x.blend(445);
      the_stop_here();
      shown = k > 1416 ? 1 : 0;
      x.v = 1411;
      return true;
    case 176:
      shown = 0;
      x.blend(451);
      the_stop_here();
      x.v = 1087;
      return true;
    case 177: case 178: case 180: case 184:
      shown = 0;
      x.blend(state == 177 ? 452 : state == 178 ? 453 : state == 180 ? 455 : 459);
      the_stop_here();
      return true;
    case 179:
      shown = k < 1221 ? 1 : 0;
      x.blend(454);
      the_stop_here();
      x.v = 1198;
      return true;
    case 181:
      shown = 0;
      x.start(456);
      the_stop_here();
      return true;
    case 186:
      x.blend(461);
      // Only map5_s02 has a start keyframe for this state; other places pass 0.
      x.v = x.place() == "map5_s02" ? 889 : 0;
      the_stop_here();
      return true;
    default:
      return false;
  }
}

void generic_step(Ctx& x, const GenericRow& row) {
  if (row.chosen == Chosen::Blend) x.blend(row.special);
  else x.start(row.special);
  x.v = row.start == PLACE_KEYFRAME ? keyframe_of(x.place(), row.state) : row.start;
  // The stop comes after the keyframe is chosen and before the meshes, so that meshes_rule sees
  // the stand if it has just been entered.
  the_stop(x.c());
  if (row.meshes) meshes_rule(x.world);
}

// Whether the state has a step of its own (whatever the place).
bool has_own_step(std::int32_t s) {
  // This list must match the cases of movement_state and own_step. A state handled there but
  // missing here would be sent to the GENERIC search and, without a row, do nothing.
  switch (s) {
    case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 59: case 60: case 66: case 69: case 70:
    case 71: case 73: case 74: case 76: case 81: case 84: case 85: case 87: case 88: case 90: case 97: case 98:
    case 105: case 122: case 131: case 134: case 151: case 154: case 161: case 165: case 169: case 170: case 176:
    case 177: case 178: case 179: case 180: case 181: case 184: case 186:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::span<const PlaceList> place_lists() { return PLACES; }
std::span<const StartKeyframe> start_keyframes() { return STARTS; }
std::span<const GenericRow> generic_rows() { return GENERIC; }

// An unknown place gives an empty list, so no state handler runs there, though the rest of the
// step still does.
std::span<const std::uint8_t> enabled_states(std::string_view place) {
  for (const auto& row : PLACES) {
    if (row.place == place) return row.states;
  }
  return {};
}

// The place's own row comes first, then the state's fallback, and 0 when neither exists.
std::int32_t keyframe_of(std::string_view place, std::int32_t state) {
  for (const auto& row : STARTS) {
    if (row.place == place && row.state == state) return row.keyframe;
  }
  for (const auto& f : FALLBACKS) {
    if (f.state == state) return f.keyframe;
  }
  return 0;
}

std::int32_t held_mesh_code(std::uint8_t w) {
  if (w == 33) return 20;
  if (w == 32 || w == 34 || w == 35) return 19;
  const bool hand = w <= 2 || (w >= 4 && w <= 7) || (w >= 10 && w <= 12) || (w >= 14 && w <= 17) ||
                    (w >= 20 && w <= 22) || (w >= 24 && w <= 27);
  // Below 32, the weapons 3, 8, 9, 13, 18, 19, 23 and 28 to 31 have no code, nor does anything
  // above 35; they give -1, which callers must test before using it as an unsigned code.
  return hand ? 18 : -1;
}

void show_held_item(world::World& world, bool flag) {
  const auto& c = world.corve;
  if (c.control_state == 52) {
    meshes_rule(world);
    return;
  }
  world.shown_item = 1;
  // Code 21 needs both the caller's flag and an upper half past keyframe 957; otherwise the hand's
  // code 17 is used.
  swap(world, flag && c.upper_anim.keyframe > 957 ? 21 : 17);
}

std::int16_t map_anim_start(const world::World& world, std::int32_t status) {
  if (status < 76 || !world.data) return 0;
  const auto* map = world.data->map(world.map.name);
  if (map == nullptr) return 0;
  // Status 76 is entry 0 of the place's own animations. The check above rules out smaller values,
  // which would wrap to a huge index. A result of 0 can mean missing data, an unknown map or a
  // status past the end of the list.
  const auto i = static_cast<std::size_t>(status - 76);
  return i < map->corve_anims.size() ? map->corve_anims[i].start_keyframe : 0;
}

void ScriptStates::operator()(world::World& world, sounds::Sinks& sinks) const {
  auto& c = world.corve;
  const std::int32_t dt = world.clock.delta_time;
  Ctx x{world, sinks, (dt * 1638) / 136, (dt * 3072) / 136};
  const auto list = enabled_states(world.map.name);

  // Cleared before the state runs, so a state that sets neither one stands still and does not
  // turn. step_speed is kept, which lets the movement states build on the previous step's speed.
  c.script_speed = c.script_turn = 0;
  // The noise fades by half each step: 200, 100, 50, 25, 12.
  c.noise = static_cast<std::uint8_t>(c.noise >> 1);
  c.motor_timer = 0;
  combat::weapons::motor_as_at_start(world);
  {
    combat::WorldSound sound(world);
    combat::weapons::stop_weapon_sounds(world, &sound);
  }
  c.state_timer = c.tiredness = 0;

  const std::int32_t state = c.control_state;
  // 69 and 105 share one handler, so a row with either of them enables both.
  const bool own_listed =
      (state == 69 || state == 105) ? (listed(list, 69) || listed(list, 105)) : listed(list, state);
  if (has_own_step(state) && own_listed) {
    // movement_state is tried first and returns false without side effects for states it does not
    // know, which then go to own_step.
    if (!movement_state(x, state)) own_step(x, state);
  } else if (listed(list, state)) {
    for (const auto& row : GENERIC) {
      if (row.state == state) {
        generic_step(x, row);
        break;
      }
    }
  }

  // Called after the handler because that is what fills in the start keyframe; it is 0 for states
  // that set none.
  script_sounds(world, sinks, x.v);

  // The mask drops the low four bits and the shift divides by 16, rounding down; the last mask
  // wraps the angle within 4096. With a delta_time of 136, state 56 sets 952, which adds 59, and
  // state 57 sets -952, which becomes 4036, or 60 the other way.
  c.angles[1] = static_cast<std::int16_t>((c.angles[1] + ((c.script_turn & 0xFFF0) >> 4)) & 0xFFF);
  // The twist turns only the direction of movement, not the facing angle: facing 0xA00 with a
  // twist of 0x800 gives 0x1200, wrapped to 0x200.
  c.move_heading = static_cast<std::uint16_t>((c.angles[1] + x.twist) & 0xFFF);
  c.speed = c.script_speed;
  // Gravity builds up the fall speed on every scripted step, whichever state is active.
  c.fall_speed = maths::add(c.fall_speed, world.clock.gravity);
  // The root bone is written just below, so the list needs at least one entry.
  if (c.bones.list.empty()) c.bones.grow(1);
  maths::rotation(c.bones.list[0].rotation, world.data->tables.sine, {c.angles[0], c.angles[1], c.angles[2]}, 2);
  c.bones.list[0].fresh = 0;
}

}  // namespace game::corve::map_states
