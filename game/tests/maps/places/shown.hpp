#pragma once
// Test support for the places' world objects: the names of the objects the
// last update showed, whether a name is among them, the spawn entries the
// place's code changed, and a place's step rules run by map cell.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/src/map/objects.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::testing {

inline std::vector<std::string> shown_names(const world::World& world) {
  std::vector<std::string> out;
  for (const auto& e : world.map.objects.shown) out.push_back(world.map.objects.list[e.object].name);
  return out;
}

inline bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The spawn entries given a start step, as group x 16 + entry to the step.
using Spawns = std::map<std::size_t, std::uint8_t>;
inline Spawns spawn_overrides(const world::World& world) {
  Spawns out;
  const auto& steps = world.chars.spawn_steps;
  for (std::size_t n = 0; n < steps.size(); ++n) {
    if (steps[n].set) out[n] = steps[n].step;
  }
  return out;
}

// A place entered outside the game step (its State made and its objects
// named, every model found), the player put into map cells and the place's
// update run once a call, with the sounds recorded.
struct PlaceStep {
  Host host;
  world::World& world = host.world;
  explicit PlaceStep(const maps::places::PlaceEntry& place) {
    world.map.name = std::string(place.name);
    world.place = place.start_map_state();
    update = place.update_world_objects;
    enter = place.init_world_objects;
    enter_again();
    world.clock.delta_time = 68;
    world.sound.requests.recording = true;
  }
  // A point well inside map cell c of one axis.
  static constexpr std::int32_t in_cell(std::int32_t c) {
    return c > 0 ? (c - 1) * 163840 + 1000 : (c + 1) * 163840 - 1000;
  }
  void enter_again() {
    enter(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;
  }
  void at(std::int32_t cx, std::int32_t cz) {
    world.corve.x = in_cell(cx);
    world.corve.z = in_cell(cz);
  }
  // One update: the names of the objects it showed.
  std::vector<std::string> frame() {
    world.map.objects.shown.clear();
    update(world, host.io);
    return shown_names(world);
  }
  std::size_t effects_of(std::uint16_t sound) const {
    std::size_t n = 0;
    for (const auto& [mark, s] : world.sound.requests.recorded_effects) n += s == sound ? 1 : 0;
    return n;
  }
  std::size_t requests_of(std::uint16_t sound) const {
    const auto& r = world.sound.requests.recorded;
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), sound));
  }

 private:
  void (*update)(world::World&, StepIo&) = nullptr;
  void (*enter)(world::World&, StepIo&) = nullptr;
};

}  // namespace game::testing
