/*
 * Checks the model records: their storage, which model a repeated name finds, and that a primitive
 * without a material stays so when stored.
 */
#include "game/src/records/models.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::models {
namespace {

TEST(models, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Models>(), "");
}

// Both doors share a name and differ in flat_mode, which tells them apart: 3 is the later one. A
// search that stops at the first match would give 1.
TEST(models, a_name_finds_the_last_model_of_that_name) {
  Models library;
  library.models = {{"door", "flat", 1, 0, 0, 0, {}}, {"wall", "shaded", 2, 0, 0, 0, {}}, {"door", "shaded", 3, 0, 0, 0, {}}};
  ASSERT_NE(library.named("door"), nullptr);
  EXPECT_EQ(library.named("door")->flat_mode, 3);
  EXPECT_EQ(library.named("wall")->flat_mode, 2);
  EXPECT_EQ(library.named("roof"), nullptr);
}

// The second primitive has no material set and must read back as none, not as material 0.
TEST(models, a_primitive_without_material_reads_back_without_one) {
  Models library;
  Primitive textured;
  textured.material = 4;
  library.models = {{"m", "flat", 0, 0, 0, 0, {Mesh{{}, {}, {}, {textured, Primitive{}}}}}};
  auto bytes = engine::named::encode(library);
  ASSERT_TRUE(bytes) << bytes.error();
  auto back = engine::named::decode<Models>(*bytes);
  ASSERT_TRUE(back) << back.error();
  const auto& prims = back->models[0].meshes[0].primitives;
  EXPECT_EQ(prims[0].material, std::optional<std::uint32_t>(4));
  EXPECT_EQ(prims[1].material, std::nullopt);
}

}  // namespace
}  // namespace game::records::models
