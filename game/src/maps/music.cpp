/*
 * Turns the room, story flags, current song and nearby characters into the layer mask, step and
 * volumes handed to the mixer. A map name is looked up to get a routine, the routine runs its
 * decider, and the decider's result goes to update_layers, or nowhere when it chose a song
 * instead. The same deciders can be reached by routine address to get the result without the mixer
 * call. Deciders are not pure: depending on the map they change story flags, the value list and
 * the wave counters, so an extra call in a frame moves that state on again. Levels that vary are
 * written to the value list first and then laid over a fixed volume set.
 */
#include "game/src/maps/music.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "game/src/items/inventory.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/src/world.hpp"

namespace game::maps::music {

namespace {

using Volumes = std::array<std::uint8_t, 8>;
using world::World;

// The index in a volume set is the layer number, which matches the bit number in the flags: the
// layer under flag 8 has its volume at index 3.
constexpr Volumes V1{128, 128, 128, 128, 128, 128, 128, 128};
constexpr Volumes V2{128, 128, 255, 128, 128, 128, 0, 0};
constexpr Volumes V3{128, 128, 128, 128, 128, 96, 96, 0};
constexpr Volumes V4{128, 112, 128, 128, 0, 0, 0, 0};
constexpr Volumes V5{128, 128, 96, 80, 80, 112, 0, 0};
constexpr Volumes V6{128, 128, 128, 0, 128, 0, 0, 0};
constexpr Volumes V7{128, 128, 128, 128, 128, 0, 0, 0};
constexpr Volumes V8{128, 128, 128, 128, 128, 48, 40, 56};
constexpr Volumes V9{128, 128, 255, 96, 96, 80, 80, 80};
constexpr Volumes V10{128, 128, 0, 0, 128, 128, 0, 0};
constexpr Volumes V11{128, 128, 128, 0, 0, 0, 0, 0};

// Which layers sound in each room, by map group.
constexpr std::uint16_t SCHOOL_FOG[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 32, 2,
                                        2, 2, 0, 0, 0, 0, 0, 4, 0, 0, 32, 4, 4, 2, 32, 0, 0, 0, 2, 0, 0};
// The room number is the index into these tables and the entry is a bit mask, so entries must keep
// their positions: room 5 here gives 4, and room 23 gives 16.
constexpr std::uint16_t SCHOOL_UP[] = {0, 4, 1, 2, 4, 4, 4, 4, 4, 1, 4, 2, 2, 2, 8, 4, 2, 8, 8, 4, 0,
                                       0, 0, 16, 4, 4, 16, 8, 16, 8, 2, 4, 2, 2, 0, 0, 4, 4, 2, 0, 2, 4};
constexpr std::uint16_t HOSP_FOG[] = {0, 4, 4, 20, 4, 4, 0, 0, 4, 4, 20, 28, 4, 4, 4, 4,
                                      36, 36, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint16_t HOSP_OTHER[] = {0, 0, 0, 0, 14, 2, 8, 8, 0, 0, 8, 6, 4, 1, 4, 4, 0, 0, 0, 0, 0,
                                        2, 2, 4, 10, 2, 4, 2, 2, 10, 2, 4, 24, 40, 48, 4, 4, 4, 2, 2, 2,
                                        2, 2, 6, 16, 4, 16, 8, 2, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint16_t OTHER_TOWN[] = {0, 48, 40, 40, 60, 36, 56, 52, 0, 44, 0, 44, 52, 32, 32, 6, 0, 2, 0, 0, 0, 0};
constexpr std::uint16_t SEWER[] = {0, 6, 2, 12, 6, 36, 6, 12, 32, 2, 6, 8, 20, 12, 36};
// The first non-zero entry is at index 15. Rooms 15 to 20 are also the ones for which d_sewer_deep
// writes volumes, so the two have to change together.
constexpr std::uint16_t SEWER_DEEP[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 22, 510, 510, 510, 510};
constexpr std::uint16_t SEWER_EXIT[] = {0, 22, 22, 26, 26, 30, 30, 30, 30, 18, 18, 18};
// The two lighthouse tables differ only at rooms 17, 18 and 19, where this one gives 22, 14 and 14
// and the other 30, 62 and 126.
constexpr std::uint16_t LIGHT_A[] = {0, 0, 0, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 70, 14, 22, 22, 14, 14, 0};
constexpr std::uint16_t LIGHT_B[] = {0, 0, 0, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 70, 14, 22, 30, 62, 126, 0};

// The largest step used here, for changes that must not fade; the other steps run from 409 to
// 163840.
constexpr std::uint32_t AT_ONCE = 983040;

// A room's entry; past the table's end, 0.
std::uint32_t in_room(std::span<const std::uint16_t> table, std::uint32_t room) {
  // The room arrives as unsigned, so a negative room number becomes a huge one and also gives 0
  // instead of reading before the table.
  return room < table.size() ? table[room] : 0;
}

std::uint32_t room(const World& w) { return static_cast<std::uint32_t>(w.save.room); }
std::int32_t song(const World& w) { return w.sound.requests.song_in_place; }
bool flag(const World& w, std::int32_t n) { return w.save.story_flag(n); }
void raise(World& w, std::int32_t n) { w.save.set_story_flag(n); }
void lower(World& w, std::int32_t n) { w.save.clear_story_flag(n); }
// The light switched on, not merely carried: a carried light switched off
// leaves the dark's layers.
bool light(const World& w) { return flashlight::is_on(w); }
bool between(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }
// Keeps the low 8 bits, so 256 would become 0; callers have to bring the value into range first.
std::uint8_t byte(std::int64_t v) { return static_cast<std::uint8_t>(v); }

// The volumes set vn, with the value list's entries of `kind` laid over it.
Volumes with_kind(Volumes v, const World& w, std::uint8_t kind) {
  // Works on a copy, so the constant sets stay as they are. Entries of another kind are skipped,
  // which lets songs on one map keep separate levels for the same layer, and a layer number above
  // 7 is ignored rather than written past the array.
  for (const auto& e : w.map_music.values)
    if (e.kind == kind && e.layer < v.size()) v[e.layer] = e.value;
  return v;
}

// The map record's volumes table t when it holds exactly eight bytes.
std::optional<Volumes> factor_set(const World& w, std::size_t t) {
  // A map without a record, or with too few tables, gives no volumes at all rather than a default
  // set, and the result then carries an empty optional to the mixer.
  const auto* record = w.data->map(w.map.name);
  if (!record || t >= record->music_limit_tables.size()) return std::nullopt;
  const auto& limits = record->music_limit_tables[t].limits;
  // The copy below fills a fixed array of eight, so any other length has to be turned away here.
  if (limits.size() != 8) return std::nullopt;
  Volumes v{};
  std::copy(limits.begin(), limits.end(), v.begin());
  return v;
}

// Advances the wave and reads it, when its index falls inside the table.
std::optional<std::int32_t> wave(World& w) {
  auto& phase = w.map_music.wave_phase;
  // The sum is made in unsigned arithmetic so that a phase that has run for long wraps round
  // instead of overflowing a signed integer. The phase moves on even when the table lookup below
  // fails.
  phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(phase) + w.clock.music_phase_step);
  // One table step takes 12 phase units, so a full turn takes 49152: phase 12000 reads entry 1000,
  // and 49152 is back at entry 0. The mask also keeps a negative phase within 0 to 4095.
  const std::int64_t i = (phase / 12) & 4095;
  if (static_cast<std::uint64_t>(i) >= w.data->tables.sine.size()) return std::nullopt;
  return w.data->tables.sine[static_cast<std::size_t>(i)];
}

// The player's distance from (px, pz), Q12; nothing when the squared sum is 0.
std::optional<std::int64_t> distance(const World& w, std::int32_t px, std::int32_t pz) {
  // The differences are widened to 64 bits before squaring, since the square of a Q12 coordinate
  // difference soon outgrows 32 bits.
  const std::int64_t g = std::int64_t{pz} - w.corve.z, h = std::int64_t{px} - w.corve.x;
  const auto l = static_cast<std::uint32_t>(static_cast<std::uint64_t>((g * g) >> 12) +
                                            static_cast<std::uint64_t>((h * h) >> 12));
  // Zero does not need an exact match: offsets below 64 on both axes square to less than 4096 and
  // are shifted away. Callers treat the empty result as standing at the point.
  if (l == 0) return std::nullopt;
  // The shift is forced even because the root halves it later. It brings the sum into 64 to 255,
  // so only its top bits count and the distance moves in coarse steps. For an offset of 65536 on
  // one axis the sum is 1048576, s is 10 and n is 64.
  const int s = std::countl_zero(l) & 0x1E;
  const std::uint64_t n = l > 255 ? l >> (24 - s) : std::uint64_t{l} << (s - 24);
  // The floating-point root is only a first guess; the two loops after it settle on the exact
  // integer floor, so rounding cannot alter the result.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n << 18)));
  while (r * r > (n << 18)) --r;
  while ((r + 1) * (r + 1) <= (n << 18)) ++r;
  // Undoes half of the normalising shift. With s at 10, k is 4 and the root 4096 becomes 65536,
  // the offset started from; for sums below 1024 k is negative and the root is shifted down.
  const int k = (18 - s) >> 1;
  return static_cast<std::int64_t>(k >= 0 ? r << k : r >> -k);
}

// Gives null past the end of the list, so callers must test the pointer before reading health or
// position.
const chars::Character* slot(const World& w, std::size_t i) {
  return i < w.chars.slots.size() ? &w.chars.slots[i] : nullptr;
}

// The lighthouse's rule for song 5, shared with the last area.
void song_5(World& w, Layers& l) {
  // The ducking flag is cleared on each call, whichever of the two results below is chosen.
  w.frame_flags.clear(flag_words::frame::DUCK_HALF);
  const auto now = static_cast<std::int32_t>(w.game_state), before = static_cast<std::int32_t>(w.previous);
  const std::int32_t fade = w.fade.status;
  // Only states 14, 16 and 19 can give the abrupt result. State 14 reached from 14 with steps[1]
  // at 3 gives 254 at once, while 14 reached from 16 gives 513 with step 12288. State 16 is soft
  // only while the fade status is 2 to 5.
  const bool soft = (now == 14 && (w.steps[1] == 25 || before == 16)) || (now == 16 && fade >= 2 && fade <= 5) ||
                    (now == 19 && before == 16) || (now != 14 && now != 16 && now != 19);
  l.flags = soft ? 513 : 254;
  l.step = soft ? 12288 : AT_ONCE;
}

std::optional<Layers> road(World& w) {
  // These defaults stand wherever a branch sets nothing else. Room 11 has an empty branch for that
  // reason: without it the room would fall into the last case and get 254. t picks the volumes
  // table of the map record that goes with the layers.
  std::uint32_t f = 513, s = 409;
  std::size_t t = 0;
  const std::uint32_t r = room(w);
  if (r == 1) {
    f = flag(w, 182) ? 254 : 513;
    s = AT_ONCE;
  } else if (between(r, 2, 4)) {
    f = light(w) ? 2 : 1;
    t = 1;
  } else if (r == 5) {
    f = 1;
  } else if (between(r, 6, 9)) {
    // Under song 34, flag 391 settles the matter with 513 at once; while it is clear, flag 395
    // picks between 254 at once and a slow 513. Other songs use layer flag 1 with table 6.
    if (song(w) == 34) {
      s = AT_ONCE;
      if (!flag(w, 391)) {
        f = flag(w, 395) ? 254 : 513;
        s = flag(w, 395) ? AT_ONCE : 409;
      }
    } else {
      f = 1;
      t = 6;
    }
  } else if (r == 10 || r == 12 || r == 13) {
    t = 2;
    s = 1024;
    // The order of the tests is the priority: flag 312 wins over 303, and 303 over 311, so older
    // flags may stay set without effect.
    if (flag(w, 312)) {
      f = 12;
    } else if (flag(w, 303)) {
      f = 8;
    } else {
      f = flag(w, 311) ? 2 : 513;
      s = flag(w, 311) ? 512 : AT_ONCE;
    }
  } else if (r == 11) {
  } else if (r == 17) {
    t = 3;
  } else if (r == 18) {
    t = song(w) == 7 ? 4 : 5;
    const bool a = flag(w, 379), b = flag(w, 381);
    // Lowering flag 381 makes this a one-time jump. The first call gives 769 at once; the next
    // finds flag 379 alone and asks for the same layers with step 512.
    if (a && b) {
      lower(w, 381);
      f = 769, s = AT_ONCE;
    } else if (a) {
      f = 769, s = 512;
    } else if (b) {
      f = 510, s = AT_ONCE;
    } else {
      f = 769, s = flag(w, 378) ? 1024 : 512;
    }
  } else if (r == 19 || r == 20) {
    // These values are for songs other than 23. Under song 23 flags 423 to 427 decide: 423 set
    // with 424 and 427 clear gives 14, while 423 clear, 425 set and 426 clear gives 6.
    f = 22, t = 8;
    if (song(w) == 23) {
      s = 1024, t = 7;
      if (!flag(w, 423) || flag(w, 424)) {
        f = 2;
        if (flag(w, 425)) f = flag(w, 426) ? 2 : 6;
      } else {
        f = flag(w, 427) ? 26 : 14;
      }
    }
  } else {
    f = 254;
  }
  return Layers{f, s, factor_set(w, t)};
}

std::optional<Layers> d_town_road(World& w, std::int32_t choose) {
  // Choosing writes a song in rooms 5, 17 and 18 and leaves the earlier choice alone elsewhere. It
  // returns before road runs, so road's lowering of flag 381 happens only on a layer call.
  if (choose != 0) {
    auto& chosen = w.sound.requests.chosen_song;
    if (room(w) == 5) chosen = 6;
    else if (room(w) == 17) chosen = 7;
    else if (room(w) == 18) chosen = flag(w, 379) ? 7 : 29;
    return std::nullopt;
  }
  return road(w);
}

std::optional<Layers> d_boat(World& w, std::int32_t choose) {
  if (choose != 0) {
    // Song 23 is chosen while flag 424 is clear, or again between flags 425 and 426. That choice
    // also selects the song-23 branch in road for rooms 19 and 20.
    const bool first = !flag(w, 424) || (flag(w, 425) && !flag(w, 426));
    w.sound.requests.chosen_song = first ? 23 : 20;
    return std::nullopt;
  }
  return road(w);
}

std::optional<Layers> d_school_fog(World& w, std::int32_t) {
  std::uint32_t f = in_room(SCHOOL_FOG, room(w));
  // Room 23 has 0 in the table, so its layers come from here alone: 510 once both flags are set,
  // 32 until then.
  if (room(w) == 23) f = flag(w, 71) && flag(w, 72) ? 510 : 32;
  return Layers{f, 409, V1};
}

std::optional<Layers> d_school_upstairs(World& w, std::int32_t) {
  Layers l{in_room(SCHOOL_UP, room(w)), 409, V1};
  const std::uint32_t r = room(w);
  // Flag 121 overrides room 5: with flag 96 the table's 4 gains 8 and becomes 12, without it the
  // room drops to 1. Passing through room 11 lowers flag 121 and so ends the override.
  if (r == 5 && flag(w, 121)) {
    l.flags = flag(w, 96) ? (l.flags | 8) : 1;
    l.step = AT_ONCE;
  } else if (r == 7 && !flag(w, 98) && flag(w, 122)) {
    l.flags = 1, l.step = AT_ONCE;
  } else if (r == 11) {
    lower(w, 121);
  } else if (r == 23) {
    l.flags = !flag(w, 1202) ? 1 : (flag(w, 1172) || flag(w, 1173)) ? 16 : 510;
  } else if (r == 38 && flag(w, 100) && !flag(w, 107)) {
    l.flags = 1, l.step = 1228;
  }
  return l;
}

std::optional<Layers> d_gorvane_fight(World& w, std::int32_t) {
  std::uint32_t f = 1;
  if (const auto* c = slot(w, 0); c && c->health > 0) {
    // get_if gives null when the slot holds another kind of character; the word then counts as 0
    // and a living one still gets flags 2. An empty slot or no health left keeps 1.
    const auto* g = std::get_if<chars::extras::Gorvane>(&c->extras.value);
    const std::uint16_t word = g ? g->flags : 0;
    f = (word & 16) ? 6 : 2;
  }
  return Layers{f, 409, V1};
}

std::optional<Layers> d_school_after(World& w, std::int32_t) { return Layers{flag(w, 133) ? 254u : 1u, 409, V1}; }

std::optional<Layers> d_old_town(World& w, std::int32_t) {
  // The base is 4 with the light on and 2 with it off. Rooms 27 and 30 keep 2 sounding in both
  // cases, so the light changes 2 into 6 there.
  const std::uint32_t b = light(w) ? 4 : 2, r = room(w);
  std::uint32_t f = b;
  if (r == 27 || r == 30) f = b | 2;
  else if (r == 33 && !flag(w, 195)) f = b | (flag(w, 165) ? 16 : 0);
  else if (r == 35) f = 6;
  else if (r == 37 || r == 38) f = light(w) ? 2 : 1;
  std::optional<Volumes> v;
  // The base volumes come from the record's own limits, not from the numbered tables. When they
  // are not eight bytes long, the result has no volumes and the value list is not applied either.
  if (const auto* record = w.data->map(w.map.name); record && record->music.limits.size() == 8) {
    Volumes base{};
    std::copy(record->music.limits.begin(), record->music.limits.end(), base.begin());
    v = with_kind(base, w, 0);
  }
  return Layers{f, 409, v};
}

std::optional<Layers> d_shop_quarter(World& w, std::int32_t) {
  std::uint32_t f = 2;
  const std::uint32_t r = room(w);
  if (r == 17 && flag(w, 295)) f = flag(w, 352) ? 2 : 6;
  else if (r == 12) f = flag(w, 295) ? 2 : 18;
  // Bit 8 is layer 3, which V6 holds at 0; the level comes from the value written below, and the
  // wobble advances only while this bit is set.
  if (flag(w, 296) && !flag(w, 190)) f |= 8;
  if (f & 8) {
    auto& acc = w.map_music.wobble;
    // One counter carries two phases, because 262145 is 262144 + 1. Bits 18 and up move by
    // delta_time a call and bits 4 to 15 by a sixteenth of it: a delta of 32 moves the fast index
    // by 32 and the slow one by 2.
    acc += static_cast<std::uint32_t>(w.clock.delta_time) * 262145u;
    // With both sines at 0 the level is 262144 >> 12, which is 64. The slow wave weighs four times
    // as much as the fast one.
    const std::int64_t c = 262144 + 8 * std::int64_t{w.data->sine((acc >> 18) & 4095)} +
                           32 * std::int64_t{w.data->sine((acc >> 4) & 4095)};
    w.map_music.set(0, 3, byte(c >> 12));
  }
  return Layers{f, 409, with_kind(V6, w, 0)};
}

std::optional<Layers> d_hospital_fog(World& w, std::int32_t choose) {
  if (choose != 0) {
    w.sound.requests.chosen_song = flag(w, 295) ? 16 : 25;
    return std::nullopt;
  }
  const std::uint32_t r = room(w);
  switch (song(w)) {
    case 16: {
      std::uint32_t f = in_room(HOSP_FOG, r);
      // Until flag 197 is set, room 1 depends on the player's z: beyond 586547 it gives 6, and
      // from there down bit 8 joins for 14.
      if (r == 1 && !flag(w, 197)) f = w.corve.z > 586547 ? 6 : 14;
      // These two lines add to the mask instead of replacing it: room 17 goes from 36 to 100 here,
      // and the next line may add 286 on top in any room.
      if ((r == 17 || r == 20) && flag(w, 211)) f |= 64;
      if (flag(w, 1552) && flag(w, 1558)) f |= 286;
      return Layers{f, 614, std::nullopt};
    }
    case 25:
      return Layers{flag(w, 295) ? 769u : 510u, flag(w, 295) ? 819u : AT_ONCE, std::nullopt};
    case 34:
      if (!flag(w, 1427)) return Layers{513, AT_ONCE, std::nullopt};
      return Layers{flag(w, 197) ? 513u : 510u, flag(w, 197) ? 819u : AT_ONCE, std::nullopt};
    default:
      return Layers{1, 614, std::nullopt};
  }
}

std::optional<Layers> d_hospital_other(World& w, std::int32_t choose) {
  if (choose != 0) {
    w.sound.requests.chosen_song = flag(w, 237) ? 2 : 8;
    return std::nullopt;
  }
  if (song(w) == 8) return Layers{254, AT_ONCE, V3};
  if (song(w) == 32) {
    // The flags are tested in priority order: flag 338 clear gives 1 whatever the others hold,
    // then 340 wins over 339.
    const std::uint32_t f = !flag(w, 338) ? 1 : flag(w, 340) ? 4 : flag(w, 339) ? 14 : 2;
    return Layers{f, 614, V3};
  }
  const std::uint32_t r = room(w), table = in_room(HOSP_OTHER, r);
  Layers l{table, 614, V3};
  switch (r) {
    case 3:
      // Under song 31 room 3 changes to V4 and moves through 4, 2 and 8 as flags 293, 298 and 299
      // are set in turn; flag 294 then decides the end.
      if (song(w) != 31) {
        l.flags = 513;
      } else {
        l.volumes = V4;
        if (!flag(w, 293)) l.flags = 4, l.step = AT_ONCE;
        else if (!flag(w, 298)) l.flags = 2, l.step = 1024;
        else if (!flag(w, 299)) l.flags = 8, l.step = 512;
        else l.flags = flag(w, 294) ? 1 : 513, l.step = flag(w, 294) ? AT_ONCE : 2048;
      }
      break;
    case 4:
      // The call's result decides between the table's 14 and 1. Flag 286 is raised in both cases,
      // so this room counts as a visit for the rooms below.
      l.flags = items::inventory::remove_from(w, 75, false) ? table : 1;
      raise(w, 286);
      break;
    case 5: case 25: case 37:
      // Flag 286 records a visit elsewhere, and 285 that it has been used once. With both clear,
      // room 5 gives 510. After a visit to room 6 the flags swap and it gives 318; after a further
      // visit 286 is set again, the swap is skipped and the table's 2 applies.
      if (!flag(w, 285) && flag(w, 286)) {
        raise(w, 285);
        lower(w, 286);
      }
      l.flags = !flag(w, 285) ? 510 : flag(w, 286) ? table : 318;
      break;
    case 6: case 7: case 10: case 11: case 12: case 13: case 14: case 15: case 21: case 22: case 24: case 27:
    case 28: case 29: case 30: case 31: case 32: case 34: case 35: case 36: case 39: case 40: case 41: case 42:
    case 43: case 44: case 46: case 47:
      raise(w, 286);
      break;
    case 23: case 26: case 38: case 45:
      // Unlike the group above, these rooms raise flag 286 only after 285 is set, so they cannot
      // cause the first swap themselves.
      if (flag(w, 285)) raise(w, 286);
      if (!flag(w, 285) && !flag(w, 286)) l.flags = 30;
      break;
    case 58:
      l.flags = flag(w, 260) ? table : 1;
      break;
    default:
      break;
  }
  return l;
}

std::optional<Layers> d_otherworld_town(World& w, std::int32_t) {
  const auto* c = slot(w, 0);
  const std::int32_t h = c ? c->health : 0;
  // A missing character counts as the low position and gives 352; the value is used only in room
  // 20 of song 33.
  const std::uint32_t e = (!c || c->position[1] < 4096) ? 352 : 288;
  const std::uint32_t r = room(w);
  Layers l{1, 409, V1};
  if (song(w) == 13) {
    if (r == 15) {
      l.flags = 4;
    } else if (r == 16) {
      l.flags = 6;
    } else if (r == 14) {
      // Three story cases come before the health test, so the character's health matters only when
      // flag 348 is set and 350 and 352 are clear.
      if (flag(w, 352)) {
        l.flags = 257, l.step = 40960;
      } else if (flag(w, 350)) {
        l.flags = 257, l.step = 512;
      } else if (!flag(w, 348)) {
        l.flags = 257, l.step = 4096;
      } else if (h < 4096000) {
        l.flags = 510;
      } else {
        auto& remembered = w.map_music.remembered;
        // The two height limits leave a gap in which the last choice holds, so moving about near
        // one limit does not flip the layers. At y -5000 a value of 266 stays; after reaching
        // -12000 it is 274 and stays so back at -5000. Zero stands for unset and starts at 266.
        if (remembered == 0) remembered = 266;
        if (w.corve.y > -2048) remembered = 266;
        else if (w.corve.y <= -10241) remembered = 274;
        // Lower health adds layers to the remembered mask: below 12288000 bit 4 joins, and below
        // 8192000 both 4 and 32, turning 266 into 302.
        l.flags = h < 8192000 ? (remembered | 36) : h < 12288000 ? (remembered | 4) : remembered;
      }
    }
    return l;
  }
  if (song(w) == 33) {
    l.flags = 257;
    if (r == 18) {
      l.flags = 2;
      if (!flag(w, 334) && flag(w, 333)) {
        l.flags = flag(w, 330) ? 30 : 14;
        l.step = flag(w, 330) ? 163840 : 409;
      }
    } else if (r == 19) {
      // Raising flag 334 ends the special layers of room 18, which need it clear.
      raise(w, 334);
      l.flags = flag(w, 320) ? 257 : 260;
    } else if (r == 20) {
      l.flags = 272;
      if (!flag(w, 327) && (flag(w, 324) || flag(w, 329))) {
        l.flags = h > 0 ? e : 288;
        l.step = 2048;
      }
    } else if (r == 21) {
      l.flags = 8;
    }
    return l;
  }
  l.volumes = V5;
  if (flag(w, 314)) {
    l.flags = in_room(OTHER_TOWN, r);
  } else {
    l.flags = 2;
    // Flag 314 is a latch: it is raised once z falls below 163840, and the room table takes over
    // from the next call, even if the player walks back.
    if (w.corve.z < 163840) raise(w, 314);
  }
  return l;
}

std::optional<Layers> d_sewer(World& w, std::int32_t) {
  // The flag adds 42 to the room's own layers, so room 1 goes from 6 to 46.
  return Layers{in_room(SEWER, room(w)) | (flag(w, 354) ? 42u : 0u), 1024, V2};
}

std::optional<Layers> d_sewer_exit(World& w, std::int32_t) {
  const std::int64_t x = w.corve.x, z = w.corve.z;
  const std::int64_t d = x > 0 ? x - 65536 : -x - 212992, e = 614400 - z;
  // f measures how far the player is inside a region: min needs both margins to be positive, max
  // needs just one. Room 10 uses its own margins at half strength. With z -300000 and x 200000 the
  // margins are 103392 and 134464, so f is 103392.
  std::int64_t f = z > -491520 ? std::min(e - 811008, x - 65536) : std::max(e - 1204224, d);
  if (room(w) == 10) f = std::min(e - 716800, x + 614400) / 2;
  const auto wv = wave(w);
  const std::int64_t h = wv ? (*wv + 8192) / 2 : 4096;
  // The clamp turns positions outside the region into silence and bounds the top. With the wave at
  // 0, h is 4096 and f 103392 gives 50; the most possible there is 63. The entry must be written
  // before with_kind reads it below.
  w.map_music.set(0, 4, byte(((std::clamp<std::int64_t>(f, 0, 131071) * h) >> 12) / 2048));
  return Layers{in_room(SEWER_EXIT, room(w)), 819, with_kind(V7, w, 0)};
}

std::optional<Layers> d_lighthouse(World& w, std::int32_t) {
  Layers l{0, 819, std::nullopt};
  const std::uint32_t r = room(w);
  switch (song(w)) {
    case 5:
      song_5(w, l);
      break;
    case 21:
      l.flags = flag(w, 469) ? 769 : (flag(w, 417) && !flag(w, 460)) ? 257 : 510;
      break;
    case 41:
      if (flag(w, 419)) l.flags = 260, l.step = 8192;
      else l.flags = flag(w, 418) ? 769 : 258, l.step = flag(w, 418) ? 819 : 8192;
      break;
    default:
      // Flag 410 takes priority over 402, and only its table gains bit 128 from flag 426.
      if (flag(w, 410)) l.flags = in_room(LIGHT_A, r) | (flag(w, 426) ? 128 : 0);
      else if (flag(w, 402)) l.flags = in_room(LIGHT_B, r);
      else l.flags = 6;
      break;
  }
  const bool high = between(r, 15, 19);
  const std::int64_t m = high ? 127 : 96;
  const auto wv = wave(w);
  // The fallbacks equal a wave of 0: 127 * 3072 is 390144 and 96 * 3072 is 294912, giving levels
  // 95 and 72.
  const std::int64_t c = wv ? m * ((*wv + 12288) / 4) : (high ? 390144 : 294912);
  w.map_music.set(0, 2, byte(c >> 12));
  // Song 41 goes out without explicit volumes, though the wave and the layer 2 entry are still
  // updated for it.
  if (song(w) != 41) l.volumes = with_kind(V8, w, 0);
  return l;
}

// 80 past a threshold, falling by `rate`/4096 a unit short of it.
std::uint8_t ramp(std::int64_t x, std::int64_t edge, std::int64_t rate) {
  if (x > edge) return 80;
  // With rate 3, a position 62144 short of the edge loses 45 and gives 35. The floor at 0 has to
  // come before the narrowing to a byte, or a negative result would wrap to a loud level.
  return byte(std::max<std::int64_t>(0, 80 - (((edge - x) * rate) >> 12)));
}

std::optional<Layers> d_sewer_deep(World& w, std::int32_t) {
  Layers l{0, 1024, std::nullopt};
  auto& m = w.map_music;
  if (!flag(w, 435)) {
    l.flags = flag(w, 431) ? 6 : 2;
    l.step = flag(w, 431) ? 1024 : 1351;
  } else if (flag(w, 437)) {
    l.flags = 1, l.step = 1351;
  } else {
    const std::uint32_t r = room(w);
    l.flags = in_room(SEWER_DEEP, r);
    if (r == 15 || r == 16) {
      // Entries stay in the list until overwritten, so levels left by rooms 17 to 20 have to be
      // zeroed explicitly here.
      m.set(0, 5, 0), m.set(0, 6, 0), m.set(0, 7, 0);
    } else if (r == 17) {
      const auto o = distance(w, 94208, 81920);
      // Full level within 20480 of the point, and also when distance gives nothing. At 61440 the
      // loss is 40960 * 3 >> 12, or 30, which leaves 50.
      const std::uint8_t v =
          (!o || *o < 20480) ? 80 : byte(std::max<std::int64_t>(0, 80 - (((*o - 20480) * 3) >> 12)));
      m.set(0, 5, v), m.set(0, 6, 0), m.set(0, 7, 0);
    } else if (between(r, 18, 20)) {
      m.set(0, 5, 80);
      m.set(0, 6, ramp(w.corve.x, 262144, 3));
      m.set(0, 7, ramp(w.corve.x, 327680, 5));
    }
  }
  l.volumes = with_kind(V9, w, 0);
  return l;
}

std::optional<Layers> d_park(World& w, std::int32_t choose) {
  // Only the value 1 chooses a song here; other non-zero arguments go on to the layers, unlike in
  // the deciders that test for non-zero.
  if (choose == 1) {
    w.sound.requests.chosen_song = flag(w, 440) ? 39 : 37;
    return std::nullopt;
  }
  auto& m = w.map_music;
  if (song(w) == 36) {
    Layers l{32, 409, V10};
    if (!flag(w, 465)) l.flags = flag(w, 464) ? 16 : 2, l.step = flag(w, 464) ? 409 : AT_ONCE;
    return l;
  }
  if (song(w) == 39) {
    std::uint8_t c = 96;
    Layers l{266, 819, std::nullopt};
    // When set, the level written by an earlier call stays in the list instead of being replaced
    // by c.
    bool keep = false;
    if (flag(w, 445)) {
      if (flag(w, 448)) {
        l.flags = flag(w, 462) ? 272 : 256;
        keep = true;
      } else if (flag(w, 470)) {
        c = 128;
        if (flag(w, 447)) l.flags = 257, l.step = AT_ONCE;
        else l.flags = flag(w, 463) ? 257 : 258, l.step = 2048;
      } else {
        l.flags = flag(w, 446) ? 257 : 266;
        l.step = flag(w, 446) ? AT_ONCE : 819;
        c = flag(w, 446) ? 0 : 96;
      }
    } else if (!flag(w, 443)) {
      l.flags = flag(w, 461) ? 260 : 769, l.step = AT_ONCE;
    } else if (!flag(w, 444) && !flag(w, 455)) {
      l.flags = 264;
    }
    if (!keep) m.set(1, 1, c);
    // Kind 1 belongs to this song and kind 2 to the room case below, so the two do not overwrite
    // each other's levels.
    l.volumes = with_kind(V7, w, 1);
    return l;
  }
  std::uint32_t f = 1;
  std::uint8_t v = 0;
  const std::uint32_t r = room(w);
  if (r == 1 || r == 2 || r == 4 || r == 5) {
    f = 2;
  } else if (r == 3) {
    f = 4;
    const auto o = distance(w, -65536, -262144);
    // The level is 128 up to 40960 from the point and falls by one for each 256 beyond: at 60160
    // it is 53, and from 73728 on it is 0.
    v = (!o || *o < 40960) ? 128 : byte(std::max<std::int64_t>(0, 128 - ((*o - 40960) >> 8)));
  }
  m.set(2, 2, v);
  return Layers{f, 819, with_kind(V11, w, 2)};
}

// The last area's song-14 and song-22 rule for a room's layers.
std::uint32_t nowhere_rooms(World& w, Layers& l) {
  const std::uint32_t r = room(w);
  const bool s22 = song(w) == 22;
  std::uint32_t f = 0;
  // The record's first layer table gives the starting mask, or 0 without one; the switch then
  // replaces or extends it for single rooms.
  if (const auto* record = w.data->map(w.map.name); record && !record->music_room_layers.empty()) {
    const auto& layers = record->music_room_layers[0].layers;
    f = in_room(layers, r);
  }
  switch (r) {
    case 4: if (!flag(w, 485)) f = 1; break;
    case 7: if (!flag(w, 527)) f = 1; break;
    case 17: if (flag(w, 486)) f = flag(w, 549) ? 4 : 16; break;
    case 21: l.step = AT_ONCE; break;
    case 22: if (flag(w, 487) && !flag(w, 489)) f = 12; break;
    case 25:
      if (!flag(w, 492) && flag(w, 498)) f |= 4;
      if (!flag(w, 494) && flag(w, 499)) f |= 2;
      break;
    case 29:
      // Flags are tested in the order 555, 573, 557, 538. The values for song 22 are written
      // before the bit swap at the end, so its 4 here goes out as 2.
      if (flag(w, 555)) f = s22 ? 4 : 8;
      else if (flag(w, 573)) f = flag(w, 552) ? (s22 ? 8 : 2) : (s22 ? 24 : 18);
      else if (flag(w, 557)) f = 16;
      else f = flag(w, 538) ? 12 : 4;
      break;
    case 31: if (!flag(w, 548)) f = 1; break;
    case 32: if (!flag(w, 551)) f = 1, l.step = AT_ONCE; break;
    case 33:
      if (!flag(w, 560)) {
        // Each set flag among 540 to 544 adds the next bit up, so only their number counts: one
        // gives 2, two give 6, three give 14 and all five 62.
        std::uint32_t v = flag(w, 540) ? 2 : 0;
        for (std::int32_t n = 541; n <= 544; ++n)
          if (flag(w, n)) v = 2 * v + 2;
        f = v;
      }
      break;
    case 36: l.step = 2048; break;
    default: break;
  }
  // Song 22 has the layers under bits 2 and 4 exchanged: a mask of 10 becomes 12, while 6 stays 6.
  if (s22) f = (f & ~6u) | ((f & 2) << 1) | ((f & 4) >> 1);
  return f;
}

std::optional<Layers> d_nowhere(World& w) {
  Layers l{1, 409, std::nullopt};
  auto& rq = w.sound.requests;
  const std::uint32_t r = room(w);
  switch (song(w)) {
    case 4:
      l.volumes = factor_set(w, 0);
      l.flags = 513;
      if ((r == 20 || r == 21 || r == 23 || r == 24) && (flag(w, 482) || flag(w, 483))) {
        l.flags = 4, l.step = AT_ONCE;
      } else if (flag(w, 571)) {
        // Flag 572 works as a gate: until it is raised, which needs the current song to be 0, the
        // result stays at 513; from then on it is 4 with step 20480.
        if (flag(w, 572)) {
          l.flags = 4, l.step = 20480;
        } else {
          set_572_once_quiet(w);
          l.flags = 513, l.step = AT_ONCE;
        }
      } else if (flag(w, 572)) {
        l.flags = 513, l.step = 4096;
      } else if (flag(w, 570)) {
        set_572_once_quiet(w);
        l.flags = 513, l.step = 4096;
      } else {
        l.flags = 2;
      }
      break;
    case 5:
      song_5(w, l);
      break;
    case 10:
    case 15:
      l.volumes = factor_set(w, 1);
      if (r == 1) {
        if (!flag(w, 476)) l.flags = 1;
        else if (flag(w, 471)) l.flags = 513, l.step = AT_ONCE;
        else l.flags = flag(w, 474) ? 1 : 254, l.step = flag(w, 474) ? 409 : AT_ONCE;
      } else if (r == 2) {
        l.flags = flag(w, 475) ? 254 : 513, l.step = flag(w, 475) ? 4096 : 1024;
      } else if (r == 3) {
        l.flags = 513, l.step = 614;
      }
      break;
    case 14:
    case 22:
      l.volumes = factor_set(w, 2);
      l.flags = nowhere_rooms(w, l);
      break;
    case 29:
      l.volumes = factor_set(w, 3);
      l.step = AT_ONCE;
      if (flag(w, 576)) {
        l.flags = 256;
        if (flag(w, 591)) w.frame_flags.set(flag_words::frame::DUCK_QUARTER);
      } else {
        l.flags = 257;
      }
      break;
    case 35:
      if (flag(w, 582)) {
        l.flags = 769;
      } else if (flag(w, 580)) {
        l.flags = flag(w, 575) ? 769 : 288, l.step = flag(w, 575) ? 2048 : AT_ONCE;
      } else if (flag(w, 577)) {
        const auto* c = slot(w, 0);
        // A missing character gives 318, the same as one whose health is below 2048000.
        l.flags = c && c->health >= 2048000 ? 296 : 318;
      } else {
        // Each flag brings in one layer: 591 and 593 together give 256 + 2 + 8, or 266. If none is
        // set only 256 is left, which is replaced by 769.
        std::uint32_t f = 256 | (flag(w, 591) ? 2 : 0) | (flag(w, 592) ? 4 : 0) | (flag(w, 593) ? 8 : 0) |
                          (flag(w, 575) ? 16 : 0);
        l.flags = f == 256 ? 769 : f;
        l.step = flag(w, 576) ? AT_ONCE : 409;
      }
      break;
    case 40:
      l.volumes = factor_set(w, 4);
      if (flag(w, 575)) {
        l.flags = 257, l.step = 1024;
      } else if (flag(w, 580)) {
        l.flags = 769, l.step = 8192;
      } else if (flag(w, 578)) {
        const bool a = flag(w, 593);
        // Flag 592 adds to either base: 288 becomes 480 with 192, and 257 becomes 321 with 64.
        l.flags = (a ? 288 : 257) | (flag(w, 592) ? (a ? 192 : 64) : 0);
        l.step = a ? 409 : AT_ONCE;
      } else if (!flag(w, 577) && !flag(w, 591)) {
        l.flags = 769;
      } else if (rq.layer_levels[1] == 4096) {
        if (flag(w, 577)) {
          const auto* c = slot(w, 2);
          l.flags = c && w.chars.slots.size() >= 3 && (c->flags & 4) ? 286 : 258;
          l.step = 4096;
        } else {
          const bool two = rq.layer_levels[2] == 4096, three = rq.layer_levels[3] == 4096;
          // The mask grows from 258 through 262 and 270 to 286; the step to 262 also waits for
          // flag 576.
          l.flags = two && three ? 286 : two ? 270 : flag(w, 576) ? 262 : 258;
          l.step = 491;
        }
      } else {
        l.step = flag(w, 577) ? AT_ONCE : 409;
        l.flags = 258;
        // With a song current, layer 0 is put at 4096 after set_layer has run, so this block is
        // skipped on later calls while that level holds.
        if (rq.layer_levels[0] != 4096) {
          if (rq.current_song != 0) {
            rq.music_target = 40;
            sound::requests::set_layer(w);
            rq.layer_levels[0] = 4096;
            rq.layer_levels[1] = 32;
          } else {
            sound::requests::set_up_song_layers(w);
          }
        }
      }
      break;
    default:
      break;
  }
  return l;
}

using Decider = std::optional<Layers> (*)(World&, std::int32_t);

// Pairs a public routine with the decider it runs, so that decide can start from the routine's
// address.
struct Entry {
  Routine routine;
  Decider decider;
};

void give(World& w, const std::optional<Layers>& l) {
  if (l) sound::requests::music::update_layers(w, l->flags, l->step, l->volumes);
}

// The decider is a template argument, so each public routine below is a plain function with an
// address of its own, which decide needs in order to tell them apart.
template <Decider D>
void run(World& w, std::int32_t choose) {
  give(w, D(w, choose));
}

}  // namespace

void town_road(World& w, std::int32_t c) { run<d_town_road>(w, c); }
void boat(World& w, std::int32_t c) { run<d_boat>(w, c); }
void school_fog(World& w, std::int32_t c) { run<d_school_fog>(w, c); }
void school_upstairs(World& w, std::int32_t c) { run<d_school_upstairs>(w, c); }
void gorvane_fight(World& w, std::int32_t c) { run<d_gorvane_fight>(w, c); }
void school_after(World& w, std::int32_t c) { run<d_school_after>(w, c); }
void old_town(World& w, std::int32_t c) { run<d_old_town>(w, c); }
void shop_quarter(World& w, std::int32_t c) { run<d_shop_quarter>(w, c); }
void hospital_fog(World& w, std::int32_t c) { run<d_hospital_fog>(w, c); }
void hospital_other(World& w, std::int32_t c) { run<d_hospital_other>(w, c); }
void otherworld_town(World& w, std::int32_t c) { run<d_otherworld_town>(w, c); }
void sewer(World& w, std::int32_t c) { run<d_sewer>(w, c); }
void sewer_exit(World& w, std::int32_t c) { run<d_sewer_exit>(w, c); }
void lighthouse(World& w, std::int32_t c) { run<d_lighthouse>(w, c); }
void sewer_deep(World& w, std::int32_t c) { run<d_sewer_deep>(w, c); }
void park(World& w, std::int32_t c) { run<d_park>(w, c); }

void road_layers(World& w) { give(w, road(w)); }
void nowhere(World& w) { give(w, d_nowhere(w)); }

void last_area(World& w, std::int32_t choose) {
  if (choose == 0) {
    nowhere(w);
    return;
  }
  // Room 3 is tested first and changes no flag. With flag 481 set, the first choice elsewhere
  // raises 574 and picks 1; later choices find 574 set and pick 22.
  auto& chosen = w.sound.requests.chosen_song;
  if (w.save.room == 3) {
    chosen = 15;
  } else if (!w.save.story_flag(481)) {
    chosen = 14;
  } else if (w.save.story_flag(574)) {
    chosen = 22;
  } else {
    w.save.set_story_flag(574);
    chosen = 1;  // no song
  }
}

void set_572_once_quiet(World& w) {
  if (w.sound.requests.current_song == 0) raise(w, 572);
}

namespace {

// A new routine needs a row here as well as in the name table; without it the routine still plays,
// but decide finds no decider and returns nothing.
constexpr Entry ENTRIES[] = {
    {town_road, d_town_road},           {boat, d_boat},
    {school_fog, d_school_fog},         {school_upstairs, d_school_upstairs},
    {gorvane_fight, d_gorvane_fight},   {school_after, d_school_after},
    {old_town, d_old_town},             {shop_quarter, d_shop_quarter},
    {hospital_fog, d_hospital_fog},     {hospital_other, d_hospital_other},
    {otherworld_town, d_otherworld_town}, {sewer, d_sewer},
    {sewer_exit, d_sewer_exit},         {lighthouse, d_lighthouse},
    {sewer_deep, d_sewer_deep},         {park, d_park},
};

struct Named {
  std::string_view name;
  Routine routine;
};

// Several maps share a routine, which then tells its places apart by room, song and flags rather
// than by map name.
constexpr Named BY_NAME[] = {
    {"map0_s02", town_road},       {"map2_s01", town_road},       {"map2_s04", town_road},
    {"map4_s01", town_road},       {"map5_s02", town_road},       {"map5_s03", town_road},
    {"map6_s01", boat},            {"map1_s00", school_fog},      {"map1_s01", school_fog},
    {"map1_s02", school_upstairs}, {"map1_s03", school_upstairs}, {"map1_s05", gorvane_fight},
    {"map1_s06", school_after},    {"map2_s00", old_town},        {"map2_s02", shop_quarter},
    {"map4_s00", shop_quarter},    {"map4_s06", shop_quarter},    {"map3_s00", hospital_fog},
    {"map3_s01", hospital_fog},    {"map3_s06", hospital_fog},    {"map3_s02", hospital_other},
    {"map3_s03", hospital_other},  {"map3_s04", hospital_other},  {"map3_s05", hospital_other},
    {"map4_s04", hospital_other},  {"map4_s02", otherworld_town}, {"map4_s03", otherworld_town},
    {"map4_s05", otherworld_town}, {"map5_s00", sewer},           {"map5_s01", sewer_exit},
    {"map6_s00", lighthouse},      {"map6_s02", lighthouse},      {"map6_s03", sewer_deep},
    {"map6_s04", park},            {"map6_s05", park},
};

}  // namespace

Routine of(std::string_view map_name) {
  if (map_name.size() != 8) return nullptr;
  for (const auto& n : BY_NAME)
    if (n.name == map_name) return n.routine;
  return nullptr;
}

std::optional<Layers> decide(Routine routine, World& w, std::int32_t choose) {
  // Matches by function address, so a null routine finds no row and gives nothing.
  for (const auto& e : ENTRIES)
    if (e.routine == routine) return e.decider(w, choose);
  return std::nullopt;
}

// The nowhere decider takes no choose argument and so does not fit the table; it has its own way
// in.
std::optional<Layers> decide_nowhere(World& w) { return d_nowhere(w); }

}  // namespace game::maps::music
