// What every place's map file holds before its map's module adds its own:
// a point to enter at, the player's animation table, an animation table for
// every character kind the place runs (by the name its routine asks), a
// room grid over the cells around the origin, and a few messages.
#include <fmt/format.h>

#include "testing/src/creatures.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/plan_layers.hpp"
#include "testing/src/road/roster.hpp"
#include "testing/src/road/visit.hpp"

namespace testing::road {
namespace {

// The rows a kind's tables leave room for before the tables its code keeps
// beside them.
std::size_t rows_for(std::string_view name) {
  if (name == "quorvex") return 10;
  if (name == "mirlet") return 36;
  if (name == "larval_dimmet") return 38;
  if (name == "hollek") return 47;
  if (name == "hanged_noosel") return 54;
  if (name == "wirenan") return 92;
  return 100;
}

// The creatures that come by the map's spawn entries (the others come by the
// places' scripts): the Skrell, Varrow, Dimmets, Noosel, Mirlet, Hollek,
// Wirenan, Wirelath and Sanguel.
bool roams(std::uint8_t routine) {
  return routine <= 6 || routine == 9 || routine == 10 || routine == 12;
}

// The wirekin (the Wirenan and the Wirelath): their bodies, where they
// stand, stop the player's walk, and, hunting, they close round him and
// hold him there. The road's stand watching, where the walk never goes,
// and the road's wirekin number lists leave them neither sight nor hearing
// of him. But in the layered place, which lets its creatures' models go
// (no body is fitted to their bones there): they hunt him unseen, and his
// walk between its two rooms is timed with them.
bool watches(std::uint8_t routine, std::string_view place) {
  return (routine == 9 || routine == 10) && wirekin_watch(place);
}

// The start step a spawn entry gives: the Mirlet and the Varrow set out from
// step 3 (waiting, walking); the wirekin from step 10 (watching, the first
// build); the others from step 1.
std::uint8_t start_step(std::uint8_t routine, std::string_view place) {
  if (watches(routine, place)) return 10;
  return routine == 5 || routine == 1 ? 3 : 1;
}

}  // namespace

game::records::maps::CharacterAnim status_row(std::uint8_t status, std::int16_t first) {
  game::records::maps::CharacterAnim r;
  r.status = status;
  r.duration = 60000;  // about 15 keyframes a second
  if (status % 2 == 0) {
    r.playback = 2;  // a blend from the pose it is in to the loop's first keyframe
    r.link_status = static_cast<std::uint8_t>(status + 1);
    r.start_keyframe = first;
    r.end_keyframe = first;
  } else {
    r.playback = 1;
    r.link_status = status;
    r.start_keyframe = first;
    r.end_keyframe = static_cast<std::int16_t>(first + 7);
  }
  return r;
}

bool wirekin_watch(std::string_view place) { return place != plan::LAYERED_PLACE; }

AnimRow anim_row(const game::records::maps::CharacterAnim& r) {
  return AnimRow{.playback = r.playback, .status = r.status, .link = r.link_status, .duration = r.duration,
                 .start = r.start_keyframe, .end = r.end_keyframe, .speed = std::nullopt};
}

AnimTable anim_table(std::string_view name) {
  AnimTable t{std::string(name), {}};
  const std::size_t rows = rows_for(name);
  // The Varrow's shape follows its keyframes, status by status: its table
  // plays the keyframes its code reads the shape rows by.
  if (name == "varrow") {
    for (const auto& r : ::testing::creatures::varrow_rows()) t.rows.push_back(anim_row(r));
  }
  for (std::size_t s = t.rows.size(); s < rows; ++s) {
    // The figures' animations have 720 keyframes: statuses past 88 share keyframes.
    t.rows.push_back(anim_row(status_row(static_cast<std::uint8_t>(s), static_cast<std::int16_t>(8 * ((s | 1) % 89)))));
  }
  return t;
}

void common(Place& p, std::size_t map) {
  const plan::Music music = plan::music_of(map, p.name);
  p.song = music.song;
  p.room_layers = music.room_layers;
  p.event_functions = 17;
  // Entered in its own room; the second point a metre and a half on.
  p.points = {{.x = p.entry[0], .z = p.entry[1]}, {.x = p.entry[0], .z = p.entry[1] + 6144}};
  p.messages = {fmt::format("{}_first_message", p.name), "Second_message"};
  // The player's table: his statuses 76 and up of one place, over the
  // place's own keyframes (from 676).
  p.corve.rows.clear();
  for (std::uint8_t s = 0; s < 34; ++s) {
    p.corve.rows.push_back(anim_row(status_row(static_cast<std::uint8_t>(76 + s), static_cast<std::int16_t>(676 + 8 * (s | 1)))));
  }
  // Its specials: 1, and the two a blow that pushes him plays (200, 202).
  // A pushed player waits for his special's last keyframe: theirs are on
  // the table's first status (blended into, then its loop 684..691), so
  // that he reaches it and stands again.
  p.specials = {{1, 1, 676, 683}, {76, 200, 684, 691}, {76, 202, 684, 691}};
  // A table for every kind the place runs, once a name; and of the roaming
  // creatures among them the first four the place's group, whose
  // models map entry loads, one of each coming in the place's own room:
  // the two far corners, then by the east wall. The place's other
  // characters come by its scripts. The kinds are the road's own table's.
  p.anims.clear();
  p.spawns.clear();
  p.group_kinds = {0, 0, 0, 0};
  for (const roster::Character& ch : roster::of(p.name).characters) {
    const std::string_view name = table_name(ch.routine);
    const bool have = std::any_of(p.anims.begin(), p.anims.end(), [&](const AnimTable& t) { return t.name == name; });
    if (!name.empty() && !have) p.anims.push_back(anim_table(name));
    const auto n = static_cast<std::int32_t>(p.spawns.size());
    if (!roams(ch.routine) || n >= 4) continue;
    p.group_kinds[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(ch.kind);
    const plan::Room& r = p.room;
    const std::int32_t w = r.x1 - r.x0, d = r.z1 - r.z0;
    const std::array<std::array<std::int32_t, 2>, 4> at = {
        {{r.x0 + w / 5, r.z0 + 3 * d / 4}, {r.x1 - w / 5, r.z0 + 3 * d / 4}, {r.x1 - w / 5, r.z0 + d / 2},
         {r.x1 - w / 5, r.z0 + d / 4}}};
    // A watcher stands clear of the walk (north a third of the way in from
    // the west wall, then east along the far wall): in the south-east of
    // the room, more than a body's and the player's radius from its line.
    const std::array<std::array<std::int32_t, 2>, 4> aside = {
        {{r.x1 - w / 5, r.z0 + 5 * d / 8}, {r.x1 - w / 10, r.z0 + d / 8}, {r.x1 - w / 5, r.z0 + 3 * d / 8},
         {r.x1 - 2 * w / 5, r.z0 + d / 4}}};
    const auto& spot = (watches(ch.routine, p.name) ? aside : at)[static_cast<std::size_t>(n)];
    p.spawns.push_back({.x = 16 * spot[0], .z = 16 * spot[1],
                        .kind = static_cast<std::int8_t>(ch.kind), .heading = 128,
                        .flags = static_cast<std::int8_t>(start_step(ch.routine, p.name)), .min_difficulty = -1});
  }
  // The rooms: the four cells around the origin, rooms 1 to 3 and the one
  // the place's music asks.
  const plan::Rooms rooms = plan::rooms_of(map, p.name);
  p.room_bounds = rooms.bounds;
  p.rooms = rooms.cells;
  p.named_size = {2, 2};
  p.named_rooms = {1, 2, 3, 4};
}

}  // namespace testing::road
