/*
 * Reads textures back through a buffer the caller holds between reads, and compares the bytes with
 * a plain read_texture of the same texture. One test follows the identity and size of the held
 * buffer through reads of equal, smaller and larger size. The other makes a read run out of time
 * and checks what it returns, what is left in the ReadBuffer and that a later read works again.
 */
#include "engine/gpu/src/kept_read.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::device {
namespace {

using namespace std::chrono_literals;
using gpu_backend::TextureFormat;

class KeptRead : public gpu::testing::GpuTest {};

// A texture of `w` × `h` texels whose bytes count up from `seed`.
gpu_backend::Texture filled(Gpu& g, std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
  gpu_backend::Texture t = g.device.create_texture(
      {"read me", {w, h, 1}, 1, 1, gpu_backend::TextureDimension::d2, TextureFormat::rgba8unorm,
       gpu_backend::TextureUsage::COPY_SRC | gpu_backend::TextureUsage::COPY_DST});
  std::vector<std::uint8_t> texels(std::size_t{w} * h * 4);
  // The cast wraps at 256. Seeds 1 and 9 set every byte of two equally large textures 8 apart, so
  // stale bytes from an earlier read cannot pass.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(seed + i * 5);
  g.queue.write_texture({t, 0, {}, gpu_backend::TextureAspect::all}, gpu::testing::bytes_of(texels), {0, w * 4, h},
                        {w, h, 1});
  return t;
}

TEST_F(KeptRead, OneBufferServesEveryReadOfASizeAndGrowsForALargerOne) {
  Gpu& g = gpu();
  ReadBuffer kept;
  const gpu_backend::Texture a = filled(g, 70, 5, 1);
  const gpu_backend::Texture b = filled(g, 70, 5, 9);
  const ReadBack first = read_texture_kept(g, kept, a, TextureFormat::rgba8unorm, 70, 5);
  ASSERT_TRUE(first.came_back);
  EXPECT_EQ(first.bytes, read_texture(g, a, TextureFormat::rgba8unorm, 70, 5).bytes);
  const gpu_backend::Buffer made = kept.buffer;
  // A row of 70 × 4 = 280 bytes pads to 512, and five rows take 2560.
  EXPECT_EQ(kept.size, 512u * 5);  // rows padded to 256 bytes
  // The second picture comes through the same buffer with its own bytes.
  const ReadBack second = read_texture_kept(g, kept, b, TextureFormat::rgba8unorm, 70, 5);
  EXPECT_TRUE(kept.buffer == made);
  EXPECT_EQ(second.bytes, read_texture(g, b, TextureFormat::rgba8unorm, 70, 5).bytes);
  EXPECT_NE(second.bytes, first.bytes);
  // A smaller read fits; a larger one makes a larger buffer.
  EXPECT_EQ(read_texture_kept(g, kept, a, TextureFormat::rgba8unorm, 3, 2).bytes.size(), 24u);
  // Two padded rows need 512 of the 2560 bytes held, while the result has the padding removed: 3 ×
  // 2 × 4 = 24.
  EXPECT_TRUE(kept.buffer == made);
  const gpu_backend::Texture c = filled(g, 70, 9, 4);
  EXPECT_EQ(read_texture_kept(g, kept, c, TextureFormat::rgba8unorm, 70, 9).bytes,
            read_texture(g, c, TextureFormat::rgba8unorm, 70, 9).bytes);
  EXPECT_FALSE(kept.buffer == made);
  EXPECT_EQ(kept.size, 512u * 9);
}

TEST_F(KeptRead, AReadThatDoesNotComeBackLetsItsBufferGo) {
  Gpu& g = gpu();
  ReadBuffer kept;
  const gpu_backend::Texture t = filled(g, 4, 4, 0);
  ASSERT_TRUE(read_texture_kept(g, kept, t, TextureFormat::rgba8unorm, 4, 4).came_back);
  gpu::testing::HeldCard held(g);
  // With the card held the copy cannot finish, so the 20 ms limit below runs out.
  held.hold();
  {
    engine::log::Capture capture;
    const ReadBack late = read_texture_kept_within(g, kept, t, TextureFormat::rgba8unorm, 4, 4, 20ms);
    EXPECT_FALSE(late.came_back);
    // A late read still has its full 4 × 4 × 4 = 64 bytes, all zero. The texture's own bytes run
    // 0, 5, 10, so they could not match.
    EXPECT_EQ(late.bytes, std::vector<std::uint8_t>(64, 0));
  }
  EXPECT_FALSE(kept.buffer);  // its mapping may still come: never reused
  held.release();
  settle(g.device);
  const ReadBack again = read_texture_kept(g, kept, t, TextureFormat::rgba8unorm, 4, 4);
  EXPECT_TRUE(again.came_back);
  EXPECT_EQ(again.bytes, read_texture(g, t, TextureFormat::rgba8unorm, 4, 4).bytes);
}

}  // namespace
}  // namespace gpu::device
