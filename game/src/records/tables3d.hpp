#pragma once
// The 3D tables of the main program (game data record "tables/tables3d"):
// camera tuning, the character kinds' files, light presets, weapons, the
// player's body tables and the blood pools.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "game/src/records/maps.hpp"

namespace game::records::tables3d {

using engine::named::field;

struct NoNearRoad {
  static constexpr std::string_view type_name = "game::records::tables3d::NoNearRoad";
  maps::RoadArea area;
  maps::RoadArea switch_area;
  std::int32_t distance = 0, back_x = 0, back_z = 0;
  std::uint8_t axis = 0, priority = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const NoNearRoad&, const NoNearRoad&) = default;
};

struct AutoMove {
  static constexpr std::string_view type_name = "game::records::tables3d::AutoMove";
  std::int32_t accel_xz = 0, accel_y = 0, max_speed_xz = 0, max_speed_y = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const AutoMove&, const AutoMove&) = default;
};

struct Turn {
  static constexpr std::string_view type_name = "game::records::tables3d::Turn";
  std::int32_t accel_x = 0, accel_y = 0;
  std::int16_t max_speed_x = 0, max_speed_y = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Turn&, const Turn&) = default;
};

struct Camera {
  static constexpr std::string_view type_name = "game::records::tables3d::Camera";
  NoNearRoad no_near_road;
  AutoMove auto_move;
  Turn auto_turn;
  Turn self_view_turn;
  std::array<std::int32_t, 9> clear_radii{};
  std::array<std::int32_t, 5> settle_pitches{};
  maps::CameraRoad no_roads;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Camera&, const Camera&) = default;
};

// A point fixed to one bone of a character kind.
struct BoundPoint {
  static constexpr std::string_view type_name = "game::records::tables3d::BoundPoint";
  std::int16_t x = 0, y = 0, z = 0;
  std::int16_t bone = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const BoundPoint&, const BoundPoint&) = default;
};

// One character kind's files and camera anchoring.
struct Character {
  static constexpr std::string_view type_name = "game::records::tables3d::Character";
  std::int16_t animation_file = -1;  // disc file row, negative for none
  std::int16_t model_file = -1;
  std::int16_t texture_file = -1;    // bit 15 is part of the value's meaning
  std::uint8_t blend = 0;
  std::vector<BoundPoint> bound_points;
  std::uint8_t camera_anchor = 0;    // 1 the floor under it, 2 its look height, else its y
  std::int16_t camera_offset_y = 0;  // x 16, added to the anchor height

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Character&, const Character&) = default;
};

using Rgb = std::array<std::uint8_t, 3>;

struct LightPreset {
  static constexpr std::string_view type_name = "game::records::tables3d::LightPreset";
  std::int32_t fog_distance = 0;
  std::int16_t spotlight = 0;
  std::int16_t world_light = 0;
  std::array<std::int16_t, 3> world_tint{};
  std::array<Rgb, 2> particle_colours{};
  std::uint8_t flags = 0, darkness = 0, light_kind = 0, fog_mode = 0;
  Rgb fog_colour{};
  std::uint8_t tint_overlap = 0;
  Rgb light_tint{};
  Rgb tint{};

  void visit(engine::named::Visitor& v);
  friend bool operator==(const LightPreset&, const LightPreset&) = default;
};

struct PresetPair {
  static constexpr std::string_view type_name = "game::records::tables3d::PresetPair";
  std::uint8_t off = 0, on = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const PresetPair&, const PresetPair&) = default;
};

struct Light {
  static constexpr std::string_view type_name = "game::records::tables3d::Light";
  std::vector<LightPreset> presets;
  std::vector<PresetPair> preset_pairs;
  std::array<std::int32_t, 5> spot_distances{};
  std::array<std::int32_t, 3> falloff_shape{};
  std::array<std::int32_t, 17> fog_curve{};

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Light&, const Light&) = default;
};

struct WeaponInfo {
  static constexpr std::string_view type_name = "game::records::tables3d::WeaponInfo";
  std::uint16_t attack_sound = 0, reload_sound = 0, empty_sound = 0;
  std::uint8_t anim_stop_aiming = 0, anim_attack = 0, anim_attack_hold = 0, reload_keyframe = 0, entries = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const WeaponInfo&, const WeaponInfo&) = default;
};

// A weapon's keyframe range.
struct WeaponKeyframes {
  static constexpr std::string_view type_name = "game::records::tables3d::WeaponKeyframes";
  std::int16_t first = 0, last = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const WeaponKeyframes&, const WeaponKeyframes&) = default;
};

// Where blood pools may lie: groups of spots.
struct BloodPools {
  static constexpr std::string_view type_name = "game::records::tables3d::BloodPools";
  std::vector<std::int16_t> starts;  // per group, an index into the spots
  std::vector<std::array<std::int16_t, 4>> spots;  // x range, x offset, z range, z offset
  std::vector<std::uint8_t> sizes;   // per group

  void visit(engine::named::Visitor& v);
  friend bool operator==(const BloodPools&, const BloodPools&) = default;

  // Nothing when every spot has non-zero ranges and every start lies inside
  // the spots; else what is wrong.
  engine::Status check() const;
};

struct Tables3d {
  static constexpr std::string_view type_name = "game::records::tables3d::Tables3d";
  Camera camera;
  std::vector<Character> characters;  // by character kind
  Light light;
  std::vector<WeaponInfo> weapon_infos;
  std::vector<maps::CharacterAnim> weapon_anims;
  std::vector<WeaponKeyframes> weapon_keyframes;
  std::vector<std::int16_t> fall_forward_box;   // pairs, by keyframe
  std::vector<std::int16_t> fall_backward_box;  // pairs, by keyframe
  std::vector<std::int16_t> kick_reach;
  std::vector<std::int16_t> stomp_reach;
  std::vector<std::int16_t> dying_shift;
  std::vector<std::int16_t> pinned_shift;
  BloodPools blood_pools;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Tables3d&, const Tables3d&) = default;
};

}  // namespace game::records::tables3d
