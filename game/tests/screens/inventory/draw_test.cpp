// What the inventory screen draws, as tables of the drawn primitives: the
// panel frames by difficulty and pulse, the painting order against the text,
// the item panel's number places, the command cursor by command set, the
// heart trace's pieces at its thresholds, and the ring's places.
#include "game/src/screens/inventory/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/src/world.hpp"
#include "game/tests/screens/inventory/fixture.hpp"

namespace game::screens::inventory {
namespace {

using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::draw2d::Point;
using engine::draw2d::Rect;
using engine::scene::Rgb;

constexpr float CX = 160, CY = 224;  // half the 320 by 448 canvas

Point at(float x, float y) { return {x + CX, y + CY}; }

// A settled screen with no texts of its own, so that only what a case sets
// is written.
struct Screen : Inventory {
  explicit Screen(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> list = {}) : Inventory(list) {
    auto& t = data->items;
    t.names.assign(200, "");
    t.descriptions.assign(200, "");
    t.labels.assign(8, "");
    t.commands = {"U", "E", "N", "R", "O", "F", "L"};
    t.stock = "ST";
    open();
  }
  std::vector<Draw> drawn() {
    canvas.clear_step();
    draw::draw(world, io);
    return canvas.draws;
  }
  // The x of every glyph on text row y (centred), in drawing order.
  std::vector<std::int32_t> row(std::int32_t y) {
    std::vector<std::int32_t> xs;
    for (const Draw& d : drawn()) {
      if (d.kind == Kind::Picture && d.texture == world.text.texture && d.rect.y == y + 224) xs.push_back(d.rect.x - 160);
    }
    return xs;
  }
};

TEST(Frames, ShadedQuadsRoundEveryPanelInTheDifficultysColourPulsingOnTheHighlighted) {
  struct Case {
    std::int32_t difficulty, ticks;
    Rgb colour, highlighted;
  };
  // The pulse: the step count's low seven bits, mirrored from bit 6.
  const Case cases[] = {
      {-1, 0, {128, 192, 0}, {128, 192, 0}},    {0, 0, {0, 128, 192}, {0, 128, 192}},
      {1, 0, {128, 0, 192}, {128, 0, 192}},     {0, 63, {0, 128, 192}, {255, 255, 255}},
      {0, 64, {0, 128, 192}, {255, 255, 255}},  {0, 127, {0, 128, 192}, {0, 128, 192}},
      {0, 128, {0, 128, 192}, {0, 128, 192}},   {0, 32, {0, 128, 192}, {129, 192, 224}},
  };
  for (const Case& k : cases) {
    Screen m;
    m.world.save.difficulty = static_cast<std::int8_t>(k.difficulty);
    m.world.inventory.selection = 6;  // the commands panel, shared with 5
    m.world.clock.ticks = k.ticks;
    std::vector<Draw> bands;
    for (const Draw& d : m.drawn()) {
      if (d.kind == Kind::Shaded) bands.push_back(d);
    }
    ASSERT_EQ(bands.size(), 28u) << "four bands for each of the seven panels";
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].order, 7) << i;
      const bool lit = i / 4 == 5;  // panels 0, 1, 2, 3, 4, then the commands' (5), then health (7)
      const Rgb outer = lit ? k.highlighted : k.colour;
      const Rgb inner{static_cast<std::uint8_t>(outer[0] / 3), static_cast<std::uint8_t>(outer[1] / 3),
                      static_cast<std::uint8_t>(outer[2] / 3)};
      EXPECT_EQ(bands[i].colours[0], i % 4 == 1 || i % 4 == 3 ? inner : outer) << k.difficulty << " " << k.ticks << " " << i;
    }
    // The ring panel's (-32, -52, 64, 128) top band, two units outside it.
    EXPECT_EQ(bands[0].corners, (std::array{at(-34, -54), at(34, -54), at(-32, -52), at(32, -52)}));
    // Its left band fades from the outer edge inward.
    EXPECT_EQ(bands[2].corners, (std::array{at(-34, -54), at(-32, -52), at(-34, 78), at(-32, 76)}));
    EXPECT_EQ(bands[2].colours[0], k.colour);
    EXPECT_EQ(bands[2].colours[2], k.colour);
  }
}

TEST(Order, ShapesPaintUnderTheText) {
  Screen m({{32, 3}, {160, 5}});
  m.data->items.names[0] = "HEAL";
  m.data->items.labels.assign(8, "LABEL");
  m.world.inventory.selection = 5;
  m.steps(3);
  m.drawn();
  engine::draw2d::Canvas painted = m.canvas;
  std::vector<engine::draw2d::Painted> order;
  painted.painting_order_with_kinds(order);
  std::vector<std::uint16_t> slots;
  bool text_seen = false;
  for (const auto& p : order) {
    const bool text = p.draw->kind == Kind::Picture && p.draw->texture == m.world.text.texture;
    if (text) {
      text_seen = true;
      EXPECT_EQ(p.draw->order, 2);
    } else {
      EXPECT_FALSE(text_seen) << "a shape painted over the text";
      slots.push_back(p.draw->order);
    }
  }
  EXPECT_TRUE(text_seen);
  // Frames and the cursor in slot 7 (nothing else is drawn before the
  // background picture has come).
  ASSERT_FALSE(slots.empty());
  for (const std::uint16_t s : slots) EXPECT_EQ(s, 7);
}

TEST(ItemPanel, NumbersStandByTheirDigits) {
  struct Case {
    std::uint8_t count;
    std::int32_t stock_x;
  };
  // A one-digit count 10 further right than two digits, three 10 further still.
  for (const Case k : {Case{9, 120}, Case{10, 110}, Case{99, 110}, Case{100, 100}}) {
    Screen m({{32, k.count}});
    const auto xs = m.row(88);
    ASSERT_GE(xs.size(), 3u) << int{k.count};
    EXPECT_EQ(xs[0], 48) << "the stock text";
    EXPECT_EQ(xs[2], k.stock_x) << int{k.count};
  }
  struct Slot {
    std::uint8_t selected;
    std::int32_t x;
  };
  for (const Slot k : {Slot{8, -105}, Slot{9, -115}}) {
    Screen m({{32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}, {37, 1}, {38, 1}, {39, 1}, {40, 1}, {41, 1}});
    m.world.ring_selected = k.selected;
    m.world.inventory.shown = k.selected;
    const auto xs = m.row(72);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(xs[0], k.x) << int{k.selected};
    // Not for the bottom entries.
    m.world.inventory.selection = 3;
    EXPECT_TRUE(m.row(72).empty());
  }
  // The equipped gun's count beside the stock text at y -82.
  for (const Case k : {Case{9, 28}, Case{10, 18}}) {
    Screen m({{160, k.count}});
    m.world.save.equipped_weapon = 160;
    flow::lay_ring(m.world);
    const auto xs = m.row(-82);
    ASSERT_EQ(xs.size(), k.count >= 10 ? 4u : 3u);
    EXPECT_EQ(xs[0], -38);
    EXPECT_EQ(xs[2], k.stock_x) << int{k.count};
  }
}

TEST(Commands, NamesAndTheDoubleCursorBarByCommandSet) {
  struct Case {
    std::uint8_t item;
    std::int32_t command;
    std::vector<std::int32_t> rows;  // the command names' rows
    std::int32_t cursor;             // the cursor's top
  };
  const Case cases[] = {
      {160, 0, {-154, -138}, -154}, {160, 1, {-154, -138}, -138},  // set 4: equip, reload
      {66, 1, {-154, -138}, -138},                                 // set 9: use, look
      {224, 0, {-154, -138}, -154},                                // set 6: on, off
      {192, 0, {-146}, -146},                                      // set 7: reload
      {32, 0, {-146}, -146},                                       // set 0: use
  };
  for (const Case& k : cases) {
    Screen m({{k.item, 5}});
    m.world.inventory.selection = 5;
    m.world.inventory.command = k.command;
    std::vector<std::int32_t> rows;
    std::vector<Draw> bars;
    for (const Draw& d : m.drawn()) {
      if (d.kind == Kind::Picture && d.texture == m.world.text.texture && d.rect.x == 62 + 160) {
        rows.push_back(d.rect.y - 224);
      }
      if (d.kind == Kind::Shape && d.corners[0].x == 56 + CX) bars.push_back(d);
    }
    EXPECT_EQ(rows, k.rows) << int{k.item};
    ASSERT_EQ(bars.size(), 2u) << int{k.item};
    for (std::size_t i = 0; i < 2; ++i) {
      const auto top = static_cast<float>(k.cursor + 6 * static_cast<std::int32_t>(i));
      EXPECT_EQ(bars[i].corners, (std::array{at(56, top), at(136, top), at(56, top + 6), at(136, top + 6)}));
      EXPECT_EQ(bars[i].order, 7);
    }
  }
  // The equipped weapon's commands (selection 6) with no weapon held: none.
  Screen m({{160, 5}});
  m.world.inventory.selection = 6;
  for (const Draw& d : m.drawn()) EXPECT_FALSE(d.kind == Kind::Shape && d.corners[0].x == 56 + CX);
}

TEST(HeartTrace, PiecesByHealthWritePositionAndSweep) {
  struct Piece {
    std::uint16_t key;
    std::int32_t top, height;
    Rgb colour;
  };
  struct Case {
    const char* what;
    std::int32_t health;
    std::array<std::int16_t, 3> before;  // write, sweep, height
    std::array<std::int16_t, 3> after;
    std::vector<Piece> pieces;
  };
  constexpr Rgb RED{255, 0, 0}, ORANGE{255, 160, 0}, LIME{160, 255, 0}, GREEN{0, 255, 0};
  const Case cases[] = {
      {"full: the trace starts at the write position", 409600, {32, 0, -300}, {33, 1, -181}, {{2037, -181, 2, GREEN}}},
      {"the write position at 29 draws nothing", 409600, {28, 0, -300}, {29, 0, -300}, {}},
      {"past 29 it draws at the grid's top", 409600, {29, 0, -300}, {30, 1, -184}, {{2037, -184, 2, GREEN}}},
      {"it wraps at 164", 409600, {163, 0, -300}, {0, 0, -300}, {}},
      {"below 164 it does not", 409600, {162, 0, -300}, {163, 1, -51}, {{2037, -51, 2, GREEN}}},
      {"level 0 below 39", 38 << 12, {50, 0, -300}, {52, 2, -162}, {{2037, -162, 2, RED}}},
      {"level 1 at 39", 39 << 12, {50, 0, -300}, {52, 2, -162}, {{2037, -162, 2, ORANGE}}},
      {"level 1 at 64", 64 << 12, {50, 0, -300}, {51, 1, -163}, {{2037, -163, 2, ORANGE}}},
      {"level 2 at 65", 65 << 12, {50, 0, -300}, {51, 1, -163}, {{2037, -163, 2, LIME}}},
      {"level 2 at 84", 84 << 12, {50, 0, -300}, {51, 1, -163}, {{2037, -163, 2, LIME}}},
      {"level 3 at 85", 85 << 12, {50, 0, -300}, {51, 1, -163}, {{2037, -163, 2, GREEN}}},
      {"speed 3 at 40959, the trace fading behind the write position", 40959, {100, 10, -150}, {103, 13, -150},
       {{2037, -111, 2, RED}, {2038, -155, 44, {216, 0, 0}}}},
      {"a start below the write position runs to the grid's foot", 204800, {10, 20, -60}, {11, 21, -60},
       {{2038, -70, 18, {176, 110, 0}}}},
      {"its top held at -182", 204799, {40, 8, -184}, {42, 10, -184}, {{2037, -172, 2, ORANGE}, {2038, -182, 10, {224, 140, 0}}}},
      {"a start above the grid with the write position above it too", 409600, {28, 2, -186}, {29, 3, -186}, {}},
      {"the sweep at 63 goes on", 409600, {100, 62, -120}, {101, 63, -120},
       {{2037, -113, 2, GREEN}, {2038, -151, 38, {0, 8, 0}}}},
      {"past 63 it rests", 409600, {100, 63, -120}, {101, 0, -300}, {{2037, -113, 2, GREEN}, {2038, -151, 38, {0, 4, 0}}}},
  };
  for (const Case& k : cases) {
    Screen m;
    m.world.corve.health = k.health;
    auto& h = m.world.inventory.health;
    h = {k.before[0], k.before[1], k.before[2], 3, 0};  // a blip ending: no blip piece this step
    draw::Links links;
    draw::heart_trace(m.world, links, engine::draw2d::TexId{9});
    EXPECT_EQ((std::array{h[0], h[1], h[2]}), k.after) << k.what;
    ASSERT_EQ(links.pending.size(), k.pieces.size()) << k.what;
    for (std::size_t i = 0; i < k.pieces.size(); ++i) {
      const auto& [key, d] = links.pending[i];
      const Piece& p = k.pieces[i];
      EXPECT_EQ(key, p.key) << k.what;
      EXPECT_EQ(d.kind, Kind::Picture);
      EXPECT_EQ(d.texture, 9u);
      EXPECT_EQ(d.rect, (Rect{-138, p.top, 84, p.height})) << k.what;
      EXPECT_EQ(d.source, (Rect{16, p.top + 184, 84, p.height})) << k.what;
      EXPECT_EQ(d.tint, (std::array{p.colour[0] / 255.0f, p.colour[1] / 255.0f, p.colour[2] / 255.0f})) << k.what;
    }
    // Before the background has come the state moves the same and nothing is drawn.
    Screen hidden;
    hidden.world.corve.health = k.health;
    hidden.world.inventory.health = {k.before[0], k.before[1], k.before[2], 3, 0};
    draw::Links none;
    draw::heart_trace(hidden.world, none, std::nullopt);
    EXPECT_EQ(hidden.world.inventory.health, m.world.inventory.health) << k.what;
    EXPECT_TRUE(none.pending.empty());
  }
}

TEST(Ring, PlacesAroundTheSelectedSlotAndTheirGlideWhileTurning) {
  Screen m({{32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}});
  m.world.ring_selected = 2;
  m.world.inventory.shown = 2;
  flow::lay_ring(m.world);
  draw::place_ring(m.world);
  const auto sine = [&](std::int32_t i) { return m.world.data->sine(i & 4095); };
  for (const auto& p : m.world.inventory.ring) {
    if (&p == &m.world.inventory.ring[7]) break;
    std::int32_t u = p.slot - 2;
    if (2 * std::abs(u) >= 5) u += u > 0 ? -5 : 5;  // the shorter way round
    EXPECT_EQ(p.height, 64);
    if (u == 0) {
      EXPECT_EQ(p.x, 0);
      EXPECT_EQ(p.z, -1024);
      continue;
    }
    EXPECT_EQ(p.x, sine(u * 1024 / 3) / 3) << u;
    EXPECT_EQ(p.z, std::abs(sine(u * 256)) - 1024) << u;
    EXPECT_EQ(p.angle, -u * 1024 / 3) << u;
  }
  // A turn brings the newly chosen slot's place toward the middle at every
  // step, either way; the item animations' counter does not turn it.
  for (const auto& [button, target] : {std::pair{testing::LEFT, 1}, std::pair{testing::RIGHT, 3}}) {
    Screen t({{32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}});
    t.world.ring_selected = 2;
    t.open();
    t.press(button);
    ASSERT_EQ(t.world.ring_selected, target);
    std::int32_t last = 1 << 20;
    for (int i = 0; i < 8; ++i) {
      const auto place = std::find_if(t.world.inventory.ring.begin(), t.world.inventory.ring.begin() + 7,
                                      [&](const RingPlace& p) { return p.slot == target; });
      EXPECT_LT(std::abs(place->x), last) << i;
      last = std::abs(place->x);
      t.step();
    }
    EXPECT_EQ(last, 0);
  }
  m.world.steps[0] = 5;
  m.world.inventory.scroll = 4;
  const auto standing = m.world.inventory.ring;
  draw::place_ring(m.world);
  EXPECT_EQ(m.world.inventory.ring, standing);
}

}  // namespace
}  // namespace game::screens::inventory
