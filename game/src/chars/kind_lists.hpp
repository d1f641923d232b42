#pragma once
// The running map's kind tables as the creatures read them: a kind's named
// tables, and entries of their named number lists read inside their bounds
// (a list too short for the entry asked stops the game naming list and map).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace game::records::maps { struct KindTables; }
namespace game::world { struct World; }

namespace game::chars::kind_lists {

// The running map's kind tables of `character`; nothing when it has none.
const records::maps::KindTables* tables(const world::World& world, std::string_view character);
// The number list `list` of `character`; nothing, with the game stopped
// ("no {list} table for {character}"), when it is missing.
const std::vector<std::int32_t>* numbers(world::World& world, std::string_view character, std::string_view list);
// Entry `index` of that list; nothing, with the game stopped, when the list
// is missing or too short ("the {list} list of {map} has no entry {index}").
std::optional<std::int32_t> number(world::World& world, std::string_view character, std::string_view list,
                                   std::int64_t index);

}  // namespace game::chars::kind_lists
