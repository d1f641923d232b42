// The whole conversion over one synthetic disc through the step table, then
// the game data read from the folder it made and a World booted over it to
// the title. The disc and the marked stand-ins of its step table are in
// whole_disc.hpp.

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/tests/whole_disc.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace convert {
namespace {
namespace fs = std::filesystem;
namespace tdf = ::testing::data_folder;
using whole::table;
using whole::WholeDisc;

TEST(whole, every_step_in_order_then_the_stamp_the_game_data_and_the_title) {
  WholeDisc w;
  ASSERT_TRUE(w.disc);
  const fs::path data = w.folder.path / "data";
  const std::array<Step, 20> steps = table();
  std::vector<std::uint64_t> told;
  auto status = convert_with(steps, *w.disc, data, [&](std::uint64_t done, std::uint64_t of) -> engine::Status {
    told.push_back(done * 100 + of);
    return {};
  });
  ASSERT_TRUE(status) << status.error();
  ASSERT_EQ(told.size(), 21u);
  for (std::uint64_t i = 0; i <= 20; ++i) EXPECT_EQ(told[i], i * 100 + 20);
  EXPECT_TRUE(is_current(data));

  auto read = game::data::GameData::read(data);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->files, w.d.files);
  game::data::TablesRecord tables = w.d.tables;
  game::data::complete_sine(tables.sine);
  EXPECT_EQ(read->tables, tables);
  EXPECT_EQ(read->sounds, w.d.sounds);
  EXPECT_EQ(read->tables3d, w.d.tables3d);
  EXPECT_EQ(read->items, w.d.items);
  EXPECT_EQ(read->credits, w.d.credits);
  // The sources record lists what the steps noted, sorted by record.
  std::vector<game::data::Source> want = {{"files/MISC-DEMO0000", tdf::DEMO_START},
                                          {"files/MISC-DEMO0001", tdf::DEMO_PLAY},
                                          {"models/ITEM-MODELS", tdf::GLOBAL_MODELS}};
  for (std::uint32_t row : {tdf::WARNING, tdf::TORVAN_LOGO, tdf::BRYL_LOGO, tdf::NOTE, tdf::SAVE_SCREEN, tdf::TITLE}) {
    want.push_back({fmt::format("pictures/TIM-F{:04}", row), row});
  }
  std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.record < b.record; });
  EXPECT_EQ(read->sources, want);

  // A World over that folder boots from the warning to the title.
  auto shared = std::make_shared<game::data::GameData>(std::move(*read));
  tdf::Temp root;
  engine::loads::Loads loads{data, 1};
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root.path() / "settings.txt");
  fs::create_directories(root.path() / "saves");
  engine::save_files::Saves saves = engine::save_files::Saves::open(root.path() / "saves");
  std::uint32_t elapsed = 0;
  game::world::World world{shared};
  game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
  EXPECT_EQ(world.game_state, game::GameState::Init);
  bool warned = false, logo = false;
  for (int i = 0; i < 20000 && world.game_state != game::GameState::MainMenu; ++i) {
    loads.settle();
    saves.settle();
    canvas.clear_step();
    ++elapsed;
    std::vector<game::input::PadReading> pads(1);
    pads[0].connected = 1;
    game::step(world, io, pads);
    warned = warned || canvas.shown_screen == std::optional<std::string>("warning");
    logo = logo || world.game_state == game::GameState::TorvanLogo;
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(logo);
  EXPECT_EQ(world.game_state, game::GameState::MainMenu);
  ASSERT_TRUE(world.map.global_library.has_value());
  EXPECT_TRUE(world.files.is_answered(*world.map.global_library));
}

engine::Status failing(const Disc&, const fs::path& folder) {
  (void)engine::files::write_replacing(folder / "half", std::string_view("half"));
  return engine::fail("a step that fails");
}

TEST(whole, a_failing_step_at_any_place_leaves_no_data_folder) {
  WholeDisc w;
  ASSERT_TRUE(w.disc);
  for (std::size_t at = 0; at < 20; ++at) {
    std::array<Step, 20> steps = table();
    steps[at] = {"failing", failing};
    const fs::path data = w.folder.path / "data";
    std::uint64_t reached = 0;
    auto status = convert_with(steps, *w.disc, data, [&](std::uint64_t done, std::uint64_t) -> engine::Status {
      reached = done;
      return {};
    });
    ASSERT_FALSE(status) << at;
    EXPECT_EQ(status.error(), "a step that fails") << at;
    EXPECT_EQ(reached, at) << at;
    EXPECT_FALSE(fs::exists(data)) << at;
    for (const auto& e : fs::directory_iterator(w.folder.path)) EXPECT_EQ(e.path().filename(), "image") << at;
  }
}

}  // namespace
}  // namespace convert
