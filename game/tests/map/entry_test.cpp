// Every road into a map over the synthetic data folder, and the set-up the
// roads' callers run first.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/states.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/sound/sound_fixture.hpp"

namespace game::map::enter {
namespace {

using game::testing::Host;

struct Entry : Host {
  Entry() { world.sound.requests.recording = true; }
  records::maps::Map& map() { return data->maps.maps[0]; }

  // Steps the game until it is in play or `limit` steps have run; answers
  // the entry steps seen, each once, in order.
  std::vector<std::int32_t> run_to_play(int limit = 4000) {
    std::vector<std::int32_t> seen;
    for (int i = 0; i < limit && world.game_state != GameState::InGame; ++i) {
      const std::int32_t s = world.steps[0];
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      step();
    }
    return seen;
  }
  // Whether the steps seen run along `want` in order from its first (a game
  // step may run more than one pass, so some steps can pass unseen; none
  // off the road may appear).
  static bool runs_through(const std::vector<std::int32_t>& seen, const std::vector<std::int32_t>& want) {
    if (seen.empty() || seen[0] != want[0]) return false;
    std::size_t i = 0;
    for (const std::int32_t w : want) {
      if (i < seen.size() && seen[i] == w) ++i;
    }
    return i == seen.size();
  }
  // A new game run into play in the first place.
  void new_game_in_play() {
    new_save(world, 1);
    init_world(world, io);
    world.entry_mode = NEW_GAME;
    take_over_map(world, 0);
    states::go_to(world, GameState::LoadScreen);
    run_to_play();
  }
  bool recorded(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded;
    return std::find(r.begin(), r.end(), n) != r.end();
  }
};

TEST(entry_setup, new_save_difficulty_and_fields) {
  Entry e;
  struct Case {
    std::int32_t choice, difficulty;
  };
  for (const Case& c : {Case{-3, -1}, Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{7, 1}}) {
    e.world.save.map = 5;
    e.world.save.items[3].item = 40;
    new_save(e.world, c.choice);
    EXPECT_EQ(e.world.save.difficulty, c.difficulty) << c.choice;
  }
  const auto& s = e.world.save;
  EXPECT_EQ(s.map, 0);
  EXPECT_EQ(s.items[3].item, 255);
  EXPECT_EQ(s.enemy_states[44], ~0u);
  EXPECT_EQ(s.paper_map, 1);
  EXPECT_EQ(s.slots_used, 8);
  EXPECT_EQ(s.health, 409600);
  EXPECT_EQ(e.world.corve.health, 409600);
}

TEST(entry_setup, init_world_clamps_the_save) {
  struct Case {
    std::uint8_t slots, slots_after;
    std::int32_t health, health_after;
  };
  for (const Case& c : {Case{0, 8, 0, 1}, Case{8, 8, 1, 1}, Case{9, 9, 2, 2}, Case{40, 40, 409600, 409600},
                        Case{41, 40, 409601, 409600}}) {
    Entry e;
    e.world.save.slots_used = c.slots;
    e.world.save.health = c.health;
    init_world(e.world, e.io);
    EXPECT_EQ(e.world.save.slots_used, c.slots_after) << int(c.slots);
    EXPECT_EQ(e.world.corve.health, c.health_after) << c.health;
  }
  {
    Entry e;
    auto& env = e.world.environment;
    env.refresh_request = env.refreshed = env.same_preset = 1;
    init_world(e.world, e.io);
    EXPECT_EQ(env.refresh_request, 0);
    EXPECT_EQ(env.refreshed, 0);
    EXPECT_EQ(env.same_preset, 0);
  }
  for (const auto& [difficulty, limit] : {std::pair{-1, 20480}, std::pair{0, 10240}, std::pair{1, 7372}}) {
    Entry e;
    e.world.save.difficulty = difficulty;
    init_world(e.world, e.io);
    EXPECT_EQ(e.world.corve.timer_limit, limit);
  }
}

TEST(entry_setup, init_world_builds_the_ramp_glow_and_held_weapon) {
  Entry e;
  auto& s = e.world.save;
  s.equipped_weapon = 0x81;  // weapon 1, no ammunition slot counted
  s.items[2] = {0x81, 6, 0, 0};
  s.items[5] = {0xA1, 30, 0, 0};
  init_world(e.world, e.io);
  const auto& ramp = e.world.effects.ramp;
  // Levels 32, 64, 96, 128; past the fourth a level reads 0.
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[1], 8);
  EXPECT_EQ(ramp[4], 32);
  EXPECT_EQ(ramp[28], 128);
  EXPECT_EQ(ramp[29], 112);
  ASSERT_EQ(e.world.map.chunks.glow_points.size(), 1u);
  EXPECT_EQ(e.world.map.chunks.glow_points[0][1], 200);
  EXPECT_TRUE(e.world.map.chunks.glow_asked.waiting());
  EXPECT_EQ(e.world.held.weapon, 1);
  EXPECT_EQ(e.world.held.count, 6);
  EXPECT_EQ(e.world.held.slot, 2);
  EXPECT_EQ(e.world.held.loaded, 0);
  s.equipped_weapon = 0x41;  // -64 and above: none
  init_world(e.world, e.io);
  EXPECT_EQ(e.world.held.weapon, -1);
  EXPECT_EQ(e.world.held.slot, -1);
  s.equipped_weapon = 0x81 | 0x20;  // 0xA1: the ammunition is counted
  s.items[2] = {0xA1, 6, 0, 0};
  s.items[5] = {0xC1, 30, 0, 0};
  init_world(e.world, e.io);
  EXPECT_EQ(e.world.held.weapon, 0x21);
  EXPECT_EQ(e.world.held.loaded, 30);
}

// The glow picture is asked once a World and kept from one place to the next.
TEST(entry_setup, the_glow_picture_taken_at_the_first_entry_stays_usable_at_the_next) {
  Entry e;
  engine::assets::Picture glow{2, 2, 1, std::vector<std::uint8_t>(16, 200)};
  ASSERT_TRUE(engine::named::write_record(e.root / "data", "pictures3d/glow", glow).ok());
  engine::log::Capture log;
  // The chunk table is the default one after each entry, with no map: one
  // is set as the place's entry would.
  const auto settle = [&] {
    chunks::set_map(e.world, 0);
    for (int i = 0; i < 8 && e.world.map.chunks.glow_state == 2; ++i) {
      e.loads.settle();
      game::files::queue::update_from(e.world.files, e.loads, e.textures, game::files::queue::Mode::AtOnce);
      chunks::choose_chunks(e.world, e.loads);
    }
  };
  init_world(e.world, e.io);
  settle();
  EXPECT_EQ(e.world.map.chunks.glow_state, 1);
  for (int entry = 2; entry <= 3; ++entry) {
    init_world(e.world, e.io);
    settle();
    EXPECT_EQ(e.world.map.chunks.glow_state, 1) << "entry " << entry;
    ASSERT_TRUE(e.world.map.chunks.glow.has_value()) << "entry " << entry;
    EXPECT_EQ(e.world.map.chunks.glow->texels, glow.texels);
  }
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("the glow picture"), std::string::npos) << line;
}

TEST(entry_setup, take_over_map_names_the_map_and_resets_its_parts) {
  Entry e;
  e.world.map.probe = rooms::Probe{1, 2, 3, 4};
  e.world.chars.spawn_steps.resize(3);
  e.world.effects.long_lasting = 9;
  take_over_map(e.world, 1);
  EXPECT_EQ(e.world.map.name, "map0_s01");
  EXPECT_EQ(e.world.map.probe, rooms::Probe{});
  EXPECT_EQ(e.world.sound.requests.chosen_song, 2);
  EXPECT_TRUE(e.world.chars.spawn_steps.empty());
  EXPECT_EQ(e.world.chars.tendraks.preferred[5], 0x05);
  EXPECT_EQ(e.world.chars.hovrak.flap_rate, 0xD000);
  EXPECT_EQ(e.world.chars.holleks.run_pace, 0x18000);
  EXPECT_EQ(e.world.effects.long_lasting, 0);
  EXPECT_EQ(e.world.chars.map_anims.size(), 1u);
  // Past the file table or negative: no name, no record.
  take_over_map(e.world, 400);
  EXPECT_EQ(e.world.map.name, "");
  EXPECT_TRUE(e.world.chars.map_anims.empty());
  take_over_map(e.world, -2);
  EXPECT_EQ(e.world.map.name, "");
}

TEST(entry_setup, start_map_read_asks_pictures_and_keyframes) {
  const auto asked = [](const world::World& w, std::string_view name) {
    return std::any_of(w.effects.named_pictures.begin(), w.effects.named_pictures.end(),
                       [name](const auto& p) { return p.first == name; });
  };
  {
    Entry e;
    start_map_read(e.world, e.io, 1);
    EXPECT_TRUE(asked(e.world, "glass"));
  }
  {
    Entry e;
    e.world.save.set_story_flag(47);
    start_map_read(e.world, e.io, 1);
    EXPECT_FALSE(asked(e.world, "glass"));
  }
  Entry e;
  start_map_read(e.world, e.io, 29);
  EXPECT_TRUE(asked(e.world, "wave_reflection"));
  // Keyframes once per map, but every time on map 37.
  const std::uint32_t before = e.world.files.requested;
  start_map_read(e.world, e.io, 29);
  EXPECT_EQ(e.world.files.requested, before + 1);  // the picture only
  start_map_read(e.world, e.io, 37);
  const std::uint32_t at_37 = e.world.files.requested;
  start_map_read(e.world, e.io, 37);
  EXPECT_EQ(e.world.files.requested, at_37 + 1);
  EXPECT_EQ(e.world.corve.map_keyframes.chosen_for, 37u);
  EXPECT_EQ(mesh_state(5), 34u);
  EXPECT_EQ(mesh_state(33), 19u);
  EXPECT_EQ(mesh_state(-1), 1u);
}

TEST(entry_roads, a_new_game_runs_from_load_screen_to_play) {
  Entry e;
  new_save(e.world, 1);
  init_world(e.world, e.io);
  e.world.entry_mode = NEW_GAME;
  take_over_map(e.world, 0);
  states::go_to(e.world, GameState::LoadScreen);
  const auto seen = e.run_to_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  EXPECT_TRUE(Entry::runs_through(seen, {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << ::testing::PrintToString(seen);
  EXPECT_EQ(e.world.play_state, PlayState::Gameplay);
  EXPECT_EQ(e.world.map.entry.entered, 0);
  EXPECT_EQ(e.world.chars.limit, 5u);
  EXPECT_TRUE(e.recorded(19));
  EXPECT_EQ(e.world.map.entry.show_player_while_loading, 0);
}

TEST(entry_roads, a_continue_shows_the_player_while_loading) {
  Entry e;
  init_world(e.world, e.io);
  e.world.entry_mode = CONTINUE;
  take_over_map(e.world, 0);
  states::go_to(e.world, GameState::LoadScreen);
  bool shown = false;
  for (int i = 0; i < 4000 && e.world.game_state != GameState::InGame; ++i) {
    e.step();
    shown = shown || e.world.map.entry.player_shown == 1;
  }
  EXPECT_EQ(e.world.game_state, GameState::InGame);
  EXPECT_TRUE(shown);
}

// A load takes the carried items' bits and the light's switch from the save,
// whatever the session before had, and play keeps the light as loaded.
TEST(entry_roads, a_loaded_save_carries_its_items_and_keeps_its_light_in_play) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> items;
    std::uint32_t toggles;
    std::uint8_t bits;
    bool on;
  };
  const Case cases[] = {{"the light and the radio, the light on", {224, 225}, 0, 3, true},
                        {"the light, switched off", {224}, 2, 2, false},
                        {"the radio only", {40, 225}, 3, 1, false},
                        {"nothing carried", {}, 2, 0, false},
                        {"a new game's clear toggle, nothing carried", {}, 0, 0, false}};
  for (const auto& c : cases) {
    Entry e;
    // The session before carried the opposite.
    e.world.save.items[0] = {c.bits == 3 ? std::uint8_t{40} : std::uint8_t{224}, 1, 0, 0};
    e.world.save.items[1] = {c.bits == 3 ? std::uint8_t{40} : std::uint8_t{225}, 1, 0, 0};
    e.world.save.slots_used = 8;
    items::inventory::renew_carried(e.world);
    maps::flashlight::set(e.world, !c.on);
    saves::record::Save loaded;
    for (std::size_t i = 0; i < c.items.size(); ++i) loaded.items[i] = {c.items[i], 1, 0, 0};
    loaded.slots_used = 8;
    loaded.item_toggles = c.toggles;
    loaded.health = 409600;
    e.world.save = loaded;
    init_world(e.world, e.io);
    e.world.entry_mode = CONTINUE;
    take_over_map(e.world, 0);
    states::go_to(e.world, GameState::LoadScreen);
    e.run_to_play();
    ASSERT_EQ(e.world.game_state, GameState::InGame) << c.what;
    EXPECT_EQ(e.world.corve.item_bits, c.bits) << c.what;
    for (int i = 0; i < 30; ++i) e.step();
    EXPECT_EQ(e.world.map.light_on & 1, c.on ? 1 : 0) << c.what;
    EXPECT_EQ(e.world.environment.flashlight_weight > 0, c.on) << c.what << ": the light fades in";
    EXPECT_EQ(e.world.save.item_toggles, c.toggles) << c.what << ": the save's toggles as they were";
  }
}

TEST(entry_roads, a_door_within_the_map_skips_to_step_7_and_restarts_at_1) {
  Entry e;
  init_world(e.world, e.io);
  take_over_map(e.world, 0);
  e.world.entry_mode = ROOM_CHANGE;
  e.world.events.current.flags = 2;  // restart the map at step 1
  e.world.events.current.sound_pair = 1;
  e.world.events.target_x = 4096;
  states::go_to(e.world, GameState::LoadScreen);
  const auto seen = e.run_to_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame);
  EXPECT_TRUE(Entry::runs_through(seen, {0, 7, 8, 9, 10, 11, 12})) << ::testing::PrintToString(seen);
  EXPECT_EQ(e.world.steps[0], 1);
  EXPECT_EQ(e.world.corve.x, 4096);
  EXPECT_TRUE(e.recorded(1303));  // the pair's second sound on arrival
}

TEST(entry_roads, the_delayed_door_sounds_play_on_the_21st_step) {
  Entry e;
  e.world.entry_mode = ROOM_CHANGE;
  e.world.play_flags.set(flag_words::play::DOOR_SOUNDS_PENDING);
  e.world.events.pair_7_byte = 0;
  for (int i = 0; i < 20; ++i) enter_step(e.world, e.io);
  EXPECT_FALSE(e.recorded(1502));
  enter_step(e.world, e.io);
  const auto& r = e.world.sound.requests.recorded;
  const auto first = std::find(r.begin(), r.end(), 1502);
  ASSERT_NE(first, r.end());
  EXPECT_NE(std::find(first, r.end(), 1501), r.end());
  EXPECT_FALSE(e.world.play_flags.has(flag_words::play::DOOR_SOUNDS_PENDING));
}

TEST(entry_roads, weather_words_by_weather_and_light_kind) {
  struct Case {
    std::int8_t weather, light_kind;
    std::uint32_t system;
    std::uint8_t light_after;
  };
  for (const Case& c : {Case{0, 0, 0x10000, 0}, Case{1, 0, 0x14900, 0}, Case{2, 1, 0x5B40, 1},
                        Case{5, 4, 0x108024, 4}, Case{6, 2, 0x1902D, 3}, Case{3, 12, 0, 12}}) {
    Entry e;
    e.map().weather = c.weather;
    e.map().light_kind = c.light_kind;
    e.world.map.name = "map0_s00";
    enter_map(e.world, e.io);
    EXPECT_EQ(e.world.effects.weather.system, c.system) << int(c.weather) << " " << int(c.light_kind);
    EXPECT_EQ(e.world.effects.weather.light_kind, c.light_after);
  }
}

TEST(entry_roads, the_snow_map_comes_by_name_unless_the_place_gives_it_and_the_pool_keeps_the_weather_code) {
  static constexpr maps::places::PlaceEntry GIVES[] = {{.name = "map6_s03", .snow_map = 4}};
  struct Case {
    const char* name;
    bool place;
    std::uint8_t snow_map;
    std::int32_t rain;  // heavy rain asked: a rain map is wet at once
  };
  for (const Case& c : {Case{"map0_s00", false, 0, 135000}, Case{"map6_s03", false, 20, 135000},
                        Case{"map7_s03", false, 21, 7}, Case{"map1_s01", false, 255, 7}, Case{"map0_s0", false, 255, 7},
                        Case{"map6_s03", true, 4, 135000}, Case{"map2_s02", false, 8, 7}}) {
    Entry e;
    if (c.place) e.world.places = GIVES;
    e.map().name = c.name;
    e.map().weather = 6;
    e.world.map.name = c.name;
    e.world.effects.weather.rain = 7;
    enter_map(e.world, e.io);
    EXPECT_EQ(e.world.effects.weather.snow_map, c.snow_map) << c.name << " " << c.place;
    EXPECT_EQ(e.world.effects.weather.rain, c.rain) << c.name;
    // The pool keeps the room's weather code whether or not the place has weather.
    EXPECT_EQ(e.world.effects.particles.room_weather, 6) << c.name;
  }
}

TEST(entry_roads, a_door_within_the_map_may_change_the_weather) {
  for (const bool asked : {false, true}) {
    Entry e;
    e.world.map.name = "map0_s00";
    e.world.effects.weather.light_kind = 1;
    e.world.effects.particles.room_weather = 1;
    e.world.events.door_weather_flags = asked ? 3 : 2;
    e.world.events.door_weather = 2;  // heavy snow
    enter_room(e.world, e.io);
    const auto& w = e.world.effects.weather;
    EXPECT_EQ(e.world.effects.particles.room_weather, asked ? 2 : 1);
    EXPECT_EQ(w.system, asked ? 0x5B40u : 0u);  // light kind 1 adds nothing
    EXPECT_EQ(w.heavy, asked ? 1 : 0);
  }
}

TEST(entry_roads, the_map_roads_ask_the_item_pictures_and_the_door_within_does_not) {
  for (const std::int32_t road : {NEW_GAME, ROOM_CHANGE}) {
    Entry e;
    init_world(e.world, e.io);
    take_over_map(e.world, 0);
    e.world.entry_mode = road;
    states::go_to(e.world, GameState::LoadScreen);
    e.run_to_play();
    ASSERT_EQ(e.world.game_state, GameState::InGame) << road;
    const bool map_road = road == NEW_GAME;
    EXPECT_EQ((e.world.item_pictures & items::files::SHARED_ASKED) != 0, map_road) << road;
    EXPECT_EQ(e.world.map.entry.item_files & 1, map_road ? 1 : 0) << road;
  }
}

}  // namespace
}  // namespace game::map::enter

namespace game::map::enter {
namespace {

TEST(entry_roads, the_demo_waits_1200_frames_and_retries_five_times) {
  Entry e;
  e.data->tables.demos = {{9001, 9002}};  // files the folder does not hold
  e.world.entry_mode = DEMO;
  start_up(e.world, e.io);
  EXPECT_EQ(e.world.steps[0], 1);
  EXPECT_EQ(e.world.steps[3], 1);
  const auto quiet = [&e] {
    auto& r = e.world.sound.requests;
    r.task_pending = false;
    r.head_kind = 0;
  };
  quiet();
  e.world.steps[3] = 1200;
  start_up(e.world, e.io);
  EXPECT_EQ(e.world.map.entry.demo_tries, 0);
  for (int t = 1; t <= 4; ++t) {
    e.world.steps[3] = 1201;
    start_up(e.world, e.io);
    e.loads.settle();
    EXPECT_EQ(e.world.map.entry.demo_tries, t);
    EXPECT_EQ(e.world.steps[3], 1201);
  }
  start_up(e.world, e.io);
  EXPECT_EQ(e.world.map.entry.demo_tries, 0);
  EXPECT_EQ(e.world.steps[3], 0);
  EXPECT_EQ(e.world.steps[0], 1);
}

}  // namespace
}  // namespace game::map::enter

namespace game::map::enter {
namespace {

TEST(entry_roads, a_door_to_another_map_takes_it_over_and_places_the_player) {
  Entry e;
  init_world(e.world, e.io);
  take_over_map(e.world, 0);
  e.world.save.map = 1;
  e.world.entry_mode = MAP_CHANGE;
  e.world.events.current.flags = 1 | 2 | 4;  // renew the libraries, restart at 1, keep the ambience
  e.world.events.current.sound_pair = 0;
  e.world.events.target_x = -4096;
  e.world.events.target_z = 8192;
  e.world.fade.status = 8 | 3;
  states::go_to(e.world, GameState::LoadScreen);
  const auto seen = e.run_to_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  EXPECT_TRUE(Entry::runs_through(seen, {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << ::testing::PrintToString(seen);
  EXPECT_EQ(e.world.map.name, "map0_s01");
  EXPECT_EQ(e.world.corve.x, -4096);
  EXPECT_EQ(e.world.corve.z, 8192);
  EXPECT_EQ(e.world.steps[0], 1);
  EXPECT_EQ(e.world.fade.status & 0xC, 8 | 4);  // the white bit kept, the fade started again
  EXPECT_TRUE(e.recorded(1301));
}

TEST(entry_roads, a_door_after_an_entry_starts_the_song_and_ambience_of_the_place_it_leads_to) {
  Entry e;
  // Each place its own song and ambience, each loaded by its own request.
  e.data->maps.maps[0].song = 2;
  e.data->maps.maps[0].ambience = 0;
  e.data->maps.maps[1].song = 3;
  e.data->maps.maps[1].ambience = 1;
  e.data->sounds.song_loads = {0, 0, 36, 37};
  e.data->sounds.ambience_loads = {50, 51};
  e.new_game_in_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  ASSERT_TRUE(e.recorded(36));
  e.world.sound.requests.recorded.clear();
  // Through a door to the second place.
  e.world.save.map = 1;
  e.world.entry_mode = MAP_CHANGE;
  e.world.events.current.flags = 0;
  states::go_to(e.world, GameState::LoadScreen);
  e.run_to_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  EXPECT_EQ(e.world.map.name, "map0_s01");
  EXPECT_TRUE(e.recorded(37)) << "the second place's song was never loaded";
  EXPECT_TRUE(e.recorded(51)) << "the second place's ambience was never loaded";
}

}  // namespace
}  // namespace game::map::enter

namespace game::map::enter {
namespace {

constexpr std::uint16_t DOOR = 1290, ARRIVAL = 1291, OTHER = 1281;

// The voice that effect n last started on (past the list when none).
std::size_t voice_of(const Entry& e, std::uint16_t n) {
  const auto& numbers = e.world.sound.requests.effect_numbers;
  return static_cast<std::size_t>(std::find(numbers.begin(), numbers.end(), n) - numbers.begin());
}

// In play in the first place, with a bank to sound from and every effect on
// one key but the door's own (the weapons' loops, stopped on each entry,
// share the others'); then through a door of sound pair 1 by the play state
// `door`, up to the load screen. Answers the door sound's voice.
std::size_t through_door(Entry& e, PlayState door) {
  e.data->tables.sound_pairs = {{1300, 1301}, {DOOR, ARRIVAL}};
  e.data->maps.maps[0].ambience = 0;
  e.data->maps.maps[1].ambience = 1;
  e.data->sounds.ambience_loads = {0, 0};  // the ambience loads ask for nothing
  e.data->sounds.sound_effects.assign(24, data::SoundEffect{.tone = 0, .bank = 3, .program = 0, .note = 60});
  e.data->sounds.sound_effects[DOOR - 1280].note = 64;
  e.new_game_in_play();
  EXPECT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  e.world.sound.voices.open_bank(3, sound::testing::bank({sound::testing::tone()}));
  sound::requests::tasks::request(e.world, OTHER);  // an effect of the place left
  auto& ev = e.world.events;
  ev.running = 0;
  ev.current = {};
  ev.current.sound_pair = 1;
  ev.current.map = 1;
  e.world.play_state = door;
  play::play_states::run(e.world, e.io);
  EXPECT_EQ(e.world.game_state, GameState::LoadScreen);
  e.world.sound.requests.recorded.clear();
  return voice_of(e, DOOR);
}

// A door into a place of other ambience. The area change plays the door's
// sound and keeps it as the area's sound set; the next place's ambience
// start cuts every effect but that one, which sounds on until the arrival
// at the map lets it go: a cut after the arrival takes it too.
TEST(entry_roads, a_doors_sound_outlasts_the_next_places_ambience_cut_until_the_arrival) {
  Entry e;
  const std::size_t door = through_door(e, PlayState::LoadArea);
  const std::size_t other = voice_of(e, OTHER);
  auto& voices = e.world.sound.voices.voices;
  ASSERT_LT(door, voices.size());
  ASSERT_LT(other, voices.size());
  ASSERT_EQ(voices[door].sounding, 1);
  for (int i = 0; i < 4000 && e.world.steps[0] < 11; ++i) e.step();
  ASSERT_EQ(e.world.steps[0], 11) << "the entry never passed the ambience start";
  ASSERT_TRUE(e.recorded(17)) << "the second place's ambience cut nothing";
  EXPECT_EQ(voices[other].sounding, 0) << "the cut spared an effect of the place left";
  EXPECT_EQ(voices[door].sounding, 1) << "the ambience's cut stopped the door's own sound";
  e.run_to_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  EXPECT_TRUE(e.recorded(ARRIVAL));
  EXPECT_EQ(voices[door].sounding, 1);
  sound::requests::tasks::request(e.world, 17);
  EXPECT_EQ(voices[door].sounding, 0) << "the door's sound is still kept after the arrival";
}

// The door into the next area of the same map keeps its sound the same
// way: a cut of every effect during the entry spares it, one after the
// arrival does not.
TEST(entry_roads, the_next_areas_door_keeps_its_sound_through_the_entry_until_the_arrival) {
  Entry e;
  const std::size_t door = through_door(e, PlayState::LoadAreaNext);
  auto& voices = e.world.sound.voices.voices;
  ASSERT_LT(door, voices.size());
  for (int i = 0; i < 4000 && e.world.steps[0] < 11; ++i) e.step();
  ASSERT_EQ(e.world.steps[0], 11);
  sound::requests::tasks::request(e.world, 17);
  EXPECT_EQ(voices[door].sounding, 1) << "a cut during the entry stopped the door's sound";
  e.run_to_play();
  ASSERT_EQ(e.world.game_state, GameState::InGame) << "stuck at step " << e.world.steps[0];
  ASSERT_TRUE(e.recorded(ARRIVAL));
  sound::requests::tasks::request(e.world, 17);
  EXPECT_EQ(voices[door].sounding, 0) << "the door's sound is still kept after the arrival";
}

}  // namespace
}  // namespace game::map::enter
