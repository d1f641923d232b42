#include "game/src/map/chunks.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/data.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/map.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"
#include "testing/src/chunk_fixtures.hpp"

namespace game_map_chunks_test {
namespace {

namespace ch = game::map::chunks;
namespace df = ::testing::data_folder;
using ch::Asked;

// ---- the grid --------------------------------------------------------------

TEST(Cells, OfAWorldCoordinate) {
  struct Case {
    std::int32_t v, cell;
  };
  for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{163839, 0}, Case{163840, 1}, Case{-163840, -1},
                        Case{-163841, -2}, Case{327680, 2}}) {
    EXPECT_EQ(ch::cell_of(c.v), c.cell) << c.v;
  }
}

TEST(Grid, ChunkFilesOfThePrefixAreTakenByTheirFourHexDigits) {
  const std::vector<game::data::FileEntry> files = {
      {"C", "TOWNFF08", "IPD", "file", 0},   // (-1, 8)
      {"C", "TOWN0A07", "IPD", "file", 0},   // (10, 7)
      {"C", "TOWN0a07", "IPD", "file", 0},   // lower case: not taken
      {"C", "TOWN0102", "BIN", "file", 0},   // another extension
      {"C", "TOWN010", "IPD", "file", 0},    // too short
      {"C", "SCHL0000", "IPD", "file", 0},   // another prefix
      {"C", "TOWN0A07X", "IPD", "file", 0},  // after the digits: ignored; a later file replaces
  };
  ch::Chunks chunks;
  chunks.prefix = "TOWN";
  ch::make_grid(chunks, files);
  EXPECT_EQ(chunks.grid, (ch::Grid{{{-1, 8}, 0}, {{10, 7}, 6}}));
}

std::shared_ptr<game::data::GameData> kinds_data() {
  auto d = std::make_shared<game::data::GameData>(df::game_data());
  d->maps.kinds.resize(17);
  for (std::size_t k = 0; k < d->maps.kinds.size(); ++k) d->maps.kinds[k].tag = k == 3 ? "ALTX" : "TOWN";
  d->files.push_back({"C", "TOWN0000", "IPD", "file", 0});
  return d;
}

TEST(Grid, SlotCountsByKindAndKindsWithout) {
  struct Case {
    std::uint32_t kind;
    std::size_t slots;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 2}, Case{3, 4}, Case{9, 2}, Case{13, 2}, Case{15, 4}}) {
    game::world::World w(kinds_data());
    ch::set_map(w, c.kind);
    EXPECT_EQ(w.map.chunks.slots.size(), c.slots) << c.kind;
    EXPECT_EQ(w.map.chunks.map, c.kind);
  }
  for (std::uint32_t kind : {16u, 17u}) {
    game::world::World w(kinds_data());
    engine::log::Capture log;
    ch::set_map(w, kind);
    EXPECT_FALSE(w.map.chunks.map.has_value());
    EXPECT_TRUE(w.map.chunks.slots.empty());
    EXPECT_TRUE(log.contains(kind == 16 ? "[map] map kind 16: no active chunk count"
                                        : "[map] map kind 17: not in the maps' record"));
  }
}

TEST(Grid, SettingTheSameKindAgainKeepsTheChunksAnotherTagEmptiesThem) {
  game::world::World w(kinds_data());
  ch::set_map(w, 0);
  EXPECT_EQ(w.map.chunks.grid.size(), 1u);
  w.map.chunks.slots[1].content.emplace();
  w.map.chunks.slots[1].asked.state = Asked::State::Refused;
  ch::set_map(w, 4);  // the same tag and slot count
  EXPECT_TRUE(w.map.chunks.slots[1].content.has_value());
  ch::set_map(w, 3);  // another tag
  EXPECT_FALSE(w.map.chunks.slots[1].content.has_value());
  EXPECT_TRUE(w.map.chunks.slots[1].asked.unasked());
  EXPECT_TRUE(w.map.chunks.grid.empty());
}

TEST(Grid, AChunkHeldAtAnotherCellIsPlacedThereAndUnderAnswersBySlot) {
  ch::Chunks chunks;
  chunks.slots.resize(2);
  auto& s = chunks.slots[1];
  s.cell_x = 2;
  s.cell_z = -1;
  s.content.emplace();
  s.content->name = "TOWN0000";
  s.content->chunk.file_x = 0;
  s.content->chunk.file_z = 1;
  s.content->chunk.collision.x = 100;
  s.content->chunk.collision.z = 10240 + 50;
  const auto placed = chunks.placed();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].origin_x, 100 + 2 * 10240);
  EXPECT_EQ(placed[0].origin_z, 50 - 10240);
  chunks.grid[{2, -1}] = 99;  // another file at the held cell: still held
  chunks.grid[{5, 5}] = 3;
  const auto at = [&](std::int32_t cx, std::int32_t cz) { return chunks.under(cx * 163840 + 10, cz * 163840 + 10); };
  EXPECT_EQ(at(2, -1).answer, 0);
  EXPECT_EQ(at(2, -1).placed, 0u);
  EXPECT_EQ(at(5, 5).answer, 1);
  EXPECT_EQ(at(0, 0).answer, 2);
}

TEST(Grid, PaddedDistanceToACell) {
  // The cell (1, 0) spans 10240 … 20480 grid units in x.
  struct Case {
    std::int32_t grid_x;
    bool padded;
    std::int32_t d;
  };
  // Lengths go through the console's root, which keeps only the top bits:
  // 4127 still reads as 4096, 4128 as 4127.
  for (const Case& c : {Case{15000, false, 0}, Case{10240 - 4096, true, 0}, Case{10240 - 4127, true, 0},
                        Case{10240 - 4128, true, 31}, Case{10240 - 5000, false, 4990},
                        Case{20480 + 100, false, 99}}) {
    EXPECT_EQ(ch::padded_distance(c.grid_x * 16, 5000 * 16, 1, 0, c.padded), c.d) << c.grid_x;
  }
}

// ---- asking, taking and showing over the synthetic folder --------------------

// A World over the synthetic folder with the chunk fixtures, its loader and
// the queue's answers held until the test lets them through.
struct Ground {
  df::Temp temp;
  std::shared_ptr<game::data::GameData> data;
  std::unique_ptr<engine::loads::Loads> loads;
  engine::draw2d::Textures textures;
  std::unique_ptr<game::world::World> world;

  explicit Ground(const std::function<void(df::DataFolder&)>& change = {}) {
    df::DataFolder f;
    df::add_chunks(f);
    if (change) change(f);
    auto s = f.write(temp.path());
    EXPECT_TRUE(s.ok()) << s.error();
    auto d = game::data::GameData::read(temp.path());
    EXPECT_TRUE(d.ok()) << d.error();
    data = std::make_shared<game::data::GameData>(std::move(*d));
    data->maps.kinds.resize(14);
    data->maps.kinds[13] = data->maps.kinds[0];  // a nine-cell kind with two slots
    loads = std::make_unique<engine::loads::Loads>(temp.path(), 1);
    world = std::make_unique<game::world::World>(data);
    world->map.physics.flags = 0xFFF7;
  }
  game::world::World& w() { return *world; }
  ch::Chunks& chunks() { return world->map.chunks; }
  // Places the player (grid units) facing +z.
  void stand(std::int32_t gx, std::int32_t gz, std::int32_t speed = 0) {
    w().corve.x = gx * 16;
    w().corve.z = gz * 16;
    w().corve.speed = speed;
  }
  void choose() { ch::choose_chunks(w(), *loads); }
  bool loaded() { return ch::chunks_loaded(w(), *loads); }
  // Lets every finished load through the queue (held answers stay held).
  void answer() {
    loads->settle();
    game::files::queue::update_from(w().files, *loads, textures, game::files::queue::Mode::AtOnce);
  }
  // Steps until nothing is open and the chunks are ready.
  void settle() {
    for (int i = 0; i < 8 && !loaded(); ++i) answer();
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> asked_cells() {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& s : chunks().slots) {
      if (!s.asked.unasked()) out.emplace_back(s.cell_x, s.cell_z);
    }
    return out;
  }
  bool waits() {
    for (const auto& s : chunks().slots) {
      if (ch::needs_chunk(chunks(), w().files, s)) return true;
    }
    return false;
  }
};

TEST(Loading, TheCentreChunkIsAskedHeldBackThenTakenWithItsModelsAndPictures) {
  Ground g;
  ch::set_map(g.w(), df::NINE_CELLS_KIND);
  g.stand(5120, 5120);
  g.choose();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
  EXPECT_TRUE(g.chunks().slots[0].asked.waiting());
  EXPECT_EQ(g.chunks().slots[0].file, static_cast<std::int32_t>(df::TOWN_CHUNKS + 4));
  EXPECT_TRUE(g.waits());

  // Held answers: nothing is ready however long the loader has been done.
  g.w().files.hold = 1;
  g.answer();
  EXPECT_FALSE(g.loaded());
  EXPECT_TRUE(g.waits());
  g.w().files.hold = 0;
  g.answer();
  EXPECT_TRUE(g.w().files.empty());
  // The chunk comes in; its material's picture is then asked, so still not ready.
  EXPECT_FALSE(g.loaded());
  EXPECT_FALSE(g.w().files.empty());
  const auto& slot = g.chunks().slots[0];
  ASSERT_TRUE(slot.content.has_value());
  EXPECT_EQ(slot.content->name, "TOWN0000");
  EXPECT_EQ(slot.content->models,
            (std::vector<ch::ModelRef>{{1, 0}, {0, 0}, {2, 0}}));  // its own, the kind's, missing
  EXPECT_EQ(slot.content->library.models->models.size(), 1u);
  EXPECT_TRUE(slot.content->chunk.library.models.empty());  // moved out into the slot's library
  ASSERT_TRUE(g.chunks().global.has_value());
  EXPECT_EQ(g.chunks().global->name, "ITEM-MODELS");
  g.answer();
  EXPECT_TRUE(g.loaded());
  EXPECT_FALSE(g.waits());
  EXPECT_EQ(g.chunks().pictures.at("ground").state, ch::Picture::READY);
  EXPECT_EQ(slot.content->library.pictures, std::vector<std::string>{"ground"});
  EXPECT_EQ(slot.marked, 1u);  // "GROUNDH"
  EXPECT_TRUE(g.w().demo.ready_tested);

  // Shown: the view point (5120, 5121) lies in the whole-chunk group only.
  game::map::draw_world_chunks(g.w());
  ASSERT_TRUE(g.w().map.shown_list.has_value());
  EXPECT_EQ(g.w().map.shown_list->second, (std::vector<ch::ShownChunk>{{{0}, 0}}));
  g.stand(1000, 1000);
  g.choose();
  EXPECT_EQ(ch::shown_chunks(g.chunks(), g.w().files), (std::vector<ch::ShownChunk>{{{0, 1}, 0}}));
}

TEST(Loading, AnOpenUnrelatedRequestKeepsTheChunksNotLoaded) {
  Ground g;
  ch::set_map(g.w(), df::NINE_CELLS_KIND);
  g.stand(5120, 5120);
  g.settle();
  ASSERT_TRUE(g.loaded());
  g.w().files.add(0, game::files::Kind::Record, "anything");
  EXPECT_FALSE(g.loaded());
}

TEST(Loading, NeighboursAreAskedWithin4096OfTheLookPoint) {
  Ground g;
  ch::set_map(g.w(), df::NINE_CELLS_KIND);
  g.stand(10240 - 4096, 5120);  // exactly 4096 from cell (1, 0)
  g.choose();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}}));
  g.settle();
  g.stand(10240 - 4128, 5120);  // back out: (1, 0) stays held though no longer near
  g.choose();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}}));
  EXPECT_EQ(g.chunks().slots[1].near_look, 31);
  EXPECT_FALSE(g.chunks().slots[1].content->library.shown);

  Ground fresh;
  ch::set_map(fresh.w(), df::NINE_CELLS_KIND);
  fresh.stand(10240 - 4128, 5120);
  fresh.choose();
  EXPECT_EQ(fresh.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
}

TEST(Loading, TheLookPointLeadsTheWalkByAtMost0x5800) {
  struct Case {
    std::int32_t z, speed;
    bool asked;
  };
  // The cell (0, 1) is asked once the look point is within 4127 grid units
  // of z = 10240 (4096 through the console's root): from world z 97808 on.
  const Case cases[] = {
      {75280, 0, false}, {75280, 16014, false}, {75280, 16015, true}, {75280, 20000, true},
      {75264, 20000, false},  // the reach is held at 0x5800
      {75280, -500, false},
  };
  for (const auto& c : cases) {
    Ground g;
    ch::set_map(g.w(), df::NINE_CELLS_KIND);
    g.stand(5120, 0, c.speed);
    g.w().corve.z = c.z;
    g.choose();
    const auto cells = g.asked_cells();
    EXPECT_EQ(std::find(cells.begin(), cells.end(), std::pair{0, 1}) != cells.end(), c.asked)
        << c.z << " " << c.speed;
  }
}

TEST(Loading, NoSlotIsTakenFromANearCell) {
  Ground g;
  ch::set_map(g.w(), 13);  // nine cells, two slots
  g.stand(10000, 10000);  // near four cells
  g.settle();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}}));
  g.choose();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}}));
  // Walking on into (1, 1): (0, 0) is far now and gives its slot to (1, 1).
  g.stand(15000, 15000);
  g.choose();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {1, 0}}));
}

TEST(Loading, AOneCellKindAsksAndShowsOnlyItsOwnCell) {
  Ground g;
  ch::set_map(g.w(), df::ONE_CELL_KIND);
  EXPECT_FALSE(g.chunks().nine_cells);
  g.stand(10000, 5000);  // near (1, 0) but in (0, 0)
  g.settle();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
  g.stand(12000, 5000);
  g.settle();
  EXPECT_EQ(g.asked_cells(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}}));
  EXPECT_EQ(ch::shown_chunks(g.chunks(), g.w().files), (std::vector<ch::ShownChunk>{{{0}, 1}}));
}

TEST(Loading, AChunkWhoseCollisionFailsItsCheckIsKeptEmpty) {
  Ground g([](df::DataFolder& f) {
    auto bad = df::town_chunk(0, 0);
    bad.collision.edges[0].corner0 = 77;
    (void)f.add("chunks/TOWN0000", bad);
  });
  ch::set_map(g.w(), df::NINE_CELLS_KIND);
  g.stand(5120, 5120);
  engine::log::Capture log;
  g.settle();
  EXPECT_TRUE(log.contains("[map] chunk TOWN0000: collision: edge 0 names a corner outside the 3 corners; kept empty"));
  ASSERT_TRUE(g.chunks().slots[0].content.has_value());
  EXPECT_TRUE(g.chunks().slots[0].content->chunk.collision.edges.empty());
  EXPECT_EQ(game::physics::ground_at(g.w(), 5120 * 16, 5120 * 16), std::nullopt);
}

TEST(Loading, AnotherFileAtAHeldCellIsAskedAnew) {
  Ground g;
  ch::set_map(g.w(), df::NINE_CELLS_KIND);
  g.stand(5120, 5120);
  g.settle();
  const auto other = static_cast<std::int32_t>(df::TOWN_CHUNKS + 5);
  ch::set_grid_file(g.w(), other, 0, 0);
  EXPECT_FALSE(g.chunks().slots[0].content.has_value());
  EXPECT_TRUE(g.chunks().slots[0].asked.unasked());
  g.settle();
  ASSERT_TRUE(g.chunks().slots[0].content.has_value());
  EXPECT_EQ(g.chunks().slots[0].content->name, "TOWN0100");
  // Held at (0, 0) though its own cell is (1, 0): its collision is moved back a cell.
  EXPECT_EQ(g.chunks().placed()[0].origin_x, 0);
  ch::set_grid_file(g.w(), -1, 0, 0);
  g.choose();
  EXPECT_TRUE(g.chunks().slots[0].asked.unasked());
}

TEST(Loading, NearTheCameraIsTheViewCellOrWithin1152OfTheViewPoint) {
  Ground g;
  ch::set_map(g.w(), df::NINE_CELLS_KIND);
  g.stand(10240 - 1152, 5120);
  g.choose();
  EXPECT_TRUE(ch::near_camera(g.w(), 10240 * 16 + 5, 5120 * 16));
  g.stand(10240 - 1300, 5120);
  g.choose();
  EXPECT_FALSE(ch::near_camera(g.w(), 10240 * 16 + 5, 5120 * 16));
  Ground one;
  ch::set_map(one.w(), df::ONE_CELL_KIND);
  one.stand(10240 - 10, 5120);
  one.choose();
  EXPECT_TRUE(ch::near_camera(one.w(), 100, 100));
  EXPECT_FALSE(ch::near_camera(one.w(), 10240 * 16 + 5, 5120 * 16));
}

TEST(Loading, KindLibrariesReadTheChunkFilesStraightAndSkipWhatDoesNotRead) {
  Ground g([](df::DataFolder& f) { f.records["chunks/TOWN0100"] = {1, 2, 3}; });
  const std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> cells = {
      {{0, 0}, static_cast<std::int32_t>(df::TOWN_CHUNKS + 4)},
      {{1, 0}, static_cast<std::int32_t>(df::TOWN_CHUNKS + 5)},  // not a record
      {{9, 9}, 999999},                                           // outside the file list
  };
  const auto libs = ch::kind_libraries(g.temp.path(), g.data->files, cells);
  ASSERT_EQ(libs.size(), 1u);
  EXPECT_EQ(libs[0].library.name, "TOWN0000");
  EXPECT_EQ(libs[0].library.models->models.size(), 1u);
  EXPECT_FALSE(libs[0].library.pictures_ready);
}

// ---- in play -----------------------------------------------------------------

TEST(InPlay, EachStepChoosesWaitsForTheNearChunkAndShowsItsGroups) {
  game::testing::Play p;
  df::DataFolder f;
  df::add_chunks(f);
  ASSERT_TRUE(f.write(p.root / "data").ok());
  auto read = game::data::GameData::read(p.root / "data");
  ASSERT_TRUE(read.ok()) << read.error();
  *p.data = std::move(*read);
  auto& w = p.world;
  p.map().events.clear();
  w.steps[0] = 2;
  w.warning.stage = 3;
  w.fade.status = game::fade::IDLE;
  w.clock.minimum_frames = 1;  // a pass every step
  w.map.physics.flags = 0xFFF7;
  ch::set_map(w, df::NINE_CELLS_KIND);
  w.corve.x = 5000 * 16;  // the view point (just ahead) in the low quarter group, far from the other cells
  w.corve.z = 4800 * 16;

  // The first step asks for the chunk and, the chunk being near, waits for it.
  p.step();
  const auto asked = [&] {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& s : w.map.chunks.slots) {
      if (!s.asked.unasked()) out.emplace_back(s.cell_x, s.cell_z);
    }
    return out;
  };
  EXPECT_EQ(asked(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
  EXPECT_FALSE(w.files.empty());
  int steps = 1;
  for (; steps < 10 && !ch::chunks_loaded(w, p.loads); ++steps) p.step();
  EXPECT_LT(steps, 10);
  ASSERT_TRUE(w.map.chunks.slots[0].content.has_value());
  EXPECT_EQ(asked(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
  p.step();
  ASSERT_TRUE(w.map.shown_list.has_value());
  EXPECT_EQ(w.map.shown_list->first, static_cast<std::uint32_t>(w.clock.ticks));
  EXPECT_EQ(w.map.shown_list->second, (std::vector<ch::ShownChunk>{{{0, 1}, 0}}));
  // The floor under him comes from the held chunk.
  EXPECT_EQ(game::physics::ground_at(w, 9728 * 16, 1000 * 16), -205 * 16);
  // Walking east into the neighbour: it is asked, then shown with the centre.
  w.corve.x = 10000 * 16;
  for (int i = 0; i < 10 && !(ch::chunks_loaded(w, p.loads) && w.map.chunks.slots[1].content); ++i) p.step();
  p.step();
  EXPECT_EQ(asked(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}}));
  EXPECT_EQ(w.map.shown_list->second, (std::vector<ch::ShownChunk>{{{0}, 0}, {{}, 1}}));
}

}  // namespace
}  // namespace game_map_chunks_test
