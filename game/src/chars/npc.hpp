#pragma once
// Services the cast's and creatures' updates share: placing and turning a
// character's model root, walking it flat, playing its animation from the
// running map's tables, and the place scripts' choice of a named table.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace game::world { struct World; }
namespace game::chars { struct Character; }

namespace game::chars::npc {

// Slot words: the third set means the animation is driven elsewhere; bit
// 0x2000 of the sixth marks a keyframe sound played.
inline constexpr std::size_t DRIVEN_WORD = 2;
inline constexpr std::size_t MARKS_WORD = 5;
inline constexpr std::int32_t SOUND_PLAYED = 0x2000;

// The root bone's translation = the slot's position / 16.
void place_root(world::World& world, const Character& slot);
// The root bone's rotation = the YXZ rotation of the slot's angles; the root goes stale.
void turn_root(world::World& world, const Character& slot);
// Moves the slot along its heading by its speed over the step, on the ground (y 0).
void walk_flat(world::World& world, Character& slot);
// Plays the slot's animation with the row of map table `table` for its status.
void play(world::World& world, Character& slot, std::optional<std::size_t> table);
// The index of the running map's table named for this map, kind and switch.
std::optional<std::size_t> anim_table(const world::World& world, std::int32_t kind, bool switched);
// Whether the first character's animation has ended: 1 a once row at its
// end, 0 not yet, −1 a loop or no row, −2 a blend.
std::int32_t anim_state(const world::World& world);

}  // namespace game::chars::npc
