// The street of turning fans: its State, the optional walls by area, the
// corner object, the sixteen fans and their hum.
#include "game/src/maps/places/map4_s02.hpp"

#include <algorithm>

#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s02 {
namespace {

using Point = std::array<std::int32_t, 3>;

struct Fan {
  Point at;
  std::int16_t heading;
};

// Four rows of fans, each standing 20480 nearer the zero line than the last.
constexpr std::array<Fan, FANS> make_fans() {
  struct Row {
    std::size_t first, count;
    std::int32_t x, y, z;
    std::int16_t heading;
  };
  constexpr Row rows[] = {{0, 4, 217952, -9728, 133120, 0},
                          {4, 3, 231731, -11776, 112640, 0},
                          {7, 4, 268083, -11776, 112640, 2048},
                          {11, 5, 281804, -9728, 133120, 2048}};
  std::array<Fan, FANS> out{};
  for (const Row& r : rows) {
    for (std::size_t k = 0; k < r.count; ++k) {
      out[r.first + k] = {{r.x, r.y, r.z - 20480 * static_cast<std::int32_t>(k)}, r.heading};
    }
  }
  return out;
}
constexpr std::array<Fan, FANS> FAN_PLACES = make_fans();
static_assert(FAN_PLACES[3].at[2] == 71680 && FAN_PLACES[10].at[2] == 51200 && FAN_PLACES[15].at[2] == 51200);
constexpr std::size_t FIRST_FORWARD = 7;  // fans 0 to 6 turn backwards

constexpr bool within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// The optional walls: group 1 always; the corner's object brings group 2,
// the strip below it groups 1 and 2 (or 1 and 4 while flag 346 holds, which
// clears once the player is far enough in).
void collision_groups(world::World& world) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  world.map.physics.flags = 1;
  if (within(x, -655359, -327680) && within(z, 327680, 491519)) {
    maps::objects::show(world, st(world).extra_object, {-490708, 20480, 441798});
    world.map.physics.flags |= 2;
  } else if (within(x, -491519, -327680) && within(z, -327679, -163840)) {
    if (world.save.story_flag(346)) {
      world.map.physics.flags = 5;
      if (z < -278528) world.save.clear_story_flag(346);
    } else {
      world.map.physics.flags = 3;
    }
  }
}

// The fans turn every step, drawn or not; answers their balances' sum.
std::int32_t turn_fans(world::World& world) {
  State& s = st(world);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const bool drawn = within(x, 163840, 327679) && within(z, 1, 163839);
  const auto quarter = static_cast<std::uint16_t>(world.clock.delta_time >> 2);
  std::int32_t balance = 0;
  for (std::size_t i = 0; i < FANS; ++i) {
    std::uint16_t& angle = s.fan_angles[i];
    angle = static_cast<std::uint16_t>(i < FIRST_FORWARD ? angle - quarter : angle + quarter);
    const Fan& f = FAN_PLACES[i];
    if (drawn) {
      map::objects::add(world, s.fan_object, static_cast<std::uint16_t>(i), std::source_location::current(), f.at,
                        map::objects::pack_angles(static_cast<std::int16_t>(angle), f.heading, 0));
    }
    balance += sound::requests::sfx::stereo_balance(world, f.at);
  }
  return balance;
}

void hum(world::World& world, std::int32_t balance_sum) {
  State& s = st(world);
  const std::int32_t d = hum_distance(world.corve.x, world.corve.z);
  if (d >= HUM_REACH) {
    if (s.hum_on) {
      sound::notes::direct::key_off(world, FAN_HUM);
      s.hum_on = false;
    }
    return;
  }
  if (!s.hum_on) {
    sound::requests::tasks::request(world, FAN_HUM);
    s.hum_on = true;
  }
  // The mean of the sixteen balances, as a signed byte.
  const auto balance = static_cast<std::int8_t>(balance_sum >> 4);
  sound::requests::sfx::update_playing(world, FAN_HUM, balance, d >> 9, 0);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t extra = map::objects::set_model_name(world, "KIDN04_H");
  const std::uint64_t fan = map::objects::set_model_name(world, "FAN0_HID");
  State& s = st(world);
  s.extra_object = extra;
  s.fan_object = fan;
  s.hum_on = false;
  const std::int32_t d = world.save.difficulty;
  world.chars.limit = d == -1 ? 3 : d == 0 ? 4 : 5;
}

std::int32_t hum_distance(std::int32_t x, std::int32_t z) {
  constexpr std::int32_t MID_X = 249856;
  if (std::abs(x - MID_X) < 16384 && std::abs(z - 92160) < 20480) return 0;
  return std::min(script::flat_distance(x - MID_X, z - 112640), script::flat_distance(x - MID_X, z - 71680));
}

void update_world_objects(world::World& world, StepIo&) {
  collision_groups(world);
  hum(world, turn_fans(world));
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  if (script <= 1 && school::ordinary_script(world, io, script)) return;
  end_event(world);  // no scene: the event ends so that play goes on
}

}  // namespace game::maps::places::map4_s02
