#pragma once
// The game's own tables out of the program file that holds them: the tables
// record "tables/tables" (its step), and what the other table steps share:
// the proven program file and the writing of a record.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/src/step_records.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/data.hpp"

namespace convert::tables {

// The file that holds the game's tables, extracted and proven.
struct Program {
  std::string name;
  std::vector<std::uint8_t> bytes;
  tables3d::Bytes slice() const { return tables3d::Bytes(name, bytes); }
};
engine::Result<Program> program(const Disc& disc);

// Writes the record `name` into the folder, noting the program file as its
// source; a failure reads "{name}: {why}".
template <engine::named::Record T>
engine::Status write(const Disc& disc, const Program& from, const std::filesystem::path& folder, std::string_view name,
                     T& value) {
  if (auto s = convert::write_record(folder, name, value); !s) return engine::fail("{}: {}", name, s.error());
  disc.source(name, from.name);
  return {};
}

// The tables record, read from the program file's bytes.
engine::Result<game::data::TablesRecord> read(const tables3d::Bytes& bytes, const facts::Release& release);

// The tables step: writes "tables/tables".
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::tables
