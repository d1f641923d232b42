// The road's walk between places, by the program's own headless run from a
// school place's start save: the key item taken from its floor, a door into
// another place of its map kind, a door into a place of another kind, the
// flashlight taken there and switched on by the light key. The places, the
// entry points, the sounds and the inventory are the walk's plan's.
#include <gtest/gtest.h>

#include "app/tests/road/runs.hpp"
#include "testing/src/road/walks.hpp"

namespace quellmoor_vantorel::road_walks {
namespace {

namespace fs = std::filesystem;
namespace walks = ::testing::road::walks;
using namespace road_runs;

// ---- the run's schedule, game frames ----

// The logos passed by a held button, the save loaded and in play by then.
constexpr std::uint64_t IN_PLAY = 600;
// Taking an item: the action button in its box, then the answer (the first
// answer on the question shown; the second, should the first come while it
// grows into view, finds the item taken and nothing to do).
constexpr std::uint64_t ANSWER = 90, ANSWER_AGAIN = 150, TAKEN = 240;
// Walking to a door and pressing the action button in its box.
constexpr std::uint64_t WALK_1 = 60, WALK_2 = 45, STAND = 20;
// A door's load, from the button to play in the place it leads to.
constexpr std::uint64_t LOAD = 400;

constexpr std::uint64_t KEY_ITEM = IN_PLAY;
constexpr std::uint64_t DOOR_1 = KEY_ITEM + TAKEN + WALK_1 + STAND;
constexpr std::uint64_t DOOR_2 = DOOR_1 + LOAD + WALK_2 + STAND;
constexpr std::uint64_t LIGHT_ITEM = DOOR_2 + LOAD;
constexpr std::uint64_t LIGHT_KEY = LIGHT_ITEM + TAKEN;
constexpr std::uint64_t FRAMES = LIGHT_KEY + 60;

// A button held over one refresh of the run's 15 Hz screen, when the pads
// are read. By the game's default controls SOUTH is the action button and
// the messages' enter, EAST the light key.
constexpr std::uint64_t HELD = 6;
std::string press(std::uint64_t at, std::string_view button) {
  return fmt::format("{} {}\n{} NONE\n", at, button, at + HELD);
}
std::string walk_for(std::uint64_t at, std::uint64_t frames) { return fmt::format("{} UP\n{} NONE\n", at, at + frames); }
std::string take(std::uint64_t at) { return press(at, "SOUTH") + press(at + ANSWER, "SOUTH") + press(at + ANSWER_AGAIN, "SOUTH"); }

std::string pads() {
  return "0 SOUTH\n400 NONE\n" + take(KEY_ITEM) + walk_for(DOOR_1 - WALK_1 - STAND, WALK_1) + press(DOOR_1, "SOUTH") +
         walk_for(DOOR_2 - WALK_2 - STAND, WALK_2) + press(DOOR_2, "SOUTH") + take(LIGHT_ITEM) + press(LIGHT_KEY, "EAST");
}

// ---- what the run is read by ----

struct WalkStep : Step {
  std::string map_name;  // on the load screen, the map it took over
  std::vector<std::int64_t> requests;
  // The inventory: item and count of each slot that holds one.
  std::set<std::pair<std::int64_t, std::int64_t>> items;
  std::int64_t item_toggles = 0;
};

std::vector<std::int64_t> numbers(const std::string& line, std::string_view key) {
  std::vector<std::int64_t> out;
  const std::string quoted = fmt::format("\"{}\":[", key);
  const std::size_t at = line.find(quoted);
  if (at == std::string::npos) return out;
  const std::size_t from = at + quoted.size();
  std::istringstream list(line.substr(from, line.find(']', from) - from));
  for (std::string n; std::getline(list, n, ',');)
    if (!n.empty()) out.push_back(std::stoll(n));
  return out;
}

std::vector<WalkStep> walk_steps(const fs::path& named) {
  // A step's sound requests go with the first line of its step: the line of
  // a change of game state, where there is one, before the step's own.
  std::map<double, std::vector<std::int64_t>> requests;
  {
    std::ifstream in(named);
    for (std::string line; std::getline(in, line);) {
      const auto asked = numbers(line, "sound.requests");
      auto& all = requests[std::stod(field(line, "time").value_or("0"))];
      all.insert(all.end(), asked.begin(), asked.end());
    }
  }
  std::vector<WalkStep> out;
  each_step_line(named, [&](const std::string& line) {
    WalkStep s;
    static_cast<Step&>(s) = step_of(line);
    s.map_name = field(line, "map.name").value_or("");
    s.requests = requests[s.time];
    const auto slots = numbers(line, "save.items");
    for (std::size_t i = 0; i + 3 < slots.size(); i += 4)
      if (slots[i] != 255 && slots[i + 1] > 0) s.items.insert({slots[i], slots[i + 1]});
    s.item_toggles = std::stoll(field(line, "save.item_toggles").value_or("0"));
    out.push_back(std::move(s));
  });
  return out;
}

const WalkStep* at(const std::vector<WalkStep>& steps, std::uint64_t frame) {
  for (const WalkStep& s : steps)
    if (s.time == static_cast<double>(frame)) return &s;
  return nullptr;
}

bool asked(const std::vector<WalkStep>& steps, std::uint64_t from, std::uint64_t to, std::int64_t sound) {
  return std::any_of(steps.begin(), steps.end(), [&](const WalkStep& s) {
    return s.time >= static_cast<double>(from) && s.time < static_cast<double>(to) &&
           std::count(s.requests.begin(), s.requests.end(), sound) > 0;
  });
}

std::string items_text(const std::set<std::pair<std::int64_t, std::int64_t>>& items) {
  std::string out;
  for (const auto& [item, count] : items) out += fmt::format("{}{} x{}", out.empty() ? "" : ", ", item, count);
  return out.empty() ? "nothing" : out;
}

// What a door did: the load screen it went to after the button, the map
// that load took over (its first step still names the place left) and the
// first step in play after it.
struct Through {
  const WalkStep* loading = nullptr;  // the load screen's first step
  std::string map_name;
  const WalkStep* arrived = nullptr;  // the first step in play after it
};

Through through(const std::vector<WalkStep>& steps, std::uint64_t pressed) {
  Through t;
  for (const WalkStep& s : steps) {
    if (s.time < static_cast<double>(pressed)) continue;
    if (s.game_state == "main_load_screen") {
      if (!t.loading) t.loading = &s;
      t.map_name = s.map_name;
    }
    if (t.loading && s.game_state == "in_game") {
      t.arrived = &s;
      break;
    }
  }
  return t;
}

// Checks one door against the plan: the place arrived in, where and facing
// which way, and the sounds from the door to the arrival.
void check_door(const std::vector<WalkStep>& steps, std::uint64_t pressed, const walks::Door& door) {
  Prepared& p = prepared();
  const auto& places = p.planned.places;
  const std::string from = places[door.from].name, to = places[door.to].name;
  SCOPED_TRACE(fmt::format("the door from {} to {}", from, to));
  const Through t = through(steps, pressed);
  ASSERT_NE(t.loading, nullptr) << "the door from " << from << " was never opened: no load screen after frame " << pressed;
  EXPECT_EQ(t.map_name, to) << "the door from " << from << " took the player to " << t.map_name << ", not " << to;
  ASSERT_NE(t.arrived, nullptr) << "the player never arrived in play through the door from " << from;
  EXPECT_EQ((std::array{t.arrived->x, t.arrived->z}), (std::array<std::int64_t, 2>{door.entry[0], door.entry[1]}))
      << "the door to " << to << " left the player at the wrong entry point";
  EXPECT_EQ(t.arrived->heading, door.heading) << "the door to " << to << " left the player facing the wrong way";
  // The door's sound at the door, its arrival sound and the place's song
  // after it.
  const auto opened = static_cast<std::uint64_t>(t.loading->time);
  const auto arrived = static_cast<std::uint64_t>(t.arrived->time);
  EXPECT_TRUE(asked(steps, pressed, opened + 1, door.sounds[0])) << "the door's sound " << door.sounds[0] << " was not played";
  EXPECT_TRUE(asked(steps, opened, arrived + 1, door.sounds[1]))
      << "the arrival sound " << door.sounds[1] << " was not played on arriving in " << to;
  EXPECT_FALSE(asked(steps, pressed, opened, door.sounds[1])) << "the arrival sound played before the door opened";
  const plan::Music music = plan::music_of(door.to, to);
  const auto& loads = p.planned.d.sounds.song_loads;
  ASSERT_LT(static_cast<std::size_t>(music.plays), loads.size());
  EXPECT_TRUE(asked(steps, opened, arrived + 1, loads[music.plays]))
      << "the song of " << to << " (load " << loads[music.plays] << ") was not asked for on arriving";
  // Its song through the stay, where its music sounds from the start.
  std::set<std::int64_t> started;
  for (const WalkStep& s : steps)
    if (s.time >= static_cast<double>(arrived) && s.time < static_cast<double>(arrived + 120) && s.song != 0 &&
        s.song != 0xFFFF)
      started.insert(s.song - 768);
  if (!music.silent) {
    EXPECT_EQ(started, std::set<std::int64_t>{music.plays}) << "the songs playing in " << to << " after the door";
  }
}

// The walk's one run, played once for the program.
struct Walked {
  walks::Walk w;
  RoadRun run;
  std::vector<WalkStep> steps;
};

Walked walk_once() {
  Prepared& p = prepared();
  Walked out;
  out.w = walks::walk(walks::release_layout());
  const fs::path app = p.root.path() / "walk" / "app";
  fs::create_directories(app / "saves");
  auto bytes = ::testing::road::start_of(out.w.key_item.place).to_bytes();
  if (!bytes) {
    out.run.status = engine::fail("{}", bytes.error());
    return out;
  }
  engine::save_files::write(app / "saves", engine::save_files::Write{.bytes = *bytes, .number = 1, .replaces = std::nullopt},
                            engine::save_files::replacing_write());
  const std::string script = pads();
  out.run = play_with("walk", Ask{.pads = script, .frames = FRAMES, .app = app, .load_save = 1, .screen_hz = 15,
                                  .pictures = std::vector<std::uint64_t>{}, .width = 64, .height = 48});
  out.steps = walk_steps(out.run.named);
  // ROAD_KEEP=FOLDER keeps the run's named values there.
  if (const char* keep = std::getenv("ROAD_KEEP")) {
    fs::create_directories(keep);
    fs::copy(out.run.named, fs::path(keep) / "walk.jsonl", fs::copy_options::overwrite_existing);
  }
  return out;
}

const Walked& walked() {
  static const Walked w = walk_once();
  return w;
}

using Items = std::set<std::pair<std::int64_t, std::int64_t>>;

TEST(road_walks, a_walk_takes_a_key_item_from_the_floor_and_goes_through_a_door_within_a_map_kind_and_one_to_another) {
  Prepared& p = prepared();
  ASSERT_TRUE(std::holds_alternative<records::Ready>(p.ended)) << records::debug_text(p.ended);
  const plan::Layout layout = walks::release_layout();
  const Walked& walk = walked();
  const walks::Walk& w = walk.w;
  // The plan's doors are what they are said to be.
  ASSERT_EQ(layout.kinds[w.same_kind.from], layout.kinds[w.same_kind.to]);
  ASSERT_NE(layout.kinds[w.other_kind.from], layout.kinds[w.other_kind.to]);
  ASSERT_TRUE(walk.run.status) << walk.run.status.error();
  EXPECT_EQ(walk.run.refusals, std::vector<std::string>{});
  const auto& steps = walk.steps;

  // The key item: none held at the start, the plan's after the taking.
  const WalkStep* before = at(steps, KEY_ITEM - 1);
  const WalkStep* taken = at(steps, DOOR_1 - 1);
  ASSERT_TRUE(before && taken);
  ASSERT_EQ(before->game_state, "in_game");
  EXPECT_EQ(items_text(before->items), "nothing");
  EXPECT_EQ(items_text(taken->items), items_text(Items{{w.key_item.item, w.key_item.count}}))
      << "the inventory after taking the key item from the floor";

  check_door(steps, DOOR_1, w.same_kind);
  check_door(steps, DOOR_2, w.other_kind);
}

TEST(road_walks, the_flashlight_taken_from_the_floor_at_the_walk_s_end_is_held_and_the_light_key_lights_it) {
  const Walked& walk = walked();
  const walks::Walk& w = walk.w;
  ASSERT_TRUE(walk.run.status) << walk.run.status.error();
  // Taken beside the key item, it comes switched off (the save's toggle bit
  // 1 set), and the light key switches it on.
  const WalkStep* before = at(walk.steps, LIGHT_KEY - 1);
  const WalkStep* lit = at(walk.steps, FRAMES - 1);
  ASSERT_TRUE(before && lit);
  EXPECT_EQ(items_text(before->items), items_text(Items{{w.key_item.item, w.key_item.count}, {w.light.item, w.light.count}}))
      << "the inventory after taking the flashlight from the floor";
  EXPECT_NE(before->item_toggles & 2, 0) << "the flashlight taken was not switched off";
  EXPECT_EQ(lit->game_state, "in_game");
  EXPECT_EQ(lit->item_toggles & 2, 0) << "the light key did not light the flashlight";
}

}  // namespace
}  // namespace quellmoor_vantorel::road_walks
