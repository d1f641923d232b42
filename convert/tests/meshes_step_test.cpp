// The meshes step over a synthetic disc: libraries, a character animation,
// room chunks and the map kinds, with its 3D tables and 3D pictures handed in.

#include <gtest/gtest.h>

#include "convert/src/chunks.hpp"
#include "convert/src/convert.hpp"
#include "convert/src/items.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/map_bytes.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"

namespace convert::meshes {
namespace {
namespace fs = std::filesystem;
using game::records::pictures3d::Entry;
using game::records::tables3d::Tables3d;

constexpr std::uint8_t BG = 2, CHARA = 3;
constexpr std::uint8_t ANM = 4, PLM = 5, IPD = 6, ILM = 7;

// Starts from the shared one-triangle library and changes the model's name. The material still
// names the picture WALL, so entries() has to list that picture for the mesh to be textured. The
// name matters to the tests too: TREE is what room() looks for, and the two digits of 12ARM become
// a bone number.
bytes::LibraryDesc named(std::string model, bool semi = false) {
  bytes::LibraryDesc d = bytes::one_triangle();
  d.models[0].name = std::move(model);
  // The bit is added to the marks already there, so the triangle differs from the opaque one in
  // nothing but its semi-transparency.
  if (semi) d.models[0].meshes[0].prims[0].marks |= 0x8000;
  return d;
}

// A room whose second instance draws the map library's TREE.
bytes::ChunkDesc room() {
  // The small chunk already has one instance that draws its own library's triangle. With the TREE
  // instance added, a room that finds both models has 2 triangles, or 6 indices, and one that
  // lacks TREE has 3 indices.
  bytes::ChunkDesc d = bytes::small_chunk();
  bytes::InstanceDesc tree;
  tree.model = 1;
  tree.position = {512, 0, 0};
  d.groups[0].instances.push_back(tree);
  return d;
}

// A disc image in a temporary folder, opened and ready for the step. `disc` stays empty when the
// image is refused, so a test asserts on it before using it. `folder` is declared first and is
// therefore destroyed after the open disc.
struct StepDisc {
  maker::TempFolder folder{"meshes-step"};
  std::optional<Disc> disc;
  fs::path out() const { return folder.path / "data"; }

  // Rows: 1 CHARA/HERO.PLM, 2 CHARA/HERO.ANM, 3 CHARA/MONST.PLM, 4 BG/MAPB.ILM,
  // 5 BG/KB0102.IPD, 6 BG/ZZ0102.IPD, then `more`; `semi`: the libraries'
  // triangles are semi-transparent.
  explicit StepDisc(std::vector<maker::DiscFile> more = {}, bool semi = false) {
    // The order of this list is the file table, counted from 1. The tables, the map kind below and
    // the expected sources all name files by these row numbers, so a file put in the middle would
    // shift them.
    std::vector<maker::DiscFile> files = {
        {.folder = CHARA, .name = "HERO", .extension = PLM, .bytes = bytes::lay_library(named("BOX", semi)).bytes.b},
        {.folder = CHARA, .name = "HERO", .extension = ANM, .bytes = bytes::anm(2, 1, 3, 4).b},
        {.folder = CHARA, .name = "MONST", .extension = PLM, .bytes = bytes::lay_library(named("12ARM", semi)).bytes.b},
        {.folder = BG, .name = "MAPB", .extension = ILM, .bytes = bytes::lay_library(named("TREE", semi)).bytes.b},
        {.folder = BG, .name = "KB0102", .extension = IPD, .bytes = bytes::lay_chunk(room()).bytes.b},
        {.folder = BG, .name = "ZZ0102", .extension = IPD, .bytes = bytes::lay_chunk(room()).bytes.b}};
    // Extra files go to the end to leave rows 1 to 6 as they are; the first extra file is row 7.
    for (auto& f : more) files.push_back(std::move(f));
    bytes::BodyProgram program;
    program.b.u16(maps::KINDS_AT + 16 * 1, 4);  // map kind "KB" draws from BG/MAPB.ILM
    auto made = maker::make_release(folder.path / "image", std::move(files), program.b.b);
    auto opened = disc::open(made.cue, made.release);
    // Opening gives either a disc or a refusal. ASSERT macros cannot be used in a constructor, so
    // the refusal is recorded as a failure here and the test itself stops at its check of `disc`.
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) {
      ADD_FAILURE() << refusal->text();
    } else {
      disc.emplace(std::move(std::get<Disc>(opened)));
    }
  }
};

// Three table entries, each with its own purpose: one complete, one that repeats the same model
// file with other values, and one whose model file is no row of the disc.
Tables3d tables() {
  Tables3d t;
  game::records::tables3d::Character first;
  first.model_file = 1;
  first.animation_file = 2;
  first.blend = 6;
  first.texture_file = 7;
  // If the later entry of a model file won, HERO would lose its animation and take blend 3 instead
  // of 6 & 3 = 2.
  game::records::tables3d::Character again = first;
  again.animation_file = -1;
  again.blend = 3;
  game::records::tables3d::Character nowhere;
  nowhere.model_file = 999;
  t.characters = {first, again, nowhere};
  return t;
}

// WALL is listed with 3 palettes, which makes three passes of each character model. Each item
// picture must be listed as well, since the step fails at one it cannot find, as the row without
// FOOK shows.
std::vector<Entry> entries() {
  std::vector<Entry> out = {Entry{"wall", "WALL", 1, 3}};
  for (const std::string& file : items::picture_files()) {
    out.push_back(Entry{items::picture_name(file), items::picture_name(file), 1, 1});
  }
  return out;
}

// Stands in for the two inputs that come from other steps, so that the synthetic disc needs
// neither real tables nor real pictures. The list is captured by value because the function is
// called after this one has returned.
Seams seams(std::vector<Entry> listed = entries()) {
  Seams s;
  s.tables = [](const Disc&) -> engine::Result<Tables3d> { return tables(); };
  s.pictures = [listed](const Disc&, const fs::path&, const pictures3d::Readers&) -> engine::Result<pictures3d::Converted> {
    return pictures3d::Converted{listed, {}};
  };
  return s;
}

// A record that cannot be read fails the test but does not stop it: the caller gets an empty T,
// and the message names the record.
template <typename T>
T record_of(const fs::path& folder, const std::string& name) {
  auto r = engine::named::read_record<T>(folder, name);
  EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
  return r ? *r : T{};
}

// HERO is listed twice and keeps the first entry's animation and blend. Row 999 adds nothing.
// MONST is in no entry but lies in CHARA, so it is added with blend 1 and no animation; MAPB lies
// in BG and does not appear.
TEST(meshes_step, the_character_table_keeps_its_first_entry_and_adds_unlisted_character_libraries) {
  StepDisc s;
  ASSERT_TRUE(s.disc);
  const auto found = character_libraries(*s.disc, tables());
  const std::map<std::string, CharacterLibrary> want = {{"CHARA-HERO", {"CHARA/HERO.ANM", 2}},
                                                        {"CHARA-MONST", {std::nullopt, 1}}};
  EXPECT_EQ(found, want);
}

// The blend of semi-transparent faces: a listed character library's own (6,
// of which the low two bits), an unlisted "CHARA/" library's and any other
// library's 1.
TEST(meshes_step, semi_transparent_faces_take_their_librarys_blend) {
  StepDisc s({}, true);
  ASSERT_TRUE(s.disc);
  engine::log::Capture capture;
  ASSERT_TRUE(convert(*s.disc, s.out(), seams()));
  // The .p2 row shows that a later pass keeps the blend of its library and changes just the
  // picture's palette.
  const std::pair<const char*, int> rows[] = {{"meshes/CHARA-HERO.0", 2}, {"meshes/CHARA-HERO.0.p2", 2},
                                              {"meshes/CHARA-MONST.0", 1}, {"meshes/BG-MAPB.0", 1}};
  for (const auto& [mesh, blend] : rows) {
    const auto m = record_of<engine::assets::Mesh>(s.out(), mesh);
    // Stops here when the record could not be read, before materials[0] is taken from an empty
    // list.
    ASSERT_EQ(m.materials.size(), 1u) << mesh;
    EXPECT_TRUE(m.materials[0].see_through) << mesh;
    EXPECT_EQ(m.materials[0].blend, blend) << mesh;
  }
}

TEST(meshes_step, writes_library_chunk_and_room_meshes_and_skeletons_with_their_sources) {
  StepDisc s;
  ASSERT_TRUE(s.disc);
  engine::log::Capture capture;
  auto done = convert(*s.disc, s.out(), seams());
  ASSERT_TRUE(done) << done.error();

  // A character library whose picture has 3 palettes: three meshes a model.
  const auto pass0 = record_of<engine::assets::Mesh>(s.out(), "meshes/CHARA-HERO.0");
  const auto pass2 = record_of<engine::assets::Mesh>(s.out(), "meshes/CHARA-HERO.0.p2");
  EXPECT_EQ(pass0.materials[0].picture, "pictures3d/wall");
  EXPECT_EQ(pass2.materials[0].picture, "pictures3d/wall.p2");
  // Passes count from 0 and pass 0 has no suffix, so 3 palettes end at .p2.
  EXPECT_FALSE(fs::exists(s.out() / "meshes" / "CHARA-HERO.0.p3.rec"));
  const auto skeleton = record_of<engine::assets::Skeleton>(s.out(), "skeletons/CHARA-HERO");
  EXPECT_EQ(skeleton.parents.size(), 3u);
  // An unlisted character library: numbered bones, no skeleton.
  EXPECT_EQ(record_of<engine::assets::Mesh>(s.out(), "meshes/CHARA-MONST.0").bones[0], 12);
  // The palettes of WALL decide the passes here too, although no table entry names MONST. Without
  // an entry there is no animation, and so nothing to make a skeleton from.
  EXPECT_TRUE(fs::exists(s.out() / "meshes" / "CHARA-MONST.0.p2.rec"));
  EXPECT_FALSE(fs::exists(s.out() / "skeletons" / "CHARA-MONST.rec"));
  // Not a character library: one pass.
  EXPECT_FALSE(fs::exists(s.out() / "meshes" / "BG-MAPB.0.p1.rec"));

  // The room of a map kind draws the map library's TREE; the other leaves it out.
  const auto kb = record_of<engine::assets::Mesh>(s.out(), "meshes/KB0102");
  const auto zz = record_of<engine::assets::Mesh>(s.out(), "meshes/ZZ0102");
  // KB0102 has its own triangle and TREE's, 3 + 3 indices. No map kind is set for ZZ, so its TREE
  // instance finds no library and its own triangle is all that remains.
  EXPECT_EQ(kb.indices.size(), 6u);
  EXPECT_EQ(zz.indices.size(), 3u);
  EXPECT_EQ(record_of<engine::assets::Mesh>(s.out(), "meshes/KB0102.0").indices.size(), 3u);
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"[convert] 1 room instances left out, their model in no library the game looks "
                                      "in (it draws nothing there): ZZ0102 TREE"}));

  // The comparison includes order: file-table order by library, a library's passes before its
  // skeleton, and a chunk's own models before its room. The number is the row of the file the
  // record was made from, so the skeleton has 2, the animation's row, and not 1.
  const std::vector<std::pair<std::string, std::uint32_t>> want = {
      {"meshes/CHARA-HERO.0", 1},    {"meshes/CHARA-HERO.0.p1", 1}, {"meshes/CHARA-HERO.0.p2", 1},
      {"skeletons/CHARA-HERO", 2},   {"meshes/CHARA-MONST.0", 3},   {"meshes/CHARA-MONST.0.p1", 3},
      {"meshes/CHARA-MONST.0.p2", 3}, {"meshes/BG-MAPB.0", 4},      {"meshes/KB0102.0", 5},
      {"meshes/KB0102", 5},          {"meshes/ZZ0102.0", 6},        {"meshes/ZZ0102", 6}};
  EXPECT_EQ(s.disc->sources(), want);
}

TEST(meshes_step, nothing_left_out_prints_nothing_and_threads_write_the_same) {
  StepDisc s;
  ASSERT_TRUE(s.disc);
  engine::log::Capture capture;
  Seams spread = seams();
  spread.threads = 3;
  auto done = convert(*s.disc, s.out(), spread);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(s.disc->sources().size(), 12u);
  // Index 3 comes right after HERO's three passes, so the work of several threads must still be
  // recorded in the order of the test above.
  EXPECT_EQ(s.disc->sources()[3], (std::pair<std::string, std::uint32_t>{"skeletons/CHARA-HERO", 2}));

  // Only the map kind's room: every instance has its model.

  engine::log::Capture quiet;
  Seams fewer = seams();
  fewer.tables = [](const Disc&) -> engine::Result<Tables3d> { return Tables3d{}; };
  maker::TempFolder other("meshes-step-one");
  bytes::BodyProgram program;
  // The map library is row 1 on this smaller disc, where StepDisc has it at row 4.
  program.b.u16(maps::KINDS_AT + 16 * 1, 1);
  auto made = maker::make_release(
      other.path / "image",
      {{.folder = BG, .name = "MAPB", .extension = ILM, .bytes = bytes::lay_library(named("TREE")).bytes.b},
       {.folder = BG, .name = "KB0102", .extension = IPD, .bytes = bytes::lay_chunk(room()).bytes.b}},
      program.b.b);
  auto opened = disc::open(made.cue, made.release);
  // std::get below would throw on a refusal, so the test ends here with a plain failure instead.
  ASSERT_TRUE(std::holds_alternative<Disc>(opened));
  auto alone = convert(std::get<Disc>(opened), other.path / "data", fewer);
  ASSERT_TRUE(alone) << alone.error();
  EXPECT_TRUE(quiet.lines().empty());
}

// Two libraries of one record name: the later in file-table order makes the
// meshes and the skeleton, as in the models step; the earlier writes nothing.
TEST(meshes_step, of_two_libraries_of_one_record_name_the_later_replaces_the_earlier) {
  // HERO.PLM is row 1 and HERO.ILM row 7, and both give the record name CHARA-HERO. The table
  // names row 1, yet the skeleton is still written, as the animation goes with the record name.
  StepDisc s({{.folder = CHARA, .name = "HERO", .extension = ILM, .bytes = bytes::lay_library(named("X")).bytes.b}});
  ASSERT_TRUE(s.disc);
  engine::log::Capture capture;
  auto done = convert(*s.disc, s.out(), seams());
  ASSERT_TRUE(done) << done.error();
  // Counted because the row check alone would also pass with no meshes at all, or with each
  // written twice.
  std::size_t meshes = 0;
  for (const auto& [record, row] : s.disc->sources()) {
    if (!record.starts_with("meshes/CHARA-HERO")) continue;
    ++meshes;
    EXPECT_EQ(row, 7u) << record;  // CHARA/HERO.ILM
  }
  EXPECT_EQ(meshes, 3u);  // one model in three passes, each once
  EXPECT_TRUE(fs::exists(s.out() / "skeletons" / "CHARA-HERO.rec"));
}

// Each row gets a disc of its own, so files written before one fault cannot affect the next. The
// whole message is compared, which also fixes the file name at its start.
TEST(meshes_step, faults_give_their_messages) {
  struct Row {
    std::string what;
    std::vector<maker::DiscFile> more;
    Seams seams;
    std::string message;
  };
  auto missing_fook = entries();
  missing_fook.pop_back();
  Seams no_tables = seams();
  no_tables.tables = [](const Disc&) -> engine::Result<Tables3d> { return engine::fail("no tables here"); };
  Seams no_pictures = seams();
  no_pictures.pictures = [](const Disc&, const fs::path&, const pictures3d::Readers&) -> engine::Result<pictures3d::Converted> {
    return engine::fail("no pictures here");
  };
  auto broken = bytes::lay_library(named("BAD")).bytes.b;
  // Byte 1 holds the version, 6 in a good file; the message quotes the first two bytes, [48, 5].
  broken[1] = 5;
  auto broken_chunk = bytes::lay_chunk(room()).bytes.b;
  broken_chunk[0] = 21;
  // The DUP row shows that a library is read even if a later one replaces it: damage in it stops
  // the step although none of its meshes would be written.
  const std::vector<Row> rows = {
      {"an item picture not made", {}, seams(missing_fook), "ITEM/FOOK.TIM: no picture FOOK listed"},
      {"the tables", {}, no_tables, "no tables here"},
      {"the pictures", {}, no_pictures, "no pictures here"},
      {"a damaged library that a later one of its record name replaces",
       {{.folder = BG, .name = "DUP", .extension = PLM, .bytes = broken},
        {.folder = BG, .name = "DUP", .extension = ILM, .bytes = bytes::lay_library(named("X")).bytes.b}},
       seams(),
       "BG/DUP.PLM: not a model file of version 6 (starts [48, 5])"},
      {"a library unread",
       {{.folder = BG, .name = "BAD", .extension = PLM, .bytes = broken}},
       seams(),
       "BG/BAD.PLM: not a model file of version 6 (starts [48, 5])"},
      {"a chunk unread",
       {{.folder = BG, .name = "BAD", .extension = IPD, .bytes = broken_chunk}},
       seams(),
       "chunk BAD: first byte 21, not an IPD file"},
  };
  for (const Row& row : rows) {
    StepDisc s(row.more);
    ASSERT_TRUE(s.disc) << row.what;
    engine::log::Capture capture;
    auto done = convert(*s.disc, s.out(), row.seams);
    ASSERT_FALSE(done) << row.what;
    EXPECT_EQ(done.error(), row.message) << row.what;
  }
}

TEST(meshes_step, the_readers_read_the_disc) {
  StepDisc s;
  ASSERT_TRUE(s.disc);
  const pictures3d::Readers r = readers([](const Disc&) -> engine::Result<Tables3d> { return tables(); });
  auto textures = r.character_textures(*s.disc);
  ASSERT_TRUE(textures) << textures.error();
  // One number for each table entry, in table order and with repeats kept. The third entry sets no
  // texture file, which comes out as 0xFFFF.
  EXPECT_EQ(*textures, (std::vector<std::uint16_t>{7, 7, 0xFFFF}));
  // Both library extensions, PLM and ILM, in file-table order; the animation and the two chunks
  // are not model files.
  EXPECT_EQ(r.model_files(*s.disc),
            (std::vector<std::string>{"CHARA/HERO.PLM", "CHARA/MONST.PLM", "BG/MAPB.ILM"}));
  auto names = r.library_pictures(bytes::lay_library(named("BOX")).bytes.b);
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(*names, (std::vector<std::string>{"WALL"}));
  auto chunk_names = r.chunk_pictures(*s.disc);
  ASSERT_TRUE(chunk_names) << chunk_names.error();
  EXPECT_EQ(*chunk_names, (std::vector<std::vector<std::string>>{{"WALL"}, {"WALL"}}));
  EXPECT_EQ(r.item_picture_files(), items::picture_files());
}

TEST(meshes_step, step_15_is_the_meshes_step) {
  StepDisc s;
  ASSERT_TRUE(s.disc);
  // STEPS counts from 0, so step 15 is at index 14. A step put in before it would break this test.
  ASSERT_NE(STEPS[14].run, nullptr);
  EXPECT_EQ(STEPS[14].name, "convert::STEPS::{closure#0}");
}

}  // namespace
}  // namespace convert::meshes
