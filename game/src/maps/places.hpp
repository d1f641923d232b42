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

// A kind of character the place runs, with its update routine (0 to 30).
struct CharacterEntry {
  std::uint32_t kind = 0;
  std::uint8_t routine = 0;
};

// One entry of the place table.
struct PlaceEntry {
  std::string_view name;
  // The kinds the place runs; a kind not listed runs no routine.
  std::span<const CharacterEntry> characters;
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
  // Run when the map is entered and at each room entry.
  void (*room_entry)(world::World&, StepIo&) = nullptr;
  std::uint8_t snow_map = 255;  // 255: asked of the snow maps by name
};

// The place of the current map in the world's place table: its entry, or
// an empty one with no hooks (also while the place wants a state and has
// none yet).
const PlaceEntry& current(const world::World& world);

// The routine of the first entry of that kind in the place's list.
std::optional<std::uint8_t> routine_of(const PlaceEntry& place, std::int32_t kind);

// Every place, in table order.
std::span<const PlaceEntry> table();

}  // namespace game::maps::places

namespace game::maps {
// Gives the current map's place a fresh place state when it keeps one.
void start_state(world::World& world);
}  // namespace game::maps
