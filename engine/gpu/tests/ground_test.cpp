/*
 * Checks the grounding's card side against a plain host version. Scenes are turned into a Tree,
 * traced by compute passes into an atlas or a picture, read back and compared with
 * reference::Tracer, which gets the same rays. Other tests follow the atlas, the pending uploads
 * and the places table as they fill, grow and are emptied. Most Trace tests share one Ground, so
 * what one leaves in it the next one meets; those that grow it make their own.
 */
#include "engine/gpu/src/ground.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/gpu/src/ground/reference.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::ground::ground_test {
namespace {

using gpu::testing::GpuTest;
using gpu::testing::shared_gpu;
using gpu::testing::face;
using gpu::testing::Scene;

// Made on first use and never deleted, so no destructor runs for it at exit. MadeAsAsked expects
// its starting sizes, which holds only while no test grows this one.
Ground& shared_ground() {
  static Ground* g = new Ground(Ground::make(shared_gpu().device));
  return *g;
}

// An axis box's six faces, facing out.
void add_box(Scene& s, Point lo, Point hi, std::vector<Face>* faces = nullptr) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  // The corners' turning order is free here: Scene::add compares each triangle's own normal with
  // the facing and stores the side as 1 or -1.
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
    // The triangles always go into the scene; the faces are handed out only when a list is given.
    if (faces) faces->push_back(f);
  }
}

TEST(Batches, OfAtMostTheLimit) {
  using B = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // Each pair is a first job and a count. No jobs give no batch, and one job over the limit of
  // 131072 opens a second batch.
  EXPECT_EQ(batches(0), B{});
  EXPECT_EQ(batches(131072), (B{{0, 131072}}));
  EXPECT_EQ(batches(131073), (B{{0, 131072}, {131072, 1}}));
}

TEST(Reference, MixedAndCharts) {
  // The hash is fixed: a changed constant changes these.
  EXPECT_EQ(reference::mixed(0), reference::mixed(0));
  EXPECT_NE(reference::mixed(0), reference::mixed(1));
  // With quad false the fourth corner given is ignored and the first is stored in its place.
  const Face tri = face({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {}, {0, -1, 0}, false);
  const Chart c = chart_of(tri, 10, 20, 5, 3, 1, false, false);
  // Past the diagonal a triangle's shares are divided by their sum.
  const auto at = reference::chart_place(c, 1, 1);
  // Shares of 1 and 1 sum to 2, so each becomes 0.5: the place is halfway between the second and
  // third corners, still on the triangle.
  EXPECT_FLOAT_EQ(at[0][0], 0.5f);
  EXPECT_FLOAT_EQ(at[0][2], 0.5f);
  const Face quad = face({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, -1, 0});
  // A quad's shares are not divided, so (1, 1) reaches its fourth corner.
  EXPECT_EQ(reference::chart_place(chart_of(quad, 0, 0, 1, 1, 0, false, false), 1, 1)[0], (Point{1, 0, 1}));
  Baked b;
  // The gutter adds a texel on each side: 5 x 3 becomes 7 x 5 = 35 jobs. The last is texel (6, 4),
  // with x in the low 16 bits and y above them.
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
  // A card copies rows to a buffer at a pitch of 256 bytes. These rows hold 12, and the result
  // must be the 24 bytes with no padding between them.
  const auto back = Ground::read_back(gpu().device, gpu().queue, gpu::device::Watch::of(gpu().device), g.atlas.texture, 1, 3, 2);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, texels);
}

// The test scene: a floor 3 m square at y = 0 looking up (-y), a wall along
// its far edge, a box 0.5 m on the floor, a ceiling at y = -2.5 looking down;
// far away a face inside a closed 4 cm box, a lone open face, and a floor
// 2 m square under a slab 3 cm over it that shows the floor its back.
struct TestScene {
  Scene scene;
  std::vector<Face> faces;
  std::vector<std::uint32_t> w, h;
  TestScene() {
    const Face floor = face({0, 0, 0}, {3, 0, 0}, {0, 0, 3}, {3, 0, 3}, {0, -1, 0});
    const Face wall = face({0, 0, 3}, {3, 0, 3}, {0, -2.5f, 3}, {3, -2.5f, 3}, {0, 0, -1});
    const Face ceiling = face({0, -2.5f, 0}, {3, -2.5f, 0}, {0, -2.5f, 3}, {3, -2.5f, 3}, {0, 1, 0});
    const Face inside = face({99.995f, 0, 99.995f}, {100.005f, 0, 99.995f}, {99.995f, 0, 100.005f},
                             {100.005f, 0, 100.005f}, {0, -1, 0});
    const Face lone = face({200, 0, 200}, {201, 0, 200}, {200, 0, 201}, {201, 0, 201}, {0, -1, 0});
    const Face under = face({300, 0, 300}, {302, 0, 300}, {300, 0, 302}, {302, 0, 302}, {0, -1, 0});
    const Face slab = face({300, -0.03f, 300}, {302, -0.03f, 300}, {300, -0.03f, 302}, {302, -0.03f, 302}, {0, -1, 0});
    // The face inside the small box is left out: it is baked but blocks no ray. The slab is the
    // reverse, traced but never baked.
    for (const Face& f : {floor, wall, ceiling, lone, under, slab}) scene.add(f);
    add_box(scene, {1, -0.5f, 1}, {1.5f, 0, 1.5f});
    // The sides face out, so from within the box a ray meets only their backs.
    add_box(scene, {99.98f, -0.02f, 99.98f}, {100.02f, 0.02f, 100.02f});
    faces = {floor, wall, ceiling, inside, lone, under};
    // Texels across and down for each face, in the order of the list above. The last face's 16
    // over 2 m make texels of 0.125 m, on which the distances checked under the slab rest.
    w = {6, 4, 3, 2, 2, 16};
    h = {6, 3, 3, 2, 2, 16};
  }
};

TEST_F(Trace, CardAgreesWithTheHostTexelByTexel) {
  Ground& g = shared_ground();
  const TestScene s;
  const Tree tree = Tree::of_sided(s.scene.triangles, s.scene.sides);
  const reference::Tracer host{tree};
  const Key key{7, 0, 0, 0};
  for (const std::uint32_t way_out : {0u, 1u}) {
    // Empties the bakes and layers, so the second way out doesn't meet the first one's charts.
    g.fresh();
    // A reference into the map: the charts and jobs added through it are the ones trace() finds
    // under the key.
    Baked& baked = g.bakes[key];
    std::uint32_t x = 0;
    for (std::uint32_t k = 0; k < s.faces.size(); ++k) {
      baked.charts.push_back(chart_of(s.faces[k], x, 0, s.w[k], s.h[k], 0, false, false));
      add_jobs(baked, k, s.w[k], s.h[k]);
      // The step leaves room for a gutter texel on both sides. The six charts end at x = 45, and
      // the tallest needs 16 + 2 = 18 rows, which is the area read back.
      x += s.w[k] + 2;
    }
    ASSERT_TRUE(g.trace(gpu().device, gpu().queue, gpu::device::Watch::of(gpu().device), key, tree, way_out));
    const auto back = Ground::read_back(gpu().device, gpu().queue, gpu::device::Watch::of(gpu().device), g.atlas.texture, 0, x, 18);
    ASSERT_TRUE(back);
    auto card_at = [&](std::uint32_t chart, std::uint32_t tx, std::uint32_t ty) {
      const Chart& c = baked.charts[chart];
      // Words 20 and 21 of a chart are its corner in the atlas; the rows read back are x texels
      // wide, at four bytes each.
      return back->data() + (std::uint64_t{static_cast<std::uint32_t>(c[21]) + ty} * x + static_cast<std::uint32_t>(c[20]) + tx) * 4;
    };
    for (const Job& job : baked.jobs) {
      const std::uint8_t* card = card_at(job[0], job[1] & 0xFFFF, job[1] >> 16);
      const auto want = host.bake_texel(baked, job, RAYS, way_out);
      for (int k = 0; k < 3; ++k) {
        // Card and host may round a value to neighbouring bytes, so one step of difference is
        // allowed.
        const int d = std::abs(int{card[k]} - int{reference::unorm8(want[k])});
        EXPECT_LE(d, 1) << "way out " << way_out << " chart " << job[0] << " texel " << (job[1] & 0xFFFF) << ","
                        << (job[1] >> 16) << " channel " << k;
      }
      EXPECT_EQ(card[3], 255);
      if (job[0] == 2) {
        // No ray from a face that looks down counts toward the sky, and with none to count the
        // value is full.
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
    EXPECT_LT(card_at(0, 3, 6)[0], 250);
    // Under the slab a texel 0.31 m from the edge is closed in, unless the
    // way out along the face is looked for (it reaches 0.4 m before rising
    // to the slab); the middle stays closed in either way.
    EXPECT_EQ(card_at(5, 8, 8)[2], 255) << way_out;
    // Texel 0 is the gutter, so texel 3 has its centre at (3 - 1 + 0.5) x 0.125 = 0.3125 m, within
    // the 0.4 m reach. Texel 8 lies at 0.9375 m, beyond it.
    EXPECT_EQ(card_at(5, 3, 8)[2], way_out == 1 ? 0 : 255);
    EXPECT_EQ(card_at(5, 8, 3)[2], way_out == 1 ? 0 : 255);
  }
  g.fresh();
  EXPECT_TRUE(g.bakes.empty());
}


// The texel at (x, y) of a layer, read back from the card.
std::array<std::uint8_t, 4> texel_at(gpu::device::Gpu& gpu, const Ground& g, std::uint32_t layer, std::uint32_t x,
                                     std::uint32_t y) {
  // Reads from the layer's corner up to the texel asked for, which is then the last one of the
  // area. A failed read gives four zeros, so a test should expect some other value.
  const auto back = Ground::read_back(gpu.device, gpu.queue, gpu::device::Watch::of(gpu.device), g.atlas.texture, layer, x + 1, y + 1);
  if (!back) return {};
  const std::uint8_t* at = back->data() + (std::uint64_t{y} * (x + 1) + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

Upload one_texel(std::uint32_t x, std::uint32_t y, std::uint32_t layer, std::array<std::uint8_t, 4> t) {
  return {x, y, layer, 1, 1, {t.begin(), t.end()}};
}

using Place = std::optional<std::array<std::uint32_t, 3>>;
using Texel = std::array<std::uint8_t, 4>;

// A little-endian half float's value.
float from_half(std::uint16_t h) {
  // Five bits of exponent, biased by 15, over ten of mantissa. 0x3C00 has exponent 15 and mantissa
  // 0, hence 1. Exponent 0 has no implied leading 1, and 31 is not treated apart, so infinities
  // read as plain numbers.
  const int exponent = (h >> 10) & 0x1F;
  const float mantissa = static_cast<float>(h & 0x3FF);
  const float v = exponent == 0 ? mantissa * std::ldexp(1.0f, -24)
                                : (1.0f + mantissa / 1024.0f) * std::ldexp(1.0f, exponent - 15);
  return (h & 0x8000) ? -v : v;
}

TEST_F(Trace, ReferencePictureAgreesWithTheHost) {
  using namespace gpu_backend;
  Ground& g = shared_ground();
  const TestScene s;
  const Tree tree = Tree::of_sided(s.scene.triangles, s.scene.sides);
  const reference::Tracer host{tree};
  // A picture of world places and facings, 5 x 3: places on the floor
  // (near the box and the wall), the ceiling, the lone face, and one pixel
  // with no place.
  constexpr std::uint32_t W = 5, H = 3;
  std::vector<std::array<float, 4>> places(W * H), facings(W * H);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      // The fourth value marks a pixel that has a place. Row 2 lies at z = 0.5 + 2 x 1.1 = 2.7,
      // near the wall at z = 3.
      places[y * W + x] = {0.25f + 0.6f * static_cast<float>(x), 0, 0.5f + 1.1f * static_cast<float>(y), 1};
      facings[y * W + x] = {0, -2, 0, 0};  // made whole by the program
    }
  // Index 3 is pixel (3, 0), 7 is (2, 1) and 14 is (4, 2). The lone face keeps the floor's facing,
  // which is its own as well.
  places[3] = {1.5f, -2.5f, 1.5f, 1}, facings[3] = {0, 1, 0, 0};
  places[7] = {200.5f, 0, 200.5f, 1};
  places[14] = {0, 0, 0, 0};
  auto picture = [&](const std::string& label, const std::vector<std::array<float, 4>>& texels) {
    const Texture t = gpu().device.create_texture({label, {W, H, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba32float,
                                                   TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST});
    // A queue write takes tightly packed rows, here 5 x 16 = 80 bytes; only the copy to a buffer
    // further down needs a pitch of 256.
    gpu().queue.write_texture({t, 0, {0, 0, 0}}, std::as_bytes(std::span(texels)), {0, W * 16, H}, {W, H, 1});
    return t;
  };
  const Texture place_picture = picture("places", places), facing_picture = picture("facings", facings);
  const Texture traced = gpu().device.create_texture({"traced", {W, H, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba16float,
                                                      TextureUsage::STORAGE_BINDING | TextureUsage::COPY_SRC});
  const Tree::Bytes bytes = tree.bytes();
  const Buffer nodes = gpu().device.create_buffer_init("tree nodes", BufferUsage::STORAGE, std::as_bytes(std::span(bytes.nodes)));
  const Buffer triangles =
      gpu().device.create_buffer_init("tree triangles", BufferUsage::STORAGE, std::as_bytes(std::span(bytes.triangles)));
  const BindGroup group = gpu().device.create_bind_group(
      {"reference",
       g.reference_layout,
       {{0, BufferBinding{nodes}}, {1, BufferBinding{triangles}}, {2, BufferBinding{g.numbers}},
        {6, place_picture.create_view({})}, {7, facing_picture.create_view({})}, {8, traced.create_view({})}}});
  // In two runs of rows, as the picture's owner may split it.
  for (const auto& [first, rows] : {std::pair{0u, 2u}, std::pair{2u, 1u}}) {
    // Eight words fill the 32 bytes of the numbers buffer. The first row and the row count travel
    // as floats beside the two reaches.
    struct {
      float reach[4];
      std::uint32_t size[4];
    } words{{CONTACT_REACH, SKY_REACH, static_cast<float>(first), static_cast<float>(rows)}, {W, H, RAYS, 0}};
    // Written before each run's submit, so each run sees its own rows though both use one buffer
    // and one bind group.
    gpu().queue.write_buffer(g.numbers, 0, std::as_bytes(std::span(&words, 1)));
    CommandEncoder encoder = gpu().device.create_command_encoder("reference");
    {
      ComputePass pass = encoder.begin_compute_pass({"reference", std::nullopt});
      pass.set_pipeline(g.reference);
      pass.set_bind_group(0, group);
      // Rounded up to whole groups of 8 x 8 pixels: 5 across and 2 or 1 down take a single group.
      pass.dispatch_workgroups((W + 7) / 8, (rows + 7) / 8);
      pass.end();
    }
    gpu().queue.submit({encoder.finish()});
    gpu().device.poll(Maintain::wait);
  }
  // A row is only 5 x 8 = 40 bytes, but the copy needs its pitch to be a multiple of 256.
  const Buffer back = gpu().device.create_buffer({"traced read", 256 * H, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
  CommandEncoder encoder = gpu().device.create_command_encoder("traced read");
  encoder.copy_texture_to_buffer({traced, 0, {0, 0, 0}}, {back, {0, 256, H}}, {W, H, 1});
  gpu().queue.submit({encoder.finish()});
  bool mapped = false;
  back.map_async(MapMode::read, 0, 0, [&](MapStatus st) { mapped = st == MapStatus::success; });
  // The callback runs inside this wait, so the flag it captures is settled before it is checked.
  gpu().device.poll(Maintain::wait);
  ASSERT_TRUE(mapped);
  const auto range = back.get_mapped_range();
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      std::uint16_t halves[4];
      std::memcpy(halves, range.data() + y * 256 + x * 8, 8);
      // What a pixel with no place holds: fully open, with 0 in the last value, where a traced
      // pixel has 1.
      std::array<float, 4> want{1, 1, 0, 0};
      const auto& p = places[y * W + x];
      if (p[3] >= 0.5f) {
        const auto& f = facings[y * W + x];
        // The picture holds facings of length 2, which the program makes whole; the host is given
        // unit ones, so the division is done here.
        const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        // The seed uses the row in the whole picture, not in the run, so the split into runs must
        // not change a pixel.
        const auto sums = host.rays_from({p[0], p[1], p[2]}, {f[0] / length, f[1] / length, f[2] / length},
                                         x * 7919u + y * 104729u, 0, 1, RAYS);
        // The first sum is the blocked share of all rays. The sky divides its blocked part by the
        // part that counts, and reads 1 when that is zero, as for the ceiling.
        want = {1.0f - sums[0] / RAYS, sums[1] > 0 ? 1.0f - sums[2] / sums[1] : 1.0f, 0, 1};
      }
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(from_half(halves[k]), want[k], 0.005f) << x << "," << y << " channel " << k;
    }
  EXPECT_FLOAT_EQ(from_half(0x3C00), 1.0f);
  // The ceiling sees no sky above it; the lone face is open.
  std::uint16_t ceiling[2], lone[2];
  // Two halves are 4 bytes: contact and sky of pixel (3, 0), and on the next line of pixel (2, 1),
  // one pitch of 256 further on.
  std::memcpy(ceiling, range.data() + 3 * 8, 4);
  std::memcpy(lone, range.data() + 256 + 2 * 8, 4);
  EXPECT_EQ(from_half(ceiling[1]), 1.0f);
  EXPECT_EQ(from_half(lone[0]), 1.0f);
  EXPECT_EQ(from_half(lone[1]), 1.0f);
  // A place 25 cm from the wall's foot is darkened by it.
  std::uint16_t by_wall;
  std::memcpy(&by_wall, range.data() + 2 * 256 + 0 * 8, 2);
  EXPECT_LT(from_half(by_wall), 0.99f);
  // The mapped range may not be read after this, so it comes last.
  back.unmap();
}

TEST_F(Trace, TexelsFlushedInOneGo) {
  Ground& g = shared_ground();
  // Given in texels of four bytes, rounded up to 256: 3 give 12 and 64 give just 256, while 65
  // give 260 and so need 512.
  EXPECT_EQ(row_pitch(3), 256u);
  EXPECT_EQ(row_pitch(64), 256u);
  EXPECT_EQ(row_pitch(65), 512u);
  std::vector<std::uint8_t> block(3 * 2 * 4);
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(100 + k);
  // Two blocks of different sizes on different layers wait together, and one flush has to send
  // both.
  g.uploads.push_back({5, 7, 1, 3, 2, block});
  g.uploads.push_back(one_texel(9, 0, 0, {1, 2, 3, 4}));
  g.flush_texels(gpu().device, gpu().queue);
  EXPECT_TRUE(g.uploads.empty());
  // The block ends at 5 + 3 = 8 across and 7 + 2 = 9 down, so this is the smallest area from the
  // corner that holds it.
  const auto back = Ground::read_back(gpu().device, gpu().queue, gpu::device::Watch::of(gpu().device), g.atlas.texture, 1, 8, 9);
  ASSERT_TRUE(back);
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t k = 0; k < 12; ++k)
      EXPECT_EQ((*back)[((7 + r) * 8 + 5) * 4 + k], block[r * 12 + k]);
  EXPECT_EQ(texel_at(gpu(), g, 0, 9, 0), (Texel{1, 2, 3, 4}));
  g.flush_texels(gpu().device, gpu().queue);  // nothing pending: nothing done
}

TEST_F(Trace, PlacesTableGrowsByPowersOfTwo) {
  Ground g = Ground::make(gpu().device);
  // A record is 16 bytes, so writing at index 2 makes the mirror (2 + 1) x 16 = 48 bytes, with the
  // capacity as it was.
  g.put_places(gpu().device, gpu().queue, 2, {{1, 2, 3, 4}});
  EXPECT_EQ(g.places_mirror.size(), 48u);
  EXPECT_EQ(g.places_capacity, 1048576u);
  // Index 100000 needs 100001 x 16 = 1600016 bytes. That is over 1048576, so the capacity doubles
  // once.
  g.put_places(gpu().device, gpu().queue, 100000, {{5, 6, 7, 8}});
  EXPECT_EQ(g.places_mirror.size(), 1600016u);
  EXPECT_EQ(g.places_capacity, 2097152u);
  EXPECT_EQ(g.places.size(), 2097152u);
  float back[4];
  std::memcpy(back, g.places_mirror.data() + 1600000, 16);
  EXPECT_EQ(back[2], 7.0f);
  // The record written before the growth, at 2 x 16 = 32, has to be there still.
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
  // A chart of 2048 x 2048 takes a whole layer, so each further one of that size needs a new
  // layer. One texel wider fits nowhere.
  EXPECT_EQ(place(2048, 2048, bake), (Place{{0, 0, 0}}));
  EXPECT_EQ(place(2048, 2048, room("R1")), (Place{{0, 0, 1}}));
  g.uploads.push_back(one_texel(3, 4, 0, {1, 2, 3, 4}));
  g.uploads.push_back(one_texel(20, 30, 1, {5, 6, 7, 8}));
  g.flush_texels(gpu().device, gpu().queue);
  // Pending when the atlas grows: sent to the old texture first, then copied.
  g.uploads.push_back(one_texel(6, 6, 1, {9, 10, 11, 12}));
  // Both layers are full, so the atlas doubles from 2 to 4; the fifth full chart below doubles it
  // again to 8, its limit.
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
  // One room holds layers 5, 6 and 7, which matters when one of them is taken back below.
  for (std::uint32_t l = 5; l < 8; ++l) EXPECT_EQ(place(2048, 2048, room("R5")), (Place{{0, 0, l}}));
  EXPECT_EQ(g.charts.owners[6], (std::vector<Owner>{room("R5")}));

  // Full at 8 layers, every one placed this frame: nothing changes.
  const auto owners = g.charts.owners;
  // Even one texel is refused: no layer has room, and one used in the current frame can't be taken
  // back.
  EXPECT_EQ(place(1, 1, room("Y")), Place{});
  EXPECT_EQ(g.charts.owners, owners);
  EXPECT_EQ(g.charts.layers, 8u);

  // Layer 5 least recently used: taken back, and R5 let go everywhere.
  g.frame = 2;
  g.charts.last_used = {1, 1, 1, 1, 1, 0, 1, 1};
  // Still pending for the layer about to change hands: it has to be sent first, and the texel is
  // found there afterwards because taking a layer back doesn't clear it.
  g.uploads.push_back(one_texel(1, 1, 5, {13, 14, 15, 16}));
  EXPECT_EQ(place(8, 8, room("Z")), (Place{{0, 0, 5}}));
  EXPECT_TRUE(g.uploads.empty());
  EXPECT_EQ(texel_at(gpu(), g, 5, 1, 1), (Texel{13, 14, 15, 16}));
  EXPECT_EQ(g.charts.owners[5], (std::vector<Owner>{room("Z")}));
  // R5 lost layer 5, so it is let go on its other layers too; owners of layers not involved stay.
  EXPECT_TRUE(g.charts.owners[6].empty());
  EXPECT_EQ(g.charts.owners[0], (std::vector<Owner>{bake}));
  EXPECT_EQ(g.charts.last_used[5], 2u);

  // A fresh start empties the layers and keeps their count, the card's
  // objects and the caches.
  const auto texture = g.atlas.texture;
  g.shapes[5] = std::make_shared<const Shapes>();
  // Kept to compare with the same call after the fresh start, which has to give the same answer.
  const auto sized = g.room_texels(1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}).second;
  g.bakes[Key{1, 0, 0, 0}] = {};
  g.put_places(gpu().device, gpu().queue, g.blocks.take(3), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  g.uploads.push_back(one_texel(0, 0, 0, {}));
  g.fresh();
  EXPECT_EQ(g.charts.layers, 8u);
  // The same texture object, not merely one of equal size: nothing is made anew on the card.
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
  // With its owners gone, layer 0 is the first to be handed out again.
  EXPECT_EQ(place(2048, 2048, bake), (Place{{0, 0, 0}}));
}

TEST(Baker, NoCard) {
  // The opener is passed in, so the failure is made up and no card is needed. The failed step
  // picks the message, and the failure's own text follows in brackets.
  auto adapter = Baker::make_through("/nonexistent", [] { return gpu::device::Opened{gpu::device::GpuFailure{gpu::device::Step::adapter, "none"}}; });
  ASSERT_FALSE(adapter);
  EXPECT_EQ(adapter.error(), "no graphics card available (none)");
  auto device = Baker::make_through("/nonexistent", [] { return gpu::device::Opened{gpu::device::GpuFailure{gpu::device::Step::device, "lost"}}; });
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "the graphics card would not open (lost)");
}

}  // namespace
}  // namespace gpu::ground::ground_test
