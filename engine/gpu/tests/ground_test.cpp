#include "engine/gpu/src/ground.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/gpu/src/ground/reference.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::ground {
namespace {

using gpu::testing::GpuTest;
using gpu::testing::shared_gpu;

Ground& shared_ground() {
  static Ground* g = new Ground(Ground::make(shared_gpu().device));
  return *g;
}

// A face from four corners (a, b, c, d: triangles (a, b, c), (c, b, d)),
// facing `n` at every corner.
Face face(Point a, Point b, Point c, Point d, Point n, bool quad = true) {
  Face f;
  f.a = a, f.b = b, f.c = c, f.d = quad ? d : a;
  f.facing = n;
  f.corner_facings = {n, n, n, n};
  f.quad = quad;
  return f;
}

struct Scene {
  std::vector<Triangle> triangles;
  std::vector<float> sides;
  // Adds the face's triangles, lit on the side its facing shows.
  void add(const Face& f) {
    auto one = [&](const Point& a, const Point& b, const Point& c) {
      const Point e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const Point x{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      triangles.push_back({a, b, c});
      sides.push_back(x[0] * f.facing[0] + x[1] * f.facing[1] + x[2] * f.facing[2] >= 0 ? 1.0f : -1.0f);
    };
    one(f.a, f.b, f.c);
    if (f.quad) one(f.c, f.b, f.d);
  }
};

// An axis box's six faces, facing out.
void add_box(Scene& s, Point lo, Point hi, std::vector<Face>* faces = nullptr) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  const Face sides[6] = {
      face({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {0, -1, 0}),
      face({x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0}),
      face({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0}),
      face({x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, {x1, y1, z1}, {1, 0, 0}),
      face({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, 0, -1}),
      face({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {0, 0, 1}),
  };
  for (const Face& f : sides) {
    s.add(f);
    if (faces) faces->push_back(f);
  }
}

TEST(Batches, OfAtMostTheLimit) {
  using B = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(batches(0), B{});
  EXPECT_EQ(batches(131072), (B{{0, 131072}}));
  EXPECT_EQ(batches(131073), (B{{0, 131072}, {131072, 1}}));
}

TEST(Reference, MixedAndCharts) {
  // The hash is fixed: a changed constant changes these.
  EXPECT_EQ(reference::mixed(0), reference::mixed(0));
  EXPECT_NE(reference::mixed(0), reference::mixed(1));
  const Face tri = face({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {}, {0, -1, 0}, false);
  const Chart c = chart_of(tri, 10, 20, 5, 3, 1, false, false);
  // Past the diagonal a triangle's shares are divided by their sum.
  const auto at = reference::chart_place(c, 1, 1);
  EXPECT_FLOAT_EQ(at[0][0], 0.5f);
  EXPECT_FLOAT_EQ(at[0][2], 0.5f);
  const Face quad = face({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, -1, 0});
  EXPECT_EQ(reference::chart_place(chart_of(quad, 0, 0, 1, 1, 0, false, false), 1, 1)[0], (Point{1, 0, 1}));
  Baked b;
  add_jobs(b, 3, 5, 3);
  ASSERT_EQ(b.jobs.size(), 35u);
  EXPECT_EQ(b.jobs.back(), (Job{3, 6 | 4u << 16}));
}

class Trace : public GpuTest {};

TEST_F(Trace, MadeAsAsked) {
  Ground& g = shared_ground();
  EXPECT_EQ(g.charts.layers, 2u);
  EXPECT_EQ(g.charts.most_layers, 8u);
  EXPECT_EQ(g.atlas.texture.size().depth_or_array_layers, 2u);
  EXPECT_EQ(g.atlas.texture.width(), 2048u);
  EXPECT_EQ(g.places.size(), 1048576u);
  EXPECT_EQ(g.numbers.size(), 32u);
}

TEST_F(Trace, ReadBackPacksRows) {
  Ground& g = shared_ground();
  std::vector<std::uint8_t> texels(3 * 2 * 4);
  for (std::size_t k = 0; k < texels.size(); ++k) texels[k] = static_cast<std::uint8_t>(k + 1);
  gpu().queue.write_texture({g.atlas.texture, 0, {0, 0, 1}}, std::as_bytes(std::span(texels)), {0, 12, 2}, {3, 2, 1});
  const auto back = Ground::read_back(gpu().device, gpu().queue, g.atlas.texture, 1, 3, 2);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, texels);
}

TEST_F(Trace, CardAgreesWithTheHostTexelByTexel) {
  Ground& g = shared_ground();
  Scene scene;
  // A floor 3 m square at y = 0 looking up (-y), a wall along its far edge,
  // a box 0.5 m on the floor, a ceiling at y = -2.5 looking down, and far
  // away a face inside a closed 4 cm box and a lone open face.
  const Face floor = face({0, 0, 0}, {3, 0, 0}, {0, 0, 3}, {3, 0, 3}, {0, -1, 0});
  const Face wall = face({0, 0, 3}, {3, 0, 3}, {0, -2.5f, 3}, {3, -2.5f, 3}, {0, 0, -1});
  const Face ceiling = face({0, -2.5f, 0}, {3, -2.5f, 0}, {0, -2.5f, 3}, {3, -2.5f, 3}, {0, 1, 0});
  const Face inside = face({99.995f, 0, 99.995f}, {100.005f, 0, 99.995f}, {99.995f, 0, 100.005f},
                           {100.005f, 0, 100.005f}, {0, -1, 0});
  const Face lone = face({200, 0, 200}, {201, 0, 200}, {200, 0, 201}, {201, 0, 201}, {0, -1, 0});
  for (const Face& f : {floor, wall, ceiling, lone}) scene.add(f);
  add_box(scene, {1, -0.5f, 1}, {1.5f, 0, 1.5f});
  add_box(scene, {99.98f, -0.02f, 99.98f}, {100.02f, 0.02f, 100.02f});
  const Tree tree = Tree::of_sided(scene.triangles, scene.sides);

  const Key key{7, 0, 0, 0};
  g.fresh();
  Baked& baked = g.bakes[key];
  const std::array<Face, 5> faces{floor, wall, ceiling, inside, lone};
  const std::uint32_t w[5] = {6, 4, 3, 2, 2}, h[5] = {6, 3, 3, 2, 2};
  std::uint32_t x = 0;
  for (std::uint32_t k = 0; k < 5; ++k) {
    baked.charts.push_back(chart_of(faces[k], x, 0, w[k], h[k], 0, false, false));
    add_jobs(baked, k, w[k], h[k]);
    x += w[k] + 2;
  }
  ASSERT_TRUE(g.trace(gpu().device, gpu().queue, key, tree, 0));
  const auto back = Ground::read_back(gpu().device, gpu().queue, g.atlas.texture, 0, x, 8);
  ASSERT_TRUE(back);
  const reference::Tracer host{tree};
  int worst = 0;
  for (const Job& job : baked.jobs) {
    const Chart& c = baked.charts[job[0]];
    const std::uint32_t ax = static_cast<std::uint32_t>(c[20]) + (job[1] & 0xFFFF);
    const std::uint32_t ay = static_cast<std::uint32_t>(c[21]) + (job[1] >> 16);
    const std::uint8_t* card = back->data() + (std::uint64_t{ay} * x + ax) * 4;
    const auto want = host.bake_texel(baked, job, RAYS, 0);
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(int{card[k]} - int{reference::unorm8(want[k])});
      worst = std::max(worst, d);
      EXPECT_LE(d, 1) << "chart " << job[0] << " texel " << (job[1] & 0xFFFF) << "," << (job[1] >> 16) << " channel "
                      << k;
    }
    EXPECT_EQ(card[3], 255);
    if (job[0] == 2) {
      EXPECT_EQ(card[1], 255) << "a ceiling's sky";
    }
    if (job[0] == 3) {
      EXPECT_EQ(card[2], 255) << "within a shape";
    }
    if (job[0] == 4) {
      EXPECT_EQ(card[0], 255) << "open";
      EXPECT_EQ(card[1], 255) << "open";
      EXPECT_EQ(card[2], 0);
    }
  }
  // The floor darkens by the wall (a texel 25 cm from it).
  const std::uint8_t* corner = back->data() + (std::uint64_t{6} * x + 3) * 4;
  EXPECT_LT(corner[0], 250);
  g.fresh();
  EXPECT_TRUE(g.bakes.empty());
}


// The texel at (x, y) of a layer, read back from the card.
std::array<std::uint8_t, 4> texel_at(gpu::device::Gpu& gpu, const Ground& g, std::uint32_t layer, std::uint32_t x,
                                     std::uint32_t y) {
  const auto back = Ground::read_back(gpu.device, gpu.queue, g.atlas.texture, layer, x + 1, y + 1);
  if (!back) return {};
  const std::uint8_t* at = back->data() + (std::uint64_t{y} * (x + 1) + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

Upload one_texel(std::uint32_t x, std::uint32_t y, std::uint32_t layer, std::array<std::uint8_t, 4> t) {
  return {x, y, layer, 1, 1, {t.begin(), t.end()}};
}

using Place = std::optional<std::array<std::uint32_t, 3>>;
using Texel = std::array<std::uint8_t, 4>;

TEST_F(Trace, TexelsFlushedInOneGo) {
  Ground& g = shared_ground();
  EXPECT_EQ(row_pitch(3), 256u);
  EXPECT_EQ(row_pitch(64), 256u);
  EXPECT_EQ(row_pitch(65), 512u);
  std::vector<std::uint8_t> block(3 * 2 * 4);
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(100 + k);
  g.uploads.push_back({5, 7, 1, 3, 2, block});
  g.uploads.push_back(one_texel(9, 0, 0, {1, 2, 3, 4}));
  g.flush_texels(gpu().device, gpu().queue);
  EXPECT_TRUE(g.uploads.empty());
  const auto back = Ground::read_back(gpu().device, gpu().queue, g.atlas.texture, 1, 8, 9);
  ASSERT_TRUE(back);
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t k = 0; k < 12; ++k)
      EXPECT_EQ((*back)[((7 + r) * 8 + 5) * 4 + k], block[r * 12 + k]);
  EXPECT_EQ(texel_at(gpu(), g, 0, 9, 0), (Texel{1, 2, 3, 4}));
  g.flush_texels(gpu().device, gpu().queue);  // nothing pending: nothing done
}

TEST_F(Trace, PlacesTableGrowsByPowersOfTwo) {
  Ground g = Ground::make(gpu().device);
  g.put_places(gpu().device, gpu().queue, 2, {{1, 2, 3, 4}});
  EXPECT_EQ(g.places_mirror.size(), 48u);
  EXPECT_EQ(g.places_capacity, 1048576u);
  g.put_places(gpu().device, gpu().queue, 100000, {{5, 6, 7, 8}});
  EXPECT_EQ(g.places_mirror.size(), 1600016u);
  EXPECT_EQ(g.places_capacity, 2097152u);
  EXPECT_EQ(g.places.size(), 2097152u);
  float back[4];
  std::memcpy(back, g.places_mirror.data() + 1600000, 16);
  EXPECT_EQ(back[2], 7.0f);
  std::memcpy(back, g.places_mirror.data() + 32, 16);
  EXPECT_EQ(back[0], 1.0f);
}

TEST_F(Trace, AtlasGrowsWithItsTexelsAndTakesLayersBack) {
  Ground g = Ground::make(gpu().device);
  auto place = [&](std::uint32_t w, std::uint32_t h, Owner owner) {
    return g.place_chart(gpu().device, gpu().queue, w, h, owner);
  };
  const Owner bake{Owner::Bake{}};
  auto room = [](std::string name) { return Owner{Owner::Room{std::move(name)}}; };
  EXPECT_EQ(place(2049, 1, bake), Place{});
  EXPECT_EQ(place(2048, 2048, bake), (Place{{0, 0, 0}}));
  EXPECT_EQ(place(2048, 2048, room("R1")), (Place{{0, 0, 1}}));
  g.uploads.push_back(one_texel(3, 4, 0, {1, 2, 3, 4}));
  g.uploads.push_back(one_texel(20, 30, 1, {5, 6, 7, 8}));
  g.flush_texels(gpu().device, gpu().queue);
  // Pending when the atlas grows: sent to the old texture first, then copied.
  g.uploads.push_back(one_texel(6, 6, 1, {9, 10, 11, 12}));
  EXPECT_EQ(place(2048, 2048, room("X")), (Place{{0, 0, 2}}));
  EXPECT_TRUE(g.uploads.empty());
  EXPECT_EQ(g.charts.layers, 4u);
  EXPECT_EQ(g.atlas.texture.size().depth_or_array_layers, 4u);
  EXPECT_EQ(texel_at(gpu(), g, 0, 3, 4), (Texel{1, 2, 3, 4}));
  EXPECT_EQ(texel_at(gpu(), g, 1, 20, 30), (Texel{5, 6, 7, 8}));
  EXPECT_EQ(texel_at(gpu(), g, 1, 6, 6), (Texel{9, 10, 11, 12}));

  EXPECT_EQ(place(2048, 2048, room("R3")), (Place{{0, 0, 3}}));
  EXPECT_EQ(place(2048, 2048, room("R4")), (Place{{0, 0, 4}}));
  EXPECT_EQ(g.charts.layers, 8u);
  EXPECT_EQ(g.atlas.texture.size().depth_or_array_layers, 8u);
  EXPECT_EQ(texel_at(gpu(), g, 1, 20, 30), (Texel{5, 6, 7, 8}));
  for (std::uint32_t l = 5; l < 8; ++l) EXPECT_EQ(place(2048, 2048, room("R5")), (Place{{0, 0, l}}));
  EXPECT_EQ(g.charts.owners[6], (std::vector<Owner>{room("R5")}));

  // Full at 8 layers, every one placed this frame: nothing changes.
  const auto owners = g.charts.owners;
  EXPECT_EQ(place(1, 1, room("Y")), Place{});
  EXPECT_EQ(g.charts.owners, owners);
  EXPECT_EQ(g.charts.layers, 8u);

  // Layer 5 least recently used: taken back, and R5 let go everywhere.
  g.frame = 2;
  g.charts.last_used = {1, 1, 1, 1, 1, 0, 1, 1};
  g.uploads.push_back(one_texel(1, 1, 5, {13, 14, 15, 16}));
  EXPECT_EQ(place(8, 8, room("Z")), (Place{{0, 0, 5}}));
  EXPECT_TRUE(g.uploads.empty());
  EXPECT_EQ(texel_at(gpu(), g, 5, 1, 1), (Texel{13, 14, 15, 16}));
  EXPECT_EQ(g.charts.owners[5], (std::vector<Owner>{room("Z")}));
  EXPECT_TRUE(g.charts.owners[6].empty());
  EXPECT_EQ(g.charts.owners[0], (std::vector<Owner>{bake}));
  EXPECT_EQ(g.charts.last_used[5], 2u);

  // A fresh start empties the layers and keeps their count, the card's
  // objects and the caches.
  const auto texture = g.atlas.texture;
  g.shapes[5] = std::make_shared<const Shapes>();
  const auto sized = g.room_texels(1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}).second;
  g.bakes[Key{1, 0, 0, 0}] = {};
  g.put_places(gpu().device, gpu().queue, g.blocks.take(3), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  g.uploads.push_back(one_texel(0, 0, 0, {}));
  g.fresh();
  EXPECT_EQ(g.charts.layers, 8u);
  EXPECT_TRUE(g.atlas.texture == texture);
  for (std::uint32_t l = 0; l < 8; ++l) {
    EXPECT_TRUE(g.charts.owners[l].empty());
    EXPECT_EQ(g.charts.last_used[l], 0u);
  }
  EXPECT_TRUE(g.places_mirror.empty());
  EXPECT_EQ(g.blocks.end, 0u);
  EXPECT_TRUE(g.uploads.empty());
  EXPECT_TRUE(g.bakes.empty());
  EXPECT_EQ(g.shapes.size(), 1u);
  EXPECT_EQ(g.room_texels(1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}).second, sized);
  EXPECT_EQ(place(2048, 2048, bake), (Place{{0, 0, 0}}));
}

TEST(Baker, NoCard) {
  auto adapter = Baker::make_through("/nonexistent", [] { return gpu::device::Opened{gpu::device::GpuFailure{gpu::device::Step::adapter, "none"}}; });
  ASSERT_FALSE(adapter);
  EXPECT_EQ(adapter.error(), "no graphics card available (none)");
  auto device = Baker::make_through("/nonexistent", [] { return gpu::device::Opened{gpu::device::GpuFailure{gpu::device::Step::device, "lost"}}; });
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "the graphics card would not open (lost)");
}

}  // namespace
}  // namespace gpu::ground
