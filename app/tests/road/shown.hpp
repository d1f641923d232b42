#pragma once
// What the game shows of a save it loaded, field by field of the road's own
// layout: each field by the named value that tells it (the load screen's
// place, room and story flags; the player where he stands in play; the
// save's own values; the inventory as its ordered list and the weapon in
// hand), so that a field the load drops, or two fields the game's writer
// and reader swap alike, show against the save the road laid.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/tests/road/runs.hpp"
#include "testing/src/road/listing.hpp"
#include "testing/src/road/saves.hpp"

namespace quellmoor_vantorel::road_runs {

// The fields no routine of the game reads, so that nothing it shows tells
// them: only the save it writes again holds them.
inline const std::set<std::string> NOT_SHOWN = {"unnamed", "next_place", "used_spawn_points", "spawn_word"};

// The story flags a save holds set, as a list "3 99 1200".
inline std::string flags_text(const std::vector<std::size_t>& flags) {
  return flags.empty() ? "none" : fmt::format("{}", fmt::join(flags, " "));
}

// The step line of game frame `frame`, or none.
inline std::optional<std::string> step_line(const fs::path& named, double frame) {
  std::optional<std::string> out;
  each_step_line(named, [&](const std::string& line) {
    if (!out && std::stod(field(line, "time").value_or("0")) == frame) out = line;
  });
  return out;
}

// Each field of the road's layout as the game shows it after the load that
// reached play at game frame `in`: the first step of the load screen before
// it (before the place's entry sets flags of its own) tells the place, the
// room and the story flags; the first step in play the rest. The story
// flags read as the flags set, the save point's place as its name.
inline std::map<std::string, std::string> shown_after_load(const fs::path& named, double in) {
  std::map<std::string, std::string> out;
  std::optional<std::string> loading;
  bool on_screen = false;
  each_step_line(named, [&](const std::string& line) {
    if (std::stod(field(line, "time").value_or("0")) >= in) return;
    const bool loads = field(line, "game_state") == "main_load_screen";
    if (loads && !on_screen) loading = line;
    on_screen = loads;
  });
  const auto playing = step_line(named, in);
  if (!loading || !playing) return out;
  out["map"] = field(*loading, "map").value_or("");
  out["room"] = field(*loading, "room").value_or("");
  std::vector<std::size_t> flags;
  for (std::size_t at = loading->find("\"flag."); at != std::string::npos; at = loading->find("\"flag.", at + 1)) {
    const std::size_t colon = loading->find("\":", at);
    if (loading->substr(colon + 2, 1) == "1") flags.push_back(std::stoul(loading->substr(at + 6, colon - at - 6)));
  }
  out["story_flags"] = flags_text(flags);
  const std::string& p = *playing;
  for (const char* axis : {"x", "z", "heading"}) out[fmt::format("corve.{}", axis)] = field(p, fmt::format("corve.{}", axis)).value_or("");
  out["location"] = field(p, "save.location").value_or("");
  const auto items = listed(p, "save.items");
  constexpr const char* SLOT[] = {"item", "count", "command", "sort_key"};
  for (std::size_t i = 0; i < items.size(); ++i) out[fmt::format("items[{}].{}", i / 4, SLOT[i % 4])] = items[i];
  const auto enemies = listed(p, "save.enemy_states");
  for (std::size_t i = 0; i < enemies.size(); ++i) out[fmt::format("enemy_states[{}]", i)] = enemies[i];
  for (const char* key :
       {"health", "slots_used", "equipped_weapon", "inventory_flags", "item_toggles", "paper_map", "paper_maps",
        "health_saturation", "walk_distance", "run_distance", "play_time", "play_time_laps", "difficulty", "renfold",
        "special_items"})
    if (auto v = field(p, fmt::format("save.{}", key))) out[key] = *v;
  for (const char* key :
       {"saves_made", "continues", "fight_kills", "shot_kills", "items_picked_up", "games_cleared", "endings_cleared",
        "ending_reached", "aim_time", "shots", "close_shots", "middle_shots", "far_shots", "dark_shots", "middle_hits",
        "far_hits", "dark_hits", "blows", "blow_hits", "strong_attacks"})
    if (auto v = field(p, fmt::format("save.stats.{}", key))) out[fmt::format("stats.{}", key)] = *v;
  // The inventory's item numbers in order, and the weapon in hand: its
  // code and slot, the shots in it and the rounds of its ammunition.
  out["slots"] = fmt::format("{}", fmt::join(listed(p, "items.slots"), " "));
  out["weapon"] = fmt::format("{}", fmt::join(listed(p, "items.weapon"), " "));
  out["ammo"] = fmt::format("{}", fmt::join(listed(p, "items.ammo"), " "));
  return out;
}

// What the game is to show of `save` once it loaded it, as the road works
// it out from the save alone: each field as the save holds it (the story
// flags as the flags set, the save point's place by its name), the
// inventory's items in their order, and the weapon in hand as the load
// takes it up: the equipped weapon's code (its low six bits) and the first
// slot holding it, the shots that slot holds and the rounds of the first
// slot holding its ammunition (the weapon's number + 32).
inline std::map<std::string, std::string> to_show(const ::testing::road::saves::Save& save) {
  namespace saves = ::testing::road::saves;
  std::map<std::string, std::string> out = saves::fields(save);
  for (const std::string& k : NOT_SHOWN) out.erase(k);
  out["story_flags"] = flags_text(save.flags_set());
  out["location"] = std::string(::testing::road::listing::location_name(static_cast<std::uint8_t>(save.location)));
  std::vector<int> slots;
  for (const saves::Slot& s : save.items) slots.push_back(s.item);
  out["slots"] = fmt::format("{}", fmt::join(slots, " "));
  const auto first = [&](int item) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < save.items.size(); ++i)
      if (save.items[i].item == item) return i;
    return std::nullopt;
  };
  const int e = save.equipped_weapon;
  if (e >= 128 && e < 192) {
    const auto gun = first(e);
    const auto rounds = first(e + 32);
    out["weapon"] = fmt::format("{} {}", e & 0x3F, gun ? static_cast<int>(*gun) : -1);
    out["ammo"] = fmt::format("{} {}", gun ? save.items[*gun].count : 0, rounds && e >= 160 ? save.items[*rounds].count : 0);
  } else {
    out["weapon"] = "-1 -1";
    out["ammo"] = "0 0";
  }
  return out;
}

// Each field the load was to show and did not, with what it showed; the
// play clock within `clock_slack` of the save's, as it runs in play.
inline void expect_shown(const std::map<std::string, std::string>& shown, const ::testing::road::saves::Save& save,
                         std::int64_t clock_slack) {
  ASSERT_FALSE(shown.empty()) << "no load screen and play after it";
  std::vector<std::string> wrong;
  for (const auto& [k, want] : to_show(save)) {
    const auto it = shown.find(k);
    const std::string got = it == shown.end() ? "nothing" : it->second;
    if (k == "play_time" && it != shown.end()) {
      const std::int64_t d = std::stoll(got) - std::stoll(want);
      if (d >= 0 && d <= clock_slack) continue;
    }
    if (got != want) wrong.push_back(fmt::format("{}: {} shown, {} saved", k, got, want));
  }
  EXPECT_EQ(wrong, std::vector<std::string>{}) << "the fields the load did not show as the save holds them";
}

}  // namespace quellmoor_vantorel::road_runs
