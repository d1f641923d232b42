/*
 * Checks how a Scratch packs records as bytes, adds the fog's extra draw and merges effect corners
 * into runs, then how Belt and Grow carry bytes into device buffers. The light, order and check
 * fields are state set on the Scratch before a call to record, which returns the index of the
 * record it appended. lay_out_items turns the gathered commands and corners into the final corner
 * list, and clear empties the Scratch. Uploads keep one order: write into an encoder, finish the
 * belt, submit the encoder, recall the belt.
 */
#include "engine/gpu/src/renderer/records.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gpu/src/renderer/grow.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_renderer_records_test {
namespace {

using namespace gpu::renderer;

// Copies the value out with memcpy, since the bytes hold no T object and the offset need not suit
// T's alignment. No bounds are checked, so offset + sizeof(T) must lie within bytes.
template <typename T>
T at(const std::vector<std::byte>& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

TEST(Records, ARecordsFieldsLieAtTheirOffsets) {
  Scratch s;
  s.light = {0.25f, 1.0f, 0.0f, 0.0f};
  s.orders_wanted = true;
  s.order = {3, 1, 0.5f, 0};
  s.checks = true;
  s.check_number = 7;
  s.check_flags = 2;
  EXPECT_EQ(s.record({Vec4{1, 2, 3, 4}, Vec4{5, 6, 7, 8}, Vec4{9, 10, 11, 12}}, {0.1f, 0.2f, 0.3f, 0.5f},
                     {20, 21, 1, 1}, {0x8003'0002u, 3, 1, 2}, {0.75f, 0.01f, 1, -4}),
            0u);
  // The light is state on the Scratch and not an argument, so it is cleared between the two calls:
  // record 0 then reads 1.0 at LIGHT + 4 and record 1 reads 0.0.
  s.light = {};
  EXPECT_EQ(s.record({}, {}, {}, {}, {}), 1u);
  ASSERT_EQ(s.records.size(), 2 * RECORD);
  const auto& r = s.records;
  EXPECT_EQ(at<float>(r, record_at::WORLD0 + 12), 4.0f);
  EXPECT_EQ(at<float>(r, record_at::WORLD1), 5.0f);
  EXPECT_EQ(at<float>(r, record_at::WORLD2 + 8), 11.0f);
  EXPECT_EQ(at<float>(r, record_at::COLOUR + 12), 0.5f);
  EXPECT_EQ(at<std::uint32_t>(r, record_at::BONES), 20u);
  EXPECT_EQ(at<std::uint32_t>(r, record_at::BONES + 4), 21u);
  EXPECT_EQ(at<std::uint32_t>(r, record_at::TEXELS), 0x8003'0002u);
  EXPECT_EQ(at<std::uint32_t>(r, record_at::TEXELS + 12), 2u);
  EXPECT_EQ(at<float>(r, record_at::EXTRA + 12), -4.0f);
  EXPECT_EQ(at<float>(r, record_at::LIGHT + 4), 1.0f);
  EXPECT_EQ(at<float>(r, RECORD + record_at::LIGHT + 4), 0.0f);
  // One order and one check a record; one light layer counted.
  EXPECT_EQ(s.orders.size(), 2 * 16u);
  EXPECT_EQ(at<float>(s.orders, 0), 3.0f);
  ASSERT_EQ(s.check_words.size(), 2u);
  EXPECT_EQ(s.check_words[0], (UVec4{7, 2, 0, 0}));
  EXPECT_EQ(s.light_layers, 1u);
  EXPECT_TRUE(s.any_light_layer);
  s.clear();
  EXPECT_TRUE(s.records.empty());
  EXPECT_EQ(s.light_layers, 0u);
}

// The part that cuts adds one blended command while the fog is on. The two later calls, one
// without fog and one with a part that cuts nothing, must leave the count at 1.
TEST(Records, TheFogsSecondWrite) {
  Scratch s;
  Cmd part;
  part.cuts = 1;
  part.picture = 4;
  s.add_draw(part, 0.8f, {1, 0, 0, 0}, 3, 2, {0, 0, 0, 0}, false, true);  // lit as an item, fog on
  ASSERT_EQ(s.blended.size(), 1u);
  EXPECT_EQ(s.blended[0].marks, 2);
  EXPECT_EQ(s.blended[0].blend, 1);
  EXPECT_EQ(at<float>(s.records, record_at::COLOUR + 12), 0.5f);
  EXPECT_EQ(at<std::uint32_t>(s.records, record_at::TEXELS + 4), 6u);
  s.add_draw(part, 0.8f, {}, 3, 2, {}, false, false);  // fog off
  part.cuts = 0;
  s.add_draw(part, 0.8f, {}, 3, 2, {}, true, true);  // cuts nothing
  EXPECT_EQ(s.blended.size(), 1u);
}

// An effect of six corners whose `bone` words are junk until laid out.
void effect(Scratch& s, std::vector<Cmd>& list, std::uint32_t picture, std::uint8_t blend) {
  Cmd c;
  c.run = 1;
  // Taken before the resize below, so it is the index of this effect's own first corner: 0 for the
  // first effect, 6 for the second, 12 for the third.
  c.mesh = static_cast<std::uint32_t>(s.corners.size() / CORNER);
  c.first = 6;
  c.picture = picture;
  c.blend = blend;
  c.record = s.record({}, {}, {}, {}, {});
  s.corners.resize(s.corners.size() + 6 * CORNER, std::byte{0x5A});
  list.push_back(c);
}

// Seven effects of six corners get records 0 to 6 in the order of the calls; record 1 is the
// opaque one. Laid out, record 1 takes corners 0 to 5, records 0, 2 and 3 take 6 to 23 as one run,
// record 4 takes 24 to 29, record 5 takes 30 to 35 and record 6 takes 36 to 41. Each laid corner's
// bone word is its record's index with EFFECT set, which is how corners in a merged run still find
// their own record.
TEST(Records, LayingOutMergesLikeEffectsAndKeepsTheListsApart) {
  Scratch s;
  effect(s, s.blended, 1, 1);
  effect(s, s.opaque, 1, 1);
  effect(s, s.blended, 1, 1);
  effect(s, s.blended, 1, 1);
  effect(s, s.blended, 2, 1);
  effect(s, s.blended, 1, 1);
  Cmd mesh;
  mesh.mesh = 9;
  s.blended.push_back(mesh);
  effect(s, s.blended, 1, 1);
  s.lay_out_items();
  // The opaque list's corners first.
  ASSERT_EQ(s.opaque.size(), 1u);
  EXPECT_EQ(s.opaque[0].mesh, 0u);
  EXPECT_EQ(at<std::uint32_t>(s.laid_corners, CORNER_BONE), 1u | EFFECT);
  // The first blended effects are not merged with the opaque one; the next
  // two are not merged with the first (their corners do not follow on).
  ASSERT_EQ(s.blended.size(), 5u);
  EXPECT_EQ(s.blended[0].mesh, 6u);
  EXPECT_EQ(s.blended[0].first, 18u);  // records 0, 2 and 3 in one run
  EXPECT_EQ(at<std::uint32_t>(s.laid_corners, 6 * CORNER + CORNER_BONE), 0u | EFFECT);
  EXPECT_EQ(at<std::uint32_t>(s.laid_corners, 12 * CORNER + CORNER_BONE), 2u | EFFECT);
  EXPECT_EQ(at<std::uint32_t>(s.laid_corners, 23 * CORNER + CORNER_BONE), 3u | EFFECT);
  EXPECT_EQ(s.blended[1].picture, 2u);  // another picture breaks the run
  // Record 5 has the picture of the first run but stays a draw of its own, because record 4 with
  // picture 2 was listed between them and the list's order is kept.
  EXPECT_EQ(s.blended[2].first, 6u);
  EXPECT_EQ(s.blended[3].run, 0u);  // a mesh stays as it is
  EXPECT_EQ(s.blended[3].mesh, 9u);
  // Records 5 and 6 share a picture and their corners follow on, yet the mesh listed between them
  // keeps them two draws.
  EXPECT_EQ(s.blended[4].mesh, 36u);
  EXPECT_EQ(s.laid_corners.size(), 42 * CORNER);
  // Everything but the bone word is copied whole.
  EXPECT_EQ(s.laid_corners[0], std::byte{0x5A});
}

class BeltTest : public gpu::testing::GpuTest {};

TEST_F(BeltTest, WritesRoundUpToFourWithZerosAndGrowByPowersOfTwo) {
  using namespace gpu_backend;
  const std::vector<std::byte> full(16, std::byte{0xFF});
  const Buffer target = gpu().device.create_buffer_init("target", BufferUsage::COPY_DST | BufferUsage::COPY_SRC, full);
  Belt belt;
  CommandEncoder e = gpu().device.create_command_encoder("belt");
  const std::vector<std::byte> six{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}, std::byte{5}, std::byte{6}};
  // Six bytes go out as eight, so bytes 6 and 7 of the target turn from 0xFF to zero, while byte 8
  // keeps its 0xFF.
  belt.write(e, gpu().device, target, six);
  belt.write(e, gpu().device, target, {});
  // The belt is finished before the submit, since a buffer that is still mapped cannot be used by
  // submitted work, and recalled only after it, when its chunks are in the GPU's hands.
  belt.finish();
  gpu().queue.submit({e.finish()});
  belt.recall();
  const auto back = gpu::testing::read_buffer(gpu(), target, 16);
  ASSERT_EQ(back.size(), 16u);
  EXPECT_EQ(back[5], std::byte{6});
  EXPECT_EQ(back[6], std::byte{0});
  EXPECT_EQ(back[7], std::byte{0});
  EXPECT_EQ(back[8], std::byte{0xFF});
  // The chunk came back mapped and serves the next frame.
  gpu().device.poll(Maintain::wait);
  CommandEncoder again = gpu().device.create_command_encoder("belt");
  Grow g = Grow::make(gpu().device, "grown", BufferUsage::STORAGE | BufferUsage::COPY_DST | BufferUsage::COPY_SRC);
  ASSERT_EQ(g.buffer.size(), 256u);
  std::vector<std::byte> bytes(129, std::byte{3});
  // 128 and 129 bytes both fit the 256 made at the start. The 257 bytes below do not, and true
  // marks that write: the size goes to the next power of two, 512, and a smaller write afterwards
  // does not shrink it.
  EXPECT_FALSE(g.write(gpu().device, belt, again, std::span(bytes).first(128)));
  EXPECT_FALSE(g.write(gpu().device, belt, again, bytes));
  bytes.resize(257, std::byte{4});
  EXPECT_TRUE(g.write(gpu().device, belt, again, bytes));
  EXPECT_EQ(g.buffer.size(), 512u);
  EXPECT_EQ(g.buffer.label(), "grown");
  EXPECT_FALSE(g.write(gpu().device, belt, again, std::span(bytes).first(256)));
  belt.finish();
  gpu().queue.submit({again.finish()});
  belt.recall();
  EXPECT_EQ(belt.made, 1u);
  const auto grown = gpu::testing::read_buffer(gpu(), g.buffer, 512);
  ASSERT_EQ(grown.size(), 512u);
  // The source holds 3 at indexes 0 to 128 and 4 at 129 to 256, so index 256 is the last byte
  // given and 257 is the first of the padding.
  EXPECT_EQ(grown[255], std::byte{4});
  EXPECT_EQ(grown[256], std::byte{4});  // the 257-byte write, its rest zero
  EXPECT_EQ(grown[257], std::byte{0});
  EXPECT_EQ(grown_size(0), 1u);
  EXPECT_EQ(grown_size(129), 256u);
  EXPECT_EQ(grown_size(256), 256u);
}

TEST_F(BeltTest, ABufferOf128GrowsTo256AndThenNot) {
  using namespace gpu_backend;
  // Built by hand, because Grow::make starts at 256 bytes and would never meet the step from 128.
  // Without COPY_SRC the buffer cannot be read back, so only its size and the returned flags are
  // checked.
  Grow g{gpu().device.create_buffer({"small", 128, BufferUsage::STORAGE | BufferUsage::COPY_DST, false}), "small",
         BufferUsage::STORAGE | BufferUsage::COPY_DST};
  Belt belt;
  CommandEncoder e = gpu().device.create_command_encoder("grow");
  const std::vector<std::byte> bytes(256, std::byte{1});
  EXPECT_TRUE(g.write(gpu().device, belt, e, std::span(bytes).first(129)));
  EXPECT_EQ(g.buffer.size(), 256u);
  EXPECT_FALSE(g.write(gpu().device, belt, e, bytes));
  belt.finish();
  gpu().queue.submit({e.finish()});
  belt.recall();
}

}  // namespace
}  // namespace engine_gpu_renderer_records_test
