/*
 * Gives each character slot one block of storage that holds the fields of a single kind at a time.
 * A kind's routine reaches its fields through as, which switches the block over when it holds
 * something else, as the Dimmet's step view does on each access. Code that only looks uses tag,
 * holds or get, none of which changes what is held. Switching destroys the former kind's values,
 * so asking as for the wrong type loses them.
 */
#pragma once
// The per-kind fields of a character slot: one variant per kind whose
// routine keeps fields of its own, tagged by the kind numbers that place
// code reads. Only the kind's routines write them.

#include <array>
#include <cstdint>
#include <variant>

namespace game::chars {

namespace extras {

// Stands for a slot without fields of its own. It is the variant's first alternative, so a
// default-made KindExtras holds it and answers tag 0.
struct None {
  static constexpr std::uint8_t TAG = 0;
  friend bool operator==(const None&, const None&) = default;
};

struct Gorvane {
  // Place code compares against these numbers, so they have to stay as they are when kinds are
  // added or reordered. They are not consecutive: 2 and 7 belong to no type here.
  static constexpr std::uint8_t TAG = 1;
  std::int32_t walk_time = 0;
  // The braces clear the elements; a plain std::array member would leave them unset in a
  // default-initialised local, and the comparison below would then read them.
  std::array<std::uint8_t, 4> step_marks{};  // per leg: its footstep sounded in this footfall
  std::int32_t cry_timer = 0;
  std::int32_t walk_speed = 0;
  // Nine points of three 32-bit numbers take 108 bytes. A variant is at least as large as its
  // largest alternative, so this array sets much of the size of every slot's block, whatever its
  // kind.
  std::array<std::array<std::int32_t, 3>, 9> outline{};  // the body's outline points
  std::int32_t push_x = 0, push_z = 0;
  std::uint16_t flags = 0;
  std::int16_t last_heading = 0, sway = 0;
  std::uint16_t heading_goal = 0, sweep_timer = 0, roar_time = 0;
  std::int16_t move_x = 0, move_z = 0, roar_length = 0, idle_time = 0;
  std::uint8_t strand_shade = 0, first_point = 0;
  std::array<std::uint8_t, 9> place_marks{}, side_marks{};  // per outline segment, at the last push
  bool jaw_push = false;
  friend bool operator==(const Gorvane&, const Gorvane&) = default;
};

struct Dimmet {
  static constexpr std::uint8_t TAG = 3;
  std::int32_t target_x = 0, target_z = 0, timer = 0, hold_time = 0, recent_damage = 0, max_health = 0;
  // Holds the bits named in the Dimmet's step header: 0x6 is WEAKENED with ALERT, and clearing
  // ALERT leaves 0x2. The width of flags differs between kinds, 16 bits here but 32 in AirSkrell,
  // Tendrak, Hollek and Sanguel, so a helper that casts to 16 bits cannot be shared with those.
  std::uint16_t flags = 0;
  // These hold -32768 to 32767. The step header's s16 wraps a wider value into that range, turning
  // 40000 into -25536.
  std::int16_t step_x = 0, step_z = 0, from_keyframe = 0, to_keyframe = 0, target_heading = 0, sound = 0;
  std::uint16_t sound_timer = 0;
  std::int16_t head_turn = 0;
  std::uint16_t hunt_timer = 0;
  std::int16_t attack_height = 0;
  std::uint8_t sound_priority = 0;
  friend bool operator==(const Dimmet&, const Dimmet&) = default;
};

struct Vessa {
  static constexpr std::uint8_t TAG = 4;
  std::int32_t turn = 0, shot = 0;
  friend bool operator==(const Vessa&, const Vessa&) = default;
};

struct AirSkrell {
  static constexpr std::uint8_t TAG = 5;
  std::int32_t push_speed = 0;
  std::array<std::int32_t, 3> target{}, head_target{}, waypoint{};
  std::uint32_t flags = 0;
  std::uint32_t timer = 0;
  std::int32_t ground_height = 0;
  std::int16_t push_pitch = 0, push_heading = 0;
  std::array<std::int16_t, 3> turn_speed{};
  std::int16_t head_turn = 0, head_turn_speed = 0;
  std::uint8_t variant = 0, choice = 0, intent = 0;
  friend bool operator==(const AirSkrell&, const AirSkrell&) = default;
};

struct Varrow {
  static constexpr std::uint8_t TAG = 6;
  std::int32_t target_x = 0, target_z = 0, timer = 0;
  // Unsigned, unlike the timer above, so it can never test below zero: taking 5 from 3 gives a
  // value near the top of the range instead of -2.
  std::uint32_t prowl_time = 0;
  std::uint16_t flags = 0;
  std::int16_t last_heading = 0, bend = 0, step_x = 0, step_z = 0, goal = 0, spin = 0;
  std::uint16_t from_keyframe = 0;
  std::int16_t sound_timer = 0, pace = 0;
  std::uint8_t sound = 0, sound_cue = 0, left_step = 0, right_step = 0;
  friend bool operator==(const Varrow&, const Varrow&) = default;
};

struct Hovrak {
  static constexpr std::uint8_t TAG = 8;
  std::int32_t hold_timer = 0, rage_timer = 0, recent_damage = 0;
  std::uint16_t flags = 0;
  std::int16_t last_heading = 0, turn_speed = 0;
  std::uint16_t steer = 0, hurt = 0, hurt_long = 0;
  std::int16_t spit_timer = 0, beat_loudness = 0, detour = 0, detour_timer = 0;
  std::uint8_t sting_sounded = 0;
  friend bool operator==(const Hovrak&, const Hovrak&) = default;
};

struct Tendrak {
  static constexpr std::uint8_t TAG = 9;
  std::int32_t cry_timer = 0;
  std::array<std::int32_t, 3> damage_push{};
  std::int32_t damage_amount = 0, dig_timer = 0, kept_speed = 0, hurt = 0;
  std::uint32_t flags = 0;
  std::int32_t kept_health = 0;
  std::uint16_t legs_below = 0, stand_first = 0;
  friend bool operator==(const Tendrak&, const Tendrak&) = default;
};

struct MonsterVessa {
  // A separate type from Vessa, with its own tag. Calling as for one while the other is held
  // replaces the fields with zeroed ones, and the same goes for Dimmet and LarvalDimmet.
  static constexpr std::uint8_t TAG = 10;
  std::int32_t unarmed = 0, horse_height = 0, time_on_screen = 0, walk_time = 0, distance_to_corve = 0;
  std::array<std::int32_t, 3> hand{};
  // The upper body's own animation, laid out as the slot's animation block.
  struct Upper {
    // In the slot's own block the time carries 12 fraction bits, as the Dimmet's step reads it, so
    // 20480 is keyframe 5.
    std::int32_t time = 0;
    std::int16_t keyframe = 0, alpha = 0;
    std::uint8_t status = 0, map_status_start = 0, unlocked = 0, visible = 0, counter = 0;
    std::uint8_t step = 0;  // 0 until the upper action has started its animation
    // The outer type's defaulted comparison compares upper too, so it needs this one.
    friend bool operator==(const Upper&, const Upper&) = default;
  } upper;
  std::uint16_t lower_action = 0, upper_action = 0;
  std::int16_t horse = 0, shots_left = 0, count = 0, choke_tilt = 0;
  // A fresh block holds 0 here, not level, so level has to be written before the pitch is relied
  // on.
  std::uint16_t aim_pitch = 0;  // 1024 level
  std::int16_t on_screen = 0, heading_offset = 0, aim_wait = 0, shot_wait = 0;
  std::int8_t burst = 0;
  std::uint8_t shot_hit = 0, walk_mode = 0, sound_played = 0;
  friend bool operator==(const MonsterVessa&, const MonsterVessa&) = default;
};

struct Broodel {
  static constexpr std::uint8_t TAG = 11;
  std::int32_t timer = 0, defeated = 0, fight_timer = 0;
  friend bool operator==(const Broodel&, const Broodel&) = default;
};

struct Vexarch {
  static constexpr std::uint8_t TAG = 12;
  std::int32_t timer = 0, bolt_flags = 0, defeated = 0, fight_timer = 0;
  friend bool operator==(const Vexarch&, const Vexarch&) = default;
};

struct Mirlet {
  static constexpr std::uint8_t TAG = 13;
  std::int32_t walk_time = 0, target_x = 0, target_z = 0, home_x = 0, home_z = 0, chirp_time = 0;
  std::uint16_t flags = 0;
  std::int16_t step_x = 0, step_z = 0, goal = 0, from_status = 0;
  std::uint16_t speed = 0;
  std::int16_t attack_height = 0;
  friend bool operator==(const Mirlet&, const Mirlet&) = default;
};

struct LarvalDimmet {
  static constexpr std::uint8_t TAG = 14;
  std::int32_t timer = 0;
  std::uint32_t flee_timer = 0;
  std::int32_t target_x = 0, target_z = 0, hold_time = 0;
  std::uint16_t flags = 0;
  std::int16_t from_keyframe = 0, to_keyframe = 0, step_x = 0, step_z = 0, heading = 0;
  std::uint16_t run_time = 0;
  std::int16_t attack_height = 0;
  std::uint8_t boldness = 0;
  friend bool operator==(const LarvalDimmet&, const LarvalDimmet&) = default;
};

struct Hollek {
  static constexpr std::uint8_t TAG = 15;
  std::int32_t flags = 0, stride_time = 0, target_x = 0, target_z = 0, bite_time = 0, home_x = 0, home_z = 0,
               timer = 0, landing_brake = 0;
  std::int16_t last_heading = 0, bend = 0, pace_change = 0, goal = 0, step_x = 0, step_z = 0;
  std::uint16_t lost_time = 0;
  std::int16_t cry_timer = 0, roar_timer = 0, breath_timer = 0;
  // A keyframe kept in eight bits must be below 256: 300 would be stored as 44.
  std::uint8_t start_keyframe = 0, step_sounded = 0, other_step_sounded = 0, bite_cue = 0;
  friend bool operator==(const Hollek&, const Hollek&) = default;
};

struct Wirenan {
  static constexpr std::uint8_t TAG = 16;
  std::int32_t push_x = 0, push_y = 0, push_z = 0, timer = 0, home_x = 0, home_z = 0, damage_since_flinch = 0;
  std::int16_t heard_timer = 0, target_heading = 0, swing = 0;
  std::uint16_t flags = 0;
  std::uint8_t fall = 0, head = 0, stats = 0;
  friend bool operator==(const Wirenan&, const Wirenan&) = default;
};

struct Sanguel {
  static constexpr std::uint8_t TAG = 17;
  std::int32_t drink_time = 0, hum = 0, hum_goal = 0, slurp = 0, flags = 0;
  friend bool operator==(const Sanguel&, const Sanguel&) = default;
};

struct HangedNoosel {
  static constexpr std::uint8_t TAG = 18;
  std::int32_t home_x = 0, home_z = 0, signal = 0;
  std::uint16_t flags = 0;
  // Compare before subtracting: 3 less 5 stored here becomes 65534, which reads as a long time
  // left and not as run out.
  std::uint16_t timer = 0;
  std::int16_t target_heading = 0, step_x = 0, step_z = 0, last_heading = 0, cry_timer = 0, call_timer = 0;
  std::uint16_t run_speed = 0, walk_speed = 0;
  std::uint8_t shape_from = 0, step_2 = 0, step_1 = 0;
  friend bool operator==(const HangedNoosel&, const HangedNoosel&) = default;
};

struct Cat {
  static constexpr std::uint8_t TAG = 19;
  std::uint8_t second_meow = 0;
  friend bool operator==(const Cat&, const Cat&) = default;
};

}  // namespace extras

// The tagged per-kind fields; a reset makes them `None`.
struct KindExtras {
  // The order here is free apart from None coming first, since the tag comes from the type and not
  // from its position: Dimmet is at index 1 with tag 3, Gorvane at index 5 with tag 1. Each type
  // may appear only once, or access by type no longer compiles.
  std::variant<extras::None, extras::Dimmet, extras::Vessa, extras::AirSkrell, extras::Varrow, extras::Gorvane,
               extras::Hovrak, extras::Tendrak, extras::MonsterVessa, extras::Broodel, extras::Vexarch,
               extras::Mirlet, extras::LarvalDimmet, extras::Hollek, extras::Wirenan, extras::Sanguel,
               extras::HangedNoosel, extras::Cat>
      value;

  // The kind number place code reads: 0 none, 1 Gorvane, 3 Dimmet, … 19 cat.
  std::uint8_t tag() const {
    // The decay strips the const reference from v's type so that TAG can be named. std::visit
    // needs one return type from all alternatives, so a new kind's TAG must be std::uint8_t as
    // well.
    return std::visit([](const auto& v) { return std::decay_t<decltype(v)>::TAG; }, value);
  }
  template <typename T>
  bool holds() const {
    return std::holds_alternative<T>(value);
  }
  // The kind's fields; another kind's are swapped for this kind's zeroed ones.
  template <typename T>
  T& as() {
    // Fields already held are left untouched, so calling this every step keeps their values. A
    // reference returned earlier for another kind is dead once emplace has run.
    if (!std::holds_alternative<T>(value)) value.template emplace<T>();
    return std::get<T>(value);
  }
  // Nothing when another kind's fields are held.
  template <typename T>
  const T* get() const {
    // The pointer is null on a mismatch, and a valid one lasts only until the block is switched to
    // another kind or reset.
    return std::get_if<T>(&value);
  }
  // Two blocks are equal only when they hold the same kind with equal fields; a zeroed Dimmet
  // differs from None.
  friend bool operator==(const KindExtras&, const KindExtras&) = default;
};

}  // namespace game::chars
