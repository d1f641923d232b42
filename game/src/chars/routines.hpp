#pragma once
// The characters' update routines by number: one row per routine that the
// place table pairs with a kind. Rows whose creature is not
// built yet call its declared step, which does nothing until it lands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars {

// One routine: runs slot `slot`'s behaviour for one step.
using Routine = void (*)(world::World& world, StepIo& io, std::size_t slot);

inline constexpr std::size_t ROUTINE_COUNT = 31;

// The game's routines, indexed by routine number.
std::span<const Routine> routine_table();

// Runs routine `routine` of the world's routine table for a live slot; a
// number past the table runs nothing.
void run_update(world::World& world, StepIo& io, std::size_t slot, std::uint8_t routine);

}  // namespace game::chars

// Not built yet: the creatures' own steps. Each keeps its real
// name and the owning work defines it in the creature's module.
namespace game::chars::air_skrell {
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// The first keyframe of a status of the creature's own table.
std::int16_t start_keyframe(const world::World& world, std::int32_t status);
}
namespace game::chars::air_skrell::body {
// A slot's status row as its speed needs it: whether the speed comes from
// the kind's callback, and the row's own speed.
struct Info {
  bool variable = false;
  std::int32_t speed = 0;
};
std::optional<Info> info(const world::World& world, std::size_t slot);
// The speed the kind's callback gives.
std::int32_t variable_speed(const world::World& world, std::size_t slot);
}  // namespace game::chars::air_skrell::body
namespace game::chars::hanged_noosel {
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
}
namespace game::chars::gorvane {
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
}
namespace game::chars::dimmet { void update(world::World& world, StepIo& io, std::size_t slot); }
namespace game::chars::hovrak { void update(world::World& world, StepIo& io, std::size_t slot); }
namespace game::chars::tendrak { void update(world::World& world, StepIo& io, std::size_t slot); }
namespace game::chars::sanguel { void update(world::World& world, StepIo& io, std::size_t slot); }
namespace game::chars::monster_vessa { void update(world::World& world, StepIo& io, std::size_t slot); }
namespace game::chars::vexarch {
void update(world::World& world, StepIo& io, std::size_t slot);
void update_little(world::World& world, StepIo& io, std::size_t slot);
}  // namespace game::chars::vexarch
namespace game::chars::broodel {
void update(world::World& world, StepIo& io, std::size_t slot);
void update_bloody(world::World& world, StepIo& io, std::size_t slot);
}  // namespace game::chars::broodel
