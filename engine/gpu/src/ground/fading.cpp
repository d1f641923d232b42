/*
 * Picks mesh parts by group and picture name and flags the charts of their faces. fade_marks turns
 * a mesh name into marks; mark_fading matches them against the parts, then walks faces and charts
 * side by side.
 */
#include "engine/gpu/src/ground/fading.hpp"

#include <algorithm>

#include "engine/gpu/src/ground.hpp"

namespace gpu::ground {

namespace {

std::string_view last_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::vector<FadeMark> fade_marks(std::string_view mesh_name) {
  const std::string_view last = last_part(mesh_name);
  if (last == "ERFD00") return {{12, "ER_BUS2F"}};
  for (const std::string_view n : {"ERFD00.11", "ERFD00.12", "ERFD00.13", "ERFD00.14"})
    if (last == n) return {{0, "ER_BUS2F"}};
  return {};
}

void mark_fading(Baked* baked, const engine::assets::Mesh* mesh, const std::vector<Face>& faces,
                 const std::vector<FadeMark>& marks) {
  if (marks.empty() || !mesh) return;
  std::vector<bool> marked(mesh->parts.size());
  for (std::size_t p = 0; p < mesh->parts.size(); ++p) {
    const auto& part = mesh->parts[p];
    // A material index past the end gives an empty picture name rather than a read out of bounds.
    const std::string_view picture =
        part.material < mesh->materials.size() ? last_part(mesh->materials[part.material].picture) : "";
    marked[p] = std::any_of(marks.begin(), marks.end(),
                            [&](const FadeMark& m) { return m.group == part.group && m.picture == picture; });
  }
  if (!baked) return;
  // Faces and charts pair up by index, so the walk ends with the shorter list.
  const std::size_t n = std::min(faces.size(), baked->charts.size());
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t part = faces[j].part;
    // Entry 17 is the facing y that is tested, and entry 25 takes the flag.
    if (part < marked.size() && marked[part] && baked->charts[j][17] > 0.05f) baked->charts[j][25] = 1.0f;
  }
}

}  // namespace gpu::ground
