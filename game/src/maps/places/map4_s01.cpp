/*
 * Turns six model names into handles kept in the place's State, then shows or leaves out those
 * pieces by the player's x and z and by the story flags. The scenes never draw a piece themselves:
 * they change cabinet_z, cube_choice and flags 302 and 313, and the next update follows. The same
 * update picks the collision groups, so what is seen and what blocks the player are decided
 * together. init_world_objects has to run before the first update, since the handles start at 0.
 */
#include "game/src/maps/places/map4_s01.hpp"

#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s01 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr const char* MESHES[] = {"MOV1_HID", "MOV1_HID", "PAD_NEAR", "WALLX_HI", "CUBE90_H", "CUBE9_HI"};

// The shop's square and the pad's second place, by the player's (x, z).
constexpr std::int32_t SHOP_X0 = 655360, SHOP_X1 = 819200;
constexpr std::int32_t SHOP_Z0 = 163840, SHOP_Z1 = 327680;
constexpr std::int32_t PAD_OUTSIDE_X1 = 163840;

constexpr std::int32_t CABINET_X = 730186, CABINET_Y = -1585;
constexpr Point PAD_IN_SHOP{751138, -5190, 249655};
constexpr Point PAD_OUTSIDE{95846, -3727, 249036};
constexpr Point WALL{742277, 0, 250681};
constexpr Point CUBE{739593, -2056, 261674};
constexpr Point BACK_CABINET{716021, -5815, 87385};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
bool within(std::int32_t v, std::int32_t from, std::int32_t to) { return from <= v && v < to; }

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, 6> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, MESHES[i]);
  // The cabinet scene sets 302 as the push begins, so coming back later puts the cabinet at 260839
  // instead of 257010.
  const bool pushed = flag(world, 302);
  State& s = st(world);
  s.cabinet_object = made[0];
  s.back_object = made[1];
  s.pad_object = made[2];
  s.wall_object = made[3];
  s.cube_objects = {made[4], made[5]};
  s.cube_choice = 0;
  s.cabinet_z = pushed ? CABINET_PUSHED : CABINET_BEFORE;
}

void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const State& s = st(world);
  // The map's optional walls and floors the collision takes this step: group
  // 2 is the cabinet still standing in the way.
  auto& groups = world.map.physics.flags;
  if (within(x, SHOP_X0, SHOP_X1) && within(z, SHOP_Z0, SHOP_Z1)) {
    // Once 302 is set the groups become exactly 1; before that bit 2 is added and the others stay,
    // so 1 becomes 3.
    groups = flag(world, 302) ? 1u : groups | 2u;
    objects::show(world, s.cabinet_object, {CABINET_X, CABINET_Y, s.cabinet_z});
    objects::show(world, s.pad_object, PAD_IN_SHOP, {0, 751, 0});
    if (flag(world, 313)) objects::show(world, s.wall_object, WALL);
    // The mask keeps the index inside the two cubes whatever number cube_choice holds.
    objects::show(world, s.cube_objects[s.cube_choice & 1], CUBE);
  } else if (within(x, SHOP_X0, SHOP_X1)) {
    // Leaving the square drops bit 2 again, so the cabinet's group does not stay on elsewhere.
    groups = 1;
    if (1 <= z && z < SHOP_Z0 && !flag(world, 310)) objects::show(world, s.back_object, BACK_CABINET);
  } else {
    groups = 1;
    if (within(x, 1, PAD_OUTSIDE_X1) && within(z, SHOP_Z0, SHOP_Z1)) {
      objects::show(world, s.pad_object, PAD_OUTSIDE, {0, 1028, 0});
    }
  }
}

std::int32_t light_value(const world::World& world) {
  const State* s = peek<State>(world.place);
  return s ? s->light_value : 0;
}

void follow_track(world::World& world, bool with_vessa) {
  script::follow_track(world, with_vessa ? std::string_view{"VESSA"} : std::string_view{});
}

}  // namespace game::maps::places::map4_s01
