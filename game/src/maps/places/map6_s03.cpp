/*
 * Decides in each step which meshes of the place are shown and which optional collision groups are
 * on, from the player's x and z and the story flags. The mesh handles are made once by
 * init_world_objects and kept in State, where the update reads them. One-time changes (the floor's
 * fall, the Noosels' arrival, an autosave) each set a story flag that their own condition tests,
 * so they don't repeat. The hanging body's motion is also kept in State and moves on only while
 * the player is in its part of the map.
 */
#include "game/src/maps/places/map6_s03.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/chars.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s03 {
namespace {

using maps::objects::PickupPlace;
using Point = std::array<std::int32_t, 3>;

// The order matters, as init_world_objects hands the handles out by index: 0 and 1 the floor
// before and after, 2 the body, 3 the paper map, 4 to 9 the pickups.
constexpr const char* MESHES[] = {"YUKABFO1", "YUKAAFT1", "SITAI_NE", "MP_DRNBK", "AIDKIT_N",
                                  "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

// The three pickups, shown while the player is in x 1..163839, z 163840..327679.
constexpr maps::objects::CellTest X{0, 0}, X_OTHER{-1, 1}, Z{1, 2}, Z_OTHER{-1, 2};
constexpr PickupPlace PICKUPS[] = {
    {X, X_OTHER, Z, Z_OTHER, 1, 725, {85483, 0, 309329}, {}},
    {X, X_OTHER, Z, Z_OTHER, 3, 726, {76226, 0, 307896}, {}},
    {X, X_OTHER, Z, Z_OTHER, 1, 727, {107970, 0, 246415}, {}},
};

constexpr Point FLOOR_AT{-81920, 0, 139264};
constexpr Point BODY_AT{307200, 2048, 80691};
constexpr Point MAP_AT{-90112, 0, 108134};
constexpr Point NOOSELS_HEARD_AT{-170393, 0, 81920};

// The box the Noosels drop into, in world units: they come only while it
// cannot be seen.
constexpr std::int32_t DROP_UNIT = 4096;
// Lowest and highest x, then y, then z. In world units x runs from 163840 to 180224 and z from
// 73728 to 90112, which takes in both spawn places of noosels_drop_in; move them together.
constexpr std::array<std::int32_t, 6> DROP_BOX{40, 44, -2, 0, 18, 22};

// A creature taken on the harder settings keeps its spawn (may come back)
// unless this draw's test passes.
constexpr std::uint32_t STAYS_GONE_FROM = 9817;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
bool within(std::int32_t v, std::int32_t from, std::int32_t to) { return from <= v && v <= to; }

// The drift of the sway or the creep from a draw: -2 to 2.
std::int8_t drift(std::uint32_t r) { return static_cast<std::int8_t>(static_cast<std::int32_t>((r >> 17) % 5) - 2); }
// One or two in the direction of `sign`, never 0, so that a turn back really reverses the drift.
std::int8_t back(std::uint32_t r, std::int8_t sign) {
  return static_cast<std::int8_t>(sign * ((r & (1u << 17)) != 0 ? 2 : 1));
}

// Clears the spawn point's bit in the place's 32-bit word: point 5 clears 0x20. Numbers outside 0
// to 31 are turned away first, because a shift by them would be undefined.
void keep_gone(world::World& world, std::int32_t spawn_point) {
  const std::int32_t place = world.save.map;
  auto& states = world.save.enemy_states;
  if (place < 0 || static_cast<std::size_t>(place) >= states.size()) return;
  if (spawn_point < 0 || spawn_point > 31) return;
  states[static_cast<std::size_t>(place)] &= ~(1u << spawn_point);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, 10> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, MESHES[i]);
  State& s = st(world);
  s.floor_objects = {made[0], made[1]};
  s.body_object = made[2];
  s.map_object = made[3];
  for (std::size_t i = 0; i < 6; ++i) s.pickup_meshes[i] = made[4 + i];
  s.sway = s.creep = 0;
  s.sway_dir = s.creep_dir = 0;
  if (world.save.difficulty == -1) world.chars.limit = 3;
}

void floor_gives_way(world::World& world) {
  sound::requests::sfx::play_at_with_pitch(world, FLOOR_SOUND, FLOOR_AT, 128, 0);
  // The update calls this while 430 is clear, so setting it here keeps the fall from happening
  // twice.
  world.save.set_story_flag(430);
  // Every creature on the floor goes, even one far from the player.
  for (chars::Character& c : world.chars.slots) {
    if (c.kind == 0 || c.position[2] >= FLOOR_EDGE_Z) continue;
    c.kind = 0;
    bool counts = true;
    if (world.save.difficulty >= 1) {
      const std::uint32_t r = world.random.next();
      // The masked value is a multiple of 32 up to 32736, and those from 9824 on pass: 717 of
      // 1024, or about 70 percent of the creatures.
      counts = (((r >> 16) ^ (r >> 17)) & 0x7FE0) >= STAYS_GONE_FROM;
    }
    if (counts) keep_gone(world, c.spawn_point);
  }
}

void body_moves(State& s, world::World& world) {
  auto& random = world.random;
  // The turning point is drawn anew in each step, from 32 to 63. A sway of 48 that is still
  // growing turns back in half of the draws, one of 64 in all of them.
  const std::int32_t v = 32 + static_cast<std::int32_t>((random.next() >> 17) % 32);
  const std::int32_t sway = s.sway;
  if (s.sway_dir >= 1 && sway >= 1 && v < sway) {
    s.sway_dir = back(random.next(), -1);
  } else if (s.sway_dir < 0 && sway < 0 && v < -sway) {
    s.sway_dir = back(random.next(), 1);
  } else if (s.sway_dir == 0) {
    s.sway_dir = drift(random.next());
  } else if ((random.next() & 0x3E0000u) == 0) {
    s.sway_dir = drift(random.next());
  }
  // A stronger drift moves more often: a quarter of the steps at 0, half at 1 or -1, three
  // quarters at 2 or -2. A drift of 0 moves downward, as just 1 and above add.
  if (static_cast<std::int32_t>((random.next() >> 17) % 256) < std::abs(s.sway_dir) * 64 + 64) {
    s.sway = static_cast<std::int16_t>(s.sway + (s.sway_dir >= 1 ? 1 : -1));
  }
  const std::uint32_t r = random.next();
  // Half the sway counts toward the creep's limit, so a body turned far stops creeping sooner.
  // With a sway of 20 and a creep of 10 the sum is 20, and the four lowest of the 32 draws turn it
  // back.
  const std::int32_t lean = std::abs(s.sway >> 1);
  if (s.creep_dir > 0 && static_cast<std::int32_t>((r >> 17) % 32) + 16 < s.creep + lean) {
    s.creep_dir = back(random.next(), -1);
  } else if (s.creep_dir == 0) {
    s.creep_dir = drift(random.next());
  } else if ((random.next() & 0x7E0000u) == 0) {
    s.creep_dir = drift(random.next());
  }
  if (static_cast<std::int32_t>((random.next() >> 17) % 256) < std::abs(s.creep_dir) * 64 + 96) {
    s.creep = static_cast<std::int16_t>(s.creep + (s.creep_dir >= 1 ? 1 : -1));
  }
  // The body's z is BODY_AT plus the creep, so this stop keeps it from going behind its starting
  // place.
  s.creep = std::max<std::int16_t>(s.creep, 0);
}

void noosels_drop_in(world::World& world) {
  world.save.set_story_flag(439);
  // Those behind go, free to come again.
  for (std::size_t i = 0; i < world.chars.slots.size(); ++i) {
    const chars::Character& c = world.chars.slots[i];
    // The two Noosels below are spawned at x 172851 and 168345, well above this bound.
    if (c.kind != 0 && c.position[0] < 131072) chars::spawn::despawn(world, i);
  }
  chars::spawn::spawn(world, NOOSEL, 9, 172851, 85606, 1024, 6);
  chars::spawn::set_spawn_flags(world, NOOSEL, 9, 6);
  chars::spawn::spawn(world, NOOSEL, 10, 168345, 77824, 1024, 6);
  chars::spawn::set_spawn_flags(world, NOOSEL, 10, 6);
  sound::requests::sfx::play_noted(world, NOOSELS_SOUND, sound::requests::sfx::stereo_balance(world, NOOSELS_HEARD_AT),
                                   0);
}

void update_world_objects(world::World& world, StepIo&) {
  if (!flag(world, 429) && flag(world, 432)) {
    // Set ahead of the autosave, so that the flag is already in the story state when the save is
    // asked for.
    world.save.set_story_flag(429);
    maps::autosave(world);
  }
  // The map's optional walls and floors the collision takes this step.
  auto& groups = world.map.physics.flags;
  // Built afresh in each step: 1 stays on, and while x is 0 or less the whole floor adds 2 and the
  // fallen one 12, for 3 or 13 in total.
  groups = 1;
  const std::int32_t x = world.corve.x, z = world.corve.z;
  if (x <= 0) {
    // This runs before the mesh and the collision are chosen, so the sound, the taken creatures,
    // the new mesh and the new groups all come in the same step.
    if (!flag(world, 430) && flag(world, 435)) floor_gives_way(world);
    const bool gone = flag(world, 435);
    maps::objects::show(world, st(world).floor_objects[gone ? 1 : 0], FLOOR_AT);
    groups |= gone ? 12u : 2u;
  }
  if (within(x, 163840, 327679) && within(z, 1, 163839)) {
    State& s = st(world);
    body_moves(s, world);
    maps::objects::show(world, s.body_object, {BODY_AT[0], BODY_AT[1], BODY_AT[2] + s.creep},
                        {0, static_cast<std::int16_t>(2048 + s.sway), 0});
  }
  if (within(x, -163839, 0) && within(z, 1, 163839) && !flag(world, 436)) {
    maps::objects::show(world, st(world).map_object, MAP_AT);
  }
  // The player's bound of 196608 lies beyond the box's far x of 180224, so the Noosels appear in a
  // stretch already passed. The view test comes last and is made just when the other two hold.
  if (!flag(world, 439) && x > NOOSELS_PAST_X &&
      !box_on_screen(box_view(world), DROP_BOX[0] * DROP_UNIT, DROP_BOX[1] * DROP_UNIT, DROP_BOX[2] * DROP_UNIT,
                     DROP_BOX[3] * DROP_UNIT, DROP_BOX[4] * DROP_UNIT, DROP_BOX[5] * DROP_UNIT)) {
    noosels_drop_in(world);
  }
  maps::objects::show_pickups(world, st(world).pickup_meshes, PICKUPS);
}

}  // namespace game::maps::places::map6_s03
