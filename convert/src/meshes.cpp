/*
 * Turns 3D model libraries and room chunks into indexed triangle meshes, compares them with the
 * records they came from, and writes them out with skeletons for animated characters. Data flows
 * from owners, which finds the corner behind each primitive index, through primitive_corners and
 * stacks into build, shared by model_mesh and room_mesh. The sources returned beside a mesh run
 * parallel to its triangles, and check_model and check_room follow them back. convert drives the
 * order: pictures first, because materials name them, then libraries, then chunks, whose rooms
 * borrow from libraries kept in memory. Places stay integers in 4096ths of a unit until build; 256
 * units make a metre.
 */
#include "convert/src/meshes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "convert/src/anims.hpp"
#include "convert/src/chunks.hpp"
#include "convert/src/extract.hpp"
#include "convert/src/items.hpp"
#include "convert/src/maps.hpp"
#include "convert/src/models.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/step_records.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"

namespace convert::meshes {
namespace models = game::records::models;
namespace chunks = game::records::chunks;
using engine::assets::Material;
using engine::assets::Mesh;
using engine::assets::MeshPart;

namespace {

using Vec = std::array<double, 3>;
using Point = std::array<std::int64_t, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec as_vec(const Point& p) { return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])}; }
// Gives no value for a zero or non-finite length, so callers must handle a degenerate triangle:
// stacks drops it and build falls back to a fixed normal.
std::optional<Vec> normalised(const Vec& v) {
  const double length = std::sqrt(dot(v, v));
  if (length == 0 || !std::isfinite(length)) return std::nullopt;
  return Vec{v[0] / length, v[1] / length, v[2] / length};
}

// Any drawing value other than lit_by_normals and flat is treated as shaded: its shade indices
// then count shaded_corners, not normals.
bool shaded_by_normals(const models::Model& m) { return m.drawing == "lit_by_normals"; }
bool is_flat(const models::Model& m) { return m.drawing == "flat"; }

// The bone a model's name gives in a numbered look: its two leading digits.
std::uint16_t bone_of(const models::Model& m, bool numbered) {
  // A name such as 07x gives 0 * 10 + 7 = 7. Short names, names without two leading digits and
  // looks that are not numbered give bone 0, the same value as a name starting with 00.
  if (!numbered || m.name.size() < 2) return 0;
  const char a = m.name[0], b = m.name[1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return static_cast<std::uint16_t>((a - '0') * 10 + (b - '0'));
}

}  // namespace

// Ranks a layer for two uses: stacks visits faces from the highest key down, and build splits
// parts by the key and stores it in behind. The table is not in layer order: layer 1 gives 0, the
// lowest, while layer 0 and any layer past 5 give 2.
std::uint8_t draw_key(std::uint32_t layer) {
  constexpr std::uint8_t KEYS[6] = {2, 0, 4, 33, 66, 99};
  return layer < 6 ? KEYS[layer] : 2;
}

std::string debug_of(const ModelSource& s) {
  return fmt::format("ModelSource {{ mesh: {}, primitive: {}, quad: {} }}", s.mesh, s.primitive, s.quad);
}
std::string debug_of(const RoomSource& s) {
  return fmt::format("RoomSource {{ group: {}, instance: {}, mesh: {}, primitive: {}, quad: {} }}", s.group, s.instance,
                     s.mesh, s.primitive, s.quad);
}
std::string debug_of(const MeshPart& p) {
  return fmt::format("MeshPart {{ material: {}, first: {}, count: {}, group: {}, behind: {} }}", p.material, p.first,
                     p.count, p.group, p.behind);
}

// ---- owners, looks, corners ---------------------------------------------------------

Owners owners(const models::Models& library) {
  // Replays the library's draw order to learn which slot each primitive index refers to. The two
  // maps act as shared tables that later models overwrite, so an index means whatever was last
  // written there when its primitive is reached; another walk order would give other corners.
  // Models absent from draw_order keep empty slots, and primitive_corners then drops their
  // primitives.
  Owners o;
  o.corners.resize(library.models.size());
  for (std::size_t m = 0; m < library.models.size(); ++m) {
    const auto& meshes = library.models[m].meshes;
    o.corners[m].resize(meshes.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) o.corners[m][i].resize(meshes[i].primitives.size());
  }
  o.shades = o.corners;
  std::unordered_map<std::uint64_t, Slot> corner_map, shade_map;
  auto find = [](const std::unordered_map<std::uint64_t, Slot>& map, std::uint64_t n) -> std::optional<Slot> {
    auto it = map.find(n);
    return it == map.end() ? std::nullopt : std::optional<Slot>(it->second);
  };
  for (std::uint32_t m : library.draw_order) {
    if (m >= library.models.size()) continue;
    const models::Model& model = library.models[m];
    const bool by_normals = shaded_by_normals(model);
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
      const models::Mesh& mesh = model.meshes[i];
      // Each mesh of a model numbers its corners from first_corner again, so a second mesh
      // overwrites the first one's entries: with first_corner 10, corner 2 of either mesh is entry
      // 12. A mesh's own corners go in before its primitives are looked up, since those may refer
      // to them.
      for (std::size_t j = 0; j < mesh.corners.size(); ++j) corner_map[std::uint64_t{model.first_corner} + j] = {m, i, j};
      // Lit models have one shade entry a normal; others have one a shaded corner, which
      // shade_normal later maps to a normal by runs.
      const std::size_t shades = by_normals ? mesh.normals.size() : mesh.shaded_corners.size();
      for (std::size_t k = 0; k < shades; ++k) shade_map[std::uint64_t{model.first_normal} + k] = {m, i, k};
      for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        const models::Primitive& prim = mesh.primitives[p];
        const std::size_t n = prim.triangle ? 3 : 4;
        for (std::size_t c = 0; c < n; ++c) {
          // The slot is stored at once because a later model may overwrite the same entry. An
          // index that nothing has written yet stays empty.
          o.corners[m][i][p][c] = find(corner_map, prim.corners[c]);
          o.shades[m][i][p][c] = find(shade_map, prim.shades[c]);
        }
      }
    }
  }
  return o;
}

// Pairs a library's materials with converted pictures by name. passes goes above 1 only for a
// numbered look with a picture of at least two palettes: with palettes 1, 4 and 2 it is 4, and
// each model is then built four times.
Look Look::of(const std::vector<models::Material>& materials, const std::vector<game::records::pictures3d::Entry>& pictures,
              std::uint8_t semi_blend, bool numbered) {
  Look look;
  look.semi_blend = semi_blend;
  look.numbered = numbered;
  std::uint32_t most = 0;
  for (const models::Material& material : materials) {
    auto it = std::find_if(pictures.begin(), pictures.end(),
                           [&](const game::records::pictures3d::Entry& e) { return e.material == material.name; });
    if (it == pictures.end()) {
      // An empty entry keeps pictures in step with materials, so a primitive's material number
      // indexes both.
      look.pictures.emplace_back();
      continue;
    }
    look.pictures.push_back(LookEntry{it->name, it->rows});
    most = std::max(most, it->palettes);
  }
  look.passes = numbered && most >= 2 ? most : 1;
  return look;
}

namespace {

// A normal from a library's signed bytes: negated and over 128; none when
// it has no length.
std::optional<Vec> normal_of(const models::Normal& n) {
  // The byte is widened before it is negated, so -128 becomes exactly 1.0 and does not overflow.
  // The result is not scaled to unit length.
  const Vec v{-n.x / 128.0, -n.y / 128.0, -n.z / 128.0};
  if (v[0] == 0 && v[1] == 0 && v[2] == 0) return std::nullopt;
  return v;
}

// Reads slot.index in one of two ways, matching how owners filled the shade table: as a normal's
// own position for a lit model, or as a position within the runs of a shaded one. A flat model, or
// an index past the data, gives no normal, and build then uses the face's.
std::optional<Vec> shade_normal(const models::Models& library, const Slot& slot) {
  if (slot.model >= library.models.size()) return std::nullopt;
  const models::Model& owner = library.models[slot.model];
  if (slot.mesh >= owner.meshes.size()) return std::nullopt;
  const auto& normals = owner.meshes[slot.mesh].normals;
  if (shaded_by_normals(owner)) {
    if (slot.index >= normals.size()) return std::nullopt;
    return normal_of(normals[slot.index]);
  }
  if (is_flat(owner)) return std::nullopt;
  // A shaded model's normals each cover a run of `corners` shade indices.
  std::uint64_t start = 0;
  // With runs of 2 and 3 corners, indices 0 and 1 take the first normal, 2 to 4 the second, and 5
  // none.
  for (const models::Normal& n : normals) {
    if (slot.index < start + n.corners) return normal_of(n);
    start += n.corners;
  }
  return std::nullopt;
}

}  // namespace

// Gathers a primitive's three or four corners through the slots, which index the library directly
// and so must come from owners run on this same library. One missing corner drops the whole
// primitive; a missing shade just leaves that corner's normal empty.
std::optional<std::vector<Corner>> primitive_corners(const models::Models& library, const Owners& owners, const Look& look,
                                                     std::size_t model, std::size_t mesh, std::size_t primitive) {
  const models::Primitive& prim = library.models[model].meshes[mesh].primitives[primitive];
  const Slots& corner_slots = owners.corners[model][mesh][primitive];
  const Slots& shade_slots = owners.shades[model][mesh][primitive];
  const std::size_t n = prim.triangle ? 3 : 4;
  std::vector<Corner> out;
  out.reserve(n);
  for (std::size_t c = 0; c < n; ++c) {
    if (!corner_slots[c]) return std::nullopt;
    const Slot& slot = *corner_slots[c];
    const models::Model& owner = library.models[slot.model];
    const models::Corner& place = owner.meshes[slot.mesh].corners[slot.index];
    Corner corner;
    corner.place = {place.x, place.y, place.z};
    if (shade_slots[c]) corner.normal = shade_normal(library, *shade_slots[c]);
    // The bone comes from the model that owns the corner, not the one drawing it, so a primitive
    // that borrows corners can span two bones.
    corner.bone = bone_of(owner, look.numbered);
    corner.borrowed = slot.model != model;
    out.push_back(corner);
  }
  return out;
}

// ---- stacks -------------------------------------------------------------------------

namespace {

// One triangle of a face, with its plane. normal is flipped so that its component on the dominant
// axis is positive, and d is the plane's distance from the origin along it, in 4096ths of a unit.
struct StackTriangle {
  std::size_t face = 0;
  std::array<Vec, 3> p;
  Vec normal{};
  double d = 0;
  int dominant = 0;
};

// Groups triangles that could share a plane: the normal in steps of 1/64 and the plane's distance
// in steps of 819.2, a fifth of a unit.
struct Key {
  std::int64_t x, y, z, bucket;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  // stacks looks keys up but never walks the table, so the hash affects speed and not the levels.
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : {k.x, k.y, k.z, k.bucket}) h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// Picks the axis with the largest component, which cannot be zero for a unit normal, so dropping
// that axis does not flatten the triangle to a line.
int dominant_axis(const Vec& n) {
  const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  // Ties go to y over x, and to z over either.
  if (az >= ax && az >= ay) return 2;
  if (ay >= ax) return 1;
  return 0;
}

// Separating-axis test of two triangles in the plane of the two axes other
// than `drop`, each shrunk to 0.99 of its size about its centroid. Ranges
// that only touch are apart.
bool overlap(const StackTriangle& a, const StackTriangle& b, int drop) {
  // The two axes kept: dropping 0 keeps 1 and 2, dropping 1 keeps 0 and 2, dropping 2 keeps 0 and
  // 1.
  const int u = drop == 0 ? 1 : 0;
  const int v = drop == 2 ? 1 : 2;
  auto flat = [&](const StackTriangle& t) {
    std::array<std::array<double, 2>, 3> q{};
    const double cu = (t.p[0][u] + t.p[1][u] + t.p[2][u]) / 3, cv = (t.p[0][v] + t.p[1][v] + t.p[2][v]) / 3;
    // The shrink opens a gap between triangles that share an edge, so small rounding errors do not
    // make neighbours in one surface count as stacked. A corner 100 from the centroid moves in to
    // 99.
    for (int i = 0; i < 3; ++i) q[i] = {cu + (t.p[i][u] - cu) * 0.99, cv + (t.p[i][v] - cv) * 0.99};
    return q;
  };
  const auto qa = flat(a), qb = flat(b);
  for (const auto* t : {&qa, &qb}) {
    for (int e = 0; e < 3; ++e) {
      const auto& p0 = (*t)[e];
      const auto& p1 = (*t)[(e + 1) % 3];
      // The edge's perpendicular is the axis to test; its length does not matter, as both ranges
      // are scaled alike. One axis with disjoint ranges proves the triangles apart, and if none of
      // the six has them, they overlap.
      const double nx = -(p1[1] - p0[1]), ny = p1[0] - p0[0];
      auto range = [&](const std::array<std::array<double, 2>, 3>& q) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto& p : q) {
          const double s = p[0] * nx + p[1] * ny;
          lo = std::min(lo, s), hi = std::max(hi, s);
        }
        return std::pair{lo, hi};
      };
      const auto [alo, ahi] = range(qa);
      const auto [blo, bhi] = range(qb);
      if (ahi <= blo || bhi <= alo) return false;
    }
  }
  return true;
}

}  // namespace

// Gives each face a level: 0 when no face that overlaps it in nearly the same plane comes ahead of
// it, otherwise one more than the highest such face. Faces are split into triangles, overlapping
// ones are paired through the buckets, and levels are then handed out in draw_key order. The
// result has one entry a face, in input order.
std::vector<std::uint8_t> stacks(const std::vector<Face>& faces) {
  std::vector<StackTriangle> tris;
  tris.reserve(faces.size() * 2);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto& pts = faces[f].points;
    // A quad's corners run in strip order, so it splits into 0 1 2 and 2 1 3, the same halves
    // build writes as indices. A face with another number of points gets no triangles and stays at
    // level 0.
    std::vector<std::array<int, 3>> split;
    if (pts.size() == 3) split = {{0, 1, 2}};
    else if (pts.size() == 4) split = {{0, 1, 2}, {2, 1, 3}};
    for (const auto& s : split) {
      StackTriangle t;
      t.face = f;
      for (int i = 0; i < 3; ++i) t.p[i] = as_vec(pts[s[i]]);
      auto n = normalised(cross(sub(t.p[1], t.p[0]), sub(t.p[2], t.p[0])));
      if (!n) continue;
      t.dominant = dominant_axis(*n);
      // Flipping makes two faces in one plane compare equal whichever way each is wound: (0, 0,
      // -1) and (0, 0, 1) both end as (0, 0, 1). d must be taken after the flip so that its sign
      // agrees.
      if ((*n)[t.dominant] < 0) *n = {-(*n)[0], -(*n)[1], -(*n)[2]};
      t.normal = *n;
      t.d = dot(t.p[0], t.normal);
      tris.push_back(t);
    }
  }
  auto key_of = [](const StackTriangle& t, std::int64_t shift) {
    // floor, unlike truncation, keeps the buckets equally wide on both sides of zero: a distance
    // of -100 falls in bucket -1 and 100 in bucket 0.
    return Key{static_cast<std::int64_t>(std::round(t.normal[0] * 64)), static_cast<std::int64_t>(std::round(t.normal[1] * 64)),
               static_cast<std::int64_t>(std::round(t.normal[2] * 64)),
               static_cast<std::int64_t>(std::floor(t.d / 819.2)) + shift};
  };
  std::unordered_map<Key, std::vector<std::size_t>, KeyHash> buckets;
  for (std::size_t i = 0; i < tris.size(); ++i) buckets[key_of(tris[i], 0)].push_back(i);

  std::vector<std::vector<std::size_t>> neighbours(faces.size());
  std::unordered_set<std::uint64_t> paired;
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const StackTriangle& a = tris[t];
    // The distance limit of 204.8 is narrower than a bucket, so a match in distance lies in the
    // same bucket or one beside it. Distances 800 and 900 differ by 100 but fall in buckets 0 and
    // 1.
    for (std::int64_t shift : {-1, 0, 1}) {
      auto it = buckets.find(key_of(a, shift));
      if (it == buckets.end()) continue;
      for (std::size_t u : it->second) {
        const StackTriangle& b = tris[u];
        // Taking just the higher triangle numbers tests a pair once, as the shifts reach both
        // ways. The two halves of one quad are not stacked on each other.
        if (u <= t || b.face == a.face) continue;
        // Two quads can meet through up to four pairs of triangles; the set makes them neighbours
        // once. The lower face number goes in the top 32 bits, so face numbers must fit in 32 bits
        // for the pairs to stay distinct.
        const std::uint64_t pair = std::uint64_t{std::min(a.face, b.face)} << 32 | std::max(a.face, b.face);
        if (paired.count(pair)) continue;
        if (dot(a.normal, b.normal) < 0.9999 || std::fabs(a.d - b.d) > 204.8) continue;
        if (!overlap(a, b, a.dominant)) continue;
        paired.insert(pair);
        neighbours[a.face].push_back(b.face);
        neighbours[b.face].push_back(a.face);
      }
    }
  }

  std::vector<std::size_t> order(faces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Highest draw_key first, and within one key the later face first. Three mutually overlapping
  // faces of one layer are visited 2, 1, 0 and get levels 0, 1, 2, so the first face ends highest.
  // The index tie-break leaves no two faces equal, which makes the order repeatable.
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const std::uint8_t kx = draw_key(faces[x].layer), ky = draw_key(faces[y].layer);
    if (kx != ky) return kx > ky;
    return x > y;
  });
  // The inverse of order: where each face stands in it. The loop below reads a neighbour's level
  // only when that neighbour stands earlier and so already has its final level.
  std::vector<std::size_t> position(faces.size());
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
  std::vector<std::uint8_t> levels(faces.size(), 0);
  for (std::size_t f : order) {
    // Starting at -1 gives level 0 to a face with no earlier neighbour. Levels stop at 255 to fit
    // their byte.
    int level = -1;
    for (std::size_t g : neighbours[f]) {
      if (position[g] < position[f]) level = std::max<int>(level, levels[g]);
    }
    levels[f] = static_cast<std::uint8_t>(std::min(level + 1, 255));
  }
  return levels;
}

// ---- builders -----------------------------------------------------------------------

namespace {

// One primitive as both builders use it: its corners and their exact places
// in 4096ths of a unit.
struct Used {
  std::vector<Corner> corners;
  std::vector<Point> points;
  // The model that draws the primitive, which decides flatness and layer; the corners may belong
  // to other models. This and the next three pointers refer to the caller's data, which must
  // outlive build.
  const models::Model* model = nullptr;
  const models::Primitive* prim = nullptr;
  const Look* look = nullptr;
  const std::array<std::int16_t, 9>* rotation = nullptr;  // room instances turn their normals
  std::uint16_t group = 0;
};

// The material a primitive draws with in pass `pass`.
Material material_of(const Used& u, std::uint32_t pass) {
  Material m;
  const models::Primitive& p = *u.prim;
  // An absent material number, one past the list and one without a picture all leave the picture
  // unset; the primitive is kept all the same.
  if (p.material && *p.material < u.look->pictures.size() && u.look->pictures[*p.material]) {
    m.picture = "pictures3d/" + game::records::pictures3d::in_palette(u.look->pictures[*p.material]->picture, pass);
  }
  m.layer = p.colours;
  m.dither = true;
  // A flat model ignores the primitive's own semi flag: it is see-through, with blend 1 for
  // flat_mode 2 and 5 for the rest, and a non-zero ordered_at for flat_mode 1 alone.
  if (is_flat(*u.model)) {
    m.flat = true;
    m.see_through = true;
    m.blend = u.model->flat_mode == 2 ? 1 : 5;
    m.ordered_at = u.model->flat_mode == 1 ? 20.0f : 0.0f;
  } else {
    m.see_through = p.semi;
    m.blend = p.semi ? u.look->semi_blend : 0;
    m.ordered_at = 0.0f;
  }
  return m;
}

// The defaulted comparison follows field order, so parts leave the map sorted by group, then
// material, then behind. Reordering the fields would reorder the mesh's parts.
struct PartKey {
  std::uint16_t group;
  std::uint32_t material;
  std::uint8_t behind;
  friend auto operator<=>(const PartKey&, const PartKey&) = default;
};

template <typename Source>
struct Building {
  // Both lists grow together, three indices to one source, which is what lets triangle t of the
  // finished mesh match source t.
  std::vector<std::uint32_t> indices;
  std::vector<Source> sources;
};

// Builds the mesh from the used primitives, in order, with one source each
// (`quad` left 0; the builder sets it per triangle).
template <typename Source>
std::pair<Mesh, std::vector<Source>> build(const std::vector<Used>& used, const std::vector<Source>& sources,
                                           std::uint32_t pass, bool room) {
  // Levels are worked out over all the primitives together, so in a room faces of different
  // instances can stack on each other. levels[k] belongs to used[k].
  std::vector<Face> faces;
  faces.reserve(used.size());
  for (const Used& u : used) faces.push_back(Face{u.points, u.model->layer});
  const std::vector<std::uint8_t> levels = stacks(faces);

  Mesh mesh;
  std::map<PartKey, Building<Source>> parts;
  std::size_t corners = 0;
  for (const Used& u : used) corners += u.corners.size();
  mesh.positions.reserve(3 * corners);
  mesh.normals.reserve(3 * corners);
  mesh.places.reserve(2 * corners);
  mesh.colours.reserve(4 * corners);
  mesh.bones.reserve(corners);
  mesh.stacks.reserve(corners);

  for (std::size_t k = 0; k < used.size(); ++k) {
    const Used& u = used[k];
    const models::Primitive& p = *u.prim;
    const bool flat = is_flat(*u.model);
    const Material material = material_of(u, pass);
    // Materials are numbered in order of first use and an equal one is reused. The index is taken
    // before the push, when the distance to end is already the new entry's place.
    auto found = std::find(mesh.materials.begin(), mesh.materials.end(), material);
    const auto material_index = static_cast<std::uint32_t>(found - mesh.materials.begin());
    if (found == mesh.materials.end()) mesh.materials.push_back(material);

    const std::size_t n = u.corners.size();
    std::array<Vec, 4> at{};
    for (std::size_t c = 0; c < n; ++c) at[c] = as_vec(u.points[c]);
    // A quad's normal is the cross product of its diagonals and points the same way as the
    // triangle form: corners (0,0), (1,0), (0,1), (1,1) in the z plane give (0, 0, -1) either way.
    // The points are already placed, so a room's face normal needs no further turn.
    const std::optional<Vec> face =
        n == 3 ? normalised(cross(sub(at[2], at[0]), sub(at[1], at[0]))) : normalised(cross(sub(at[2], at[1]), sub(at[3], at[0])));
    const bool grey = flat && (u.model->flat_mode == 1 || u.model->flat_mode == 3);
    // Corners are not shared between primitives: each appends its own three or four, starting at
    // base.
    const auto base = static_cast<std::uint32_t>(mesh.bones.size());
    for (std::size_t c = 0; c < n; ++c) {
      const Corner& corner = u.corners[c];
      // 4096ths of a unit and 256 units to the metre make the factor 1 / 2^20. The product is
      // formed as a double and rounded to float once, which check_room's equality test relies on.
      for (int a = 0; a < 3; ++a) mesh.positions.push_back(static_cast<float>(static_cast<double>(u.points[c][a]) * 0x1p-20));
      std::optional<Vec> normal;
      if (corner.normal && !flat) {
        normal = corner.normal;
        if (u.rotation) {
          const auto& r = *u.rotation;
          const Vec& v = *corner.normal;
          // The rotation's entries are in 4096ths, so the turned normal comes out far longer than
          // the stored one. Dividing by the new length and multiplying by the old one turns the
          // direction and leaves the length as it was.
          Vec turned{r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
                     r[6] * v[0] + r[7] * v[1] + r[8] * v[2]};
          const double length = std::sqrt(dot(turned, turned));
          // A rotation that squashes the normal to nothing leaves the corner to the face normal
          // below, and avoids a division by zero.
          if (length == 0) {
            normal.reset();
          } else {
            const double scale = std::sqrt(dot(v, v)) / length;
            normal = Vec{turned[0] * scale, turned[1] * scale, turned[2] * scale};
          }
        }
      }
      if (!normal) normal = face;
      // A degenerate primitive without stored normals has no face normal either; the fixed vector
      // keeps the list at three numbers a corner, as check_shape demands.
      const Vec nv = normal ? *normal : Vec{0, -1, 0};
      for (int a = 0; a < 3; ++a) mesh.normals.push_back(static_cast<float>(nv[a]));
      mesh.places.push_back(static_cast<float>(p.places[c][0]));
      mesh.places.push_back(static_cast<float>(p.places[c][1]));
      const std::uint8_t shade = grey ? 56 : 128;
      mesh.colours.insert(mesh.colours.end(), {shade, shade, shade, 128});
      // Room corners get bone 0, but the entry is still written: the length of bones is the corner
      // count that base, the bounds and check_shape rely on.
      mesh.bones.push_back(room ? 0 : corner.bone);
      mesh.stacks.push_back(levels[k]);
    }
    // Triangles with the same key are gathered here even when primitives with other keys lie
    // between them, so the final triangle order can differ from the order of used.
    Building<Source>& part = parts[PartKey{u.group, material_index, draw_key(u.model->layer)}];
    part.indices.insert(part.indices.end(), {base, base + 1, base + 2});
    Source s = sources[k];
    s.quad = 0;
    part.sources.push_back(s);
    if (n == 4) {
      part.indices.insert(part.indices.end(), {base + 2, base + 1, base + 3});
      s.quad = 1;
      part.sources.push_back(s);
    }
  }

  std::vector<Source> ordered;
  for (auto& [key, part] : parts) {
    MeshPart mp;
    mp.material = key.material;
    // first is read before this part's indices are appended, which makes the parts consecutive
    // runs from 0. ordered is filled in the same map order to stay parallel to the triangles.
    mp.first = static_cast<std::uint32_t>(mesh.indices.size());
    mp.count = static_cast<std::uint32_t>(part.indices.size());
    mp.group = key.group;
    mp.behind = key.behind;
    mesh.parts.push_back(mp);
    mesh.indices.insert(mesh.indices.end(), part.indices.begin(), part.indices.end());
    ordered.insert(ordered.end(), part.sources.begin(), part.sources.end());
  }
  // Six numbers: lowest x, y, z, then highest x, y, z. A mesh without corners keeps six zeros.
  mesh.bounds.assign(6, 0.0f);
  if (!mesh.bones.empty()) {
    for (int a = 0; a < 3; ++a) {
      float lo = mesh.positions[a], hi = mesh.positions[a];
      for (std::size_t v = 0; v < mesh.bones.size(); ++v) {
        lo = std::min(lo, mesh.positions[3 * v + a]);
        hi = std::max(hi, mesh.positions[3 * v + a]);
      }
      mesh.bounds[a] = lo;
      mesh.bounds[3 + a] = hi;
    }
  }
  // stacks is dropped when no face is stacked, so a reader must take an empty list as all zeros;
  // check_shape does not test its length.
  if (std::all_of(mesh.stacks.begin(), mesh.stacks.end(), [](std::uint8_t s) { return s == 0; })) mesh.stacks.clear();
  return {std::move(mesh), std::move(ordered)};
}

// The exact place of a room corner: the instance's rotation row times the
// corner, plus its position in 4096ths.
Point placed(const chunks::Instance& in, const std::array<std::int16_t, 3>& c) {
  Point p{};
  for (int a = 0; a < 3; ++a) {
    // An identity rotation holds 4096 on its diagonal: position 10 and corner 3 give 10 * 4096 +
    // 4096 * 3 = 53248, which is 13 units. Staying in integers lets check_room recompute the very
    // same value.
    std::int64_t v = std::int64_t{in.position[a]} * 4096;
    for (int r = 0; r < 3; ++r) v += std::int64_t{in.rotation[3 * a + r]} * c[r];
    p[a] = v;
  }
  return p;
}

// The library and model an instance places, or why it is left out.
struct Resolved {
  // Null exactly when the instance is left out; left_out then holds the text to report. Otherwise
  // it points to the caller's own or map argument, which must live as long as this result.
  const LibraryRef* library = nullptr;
  std::size_t model = 0;
  std::string left_out;
};

// room_mesh and check_room both go through here, so they agree on which instances are left out. A
// use marked global is looked up in the map's library and others in the chunk's own, by name; of
// two models with one name the first is taken.
Resolved resolve(const chunks::Chunk& chunk, const LibraryRef& own, const LibraryRef* map, const chunks::Instance& in) {
  if (in.model >= chunk.models.size()) return {nullptr, 0, fmt::format("model use {}", in.model)};
  const chunks::ModelUse& use = chunk.models[in.model];
  const LibraryRef* library = use.global ? map : &own;
  if (!library || !library->models) return {nullptr, 0, use.name};
  const auto& list = library->models->models;
  for (std::size_t m = 0; m < list.size(); ++m) {
    if (list[m].name == use.name) return {library, m, {}};
  }
  return {nullptr, 0, use.name};
}

}  // namespace

// Builds one model in its own space for one palette pass. Places are multiplied by 4096 to match
// the unit build and stacks expect, so the stacking limits mean the same here as in rooms.
ModelBuilt model_mesh(const models::Models& library, const Owners& owners, const Look& look, std::size_t model,
                      std::uint32_t pass) {
  std::vector<Used> used;
  std::vector<ModelSource> sources;
  const models::Model& m = library.models[model];
  for (std::size_t i = 0; i < m.meshes.size(); ++i) {
    for (std::size_t j = 0; j < m.meshes[i].primitives.size(); ++j) {
      auto corners = primitive_corners(library, owners, look, model, i, j);
      if (!corners) continue;
      Used u;
      // The points must be read before corners is moved into u on the next line.
      for (const Corner& c : *corners) u.points.push_back({std::int64_t{c.place[0]} * 4096, std::int64_t{c.place[1]} * 4096, std::int64_t{c.place[2]} * 4096});
      u.corners = std::move(*corners);
      u.model = &m;
      u.prim = &m.meshes[i].primitives[j];
      u.look = &look;
      used.push_back(std::move(u));
      sources.push_back(ModelSource{i, j, 0});
    }
  }
  auto [mesh, ordered] = build(used, sources, pass, false);
  return {std::move(mesh), std::move(ordered)};
}

// Places every resolved instance's model in the room and builds them as one mesh, in palette pass
// 0. Corners are looked up with the owners and look of the library resolve picked, since the
// chunk's library and the map's number their corners separately. An instance without a model goes
// to left_out and does not stop the build.
RoomBuilt room_mesh(const chunks::Chunk& chunk, const LibraryRef& own, const LibraryRef* map) {
  std::vector<Used> used;
  std::vector<RoomSource> sources;
  RoomBuilt built;
  for (std::size_t g = 0; g < chunk.groups.size(); ++g) {
    const auto& instances = chunk.groups[g].instances;
    for (std::size_t k = 0; k < instances.size(); ++k) {
      const chunks::Instance& in = instances[k];
      const Resolved r = resolve(chunk, own, map, in);
      if (!r.library) {
        built.left_out.push_back(r.left_out);
        continue;
      }
      const models::Models& lib = *r.library->models;
      const models::Model& m = lib.models[r.model];
      for (std::size_t i = 0; i < m.meshes.size(); ++i) {
        for (std::size_t j = 0; j < m.meshes[i].primitives.size(); ++j) {
          auto corners = primitive_corners(lib, *r.library->owners, *r.library->look, r.model, i, j);
          if (!corners) continue;
          Used u;
          for (const Corner& c : *corners) u.points.push_back(placed(in, c.place));
          u.corners = std::move(*corners);
          u.model = &m;
          u.prim = &m.meshes[i].primitives[j];
          u.look = r.library->look;
          u.rotation = &in.rotation;
          u.group = static_cast<std::uint16_t>(g);
          used.push_back(std::move(u));
          sources.push_back(RoomSource{g, k, i, j, 0});
        }
      }
    }
  }
  auto [mesh, ordered] = build(used, sources, 0, true);
  built.mesh = std::move(mesh);
  built.sources = std::move(ordered);
  return built;
}

// ---- skeletons ------------------------------------------------------------------------

engine::Result<engine::assets::Skeleton> skeleton(const game::records::anims::Anim& anim) {
  // Makes the rest pose from the first keyframe, with a fallback bone by bone: no turn, and the
  // bone's initial translation. rest gets twelve floats a bone, nine for the turn and then three
  // for the move.
  if (anim.bones.size() != anim.bone_count) {
    return engine::fail("{} bones listed, its count {}", anim.bones.size(), anim.bone_count);
  }
  engine::assets::Skeleton s;
  s.parents.reserve(anim.bones.size());
  s.rest.reserve(12 * anim.bones.size());
  const game::records::anims::Keyframe* first = anim.keyframes.empty() ? nullptr : &anim.keyframes[0];
  const unsigned shift = anim.scale_log2 & 31;
  for (std::size_t i = 0; i < anim.bones.size(); ++i) {
    const auto& bone = anim.bones[i];
    s.parents.push_back(bone.parent < 0 ? std::int16_t{-1} : std::int16_t{bone.parent});
    // Read as an unsigned byte, a negative index becomes 128 or more, so -1 is 255 and means no
    // rotation. An index at or past rotated_bones is treated likewise; one below it must lie
    // inside the keyframe's bytes or the skeleton fails.
    const auto r = static_cast<std::uint8_t>(bone.rotation);
    std::array<float, 9> turn{1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (r < 128 && first && r < anim.rotated_bones) {
      if (9 * std::size_t{r} + 9 > first->rotations.size()) {
        return engine::fail("bone {}: rotation {} lies past its first keyframe's {} rotation bytes", i, r, first->rotations.size());
      }
      // The bytes are signed 128ths, so the largest positive entry is 127 / 128, about 0.992, and
      // not 1.
      for (std::size_t k = 0; k < 9; ++k) turn[k] = static_cast<std::int8_t>(first->rotations[9 * r + k]) / 128.0f;
    }
    const auto t = static_cast<std::uint8_t>(bone.translation);
    std::array<std::int8_t, 3> move = bone.initial_translation;
    if (t < 128 && first && t < anim.translated_bones) {
      if (3 * std::size_t{t} + 3 > first->translations.size()) {
        return engine::fail("bone {}: translation {} lies past its first keyframe's {} translation bytes", i, t,
                            first->translations.size());
      }
      for (std::size_t k = 0; k < 3; ++k) move[k] = static_cast<std::int8_t>(first->translations[3 * t + k]);
    }
    s.rest.insert(s.rest.end(), turn.begin(), turn.end());
    // The shift makes a number, not a 32-bit word: taken as the float it
    // becomes, exactly (a byte times a power of two), so no shift is refused.
    for (std::size_t k = 0; k < 3; ++k) {
      // The -8 takes units to metres: a move of 5 with shift 3 is 5 * 2^-5 = 0.15625 m.
      s.rest.push_back(static_cast<float>(std::ldexp(static_cast<double>(move[k]), static_cast<int>(shift) - 8)));
    }
  }
  return s;
}

// ---- checks ---------------------------------------------------------------------------

engine::Status check_shape(const Mesh& mesh) {
  // Has to pass before the other checks read the mesh, because they index its lists by corner and
  // triangle number without testing bounds. bones has one entry a corner, so its length is the
  // measure for the rest.
  const std::size_t n = mesh.bones.size();
  if (mesh.positions.size() != 3 * n || mesh.normals.size() != 3 * n || mesh.places.size() != 2 * n ||
      mesh.colours.size() != 4 * n) {
    return engine::fail("its corner lists are not one entry a corner");
  }
  // Parts must tile the index list without gap or overlap: counts 6 and 3 need firsts 0 and 6 and
  // nine indices in all.
  std::uint64_t start = 0;
  for (const MeshPart& part : mesh.parts) {
    if (part.first != start || part.count % 3 != 0 || part.material >= mesh.materials.size()) {
      return engine::fail("its part {} is not the next run of whole triangles with a material", debug_of(part));
    }
    start += part.count;
  }
  if (start != mesh.indices.size() ||
      std::any_of(mesh.indices.begin(), mesh.indices.end(), [&](std::uint32_t i) { return i >= n; })) {
    return engine::fail("its parts do not cover its indices, or an index names no corner");
  }
  return {};
}

namespace {

// Triangles a primitive makes by its owners: 1 for a triangle, 2 for a quad
// whose four corners have owners, else 0.
std::size_t triangles_of(const models::Primitive& p, const Slots& slots) {
  // Mirrors what primitive_corners drops: a quad lacking its fourth corner makes no triangles, not
  // one. A triangle's fourth slot is not looked at.
  if (!slots[0] || !slots[1] || !slots[2]) return 0;
  if (p.triangle) return 1;
  return slots[3] ? 2 : 0;
}

// The mesh's corners of triangle t against the primitive's corners: places
// and texel places, with the position rule told by `position`, then
// whatever `last` tests of the corner.
template <typename Position, typename Last>
engine::Status check_corners(const Mesh& mesh, std::size_t t, const models::Primitive& p, const Slots& slots,
                             std::uint8_t quad, const Position& position, const Last& last) {
  // The same halves as in build. Corners are compared in index order, so a triangle with the right
  // corners but another winding fails wherever those corners differ.
  const std::array<std::size_t, 3> which = quad == 0 ? std::array<std::size_t, 3>{0, 1, 2} : std::array<std::size_t, 3>{2, 1, 3};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t c = which[k];
    const std::uint32_t v = mesh.indices[3 * t + k];
    if (!slots[c]) return engine::fail("a corner no part wrote");
    if (auto s = position(v, c, *slots[c]); !s) return s;
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const float value = mesh.places[2 * v + axis];
      // Written as a negated range so that NaN fails too. It must come before the cast below,
      // which is defined only for values that fit.
      if (!(value >= 0 && value <= 65535) || std::floor(value) != value) {
        return engine::fail("{} {} is not a whole texel", "a texel place", value);
      }
      if (static_cast<std::uint32_t>(value) != p.places[c][axis]) {
        return engine::fail("corner {}'s texel place {}: {}, the file's {}", v, axis, value, p.places[c][axis]);
      }
    }
    if (auto s = last(v, *slots[c]); !s) return s;
  }
  return {};
}

}  // namespace

// Counts the triangles the library should give, then follows each source back to its primitive.
// Equal counts together with no source twice mean that a missing triangle cannot hide behind a
// repeated one. owners and numbered must be those the mesh was built with.
engine::Status check_model(const models::Models& library, const Owners& owners, bool numbered, std::size_t model,
                           const Mesh& mesh, const std::vector<ModelSource>& sources) {
  if (auto s = check_shape(mesh); !s) return s;
  const models::Model& m = library.models[model];
  std::size_t count = 0;
  for (std::size_t i = 0; i < m.meshes.size(); ++i) {
    for (std::size_t j = 0; j < m.meshes[i].primitives.size(); ++j) {
      count += triangles_of(m.meshes[i].primitives[j], owners.corners[model][i][j]);
    }
  }
  const std::size_t triangles = mesh.indices.size() / 3;
  // Either list short gives the one message, naming the mesh's triangles.
  if (sources.size() != count || triangles != count) {
    return engine::fail("{} triangles, the file's primitives make {}", triangles, count);
  }
  std::set<ModelSource> seen;
  for (std::size_t t = 0; t < sources.size(); ++t) {
    const ModelSource& s = sources[t];
    if (!seen.insert(s).second) return engine::fail("triangle {} twice", debug_of(s));
    if (s.mesh >= m.meshes.size() || s.primitive >= m.meshes[s.mesh].primitives.size()) {
      return engine::fail("no triangle {}", debug_of(s));
    }
    const models::Primitive& p = m.meshes[s.mesh].primitives[s.primitive];
    if (s.quad >= (p.triangle ? 1 : 2)) return engine::fail("no triangle {}", debug_of(s));
    auto position = [&](std::uint32_t v, std::size_t, const Slot& slot) -> engine::Status {
      const models::Model& owner = library.models[slot.model];
      const models::Corner& corner = owner.meshes[slot.mesh].corners[slot.index];
      const std::array<std::int16_t, 3> file{corner.x, corner.y, corner.z};
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const float value = mesh.positions[3 * v + axis];
        // A 16-bit count of units over 256 fits a float exactly, so equality is the right test:
        // 300 units are 1.171875 m and come back as 300.
        const double units = static_cast<double>(value) * 256;
        if (!(units >= std::numeric_limits<std::int32_t>::min() && units <= std::numeric_limits<std::int32_t>::max()) ||
            std::floor(units) != units) {
          return engine::fail("{} {} m is not a whole number of units", "a corner", value);
        }
        if (units != file[axis]) return engine::fail("corner {} axis {}: {} units, the file's {}", v, axis, units, file[axis]);
      }
      return {};
    };
    // The bone is tested after the texel places.
    auto bone = [&](std::uint32_t v, const Slot& slot) -> engine::Status {
      const std::uint16_t want = bone_of(library.models[slot.model], numbered);
      if (mesh.bones[v] != want) return engine::fail("corner {}'s bone {}, its part's {}", v, mesh.bones[v], want);
      return {};
    };
    if (auto c = check_corners(mesh, t, p, owners.corners[model][s.mesh][s.primitive], s.quad, position, bone); !c) {
      return c;
    }
  }
  return {};
}

// Resolves the instances again and counts the triangles they should make, then follows each source
// from group to instance to primitive. own and map must be the ones given to room_mesh, or counts
// and places will not agree.
engine::Status check_room(const chunks::Chunk& chunk, const LibraryRef& own, const LibraryRef* map, const Mesh& mesh,
                          const std::vector<RoomSource>& sources) {
  if (auto s = check_shape(mesh); !s) return s;
  // What the builder placed, instance by instance.
  std::vector<std::vector<Resolved>> resolved(chunk.groups.size());
  std::size_t count = 0;
  for (std::size_t g = 0; g < chunk.groups.size(); ++g) {
    for (const chunks::Instance& in : chunk.groups[g].instances) {
      Resolved r = resolve(chunk, own, map, in);
      if (r.library) {
        const models::Model& m = r.library->models->models[r.model];
        for (std::size_t i = 0; i < m.meshes.size(); ++i) {
          for (std::size_t j = 0; j < m.meshes[i].primitives.size(); ++j) {
            count += triangles_of(m.meshes[i].primitives[j], r.library->owners->corners[r.model][i][j]);
          }
        }
      }
      // Left-out instances are stored too, so the list keeps the chunk's numbering and s.instance
      // can index it.
      resolved[g].push_back(std::move(r));
    }
  }
  const std::size_t triangles = mesh.indices.size() / 3;
  if (sources.size() != count || triangles != count) {
    return engine::fail("{} triangles, its instances' primitives make {}", triangles, count);
  }
  // Spreads each part's group over its triangles: a part with first 6 and count 3 sets entry 2.
  // check_shape has already shown that the parts stay inside the index list.
  std::vector<std::uint16_t> group_of(triangles, 0);
  for (const MeshPart& part : mesh.parts) {
    for (std::uint32_t k = 0; k < part.count / 3; ++k) group_of[part.first / 3 + k] = part.group;
  }
  std::set<RoomSource> seen;
  for (std::size_t t = 0; t < sources.size(); ++t) {
    const RoomSource& s = sources[t];
    if (!seen.insert(s).second) return engine::fail("triangle {} twice", debug_of(s));
    if (s.group != group_of[t]) return engine::fail("triangle {} in group {}'s part", debug_of(s), group_of[t]);
    if (s.group >= resolved.size() || s.instance >= resolved[s.group].size() || !resolved[s.group][s.instance].library) {
      return engine::fail("a triangle of a left-out instance");
    }
    const Resolved& r = resolved[s.group][s.instance];
    const models::Model& m = r.library->models->models[r.model];
    if (s.mesh >= m.meshes.size() || s.primitive >= m.meshes[s.mesh].primitives.size()) {
      return engine::fail("no triangle {}", debug_of(s));
    }
    const models::Primitive& p = m.meshes[s.mesh].primitives[s.primitive];
    if (s.quad >= (p.triangle ? 1 : 2)) return engine::fail("no triangle {}", debug_of(s));
    const chunks::Instance& in = chunk.groups[s.group].instances[s.instance];
    auto position = [&](std::uint32_t v, std::size_t, const Slot& slot) -> engine::Status {
      const models::Corner& corner = r.library->models->models[slot.model].meshes[slot.mesh].corners[slot.index];
      const Point x = placed(in, {corner.x, corner.y, corner.z});
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const float value = mesh.positions[3 * v + axis];
        const std::int64_t exact = x[axis];
        // Rounded as in build, a double scaled by a power of two and then cast to float, so plain
        // equality holds.
        const auto nearest = static_cast<float>(std::ldexp(static_cast<double>(exact), -20));
        if (value != nearest) {
          return engine::fail("corner {} axis {}: {} m, not the nearest f32 to {} / 4096 units", v, axis, value, exact);
        }
        const double units = static_cast<double>(value) * 256;
        // Taken down to a whole number, as the game's shift does.
        const std::int64_t whole = exact >> 12;
        // exact 53250 is just over 13 units and whole is 13. exact -2048 is -0.5 units and the
        // shift gives -1, a difference of 0.5. The margin of one unit covers the dropped fraction.
        if (std::fabs(units - static_cast<double>(whole)) > 1) {
          return engine::fail("corner {} axis {}: {} units, the game's whole number {}", v, axis, units, whole);
        }
        if (exact % 4096 == 0 && units != static_cast<double>(whole)) {
          return engine::fail("corner {} axis {}: {} units, exactly {} in the files", v, axis, units, whole);
        }
      }
      return {};
    };
    // Bones are not tested in rooms.
    auto nothing = [](std::uint32_t, const Slot&) { return engine::Status{}; };
    if (auto c = check_corners(mesh, t, p, r.library->owners->corners[r.model][s.mesh][s.primitive], s.quad, position,
                               nothing);
        !c) {
      return c;
    }
  }
  return {};
}

// ---- the meshes step --------------------------------------------------------------

namespace {

namespace fs = std::filesystem;
using Tables = game::records::tables3d::Tables3d;
using TablesFn = std::function<engine::Result<Tables>(const Disc&)>;

// Table rows are signed, so a negative one counts as no file; the sign test must come before the
// cast, which would turn it into a huge number.
bool is_row(const Disc& disc, std::int64_t row) {
  return row >= 0 && static_cast<std::uint64_t>(row) < disc.rows().size();
}

// The material names of a library that are pictures.
std::vector<std::string> picture_names(const models::Models& library) {
  std::vector<std::string> out;
  for (const auto& m : library.materials) {
    if (!m.name.empty()) out.push_back(m.name);
  }
  return out;
}

// A converted library, kept for the rooms.
struct Kept {
  // ref hands out pointers into this object, so it must stay where it is while rooms are built.
  // Jobs hold it by unique_ptr, which keeps its address fixed even if the job moves.
  models::Models library;
  Owners owners;
  Look look;
  LibraryRef ref() const { return LibraryRef{&library, &owners, &look}; }
};

using Noted = std::vector<std::pair<std::string, std::string>>;  // record path, disc name

struct LibraryJob {
  std::string disc_name;
  std::string record;
  // A library after it in file-table order has the same record name: that
  // one replaces it, so this one is read and checked (a fault still stops the
  // step) but writes nothing and is not kept for the rooms.
  bool replaced = false;
  std::unique_ptr<Kept> kept;
  // Filled while the job runs; convert passes the entries to disc.source afterwards, in list
  // order.
  Noted sources;
};

// Writes a checked mesh, its source noted first.
engine::Status write_mesh(const fs::path& folder, const std::string& name, const std::string& disc_name,
                          Mesh& mesh, Noted& sources) {
  // A record whose write fails is therefore still among the sources convert passes on.
  sources.emplace_back("meshes/" + name, disc_name);
  if (auto written = convert::write_record(folder, "meshes/" + name, mesh); !written) {
    return engine::fail("meshes/{}: {}", name, written.error());
  }
  return {};
}

// Reads one library, builds and checks each model once a palette pass, and makes the skeleton
// last, if the character has an animation. It runs under spread::each, so its results go into its
// own job and not into a shared list.
engine::Status convert_library(const Disc& disc, const fs::path& folder,
                               const std::map<std::string, CharacterLibrary>& characters,
                               const std::vector<game::records::pictures3d::Entry>& pictures, LibraryJob& job) {
  auto bytes = extract::file(disc, job.disc_name);
  if (!bytes) return std::move(bytes).take_error();
  auto library = convert::models::library(*bytes);
  if (!library) return engine::fail("{}: {}", job.disc_name, library.error());
  auto kept = std::make_unique<Kept>();
  kept->library = std::move(*library);
  const auto character = characters.find(job.record);
  const bool listed = character != characters.end();
  kept->owners = owners(kept->library);
  // Being listed as a character turns on numbered names, and with them bones and palette passes.
  // Other libraries get blend 1 and a single pass.
  kept->look = Look::of(kept->library.materials, pictures, listed ? character->second.blend : 1, listed);

  for (std::size_t m = 0; m < kept->library.models.size(); ++m) {
    for (std::uint32_t p = 0; p < kept->look.passes; ++p) {
      ModelBuilt built = model_mesh(kept->library, kept->owners, kept->look, m, p);
      if (auto checked = check_model(kept->library, kept->owners, kept->look.numbered, m, built.mesh, built.sources);
          !checked) {
        return engine::fail("{} model {}: {}", job.record, m, checked.error());
      }
      if (job.replaced) continue;
      // Pass 0 has the plain name: three passes of model 0 give the record name followed by .0,
      // .0.p1 and .0.p2.
      const std::string name = p == 0 ? fmt::format("{}.{}", job.record, m) : fmt::format("{}.{}.p{}", job.record, m, p);
      if (auto w = write_mesh(folder, name, job.disc_name, built.mesh, job.sources); !w) return w;
    }
  }

  if (listed && character->second.animation_file) {
    const std::string& file = *character->second.animation_file;
    auto anim_bytes = extract::file(disc, file);
    if (!anim_bytes) return std::move(anim_bytes).take_error();
    auto anim = anims::anim(file, *anim_bytes);
    if (!anim) return std::move(anim).take_error();
    auto made = skeleton(*anim);
    if (!made) return engine::fail("{}: {}", file, made.error());
    if (job.replaced) return {};
    job.sources.emplace_back("skeletons/" + job.record, file);
    if (auto written = convert::write_record(folder, "skeletons/" + job.record, *made); !written) {
      return engine::fail("skeletons/{}: {}", job.record, written.error());
    }
  }
  if (!job.replaced) job.kept = std::move(kept);
  return {};
}

// A chunk name's map tag: the name less its last four characters when those
// are upper-case hexadecimal digits.
std::optional<std::string_view> tag_of(std::string_view name) {
  // ab01F3 gives ab, while ab01f3 gives no tag. A name of just four digits gives an empty tag,
  // which convert matches to no map. The view points into name, which must outlive it.
  if (name.size() < 4) return std::nullopt;
  for (char c : name.substr(name.size() - 4)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  }
  return name.substr(0, name.size() - 4);
}

struct ChunkJob {
  // file and chunk point into the chunk list convert holds, and map to a library kept by its job;
  // map is null when the chunk has none.
  const game::records::chunks::ChunkFile* file = nullptr;
  const chunks::Chunk* chunk = nullptr;
  const Kept* map = nullptr;
  Noted sources;
  std::vector<std::string> left_out;
};

engine::Status convert_chunk(const Disc& disc, const fs::path& folder,
                             const std::vector<game::records::pictures3d::Entry>& pictures, ChunkJob& job) {
  const std::string& name = job.file->name;
  const std::string disc_name = job.file->file < disc.rows().size() ? disc.rows()[job.file->file].disc_name() : name;
  const chunks::Chunk& chunk = *job.chunk;
  const Owners own_owners = owners(chunk.library);
  // A chunk's own library gets the same look as an unlisted one: blend 1, bones 0 and one pass.
  const Look own_look = Look::of(chunk.library.materials, pictures, 1, false);
  for (std::size_t l = 0; l < chunk.library.models.size(); ++l) {
    ModelBuilt built = model_mesh(chunk.library, own_owners, own_look, l, 0);
    if (auto checked = check_model(chunk.library, own_owners, false, l, built.mesh, built.sources); !checked) {
      return engine::fail("{} model {}: {}", name, l, checked.error());
    }
    if (auto w = write_mesh(folder, fmt::format("{}.{}", name, l), disc_name, built.mesh, job.sources); !w) return w;
  }
  const LibraryRef own{&chunk.library, &own_owners, &own_look};
  // A local copy whose address stays good for both the build and the check. Without a map both get
  // null, and uses marked global end up in left_out.
  const LibraryRef map = job.map ? job.map->ref() : LibraryRef{};
  RoomBuilt room = room_mesh(chunk, own, job.map ? &map : nullptr);
  if (auto checked = check_room(chunk, own, job.map ? &map : nullptr, room.mesh, room.sources); !checked) {
    return engine::fail("room {}: {}", name, checked.error());
  }
  for (const std::string& entry : room.left_out) job.left_out.push_back(name + " " + entry);
  return write_mesh(folder, name, disc_name, room.mesh, job.sources);
}

}  // namespace

// Collects, by record name, what the character table says of each library. Presence in the map
// matters in itself: convert_library numbers the bones of the libraries it finds here.
std::map<std::string, CharacterLibrary> character_libraries(const Disc& disc, const Tables& tables) {
  std::map<std::string, CharacterLibrary> out;
  for (const auto& c : tables.characters) {
    if (!is_row(disc, c.model_file)) continue;
    const std::string key = convert::models::record_name(disc.rows()[static_cast<std::size_t>(c.model_file)].disc_name());
    // Where several characters share a model file, the first one's animation and blend are kept.
    if (out.count(key)) continue;
    CharacterLibrary library;
    if (is_row(disc, c.animation_file)) {
      library.animation_file = disc.rows()[static_cast<std::size_t>(c.animation_file)].disc_name();
    }
    // Keeps the low two bits, so 5 becomes 1.
    library.blend = c.blend & 3;
    out.emplace(key, std::move(library));
  }
  // Files under CHARA/ that no character row names are added without an animation and with blend
  // 1; try_emplace leaves entries from the table as they are.
  for (const std::string& file : convert::models::model_files(disc)) {
    if (file.rfind("CHARA/", 0) != 0) continue;
    out.try_emplace(convert::models::record_name(file), CharacterLibrary{std::nullopt, 1});
  }
  return out;
}

// Nothing is read here: each function opens its data when called. tables is copied into a closure,
// so whatever it refers to must outlive the returned Readers.
pictures3d::Readers readers(TablesFn tables) {
  pictures3d::Readers r;
  r.character_textures = [tables](const Disc& disc) -> engine::Result<std::vector<std::uint16_t>> {
    auto read = tables(disc);
    if (!read) return std::move(read).take_error();
    std::vector<std::uint16_t> out;
    for (const auto& c : read->characters) out.push_back(static_cast<std::uint16_t>(c.texture_file));
    return out;
  };
  r.model_files = [](const Disc& disc) { return convert::models::model_files(disc); };
  r.library_pictures = [](std::span<const std::uint8_t> bytes) -> engine::Result<std::vector<std::string>> {
    auto library = convert::models::library(bytes);
    if (!library) return std::move(library).take_error();
    return picture_names(*library);
  };
  r.chunk_pictures = [](const Disc& disc) -> engine::Result<std::vector<std::vector<std::string>>> {
    // Reads the chunks by itself with a thread count of 1; convert replaces this entry with one
    // that shares its single read.
    auto read = convert::chunks::chunks(disc, 1);
    if (!read) return std::move(read).take_error();
    std::vector<std::vector<std::string>> out;
    for (const auto& [file, chunk] : *read) out.push_back(picture_names(chunk.library));
    return out;
  };
  r.item_picture_files = [] { return items::picture_files(); };
  return r;
}

engine::Status convert(const Disc& disc, const fs::path& folder, const Seams& seams) {
  // A setting of 0 still gives one thread. Below, the step returns at the first stage that fails
  // and leaves the records written so far in folder.
  const unsigned threads = std::max(1u, seams.threads);
  // The tables and the chunks are read once, for the pictures and the meshes.
  std::optional<engine::Result<Tables>> tables;
  // The result is stored whether it succeeded or not, so a failed read is not tried again. The
  // closure refers to locals, so the readers built from it must not be used after convert returns.
  auto tables_once = [&](const Disc& d) -> engine::Result<Tables> {
    if (!tables) tables.emplace(seams.tables(d));
    return *tables;
  };
  std::optional<engine::Result<convert::chunks::Read>> read_chunks;
  // Returns a reference, not a copy, because the room jobs later hold pointers into the stored
  // list.
  auto chunks_once = [&](const Disc& d) -> const engine::Result<convert::chunks::Read>& {
    if (!read_chunks) read_chunks.emplace(convert::chunks::chunks(d, threads));
    return *read_chunks;
  };
  pictures3d::Readers r = readers(tables_once);
  r.chunk_pictures = [&](const Disc& d) -> engine::Result<std::vector<std::vector<std::string>>> {
    const auto& read = chunks_once(d);
    if (!read) return engine::fail("{}", read.error());
    std::vector<std::vector<std::string>> out;
    for (const auto& [file, chunk] : *read) out.push_back(picture_names(chunk.library));
    return out;
  };
  auto converted = seams.pictures(disc, folder, r);
  if (!converted) return std::move(converted).take_error();
  const std::vector<game::records::pictures3d::Entry>& pictures = converted->entries;

  auto table = tables_once(disc);
  if (!table) return std::move(table).take_error();
  const std::map<std::string, CharacterLibrary> characters = character_libraries(disc, *table);

  // Libraries, in file-table order; of two files of one record name the
  // later replaces the earlier, as in the models step.
  std::vector<LibraryJob> libraries;
  // The latest job for each record name. For records A, B, A, job 0 is marked replaced when job 2
  // arrives, and A then points to 2. This must be settled before the jobs start, so that one
  // record has one writer whatever order they finish in.
  std::map<std::string, std::size_t> last_of;
  for (const std::string& file : convert::models::model_files(disc)) {
    LibraryJob job;
    job.disc_name = file;
    job.record = convert::models::record_name(file);
    auto [at, fresh] = last_of.emplace(job.record, libraries.size());
    if (!fresh) {
      libraries[at->second].replaced = true;
      at->second = libraries.size();
    }
    libraries.push_back(std::move(job));
  }
  std::vector<engine::Status> statuses;
  // A return value below the job count is taken as the index of a failed job. Sources are passed
  // on up to and including that job, in list order.
  std::size_t failed = spread::each(
      libraries.size(), threads,
      [&](std::size_t i) { return convert_library(disc, folder, characters, pictures, libraries[i]); }, statuses);
  for (std::size_t i = 0; i < libraries.size() && i <= failed; ++i) {
    for (const auto& [record, file] : libraries[i].sources) disc.source(record, file);
  }
  if (failed < libraries.size()) return std::move(statuses[failed]);
  // The libraries stay owned by the job list, which must therefore not change until the rooms are
  // done.
  std::map<std::string, const Kept*> kept;
  for (const LibraryJob& job : libraries) {
    if (!job.replaced) kept[job.record] = job.kept.get();
  }

  auto kinds = maps::map_kinds(disc);
  if (!kinds) return std::move(kinds).take_error();
  const auto& read = chunks_once(disc);
  if (!read) return engine::fail("{}", read.error());

  std::vector<ChunkJob> rooms(read->size());
  for (std::size_t i = 0; i < read->size(); ++i) {
    const auto& [file, chunk] = (*read)[i];
    rooms[i].file = &file;
    rooms[i].chunk = &chunk;
    const auto tag = tag_of(file.name);
    const game::records::maps::MapKind* kind = nullptr;
    // There is no early exit, so if several kinds have this tag the last one is used. An empty tag
    // on either side matches nothing.
    for (const auto& k : *kinds) {
      if (tag && !k.tag.empty() && k.tag == *tag) kind = &k;
    }
    // The library is found by record name, so if the map's file was replaced by a later one with
    // the same record name, the later library is used. If none is found, map stays null.
    if (kind && is_row(disc, kind->chunk_models_file)) {
      const std::string record =
          convert::models::record_name(disc.rows()[static_cast<std::size_t>(kind->chunk_models_file)].disc_name());
      if (auto found = kept.find(record); found != kept.end()) rooms[i].map = found->second;
    }
  }
  failed = spread::each(
      rooms.size(), threads, [&](std::size_t i) { return convert_chunk(disc, folder, pictures, rooms[i]); }, statuses);
  std::vector<std::string> left_out;
  for (std::size_t i = 0; i < rooms.size() && i <= failed; ++i) {
    for (const auto& [record, file] : rooms[i].sources) disc.source(record, file);
    left_out.insert(left_out.end(), rooms[i].left_out.begin(), rooms[i].left_out.end());
  }
  if (failed < rooms.size()) return std::move(statuses[failed]);
  // Leaving an instance out is not a failure; it is logged once, after every room has passed.
  if (!left_out.empty()) {
    engine::log::line("convert",
                      "{} room instances left out, their model in no library the game looks in (it draws nothing "
                      "there): {}",
                      left_out.size(), fmt::join(left_out, ", "));
  }

  // Every item picture file must have an entry among the converted pictures. This runs last, so a
  // missing one fails the step after the meshes are written.
  for (const std::string& file : items::picture_files()) {
    const std::string name = items::picture_name(file);
    const bool listed = std::any_of(pictures.begin(), pictures.end(), [&](const auto& e) { return e.name == name; });
    if (!listed) return engine::fail("{}: no picture {} listed", file, name);
  }
  return {};
}

}  // namespace convert::meshes
