#pragma once
// The sequencer's step and its direct voices (sound effects, no song).

#include <cstdint>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::sound::notes {

// One game step of the sequencer: 9 or 10 ticks, the fraction carried.
void run_ticks(world::World& world, engine::mixer::Mixer* mixer);
// The same as the game step calls it (the step's frame count is not used:
// the sequencer runs a fixed amount per game step).
void run_ticks(world::World& world, StepIo& io, std::uint32_t frames);

inline constexpr std::uint64_t STEP_AMOUNT = 70'775'470'483'200;
inline constexpr std::uint64_t TICK_AMOUNT = 7'329'000'000'000;
inline constexpr std::uint64_t WHEN_DIVISOR = 96'000'000'000;

}  // namespace game::sound::notes

namespace game::sound::notes::direct {

struct ToneAddress {
  std::uint8_t program = 0;
  std::uint8_t tone = 0;
  std::uint8_t bank = 0;
  std::uint8_t key = 0;
  std::uint8_t fine = 0;
};

// Plays one tone on voice i; false when nothing could play.
bool play_tone(world::World& world, engine::mixer::Mixer* mixer, std::size_t i, const ToneAddress& tone,
               std::int32_t left, std::int32_t right);
// Releases the sounding direct voices of that bank slot, program and key.
void key_off(world::World& world, engine::mixer::Mixer* mixer, std::uint8_t bank, std::uint8_t program,
             std::uint8_t key);
// Keys off a sound effect's voices (by its table entry).
void key_off(world::World& world, std::uint32_t sound);

}  // namespace game::sound::notes::direct
