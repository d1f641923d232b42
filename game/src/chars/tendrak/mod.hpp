#pragma once
// The Tendrak (kind 20, routine 11): a large body that travels under the
// ground of the other-world town square, comes up near the player, spits
// acid, walks a little and digs down again, until it is beaten; then it
// staggers off and digs away for good. While `tendraks.awake` bit 0 is clear
// the same kind is its larvae (tendrak/larva). Its broken ground is
// tendrak/dirt.

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::tendrak {

inline constexpr std::int32_t KIND = 20;

// Bits of `tendrak.flags`.
inline constexpr std::uint32_t BITE_REACHED = 0x1;  // the bite reached the player this frame
inline constexpr std::uint32_t UNDERGROUND = 0x4;  // no collision move

// Control states.
enum State : std::uint8_t {
  START = 0, WAIT_CHUNKS = 1, UNDER = 3, DIG_DOWN = 4, RISE = 6, DYING = 9, WALK = 10, HIDDEN = 11,
  FIRST_RISE = 12, SECOND_RISE = 13,
};

// A killing hit leaves health below this.
inline constexpr std::int32_t DIES_BELOW = 81921;
// The health kept at the start, while it waits under the ground.
inline constexpr std::int32_t START_HEALTH = 12288000;

// Sounds.
inline constexpr std::uint32_t DYING_CRY = 1558, DIGGING = 1559, SPIT = 1561, BREAKING = 1566, WALKING = 1567;

// The surfacing grid: 9 × 5 cells of 8192 from (462848, 552960); the
// allowed cells are the set bits of the mask, bit column × 5 + row.
inline constexpr std::int32_t GRID_X = 462848, GRID_Z = 552960, CELL = 8192;
inline constexpr std::uint64_t ALLOWED_CELLS = 0x0EFFFF39CFEEull;
// The first rise's place (also where it surfaces when no ground is found).
inline constexpr std::int32_t FIRST_X = 485376, FIRST_Z = 564838;
inline constexpr std::int32_t SECOND_X = 536576, SECOND_Z = 573440;

// The routine: the Tendrak, or a larva while `tendraks.awake` bit 0 is clear.
void update(world::World& world, StepIo& io, std::size_t slot);
// One step of its decisions.
void control(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// Poses the model from the running map's "tendrak" table.
void animate(world::World& world, std::size_t slot);
// Bone `bone`'s world place of the kind's model × 16; (0, 0, 0) without a model.
std::array<std::int32_t, 3> bone_position(world::World& world, std::size_t slot, std::size_t bone);
// Puts the body on the ground one unit ahead, else under it, else at the
// first rise's place; it takes part in collision moves again.
void surface(world::World& world, std::size_t slot);
// The ground's height under (x, z) among every character and the player.
std::int32_t ground_height(world::World& world, std::int32_t x, std::int32_t z);
// For the place's script leaving the fight: slot 0's walking and digging
// sounds keyed off, its legs marked below and the dirt reset around it. Slot
// 0 of another kind keeps its extras.
void stop_sounds(world::World& world, engine::mixer::Mixer* mixer);

// Strikes the slot's spawn entry from the place's spawn mask, so that it does
// not come again; on hard only when a draw says so.
void strike_spawn(world::World& world, std::int32_t spawn_point);

// The fixed-point length: √(v × 4096) from the top 7 or 8 bits of v.
std::int32_t length(std::uint32_t v);
// The push decay of one component over `ticks` frames: ÷ √2 a tick.
std::int32_t decayed(std::int32_t p, std::int32_t ticks);
// The facing held in -2047 … 2048.
std::int16_t held_facing(std::int32_t facing);
// The mesh groups hidden at keyframe k: rows [from, to) of the group table.
struct Hidden {
  std::size_t from = 0, to = 0;
};
Hidden hidden_groups(std::int32_t k);
// Chooses where it rises near the player (state 3's end): places it, faces
// the player and goes to state 6.
void choose_rising_place(world::World& world, std::size_t slot);
// The cell (column, row) of the grid it would rise in: the first allowed of
// the preferred row's shuffled cells around the player's predicted cell, else
// of its neighbours in a drawn order. Draws as the choice does.
std::array<std::int32_t, 2> rising_cell(world::World& world);

}  // namespace game::chars::tendrak
