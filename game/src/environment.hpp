#pragma once
// The step's light and fog: the place's light presets blended and turned
// into the scene light handed to the frame (levels, tints, fog table, the
// light's direction, place and falloff, the flashlight's flare).

#include <array>
#include <cstdint>

#include "game/src/anim/bones.hpp"
#include "game/src/environment/fog.hpp"
#include "game/src/environment/presets.hpp"
#include "game/src/maths.hpp"

namespace game::world { struct World; }

namespace game::environment {

using Point = std::array<std::int32_t, 3>;

// One face of the spotlight's falloff: three shape values.
using Face = std::array<std::int32_t, 3>;

// The scene light of the step, handed to the frame.
struct Scene {
  std::int16_t world_light = 0;
  std::uint8_t darkness = 0;
  std::uint8_t dimming = 0;  // fade B by the brightness option, 0..255
  std::array<std::int16_t, 3> world_tint{};
  presets::Rgb fog_colour{};
  bool fog_on = false;
  std::array<presets::Rgb, 2> particle_colours{};
  std::uint8_t light_kind = 0;
  Point direction{};  // Q12 unit vector of the light
  Point position{};  // world units
  std::array<Face, 6> faces{};  // per axis of the direction, + then -
  std::array<std::int32_t, 4> direction_angles{};  // pitch, yaw, 0, length
  // The flashlight's flare.
  bool flare_on = false;
  Point flare_point{};  // world units
  std::int32_t flicker = 0;
  std::array<std::uint32_t, 7> flicker_words{};
  bool operator==(const Scene&) const = default;
};

// A bone's world matrix and position (world units >> 4).
struct BoneWorld {
  maths::Matrix rotation = anim::bones::IDENTITY;
  Point position{};
};

// With `use`, bone `index` of `bones` made current (the list grown with
// zeroed bones when shorter); otherwise the identity at 0.
void bone_world(BoneWorld& out, anim::bones::Bones& bones, bool use, std::size_t index);

// Changes to the presets `off` and `on` at once and updates the light.
void set_presets(world::World& world, std::size_t off, std::size_t on);

// One step of the light.
void environment_update(world::World& world);

// Whether the place is dark: the final light's dark flag (the flashlight
// matters; shots in it count as dark).
bool dark(const world::World& world);

}  // namespace game::environment
