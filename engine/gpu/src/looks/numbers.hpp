#pragma once
// What the modern looks read beside the scene's own numbers, worked out on
// the host once a frame: the looks uniform (lighting, shadows, grounding,
// the beam pictures' rows), which shadow system draws, the casters each
// shadow picture may skip, the per-draw look record's flags, and the rows
// the traced grounding is worked in.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/src/looks.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/looks.hpp"

namespace gpu::looks {

using Row = std::array<float, 4>;
using engine::scene::Vec3;

// One beam picture's rows: `eye` (w the near plane, 0 no picture), `ahead`
// (w the half angle's tangent), `right` (w its texels a side), `up`.
struct BeamRows {
  Row eye{0, 0, 0, 0}, ahead{0, 0, 0, 0}, right{0, 0, 0, 0}, up{0, 0, 0, 0};
};

// The looks uniform, as the looks programs read it.
struct Numbers {
  Row shadow{0, 0, 0, 0};
  Row ground{0, 0, 0, 0};
  std::array<std::uint32_t, 4> counts{0, 0, 0, 0};
  Row shadow_from{0, 0, 0, 0};
  std::array<Row, 18> faces{};
  Row ground_light{0, 0, 0, 0};
  Row lighting{0, 0, 0, 0};
  std::array<BeamRows, 2> beams{};
  Row second{0, 0, 0, 0};
  Row second_way{0, 1, 0, 0};
};
static_assert(sizeof(Numbers) == 544);

inline constexpr float BEAM_TANGENT = 1.4281479f;  // of the pictures' 55-degree half angle
inline constexpr float BEAM_NEAR = 0.05f;
inline constexpr float CUBE_NEAR = 0.02f;

// The look record's flags (y); above bit 8, the model a draw is, plus one.
inline constexpr std::uint32_t CASTS = 1, BY_BONES = 2, FRONT_ONLY = 4, BEARER = 8;
inline constexpr std::uint32_t NO_PLACES = 0xFFFF'FFFFu;

// The look record of character `c`'s draws: no grounding places; every
// character casts. The first light's bearer (the first character) casts
// only before the light, and only from his bones (bits 0..31 in z, 32..63
// in w) other than the one the lamp sits on, which would shut the light in.
std::array<std::uint32_t, 4> character_look(const engine::scene::Frame& frame, std::size_t c);

// The cube's faces in layer order: right, up and forward rows (the world's up is -y).
extern const std::array<std::array<Vec3, 3>, 6> CUBE_FACES;

// Whether the frame's first light is a point light whose kind's name holds "flashlight".
bool flashlight(const engine::scene::Frame& frame);
// `lighting.w`: -1 for the soft way, the lamp's power 3 for the lamp with a
// flashlight, else 0.
float lighting_way(const engine::looks::Look& look, const engine::scene::Frame& frame);

// The beam pictures' rows of the frame's first light: the world's from the
// light, the bearer's from behind him (`back` metres) for a carried point
// light only.
std::array<BeamRows, 2> beam_rows(const engine::scene::Light& light, float back);

// The whole uniform of a frame with a look.
Numbers numbers_of(const engine::looks::Look& look, const engine::scene::Frame& frame, std::uint32_t occluder_rows);

enum class System : std::uint8_t { none, beam, cube };
// Which shadow pictures the frame draws (`looks` its looks byte).
System system_of(std::uint8_t looks, const engine::scene::Frame& frame);

// The farthest a caster of the beam pictures is drawn: from the camera to
// the light plus 40 m, and with fog reaching, the lesser of its reach + 1 m and 40 m.
float beam_far(const engine::scene::Frame& frame);

// Whether a caster whose box corners (world places) are `corners` is
// skipped for the picture of `rows`: all behind the eye, all beyond `far`,
// or all outside one side of the pyramid.
bool beam_culled(const std::array<Vec3, 8>& corners, const BeamRows& rows, float far);
// The same for cube face `face` seen from `light`.
bool face_culled(const std::array<Vec3, 8>& corners, const Vec3& light, std::uint32_t face);

// The picture's rows in bands of at most 32: (first row, rows).
std::vector<std::array<std::uint32_t, 2>> bands(std::uint32_t height);

}  // namespace gpu::looks
