/*
 * Checks which disc files are asked for as item pictures and models, and how a chosen item becomes
 * a drawn thing. Requests go through the world's file queue, whose entries the tests read back by
 * name, while the bits in item_pictures remember what has been asked. A map number leads to an
 * item set and from there to files; an item number leads to its own model file. The same item
 * lookup serves shown_item, which fills a scene thing, and hand_over, which puts the held-up item
 * into the frame.
 */
#include "game/src/items/files.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "game/src/items/picked_up.hpp"
#include "game/src/items/view.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game_items_files_test {
namespace {

namespace files = game::items::files;
namespace view = game::items::view;

// The world is built from data, and members are initialised in the order they are declared, so
// data has to stay above world.
struct Items : ::testing::Test {
  ::testing::temp_folder::Folder root{"qm-items"};
  std::shared_ptr<game::data::GameData> data = game::testing::boot_data();
  engine::loads::Loads loads{root / "data", 0};
  game::world::World world{data};

  Items() {
    // Rows named after their numbers, so asked names show the file.
    for (std::uint32_t n = 1480; n < 1600; ++n) data->files[n] = {"ITEM", fmt::format("F{}", n), "TMD", "file", 0};
  }
  // No test here runs the queue's update, so requests pile up in the order they were made and the
  // whole list can be compared.
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& e : world.files.entries) out.push_back(e.name);
    return out;
  }
};

TEST_F(Items, item_sets_by_map) {
  // An empty second value means that the map has no set, which differs from set 0: map 0 has set
  // 0, map 7 has none.
  const std::pair<std::uint32_t, std::optional<std::uint32_t>> table[] = {
      {0, 0},  {1, 1},  {2, 1},  {3, 2},  {6, 2},  {7, {}}, {8, 2},  {9, 1},  {12, 1},  {13, {}}, {14, 1},
      {15, 3}, {21, 3}, {22, 1}, {25, 1}, {26, 3}, {27, 1}, {28, {}}, {29, 4}, {37, 4}, {38, {}}, {39, 5},
      {40, 5}, {41, 6}, {42, 6}, {43, {}}, {200, {}}};
  for (auto [map, set] : table) EXPECT_EQ(files::item_set(map), set) << map;
}

TEST_F(Items, pictures_for_maps_1_then_3_and_the_pictures_drawn_as_the_loaded_one) {
  // The files do not follow the set numbers: map 1 is set 1 and asks for F1509, map 3 is set 2 and
  // asks for F1508. F1514 is asked for along with the first set and not again for the second.
  files::read_map_item_pictures(world, loads, 1);
  files::read_map_item_pictures(world, loads, 1);  // asked already
  files::read_map_item_pictures(world, loads, 3);
  EXPECT_EQ(asked(), (std::vector<std::string>{"pictures3d/F1514", "pictures3d/F1509", "pictures3d/F1508"}));
  EXPECT_EQ(world.item_pictures & 0x7E, 0x02);
  EXPECT_EQ(world.item_pictures & 0x80, 0x80);
  std::vector<std::pair<engine::scene::PictureName, engine::scene::PictureName>> pairs;
  files::set_pictures_drawn_as(pairs, world);
  // One picture of F1508 to F1513 is the loaded one, here F1508 from the last request, and the
  // other five are each paired with it.
  ASSERT_EQ(pairs.size(), 5u);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].first.text(), "pictures3d/F" + std::to_string(1509 + i));
    EXPECT_EQ(pairs[i].second.text(), "pictures3d/F1508");
  }
  // The map entry's own bit is kept; a map without a set or of set 0 asks nothing more.
  world.item_pictures |= files::ENTRY_PICTURE_ASKED;
  files::read_map_item_pictures(world, loads, 0);
  files::read_map_item_pictures(world, loads, 7);
  files::read_map_item_pictures(world, loads, 15);
  EXPECT_EQ(asked().back(), "pictures3d/F1510");
  // Map 15 is set 3, so 0x08 takes the place of 0x02: one set bit is on at a time, while 0x80 and
  // the entry's 0x01 stay.
  EXPECT_EQ(world.item_pictures, 0x80 | 0x08 | 0x01);
  world.item_pictures = 0;
  // The list still holds five pairs from the earlier call, so this also shows that old pairs are
  // cleared when no picture is loaded.
  files::set_pictures_drawn_as(pairs, world);
  EXPECT_TRUE(pairs.empty());
}

TEST_F(Items, models_of_the_map_set_and_of_picked_up_items) {
  // Set 0 does ask for a model, unlike its pictures. The file is 1489 plus the set: map 41 is set
  // 6 and gives F1495.
  files::read_map_item_models(world, loads, 0);
  files::read_map_item_models(world, loads, 41);
  files::read_map_item_models(world, loads, 7);  // no set
  files::read_picked_up_model(world, loads, 161);
  files::read(world, loads, 99999);  // beyond the file table: nothing asked
  EXPECT_EQ(asked(), (std::vector<std::string>{"meshes/ITEM-F1489.0", "meshes/ITEM-F1495.0", "meshes/ITEM-F1584.0"}));
}

TEST(picked_up, model_files_by_item) {
  // The files cannot be worked out from the item number: 102, 103 and 104 give 1551, 1555 and
  // 1552. 1515 is shared by many items and also answers for 0 and 255.
  const std::pair<std::uint8_t, std::uint32_t> table[] = {
      {32, 1516},  {33, 1515},  {34, 1517},  {64, 1515},  {65, 1522},  {85, 1542},  {86, 1515},  {87, 1534},
      {88, 1543},  {95, 1515},  {96, 1545},  {102, 1551}, {103, 1555}, {104, 1552}, {106, 1554}, {107, 1556},
      {110, 1559}, {111, 1515}, {112, 1560}, {129, 1577}, {130, 1581}, {131, 1515}, {132, 1578}, {133, 1579},
      {134, 1582}, {135, 1580}, {136, 1515}, {160, 1583}, {163, 1586}, {164, 1515}, {192, 1587}, {194, 1589},
      {195, 1515}, {224, 1590}, {226, 1592}, {227, 1515}, {255, 1515}, {0, 1515}};
  for (auto [item, file] : table) EXPECT_EQ(game::items::picked_up::model_file(item), file) << int(item);
}

TEST_F(Items, mesh_names_of_disc_files) {
  // The extension may sit inside the name or in its own field; both rows must give one mesh name.
  // A number beyond the table is named after itself.
  data->files[5] = {"ITEM", "AB.TMD", "", "file", 0};
  data->files[6] = {"ITEM", "AB", "TMD", "file", 0};
  EXPECT_EQ(view::model_of_file(data->files, 5).text(), "meshes/ITEM-AB.0");
  EXPECT_EQ(view::model_of_file(data->files, 6).text(), "meshes/ITEM-AB.0");
  EXPECT_EQ(view::model_of_file(data->files, 70000).text(), "meshes/file-70000.0");
}

TEST_F(Items, a_shown_item_is_lit_turned_sized_and_placed) {
  engine::scene::Thing s;
  // Angles count 4096 to a full turn and sizes 4096 to full size, so 1024 is a quarter turn and
  // 2048 is half. Positions are divided by 256: 256, 512 and -20000 become 1, 2 and -78.125.
  const auto mesh = view::shown_item(s, world, 77, 161, {256, 512, -20000}, {0, 1024, 0}, 2048, 2048, 5);
  EXPECT_EQ(mesh.text(), "meshes/ITEM-F1584.0");
  EXPECT_EQ(s.mesh, mesh);
  EXPECT_EQ(s.id, 77u);
  EXPECT_EQ(s.see_through, 5);
  ASSERT_EQ(s.lights.size(), 2u);
  // The first light points along the item's own x and y scaled to length 1, about 0.447 and 0.894,
  // with z left out.
  const float x = 256.0f / std::sqrt(256.0f * 256 + 512 * 512), y = 512.0f / std::sqrt(256.0f * 256 + 512 * 512);
  EXPECT_NEAR(s.lights[0].way[0], x, 1e-6);
  EXPECT_NEAR(s.lights[0].way[1], y, 1e-6);
  EXPECT_EQ(s.lights[0].way[2], 0.0f);
  EXPECT_EQ(s.lights[0].colour, (engine::scene::Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(s.lights[1].way, (engine::scene::Vec3{1, 0, 0}));
  EXPECT_EQ(s.lights[1].colour, (engine::scene::Vec3{0.5f, 0.5f, 0.5f}));
  // A quarter turn about y at half size.
  const std::array<float, 9> turn{0, 0, 0.5f, 0, 0.5f, 0, -0.5f, 0, 0};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(s.placement.turn[i], turn[i], 1e-3) << i;
  EXPECT_EQ(s.placement.move, (engine::scene::Vec3{1, 2, -20000.0f / 256}));
  // At (0, 0, -20000) the first light has no direction.
  view::shown_item(s, world, 0, 161, {0, 0, -20000}, {0, 0, 0}, 4096, 4096, 0);
  EXPECT_EQ(s.lights[0].way, (engine::scene::Vec3{0, 0, 0}));
  EXPECT_EQ(s.lights.size(), 2u);
}

TEST_F(Items, the_flashlight_shows_the_made_view_when_there_is_one) {
  engine::scene::Thing s;
  EXPECT_EQ(view::shown_item(s, world, 0, 224, {}, {}, 4096, 4096, 0).text(), "meshes/ITEM-F1590.0");
  // A name set here stands in for the model of item 224 alone; item 161 below keeps its disc file.
  world.chars.on_corve.item_view = engine::scene::MeshName("meshes/made-view");
  EXPECT_EQ(view::shown_item(s, world, 0, 224, {}, {}, 4096, 4096, 0).text(), "meshes/made-view");
  EXPECT_EQ(view::shown_item(s, world, 0, 161, {}, {}, 4096, 4096, 0).text(), "meshes/ITEM-F1584.0");
}

// The item the take-item scene holds up in this step is the frame's item
// view, with the pictures drawn as the loaded one; a view the scene left
// marked in an earlier step shows nothing.
TEST_F(Items, the_frame_gets_the_held_up_item_in_its_item_view_with_the_pictures_drawn_as) {
  engine::scene::Frame frame;
  world.item_pictures = 0x80 | 0x04;
  world.clock.ticks = 30;
  view::hand_over(world, frame);
  EXPECT_FALSE(frame.has_item_view);
  world.events.item_view.shown = true;
  // The mark counts only while its tick equals the clock's, so both are 30 here. Moving the clock
  // to 31 is enough to drop the view, with shown still true.
  world.events.item_view.tick = 30;
  world.events.item_view.item = 193;
  world.events.item_view.flag = 1;
  frame.clear();
  view::hand_over(world, frame);
  ASSERT_TRUE(frame.has_item_view);
  ASSERT_EQ(frame.item_view.things.size(), 1u);
  EXPECT_EQ(frame.item_view.things[0].mesh.text(), "meshes/ITEM-F1588.0");
  EXPECT_EQ(frame.item_view.things[0].see_through, 1);
  EXPECT_EQ(frame.item_view.swaps.size(), 5u);
  world.clock.ticks = 31;
  frame.clear();
  view::hand_over(world, frame);
  EXPECT_FALSE(frame.has_item_view) << "shown in an earlier step only";
}

}  // namespace
}  // namespace game_items_files_test
