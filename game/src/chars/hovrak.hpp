#pragma once
// The Hovrak (kind 15, routine 8): the flying creature of one fight. It
// hovers about the player on flapping wings, keeps clear of the stepped
// structure in the middle of its room, dives in to sting, spits acid where
// the player will be, reels when hurt, rages after a heavy blow and falls
// when the story says so after its death.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::chars::models { struct KindModel; }

namespace game::chars::hovrak {

using Point = std::array<std::int32_t, 3>;

inline constexpr std::int32_t KIND = 15;
// Control states.
inline constexpr std::uint8_t START = 0, FIGHTING = 2, RECOIL = 3, ENTRANCE = 5, DEAD = 6;
// Bits of `hovrak.flags`.
inline constexpr std::uint16_t RAGING = 0x1, HEAVY = 0x2, STING_COUNTED = 0x4, SPIT_PENDING = 0x8, SOUNDED = 0x10;
// Story flags: the entrance is over, it was killed, it falls now.
inline constexpr std::int32_t ENTERED_FLAG = 349, KILLED_FLAG = 350, FALL_FLAG = 351;
// Where it perches at the fight's start, and where it hides before.
inline constexpr Point PERCH{-468992, 8192, 442368};
inline constexpr Point HIDDEN{-464896, 32768, 442368};

// Routine 8.
void update(world::World& world, StepIo& io, std::size_t slot);
// Steers toward `target`, facing `heading` once near it.
void fly_to(world::World& world, std::size_t slot, const Point& target, std::int32_t heading);
// Whether `place` lies too close to the room's structure; sets the shared
// push away from it.
bool keep_clear(world::World& world, std::size_t slot, const Point& place);
// The world place of `offset` (model units) in bone `bone` of the kind's
// model, its bone list grown to hold it; (0, 0, 0) without the model.
Point bone_point(std::vector<models::KindModel>& models, std::size_t bone, const Point& offset);

// Where it aims to be while fighting, and whether it may sting from there.
struct Aim {
  Point target{};
  bool close = true;
};
Aim aim(world::World& world, std::size_t slot);

}  // namespace game::chars::hovrak
