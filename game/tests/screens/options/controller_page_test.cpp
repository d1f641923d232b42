/*
 * Checks the controller settings page in two layers. The first tests call the helpers directly:
 * part names, stepping, giving buttons, the packed picture list with its atlas, and the strip of
 * button icons. The flow tests then open the page through the ControllerOpen fixture, feed it one
 * pad state per step and look at the page's state, the requests it queued and the tagged draws on
 * the canvas. The order of steps matters there, since each test carries on from the state its
 * previous press left behind.
 */
#include "game/src/screens/options/controller_page.hpp"

#include <gtest/gtest.h>

#include <zstd.h>

#include <map>
#include <set>

#include "engine/core/src/log.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/controller_config.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game_screens_options_controller_page_test {
namespace {

namespace options = game::screens::options;
namespace cc = game::screens::options::controller_config;
namespace page = game::screens::options::controller_page;
namespace ctl = engine::controller;
using engine::draw2d::Kind;
using game::GameState;
using game::testing::DOWN;
using game::testing::ENTER;
using game::testing::LEFT;
using game::testing::Menu;
using game::testing::RIGHT;
using game::testing::UP;
using V = std::vector<std::uint16_t>;

// A part's bit in the set is its index in the offered order: "l1" is part 11, so 1 << 11 = 0x0800,
// and "l1+r1" adds part 12 for 0x1800. Naming a part twice changes nothing. Names are
// case-sensitive, and an empty name or an empty piece around a plus sign refuses the whole string.
// "base" is refused too, since it names the background picture and not a part.
TEST(ControllerConfig, PieceNamesToPartSets) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> set;
  };
  for (const Case c : {Case{"l1", 0x0800}, Case{"l1+r1", 0x1800}, Case{"pad", 0x0020},
                       Case{"triangle+circle+cross+square", 0x000F}, Case{"options+create", 0x0110},
                       Case{"lstick+lstick", 0x0040}, Case{"L1", std::nullopt}, Case{"wheel", std::nullopt},
                       Case{"", std::nullopt}, Case{"+l1", std::nullopt}, Case{"l1+", std::nullopt},
                       Case{"l1++r1", std::nullopt}, Case{"base", std::nullopt}}) {
    const auto set = cc::part_set(c.name);
    EXPECT_EQ(set.ok(), c.set.has_value()) << c.name;
    // Values are compared only when both sides have one, so a wrong refusal is reported by the
    // line above and no empty result is read.
    if (set && c.set) { EXPECT_EQ(*set, *c.set) << c.name; }
  }
}

TEST(ControllerConfig, GivableStepAndActionRows) {
  // Index 6, the left stick, is the gap: it has a bit in the part sets and a picture, but no
  // action can be given it. Stepping therefore has to follow this list and not just add one.
  EXPECT_EQ(cc::givable(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}));
  options::Controller c;
  c.picking = true;
  c.offered = 12;
  EXPECT_TRUE(cc::step(c, 1));
  EXPECT_EQ(c.offered, 0u);
  EXPECT_TRUE(cc::step(c, -1));
  EXPECT_EQ(c.offered, 12u);
  c.offered = 6;  // not givable: counts as the first
  cc::step(c, 1);
  EXPECT_EQ(c.offered, 1u);
  // Outside picking, the same call changes the column instead of the offered part, so callers must
  // have the picking flag right before they step.
  c.picking = false;
  EXPECT_TRUE(cc::step(c, -1));
  EXPECT_TRUE(c.actions_column);
  EXPECT_TRUE(cc::step(c, 1));
  EXPECT_FALSE(c.actions_column);

  struct Move {
    std::uint32_t row, first;
    int move;
    std::uint32_t want_row, want_first;
  };
  // There are 14 action rows and 11 fit on the page, so the first shown row runs from 0 to 3. The
  // window moves only when the chosen row would fall outside it: from row 9 to 10 it stays at 0,
  // from 10 to 11 it becomes 1. Wrapping past either end jumps to the matching end of the window.
  for (const Move m : {Move{13, 3, 1, 0, 0}, Move{0, 0, -1, 13, 3}, Move{9, 0, 1, 10, 0}, Move{10, 0, 1, 11, 1},
                       Move{4, 3, -1, 3, 3}, Move{3, 3, -1, 2, 2}}) {
    options::Controller p;
    p.action_row = m.row;
    p.first_shown = m.first;
    cc::move_action(p, m.move);
    EXPECT_EQ(p.action_row, m.want_row) << m.row;
    EXPECT_EQ(p.first_shown, m.want_first) << m.row;
  }
}

TEST(ControllerConfig, ARowDrawsItsBulletTextAndHighlight) {
  Menu m;
  options::Links links;
  const std::int32_t end = cc::row(m.world, m.canvas, links, 10, 158, 24, "Exit", true);
  EXPECT_EQ(end, 34 + 4 * 10);  // the fixture's font: every glyph 10 wide
  // The row's left edge is 10 and its text starts 24 further in. The text cursor counts from the
  // middle of a 320 × 240 page, which gives 10 + 24 − 160 = −126 here and 158 − 120 = 38 below.
  EXPECT_EQ(m.world.text.line_start, -126);
  EXPECT_EQ(m.world.text.y, 38);
  EXPECT_EQ(links.draws.size(), 4u + 2u);  // two bullets of two triangles, the highlight's band and line
  options::Links plain;
  cc::row(m.world, m.canvas, plain, 10, 158, 24, "Exit", false);
  EXPECT_EQ(plain.draws.size(), 4u);
}

using Controls = std::array<std::uint32_t, 14>;

// Giving a part that the action already holds takes it away again. Giving a new one may take it
// from another action, as L1 goes from Aim to Run, or share it, as Enter keeps triangle when
// Action gets it. Enter, Aim and Item may not end up with no button, while Skip, Light and View
// may. A refusal returns the action that would have been left empty, which need not be the one
// being changed.
TEST(ControllerConfig, GivingButtonsAndTheRefusals) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> masks;  // action, mask
    std::uint32_t action, part;
    std::optional<std::uint32_t> refused;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> after;  // changed masks
  };
  constexpr std::uint32_t TRI = ctl::TRIANGLE, CIR = ctl::CIRCLE, CRO = ctl::CROSS;
  const std::vector<Case> cases = {
      {"Enter's only button", {{0, CRO}}, 0, 2, 0u, {}},
      {"Skip's only button", {{2, CRO}}, 2, 2, std::nullopt, {{2, 0}}},
      {"Light's only button", {{5, CRO}}, 5, 2, std::nullopt, {{5, 0}}},
      {"Item's only button", {{11, CRO}}, 11, 2, 11u, {}},
      {"cross to Cancel, Enter holding only cross", {{0, CRO}, {1, TRI}}, 1, 2, 0u, {}},
      {"cross to Cancel, Enter also holding circle", {{0, CRO | CIR}, {1, TRI}}, 1, 2, std::nullopt,
       {{0, CIR}, {1, TRI | CRO}}},
      {"L1 to Run, Aim holding L1 and R1", {{4, ctl::L1 | ctl::R1}}, 6, 11, std::nullopt,
       {{4, ctl::R1}, {6, ctl::L1}}},
      {"L1 to Run, Aim holding only L1", {{4, ctl::L1}}, 6, 11, 4u, {}},
      {"triangle to Action, Enter holding it", {{0, TRI}}, 3, 0, std::nullopt, {{0, TRI}, {3, TRI}}},
      {"triangle to Skip, Enter holding it", {{0, TRI}}, 2, 0, std::nullopt, {{0, TRI}, {2, TRI}}},
      {"R1 to Map, View holding only R1", {{7, ctl::R1}}, 12, 12, std::nullopt, {{7, 0}, {12, ctl::R1}}},
      {"touch pad to Item", {}, 11, 5, std::nullopt, {{11, ctl::TOUCH_PAD}}},
  };
  for (const Case& c : cases) {
    // Both lists name only some actions: the rest start at 0 and must still be 0 afterwards.
    // Comparing whole arrays also shows that a refused call changes nothing, not even the half of
    // a move it could have made.
    Controls controls{};
    for (const auto& [a, m] : c.masks) controls[a] = m;
    Controls want = controls;
    for (const auto& [a, m] : c.after) want[a] = m;
    const auto refused = cc::give(controls, c.action, c.part);
    EXPECT_EQ(refused, c.refused) << c.what;
    EXPECT_EQ(controls, want) << c.what;
  }
}

// A picture list from (name, x, y, width, height) pieces, every texel of
// piece i the bytes (i, i, i, 255).
std::vector<std::uint8_t> list_of(const std::vector<std::tuple<std::string, int, int, int, int>>& pieces,
                                  std::string magic = "CCP2", std::size_t cut = 0) {
  // The layout before packing is the magic, one byte for the number of pieces, then for each piece
  // a length byte, the name, four 16-bit numbers with the low byte first, and four bytes per
  // texel. Count and name length must each stay below 256.
  std::vector<std::uint8_t> raw(magic.begin(), magic.end());
  raw.push_back(static_cast<std::uint8_t>(pieces.size()));
  std::uint8_t i = 0;
  for (const auto& [name, x, y, w, h] : pieces) {
    raw.push_back(static_cast<std::uint8_t>(name.size()));
    raw.insert(raw.end(), name.begin(), name.end());
    for (int v : {x, y, w, h}) {
      raw.push_back(static_cast<std::uint8_t>(v & 0xFF));
      raw.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    for (int t = 0; t < w * h; ++t) raw.insert(raw.end(), {i, i, i, 255});
    ++i;
  }
  // The cut comes before compression, so the result is still a whole zstd frame. The list reader
  // itself has to notice that bytes are missing; the decompressor will not.
  raw.resize(raw.size() - cut);
  // ZSTD_compressBound gives a size that is enough for the worst case, and the second resize then
  // trims the buffer to what was really written.
  std::vector<std::uint8_t> frame(ZSTD_compressBound(raw.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), raw.data(), raw.size(), 3));
  return frame;
}

TEST(ControllerConfig, ThePictureListAndItsAtlas) {
  const auto list = list_of({{"base", 5, 35, 4, 3}, {"l1", 19, 40, 2, 2}, {"l2+l1", 28, 42, 3, 1}});
  const auto read = cc::make_pictures(list);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->sets, (std::vector<std::uint16_t>{0x0800, 0x0A00}));
  // The base lies at the top left of the atlas and the other pieces stand side by side below it,
  // in list order. Here l1 takes columns 0 and 1 from row 3 on, and the third piece starts at
  // column 2.
  const auto atlas = cc::build_atlas(*read);
  EXPECT_EQ(atlas.width, 5u);   // max(4, 2 + 3)
  EXPECT_EQ(atlas.height, 5u);  // 3 + max(2, 1)
  ASSERT_EQ(atlas.placements.size(), 3u);
  // The fields are the place in the atlas, the size, the place on the page and the part set. The
  // page position comes through unchanged from the list.
  EXPECT_EQ(atlas.placements[2], (options::Placement{2, 3, 3, 1, 28, 42, 0x0A00}));
  const auto texel = [&](std::uint32_t x, std::uint32_t y) { return atlas.texels[4 * (y * atlas.width + x)]; };
  EXPECT_EQ(texel(3, 2), 0);
  EXPECT_EQ(texel(1, 4), 1);
  EXPECT_EQ(texel(4, 3), 2);
  // The alpha byte has to be read here, because the base's texels also have 0 in their colour
  // bytes and a clear texel would look the same.
  EXPECT_EQ(atlas.texels[4 * (4 * 5 + 4) + 3], 0);  // the empty corner stays clear

  // The one the program carries: 16 pieces at their places.
  const auto carried = cc::make_pictures(page::carried_pictures());
  ASSERT_TRUE(carried.ok()) << carried.error();
  EXPECT_EQ(carried->base.width, 158);
  EXPECT_EQ(carried->base.height, 110);
  // The base is held apart from the other pieces, so 16 in the file leave 15 here, and index 6
  // counts without it.
  EXPECT_EQ(carried->pieces.size(), 15u);
  EXPECT_EQ(carried->pieces.back().name, "r2+r1");
  EXPECT_EQ(carried->pieces[6].x, 13);  // lstick
  EXPECT_EQ(carried->pieces[6].height, 49);
}

TEST(ControllerConfig, BrokenListsAreRefused) {
  const std::vector<std::tuple<std::string, int, int, int, int>> good = {{"base", 0, 0, 2, 2}, {"l1", 0, 0, 1, 1}};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;
  };
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6};
  // The cases go from the outside in: a frame that does not unpack, lists that end too early, then
  // whole lists with wrong content. Cutting one byte from an empty list removes its count and
  // leaves the magic alone, whereas the uncut empty list has a count of 0.
  const std::vector<Case> cases = {
      {"not zstd", junk},
      {"cut", list_of(good, "CCP2", 2)},
      {"cut in a name", list_of(good, "CCP2", 4 + 8 + 3)},
      {"only the magic", list_of({}, "CCP2", 1)},
      {"no pieces", list_of({})},
      {"wrong magic", list_of(good, "CCP1")},
      {"no base", list_of({{"l1", 0, 0, 1, 1}})},
      {"a bad name", list_of({{"base", 0, 0, 1, 1}, {"l1+L2", 0, 0, 1, 1}})},
  };
  for (const Case& c : cases) EXPECT_FALSE(cc::make_pictures(c.frame).ok()) << c.what;
}

TEST(ControllerConfig, TheIconStripFromAMadeUpIconsPicture) {
  // Column 116 … 127 of a 128 × 176 picture: each texel's bytes tell its place.
  engine::assets::Picture icons;
  icons.width = 128;
  // Cells are 16 rows apart and 11 high, so the last one needs rows 160 to 170. A height of 170
  // lacks just row 170, and reading it must give clear texels and not run past the picture.
  icons.height = 170;  // the last cell (row 10) is cut: its lower texels are clear
  icons.texels.assign(std::size_t{4} * icons.width * icons.height, 0);
  for (std::uint32_t y = 0; y < icons.height; ++y) {
    for (std::uint32_t x = 116; x < 128; ++x) {
      auto* t = &icons.texels[4 * (y * icons.width + x)];
      // The pattern mixes grey, coloured and fully clear texels within each cell, so that the
      // recolouring below meets each of its cases. Green carries the column and red the row, which
      // makes a shifted copy show up.
      const bool grey = (x + y) % 3 == 0;
      t[0] = static_cast<std::uint8_t>(y);
      t[1] = grey ? t[0] : static_cast<std::uint8_t>(x);
      t[2] = t[0];
      t[3] = (x + y) % 5 == 0 ? 0 : 200;
    }
  }
  const auto strip = cc::icon_strip(icons);
  ASSERT_EQ(strip.size(), 4u * 156 * 11);
  // By hand.
  std::vector<std::uint8_t> want(4 * 156 * 11, 0);
  const auto source = [&](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    if (y >= icons.height) return {0, 0, 0, 0};
    const auto* t = &icons.texels[4 * (y * icons.width + x)];
    return {t[0], t[1], t[2], t[3]};
  };
  const auto set = [&](int cell, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> c) {
    std::copy(c.begin(), c.end(), want.begin() + 4 * (y * 156 + cell * 12 + x));
  };
  // Each entry is the source row for the part of that index, with −1 where the picture has no icon
  // to copy. Cells 4 and 8 are made from the icon in row 4 with a new symbol on it, and cell 5 is
  // drawn from the small map further down.
  const std::array<int, 13> rows = {4, 5, 6, 7, -1, -1, 9, 10, -1, 0, 1, 2, 3};
  const std::set<std::pair<int, int>> create = {{3, 0}, {4, 1}, {5, 2}, {6, 2}, {7, 1}, {8, 0}, {5, 0}, {6, 0}};
  const std::set<std::pair<int, int>> options_symbol = {{4, 0}, {5, 0}, {6, 0}, {7, 0}, {4, 2}, {5, 2},
                                                        {6, 2}, {7, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 4}};
  for (int cell = 0; cell < 13; ++cell) {
    for (std::uint32_t y = 0; y < 11; ++y) {
      for (std::uint32_t x = 0; x < 12; ++x) {
        if (rows[cell] >= 0) {
          set(cell, x, y, source(116 + x, 16 * rows[cell] + y));
        } else if (cell == 4 || cell == 8) {
          auto c = source(116 + x, 64 + y);
          const auto& symbol = cell == 4 ? create : options_symbol;
          if (c[3] != 0) {
            if (symbol.count({x, y})) {
              c = {173, 173, 173, c[3]};
            } else if (!(c[0] == c[1] && c[1] == c[2])) {
              // Coloured texels outside the symbol lose their colour: in rows 0 to 4 they become
              // 74, below that their own red value. In cell 4, texel (1, 0) turns to 74, while (2,
              // 5) comes from row 69 and turns to 69. Grey and clear texels stay as they are, and
              // alpha is never changed.
              const std::uint8_t g = y <= 4 ? 74 : c[0];
              c = {g, g, g, c[3]};
            }
          }
          set(cell, x, y, c);
        }
      }
    }
  }
  const char* pad[] = {".##########.", "#hfffffffff#", "#hfffffffff#", "#hfffffffff#",
                       "#hfffffffff#", ".#Hhhhhhhh#.", "..########..", "..dddddddd.."};
  const std::map<char, std::uint8_t> greys = {{'#', 41}, {'H', 173}, {'d', 16}, {'f', 74}, {'h', 132}};
  // The map has 8 rows and is set one row down, so rows 0, 9 and 10 of this cell stay clear.
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      if (pad[y][x] == '.') continue;
      const std::uint8_t g = greys.at(pad[y][x]);
      set(5, x, y + 1, {g, g, g, 128});
    }
  }
  EXPECT_EQ(strip, want);
}

// The page, entered from the main page's row 2 and running.
struct ControllerOpen : Menu {
  // Without a list the page is opened as a player would, from the main page, and uses the picture
  // the program carries. With a list, prepare is called directly, as the normal way in has no
  // place to pass one. Either way the fade's status is set to 5 by hand, which spares the steps of
  // a real fade.
  explicit ControllerOpen(std::vector<std::uint8_t> list = {}) : Menu(GameState::Options, GameState::MainMenu) {
    to_main_page();
    data->tables.default_controls = {
        {ctl::CROSS, ctl::TRIANGLE, ctl::CREATE, ctl::SQUARE, ctl::R1, 0, 0, 0, 0, 0, 0, ctl::CIRCLE, 0, ctl::OPTIONS},
        {ctl::CIRCLE, ctl::CROSS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    // These differ on purpose from preset 0, for example in Aim, which has L1 and R1 here but only
    // R1 there. A test can then tell whether a preset was really taken over.
    world.options.controls = {ctl::CROSS, ctl::TRIANGLE, ctl::SELECT, ctl::SQUARE, ctl::L1 | ctl::R1, ctl::L2, 0,
                              0, 0, 0, 0, ctl::CIRCLE, 0, ctl::OPTIONS};
    if (list.empty()) {
      world.steps[options::MAIN_ROW] = 2;
      pad(ENTER);
      options_step();
      world.fade.status = 5;
      options_step();
    } else {
      world.fade.status = 5;
      page::prepare(world, io, list);
    }
    // Opening the page queues effects and requests of its own. They are emptied here so that each
    // test sees only what its own presses cause.
    effects();
    requests();
  }
  options::Controller& c() { return world.options_screen.controller; }
  // Buttons go in the pressed word and directions in the repeat word, because the page reads them
  // from different places.
  void press(ctl::Buttons pressed, ctl::Buttons repeat = 0) {
    pad(pressed, 0, repeat);
    options_step();
  }
  std::size_t draws_of(std::int16_t tag) {
    std::size_t n = 0;
    for (const auto& d : canvas.draws) n += d.tag == tag;
    return n;
  }
};

TEST(ControllerFlow, PreparedWithTheCarriedPicture) {
  ControllerOpen o;
  ASSERT_EQ(o.world.steps[0], options::CONTROLLER);
  EXPECT_TRUE(o.c().placements.has_value());
  EXPECT_EQ(o.c().placements->size(), 15u);
  EXPECT_EQ(o.canvas.width, 320u);
  EXPECT_EQ(o.canvas.height, 240u);
  EXPECT_TRUE(o.c().actions_column);
  EXPECT_EQ(o.c().type_row, 1u);
  o.options_step();
  EXPECT_EQ(o.draws_of(34), 1u + 1u);  // the base and Enter's cross
}

TEST(ControllerFlow, PickingAndGiving) {
  ControllerOpen o;
  o.c().action_row = 4;  // Aim: L1 and R1
  o.press(ctl::CROSS);
  EXPECT_TRUE(o.c().picking);
  EXPECT_EQ(o.c().offered, 11u);  // the first of its parts in the offered order
  EXPECT_EQ(o.requests(), (V{1307}));
  o.press(ctl::R1);  // a direct press offers R1
  EXPECT_EQ(o.c().offered, 12u);
  EXPECT_EQ(o.requests(), (V{1305}));
  o.press(ctl::R1);
  EXPECT_TRUE(o.requests().empty());
  o.press(0, RIGHT);
  EXPECT_EQ(o.c().offered, 0u);
  EXPECT_EQ(o.requests(), (V{1305}));
  // While picking, cross gives and circle cancels, although both are also parts that can be given.
  // Circle does this even though the Cancel action holds triangle in the fixture.
  o.press(ctl::CIRCLE);  // cancels without a change
  EXPECT_FALSE(o.c().picking);
  EXPECT_EQ(o.requests(), (V{1306}));
  // Taking Enter's only button: refused, Enter blinks.
  o.c().action_row = 0;
  o.press(ctl::CROSS);
  o.requests();
  // Enter holds only cross, so picking opened with cross offered, and giving it again would take
  // it away. The refusal leaves picking open, which is why circle is pressed before the next row
  // is tried.
  o.press(ctl::CROSS);
  EXPECT_EQ(o.requests(), (V{1304}));
  EXPECT_TRUE(o.c().picking);
  EXPECT_TRUE(o.c().flash);
  EXPECT_EQ(o.c().flash_action, 0u);
  EXPECT_EQ(o.world.options.controls[0], ctl::CROSS);
  // The blinking must be over after 24 steps; the test does not fix at which step it ends.
  for (int i = 0; i < 24; ++i) o.options_step();
  EXPECT_FALSE(o.c().flash);
  // L1 to Run moves it from Aim.
  o.press(ctl::CIRCLE);
  o.c().action_row = 6;
  o.press(ctl::CROSS);
  o.press(ctl::L1);
  o.press(ctl::CROSS);
  EXPECT_EQ(o.world.options.controls[6], ctl::L1);
  EXPECT_EQ(o.world.options.controls[4], ctl::R1);
  EXPECT_FALSE(o.c().picking);
}

// Up and right pressed together on the d-pad, read the way the game step
// reads the pad: the menu repeat word keeps only the up, so the row moves and
// the column stays.
TEST(ControllerFlow, DirectionsGoByTheMenuRepeatWord) {
  ControllerOpen o;
  o.c().action_row = 4;
  // This goes through update_pad because press() sets the repeat word itself and would skip the
  // reduction being tested.
  game::input::update_pad(o.world.pads[0], {ctl::UP | ctl::RIGHT, 0, 0, 0, 0, 1}, 1);
  o.options_step();
  EXPECT_EQ(o.c().action_row, 3u);
  EXPECT_TRUE(o.c().actions_column);
  EXPECT_EQ(o.requests(), (V{1305}));
}

TEST(ControllerFlow, PresetsShowTheCreateButtonAlsoAsTouchPad) {
  ControllerOpen o;
  o.press(0, LEFT);  // to the types column, "Type_1" highlighted
  EXPECT_EQ(o.requests(), (V{1305}));
  EXPECT_FALSE(o.c().actions_column);
  EXPECT_EQ(o.c().type_row, 1u);
  // Icons of preset 0 in rows 0 … 10: Skip's create button also as the
  // touch pad, so 1 + 1 + 2 + 1 + 1.
  o.c().strip = 1;
  o.options_step();
  EXPECT_EQ(o.draws_of(28), 6u);
  o.press(ctl::CROSS);
  EXPECT_EQ(o.world.options.controls[2], ctl::CREATE | ctl::TOUCH_PAD);
  EXPECT_EQ(o.world.options.controls[4], ctl::R1);
  EXPECT_EQ(o.requests(), (V{1307}));
  o.press(0, DOWN);
  EXPECT_EQ(o.c().type_row, 2u);
  o.press(0, UP);
  o.press(0, UP);
  EXPECT_EQ(o.c().type_row, 0u);
}

TEST(ControllerFlow, BackingOutAndLeaving) {
  ControllerOpen o;
  o.press(ctl::CIRCLE);
  EXPECT_FALSE(o.c().actions_column);
  EXPECT_EQ(o.c().type_row, 0u);
  // The first circle only went back to row 0 of the types column; the second starts the fade. The
  // page closes once the fade is done, frees its picture and sets the canvas back to 224 lines,
  // and one more step reaches the main page.
  o.press(ctl::CIRCLE);
  EXPECT_TRUE(o.c().leaving);
  EXPECT_EQ(o.world.fade.status, 3);
  o.press(ctl::CROSS);  // no input while leaving
  EXPECT_FALSE(o.c().picking);
  o.world.fade.status = 5;
  o.options_step();
  EXPECT_EQ(o.world.steps[0], options::LEAVE_CONTROLLER);
  EXPECT_FALSE(o.c().placements.has_value());
  EXPECT_EQ(o.canvas.height, 224u);
  o.options_step();
  EXPECT_EQ(o.world.steps[0], options::MAIN_OPTIONS);
}

TEST(ControllerFlow, ABrokenListLeavesThePageWithoutThePicture) {
  // The capture must exist before the fixture, since the message is logged while the fixture's
  // constructor prepares the page.
  engine::log::Capture log;
  ControllerOpen o(std::vector<std::uint8_t>{9, 9, 9, 9, 9, 9});
  EXPECT_TRUE(log.contains("[options] the controller's pictures did not read: the screen without them"));
  EXPECT_FALSE(o.c().placements.has_value());
  o.options_step();
  EXPECT_EQ(o.draws_of(34), 0u);
  EXPECT_GT(o.draws_of(21), 0u);  // the rows' bullets still draw
  // The folder has no icons picture: said once, the list without icons.
  for (int i = 0; i < 5; ++i) {
    o.loads.settle();
    o.options_step();
  }
  EXPECT_TRUE(log.contains("[options] the button icons' picture "));
  EXPECT_FALSE(o.c().strip.has_value());
}

}  // namespace
}  // namespace game_screens_options_controller_page_test
