#pragma once
// The figures of single scenes: the body in the locker, the cat, the
// Quorvex, the ghost doctor and the parasite. Each poses from its own named
// table of the running map.

#include <cstddef>
#include <cstdint>

#include "game/src/chars/cast.hpp"

namespace game::chars::figures {

// The body in the locker (kind 25): hidden until story flag 105, its last pose with 106.
void locker_body(world::World& world, cast::Io& io, std::size_t slot);
// The cat (kind 29): two meows a play of its status.
void cat(world::World& world, cast::Io& io, std::size_t slot);
// The Quorvex (kind 40): its grown bones reach their size between keyframes 13 and 21.
void quorvex(world::World& world, cast::Io& io, std::size_t slot);
// The Quorvex's growth factor (Q12) at an animation time (20.12).
std::int32_t quorvex_growth(std::int32_t time);
// The ghost doctor (kind 42).
void ghost_doctor(world::World& world, cast::Io& io, std::size_t slot);
// The parasite (kind 43).
void parasite(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::figures
