#pragma once
// The one full-screen fade every screen drives: a small state machine over
// a level 0 … 4095, drawn as a grey rectangle that darkens (or, with bit 3
// of the status, lightens) the picture.

#include <cstdint>

#include "engine/core/src/draw2d.hpp"

namespace game::world { struct World; }

namespace game::fade {

// Statuses, the low three bits: 0 → 1 idle → 2 start out → 3 going out →
// 4 → 5 held at full → 6 start in → 7 coming in → 0. Bit 3 fades to white.
inline constexpr std::int32_t IDLE = 1;
inline constexpr std::int32_t OUT = 2;
inline constexpr std::int32_t GOING_OUT = 3;
inline constexpr std::int32_t HELD = 5;
inline constexpr std::int32_t IN = 6;
inline constexpr std::int32_t WHITE = 8;
inline constexpr std::int32_t DEFAULT_RATE = 12288;

struct Fade {
  std::int32_t status = 0;
  std::int32_t progress = 0;  // the level, 0 … 4095
  std::int32_t previous = 0;  // the level before the last update
  std::int32_t speed = 0;  // 0: the default
};

// Whether the fade is held at full (low three bits 5).
inline bool held(const Fade& fade) { return (fade.status & 7) == HELD; }

// Advances the fade by the step's uncapped delta time and draws it.
void update_fade(world::World& world, engine::draw2d::Canvas& canvas);

}  // namespace game::fade
