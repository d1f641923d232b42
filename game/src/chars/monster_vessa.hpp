#pragma once
// The possessed Vessa (kind 24, routine 14), fought on the park's
// merry-go-round. Armed, she circles, aims and fires bursts from a gun of
// ten shots, slips out of sight behind the horses or rides one; once her
// shots are spent (or her health is low) the place's scenes disarm her and
// she fights bare-handed, lunging, grabbing and choking. Her legs and her
// upper body run two action machines, each on its own animation track; the
// place's scenes also pose her through phases 4 to 12.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "game/src/chars/extras.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::chars { struct Character; }
namespace game::chars::models { struct KindModel; }

namespace game::chars::monster_vessa {

using Fields = extras::MonsterVessa;

inline constexpr std::int32_t KIND = 24;

// Her four slot words used her own way.
inline constexpr std::size_t PHASE = 0;  // npc word: 0 armed, 1 unarmed, 2 and 3 idle, 4 … 12 posed by scenes
inline constexpr std::size_t ACTION_TIMER = 2;  // npc word
inline constexpr std::size_t RECENT_DAMAGE = 4;  // npc word
std::int32_t& phase(Character& slot);
std::int32_t& action_timer(Character& slot);
std::int32_t& recent_damage(Character& slot);
std::int16_t& speed(Character& slot);  // her forward speed, the move speed at the end of a step

// Actions of both bodies.
enum Action : std::uint16_t {
  WALK = 1, AIM = 2, SHOOT = 3, LUNGE = 5, CHOKE = 6, RELEASE = 7, STRIKE = 8, REEL = 9, LOWER_GUN = 10,
  GET_OFF = 11, RIDE = 12,
};
// The upper body's first action is named REST, its legs' WALK.
inline constexpr std::uint16_t REST = 1;

// The merry-go-round's centre and its ten horses, relative to it.
inline constexpr std::int32_t CENTRE_X = 81920, CENTRE_Z = 409600;
struct Horse {
  std::int32_t base_x, base_z, seat_x, seat_z;
  std::int16_t heading;
};
inline constexpr std::array<Horse, 10> HORSES = {{
    {16384, 21299, 15468, 20137, 427},    {26624, -3481, 25178, -3305, 1109},
    {10240, -24780, 9715, -23461, 1792},  {-16384, -21299, -15469, -20138, 2475},
    {-26624, 3481, -25179, 3304, 3157},   {-10240, 24780, -9716, 23460, 3840},
    {3276, 12492, 3717, 13846, 171},      {12288, -3276, 13846, -3717, 1195},
    {-3276, -12492, -3717, -13846, 2219}, {-12288, 3276, -13846, 3717, 3243},
}};
// Her facing on horse `horse` (0 … 9).
std::int16_t horse_facing(std::int32_t horse);

// One keyframe of her walk (status 3): the speed factors and the
// animation rates, circling and not.
struct WalkKey {
  std::int16_t speed, circling_speed;
  std::int32_t circling_rate, rate;
};
// Keyframes 0 … 23; nothing past them.
std::optional<WalkKey> walk_key(std::int32_t keyframe);

// The rate the speed callback answers for a track at `status` and
// `keyframe`: 0 outside status 3, with no lower action, past keyframe 23.
std::int32_t walk_rate(std::int32_t status, std::int32_t keyframe, std::uint16_t lower_action, std::uint8_t walk_mode);

// The routine: one step of her slot.
void update(world::World& world, StepIo& io, std::size_t slot);

// Her decisions for one step, on the working copy of her fields (`table`
// her animation table among the running map's).
void control(world::World& world, StepIo& io, std::size_t slot, std::size_t table, Fields& v);

// Steering and sensing.
void avoid_walls(world::World& world, std::size_t slot, Fields& v);
void circle(world::World& world, std::size_t slot, Fields& v);
void step_out_of_sight(world::World& world, std::size_t slot, std::int32_t limit);
std::int32_t nearest_hidden_horse(world::World& world);
bool disarm_if_spent(world::World& world, std::size_t slot, Fields& v);
void find_hand(world::World& world, Fields& v);
bool shot_blocked(world::World& world, std::size_t slot, const Fields& v);

// Her distance measure: the 1/16 offsets squared and summed, the game's
// root, back in whole 16ths of a unit.
std::int32_t distance(std::int32_t dx, std::int32_t dz);

}  // namespace game::chars::monster_vessa
