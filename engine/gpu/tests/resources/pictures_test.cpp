/*
 * Checks how a picture's alpha becomes one mark per texel, how questions about a rectangle are
 * answered from those marks, and how texels reach a texture. The Reached tests work on hand-made
 * marks without a card: reached() turns a rectangle into a box of texels, and all_drawn() and
 * any_solid() judge the marks inside it. The Upload tests need a card and read the texture back to
 * see how data of the wrong length and sizes of zero are handled.
 */
#include "engine/gpu/src/resources/pictures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gpu/tests/support.hpp"

namespace gpu::resources::pictures_test {
namespace {

// The cases sit on both sides of each limit: below 64 is clear, 64 to 191 see-through, and 192 and
// up solid.
TEST(Marks, AlphaDecidesClearSeeThroughAndSolid) {
  for (auto [alpha, mark] : {std::pair{0, CLEAR}, std::pair{63, CLEAR}, std::pair{64, SEE_THROUGH},
                             std::pair{191, SEE_THROUGH}, std::pair{192, SOLID}, std::pair{255, SOLID}}) {
    EXPECT_EQ(mark_of(static_cast<std::uint8_t>(alpha)), mark) << alpha;
  }
  // Two texels, the second's alpha past the data; then a third not there at all.
  const std::vector<std::uint8_t> texels{9, 9, 9, 200, 9, 9, 9};
  // A texel's alpha is its fourth byte, so the second's would be byte 7 of a list that ends at 6.
  // The result has a mark for each texel of the size asked, however short the data.
  EXPECT_EQ(marks_of(3, 1, 1, texels), (std::vector<std::uint8_t>{SOLID, CLEAR, CLEAR}));
}

// A picture with the given marks, as the loader leaves it.
GpuPicture marked(std::uint32_t width, std::uint32_t height, std::uint32_t layers, std::vector<std::uint8_t> marks) {
  GpuPicture p;
  p.width = width;
  p.height = height;
  p.layers = layers;
  // One mark per texel, row by row and layer after layer. The caller has to pass width × height ×
  // layers of them for the questions below to make sense.
  p.marks = std::make_shared<const std::vector<std::uint8_t>>(std::move(marks));
  return p;
}

TEST(Reached, TheBoxIsOneTexelWiderOnEverySideAndInsideThePicture) {
  const GpuPicture p = marked(64, 64, 1, std::vector<std::uint8_t>(64 * 64, SOLID));
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::uint32_t layer;
    Rectangle r;
    std::optional<TexelBox> box;
  };
  // Both ends of a box are included. In the second case x runs from 10.5 to 20.9, whose whole
  // parts 10 and 20 widen to 9 and 21. Huge finite values are clamped to the edge texels, while an
  // infinity or a NaN gives no box, as does a layer the picture lacks.
  for (const Case& c : {Case{0, {0, 0, 16, 16}, TexelBox{0, 0, 17, 17}},
                        Case{0, {10.5f, 3.2f, 20.9f, 3.8f}, TexelBox{9, 2, 21, 4}},
                        Case{0, {100, 5, 120, 6}, TexelBox{63, 4, 63, 7}},
                        Case{0, {-30, -1e30f, 1e30f, -5}, TexelBox{0, 0, 63, 0}},
                        Case{1, {0, 0, 1, 1}, std::nullopt},
                        Case{0, {0, 0, inf, 1}, std::nullopt},
                        Case{0, {nan, 0, 1, 1}, std::nullopt}}) {
    EXPECT_EQ(p.reached(c.layer, c.r), c.box) << c.r[0] << " " << c.r[1] << " " << c.r[2] << " " << c.r[3];
  }
}

TEST(Reached, APictureWithoutMarksAnswersWithoutReading) {
  // Without marks both answers take the careful side: not known to be all drawn, and possibly
  // solid. A layer past the count gets the same answers, and layer 2 of three is the last real
  // one.
  GpuPicture canvas;
  canvas.width = canvas.height = 8;
  EXPECT_EQ(canvas.reached(0, {0, 0, 1, 1}), std::nullopt);
  EXPECT_FALSE(canvas.all_drawn(0, {0, 0, 1, 1}, false));
  EXPECT_TRUE(canvas.any_solid(0, {0, 0, 1, 1}));
  // A layer past the count on a marked picture of three layers.
  const GpuPicture p = marked(2, 2, 3, std::vector<std::uint8_t>(12, SOLID));
  EXPECT_FALSE(p.all_drawn(3, {0, 0, 1, 1}, false));
  EXPECT_TRUE(p.any_solid(3, {0, 0, 1, 1}));
  EXPECT_TRUE(p.all_drawn(2, {0, 0, 1, 1}, true));
}

TEST(Reached, AllDrawnAndAnySolidReadTheLayersBox) {
  // 8 × 4, two layers: layer 0 see-through but for one solid texel at
  // (6, 3) and a clear one at (0, 0); layer 1 all solid.
  std::vector<std::uint8_t> marks(8 * 4 * 2, SEE_THROUGH);
  // The texel (x, y) of a layer is at layer × 32 + y × 8 + x, so (6, 3) is mark 30 and layer 1
  // starts at 32.
  marks[0] = CLEAR;
  marks[3 * 8 + 6] = SOLID;
  for (int t = 32; t < 64; ++t) marks[t] = SOLID;
  const GpuPicture p = marked(8, 4, 2, marks);
  struct Case {
    std::uint32_t layer;
    Rectangle r;
    // Here drawn and solid are the two forms of all_drawn(): with false a see-through texel is
    // enough, with true each texel has to be solid.
    bool drawn, solid, any;
  };
  for (const Case& c : {Case{0, {2, 1, 3, 1}, true, false, false},   // columns 1-4, rows 0-2
                        Case{0, {1, 1, 3, 1}, false, false, false},  // reaches (0, 0)
                        Case{0, {5, 2, 5, 2}, true, false, true},    // reaches (6, 3)
                        Case{1, {0, 0, 7, 3}, true, true, true}}) {
    EXPECT_EQ(p.all_drawn(c.layer, c.r, false), c.drawn) << c.r[0];
    EXPECT_EQ(p.all_drawn(c.layer, c.r, true), c.solid) << c.r[0];
    EXPECT_EQ(p.any_solid(c.layer, c.r), c.any) << c.r[0];
  }
}

TEST(Reached, AnySolidAnswersFromItsCacheForEveryRectangleReachingTheBox) {
  auto marks = std::make_shared<std::vector<std::uint8_t>>(16 * 16, CLEAR);
  GpuPicture p = marked(16, 16, 1, {});
  // The test keeps its own writable pointer to the marks that the picture sees as const, which
  // lets it change them behind the cache.
  p.marks = marks;
  EXPECT_FALSE(p.any_solid(0, {4, 4, 6, 6}));
  // Marks never change once set; changing them here shows the second
  // answer is the kept one, also for another rectangle with the same box.
  (*marks)[5 * 16 + 5] = SOLID;
  // The whole parts are again 4, 4, 6, 6, so the box is 3 to 7 both ways, as before. The cache
  // goes by box, and the solid texel (5, 5) inside goes unseen. Marks must therefore stay as they
  // are once a question has been asked.
  EXPECT_FALSE(p.any_solid(0, {4.5f, 4.9f, 6.2f, 6.7f}));
  EXPECT_EQ(p.solid_cache.size(), 1u);
  // The right side moves from 7 to 8, which makes a new box, so the marks are read and the solid
  // texel is found.
  EXPECT_TRUE(p.any_solid(0, {4, 4, 7, 6})) << "another box is read";
  EXPECT_EQ(p.solid_cache.size(), 2u);
}

class Upload : public gpu::testing::GpuTest {};

// Short data, and none at all (a picture whose record is missing).
TEST_F(Upload, ShortDataIsPaddedWithZerosToTheWholeSize) {
  std::vector<std::uint8_t> some(10'000);
  // Values run from 1 to 251 and never hit 0, so padding can't pass for data. The period of 251
  // also differs from the 256-byte row, so a shifted row would show.
  for (std::size_t i = 0; i < some.size(); ++i) some[i] = static_cast<std::uint8_t>(1 + i % 251);
  for (const std::vector<std::uint8_t>& texels : {some, std::vector<std::uint8_t>{}}) {
    gpu_backend::Texture t = texture_of(gpu().device, gpu().queue, raised(64, 32, 2), texels, "picture",
                                        gpu_backend::TextureUsage::COPY_SRC);
    EXPECT_EQ(t.size().depth_or_array_layers, 2u);
    gpu_backend::Buffer back = gpu().device.create_buffer(
        {"test read", 16'384, gpu_backend::BufferUsage::COPY_DST | gpu_backend::BufferUsage::COPY_SRC});
    gpu_backend::CommandEncoder e = gpu().device.create_command_encoder("test read");
    // A row is 64 × 4 = 256 bytes with no gap, and 32 rows make a layer, so byte i of the buffer
    // is byte i of the texels given. The whole is 16,384 bytes, and the 10,000 end inside the
    // second layer.
    e.copy_texture_to_buffer({t, 0, {0, 0, 0}, gpu_backend::TextureAspect::all}, {back, {0, 256, 32}}, {64, 32, 2});
    gpu().queue.submit({e.finish()});
    std::vector<std::byte> bytes = gpu::testing::read_buffer(gpu(), back, 16'384);
    ASSERT_EQ(bytes.size(), 16'384u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint8_t expected = i < texels.size() ? texels[i] : 0;
      ASSERT_EQ(static_cast<std::uint8_t>(bytes[i]), expected) << i << " of " << texels.size() << " given";
    }
  }
}

TEST_F(Upload, LongDataIsCutAndZeroSizesAreRaised) {
  const std::vector<std::uint8_t> texels{1, 2, 3, 4, 5, 6, 7, 8};
  // raised() turns 0 × 1 × 0 into 1 × 1 × 1, which takes four of the eight bytes.
  gpu_backend::Texture t = texture_of(gpu().device, gpu().queue, raised(0, 1, 0), texels, "picture",
                                      gpu_backend::TextureUsage::COPY_SRC);
  EXPECT_EQ(t.width(), 1u);
  auto back = gpu::device::read_texture(gpu(), t, gpu_backend::TextureFormat::rgba8unorm, 1, 1);
  EXPECT_EQ(back.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));

  gpu_backend::BindGroupLayout layout = make_picture_layout(gpu().device);
  // Here the zeros go in as they are and are raised inside. Eight bytes are also too few for the
  // three texels, which need twelve.
  GpuPicture p = upload_texels(gpu().device, gpu().queue, layout, 0, 3, 0, texels, "picture");
  EXPECT_EQ(p.width, 1u);
  EXPECT_EQ(p.height, 3u);
  EXPECT_EQ(p.layers, 1u);
  EXPECT_EQ(p.detail, (std::array<std::uint32_t, 2>{1, 1}));
  // Marks are not made on this path, so such a picture gives the careful answers tested above.
  EXPECT_FALSE(p.marks);
  EXPECT_TRUE(p.bind_group);
}

}  // namespace
}  // namespace gpu::resources::pictures_test
