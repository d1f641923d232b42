/*
 * Looks up a creature's tables in the running map's record. number reads through numbers, which
 * reports a missing list with world::stop, while tables answers null in silence and leaves any
 * stop to its caller.
 */
#include "game/src/chars/kind_lists.hpp"

#include <fmt/format.h>

#include "game/src/world.hpp"

namespace game::chars::kind_lists {

const records::maps::KindTables* tables(const world::World& world, std::string_view character) {
  const auto* record = world.data->map(world.map.name);
  if (record == nullptr) return nullptr;
  for (const records::maps::KindTables& k : record->kind_tables) {
    if (k.character == character) return &k;
  }
  return nullptr;
}

const std::vector<std::int32_t>* numbers(world::World& world, std::string_view character, std::string_view list) {
  const auto* record = world.data->map(world.map.name);
  // Static, so a map without a record still hands the search an empty list that outlives the call.
  // Both arms of the choice name existing vectors, so no temporary copy is made for the search to
  // read.
  static const std::vector<records::maps::KindTables> NONE;
  const auto found = records::maps::KindTables::number_table(record ? record->kind_tables : NONE, character, list);
  if (!found) {
    world::stop(world, found.error());
    return nullptr;
  }
  return *found;
}

std::optional<std::int32_t> number(world::World& world, std::string_view character, std::string_view list,
                                   std::int64_t index) {
  const std::vector<std::int32_t>* values = numbers(world, character, list);
  if (values == nullptr) return std::nullopt;
  if (index < 0 || index >= static_cast<std::int64_t>(values->size())) {
    world::stop(world, fmt::format("the {} list of {} has no entry {}", list, world.map.name, index));
    return std::nullopt;
  }
  return (*values)[static_cast<std::size_t>(index)];
}

}  // namespace game::chars::kind_lists
