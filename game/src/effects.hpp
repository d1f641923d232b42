#pragma once
// Not built yet: the effects (effects subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <array>
#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::effects::blood {
// A spill of blood asked of the effects.
struct Spill {
  bool on_character = false;
  std::size_t slot = 0;
  std::array<std::int32_t, 3> at{};
  std::int32_t amount = 0;  // 1..7
  std::int32_t kind = 0;  // the blood kind, its colours
  friend bool operator==(const Spill&, const Spill&) = default;
};
}  // namespace game::effects::blood

namespace game::effects::gunfire {
// A muzzle flash, or a motor weapon's running effect, asked of the effects.
struct Shot {
  std::int32_t flash_kind = 0, angle = 0, facing = 0, count = 0, kind_id = 0;
  friend bool operator==(const Shot&, const Shot&) = default;
};
}  // namespace game::effects::gunfire

namespace game::effects {

// An effect slot as map entry sees it: its variant tag (2 free), the byte
// five variants keep for what they belong to, and a pool's index.
struct Slot {
  std::uint8_t tag = 2;
  std::uint8_t kind = 0;
  std::int32_t pool = -1;
  friend bool operator==(const Slot&, const Slot&) = default;
};

// The weather words.
struct Weather {
  std::uint8_t snow_map = 0;
  std::uint8_t light_kind = 0;
  std::uint8_t weather = 0;
  std::int32_t rain = 0;
  std::int32_t rain_mode = 0;
  std::uint32_t system = 0;
  std::uint32_t second = 0;
  std::uint8_t rain_kind = 0;
  std::uint8_t heavy = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const Weather&, const Weather&) = default;
};

// The boss lightning's lists.
struct Bolts {
  std::vector<std::array<std::int32_t, 8>> rows;
  std::vector<std::array<std::int32_t, 11>> flashes;
  friend bool operator==(const Bolts&, const Bolts&) = default;
};

// The effects.
struct Effects {
  std::vector<std::array<std::uint8_t, 32>> entries = std::vector<std::array<std::uint8_t, 32>>(300);
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(300);
  bool blood_requested = false;
  std::vector<std::pair<std::string, std::uint32_t>> named_pictures;  // (name, ticket)
  bool flare_hidden = false;
  std::uint32_t status_word = 0;  // set by the status-screen preparation
  std::uint32_t status_ticks = 0;
  std::uint8_t status_byte = 0;
  std::int32_t flash_level = 0;  // the screen flash, 0 none
  // Blood and gunfire asked since the last effects update: the effects are
  // not built yet, so they are only kept for a step to be seen.
  std::vector<blood::Spill> spills;
  std::vector<gunfire::Shot> shots;

  // What map entry resets and sets (the effects use them once they land).
  std::array<std::uint8_t, 124> ramp{};  // the per-map byte ramp of the colour levels
  std::uint32_t particle_count = 0;  // the weather particles' counters
  std::uint32_t particle_next = 0;
  std::uint8_t particle_state = 2;
  std::vector<Slot> slots;  // the effect slot list
  std::size_t slot_cursor = 0;
  std::vector<std::int32_t> pools;  // the blood pool list, -1 free
  std::size_t pool_cursor = 0;
  Weather weather;
  Bolts bolts;
  std::uint8_t long_lasting = 0;  // the long-lasting effects' byte
  std::uint8_t wind_halving = 0;
};

// The step's update of the effects.
void update(world::World& world, StepIo& io);
// Hands the effects drawn before the characters to the frame.
void hand_over_before_characters(world::World& world, StepIo& io);

}  // namespace game::effects


namespace game::effects::blood {
// Spills blood drops and splashes at a point (not built yet: kept for the step).
void spill_on(world::World& world, bool on_character, std::size_t slot, const std::array<std::int32_t, 3>& at,
              std::int32_t amount, std::int32_t kind);
}  // namespace game::effects::blood

namespace game::effects::gunfire {
// A muzzle flash at the shooter or a motor weapon's running effect (not built yet: kept for the step).
void shot(world::World& world, std::int32_t flash_kind, std::int32_t angle, std::int32_t facing, std::int32_t count,
          std::int32_t kind_id = 0);
}  // namespace game::effects::gunfire

namespace game::effects::slots {
// Hands every effect slot to the frame.
void hand_over(world::World& world, StepIo& io);
}  // namespace game::effects::slots
