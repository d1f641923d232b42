#pragma once
// The locked door every place shares: a rattle and the place's "it is locked"
// message.

#include <array>
#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::doors {

// What the locked door plays and shows in the running place for the running
// event: its message, its sound and where the sound plays.
struct Locked {
  std::int32_t message = 12;
  std::uint32_t sound = 1344;
  std::array<std::int32_t, 3> at{0, -4915, 0};
  friend bool operator==(const Locked&, const Locked&) = default;
};
Locked locked_of(const world::World& world);

// One step of the locked-door scene; answers the message service's result.
std::int32_t locked(world::World& world, StepIo& io);

}  // namespace game::maps::doors
