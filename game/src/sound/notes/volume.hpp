#pragma once
// A voice's levels and pan from its tone, program, bank and channel.

#include <cstdint>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::sound::notes::volume {

// Works out voice i's levels and pan with a bank slot and a main volume.
void compute(world::World& world, std::size_t i, std::int64_t bank_slot, std::uint16_t main_volume);
// Sends voice i's levels through its song's level pair (and reverse).
void set(world::World& world, engine::mixer::Mixer* mixer, std::size_t i, std::int32_t left, std::int32_t right);

}  // namespace game::sound::notes::volume
