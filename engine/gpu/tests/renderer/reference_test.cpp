/*
 * Traces small pictures of places and facings against a tree of triangles and checks how open each
 * place comes out. The fixture uploads the two input pictures, trace_bands fills the third, and
 * traced reads that one back as floats. In a traced pixel, channel 0 falls near a contact, channel
 * 1 falls where sky is hidden, and channel 3 is 1 where the place was traced. The wall case runs
 * twice, with plain triangles and with a character's posed mesh, against the same bounds.
 */
#include "engine/gpu/src/renderer/looks_frame.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_renderer_reference_test {
namespace {

using namespace gpu_backend;
using gpu::ground::Point;
using gpu::ground::Triangle;

class Reference : public gpu::testing::GpuTest {
 protected:
  static constexpr std::uint32_t SIDE = 8;

  // 8 x 8 pictures: places (xyz, a 1 where traced) and facings from the host.
  gpu::looks::ReferencePictures pictures(const std::vector<std::array<float, 4>>& places,
                                         const std::array<float, 3>& facing) {
    const Device& d = gpu().device;
    const auto picture = [&](const char* label, TextureFormat format, std::uint32_t usage) {
      return d.create_texture({label, {SIDE, SIDE, 1}, 1, 1, TextureDimension::d2, format, usage});
    };
    // The two input pictures are written from the host and then sampled. The traced one is written
    // by the GPU as storage and copied out for reading, hence its different usage.
    constexpr std::uint32_t FILLED = TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST;
    const Texture p = picture("reference places", TextureFormat::rgba32float, FILLED);
    const Texture f = picture("reference facings", TextureFormat::rgba16float, FILLED);
    const Texture t = picture("reference traced", TextureFormat::rgba16float,
                              TextureUsage::TEXTURE_BINDING | TextureUsage::STORAGE_BINDING | TextureUsage::COPY_SRC);
    // A row is SIDE pixels of four 32-bit floats, 16 * 8 = 128 bytes. The facings below use four
    // 16-bit halves a pixel, so their row is 64 bytes.
    gpu().queue.write_texture({p}, std::as_bytes(std::span(places)), {0, 16 * SIDE, 0}, {SIDE, SIDE, 1});
    std::vector<std::uint16_t> facings;
    for (std::uint32_t i = 0; i < SIDE * SIDE; ++i)
      for (float v : {facing[0], facing[1], facing[2], 0.0f}) facings.push_back(gpu::testing::half(v));
    gpu().queue.write_texture({f}, std::as_bytes(std::span(facings)), {0, 8 * SIDE, 0}, {SIDE, SIDE, 1});
    gpu::looks::ReferencePictures out;
    out.width = out.height = SIDE;
    // Only views leave this method; the textures are locals. The reading back later reaches its
    // texture through the view.
    out.places = p.create_view();
    out.facings = f.create_view();
    out.traced = t.create_view();
    return out;
  }
  std::vector<std::array<float, 4>> traced(const gpu::looks::ReferencePictures& p) {
    const auto back = gpu::device::read_texture(gpu(), p.traced.texture(), TextureFormat::rgba16float, SIDE, SIDE);
    std::vector<std::array<float, 4>> out(SIDE * SIDE);
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t k = 0; k < 4; ++k) {
        // A pixel is four halves in 8 bytes and rows follow each other without padding: pixel 9,
        // channel 1 starts at byte 8 * 9 + 2 * 1 = 74.
        std::uint16_t h;
        std::memcpy(&h, back.bytes.data() + 8 * i + 2 * k, 2);
        out[i][k] = gpu::testing::half_value(h);
      }
    return out;
  }
};

// Places on the floor y = 0, x from 0.05 m in steps of 0.25 m along a row;
// the last row left out (nothing drawn there).
std::vector<std::array<float, 4>> floor_places() {
  std::vector<std::array<float, 4>> out;
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      out.push_back({0.05f + 0.25f * static_cast<float>(x), 0.0f, 0.0f, y == 7 ? 0.0f : 1.0f});
  return out;
}

TEST_F(Reference, NoShapesLeaveEveryPlaceOpenAndAnUndrawnPixelUntraced) {
  gpu::ground::Ground ground = gpu::ground::Ground::make(gpu().device);
  const auto p = pictures(floor_places(), {0, -1, 0});
  const gpu::ground::Tree tree = gpu::ground::Tree::of_sided({}, {});
  gpu::renderer::trace_bands(gpu().device, gpu().queue, ground, tree, p, 1.0f);
  const auto t = traced(p);
  // Pixels 0 to 55 are the seven rows with a place, and 56 to 63 are the row whose places have
  // alpha 0. Both come out fully open, so only the last channel tells a traced pixel from one left
  // alone.
  for (std::uint32_t i = 0; i < 56; ++i) EXPECT_EQ(t[i], (std::array<float, 4>{1, 1, 0, 1})) << i;
  for (std::uint32_t i = 56; i < 64; ++i) EXPECT_EQ(t[i], (std::array<float, 4>{1, 1, 0, 0})) << i;
}

// The wall is the room's shapes, or a character's part posed by its bone:
// an upright sheet turned to stand on the floor at x 0 from its own x-y
// plane closes the floor in as the wall does.
TEST_F(Reference, AFloorAgainstAWallIsClosedInNearTheCorner) {
  // The floor (y 0) and a wall standing on it at x 0, 2 m high (the world's up is -y).
  const std::vector<Triangle> floor = {Triangle{Point{-2, 0, -2}, Point{2, 0, -2}, Point{-2, 0, 2}},
                                       Triangle{Point{2, 0, -2}, Point{2, 0, 2}, Point{-2, 0, 2}}};
  const std::vector<Triangle> wall = {Triangle{Point{0, 0, -2}, Point{0, -2, -2}, Point{0, 0, 2}},
                                      Triangle{Point{0, -2, -2}, Point{0, -2, 2}, Point{0, 0, 2}}};
  engine::assets::Mesh sheet;
  sheet.positions = {-2, 0, 0, 2, 0, 0, -2, -2, 0, 2, -2, 0};
  sheet.bones = {0, 0, 0, 0};
  sheet.indices = {0, 1, 2, 2, 1, 3};
  engine::scene::Character c;
  c.bones.resize(2);
  // The matrix swaps x and z: the sheet's corner (2, 0, 0) lands on (0, 0, 2) and (-2, -2, 0) on
  // (0, -2, -2), the corners of the wall above.
  c.bones[1].turn = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  c.parts.push_back({engine::scene::MeshName("meshes/sheet"), 1});
  for (const bool posed : {false, true}) {
    SCOPED_TRACE(posed ? "a character's posed sheet" : "the room's wall");
    // Made anew for each pass, so the second result cannot rest on anything the first one left in
    // the ground.
    gpu::ground::Ground ground = gpu::ground::Ground::make(gpu().device);
    const auto p = pictures(floor_places(), {0, -1, 0});
    std::vector<Triangle> shapes = floor;
    if (posed) {
      gpu::renderer::character_triangles(c, [&](const engine::scene::MeshName&) { return &sheet; }, shapes);
    } else {
      shapes.insert(shapes.end(), wall.begin(), wall.end());
    }
    // character_triangles appends to the floor already in shapes, so both passes must come to two
    // floor and two wall triangles.
    ASSERT_EQ(shapes.size(), 4u);
    const gpu::ground::Tree tree = gpu::ground::Tree::of_sided(shapes, {});
    gpu::renderer::trace_bands(gpu().device, gpu().queue, ground, tree, p, 1.0f);
    const auto t = traced(p);
    // Row 3 stands for any drawn row, as the places do not vary with y. Column 0 lies 0.05 m from
    // the wall and column 7 lies 0.05 + 7 * 0.25 = 1.8 m away.
    const auto at = [&](std::uint32_t x) { return t[3 * 8 + x]; };
    EXPECT_EQ(at(0)[3], 1.0f);
    EXPECT_LT(at(0)[0], 0.95f) << "contact beside the wall";
    EXPECT_LT(at(0)[1], 1.0f) << "the wall hides part of the sky";
    EXPECT_GT(at(7)[0], at(0)[0]) << "more open away from the wall";
    EXPECT_EQ(at(7)[0], 1.0f) << "beyond the contact's reach";
  }
}

}  // namespace
}  // namespace engine_gpu_renderer_reference_test
