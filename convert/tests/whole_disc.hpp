#pragma once
// One synthetic disc for the whole conversion: the test library's file
// table (so that the game's fixed file numbers name the same files), the
// main program holding the game's tables, the global model library and a
// demo's two files; and the step table with marked stand-ins where the disc
// does not hold a step's inputs yet.
//
// STAND-INS: this disc does not yet hold the inputs of steps 1, 2, 10, 11,
// 12, 13 and 18 (pictures, fonts, animations, voice streams, movies, map
// data, paper maps), and steps 15 and 16 are built apart. Those places of
// the table run marked stand-ins that write what the game reads of them
// from the test library's data folder. Every other step is the table's own.
// When the disc holds their inputs, the stand-ins go.

#include <functional>


#include "convert/src/convert.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/tables_disc.hpp"
#include "engine/core/src/files.hpp"
#include "game/src/text.hpp"
#include "testing/src/data_folder.hpp"

namespace convert::whole {
namespace fs = std::filesystem;
namespace tdf = ::testing::data_folder;

inline std::uint8_t folder_number(std::string_view name) {
  for (std::size_t i = 0; i < FOLDERS.size(); ++i) {
    if (FOLDERS[i] == name) return static_cast<std::uint8_t>(i);
  }
  return 15;
}
inline std::uint8_t extension_number(std::string_view name) {
  for (std::size_t i = 0; i < EXTENSIONS.size(); ++i) {
    if (EXTENSIONS[i] == name) return static_cast<std::uint8_t>(i);
  }
  return 12;
}

// The test library's data folder, written whole once per stand-in call into
// a folder beside, from which each stand-in copies its records.
inline tdf::DataFolder library_folder() {
  tdf::DataFolder f;
  game::text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  (void)f.add("font/font", font);
  return f;
}

inline engine::Status copy_records(const fs::path& folder, const std::vector<std::string>& names) {
  static tdf::Temp written;
  static const bool once = [] { return library_folder().write(written.path()).ok(); }();
  if (!once) return engine::fail("the library folder was not written");
  for (const std::string& name : names) {
    auto from = engine::named::file_of(written.path(), name);
    auto to = engine::named::file_of(folder, name);
    if (!from || !to) return engine::fail("{}: no path", name);
    auto bytes = engine::files::read_whole(*from, std::uint64_t{1} << 30);
    if (!bytes) return std::move(bytes).take_error();
    if (auto s = engine::named::write_into_place(*to, *bytes); !s) return s;
  }
  return {};
}

// STAND-IN for step 1: the pictures the boot and the title show.
inline engine::Status pictures_stand_in(const Disc& disc, const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& [name, picture] : tdf::DataFolder::default_pictures()) {
    if (name.rfind("pictures/", 0) == 0) names.push_back(name);
  }
  for (std::uint32_t row : {tdf::WARNING, tdf::TORVAN_LOGO, tdf::BRYL_LOGO, tdf::NOTE, tdf::SAVE_SCREEN, tdf::TITLE}) {
    disc.source(fmt::format("pictures/TIM-F{:04}", row), disc.rows()[row].disc_name());
  }
  return copy_records(folder, names);
}
// STAND-IN for step 2.
inline engine::Status font_stand_in(const Disc&, const fs::path& folder) { return copy_records(folder, {"font/font"}); }
// STAND-IN for steps 10, 11 and 12: nothing of theirs is read on the way to the title.
inline engine::Status nothing_stand_in(const Disc&, const fs::path&) { return {}; }
// STAND-IN for step 13.
inline engine::Status maps_stand_in(const Disc&, const fs::path& folder) { return copy_records(folder, {"maps/maps"}); }
// STAND-IN for step 15: the 3D pictures' index and the blood picture.
inline engine::Status meshes_stand_in(const Disc&, const fs::path& folder) {
  return copy_records(folder, {"pictures3d/index", "pictures3d/blood_0"});
}
// STAND-IN for step 18.
inline engine::Status paper_maps_stand_in(const Disc&, const fs::path& folder) {
  return copy_records(folder, {"paper_maps/paper_maps"});
}

inline std::array<Step, 20> table() {
  std::array<Step, 20> steps = STEPS;
  steps[0] = {"stand-in: pictures", pictures_stand_in};
  steps[1] = {"stand-in: fonts", font_stand_in};
  steps[9] = {"stand-in: animations", nothing_stand_in};
  steps[10] = {"stand-in: voice streams", nothing_stand_in};
  steps[11] = {"stand-in: movies", nothing_stand_in};
  steps[12] = {"stand-in: map data", maps_stand_in};
  // The disc does not hold the libraries, chunks and item models these two read yet.
  steps[14] = {"stand-in: meshes and skeletons", meshes_stand_in};
  steps[15] = {"stand-in: items", nothing_stand_in};
  steps[17] = {"stand-in: paper maps", paper_maps_stand_in};
  return steps;
}

// A disc whose file table is the test library's (so that the game's fixed
// file numbers name the same files), its main program holding the tables.
struct WholeDisc {
  maker::TempFolder folder{"whole"};
  game::data::GameData d = tdf::game_data();
  maker::Made made;
  std::optional<Disc> disc;

  // `fill` may give rows more bytes (a benchmark's disc of the real size).
  explicit WholeDisc(const std::function<void(std::uint32_t row, maker::DiscFile&)>& fill = {}) {
    game::records::demos::DemoStart start;
    start.length = 2;
    start.random_seed = 0x1234;
    game::records::demos::DemoPlay play;
    play.frames = {{true, 1u << 14, 0, 0, 0, 0, 0, 11, 2, 7}, {true, 0, 0, 0, 0, 0, 0, 11, 2, 8}};
    std::vector<facts::Table> demo_facts;
    const tables_disc::DemoFiles demo = tables_disc::lay_demo(start, play, demo_facts);
    std::vector<maker::DiscFile> rows;
    for (std::uint32_t n = 1; n < d.files.size(); ++n) {
      const game::data::FileEntry& f = d.files[n];
      maker::DiscFile row{.folder = folder_number(f.folder), .name = f.name, .extension = extension_number(f.extension)};
      if (n == tdf::GLOBAL_MODELS) row.bytes = bytes::lay_library(bytes::one_triangle()).bytes.b;
      if (n == tdf::DEMO_START) row.bytes = demo.start;
      if (n == tdf::DEMO_PLAY) row.bytes = demo.play;
      if (fill) fill(n, row);
      rows.push_back(std::move(row));
    }
    const tables_disc::Laid laid = tables_disc::lay(d, 1u << 16);
    made = maker::make_release(folder.path / "image", std::move(rows), maker::pattern(5000, 7), "QUELLMOOR",
                               tables_disc::holding(laid));
    tables_disc::tell(made, laid);
    made.release.tables.insert(made.release.tables.end(), demo_facts.begin(), demo_facts.end());
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) {
      fmt::print(stderr, "{}\n", refusal->text());
    } else {
      disc.emplace(std::move(std::get<Disc>(opened)));
    }
  }
};

}  // namespace convert::whole
