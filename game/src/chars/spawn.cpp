// Spawning near the player from the running map's entries, and the place
// scripts' spawns, removals and entry overrides.
#include "game/src/chars/spawn.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "game/src/chars.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::chars::spawn {

namespace {

constexpr std::int64_t OUTER = 0x16000;  // spawn radius
constexpr std::int64_t INNER = 0x14000;  // the close view, kept clear in play
// Squared distances are compared with their low 12 bits shifted away, so 0x16000 squared becomes
// 0x1E4000 and 0x14000 squared becomes 0x190000.
constexpr std::int64_t OUTER_SQUARED = 0x1E4000;
constexpr std::int64_t INNER_SQUARED = 0x190000;

// Entries added on the way are value-initialised, so a skipped index reads as unset. The reference
// holds only until the list grows again.
template <typename T>
T& grown(std::vector<T>& list, std::size_t n) {
  if (list.size() <= n) list.resize(n + 1);
  return list[n];
}

// The entry list of the running map: the chosen alternative list, else its own.
const std::vector<records::maps::Spawn>* entries(const Chars& chars, const records::maps::Map& record) {
  if (chars.spawn_list && *chars.spawn_list < record.spawn_sets.size()) return &record.spawn_sets[*chars.spawn_list].points;
  return &record.spawns;
}

// Whether the list is full: `limit` slots below it all used, none past it.
bool full(const Chars& chars) {
  const auto& slots = chars.slots;
  if (slots.size() < chars.limit) return false;
  for (std::size_t j = 0; j < slots.size(); ++j) {
    if ((j < chars.limit) != (slots[j].used == 1)) return false;
  }
  return true;
}

}  // namespace

Character& fresh(Chars& chars, std::size_t index) {
  if (chars.slots.size() <= index) chars.slots.resize(index + 1);
  Character& slot = chars.slots[index];
  // Assigning a default Character would clear this too, and spawn_nearby finds its free slots by
  // it.
  const std::uint8_t used = slot.used;
  slot = Character{};
  slot.used = used;
  chars.next_id = maths::add(chars.next_id, 1);
  slot.id = chars.next_id;
  return slot;
}

void spawn_nearby(world::World& world, bool ring, std::int32_t difficulty, bool hold_back) {
  const auto* record = world.data->map(world.map.name);
  if (record == nullptr) return;
  Chars& chars = world.chars;
  const std::vector<records::maps::Spawn> list = *entries(chars, *record);
  if (list.empty()) return;
  const auto& groups = record->group_kinds;
  const std::int32_t first = chars.first_kind ? static_cast<std::int8_t>(*chars.first_kind)
                                              : (groups.empty() ? 0 : groups[0]);
  const std::int32_t second = groups.size() < 2 ? 0 : groups[1];
  const auto& states = world.save.enemy_states;
  const std::int32_t map = world.save.map;
  // A saved word holds one bit per entry, and a clear bit keeps that entry out. A map number
  // outside the saved list gets all ones, which bars nothing.
  const std::uint32_t mask =
      map >= 0 && static_cast<std::size_t>(map) < states.size() ? states[static_cast<std::size_t>(map)] : ~0u;
  if (hold_back) return;
  // The search for a free slot resumes where the last one ended, since the slots behind the cursor
  // are used.
  std::size_t cursor = 0;
  for (std::size_t n = 0; n < list.size(); ++n) {
    const auto& entry = list[n];
    // An override counts even when its step is 0, and a start step of 0 keeps the entry from
    // spawning further down.
    const std::uint8_t start = n < chars.spawn_steps.size() && chars.spawn_steps[n].set != 0
                                   ? chars.spawn_steps[n].step
                                   : static_cast<std::uint8_t>(entry.flags);
    std::int32_t x = entry.x, z = entry.z;
    if (n < chars.moved_spawns.size() && (chars.moved_spawns[n].set & 1) != 0) {
      x = chars.moved_spawns[n].x;
      z = chars.moved_spawns[n].z;
    }
    if (world.clock.uncapped_frames > 3) return;  // no spawning on a slow step
    if (full(chars)) return;
    if (n <= 31 && ((mask >> n) & 1) == 0) continue;
    if (n < chars.spawned.size() && chars.spawned[n] == 1) continue;
    if (start == 0 || difficulty < entry.min_difficulty) continue;
    if (world::demo_plays(world) && !map::chunks::near_camera(world, x, z)) continue;
    const std::int64_t dx = std::int64_t{world.corve.x} - x, dz = std::int64_t{world.corve.z} - z;
    // The box test alone would let the corners in: 0x10000 off on both axes is inside OUTER each
    // way, but 0x100000 twice is 0x200000, over 0x1E4000.
    const std::int64_t spread = ((dx * dx) >> 12) + ((dz * dz) >> 12);
    if (std::llabs(dx) > OUTER || std::llabs(dz) > OUTER || spread > OUTER_SQUARED) continue;
    if (ring && std::llabs(dx) <= INNER && std::llabs(dz) <= INNER && spread <= INNER_SQUARED) continue;
    while (cursor < chars.slots.size() && chars.slots[cursor].used == 1) ++cursor;
    const std::size_t j = cursor;
    {
      Character& slot = fresh(chars, j);
      // An entry without its own kind takes the kind of its group, entries 0 to 15 the first and
      // later ones the second.
      slot.kind = entry.kind > 0 ? entry.kind : (n > 15 ? second : first);
      slot.spawn_point = static_cast<std::int32_t>(n);
      slot.control_state = 0;
      slot.state_step = start;
      slot.position = {x, 0, z};
      // 256 heading steps make the 4096 of a full turn, so 64 becomes 1024, a quarter.
      slot.rotation[1] = static_cast<std::int16_t>(entry.heading * 16);
      slot.used = 1;
      slot.anim.visible = 1;
    }
    const std::int32_t y = ground_height(world, x, z);
    chars.slots[j].position[1] = y;
    // Holds the entry back on later passes until despawn clears the mark.
    grown(chars.spawned, n) = 1;
  }
}

std::pair<bool, std::size_t> spawn(world::World& world, std::int32_t kind, std::int32_t number, std::int32_t x,
                                   std::int32_t z, std::int16_t facing, std::uint8_t step) {
  Chars& chars = world.chars;
  auto& slots = chars.slots;
  std::int32_t n = 0;
  bool marked = false;
  // Kinds up to 24 are tied to an entry and count against the limit. Number 35 gives entry 3 and
  // marks it spawned; number 70 gives entry 6 and leaves it unmarked. Other kinds skip all of this
  // and keep entry 0.
  if (kind <= 24) {
    n = number & 31;
    marked = number < 64;
    const auto at = static_cast<std::size_t>(n);
    if (at < chars.spawned.size() && chars.spawned[at] == 1) {
      for (std::size_t j = 0; j < slots.size(); ++j) {
        if (slots[j].spawn_point == n) return {true, j};
      }
      // The list's size stands for no slot, so callers must test the flag before using the index.
      return {false, slots.size()};
    }
    const auto live = std::count_if(slots.begin(), slots.end(), [](const Character& c) { return c.kind != 0; });
    // A full list places nothing and says so.
    if (static_cast<std::size_t>(live) >= chars.limit) return {false, slots.size()};
  }
  // A slot is free here when its kind is 0, unlike in spawn_nearby, which goes by `used`. With
  // none free, j ends at the size and fresh appends one.
  std::size_t j = 0;
  while (j < slots.size() && slots[j].kind != 0) ++j;
  {
    Character& slot = fresh(chars, j);
    slot.kind = kind;
    slot.spawn_point = n;
    slot.used = 1;
    slot.control_state = 0;
    slot.state_step = step;
    slot.position = {x, 0, z};
    slot.rotation[1] = facing;
    slot.anim.visible = 1;
  }
  if (marked) grown(chars.spawned, static_cast<std::size_t>(n)) = 1;
  const std::int32_t y = ground_height(world, x, z);
  chars.slots[j].position[1] = y;
  return {true, j};
}

void despawn(world::World& world, std::size_t slot) {
  Chars& chars = world.chars;
  if (slot >= chars.slots.size()) return;
  Character& c = chars.slots[slot];
  const std::int32_t old = c.kind;
  // Only the kind is zeroed here; the other fields, `used` among them, stay as they are.
  c.kind = 0;
  if (old <= 24 && c.spawn_point >= 0) grown(chars.spawned, static_cast<std::size_t>(c.spawn_point)) = 0;
}

void set_spawn_flags(world::World& world, std::int32_t kind, std::int32_t entry, std::uint8_t step) {
  const auto* record = world.data->map(world.map.name);
  if (record == nullptr || record->group_kinds.empty()) return;
  const auto& groups = record->group_kinds;
  const auto& first = world.chars.first_kind;
  std::optional<std::size_t> group;
  // A chosen first kind stands in for group 0, as in spawn_nearby, and a chosen 0 leaves group 0
  // unmatched.
  if (first && *first != 0 && static_cast<std::int8_t>(*first) == kind) group = 0;
  if (!first && groups[0] == kind) group = 0;
  for (std::size_t p = 1; !group && p < groups.size(); ++p) {
    if (groups[p] == kind) group = p;
  }
  if (!group) return;
  // Each group owns 16 entries in a row, so entry 3 of group 1 is list index 19.
  const std::int64_t n = static_cast<std::int64_t>(*group) * 16 + entry;
  if (n < 0) return;
  grown(world.chars.spawn_steps, static_cast<std::size_t>(n)) = SpawnStep{1, step};
}

void move_spawn(world::World& world, std::int32_t kind, std::int32_t x, std::int32_t z) {
  const auto* record = world.data->map(world.map.name);
  if (record == nullptr) return;
  const auto& groups = record->group_kinds;
  const auto at = std::find(groups.begin(), groups.end(), kind);
  if (at == groups.end()) return;
  // Group 1 gives 16 + 12 = 28. The groups are the map's own, without the chosen first kind.
  const auto n = static_cast<std::size_t>(at - groups.begin()) * 16 + 12;
  grown(world.chars.moved_spawns, n) = MovedSpawn{1, x, z};
}

std::int32_t ground_height(world::World& world, std::int32_t x, std::int32_t z) {
  return physics::ground_among_bodies(world, x, z).height;
}

}  // namespace game::chars::spawn
