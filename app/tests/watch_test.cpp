#include "app/src/watch.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <variant>

namespace quellmoor_vantorel::watch {
namespace {

using gpu::renderer::Named;

Named effect(std::uint64_t id) { return {std::nullopt, std::nullopt, id, 0, Named::effect}; }

// Numbers are given in the order records are first seen, each with one N line.
TEST(Watch, RecordsAreNumberedOnce) {
  Watch w;
  const gpu::resources::Ids meshes{{"meshes/gate", 3}, {"meshes/wall", 4}};
  const gpu::resources::Ids pictures{{"pictures3d/leaf", 9}};
  std::string text;
  EXPECT_EQ(w.number(meshes, pictures, {4, std::nullopt, 0x1'0000'0002ull, 0, Named::room}, text), 1u);
  EXPECT_EQ(w.number(meshes, pictures, {3, 9, 0xab, 2, Named::character}, text), 2u);
  EXPECT_EQ(w.number(meshes, pictures, {7, 1, 0xab, 2, Named::character}, text), 3u);  // unknown names
  EXPECT_EQ(text,
            "N 1 room:100000002:meshes/wall:0:-\n"
            "N 2 character:ab:meshes/gate:2:pictures3d/leaf\n"
            "N 3 character:ab:-:2:-\n");
  // Seen again, in a later picture: the same number, no line.
  text.clear();
  EXPECT_EQ(w.number(meshes, pictures, {3, 9, 0xab, 2, Named::character}, text), 2u);
  EXPECT_TRUE(text.empty());
  // Effects count by the top 16 bits of their identity alone.
  EXPECT_EQ(w.number(meshes, pictures, effect(0x0012'0000'0000'0001ull), text), 4u);
  EXPECT_EQ(w.number(meshes, pictures, effect(0x0012'0000'0000'ffffull), text), 4u);
  EXPECT_EQ(w.number(meshes, pictures, {std::nullopt, std::nullopt, 0x12, 0, Named::model}, text), 5u);
  EXPECT_EQ(w.number(meshes, pictures, {std::nullopt, std::nullopt, 0x12, 0, Named::item}, text), 6u);
  text.clear();
  EXPECT_EQ(w.number(meshes, pictures, effect(0x0012'0000'0000'0000ull | (1ull << 47)), text), 4u);
  EXPECT_EQ(w.number(meshes, pictures, effect(0x0013'0000'0000'0000ull), text), 7u);
  EXPECT_EQ(text, "N 7 effect:13:-:0:-\n");
}

TEST(Watch, TheSeventhRecordAnEffectWithNothingNamed) {
  Watch w;
  std::string text;
  for (std::uint64_t i = 1; i <= 6; ++i) w.number({}, {}, {std::nullopt, std::nullopt, i, 0, Named::model}, text);
  text.clear();
  EXPECT_EQ(w.number({}, {}, effect(0x0012'3456'789a'bcdeull), text), 7u);
  EXPECT_EQ(text, "N 7 effect:12:-:0:-\n");
}

std::uint16_t half(float v) { return std::bit_cast<std::uint16_t>(static_cast<_Float16>(v)); }

// The tally on the card over hand-made names, plain and shaken pictures of
// 16 × 8: nothing drawn in columns 0-3, record 0 in 4-7 but for record 5 at
// (6, 3), record 1025 (beyond 1024 slots) in 8-15; the plain picture red
// but for a black column 0; the shaken one differs in column 5.
TEST(Watch, TheTallyCountsEachRecordsPixels) {
  gpu::device::Opened opened = gpu::device::Gpu::headless();
  if (!std::holds_alternative<gpu::device::Gpu>(opened)) GTEST_SKIP() << "no card";
  const gpu::device::Gpu& gpu = std::get<gpu::device::Gpu>(opened);
  Watch w;
  w.tally = gpu::tally::Tally::make(gpu.device);
  const std::uint32_t W = 16, H = 8;
  const gpu::tally::Sized& sized = w.tally.sized(gpu.device, W, H, gpu_backend::TextureFormat::rgba8unorm);
  std::vector<std::uint16_t> names(W * H * 4, 0);
  std::vector<std::uint8_t> plain(W * H * 4, 0), shaken;
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      std::uint16_t* n = &names[(y * W + x) * 4];
      float record_x = 0, record_y = 0;
      if (x >= 8) record_x = record_y = 1;
      if (x == 6 && y == 3) record_x = 5;
      if (x >= 4) {
        n[0] = half(record_x);
        n[1] = half(record_y);
        n[2] = half(1.0f);
      }
      n[3] = half(1.0f);
      std::uint8_t* p = &plain[(y * W + x) * 4];
      p[0] = x == 0 ? 0 : 200;
      p[3] = 255;
    }
  }
  shaken = plain;
  for (std::uint32_t y = 0; y < H; ++y) shaken[(y * W + 5) * 4 + 1] = 7;
  // Alpha alone differing is no change of colour.
  for (std::uint32_t y = 0; y < H; ++y) shaken[(y * W + 9) * 4 + 3] = 1;
  const auto put = [&](const gpu_backend::Texture& t, std::span<const std::byte> bytes, std::uint32_t texel) {
    gpu.queue.write_texture({t, 0, {0, 0, 0}, gpu_backend::TextureAspect::all}, bytes, {0, texel * W, H}, {W, H, 1});
  };
  put(sized.names, std::as_bytes(std::span(names)), 8);
  put(sized.plain, std::as_bytes(std::span(plain)), 4);
  put(sized.shaken, std::as_bytes(std::span(shaken)), 4);
  const std::vector<std::uint32_t> counts = w.count(gpu, sized, {0, 0, W - 1, H - 1}, 1024);
  ASSERT_EQ(counts.size(), 4096u);
  // Slot 0: 32 undrawn pixels and 64 beyond the array; column 0 is black; it touches the edge.
  EXPECT_EQ((std::vector<std::uint32_t>(counts.begin(), counts.begin() + 4)), (std::vector<std::uint32_t>{96, 0, 88, 1}));
  EXPECT_EQ((std::vector<std::uint32_t>(counts.begin() + 4, counts.begin() + 8)), (std::vector<std::uint32_t>{31, 8, 31, 1}));
  EXPECT_EQ((std::vector<std::uint32_t>(counts.begin() + 24, counts.begin() + 28)), (std::vector<std::uint32_t>{1, 0, 1, 0}));
  std::uint64_t total = 0;
  for (std::size_t s = 0; s < 1024; ++s) total += counts[4 * s];
  EXPECT_EQ(total, std::uint64_t{W} * H);
  // Counted afresh: the same again, not doubled.
  EXPECT_EQ(w.count(gpu, sized, {0, 0, W - 1, H - 1}, 1024), counts);
}

}  // namespace
}  // namespace quellmoor_vantorel::watch
