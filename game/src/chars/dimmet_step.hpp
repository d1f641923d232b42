#pragma once
// Inside the Dimmet's module: one step's view of one Dimmet slot, shared by
// its routine, its control states and its shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/src/chars.hpp"
#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::chars::dimmet::step {

using Fields = extras::Dimmet;

inline std::int16_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
inline std::int32_t s32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
inline bool within(std::int32_t k, std::int32_t lo, std::int32_t hi) { return k >= lo && k <= hi; }
inline std::int32_t decay(std::int32_t v, std::int32_t s) { return approach(v, 0, s); }

// Slot flags the Dimmet sets.
inline constexpr std::uint16_t WEAKENED = 0x2, ALERT = 0x4, HELD_BACK = 0x10;

struct Step {
  world::World& world;
  std::size_t slot;
  std::int32_t dt = 0;

  Character& c() const { return world.chars.slots[slot]; }
  Fields& v() const { return c().extras.as<Fields>(); }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  bool has(std::uint16_t f) const { return (v().flags & f) != 0; }
  void set(std::uint16_t f) const { v().flags = static_cast<std::uint16_t>(v().flags | f); }
  void clear(std::uint16_t f) const { v().flags = static_cast<std::uint16_t>(v().flags & ~f); }
  bool in_play() const { return world.play_state == PlayState::Gameplay; }
  // The distance from it to (x, z) and the heading toward it.
  std::int32_t to(std::int32_t x, std::int32_t z) const {
    return distance(maths::sub(x, c().position[0]), maths::sub(z, c().position[2]));
  }
  std::int32_t toward(std::int32_t x, std::int32_t z) const {
    return maths::atan2(maths::sub(x, c().position[0]), maths::sub(z, c().position[2]));
  }
  std::int32_t to_corve() const { return to(world.corve.x, world.corve.z); }
  std::int32_t toward_corve() const { return toward(world.corve.x, world.corve.z); }
  // How far its facing is off heading `a`, signed.
  std::int32_t off(std::int32_t a) const { return steering::signed_angle(a - facing()); }
  // Turns the facing by `by` toward heading `a`, the shorter way.
  void turn(std::int32_t a, std::int32_t by) const {
    facing() = s16(std::int64_t{facing()} + (off(a) > 0 ? by : -by));
  }
};

}  // namespace game::chars::dimmet::step
