#pragma once
// The places' separate models: doors, lying items, things a story flag
// shows. A place names each object's model once and registers where it
// stands on every step it should be seen; the registrations are found in
// the held model libraries lazily and handed to the scene each step with a
// key that stays the same for the same object, call site and instance.

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/maths.hpp"

namespace game::world { struct World; }

namespace game::map::objects {

// Where an object's model was found.
inline constexpr std::uint64_t UNFOUND = 0, ITEMS = 1, GLOBAL = 2, SLOT = 3;

// One named object of the map.
struct MapObject {
  std::uint64_t state = UNFOUND;
  std::uint64_t slot = 0;  // with SLOT: the chunk slot
  std::string name;        // the model's name in the libraries
  std::uint64_t model = 0; // its index in its library's model list
  friend bool operator==(const MapObject&, const MapObject&) = default;
};

// A code location that registered objects. The file text is the compiler's
// own, which lives as long as the program.
struct Site {
  std::string_view file;
  std::uint32_t line = 0, column = 0;
  friend bool operator==(const Site&, const Site&) = default;
};

// One registration of a step, its values narrowed to their stored widths.
struct WorldObject {
  std::uint64_t object = 0;
  std::int32_t x = 0, y = 0, z = 0;  // world units >> 4: 18, 14 and 18 bits
  std::int32_t turn_x = 0, turn_y = 0, turn_z = 0;  // 10, 12 and 10 bits
  std::optional<std::uint16_t> instance;
  std::uint16_t site = 0;
  friend bool operator==(const WorldObject&, const WorldObject&) = default;
};

// One object handed to the scene.
struct DrawnObject {
  engine::scene::MeshName mesh;
  std::uint64_t key = 0;
  maths::Matrix rotation{};
  std::array<std::int32_t, 3> position{};
  friend bool operator==(const DrawnObject&, const DrawnObject&) = default;
};

// The drawn-objects slot the scene hand-over reads.
struct Drawn {
  bool present = false;
  std::uint32_t frame = 0;  // the World's frame count of the step
  std::vector<DrawnObject> objects;
};

// The map's objects, their call sites, this step's registrations and what
// the latest drawn step showed.
struct Objects {
  std::vector<MapObject> list;  // emptied on map entry
  std::vector<Site> sites;      // only grows
  std::vector<WorldObject> shown;
  std::vector<WorldObject> last_shown;
  Drawn drawn;
};

// The key's tag in its top 16 bits.
inline constexpr std::uint64_t KEY_TAG = 0x0102;

// Angles packed as registrations take them: x in bits 0-15, y 16-31, z 32-47.
constexpr std::uint64_t pack_angles(std::int32_t x, std::int32_t y, std::int32_t z) {
  return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(x))) |
         (static_cast<std::uint64_t>(static_cast<std::uint16_t>(y)) << 16) |
         (static_cast<std::uint64_t>(static_cast<std::uint16_t>(z)) << 32);
}

// Appends an object of that model name; answers its index.
std::uint64_t set_model_name(world::World& world, std::string_view name);

// Registers object `object` for this step at `position` (world units) with
// the packed `angles`, finding its model first when it has none. An index
// outside the list, or a model no library holds, registers nothing.
void add(world::World& world, std::uint64_t object, std::optional<std::uint16_t> instance, std::source_location site,
         std::array<std::int32_t, 3> position, std::uint64_t angles);

// The key of a drawn object.
constexpr std::uint64_t key_of(std::uint64_t object, std::uint16_t site, std::uint16_t instance) {
  return (KEY_TAG << 48) | ((object & 0xFFFF) << 32) | (static_cast<std::uint64_t>(site) << 16) | instance;
}

}  // namespace game::map::objects
