#include "engine/gpu/src/renderer/in_plane.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace gpu::renderer {

namespace {

using engine::scene::Vec3;

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 carried(const Placement& p, const Vec3& v) {
  return {p[0] * v[0] + p[1] * v[1] + p[2] * v[2] + p[9], p[3] * v[0] + p[4] * v[1] + p[5] * v[2] + p[10],
          p[6] * v[0] + p[7] * v[1] + p[8] * v[2] + p[11]};
}

bool overlap_axis(float alow, float ahigh, float blow, float bhigh) {
  const float t = std::min(ahigh - alow, bhigh - blow);
  if (t <= THIN) return alow <= bhigh + TOUCHING && blow <= ahigh + TOUCHING;
  return alow < bhigh - THIN && blow < ahigh - THIN;
}

// A whole number of cells, held inside the i32 range (a far plane still files).
std::int32_t whole(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A neighbouring distance key; the far ends wrap rather than overflow.
std::int32_t shifted(std::int32_t key, std::int32_t by) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(key) + static_cast<std::uint32_t>(by));
}

// A float's place in the total order of floats, as a whole number.
std::int32_t ordered(float v) {
  const std::int32_t bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

// A window around [low, high] wide enough that rounding never narrows it.
constexpr float MARGIN = 0.01f;

// Below 2^62 a double's whole part fits an i64, so rounding and flooring
// need no call into the maths library; beyond that (and for NaN) they do.
constexpr double EXACT_WHOLE = 4611686018427387904.0;

// As std::round: halves away from zero.
double rounded(double v) {
  if (!(std::fabs(v) < EXACT_WHOLE)) return std::round(v);
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  const double f = v - t;
  return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

double floored(double v) {
  if (!(std::fabs(v) < EXACT_WHOLE)) return std::floor(v);
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  return t > v ? t - 1 : t;
}

std::int32_t distance_key(float distance) { return whole(floored(static_cast<double>(distance) / DISTANCE_CELL)); }

// The placed flat's sides, the one to fill kept.
void fill_face(PlacedFlat& flat, const ItemFace& face) {
  flat.patch_list.clear();
  resources::Patch patch;
  patch.bounds = face.box;
  flat.patch_list.push_back({patch, face.box});
  flat.links.clear();
  flat.box = face.box;
  flat.normal = face.normal;
  flat.distance = face.distance;
  flat.placed = true;
  for (auto& s : flat.sorted) s.made = false;
}

// Where a window of sorted low edges must begin so that every box reaching
// back to `low` lies in it: `widest` back, and a margin no rounding crosses.
float window_from(float low, float widest) {
  const double from = static_cast<double>(low) - static_cast<double>(widest);
  return static_cast<float>(from - (MARGIN + std::fabs(from) * 1e-6));
}

// Where a window of sorted low edges may end so that every box beginning
// at or before `high` lies in it.
float window_to(float high) {
  const double to = static_cast<double>(high);
  return static_cast<float>(to + (MARGIN + std::fabs(to) * 1e-6));
}

// The box a flat must reach into for an item's box, moved at most
// LYING_ON along its normal, to overlap it (with margins no rounding crosses).
Box6 lying_reach(const Box6& item) {
  constexpr float BY = LYING_ON + TOUCHING;
  Box6 out{};
  for (std::size_t k = 0; k < 3; ++k) {
    out[k] = window_from(item[k] - BY, 0);
    out[k + 3] = window_to(item[k + 3] + BY);
  }
  return out;
}

// Whether `flat` reaches into `reach`: never false where `lying_on` would
// find the item overlaps it.
bool may_lie_on(const Box6& reach, const Box6& flat) {
  return flat[0] <= reach[3] && flat[3] >= reach[0] && flat[1] <= reach[4] && flat[4] >= reach[1] &&
         flat[2] <= reach[5] && flat[5] >= reach[2];
}

inline bool overlaps(const Box6& a, const Box6& b) {
  return overlap_axis(a[0], a[3], b[0], b[3]) && overlap_axis(a[1], a[4], b[1], b[4]) &&
         overlap_axis(a[2], a[5], b[2], b[5]);
}

// Drops a map's unused cells once they are more than half of it (and more
// than a few): until then they keep their memory for the next use.
template <typename Map, typename Unused>
void drop_unused(Map& cells, Unused unused) {
  constexpr std::size_t FEW = 64;
  std::size_t count = 0;
  for (const auto& [cell, value] : cells) count += unused(value) ? 1 : 0;
  if (count > FEW && count * 2 > cells.size())
    std::erase_if(cells, [&](const auto& entry) { return unused(entry.second); });
}

}  // namespace

bool overlap(const Box6& a, const Box6& b) { return overlaps(a, b); }

Box6 placed_box(const Box6& box, const Placement& placement) {
  Box6 out{};
  for (std::size_t k = 0; k < 8; ++k) {
    const Vec3 c = carried(placement, {box[k & 1 ? 3 : 0], box[k & 2 ? 4 : 1], box[k & 4 ? 5 : 2]});
    for (std::size_t i = 0; i < 3; ++i) {
      out[i] = k == 0 ? c[i] : std::min(out[i], c[i]);
      out[i + 3] = k == 0 ? c[i] : std::max(out[i + 3], c[i]);
    }
  }
  return out;
}

Placement placement_of(const engine::scene::Transform& t) {
  Placement p{};
  std::copy(t.turn.begin(), t.turn.end(), p.begin());
  std::copy(t.move.begin(), t.move.end(), p.begin() + 9);
  return p;
}

void PlacedFlat::place(const resources::Flat& flat, const Placement& p) {
  const Vec3 n{flat.plane[0], flat.plane[1], flat.plane[2]};
  // The cofactor matrix carries the normal of the placed triangles' own
  // winding, which a mirroring placement reverses.
  const Vec3 r0{p[0], p[1], p[2]}, r1{p[3], p[4], p[5]}, r2{p[6], p[7], p[8]};
  const Vec3 c0 = cross(r1, r2), c1 = cross(r2, r0), c2 = cross(r0, r1);
  const Vec3 w{dot(c0, n), dot(c1, n), dot(c2, n)};
  const float len = length(w);
  if (len <= FLATTENED) {
    normal = n;
    distance = flat.plane[3];
  } else {
    normal = {w[0] / len, w[1] / len, w[2] / len};
    const float d = flat.plane[3];
    distance = dot(normal, carried(p, {n[0] * d, n[1] * d, n[2] * d}));
  }
  placement = p;
  patch_list.clear();
  for (const auto& patch : flat.patches) patch_list.push_back({patch, {}});
  links.assign(flat.overs.begin(), flat.overs.end());
  box = placed_box(flat.bounds, p);
  placed = false;
  for (auto& s : sorted) s.made = false;
}

std::span<const PlacedPatch> PlacedFlat::patches() {
  if (!placed) {
    for (auto& p : patch_list) p.placed = placed_box(p.patch.bounds, placement);
    placed = true;
  }
  return patch_list;
}

const ByLow& PlacedFlat::by_low(std::size_t axis) {
  ByLow& s = sorted[axis == 0 ? 0 : 1];
  if (!s.made) {
    const auto list = patches();
    s.patches.clear();
    s.widest = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Box6& b = list[i].placed;
      s.patches.emplace_back(ordered(b[axis]), static_cast<std::uint32_t>(i));
      // A NaN width is passed over: such a patch overlaps nothing.
      if (const float w = b[axis + 3] - b[axis]; w > s.widest) s.widest = w;
    }
    if (s.patches.size() > 1) std::sort(s.patches.begin(), s.patches.end());
    s.made = true;
  }
  return s;
}

void meet(Side a, Side b, Found& found, std::vector<Edge>& edges) {
  if (a.link == b.link) return;
  if (dot(a.flat.normal, b.flat.normal) < SAME_NORMAL) return;
  if (std::fabs(a.flat.distance - b.flat.distance) > TOUCHING) return;
  if (!overlaps(a.flat.box, b.flat.box)) return;
  const Vec3& n = a.flat.normal;
  const std::size_t axis = std::fabs(n[0]) >= std::fabs(n[1]) && std::fabs(n[0]) >= std::fabs(n[2]) ? 2 : 0;
  // The patches overlapping the other flat, by their low edge along the
  // sweep axis (equal edges in the patches' order). Walked in that order
  // from the first that can reach back to the other's low edge, up to the
  // first beginning past its high edge: none before or after overlaps it.
  const auto collect = [&](PlacedFlat& flat, const Box6& other, auto& list) {
    list.clear();
    const auto patches = flat.patches();
    if (patches.size() == 1) {
      if (overlaps(patches[0].placed, other)) list.emplace_back(0, patches[0].placed);
      return;
    }
    const ByLow& sorted = flat.by_low(axis);
    const float from = window_from(other[axis] - TOUCHING, sorted.widest);
    const float to = other[axis + 3] + TOUCHING;
    auto at = std::lower_bound(sorted.patches.begin(), sorted.patches.end(),
                               std::pair{ordered(from), std::uint32_t{0}});
    for (; at != sorted.patches.end(); ++at) {
      const PlacedPatch& p = patches[at->second];
      if (p.placed[axis] > to) break;
      if (overlaps(p.placed, other)) list.emplace_back(at->second, p.placed);
    }
  };
  collect(a.flat, b.flat.box, found.a);
  collect(b.flat, a.flat.box, found.b);
  const auto pa = a.flat.patches();
  const auto pb = b.flat.patches();
  std::size_t cursor = 0;
  for (const auto& [ia, boxa] : found.a) {
    while (cursor < found.b.size() && found.b[cursor].second[axis + 3] < boxa[axis]) ++cursor;
    for (std::size_t k = cursor; k < found.b.size(); ++k) {
      const auto& [ib, boxb] = found.b[k];
      if (boxb[axis] > boxa[axis + 3]) break;
      if (!overlaps(boxa, boxb)) continue;
      const resources::Patch& P = pa[ia].patch;
      const resources::Patch& Q = pb[ib].patch;
      const bool a_over = P.behind != Q.behind ? P.behind < Q.behind : a.link < b.link;
      const bool firm = P.behind != Q.behind;
      const Side& under = a_over ? b : a;
      const Side& over = a_over ? a : b;
      const resources::Patch& U = a_over ? Q : P;
      const resources::Patch& O = a_over ? P : Q;
      edges.push_back({under.base + U.sheet, over.base + O.sheet, static_cast<std::uint32_t>(U.stack) + 1, firm});
      for (const auto& link : under.flat.links) {
        if (link.overlap == U.overlap) edges.push_back({under.base + link.behind, under.base + link.front, 0, true});
      }
      for (const auto& link : over.flat.links) {
        if (link.overlap == O.overlap) edges.push_back({over.base + link.behind, over.base + link.front, 0, true});
      }
    }
  }
}

void lying_on(const Vec3& n, float d, LyingSearch& search, PlacedFlat& flat) {
  if (dot(n, flat.normal) < SAME_NORMAL) return;
  const float e = flat.distance - d;
  if (std::fabs(e) > search.tolerance) return;
  if (search.best && std::fabs(search.best->e) <= std::fabs(e)) return;
  Box6 moved = search.box;
  for (std::size_t i = 0; i < 3; ++i) {
    moved[i] += n[i] * e;
    moved[i + 3] += n[i] * e;
  }
  if (!overlaps(moved, flat.box)) return;
  for (const auto& p : flat.patches()) {
    if (overlaps(p.placed, moved)) {
      search.best = LyingSearch::Best{n, e};
      return;
    }
  }
}

Cell cell_of(const Vec3& normal, float distance) {
  return {whole(rounded(static_cast<double>(normal[0]) * 64.0)), whole(rounded(static_cast<double>(normal[1]) * 64.0)),
          whole(rounded(static_cast<double>(normal[2]) * 64.0)), distance_key(distance)};
}

std::size_t CellHasher::operator()(const Cell& c) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const std::int32_t v : c) {
    h ^= static_cast<std::uint32_t>(v);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

bool edge_before(const Edge& x, const Edge& y) {
  if (x.firm != y.firm) return x.firm;
  if (x.under != y.under) return x.under < y.under;
  if (x.over != y.over) return x.over < y.over;
  return x.steps < y.steps;
}

void order_edges(std::vector<Edge>& edges) {
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return edge_before(x, y); });
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

namespace {

// As `order_edges`, faster: each edge packed into two words that compare
// in the same order, when its sheets fit them.
void order_edges(std::vector<Edge>& edges, std::vector<std::pair<std::uint64_t, std::uint64_t>>& packed) {
  constexpr std::uint64_t LAX = std::uint64_t{1} << 63;
  const bool fits = std::all_of(edges.begin(), edges.end(),
                                [](const Edge& e) { return e.under < LAX && e.over <= 0xFFFFFFFFu; });
  if (!fits) return order_edges(edges);
  packed.clear();
  for (const Edge& e : edges)
    packed.emplace_back((e.firm ? 0 : LAX) | e.under, (std::uint64_t{e.over} << 32) | e.steps);
  std::sort(packed.begin(), packed.end());
  packed.erase(std::unique(packed.begin(), packed.end()), packed.end());
  edges.clear();
  for (const auto& [high, low] : packed)
    edges.push_back({high & (LAX - 1), low >> 32, static_cast<std::uint32_t>(low), (high & LAX) == 0});
}

}  // namespace

void raise(std::vector<Edge>& edges, std::size_t sheets, std::vector<std::uint32_t>& raises, RaiseWork& w) {
  order_edges(edges);
  raise_ordered(edges, sheets, raises, w);
}

void raise_ordered(std::span<const Edge> edges, std::size_t sheets, std::vector<std::uint32_t>& raises,
                   RaiseWork& w) {
  if (w.graph.size() < sheets) w.graph.resize(sheets);
  for (std::size_t s = 0; s < sheets; ++s) w.graph[s].clear();
  w.seen.assign(sheets, 0);
  w.stamp = 0;
  w.coming.assign(sheets, 0);
  raises.assign(sheets, 0);
  if (w.back.size() < sheets) w.back.resize(sheets);
  for (std::size_t s = 0; s < sheets; ++s) w.back[s].clear();
  // Any order of the sheets may start; last frame's fits this frame's
  // edges almost everywhere, so few of them move anything.
  if (w.ord.size() != sheets) {
    w.ord.resize(sheets);
    std::iota(w.ord.begin(), w.ord.end(), std::size_t{0});
  }
  // The edges taken are kept in a topological order of the sheets: an edge
  // going forward in it closes no loop. One going back closes a loop only
  // when its over sheet reaches its under sheet within the span between
  // them; otherwise that span is ordered again so it goes forward.
  for (const Edge& e : edges) {
    const std::size_t u = e.under, v = e.over;
    if (u >= sheets || v >= sheets || u == v) continue;
    if (w.ord[u] > w.ord[v]) {
      const std::size_t lb = w.ord[v], ub = w.ord[u];
      bool loop = false;
      ++w.stamp;
      w.ahead.clear();
      w.stack.assign(1, v);
      w.seen[v] = w.stamp;
      while (!w.stack.empty() && !loop) {
        const std::size_t s = w.stack.back();
        w.stack.pop_back();
        w.ahead.push_back(s);
        for (const auto& [next, steps] : w.graph[s]) {
          if (next == u) {
            loop = true;
            break;
          }
          if (w.seen[next] != w.stamp && w.ord[next] < ub) {
            w.seen[next] = w.stamp;
            w.stack.push_back(next);
          }
        }
      }
      if (loop) continue;
      ++w.stamp;
      w.behind.clear();
      w.stack.assign(1, u);
      w.seen[u] = w.stamp;
      while (!w.stack.empty()) {
        const std::size_t s = w.stack.back();
        w.stack.pop_back();
        w.behind.push_back(s);
        for (const std::size_t from : w.back[s]) {
          if (w.seen[from] != w.stamp && w.ord[from] > lb) {
            w.seen[from] = w.stamp;
            w.stack.push_back(from);
          }
        }
      }
      const auto by_place = [&](std::size_t x, std::size_t y) { return w.ord[x] < w.ord[y]; };
      std::sort(w.behind.begin(), w.behind.end(), by_place);
      std::sort(w.ahead.begin(), w.ahead.end(), by_place);
      w.places.clear();
      for (const std::size_t x : w.behind) w.places.push_back(w.ord[x]);
      for (const std::size_t x : w.ahead) w.places.push_back(w.ord[x]);
      std::sort(w.places.begin(), w.places.end());
      std::size_t k = 0;
      for (const std::size_t x : w.behind) w.ord[x] = w.places[k++];
      for (const std::size_t x : w.ahead) w.ord[x] = w.places[k++];
    }
    w.graph[u].emplace_back(v, e.steps);
    w.back[v].push_back(u);
    ++w.coming[v];
  }
  w.stack.clear();
  for (std::size_t s = 0; s < sheets; ++s) {
    if (!w.graph[s].empty() && w.coming[s] == 0) w.stack.push_back(s);
  }
  while (!w.stack.empty()) {
    const std::size_t s = w.stack.back();
    w.stack.pop_back();
    for (const auto& [over, steps] : w.graph[s]) {
      raises[over] = std::max(raises[over], raises[s] + steps);
      if (--w.coming[over] == 0) w.stack.push_back(over);
    }
  }
}

InPlane InPlane::of(resources::Resources& resources, const engine::scene::Frame& frame, std::span<const Corners4> quads,
                    std::vector<float>& sheets, RoomFlats& room_flats, InPlaneWork& work) {
  InPlane out = std::move(work.kept);
  for (auto* list : {&out.rooms, &out.models, &out.parts, &out.item_nearer}) list->clear();
  out.first_part.clear();
  out.item_moves.clear();
  const std::size_t R = frame.rooms.size(), M = frame.models.size(), C = frame.characters.size();
  const std::size_t I = std::min(frame.items.size(), quads.size());

  // 1. Link numbers from the hand order; the others numbered on after it.
  const std::size_t sizes[4] = {R, M, C, frame.items.size()};
  for (std::size_t k = 0; k < 4; ++k) work.links[k].assign(sizes[k], 0);
  std::size_t given[4] = {0, 0, 0, 0};
  for (std::size_t j = 0; j < frame.handed.size(); ++j) {
    const auto k = static_cast<std::size_t>(frame.handed[j]);
    if (k < 4 && given[k] < sizes[k]) work.links[k][given[k]++] = j;
  }
  std::size_t next = frame.handed.size();
  for (const std::size_t k : {2u, 3u, 1u, 0u}) {
    for (std::size_t i = given[k]; i < sizes[k]; ++i) work.links[k][i] = next++;
  }
  const auto& room_link = work.links[0];
  const auto& model_link = work.links[1];
  const auto& character_link = work.links[2];
  const auto& item_link = work.links[3];

  // 2. Meshes and sheet ranges: rooms, models, character parts. Every id
  // first: a new name grows the store's slots.
  work.ids.clear();
  for (const auto& room : frame.rooms) work.ids.push_back(resources.mesh_id(room.mesh.text(), true));
  for (const auto& model : frame.models) work.ids.push_back(resources.mesh_id(model.mesh.text(), true));
  for (const auto& character : frame.characters) {
    for (const auto& part : character.parts) work.ids.push_back(resources.mesh_id(part.mesh.text(), true));
  }
  work.meshes.clear();
  work.bases.clear();
  work.counts.clear();
  std::size_t sheet = 0;
  for (const std::uint32_t id : work.ids) {
    const resources::GpuMesh* mesh = nullptr;
    if (id < resources.meshes.size() && resources.meshes[id].state == resources::Slot<resources::GpuMesh>::State::Ready)
      mesh = &*resources.meshes[id].item;
    const std::uint32_t count = mesh ? mesh->sheets : 0;
    work.meshes.push_back(mesh);
    work.bases.push_back(sheet);
    work.counts.push_back(count);
    sheet += count;
  }
  const auto& ids = work.ids;

  // 3. Rooms: made again only when a room changed.
  bool same = room_flats.keys.size() == R;
  for (std::size_t r = 0; same && r < R; ++r) {
    std::array<std::uint32_t, 14> key{};
    const Placement p = placement_of(frame.rooms[r].transform);
    for (std::size_t i = 0; i < 12; ++i) key[i] = std::bit_cast<std::uint32_t>(p[i]);
    key[12] = ids[r];
    key[13] = work.counts[r];
    same = key == room_flats.keys[r];
  }
  if (!same) {
    // The entries, lists and cells keep their memory: rooms moving every
    // frame borrow none.
    room_flats.edges.clear();
    room_flats.keys.clear();
    std::size_t count = 0;
    for (std::size_t r = 0; r < R; ++r) count += work.meshes[r] ? work.meshes[r]->flats.size() : 0;
    room_flats.flats.resize(count);
    std::size_t filled = 0;
    for (std::size_t r = 0; r < R; ++r) {
      std::array<std::uint32_t, 14> key{};
      const Placement p = placement_of(frame.rooms[r].transform);
      for (std::size_t i = 0; i < 12; ++i) key[i] = std::bit_cast<std::uint32_t>(p[i]);
      key[12] = ids[r];
      key[13] = work.counts[r];
      room_flats.keys.push_back(key);
      if (!work.meshes[r]) continue;
      for (const auto& flat : work.meshes[r]->flats) {
        RoomFlats::Entry& entry = room_flats.flats[filled++];
        entry.room = r;
        entry.base = work.bases[r];
        entry.flat.place(flat, p);
        entry.cell = cell_of(entry.flat.normal, entry.flat.distance);
      }
    }
    for (auto& [cell, list] : room_flats.cells) list.clear();
    for (auto& [cell, swept] : room_flats.swept) {
      swept.flats.clear();
      swept.widest = 0;
    }
    for (auto& [cell, near] : room_flats.by_normal) {
      near.flats.clear();
      near.widest = 0;
    }
    for (std::size_t i = 0; i < room_flats.flats.size(); ++i) {
      const RoomFlats::Entry& e = room_flats.flats[i];
      const PlacedFlat& f = e.flat;
      const Cell& c = e.cell;
      room_flats.cells[c].push_back(i);
      auto& swept = room_flats.swept[c];
      swept.flats.emplace_back(ordered(f.box[0]), i);
      swept.widest = std::max(swept.widest, f.box[3] - f.box[0]);
      auto& near = room_flats.by_normal[Cell{c[0], c[1], c[2], 0}];
      near.flats.emplace_back(c[3], ordered(f.box[0]), i);
      near.widest = std::max(near.widest, f.box[3] - f.box[0]);
    }
    drop_unused(room_flats.cells, [](const auto& list) { return list.empty(); });
    drop_unused(room_flats.swept, [](const auto& swept) { return swept.flats.empty(); });
    drop_unused(room_flats.by_normal, [](const auto& near) { return near.flats.empty(); });
    for (auto& [cell, swept] : room_flats.swept) std::sort(swept.flats.begin(), swept.flats.end());
    for (auto& [cell, near] : room_flats.by_normal) std::sort(near.flats.begin(), near.flats.end());
    for (std::size_t i = 0; i < room_flats.flats.size(); ++i) {
      auto& fi = room_flats.flats[i];
      Cell c = fi.cell;
      const std::int32_t d = c[3];
      for (const std::int32_t dk : {-1, 0, 1}) {
        c[3] = shifted(d, dk);
        const auto it = room_flats.cells.find(c);
        if (it == room_flats.cells.end()) continue;
        for (const std::size_t j : it->second) {
          auto& fj = room_flats.flats[j];
          if (i >= j || fi.room == fj.room) continue;
          meet({fi.flat, room_link[fi.room], fi.base}, {fj.flat, room_link[fj.room], fj.base}, work.found,
               room_flats.edges);
        }
      }
    }
    order_edges(room_flats.edges);
  }
  work.in_use = 0;
  const auto slot = [&](std::size_t link, std::size_t base) -> InPlaneWork::Slot& {
    if (work.in_use == work.flats.size()) work.flats.emplace_back();
    InPlaneWork::Slot& s = work.flats[work.in_use++];
    s.link = link;
    s.base = base;
    return s;
  };

  // 4. Models.
  for (std::size_t m = 0; m < M; ++m) {
    const resources::GpuMesh* mesh = work.meshes[R + m];
    if (!mesh) continue;
    const Placement p = placement_of(frame.models[m].transform);
    for (const auto& flat : mesh->flats) {
      InPlaneWork::Slot& s = slot(model_link[m], work.bases[R + m]);
      s.flat.place(flat, p);
      s.cell = cell_of(s.flat.normal, s.flat.distance);
    }
  }
  const std::size_t models_end = work.in_use;
  work.planes.clear();
  work.by_distance.clear();
  for (std::size_t k = 0; k < models_end; ++k) {
    const PlacedFlat& f = work.flats[k].flat;
    work.planes.push_back({f.normal, f.distance, f.box});
    work.by_distance.emplace_back(ordered(f.distance), k);
  }
  std::sort(work.by_distance.begin(), work.by_distance.end());

  // 5. Character parts, each flat by its own bone or its part's.
  std::size_t thing = R + M;
  for (std::size_t c = 0; c < C; ++c) {
    const auto& character = frame.characters[c];
    out.first_part.push_back(thing - R - M);
    for (const auto& part : character.parts) {
      const resources::GpuMesh* mesh = work.meshes[thing];
      const std::size_t base = work.bases[thing];
      ++thing;
      if (!mesh) continue;
      for (const auto& flat : mesh->flats) {
        const std::size_t bone = mesh->bent ? flat.bone : part.bone;
        if (bone >= character.bones.size()) continue;
        InPlaneWork::Slot& s = slot(character_link[c], base);
        s.flat.place(flat, placement_of(character.bones[bone]));
        s.cell = cell_of(s.flat.normal, s.flat.distance);
      }
    }
  }
  const std::size_t things_end = work.in_use;

  // 6. Items: their sheets, moves onto surfaces and faces.
  work.item_faces.clear();
  work.item_sheets.assign(I, 0);
  out.item_moves.assign(I, Vec3{0, 0, 0});
  const auto fixed = [&](std::size_t i) -> std::optional<float> {
    const auto& at = frame.items[i].ordered_at;
    if (at && *at > 0.0f) return at;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < I; ++i) {
    const Corners4& q = quads[i];
    if (i > 0 && q == quads[i - 1] && fixed(i) == fixed(i - 1)) {
      work.item_sheets[i] = work.item_sheets[i - 1];
      out.item_moves[i] = out.item_moves[i - 1];
      continue;
    }
    work.item_sheets[i] = sheet++;
    if (fixed(i)) continue;
    Vec3 n = cross(minus(q[1], q[0]), minus(q[2], q[0]));
    const float len = length(n);
    Vec3 move{0, 0, 0};
    if (len > FLATTENED) {
      n = {n[0] / len, n[1] / len, n[2] / len};
      const float d = dot(n, q[0]);
      LyingSearch search;
      for (std::size_t k = 0; k < 3; ++k) {
        search.box[k] = std::min({q[0][k], q[1][k], q[2][k], q[3][k]});
        search.box[k + 3] = std::max({q[0][k], q[1][k], q[2][k], q[3][k]});
      }
      const Box6 reach = lying_reach(search.box);
      for (const float sign : {1.0f, -1.0f}) {
        const Vec3 sn{n[0] * sign, n[1] * sign, n[2] * sign};
        const float sd = d * sign;
        Cell c = cell_of(sn, sd);
        const std::int32_t low = distance_key(sd - LYING_ON), high = distance_key(sd + LYING_ON);
        c[3] = 0;
        if (const auto found = room_flats.by_normal.find(c); found != room_flats.by_normal.end()) {
          // Each distance key in turn, its flats in index order; of those
          // only the ones whose x span can reach the item's moved box.
          const auto& near = found->second;
          const std::int32_t from = ordered(window_from(search.box[0] - LYING_ON - TOUCHING, near.widest));
          const std::int32_t to = ordered(window_to(search.box[3] + LYING_ON + TOUCHING));
          using Entry = std::tuple<std::int32_t, std::int32_t, std::size_t>;
          auto at = std::lower_bound(near.flats.begin(), near.flats.end(),
                                     Entry{low, std::numeric_limits<std::int32_t>::min(), 0});
          while (at != near.flats.end() && std::get<0>(*at) <= high) {
            const std::int32_t k = std::get<0>(*at);
            const auto end = k == std::numeric_limits<std::int32_t>::max()
                                 ? near.flats.end()
                                 : std::lower_bound(at, near.flats.end(),
                                                    Entry{k + 1, std::numeric_limits<std::int32_t>::min(), 0});
            work.lying.clear();
            for (auto in = std::lower_bound(at, end, Entry{k, from, 0}); in != end && std::get<1>(*in) <= to; ++in) {
              const std::size_t j = std::get<2>(*in);
              if (may_lie_on(reach, room_flats.flats[j].flat.box)) work.lying.push_back(j);
            }
            std::sort(work.lying.begin(), work.lying.end());
            for (const std::size_t j : work.lying) lying_on(sn, sd, search, room_flats.flats[j].flat);
            at = end;
          }
        }
        // The model flats lying near the plane, found by their distance, then
        // searched in slot order; most face elsewhere and are passed over from
        // their planes alone.
        work.near.clear();
        const auto from = std::lower_bound(work.by_distance.begin(), work.by_distance.end(),
                                           std::pair{ordered(sd - LYING_ON - MARGIN), std::size_t{0}});
        const std::int32_t to = ordered(sd + LYING_ON + MARGIN);
        for (auto it = from; it != work.by_distance.end() && it->first <= to; ++it) {
          const auto& plane = work.planes[it->second];
          if (may_lie_on(reach, plane.box) && dot(sn, plane.normal) >= SAME_NORMAL &&
              std::fabs(plane.distance - sd) <= LYING_ON)
            work.near.push_back(it->second);
        }
        std::sort(work.near.begin(), work.near.end());
        for (const std::size_t s : work.near) lying_on(sn, sd, search, work.flats[s].flat);
      }
      if (search.best && std::fabs(search.best->e) > TOUCHING) {
        const auto& b = *search.best;
        move = {b.normal[0] * b.e, b.normal[1] * b.e, b.normal[2] * b.e};
      }
    }
    out.item_moves[i] = move;
    Corners4 m = q;
    for (auto& corner : m) corner = {corner[0] + move[0], corner[1] + move[1], corner[2] + move[2]};
    for (const auto& [x, y, z] : {std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{2, 1, 3}}) {
      Vec3 fn = cross(minus(m[y], m[x]), minus(m[z], m[x]));
      const float fl = length(fn);
      if (!(fl > FLATTENED)) continue;
      fn = {fn[0] / fl, fn[1] / fl, fn[2] / fl};
      ItemFace face;
      face.link = item_link[i];
      face.sheet = work.item_sheets[i];
      face.normal = fn;
      face.distance = dot(fn, m[x]);
      for (std::size_t k = 0; k < 3; ++k) {
        face.box[k] = std::min({m[x][k], m[y][k], m[z][k]});
        face.box[k + 3] = std::max({m[x][k], m[y][k], m[z][k]});
      }
      face.cell = cell_of(face.normal, face.distance);
      work.item_faces.push_back(face);
      face.normal = {-fn[0], -fn[1], -fn[2]};
      face.distance = -face.distance;
      face.cell = cell_of(face.normal, face.distance);
      work.item_faces.push_back(face);
    }
  }

  // 7. The cells of this frame's things and item faces. Cells unused a
  // whole frame stay empty, so that things moving across a cell's edge
  // and back borrow no memory, until they are most of the map.
  const auto refresh = [](CellMap& cells) {
    drop_unused(cells, [](const auto& list) { return list.empty(); });
    for (auto& [cell, list] : cells) list.clear();
  };
  refresh(work.thing_cells);
  refresh(work.face_cells);
  // Neighbours in the lists mostly share one of two cells (an item's face
  // and its back): the last two lists found are tried first.
  struct Recent {
    CellMap& cells;
    std::array<std::pair<Cell, std::vector<std::size_t>*>, 2> last{};
    std::size_t next = 0;
    std::vector<std::size_t>& operator[](const Cell& c) {
      for (auto& [cell, list] : last) {
        if (list && cell == c) return *list;
      }
      auto& list = cells[c];
      last[next] = {c, &list};
      next ^= 1;
      return list;
    }
  };
  Recent things{work.thing_cells}, faces{work.face_cells};
  for (std::size_t s = 0; s < things_end; ++s) things[work.flats[s].cell].push_back(s);
  for (std::size_t f = 0; f < work.item_faces.size(); ++f) faces[work.item_faces[f].cell].push_back(f);

  // 8. Item faces that something else lies in the plane of become flats:
  // a room's or thing's flat in their cell or a neighbouring one, or
  // another item's face there. Worked out once per cell, for all its faces.
  const auto any_in = [](const CellMap& cells, const Cell& c) {
    const auto it = cells.find(c);
    return it != cells.end() && !it->second.empty();
  };
  work.face_meets.assign(work.item_faces.size(), 0);
  for (const auto& [cell, faces] : work.face_cells) {
    if (faces.empty()) continue;
    bool others = false;  // a room's or a thing's flat
    bool any_face = false, mixed = false;
    std::size_t first_sheet = 0;  // of the faces near, and whether they have more than one
    Cell c = cell;
    for (const std::int32_t dk : {-1, 0, 1}) {
      c[3] = shifted(cell[3], dk);
      if (any_in(room_flats.cells, c) || any_in(work.thing_cells, c)) {
        others = true;
        break;
      }
      if (const auto it = work.face_cells.find(c); !mixed && it != work.face_cells.end()) {
        for (const std::size_t g : it->second) {
          const std::size_t sheet_g = work.item_faces[g].sheet;
          if (!any_face) {
            any_face = true;
            first_sheet = sheet_g;
          } else if (sheet_g != first_sheet) {
            mixed = true;
            break;
          }
        }
      }
    }
    for (const std::size_t f : faces) {
      work.face_meets[f] = others || mixed || (any_face && first_sheet != work.item_faces[f].sheet);
    }
  }
  for (std::size_t f = 0; f < work.item_faces.size(); ++f) {
    if (!work.face_meets[f]) continue;
    const ItemFace& face = work.item_faces[f];
    InPlaneWork::Slot& s = slot(face.link, face.sheet);
    fill_face(s.flat, face);
    s.cell = face.cell;
  }
  for (std::size_t s = things_end; s < work.in_use; ++s) things[work.flats[s].cell].push_back(s);

  // 9. Edges: every slot against the rooms and every pair of slots in one
  // cell or neighbouring ones. Pairs are found by a sweep along x over each
  // cell sorted by its flats' low x edge; the edges are ordered before
  // `raise`, so the order they are found in does not matter.
  // Every slot is in one of the cells: the rooms' cells near are looked up
  // once per cell.
  work.thing_edges.clear();
  for (const auto& [cell, list] : work.thing_cells) {
    if (list.empty()) continue;
    Cell c = cell;
    for (const std::int32_t dk : {-1, 0, 1}) {
      c[3] = shifted(cell[3], dk);
      const auto it = room_flats.swept.find(c);
      if (it == room_flats.swept.end()) continue;
      const auto& swept = it->second;
      for (const std::size_t i : list) {
        // Only room flats whose x span can touch this one's.
        auto& si = work.flats[i];
        const auto from = std::lower_bound(
            swept.flats.begin(), swept.flats.end(),
            std::pair{ordered(si.flat.box[0] - swept.widest - MARGIN), std::size_t{0}});
        const std::int32_t to = ordered(si.flat.box[3] + MARGIN);
        for (auto at = from; at != swept.flats.end() && at->first <= to; ++at) {
          auto& rj = room_flats.flats[at->second];
          meet({si.flat, si.link, si.base}, {rj.flat, room_link[rj.room], rj.base}, work.found, work.thing_edges);
        }
      }
    }
  }
  const auto low = [&](std::size_t s) { return work.flats[s].flat.box[0]; };
  const auto high = [&](std::size_t s) { return work.flats[s].flat.box[3]; };
  // Each cell by low x edge, equal edges by slot (−0 counts as +0).
  for (auto& [cell, list] : work.thing_cells) {
    if (list.size() < 2) continue;
    work.keyed.clear();
    for (const std::size_t s : list) work.keyed.emplace_back(ordered(low(s) + 0.0f), s);
    std::sort(work.keyed.begin(), work.keyed.end());
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = work.keyed[k].second;
  }
  const auto pair = [&](std::size_t a, std::size_t b) {
    if (a > b) std::swap(a, b);
    auto& sa = work.flats[a];
    auto& sb = work.flats[b];
    meet({sa.flat, sa.link, sa.base}, {sb.flat, sb.link, sb.base}, work.found, work.thing_edges);
  };
  for (const auto& [cell, list] : work.thing_cells) {
    for (std::size_t p = 0; p < list.size(); ++p) {
      for (std::size_t q = p + 1; q < list.size() && low(list[q]) <= high(list[p]) + TOUCHING; ++q)
        pair(list[p], list[q]);
    }
    Cell next = cell;
    next[3] = shifted(cell[3], 1);
    const auto it = work.thing_cells.find(next);
    if (it == work.thing_cells.end()) continue;
    for (const std::size_t a : list) {
      for (const std::size_t b : it->second) {
        if (low(b) > high(a) + TOUCHING) break;
        if (high(b) + TOUCHING >= low(a)) pair(a, b);
      }
    }
  }

  // 10, 11. The raises, and each thing's values in `sheets`.
  // The rooms' edges are kept in order: the frame's own are ordered and
  // merged in.
  order_edges(work.thing_edges, work.edge_keys);
  work.edges.resize(room_flats.edges.size() + work.thing_edges.size());
  std::merge(room_flats.edges.begin(), room_flats.edges.end(), work.thing_edges.begin(), work.thing_edges.end(),
             work.edges.begin(), [](const Edge& x, const Edge& y) { return edge_before(x, y); });
  work.edges.erase(std::unique(work.edges.begin(), work.edges.end()), work.edges.end());
  raise_ordered(work.edges, sheet, work.raises, work.raising);
  const auto values = [&](std::size_t t) -> float {
    const std::size_t base = work.bases[t], count = work.counts[t];
    bool any = false;
    for (std::size_t s = base; s < base + count; ++s) any |= work.raises[s] != 0;
    if (!any) return 0.0f;
    const std::size_t first = sheets.size();
    for (std::size_t s = base; s < base + count; ++s) sheets.push_back(static_cast<float>(work.raises[s]) * 0.001f);
    return -(1.0f + static_cast<float>(first));
  };
  out.rooms.reserve(R);
  for (std::size_t r = 0; r < R; ++r) out.rooms.push_back(values(r));
  for (std::size_t m = 0; m < M; ++m) out.models.push_back(values(R + m));
  for (std::size_t t = R + M; t < work.bases.size(); ++t) out.parts.push_back(values(t));
  out.item_nearer.reserve(I);
  for (std::size_t i = 0; i < I; ++i) out.item_nearer.push_back(static_cast<float>(work.raises[work.item_sheets[i]]) * 0.001f);
  return out;
}

}  // namespace gpu::renderer
