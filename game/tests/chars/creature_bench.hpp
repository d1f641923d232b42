#pragma once
// What the creatures' tests share over the creature bench: a slot and its
// extras, the step's sounds, and the traces against the golden files (a
// bench stepped a number of times, each step's changed values, its sounds
// and a change in the laid blood pools kept as lines after a header).

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/effects.hpp"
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

}  // namespace game::chars::tracing
