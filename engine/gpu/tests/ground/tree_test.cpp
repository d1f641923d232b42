/*
 * Builds trees from made-up triangle lists and reads their flat arrays back. A node is eight
 * words: its box's low corner in 0 to 2, the high corner in 4 to 6, a first index in 3 and a
 * triangle count in 7. A count of 0 marks an inner node, whose two children lie side by side from
 * that index. The tests fix when a list splits, which order is kept and what bytes come out.
 */
#include "engine/gpu/src/ground/tree.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

namespace gpu::ground::tree_test {
namespace {

Triangle at(float x, float y, float z) { return {Point{x, y, z}, Point{x + 0.1f, y, z}, Point{x, y + 0.1f, z}}; }

// Counts how often each of the n triangles falls in a leaf's range: a gap leaves 0, an overlap
// gives 2. An empty list's root would be taken for an inner node here.
void check_leaves_cover(const Tree& tree, std::size_t n) {
  std::vector<int> seen(n, 0);
  for (const auto& node : tree.nodes) {
    if (node[7] == 0) {
      ASSERT_LT(node[3] + 1, tree.nodes.size());
      continue;
    }
    for (std::uint32_t k = 0; k < node[7]; ++k) ++seen[node[3] + k];
  }
  for (int s : seen) EXPECT_EQ(s, 1);
}

TEST(Tree, SmallListsAreOneLeaf) {
  for (std::size_t n = 1; n <= 4; ++n) {
    std::vector<Triangle> t;
    for (std::size_t k = 0; k < n; ++k) t.push_back(at(static_cast<float>(k), 0, 0));
    const Tree tree = Tree::of_sided(t, {});
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0][3], 0u);
    EXPECT_EQ(tree.nodes[0][7], n);
    // The last triangle starts at x = n - 1 and is 0.1 wide, so three of them reach 2.1.
    EXPECT_EQ(std::bit_cast<float>(tree.nodes[0][4]), static_cast<float>(n - 1) + 0.1f);
  }
}

TEST(Tree, CoincidingCentres) {
  // No plane parts equal centres, so the count alone decides: 16 stay in one leaf, 17 are halved
  // into 17 / 2 = 8 and the other 9.
  struct Case {
    std::size_t n;
    std::vector<std::uint32_t> leaves;
  } cases[] = {{16, {16}}, {17, {8, 9}}};
  for (const Case& c : cases) {
    std::vector<Triangle> t(c.n, at(1, 2, 3));
    std::vector<float> sides;
    for (std::size_t k = 0; k < c.n; ++k) sides.push_back(static_cast<float>(k));
    const Tree tree = Tree::of_sided(t, sides);
    std::vector<std::uint32_t> leaves;
    for (std::size_t k = 0; k < tree.nodes.size(); ++k)
      if (tree.nodes[k][7]) leaves.push_back(tree.nodes[k][7]);
    EXPECT_EQ(leaves, c.leaves) << c.n;
    // The given order is kept (the side carries each triangle's number).
    for (std::size_t k = 0; k < c.n; ++k) EXPECT_EQ(tree.triangles[k][3], static_cast<float>(k));
  }
}

TEST(Tree, EmptyListAndBytes) {
  const Tree tree = Tree::of_sided({}, {});
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0][4], std::bit_cast<std::uint32_t>(-1.0f));
  EXPECT_EQ(tree.nodes[0][7], 0u);
  const auto bytes = tree.bytes();
  EXPECT_EQ(bytes.nodes.size(), 32u);
  // One zeroed record of 48 bytes is given, so the triangle bytes are not empty even here.
  EXPECT_EQ(bytes.triangles, std::vector<std::uint8_t>(48, 0));
}

TEST(Tree, TriangleRecordsAndShortSides) {
  const Tree tree = Tree::of_sided({{Point{1, 2, 3}, Point{2, 2, 3}, Point{1, 5, 3}}, at(0, 0, 0)}, {-1});
  const auto bytes = tree.bytes();
  ASSERT_EQ(bytes.triangles.size(), 96u);
  float words[24];
  std::memcpy(words, bytes.triangles.data(), 96);
  // A record is the first corner and the side, then the edges to the second corner (2 - 1 = 1
  // along x) and to the third (5 - 2 = 3 along y), each padded to four words.
  const float first[12] = {1, 2, 3, -1, 1, 0, 0, 0, 0, 3, 0, 0};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(words[k], first[k]) << k;
  EXPECT_EQ(words[15], 0.0f);  // no side given
}

TEST(Tree, ScatteredTrianglesSplitIntoBoxesThatHoldThem) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-20, 20);
  std::vector<Triangle> t;
  for (int k = 0; k < 500; ++k) t.push_back(at(place(random), place(random), place(random)));
  const Tree tree = Tree::of_sided(t, {});
  check_leaves_cover(tree, t.size());
  // Every leaf's box holds its triangles; every inner box holds its children's.
  for (const auto& node : tree.nodes) {
    const float lo[3] = {std::bit_cast<float>(node[0]), std::bit_cast<float>(node[1]), std::bit_cast<float>(node[2])};
    const float hi[3] = {std::bit_cast<float>(node[4]), std::bit_cast<float>(node[5]), std::bit_cast<float>(node[6])};
    if (node[7] == 0) {
      for (int child = 0; child < 2; ++child)
        for (int k = 0; k < 3; ++k) {
          EXPECT_LE(lo[k], std::bit_cast<float>(tree.nodes[node[3] + child][k]));
          EXPECT_GE(hi[k], std::bit_cast<float>(tree.nodes[node[3] + child][4 + k]));
        }
      continue;
    }
    EXPECT_LE(node[7], 4u);
    for (std::uint32_t i = node[3]; i < node[3] + node[7]; ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(lo[k], tree.triangles[i][k]);
        EXPECT_GE(hi[k], tree.triangles[i][k]);
      }
  }
}

}  // namespace
}  // namespace gpu::ground::tree_test
