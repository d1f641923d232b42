// The paper map screen: the player's place on each map, the arrow, the
// markings by story flag, the picture at a view, the flush order, and the
// screen's opening, zoom, scroll, floor switch and leaving.
#include "game/src/screens/paper_map.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/maps/paper.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game::screens::paper_map {
namespace {

using testing::Menu;

constexpr std::int32_t CELL = 163840;

struct Screen : Menu {
  explicit Screen(GameState from = GameState::InGame) : Menu(GameState::PaperMapScreen, from) {
    auto& p = data->paper_maps;
    p.files.assign(24, 0);
    p.marking_files.assign(24, -1);
    p.marking_files[13] = 3;
    p.floors.assign(24, {40, 40});
    p.floors[13] = {14, 40};
    p.chunk_places.clear();
    for (int k = 0; k < 130; ++k)
      p.chunk_places.push_back({static_cast<std::int8_t>(k % 100), static_cast<std::int8_t>(-(k % 100))});
    world.options.control(Action::Map) = testing::OPTION;
    world.save.paper_map = 13;
    world.save.paper_maps = (1u << 13) | (1u << 14);
  }
  void screen_step() {
    loads.settle();
    canvas.clear_step();
    update(world, io);
    pad(0);
    // The finishing pass answers what the file queue has got.
    files::queue::update_from(world.files, loads, textures, files::queue::Mode::AtOnce);
  }
  // Marks a picture ticket answered with texture `texture`.
  void answer(std::uint32_t ticket, engine::draw2d::TexId texture) {
    world.files.requested = std::max(world.files.requested, ticket + 1);
    world.files.answered = world.files.requested;
    world.files.answered_pictures.push_back({ticket, texture});
  }
  void open() {
    for (int i = 0; i < 200 && world.steps[0] != 2; ++i) screen_step();
    ASSERT_EQ(world.steps[0], 2);
  }
};

struct PlaceCase {
  std::int32_t n, map, x, z;
  std::int16_t heading;
  std::optional<Place> want;
};

TEST(CorveOnMap, ThePlayersPlaceOnEachMap) {
  const auto p = [](std::int16_t x, std::int16_t y, std::int32_t h) {
    return std::optional<Place>(Place{x, y, static_cast<std::uint16_t>(h)});
  };
  const PlaceCase cases[] = {
      {1, 1, 0, 0, 100, p(33, -28, 100)},
      {1, 2, -4 * CELL - 1, 1, 100, p(62, 50, 2148)},         // area 1521
      {1, 2, 0, 0, 100, std::nullopt},                        // area 1919
      {1, 9, 0, 0, 0, p(-123, 81, 0xFC00)},                   // h − 1024 keeps 16 bits
      {1, 10, 81920, -81920, 7, p(29, 11, 7)},                // row below 4: by position
      {1, 10, CELL, 9 * CELL, 7, p(-63, 73, 7)},              // area 2230
      {1, 10, 4 * CELL, 9 * CELL, 7, std::nullopt},
      {1, 11, 0, 0, 0, p(38, 50, 2048)},
      {1, 3, 0, 0, 0, std::nullopt},
      {2, 14, 0, 1, 5, p(-19, -14, 5)},                       // x 0 is cell −1 (row 19), z 1 cell 0 (21)
      {2, 14, -CELL - 1, 1, 5, p(-21, -14, 5)},               // area 1821
      {3, 14, -2 * CELL - 1, CELL, 5, p(-19, -14, 5)},        // area 1722
      {3, 14, 1, 1, 5, std::nullopt},                         // area 2121
      {2, 12, 40960, -20480, 0, p(90, 5, 0)},
      {3, 27, -2 * CELL - 1, 4 * CELL, 0, p(0, 120, 0)},      // area 1725
      {2, 23, 0, 0, 0, p(95, -103, 0)},
      {3, 25, 5 * CELL, 0, 0, p(115, -63, 1024)},             // area 2619
      {4, 30, -500000, -100, 0, p(86, -24, 0)},
      {4, 30, 0, 8192, 0, p(60, -86, 0)},
      {4, 31, 500000, 200000, 0, p(87, -56, 1024)},
      {4, 31, 500000, 1, 0, p(54, -53, 1024)},
      {4, 31, 500000, 0, 0, std::nullopt},
      {4, 31, 491519, 200000, 0, std::nullopt},
      {4, 32, 2 * CELL, 1, 0, p(74, -12, 0xFC00)},           // area 2321
      {4, 33, 81920, -81920, 0, p(10, 65, 0)},
      {4, 34, -200000, 200000, 0, p(-77, 43, 0)},
      {4, 34, 0, 200000, 0, p(-77, 46, 0)},
      {4, 35, 200000, -5, 0, p(-55, 84, 0)},
      {4, 35, 0, 0, 0, p(-55, 84, 1024)},
      {5, 0, 81920, 81920, 3, p(30, -30, 3)},                 // entry 30
      {12, 0, 81920 + 8190, 81920 - 8190, 3, p(40, -20, 3)},  // moved by a tenth of the cell
      {7, 0, -245760, 81920, 3, p(16, -16, 2051)},            // cell (−2, 0): entry 16, h + 2048
      {9, 0, -9 * CELL, 81920, 3, std::nullopt},              // entry below 0
      {13, 0, 2048 * 10, -2048 * 3, 0, p(3, 30, 0xFC00)},
      {13, 0, 0, -2048 * 32767, 0, std::nullopt},             // x 32767 is none
      {14, 0, 0, 0, 0, p(-80, -140, 0xFC00)},
      {15, 0, 2048, 2048, 0, p(54, -79, 2048)},
      {16, 0, 81920 + 5460, 81920 + 546, 0, p(74, -65, 0)},   // entry 64
      {20, 0, 81920, 81920, 0, p(22, -22, 0)},                // entry 122
      {24, 0, 0, 0, 0, std::nullopt},
      {0, 1, 0, 0, 0, std::nullopt},
  };
  for (const auto& k : cases) {
    Screen s;
    s.world.save.map = k.map;
    s.world.corve.x = k.x;
    s.world.corve.z = k.z;
    s.world.corve.angles[1] = k.heading;
    EXPECT_EQ(corve_on_map(s.world, k.n), k.want) << "map " << k.n << " place " << k.map << " at " << k.x << ","
                                                  << k.z;
  }
  // The cell (−2, 0) needs seventeen table entries.
  Screen s;
  s.data->paper_maps.chunk_places.resize(16);
  s.world.corve.x = -245760;
  s.world.corve.z = 81920;
  EXPECT_EQ(corve_on_map(s.world, 7), std::nullopt);
}

TEST(Links, FlushDrawsTheHighestLayerFirstAndTheLastAddedFirstWithinOne) {
  Links links;
  const auto tagged = [](std::int16_t tag) {
    engine::draw2d::Draw d;
    d.tag = tag;
    d.rect = {1, 2, 3, 4};
    return d;
  };
  links.push(2, tagged(1));
  links.push(4, tagged(2));
  links.push(2, tagged(3));
  links.push(3, tagged(4));
  engine::draw2d::Canvas canvas;
  canvas.width = 320;
  canvas.height = 448;
  links.flush(canvas);
  ASSERT_EQ(canvas.draws.size(), 4u);
  std::vector<std::int16_t> order;
  for (const auto& d : canvas.draws) order.push_back(d.tag);
  EXPECT_EQ(order, (std::vector<std::int16_t>{2, 4, 3, 1}));
  EXPECT_EQ(canvas.draws[0].rect, (engine::draw2d::Rect{161, 226, 3, 4}));
  EXPECT_TRUE(links.pending.empty());
  // The layer travels as the painting slot: a text drawn afterwards (slot 2)
  // still paints over the map (4) and the markings (3).
  std::vector<std::uint16_t> slots;
  for (const auto& d : canvas.draws) slots.push_back(d.order);
  EXPECT_EQ(slots, (std::vector<std::uint16_t>{4, 3, 2, 2}));
  engine::draw2d::Draw text;
  text.order = 2;
  text.tag = 9;
  canvas.draws.push_back(text);
  std::vector<engine::draw2d::Painted> painted;
  canvas.painting_order_with_kinds(painted);
  order.clear();
  for (const auto& p : painted) order.push_back(p.draw->tag);
  EXPECT_EQ(order, (std::vector<std::int16_t>{2, 4, 3, 1, 9}));
}

TEST(Draw, TheMapPictureAtAViewAndScaleZero) {
  Screen s;
  s.world.paper_map.picture_asked = true;
  s.world.paper_map.picture_ticket = 0;
  Links links;
  draw_map(s.world, links, 5, 6, 4096);
  EXPECT_TRUE(links.pending.empty());  // not arrived
  s.answer(0, 9);
  draw_map(s.world, links, 5, 6, 4096);
  draw_map(s.world, links, 0, 0, 2048);
  ASSERT_EQ(links.pending.size(), 2u);
  EXPECT_EQ(links.pending[0].first, 4);
  EXPECT_EQ(links.pending[0].second.source, (engine::draw2d::Rect{5, 12, 320, 480}));
  EXPECT_EQ(links.pending[0].second.rect, (engine::draw2d::Rect{-160, -240, 320, 480}));
  EXPECT_EQ(links.pending[1].second.source, (engine::draw2d::Rect{0, 0, 160, 240}));
  EXPECT_EQ(links.pending[1].second.rect, (engine::draw2d::Rect{-160, -240, 320, 480}));
  engine::log::Capture log;
  draw_map(s.world, links, 0, 0, 0);
  draw_markings(s.world, links, 1, 13, 0, 128, 0, 0, 0);
  EXPECT_EQ(links.pending.size(), 2u);
  ASSERT_EQ(log.lines().size(), 1u);  // the markings picture has not come: nothing to say
  EXPECT_EQ(log.lines()[0].rfind("[paper_map] ", 0), 0u);
}

// The companion's finer pictures, handed over by the play, stand in for the
// game's own of the same map; what was drawn is noted for the play to look
// for, and the map picture marks the 2D layer as a full-resolution one.
TEST(Draw, FinerPicturesStandInForTheGamesOwnOfTheirMap) {
  Screen s;
  auto& set = s.data->paper_maps.marking_sets;
  set.resize(24);
  set[13].pictures = {{0, 0, 0, 0}, {16, 32, 8, 6}};
  set[13].marks = {{10, 5, {1, 1}}};
  set[13].first_flag = 10;
  set[13].last_flag = 12;
  s.world.save.set_story_flag(11);
  auto& p = s.world.paper_map;
  p.picture_asked = p.markings_asked = true;
  p.picture_ticket = 0;
  p.markings_ticket = 1;
  p.picture_map = 13;
  s.answer(0, 9);
  s.answer(1, 7);
  Links links;
  EXPECT_FALSE(s.world.full_resolution_2d);
  p.finer_papers = {{14, 51}};  // another map's: the game's own is drawn
  draw_map(s.world, links, 0, 0, 4096);
  ASSERT_EQ(links.pending.size(), 1u);
  EXPECT_EQ(links.pending[0].second.texture, 9u);
  EXPECT_TRUE(s.world.full_resolution_2d);
  EXPECT_EQ(p.paper_drawn, (Drawn{13, 9}));
  p.finer_papers = {{14, 51}, {13, 50}};
  p.finer_marks = {{13, 60}};
  draw_map(s.world, links, 5, 6, 4096);
  draw_markings(s.world, links, 1, 13, 0, 128, 0, 0, 4096);
  ASSERT_EQ(links.pending.size(), 3u);
  EXPECT_EQ(links.pending[1].second.texture, 50u);
  EXPECT_EQ(links.pending[1].second.source, (engine::draw2d::Rect{5, 12, 320, 480}));  // in the game's texels
  EXPECT_EQ(links.pending[2].second.texture, 60u);
  EXPECT_EQ(p.marks_drawn, (Drawn{13, 7}));
  // A new pass forgets what the last one drew.
  new_pass(s.world);
  EXPECT_FALSE(s.world.full_resolution_2d);
  EXPECT_FALSE(p.paper_drawn);
  EXPECT_FALSE(p.marks_drawn);
}

TEST(Draw, MarkingsByStoryFlagsOneMarkOrEveryMark) {
  Screen s;
  auto& set = s.data->paper_maps.marking_sets;
  set.resize(24);
  set[13].pictures = {{0, 0, 0, 0}, {16, 32, 8, 6}, {24, 40, 4, 4}};
  set[13].marks = {{10, 5, {1, 2}}, {-10, -5, {1, 2}}, {0, 0, {1, 2}}};
  set[13].first_flag = 10;
  set[13].last_flag = 15;  // an odd range: flag 15 (pair 2) is never looked at
  s.world.paper_map.markings_asked = true;
  s.world.paper_map.markings_ticket = 0;
  s.answer(0, 7);
  s.world.save.set_story_flag(11);
  s.world.save.set_story_flag(14);
  s.world.save.set_story_flag(15);
  s.world.save.set_story_flag(16);
  Links links;
  draw_markings(s.world, links, 1, 13, 0, 128, 0, 0, 4096);
  ASSERT_EQ(links.pending.size(), 2u);
  const auto& first = links.pending[0].second;
  EXPECT_EQ(links.pending[0].first, 3);
  EXPECT_EQ(first.source, (engine::draw2d::Rect{16, 32, 8, 6}));
  EXPECT_EQ(first.rect, (engine::draw2d::Rect{20, 10, 8, 6}));
  EXPECT_FLOAT_EQ(first.tint[0], 1.0f);
  EXPECT_EQ(links.pending[1].second.source, (engine::draw2d::Rect{24, 40, 4, 4}));
  EXPECT_EQ(links.pending[1].second.rect, (engine::draw2d::Rect{-20, -10, 4, 4}));
  // A zoomed view: scale 2048, offsets (4, 2).
  links.pending.clear();
  draw_markings(s.world, links, 1, 13, 0, 128, 4, 2, 2048);
  EXPECT_EQ(links.pending[0].second.rect, (engine::draw2d::Rect{(81920 - 16384 + 655360) / 2048 - 160,
                                                                 (3 * 8192 + 983040) / 2048 - 240, 16, 12}));
  // Mode 2: one pair, the second sprite for an odd flag, at brightness / 128.
  links.pending.clear();
  draw_markings(s.world, links, 2, 13, 13, 64, 0, 0, 4096);
  ASSERT_EQ(links.pending.size(), 1u);
  EXPECT_EQ(links.pending[0].second.rect.x, (-10 * 8192 + 655360) / 4096 - 160);
  EXPECT_EQ(links.pending[0].second.source, (engine::draw2d::Rect{24, 40, 4, 4}));
  EXPECT_FLOAT_EQ(links.pending[0].second.tint[0], 0.5f);
  // Other modes: every pair in the state the flag picks; no story flag is read.
  links.pending.clear();
  draw_markings(s.world, links, 0, 13, 0, 128, 0, 0, 4096);
  EXPECT_EQ(links.pending.size(), 3u);
  // A sprite index of 0 or past the pictures draws nothing.
  set[13].marks[0].pictures = {0, 3};
  links.pending.clear();
  draw_markings(s.world, links, 3, 13, 0, 128, 0, 0, 4096);
  draw_markings(s.world, links, 3, 13, 1, 128, 0, 0, 4096);
  EXPECT_EQ(links.pending.size(), 4u);
}

TEST(Draw, TheArrowOnTheSavesMapOnlyAndNotWhileL1OrR1IsHeld) {
  Screen s;
  s.world.corve.x = 0;
  s.world.corve.z = -2048 * 40;  // map 13: (40, 40)
  Links links;
  const std::uint32_t at = draw_corve(s.world, links, 13, 0, 0, 4096);
  EXPECT_EQ(at, 40u | 40u << 16);
  ASSERT_EQ(links.pending.size(), 4u);  // three lines and the filled triangle
  const auto& shape = links.pending[3].second;
  EXPECT_EQ(links.pending[3].first, 2);
  // sx = (40 × 320 + 51200) / 320 − 160 = 40; sy = 2 × ((40 × 240 + 28800) / 240 − 120) = 80.
  // Map 13 turns the heading by −1024: 3072.
  const std::int32_t c = s.data->sine(3072 + 1024), sn = s.data->sine(3072);
  EXPECT_FLOAT_EQ(shape.corners[0].x, static_cast<float>(40 + ((6 * sn) >> 12)));
  EXPECT_FLOAT_EQ(shape.corners[0].y, static_cast<float>(80 - 2 * ((6 * c) >> 12)));
  EXPECT_FLOAT_EQ(shape.corners[1].x, static_cast<float>(40 + ((4 * c - 6 * sn) >> 12)));
  EXPECT_FLOAT_EQ(shape.corners[2].y, static_cast<float>(80 + 2 * ((6 * c - 4 * sn) >> 12)));
  // Another map than the save's: no arrow.
  links.pending.clear();
  EXPECT_EQ(draw_corve(s.world, links, 14, 0, 0, 4096), 0u);
  s.pad(0, 0x400);
  EXPECT_EQ(draw_corve(s.world, links, 13, 0, 0, 4096), 0u);
  EXPECT_TRUE(links.pending.empty());
  // A scale whose divisor is 0 draws nothing, with one line.
  s.pad(0);
  engine::log::Capture log;
  EXPECT_EQ(draw_corve(s.world, links, 13, 0, 0, 12), 0u);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Draw, ClosingFramesFoldTheCanvasIntoTheRectangle) {
  Links links;
  EXPECT_EQ(draw_closing_frames(links, 0, 10, 20, 30, 40), 20);
  ASSERT_EQ(links.pending.size(), 40u);
  const auto& top = links.pending[0].second;
  EXPECT_EQ(links.pending[0].first, 0);
  EXPECT_FLOAT_EQ(top.corners[0].x, -160);
  EXPECT_FLOAT_EQ(top.corners[0].y, -224);
  EXPECT_FLOAT_EQ(top.corners[1].x, 159);
  EXPECT_EQ(top.colour[0], 128);
  EXPECT_EQ(links.pending[8].second.colour[0], 116);
  EXPECT_EQ(links.pending[39].second.colour[0], 77);
  links.pending.clear();
  draw_closing_frames(links, 4096, 10, 20, 30, 40);
  EXPECT_FLOAT_EQ(links.pending[0].second.corners[0].x, 10);
  EXPECT_FLOAT_EQ(links.pending[0].second.corners[1].x, 40);
  EXPECT_FLOAT_EQ(links.pending[4].second.corners[0].y, 21);  // the inner outline
}

TEST(Draw, ThePlaceScenesListIsDrawnByTheScreensDrawingAndKept) {
  Screen m;
  maps::paper::Links scene;
  maps::paper::draw_closing_frames(scene, 0, 10, 20, 30, 40);
  maps::paper::draw_map(m.world, scene, 0, 0, 4096);  // no picture asked: nothing drawn
  m.canvas.clear_step();
  m.canvas.width = 320;
  m.canvas.height = 448;
  maps::paper::flush(m.world, scene, m.io);
  Links direct;
  draw_closing_frames(direct, 0, 10, 20, 30, 40);
  direct.flush(m.canvas);  // the same draws a second time, drawn straight
  ASSERT_EQ(m.canvas.draws.size(), 80u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(m.canvas.draws[i], m.canvas.draws[40 + i]) << i;
  EXPECT_EQ(m.canvas.draws[39].corners[0].x, 0);  // the first added, last drawn: at the canvas corner
  ASSERT_EQ(m.world.track.paper.handed.size(), 2u);
  EXPECT_EQ(m.world.track.paper.handed[0].kind, maps::paper::Kind::ClosingFrames);
  EXPECT_TRUE(scene.draws.empty());
}

TEST(Screen, OpensFromPlayZoomsScrollsSwitchesFloorAndLeaves) {
  Screen s;
  s.world.corve.x = 0;
  s.world.corve.z = -2048 * 40;  // (40, 40) on map 13
  s.requests();
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.leave, 1);
  EXPECT_EQ(s.world.skip_count, 1);
  EXPECT_TRUE(s.requests().empty());
  s.screen_step();
  EXPECT_EQ(s.canvas.height, 448u);
  EXPECT_EQ(s.world.paper_map.floor, 13);
  EXPECT_EQ(s.world.paper_map.markings, 3);
  EXPECT_EQ(s.world.paper_map.zoom, 4096);
  EXPECT_EQ(s.world.paper_map.scroll[0], -1);
  EXPECT_EQ(s.requests(), (std::vector<std::uint16_t>{1308}));
  s.open();
  EXPECT_EQ(s.world.fade.status, 6);
  EXPECT_EQ(s.world.clock.minimum_frames, 1);
  s.screen_step();
  EXPECT_TRUE(s.world.paper_map.corve_on_map);
  EXPECT_EQ(s.world.paper_map.arrow[0], 40);

  // Enter zooms in around the arrow; the zoom falls 196 a step to 0.
  s.pad(testing::ENTER);
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.zoomed_in, 1);
  EXPECT_EQ(s.world.paper_map.zoom, 4096 - 196);
  EXPECT_EQ(s.world.paper_map.scroll[0], 120 * 4096);
  EXPECT_EQ(s.world.paper_map.scroll[1], 100 * 4096);
  for (int i = 0; i < 30; ++i) s.screen_step();
  EXPECT_EQ(s.world.paper_map.zoom, 0);
  // The d-pad scrolls 45 a step; left and right together not at all; the edge clamps.
  s.pad(0, input::GO_RIGHT);
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.scroll[0], 120 * 4096 + 45 * 16384 / 75);
  s.pad(0, input::GO_RIGHT | input::GO_LEFT | input::GO_UP);
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.scroll[0], 120 * 4096 + 45 * 16384 / 75);
  EXPECT_EQ(s.world.paper_map.scroll[1], 100 * 4096 - 45 * 16384 / 75);
  s.world.pads[0].left_x = 1.0f;  // 127 − 63 = 64 a step
  for (int i = 0; i < 40; ++i) s.screen_step();
  EXPECT_EQ(s.world.paper_map.scroll[0], 655360);
  s.world.pads[0].left_x = -0.4f;  // inside the dead zone: nothing
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.scroll[0], 655360);
  s.world.pads[0].left_x = -1.0f;  // −128 + 64
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.scroll[0], 655360 + (-64 * 16384) / 75);
  s.world.pads[0].left_x = 0;

  // Enter again zooms out, rising 196 a step up to 4096.
  s.pad(testing::ENTER);
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.zoomed_in, 0);
  EXPECT_EQ(s.world.paper_map.zoom, 196);
  for (int i = 0; i < 30; ++i) s.screen_step();
  EXPECT_EQ(s.world.paper_map.zoom, 4096);
  // Down leads to map 40, past the held ones: nothing. Up takes map 14.
  s.pad(input::GO_DOWN);
  s.screen_step();
  EXPECT_EQ(s.world.steps[0], 2);
  s.requests();
  s.pad(input::GO_UP);
  s.screen_step();
  EXPECT_EQ(s.world.steps[0], 3);
  EXPECT_EQ(s.world.paper_map.next_floor, 14);
  EXPECT_EQ(s.world.fade.status, 2);
  EXPECT_EQ(s.world.paper_map.scroll[0], -1);
  s.world.fade.status = 5;
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.floor, 14);
  EXPECT_EQ(s.world.steps[0], 1);
  EXPECT_EQ(s.requests(), (std::vector<std::uint16_t>{1308}));
  s.open();
  EXPECT_FALSE(s.world.paper_map.corve_on_map);  // not the save's map

  // The map button leaves back to play.
  s.pad(testing::OPTION);
  s.screen_step();
  EXPECT_EQ(s.world.steps[0], 4);
  EXPECT_EQ(s.requests(), (std::vector<std::uint16_t>{1308}));
  s.screen_step();
  EXPECT_EQ(s.world.game_state, GameState::PaperMapScreen);
  s.world.fade.status = 5;
  s.screen_step();
  EXPECT_EQ(s.world.game_state, GameState::InGame);
  EXPECT_EQ(s.world.previous, GameState::PaperMapScreen);
  EXPECT_EQ(s.canvas.height, 224u);
}

TEST(Screen, FromTheInventoryCancelWaitsForTheItemModelsThenReturns) {
  Screen s(GameState::InventoryScreen);
  s.open();
  // Zooming in with no arrow centres the view.
  s.world.save.paper_map = 2;
  s.pad(testing::ENTER);
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.scroll[0], 80 * 4096);
  EXPECT_EQ(s.world.paper_map.scroll[1], 60 * 4096);
  s.requests();
  s.pad(testing::CANCEL);
  s.screen_step();
  EXPECT_EQ(s.world.paper_map.leave, 2);
  EXPECT_EQ(s.world.skip_count, 64);
  EXPECT_EQ(s.requests(), (std::vector<std::uint16_t>{1308}));
  for (int i = 0; i < 50 && s.world.steps[0] == 2; ++i) s.screen_step();
  EXPECT_EQ(s.world.steps[0], 4);
  EXPECT_EQ(s.world.fade.status, 4);
  s.world.fade.status = 5;
  s.screen_step();
  EXPECT_EQ(s.world.game_state, GameState::InventoryScreen);
}

}  // namespace
}  // namespace game::screens::paper_map
