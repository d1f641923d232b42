/*
 * Turns the start and play files of each demo into records. The step first reads the tables record
 * back from the part folder, so it can run only after that record is written. Each row number goes
 * to one, which fetches the file, decodes it through the reader it is given and writes the record.
 * The first failure ends the step and is passed up with the file or record it concerns.
 */
#include "convert/src/demos.hpp"

#include "convert/src/extract.hpp"
#include "convert/src/files.hpp"
#include "convert/src/layout.hpp"
#include "convert/src/step_records.hpp"
#include "game/src/data.hpp"

namespace convert::demos {
namespace {

template <typename T>
engine::Status one(const Disc& disc, const std::filesystem::path& folder, std::uint32_t row, std::string_view prefix,
                   engine::Result<T> (*read)(const tables3d::Bytes&, const facts::Release&)) {
  const auto& rows = disc.rows();
  if (row >= rows.size()) return engine::fail("a demo names disc file {}, past the {} files", row, rows.size());
  // The bound check above is what lets the one-row span start at this row.
  const files::Entry entry = files::files(std::span(rows).subspan(row, 1)).front();
  const std::string name = rows[row].disc_name();
  auto bytes = extract::file(disc, name);
  if (!bytes) return std::move(bytes).take_error();
  auto value = read(tables3d::Bytes(name, *bytes), disc.release());
  if (!value) return engine::fail("{} ({}): {}", name, prefix, value.error());
  if (auto s = convert::write_record(folder, entry.record, *value); !s) {
    return engine::fail("{}: {}", entry.record, s.error());
  }
  // Noted only after the write succeeded, so a failed record gets no source.
  disc.source(entry.record, name);
  return {};
}

}  // namespace

engine::Result<game::records::demos::DemoStart> start(const tables3d::Bytes& bytes, const facts::Release& release) {
  return layout::read<game::records::demos::DemoStart>(bytes, release, "demo_start");
}

engine::Result<game::records::demos::DemoPlay> play(const tables3d::Bytes& bytes, const facts::Release& release) {
  return layout::read<game::records::demos::DemoPlay>(bytes, release, "demo_play");
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto tables = engine::named::read_record<game::data::TablesRecord>(folder, game::data::TABLES);
  // Without the tables record there is no list to follow, so the step fails here.
  if (!tables) return engine::fail("the demos need {}: {}", game::data::TABLES, tables.error());
  for (const game::data::DemoFiles& demo : tables->demos) {
    if (auto s = one(disc, folder, demo.start, "demo_start", &start); !s) return s;
    if (auto s = one(disc, folder, demo.play, "demo_play", &play); !s) return s;
  }
  return {};
}

}  // namespace convert::demos
