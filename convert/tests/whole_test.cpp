// The whole conversion over one synthetic disc through the twenty steps of
// the step table, then the game data read from the folder it made and a
// World booted over it to the title. The disc is the road's
// (testing/src/road).

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/road/disc.hpp"

namespace convert {
namespace {
namespace fs = std::filesystem;
namespace tdf = ::testing::data_folder;

// The road's disc in a folder of its own, beside which the conversion writes.
struct WholeDisc {
  maker::TempFolder folder{"whole"};
  ::testing::road::Disc road = ::testing::road::make(folder.path / "image");
  game::data::GameData& d = road.d;
  maker::Made& made = road.made;
  std::optional<Disc>& disc = road.disc;
};

// Every file under the folder by its path inside it, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> contents(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    auto bytes = engine::files::read_whole(e.path(), std::uint64_t{1} << 30);
    out[fs::relative(e.path(), folder).string()] = bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
  }
  return out;
}

// The folders beside the data folder, by name.
std::vector<std::string> beside(const WholeDisc& w) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(w.folder.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One disc for the suite: it is made once.
WholeDisc& the_disc() {
  static WholeDisc w;
  return w;
}

TEST(whole, every_step_in_order_then_the_stamp_the_game_data_and_the_title) {
  WholeDisc& w = the_disc();
  ASSERT_TRUE(w.disc);
  const fs::path data = w.folder.path / "data";
  std::vector<std::uint64_t> told;
  auto status = convert_told(*w.disc, data, [&](std::uint64_t done, std::uint64_t of) -> engine::Status {
    told.push_back(done * 100 + of);
    return {};
  });
  ASSERT_TRUE(status) << status.error();
  ASSERT_EQ(told.size(), 21u);
  for (std::uint64_t i = 0; i <= 20; ++i) EXPECT_EQ(told[i], i * 100 + 20);
  EXPECT_TRUE(is_current(data));
  EXPECT_EQ(beside(w), (std::vector<std::string>{"data", "image"}));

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
  EXPECT_EQ(read->maps.kinds.size(), 16u);
  EXPECT_EQ(read->maps.maps.size(), w.made.release.place_facts.size());
  for (std::string_view name : tdf::MAP_NAMES) EXPECT_NE(read->map(name), nullptr) << name;
  EXPECT_EQ(read->paper_maps.files.size(), 24u);
  EXPECT_FALSE(read->pictures3d.pictures.empty());

  // The sources record: every record it names is in the folder, every row
  // is the disc's, and what the steps read from rows is there, each once.
  const std::vector<game::data::Source>& sources = read->sources;
  std::set<std::string> noted;
  for (const game::data::Source& s : sources) {
    EXPECT_TRUE(noted.insert(s.record).second) << s.record << " noted twice";
    EXPECT_LT(s.file, read->files.size()) << s.record;
    auto path = engine::named::file_of(data, s.record);
    ASSERT_TRUE(path) << s.record;
    EXPECT_TRUE(fs::is_regular_file(*path)) << s.record;
  }
  // Every record made from one row of the disc is listed; those made from
  // the program files, from many rows or from another record are not.
  const std::set<std::string> unlisted = {"pictures3d/index", "streams/voice_lines", "chunks/chunks"};
  std::size_t listed = 0;
  for (const auto& [path, bytes] : contents(data)) {
    if (path == "converted.txt") continue;
    const std::string record = path.substr(0, path.size() - std::string_view(".rec").size());
    const std::string kind = record.substr(0, record.find('/'));
    if (unlisted.count(record) || kind == "tables" || kind == "font" || kind == "maps" || kind == "paper_maps" ||
        kind == "movie_pictures") {
      continue;
    }
    EXPECT_TRUE(noted.count(record)) << record;
    ++listed;
  }
  EXPECT_EQ(listed, sources.size());
  const std::vector<game::data::Source> some = {
      {std::string(game::data::FILES), 0},  // no row: the main program holds the file table
      {"pictures/1ST-2ZANKO_E", tdf::WARNING},
      {"pictures/TIM-TITLE_E", tdf::TITLE},
      {"models/ITEM-MODELS", tdf::GLOBAL_MODELS},
      {"models/CHARA-HERO", ::testing::road::HERO_MODELS},
      {"anims/HERO", ::testing::road::HERO_ANIM},
      {"files/MISC-DEMO0000", w.d.tables.demos[0].start},
      {"files/MISC-DEMO0001", w.d.tables.demos[0].play},
      {"songs/SONG0", *w.disc->row_of("SND/SONG0.KDT")},
      {"banks/SND-BANK0", *w.disc->row_of("SND/BANK0.VAB")},
      {"chunks/KA0000", *w.disc->row_of("BG/KA0000.IPD")},
      {"cutscenes/OPEN", *w.disc->row_of("MISC/OPEN.DMS")},
      {"meshes/ITEM-KEY.0", *w.disc->row_of("ITEM/KEY.TMD")},
  };
  for (const game::data::Source& s : some) {
    const bool listed = std::find(sources.begin(), sources.end(), s) != sources.end();
    EXPECT_EQ(listed, s.record != game::data::FILES) << s.record;
  }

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

// What the creatures' code reads beside their animation tables comes
// through the conversion as the place's map file holds it: the Varrow's
// running status plays the keyframes its shape rows are read by (363 to
// 370), and the Wirenan's sound list names the sounds its twitches play.
TEST(whole, the_varrows_run_and_the_wirenans_sounds_come_through_at_what_their_code_reads) {
  WholeDisc& w = the_disc();
  ASSERT_TRUE(w.disc);
  const fs::path data = w.folder.path / "data";
  if (!is_current(data)) {
    ASSERT_TRUE(convert_told(*w.disc, data, {}));
  }
  auto read = game::data::GameData::read(data);
  ASSERT_TRUE(read) << read.error();
  std::size_t varrows = 0, wirenans = 0;
  for (const auto& map : read->maps.maps) {
    if (const auto t = map.anim_table("varrow")) {
      ++varrows;
      const auto& rows = map.anim_tables.at(*t);
      ASSERT_GT(rows.size(), 33u);
      EXPECT_EQ(rows[33].start_keyframe, 363);
      EXPECT_EQ(rows[33].end_keyframe, 370);
    }
    for (const auto& kind : map.kind_tables) {
      if (kind.character != "wirenan") continue;
      for (const auto& list : kind.numbers) {
        if (list.name != "sounds") continue;
        ++wirenans;
        ASSERT_EQ(list.values.size(), 18u);
        for (std::int32_t v : list.values) {
          EXPECT_GE(v, 1280);
          EXPECT_NE(read->sound_effect(static_cast<std::uint32_t>(v)), nullptr) << v;
        }
      }
    }
  }
  EXPECT_GT(varrows, 0u);
  EXPECT_GT(wirenans, 0u);
}

TEST(whole, a_second_run_writes_the_same_records_and_a_damaged_table_keeps_them) {
  WholeDisc& w = the_disc();
  ASSERT_TRUE(w.disc);
  const fs::path data = w.folder.path / "data";
  ASSERT_TRUE(convert_told(*w.disc, data, {}));
  const auto first = contents(data);
  ASSERT_TRUE(convert_told(*w.disc, data, {}));
  EXPECT_EQ(contents(data), first);

  // A release whose facts are damaged refuses at the tables' step, naming
  // the missing fact, or the file and the fault, and the converted folder
  // stays as it was.
  struct Case {
    std::string_view what;
    std::function<void(facts::Release&)> damage;
    std::string message;
  };
  const std::string main_program = maker::MAIN;
  const facts::Table* sine = w.made.release.find("tables.sine");
  ASSERT_NE(sine, nullptr);
  const std::vector<Case> cases = {
      {"a table's place unknown",
       [](facts::Release& r) {
         std::erase_if(r.tables, [](const facts::Table& t) { return t.name == "tables.sine"; });
       },
       facts::missing("the place of the table tables.sine")},
      {"a table past the file",
       [](facts::Release& r) {
         for (facts::Table& t : r.tables) {
           if (t.name == "tables.sine") t.offset = std::uint64_t{1} << 24;
         }
       },
       main_program + " is too short for a table at byte 16777216"},
      {"a list running past the file",
       [](facts::Release& r) {
         for (facts::Table& t : r.tables) {
           if (t.name == "tables.sine") t.count = 1u << 22;
         }
       },
       fmt::format("{}: the table tables.sine of {} entries at byte {} runs past its end", main_program, 1u << 22,
                   *sine->offset)},
  };
  for (const Case& c : cases) {
    facts::Release release = w.made.release;
    c.damage(release);
    auto opened = disc::open(w.made.cue, release);
    ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << c.what;
    std::uint64_t reached = 0;
    auto status = convert_told(std::get<Disc>(opened), data, [&](std::uint64_t done, std::uint64_t) -> engine::Status {
      reached = done;
      return {};
    });
    ASSERT_FALSE(status) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
    EXPECT_EQ(reached, 3u) << c.what;  // the tables' step is the fourth
    EXPECT_EQ(contents(data), first) << c.what;
    EXPECT_EQ(beside(w), (std::vector<std::string>{"data", "image"})) << c.what;
  }
}

engine::Status failing(const Disc&, const fs::path& folder) {
  (void)engine::files::write_replacing(folder / "half", std::string_view("half"));
  return engine::fail("a step that fails");
}

TEST(whole, a_failing_step_at_any_place_leaves_no_data_folder) {
  WholeDisc& w = the_disc();
  ASSERT_TRUE(w.disc);
  const fs::path data = w.folder.path / "failed";
  for (std::size_t at = 0; at < 20; ++at) {
    std::array<Step, 20> steps = STEPS;
    steps[at] = {"failing", failing};
    std::uint64_t reached = 0;
    auto status = convert_with(steps, *w.disc, data, [&](std::uint64_t done, std::uint64_t) -> engine::Status {
      reached = done;
      return {};
    });
    ASSERT_FALSE(status) << at;
    EXPECT_EQ(status.error(), "a step that fails") << at;
    EXPECT_EQ(reached, at) << at;
    EXPECT_FALSE(fs::exists(data)) << at;
    for (const auto& name : beside(w)) EXPECT_TRUE(name == "image" || name == "data") << at << ": " << name;
  }
}

}  // namespace
}  // namespace convert
