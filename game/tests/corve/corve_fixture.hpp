#pragma once
// A World for the player's tests: the synthetic game data, a step of 136,
// full health, and sinks that record what the player's step sends out.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/src/corve.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::testing {

struct Recorded {
  std::uint32_t sound = 0;
  std::int32_t a = 0, b = 0, c = 0;
};

// Records every sound, task and rumble in order.
struct RecordingSinks final : corve::sounds::Sinks {
  std::vector<Recorded> placed, pitched;
  std::vector<std::uint32_t> tasks;
  std::vector<std::array<std::int32_t, 2>> rumbles;
  std::int32_t balance = 0;
  void play_at(std::uint32_t sound, const corve::sounds::Point&, std::int32_t level, std::uint32_t mode) override {
    placed.push_back({sound, level, static_cast<std::int32_t>(mode), 0});
  }
  void play_with_pitch(std::uint32_t sound, std::int32_t bal, std::int32_t volume, std::int32_t pitch) override {
    pitched.push_back({sound, bal, volume, pitch});
  }
  std::int32_t stereo_balance(const corve::sounds::Point&) override { return balance; }
  // Heard at its own level: the attenuation is the level's complement.
  std::int32_t volume_at_distance(const corve::sounds::Point&, std::int32_t level) override { return level; }
  void request(std::uint32_t task) override { tasks.push_back(task); }
  void vibrate(std::int32_t pattern, std::int32_t strength) override { rumbles.push_back({pattern, strength}); }
};

struct CorveWorld {
  ::testing::temp_folder::Folder root{"qm-corve"};
  std::shared_ptr<data::GameData> data = boot_data();
  engine::loads::Loads loads{root / "data", 0};
  world::World world{data};
  RecordingSinks sinks;

  CorveWorld() {
    world.clock.delta_time = 136;
    world.clock.delta_time_uncapped = 136;
    world.corve.health = corve::FULL_HEALTH;
    world.save.map = 1;
    world.pads.assign(1, input::PadState{});
    world.map.physics.flags = 0xFFFF;
    world.corve.shape.kind = 3;  // as placed by map entry
  }
  data::GameData& game_data() { return *data; }
  corve::Corve& c() { return world.corve; }
  void update() { corve::update(world, sinks, loads); }
  // A character slot at `index` with a kind, facing and position.
  chars::Character& slot(std::size_t index, std::int32_t facing = 0, std::int32_t kind = 10) {
    auto& s = chars::spawn::fresh(world.chars, index);
    s.kind = kind;
    s.rotation[1] = static_cast<std::int16_t>(facing);
    return s;
  }
  // A special row of the running map's table.
  void special(std::int16_t status, std::int16_t id, std::int16_t first, std::int16_t last) {
    if (!world.corve.special_table) world.corve.special_table.emplace();
    world.corve.special_table->push_back({status, id, first, last});
  }
};

}  // namespace game::testing
