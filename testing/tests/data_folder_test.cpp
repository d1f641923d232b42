/*
 * Writes a data folder into a temporary one and reads it back through the engine's and the game's
 * own readers, so that a record these could not load fails here. Records are added before write(),
 * and the pictures and the demo are then found through the names in the game data just read.
 */
#include "testing/src/data_folder.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/files.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/demos.hpp"
#include "game/src/records/models.hpp"

namespace testing::data_folder {
namespace {

namespace fs = std::filesystem;

TEST(data_folder, writes_a_current_stamp_the_game_data_and_pictures) {
  Temp temp;
  DataFolder folder;
  game::records::anims::Cutscene scene;
  scene.origin = {1, 2, 3};
  ASSERT_TRUE(folder.add("cutscenes/LOCK", scene));
  ASSERT_TRUE(folder.write(temp.path()));

  auto stamp = engine::files::read_text(temp.path() / "converted.txt", std::uint64_t{1} << 30);
  ASSERT_TRUE(stamp) << stamp.error();
  EXPECT_NE(stamp->find("disc="), std::string::npos);
  // The line breaks on both sides make this match a whole line, so 810 would not pass for 81; for
  // the disc only the key is looked for.
  EXPECT_NE(stamp->find("\nconverter=81\n"), std::string::npos);

  auto data = game::data::GameData::read(temp.path());
  ASSERT_TRUE(data) << data.error();
  for (std::uint32_t n : {WARNING, TORVAN_LOGO, BRYL_LOGO, NOTE, SAVE_SCREEN, TITLE}) {
    auto p = engine::named::read_record<engine::assets::Picture>(temp.path(), data->record_name(n));
    ASSERT_TRUE(p) << p.error();
    // Four bytes a texel; the width is widened first so that the product is not cut to 32 bits.
    EXPECT_EQ(p->texels.size(), std::size_t{p->width} * p->height * 4);
  }
  auto library = engine::named::read_record<game::records::models::Models>(temp.path(), "models/ITEM-MODELS");
  ASSERT_TRUE(library) << library.error();
  EXPECT_NE(library->named("CRATE"), nullptr);
  auto demo = engine::named::read_record<game::records::demos::DemoPlay>(temp.path(), data->record_name(DEMO_PLAY));
  ASSERT_TRUE(demo) << demo.error();
  EXPECT_EQ(demo->frames.size(), 2u);
  auto back = engine::named::read_record<game::records::anims::Cutscene>(temp.path(), "cutscenes/LOCK");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->origin, scene.origin);
}

TEST(data_folder, a_temporary_folder_goes_with_its_contents) {
  fs::path kept;
  {
    Temp temp;
    kept = temp.path();
    ASSERT_TRUE(fs::is_directory(kept));
    // The file lies a folder down, so the removal must reach below the top.
    ASSERT_TRUE(engine::files::write_replacing(kept / "a/b.txt", std::string_view("x")));
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(data_folder, pictures_are_one_colour) {
  auto p = picture(2, 1, 0x11223344u);
  // The colour's highest byte comes first, whatever the machine's byte order, and two texels give
  // eight bytes.
  EXPECT_EQ(p.texels, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(p.layers, 1u);
}

}  // namespace
}  // namespace testing::data_folder
