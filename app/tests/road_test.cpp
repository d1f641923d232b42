// The whole road in one run: the road's synthetic disc prepared as a first
// open prepares it, then played by the program's own headless run: the
// logos, the title, a new game and the opening place walked; a save written
// in play and play going on from it; each ending from a save before the
// last fight; every run the same to the bit, whether the process has all the
// machine's processors, two or four; and every place of the game entered
// from a save at its start and walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/src/first_open.hpp"
#include "app/src/headless.hpp"
#include "app/src/png_read.hpp"
#include "app/src/records.hpp"
#include "convert/src/convert.hpp"
#include "convert/src/facts.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "game/src/data.hpp"
#include "game/src/saves/record.hpp"
#include "game/src/sound/notes/pitch.hpp"
#include "testing/src/processors.hpp"
#include "testing/src/road/disc.hpp"
#include "testing/src/road/pads.hpp"
#include "testing/src/road/plan.hpp"
#include "testing/src/road/prepare.hpp"
#include "testing/src/road/visit.hpp"
#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel {
namespace {

namespace fs = std::filesystem;


// ---- the prepared records, made once for the program ----

struct Prepared {
  ::testing::temp_folder::Folder root{"qm-road"};
  ::testing::road::Disc disc;
  fs::path data;
  std::vector<records::Now> told;
  records::Ended ended;
};

Prepared make_prepared() {
  Prepared p;
  // QM_ROAD_RECORDS=FOLDER: the records road-records prepared in FOLDER
  // once for several of the road's processes, taken as they are.
  if (const char* shared = std::getenv("QM_ROAD_RECORDS")) {
    p.data = fs::path(shared) / "data";
    if (records::prepared(p.data))
      p.ended = records::Ready{};
    else
      p.ended = records::Failed{fmt::format("{} holds no prepared records", p.data.string())};
    return p;
  }
  p.disc = ::testing::road::make(p.root.path() / "image");
  p.data = p.root.path() / "data";
  if (!p.disc.disc) return p;
  p.ended = ::testing::road::prepare(p.disc, p.data, [&](const records::Now& now) -> engine::Status {
    p.told.push_back(now);
    return {};
  });
  return p;
}

Prepared& prepared() {
  static Prepared p = make_prepared();
  return p;
}

// ---- one headless run ----

using ::testing::road::NEW_GAME_FRAMES;
using ::testing::road::NEW_GAME_PADS;
// Pictures kept: standing in the room, walking, on the save screen, walking again.
const std::vector<std::uint64_t> NEW_GAME_PICTURES = {880, 1000, 1350, 1550};
// The game frames walked under the pads, before the save.
constexpr std::uint64_t WALK_FROM = 899, WALK_TO = 1099;

// The pads of the run from the save: the save is taken after the logos;
// walking once in play.
constexpr std::string_view FROM_SAVE_PADS = "1000 UP\n1150 NONE\n";
constexpr std::uint64_t FROM_SAVE_FRAMES = 1200;

// One step line of the named values.
struct Step {
  double time = 0;
  std::string game_state;
  std::int64_t x = 0, z = 0, song = 0;
};

std::optional<std::string> field(const std::string& line, std::string_view key) {
  const std::string quoted = fmt::format("\"{}\":", key);
  std::size_t at = line.find(quoted);
  if (at == std::string::npos) return std::nullopt;
  at += quoted.size();
  std::size_t end = at;
  if (end < line.size() && line[end] == '"') {
    end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
  }
  while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
  return line.substr(at, end - at);
}

std::vector<Step> steps_of(const fs::path& named) {
  std::vector<Step> out;
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    if (field(line, "moment") != "step") continue;
    Step s;
    s.time = std::stod(field(line, "time").value_or("0"));
    s.game_state = field(line, "game_state").value_or("");
    s.x = std::stoll(field(line, "corve.x").value_or("0"));
    s.z = std::stoll(field(line, "corve.z").value_or("0"));
    s.song = std::stoll(field(line, "song").value_or("0"));
    out.push_back(std::move(s));
  }
  return out;
}

struct RoadRun {
  fs::path out, app, named;
  engine::Status status;
  std::vector<std::string> refusals;
  std::vector<Step> steps;
  std::string counters;

  // The step line of game frame `frame`.
  const Step* at(std::uint64_t frame) const {
    for (const Step& s : steps)
      if (s.time == static_cast<double>(frame)) return &s;
    return nullptr;
  }
  // The first game frame in `state`.
  std::optional<double> first(std::string_view state) const {
    for (const Step& s : steps)
      if (s.game_state == state) return s.time;
    return std::nullopt;
  }
};

RoadRun play(std::string_view name, std::string_view pads, std::uint64_t frames, std::optional<fs::path> app = {},
         std::optional<std::uint32_t> load_save = {}, int processors = 0, std::uint32_t screen_hz = 60) {
  Prepared& p = prepared();
  RoadRun run;
  const fs::path folder = p.root.path() / std::string(name);
  fs::create_directories(folder);
  run.out = folder / "out";
  run.app = app ? *app : folder / "app";
  run.named = folder / "named.jsonl";
  std::ofstream(folder / "pads.txt") << pads;
  // The room's light per pixel is the software card's dearest pass; the
  // road's pictures are the console's light, grounding laid in.
  fs::create_directories(run.app);
  if (!fs::exists(run.app / "settings.txt")) {
    std::ofstream(run.app / "settings.txt") << (std::getenv("ROAD_SETTINGS") ? std::getenv("ROAD_SETTINGS") : "looks.lighting = off") << "\n";
  }
  headless::Options o;
  o.data = p.data;
  o.out = run.out;
  o.frames = frames;
  o.every = 100000;
  o.at = load_save ? std::vector<std::uint64_t>{} : NEW_GAME_PICTURES;
  o.width = 160;
  o.height = 120;
  o.screen_hz = screen_hz;
  o.pads = folder / "pads.txt";
  o.app_dir = run.app;
  o.named = run.named;
  o.load_save = load_save;
  {
    engine::log::Capture capture;
    ::testing::processors::Limit limit(processors);
    run.status = headless::run(o);
    for (const std::string& line : capture.lines())
      if (::testing::road::refusal(line)) run.refusals.push_back(line);
  }
  run.steps = steps_of(run.named);
  run.counters = ::testing::whole_file::read(run.out / "counters.txt");
  return run;
}

const RoadRun& new_game() {
  static const RoadRun run = play("new-game", NEW_GAME_PADS, NEW_GAME_FRAMES);
  return run;
}

// The count of a timing line of counters.txt ("name_ms mean=… count=N").
std::optional<std::uint64_t> count_of(const std::string& counters, std::string_view name) {
  const std::size_t at = counters.find(fmt::format("\n{}_ms ", name));
  if (at == std::string::npos) return std::nullopt;
  const std::size_t end = counters.find('\n', at + 1);
  const std::size_t c = counters.find("count=", at);
  if (c == std::string::npos || c > end) return std::nullopt;
  return std::stoull(counters.substr(c + 6, end - c - 6));
}

// The picture of game frame `frame`, decoded.
png_read::Decoded picture(const RoadRun& run, std::uint64_t frame) {
  const std::string bytes = ::testing::whole_file::read(run.out / fmt::format("frame-{:06}.png", frame));
  auto decoded = png_read::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), {});
  return decoded ? std::move(*decoded) : png_read::Decoded{};
}

// The share of a picture's pixels brighter than nearly black.
double lit_share(const png_read::Decoded& d) {
  if (d.channels < 3 || d.width == 0) return 0;
  std::size_t lit = 0;
  for (std::size_t i = 0; i + 2 < d.bytes.size(); i += d.channels)
    if (d.bytes[i] + d.bytes[i + 1] + d.bytes[i + 2] > 3 * 12) ++lit;
  return static_cast<double>(lit) / (d.width * d.height);
}

// The loudest sample of sound.wav between two game frames (60 a second).
float loudest(const RoadRun& run, std::uint64_t from, std::uint64_t to) {
  const std::string bytes = ::testing::whole_file::read(run.out / "sound.wav");
  if (bytes.size() < 44) return 0;
  const std::size_t count = (bytes.size() - 44) / 4;
  float most = 0;
  for (std::size_t i = from * 48000 / 60 * 2; i < std::min(count, to * 48000 / 60 * 2); ++i) {
    float v;
    std::memcpy(&v, bytes.data() + 44 + 4 * i, 4);
    most = std::max(most, std::abs(v));
  }
  return most;
}

namespace plan = ::testing::road::plan;

// The place's code as its picture shows it: the two hues most pixels show,
// each with its share of the picture.
struct Shown {
  std::set<std::uint8_t> hues;
  double first = 0, second = 0;
};

Shown code_shown(const png_read::Decoded& d) {
  Shown out;
  if (d.width == 0) return out;
  const auto counts = plan::hue_counts(d.bytes, d.channels);
  std::vector<std::uint8_t> order(plan::HUES);
  for (std::uint8_t h = 0; h < plan::HUES; ++h) order[h] = h;
  std::sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
  const double all = static_cast<double>(d.width) * d.height;
  out.first = static_cast<double>(counts[order[0]]) / all;
  out.second = static_cast<double>(counts[order[1]]) / all;
  if (counts[order[0]] > 0) out.hues.insert(order[0]);
  if (counts[order[1]] > 0) out.hues.insert(order[1]);
  return out;
}

// The sound of sound.wav between two game frames, as interleaved stereo.
std::vector<float> sound_between(const RoadRun& run, std::uint64_t from, std::uint64_t to) {
  const std::string bytes = ::testing::whole_file::read(run.out / "sound.wav");
  if (bytes.size() < 44) return {};
  const std::size_t count = (bytes.size() - 44) / 4;
  const std::size_t first = std::min(count, from * 48000 / 60 * 2), last = std::min(count, to * 48000 / 60 * 2);
  std::vector<float> out(last - first);
  std::memcpy(out.data(), bytes.data() + 44 + 4 * first, 4 * out.size());
  return out;
}

// The song number whose key the sound holds strongest, with its strength
// and the strongest other song's.
struct Heard {
  int song = -1;
  double strength = 0, next = 0;
};
// The pitch a key sounds at, by the game's own pitch table: the banks' one
// sample, a square wave 8 of its samples long, is played at 44100 samples a
// second where the table gives 4096 (its centre key, 60).
double key_hertz(std::span<const std::uint16_t> pitches, std::uint8_t key) {
  const std::uint16_t p = game::sound::notes::pitch::from(pitches, static_cast<std::uint16_t>(key * 128), 0, 60);
  return 44100.0 / 8.0 * p / 4096.0;
}

Heard song_heard(std::span<const float> stereo, std::span<const std::uint16_t> pitches) {
  Heard h;
  for (int n = 0; n < 40; ++n) {
    const double s = ::testing::road::strength(stereo, 48000, key_hertz(pitches, static_cast<std::uint8_t>(plan::SONG_KEY + n)));
    if (s > h.strength) {
      h.next = h.strength;
      h.strength = s;
      h.song = n;
    } else {
      h.next = std::max(h.next, s);
    }
  }
  return h;
}

// ---- 1. the first open's preparation ----

TEST(road, first_open_checks_the_disc_converts_it_through_the_twenty_steps_and_bakes_its_grounding) {
  Prepared& p = prepared();
  ASSERT_TRUE(p.disc.disc) << p.disc.refusal;
  ASSERT_TRUE(std::holds_alternative<records::Ready>(p.ended)) << records::debug_text(p.ended);
  EXPECT_TRUE(convert::is_current(p.data));
  EXPECT_TRUE(records::prepared(p.data));
  // The image it was prepared from stays whole: the .cue and the .bin it names.
  EXPECT_TRUE(fs::is_regular_file(p.root.path() / "image" / "disc.cue"));
  EXPECT_TRUE(fs::is_regular_file(p.root.path() / "image" / "disc.bin"));

  // The check, then the conversion's 21 reports (0 to 20 of 20), then the
  // rooms' bake step by step, then the still objects.
  ASSERT_GE(p.told.size(), 23u);
  EXPECT_EQ(p.told[0], (records::Now{0, 0, 0}));
  for (std::uint64_t i = 0; i <= 20; ++i) EXPECT_EQ(p.told[1 + i], (records::Now{1, i, 20})) << i;
  std::size_t at = 22;
  std::uint64_t rooms = 0;
  for (; at < p.told.size() && p.told[at].kind == 3; ++at) {
    EXPECT_EQ(p.told[at].first, rooms++);
    EXPECT_GT(p.told[at].second, 0u);
  }
  ASSERT_GT(rooms, 1u) << "no room was baked";
  EXPECT_EQ(p.told[at - 1].first, p.told[at - 1].second);
  const records::Now last_room = p.told[at - 1];
  // The still objects the places' code shows: listed, then baked one by one.
  ASSERT_LT(at, p.told.size());
  EXPECT_EQ(p.told[at], (records::Now{4, 0, 0}));
  const std::uint64_t objects = p.told.back().second;
  EXPECT_GT(objects, 10u) << "too few still objects were baked";
  EXPECT_EQ(p.told.back(), (records::Now{4, objects, objects}));
  for (; at < p.told.size(); ++at) EXPECT_EQ(p.told[at].kind, 4u);

  // As the panel shows them.
  const auto check = first_open::progress_of(p.told[0]);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->title, "Checking your game");
  const auto half = first_open::progress_of(p.told[11]);
  ASSERT_TRUE(half);
  EXPECT_NE(half->message.find("Part 1 of 2: reading the disc, 50%."), std::string::npos) << half->message;
  const auto room = first_open::progress_of(last_room);
  ASSERT_TRUE(room);
  EXPECT_NE(room->message.find(fmt::format("Part 2 of 2: the rooms, {0} of {0}.", rooms - 1)), std::string::npos)
      << room->message;
}

// ---- 2. the headless run: title, new game, the opening place ----

TEST(road, a_new_game_by_pad_script_reaches_the_opening_place_walks_draws_it_and_sounds) {
  const RoadRun& run = new_game();
  ASSERT_TRUE(run.status) << run.status.error();
  EXPECT_EQ(run.refusals, std::vector<std::string>{});

  // The screens in their order.
  std::vector<double> firsts;
  for (std::string_view state : {"torvan_logo", "bryl_logo", "main_menu", "movie_opening", "main_load_screen", "in_game"}) {
    const auto first = run.first(state);
    ASSERT_TRUE(first) << state;
    firsts.push_back(*first);
  }
  EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end())) << fmt::format("{}", fmt::join(firsts, " "));
  ASSERT_LT(firsts.back(), static_cast<double>(WALK_FROM));

  // The player walks under the pads.
  const Step* before = run.at(WALK_FROM);
  const Step* after = run.at(WALK_TO);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->game_state, "in_game");
  EXPECT_EQ(after->game_state, "in_game");
  const std::int64_t walked = std::max(std::abs(after->x - before->x), std::abs(after->z - before->z));
  EXPECT_GT(walked, 4096) << before->x << "," << before->z << " to " << after->x << "," << after->z;

  // The 3D view is drawn and the opening place's own room stands in the
  // picture: its floor's and walls' hues the two most shown, over much of
  // it (the characters are grey, the screens' overlays show no hue); less
  // of it at first, where he stands in its corner with the camera behind
  // him outside it.
  EXPECT_GT(count_of(run.counters, "cpu_draw_3d").value_or(0), 100u) << run.counters;
  const png_read::Decoded standing = picture(run, NEW_GAME_PICTURES[0]);
  ASSERT_EQ(standing.width, 160u);
  EXPECT_GT(lit_share(standing), 0.05);
  const plan::Code code = plan::code_of(0);
  for (const std::uint64_t frame : NEW_GAME_PICTURES) {
    if (frame == 1350) continue;  // the save screen
    const Shown shown = code_shown(picture(run, frame));
    EXPECT_EQ(shown.hues, (std::set<std::uint8_t>{code.floor, code.wall})) << "frame " << frame;
    EXPECT_GT(shown.first + shown.second, frame == NEW_GAME_PICTURES[0] ? 0.2 : 0.3) << "frame " << frame;
    EXPECT_GT(shown.second, 0.02) << "frame " << frame;
  }

  // The song the opening place's record names is in place, and it is heard
  // on its own key (no sound effect plays below key 48).
  auto read = game::data::GameData::read(prepared().data);
  ASSERT_TRUE(read) << read.error();
  const auto* record = read->map("map0_s00");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(after->song - 768, record->song);
  EXPECT_GT(loudest(run, WALK_FROM, WALK_TO), 0.001f);
  const auto sound = sound_between(run, WALK_FROM, WALK_TO);
  const Heard heard = song_heard(sound, read->sounds.pitches);
  EXPECT_EQ(heard.song, record->song) << heard.strength << " against " << heard.next;
  EXPECT_GT(heard.strength, 2 * heard.next);
}

// ---- 5. a save written in play, loaded, play going on ----

TEST(road, a_save_written_in_play_is_loaded_again_and_play_goes_on_from_it) {
  const RoadRun& run = new_game();
  ASSERT_TRUE(run.status) << run.status.error();
  engine::save_files::Saves saves = engine::save_files::Saves::open(run.app / "saves");
  saves.settle();
  ASSERT_TRUE(saves.listed());
  ASSERT_EQ(saves.entries().size(), 1u);
  const std::uint32_t number = saves.entries()[0].number;
  auto save = game::saves::record::Save::from_bytes(saves.entries()[0].bytes);
  ASSERT_TRUE(save) << save.error();
  // Saved where he stood when he paused.
  const Step* paused = run.at(1150);
  ASSERT_TRUE(paused);
  EXPECT_EQ(save->map, 0);
  EXPECT_EQ(save->corve.x, paused->x);
  EXPECT_EQ(save->corve.z, paused->z);
  // Play went on after the save screen.
  const Step* last = run.at(NEW_GAME_FRAMES - 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->game_state, "in_game");
  EXPECT_GT(std::max(std::abs(last->x - paused->x), std::abs(last->z - paused->z)), 2048);

  // A second run loads it after the logos and walks on from there.
  const fs::path app = prepared().root.path() / "from-save-app";
  fs::create_directories(app);
  fs::copy(run.app / "saves", app / "saves", fs::copy_options::recursive);
  const RoadRun again = play("from-save", FROM_SAVE_PADS, FROM_SAVE_FRAMES, app, number);
  ASSERT_TRUE(again.status) << again.status.error();
  EXPECT_EQ(again.refusals, std::vector<std::string>{});
  const auto in = again.first("in_game");
  ASSERT_TRUE(in);
  ASSERT_LT(*in, 1000.0);
  const Step* entered = again.at(static_cast<std::uint64_t>(*in));
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->x, save->corve.x);
  EXPECT_EQ(entered->z, save->corve.z);
  const Step* walked = again.at(1149);
  ASSERT_TRUE(walked);
  EXPECT_EQ(walked->game_state, "in_game");
  EXPECT_GT(std::max(std::abs(walked->x - entered->x), std::abs(walked->z - entered->z)), 2048);
}

// ---- 4. the last fight ----

// The last fight's place, by the name the place table gives it.
std::size_t last_place() {
  auto read = game::data::GameData::read(prepared().data);
  if (!read) return 0;
  for (std::int32_t m = 0; m < 43; ++m)
    if (read->map_name(m) == "map7_s03") return static_cast<std::size_t>(m);
  return 0;
}

// The save before the last fight: at the last place's start with no gun,
// story flag 391 (he saw the Vexarch) choosing the boss: the Vexarch when
// set, the Broodel when clear.
game::saves::record::Save before_last_fight(std::size_t map, bool saw) {
  game::saves::record::Save save = ::testing::road::start_of(map);
  if (saw) save.set_story_flag(391);
  return save;
}

// The pads: the scene before the fight skipped, then the fight walked
// through in a ring inside the place's walls, out of the bolts' way, until
// its timer ends it (he has nothing to shoot with); every message closed as
// it comes, from then on.
// Each press is held for four game steps, so that a display refreshing once
// every four steps still reads it.
std::string ending_pads(std::uint64_t frames) {
  std::string pads = "800 START\n804 NONE\n";
  for (std::uint64_t t = 900; t < frames; t += 8) pads += fmt::format("{} UP+RIGHT+SOUTH\n{} UP+RIGHT\n", t, t + 4);
  return pads;
}

// The moments of a run's named values, in order: "game_state=in_game",
// "flag.577=1", ... with the game frame each came at.
std::vector<std::pair<double, std::string>> moments_of(const fs::path& named) {
  std::vector<std::pair<double, std::string>> out;
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    const auto moment = field(line, "moment");
    if (!moment || *moment == "step") continue;
    out.emplace_back(std::stod(field(line, "time").value_or("0")), *moment);
  }
  return out;
}

struct Ending {
  bool saw, bound;  // story flags 391 and 449 in the save
  std::uint64_t frames;
  // The scripts that ran, by the done flags of the map's triggers (851 the
  // scene before the fight; 870, 871 after the Vexarch; 869, 873 after the
  // Broodel; 872 or 874 the credits; 875 the bookkeeping), and the story
  // flags each branch leaves.
  std::vector<int> flags, never;
  int bit;  // the results page's ending bit
};

// Each ending from a save at the last place before the fight: the scene
// skipped, the fight outlasted (its timer ends it) with no game over, the
// scenes after it fired by the map's own triggers, the credits, the
// bookkeeping, the statistics and the results page with the ending's bit.
// The runs refresh a 15 Hz display, a picture every four game steps: the
// game's steps do not depend on the refresh rate, and drawing is the
// dearer part of a step on the software card.
TEST(road, each_ending_is_reached_from_a_save_before_the_last_fight_through_the_credits_to_the_results_page) {
  const std::size_t map = last_place();
  ASSERT_NE(map, 0u);
  const Ending endings[] = {
      {true, true, 13200, {851, 577, 578, 870, 579, 871, 575, 583, 587, 872, 588, 875}, {582, 869}, 1},
      {true, false, 11100, {851, 577, 578, 870, 579, 871, 575, 585, 587, 872, 588, 875}, {582, 869, 583}, 2},
      {false, true, 6900, {851, 577, 582, 869, 584, 873, 590, 874, 588, 875}, {578, 870, 586}, 4},
      {false, false, 4400, {851, 577, 582, 869, 586, 587, 872, 588, 875}, {578, 870, 873, 584}, 8},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(fmt::format("ending {}", e.bit));
    game::saves::record::Save save = before_last_fight(map, e.saw);
    if (e.bound) save.set_story_flag(449);
    auto bytes = save.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error();
    const fs::path app = prepared().root.path() / fmt::format("ending-{}-app", e.bit);
    fs::create_directories(app / "saves");
    const auto written = engine::save_files::write(
        app / "saves", engine::save_files::Write{.bytes = *bytes, .number = 1, .replaces = std::nullopt},
        engine::save_files::replacing_write());
    ASSERT_TRUE(std::holds_alternative<engine::save_files::Written>(written));

    const RoadRun run = play(fmt::format("ending-{}", e.bit), ending_pads(e.frames), e.frames, app, 1u, 0, 15);
    ASSERT_TRUE(run.status) << run.status.error();
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    const auto moments = moments_of(run.named);
    // A run this long keeps a few hundred megabytes of named values.
    fs::remove_all(run.out.parent_path());
    // The first time of a moment, if it came.
    const auto when = [&](std::string_view m, double after = -1) -> std::optional<double> {
      for (const auto& [t, name] : moments)
        if (name == m && t > after) return t;
      return std::nullopt;
    };
    std::string seen;
    for (const auto& [t, name] : moments)
      if (name.starts_with("game_state") || name.starts_with("event.play_state") || name.starts_with("flag."))
        seen += fmt::format("{}@{} ", name, t);

    // The scene before the fight, skipped; the fight in play; never the game over.
    const auto fight = when("flag.577=1");
    ASSERT_TRUE(fight) << seen;
    EXPECT_LT(*fight, 900.0) << seen;
    EXPECT_FALSE(when("event.play_state=game_over")) << seen;
    // The boss beaten by the fight's end, the scene after it called.
    const auto beaten = when(e.saw ? "flag.578=1" : "flag.582=1");
    ASSERT_TRUE(beaten) << seen;
    EXPECT_GT(*beaten, *fight + 1500) << "the fight's timer is 30 s: " << seen;
    EXPECT_TRUE(when("event.play_state=event_function", *beaten)) << seen;
    for (const int f : e.flags) EXPECT_TRUE(when(fmt::format("flag.{}=1", f))) << "flag " << f << ": " << seen;
    for (const int f : e.never) EXPECT_FALSE(when(fmt::format("flag.{}=1", f))) << "flag " << f << ": " << seen;
    // The credits, then back in the place for the bookkeeping.
    const auto credits = when("game_state=state_21", *beaten);
    ASSERT_TRUE(credits) << seen;
    const auto back = when("game_state=in_game", *credits);
    ASSERT_TRUE(back) << seen;
    // The statistics, then the results page with the ending's bit.
    const auto statistics = when("game_state=state_19", *back);
    ASSERT_TRUE(statistics) << seen;
    EXPECT_TRUE(when("game_state=inventory", *statistics)) << seen;
    EXPECT_TRUE(when(fmt::format("options.extras_unlocked={}", e.bit), *back)) << seen;
  }
}

// ---- 6. the same to the bit ----

// The files of a run's outputs that are compared: its pictures, its sound
// and its named values.
std::map<std::string, std::string> outputs(const RoadRun& run) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(run.out)) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".png") || name == "sound.wav") out[name] = ::testing::whole_file::read(e.path());
  }
  out["named.jsonl"] = ::testing::whole_file::read(run.named);
  return out;
}

TEST(road, the_whole_run_again_and_on_two_and_four_processors_gives_the_same_pictures_sound_and_named_values) {
  const RoadRun& first = new_game();
  ASSERT_TRUE(first.status) << first.status.error();
  const auto want = outputs(first);
  ASSERT_EQ(want.size(), NEW_GAME_PICTURES.size() + 2);
  for (const auto& [name, processors] : std::vector<std::pair<std::string, int>>{{"again", 0}, {"two", 2}, {"four", 4}}) {
    const RoadRun run = play(name, NEW_GAME_PADS, NEW_GAME_FRAMES, {}, {}, processors);
    ASSERT_TRUE(run.status) << name << ": " << run.status.error();
    const auto got = outputs(run);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (const auto& [file, bytes] : want) EXPECT_TRUE(got.at(file) == bytes) << name << ": " << file << " differs";
  }
}

// ---- 3. every place through the headless run ----

// What a place's run is read by, from its named values' step lines: the
// player, the song, and each character slot's state as its routine changes it.
struct PlaceStep {
  double time = 0;
  std::string game_state;
  std::int64_t x = 0, y = 0, z = 0, song = 0;
  std::vector<std::int64_t> requests;  // the sound numbers asked this step
  std::int64_t limit = 0;              // the characters the place lets live
  std::int64_t live = 0;               // the slots in use
  // Slot j's kind and state, for the slots in use.
  std::map<int, std::pair<std::int64_t, std::string>> chars;
};

struct PlaceRun {
  RoadRun run;
  std::optional<std::string> map_name;  // as the load screen took it over
  std::vector<PlaceStep> steps;
  const PlaceStep* at(std::uint64_t frame) const {
    for (const PlaceStep& s : steps)
      if (s.time == static_cast<double>(frame)) return &s;
    return nullptr;
  }
};

// A slot's state: the values its routine moves.
std::string slot_state(const std::string& line, int j) {
  std::string out;
  for (const char* key : {"control_state", "state_step", "anim.status", "anim.time", "position", "health", "heading"}) {
    const std::string k = fmt::format("chars.{}.{}", j, key);
    const std::size_t at = line.find(fmt::format("\"{}\":", k));
    if (at == std::string::npos) continue;
    const std::size_t from = at + k.size() + 3;
    std::size_t end = from;
    if (line[end] == '[') end = line.find(']', end) + 1;
    while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
    out += line.substr(from, end - from) + ";";
  }
  return out;
}

std::vector<PlaceStep> place_steps(const fs::path& named, std::optional<std::string>& map_name) {
  std::vector<PlaceStep> out;
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    if (field(line, "moment") != "step") continue;
    PlaceStep s;
    s.time = std::stod(field(line, "time").value_or("0"));
    s.game_state = field(line, "game_state").value_or("");
    if (s.game_state == "main_load_screen" && !map_name) map_name = field(line, "map.name");
    s.x = std::stoll(field(line, "corve.x").value_or("0"));
    s.y = std::stoll(field(line, "corve.y").value_or("0"));
    s.z = std::stoll(field(line, "corve.z").value_or("0"));
    s.song = std::stoll(field(line, "song").value_or("0"));
    if (const std::size_t at = line.find("\"sound.requests\":["); at != std::string::npos) {
      std::istringstream list(line.substr(at + 18, line.find(']', at) - at - 18));
      for (std::string n; std::getline(list, n, ',');)
        if (!n.empty()) s.requests.push_back(std::stoll(n));
    }
    s.limit = std::stoll(field(line, "chars.limit").value_or("0"));
    if (s.game_state == "in_game") {
      const int count = std::stoi(field(line, "chars.count").value_or("0"));
      for (int j = 0; j < count; ++j) {
        if (field(line, fmt::format("chars.{}.used", j)) != "1") continue;
        ++s.live;
        const std::int64_t kind = std::stoll(field(line, fmt::format("chars.{}.kind", j)).value_or("0"));
        // Kinds 0 and 44 are no characters: the update passes over them.
        if (kind == 0 || kind == 44) continue;
        s.chars[j] = {kind, slot_state(line, j)};
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// The run of one place: the logos passed by a held button, the save at
// the place's start loaded, then the walk: north into the far wall and on
// against it, turning right against it, then on to the east wall. A
// picture standing at the walk's start and one at its end.
constexpr std::uint64_t PLACE_WALK = 600, PLACE_NORTH = 200, PLACE_TURN = 60, PLACE_EAST = 150;
constexpr std::uint64_t PLACE_FRAMES = PLACE_WALK + PLACE_NORTH + PLACE_TURN + PLACE_EAST;

// The pictures: standing, and at the walk's end, each the one of the four
// steps a 15 Hz screen draws once in.
constexpr std::uint64_t PLACE_STANDING = PLACE_WALK, PLACE_WALKED = PLACE_FRAMES - 4;

// A place whose scene starts as it is entered (an event that needs no
// flag) has it skipped first.
std::string place_pads(bool scene_at_once) {
  return fmt::format("0 SOUTH\n400 NONE\n{}{} UP\n{} UP+RIGHT\n{} UP\n{} NONE\n",
                     scene_at_once ? fmt::format("{} START\n{} NONE\n", PLACE_WALK - 40, PLACE_WALK - 36) : "",
                     PLACE_WALK, PLACE_WALK + PLACE_NORTH, PLACE_WALK + PLACE_NORTH + PLACE_TURN, PLACE_FRAMES - 1);
}

PlaceRun play_place(std::size_t m, bool scene_at_once) {
  Prepared& p = prepared();
  PlaceRun out;
  const fs::path folder = p.root.path() / fmt::format("place-{}", m);
  const fs::path app = folder / "app";
  fs::create_directories(app / "saves");
  auto bytes = ::testing::road::start_of(m).to_bytes();
  if (!bytes) {
    out.run.status = engine::fail("{}", bytes.error());
    return out;
  }
  engine::save_files::write(app / "saves", engine::save_files::Write{.bytes = *bytes, .number = 1, .replaces = std::nullopt},
                            engine::save_files::replacing_write());
  std::ofstream(app / "settings.txt") << "looks.lighting = off\n";
  std::ofstream(folder / "pads.txt") << place_pads(scene_at_once);
  RoadRun& run = out.run;
  run.out = folder / "out";
  run.app = app;
  run.named = folder / "named.jsonl";
  headless::Options o;
  o.data = p.data;
  o.out = run.out;
  o.frames = PLACE_FRAMES;
  o.every = 100000;
  for (std::uint64_t k = 0; k < 4; ++k) {
    o.at.push_back(PLACE_STANDING + k);
    o.at.push_back(PLACE_WALKED + k);
  }
  o.width = 64;
  o.height = 48;
  o.screen_hz = 15;
  o.pads = folder / "pads.txt";
  o.app_dir = app;
  o.named = run.named;
  o.load_save = 1;
  {
    engine::log::Capture capture;
    run.status = headless::run(o);
    for (const std::string& line : capture.lines())
      if (::testing::road::refusal(line)) run.refusals.push_back(line);
  }
  out.steps = place_steps(run.named, out.map_name);
  return out;
}

// A body's distance from a wall it is pushed against, world units: the
// player's radius, with room for the steps' rounding.
constexpr std::int64_t LEAST_GAP = 256, MOST_GAP = 2048;

TEST(road, every_place_is_entered_from_a_save_at_its_start_walked_into_its_walls_drawn_as_its_own_and_sounds_its_song) {
  Prepared& p = prepared();
  ASSERT_TRUE(std::holds_alternative<records::Ready>(p.ended)) << records::debug_text(p.ended);
  auto read = game::data::GameData::read(p.data);
  ASSERT_TRUE(read) << read.error();
  const auto& release = convert::facts::supported().place_facts;
  ASSERT_EQ(release.size(), plan::PLACES);
  plan::Layout layout;
  for (const auto& place : release) layout.kinds.push_back(place.kind);
  std::vector<std::size_t> places;
  if (const char* only = std::getenv("ROAD_PLACES")) {
    std::istringstream in(only);
    for (std::size_t m; in >> m;) places.push_back(m);
  } else {
    for (std::size_t m = 0; m < plan::PLACES; ++m) places.push_back(m);
  }
  for (const std::size_t m : places) {
    const std::string name = release[m].name;
    SCOPED_TRACE(fmt::format("map {} ({})", m, name));
    const auto* record = read->map(name);
    ASSERT_NE(record, nullptr);
    const bool scene_at_once =
        std::any_of(record->events.begin(), record->events.end(), [](const auto& e) { return e.needed_flag == 0; });
    const PlaceRun place = play_place(m, scene_at_once);
    const RoadRun& run = place.run;
    ASSERT_TRUE(run.status) << run.status.error();
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    // The map the load took over is the release's place of that number.
    EXPECT_EQ(place.map_name, name);

    // In play at the save's point, and all along from the walk's start.
    const auto in_play = std::find_if(place.steps.begin(), place.steps.end(),
                                      [](const PlaceStep& s) { return s.game_state == "in_game"; });
    ASSERT_NE(in_play, place.steps.end());
    const auto entry = layout.entry(m);
    EXPECT_EQ(in_play->x, entry[0]);
    EXPECT_EQ(in_play->z, entry[1]);
    const PlaceStep* start = place.at(PLACE_WALK);
    const PlaceStep* end = place.at(PLACE_FRAMES - 1);
    ASSERT_TRUE(start && end);
    ASSERT_EQ(start->game_state, "in_game");
    const plan::Room room = layout.room(m);
    const std::int64_t x0 = 16 * room.x0, x1 = 16 * room.x1, z0 = 16 * room.z0, z1 = 16 * room.z1;
    std::int64_t most_z = start->z, most_x = start->x, held_at_wall = 0, held_at_side = 0;
    for (const PlaceStep& s : place.steps) {
      if (s.time < PLACE_WALK) continue;
      EXPECT_EQ(s.game_state, "in_game") << s.time;
      // On its floor, inside its walls.
      EXPECT_EQ(s.y, 0) << s.time;
      EXPECT_TRUE(s.x > x0 && s.x < x1 && s.z > z0 && s.z < z1) << s.time << ": " << s.x << "," << s.z;
      most_z = std::max(most_z, s.z);
      most_x = std::max(most_x, s.x);
      if (s.time < PLACE_WALK + PLACE_NORTH && z1 - s.z <= MOST_GAP) ++held_at_wall;
      if (s.time >= PLACE_WALK + PLACE_NORTH && x1 - s.x <= MOST_GAP) ++held_at_side;
    }
    // Walked north until the far wall stopped him, and held there.
    EXPECT_GE(z1 - most_z, LEAST_GAP) << most_z << " of " << z1;
    EXPECT_LE(z1 - most_z, MOST_GAP) << most_z << " of " << z1;
    EXPECT_GE(held_at_wall, 20) << "frames against the far wall";
    // Then turned and walked to the east wall.
    EXPECT_GE(x1 - most_x, LEAST_GAP) << most_x << " of " << x1;
    EXPECT_GE(held_at_side, 5) << "frames against the east wall";

    // Each of its spawns came and its routine moved it or made it act, as
    // many as the place lets live; the spawns past that never came.
    std::map<int, std::pair<std::int64_t, std::set<std::string>>> slots;
    for (const PlaceStep& s : place.steps)
      for (const auto& [j, c] : s.chars) {
        auto& seen = slots[j];
        seen.first = c.first;
        seen.second.insert(c.second);
      }
    std::set<std::int64_t> came, acted;
    for (const auto& [j, seen] : slots) {
      came.insert(seen.first);
      if (seen.second.size() > 1) acted.insert(seen.first);
    }
    // The spawns come in their order while the place has room: once one
    // did not, the place was full (its slots in use at its limit) and no
    // later one came.
    bool full = false;
    std::size_t spawns = 0;
    for (const auto& spawn : record->spawns) {
      if (spawn.kind < 0) continue;
      // The first comes in every place.
      if (spawns++ == 0) EXPECT_TRUE(came.contains(spawn.kind)) << "kind " << int{spawn.kind} << " never came";
      EXPECT_TRUE(spawn.x > x0 && spawn.x < x1 && spawn.z > z0 && spawn.z < z1) << "kind " << int{spawn.kind};
      full = full || !came.contains(spawn.kind);
      if (full) {
        EXPECT_FALSE(came.contains(spawn.kind)) << "kind " << int{spawn.kind} << " came after one that did not";
        EXPECT_EQ(start->live, start->limit) << "kind " << int{spawn.kind} << " never came";
        continue;
      }
      EXPECT_TRUE(acted.contains(spawn.kind)) << "kind " << int{spawn.kind} << " never moved nor acted";
    }
    EXPECT_LE(start->live, start->limit);

    // Its pictures show its own code, its floor's hue and its walls', and
    // its room fills much of the picture: most, but where the last place's
    // fight camera keeps its boss in view from further off.
    const plan::Code code = plan::code_of(m);
    const double filled = name == "map7_s03" ? 0.2 : 0.3;
    for (const std::uint64_t first : {PLACE_STANDING, PLACE_WALKED}) {
      std::uint64_t frame = first;
      while (frame < first + 3 && !fs::exists(run.out / fmt::format("frame-{:06}.png", frame))) ++frame;
      const Shown shown = code_shown(picture(run, frame));
      EXPECT_EQ(shown.hues, (std::set<std::uint8_t>{code.floor, code.wall})) << "frame " << frame;
      EXPECT_GT(shown.first + shown.second, filled) << "frame " << frame;
      EXPECT_GT(shown.second, 0.02) << "frame " << frame;
    }

    // Its record names the song its number gives, and the song that plays
    // (that one, or the one the place's routine chooses where the record
    // names none) is asked for as it is entered (song n loads by entry n of
    // the song loads) and no other ever starts (song n starts as number
    // 768 + n).
    const plan::Music music = plan::music_of(m, name);
    EXPECT_EQ(record->song, music.song);
    const auto& loads = read->sounds.song_loads;
    ASSERT_LT(static_cast<std::size_t>(music.plays), loads.size());
    const bool asked = std::any_of(place.steps.begin(), place.steps.end(), [&](const PlaceStep& s) {
      return s.time < PLACE_WALK && std::count(s.requests.begin(), s.requests.end(), loads[music.plays]) > 0;
    });
    EXPECT_TRUE(asked) << "song load " << loads[music.plays];
    std::set<std::int64_t> started;
    for (const PlaceStep& s : place.steps)
      if (s.song != 0 && s.song != 0xFFFF) started.insert(s.song - 768);
    if (music.silent) {
      // Its music routine holds every layer down until the story moves on,
      // or it has none: no song starts.
      EXPECT_EQ(started, std::set<std::int64_t>{});
    } else {
      // It sounds through the walk: in place, and heard on its own key over
      // the walk's last four seconds, the song's layers faded in.
      EXPECT_EQ(started, std::set<std::int64_t>{music.plays});
      EXPECT_EQ(end->song - 768, music.plays);
      const auto sound = sound_between(run, PLACE_FRAMES - 240, PLACE_FRAMES);
      const Heard heard = song_heard(sound, read->sounds.pitches);
      EXPECT_EQ(heard.song, music.plays) << heard.strength << " against " << heard.next;
      EXPECT_GT(heard.strength, 2 * heard.next);
    }
    // ROAD_KEEP=FOLDER keeps each place's pictures and sound there.
    if (const char* keep = std::getenv("ROAD_KEEP")) {
      fs::create_directories(fs::path(keep) / name);
      fs::copy(run.out, fs::path(keep) / name, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
      fs::copy(run.named, fs::path(keep) / name / "named.jsonl", fs::copy_options::overwrite_existing);
    }
    fs::remove_all(run.out.parent_path());
  }
}

}  // namespace
}  // namespace quellmoor_vantorel
