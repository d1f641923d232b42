/*
 * Copies the name and row pairs gathered by `disc.source` into one record, so it must run after
 * every step that notes a source.
 */
#include "convert/src/sources.hpp"

#include "convert/src/step_records.hpp"
#include "game/src/data.hpp"

namespace convert::sources {

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  game::data::Sources record;
  for (auto& [name, row] : disc.sources()) record.sources.push_back(game::data::Source{std::move(name), row});
  if (auto s = convert::write_record(folder, game::data::SOURCES, record); !s) {
    return engine::fail("{}: {}", game::data::SOURCES, s.error());
  }
  return {};
}

}  // namespace convert::sources
