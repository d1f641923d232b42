// The pictures, fonts, movies, item files and effect pictures the screens
// and scenes ask for, at the rows the game asks them by.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "convert/src/font.hpp"
#include "convert/src/items.hpp"
#include "convert/src/pictures.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/item_bytes.hpp"
#include "convert/tests/sound_maker.hpp"
#include "convert/tests/tim_maker.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/letters.hpp"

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
    // The inventory screen's background.
    {1485, "ITEM/HEROPIC2.TIM"},
};

// The credits' lines, each from the left margin: the code MARGIN has no
// glyph, its width takes the line 200 units left of the screen's middle.
constexpr std::uint8_t MARGIN = 1;
constexpr std::string_view CREDIT_LINES[] = {"QUELLMOOR VANTOREL", "THE ROAD CREW", "SOUND 4 TO 8", "THANK YOU"};
constexpr std::string_view CLOSING_LINE = "A BRYL GAME";
// The results page's labels by number: the page's title, the difficulty's
// title and names, the figures' names and units, the endings' names by
// their bits and the rank's mark. The special items' mark is none: the
// count stands alone before the closing bracket, which the page draws at
// its own place.
constexpr std::string_view RESULTS_LABELS[] = {
    "RESULTS", "LEVEL", "EASY", "NORMAL", "HARD", "SAVES", "CONTINUES", "TIME", "H", "M", "S", "KM", "M", "WALKED",
    "RAN", "ITEMS", "/", "", "GAMES", "ENDING", "ONE", "TWO", "THREE", "FOUR", "FIVE", "RANK", "I", "SHOT",
    "FOUGHT", "SHOOTING", "CLOSE", "MIDDLE", "FAR", "MISSED",
};

// The 16-pixel font file, in the form the font step reads: direct colours,
// 1024 x 16, the road's letters.
std::vector<std::uint8_t> text_font() {
  tests::Tim tim;
  tim.depth = 2;
  tim.width = letters::TEXT_WIDTH;
  tim.height = letters::TEXT_HEIGHT;
  tim.words.assign(std::size_t{tim.width} * tim.height, 0);  // 0 is see-through
  for (std::uint32_t g = 0; g < convert::font::GLYPHS; ++g)
    letters::each_text_texel(g, [&](std::uint32_t x, std::uint32_t y) { tim.words[y * tim.width + x] = 0x7FFF; });
  return tim.bytes();
}

// The credits' letters: 4-bit texels, 256 x 256, each character's code its
// own; the rest see-through.
std::vector<std::uint8_t> roll_font() {
  tests::Tim tim;
  tim.depth = 0;
  for (std::size_t i = 0; i < 16; ++i) tim.table.push_back(i == 1 ? 0x7FFF : 0);
  tim.table_width = 16;
  tim.width = letters::ROLL_SIDE / 4;
  tim.height = letters::ROLL_SIDE;
  tim.words.assign(std::size_t{tim.width} * tim.height, 0);
  for (std::uint32_t code = letters::ROLL_FIRST; code <= letters::ROLL_LAST; ++code) {
    letters::each_roll_texel(code, [&](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t at = y * letters::ROLL_SIDE + x;
      tim.words[at / 4] = static_cast<std::uint16_t>(tim.words[at / 4] | 1u << (4 * (at % 4)));
    });
  }
  return tim.bytes();
}

// A credit line from the roll's left margin.
std::vector<std::uint8_t> credit_line(std::string_view text) {
  // Sized once: the margin, the text, the closing 0.
  std::vector<std::uint8_t> line(text.size() + 2, 0);
  line[0] = MARGIN;
  std::copy(text.begin(), text.end(), line.begin() + 1);
  return line;
}

// The credits' lines and glyph widths and the results page's labels.
void credits(game::records::credits::Credits& c) {
  c.lines.clear();
  for (std::string_view text : CREDIT_LINES) c.lines.push_back(credit_line(text));
  c.bryl_line = credit_line(CLOSING_LINE);
  c.widths.assign(256, 0);
  for (std::size_t code = letters::ROLL_FIRST; code <= letters::ROLL_LAST; ++code) c.widths[code] = 20;
  c.widths[' '] = 12;
  c.widths[MARGIN] = static_cast<std::uint16_t>(-200);
  c.results.labels.assign(std::begin(RESULTS_LABELS), std::end(RESULTS_LABELS));
}

// The paper maps' pictures from their first rows, in the picture step's order.
constexpr std::uint32_t MAP_FILES = 1896, MARKING_FILES = 1910;
// The game-over tips from their first row.
constexpr std::uint32_t FIRST_TIP = 1949;
// The item sets' models and pictures, and the picked-up items' models.
constexpr std::uint32_t SET_MODELS = 1489, SET_PICTURES = 1507, ITEM_MODELS = 1515, LAST_ITEM_MODEL = 1592;
// The hand model drawn while the first gun is held.
constexpr std::uint32_t HAND_GUN = 1484;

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
  numbered(1847, "TIM/FONT24.TIM", roll_font());
  // Every other picture the step converts, after the numbered rows.
  for (const auto& set : sets) {
    for (std::string_view name : set) {
      if (placed.count(std::string(name))) continue;
      if (name == "1ST/FONT16.TIM") continue;  // the fonts below
      c.add(file_of(name, picture(32, 16, 0x4210)));
    }
  }
  for (auto& [name, file] : tests::font_files()) c.add(file_of(name, name == convert::font::LARGE_FILE ? text_font() : std::move(file)));
  credits(c.d.credits);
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
  // The hand model of the gun the road's saves put in his hand (item 160).
  c.at(HAND_GUN, file_of("ITEM/HANDGUN.TMD", item_model()));
  {
    const convert::bytes::LibraryDesc models = convert::bytes::one_triangle();
    c.at(tdf::GLOBAL_MODELS, file_of("ITEM/MODELS.ILM", convert::bytes::lay_library(models).bytes.b));
    c.models["ITEM/MODELS.ILM"] = models.models.size();
  }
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
