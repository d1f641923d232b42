#pragma once
// The music of each map: a function per group of maps that picks the song on
// entering a place and, every frame of play, works out which layers of the
// song sound, how fast their levels move and the layers' explicit volumes,
// from the room, the story so far, the player and the creatures nearby.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace game::world { struct World; }

namespace game::maps::music {

// A music function: with a choose argument it may pick the song (the
// request state's chosen song) instead of moving the layers.
using Routine = void (*)(world::World&, std::int32_t);

// One (kind, layer, value) entry of the music value list.
struct Value {
  std::uint8_t kind = 0, layer = 0, value = 0;
  friend bool operator==(const Value&, const Value&) = default;
};

// What the music functions keep in the World between frames.
struct State {
  std::vector<Value> values;  // the music value list, in the order set
  std::int32_t wave_phase = 0;
  std::uint32_t wobble = 0;      // lives on across maps
  std::uint32_t remembered = 0;  // 0: not yet set

  // Overwrites the first entry of that kind and layer, or appends one.
  void set(std::uint8_t kind, std::uint8_t layer, std::uint8_t value) {
    for (auto& v : values) {
      if (v.kind == kind && v.layer == layer) {
        v.value = value;
        return;
      }
    }
    values.push_back({kind, layer, value});
  }
  // The map start: no values, wave and remembered flags back to 0. (Kept
  // here so that the map start does not need the music functions linked.)
  void start() {
    values.clear();
    wave_phase = 0;
    remembered = 0;
  }
};

// What a function asks of the layer mixer: flags, step and explicit volumes
// (128 leaves a layer unchanged).
struct Layers {
  std::uint32_t flags = 0;
  std::uint32_t step = 0;
  std::optional<std::array<std::uint8_t, 8>> volumes;
  friend bool operator==(const Layers&, const Layers&) = default;
};

// The music function of a map name (exactly 8 bytes), or none.
Routine of(std::string_view map_name);

void town_road(world::World& world, std::int32_t choose);
void boat(world::World& world, std::int32_t choose);
void school_fog(world::World& world, std::int32_t choose);
void school_upstairs(world::World& world, std::int32_t choose);
void gorvane_fight(world::World& world, std::int32_t choose);
void school_after(world::World& world, std::int32_t choose);
void old_town(world::World& world, std::int32_t choose);
void shop_quarter(world::World& world, std::int32_t choose);
void hospital_fog(world::World& world, std::int32_t choose);
void hospital_other(world::World& world, std::int32_t choose);
void otherworld_town(world::World& world, std::int32_t choose);
void sewer(world::World& world, std::int32_t choose);
void sewer_exit(world::World& world, std::int32_t choose);
void lighthouse(world::World& world, std::int32_t choose);
void sewer_deep(world::World& world, std::int32_t choose);
void park(world::World& world, std::int32_t choose);

// The layer half of `town_road` and `boat`.
void road_layers(world::World& world);
// The last area's music, called by those places' own music routines.
void nowhere(world::World& world);
// The music of the last area's hospital floors (map7_s00 to map7_s02): with
// `choose` the song by the room and story flags 481 and 574, else `nowhere`.
void last_area(world::World& world, std::int32_t choose);
// Story flag 572 is set while no song plays.
void set_572_once_quiet(world::World& world);

// What one of the functions above would hand the layer mixer, with all its
// other effects (song chosen, story flags, the value list) done; nothing when
// it chose the song instead. A routine not listed above gives nothing.
std::optional<Layers> decide(Routine routine, world::World& world, std::int32_t choose);
std::optional<Layers> decide_nowhere(world::World& world);

}  // namespace game::maps::music
