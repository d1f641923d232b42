#pragma once
// What the cast members share: the place scripts drive them by writing a
// command into their slot, and each step turns the command into a status
// (once, on its first step), a walking speed, footsteps and keyframe
// sounds, until the script sets the done mark; then the member faces,
// moves and plays its named table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/chars/enemy.hpp"
#include "game/src/corve/sounds.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::chars { struct Character; }

namespace game::chars::cast {

// The slot's `npc` words as the cast uses them.
inline constexpr std::size_t COMMAND = 0;  // written by the place script; 0 none
inline constexpr std::size_t HELD = 2;  // non-zero: the animation is held
inline constexpr std::size_t DONE = 4;  // non-zero: the script ends the command
inline constexpr std::size_t MARKS = 5;  // footstep marks 0x10, 0x20 and the sound mark 0x2000

// Where a cast member's sounds go.
struct Io {
  corve::sounds::Sinks& sinks;  // footsteps and sounds with a balance
  enemy::AnimSounds& anim;  // keyframe sounds
};

// The running game's keyframe sounds.
struct WorldAnimSounds final : enemy::AnimSounds {
  explicit WorldAnimSounds(world::World& world) : world(world) {}
  void play_at_with_pitch(std::int32_t sound, const std::array<std::int32_t, 3>& at, std::int32_t volume,
                          std::int32_t pitch, std::int32_t option) override;
  world::World& world;
};

// A member's step over the running game's sinks, shaped as a routine.
template <void (*Update)(world::World&, Io&, std::size_t)>
void routine(world::World& world, StepIo&, std::size_t slot) {
  corve::sounds::WorldSinks sinks(world);
  WorldAnimSounds anim(world);
  Io io{sinks, anim};
  Update(world, io, slot);
}

// How a command changes the walking speed.
enum class Speed : std::uint8_t { Keep, Stop, Walk, Run };

// One command of a member's table: its status, whether the time jumps to the
// status row's first keyframe, its speed rule and whether the done mark ends it.
struct Command {
  std::int32_t command = 0;
  std::int32_t status = 0;
  bool jump = false;
  Speed speed = Speed::Keep;
  bool ends = true;
};

// The command's row of a table, or nothing.
const Command* find(std::span<const Command> table, std::int32_t command);

// The walking speed of most members (the 8th word) and Wyndra's (the 7th).
std::int16_t& walk_speed(Character& slot);
std::int16_t& wanted_speed(Character& slot);

// The first step of most members: the shape cleared but value 2, the first
// four words 0, control state 1 with the started mark 0, shape mode 3.
void set_up(Character& slot);

// Sets the command's status once, with the jump when the table holds the row.
void start(world::World& world, Character& slot, std::int32_t status, bool jump, std::optional<std::size_t> table);
// Ends the command when the done mark is set.
void done(Character& slot);
// Ends the command now and gives the next one, to start on the next step.
void become(Character& slot, std::int32_t command);

// Applies a speed rule to a walking speed for a frame step t.
void speed_rule(std::int16_t& s, Speed rule, std::int32_t t);

// A command row's status (on the command's first step) and speed rule; the
// caller then runs the command's own effects and ends it on the done mark
// when the row says so.
void begin(world::World& world, Character& slot, const Command& row, std::optional<std::size_t> anims);

// The ground's footstep sound and its two pitches under the member.
struct Ground {
  std::uint32_t sound = 0;
  std::int8_t a = 0, b = 0;
};
Ground ground(world::World& world, std::size_t slot);

// A step at keyframes k1 and k2 while the member plays status s.
void footsteps(world::World& world, Io& io, std::size_t slot, std::int32_t s, std::int32_t k1, std::int32_t k2,
               std::uint32_t sound, std::int8_t pitch);
// Sound n once as the member's status s passes keyframe k; answers 1 when it played.
std::int32_t sound_at(world::World& world, Io& io, std::size_t slot, std::int32_t s, std::int32_t k, std::int32_t n);

// Keeps the facing within 0..4095.
void wrap_facing(Character& slot);

// The shared end: the heading = the facing, move speed = the walking
// speed, the fall speed grows by gravity, the root turned, a flat walk and
// the named table played.
void end_step(world::World& world, Character& slot, std::optional<std::size_t> anims);

// The first step of a member whose model shows one part at first (kinds
// `base` and, in map7_s03, base + 1): the set-up, slot 0 of the model shown
// and slots 1 to `last` hidden, and in map7_s02 the base kind drawn in mode 1.
void set_up_one_part(world::World& world, Character& slot, std::int32_t base, std::uint32_t last);

// The member's named table of the running map.
std::optional<std::size_t> table_named(const world::World& world, std::string_view name);

}  // namespace game::chars::cast
