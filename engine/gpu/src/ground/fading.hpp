#pragma once
// Faces whose sky opens as they look down (the bus's roof): marks naming
// mesh parts by group and picture, and the flag set in their charts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/gpu/src/ground/shapes.hpp"

namespace gpu::ground {

struct Baked;

struct FadeMark {
  std::uint16_t group = 0;
  std::string picture;
  friend bool operator==(const FadeMark&, const FadeMark&) = default;
};

// The marks of a mesh, by the last '/' part of its name; none for others.
std::vector<FadeMark> fade_marks(std::string_view mesh_name);

// Sets the fade flag in the charts of the marked parts' faces that look
// down (facing y above 0.05). `mesh` is none when its record can't be had.
void mark_fading(Baked* baked, const engine::assets::Mesh* mesh, const std::vector<Face>& faces,
                 const std::vector<FadeMark>& marks);

}  // namespace gpu::ground
