#include "game/src/chars/on_back.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::chars::on_back {
namespace {

struct Reads : ::testing::Test {
  ::testing::temp_folder::Folder root{"qm-on-back"};
  engine::assets::Mesh mesh;
  engine::loads::Loads loads{root.path(), 1};
  engine::log::Capture capture;

  Reads() {
    mesh.positions = {1, 2, 3};
    mesh.indices = {0, 0, 0};
    EXPECT_TRUE(engine::named::write_record(root.path(), "meshes/box.0", mesh).ok());
  }
};

TEST_F(Reads, TheFirstCallOnlyAsksThenTheSameAssetComesBack) {
  Read<engine::assets::Mesh> read;
  EXPECT_EQ(read.get(loads, "meshes/box.0"), nullptr);
  EXPECT_TRUE(read.asked());
  loads.settle();
  const auto first = read.get(loads, "meshes/box.0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, mesh);
  EXPECT_EQ(read.get(loads, "meshes/box.0"), first);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Reads, AnUnfinishedLoadAnswersNothingAndKeepsWaiting) {
  Read<engine::assets::Mesh> read;
  read.state = Read<engine::assets::Mesh>::Asked{loads.next_id()};  // not yet handed out
  EXPECT_EQ(read.get(loads, "meshes/box.0"), nullptr);
  EXPECT_FALSE(read.failed());
}

TEST_F(Reads, AnotherTypeFailsWithBothLines) {
  // The loader read the record as a mesh; the read takes it as a picture.
  Read<engine::assets::Picture> read;
  read.state = Read<engine::assets::Picture>::Asked{loads.request<engine::assets::Mesh>("meshes/box.0")};
  loads.settle();
  EXPECT_EQ(read.get(loads, "meshes/box.0"), nullptr);
  EXPECT_TRUE(read.failed());
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[loads] load ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": asked as another type than engine::assets::Picture: nothing taken")) << lines[0];
  EXPECT_EQ(lines[1], "[made from the disc] meshes/box.0: not read: the game's own look is kept");
}

TEST_F(Reads, AMissingRecordFailsOnceForGood) {
  Read<engine::assets::Mesh> read;
  read.get(loads, "meshes/none.0");
  loads.settle();
  const std::size_t before = capture.lines().size();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(read.get(loads, "meshes/none.0"), nullptr);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), "[made from the disc] meshes/none.0: not read: the game's own look is kept");
  EXPECT_TRUE(read.failed());
  EXPECT_EQ(loads.out(), 0u) << "never asked again";
}

}  // namespace
}  // namespace game::chars::on_back
