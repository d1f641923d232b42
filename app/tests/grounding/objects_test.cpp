/*
 * Bakes a still box, placed in a tiny converted world, and checks what the objects' step leaves
 * behind: ground files, stamps, progress reports and log lines. A test first writes the chunk list
 * and meshes into its own temporary folder, because the bake reads them from there. All tests but
 * the first then hand the bake a fixed listing through giving(), so no game tables are needed.
 * Ground is read back through box_file(), which finds it by the box's mesh and placing.
 */
#include "app/src/grounding/objects.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/tests/grounding/tiny_rooms.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "game/src/records/chunks.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::grounding::objects_test {
namespace {

namespace fs = std::filesystem;

// A 4 m floor room "AA0000" and a 0.5 m box model.
void write_world(const fs::path& data) {
  // A failed ASSERT here returns from this helper alone, and the calling test carries on with a
  // half-written world.
  game::records::chunks::Chunks list;
  // The mesh record below has to carry this same name: the bake looks a room up by its chunk.
  list.chunks.push_back({"AA0000", 1});
  ASSERT_TRUE(engine::named::write_record(data, "chunks/chunks", list));
  auto floor = gpu::testing::floor4();
  auto object = gpu::testing::box(0.5f);
  ASSERT_TRUE(engine::named::write_record(data, "meshes/AA0000", floor));
  ASSERT_TRUE(engine::named::write_record(data, "meshes/props/box", object));
}

// The box at (0.25, 0, 0.25) in AA's first cell.
const Placement BOX{"meshes/props/box", "AA", "square", {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {64, 0, 64}};

// The box's ground as its file holds it.
std::optional<gpu::ground::objects::PlacementGround> box_file(const fs::path& data) {
  // The file is found by mesh and placing, so this has to come to the same steps as BOX: 64 steps
  // at 256 to the metre are 0.25 m.
  engine::scene::Transform at;
  at.move = {0.25f, 0, 0.25f};
  const auto bytes = engine::files::read_whole(gpu::ground::objects::placement_file(data, BOX.mesh, at), 1 << 24);
  if (!bytes) return std::nullopt;
  return gpu::ground::objects::read_placement(*bytes, BOX.mesh, at);
}

// The listing is captured by value, so a caller may pass a temporary and the lister can still be
// called later. The folder it is given is ignored.
Lister giving(Listing listing) {
  return [listing](const fs::path&) -> engine::Result<Listing> { return listing; };
}

// The world has a chunk list and meshes but no tables/files record, so the real listing fails, and
// its error passes through with the path and the system's reason.
TEST(Objects, AListingWithoutTheGameTablesNamesWhatIsMissingAndStampsNothing) {
  testing::temp_folder::Folder temp;
  write_world(temp.path());
  testing_rooms::Reports told;
  const auto s = objects(temp.path(), false, testing_rooms::recording(told));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "the still objects' listing: the record tables/files: " +
                           (temp.path() / "tables/files.rec").string() + ": not read (No such file or directory)");
  EXPECT_FALSE(objects_baked(temp.path()));
  EXPECT_FALSE(fs::exists(temp.path() / "grounding-objects"));
}

TEST(Objects, OneBoxBakedIntoItsFile) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  write_world(data);
  const Placement box = BOX;
  // One of another map at the same cell touches no room.
  Placement elsewhere{"meshes/props/box", "BB", "yard", {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {64, 0, 64}};
  testing_rooms::Reports told;
  engine::log::Capture capture;
  // The 2 and 1 after the placements are the listing's own counts; they reappear in the log line
  // checked below.
  const auto s = objects_listed(data, false, testing_rooms::recording(told), giving({{box, elsewhere}, 2, 1}));
  ASSERT_TRUE(s) << s.error();
  // The comparison is exact in order and number, so a report added, dropped or swapped fails here.
  // Two placements count up to 4, and the 2 is told twice.
  EXPECT_EQ(told, (testing_rooms::Reports{{2, 0, 0}, {2, 1, 4}, {2, 2, 4}, {2, 2, 4}, {2, 3, 4}, {2, 4, 4}}));
  EXPECT_TRUE(capture.contains("(2 models no library holds, 1 places whose code stopped on some ways)"));
  EXPECT_TRUE(capture.contains("the still objects' grounding traced: 2 of 2 placements"));
  EXPECT_TRUE(objects_baked(data));
  // A whole bake stamps the roof's step too, so that step is not due again afterwards.
  EXPECT_EQ(engine::files::read_text(data / "grounding-objects" / "bus-roof", 1000).value(), BUS_ROOF);
  // Both share one file (same model, same steps); the last written has no room takes.
  const auto ground = box_file(data);
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->charts.size(), 6u);
  EXPECT_TRUE(ground->takes.empty());
  // The working folder carries the process id in its name and has to be gone once the bake has
  // ended.
  EXPECT_FALSE(fs::exists(data / ("grounding-objects.making-" + std::to_string(::getpid()))));
}

// With the BB placement left out, nothing overwrites the shared file, and the takes from AA's
// floor can be seen.
TEST(Objects, BoxNearItsRoomTakesFromTheFloor) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  write_world(data);
  testing_rooms::Reports told;
  ASSERT_TRUE(objects_listed(data, false, testing_rooms::recording(told), giving({{BOX}, 0, 0})));
  const auto ground = box_file(data);
  ASSERT_TRUE(ground);
  // Has to be an ASSERT on a filled list: the loop below would pass on an empty one without
  // checking anything.
  ASSERT_FALSE(ground->takes.empty());
  for (const auto& t : ground->takes) EXPECT_EQ(t.room, "meshes/AA0000");
}

// The still objects' bake waits for a card later than the old bound (20 s)
// and bakes; one that never answers ends the bake at the bound against a
// hang with that reason, its folder unstamped and nothing of it left.
// Before, the placement was said "not baked (its records, ...)" and the
// folder stamped as done without it.
TEST(Objects, ACardSlowerThanAnyShortBoundIsWaitedForAndOneThatNeverAnswersGivesTheBakeUp) {
  using namespace std::chrono_literals;
  for (const std::optional<std::chrono::seconds> late : {std::optional(25s), std::optional<std::chrono::seconds>()}) {
    testing::temp_folder::Folder temp;
    const fs::path data = temp.path();
    write_world(data);
    const testing_rooms::LateCard card{late};
    engine::log::Capture capture;
    const auto s = objects_listed(data, false, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; },
                                  giving({{BOX}, 0, 0}), card.opening());
    EXPECT_FALSE(capture.contains("not baked"));
    EXPECT_FALSE(fs::exists(data / ("grounding-objects.making-" + std::to_string(::getpid()))));
    if (late) {
      ASSERT_TRUE(s) << s.error();
      EXPECT_GE(*card.longest, 25s);
      EXPECT_TRUE(objects_baked(data));
      EXPECT_TRUE(box_file(data));
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error(), "grounding of meshes/props/box in square: the card has not finished its work in 600 s: not "
                           "waited for longer: the bake given up, made again at the next bake");
      EXPECT_GE(*card.longest, 600s);
      // Without the stamp the next bake starts over, as the error text promises.
      EXPECT_FALSE(objects_baked(data));
      EXPECT_FALSE(fs::exists(data / "grounding-objects"));
    }
  }
}

// The true asks for the roof's step alone. The box stands by AA0000, which is not a fading room,
// so there are 0 placements to bake again.
TEST(Objects, RoofStepWithNothingFadingOpensNoCard) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  write_world(data);
  testing_rooms::Reports told;
  engine::log::Capture capture;
  const auto s = objects_listed(data, true, testing_rooms::recording(told), giving({{BOX}, 0, 0}));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(told, (testing_rooms::Reports{{2, 0, 0}, {2, 0, 0}}));
  EXPECT_TRUE(capture.contains("the bus's roof in the still objects' grounding: 0 placements baked again (of 0 it may touch)"));
  // The roof's stamp is written even with nothing to bake, while the recipe's stamp stays absent:
  // this step does not stand in for a whole bake.
  EXPECT_EQ(engine::files::read_text(data / "grounding-objects" / "bus-roof", 1000).value(), BUS_ROOF);
  EXPECT_FALSE(fs::exists(data / "grounding-objects" / "baked"));
}

}  // namespace
}  // namespace quellmoor_vantorel::grounding::objects_test
