#include "engine/gpu/src/ground/still.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/src/resources.hpp"

namespace gpu::ground::still {
namespace {

TEST(Still, AreaHashIsSipHash13) {
  // Worked out apart with an independent SipHash-1-3 (keys zero) over the
  // name and one byte 0xFF.
  EXPECT_EQ(area_hash(""), 0x30406ea523c53defull);
  EXPECT_EQ(area_hash("ER"), 0xe6412a75d2e94f50ull);
  EXPECT_EQ(area_hash("town_square"), 0x62e24c06341a565aull);     // one whole word and a tail
  EXPECT_EQ(area_hash("abcdefghijklmno"), 0x3f016393f7fd4069ull);  // two whole words, empty tail
}

TEST(Still, FrameKeysByKnownMeshNames) {
  engine::scene::Frame frame;
  frame.place_name = engine::scene::Name("ER");
  engine::scene::Model a;
  a.mesh = engine::scene::Name("meshes/crate");
  a.transform.move = {0.001953125f, -0.001953125f, 2.0f};
  a.transform.turn = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  engine::scene::Model b;
  b.mesh = engine::scene::Name("meshes/unknown");
  frame.models = {a, b, a};

  resources::Resources store;
  // A store that knows no names yet keys nothing.
  EXPECT_EQ(frame_keys(frame, store), (std::vector<std::optional<Key>>{std::nullopt, std::nullopt, std::nullopt}));

  store.mesh_ids.emplace("meshes/crate", 7);
  const auto keys = frame_keys(frame, store);
  ASSERT_EQ(keys.size(), 3u);
  ASSERT_TRUE(keys[0]);
  EXPECT_FALSE(keys[1]);
  EXPECT_EQ(keys[0], keys[2]);
  EXPECT_EQ(keys[0]->area, 0xe6412a75d2e94f50ull);
  EXPECT_EQ(keys[0]->mesh, 7u);
  EXPECT_EQ(keys[0]->turn, (std::array<std::int32_t, 9>{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}));
  // Half of 1/256 is place 1, its negative -1.
  EXPECT_EQ(keys[0]->place, (std::array<std::int32_t, 3>{1, -1, 512}));

  // Another area or a moved model is another key.
  frame.place_name = engine::scene::Name("ER1");
  EXPECT_NE(frame_keys(frame, store)[0], keys[0]);
  EXPECT_NE(key_of(keys[0]->area, 7, engine::scene::Transform{}), keys[0]);
}

}  // namespace
}  // namespace gpu::ground::still
