/*
 * Walks the fields of the 3D tables, from the camera and character kinds down to the blood pools,
 * and checks the one table whose parts index each other. Tables3d is the root of the walk and
 * hands its members on under their own names. The walk does not run the blood pools' check, so a
 * caller that needs its promise asks for it separately.
 */
#include "game/src/records/tables3d.hpp"

namespace game::records::tables3d {

// Stops at the first fault, spots before starts. Empty starts pass; with no spots, any start at
// all fails.
engine::Status BloodPools::check() const {
  for (std::size_t i = 0; i < spots.size(); ++i) {
    // Elements 0 and 2 are the x and z ranges; the offsets in 1 and 3 may be 0.
    if (spots[i][0] == 0 || spots[i][2] == 0) return engine::fail("blood_pools: spot {} has a range of 0", i);
  }
  for (std::size_t g = 0; g < starts.size(); ++g) {
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. With 3
    // spots, starts 0 to 2 pass and 3 fails.
    if (starts[g] < 0 || static_cast<std::size_t>(starts[g]) >= spots.size()) {
      return engine::fail("blood_pools: group {} starts at spot {}, outside the {} spots", g, starts[g], spots.size());
    }
  }
  return {};
}

}  // namespace game::records::tables3d

namespace game::records::tables3d {

// The records' fields, written and read by the same walk.
void NoNearRoad::visit(engine::named::Visitor& v) {
  field(v, "area", area);
  field(v, "switch_area", switch_area);
  field(v, "distance", distance);
  field(v, "back_x", back_x);
  field(v, "back_z", back_z);
  field(v, "axis", axis);
  field(v, "priority", priority);
}

void AutoMove::visit(engine::named::Visitor& v) {
  field(v, "accel_xz", accel_xz);
  field(v, "accel_y", accel_y);
  field(v, "max_speed_xz", max_speed_xz);
  field(v, "max_speed_y", max_speed_y);
}

void Turn::visit(engine::named::Visitor& v) {
  field(v, "accel_x", accel_x);
  field(v, "accel_y", accel_y);
  // The speed limits are 16 bits wide while the accelerations are 32, so a limit above 32767 does
  // not fit.
  field(v, "max_speed_x", max_speed_x);
  field(v, "max_speed_y", max_speed_y);
}

void Camera::visit(engine::named::Visitor& v) {
  field(v, "no_near_road", no_near_road);
  field(v, "auto_move", auto_move);
  // Both turns share one type; only the names given here tell them apart in the record.
  field(v, "auto_turn", auto_turn);
  field(v, "self_view_turn", self_view_turn);
  field(v, "clear_radii", clear_radii);
  field(v, "settle_pitches", settle_pitches);
  field(v, "no_roads", no_roads);
}

void BoundPoint::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
  field(v, "bone", bone);
}

void Character::visit(engine::named::Visitor& v) {
  field(v, "animation_file", animation_file);
  field(v, "model_file", model_file);
  // The type is signed, so a value with bit 15 set reads as negative: 0x8001 is -32767. A plain
  // sign test is therefore not enough to mean "none" here, as it is for the animation file.
  field(v, "texture_file", texture_file);
  field(v, "blend", blend);
  field(v, "bound_points", bound_points);
  field(v, "camera_anchor", camera_anchor);
  field(v, "camera_offset_y", camera_offset_y);
}

void LightPreset::visit(engine::named::Visitor& v) {
  field(v, "fog_distance", fog_distance);
  field(v, "spotlight", spotlight);
  field(v, "world_light", world_light);
  field(v, "world_tint", world_tint);
  field(v, "particle_colours", particle_colours);
  field(v, "flags", flags);
  field(v, "darkness", darkness);
  field(v, "light_kind", light_kind);
  field(v, "fog_mode", fog_mode);
  field(v, "fog_colour", fog_colour);
  field(v, "tint_overlap", tint_overlap);
  field(v, "light_tint", light_tint);
  field(v, "tint", tint);
}

void PresetPair::visit(engine::named::Visitor& v) {
  field(v, "off", off);
  field(v, "on", on);
}

void Light::visit(engine::named::Visitor& v) {
  field(v, "presets", presets);
  field(v, "preset_pairs", preset_pairs);
  field(v, "spot_distances", spot_distances);
  field(v, "falloff_shape", falloff_shape);
  field(v, "fog_curve", fog_curve);
}

void WeaponInfo::visit(engine::named::Visitor& v) {
  field(v, "attack_sound", attack_sound);
  field(v, "reload_sound", reload_sound);
  field(v, "empty_sound", empty_sound);
  field(v, "anim_stop_aiming", anim_stop_aiming);
  field(v, "anim_attack", anim_attack);
  field(v, "anim_attack_hold", anim_attack_hold);
  field(v, "reload_keyframe", reload_keyframe);
  field(v, "entries", entries);
}

void WeaponKeyframes::visit(engine::named::Visitor& v) {
  field(v, "first", first);
  field(v, "last", last);
}

void BloodPools::visit(engine::named::Visitor& v) {
  // Starts and sizes run in parallel: index g means the same group in both. Starts hold positions
  // in the spots, so inserting or removing a spot means adjusting every start after it.
  field(v, "starts", starts);
  field(v, "spots", spots);
  field(v, "sizes", sizes);
}

void Tables3d::visit(engine::named::Visitor& v) {
  field(v, "camera", camera);
  // The position in the list is the character kind; inserting an entry in the middle renumbers
  // those behind it.
  field(v, "characters", characters);
  field(v, "light", light);
  field(v, "weapon_infos", weapon_infos);
  field(v, "weapon_anims", weapon_anims);
  field(v, "weapon_keyframes", weapon_keyframes);
  // The two fall boxes are flat lists of pairs: pair k sits at 2k and 2k + 1, so pair 3 is
  // elements 6 and 7.
  field(v, "fall_forward_box", fall_forward_box);
  field(v, "fall_backward_box", fall_backward_box);
  field(v, "kick_reach", kick_reach);
  field(v, "stomp_reach", stomp_reach);
  field(v, "dying_shift", dying_shift);
  field(v, "pinned_shift", pinned_shift);
  field(v, "blood_pools", blood_pools);
}

}  // namespace game::records::tables3d
