// The whole conversion over one synthetic disc through the step table, then
// the game data read from the folder it made and a World booted over it to
// the title.
//
// STAND-INS: this disc does not yet hold the inputs of steps 1, 2, 10, 11,
// 12, 13 and 18 (pictures, fonts, animations, voice streams, movies, map
// data, paper maps), and steps 15 and 16 are built apart. Those places of
// the test's table run marked stand-ins that write what the game reads of
// them from the test library's data folder. Every other step is the table's
// own. When the disc holds their inputs, the stand-ins go.

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/tables_disc.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace convert {
namespace {
namespace fs = std::filesystem;
namespace tdf = ::testing::data_folder;

std::uint8_t folder_number(std::string_view name) {
  for (std::size_t i = 0; i < FOLDERS.size(); ++i) {
    if (FOLDERS[i] == name) return static_cast<std::uint8_t>(i);
  }
  return 15;
}
std::uint8_t extension_number(std::string_view name) {
  for (std::size_t i = 0; i < EXTENSIONS.size(); ++i) {
    if (EXTENSIONS[i] == name) return static_cast<std::uint8_t>(i);
  }
  return 12;
}

// The test library's data folder, written whole once per stand-in call into
// a folder beside, from which each stand-in copies its records.
tdf::DataFolder library_folder() {
  tdf::DataFolder f;
  game::text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  (void)f.add("font/font", font);
  return f;
}

engine::Status copy_records(const fs::path& folder, const std::vector<std::string>& names) {
  static tdf::Temp written;
  static const bool once = [] { return library_folder().write(written.path()).ok(); }();
  if (!once) return engine::fail("the library folder was not written");
  for (const std::string& name : names) {
    auto from = engine::named::file_of(written.path(), name);
    auto to = engine::named::file_of(folder, name);
    if (!from || !to) return engine::fail("{}: no path", name);
    auto bytes = engine::files::read_whole(*from);
    if (!bytes) return std::move(bytes).take_error();
    if (auto s = engine::named::write_into_place(*to, *bytes); !s) return s;
  }
  return {};
}

// STAND-IN for step 1: the pictures the boot and the title show.
engine::Status pictures_stand_in(const Disc& disc, const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& [name, picture] : tdf::DataFolder::default_pictures()) {
    if (name.rfind("pictures/", 0) == 0) names.push_back(name);
  }
  for (std::uint32_t row : {tdf::WARNING, tdf::TORVAN_LOGO, tdf::BRYL_LOGO, tdf::NOTE, tdf::SAVE_SCREEN, tdf::TITLE}) {
    disc.source(fmt::format("pictures/TIM-F{:04}", row), disc.rows()[row].disc_name());
  }
  return copy_records(folder, names);
}
// STAND-IN for step 2.
engine::Status font_stand_in(const Disc&, const fs::path& folder) { return copy_records(folder, {"font/font"}); }
// STAND-IN for steps 10, 11 and 12: nothing of theirs is read on the way to the title.
engine::Status nothing_stand_in(const Disc&, const fs::path&) { return {}; }
// STAND-IN for step 13.
engine::Status maps_stand_in(const Disc&, const fs::path& folder) { return copy_records(folder, {"maps/maps"}); }
// STAND-IN for step 15: the 3D pictures' index and the blood picture.
engine::Status meshes_stand_in(const Disc&, const fs::path& folder) {
  return copy_records(folder, {"pictures3d/index", "pictures3d/blood_0"});
}
// STAND-IN for step 18.
engine::Status paper_maps_stand_in(const Disc&, const fs::path& folder) {
  return copy_records(folder, {"paper_maps/paper_maps"});
}

std::array<Step, 20> table() {
  std::array<Step, 20> steps = STEPS;
  steps[0] = {"stand-in: pictures", pictures_stand_in};
  steps[1] = {"stand-in: fonts", font_stand_in};
  steps[9] = {"stand-in: animations", nothing_stand_in};
  steps[10] = {"stand-in: voice streams", nothing_stand_in};
  steps[11] = {"stand-in: movies", nothing_stand_in};
  steps[12] = {"stand-in: map data", maps_stand_in};
  if (!steps[14].run) steps[14] = {"stand-in: meshes and skeletons", meshes_stand_in};
  if (!steps[15].run) steps[15] = {"stand-in: items", nothing_stand_in};
  steps[17] = {"stand-in: paper maps", paper_maps_stand_in};
  return steps;
}

// A disc whose file table is the test library's (so that the game's fixed
// file numbers name the same files), its main program holding the tables.
struct WholeDisc {
  maker::TempFolder folder{"whole"};
  game::data::GameData d = tdf::game_data();
  maker::Made made;
  std::optional<Disc> disc;

  WholeDisc() {
    game::records::demos::DemoStart start;
    start.length = 2;
    start.random_seed = 0x1234;
    game::records::demos::DemoPlay play;
    play.frames = {{true, 1u << 14, 0, 0, 0, 0, 0, 11, 2, 7}, {true, 0, 0, 0, 0, 0, 0, 11, 2, 8}};
    std::vector<facts::Table> demo_facts;
    const tables_disc::DemoFiles demo = tables_disc::lay_demo(start, play, demo_facts);
    std::vector<maker::DiscFile> rows;
    for (std::uint32_t n = 1; n < d.files.size(); ++n) {
      const game::data::FileEntry& f = d.files[n];
      maker::DiscFile row{.folder = folder_number(f.folder), .name = f.name, .extension = extension_number(f.extension)};
      if (n == tdf::GLOBAL_MODELS) row.bytes = bytes::lay_library(bytes::one_triangle()).bytes.b;
      if (n == tdf::DEMO_START) row.bytes = demo.start;
      if (n == tdf::DEMO_PLAY) row.bytes = demo.play;
      rows.push_back(std::move(row));
    }
    const tables_disc::Laid laid = tables_disc::lay(d, 1u << 16);
    made = maker::make_release(folder.path / "image", std::move(rows), maker::pattern(5000, 7), "QUELLMOOR",
                               tables_disc::holding(laid));
    tables_disc::tell(made, laid);
    made.release.tables.insert(made.release.tables.end(), demo_facts.begin(), demo_facts.end());
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) {
      ADD_FAILURE() << refusal->text();
    } else {
      disc.emplace(std::move(std::get<Disc>(opened)));
    }
  }
};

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
