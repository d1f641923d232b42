#include "engine/gpu/src/ground/fading.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/src/ground.hpp"

namespace gpu::ground::fading_test {
namespace {

TEST(FadeMarks, ByTheLastPartOfTheName) {
  EXPECT_EQ(fade_marks("meshes/ERFD00"), (std::vector<FadeMark>{{12, "ER_BUS2F"}}));
  EXPECT_EQ(fade_marks("a/b/ERFD00.12"), (std::vector<FadeMark>{{0, "ER_BUS2F"}}));
  EXPECT_TRUE(fade_marks("meshes/ERFD00.1").empty());
  EXPECT_TRUE(fade_marks("meshes/AA0000").empty());
}

TEST(MarkFading, LookingDownPastTheBound) {
  engine::assets::Mesh mesh;
  mesh.materials = {{"pictures3d/ER_BUS2F", 0, 0, false, false, 0, false}, {"pictures3d/OTHER", 0, 0, false, false, 0, false}};
  // Part 0: group 12 with the bus's picture; part 1: group 0 with it; part 2:
  // group 12 with another picture; part 3: a material past the list.
  mesh.parts = {{0, 0, 0, 12, 0}, {0, 0, 0, 0, 0}, {1, 0, 0, 12, 0}, {9, 0, 0, 12, 0}};
  struct Case {
    const char* name;
    std::uint32_t part;
    float y;
    bool flag;
  } cases[] = {{"ERFD00", 0, -1, false}, {"ERFD00", 0, 0, false},   {"ERFD00", 0, 0.05f, false},
               {"ERFD00", 0, 0.06f, true}, {"ERFD00.11", 0, 1, false}, {"ERFD00.11", 1, 1, true},
               {"ERFD00", 2, 1, false},  {"ERFD00", 3, 1, false},   {"AA0000", 0, 1, false}};
  for (const Case& c : cases) {
    Baked baked;
    baked.charts.resize(2);
    baked.charts[0][17] = c.y;
    baked.charts[1][17] = 1;
    std::vector<Face> faces(3);  // one face more than charts
    faces[0].part = c.part;
    faces[1].part = 7;  // past the parts
    mark_fading(&baked, &mesh, faces, fade_marks(c.name));
    EXPECT_EQ(baked.charts[0][25], c.flag ? 1.0f : 0.0f) << c.name << " part " << c.part << " y " << c.y;
    EXPECT_EQ(baked.charts[1][25], 0.0f);
  }
  // No record or no entry: nothing happens.
  mark_fading(nullptr, &mesh, {}, fade_marks("ERFD00"));
  Baked baked;
  baked.charts.resize(1);
  baked.charts[0][17] = 1;
  mark_fading(&baked, nullptr, std::vector<Face>(1), fade_marks("ERFD00"));
  EXPECT_EQ(baked.charts[0][25], 0.0f);
}

}  // namespace
}  // namespace gpu::ground::fading_test
