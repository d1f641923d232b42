#pragma once
// Not built yet: the place table (place machinery). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <span>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places {

// The per-place state.
struct MapState {};

// One entry of the place table.
struct PlaceEntry {
  std::string_view name;
  void (*start_map_state)(world::World&) = nullptr;
  void (*init_world_objects)(world::World&, StepIo&) = nullptr;
  void (*update_world_objects)(world::World&, StepIo&) = nullptr;
  void (*after_camera)(world::World&, StepIo&) = nullptr;
  void (*room_music)(world::World&, std::int32_t) = nullptr;
  bool (*waits_for_loads)(world::World&) = nullptr;
  bool (*resume)(world::World&) = nullptr;
  // The place's event routine, given the event argument.
  void (*event)(world::World&, StepIo&, std::int32_t) = nullptr;
  // The place's light value: the position along a ranged light change.
  std::int32_t (*light_value)(const world::World&) = nullptr;
};

// The place of the current map: its entry, or an empty one with no hooks
// (also while the place wants a state and has none yet).
const PlaceEntry& current(const world::World& world);

// Every place, in table order.
std::span<const PlaceEntry> table();

}  // namespace game::maps::places
