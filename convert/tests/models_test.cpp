/*
 * Checks the reading of model libraries from memory, then the conversion step that reads them from
 * a disc image and writes records. The reader tests build bytes with lay_library, damage them
 * where needed, and compare the record or the exact error text. The step tests make a small disc
 * through Release, run convert on it, and look at the files in the data folder, the error or the
 * disc's list of sources. Several repeat the run or vary its thread count, because neither the
 * result nor the fault that is named may depend on scheduling.
 */
#include "convert/src/models.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"

namespace convert::models {
namespace {
namespace rec = game::records::models;
using bytes::Library;

TEST(models, a_small_library_reads_into_its_record) {
  bytes::LibraryDesc d = bytes::one_triangle();
  bytes::ModelDesc quad;
  quad.name = "07ARM";
  // Gives 0x35, expected below as flat drawing with mode 3 and layer 2.
  quad.marks = 0x31 | (2 << 1);
  // The box takes slots 0 to 2, so this model's two corners are slots 3 and 4 and its single shade
  // is slot 3. Its primitive uses both models' corners: 0 and 1 from the box, 3 and 4 of its own.
  quad.first_corner = 3;
  quad.first_normal = 3;
  bytes::MeshDesc me;
  me.corners = {{-1, -2, -3}, {4, 5, 6}};
  // The first three bytes are signed: 0x81 reads as -127 and 0x7F as 127.
  me.normals = {{0x81, 0x7F, 0, 2}};
  me.shaded = {4};
  bytes::Prim p;
  p.corners = {0, 1, 3, 4};
  p.shades = {3, 3, 3, 3};
  p.colour_set = 5 << 6;
  // Bit 15 becomes `semi`, and 127 in the bits below it leaves the material unset.
  p.marks = 0x8000 | (127 << 8);
  p.places = {{{9, 8}, {7, 6}, {5, 4}, {3, 2}}};
  me.prims = {p};
  quad.meshes = {me};
  d.models.push_back(quad);
  // The order is a list of its own: the record still holds the models as box, arm.
  d.order = {1, 0};
  Library l = bytes::lay_library(d);

  auto lib = library(l.bytes.b);
  ASSERT_TRUE(lib) << lib.error();
  rec::Models want;
  want.materials = {{"WALL"}};
  rec::Model box;
  box.name = "BOX";
  box.drawing = "shaded";
  rec::Mesh bm;
  bm.corners = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};
  bm.shaded_corners = {0, 1, 2};
  rec::Primitive bp;
  // The 255 in the file's fourth corner does not reach the record: the third corner is repeated
  // there and the flag below tells a triangle from a quad.
  bp.corners = {0, 1, 2, 2};
  bp.triangle = true;
  bp.shades = {0, 1, 2, 0};
  bp.places = {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}};
  bp.material = 0;
  bm.primitives = {bp};
  box.meshes = {bm};
  rec::Model arm;
  arm.name = "07ARM";
  arm.drawing = "flat";
  arm.flat_mode = 3;
  arm.layer = 2;
  arm.first_corner = 3;
  arm.first_normal = 3;
  rec::Mesh am;
  am.corners = {{-1, -2, -3}, {4, 5, 6}};
  am.normals = {{-127, 127, 0, 2}};
  am.shaded_corners = {4};
  rec::Primitive ap;
  ap.corners = {0, 1, 3, 4};
  ap.shades = {3, 3, 3, 3};
  ap.places = {{{9, 8}, {7, 6}, {5, 4}, {3, 2}}};
  ap.colours = 5;
  ap.semi = true;
  am.primitives = {ap};
  arm.meshes = {am};
  want.models = {box, arm};
  want.draw_order = {1, 0};
  EXPECT_EQ(*lib, want);

  // Written and read back, the record is the same.
  auto encoded = engine::named::encode(*lib);
  ASSERT_TRUE(encoded);
  auto decoded = engine::named::decode<rec::Models>(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, want);
}

TEST(models, edge_cases_of_the_reading) {
  // No models, empty order.
  bytes::LibraryDesc empty;
  // The file is the 20-byte header alone and its three table addresses are all 20. An address
  // equal to the length must pass when its count is 0.
  auto lib = library(bytes::lay_library(empty).bytes.b);
  ASSERT_TRUE(lib) << lib.error();
  EXPECT_TRUE(lib->models.empty());
  EXPECT_TRUE(lib->draw_order.empty());

  // "AB" then six zeros is "AB"; the material 127 needs no materials.
  bytes::LibraryDesc d = bytes::one_triangle();
  d.materials.clear();
  d.models[0].name = "AB";
  // Index 0 would be out of range now that the material list is empty.
  d.models[0].meshes[0].prims[0].marks = 127 << 8;
  lib = library(bytes::lay_library(d).bytes.b);
  ASSERT_TRUE(lib) << lib.error();
  EXPECT_EQ(lib->models[0].name, "AB");
  EXPECT_FALSE(lib->models[0].meshes[0].primitives[0].material);

  // Corner indices below the first corner are not tested.
  d = bytes::one_triangle();
  // The model's own slots become 10 to 12. Shaded corners and shades move along, but the primitive
  // keeps corners 0, 1 and 2, which lie below 10 and must still pass, as must its fourth shade of
  // 0.
  d.models[0].first_corner = 10;
  d.models[0].first_normal = 10;
  d.models[0].meshes[0].shaded = {10, 11, 12};
  d.models[0].meshes[0].prims[0].shades = {10, 11, 12, 0};
  lib = library(bytes::lay_library(d).bytes.b);
  EXPECT_TRUE(lib) << lib.error();
}

// `describe` runs before the library is laid, so addresses and counts follow its changes; `patch`
// runs on the finished bytes and can make them disagree. Keys such as {len} in `message` are
// filled in from the size after the patch.
struct Patch {
  std::string what;
  std::function<void(bytes::LibraryDesc&)> describe;  // changes to the description
  std::function<void(Library&)> patch;               // changes to the bytes
  std::string message;
};

TEST(models, every_fault_gives_its_message) {
  // The generic parameter lets one lambda fill both slots, though their argument types differ.
  auto none = [](auto&) {};
  // Positions in the messages are those of the field that fails, not of its table. A material
  // table at 1000 is reported at 1008, just after the 8-byte name. With 131 bytes and the corners
  // moved to 129, x fits in bytes 129 and 130, so the fault is y at 131. The name with a byte
  // after its end is built with an explicit length of 4, because a plain literal would stop at the
  // inner zero.
  const std::vector<Patch> cases = {
      {"19 bytes", none, [](Library& l) { l.bytes.b = {0x30, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
       "its header at 0 past its 19 bytes"},
      {"version 5", none, [](Library& l) { l.bytes.u8(1, 5); }, "not a model file of version 6 (starts [48, 5])"},
      {"start byte", none, [](Library& l) { l.bytes.u8(0, 0x31); }, "not a model file of version 6 (starts [49, 6])"},
      {"material table past the end", none, [](Library& l) { l.bytes.u32(4, 1000); },
       "its material at 1008 past its {len} bytes"},
      {"placing fields", none, [](Library& l) { l.bytes.u8(l.materials + 20, 1); },
       "material 0: its placing fields are not 0"},
      {"material name with a space", none, [](Library& l) { l.bytes.text(l.materials, "A B", 8); },
       "the name at 20 is not one ([65, 32, 66, 0, 0, 0, 0, 0])"},
      {"name with a byte after its end", none, [](Library& l) { l.bytes.text(l.model[0].entry, std::string("AB\0C", 4), 8); },
       "the name at 44 is not one ([65, 66, 0, 67, 0, 0, 0, 0])"},
      {"order not each model once", [](bytes::LibraryDesc& d) { d.models.push_back(d.models[0]); d.models.push_back(d.models[0]); d.order = {0, 1, 1}; },
       none, "its drawing order [0, 1, 1] is not each model once"},
      {"order past the end", none, [](Library& l) { l.bytes.u32(16, static_cast<std::uint32_t>(l.bytes.size())); },
       "its drawing order at {len} past its {len} bytes"},
      {"marks 0x40", [](bytes::LibraryDesc& d) { d.models[0].marks = 0x40; }, none,
       "model 0 (BOX): its marks 0x40 have bits 6-7"},
      {"mesh table past the end", none, [](Library& l) { l.bytes.u32(l.model[0].entry + 12, 0xFFFFFFF0u); },
       "model 0 (BOX): mesh 0: its byte at 4294967280 past its {len} bytes"},
      {"corners past the end", none, [](Library& l) { l.bytes.u32(l.model[0].mesh[0].entry + 8, static_cast<std::uint32_t>(l.bytes.size() - 2)); },
       "model 0 (BOX): mesh 0: its halfword at {len} past its {len} bytes"},
      {"normals past the end", [](bytes::LibraryDesc& d) { d.models[0].meshes[0].normals = {{0, 0, 0, 3}}; },
       [](Library& l) { l.bytes.u32(l.model[0].mesh[0].entry + 16, static_cast<std::uint32_t>(l.bytes.size() - 3)); },
       "model 0 (BOX): mesh 0: its normal at {len-3} past its {len} bytes"},
      {"shaded corners past the end", none, [](Library& l) { l.bytes.u32(l.model[0].mesh[0].entry + 20, static_cast<std::uint32_t>(l.bytes.size() - 2)); },
       "model 0 (BOX): mesh 0: its shaded corners at {len-2} past its {len} bytes"},
      {"colour set with bit 0", [](bytes::LibraryDesc& d) { d.models[0].meshes[0].prims[0].colour_set = 0x41; }, none,
       "model 0 (BOX): mesh 0: primitive 0: its colour set 65 is not a whole set"},
      {"primitive marks with low bits", [](bytes::LibraryDesc& d) { d.models[0].meshes[0].prims[0].marks = 0x0001; }, none,
       "model 0 (BOX): mesh 0: primitive 0: its marks 0x0001 have bits 0-7"},
      {"material 1 of 1", [](bytes::LibraryDesc& d) { d.models[0].meshes[0].prims[0].marks = 1 << 8; }, none,
       "model 0 (BOX): mesh 0: primitive 0: its material 1 of 1"},
      {"material 3 of 3", [](bytes::LibraryDesc& d) { d.materials = {"A", "B", "C"}; d.models[0].meshes[0].prims[0].marks = 3 << 8; }, none,
       "model 0 (BOX): mesh 0: primitive 0: its material 3 of 3"},
      {"primitive past the end", none, [](Library& l) { l.bytes.u32(l.model[0].mesh[0].entry + 4, static_cast<std::uint32_t>(l.bytes.size() - 10)); },
       "model 0 (BOX): mesh 0: primitive 0: its corners at {len-10} past its {len} bytes"},
      {"corner past the model's own", [](bytes::LibraryDesc& d) { d.models[0].meshes[0].prims[0].corners = {0, 1, 3, 255}; }, none,
       "model 0 (BOX): mesh 0, primitive 0: a slot past the model's own (Primitive { corners: [0, 1, 3, 3], triangle: true, "
       "shades: [0, 1, 2, 0], places: [(1, 2), (3, 4), (5, 6), (0, 0)], material: Some(0), colours: 0, semi: false })"},
      {"quad's fourth shade past the model's own", [](bytes::LibraryDesc& d) {
         // A fourth corner other than 255 makes a quad, so the fourth shade counts as well. Three
         // shaded corners give slots 0 to 2, and shade 3 is one too far.
         d.models[0].meshes[0].prims[0].corners = {0, 1, 2, 0};
         d.models[0].meshes[0].prims[0].shades = {0, 1, 2, 3}; }, none,
       "model 0 (BOX): mesh 0, primitive 0: a slot past the model's own (Primitive { corners: [0, 1, 2, 0], triangle: false, "
       "shades: [0, 1, 2, 3], places: [(1, 2), (3, 4), (5, 6), (0, 0)], material: Some(0), colours: 0, semi: false })"},
      {"flat model's shade limit is its shaded count", [](bytes::LibraryDesc& d) {
         // The mesh gets four normals but a single shaded corner, so slot 0 is its only shade.
         // Shade 1 must fail even though it would be within the four normals.
         d.models[0].marks = 0x31;
         d.models[0].meshes[0].normals = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
         d.models[0].meshes[0].shaded = {0};
         d.models[0].meshes[0].prims[0].shades = {0, 0, 1, 0}; }, none,
       "model 0 (BOX): mesh 0, primitive 0: a slot past the model's own (Primitive { corners: [0, 1, 2, 2], triangle: true, "
       "shades: [0, 0, 1, 0], places: [(1, 2), (3, 4), (5, 6), (0, 0)], material: Some(0), colours: 0, semi: false })"},
      {"shaded corner past the model's own", [](bytes::LibraryDesc& d) { d.models[0].meshes[0].shaded = {0, 1, 3}; }, none,
       "model 0 (BOX): mesh 0: a shaded corner past the model's own"},
  };
  for (const Patch& c : cases) {
    // A fresh description for each case keeps one case's changes out of the next.
    bytes::LibraryDesc d = bytes::one_triangle();
    c.describe(d);
    Library l = bytes::lay_library(d);
    c.patch(l);
    auto lib = library(l.bytes.b);
    // Fatal, because error() below needs a failed result; the cases after it are then not run.
    ASSERT_FALSE(lib) << c.what;
    std::string want = c.message;
    auto fill = [&](std::string_view key, std::size_t value) {
      // Searches from the start after each replacement, and ends because the digits put in cannot
      // contain a key.
      for (std::size_t at = want.find(key); at != std::string::npos; at = want.find(key)) want.replace(at, key.size(), std::to_string(value));
    };
    // The key tells where the primitive was moved to, while the fault lies at its corners, 12
    // bytes further in: for 131 bytes, 121 + 12 = 133.
    fill("{len-10}", l.bytes.size() - 10 + 12);
    fill("{len-3}", l.bytes.size() - 3);
    fill("{len-2}", l.bytes.size() - 2);
    fill("{len}", l.bytes.size());
    EXPECT_EQ(lib.error(), want) << c.what;
  }
}

TEST(models, reads_of_any_prefix_fail_without_reading_past_it) {
  bytes::LibraryDesc d = bytes::one_triangle();
  Library l = bytes::lay_library(d);
  for (std::size_t n = 0; n < l.bytes.size(); ++n) {
    // Copied so that the reader is given a vector of exactly `n` bytes. The file ends on its last
    // shaded corner without padding, so even the longest cut, 130 of 131 bytes, lacks something
    // the reader needs.
    std::vector<std::uint8_t> cut(l.bytes.b.begin(), l.bytes.b.begin() + static_cast<std::ptrdiff_t>(n));
    auto lib = library(cut);
    EXPECT_FALSE(lib) << n;
  }
  EXPECT_TRUE(library(l.bytes.b));
}

TEST(models, model_files_are_upper_case_libraries_in_table_order) {
  const std::vector<std::pair<std::string, std::uint32_t>> files = {
      {"CHARA/HERO.PLM", 0}, {"BG/A.plm", 1}, {"ITEM/X.ILM", 2}, {".PLM", 3}, {"BG/B.IPD", 4}, {"BG/C.PLM", 5}};
  // The match on the ending is case-sensitive, a bare ".PLM" counts, and the order of the input is
  // kept.
  EXPECT_EQ(model_files(files), (std::vector<std::string>{"CHARA/HERO.PLM", "ITEM/X.ILM", ".PLM", "BG/C.PLM"}));
  EXPECT_EQ(record_name("CHARA/HERO.PLM"), "CHARA-HERO");
  // A name without an extension must work too; only the slash changes.
  EXPECT_EQ(record_name("CHARA/HERO"), "CHARA-HERO");
}

// ---- the step -------------------------------------------------------------------

struct Release {
  // Declared before the disc, so it is destroyed after it: members go in reverse order.
  maker::TempFolder folder{"models"};
  maker::Made made;
  std::optional<Disc> disc;
  explicit Release(std::vector<maker::DiscFile> files) {
    made = maker::make_release(folder.path / "image", std::move(files));
    auto opened = disc::open(made.cue, made.release);
    // A fatal assertion cannot be used in a constructor, as it returns from the function. The
    // failure is noted and `disc` stays empty, so a test must check it before use.
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) ADD_FAILURE() << refusal->text();
    else disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

// The maker takes folders and extensions as numbers; they come back as text in record names and
// errors.
constexpr std::uint8_t CHARA = 3, BG = 2, ITEM = 4;
constexpr std::uint8_t PLM = 5, ILM = 7;

TEST(models, the_step_writes_each_library_and_notes_its_source) {
  bytes::LibraryDesc second = bytes::one_triangle();
  second.models[0].name = "OTHER";
  // A file that is no library sits between the two, which shows below that a source's number
  // counts the other files as well.
  Release r({{.folder = CHARA, .name = "HERO", .extension = PLM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b},
             {.folder = BG, .name = "A", .extension = 12, .bytes = {1, 2, 3}},
             {.folder = ITEM, .name = "KEY", .extension = ILM, .bytes = bytes::lay_library(second).bytes.b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  for (unsigned threads : {1u, 4u}) {
    // Without this the second run could pass on the files the first one left.
    std::filesystem::remove_all(data);
    auto done = convert(*r.disc, data, threads);
    ASSERT_TRUE(done) << done.error();
    auto hero = engine::named::read_record<rec::Models>(data, "models/CHARA-HERO");
    ASSERT_TRUE(hero) << hero.error();
    // Compared with what the reader makes of the same bytes, so this checks only that the step and
    // the writing change nothing.
    EXPECT_EQ(*hero, *library(bytes::lay_library(bytes::one_triangle()).bytes.b));
    auto key = engine::named::read_record<rec::Models>(data, "models/ITEM-KEY");
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key->models[0].name, "OTHER");
    EXPECT_FALSE(std::filesystem::exists(data / "models" / "BG-A.rec"));
    // The default-made iterator is the end, so this counts the folder's entries and catches an
    // unexpected third one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "models"), {}), 2);
  }
  const auto sources = r.disc->sources();
  // The list belongs to the disc and grows with each convert: two libraries times two thread
  // counts.
  ASSERT_EQ(sources.size(), 4u);  // two runs
  // Numbers start at 1: HERO is the first file on the disc and KEY the third.
  EXPECT_EQ(sources[0], (std::pair<std::string, std::uint32_t>{"models/CHARA-HERO", 1}));
  EXPECT_EQ(sources[1], (std::pair<std::string, std::uint32_t>{"models/ITEM-KEY", 3}));
}

TEST(models, the_step_with_no_libraries_writes_nothing) {
  Release r({{.folder = BG, .name = "A", .extension = 6, .bytes = {20}}});
  ASSERT_TRUE(r.disc);
  auto done = convert(*r.disc, r.folder.path / "data");
  ASSERT_TRUE(done) << done.error();
  // Not even an empty folder may be left behind.
  EXPECT_FALSE(std::filesystem::exists(r.folder.path / "data" / "models"));
}

TEST(models, the_step_names_the_disc_file_of_a_damaged_library) {
  auto good = bytes::lay_library(bytes::one_triangle()).bytes.b;
  auto bad = good;
  bad[1] = 5;
  // Two damaged files follow a good one. With three threads C may be read before B, yet B must be
  // the one named.
  Release r({{.folder = CHARA, .name = "A", .extension = PLM, .bytes = good},
             {.folder = CHARA, .name = "B", .extension = PLM, .bytes = bad},
             {.folder = CHARA, .name = "C", .extension = PLM, .bytes = bad}});
  ASSERT_TRUE(r.disc);
  for (unsigned threads : {1u, 3u}) {
    auto done = convert(*r.disc, r.folder.path / "data", threads);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "CHARA/B.PLM: not a model file of version 6 (starts [48, 5])");
  }
}

TEST(models, of_two_libraries_of_one_record_name_the_later_replaces_the_earlier_on_any_threads) {
  bytes::LibraryDesc later = bytes::one_triangle();
  later.models[0].name = "LATER";
  // The record name drops the extension, so A.PLM and A.ILM both become CHARA-A.
  Release r({{.folder = CHARA, .name = "A", .extension = PLM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b},
             {.folder = CHARA, .name = "A", .extension = ILM, .bytes = bytes::lay_library(later).bytes.b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  for (unsigned threads : {1u, 2u, 4u}) {
    std::filesystem::remove_all(data);
    auto done = convert(*r.disc, data, threads);
    ASSERT_TRUE(done) << done.error();
    auto models = engine::named::read_record<rec::Models>(data, "models/CHARA-A");
    ASSERT_TRUE(models) << models.error();
    EXPECT_EQ(models->models[0].name, "LATER") << threads;
  }
  // Three runs leave one note each, all for file 2: the replaced library is not noted as a source.
  EXPECT_EQ(r.disc->sources(), (std::vector<std::pair<std::string, std::uint32_t>>(3, {"models/CHARA-A", 2})));
}

TEST(models, a_damaged_library_that_a_later_one_replaces_still_stops_the_step) {
  auto bad = bytes::lay_library(bytes::one_triangle()).bytes.b;
  bad[1] = 5;
  // The damaged library comes first and its record would be replaced by the second, so skipping it
  // unread would hide the fault.
  Release r({{.folder = CHARA, .name = "A", .extension = PLM, .bytes = bad},
             {.folder = CHARA, .name = "A", .extension = ILM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b}});
  ASSERT_TRUE(r.disc);
  auto done = convert(*r.disc, r.folder.path / "data", 2);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "CHARA/A.PLM: not a model file of version 6 (starts [48, 5])");
}

TEST(models, of_many_damaged_libraries_the_first_in_table_order_is_named_on_any_threads) {
  auto good = bytes::lay_library(bytes::one_triangle()).bytes.b;
  auto bad = good;
  // Changes the start byte and leaves the version, hence [0, 6] in the message.
  bad[0] = 0;
  std::vector<maker::DiscFile> files;
  for (int i = 0; i < 24; ++i) {
    // Files 9 and 17 are damaged, far enough apart for different threads to meet them in either
    // order.
    files.push_back({.folder = CHARA, .name = fmt::format("L{:02}", i), .extension = PLM, .bytes = (i == 9 || i == 17) ? bad : good});
  }
  Release r(std::move(files));
  ASSERT_TRUE(r.disc);
  // Repeated because the timing of eight threads differs from run to run, and a single pass could
  // name L09 by luck.
  for (int round = 0; round < 5; ++round) {
    auto done = convert(*r.disc, r.folder.path / "data", 8);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "CHARA/L09.PLM: not a model file of version 6 (starts [0, 6])");
  }
}

TEST(models, a_record_that_cannot_be_written_names_itself) {
  Release r({{.folder = CHARA, .name = "A", .extension = PLM, .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  // Puts a plain file where the data folder should be, so no models folder can be made beneath it.
  ASSERT_TRUE(engine::files::write_replacing(data, std::string_view("not a folder")));
  auto done = convert(*r.disc, data);
  ASSERT_FALSE(done);
  // rfind with position 0 matches only at the very start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(done.error().rfind("models/CHARA-A: ", 0), 0u) << done.error();
}

}  // namespace
}  // namespace convert::models
