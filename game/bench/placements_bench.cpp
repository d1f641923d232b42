// The placements listing over a 9-cell synthetic map whose place asks three
// story flags on every way and shows a few objects: whole listings a second
// (aim: one under a second).

#include <benchmark/benchmark.h>

#include <source_location>

#include <fmt/format.h>

#include "game/src/map/objects.hpp"
#include "game/src/map/placements.hpp"
#include "game/src/records/chunks.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace placements_bench {
namespace {

// Sets the same three names, in the same order, as the library models of the chunks that the
// benchmark writes.
void init(game::world::World& w, game::StepIo&) {
  for (const char* n : {"LAMP", "DOOR", "BOX"}) game::map::objects::set_model_name(w, n);
}

void update(game::world::World& w, game::StepIo&) {
  // All three flags are read before any test; asked inside the condition below, flag 12 would be
  // skipped whenever flag 11 is off.
  const bool a = w.save.story_flag(10), b = w.save.story_flag(11), c = w.save.story_flag(12);
  const auto at = [&](std::uint64_t o, std::int32_t dx) {
    // The integer division drops the offset within a cell of 0x28000: x = 0x30000 with dx = 0x1000
    // gives 0x29000. The source location is taken here, so the calls below all pass the same one.
    game::map::objects::add(w, o, std::nullopt, std::source_location::current(),
                            {w.corve.x / 0x28000 * 0x28000 + dx, 0, w.corve.z / 0x28000 * 0x28000}, 0);
  };
  at(0, 0x1000);
  if (a) at(1, 0x2000);
  // With flag 10 off and 11 and 12 on, objects 0 and 2 are added.
  if (b && c) at(2, 0x3000);
}

void BM_PlacementsNineCells(benchmark::State& state) {
  const ::testing::temp_folder::Folder folder{"qm-placements-bench"};
  ::testing::data_folder::DataFolder f;
  game::records::chunks::Chunk chunk;
  chunk.library.models.resize(3);
  chunk.library.models[0].name = "LAMP";
  chunk.library.models[1].name = "DOOR";
  chunk.library.models[2].name = "BOX";
  // The nine entries take rows 400 to 408.
  std::uint32_t row = 400;
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 3; ++z) {
      // Cell 2, 1 gives TOWN0201; the file entry and the chunk's path must share this stem.
      const std::string stem = fmt::format("TOWN{:02X}{:02X}", x, z);
      f.data.files[row++] = {"TOWN", stem, "IPD", "file", 0};
      (void)f.add("chunks/" + stem, chunk);
    }
  }
  (void)f.write(folder);
  // Copies the table, so the rows must be filled in first.
  auto data = std::make_shared<const game::data::GameData>(f.data);
  const game::maps::places::PlaceEntry places[] = {
      {.name = "map0_s00", .init_world_objects = init, .update_world_objects = update}};
  std::size_t listed = 0;
  for (auto _ : state) {
    // Destroying the listing at the end of each pass is timed too; building the folder is not.
    const auto listing = game::map::placements::list(data, folder, std::nullopt, places);
    listed = listing.placements.size();
    benchmark::DoNotOptimize(listed);
  }
  state.counters["placements"] = static_cast<double>(listed);
}
BENCHMARK(BM_PlacementsNineCells)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace placements_bench
