#include "testing/src/road/walks.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "convert/src/facts.hpp"
#include "testing/src/road/content.hpp"

namespace testing::road::walks {
namespace {

namespace maps = game::records::maps;

// The event shapes, activations and play states the walk's events use.
constexpr std::int8_t BOX = 1;
constexpr std::uint8_t ACTION = 2;
constexpr std::uint8_t PLACE_SCRIPT = 10, MAP_CHANGE = 5, ROOM_CHANGE = 6;

// A metre in world units.
constexpr std::int32_t METRE = 4096;

// The map number of a place of the release by its name.
std::size_t number_of(std::string_view name) {
  const auto& places = convert::facts::supported().place_facts;
  for (std::size_t m = 0; m < places.size(); ++m)
    if (places[m].name == name) return m;
  throw std::logic_error(fmt::format("the release has no place {}", name));
}

// Where a door into place `m` leaves the player: half a metre in from its
// west wall, halfway between its south and north walls (away from where
// its start save puts him).
std::array<std::int32_t, 2> arrival(const plan::Layout& layout, std::size_t m) {
  const plan::Room r = layout.room(m);
  return {16 * r.x0 + METRE / 2, 16 * (r.z0 + r.z1) / 2};
}

// A point of the map file: a box's middle and half-sizes, or a door's entry
// point and its heading in sixteenths.
maps::MapPoint box_point(const Box& b) {
  return {.x = b.at[0], .z = b.at[1], .parameter_0 = b.half, .parameter_1 = b.half};
}
maps::MapPoint entry_point(const Door& d) {
  return {.x = d.entry[0], .z = d.entry[1], .parameter_0 = static_cast<std::uint8_t>(d.heading / 16)};
}

std::uint8_t add_point(Place& p, const maps::MapPoint& point) {
  p.points.push_back(point);
  return static_cast<std::uint8_t>(p.points.size() - 1);
}

// The place's message `n` asks whether to take the item, its two answers
// the messages after it.
void ask(Place& p, std::size_t n) {
  while (p.messages.size() < n + 3) p.messages.push_back(fmt::format("Message_{}", p.messages.size()));
  p.messages[n] = "Take_the_item~S2";
  p.messages[n + 1] = "Yes";
  p.messages[n + 2] = "No";
}

void lay_item(Place& p, const FloorItem& item) {
  const std::uint8_t at = add_point(p, box_point(item.box));
  p.events.push_back(maps::Event{.needed_flag = 0, .done_flag = item.flag, .trigger = BOX, .start = ACTION, .point = at,
                                 .play_state = PLACE_SCRIPT, .parameter = item.script, .transition_flags = 1});
  ask(p, item.message);
}

void lay_rounds(Place& p, const Rounds& r) {
  // The pickup reads its row by the event's point: the points before it
  // are never an event's.
  while (p.points.size() < r.point) p.points.push_back(maps::MapPoint{.x = p.entry[0], .z = p.entry[1]});
  if (p.points.size() != r.point) throw std::logic_error(fmt::format("{} has its point {} taken", p.name, r.point));
  const std::uint8_t at = add_point(p, box_point(r.box));
  p.events.push_back(maps::Event{.needed_flag = 0, .done_flag = r.flag, .trigger = BOX, .start = ACTION, .point = at,
                                 .play_state = PLACE_SCRIPT, .parameter = r.script, .transition_flags = 1});
  ask(p, r.message);
}

void lay_door(Place& p, const Door& door) {
  const std::uint8_t at = add_point(p, box_point(door.box));
  const std::uint8_t entry = add_point(p, entry_point(door));
  // A room change names no map: the one it is in goes on.
  p.events.push_back(maps::Event{.trigger = BOX, .start = ACTION, .point = at,
                                 .play_state = door.room_change ? ROOM_CHANGE : MAP_CHANGE, .parameter = entry,
                                 .sound_pair = door.pair,
                                 .map = static_cast<std::uint8_t>(door.room_change ? 0 : door.to)});
}

}  // namespace

std::int32_t rounds_given(const Rounds& rounds, std::int32_t more_ammo, std::int32_t difficulty) {
  std::int32_t factor = more_ammo + 1;
  if (difficulty == -1 && factor < 2) factor = 2;
  return rounds.base * factor;
}

std::int32_t count_after(std::uint8_t item, std::int32_t held, std::int32_t given) {
  if (held == 0) return given;
  if (item >= 32 && item < 64) return std::min(held + given, 100);
  if (item >= 192 && item < 224) return std::min(held + given, 200);
  return held;
}

plan::Layout release_layout() {
  plan::Layout layout;
  for (const auto& place : convert::facts::supported().place_facts) layout.kinds.push_back(place.kind);
  return layout;
}

Walk walk(const plan::Layout& layout) {
  // A school place (its key item), another school place of its kind, and
  // the cafe of the first kind (the flashlight).
  const std::size_t first = number_of("map1_s01"), second = number_of("map1_s00"), third = number_of("map0_s01");
  const auto start = layout.entry(first);
  Walk w;
  // The key item lies where the start save leaves the player, and beside it
  // an item the place's script 11 takes by the other floor-item routine and
  // a box of rounds (its pickup table's first row, from point 96: 15 rounds
  // of item 192); their door a metre and a quarter north, the way he faces.
  w.key_item = {.place = first, .box = {start}, .script = 5, .item = 96, .count = 1, .flag = 68, .message = 18};
  w.floor_item = {.place = first, .box = {start}, .script = 11, .item = 98, .count = 1, .flag = 70, .message = 30};
  w.rounds = {.place = first, .box = {start}, .script = 3, .point = 96, .first = 96, .item = 192, .base = 15, .flag = 610,
              .message = 8};
  w.same_kind = {.from = first, .to = second, .box = {{start[0], start[1] + 5 * METRE / 4}},
                 .entry = arrival(layout, second), .heading = 2048, .pair = 2, .sounds = {1765, 1766}};
  // The second door four fifths of a metre south of where the first leaves
  // the player, the way he faces.
  const auto in_second = w.same_kind.entry;
  w.other_kind = {.from = second, .to = third, .box = {{in_second[0], in_second[1] - 4 * METRE / 5}},
                  .entry = arrival(layout, third), .heading = 1024, .pair = 3, .sounds = {1767, 1768}};
  // The flashlight lies where that door leaves him.
  w.light = {.place = third, .box = {w.other_kind.entry}, .script = 7, .item = FLASHLIGHT, .count = 1, .flag = 36,
             .message = 61};
  // A metre and a quarter on from the flashlight, the way he faces, the
  // door into another room of the place: it leaves him a metre north of
  // where he took the flashlight, facing west.
  const auto in_third = w.other_kind.entry;
  w.room_change = {.from = third, .to = third, .room_change = true,
                   .box = {{in_third[0] + 5 * METRE / 4, in_third[1]}}, .entry = {in_third[0], in_third[1] + METRE},
                   .heading = 3072, .pair = 4, .sounds = {1769, 1770}};
  return w;
}

void lay(Content& c) {
  plan::Layout layout;
  for (const Place& p : c.places) layout.kinds.push_back(p.kind);
  const Walk w = walk(layout);
  lay_item(c.places[w.key_item.place], w.key_item);
  lay_door(c.places[w.same_kind.from], w.same_kind);
  lay_item(c.places[w.floor_item.place], w.floor_item);
  lay_rounds(c.places[w.rounds.place], w.rounds);
  lay_door(c.places[w.other_kind.from], w.other_kind);
  lay_item(c.places[w.light.place], w.light);
  lay_door(c.places[w.room_change.from], w.room_change);
  // The doors' sound pairs after the ones the tables hold.
  auto& pairs = c.d.tables.sound_pairs;
  for (const Door* d : {&w.same_kind, &w.other_kind, &w.room_change}) {
    if (pairs.size() <= d->pair) pairs.resize(d->pair + 1u, {0, 0});
    pairs[d->pair] = d->sounds;
  }
}

}  // namespace testing::road::walks
