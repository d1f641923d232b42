// The Tendrak's yard: its State, the objects it names at map entry, the pad
// corner and its pickups, the falling fence, the far yard and the Tendrak
// woken on entering.
#include "game/src/maps/places/map4_s03.hpp"

#include <cmath>
#include <numbers>
#include <source_location>

#include "game/src/chars.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s03 {
namespace {

using Point = std::array<std::int32_t, 3>;
using maps::objects::show;

// The order is fixed by init_world_objects, which reads the fence at 0, the far yard's models at 1
// to 3, the pad at 4, the pickups by kind from 5 and the last at 11. Kind 4 is thus entry 9,
// SHELL_NE.
constexpr const char* NAMES[] = {"FENCE_HI", "MAL5_21_", "MAL6_27_", "MAL6_28_", "PAD_NEAR", "AIDKIT_N",
                                 "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA", "REF_NEAR"};

// The pad corner's pickups, shown by kind as the common ones are.
constexpr maps::objects::Cell PAD_CELL{6, -1};
// The numbers 0, 4, 4 and 696 to 698 stand in the same order in the scenes' POINT_PICKUPS; change
// both together, or the mesh shown and the item taken no longer agree.
constexpr maps::objects::PickupPlace PICKUPS[] = {
    maps::objects::cell_pickup(PAD_CELL, 0, 696, {891904, -2048, -70860}, 1160),
    maps::objects::cell_pickup(PAD_CELL, 4, 697, {901324, -2048, -86016}, 841),
    maps::objects::cell_pickup(PAD_CELL, 4, 698, {900505, -2048, -85811}, 250),
};

constexpr Point FENCE_AT{534528, 0, -380928};
constexpr std::uint32_t FENCE_SOUND = 1555;
constexpr std::uint16_t FASTEST_FALL = 61440;
constexpr Point FAR_GATE{540672, -3072, 573440};

constexpr bool within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// The groups without the fence's and the gate's (2) and with the ground's (1).
void open_group_2(world::World& world) { world.map.physics.flags = (world.map.physics.flags & ~3u) | 1u; }

std::int32_t nearest(double a) { return static_cast<std::int32_t>(std::lround(a)); }

// The fence's pull toward the ground at its tilt: the fall's gravity on the
// sine of the tilt turned by a quarter, taken back to an angle.
std::int32_t pull(const world::World& world, std::uint16_t angle) {
  const auto& sine = world.data->tables.sine;
  const std::size_t at = (angle + 1024u) % 4096u;
  const std::int64_t v = at < sine.size() ? std::int64_t{world.clock.gravity} * sine[at] : 0;
  const std::int64_t q = std::llabs(v >> 12);
  constexpr double TO_ANGLE = 2048.0 / std::numbers::pi;
  std::int32_t c = 0;
  // Both branches give the angle whose tangent is about 4096 / q, 4096 to a turn; dividing the
  // smaller by the larger keeps the ratio near or below 1. With q 8192 the quotient is 512 and c
  // is 302, with q 4096 c is 512, and with q 0 c is 1024 without a division by zero.
  if (q > 4096) {
    c = nearest(std::atan(static_cast<double>(8 * (4194304 / q) + 3) / 8192.0) * TO_ANGLE);
  } else {
    c = 1024 - nearest(std::atan(static_cast<double>(8 * ((q / 4) % 2048) + 3) / 8192.0) * TO_ANGLE);
  }
  // The sign went with llabs, so a negative v is mirrored here: 302 becomes 1746.
  return v < 0 ? 2048 - c : c;
}

// One step of the fall, counted only on steps that find the player in the fence's yard.
void fence_falls(world::World& world) {
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  if (s.fence_time == 0) {
    // Repeated on every step the fall has not yet counted time.
    sound::requests::sfx::play_at_with_pitch(world, FENCE_SOUND, FENCE_AT, 128, 0);
    world.corve.fall_speed += 4096;
    s.fence_speed = static_cast<std::uint16_t>(s.fence_speed + 4096);
  }
  open_group_2(world);
  s.fence_time += dt;
  const std::int32_t c = pull(world, s.fence_angle);
  // Full at time 0, half at 1024 and 0 from 2048 on, so the spin dies after half a second and the
  // tilt then stays where it is.
  const std::int32_t damping = std::max(4096 - 2 * s.fence_time, 0);
  s.fence_spin = static_cast<std::int16_t>(((c + s.fence_spin) * damping) >> 12);
  s.fence_angle = static_cast<std::uint16_t>(s.fence_angle + ((s.fence_spin * dt) >> 12));
  const std::int32_t g = world.clock.gravity;
  // Added and capped in 32 bits before the cast, so the 16-bit speed cannot wrap past
  // FASTEST_FALL.
  s.fence_speed = static_cast<std::uint16_t>(std::min<std::int32_t>(g + (g >> 4) + s.fence_speed, FASTEST_FALL));
  s.fence_drop += (s.fence_speed * dt) >> 12;
  // Compared as signed: a tilt that went below zero wraps to a large unsigned value and must not
  // be taken for one past the quarter turn.
  if (static_cast<std::int16_t>(s.fence_angle) > 1024) s.fence_angle = 1024;
  // After one second of falling. Flag 322 records that the player was thrown back, and the
  // Tendrak's rising picks his pose by it.
  if (s.fence_time > 4096) {
    if ((world.corve.fell_back & 1) != 0) world.save.set_story_flag(322);
    world.save.set_story_flag(321);
  }
}

void pad_corner(world::World& world) {
  const State& s = st(world);
  show(world, s.pad_object, {889446, -5120, -93798}, {0, -1968, 0});
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

void fence_yard(world::World& world) {
  if (flag(world, 320)) {
    fence_falls(world);
  } else {
    world.map.physics.flags |= 2;  // the fence stands
  }
  const State& s = st(world);
  show(world, s.fence_object, {FENCE_AT[0], s.fence_drop, FENCE_AT[2]},
       {static_cast<std::int16_t>(s.fence_angle), 0, 0});
}

void far_yard(world::World& world) {
  const State& s = st(world);
  if (!flag(world, 328)) show(world, s.mal5_object, {480241, -2805, 597590}, {-409, 2764, 685});
  // Flag 327 is set by the Tendrak's end. The two gate models share one place and tilt, so only
  // one may be shown, and collision group 2 changes with it.
  if (flag(world, 327)) {
    open_group_2(world);
    show(world, s.mal6_28_object, FAR_GATE, {1024, 1024, 0});
  } else {
    world.map.physics.flags |= 2;
    show(world, s.mal6_27_object, FAR_GATE, {1024, 1024, 0});
  }
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, std::size(NAMES)> n{};
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = map::objects::set_model_name(world, NAMES[i]);
  State& s = st(world);
  s.fence_object = n[0];
  s.mal5_object = n[1];
  s.mal6_27_object = n[2];
  s.mal6_28_object = n[3];
  s.pad_object = n[4];
  for (std::size_t k = 0; k < 6; ++k) s.pickup_meshes[k] = n[5 + k];
  s.ref_object = n[11];
  s.fence_time = s.fence_drop = 0;
  s.fence_spin = 0;
  s.fence_speed = s.fence_angle = 0;
  s.in_screen_room = s.screen_hum_on = s.light_switched = false;
  s.screen_program = DARK;
  Screens::reset(s);
  // The Tendrak has risen (324) but its end has not come (327): clearing 325 lets wake_tendrak act
  // again, and 335 stays set until the withdrawal scene clears it.
  if (flag(world, 324)) {
    if (!flag(world, 327)) {
      world.save.set_story_flag(335);
      world.save.clear_story_flag(325);
    }
    world.chars.tendraks.awake = 1;
  }
}

void wake_tendrak(world::World& world, StepIo&) {
  // Setting 325 makes this happen once, until init_world_objects clears it on a later map entry.
  if (flag(world, 323) && !flag(world, 325)) {
    world.chars.tendraks.awake = 1;
    world.save.set_story_flag(325);
  }
}

// At most one corner is handled in a step. Outside the three rectangles nothing is shown and the
// collision groups keep their last value.
void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  if (within(x, 819200, 983039) && within(z, -163839, 0)) {
    pad_corner(world);
  } else if (within(x, 655360, 819199) && within(z, -491519, -327680)) {
    fence_yard(world);
  } else if (within(x, 327680, 655359) && within(z, 491520, 655359)) {
    far_yard(world);
  }
}

void ask_tendrak(world::World& world, std::uint8_t n) {
  chars::Character& c = first_character(world);
  // In control states 0 and 1 the request is only left in state_step and the control state stays.
  // From 2 on it takes over at once: n 3 in state 5 gives state 3, step 0.
  if (c.control_state < 2) {
    c.state_step = n;
  } else {
    c.control_state = n;
    c.state_step = 0;
  }
}

}  // namespace game::maps::places::map4_s03
