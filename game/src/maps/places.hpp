#pragma once
// The place table: every map file of the game data is a place, found by the
// running map's name in one constant table whose entry gives the place's
// character kinds, its weather set and the hooks the game core calls at fixed
// moments. The place's own state is one value of the World (`MapState`): none,
// or the State of exactly one place module.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/maps/script.hpp"

namespace engine::scene { struct Frame; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places {

// The common script part of the States of the places with scripted scenes.
struct ScriptPart {
  std::optional<script::Requested> requested;  // a cutscene record asked for
  std::optional<records::anims::Cutscene> track;
  std::optional<std::uint32_t> cursor_picture;  // the elevator panel cursor's ticket
  // Run once the loads are done; answers what the scene step answers.
  std::int32_t (*continuation)(world::World&, StepIo&) = nullptr;
  // The elevator's: four inner and two outer door positions.
  std::array<std::int32_t, 6> doors{};
  std::int32_t cursor_x = 0, cursor_y = 0;
  std::int16_t door_speed_inner = 0, door_speed_outer = 0;
  std::int8_t floor = 0;
  std::int32_t timer = 0;
};

// A place module's State. Those with a script part give it.
struct State {
  virtual ~State() = default;
  virtual ScriptPart* script_part() { return nullptr; }
};

// The place's own state: variant 0 none, else the State of the place of that
// variant (the k-th table entry with a `start_map_state`).
struct MapState {
  std::uint8_t variant = 0;
  std::unique_ptr<State> state;
};

// The held State of module state type S (which names its VARIANT), or none.
template <class S>
S* peek(MapState& held) {
  return held.variant == S::VARIANT && held.state ? static_cast<S*>(held.state.get()) : nullptr;
}
template <class S>
const S* peek(const MapState& held) {
  return held.variant == S::VARIANT && held.state ? static_cast<const S*>(held.state.get()) : nullptr;
}
// A fresh State of type S.
template <class S>
MapState fresh() {
  return MapState{S::VARIANT, std::make_unique<S>()};
}
// The held State of type S; another place's State is replaced by a fresh one
// (built before the old one is dropped), so it never fails.
template <class S>
S& held(MapState& held_state) {
  if (S* s = peek<S>(held_state)) return *s;
  auto made = std::make_unique<S>();
  S& out = *made;
  held_state = MapState{S::VARIANT, std::move(made)};
  return out;
}

// A kind of character the place runs, with its update routine (0 to 30).
struct CharacterEntry {
  std::uint32_t kind = 0;
  std::uint8_t routine = 0;
};

// A place's music routine: first = 1 chooses the song, 0 sets its layers.
using MusicRoutine = void (*)(world::World&, std::int32_t);

// One entry of the place table. A built place module gives its hooks as an
// entry of its own (its name and hooks only; an absent hook is not called):
// the table takes them and adds the row's characters and weather.
struct PlaceEntry {
  std::string_view name;
  // The kinds the place runs; a kind not listed runs no routine.
  std::span<const CharacterEntry> characters{};
  MapState (*start_map_state)() = nullptr;
  void (*init_world_objects)(world::World&, StepIo&) = nullptr;
  void (*update_world_objects)(world::World&, StepIo&) = nullptr;
  void (*after_camera)(world::World&, StepIo&) = nullptr;
  // Run when the map is entered and at each room entry.
  void (*room_entry)(world::World&, StepIo&) = nullptr;
  // The place's light value: the position along a ranged light change.
  std::int32_t (*light_value)(const world::World&) = nullptr;
  void (*particles)(world::World&, StepIo&, bool) = nullptr;
  void (*step)(world::World&) = nullptr;
  void (*hand_over)(world::World&, engine::scene::Frame&) = nullptr;
  MusicRoutine room_music = nullptr;
  // The place's event routine, given the script number.
  void (*event)(world::World&, StepIo&, std::uint32_t) = nullptr;
  bool (*waits_for_loads)(world::World&) = nullptr;
  // True once the place's load wait is over.
  bool (*resume)(world::World&, StepIo&) = nullptr;
  std::uint8_t snow_map = 255;  // the weather set; 255 none
  std::uint8_t variant = 0;  // the place's MapState variant; 0 none
};

inline constexpr std::size_t PLACE_COUNT = 43;

// The table, in its fixed order.
extern const std::array<PlaceEntry, PLACE_COUNT> PLACE_TABLE;

// The matched entry of the running map (lengths compared before bytes, first
// match), or the default entry: no characters, no hooks, no weather.
const PlaceEntry& matched(const world::World& world);

// The place of the running map as the game core uses it: the matched entry,
// but while no State is held and the place wants one, its hooks but
// `start_map_state` and `room_music` are the default's.
PlaceEntry current(const world::World& world);

// The routine of the first entry of that kind in the place's list.
std::optional<std::uint8_t> routine_of(const PlaceEntry& place, std::int32_t kind);

// Every place, in table order.
std::span<const PlaceEntry> table();

// Whether every place with a State has its module built.
bool every_place_built();

}  // namespace game::maps::places

namespace game::maps {
// Gives the current map's place a fresh place state (none for a place that
// keeps none) and resets the World's scene track.
void start_state(world::World& world);
}  // namespace game::maps
