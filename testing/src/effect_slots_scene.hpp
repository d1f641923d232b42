#pragma once
// Test support: the effect slot list at full load, set up alike for the test
// that counts the warm hand-over's allocations and for the benchmark that
// times it: 300 busy slots of mixed kinds (blood stains, drops and pools,
// gun smoke, glass, slime, acid, fire bits, steam puffs) over a chunk of
// ground, with the fire and the steam set and the fire running.

#include <memory>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"

namespace testing::effect_slots {

// The town's centre chunk as the World's only chunk, at cell (0, 0), with
// every collision flag but bit 3.
void lay_town_chunk(game::world::World& world);

struct Busy {
  std::shared_ptr<game::data::GameData> data;
  game::world::World world;
  game::effects::StepContext c;
  std::vector<game::effects::EffectSlot> start;  // the slots before each step
  engine::scene::Frame frame;
  // `busy` false leaves every slot free.
  explicit Busy(bool busy);
  // The slots put back as they were before the step.
  void refill();
};

}  // namespace testing::effect_slots
