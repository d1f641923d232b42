#pragma once
// The place's light: the pair of light presets in force (one for the
// flashlight off, one for it on), their blend toward a new pair, and the
// blend of two light records by a Q12 weight.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/records/tables3d.hpp"

namespace game::environment::presets {

using records::tables3d::LightPreset;
using Rgb = records::tables3d::Rgb;

// Bits of a light's `flags`.
inline constexpr std::uint8_t DARK = 0x01;  // the flashlight matters; the fights' dark zone
inline constexpr std::uint8_t SPOT_BOOST = 0x02;
inline constexpr std::uint8_t FADE_B = 0x04;
inline constexpr std::uint8_t FLARE = 0x08;
inline constexpr std::uint8_t FADE_A = 0x10;

// A light record: a preset's fields with its fog reach and two fade levels.
struct Light {
  std::int32_t fog_distance = 0;
  std::int16_t spotlight = 0;
  std::int16_t world_light = 0;
  std::array<std::int16_t, 3> world_tint{};
  std::array<Rgb, 2> particle_colours{};
  std::uint8_t flags = 0;
  std::uint8_t darkness = 0;
  std::uint8_t light_kind = 0;  // 0 none, 1, 2
  std::uint8_t fog_mode = 0;  // 3: the fog reach follows the light's bone
  Rgb fog_colour{};
  std::uint8_t tint_overlap = 0;  // whether a tint is present
  Rgb light_tint{};
  Rgb tint{};
  std::int32_t fog_reach = 0;
  std::int16_t fade_a = 0, fade_b = 0;  // 4096 or 0, blended like levels
  bool operator==(const Light&) const = default;
};

// The light record of a preset.
Light record_of(const LightPreset& preset);
// Fog reach and fades made again from the record's own fields.
void derive(Light& light);

// How a change of presets takes effect.
struct Range {
  std::int32_t kind = 0;  // 0 at once, 1 blended along the place's light value
  std::int32_t from = 0, to = 0;
};

struct Environment {
  // The light source, written by the flashlight code and place scripts.
  std::uint64_t origin_on_bone = 0;  // 1: the origin follows a bone of the player
  std::uint64_t origin_bone = 0;
  std::uint8_t direction_flags = 0;  // bit 0: the direction follows a bone
  std::uint64_t direction_bone = 0;
  std::array<std::int32_t, 3> offset{};  // from the origin bone, or the position itself
  std::int16_t spot_gain = 0;
  std::uint16_t pitch = 0, yaw = 0;

  Light current_a, current_b;  // this step's flashlight-off and flashlight-on lights
  Light target_a, target_b;
  Light start_a, start_b;
  std::uint32_t ranged = 0;  // 1: the change is blended by the place's light value
  std::int32_t range_from = 0, range_to = 0;
  Light final;  // this step's light
  std::uint16_t flashlight_weight = 0;  // 0..4096
  std::uint8_t refresh_request = 0;
  std::uint8_t refreshed = 0;
  std::uint8_t same_preset = 0;
  std::size_t preset_off = 0, preset_on = 0;  // the preset numbers last changed to
  // The look byte, apart from the effects' own: 2 hides the alley's flies and
  // bugs, bit 0 keeps the flies dimly lit in more weathers.
  std::uint8_t look = 0;

  // Heads for the presets `off` and `on` of `list` (an index past it gives a
  // zero light), from the lights now in force.
  void change_presets(std::span<const LightPreset> list, std::size_t off, std::size_t on, const Range& range);
  // Advances the change along the place's light value and blends the final light.
  void blend_step(std::int32_t light_value);

  // The final light's dark flag: the place is dark and the flashlight matters.
  bool dark() const { return (final.flags & DARK) != 0; }
};

// x toward y by w (0..4096).
void blend(Light& out, const Light& x, const Light& y, std::int32_t w);
// The fog fields of `blend`: fade B, fog reach and world light by w, the fog
// distance by `fog_weight`, the fog colour by `colour_weight`.
void blend_fog(Light& out, const Light& x, const Light& y, std::int32_t w, std::int32_t fog_weight,
               std::int32_t colour_weight);

}  // namespace game::environment::presets
