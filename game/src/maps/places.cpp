// The place table: every row's data lives here; the hooks come from the built
// place modules through one list, merged at compile time by name, so a row
// without a module still runs its characters and shows its weather.
#include "game/src/maps/places.hpp"

#include <array>

#include "game/src/maps/places/list.hpp"
#include "game/src/world.hpp"

namespace game::maps::places {
namespace {

// Fills the snow column of a place without a snow map; 0 cannot do so, since map0_s00 uses it as a
// number.
constexpr std::uint8_t NONE = 255;

// What the table itself fixes for a place; entry_of joins it with the place's module. characters
// only points at the arrays below, so those must have static storage.
struct Row {
  std::string_view name;
  std::span<const CharacterEntry> characters;
  std::uint8_t variant;
  std::uint8_t snow;
};

// The character kinds of each place, kind:routine.
constexpr CharacterEntry C_MAP0_S00[] = {{7, 3}, {8, 3}, {9, 3}, {28, 17}};
constexpr CharacterEntry C_MAP0_S01[] = {{2, 0}, {26, 16}};
constexpr CharacterEntry C_TOWN_CREATURES[] = {{2, 0}, {3, 0}, {4, 1}, {5, 1}};
constexpr CharacterEntry C_TOWN_CREATURES_AND_6[] = {{2, 0}, {3, 0}, {4, 1}, {5, 1}, {12, 6}};
constexpr CharacterEntry C_MAP6_S01[] = {{26, 16}, {27, 16}, {30, 19}, {31, 19}};
constexpr CharacterEntry C_MAP6_S02[] = {{34, 22}};
constexpr CharacterEntry C_MAP6_S03[] = {{7, 3}, {8, 3}, {9, 3}, {10, 4}};
constexpr CharacterEntry C_MAP5_S00[] = {{10, 4}, {11, 5}};
constexpr CharacterEntry C_MAP5_S02[] = {{7, 3}, {8, 3}, {9, 3}, {38, 26}, {39, 26}};
constexpr CharacterEntry C_38_39[] = {{38, 26}, {39, 26}};
constexpr CharacterEntry C_26_27[] = {{26, 16}, {27, 16}};
constexpr CharacterEntry C_MAP4_S03[] = {{20, 11}};
constexpr CharacterEntry C_32[] = {{32, 20}};
constexpr CharacterEntry C_MAP4_S05[] = {{15, 8}};
constexpr CharacterEntry C_MAP6_S04[] = {{6, 2},   {7, 3},   {8, 3},   {9, 3},   {24, 14},
                                         {30, 19}, {31, 19}, {34, 22}, {40, 27}, {43, 30}};
constexpr CharacterEntry C_MAP7_S01[] = {{16, 9}, {17, 9}, {18, 10}, {19, 10}, {32, 20}, {33, 21}, {35, 23}};
constexpr CharacterEntry C_MAP7_S02[] = {{7, 3}, {32, 20}, {33, 21}, {21, 12}, {30, 19}, {35, 23}, {38, 26}, {42, 29}};
constexpr CharacterEntry C_MAP7_S03[] = {{22, 13}, {26, 16}, {27, 16}, {30, 19}, {31, 19}, {33, 21},
                                         {34, 22}, {36, 24}, {37, 25}, {38, 26}, {39, 26}, {41, 28}};
constexpr CharacterEntry C_6_TO_9[] = {{6, 2}, {7, 3}, {8, 3}, {9, 3}};
constexpr CharacterEntry C_MAP1_S01[] = {{6, 2}, {7, 3}, {8, 3}, {9, 3}, {29, 18}};
constexpr CharacterEntry C_MAP1_S02[] = {{7, 3}, {8, 3}, {9, 3}, {11, 5}};
constexpr CharacterEntry C_MAP1_S03[] = {{7, 3}, {8, 3}, {9, 3}, {11, 5}, {25, 15}};
constexpr CharacterEntry C_14[] = {{14, 7}};
constexpr CharacterEntry C_30_31[] = {{30, 19}, {31, 19}};
constexpr CharacterEntry C_11[] = {{11, 5}};
constexpr CharacterEntry C_MAP3_S02[] = {{11, 5}, {34, 22}};
constexpr CharacterEntry C_MAP3_S03[] = {{16, 9}, {17, 9}, {18, 10}, {19, 10}, {21, 12}};
constexpr CharacterEntry C_MAP3_S04[] = {{16, 9}, {17, 9}, {18, 10}, {19, 10}, {32, 20}};
constexpr CharacterEntry C_MAP3_S05[] = {{11, 5}, {16, 9}, {17, 9}, {18, 10}, {19, 10}};

// map7_s03 and the last five rows have variant 0, which every_place_built leaves out of its check.
// More rows than PLACE_COUNT do not compile, but fewer would leave nameless rows at the end.
constexpr Row ROWS[PLACE_COUNT] = {
    {"map0_s00", C_MAP0_S00, 1, 0},
    {"map0_s01", C_MAP0_S01, 2, 1},
    {"map0_s02", {}, 3, 2},
    {"map2_s00", C_TOWN_CREATURES, 4, 7},
    {"map6_s00", C_TOWN_CREATURES_AND_6, 5, NONE},
    {"map6_s01", C_MAP6_S01, 6, NONE},
    {"map6_s02", C_MAP6_S02, 7, NONE},
    {"map6_s03", C_MAP6_S03, 8, NONE},
    {"map5_s00", C_MAP5_S00, 9, NONE},
    {"map5_s01", C_TOWN_CREATURES_AND_6, 10, NONE},
    {"map5_s02", C_MAP5_S02, 11, NONE},
    {"map5_s03", C_38_39, 12, NONE},
    {"map4_s01", C_26_27, 13, NONE},
    {"map4_s02", C_TOWN_CREATURES_AND_6, 14, NONE},
    {"map4_s03", C_MAP4_S03, 15, NONE},
    {"map4_s04", C_32, 16, NONE},
    {"map4_s05", C_MAP4_S05, 17, NONE},
    {"map6_s04", C_MAP6_S04, 18, NONE},
    {"map7_s00", C_32, 19, NONE},
    {"map7_s01", C_MAP7_S01, 20, NONE},
    {"map7_s02", C_MAP7_S02, 21, NONE},
    {"map7_s03", C_MAP7_S03, 0, NONE},
    {"map1_s00", C_6_TO_9, 22, 3},
    {"map1_s01", C_MAP1_S01, 23, NONE},
    {"map1_s02", C_MAP1_S02, 24, NONE},
    {"map1_s03", C_MAP1_S03, 25, NONE},
    {"map1_s05", C_14, 26, NONE},
    {"map1_s06", C_14, 27, 6},
    {"map2_s01", C_30_31, 28, NONE},
    {"map2_s02", C_TOWN_CREATURES_AND_6, 29, NONE},
    {"map2_s04", {}, 30, NONE},
    {"map3_s00", C_38_39, 31, NONE},
    {"map3_s01", C_11, 32, NONE},
    {"map3_s02", C_MAP3_S02, 33, NONE},
    {"map3_s03", C_MAP3_S03, 34, NONE},
    {"map3_s04", C_MAP3_S04, 35, NONE},
    {"map3_s05", C_MAP3_S05, 36, NONE},
    {"map3_s06", C_30_31, 37, NONE},
    {"map1_s04", {}, 0, NONE},
    {"map2_s03", {}, 0, NONE},
    {"map4_s00", {}, 0, NONE},
    {"map4_s06", {}, 0, NONE},
    {"map6_s05", {}, 0, NONE},
};

constexpr PlaceEntry entry_of(const Row& row) {
  PlaceEntry e{.name = row.name};
  // A row without a module keeps the default hooks. The loop does not stop at a match, so of two
  // modules with the same name the later one wins.
  for (const PlaceEntry& m : MODULES) {
    if (m.name == row.name) e = m;
  }
  // Must follow the loop, which copies a module's entry whole: the row's values replace whatever
  // the module held in these three fields.
  e.characters = row.characters;
  e.snow_map = row.snow;
  e.variant = row.variant;
  return e;
}

constexpr std::array<PlaceEntry, PLACE_COUNT> make_table() {
  std::array<PlaceEntry, PLACE_COUNT> out{};
  for (std::size_t i = 0; i < PLACE_COUNT; ++i) out[i] = entry_of(ROWS[i]);
  return out;
}

// Every module names a row of the table.
consteval bool modules_named() {
  // entry_of searches only from rows to modules, so a module with a misspelt name would be dropped
  // silently. This search runs the other way and turns that into a compile error.
  for (const PlaceEntry& m : MODULES) {
    bool found = false;
    for (const Row& r : ROWS) found = found || r.name == m.name;
    if (!found) return false;
  }
  return true;
}
static_assert(modules_named(), "a place module whose map is not in the place table");

constexpr PlaceEntry DEFAULT_ENTRY{};

}  // namespace

// constinit demands that the table be built at compile time, so it is ready before any dynamic
// initialiser can read it.
constinit const std::array<PlaceEntry, PLACE_COUNT> PLACE_TABLE = make_table();

// Searches world.places, not PLACE_TABLE, so the World decides which entries count. The first
// entry with exactly the map's name is taken, and an unknown name gives DEFAULT_ENTRY. The
// reference holds only while the entries of world.places stay where they are.
const PlaceEntry& matched(const world::World& world) {
  const std::string_view name = world.map.name;
  for (const PlaceEntry& place : world.places) {
    if (place.name.size() == name.size() && place.name == name) return place;
  }
  return DEFAULT_ENTRY;
}

PlaceEntry current(const world::World& world) {
  const PlaceEntry& found = matched(world);
  // Variant 0 in world.place is read as a state not yet started. An entry with no start_map_state
  // has no state to wait for and is returned whole.
  if (world.place.variant != 0 || found.start_map_state == nullptr) return found;
  // No hook of a place runs before its State exists.
  PlaceEntry out = DEFAULT_ENTRY;
  // Whatever is not copied here stays at its default, so a field added to PlaceEntry is held back
  // until the state exists unless it is added to this list too.
  out.name = found.name;
  out.characters = found.characters;
  out.start_map_state = found.start_map_state;
  out.room_music = found.room_music;
  out.snow_map = found.snow_map;
  out.variant = found.variant;
  return out;
}

// No value means the place does not list the kind, which must be told apart from routine 0, the
// routine of kinds 2 and 3. For map4_s03, kind 20 gives 11 and kind 21 gives no value.
std::optional<std::uint8_t> routine_of(const PlaceEntry& place, std::int32_t kind) {
  for (const CharacterEntry& c : place.characters) {
    if (static_cast<std::int64_t>(c.kind) == kind) return c.routine;
  }
  return std::nullopt;
}

std::span<const PlaceEntry> table() { return PLACE_TABLE; }

bool every_place_built() {
  for (const PlaceEntry& e : PLACE_TABLE) {
    if (e.variant != 0 && e.start_map_state == nullptr) return false;
  }
  return true;
}

}  // namespace game::maps::places

namespace game::maps {

void start_state(world::World& world) {
  // Only start_map_state is needed, so matched is enough; current would also consult world.place,
  // which still holds the state of the place being left.
  const places::PlaceEntry& place = places::matched(world);
  places::MapState next = place.start_map_state ? place.start_map_state() : places::MapState{};
  world.place = std::move(next);
  // This also drops the paper map's display words, marker and last handed list, which live in the
  // track.
  world.track = script::Track{};
  world.map_music.start();
  // The weather's keep-out shape belonged to the place left.
  auto& pool = world.effects.particles;
  pool.keep_out = {};
  pool.keep_out_kind = 0;
}

}  // namespace game::maps
