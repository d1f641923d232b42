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

std::int32_t distance_key(float distance) { return whole(std::floor(static_cast<double>(distance) / DISTANCE_CELL)); }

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
}

}  // namespace

bool overlap(const Box6& a, const Box6& b) {
  return overlap_axis(a[0], a[3], b[0], b[3]) && overlap_axis(a[1], a[4], b[1], b[4]) &&
         overlap_axis(a[2], a[5], b[2], b[5]);
}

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
}

std::span<const PlacedPatch> PlacedFlat::patches() {
  if (!placed) {
    for (auto& p : patch_list) p.placed = placed_box(p.patch.bounds, placement);
    placed = true;
  }
  return patch_list;
}

void meet(Side a, Side b, Found& found, std::vector<Edge>& edges) {
  if (a.link == b.link) return;
  if (dot(a.flat.normal, b.flat.normal) < SAME_NORMAL) return;
  if (std::fabs(a.flat.distance - b.flat.distance) > TOUCHING) return;
  if (!overlap(a.flat.box, b.flat.box)) return;
  const Vec3& n = a.flat.normal;
  const std::size_t axis = std::fabs(n[0]) >= std::fabs(n[1]) && std::fabs(n[0]) >= std::fabs(n[2]) ? 2 : 0;
  // The total order of floats: negative values' bits run backwards.
  const auto key = [axis](const Box6& box) { return ordered(box[axis]); };
  const auto collect = [&](PlacedFlat& flat, const Box6& other, auto& list) {
    list.clear();
    const auto patches = flat.patches();
    for (std::size_t i = 0; i < patches.size(); ++i) {
      if (overlap(patches[i].placed, other)) list.emplace_back(i, patches[i].placed);
    }
    // Equal edges keep the patches' order (a stable sort would borrow memory each time).
    if (list.size() >= 2) {
      std::sort(list.begin(), list.end(), [&](const auto& x, const auto& y) {
        const auto kx = key(x.second), ky = key(y.second);
        return kx < ky || (kx == ky && x.first < y.first);
      });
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
      if (!overlap(boxa, boxb)) continue;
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
  if (!overlap(moved, flat.box)) return;
  for (const auto& p : flat.patches()) {
    if (overlap(p.placed, moved)) {
      search.best = LyingSearch::Best{n, e};
      return;
    }
  }
}

Cell cell_of(const Vec3& normal, float distance) {
  return {whole(std::round(static_cast<double>(normal[0]) * 64.0)), whole(std::round(static_cast<double>(normal[1]) * 64.0)),
          whole(std::round(static_cast<double>(normal[2]) * 64.0)), distance_key(distance)};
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

void raise(std::vector<Edge>& edges, std::size_t sheets, std::vector<std::uint32_t>& raises, RaiseWork& w) {
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    if (x.firm != y.firm) return x.firm;
    if (x.under != y.under) return x.under < y.under;
    if (x.over != y.over) return x.over < y.over;
    return x.steps < y.steps;
  });
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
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
    room_flats.flats.clear();
    room_flats.edges.clear();
    room_flats.cells.clear();
    room_flats.keys.clear();
    for (std::size_t r = 0; r < R; ++r) {
      std::array<std::uint32_t, 14> key{};
      const Placement p = placement_of(frame.rooms[r].transform);
      for (std::size_t i = 0; i < 12; ++i) key[i] = std::bit_cast<std::uint32_t>(p[i]);
      key[12] = ids[r];
      key[13] = work.counts[r];
      room_flats.keys.push_back(key);
      if (!work.meshes[r]) continue;
      for (const auto& flat : work.meshes[r]->flats) {
        RoomFlats::Entry& entry = room_flats.flats.emplace_back();
        entry.room = r;
        entry.base = work.bases[r];
        entry.flat.place(flat, p);
      }
    }
    room_flats.swept.clear();
    for (std::size_t i = 0; i < room_flats.flats.size(); ++i) {
      const PlacedFlat& f = room_flats.flats[i].flat;
      const Cell c = cell_of(f.normal, f.distance);
      room_flats.cells[c].push_back(i);
      auto& swept = room_flats.swept[c];
      swept.flats.emplace_back(ordered(f.box[0]), i);
      swept.widest = std::max(swept.widest, f.box[3] - f.box[0]);
    }
    for (auto& [cell, swept] : room_flats.swept) std::sort(swept.flats.begin(), swept.flats.end());
    for (std::size_t i = 0; i < room_flats.flats.size(); ++i) {
      auto& fi = room_flats.flats[i];
      Cell c = cell_of(fi.flat.normal, fi.flat.distance);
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
    for (const auto& flat : mesh->flats) slot(model_link[m], work.bases[R + m]).flat.place(flat, p);
  }
  const std::size_t models_end = work.in_use;
  work.planes.clear();
  work.by_distance.clear();
  for (std::size_t k = 0; k < models_end; ++k) {
    const PlacedFlat& f = work.flats[k].flat;
    work.planes.push_back({f.normal[0], f.normal[1], f.normal[2], f.distance});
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
        slot(character_link[c], base).flat.place(flat, placement_of(character.bones[bone]));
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
      for (const float sign : {1.0f, -1.0f}) {
        const Vec3 sn{n[0] * sign, n[1] * sign, n[2] * sign};
        const float sd = d * sign;
        Cell c = cell_of(sn, sd);
        const std::int32_t low = distance_key(sd - LYING_ON), high = distance_key(sd + LYING_ON);
        for (std::int64_t k = low; k <= high; ++k) {
          c[3] = static_cast<std::int32_t>(k);
          const auto it = room_flats.cells.find(c);
          if (it == room_flats.cells.end()) continue;
          for (const std::size_t j : it->second) lying_on(sn, sd, search, room_flats.flats[j].flat);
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
          if (dot(sn, {plane[0], plane[1], plane[2]}) >= SAME_NORMAL && std::fabs(plane[3] - sd) <= LYING_ON)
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
      work.item_faces.push_back(face);
      face.normal = {-fn[0], -fn[1], -fn[2]};
      face.distance = -face.distance;
      work.item_faces.push_back(face);
    }
  }

  // 7. The cells of this frame's things and item faces; a cell unused a
  // whole frame goes.
  const auto refresh = [](CellMap& cells) {
    for (auto it = cells.begin(); it != cells.end();) {
      if (it->second.empty()) {
        it = cells.erase(it);
      } else {
        it->second.clear();
        ++it;
      }
    }
  };
  refresh(work.thing_cells);
  refresh(work.face_cells);
  for (std::size_t s = 0; s < things_end; ++s) {
    const PlacedFlat& f = work.flats[s].flat;
    work.thing_cells[cell_of(f.normal, f.distance)].push_back(s);
  }
  for (std::size_t f = 0; f < work.item_faces.size(); ++f) {
    const ItemFace& face = work.item_faces[f];
    work.face_cells[cell_of(face.normal, face.distance)].push_back(f);
  }

  // 8. Item faces that something else lies in the plane of become flats.
  const auto any_in = [](const CellMap& cells, const Cell& c) {
    const auto it = cells.find(c);
    return it != cells.end() && !it->second.empty();
  };
  for (const ItemFace& face : work.item_faces) {
    Cell c = cell_of(face.normal, face.distance);
    const std::int32_t d = c[3];
    bool meets = false;
    for (const std::int32_t dk : {-1, 0, 1}) {
      c[3] = shifted(d, dk);
      if (any_in(room_flats.cells, c) || any_in(work.thing_cells, c)) meets = true;
      if (const auto it = work.face_cells.find(c); !meets && it != work.face_cells.end()) {
        for (const std::size_t g : it->second) {
          if (work.item_faces[g].sheet != face.sheet) {
            meets = true;
            break;
          }
        }
      }
      if (meets) break;
    }
    if (!meets) continue;
    fill_face(slot(face.link, face.sheet).flat, face);
  }
  for (std::size_t s = things_end; s < work.in_use; ++s) {
    const PlacedFlat& f = work.flats[s].flat;
    work.thing_cells[cell_of(f.normal, f.distance)].push_back(s);
  }

  // 9. Edges: the rooms' own, then every slot against the rooms and every
  // pair of slots in one cell or neighbouring ones. Pairs are found by a
  // sweep along x over each cell sorted by its flats' low x edge; `raise`
  // sorts the edges, so the order they are found in does not matter.
  work.edges.assign(room_flats.edges.begin(), room_flats.edges.end());
  for (std::size_t i = 0; i < work.in_use; ++i) {
    auto& si = work.flats[i];
    Cell c = cell_of(si.flat.normal, si.flat.distance);
    const std::int32_t d = c[3];
    for (const std::int32_t dk : {-1, 0, 1}) {
      c[3] = shifted(d, dk);
      if (const auto it = room_flats.swept.find(c); it != room_flats.swept.end()) {
        // Only room flats whose x span can touch this one's.
        const auto& swept = it->second;
        const auto from = std::lower_bound(
            swept.flats.begin(), swept.flats.end(),
            std::pair{ordered(si.flat.box[0] - swept.widest - MARGIN), std::size_t{0}});
        const std::int32_t to = ordered(si.flat.box[3] + MARGIN);
        for (auto at = from; at != swept.flats.end() && at->first <= to; ++at) {
          auto& rj = room_flats.flats[at->second];
          meet({si.flat, si.link, si.base}, {rj.flat, room_link[rj.room], rj.base}, work.found, work.edges);
        }
      }
    }
  }
  const auto low = [&](std::size_t s) { return work.flats[s].flat.box[0]; };
  const auto high = [&](std::size_t s) { return work.flats[s].flat.box[3]; };
  for (auto& [cell, list] : work.thing_cells) {
    std::sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      return low(a) < low(b) || (low(a) == low(b) && a < b);
    });
  }
  const auto pair = [&](std::size_t a, std::size_t b) {
    if (a > b) std::swap(a, b);
    auto& sa = work.flats[a];
    auto& sb = work.flats[b];
    meet({sa.flat, sa.link, sa.base}, {sb.flat, sb.link, sb.base}, work.found, work.edges);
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
  raise(work.edges, sheet, work.raises, work.raising);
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
