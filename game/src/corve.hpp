#pragma once
// The player character: his whole record and his step. The step takes a
// pending blow, reads the pad into his input words, runs his control state,
// moves him against the map, takes his extra keyframe sets, chooses the
// meshes for the held weapon and plays his two body halves.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/loads.hpp"
#include "game/src/anim/bones.hpp"
#include "game/src/anim/playback.hpp"
#include "game/src/chars.hpp"
#include "game/src/corve/attack.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/physics.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/records/tables3d.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve {

using anim::playback::AnimState;
using anim::playback::StatusRow;

// An extra keyframe set of the player: the place's or the held weapon's.
struct KeyframeSlot {
  std::uint64_t asked = 0;  // 1 while a load is out
  std::uint32_t ticket = 0;  // the file queue's ticket of the load
  engine::loads::LoadId load = 0;
  std::uint32_t chosen = 0;  // 1 once a record was chosen for the slot
  std::uint32_t chosen_for = 0;  // the map number, or the weapon's keyframe record
  std::shared_ptr<const records::anims::CorveKeyframes> record;
  std::array<std::uint8_t, 2> change{};
};

// The aim target: whether one is held, and its character's id.
struct Target {
  std::int32_t present = 0;
  std::int32_t id = 0;
};

// The aim record kept by aiming, the attack and the free control.
struct Aim {
  std::uint32_t aim_found = 0;
  std::int32_t aim_id = 0;
  std::uint32_t shot_frame = 0;
  std::uint32_t shot_kind = 0;  // 0 a beam, 1 a blade segment, 2 no shot this step
  std::array<std::int32_t, 3> shot_from{}, shot_to{};
  std::int32_t shot_length = 0;
  std::array<std::int32_t, 3> shot_hit{};
  std::int32_t aim_count = 0;
  std::int32_t switch_pitch = 0;
  std::int32_t aim_timer = 0;
  std::array<std::int32_t, 3> target_place{}, hand{}, last_hand{};
  std::int32_t attack_from = 0, attack_to = 0, attack_mode = 0, attack_status = 0;
  std::int16_t pitch = 0;  // 1024 is level
  std::int16_t closer_heading = -1, closer_pitch = -1;
  std::int16_t attack_heading = 0, attack_pitch = 0;
  std::int16_t aim_height = 0;
  std::uint8_t follow_up = 0;
};

// The held weapon as the player's body uses it (installed by equipping).
struct WeaponState {
  records::tables3d::WeaponInfo info;
  std::array<records::tables3d::WeaponKeyframes, 10> keyframes{};
  std::uint8_t kind = 0xFF;  // none installed yet
};

// Bits of `flags`.
inline constexpr std::uint32_t BLOW_ARMED = 0x4;
inline constexpr std::uint32_t FOOT_B = 0x10;
inline constexpr std::uint32_t FOOT_A = 0x20;
inline constexpr std::uint32_t SOUND_MARK = 0x2000;
inline constexpr std::uint32_t HURT_PLAYED = 0x4000;

// The player's whole state.
struct Corve {
  KeyframeSlot map_keyframes;
  KeyframeSlot weapon_keyframes;
  chars::Shape shape = default_shape();
  anim::bones::Bones bones;
  std::array<std::vector<StatusRow>, 3> status_rows;  // statuses 0..55, 56..75, 76 up
  std::optional<std::vector<records::maps::SpecialAnim>> special_table;
  Target target;
  AnimState upper_anim;
  std::uint8_t upper_step = 0, upper_started = 0;
  std::int32_t wall_distance = 0, wall_kind = 0;
  std::array<std::int32_t, 2> push{};
  std::array<std::int32_t, 4> holders{-1, -1, -1, -1};
  std::array<std::int32_t, 2> hold_point{};
  // Bit 0 while a creature or a script holds him: creatures do not attack him.
  std::uint8_t held = 0;
  std::uint64_t special_row = 0;
  std::uint8_t walk_phase = 0;  // the event service's walk along points; 0 not started
  Aim aim;
  std::int32_t aim_walk = 0;
  std::uint8_t put_aside_weapon = 255;
  AnimState lower_anim;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t health = 0;  // Q12, full is 0x64000
  std::int32_t speed = 0;
  std::uint32_t flags = 0;
  std::int32_t fall_speed = 0;
  std::int32_t control_state = 0;
  std::int32_t upper_state = 0;
  std::int32_t lower_state = 0;
  // The input words.
  std::uint16_t aim_input = 0, side_a_presses = 0, side_b_presses = 0, turn_left = 0, turn_right = 0;
  std::uint16_t side_a = 0, side_b = 0, attack_history = 0, attack_held = 0, attack_tap = 0;
  std::uint16_t forward = 0, back = 0, run = 0, reload_input = 0;
  std::int32_t turn = 0;  // 1/16 of an angle, asked this step
  std::int32_t next_speed = 0;
  std::int32_t twist = 0;
  std::int32_t tiredness = 0;
  std::int32_t run_steps = 0;
  std::int32_t state_timer = 0;
  std::int32_t walked = 0;
  std::int32_t floor = 0;
  physics::Collided collision;
  std::array<std::int32_t, 3> previous{};
  std::int32_t attack_received = -1;
  std::int32_t damage = 0;
  std::array<std::int32_t, 3> hit_vector{};
  std::int32_t hold_id = -1;
  std::int32_t pending_attack = -1;
  std::int32_t timer = 0, timer_limit = 0;
  std::uint8_t timer_on = 0;
  std::int32_t motor_timer = 0;
  std::int32_t escape_meter = 0;
  std::int32_t script_speed = 0, script_turn = 0;
  physics::Collided collision_alt;
  std::uint16_t move_heading = 0;
  std::int32_t crush_total = 0;  // the Gorvane's crushing, frame after frame
  std::uint8_t crush_guard = 0;  // bit 0: his lower body's state keeps the crush from hurting him
  std::array<std::int16_t, 3> angles{};  // the root's turns; y is the heading
  std::int16_t turn_rate = 0;
  std::int16_t step_speed = 0;
  std::uint16_t turn_start = 0;
  // The heading of the Gorvane's crushing push, which knock-down states 29
  // and 30 turn toward or away from.
  std::int16_t face_target = 0;
  std::int16_t aim_pitch = 0, aim_yaw = 0;
  std::uint16_t aim_heading = 0x400;
  std::uint8_t scripted = 0;
  std::uint8_t any_press = 0, run_or_attack_press = 0;
  std::uint8_t no_death = 0;
  std::uint8_t left_hand = 0;
  std::uint8_t dead = 0;
  std::uint8_t no_damage = 0;
  std::uint8_t fell_back = 0;
  std::uint8_t noise = 0;
  std::uint8_t aiming = 0;
  std::uint8_t lower_step = 0, lower_started = 0;
  std::uint8_t stick_magnitude = 0;
  std::uint8_t released = 0;
  std::uint8_t script_move = 0, script_stop = 0;
  WeaponState weapon;  // the held weapon's rows and keyframes

  // Drawn by the in-game pass while bit 0 is set; place scenes clear and set it.
  std::uint8_t shown = 1;
  std::uint8_t item_bits = 0;  // bit 0 the radio, bit 1 the light
  // The event services' scripted walk.
  std::int32_t turn_speed = 0;  // held within ±512 by the scripted walk
  std::uint8_t turn_flag = 0;  // the scripted move's turn animation
  std::uint8_t done = 0;  // a scripted walk has finished
  std::int32_t walk_counter = 0, walk_target = 0, walk_next = 0, walk_distance = 0;
  // The attack aim the in-game pass clears when the attack resolved nothing.
  std::uint8_t attack_resolved = 0;
  std::int16_t aim_word = 0;
  std::uint8_t aim_byte = 0;
  std::int32_t attack_aim[4] = {0, 0, 0, 0};

  std::int16_t heading() const { return angles[1]; }

  static chars::Shape default_shape() {
    chars::Shape shape;
    shape.values[0] = -6553;
    shape.values[3] = -4505;
    shape.values[4] = 1228;
    shape.values[5] = 942;
    return shape;
  }
};

inline constexpr std::int32_t FULL_HEALTH = 0x64000;

// The player character's step.
void update(world::World& world, StepIo& io);
// The same with the step's sinks and loader given.
void update(world::World& world, sounds::Sinks& sinks, engine::loads::Loads& loads);

// The keyframe the player's current animation ends on (of the lower body's
// status row; a backward row's first); nothing for a looping row or an
// absent one.
std::optional<std::int32_t> end_keyframe(const world::World& world);

// Puts the player's motion, attack, aim, body and state fields back for a
// placement: control state 0, no target, the body's lean, the movement
// speed pair and the fall constant.
void reset_for_placement(world::World& world);

// The pad decoding of one step, from pad 0.
void decode_pad(world::World& world);

// Takes a blow's damage as the common intake does.
void common_intake(world::World& world, sounds::Sinks& sinks);

}  // namespace game::corve
