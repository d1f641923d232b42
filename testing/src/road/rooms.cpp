// The map kinds' rooms: every kind's chunk model library, and for every
// kind a place runs in, the chunk of the cell at the origin holding each of
// its places' rooms: a floor in the place's floor hue inside four low walls
// in its wall hue, which stop a body from either side, on a flat floor over
// the whole cell. Each room is a group of its own, drawn only from around it.
#include <algorithm>

#include <fmt/format.h>

#include "convert/tests/file_bytes.hpp"
#include "testing/src/road/content.hpp"

namespace testing::road {
namespace {

namespace bytes = convert::bytes;

constexpr const char* STILL_OBJECTS[] = {
    "BRK_BLD1", "BRK_GLS1", "BRK_GLS2", "FLASH_HI", "IN1_HIDE", "IN_BLD1_", "KNIFE_HI", "MAP_HIDE", "OUT1_HID",
    "OUT_BLD_", "RADIO_HI", "DRINK_NE", "SPHERE_H", "WHEEL_HI", "ITEM_HID", "KEY_HIDE", "PAD_NEAR",
};

// The cell's side, grid units.
constexpr std::int32_t SIZE = 10240;
// Floor squares a side.
constexpr std::uint32_t TILES = 4;

std::int16_t i16(std::int32_t v) { return static_cast<std::int16_t>(v); }

bytes::Prim quad(std::array<std::uint8_t, 4> corners, std::uint8_t material) {
  bytes::Prim p;
  p.corners = corners;
  p.shades = corners;
  p.places = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
  p.marks = static_cast<std::uint16_t>(material << 8);
  return p;
}

// The room's model: its floor, material `floor`, and its walls, material
// `floor + 1`, each facing into the room.
bytes::ModelDesc room_model(const std::string& name, const plan::Room& r, std::uint8_t floor) {
  bytes::ModelDesc model;
  model.name = name;
  {
    bytes::MeshDesc me;
    for (std::uint32_t row = 0; row <= TILES; ++row) {
      for (std::uint32_t col = 0; col <= TILES; ++col) {
        me.corners.push_back({i16(r.x0 + (r.x1 - r.x0) * static_cast<std::int32_t>(col) / TILES), 0,
                              i16(r.z0 + (r.z1 - r.z0) * static_cast<std::int32_t>(row) / TILES)});
      }
    }
    for (std::uint32_t n = 0; n < me.corners.size(); ++n) me.shaded.push_back(static_cast<std::uint8_t>(n));
    for (std::uint32_t row = 0; row < TILES; ++row) {
      for (std::uint32_t col = 0; col < TILES; ++col) {
        const auto a = static_cast<std::uint8_t>(row * (TILES + 1) + col);
        const auto b = static_cast<std::uint8_t>(a + 1);
        const auto e = static_cast<std::uint8_t>(a + TILES + 1);
        const auto f = static_cast<std::uint8_t>(e + 1);
        // The console's corner order for a face seen from above (y grows down).
        me.prims.push_back(quad({a, e, b, f}, floor));
      }
    }
    model.meshes.push_back(std::move(me));
  }
  {
    // A wall from p to q faces to the right of the way from p to q, seen
    // from above: (dz, -dx). Going round so that each faces in.
    bytes::MeshDesc walls;
    const std::array<std::array<std::int32_t, 4>, 4> runs = {{
        {r.x1, r.z0, r.x0, r.z0}, {r.x1, r.z1, r.x1, r.z0}, {r.x0, r.z1, r.x1, r.z1}, {r.x0, r.z0, r.x0, r.z1}}};
    for (const auto& w : runs) {
      const auto at = static_cast<std::uint8_t>(walls.corners.size());
      walls.corners.push_back({i16(w[0]), 0, i16(w[1])});
      walls.corners.push_back({i16(w[0]), i16(-plan::WALL_HEIGHT), i16(w[1])});
      walls.corners.push_back({i16(w[2]), 0, i16(w[3])});
      walls.corners.push_back({i16(w[2]), i16(-plan::WALL_HEIGHT), i16(w[3])});
      walls.prims.push_back(quad({at, static_cast<std::uint8_t>(at + 1), static_cast<std::uint8_t>(at + 2),
                                  static_cast<std::uint8_t>(at + 3)},
                                 static_cast<std::uint8_t>(floor + 1)));
    }
    for (std::uint32_t n = 0; n < walls.corners.size(); ++n) walls.shaded.push_back(static_cast<std::uint8_t>(n));
    model.meshes.push_back(std::move(walls));
  }
  return model;
}

// Four two-sided walls round the room: edges with no floor named on either
// side, standing tall.
void wall_edges(bytes::CollisionDesc& c, const plan::Room& r) {
  const std::array<std::array<std::int32_t, 2>, 4> at = {{{r.x0, r.z0}, {r.x1, r.z0}, {r.x1, r.z1}, {r.x0, r.z1}}};
  const auto first = static_cast<std::uint8_t>(c.corners.size());
  for (const auto& p : at) c.corners.push_back({i16(p[0]), -4096, i16(p[1])});
  for (std::uint8_t k = 0; k < 4; ++k) {
    const auto from = static_cast<std::uint8_t>(first + k), to = static_cast<std::uint8_t>(first + (k + 1) % 4);
    const std::int32_t dx = at[(k + 1) % 4][0] - at[k][0], dz = at[(k + 1) % 4][1] - at[k][1];
    const std::int32_t length = std::abs(dx) + std::abs(dz);
    bytes::EdgeDesc e;
    e.a = static_cast<std::uint16_t>(dx * 4096 / length) & 0x3FFF;
    e.b = static_cast<std::uint16_t>(dz * 4096 / length) & 0x3FFF;
    e.length = i16(length);
    e.corner1 = from;  // the origin
    e.corner0 = to;    // the far end
    c.edges.push_back(e);
  }
}

// The chunk of cell (0, 0) of a kind: the rooms of its places.
std::vector<std::uint8_t> kind_chunk(const Content& c, std::size_t kind) {
  bytes::ChunkDesc d;
  d.file_x = 0;
  d.file_z = 0;
  bytes::CollisionDesc& col = d.collision;
  col.x = col.z = 0;
  // A flat floor at height 0 over 4 x 4 collision cells.
  col.surfaces = {{0, 0, 0, 1, 0, 0}};
  col.cell_size = SIZE / 4;
  col.cells_x = col.cells_z = 4;
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    const Place& p = c.places[m];
    if (p.kind != kind) continue;
    const auto material = static_cast<std::uint8_t>(d.library.materials.size());
    d.library.materials.push_back(fmt::format("P{:02}F", m));
    d.library.materials.push_back(fmt::format("P{:02}W", m));
    const std::string name = fmt::format("ROOM{:02}", m);
    d.library.models.push_back(room_model(name, p.room, material));
    d.uses.push_back({name, false});
    bytes::GroupDesc g;
    bytes::InstanceDesc in;
    in.model = static_cast<std::uint32_t>(d.groups.size());
    g.instances = {in};
    g.bounds = {0, static_cast<std::int16_t>(SIZE), 0, static_cast<std::int16_t>(SIZE)};
    g.areas = {p.room.area};
    d.order.push_back(static_cast<std::uint8_t>(d.groups.size()));
    d.groups.push_back(std::move(g));
    wall_edges(col, p.room);
  }
  // Every division lists every room; each room's area leaves out the others.
  for (auto& cell : d.cells) cell = {0, static_cast<std::uint8_t>(d.groups.size())};
  // Every collision cell tests every wall.
  col.runs.clear();
  col.elements.clear();
  for (std::uint16_t k = 0; k <= 16; ++k) col.runs.push_back({static_cast<std::uint16_t>(k * col.edges.size()), k});
  for (std::uint16_t k = 0; k < 16; ++k)
    for (std::size_t e = 0; e < col.edges.size(); ++e) col.elements.push_back(static_cast<std::uint8_t>(e));
  col.cell_surfaces.assign(16, 0);
  return bytes::lay_chunk(d).bytes.b;
}

}  // namespace

void rooms(Content& c) {
  plan::Layout layout;
  for (const Place& p : c.places) layout.kinds.push_back(p.kind);
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    p.room = layout.room(m);
    p.entry = layout.entry(m);
    const plan::Code code = plan::code_of(m);
    c.add(file_of(fmt::format("BG/P{:02}F.TIM", m), picture(16, 16, plan::texel_of(code.floor))));
    c.add(file_of(fmt::format("BG/P{:02}W.TIM", m), picture(16, 16, plan::texel_of(code.wall))));
  }
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    Kind& kind = c.kinds[k];
    kind.tag = fmt::format("K{}", static_cast<char>('A' + k));
    kind.flags = 0;
    bytes::LibraryDesc library = bytes::one_triangle();
    library.models[0].name = "PROP";
    // The still objects the places' code shows by name (a door's broken
    // glass, the hidden items' stands), a triangle each.
    for (const char* name : STILL_OBJECTS) {
      library.models.push_back(library.models[0]);
      library.models.back().name = name;
    }
    const std::string library_name = fmt::format("BG/{}LIB.ILM", kind.tag);
    kind.chunk_models = static_cast<std::int32_t>(c.add(file_of(library_name, bytes::lay_library(library).bytes.b)));
    c.models[library_name] = library.models.size();
    // A room model a place of the kind.
    const auto placed = static_cast<std::size_t>(
        std::count_if(c.places.begin(), c.places.end(), [&](const Place& p) { return p.kind == k; }));
    if (placed == 0) continue;
    const std::string chunk = fmt::format("BG/{}.IPD", chunk_name(kind.tag, 0, 0));
    c.add(file_of(chunk, kind_chunk(c, k)));
    c.models[chunk] = placed;
  }
}

}  // namespace testing::road
