#pragma once
// What the creatures' tests share over the creature bench: a slot and its
// extras, the step's sounds, and the traces against the golden files (a
// bench stepped a number of times, each step's changed values, its sounds
// and a change in the laid blood pools kept as lines after a header).

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/queries.hpp"
#include "game/src/effects.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::tracing {

inline Character& slot(::testing::creatures::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }
// The slot's extras of kind F; zeroed ones when it holds another kind's.
template <class F>
const F& fields(::testing::creatures::Bench& b, std::size_t j) {
  static const F NONE{};
  const auto* f = slot(b, j).extras.get<F>();
  return f ? *f : NONE;
}
template <class F>
F& fields_of(::testing::creatures::Bench& b, std::size_t j) {
  return slot(b, j).extras.as<F>();
}
// A bench on `difficulty` with the creature's tables put in by `tables`,
// then the game data changed by `more`.
inline ::testing::creatures::Setup setup_with(void (*tables)(data::GameData&), std::int32_t difficulty,
                                              std::function<void(data::GameData&)> more) {
  ::testing::creatures::Setup s;
  s.difficulty = difficulty;
  s.data = [tables, more](data::GameData& d) {
    tables(d);
    if (more) more(d);
  };
  return s;
}

// What stops the game when the running map holds no kind tables of
// `character`: a creature of `kind` (start step `step`) stepped twice.
inline std::string stop_without_kind_tables(void (*tables)(data::GameData&), std::string character, std::int32_t kind,
                                            std::uint8_t step) {
  ::testing::creatures::Bench b(setup_with(tables, 0, [character](data::GameData& d) {
    std::erase_if(d.maps.maps[0].kind_tables, [&](const auto& k) { return k.character == character; });
  }));
  b.spawn(kind, step, {96000, 0, 150000, 0});
  b.step();
  b.step();
  return b.world().stopped.value_or("");
}

// Far behind the player's back and facing away from him.
inline constexpr ::testing::creatures::Place AWAY{96000, 0, 150000, 0};

// A creature spawned at `at` in the quiet (no noise), its first step taken.
inline std::size_t quiet(::testing::creatures::Bench& b, std::int32_t kind, std::uint8_t step,
                         ::testing::creatures::Place at = AWAY) {
  b.world().corve.noise = 0;
  const std::size_t j = b.spawn(kind, step, at);
  b.step();
  return j;
}

// A paused step (no time) with a blow waiting in slot `j`: the blow stays,
// the creature neither moves nor decides, and nothing is drawn.
inline void expect_paused_step_keeps_all(::testing::creatures::Bench& b, std::size_t j) {
  b.hit(j, 1000);
  const Character before = slot(b, j);
  const std::uint32_t state = b.world().random.state;
  b.step(0);
  EXPECT_EQ(slot(b, j).damage, 1000);
  EXPECT_EQ(slot(b, j).position, before.position);
  EXPECT_EQ(slot(b, j).control_state, before.control_state);
  EXPECT_EQ(b.world().random.state, state);
}

// Whether the last step played sound effect `sound`.
inline bool heard(const ::testing::creatures::Bench& b, std::uint16_t sound) {
  return std::find(b.sounds().begin(), b.sounds().end(), sound) != b.sounds().end();
}

// Steps the bench `steps` times, each for as many frames as `each` answers
// (0 a paused step).
template <class Each>
void trace(std::vector<std::string>& out, std::string_view name, ::testing::creatures::Bench& b, int steps, Each each) {
  out.push_back(fmt::format("trace {}", name));
  game::testing::RunLines lines(b.world());
  const auto pools = [&] {
    const auto& slots = b.world().effects.slots;
    return std::count_if(slots.begin(), slots.end(),
                         [](const effects::EffectSlot& e) { return std::holds_alternative<effects::BloodPool>(e); });
  };
  auto laid = pools();
  for (int i = 0; i < steps; ++i) {
    b.step(each(i));
    lines.add(b.world(), i);
    for (const auto n : b.sounds()) lines.lines.push_back(fmt::format("sound {}", n));
    if (pools() != laid) lines.lines.push_back(fmt::format("pools {}", laid = pools()));
  }
  out.insert(out.end(), lines.lines.begin(), lines.lines.end());
}

inline constexpr auto EVERY_STEP = [](int) { return 2; };

// The offset along one axis at which the creatures' distance reads exactly
// `d` (its root is taken from the top bits, so not every offset is its own
// distance); -1 when none does.
inline std::int32_t offset_at(std::int32_t d) {
  for (std::int32_t o = std::max(0, d - 4096); o <= d + 4096; ++o) {
    if (chars::distance(0, o) == d) return o;
  }
  return -1;
}

// An offset (dx, dz) at which the creatures' distance reads exactly `d`,
// the one with the least dx (then the least dz): for a distance no offset
// along one axis has. Nothing when none does (the root's precision leaves
// some distances to no place at all).
inline std::optional<std::array<std::int32_t, 2>> offset_of(std::int32_t d) {
  for (std::int32_t a = 0; a < 256; ++a) {
    for (std::int32_t b = std::max(0, d / 64 - 400); b <= d / 64 + 400; ++b) {
      if (chars::distance(64 * a, 64 * b) == d) return std::array<std::int32_t, 2>{64 * a, 64 * b};
    }
  }
  return std::nullopt;
}

// The game data's falloff table in full: 32 steps a halving.
inline void full_falloff(data::GameData& d) {
  d.sounds.exp2_neg.clear();
  for (int i = 0; i < 32; ++i) d.sounds.exp2_neg.push_back(static_cast<std::int16_t>(4096.0 * std::exp2(-i / 32.0) + 0.5));
}

// The sound log's level of the effects heard, on a mono setting and with
// a base level wide enough that each volume has a level of its own.
inline void log_levels(world::World& w) {
  w.options.mono = true;
  w.sound.requests.effect_base = 255 * 64;
  w.sound.requests.log.emplace();
}
// The last logged level of effect `n`; -1 when none was logged.
inline std::int32_t logged_level(const world::World& w, std::uint32_t n) {
  if (!w.sound.requests.log) return -1;
  const auto& log = *w.sound.requests.log;
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (it->number == n) return it->left;
  }
  return -1;
}
// The level at which effect `n` played at `at` at `volume` is heard (the
// log is left as it was).
inline std::int32_t level_at_volume(world::World& w, std::uint32_t n, const std::array<std::int32_t, 3>& at,
                                    std::int32_t volume) {
  const std::size_t kept = w.sound.requests.log->size();
  sound::requests::sfx::play_at_with_pitch(w, n, at, volume, 0);
  const std::int32_t level = logged_level(w, n);
  w.sound.requests.log->resize(kept);
  return level;
}

}  // namespace game::chars::tracing
