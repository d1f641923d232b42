#include "game/src/map/placements.hpp"

#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/data.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/records/chunks.hpp"
#include "game/src/records/models.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game::map::placements {
namespace {

namespace fs = std::filesystem;
using maps::places::PlaceEntry;
using objects::add;
using objects::set_model_name;

constexpr std::uint32_t KIND_MODELS = 300;  // the first kind's chunk model library

records::models::Models models_of(std::initializer_list<const char*> names) {
  records::models::Models m;
  for (const char* n : names) {
    records::models::Model model;
    model.name = n;
    m.models.push_back(std::move(model));
  }
  return m;
}

// What the test places record of their runs. Tests run one at a time on
// one thread; the listing runs its places on the calling thread.
struct Record {
  std::uint64_t runs = 0;
  std::vector<std::vector<bool>> answers;
};
Record RECORD;

void here(world::World& w, std::uint64_t o, std::int32_t x, std::int32_t z,
          std::source_location site = std::source_location::current()) {
  add(w, o, std::nullopt, site, {x, 0, z}, 0);
}

// Names LAMP (in the chunk at cell 0), BOX (the kind's library), FAR (only
// in the chunk at cell 3), ABE and ZED (nowhere).
void init_all(world::World& w, StepIo&) {
  for (const char* n : {"LAMP", "BOX", "FAR", "ZED", "ABE"}) set_model_name(w, n);
}

void show_lamp(world::World& w, StepIo&) {
  ++RECORD.runs;
  here(w, 0, 0x1000, 0x2000);
}

void three_flags(world::World& w, StepIo&) {
  ++RECORD.runs;
  std::vector<bool> a;
  for (std::int32_t f : {10, 11, 12}) a.push_back(w.save.story_flag(f));
  RECORD.answers.push_back(a);
  if (a[0]) here(w, 1, 0, 0);
  if (a[1] && a[2]) here(w, 0, 160, 0);
}

void one_flag_twice(world::World& w, StepIo&) {
  ++RECORD.runs;
  const bool first = w.save.story_flag(5);
  const bool again = w.save.story_flag(5);
  RECORD.answers.push_back({first, again});
}

void fails(world::World& w, StepIo&) {
  ++RECORD.runs;
  (void)w.save.story_flag(3);
  throw std::runtime_error("a place's fault");
}

void unheld(world::World& w, StepIo&) {
  here(w, 4, 0, 0);
  here(w, 3, 0, 0);
  here(w, 2, 0, 0);  // FAR: found only from the points in its own cell
}

// Asks fifty flags at the first point only, past the run limit.
void many_flags(world::World& w, StepIo&) {
  ++RECORD.runs;
  if (w.corve.x != 0x5000 || w.corve.z != 0x5000) return;
  for (std::int32_t f = 100; f < 150; ++f) (void)w.save.story_flag(f);
}

void bad_index(world::World& w, StepIo&) {
  ++RECORD.runs;
  w.map.objects.shown.push_back({});  // object 0 of an empty list
}

void stops_the_game(world::World& w, StepIo&) {
  ++RECORD.runs;
  world::stop(w, "the running map holds no cat");
}

// Asks for a record at every run, as place code asks for what it shows.
void asks_a_record(world::World& w, StepIo& io) {
  init_all(w, io);
  (void)io.loads.request_with("models/MAPS-GLOBAL0", {});
}

struct Placements : ::testing::Test {
  ::testing::data_folder::Temp root{"qm-placements"};
  std::shared_ptr<data::GameData> data;
  fs::path folder = root / "data";

  Placements() {
    RECORD = {};
    ::testing::data_folder::DataFolder f;
    auto& files = f.data.files;
    files[KIND_MODELS] = {"MAPS", "GLOBAL0", "MDL", "file", 0};
    files[400] = {"TOWN", "TOWN0000", "IPD", "file", 0};  // cell (0, 0)
    files[401] = {"TOWN", "TOWN0300", "IPD", "file", 0};  // cell (3, 0)
    files[402] = {"TOWN", "TOWN0500", "IPD", "file", 0};  // cell (5, 0): its record is damaged
    f.data.maps.kinds[0].chunk_models_file = KIND_MODELS;
    EXPECT_TRUE(f.add("models/MAPS-GLOBAL0", models_of({"BOX", "OTHER"})).ok());
    records::chunks::Chunk c0, c3;
    c0.library = models_of({"LAMP", "ZZ"});
    c3.library = models_of({"FAR"});
    EXPECT_TRUE(f.add("chunks/TOWN0000", c0).ok());
    EXPECT_TRUE(f.add("chunks/TOWN0300", c3).ok());
    f.records["chunks/TOWN0500"] = {1, 2, 3};
    auto s = f.write(folder);
    EXPECT_TRUE(s.ok()) << s.error();
    data = std::make_shared<data::GameData>(f.data);
  }

  Listing over(std::vector<PlaceEntry> places, std::optional<chunks::Library> items = std::nullopt) {
    return list(data, folder, std::move(items), places);
  }
};

constexpr std::int32_t POINTS = 2 * 16;  // two readable cells of 16 points

TEST_F(Placements, APlaceAskingNoFlagRunsTwicePerPointAndListsOnce) {
  const auto l = over({{.name = "map0_s00", .init_world_objects = init_all, .update_world_objects = show_lamp}});
  EXPECT_EQ(RECORD.runs, 2u * POINTS);
  ASSERT_EQ(l.placements.size(), 1u);
  const Placement& p = l.placements[0];
  EXPECT_EQ(p.model, "LAMP");
  EXPECT_EQ(p.mesh, "meshes/TOWN0000.0");
  EXPECT_EQ(p.kind_tag, "TOWN");
  EXPECT_EQ(p.place, "map0_s00");
  EXPECT_EQ(p.transform, (std::array<std::int32_t, 12>{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0x100, 0, 0x200}));
  EXPECT_TRUE(l.stopped.empty());
  EXPECT_TRUE(l.cut_short.empty());
  // LAMP is only held at cell 0: the points of cell 3 do not find it, but
  // the points of cell 0 do, so it is not unheld.
  EXPECT_TRUE(l.unheld.empty());
}

// The runs' loads are never waited for: nothing is read and nothing is
// said, however often the place code asks (thousands of lines once).
TEST_F(Placements, ThePlaceCodesLoadsAreReadForNobodyAndSayNothing) {
  engine::log::Capture capture;
  const auto l = over({{.name = "map0_s00", .init_world_objects = asks_a_record, .update_world_objects = show_lamp}});
  EXPECT_EQ(RECORD.runs, 2u * POINTS);
  EXPECT_EQ(l.placements.size(), 1u);
  EXPECT_FALSE(capture.contains("[loads]")) << capture.lines().front();
}

TEST_F(Placements, ThreeFlagsRunEveryCombinationInOrder) {
  const auto l = over({{.name = "map0_s00", .init_world_objects = init_all, .update_world_objects = three_flags}});
  ASSERT_EQ(RECORD.answers.size(), 16u * POINTS);
  const std::vector<std::vector<bool>> false_pass = {
      {false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
      {true, false, false},  {true, false, true},  {true, true, false},  {true, true, true}};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(RECORD.answers[i], false_pass[i]) << i;
    std::vector<bool> swapped = false_pass[i];
    swapped.flip();
    EXPECT_EQ(RECORD.answers[8 + i], swapped) << i;
  }
  // LAMP at (10, 0) first (the fourth way), then BOX from the kind's library, each once.
  ASSERT_EQ(l.placements.size(), 2u);
  EXPECT_EQ(l.placements[0].mesh, "meshes/TOWN0000.0");
  EXPECT_EQ(l.placements[0].transform[9], 10);
  EXPECT_EQ(l.placements[1].mesh, "meshes/MAPS-GLOBAL0.0");
}

TEST_F(Placements, OneFlagAskedTwiceIsOneQuestion) {
  over({{.name = "map0_s00", .update_world_objects = one_flag_twice}});
  ASSERT_EQ(RECORD.runs, 4u * POINTS);
  const std::vector<std::vector<bool>> point = {{false, false}, {true, true}, {true, true}, {false, false}};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(RECORD.answers[i], point[i]) << i;
}

TEST_F(Placements, APlaceFailingEveryWayIsOneStoppedEntry) {
  const auto l = over({{.name = "map0_s00", .update_world_objects = fails},
                       {.name = "map0_s01", .init_world_objects = init_all, .update_world_objects = show_lamp}});
  ASSERT_EQ(l.stopped.size(), 1u);
  EXPECT_EQ(l.stopped[0].first, "map0_s00");
  // Each run took one answer, so each pass ran its way and one child.
  EXPECT_EQ(l.stopped[0].second, 4u * POINTS);
  ASSERT_EQ(l.placements.size(), 1u);
  EXPECT_EQ(l.placements[0].place, "map0_s01");
  // The failed runs' listeners were put back.
  EXPECT_EQ(saves::record::ANSWERS, nullptr);
}

TEST_F(Placements, AnObjectBeyondTheListStopsTheRun) {
  const auto l = over({{.name = "map0_s00", .update_world_objects = bad_index}});
  ASSERT_EQ(l.stopped.size(), 1u);
  EXPECT_EQ(l.stopped[0].second, 2u * POINTS);
}

TEST_F(Placements, AStoppedGameIsAFailedRun) {
  const auto l = over({{.name = "map0_s00", .update_world_objects = stops_the_game}});
  ASSERT_EQ(l.stopped.size(), 1u);
  EXPECT_EQ(l.stopped[0].second, 2u * POINTS);
  EXPECT_TRUE(l.placements.empty());
}

TEST_F(Placements, UnheldModelsAreSortedAndFoundOnesLeftOut) {
  const auto l = over({{.name = "map0_s00", .init_world_objects = init_all, .update_world_objects = unheld}});
  ASSERT_EQ(l.unheld.size(), 2u);
  EXPECT_EQ(l.unheld[0], (std::pair<std::string, std::string>{"map0_s00", "ABE"}));
  EXPECT_EQ(l.unheld[1], (std::pair<std::string, std::string>{"map0_s00", "ZED"}));
  ASSERT_EQ(l.placements.size(), 1u);
  EXPECT_EQ(l.placements[0].mesh, "meshes/TOWN0300.0");
}

TEST_F(Placements, TheFirstPlaceWinsAPlacementTwoShow) {
  const auto l = over({{.name = "nowhere", .update_world_objects = show_lamp},
                       {.name = "map0_s01", .init_world_objects = init_all, .update_world_objects = show_lamp},
                       {.name = "map0_s00", .init_world_objects = init_all, .update_world_objects = show_lamp},
                       {.name = "map1_s00"}});
  ASSERT_EQ(l.placements.size(), 1u);
  EXPECT_EQ(l.placements[0].place, "map0_s01");
  EXPECT_EQ(RECORD.runs, 2u * 2u * POINTS) << "a place with no map record is not run";
}

TEST_F(Placements, TheItemsLibraryNamesItsMesh) {
  chunks::Library items;
  items.name = "ITEM-MODELS";
  items.models = std::make_shared<records::models::Models>(models_of({"ABE", "ZED"}));
  const auto l = over({{.name = "map0_s00", .init_world_objects = init_all, .update_world_objects = unheld}}, items);
  EXPECT_TRUE(l.unheld.empty());
  ASSERT_EQ(l.placements.size(), 3u);
  EXPECT_EQ(l.placements[0].mesh, "meshes/ITEM-MODELS.0");  // ABE
  EXPECT_EQ(l.placements[1].mesh, "meshes/ITEM-MODELS.1");  // ZED
}

TEST_F(Placements, ASearchPastTheRunLimitIsCutShortOnce) {
  const auto l = over({{.name = "map0_s00", .update_world_objects = many_flags}});
  ASSERT_EQ(l.cut_short.size(), 1u);
  EXPECT_EQ(l.cut_short[0], (CutShort{"map0_s00", 0x5000, 0x5000}));
  EXPECT_EQ(RECORD.runs, 2u * RUN_LIMIT + 2u * (POINTS - 1));
}

// A chunk or a models record that does not read is said with its file and
// left out; the listing goes on with the rest.
TEST_F(Placements, ADamagedChunkOrModelsRecordIsSaidAndLeftOut) {
  const fs::path models = *engine::named::file_of(folder, "models/MAPS-GLOBAL0");
  auto bytes = engine::files::read_whole(models, std::uint64_t{1} << 20);
  ASSERT_TRUE(bytes);
  (*bytes)[bytes->size() / 2] ^= 0x01;
  ASSERT_TRUE(engine::files::write_replacing(models, *bytes));
  engine::log::Capture capture;
  const auto l = over({{.name = "map0_s00", .init_world_objects = init_all, .update_world_objects = show_lamp}});
  ASSERT_EQ(l.placements.size(), 1u);
  EXPECT_EQ(l.placements[0].model, "LAMP");
  const fs::path chunk = *engine::named::file_of(folder, "chunks/TOWN0500");
  EXPECT_TRUE(capture.contains("[map] " + chunk.string() + ": not a record file: left out"))
      << ::testing::PrintToString(capture.lines());
  EXPECT_TRUE(capture.contains("[map] " + models.string() +
                               ": a damaged record: its bytes do not match its check: left out"))
      << ::testing::PrintToString(capture.lines());
}

TEST_F(Placements, TheItemsLibraryIsReadFromDiscFile197) {
  auto items = items_library(*data, folder);
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(items->name, "ITEM-MODELS");
  EXPECT_FALSE(items_library(*data, root / "elsewhere").has_value());
}

TEST(Ways, TheListenerFollowsThePrescribedAnswersThenTheDefault) {
  auto walk = std::make_shared<ways::Walk>();
  walk->prescribed = {true};
  auto answer = ways::listener(walk, false);
  EXPECT_TRUE(answer(7));
  EXPECT_FALSE(answer(8));
  EXPECT_TRUE(answer(7));
  EXPECT_EQ(walk->taken, (std::vector<bool>{true, false}));
  EXPECT_EQ(walk->answered.size(), 2u);
}

}  // namespace
}  // namespace game::map::placements
