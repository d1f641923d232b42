#pragma once
// A World for the effects' tests: the synthetic game data, a flat floor of
// the test chunk under the origin's cell, a step of 68 and no gravity.

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "game/src/files.hpp"

#include "game/src/effects.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/hang.hpp"

namespace game::testing {

// Lets the loader and the file queue answer every request asked so far.
inline void settle(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  EXPECT_TRUE(::testing::hang::eventually(
      [&] {
        loads.settle();
        return files::wait_until_empty(world.files, loads, textures);
      },
      std::chrono::milliseconds(10)));
}

struct EffectsWorld {
  ::testing::temp_folder::Folder root{"qm-effects"};
  std::shared_ptr<data::GameData> data = boot_data();
  engine::loads::Loads loads{root / "data", 0};
  world::World world{data};
  effects::StepContext c;

  EffectsWorld() {
    world.clock.ticks = 7;
    world.clock.delta_time = 68;
    c.dt = 68;
    c.gravity = 0;
    c.projection = 256;
    c.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    world.map.physics.flags = 0xFFF7;
  }
  // The test chunk's centre cell at the origin: a floor of height 0 at
  // world x 0..163840, z 0..163840 (a hole at x < 40960, z > 122880, a post at 48000, 48000).
  void floor() {
    auto& chunks = world.map.chunks;
    chunks.slots.resize(1);
    auto& s = chunks.slots[0];
    s.cell_x = 0;
    s.cell_z = 0;
    s.content.emplace();
    s.content->name = "C0";
    s.content->chunk = ::testing::data_folder::town_chunk(0, 0);
    chunks.grid[{0, 0}] = 0;
  }
  void step() {
    world.effects.draw_values.clear();
    effects::slots::step_on(world, c);
  }
  template <typename T>
  std::size_t put(const T& v) {
    const std::size_t k = effects::take_effect_slot(world);
    world.effects.slots[k] = v;
    return k;
  }
  template <typename T>
  const T* at(std::size_t k) const {
    return std::get_if<T>(&world.effects.slots[k]);
  }
};

}  // namespace game::testing
