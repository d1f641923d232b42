/*
 * Supplies the checked program file to the table steps and converts the main tables record from
 * it. `program` finds the file through the release's facts, extracts it and checks it before any
 * table is read. `convert` then reads the record by layout, tests the sine table's length and
 * writes it.
 */
#include "convert/src/tables.hpp"

#include "convert/src/extract.hpp"
#include "convert/src/layout.hpp"

namespace convert::tables {

engine::Result<Program> program(const Disc& disc) {
  const facts::Release& release = disc.release();
  if (!release.tables_file) return engine::Error{facts::missing("the file that holds the game's tables")};
  auto bytes = extract::file(disc, *release.tables_file);
  if (!bytes) return std::move(bytes).take_error();
  if (auto checked = disc::check_program(disc, *release.tables_file, *bytes); !checked) {
    return std::move(checked).take_error();
  }
  return Program{*release.tables_file, std::move(*bytes)};
}

engine::Result<game::data::TablesRecord> read(const tables3d::Bytes& bytes, const facts::Release& release) {
  // Built on the first call and reused by later ones.
  static const layout::FixedReaders fixed = layout::anim_entries({"tables.status_rows"});
  return layout::read<game::data::TablesRecord>(bytes, release, "tables", fixed);
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto from = program(disc);
  if (!from) return std::move(from).take_error();
  // The slice only views the bytes `from` owns, so `from` must stay alive during the read.
  auto record = tables::read(from->slice(), disc.release());
  if (!record) return std::move(record).take_error();
  // The game keeps one whole turn of the sine and repeats its first quarter itself.
  if (!record->sine.empty() && record->sine.size() != game::data::TURN) {
    return engine::fail("{}: the sine table holds {} entries, not {}", from->name, record->sine.size(),
                        game::data::TURN);
  }
  return write(disc, *from, folder, game::data::TABLES, *record);
}

}  // namespace convert::tables
