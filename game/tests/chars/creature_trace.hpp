#pragma once
// The creatures' step traces against golden files: each step's changed
// named values, its sounds and a change in the laid blood pools, as lines
// after a header.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "game/src/effects.hpp"
#include "game/src/world.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::creature_trace {

// Steps the bench `steps` times, each for as many frames as `each` answers
// (0 a paused step); `each` may also change the world before its step.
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

}  // namespace game::chars::creature_trace
