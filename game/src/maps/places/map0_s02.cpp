/*
 * Shows a stretch of road's scenery, windows and pickups according to story flags, and hands out
 * items when its event scripts run. init_world_objects turns model names into handles kept in
 * State and has to run before update_world_objects, which passes those handles on at each call.
 * The PICKUPS table serves both drawing and taking: the update shows its rows and common_pickup
 * reads the kind and flag from the same row, so mesh and item stay tied together.
 */
#include "game/src/maps/places/map0_s02.hpp"

#include <source_location>

#include "game/src/environment.hpp"
#include "game/src/events/items.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s02 {
namespace {

using maps::objects::ByFlag;
using maps::objects::PickupPlace;

constexpr std::uint32_t CELL_4363[] = {4363};
constexpr std::uint32_t CELL_4364[] = {4364};
constexpr std::uint32_t CELL_4365[] = {4365};

// Row order matters: init stores one handle per row in near_objects, and show_by_flag gets both
// lists together. Flags 60 and 144 are also the ones events 4 and 6 pass to take_item, so change
// them in both places.
constexpr ByFlag NEAR[] = {
    {"PAD_NEAR", CELL_4365, {-411525, -6451, 91013}, 0, 0, {0, -862, 0}},
    {"PAD_NEAR", CELL_4363, {-729415, -2887, 90234}, 0, 0, {0, 137, 0}},
    {"PAD_NEAR", CELL_4364, {-599756, -3731, 87347}, 0, 0, {0, 91, 0}},
    {"GAS_HIDE", CELL_4363, {-726220, -5129, 86528}, 62, 60, {0, -1656, 0}},
    {"COSMO_HI", CELL_4364, {-596992, -3768, 75069}, 58, 144, {0, -626, 0}},
};

// want_x is the place's x divided by 163840 and rounded down: -602624 gives -4 and -749056 gives
// -5.
constexpr PickupPlace pickup(std::int32_t want_x, std::uint64_t kind, std::uint32_t flag,
                             std::array<std::int32_t, 3> place, std::int16_t turn) {
  return {{1, want_x}, {-1, want_x}, {0, 0}, {-1, 1}, kind, flag, place, {0, turn, 0}};
}

// common_pickup finds a row by position, number 29 being the first and 35 the last, so a row added
// or moved here changes the numbering.
constexpr PickupPlace PICKUPS[] = {
    pickup(-4, 0, 598, {-602624, -5734, 90931}, 910), pickup(-4, 1, 599, {-580513, -5120, 86016}, 329),
    pickup(-4, 1, 600, {-577536, -5120, 77926}, 227), pickup(-4, 1, 601, {-564224, -5120, 76185}, 329),
    pickup(-5, 3, 602, {-749056, 0, 79769}, 705),     pickup(-3, 1, 603, {-410869, -6430, 77291}, 0),
    pickup(-3, 1, 604, {-411115, -6430, 76759}, 955),
};

constexpr const char* WINDOWS[] = {"WINR_0_N", "WINR_1_H", "WINR_2_H", "WINR_4_N",
                                   "WINU_0_N", "WINU_1_H", "WINU_2_H", "WINU_4_N"};
constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
constexpr std::array<std::int32_t, 3> WINDOW_PLACE{-409600, 0, 81920};
constexpr std::array<std::int32_t, 3> KATANA_PLACE{-576974, -2257, 255346};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }


bool within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  // Clearing this on entry lets the second area's presets be applied once more.
  s.presets_done = 0;
  if (!flag(world, 131) && flag(world, 159)) environment::set_presets(world, 7, 4);
  for (std::size_t i = 0; i < 8; ++i) s.windows[i] = map::objects::set_model_name(world, WINDOWS[i]);
  s.near_objects.clear();
  for (const ByFlag& e : NEAR) s.near_objects.push_back(map::objects::set_model_name(world, e.name));
  s.katana = map::objects::set_model_name(world, "KATANA1_");
  for (std::size_t i = 0; i < 6; ++i) s.pickup_meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
}

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const std::vector<std::uint64_t> near = s.near_objects;
  maps::objects::show_by_flag(world, near, NEAR);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  // The window models share one origin, the middle of this square: -491520 + 81920 = -409600 in x.
  if (within(x, -491519, -327680) && within(z, 1, 163839)) {
    // Flag 131 picks the lit set at indices 0 to 3; without it the unlit set at 4 to 7 is shown.
    const std::size_t first = flag(world, 131) ? 0 : 4;
    for (std::size_t i = first; i < first + 4; ++i) {
      map::objects::add(world, st(world).windows[i], std::nullopt, std::source_location::current(), WINDOW_PLACE, 0);
    }
  }
  if (within(x, -655359, -491520) && within(z, 163840, 327679)) {
    // The mark is set only when the flags allow the change, so if flag 134 comes up while the
    // player stands here, the presets still follow.
    if (st(world).presets_done == 0 && (flag(world, 134) || !flag(world, 159))) {
      environment::set_presets(world, 13, 13);
      st(world).presets_done = 1;
    }
    // Event 5 passes this same flag 56 to take_item along with the item.
    if (!flag(world, 56)) {
      map::objects::add(world, st(world).katana, std::nullopt, std::source_location::current(), KATANA_PLACE, 0);
    }
  }
  const std::array<std::uint64_t, 6> meshes = st(world).pickup_meshes;
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

pickups::Common common_pickup(const world::World& world, std::int32_t number) {
  // Guards the index below: 32 reads row 3 with flag 601, while 28 or 36 gets the fallback.
  if (number < 29 || number > 35) return pickups::FALLBACK;
  const PickupPlace& e = PICKUPS[static_cast<std::size_t>(number - 29)];
  return pickups::common(world, e.kind, static_cast<std::int32_t>(e.flag));
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  const auto take = [&](const pickups::Common& p) {
    events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
  };
  switch (script) {
    // While event 2 itself is running, number 0 is passed, which lies outside 29 to 35 and so
    // yields the fallback.
    case 2: take(common_pickup(world, world.events.running == 2 ? 0 : world.events.point)); break;
    case 4: take({226, 1, 60, 19}); break;
    case 5: take({134, 1, 56, 20}); break;
    case 6: take({88, 1, 144, 21}); break;
    default: maps::end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map0_s02
