#pragma once
// The scene's View record (the camera, the lens, the environment and the
// frame's light as the scene shader reads them), how deep a thing reaches in
// the view, and the console's light formula worked on the CPU in its whole
// colour values: the same sums the scene shader's corner stage does, used
// to check its pictures and by anything on the host that needs a corner's
// light.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/camera.hpp"

namespace gpu::lighting {

using engine::scene::Vec3;

// The View record's size: 17 rows of four f32.
inline constexpr std::size_t VIEW_BYTES = 272;
using ViewRecord = std::array<std::uint8_t, VIEW_BYTES>;

// The View's light kinds.
inline constexpr float LIGHT_NONE = 0;
inline constexpr float LIGHT_POINT = 1;
inline constexpr float LIGHT_ONE_WAY = 2;

// The numbers the picture settings and the frame's placing give the View.
struct ViewNumbers {
  std::array<float, 2> pick{0, 0};        // clip x, y moved per view depth
  std::array<float, 4> jitter{0, 0, 0, 0};       // share, colour, dots down, which picture
  std::array<float, 4> jitter_from{0, 0, 0, 0};  // start x, y, own dots down, more across
  std::array<float, 4> jitter_dots{0, 0, 0, 0};  // placement, dots a pixel, smooth base, fine step
  std::array<float, 3> lit_area{0, 0, 0};        // strength, edge, fade width
  std::array<float, 4> steady{0, 0, 0, 0};       // half view x, y, still jobs, character jobs
};

// Fills the View record (offsets in the record's own table, below).
ViewRecord view_bytes(const camera::ViewRows& rows, const camera::Lens& lens,
                      const engine::scene::Environment& environment, const engine::scene::Light* light,
                      const ViewNumbers& numbers);

// Whether the fog acts: its flag set and metres per entry above 0.
bool fog_on(const engine::scene::Environment& environment);

// A box by its least and greatest corner, in the thing's own space.
struct Box {
  Vec3 low{0, 0, 0};
  Vec3 high{0, 0, 0};
};

// The least and the greatest view depth of the box's eight corners moved by
// the thing's transform.
float nearest_depth(const camera::ViewRows& rows, const engine::scene::Transform& transform, const Box& box);
float farthest_depth(const camera::ViewRows& rows, const engine::scene::Transform& transform, const Box& box);

// ---- the console's light formula -----------------------------------------------

// The ramp entry at a view depth (no blending between entries); 1 past the
// ramp, 0 with the fog off.
float fog_entry(const engine::scene::Environment& environment, float depth);

// The reach factor of a squared offset in the game's 1/256 m.
double light_reach(double r2);

// The point shade of a place at offset `o` (metres) from the light, with the
// light's direction and strength and the place's facing.
double point_shade(const Vec3& o, const Vec3& direction, float strength, double facing);

// The light's direction made unit length (0 when 1e-6 long or less).
Vec3 unit_direction(const Vec3& direction);

// The game's shade of a surface corner, in 128ths (the normal as the game
// has it, not made unit length). `light` is the frame's first light, if any.
double game_shade(const engine::scene::Environment& environment, const engine::scene::Light* light,
                  const Vec3& place, const Vec3& normal);

// The handed light's shade at a place (no ambient), for lit items.
double game_light_at(const engine::scene::Light* light, const Vec3& place, const std::optional<Vec3>& normal);

// The character light at a corner with the normal, from its part's middle
// `middle` whose view depth is `middle_depth`.
double character_light(const engine::scene::Environment& environment, const engine::scene::Light* light,
                       const Vec3& middle, float middle_depth, const Vec3& normal);

// How a draw is lit.
enum class Lighting : std::uint8_t { Surface = 0, Character = 1, LitItem = 2, AsHanded = 3, Flat = 4 };

// One corner as the corner stage takes it.
struct CornerIn {
  float shade = 128.0f / 255.0f;            // the corner's shade (128/255 the picture unchanged)
  std::array<float, 3> colour{1, 1, 1};     // the draw's colour
  Lighting lighting = Lighting::Surface;
  engine::scene::Blend blend = engine::scene::Blend::Opaque;
  Vec3 place{0, 0, 0};                      // world place
  Vec3 normal{0, 0, 0};                     // world facing
  float depth = 0;                          // view depth
  Vec3 middle{0, 0, 0};                     // a character part's middle
  float middle_depth = 0;
  bool has_normal = true;                   // lit items: whether the place has a normal
};

struct CornerOut {
  std::array<int, 3> lit{0, 0, 0};  // the game's colour values, 0..255
  std::array<float, 2> fog{0, 0};   // the fog entry and the fog laid over
};

// The corner's colour in the game's values (before the shader's 1/256).
CornerOut game_corner(const engine::scene::Environment& environment, const engine::scene::Light* light,
                      const CornerIn& corner);

}  // namespace gpu::lighting
