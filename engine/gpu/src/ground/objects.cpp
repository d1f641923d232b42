/*
 * Bakes how one placed object and the rooms around it shade each other, as two bytes per texel.
 * bake_placement lays the object's own faces and the nearby room faces into atlas charts, traces
 * them with the object present, reads the atlas back, then traces the room charts again without
 * the object. The ratio between the two pictures becomes the share the object takes from each room
 * texel. The helpers in the objects namespace choose which room faces matter, how fine their
 * texels are, and how closed texels are filled. lay_out has to enter a key in `bakes` before that
 * key is marked or traced.
 */
#include "engine/gpu/src/ground/objects.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/rooms.hpp"

namespace gpu::ground::objects {

namespace {

using D3 = std::array<double, 3>;

D3 d3(const Point& p) { return {p[0], p[1], p[2]}; }
D3 minus(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot3(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A direction turned by the transform's matrix, without its translation.
D3 turned(const Transform& t, const Point& n) {
  return {double{t[0]} * n[0] + double{t[1]} * n[1] + double{t[2]} * n[2],
          double{t[3]} * n[0] + double{t[4]} * n[1] + double{t[5]} * n[2],
          double{t[6]} * n[0] + double{t[7]} * n[1] + double{t[8]} * n[2]};
}

// Whether p lies over triangle (a, b, c), judged by its barycentric place.
bool over(const D3& p, const D3& a, const D3& b, const D3& c) {
  // Only dot products with the two edges are used, so any part of q along the triangle's normal
  // drops out: p counts as over the triangle at whatever height it stands.
  const D3 e1 = minus(b, a), e2 = minus(c, a), q = minus(p, a);
  const double d11 = dot3(e1, e1), d12 = dot3(e1, e2), d22 = dot3(e2, e2);
  // The determinant equals four times the squared area. Edges (1,0,0) and (0,2,0) give 1 * 4 - 0 =
  // 4; a triangle collapsed to a line gives about 0 and is turned away before the divisions.
  const double gram = d11 * d22 - d12 * d12;
  if (std::abs(gram) < 1e-18) return false;
  const double q1 = dot3(q, e1), q2 = dot3(q, e2);
  const double u = (d22 * q1 - d12 * q2) / gram, v = (d11 * q2 - d12 * q1) / gram;
  // The small slack lets a point on an edge count despite rounding, so a point on the diagonal of
  // a quad is not lost between its two halves.
  return u >= -0.0001 && v >= -0.0001 && u + v <= 1.0001;
}

}  // namespace

float object_texel(const std::array<Point, 2>& bounds) {
  float most = 0;
  for (int k = 0; k < 3; ++k) most = std::max(most, bounds[1][k] - bounds[0][k]);
  // A largest side of 0.24 gives 0.01. Sides under 0.12 stay at the lower limit and sides over
  // 0.48 at the upper one.
  return std::clamp(most / 24.0f, 0.005f, 0.02f);
}

std::vector<std::uint32_t> faces_before(const std::vector<Face>& faces, const Transform& transform,
                                        const std::array<Point, 2>& box, const std::vector<Point>& points) {
  std::vector<std::uint32_t> out;
  for (std::size_t j = 0; j < faces.size(); ++j) {
    const Face& f = faces[j];
    // The fourth corner is carried for triangles too, but the loop below reads it only when the
    // face is a quad.
    const Point corners[4] = {carried(transform, f.a), carried(transform, f.b), carried(transform, f.c),
                              carried(transform, f.d)};
    bool overlaps = true;
    // Separation on a single axis is enough to drop the face, so the loop stops at the first axis
    // that fails.
    for (int k = 0; k < 3 && overlaps; ++k) {
      float lo = corners[0][k], hi = corners[0][k];
      for (int c = 1; c < (f.quad ? 4 : 3); ++c) lo = std::min(lo, corners[c][k]), hi = std::max(hi, corners[c][k]);
      overlaps = lo <= box[1][k] + 1.5f && hi >= box[0][k] - 1.5f;
    }
    if (!overlaps) continue;
    const D3 n = turned(transform, f.facing), a = d3(corners[0]);
    // Points in the face's own plane do not count as in front. A face with the whole object behind
    // it is left out, and an empty point list selects no face at all.
    if (std::any_of(points.begin(), points.end(), [&](const Point& p) { return dot3(n, minus(d3(p), a)) > 0.001; }))
      out.push_back(static_cast<std::uint32_t>(j));
  }
  return out;
}

float face_texel(float texel, const Face& face, const Transform& transform, const std::vector<Triangle>& triangles) {
  D3 n = turned(transform, face.facing);
  const double len = std::sqrt(dot3(n, n));
  // Written as a negated comparison so that a NaN length also falls back to the given texel
  // instead of reaching the division.
  if (!(len >= 1e-9)) return texel;
  n = {n[0] / len, n[1] / len, n[2] / len};
  const D3 a = d3(carried(transform, face.a)), b = d3(carried(transform, face.b)), c = d3(carried(transform, face.c)),
           d = d3(carried(transform, face.d));
  double least = 0;
  bool found = false;
  for (const Triangle& t : triangles) {
    const D3 A = d3(t[0]), B = d3(t[1]), C = d3(t[2]);
    const D3 cr = cross(minus(B, A), minus(C, A));
    const double size = std::sqrt(dot3(cr, cr));
    // The cross product's length is `size`, so this compares the cosine of the angle between the
    // two planes with 0.7: triangles tilted more than about 45 degrees from the face are skipped,
    // whichever way they are wound. The size test drops triangles without area.
    if (size < 1e-12 || std::abs(dot3(n, cr)) < 0.7 * size) continue;
    const double height = std::min({dot3(n, minus(A, a)), dot3(n, minus(B, a)), dot3(n, minus(C, a))});
    // Triangles touching or behind the face are ignored, as a height near zero would drive the
    // texel towards zero. With this limit the height alone never asks for less than 0.0025. A
    // triangle no lower than the best so far is dropped before the costlier test below.
    if (!(height > 0.01) || (found && !(height < least))) continue;
    // A quad is split along its b-c diagonal into (a, b, c) and (c, b, d), which fits the corner
    // grid in lay_out, where d lies opposite a.
    auto lies_over = [&](const D3& p) { return over(p, a, b, c) || (face.quad && over(p, c, b, d)); };
    const D3 middle{(A[0] + B[0] + C[0]) / 3, (A[1] + B[1] + C[1]) / 3, (A[2] + B[2] + C[2]) / 3};
    if (!(lies_over(A) || lies_over(B) || lies_over(C) || lies_over(middle))) continue;
    least = height, found = true;
  }
  // With a texel of 0.02, a lowest height of 0.04 gives 0.01, while a height of 0.2 would give
  // 0.05 and so leaves 0.02 standing.
  return found ? std::min(texel, static_cast<float>(least / 4)) : texel;
}

void seen_spread(std::vector<std::array<std::uint8_t, 2>>& texels, const std::vector<bool>& closed,
                 std::uint32_t width) {
  const std::size_t n = std::min(texels.size(), closed.size());
  if (width == 0 || n == 0) return;
  const bool any_closed = std::any_of(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(n), [](bool c) { return c; });
  const bool any_open = std::any_of(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(n), [](bool c) { return !c; });
  // With nothing closed there is nothing to fill, and with nothing open there is no value to
  // spread.
  if (!any_closed || !any_open) return;
  // Whole rows only: texels of an incomplete last row are neither filled nor used as neighbours.
  const std::int64_t w = width, rows = static_cast<std::int64_t>(n) / w;
  std::vector<bool> known(n);
  for (std::size_t i = 0; i < n; ++i) known[i] = !closed[i];
  std::vector<std::pair<std::size_t, std::array<std::uint8_t, 2>>> found;
  for (;;) {
    // New values are gathered here and written only after the whole pass. Writing them at once
    // would let texels later in the scan read values from the same pass, and the result would
    // depend on scan direction.
    found.clear();
    for (std::int64_t y = 0; y < rows; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        const auto i = static_cast<std::size_t>(y * w + x);
        if (known[i]) continue;
        std::uint32_t sum[2] = {0, 0}, count = 0;
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::int64_t nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= rows) continue;
            const auto j = static_cast<std::size_t>(ny * w + nx);
            if (!known[j]) continue;
            sum[0] += texels[j][0], sum[1] += texels[j][1], ++count;
          }
        // No known neighbour yet, so the texel waits for a later pass to bring the known region up
        // to it.
        if (count == 0) continue;
        // Adding half the count rounds the mean to nearest: neighbours of 10 and 13 give (23 + 1)
        // / 2 = 12.
        found.push_back({i, {static_cast<std::uint8_t>((sum[0] + count / 2) / count),
                             static_cast<std::uint8_t>((sum[1] + count / 2) / count)}});
      }
    }
    // Each pass that goes on makes at least one more texel known, so the loop must end.
    if (found.empty()) return;
    for (const auto& [i, v] : found) texels[i] = v, known[i] = true;
  }
}

}  // namespace gpu::ground::objects

namespace gpu::ground {

namespace {

// Fills the key parts that a bake here has no number for. The object's own key has it where a room
// group's key has the room's index, so the two can never be equal even when both use the same
// mesh.
constexpr std::int32_t LEAST = std::numeric_limits<std::int32_t>::min();

// Lays faces out in shelves, places them, and enters their charts, jobs and
// places under `key`; false when a shelf finds no place in the atlas.
bool lay_out(Ground& g, const gpu_backend::Device& device, const gpu_backend::Queue& queue, const Key& key,
             const std::vector<Face>& faces, const std::vector<float>& texels, std::uint32_t most,
             const Transform& tf, std::uint64_t corners) {
  std::vector<std::array<std::uint32_t, 2>> insides(faces.size());
  // Width and height of each face's chart without its gutter; `insides`, `at` and the baked charts
  // all keep the order of `faces`.
  for (std::size_t j = 0; j < faces.size(); ++j) insides[j] = rooms::inside_of(faces[j], texels[j], most);
  std::vector<std::array<std::uint32_t, 3>> at(faces.size());
  for (const auto& row : rooms::rows_of(insides, rooms::chart(insides), ATLAS_SIDE)) {
    const auto place = g.place_chart(device, queue, row.width, row.height, {Owner::Bake{}});
    // Nothing has been entered under `key` at this point, so a caller that gets false must not
    // look for its charts.
    if (!place) return false;
    // A shelf is placed as one piece, and its charts differ only in their offset along x.
    for (const auto& [j, offset] : row.charts) at[j] = {(*place)[0] + offset, (*place)[1], (*place)[2]};
  }
  Baked baked;
  // One record for each corner slot of the whole mesh. Slots that no face in this call uses stay
  // zero.
  std::vector<std::array<float, 4>> records(corners, {0, 0, 0, 0});
  const float grid[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (std::size_t j = 0; j < faces.size(); ++j) {
    Face world = faces[j];
    world.a = carried(tf, world.a), world.b = carried(tf, world.b), world.c = carried(tf, world.c);
    world.d = carried(tf, world.d);
    Transform turn = tf;
    // Facings are directions, so the translation is cleared before they are carried; otherwise
    // they would shift with the placement's position.
    turn[9] = turn[10] = turn[11] = 0;
    world.facing = carried(turn, world.facing);
    for (Point& n : world.corner_facings) n = carried(turn, n);
    const auto [w, h] = insides[j];
    const auto [x0, y0, layer] = at[j];
    baked.charts.push_back(chart_of(world, x0, y0, w, h, layer, false, true));
    add_jobs(baked, static_cast<std::uint32_t>(j), w, h);
    for (int k = 0; k < (faces[j].quad ? 4 : 3); ++k) {
      const std::uint32_t slot = faces[j].corner_slots[k];
      // Keeps a slot number outside the mesh's corner count from writing past the records.
      if (slot >= records.size()) continue;
      // The added 1 steps over the gutter, so corners land on the borders of the inside area. With
      // x0 = 10 and w = 8 the left corners lie at 11 and the right ones at 19, before the division
      // into atlas fractions.
      records[slot] = {(static_cast<float>(x0) + 1 + grid[k][0] * static_cast<float>(w)) / ATLAS_SIDE,
                       (static_cast<float>(y0) + 1 + grid[k][1] * static_cast<float>(h)) / ATLAS_SIDE,
                       static_cast<float>(layer), 0};
    }
  }
  if (!records.empty()) g.put_places(device, queue, g.blocks.take(static_cast<std::uint32_t>(records.size())), records);
  // Chart j of the stored bake belongs to faces[j]; bake_placement relies on this when it pairs
  // charts with face indices.
  g.bakes[key] = std::move(baked);
  return true;
}

// The determinant of the 3 x 3 part, expanded along its first row. It is negative when the
// transform mirrors, as with one axis scaled by -1; a zero determinant counts as unmirrored.
float sign_of(const Transform& t) {
  const double det = double{t[0]} * (double{t[4]} * t[8] - double{t[5]} * t[7]) -
                     double{t[1]} * (double{t[3]} * t[8] - double{t[5]} * t[6]) +
                     double{t[2]} * (double{t[3]} * t[7] - double{t[4]} * t[6]);
  return det < 0 ? -1.0f : 1.0f;
}

// The text after the last slash, so "a/b/c" gives "c"; a name without a slash comes back whole.
std::string_view last_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Room faces that share one texel edge and are charted under one key. `room` indexes the room
// list, and faces[k] is the index in the room's mesh of the face that chart k of the bake shows.
struct Group {
  Key key;
  std::size_t room = 0;
  std::vector<std::uint32_t> faces;
};

// A chart's block of texels out of a read-back layer `width` texels wide.
struct Block {
  std::vector<std::array<std::uint8_t, 2>> pairs;
  std::vector<bool> closed;
};
Block block_of(const std::vector<std::uint8_t>& picture, std::uint32_t width, const Chart& chart) {
  const auto x0 = static_cast<std::uint32_t>(chart[20]), y0 = static_cast<std::uint32_t>(chart[21]);
  // The stored sizes leave out the gutter, so two are added to take in a texel on each side.
  const std::uint32_t bw = static_cast<std::uint32_t>(chart[22]) + 2, bh = static_cast<std::uint32_t>(chart[23]) + 2;
  Block b;
  b.pairs.resize(std::size_t{bw} * bh);
  b.closed.resize(b.pairs.size());
  for (std::uint32_t y = 0; y < bh; ++y)
    for (std::uint32_t x = 0; x < bw; ++x) {
      const std::size_t i = (std::size_t{y0 + y} * width + x0 + x) * 4, o = std::size_t{y} * bw + x;
      // Texels beyond the end of the picture keep zero bytes and count as open.
      if (i + 3 >= picture.size()) continue;
      b.pairs[o] = {picture[i], picture[i + 1]};
      // The first two bytes of a texel are its value pair; the third tells, from its upper half,
      // that the texel was closed in.
      b.closed[o] = picture[i + 2] >= 128;
    }
  return b;
}

// Packs each pair with the first byte low: {0x12, 0x34} becomes 0x3412.
std::vector<std::uint16_t> words_of(const std::vector<std::array<std::uint8_t, 2>>& pairs) {
  std::vector<std::uint16_t> out(pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) out[k] = static_cast<std::uint16_t>(pairs[k][0] | pairs[k][1] << 8);
  return out;
}

}  // namespace

// Gives an empty optional when a mesh has no shapes or the atlas has no room, and an error when
// tracing or reading back fails.
engine::Result<std::optional<objects::PlacementGround>> Ground::bake_placement(
    const gpu_backend::Device& device, const gpu_backend::Queue& queue, const gpu::device::Watch& card,
    const resources::Resources& store, resources::MeshId mesh, const Transform& transform,
    const std::vector<objects::Room>& room_list, const objects::Finest& finest, const std::vector<FadeMark>& marks) {
  fresh();
  const auto own = shapes_of(mesh, store);
  if (!own) return std::optional<objects::PlacementGround>();
  const auto box = world_box(transform, own->bounds);
  const float texel = objects::object_texel(own->bounds);
  const Key own_key{mesh, LEAST, LEAST, LEAST};
  if (!lay_out(*this, device, queue, own_key, own->faces, std::vector<float>(own->faces.size(), texel),
               objects::OBJECT_CHART_MOST, transform, own->corners))
    return std::optional<objects::PlacementGround>();
  if (!marks.empty()) {
    const auto record = store.mesh_record(mesh);
    // Works on the entry that lay_out has just made, so it has to come after it.
    mark_fading(&bakes[own_key], record ? &*record : nullptr, own->faces, marks);
  }
  const float side = sign_of(transform);
  const std::vector<Placed> object_placed = own->placed(transform, side);
  std::vector<Triangle> object_triangles;
  std::vector<Point> points;
  for (const Placed& p : object_placed) {
    object_triangles.push_back(p.corners);
    points.insert(points.end(), p.corners.begin(), p.corners.end());
  }

  std::vector<Triangle> soup;
  std::vector<float> sides;
  std::vector<Group> groups;
  for (std::size_t r = 0; r < room_list.size(); ++r) {
    const objects::Room& room = room_list[r];
    const auto theirs = shapes_of(room.mesh, store);
    // One room without shapes gives up the whole placement, so no result is made with part of the
    // surroundings absent.
    if (!theirs) return std::optional<objects::PlacementGround>();
    const auto room_box = world_box(room.transform, theirs->bounds);
    bool near = true;
    // This reach is wider than the one in faces_before, so a room can add its triangles to the
    // trees without having any face charted.
    for (int k = 0; k < 3; ++k) near = near && box[0][k] - 4.0f <= room_box[1][k] && room_box[0][k] - 4.0f <= box[1][k];
    if (!near) continue;
    for (const Placed& p : theirs->placed(room.transform, sign_of(room.transform)))
      soup.push_back(p.corners), sides.push_back(p.side);
    // The texels this room's faces already have, by face index. The edge used below is the finest
    // of these, the one the object's height asks for, and the one in `finest`.
    const auto own_texels = room_texels(room.mesh, room.transform, theirs->faces).second;
    std::vector<float> edges;
    const auto before = objects::faces_before(theirs->faces, room.transform, box, points);
    for (const std::uint32_t j : before) {
      float edge = objects::face_texel(texel, theirs->faces[j], room.transform, object_triangles);
      if (own_texels && j < own_texels->size()) edge = std::min(edge, (*own_texels)[j]);
      if (const auto f = finest.find({room.name, j}); f != finest.end()) edge = std::min(edge, f->second);
      edges.push_back(edge);
    }
    // Faces of exactly one texel edge are charted together, groups in the order their first face comes.
    std::vector<float> group_edges;
    const auto room_marks = fade_marks(last_part(room.name));
    const auto record = room_marks.empty() ? std::nullopt : store.mesh_record(room.mesh);
    for (std::size_t k = 0; k < before.size(); ++k) {
      // Edges are compared exactly. Edges 0.02, 0.01, 0.02 give group 0 with the first and third
      // faces and group 1 with the second; the third is passed over here, as its edge is already
      // listed.
      if (std::find(group_edges.begin(), group_edges.end(), edges[k]) != group_edges.end()) continue;
      const auto number = static_cast<std::int32_t>(group_edges.size());
      group_edges.push_back(edges[k]);
      Group group{Key{room.mesh, static_cast<std::int32_t>(r), LEAST, number}, r, {}};
      std::vector<Face> faces;
      // The two lists grow together: `faces` is what gets charted, group.faces remembers where
      // each came from.
      for (std::size_t m = k; m < before.size(); ++m)
        if (edges[m] == edges[k]) group.faces.push_back(before[m]), faces.push_back(theirs->faces[before[m]]);
      if (!lay_out(*this, device, queue, group.key, faces, std::vector<float>(faces.size(), edges[k]),
                   objects::ROOM_CHART_MOST, room.transform, theirs->corners))
        return std::optional<objects::PlacementGround>();
      mark_fading(&bakes[group.key], record ? &*record : nullptr, faces, room_marks);
      groups.push_back(std::move(group));
    }
  }

  // What each layer's read-back must cover.
  std::vector<std::array<std::uint32_t, 2>> extent(charts.layers, {0, 0});
  for (const auto& [key, baked] : bakes)
    for (const Chart& c : baked.charts) {
      const auto layer = static_cast<std::uint32_t>(c[24]);
      if (layer >= extent.size()) continue;
      extent[layer][0] = std::max(extent[layer][0], static_cast<std::uint32_t>(c[20] + c[22]) + 2);
      extent[layer][1] = std::max(extent[layer][1], static_cast<std::uint32_t>(c[21] + c[23]) + 2);
    }
  auto pictures = [&]() -> engine::Result<std::vector<std::vector<std::uint8_t>>> {
    std::vector<std::vector<std::uint8_t>> out(extent.size());
    for (std::uint32_t l = 0; l < extent.size(); ++l) {
      // A layer that no chart touches keeps an empty picture.
      if (extent[l][0] == 0) continue;
      auto back = read_back(device, queue, card, atlas.texture, l, extent[l][0], extent[l][1]);
      if (!back) return std::move(back).take_error();
      out[l] = std::move(*back);
    }
    return out;
  };

  std::vector<Triangle> with_triangles = soup;
  std::vector<float> with_sides = sides;
  for (const Placed& p : object_placed) with_triangles.push_back(p.corners), with_sides.push_back(p.side);
  // Two scenes that differ only in the object's triangles, so any difference between the two room
  // pictures comes from the object.
  const Tree with_object = Tree::of_sided(with_triangles, with_sides);
  const Tree bare_tree = Tree::of_sided(soup, sides);
  if (auto traced = trace(device, queue, card, own_key, with_object, 0); !traced) return std::move(traced).take_error();
  for (const Group& group : groups)
    if (auto traced = trace(device, queue, card, group.key, with_object, 1); !traced)
      return std::move(traced).take_error();
  // Has to be read before the next loop, which traces the same group charts again and so replaces
  // their texels in the atlas.
  const auto with = pictures();
  if (!with) return engine::Error{with.error()};
  for (const Group& group : groups)
    if (auto traced = trace(device, queue, card, group.key, bare_tree, 1); !traced)
      return std::move(traced).take_error();
  // Without groups nothing was traced a second time, so the first pictures serve and a read-back
  // is saved.
  const auto bare = groups.empty() ? with : pictures();
  if (!bare) return engine::Error{bare.error()};

  objects::PlacementGround result;
  for (const Chart& c : bakes[own_key].charts) {
    const auto layer = static_cast<std::uint32_t>(c[24]);
    Block b = block_of((*with)[layer], extent[layer][0], c);
    objects::seen_spread(b.pairs, b.closed, static_cast<std::uint32_t>(c[22]) + 2);
    result.charts.push_back({static_cast<std::uint32_t>(c[22]), static_cast<std::uint32_t>(c[23]), words_of(b.pairs)});
  }
  for (const Group& group : groups) {
    const auto& group_charts = bakes[group.key].charts;
    const std::size_t n = std::min(group.faces.size(), group_charts.size());
    const auto theirs = shapes_of(room_list[group.room].mesh, store);
    for (std::size_t k = 0; k < n; ++k) {
      const Chart& c = group_charts[k];
      const auto layer = static_cast<std::uint32_t>(c[24]);
      const Block w = block_of((*with)[layer], extent[layer][0], c);
      const Block b = block_of((*bare)[layer], extent[layer][0], c);
      std::vector<std::array<std::uint8_t, 2>> takes(w.pairs.size());
      for (std::size_t i = 0; i < takes.size(); ++i)
        for (int m = 0; m < 2; ++m) {
          const double bare_byte = b.pairs[i][m];
          // Where nothing arrives even without the object there is nothing to take, and the
          // division below would be by zero.
          if (bare_byte == 0) continue;
          // A bare byte of 200 that falls to 150 gives a share of 0.25, stored as 64. A texel that
          // came out brighter with the object is held at 0.
          const double share = std::clamp(1.0 - w.pairs[i][m] / bare_byte, 0.0, 1.0);
          takes[i][m] = static_cast<std::uint8_t>(std::min(255.0, std::round(share * 255)));
        }
      // Texels closed in while the object stands there hold no usable share of their own, so they
      // take their open neighbours'. The closed flags therefore come from the picture with the
      // object.
      objects::seen_spread(takes, w.closed, static_cast<std::uint32_t>(c[22]) + 2);
      // Faces that lose nothing are left out, so the takes may be fewer than the charted faces.
      if (std::all_of(takes.begin(), takes.end(), [](const auto& t) { return t[0] == 0 && t[1] == 0; })) continue;
      const Face& face = theirs->faces[group.faces[k]];
      objects::RoomTake take;
      take.room = room_list[group.room].name;
      take.face = group.faces[k];
      take.quad = face.quad;
      take.corners = face.corner_slots;
      // placement_of sets the same value for triangles, so a take compares equal after being
      // written and read back.
      if (!face.quad) take.corners[3] = objects::NO_CORNER;
      take.w = static_cast<std::uint32_t>(c[22]);
      take.h = static_cast<std::uint32_t>(c[23]);
      take.takes = words_of(takes);
      result.takes.push_back(std::move(take));
    }
  }
  return std::optional<objects::PlacementGround>(std::move(result));
}

}  // namespace gpu::ground
