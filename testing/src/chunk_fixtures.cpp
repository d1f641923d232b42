#include "testing/src/chunk_fixtures.hpp"

#include <fmt/format.h>

namespace testing::data_folder {

namespace {

using namespace game::records::chunks;

constexpr std::int16_t SIZE = 10240;

std::string stem(std::string_view tag, std::int8_t x, std::int8_t z) {
  return fmt::format("{}{:02X}{:02X}", tag, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(z));
}

// A flat chunk: one floor at height 0 over 4 x 4 collision cells, two
// drawing groups (the whole chunk; its low quarter) and a model of its own
// beside one from the kind's library.
Chunk flat_chunk(std::int8_t x, std::int8_t z) {
  Chunk c;
  c.file_x = x;
  c.file_z = z;
  c.models = {{"ROCK", false}, {"CRATE", true}, {"MISSING", false}};
  c.library.materials = {{"GROUNDH"}, {"STONE"}};
  c.library.models = {{"ROCK", "flat", 0, 0, 0, 0, {}}};
  Group whole;
  whole.areas = {{0, SIZE, 0, SIZE}};
  Group quarter;
  quarter.areas = {{0, SIZE / 2, 0, SIZE / 2}};
  c.groups = {whole, quarter};
  c.cells.assign(25, Cell{{0, 1}});
  Collision& col = c.collision;
  col.x = x * SIZE;
  col.z = z * SIZE;
  col.cell_size = centre::CELL;
  col.cells_x = col.cells_z = 4;
  Surface floor;
  floor.ground = centre::FLOOR_GROUND;
  col.surfaces = {floor};
  col.cells.assign(16, CollisionCell{{}, {0}});
  return c;
}

}  // namespace

Chunk town_chunk(std::int8_t x, std::int8_t z) {
  Chunk c = flat_chunk(x, z);
  if (x != 0 || z != 0) return c;
  Collision& col = c.collision;
  using namespace centre;
  // Corners: the wall's two, then the one-sided edge's far end.
  col.corners = {{WALL_X1, -4096, WALL_Z}, {WALL_X0, -4096, WALL_Z}, {EDGE_X, -4096, 9000}};
  Surface tilted;
  tilted.x = 7680;
  tilted.tilt_x = TILT_X;
  tilted.ground = 2;
  Surface hole;
  hole.ground = 12;
  col.surfaces.push_back(tilted);  // 1
  col.surfaces.push_back(hole);    // 2
  Edge wall;
  wall.corner1 = 1;  // origin (2000, 5000) → far (8000, 5000)
  wall.corner0 = 0;
  wall.dir_x = 4096;
  wall.length = WALL_X1 - WALL_X0;
  Edge one_sided;
  one_sided.corner1 = 0;  // origin (8000, 5000) → far (8000, 9000)
  one_sided.corner0 = 2;
  one_sided.dir_z = 4096;
  one_sided.length = 4000;
  one_sided.surface1 = 0;  // floor on its negative side (x above 8000): only a body from -x is stopped
  col.edges = {wall, one_sided};
  Post post;
  post.x = POST_X, post.z = POST_Z, post.radius = POST_RADIUS, post.y = POST_TOP, post.ground = 3;
  Post gated;
  gated.x = GATED_X, gated.z = GATED_Z, gated.radius = GATED_RADIUS, gated.y = -4096, gated.flag_bit = 3;
  col.posts = {post, gated};
  // Every element in every cell: the marks keep each to one test a question.
  for (auto& cell : col.cells) cell.elements = {0, 1, 2, 3};
  col.cells[3].surfaces = {1};
  col.cells[12].surfaces = {2};
  return c;
}

void add_chunks(DataFolder& folder) {
  auto& d = folder.data;
  d.files.resize(CHUNK_ROWS);
  for (std::int8_t z = -1; z <= 1; ++z) {
    for (std::int8_t x = -1; x <= 1; ++x) {
      const std::uint32_t row = TOWN_CHUNKS + 3 * static_cast<std::uint32_t>(z + 1) + static_cast<std::uint32_t>(x + 1);
      d.files[row] = {"CHUNK", stem("TOWN", x, z), "IPD", "file", 0};
      (void)folder.add("chunks/" + d.files[row].name, town_chunk(x, z));
    }
  }
  d.files[CLOSED_CHUNK] = {"CHUNK", stem("SCHL", 0, 0), "IPD", "file", 0};
  (void)folder.add("chunks/" + d.files[CLOSED_CHUNK].name, flat_chunk(0, 0));
  for (std::int8_t x = 0; x <= 1; ++x) {
    const std::uint32_t row = ONE_CELL_CHUNKS + static_cast<std::uint32_t>(x);
    d.files[row] = {"CHUNK", stem("HALL", x, 0), "IPD", "file", 0};
    (void)folder.add("chunks/" + d.files[row].name, flat_chunk(x, 0));
  }
  auto& kinds = d.maps.kinds;
  kinds[NINE_CELLS_KIND].chunk_models_file = static_cast<std::int16_t>(GLOBAL_MODELS);
  if (kinds.size() < 3) kinds.resize(3);
  kinds[ONE_CELL_KIND].tag = "HALL";
  kinds[ONE_CELL_KIND].flags = 4;
  d.pictures3d.pictures.push_back({"ground", "GROUNDH", 1, 1});
  folder.pictures["pictures3d/ground"] = picture(4, 4, 0x405060FFu);
}

}  // namespace testing::data_folder
