#pragma once
// Attacks and hits. Every attacker (the player, each creature) keeps an
// attack record, arms it and calls `check_attack` each step while its attack
// animation plays; the test follows the animation through the attack kind's
// hit window, fires rays for shots or sweeps a blade between last step's pose
// and this one, and hands every hit to `apply_hit`: damage, push, the hit
// sound, rumble and blood.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::world { struct World; }
namespace game::data { struct AttackKind; }

namespace game::combat {

using Point = std::array<std::int32_t, 3>;

// One attacker's attack as the attack test follows it: the player's in the
// combat part, each creature's in its character slot.
struct Attack {
  std::vector<std::int32_t> hit_ids;  // characters this attack has hit
  std::uint32_t hit_mask = 0;  // bit per slot hit (31 for slots 31 and up; all for the player)
  std::int32_t progress = 0;  // Q12 keyframes of the hit window handled
  Point origin{};  // hand, muzzle or mouth, set by the attacker
  Point near_point{};
  Point previous_near_point{};
  Point previous_origin{};
  Point reach{};  // the blade, or the ray of a shot
  Point previous_reach{};  // after a ray hit: the ray's unit direction
  Point push_offset{};  // the attacker's own; only the push direction reads it
  std::int16_t phase = 0;  // 0 idle, 1 armed, 2 first step in the window, 3 running, -1 finished
  std::uint16_t yaw = 0;
  std::uint16_t from_vertical = 0;  // angle from +y: 1024 is level
  std::uint16_t previous_yaw = 0;
  std::uint16_t previous_from_vertical = 0;
  std::uint8_t kind = 0;  // index into the attack kinds
  std::uint8_t shots_left = 0;
  std::uint8_t shots_fired = 0;
  friend bool operator==(const Attack&, const Attack&) = default;
};

// A weapon loop's level word while it plays: this offset plus the volume · 4096.
inline constexpr std::int32_t LOOP_ON = 0x100000;

// Attacks and hits.
struct Combat {
  Attack attack;  // the player's
  // The weapon loops' level words: channel 0; channels 1 and 2 (the motor's,
  // a motor runs while above LOOP_ON); channel 3.
  std::int32_t loop_level_0 = 0;
  std::int32_t loop_level_1 = 0;
  std::int32_t loop_level_2 = 0;
  std::uint8_t motor_level = 0;  // 0 … 32
  std::int8_t motor_pitch = 0;
  std::uint8_t motor_flags = 0;  // 1 weapon 5's motor started, 2 weapon 2's, 4 weapon 2's idle loop
  std::int32_t motor_map = 0;  // the map where the motor last started
  std::uint32_t motor_steps = 0;  // steps the motor has run, for its running effect
  std::uint8_t attacking = 0;  // the player's attack was tested this step
  // The place is dark: the light environment's dark flag, which widens
  // shots' spread and counts them as shots in the dark. Copied each play step
  // right after the light's own step.
  bool dark = false;
};

// Where hits and weapon loops send their sounds: the sound side's requests.
struct Sound {
  virtual ~Sound() = default;
  // A sound effect at a place, its volume (0..255) lowered by distance and balanced unless the option bits say not.
  virtual void play_at(std::uint32_t sound, const Point& at, std::int32_t volume, std::uint32_t options) = 0;
  // A sound effect with an explicit balance, attenuation (0..255) and pitch offset.
  virtual void play_with_pitch(std::uint32_t sound, std::int32_t balance, std::int32_t attenuation,
                               std::int32_t pitch) = 0;
  // New balance, attenuation and pitch for a playing sound.
  virtual void update_playing(std::uint32_t sound, std::int32_t balance, std::int32_t attenuation,
                              std::int32_t pitch) = 0;
  // Releases the voices playing a sound.
  virtual void key_off(std::uint32_t sound) = 0;
  // The side of a place from the listener, -127..127.
  virtual std::int32_t stereo_balance(const Point& at) = 0;
  // The level (0..255) heard of a sound of level `level` at a place.
  virtual std::int32_t volume_at_distance(const Point& at, std::int32_t level) = 0;
};

// The running game's sound requests.
struct WorldSound final : Sound {
  explicit WorldSound(world::World& world) : world(world) {}
  void play_at(std::uint32_t sound, const Point& at, std::int32_t volume, std::uint32_t options) override;
  void play_with_pitch(std::uint32_t sound, std::int32_t balance, std::int32_t attenuation,
                       std::int32_t pitch) override;
  void update_playing(std::uint32_t sound, std::int32_t balance, std::int32_t attenuation,
                      std::int32_t pitch) override;
  void key_off(std::uint32_t sound) override;
  std::int32_t stereo_balance(const Point& at) override;
  std::int32_t volume_at_distance(const Point& at, std::int32_t level) override;
  world::World& world;
};

// The attack kind's record; a kind past the table reads as zeros.
const data::AttackKind& attack_kind(const world::World& world, std::uint32_t kind);

// Tests the attack of the player (from_creature false; his status rows when
// player_rows) or of creature `slot` (its kind's animation table `table`
// among the running map's) for this step, and applies its hits. Answers
// the attack record's hit mask.
std::uint32_t check_attack(world::World& world, Sound* sound, bool from_creature, std::size_t slot, bool player_rows,
                           std::size_t table);

// Turns the aim (yaw, angle from vertical) into the blade's near point and
// reach vector, keeping the previous ones.
void aim_reach(world::World& world, bool from_creature, std::size_t slot, std::uint16_t yaw,
               std::uint16_t from_vertical);

// One hit of the attacker's attack on a character slot or the player at
// `at`; `scale` (Q12) shares out a continuous blade's damage. Answers the
// target's bit: 1 << slot (bit 31 for slots 31 and up), all bits for the player.
std::uint32_t apply_hit(world::World& world, Sound* sound, bool from_creature, std::size_t attacker, bool on_character,
                        std::size_t target, const Point& at, std::int32_t scale);

// The combat values of the named values, in their order.
engine::named::Values named(const world::World& world);
}  // namespace game::combat

namespace game::combat::weapons {
// Sets weapon loop `channel` (0..3) to a level: 0 stops it, 1..255 a volume,
// 256 and up full, below 0 a decay by the step time; a step time of 0 stops
// it. Answers whether the loop now plays above LOOP_ON.
bool set_weapon_loop(world::World& world, Sound* sound, std::int32_t channel, std::int32_t level, std::int8_t pitch);
// Stops all four weapon loops.
void stop_weapon_sounds(world::World& world, Sound* sound);
// Stops weapon 2's motor while it runs (motor flags AND 6 equal 2): the
// loop on channel 2, then channel 0's; the motor timer is cleared and the
// running bit taken off. Answers whether channel 2's loop still plays (with
// a step time of 0, or when not running, false).
bool stop_running_drill(world::World& world, Sound* sound);
// The motor sound bytes as a motor start leaves them: the save's map
// remembered, level 32, pitch 0, no motor flags. Equipping, map entry, the
// scripted states and the possessed Vessa's defeat put them so.
void motor_as_at_start(world::World& world);
// Runs the motor sounds of held weapon 2 or 5 for a motor class: 0 start, 1
// idle, 2 run down, 3 stop, 4 and up running.
void step_motor_sounds(world::World& world, Sound* sound, std::int32_t weapon, std::int32_t motor_class);
}  // namespace game::combat::weapons
