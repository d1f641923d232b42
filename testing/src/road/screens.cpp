// The pictures, fonts, movies, item files and effect pictures the screens
// and scenes ask for, at the rows the game asks them by.
#include <fmt/format.h>

#include "convert/src/items.hpp"
#include "convert/src/pictures.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/item_bytes.hpp"
#include "convert/tests/sound_maker.hpp"
#include "convert/tests/tim_maker.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/road/content.hpp"

namespace testing::road {
namespace {

namespace tdf = ::testing::data_folder;
namespace tests = convert::tests;

// The disc pictures the game asks by row, each a picture the picture step
// converts. A row asked as a picture whose name another row has takes that
// name too (the record is the same).
const std::vector<std::pair<std::uint32_t, std::string_view>> NUMBERED_PICTURES = {
    {tdf::WARNING, "1ST/2ZANKO_E.TIM"},
    {6, "TIM/OPTION.TIM"},
    {8, "TIM/OPTION2.TIM"},
    {tdf::TORVAN_LOGO, "1ST/TORVAN.TIM"},
    {tdf::BRYL_LOGO, "1ST/TORVAN2.TIM"},
    {tdf::NOTE, "TIM/OP_BRT_E.TIM"},
    {tdf::SAVE_SCREEN, "TIM/SAVELOAD.TIM"},
    {tdf::TITLE, "TIM/TITLE_E.TIM"},
    // The inventory screen's background and the credits' letters.
    {1485, "ITEM/HEROPIC2.TIM"},
    {1847, "TIM/FONT24.TIM"},
};

// The paper maps' pictures from their first rows, in the picture step's order.
constexpr std::uint32_t MAP_FILES = 1896, MARKING_FILES = 1910;
// The game-over tips from their first row.
constexpr std::uint32_t FIRST_TIP = 1949;
// The item sets' models and pictures, and the picked-up items' models.
constexpr std::uint32_t SET_MODELS = 1489, SET_PICTURES = 1507, ITEM_MODELS = 1515, LAST_ITEM_MODEL = 1592;

// A small item model: one textured triangle.
std::vector<std::uint8_t> item_model() {
  namespace item = convert::tests::item;
  item::Object key;
  key.vertices = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};
  key.normals = {{0, 0, 4096}};
  key.prims = {item::textured(0, 0, {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}, {0, 0, 0})};
  return item::Tmd{.objects = {key}}.lay().bytes;
}

}  // namespace

void screens(Content& c) {
  std::set<std::string> placed;
  auto numbered = [&](std::uint32_t row, std::string_view name, std::vector<std::uint8_t> bytes) {
    c.at(row, file_of(name, std::move(bytes)));
    placed.insert(std::string(name));
  };
  for (const auto& [row, name] : NUMBERED_PICTURES) numbered(row, name, picture(32, 16, 0x3DEF));
  const auto& sets = convert::pictures::SETS;
  for (std::size_t k = 0; k < 14; ++k) numbered(MAP_FILES + static_cast<std::uint32_t>(k), sets[3][k], picture(64, 48, 0x2108));
  for (std::size_t k = 0; k < 5; ++k) numbered(MARKING_FILES + static_cast<std::uint32_t>(k), sets[3][14 + k], picture(64, 48, 0x7C00));
  for (std::size_t k = 0; k < sets[4].size(); ++k) numbered(FIRST_TIP + static_cast<std::uint32_t>(k), sets[4][k], picture(64, 48, 0x03E0));
  // Every other picture the step converts, after the numbered rows.
  for (const auto& set : sets) {
    for (std::string_view name : set) {
      if (placed.count(std::string(name))) continue;
      if (name == "1ST/FONT16.TIM") continue;  // the fonts below
      c.add(file_of(name, picture(32, 16, 0x4210)));
    }
  }
  for (auto& [name, file] : tests::font_files()) c.add(file_of(name, std::move(file)));
  for (auto& [name, file] : tests::effect_files()) c.add(file_of(name, std::move(file)));

  // Items: the sets' models and pictures, the picked-up items' models, the
  // global model library.
  for (std::uint32_t s = 0; s < convert::items::LISTED.size(); ++s) {
    c.at(SET_MODELS + s, file_of(convert::items::LISTED[s].first, item_model()));
  }
  for (std::uint32_t k = 0; k < 8; ++k) {
    c.at(SET_PICTURES + k, file_of(fmt::format("ITEM/TIM{:02}.TIM", k), picture(32, 32, 0x5294)));
  }
  // The item picture read once a world.
  c.at(1505, file_of("ITEM/FOOK.TIM", picture(32, 32, 0x5294)));
  for (const std::string& name : convert::items::picture_files()) {
    if (!c.row_of(name)) c.add(file_of(name, picture(32, 32, 0x5294)));
  }
  for (std::uint32_t row = ITEM_MODELS; row <= LAST_ITEM_MODEL; ++row) {
    c.at(row, file_of(fmt::format("ITEM/I{:04}.TMD", row), item_model()));
  }
  c.add(file_of("ITEM/KEY.TMD", item_model()));
  c.at(tdf::GLOBAL_MODELS, file_of("ITEM/MODELS.ILM", convert::bytes::lay_library(convert::bytes::one_triangle()).bytes.b));
  c.add(file_of("BG/WALL.TIM", picture(16, 16, 0x4631)));

  // The animation base every keyframe set counts from, and a scene track.
  {
    convert::bytes::Buffer base = convert::bytes::anm(1, 1, 1, 0);
    base.u16(16, 1000);  // the weapons' keyframes' first number
    c.add(file_of("ANIM/HB_BASE.ANM", std::move(base.b)));
  }
  c.add(file_of("MISC/OPEN.DMS", convert::bytes::dms().b.b));

  // Movies: the two intros, found by name, and the numbered ones.
  for (auto& f : tests::sound_rows()) {
    if (f.folder == convert::XA_FOLDER && f.name != "VOICE") c.add(std::move(f));
  }
  for (std::uint32_t row = tests::FIRST_MOVIE_ROW; row <= tests::LAST_MOVIE_ROW; ++row) c.at(row, tests::movie_row(row));
}

}  // namespace testing::road
