// The road's walk between places, by the program's own headless run from a
// school place's start save: the key item, an item of the place's other
// floor-item routine and a box of rounds taken from its floor, a door into
// another place of its map kind, a door into a place of another kind, the
// flashlight taken there, the game saved with it off, the light key
// lighting it and the game saved again; each of those saves loaded again.
// The places, the entry points, the sounds, the inventory and the saves are
// the walk's plan's, the saves read by the road's own reading of their bytes.
#include <gtest/gtest.h>

#include "app/tests/road/runs.hpp"
#include "testing/src/road/listing.hpp"
#include "testing/src/road/walks.hpp"

namespace quellmoor_vantorel::road_walks {
namespace {

namespace fs = std::filesystem;
namespace walks = ::testing::road::walks;
namespace saves = ::testing::road::saves;
using namespace road_runs;

// ---- the run's schedule, game frames ----

// The logos passed by a held button, the save loaded and in play by then.
constexpr std::uint64_t IN_PLAY = 600;
// Taking an item: the action button in its box, then the answer, the first
// on the question shown (either floor-item routine has shown it by then).
// Once the item is taken, the button pressed again in the box opens the next
// item lying there.
constexpr std::uint64_t ANSWER = 90, TAKEN = 240;
// Walking to a door and pressing the action button in its box.
constexpr std::uint64_t WALK_1 = 60, WALK_2 = 45, STAND = 20;
// A door's load, from the button to play in the place it leads to.
constexpr std::uint64_t LOAD = 400;
// Saving in play: the pause, the save chord, the save written on the new
// row, the save screen left; back in play by the end.
constexpr std::uint64_t CHORD = 28, WRITE = 148, LEAVE = 248, SAVED = 320;

constexpr std::uint64_t KEY_ITEM = IN_PLAY;
constexpr std::uint64_t FLOOR_ITEM = KEY_ITEM + TAKEN;
constexpr std::uint64_t ROUNDS = FLOOR_ITEM + TAKEN;
constexpr std::uint64_t DOOR_1 = ROUNDS + TAKEN + WALK_1 + STAND;
constexpr std::uint64_t DOOR_2 = DOOR_1 + LOAD + WALK_2 + STAND;
constexpr std::uint64_t LIGHT_ITEM = DOOR_2 + LOAD;
constexpr std::uint64_t SAVE_OFF = LIGHT_ITEM + TAKEN;
constexpr std::uint64_t LIGHT_KEY = SAVE_OFF + SAVED;
constexpr std::uint64_t SAVE_ON = LIGHT_KEY + 60;
constexpr std::uint64_t LIT = SAVE_ON + SAVED;
// The door into another room of the place: walked to, pressed, the place
// entered again by the time the run ends.
constexpr std::uint64_t ROOM_DOOR = LIT + WALK_1 + STAND, ROOM_LOAD = 300;
constexpr std::uint64_t FRAMES = ROOM_DOOR + ROOM_LOAD;

// The walk's more-ammo option, in its settings file.
constexpr std::int32_t MORE_AMMO = 2;
// The saves the walk writes: the start save is save 1, the pause writes
// each on a new row.
constexpr std::uint32_t SAVED_OFF = 2, SAVED_ON = 3;

// A button held over one refresh of the run's 15 Hz screen, when the pads
// are read. By the game's default controls SOUTH is the action button and
// the messages' enter, EAST the light key; START pauses, and with the save
// chord (0xBF02, L3 among it) the pause opens the save screen.
constexpr std::uint64_t HELD = 6;
std::string press(std::uint64_t at, std::string_view button) {
  return fmt::format("{} {}\n{} NONE\n", at, button, at + HELD);
}
std::string walk_for(std::uint64_t at, std::uint64_t frames) { return fmt::format("{} UP\n{} NONE\n", at, at + frames); }
std::string take(std::uint64_t at) { return press(at, "SOUTH") + press(at + ANSWER, "SOUTH"); }
std::string save_in_play(std::uint64_t at) {
  return press(at, "START") + press(at + CHORD, "0xBF02") + press(at + WRITE, "SOUTH") + press(at + LEAVE, "NORTH");
}

std::string pads() {
  return "0 SOUTH\n400 NONE\n" + take(KEY_ITEM) + take(FLOOR_ITEM) + take(ROUNDS) +
         walk_for(DOOR_1 - WALK_1 - STAND, WALK_1) + press(DOOR_1, "SOUTH") + walk_for(DOOR_2 - WALK_2 - STAND, WALK_2) +
         press(DOOR_2, "SOUTH") + take(LIGHT_ITEM) + save_in_play(SAVE_OFF) + press(LIGHT_KEY, "EAST") +
         save_in_play(SAVE_ON) + walk_for(ROOM_DOOR - WALK_1 - STAND, WALK_1) + press(ROOM_DOOR, "SOUTH");
}

// ---- what the run is read by ----

struct WalkStep : Step {
  std::string map_name;  // on the load screen, the map it took over
  std::vector<std::int64_t> requests;
  // The inventory: item and count of each slot that holds one.
  std::set<std::pair<std::int64_t, std::int64_t>> items;
  std::int64_t item_toggles = 0;
  std::int64_t picked_up = 0;  // the items picked up, as the save counts them
};

std::vector<std::int64_t> numbers(const std::string& line, std::string_view key) {
  std::vector<std::int64_t> out;
  for (const std::string& n : listed(line, key)) out.push_back(std::stoll(n));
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
    s.picked_up = std::stoll(field(line, "save.stats.items_picked_up").value_or("0"));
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

using Items = std::set<std::pair<std::int64_t, std::int64_t>>;

std::string items_text(const Items& items) {
  std::string out;
  for (const auto& [item, count] : items) out += fmt::format("{}{} x{}", out.empty() ? "" : ", ", item, count);
  return out.empty() ? "nothing" : out;
}

// The items a save holds, item and count of each slot that holds one.
Items items_of(const saves::Save& save) {
  Items out;
  for (const saves::Slot& s : save.items)
    if (s.item != saves::EMPTY && s.count > 0) out.insert({s.item, s.count});
  return out;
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
  // after it. The step that opens the load screen asks the door's own sound:
  // the arrival sound must not come with it, nor before.
  const auto opened = static_cast<std::uint64_t>(t.loading->time);
  const auto arrived = static_cast<std::uint64_t>(t.arrived->time);
  EXPECT_TRUE(asked(steps, pressed, opened + 1, door.sounds[0])) << "the door's sound " << door.sounds[0] << " was not played";
  EXPECT_TRUE(asked(steps, opened + 1, arrived + 1, door.sounds[1]))
      << "the arrival sound " << door.sounds[1] << " was not played on arriving in " << to;
  EXPECT_FALSE(asked(steps, pressed, opened + 1, door.sounds[1]))
      << "the arrival sound " << door.sounds[1] << " played at the door, with its sound " << door.sounds[0]
      << " or before it, not on arriving in " << to;
  EXPECT_FALSE(asked(steps, opened + 1, arrived + 1, door.sounds[0]))
      << "the door's own sound " << door.sounds[0] << " played again on arriving in " << to;
  if (door.room_change) {
    // Another room of the same place: the place goes on with its song.
    EXPECT_EQ(t.map_name, from) << "the room change left the place";
    return;
  }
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

// An application folder holding `save` as save 1, the game's options as
// `settings` say.
engine::Status app_with(const fs::path& app, const saves::Save& save, std::string_view settings) {
  fs::create_directories(app / "saves");
  std::ofstream(app / "settings.txt") << settings;
  const auto written = engine::save_files::write(
      app / "saves", engine::save_files::Write{.bytes = saves::bytes_of(save), .number = 1, .replaces = std::nullopt},
      engine::save_files::replacing_write());
  if (!std::holds_alternative<engine::save_files::Written>(written)) return engine::fail("save 1 not written in {}", app.string());
  return {};
}

// A run of the walk's size from save `number` of `app`; with none, from the
// save the game's automatic load takes. A run that loads a save by its
// number keeps the saves it writes to itself; the automatic load's writes
// them to the folder.
RoadRun play_from(std::string_view name, const fs::path& app, std::optional<std::uint32_t> number, std::string_view script,
                  std::uint64_t frames) {
  return play_with(name, Ask{.pads = script, .frames = frames, .app = app, .load_save = number, .screen_hz = 15,
                             .pictures = std::vector<std::uint64_t>{}, .width = 64, .height = 48});
}

// The walk's one run, played once for the program, and the saves it wrote
// as the road reads them.
struct Walked {
  walks::Walk w;
  RoadRun run;
  std::vector<WalkStep> steps;
  std::map<std::uint32_t, engine::Result<saves::Save>> saved;
};

Walked walk_once() {
  Prepared& p = prepared();
  Walked out;
  out.w = walks::walk(walks::release_layout());
  const fs::path app = p.root.path() / "walk" / "app";
  if (auto made = app_with(app, ::testing::road::start_of(out.w.key_item.place),
                           fmt::format("looks.lighting = off\ngame.auto_load = true\ngame.more_ammo = {}\n", MORE_AMMO));
      !made) {
    out.run.status = made;
    return out;
  }
  const std::string script = pads();
  out.run = play_from("walk", app, std::nullopt, script, FRAMES);
  out.steps = walk_steps(out.run.named);
  for (const std::uint32_t n : {SAVED_OFF, SAVED_ON}) {
    const std::string bytes = ::testing::whole_file::read(engine::save_files::path(app / "saves", n));
    out.saved.emplace(n, saves::read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  }
  // ROAD_KEEP=FOLDER keeps the run's named values there.
  if (const char* keep = std::getenv("ROAD_KEEP")) {
    fs::create_directories(keep);
    fs::copy(out.run.named, fs::path(keep) / "walk.jsonl", fs::copy_options::overwrite_existing);
    fs::copy(app / "saves", fs::path(keep) / "walk-saves", fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  }
  return out;
}

const Walked& walked() {
  static const Walked w = walk_once();
  return w;
}

// The first place's items, each as the plan lays it: the rounds at the
// walk's more-ammo option and the start save's difficulty.
Items first_items(const walks::Walk& w, std::int32_t more_ammo, std::int32_t difficulty) {
  return {{w.key_item.item, w.key_item.count},
          {w.floor_item.item, w.floor_item.count},
          {w.rounds.item, walks::rounds_given(w.rounds, more_ammo, difficulty)}};
}

TEST(road_walks, a_walk_takes_its_items_from_the_floor_by_both_routines_and_goes_through_a_door_within_a_map_kind_and_one_to_another) {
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

  // The first place's items: none held at the start, then the key item,
  // the other routine's item and the box of rounds, each with its count.
  const WalkStep* before = at(steps, KEY_ITEM - 1);
  const WalkStep* key = at(steps, FLOOR_ITEM - 1);
  const WalkStep* floor = at(steps, ROUNDS - 1);
  const WalkStep* rounds = at(steps, DOOR_1 - 1);
  ASSERT_TRUE(before && key && floor && rounds);
  ASSERT_EQ(before->game_state, "in_game");
  EXPECT_EQ(items_text(before->items), "nothing");
  EXPECT_EQ(items_text(key->items), items_text(Items{{w.key_item.item, w.key_item.count}}))
      << "the inventory after taking the key item from the floor";
  EXPECT_EQ(items_text(floor->items),
            items_text(Items{{w.key_item.item, w.key_item.count}, {w.floor_item.item, w.floor_item.count}}))
      << "the inventory after taking the item the place's other floor-item routine gives";
  EXPECT_EQ(items_text(rounds->items), items_text(first_items(w, MORE_AMMO, 0)))
      << "the inventory after taking the box of rounds with the more-ammo option at " << MORE_AMMO
      << " on the normal setting: " << w.rounds.base << " rounds times " << MORE_AMMO + 1;

  check_door(steps, DOOR_1, w.same_kind);
  check_door(steps, DOOR_2, w.other_kind);
}

TEST(road_walks, a_door_into_another_room_of_the_place_leaves_the_player_at_its_entry_with_its_sounds_in_their_order) {
  const Walked& walk = walked();
  ASSERT_TRUE(walk.run.status) << walk.run.status.error();
  const walks::Walk& w = walk.w;
  ASSERT_TRUE(w.room_change.room_change);
  ASSERT_EQ(w.room_change.from, w.room_change.to);
  // Standing where the last door left him until he walks to this one.
  const WalkStep* before = at(walk.steps, ROOM_DOOR - WALK_1 - STAND - 1);
  ASSERT_TRUE(before);
  EXPECT_EQ((std::array{before->x, before->z}), (std::array<std::int64_t, 2>{w.other_kind.entry[0], w.other_kind.entry[1]}));
  check_door(walk.steps, ROOM_DOOR, w.room_change);
}

// The items after the flashlight is taken.
Items all_items(const walks::Walk& w) {
  Items items = first_items(w, MORE_AMMO, 0);
  items.insert({w.light.item, w.light.count});
  return items;
}

TEST(road_walks, the_flashlight_taken_from_the_floor_at_the_walk_s_end_is_held_and_the_light_key_lights_it) {
  const Walked& walk = walked();
  const walks::Walk& w = walk.w;
  ASSERT_TRUE(walk.run.status) << walk.run.status.error();
  // Taken beside the key item, it comes switched off (the save's toggle bit
  // 1 set), and the light key switches it on.
  const WalkStep* before = at(walk.steps, LIGHT_KEY - 1);
  const WalkStep* lit = at(walk.steps, LIT - 1);
  ASSERT_TRUE(before && lit);
  EXPECT_EQ(items_text(before->items), items_text(all_items(w))) << "the inventory after taking the flashlight from the floor";
  EXPECT_NE(before->item_toggles & 2, 0) << "the flashlight taken was not switched off";
  EXPECT_EQ(lit->game_state, "in_game");
  EXPECT_EQ(lit->item_toggles & 2, 0) << "the light key did not light the flashlight";
}

// The two saves the walk wrote, with the light off and on.
struct Written {
  std::uint32_t number;
  std::uint64_t from;  // the frame the walk paused at
  bool light_off;
};
constexpr std::array<Written, 2> WRITTEN = {{{SAVED_OFF, SAVE_OFF, true}, {SAVED_ON, SAVE_ON, false}}};

TEST(road_walks, the_saves_written_with_the_flashlight_off_and_on_hold_what_the_walk_did_as_the_road_reads_them_and_list_so) {
  Prepared& p = prepared();
  const Walked& walk = walked();
  const walks::Walk& w = walk.w;
  ASSERT_TRUE(walk.run.status) << walk.run.status.error();
  const fs::path folder = walk.run.app / "saves";
  const saves::Save start = ::testing::road::start_of(w.key_item.place);
  const std::size_t place = w.light.place;
  const std::string name = p.planned.places[place].name;
  auto listed = saves_listing::lines(folder, saves_listing::shown_of);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 3u) << "the start save and the two the walk wrote";
  std::int16_t saves_made = start.stats.saves_made;
  for (const Written& k : WRITTEN) {
    SCOPED_TRACE(fmt::format("save {}, the flashlight {}", k.number, k.light_off ? "off" : "on"));
    const auto& read = walk.saved.at(k.number);
    ASSERT_TRUE(read) << read.error();
    const saves::Save& s = *read;
    const auto wrote = written_after(walk.run.named, static_cast<double>(k.from));
    ASSERT_TRUE(wrote) << "no save written after frame " << k.from;
    ++saves_made;
    // Where the last door left him, as it faced him: he stood there since.
    EXPECT_EQ(s.map, static_cast<std::int32_t>(place)) << "the save's place";
    EXPECT_EQ((std::array{s.corve.x, s.corve.z}), w.other_kind.entry) << "where the save put him: the door's entry point";
    EXPECT_EQ(s.corve.heading, w.other_kind.heading) << "the heading the door gave him";
    EXPECT_EQ(s.room, plan::room_at(plan::rooms_of(place, name), w.other_kind.entry[0], w.other_kind.entry[1]))
        << "the room the disc's grid puts at the door's entry point";
    EXPECT_EQ(s.location, 0) << "the pause's save names no save point";
    EXPECT_EQ(items_text(items_of(s)), items_text(all_items(w))) << "the items the save holds";
    EXPECT_EQ((s.item_toggles & 2) != 0, k.light_off) << "the save's flashlight bit (1: off): " << s.item_toggles;
    for (const std::int16_t f : {w.key_item.flag, w.floor_item.flag, w.rounds.flag, w.light.flag})
      EXPECT_TRUE(s.flag(static_cast<std::size_t>(f))) << "the save lost the story flag " << f << " of an item taken";
    EXPECT_EQ(s.stats.saves_made, saves_made);
    EXPECT_EQ(s.difficulty, start.difficulty);
    // The play clock: the start save's and the walk's in play and paused.
    const Clock clock = clock_between(walk.run.named, 0, *wrote);
    EXPECT_NEAR(static_cast<double>(s.play_time), static_cast<double>(start.play_time + clock.time), static_cast<double>(clock.slack))
        << "the save's play time against the start save's and the walk's time in play";
    // The program's listing line as the road makes it.
    const std::size_t flags = flags_after(start, walk.run.named, *wrote).flags_set().size();
    std::set<std::string> lines;
    for (const std::uint64_t seconds : seconds_within(start.play_time, clock))
      lines.insert(::testing::road::listing::line(
          {.number = k.number, .location = 0, .place = name, .flags = flags, .seconds = seconds, .saves_made = saves_made,
           .difficulty = start.difficulty, .renfold = false,
           .modified = ::testing::road::listing::modified(engine::save_files::path(folder, k.number))}));
    EXPECT_TRUE(lines.count((*listed)[k.number - 1])) << (*listed)[k.number - 1] << "\nnot one of\n"
                                                      << fmt::format("{}", fmt::join(lines, "\n"));
  }
}

// Each save loaded again: in play where it was written, the flashlight as
// it was saved, and the light key turning it the other way.
constexpr std::uint64_t LOADED_KEY = IN_PLAY + 30, LOADED_FRAMES = LOADED_KEY + 60;

TEST(road_walks, the_flashlight_saved_off_stays_off_after_the_load_and_the_one_saved_on_stays_on) {
  const Walked& walk = walked();
  const walks::Walk& w = walk.w;
  ASSERT_TRUE(walk.run.status) << walk.run.status.error();
  for (const Written& k : WRITTEN) {
    SCOPED_TRACE(fmt::format("save {}, the flashlight {}", k.number, k.light_off ? "off" : "on"));
    const fs::path app = prepared().root.path() / fmt::format("walk-load-{}", k.number) / "app";
    fs::create_directories(app);
    fs::copy(walk.run.app / "saves", app / "saves", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(app / "settings.txt") << "looks.lighting = off\n";
    const RoadRun run = play_from(fmt::format("walk-load-{}", k.number), app, k.number,
                                  "0 SOUTH\n400 NONE\n" + press(LOADED_KEY, "EAST"), LOADED_FRAMES);
    ASSERT_TRUE(run.status) << run.status.error();
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    const auto steps = walk_steps(run.named);
    const auto in = run.first("in_game");
    ASSERT_TRUE(in);
    const WalkStep* entered = at(steps, static_cast<std::uint64_t>(*in));
    const WalkStep* keyed = at(steps, LOADED_FRAMES - 1);
    ASSERT_TRUE(entered && keyed);
    EXPECT_EQ((std::array{entered->x, entered->z}), (std::array<std::int64_t, 2>{w.other_kind.entry[0], w.other_kind.entry[1]}))
        << "where the load put him";
    EXPECT_EQ(entered->heading, w.other_kind.heading) << "the heading after the load";
    EXPECT_EQ(items_text(entered->items), items_text(all_items(w))) << "the items after the load";
    EXPECT_EQ((entered->item_toggles & 2) != 0, k.light_off)
        << "the flashlight saved " << (k.light_off ? "off" : "on") << " came back " << (k.light_off ? "on" : "off")
        << " (toggles " << entered->item_toggles << ")";
    EXPECT_EQ(keyed->game_state, "in_game");
    EXPECT_EQ((keyed->item_toggles & 2) != 0, !k.light_off)
        << "the light key did not switch the flashlight saved " << (k.light_off ? "off on" : "on off")
        << ": it was not " << (k.light_off ? "off" : "on") << " after the load (toggles " << keyed->item_toggles << ")";
  }
}

// The easy setting: the same box of rounds from the first place's start
// save at difficulty -1 with the more-ammo option left at 0 (the key item
// and the other item marked taken in the save, so the box is the one the
// button opens).
TEST(road_walks, a_box_of_rounds_taken_on_the_easy_setting_gives_twice_its_rounds) {
  const walks::Walk w = walks::walk(walks::release_layout());
  saves::Save start = ::testing::road::start_of(w.rounds.place);
  start.difficulty = -1;
  start.set_flag(static_cast<std::size_t>(w.key_item.flag));
  start.set_flag(static_cast<std::size_t>(w.floor_item.flag));
  const fs::path app = prepared().root.path() / "walk-easy" / "app";
  ASSERT_TRUE(app_with(app, start, "looks.lighting = off\n"));
  const RoadRun run = play_from("walk-easy", app, 1, "0 SOUTH\n400 NONE\n" + take(KEY_ITEM), KEY_ITEM + TAKEN);
  ASSERT_TRUE(run.status) << run.status.error();
  EXPECT_EQ(run.refusals, std::vector<std::string>{});
  const auto steps = walk_steps(run.named);
  const WalkStep* taken = at(steps, KEY_ITEM + TAKEN - 1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(items_text(taken->items), items_text(Items{{w.rounds.item, walks::rounds_given(w.rounds, 0, -1)}}))
      << "the inventory after taking the box of rounds on the easy setting with the more-ammo option at 0: " << w.rounds.base
      << " rounds times 2";
}

// The box of rounds over the settings: each a run from the first place's
// start save at its difficulty, the more-ammo option in its settings file,
// the key item and the other item marked taken so that the button opens the
// box, and rounds of the box's kind held already, so that the rounds given
// add to them up to the ceiling. With the walk (normal, 2, none held) and
// the easy run above (easy, 0, none held): the factor on the normal setting
// at 0 and above, on the easy one raised to two (from 1), at two and above
// it; the ceiling below, at and above, each case's count apart from what
// the factor next to its own would give.
struct Setting {
  std::int32_t difficulty, more_ammo, held;
};
constexpr std::array<Setting, 3> SETTINGS = {{{0, 0, 7}, {-1, 1, 170}, {-1, 2, 160}}};

TEST(road_walks, a_box_of_rounds_gives_its_rounds_by_the_difficulty_and_the_more_ammo_option_added_to_those_held) {
  const walks::Walk w = walks::walk(walks::release_layout());
  for (const Setting& k : SETTINGS) {
    const std::string name = fmt::format("walk-rounds-{}-{}", k.difficulty, k.more_ammo);
    SCOPED_TRACE(name);
    saves::Save start = ::testing::road::start_of(w.rounds.place);
    start.difficulty = k.difficulty;
    start.set_flag(static_cast<std::size_t>(w.key_item.flag));
    start.set_flag(static_cast<std::size_t>(w.floor_item.flag));
    start.items[0] = {w.rounds.item, static_cast<std::uint8_t>(k.held), 0, static_cast<std::uint8_t>(w.rounds.item - 32)};
    const fs::path app = prepared().root.path() / name / "app";
    ASSERT_TRUE(app_with(app, start, fmt::format("looks.lighting = off\ngame.more_ammo = {}\n", k.more_ammo)));
    const RoadRun run = play_from(name, app, 1, "0 SOUTH\n400 NONE\n" + take(KEY_ITEM), KEY_ITEM + TAKEN);
    ASSERT_TRUE(run.status) << run.status.error();
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    const auto steps = walk_steps(run.named);
    const WalkStep* before = at(steps, KEY_ITEM - 1);
    const WalkStep* taken = at(steps, KEY_ITEM + TAKEN - 1);
    ASSERT_TRUE(before && taken);
    EXPECT_EQ(items_text(before->items), items_text(Items{{w.rounds.item, k.held}}));
    const std::int32_t given = walks::rounds_given(w.rounds, k.more_ammo, k.difficulty);
    EXPECT_EQ(items_text(taken->items), items_text(Items{{w.rounds.item, walks::count_after(w.rounds.item, k.held, given)}}))
        << "the inventory after taking the box of " << w.rounds.base << " rounds times the factor of difficulty "
        << k.difficulty << " and the more-ammo option at " << k.more_ammo << " (" << given << " rounds), with "
        << k.held << " held";
    EXPECT_EQ(taken->picked_up, before->picked_up + 1) << "the items picked up";
  }
}

// The inventory one short of full: the first place's start save holding
// an item in every slot but the last (items of their own, each keyed by
// the road's table), the key item taken into the last slot, and the item
// of the other floor-item routine then refused: the inventory stays as it
// was, and the game says so. Both are counted as picked up.
TEST(road_walks, the_last_free_slot_takes_an_item_and_a_full_inventory_refuses_the_next) {
  const walks::Walk w = walks::walk(walks::release_layout());
  saves::Save start = ::testing::road::start_of(w.key_item.place);
  Items held;
  for (std::size_t i = 0; i + 1 < walks::INVENTORY_SLOTS; ++i) {
    const auto item = static_cast<std::uint8_t>(40 + i);
    start.items[i] = {item, 1, 0, static_cast<std::uint8_t>(item - 32)};
    held.insert({item, 1});
  }
  ASSERT_FALSE(held.count({w.key_item.item, 1}) || held.count({w.floor_item.item, 1}));
  start.slots_used = static_cast<std::uint8_t>(walks::INVENTORY_SLOTS - 1);
  const fs::path app = prepared().root.path() / "walk-full" / "app";
  ASSERT_TRUE(app_with(app, start, "looks.lighting = off\n"));
  const RoadRun run =
      play_from("walk-full", app, 1, "0 SOUTH\n400 NONE\n" + take(KEY_ITEM) + take(FLOOR_ITEM), FLOOR_ITEM + TAKEN);
  ASSERT_TRUE(run.status) << run.status.error();
  EXPECT_EQ(run.refusals, std::vector<std::string>{});
  const auto steps = walk_steps(run.named);
  const WalkStep* before = at(steps, KEY_ITEM - 1);
  const WalkStep* last = at(steps, FLOOR_ITEM - 1);
  const WalkStep* refused = at(steps, FLOOR_ITEM + TAKEN - 1);
  ASSERT_TRUE(before && last && refused);
  EXPECT_EQ(items_text(before->items), items_text(held));
  Items full = held;
  full.insert({w.key_item.item, w.key_item.count});
  ASSERT_EQ(full.size(), walks::INVENTORY_SLOTS);
  EXPECT_EQ(items_text(last->items), items_text(full)) << "the key item taken into the last free slot";
  EXPECT_EQ(items_text(refused->items), items_text(full)) << "the item taken with every slot used";
  EXPECT_EQ(last->picked_up, before->picked_up + 1);
  EXPECT_EQ(refused->picked_up, last->picked_up + 1) << "the refused item is counted all the same";
  const std::string said = fmt::format("[items] the inventory is full; item {} not added", int{w.floor_item.item});
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), said), 1) << said;
}

}  // namespace
}  // namespace quellmoor_vantorel::road_walks
