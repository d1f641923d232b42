// The road's every place, each in its own room, entered from a save at its
// start by the program's own headless run: its map, floor and walls, its
// spawns, its pictures' code and its song.
#include <gtest/gtest.h>

#include "app/tests/road/layers.hpp"
#include "app/tests/road/runs.hpp"

namespace quellmoor_vantorel {
namespace {

namespace fs = std::filesystem;
using namespace road_runs;
using road_runs::play;  // not the namespace of that name

// ---- 3. every place through the headless run ----

// What a place's run is read by, from its named values' step lines: the
// player, the song, and each character slot's state as its routine changes it.
struct PlaceStep : Step {
  std::int64_t y = 0;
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
  each_step_line(named, [&](const std::string& line) {
    PlaceStep s;
    static_cast<Step&>(s) = step_of(line);
    if (s.game_state == "main_load_screen" && !map_name) map_name = field(line, "map.name");
    s.y = std::stoll(field(line, "corve.y").value_or("0"));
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
  });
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
// flag and fires at once, in no shape) has it skipped first.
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
  // The start save laid by the road's own reading of a save's bytes.
  engine::save_files::write(app / "saves",
                            engine::save_files::Write{.bytes = ::testing::road::saves::bytes_of(::testing::road::start_of(m)),
                                                      .number = 1, .replaces = std::nullopt},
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

// A spawn as a failure tells it.
std::string spawn_text(const game::records::maps::Spawn& s) {
  return fmt::format("kind {} at {},{} heading {} step {} from difficulty {}", s.kind, s.x, s.z, s.heading, s.flags,
                     s.min_difficulty);
}

// A body's distance from a wall it is pushed against, world units: the
// player's radius, with room for the steps' rounding.
constexpr std::int64_t LEAST_GAP = 256, MOST_GAP = 2048;

TEST(road, every_place_is_entered_from_a_save_at_its_start_walked_into_its_walls_drawn_as_its_own_and_sounds_its_song) {
  Prepared& p = prepared();
  ASSERT_TRUE(std::holds_alternative<records::Ready>(p.ended)) << records::debug_text(p.ended);
  auto read = game::data::GameData::read(p.data);
  ASSERT_TRUE(read) << read.error();
  // What the disc holds of each place: every expectation below.
  const auto& laid = p.planned.places;
  ASSERT_EQ(laid.size(), plan::PLACES);
  std::vector<std::size_t> places;
  if (const char* only = std::getenv("ROAD_PLACES")) {
    std::istringstream in(only);
    for (std::size_t m; in >> m;) places.push_back(m);
  } else {
    for (std::size_t m = 0; m < plan::PLACES; ++m) places.push_back(m);
  }
  for (const std::size_t m : places) {
    const ::testing::road::Place& plan_place = laid[m];
    const std::string name = plan_place.name;
    SCOPED_TRACE(fmt::format("map {} ({})", m, name));
    const auto* record = read->map(name);
    ASSERT_NE(record, nullptr);
    // Its spawns converted as the disc holds them.
    std::vector<std::string> converted, spawned;
    for (const auto& spawn : record->spawns)
      if (spawn.kind >= 0) converted.push_back(spawn_text(spawn));
    for (const auto& spawn : plan_place.spawns) spawned.push_back(spawn_text(spawn));
    EXPECT_EQ(converted, spawned) << "the place's spawns as converted";
    // And its room grid (none where the release names none).
    const auto& grid = record->rooms;
    if (plan_place.has_rooms) {
      const auto& b = plan_place.room_bounds;
      EXPECT_EQ((std::array{grid.min_x, grid.max_x, grid.min_z, grid.max_z}), b) << "the room grid's bounds as converted";
      EXPECT_EQ(grid.rows, (b[3] - b[2]) / 40) << "the room grid's rows as converted";
      EXPECT_EQ(grid.cells, plan_place.rooms) << "the room grid as converted";
    } else {
      EXPECT_EQ(grid.cells, std::vector<std::uint8_t>{}) << "a room grid the disc does not hold";
    }
    // And its rooms' music layer words.
    std::vector<std::vector<std::uint16_t>> words;
    for (const auto& layers : record->music_room_layers) words.push_back(layers.layers);
    EXPECT_EQ(words, std::vector<std::vector<std::uint16_t>>{plan_place.room_layers}) << "the rooms' music layers as converted";
    const bool scene_at_once = std::any_of(plan_place.events.begin(), plan_place.events.end(),
                                           [](const auto& e) { return e.needed_flag == 0 && e.trigger == 0; });
    const PlaceRun place = play_place(m, scene_at_once);
    const RoadRun& run = place.run;
    ASSERT_TRUE(run.status) << run.status.error();
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    // The map the load took over is the release's place of that number.
    EXPECT_EQ(place.map_name, name);

    // In play at the save's point and as it faces, and all along from the walk's start.
    const auto in_play = std::find_if(place.steps.begin(), place.steps.end(),
                                      [](const PlaceStep& s) { return s.game_state == "in_game"; });
    ASSERT_NE(in_play, place.steps.end());
    const auto& entry = plan_place.entry;
    EXPECT_EQ(in_play->x, entry[0]);
    EXPECT_EQ(in_play->z, entry[1]);
    EXPECT_EQ(in_play->heading, ::testing::road::start_of(m).corve.heading);
    const PlaceStep* start = place.at(PLACE_WALK);
    const PlaceStep* end = place.at(PLACE_FRAMES - 1);
    ASSERT_TRUE(start && end);
    ASSERT_EQ(start->game_state, "in_game");
    const plan::Room& room = plan_place.room;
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

    // Each of the spawns the disc gives it came and its routine moved it or
    // made it act, as many as the place lets live; the spawns past that
    // never came.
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
    // The old town holds its creatures back until its water works are
    // reached, which the start's save has not.
    const bool held = name == "map2_s00";
    if (held) {
      EXPECT_TRUE(came.empty()) << "a creature came in the old town before its water works";
    }
    for (const auto& spawn : plan_place.spawns) {
      if (held) continue;
      // The first comes in every place.
      if (spawns++ == 0) {
        EXPECT_TRUE(came.contains(spawn.kind)) << "the disc's first spawn, kind " << int{spawn.kind} << ", never came";
      }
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
      EXPECT_GT(shown.first + shown.second + shown.before, filled) << "frame " << frame;
      EXPECT_GT(shown.second, 0.02) << "frame " << frame;
    }

    // Its record names the song its number gives, and the song that plays
    // (that one, or the one the place's routine chooses where the record
    // names none) is asked for as it is entered (song n loads by entry n of
    // the song loads) and no other ever starts (song n starts as number
    // 768 + n).
    const plan::Music music = plan::music_of(m, name);
    EXPECT_EQ(record->song, music.song);
    const auto& loads = p.planned.d.sounds.song_loads;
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
      const Heard heard = song_heard(sound, p.planned.d.sounds.pitches);
      EXPECT_EQ(heard.song, music.plays) << heard.strength << " against " << heard.next;
      EXPECT_GT(heard.strength, 2 * heard.next);
    }
    // The layered place: its song's layers heard as the rooms' words choose.
    if (name == plan::LAYERED_PLACE) {
      expect_layers_heard(run, std::vector<Step>(place.steps.begin(), place.steps.end()), plan_place,
                          p.planned.d.sounds.pitches);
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
