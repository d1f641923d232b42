#pragma once
// One small synthetic disc that holds every file the twenty conversion steps
// read, with the release facts that place the game's tables in its main
// program. Its file table is the test library's (so that the game's fixed
// file numbers name the same files) with real files at the rows the game
// asks for by number, the numbered movies at their rows after it, and every
// other file a step reads after those. The program file "1ST/BODYPROG.BIN"
// holds the map kinds, the glyph widths, the voice lines and the paper maps
// together, each at its own place.

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/src/convert.hpp"
#include "convert/src/font.hpp"
#include "convert/src/pictures.hpp"
#include "convert/tests/disc_3d.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/map_bytes.hpp"
#include "convert/tests/paper_map_bytes.hpp"
#include "convert/tests/picture_disc.hpp"
#include "convert/tests/sound_maker.hpp"
#include "convert/tests/tables_disc.hpp"
#include "convert/tests/tim_maker.hpp"
#include "game/src/data.hpp"
#include "testing/src/data_folder.hpp"

namespace convert::whole {
namespace fs = std::filesystem;
namespace tdf = ::testing::data_folder;

// Rows of the table the game data names: the player's animation, model
// library and picture, and a second character's model library.
inline constexpr std::uint32_t HERO_ANIM = 10, HERO_MODELS = 11, HERO_PICTURE = 12, LAMP_MODELS = 13;

// The pictures the boot and the title show, by row, as files of the picture step.
inline const std::map<std::uint32_t, std::string> BOOT_PICTURES = {
    {tdf::WARNING, "1ST/2ZANKO_E.TIM"}, {6, "TIM/OPTION.TIM"},       {8, "TIM/OPTION2.TIM"},
    {tdf::TORVAN_LOGO, "1ST/TORVAN.TIM"}, {tdf::BRYL_LOGO, "1ST/TORVAN2.TIM"}, {tdf::NOTE, "TIM/OP_BRT_E.TIM"},
    {tdf::SAVE_SCREEN, "TIM/SAVELOAD.TIM"}, {tdf::TITLE, "TIM/TITLE_E.TIM"}};

// Where the game's tables start in the main program: past its file table and
// the voice streams' table.
inline constexpr std::size_t TABLES_AT = 1u << 17;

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

// The file table's entry of a made row, as the file table step writes it.
inline game::data::FileEntry entry_of(const maker::DiscFile& f) {
  const std::string extension = f.extension < EXTENSIONS.size() ? std::string(EXTENSIONS[f.extension]) : "";
  return {f.folder < FOLDERS.size() ? std::string(FOLDERS[f.folder]) : "?", f.name, extension,
          extension == "TIM" ? "picture" : "file", f.size_field};
}

// The program file: the map kinds, the glyph widths, the voice lines and the
// paper maps, each where its step reads it; everything else zero.
inline std::vector<std::uint8_t> body_program(const std::vector<tests::VoiceLine>& lines = {tests::ONE_LINE}) {
  std::vector<std::uint8_t> body = tests::paper_maps::Program(bytes::BodyProgram().b.b).bytes;
  for (std::size_t i = 0; i < font::GLYPHS; ++i) body[font::WIDTHS_AT + i] = static_cast<std::uint8_t>(6 + i % 7);
  tests::lay_lines(body, lines);
  return body;
}

// A second character's model library.
inline std::vector<std::uint8_t> lamp_library() {
  bytes::LibraryDesc lamp = bytes::one_triangle();
  lamp.models[0].name = "LAMP";
  return bytes::lay_library(lamp).bytes.b;
}

// Every row of the disc after row 0 ("1ST/BODYPROG.BIN"), row n at n - 1.
inline std::vector<maker::DiscFile> rows_of(const std::vector<game::data::FileEntry>& library) {
  std::vector<maker::DiscFile> rows;
  for (std::uint32_t n = 1; n < library.size(); ++n) {
    const game::data::FileEntry& f = library[n];
    rows.push_back({.folder = folder_number(f.folder), .name = f.name, .extension = extension_number(f.extension)});
  }
  // Rows up to the last numbered movie, named as the library names its own.
  while (rows.size() < tests::LAST_MOVIE_ROW) {
    rows.push_back({.folder = folder_number("TIM"), .name = fmt::format("F{:04}", rows.size() + 1), .extension = 0});
  }
  std::map<std::string, maker::DiscFile> named;  // by disc name, every other file a step reads
  auto add = [&](maker::DiscFile f) { named.insert_or_assign(maker::path_of(f), std::move(f)); };
  for (auto& f : tests::files_3d()) add(std::move(f));
  for (auto& f : tests::sound_rows()) add(std::move(f));
  for (const auto& set : pictures::SETS) {
    for (std::string_view name : set) add(tests::row_of(name, tests::four_bit(1, 4, 8)));
  }
  for (auto& [name, file] : tests::font_files()) add(tests::row_of(name, std::move(file)));
  add(tests::row_of("CHARA/HERO.TIM", tests::four_bit(1, 4, 8)));
  add(tests::row_of("CHARA/LAMP.PLM", lamp_library()));
  add(tests::row_of("MISC/OPEN.DMS", bytes::dms().b.b));

  auto place = [&](std::uint32_t row, const std::string& name) {
    auto found = named.find(name);
    if (found == named.end()) throw std::logic_error("the whole disc has no file " + name);
    rows[row - 1] = std::move(found->second);
    named.erase(found);
  };
  for (const auto& [row, name] : BOOT_PICTURES) place(row, name);
  place(HERO_ANIM, "CHARA/HERO.ANM");
  place(HERO_MODELS, "CHARA/HERO.PLM");
  place(HERO_PICTURE, "CHARA/HERO.TIM");
  place(LAMP_MODELS, "CHARA/LAMP.PLM");
  // The library's first maps' files hold those places.
  for (std::uint32_t m = 0; m < std::size(tdf::MAP_NAMES); ++m) {
    const std::uint32_t row = tdf::FIRST_MAP + m;
    place(row, maker::path_of(rows[row - 1]));
  }
  rows[tdf::GLOBAL_MODELS - 1].bytes = bytes::lay_library(bytes::one_triangle()).bytes.b;
  for (std::uint32_t row = tests::FIRST_MOVIE_ROW; row <= tests::LAST_MOVIE_ROW; ++row) {
    rows[row - 1] = tests::movie_row(row);
  }
  for (auto& [name, f] : named) rows.push_back(std::move(f));
  return rows;
}

// The disc. `d` is what its conversion gives the game: the test library's
// tables, laid into the main program, over the disc's own file table.
struct WholeDisc {
  maker::TempFolder folder{"whole"};
  game::data::GameData d = tdf::game_data();
  maker::Made made;
  std::optional<Disc> disc;

  // `fill` may give rows more bytes (a benchmark's disc of the real size),
  // whose voice file `lines` then read.
  explicit WholeDisc(const std::function<void(std::uint32_t row, maker::DiscFile&)>& fill = {},
                     const std::vector<tests::VoiceLine>& lines = {tests::ONE_LINE}) {
    std::vector<maker::DiscFile> rows = rows_of(d.files);
    game::records::demos::DemoStart start;
    start.length = 2;
    start.random_seed = 0x1234;
    game::records::demos::DemoPlay play;
    play.frames = {{true, 1u << 14, 0, 0, 0, 0, 0, 11, 2, 7}, {true, 0, 0, 0, 0, 0, 0, 11, 2, 8}};
    std::vector<facts::Table> demo_facts;
    const tables_disc::DemoFiles demo = tables_disc::lay_demo(start, play, demo_facts);
    rows[tdf::DEMO_START - 1].bytes = demo.start;
    rows[tdf::DEMO_PLAY - 1].bytes = demo.play;
    if (fill) {
      for (std::uint32_t n = 1; n <= rows.size(); ++n) fill(n, rows[n - 1]);
    }
    d.files = {game::data::FileEntry{"1ST", "BODYPROG", "BIN", "file", 0}};
    for (const maker::DiscFile& f : rows) d.files.push_back(entry_of(f));
    std::uint32_t voice = 0;
    for (std::uint32_t n = 1; n <= rows.size(); ++n) {
      if (maker::path_of(rows[n - 1]) == "XA/VOICE") voice = n;
    }

    const tables_disc::Laid laid = tables_disc::lay(d, TABLES_AT);
    const maker::MainProgram tables = tables_disc::holding(laid);
    const maker::MainProgram main{tables.size, [tables, voice](std::vector<std::uint8_t>& bytes,
                                                               const std::vector<std::uint32_t>& sectors) {
                                    tables.fill(bytes, sectors);
                                    tests::lay_streams(bytes, sectors[voice]);
                                  }};
    made = maker::make_release(folder.path / "image", std::move(rows), body_program(lines), "QUELLMOOR", main);
    tables_disc::tell(made, laid);
    made.release.tables.insert(made.release.tables.end(), demo_facts.begin(), demo_facts.end());
    made.release.place_facts = bytes::places().facts;
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) {
      fmt::print(stderr, "{}\n", refusal->text());
    } else {
      disc.emplace(std::move(std::get<Disc>(opened)));
    }
  }
};

}  // namespace convert::whole
