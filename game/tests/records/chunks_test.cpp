/*
 * Checks the map chunk records: their storage, the grid cell read from a chunk's name, and the
 * collision data's check of its own indices. The collision tests start from one small valid shape
 * and damage a single thing at a time, so each message has one cause. The last test stores that
 * shape in a chunk to see that an absent surface stays absent.
 */
#include "game/src/records/chunks.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::chunks {
namespace {

TEST(chunks, round_trip_through_record_files) {
  EXPECT_EQ(::testing::fill::record_fault<Chunk>(), "");
  EXPECT_EQ(::testing::fill::record_fault<Chunks>(), "");
}

// The last four characters are two hex bytes, each read as signed: FF80 gives 255 - 256 = -1 and
// 128 - 256 = -128. What stands before them is free and may be empty, but fewer than four
// characters give no cell.
TEST(chunks, a_chunk_name_gives_its_cell_as_signed_bytes) {
  const struct {
    std::string_view name;
    std::optional<std::pair<std::int8_t, std::int8_t>> want;
  } cases[] = {
      {"TOWN0102", std::pair<std::int8_t, std::int8_t>{1, 2}},
      {"TOWNFF80", std::pair<std::int8_t, std::int8_t>{-1, -128}},
      {"7F00", std::pair<std::int8_t, std::int8_t>{127, 0}},
      {"TOWN01g2", std::nullopt},
      {"TOWN0a02", std::nullopt},  // upper-case digits only
      {"012", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_of(c.name), c.want) << c.name;
}

// The smallest collision used here that passes its check: one edge, one post and a grid of one
// cell. The edge's surface0 is left unset on purpose, as the storage test depends on it.
Collision small() {
  Collision c;
  c.corners = {{0, 0, 0}, {10, 0, 0}};
  c.surfaces = {{}};
  Edge e;
  e.corner0 = 0;
  e.corner1 = 1;
  e.surface1 = 0;
  c.edges = {e};
  c.posts = {{}};
  c.cell_size = 16;
  c.cells_x = 1;
  c.cells_z = 1;
  c.cells = {{{0, 1}, {0}}};
  return c;
}

TEST(chunks, collision_check_finds_indices_outside_their_lists) {
  const struct {
    void (*change)(Collision&);
    std::string want;
  } cases[] = {
      {[](Collision&) {}, ""},
      {[](Collision& c) { c.cell_size = 0; }, "collision: cell_size 0 is not above 0"},
      {[](Collision& c) {
         c.cell_size = -3;  // no grid: the size is not used
         c.cells_x = 0;
         c.cells.clear();
       },
       ""},
      {[](Collision& c) { c.cells_x = 2; }, "collision: 2 x 1 cells, but 1 are stored"},
      {[](Collision& c) { c.edges[0].corner1 = 2; }, "collision: edge 0 names a corner outside the 2 corners"},
      {[](Collision& c) { c.edges[0].surface0 = 1; }, "collision: edge 0 names a surface outside the 1 surfaces"},
      {[](Collision& c) { c.cells[0].elements = {2}; }, "collision: cell 0 names element 2 of 2"},
      {[](Collision& c) { c.cells[0].surfaces = {5}; }, "collision: cell 0 names surface 5 of 1"},
  };
  // Each case gets a fresh shape, so no change carries over to the next. A passing check is
  // compared as an empty text.
  for (const auto& c : cases) {
    Collision collision = small();
    c.change(collision);
    auto s = collision.check();
    EXPECT_EQ(s ? std::string() : s.error(), c.want);
  }
}

// An absent surface must not come back as surface 0, which is a real index here: surface1 holds 0
// and surface0 holds nothing.
TEST(chunks, an_edge_keeps_which_of_its_surfaces_are_absent) {
  Chunk chunk;
  chunk.collision = small();
  auto bytes = engine::named::encode(chunk);
  ASSERT_TRUE(bytes) << bytes.error();
  auto back = engine::named::decode<Chunk>(*bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->collision.edges[0].surface0, std::nullopt);
  EXPECT_EQ(back->collision.edges[0].surface1, std::optional<std::uint32_t>(0));
}

}  // namespace
}  // namespace game::records::chunks
