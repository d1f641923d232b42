#pragma once
// The Skrell's own small helpers, shared by its source files only: slot and
// extras access, the draws, fixed-point roots and distances, the steering
// channels and the stance decoding.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "game/src/chars.hpp"
#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::chars::air_skrell::detail {

using Fields = extras::AirSkrell;
using Tables = records::maps::AirSkrellTables;

inline Character& slot_of(world::World& w, std::size_t i) { return w.chars.slots[i]; }
inline Fields& fields(world::World& w, std::size_t i) { return w.chars.slots[i].extras.as<Fields>(); }
inline AirSkrells& shared(world::World& w) { return w.chars.air_skrells; }
inline maths::Sines sines(const world::World& w) { return w.data->tables.sine; }
inline std::int32_t sin(const world::World& w, std::int32_t a) { return maths::sin(sines(w), a); }
inline std::int32_t cos(const world::World& w, std::int32_t a) { return maths::cos(sines(w), a); }

inline std::int32_t s32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
inline std::int16_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
// A 12-bit angle read as -2048 … 2047.
inline std::int32_t rel(std::int32_t a) { return maths::wrap_angle(a); }
// v · f >> 12 in 64 bits, kept to 32.
inline std::int32_t q12(std::int64_t v, std::int64_t f) { return s32((v * f) >> 12); }

// One draw of the shared generator.
inline std::uint32_t draw(world::World& w) { return w.random.next(); }
// The usual 12 bits of a draw.
inline std::int32_t bits12(std::uint32_t r) { return static_cast<std::int32_t>(((r >> 20) ^ (r >> 19)) & 0xFFF); }
inline std::int32_t rand12(world::World& w) { return bits12(draw(w)); }
// A coin: bit 14 of ((r >> 17) ^ (r >> 16)) of a fresh draw.
inline bool coin(world::World& w) {
  const std::uint32_t r = draw(w);
  return (((r >> 17) ^ (r >> 16)) >> 14) & 1;
}
inline std::uint32_t mix16_17(std::uint32_t r) { return (r >> 16) ^ (r >> 17); }

// The Q12 square root √(v·4096), precise to the top bits of v.
inline std::int32_t q12_root(std::uint32_t v) { return static_cast<std::int32_t>(maths::root(v) >> 6); }
// dx²/4096 + dz²/4096 (each product shifted before the sum), kept to 32 bits.
inline std::uint32_t square_sum(std::int64_t dx, std::int64_t dz) {
  return static_cast<std::uint32_t>(((dx * dx) >> 12) + ((dz * dz) >> 12));
}
// The Q12 ground distance of a difference.
inline std::int32_t ground_distance(std::int64_t dx, std::int64_t dz) { return q12_root(square_sum(dx, dz)); }
inline std::int32_t distance_to(const Character& c, std::int32_t x, std::int32_t z) {
  return ground_distance(std::int64_t{x} - c.position[0], std::int64_t{z} - c.position[2]);
}
inline std::int32_t heading_to(const Character& c, std::int32_t x, std::int32_t z) {
  return maths::atan2(maths::sub(x, c.position[0]), maths::sub(z, c.position[2]));
}
// The signed turn from the facing to the heading toward (x, z).
inline std::int32_t turn_to(const Character& c, std::int32_t x, std::int32_t z) {
  return rel(heading_to(c, x, z) - c.rotation[1]);
}
inline std::int32_t heading_of(std::uint32_t angles) { return static_cast<std::int16_t>(angles & 0xFFFF); }

// ---- moves and channels ----
inline records::maps::SkrellMove move(Moves moves, std::size_t i) {
  return i < moves.size() ? moves[i] : records::maps::SkrellMove{};
}
enum Channel : std::size_t { MOVE = 0, FALL = 1, PITCH = 2, FACING = 3, ROLL = 4, HEAD = 5 };
enum Word : std::size_t { BRAKE = 0, RATE = 1, TARGET = 2, DISTANCE = 3 };
inline std::array<std::int32_t, 4>& channel(world::World& w, Channel c) { return w.chars.air_skrells.channels[c]; }
// Loads a channel's rate and target from a moves entry.
inline void load(world::World& w, Channel c, Moves moves, std::size_t i) {
  const auto e = move(moves, i);
  channel(w, c)[RATE] = e.rate;
  channel(w, c)[TARGET] = e.target;
}
inline void load_braked(world::World& w, Channel c, Moves moves, std::size_t i, std::int32_t distance) {
  load(w, c, moves, i);
  channel(w, c)[BRAKE] = 1;
  channel(w, c)[DISTANCE] = distance;
}
// The turn rule: the entry's rate and target beyond ±5, negated below, zero
// within; distance a, brake 1. `halve` halves the target toward zero.
inline void turn_row(world::World& w, Moves moves, std::size_t i, std::int32_t a, bool halve = false) {
  auto e = move(moves, i);
  if (halve) e.target /= 2;
  auto& ch = channel(w, FACING);
  if (a > 5) ch[RATE] = e.rate, ch[TARGET] = e.target;
  else if (a < -5) ch[RATE] = maths::neg(e.rate), ch[TARGET] = maths::neg(e.target);
  else ch[RATE] = 0, ch[TARGET] = 0;
  ch[DISTANCE] = a;
  ch[BRAKE] = 1;
}
// The ±5 dead zone.
inline std::int32_t dead_zone(std::int32_t d) { return d > 5 ? d - 5 : d < -5 ? d + 5 : 0; }
// The head request toward a wanted head angle.
inline void head_toward(world::World& w, std::size_t slot, std::int32_t wanted) {
  const std::int32_t h = dead_zone(wanted - fields(w, slot).head_turn);
  channel(w, HEAD) = {1, 6144, h > 0 ? 1024 : h < 0 ? -1024 : 0, h};
}

// ---- stance ----
inline std::uint32_t stance_code(const Fields& f) { return (f.flags >> 17) & 0xF; }
inline bool held_or_hurt(world::World& w, std::size_t slot) {
  return (static_cast<std::uint32_t>(shared(w).flags) & 0x80000000u) != 0 || slot_of(w, slot).health < 0;
}
// 0 held or dying, 4 bit 17, 1 on foot, 2 hovering, 3 gliding, -1 none.
inline std::int32_t stance(world::World& w, std::size_t slot) {
  if (held_or_hurt(w, slot)) return 0;
  const std::uint32_t f = fields(w, slot).flags;
  if (f & (1u << 17)) return 4;
  if (f & (1u << 18)) return 1;
  if (f & (1u << 19)) return 2;
  if (f & (1u << 20)) return 3;
  return -1;
}
inline bool on_foot_stance(const Fields& f) { return (f.flags & (1u << 18)) && !(f.flags & (1u << 17)); }
inline bool hover_ready(world::World& w, std::size_t slot) {
  const std::uint32_t f = fields(w, slot).flags;
  return (f & (1u << 19)) && !(f & ((1u << 17) | (1u << 18)));
}
inline bool glide_ready(world::World& w, std::size_t slot) {
  return !held_or_hurt(w, slot) && stance_code(fields(w, slot)) == 8;
}
// Sets a control state with step 0.
inline void go(world::World& w, std::size_t slot, std::uint8_t state) {
  slot_of(w, slot).control_state = state;
  slot_of(w, slot).state_step = 0;
}
inline bool take_off_status(std::uint8_t s) { return s == 47 || s == 51; }

// The slot's alert flag (bit 2 of its u16 flags).
inline constexpr std::uint16_t ALERT = 0x4;
inline void alert(world::World& w, std::size_t slot, bool on) {
  auto& f = slot_of(w, slot).flags;
  f = on ? static_cast<std::uint16_t>(f | ALERT) : static_cast<std::uint16_t>(f & ~ALERT);
}

// The senses' readings.
inline bool noticed(world::World& w) { return (shared(w).sensed & 7) != 0; }
inline bool heard(world::World& w) { return (shared(w).sensed & 1) != 0; }
inline bool drawn(world::World& w) { return (shared(w).sensed & 2) != 0; }
inline bool seen(world::World& w) { return (shared(w).sensed & 4) != 0; }

// The player counts as engaged while held, or while a hit reaction is pending.
inline bool corve_engaged(const world::World& w) { return (w.corve.held & 1) != 0 || w.corve.pending_attack != -1; }

// The altitude cap: a target is never higher than this.
inline std::int32_t cap(const world::World& w) { return std::min(maths::sub(w.corve.y, 8192), -12288); }
inline std::int32_t capped(const world::World& w, std::int32_t v) { return std::max(v, cap(w)); }
// A lift of 1.5 to 2.0 units from one draw.
inline std::int32_t lift(world::World& w) {
  const std::uint32_t r = draw(w);
  return static_cast<std::int32_t>(((r >> 20) ^ (r >> 21)) | 0x1800);
}
inline std::int32_t distance_between(std::int32_t ax, std::int32_t az, std::int32_t bx, std::int32_t bz) {
  return ground_distance(std::int64_t{bx} - ax, std::int64_t{bz} - az);
}

// ---- the mode machines' small questions ----
inline std::uint8_t& step_of(world::World& w, std::size_t slot) { return slot_of(w, slot).state_step; }
inline std::uint8_t status_of(world::World& w, std::size_t slot) { return slot_of(w, slot).anim.status; }
inline void set(world::World& w, std::size_t slot, std::uint8_t status) { slot_of(w, slot).anim.status = status; }
// Flag bit 31: the last move was changed by a collision.
inline bool blocked(world::World& w, std::size_t slot) { return (fields(w, slot).flags & (1u << 31)) != 0; }
inline std::int32_t to_target(world::World& w, std::size_t slot) {
  const Point t = fields(w, slot).target;
  return distance_to(slot_of(w, slot), t[0], t[2]);
}
std::uint32_t angles_to_target(world::World& w, std::size_t slot);
inline std::int32_t turn_target(world::World& w, std::size_t slot) {
  return rel(heading_of(angles_to_target(w, slot)) - slot_of(w, slot).rotation[1]);
}
// The chance of calming down: 2049 for intent 1, else 2867.
inline std::int32_t calm_chance(world::World& w, std::size_t slot) { return fields(w, slot).intent == 1 ? 2049 : 2867; }

// A reaction that plays `status`, then its odd partner, from the next odd
// status: step 0 waits for it, step 1 requests the struck sound once it
// moved on, step 2 is over once the partner ended. True once over.
inline bool reaction(world::World& w, std::size_t slot, std::uint8_t status) {
  Character& c = slot_of(w, slot);
  switch (c.state_step) {
    case 0: if (c.anim.status & 1) c.anim.status = status, c.state_step = 1; break;
    case 1: if (c.anim.status != status) c.state_step = 2, fields(w, slot).flags |= 0x8; break;
    case 2: return c.anim.status != status + 1;
    default: break;
  }
  return false;
}

// Spawn entry p of the running map (its alternative list when one is in force).
const records::maps::Spawn* spawn_entry(const world::World& w, std::int32_t p);
// Starts a status at its first keyframe.
void set_status(world::World& w, std::size_t slot, std::uint8_t status);
// Channel 5 turns the head back to straight.
void straighten_head(world::World& w, std::size_t slot);
// A fall's steering: the move and fall entries, the facing stopping at the
// entry's rate, the head back to straight.
void fall_channels(world::World& w, Moves moves, std::size_t slot, std::size_t move_entry, std::size_t fall_entry,
                   std::size_t turn_entry);

}  // namespace game::chars::air_skrell::detail
