#pragma once
// Installing the held weapon into the player's body: its rows, keyframes,
// sounds and keyframe set.

#include <cstdint>

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve::weapon {

// Installs the held weapon.
void equip(world::World& world, sounds::Sinks& sinks, engine::loads::Loads& loads);
// Asks for weapon w's sound bank alone.
void load_weapon_sounds(world::World& world, sounds::Sinks& sinks, std::int32_t w);

}  // namespace game::corve::weapon
