// The models, chunks, animations and maps steps run through the conversion
// driver over one synthetic disc.

#include <gtest/gtest.h>

#include "convert/src/anims.hpp"
#include "convert/src/chunks.hpp"
#include "convert/src/convert.hpp"
#include "convert/src/items.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"
#include "convert/tests/disc_3d.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/item_bytes.hpp"
#include "convert/tests/map_bytes.hpp"
#include "convert/tests/picture_disc.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"

namespace convert::steps_3d_test {
namespace {
namespace fs = std::filesystem;

// Folder numbers of the made files. A model library's folder goes into its record name, as in
// models/CHARA-HERO and models/BG-TOWN; chunks, animations and cutscenes go by the file's name
// alone.
constexpr std::uint8_t ANIM = 1, BG = 2, CHARA = 3, MISC = 5;
constexpr std::uint8_t DMS = 3, ANM = 4, PLM = 5, IPD = 6, ILM = 7;

// Converts eight files in three steps, then reads the records back and compares several of them
// with what the converters return when called directly on the same bytes.
TEST(steps_3d, models_chunks_and_animations_convert_through_the_driver) {
  maker::TempFolder folder("steps3d");
  // The same library as HERO's but for the model's name, so that a mix-up of the two records would
  // show.
  bytes::LibraryDesc second = bytes::one_triangle();
  second.models[0].name = "LAMP";
  bytes::ChunkDesc other = bytes::small_chunk();
  other.file_x = 4;
  bytes::Buffer base = bytes::anm(1, 1, 1, 0);
  // The 900 laid at byte 16 of HB_BASE comes back below as `first` of the HB_WEP1 record: the
  // weapon file's record depends on the base file too.
  base.u16(16, 900);
  // The order of this list matters. The files take rows 1 to 8 in it, and both the chunk list and
  // the sources checked below hold those rows.
  auto made = maker::make_release(
      folder.path / "image",
      {{.folder = CHARA, .name = "HERO", .extension = PLM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b},
       {.folder = BG, .name = "TOWN", .extension = ILM, .bytes = bytes::lay_library(second).bytes.b},
       {.folder = BG, .name = "AB0102", .extension = IPD, .bytes = bytes::lay_chunk(bytes::small_chunk()).bytes.b},
       {.folder = BG, .name = "AB0402", .extension = IPD, .bytes = bytes::lay_chunk(other).bytes.b},
       {.folder = ANIM, .name = "HB_BASE", .extension = ANM, .bytes = base.b},
       {.folder = CHARA, .name = "HERO", .extension = ANM, .bytes = bytes::anm(2, 1, 3, 4).b},
       {.folder = ANIM, .name = "HB_WEP1", .extension = ANM, .bytes = maker::pattern(156 * 3, 9)},
       {.folder = MISC, .name = "OPEN", .extension = DMS, .bytes = bytes::dms().b.b}});
  auto opened = disc::open(made.cue, made.release);
  // The streamed text is evaluated only when the assertion fails, so std::get<disc::Refusal> is
  // not reached while the variant holds a Disc.
  ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<disc::Refusal>(opened).text();
  // A reference into `opened`, which has to outlive it. The disc also gathers the sources that are
  // read at the end of the test.
  const Disc& disc = std::get<Disc>(opened);

  const fs::path data = folder.path / "data";
  std::vector<std::uint64_t> told;
  // Entries 7, 8 and 9 of the step table: models, chunks and animations. The test depends on these
  // positions, so a step put in before them shifts what runs here.
  auto status = convert_with(std::span<const Step>(STEPS).subspan(7, 3), disc, data,
                             [&](std::uint64_t done, std::uint64_t of) -> engine::Status {
                               // Packs both numbers into one: 23 is 2 done of 3. The expected 3,
                               // 13, 23, 33 mean one call before the first step and one after each
                               // step.
                               told.push_back(done * 10 + of);
                               return {};
                             });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(told, (std::vector<std::uint64_t>{3, 13, 23, 33}));
  EXPECT_TRUE(is_current(data));

  auto hero = engine::named::read_record<game::records::models::Models>(data, "models/CHARA-HERO");
  ASSERT_TRUE(hero) << hero.error();
  EXPECT_EQ(*hero, *models::library(bytes::lay_library(bytes::one_triangle()).bytes.b));
  auto town = engine::named::read_record<game::records::models::Models>(data, "models/BG-TOWN");
  ASSERT_TRUE(town) << town.error();
  EXPECT_EQ(town->models[0].name, "LAMP");

  auto list = engine::named::read_record<game::records::chunks::Chunks>(data, "chunks/chunks");
  ASSERT_TRUE(list) << list.error();
  // Each chunk is listed with its file-table row, 3 and 4 here.
  EXPECT_EQ(list->chunks, (std::vector<game::records::chunks::ChunkFile>{{"AB0102", 3}, {"AB0402", 4}}));
  auto chunk = engine::named::read_record<game::records::chunks::Chunk>(data, "chunks/AB0402");
  ASSERT_TRUE(chunk) << chunk.error();
  EXPECT_EQ(chunk->file_x, 4);
  EXPECT_EQ(*chunk, *chunks::chunk(chunks::Bytes("AB0402", bytes::lay_chunk(other).bytes.b)));

  auto anim = engine::named::read_record<game::records::anims::Anim>(data, "anims/HERO");
  ASSERT_TRUE(anim) << anim.error();
  EXPECT_EQ(anim->keyframes.size(), 4u);
  auto weapon = engine::named::read_record<game::records::anims::CorveKeyframes>(data, "corve_keyframes/HB_WEP1");
  ASSERT_TRUE(weapon) << weapon.error();
  EXPECT_EQ(weapon->first, 900);
  // The weapon file is 156 * 3 = 468 bytes of pattern, which gives three keyframes of 156 bytes.
  EXPECT_EQ(weapon->keyframes.size(), 3u);
  auto scene = engine::named::read_record<game::records::anims::Cutscene>(data, "cutscenes/OPEN");
  ASSERT_TRUE(scene) << scene.error();
  EXPECT_EQ(*scene, *anims::cutscene("MISC/OPEN.DMS", bytes::dms().b.b));

  const auto sources = disc.sources();
  // The comparison is exact, so order counts and an extra entry fails. Sources follow the steps
  // and, within a step, the rows; the index chunks/chunks has no entry of its own.
  const std::vector<std::pair<std::string, std::uint32_t>> want = {
      {"models/CHARA-HERO", 1}, {"models/BG-TOWN", 2},   {"chunks/AB0102", 3},           {"chunks/AB0402", 4},
      {"anims/HB_BASE", 5},     {"anims/HERO", 6},       {"corve_keyframes/HB_WEP1", 7}, {"cutscenes/OPEN", 8}};
  EXPECT_EQ(sources, want);
}

// The library converts without trouble and the chunk does not. The data folder must be missing as
// a whole, not left with the models alone.
TEST(steps_3d, a_failing_step_leaves_no_data_folder) {
  maker::TempFolder folder("steps3d-fail");
  auto bad = bytes::lay_chunk(bytes::small_chunk()).bytes.b;
  // The chunk step looks at the first byte to tell an IPD file; the 21 put here is the number its
  // message repeats.
  bad[0] = 21;
  auto made = maker::make_release(
      folder.path / "image",
      {{.folder = CHARA, .name = "HERO", .extension = PLM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b},
       {.folder = BG, .name = "AB0102", .extension = IPD, .bytes = bad}});
  auto opened = disc::open(made.cue, made.release);
  ASSERT_TRUE(std::holds_alternative<Disc>(opened));
  const fs::path data = folder.path / "data";
  auto status = convert_with(std::span<const Step>(STEPS).subspan(7, 3), std::get<Disc>(opened), data,
                             [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "chunk AB0102: first byte 21, not an IPD file");
  EXPECT_FALSE(fs::exists(data));
}

// The maps step needs more than the disc's files: the place facts go into the release and a
// BodyProgram into the made image.
TEST(steps_3d, the_3d_steps_built_so_far_run_in_table_order_with_the_maps) {
  maker::TempFolder folder("steps3d-maps");
  bytes::Places places = bytes::places();
  std::vector<maker::DiscFile> files = {
      {.folder = CHARA, .name = "HERO", .extension = PLM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b},
      {.folder = BG, .name = "AB0102", .extension = IPD, .bytes = bytes::lay_chunk(bytes::small_chunk()).bytes.b},
      {.folder = ANIM, .name = "HB_BASE", .extension = ANM, .bytes = bytes::anm(1, 1, 1, 0).b},
      {.folder = CHARA, .name = "HERO", .extension = ANM, .bytes = bytes::anm(2, 1, 3, 4).b}};
  // Moves the files out of `places`, so only its facts may be used after this loop.
  for (auto& f : places.files) files.push_back(std::move(f));
  auto made = maker::make_release(folder.path / "image", std::move(files), bytes::BodyProgram().b.b);
  // Has to come before disc::open, which is given the release.
  made.release.place_facts = places.facts;
  auto opened = disc::open(made.cue, made.release);
  ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<disc::Refusal>(opened).text();
  const Disc& disc = std::get<Disc>(opened);

  // The maps step is entry 12, apart from the other three, so the steps are picked one by one
  // instead of as a subspan.
  const std::vector<Step> built = {STEPS[7], STEPS[8], STEPS[9], STEPS[12]};
  // Checked before the driver runs, so that an entry without a function fails here under its name
  // instead of being called.
  for (const Step& step : built) ASSERT_NE(step.run, nullptr) << step.name;
  const fs::path data = folder.path / "data";
  auto status = convert_with(built, disc, data, [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; });
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(is_current(data));
  EXPECT_TRUE(engine::named::read_record<game::records::models::Models>(data, "models/CHARA-HERO"));
  EXPECT_TRUE(engine::named::read_record<game::records::chunks::Chunk>(data, "chunks/AB0102"));
  EXPECT_TRUE(engine::named::read_record<game::records::anims::Anim>(data, "anims/HERO"));
  auto maps = engine::named::read_record<game::records::maps::Maps>(data, game::records::maps::MAPS);
  ASSERT_TRUE(maps) << maps.error();
  EXPECT_EQ(maps->kinds.size(), 16u);
  ASSERT_EQ(maps->maps.size(), 43u);
  EXPECT_NE(maps->named("map0_s00"), nullptr);
}

// The 3D tables of the synthetic disc: the hero (row 1) animated by row 2.
engine::Status meshes_with_tables(const Disc& disc, const fs::path& folder) {
  // The seam replaces where the mesh step gets its tables: this function ignores the disc and
  // returns one character. The signature is that of a step's run, so it can stand in a step list.
  meshes::Seams seams;
  seams.tables = [](const Disc&) -> engine::Result<game::records::tables3d::Tables3d> {
    game::records::tables3d::Tables3d tables;
    game::records::tables3d::Character hero;
    // These are file-table rows, so the disc must have the hero's library in row 1 and its
    // animation in row 2.
    hero.model_file = 1;
    hero.animation_file = 2;
    hero.blend = 2;
    tables.characters = {hero};
    return tables;
  };
  return meshes::convert(disc, folder, seams);
}

TEST(steps_3d, the_3d_steps_with_meshes_and_items_stamp_the_folder_current) {
  maker::TempFolder folder("steps3d-meshes");
  auto made = maker::make_release(folder.path / "image", tests::files_3d(), bytes::BodyProgram().b.b);
  made.release.place_facts = bytes::places().facts;
  auto opened = disc::open(made.cue, made.release);
  ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<disc::Refusal>(opened).text();
  const Disc& disc = std::get<Disc>(opened);

  // Entry 14 keeps its name from the table but runs with the fixed tables above. Entry 15 follows
  // it, in table order.
  const std::vector<Step> steps = {STEPS[7], STEPS[8], STEPS[9], STEPS[12], {STEPS[14].name, meshes_with_tables},
                                   STEPS[15]};
  const fs::path data = folder.path / "data";
  // Must exist before the steps run, since the check for left-out room instances looks at what
  // they log.
  engine::log::Capture capture;
  auto status = convert_with(steps, disc, data, [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; });
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(is_current(data));

  auto hero = engine::named::read_record<engine::assets::Mesh>(data, "meshes/CHARA-HERO.0");
  ASSERT_TRUE(hero) << hero.error();
  // A material names its picture by record name, here one in the pictures3d folder.
  EXPECT_EQ(hero->materials[0].picture, "pictures3d/WALL");
  EXPECT_TRUE(engine::named::read_record<engine::assets::Skeleton>(data, "skeletons/CHARA-HERO"));
  EXPECT_TRUE(engine::named::read_record<engine::assets::Mesh>(data, "meshes/AB0102.0"));
  EXPECT_TRUE(engine::named::read_record<engine::assets::Mesh>(data, "meshes/AB0102"));
  auto key = engine::named::read_record<engine::assets::Mesh>(data, "meshes/ITEM-KEY.0");
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->materials[0].picture, "pictures3d/TIM00");
  EXPECT_TRUE(engine::named::read_record<game::records::pictures3d::Pictures3d>(data, "pictures3d/index"));
  // The small chunk's only instance draws its own BOX: nothing left out.
  EXPECT_FALSE(capture.contains("room instances left out"));

  const auto sources = disc.sources();
  // The row is looked up by path instead of written as a number, so it holds wherever the file
  // list puts KEY.TMD.
  const std::pair<std::string, std::uint32_t> item_source{"meshes/ITEM-KEY.0", *disc.row_of("ITEM/KEY.TMD")};
  // Only this one pair is looked for; the other sources are not compared.
  EXPECT_NE(std::find(sources.begin(), sources.end(), item_source), sources.end());
}

TEST(steps_3d, a_failing_meshes_step_leaves_no_data_folder) {
  maker::TempFolder folder("steps3d-meshes-fail");
  std::vector<maker::DiscFile> files = tests::files_3d();
  // Takes out each file named FOOK, whatever its folder or extension; the rest of the disc stays
  // as in the test before.
  std::erase_if(files, [](const maker::DiscFile& f) { return f.name == "FOOK"; });
  auto made = maker::make_release(folder.path / "image", std::move(files), bytes::BodyProgram().b.b);
  made.release.place_facts = bytes::places().facts;
  auto opened = disc::open(made.cue, made.release);
  ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<disc::Refusal>(opened).text();
  const std::vector<Step> steps = {STEPS[7], STEPS[8], STEPS[9], STEPS[12], {STEPS[14].name, meshes_with_tables},
                                   STEPS[15]};
  const fs::path data = folder.path / "data";
  auto status =
      convert_with(steps, std::get<Disc>(opened), data, [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; });
  ASSERT_FALSE(status);
  // The message gives the folder, name and extension of the file that was taken out.
  EXPECT_EQ(status.error(), "the disc has no ITEM/FOOK.TIM");
  EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace convert::steps_3d_test
