#pragma once
// Faces of different things lying in one plane. The game draws without a
// depth buffer, so of two coplanar faces the one drawn later is seen; with
// a depth buffer they would fight. Once a frame this finds every sheet of
// a mesh lying in another thing's plane and overlapping it, decides from
// the game's drawing order which is drawn over which, and raises each
// sheet by whole millimetre steps so that the face drawn last is nearest.
// Item quads lying within 4.1 mm of a surface are first moved onto it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/resources.hpp"
#include "engine/gpu/src/resources/flats.hpp"

namespace gpu::renderer {

using Box6 = std::array<float, 6>;        // low x, y, z, high x, y, z (metres)
using Placement = std::array<float, 12>;  // a 3 × 3 turn row by row, then a move
using Corners4 = std::array<engine::scene::Vec3, 4>;

// The tolerances, in metres of the world.
inline constexpr float SAME_NORMAL = 0.9999f;
inline constexpr float TOUCHING = 0.0001953125f;
inline constexpr float THIN = 0.001f;
inline constexpr float FLATTENED = 1e-9f;
inline constexpr float LYING_ON = 0.0041015625f;
inline constexpr float DISTANCE_CELL = 0.00078125f;

// Whether two boxes overlap on every axis: across a thin axis touching
// counts, along a wide one they must share more than a millimetre.
bool overlap(const Box6& a, const Box6& b);

// The box of the eight corners of `box` carried by a placement.
Box6 placed_box(const Box6& box, const Placement& placement);

Placement placement_of(const engine::scene::Transform& t);

// One patch of a placed flat with its box in the world (worked out once).
struct PlacedPatch {
  resources::Patch patch;
  Box6 placed{};
};

// A flat's patches ordered by the low edge of their world boxes along one
// axis (ties by index), with the widest of them along it.
struct ByLow {
  std::vector<std::pair<std::int32_t, std::uint32_t>> patches;  // (low edge as an ordered key, patch)
  float widest = 0;
  bool made = false;
};

// One flat of one thing, carried into the world.
struct PlacedFlat {
  std::vector<PlacedPatch> patch_list;  // as the mesh has them; see `patches`
  std::vector<resources::Over> links;   // behind (from) is never raised over front (to)
  Box6 box{};
  Placement placement{};
  engine::scene::Vec3 normal{0, 0, 1};
  float distance = 0;
  bool placed = false;

  // Fills this from a mesh's flat under a placement, keeping the lists' memory.
  void place(const resources::Flat& flat, const Placement& placement);
  // The patches with their world boxes, worked out on first use.
  std::span<const PlacedPatch> patches();
  // The patches along x (axis 0) or z (axis 2), worked out on first use.
  const ByLow& by_low(std::size_t axis);

  std::array<ByLow, 2> sorted;  // along x, along z
};

// An order edge: `over` must be raised at least `steps` above `under`.
struct Edge {
  std::size_t under = 0;
  std::size_t over = 0;
  std::uint32_t steps = 0;
  bool firm = false;
  bool operator==(const Edge&) const = default;
};

// One side of a meeting: a placed flat, its thing's link number, its sheet base.
struct Side {
  PlacedFlat& flat;
  std::size_t link = 0;
  std::size_t base = 0;
};

// The scratch lists `meet` sorts patches in (their memory is kept).
struct Found {
  std::vector<std::pair<std::size_t, Box6>> a;
  std::vector<std::pair<std::size_t, Box6>> b;
};

// Appends the order edges of two placed flats that lie in one plane and overlap.
void meet(Side a, Side b, Found& found, std::vector<Edge>& edges);

// The nearest surface an item lies on, as searched so far.
struct LyingSearch {
  float tolerance = LYING_ON;
  Box6 box{};  // the item's
  struct Best {
    engine::scene::Vec3 normal{};
    float e = 0;  // signed distance from the item's plane to the surface's
  };
  std::optional<Best> best;
};

// Tests one placed flat as the surface the plane (n, d) lies on.
void lying_on(const engine::scene::Vec3& n, float d, LyingSearch& search, PlacedFlat& flat);

// A cell of planes: the normal in 64ths and the distance in 0.00078125 m.
using Cell = std::array<std::int32_t, 4>;
Cell cell_of(const engine::scene::Vec3& normal, float distance);
struct CellHasher {
  std::size_t operator()(const Cell& c) const;
};
using CellMap = std::unordered_map<Cell, std::vector<std::size_t>, CellHasher>;

// What `raise` keeps between frames.
struct RaiseWork {
  std::vector<std::vector<std::pair<std::size_t, std::uint32_t>>> graph;
  std::vector<std::uint32_t> seen;
  std::uint32_t stamp = 0;
  std::vector<std::size_t> stack;
  std::vector<std::uint32_t> coming;
  std::vector<std::vector<std::size_t>> back;  // the edges taken, by over sheet
  std::vector<std::size_t> ord;                // each sheet's place in a topological order
  std::vector<std::size_t> ahead, behind, places;
};

// Puts edges in the order `raise` takes them (firm first, then by under,
// over and steps) and drops repeats.
void order_edges(std::vector<Edge>& edges);
bool edge_before(const Edge& x, const Edge& y);

// Each sheet's raise in steps: the longest chain of edges leading to it,
// with every edge that would close a loop dropped (firm and lower ones win).
// Sorts `edges`.
void raise(std::vector<Edge>& edges, std::size_t sheets, std::vector<std::uint32_t>& raises, RaiseWork& work);
// As `raise`, for edges already in order.
void raise_ordered(std::span<const Edge> edges, std::size_t sheets, std::vector<std::uint32_t>& raises,
                   RaiseWork& work);

struct InPlaneWork;

// The rooms' flats, kept while the rooms stay as they are.
struct RoomFlats {
  struct Entry {
    std::size_t room = 0;
    std::size_t base = 0;
    PlacedFlat flat;
    Cell cell{};
  };
  std::vector<std::array<std::uint32_t, 14>> keys;
  std::vector<Entry> flats;
  std::vector<Edge> edges;  // in order (`order_edges`)
  CellMap cells;
  // Per cell, its flats by the low x edge of their boxes and the widest of
  // them: what a thing's flat meets is found in a window along x.
  struct Swept {
    std::vector<std::pair<std::int32_t, std::size_t>> flats;  // (low x as an ordered key, flat)
    float widest = 0;
  };
  std::unordered_map<Cell, Swept, CellHasher> swept;
  // Per normal (a cell with distance 0), its flats by distance key, then
  // low x edge: what an item lies on is found in a window along x for
  // each distance, with one look-up.
  struct Near {
    std::vector<std::tuple<std::int32_t, std::int32_t, std::size_t>> flats;  // (distance key, low x key, flat)
    float widest = 0;
  };
  std::unordered_map<Cell, Near, CellHasher> by_normal;
};

// One triangle of an item quad, in one orientation.
struct ItemFace {
  std::size_t link = 0;
  std::size_t sheet = 0;
  engine::scene::Vec3 normal{};
  float distance = 0;
  Box6 box{};
  Cell cell{};
};

// The frame's in-plane values.
struct InPlane {
  std::vector<float> rooms;   // each thing's `extra.w`: 0, or −(1 + its first index in `sheets`)
  std::vector<float> models;
  std::vector<float> parts;   // all characters' parts in one run
  std::vector<std::size_t> first_part;  // per character, its first in `parts`
  std::vector<float> item_nearer;       // metres each item is drawn nearer
  std::vector<engine::scene::Vec3> item_moves;  // the move onto the surface it lies on

  // Works the frame out; `quads` are the items' corners in item order
  // (triangles 0-1-2 and 2-1-3). Only appends to `sheets`. The lists are
  // the ones last handed back to `work.keep`, emptied.
  static InPlane of(resources::Resources& resources, const engine::scene::Frame& frame,
                    std::span<const Corners4> quads, std::vector<float>& sheets, RoomFlats& rooms,
                    InPlaneWork& work);
};

// The memory the placement keeps from frame to frame.
struct InPlaneWork {
  struct Slot {
    std::size_t link = 0;
    std::size_t base = 0;
    PlacedFlat flat;
    Cell cell{};
  };
  std::vector<Slot> flats;
  std::size_t in_use = 0;
  std::vector<ItemFace> item_faces;
  std::vector<Edge> edges;        // the frame's, the rooms' merged in, in order
  std::vector<Edge> thing_edges;  // this frame's own, before the merge
  std::vector<std::pair<std::uint64_t, std::uint64_t>> edge_keys;  // the edges packed for ordering
  Found found;
  CellMap thing_cells;
  CellMap face_cells;
  RaiseWork raising;
  std::vector<std::uint32_t> raises;
  // This frame's numbers, kept for their memory.
  std::vector<std::size_t> links[4];
  std::vector<std::uint32_t> ids;
  std::vector<std::size_t> bases;
  std::vector<std::uint32_t> counts;
  std::vector<const resources::GpuMesh*> meshes;
  std::vector<std::size_t> item_sheets;
  // The models' flats' planes and boxes, read by the items' search.
  struct Plane {
    engine::scene::Vec3 normal{};
    float distance = 0;
    Box6 box{};
  };
  std::vector<Plane> planes;
  std::vector<std::pair<std::int32_t, std::size_t>> by_distance;  // the models' flats by their distance's ordered key
  std::vector<std::size_t> near;  // the models' flats an item may lie on, in slot order
  std::vector<std::size_t> lying;  // the room flats of one distance an item may lie on, in order
  std::vector<std::uint8_t> face_meets;  // per item face: whether it becomes a flat
  std::vector<std::pair<std::int32_t, std::size_t>> keyed;  // a cell's slots by their low x edge
  // The last frame's result, handed back so that the next one reuses its lists' memory.
  InPlane kept;

  void keep(InPlane&& done) { kept = std::move(done); }
};

}  // namespace gpu::renderer
