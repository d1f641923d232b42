/*
 * Tests the readers of skeletal animations and cutscenes, then the step that runs them over a made
 * disc. The reader tests build a well-formed file with anm or dms, patch or cut it, and compare
 * the record or the exact error message. The step tests wrap a list of disc files in Release, call
 * convert into a folder beside the image and read the records back. Several of them repeat the run
 * with other thread counts, since records and errors must not depend on the threads.
 */
#include "convert/src/anims.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"

namespace convert::anims {
namespace {
namespace rec = game::records::anims;
using bytes::anm;
using bytes::dms;
using bytes::Scene;

TEST(anims, a_skeletal_animation_reads_into_its_record_and_back) {
  // The arguments show up below as 2 rotated bones, 1 translated bone, 3 bones in the table and 2
  // keyframes.
  bytes::Buffer b = anm(2, 1, 3, 2);
  auto a = anim("ANIM/HERO.ANM", b.b);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->bone_count, 3);
  EXPECT_EQ(a->rotated_bones, 2u);
  EXPECT_EQ(a->translated_bones, 1u);
  EXPECT_EQ(a->active_bones, 0x00FF00F1u);
  EXPECT_EQ(a->scale_log2, 2);
  EXPECT_EQ(a->root_y_offset, 7);
  ASSERT_EQ(a->bones.size(), 3u);
  EXPECT_EQ(a->bones[2].parent, 20);
  EXPECT_EQ(a->bones[2].initial_translation, (std::array<std::int8_t, 3>{23, 24, 25}));
  ASSERT_EQ(a->keyframes.size(), 2u);
  // A keyframe takes 3 bytes per translated bone and 9 per rotated one, here 3 + 18 = 21. Keyframe
  // 1 therefore starts at byte 21 of the keyframe data and its rotations at 24; the filler byte at
  // position i is i * 7 + 1.
  EXPECT_EQ(a->keyframes[1].translations, (std::vector<std::uint8_t>{21 * 7 + 1, 22 * 7 + 1, 23 * 7 + 1}));
  EXPECT_EQ(a->keyframes[1].rotations.size(), 18u);
  EXPECT_EQ(a->keyframes[1].rotations[0], static_cast<std::uint8_t>(24 * 7 + 1));
  auto encoded = engine::named::encode(*a);
  ASSERT_TRUE(encoded);
  auto decoded = engine::named::decode<rec::Anim>(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, *a);
}

TEST(anims, keyframes_are_whole_ones_only) {
  // The bytes of one keyframe with 1 translated and 2 rotated bones.
  const std::size_t d = 3 + 18;
  struct Row {
    std::size_t length, frames;
  };
  // 404 is where the keyframes start: 20 bytes of header and 64 bone places of 6 bytes. One byte
  // short of two keyframes must still give one.
  for (const Row& row : std::vector<Row>{{404, 0}, {404 + d, 1}, {404 + 2 * d - 1, 1}, {404 + 2 * d, 2}, {100, 0}}) {
    bytes::Buffer b = anm(2, 1, 3, 3);
    b.b.resize(row.length);
    // Here the start lies past the end of the bytes. Size less start would wrap around in unsigned
    // arithmetic, so the empty result is checked on keyframes directly.
    if (row.length < 404) {
      EXPECT_TRUE(keyframes(b.b, 404, 1, 2).empty());
      continue;
    }
    auto a = anim("A", b.b);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->keyframes.size(), row.frames) << row.length;
  }
  // No translated bones: empty translations.
  auto a = anim("A", anm(1, 0, 1, 1).b);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->keyframes.size(), 1u);
  EXPECT_TRUE(a->keyframes[0].translations.empty());
  EXPECT_EQ(a->keyframes[0].rotations.size(), 9u);
  // With no bones a keyframe has no bytes, and the file length cannot say how many there are; the
  // answer must be an empty list.
  EXPECT_TRUE(keyframes(anm(1, 0, 1, 1).b, 0, 0, 0).empty());
}

TEST(anims, faults_of_an_animation_give_their_messages) {
  struct Case {
    std::string what;
    std::function<void(bytes::Buffer&)> patch;
    std::string message;
  };
  // A message names the end of the field that did not fit. The bone table starts at 20 with 6
  // bytes a bone, so three bones need byte 38. The later cuts set the bone count to 0, or the
  // table would fail first. The 65 bones are refused in a file of 7 bytes, before the table is
  // looked at.
  const std::vector<Case> cases = {
      {"2 bytes", [](bytes::Buffer& b) { b.b.resize(2); }, "A: ends before byte 3"},
      {"3 bytes", [](bytes::Buffer& b) { b.b.resize(3); }, "A: ends before byte 4"},
      {"6 bytes", [](bytes::Buffer& b) { b.b.resize(6); }, "A: ends before byte 7"},
      {"65 bones", [](bytes::Buffer& b) { b.u8(6, 65); b.b.resize(7); }, "A: 65 bones, its header has room for 64"},
      {"bone table cut", [](bytes::Buffer& b) { b.b.resize(20 + 6 * 2 + 3); }, "A: ends before byte 38"},
      {"active bones cut", [](bytes::Buffer& b) { b.u8(6, 0); b.b.resize(10); }, "A: ends before byte 12"},
      {"scale cut", [](bytes::Buffer& b) { b.u8(6, 0); b.b.resize(18); }, "A: ends before byte 19"},
      {"root offset cut", [](bytes::Buffer& b) { b.u8(6, 0); b.b.resize(19); }, "A: ends before byte 20"},
  };
  for (const Case& c : cases) {
    bytes::Buffer b = anm(2, 1, 3, 1);
    c.patch(b);
    auto a = anim("A", b.b);
    ASSERT_FALSE(a) << c.what;
    EXPECT_EQ(a.error(), c.message) << c.what;
  }
  // The limit itself is accepted: 64 bones fill the header's room exactly.
  EXPECT_TRUE(anim("A", anm(2, 1, 64, 0).b));
}

TEST(anims, the_skeletal_header_test) {
  EXPECT_TRUE(skeletal(anm(2, 1, 3, 0).b));
  // From here each case spoils one thing in a header that passed above: the halfword at 4, the
  // bone counts, the halfword at 0, and the length, one byte under the 20 of the header.
  bytes::Buffer b = anm(2, 1, 3, 0);
  b.u16(4, 30);
  EXPECT_FALSE(skeletal(b.b));
  EXPECT_FALSE(skeletal(anm(0, 0, 3, 0).b));
  b = anm(2, 1, 3, 0);
  b.u16(0, 403);
  EXPECT_FALSE(skeletal(b.b));
  b = anm(2, 1, 3, 0);
  b.b.resize(19);
  EXPECT_FALSE(skeletal(b.b));
}

// ---- cutscenes ------------------------------------------------------------------

TEST(anims, a_cutscene_reads_into_its_record_and_back) {
  Scene s = dms();
  auto c = cutscene("MISC/OPEN.DMS", s.b.b);
  ASSERT_TRUE(c) << c.error();
  rec::Cutscene want;
  // 70000 does not fit in 16 bits, and a narrow read would give 4464. The -5 shows that the sign
  // is kept.
  want.origin = {-5, 6, 70000};
  want.segments = {{1, 30}, {31, -1}};
  rec::CharacterTrack hero;
  hero.name = {'H', 'E', 'R', 'O'};
  hero.holds = {{0, 10, 1}};
  hero.keyframes = {{{-3, -2, -1}, {0, 1, 2}}, {{3, 4, 5}, {6, 7, 8}}};
  want.characters = {hero};
  want.camera.holds = {{5, 6, 0}};
  // One camera keyframe is eight values in 16 bytes, which the cuts at +3 and +15 in the next test
  // rely on.
  want.camera.keyframes = {{{100, 101, 102}, {103, 104, 105}, 106, 107}};
  EXPECT_EQ(*c, want);
  auto encoded = engine::named::encode(*c);
  ASSERT_TRUE(encoded);
  auto decoded = engine::named::decode<rec::Cutscene>(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, want);
}

TEST(anims, faults_of_a_cutscene_give_their_messages) {
  struct Case {
    std::string what;
    std::function<void(Scene&)> patch;
    std::string message;  // empty when it reads
  };
  // The segment table case leaves 6 bytes for two segments of 4, so the second ends 2 past the
  // file. Track lengths are signed: 0x8000 reads as -32768 and 0xFFFF as -1, and both must be
  // refused, not taken as large counts.
  const std::vector<Case> cases = {
      {"43 bytes", [](Scene& s) { s.b.b.resize(43); }, "S: ends before byte 44"},
      {"44 zero bytes", [](Scene& s) { s.b.b.assign(44, 0); s.b.u32(12, 9); }, ""},
      {"segment table past the end", [](Scene& s) { s.b.u32(8, static_cast<std::uint32_t>(s.b.size() - 6)); },
       "S: ends before byte {len+2}"},
      {"negative character track", [](Scene& s) { s.b.u16(s.characters, 0x8000); }, "S: a track of -32768 keyframes"},
      {"negative camera track", [](Scene& s) { s.b.u16(28, 0xFFFF); }, "S: a track of -1 keyframes"},
      {"camera key cut inside its position", [](Scene& s) { s.b.b.resize(s.camera_keys + 3); }, "S: ends before byte {cam+4}"},
      {"camera key cut at its projection", [](Scene& s) { s.b.b.resize(s.camera_keys + 15); }, "S: ends before byte {cam+16}"},
      {"character with nothing", [](Scene& s) { s.b.u16(s.characters, 0); s.b.u8(s.characters + 2, 0); }, ""},
      {"no characters, no segments", [](Scene& s) { s.b.u8(1, 0); s.b.u8(2, 0); }, ""},
  };
  for (const Case& c : cases) {
    Scene s = dms();
    c.patch(s);
    auto read = cutscene("S", s.b.b);
    if (c.message.empty()) {
      EXPECT_TRUE(read) << c.what << ": " << read.error();
      continue;
    }
    ASSERT_FALSE(read) << c.what;
    std::string want = c.message;
    // The positions depend on the made scene, so the messages hold placeholders. They are filled
    // in after the patch, when the length is the one the reader saw.
    auto fill = [&](std::string_view key, std::size_t value) {
      if (auto at = want.find(key); at != std::string::npos) want.replace(at, key.size(), std::to_string(value));
    };
    fill("{len+2}", s.b.size() + 2);
    fill("{cam+4}", s.camera_keys + 4);
    fill("{cam+16}", s.camera_keys + 16);
    EXPECT_EQ(read.error(), want) << c.what;
  }
  Scene s = dms();
  // Bytes 1 and 2 hold the counts of characters and segments. With both at 0 the camera track and
  // the origin must still be read.
  s.b.u8(1, 0);
  s.b.u8(2, 0);
  auto read = cutscene("S", s.b.b);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->characters.empty());
  EXPECT_EQ(read->camera.keyframes.size(), 1u);
  EXPECT_EQ(read->origin, (std::array<std::int32_t, 3>{-5, 6, 70000}));
}

// ---- the step -------------------------------------------------------------------

struct Release {
  // Declared first and so destroyed last, after the disc that was opened from the image in it.
  maker::TempFolder folder{"anims"};
  maker::Made made;
  std::optional<Disc> disc;
  explicit Release(std::vector<maker::DiscFile> files) {
    made = maker::make_release(folder.path / "image", std::move(files));
    auto opened = disc::open(made.cue, made.release);
    // A constructor cannot use ASSERT, so a refusal is recorded as a failure and `disc` stays
    // empty. Each test asserts `disc` before using it.
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) ADD_FAILURE() << refusal->text();
    else disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

constexpr std::uint8_t ANIM = 1, MISC = 5, TEST_FOLDER = 7;
constexpr std::uint8_t DMS = 3, ANM = 4;

maker::DiscFile base() {
  bytes::Buffer b = anm(1, 1, 1, 0);
  // The step takes the first keyframe number of HB_WEP1 from this halfword; the test below expects
  // the 900 there.
  b.u16(16, 900);
  return {.folder = ANIM, .name = "HB_BASE", .extension = ANM, .bytes = b.b};
}

TEST(anims, the_step_writes_animations_player_keyframes_and_cutscenes) {
  Release r({base(),
             {.folder = ANIM, .name = "HERO", .extension = ANM, .bytes = anm(2, 1, 3, 2).b},
             {.folder = ANIM, .name = "HB_WEP1", .extension = ANM, .bytes = maker::pattern(312, 4)},
             {.folder = ANIM, .name = "HB_M0", .extension = ANM, .bytes = maker::pattern(311, 5)},
             {.folder = MISC, .name = "OPEN", .extension = DMS, .bytes = dms().b.b},
             {.folder = TEST_FOLDER, .name = "TEST2", .extension = DMS, .bytes = {1}},
             {.folder = TEST_FOLDER, .name = "TEST3", .extension = DMS, .bytes = dms().b.b},
             {.folder = MISC, .name = "X", .extension = 2, .bytes = {1}}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  for (unsigned threads : {1u, 4u}) {
    // Cleared so that the run on four threads cannot pass on files left by the run on one.
    std::filesystem::remove_all(data);
    auto done = convert(*r.disc, data, threads);
    ASSERT_TRUE(done) << done.error();
    auto hero = engine::named::read_record<rec::Anim>(data, "anims/HERO");
    ASSERT_TRUE(hero) << hero.error();
    EXPECT_EQ(*hero, *anim("ANIM/HERO.ANM", anm(2, 1, 3, 2).b));
    EXPECT_TRUE(engine::named::read_record<rec::Anim>(data, "anims/HB_BASE"));
    auto weapon = engine::named::read_record<rec::CorveKeyframes>(data, "corve_keyframes/HB_WEP1");
    ASSERT_TRUE(weapon) << weapon.error();
    EXPECT_EQ(weapon->first, 900);
    // These keyframes take 3 + 153 = 156 bytes: 312 bytes make two, and the 311 of HB_M0 make one
    // with the rest dropped.
    ASSERT_EQ(weapon->keyframes.size(), 2u);
    EXPECT_EQ(weapon->keyframes[0].translations.size(), 3u);
    EXPECT_EQ(weapon->keyframes[0].rotations.size(), 153u);
    auto move = engine::named::read_record<rec::CorveKeyframes>(data, "corve_keyframes/HB_M0");
    ASSERT_TRUE(move) << move.error();
    EXPECT_EQ(move->first, 676);
    EXPECT_EQ(move->keyframes.size(), 1u);
    EXPECT_TRUE(engine::named::read_record<rec::Cutscene>(data, "cutscenes/OPEN"));
    EXPECT_TRUE(engine::named::read_record<rec::Cutscene>(data, "cutscenes/TEST3"));
    // TEST2 holds a single byte and would fail as a cutscene, so the step has to pass it over
    // while it converts TEST3 from the same folder.
    EXPECT_FALSE(std::filesystem::exists(data / "cutscenes" / "TEST2.rec"));
  }
  const auto sources = r.disc->sources();
  // A run notes six records, and the list grows with each run, so the first entries are those of
  // the single-thread run. They stand in disc order, with the row number of the file.
  ASSERT_GE(sources.size(), 6u);
  EXPECT_EQ(sources[0], (std::pair<std::string, std::uint32_t>{"anims/HB_BASE", 1}));
  EXPECT_EQ(sources[1], (std::pair<std::string, std::uint32_t>{"anims/HERO", 2}));
  EXPECT_EQ(sources[2], (std::pair<std::string, std::uint32_t>{"corve_keyframes/HB_WEP1", 3}));
  EXPECT_EQ(sources[4], (std::pair<std::string, std::uint32_t>{"cutscenes/OPEN", 5}));
}

TEST(anims, the_step_needs_the_base_file) {
  Release none({{.folder = ANIM, .name = "HERO", .extension = ANM, .bytes = anm(2, 1, 3, 2).b}});
  ASSERT_TRUE(none.disc);
  auto done = convert(*none.disc, none.folder.path / "data");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "the disc has no ANIM/HB_BASE.ANM");

  // One byte short of the halfword at 16 that the step needs.
  Release short_base({{.folder = ANIM, .name = "HB_BASE", .extension = ANM, .bytes = std::vector<std::uint8_t>(17, 0)}});
  ASSERT_TRUE(short_base.disc);
  done = convert(*short_base.disc, short_base.folder.path / "data");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "HB_BASE: ends before byte 18");
}

TEST(anims, the_step_passes_a_reading_fault_on_naming_the_file) {
  // Both HERO and OPEN are broken. The error must be that of HERO, the earlier file on the disc,
  // even if another thread meets OPEN first.
  bytes::Buffer many = anm(2, 1, 3, 0);
  many.u8(6, 65);
  Release r({base(), {.folder = ANIM, .name = "HERO", .extension = ANM, .bytes = many.b},
             {.folder = MISC, .name = "OPEN", .extension = DMS, .bytes = {1, 2}}});
  ASSERT_TRUE(r.disc);
  for (unsigned threads : {1u, 3u}) {
    auto done = convert(*r.disc, r.folder.path / "data", threads);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "ANIM/HERO.ANM: 65 bones, its header has room for 64");
  }
}

TEST(anims, of_two_files_of_one_record_the_later_in_table_order_replaces_the_earlier_on_any_threads) {
  // Both files make "anims/HERO", as the folder is not part of the record's name. They differ in
  // their rotated bones, 2 against 3, so the record shows which one won.
  Release r({base(), {.folder = ANIM, .name = "HERO", .extension = ANM, .bytes = anm(2, 1, 3, 2).b},
             {.folder = MISC, .name = "HERO", .extension = ANM, .bytes = anm(3, 1, 3, 2).b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  for (unsigned threads : {1u, 2u, 4u}) {
    std::filesystem::remove_all(data);
    auto done = convert(*r.disc, data, threads);
    ASSERT_TRUE(done) << done.error();
    auto hero = engine::named::read_record<rec::Anim>(data, "anims/HERO");
    ASSERT_TRUE(hero) << hero.error();
    EXPECT_EQ(*hero, *anim("MISC/HERO.ANM", anm(3, 1, 3, 2).b)) << threads;
  }
  // Only the file that made the record is its source.
  std::vector<std::string> hero_sources;
  for (const auto& [record, row] : r.disc->sources()) {
    if (record == "anims/HERO") hero_sources.push_back(r.disc->rows()[row].disc_name());
  }
  // One entry for each of the three runs, and none for ANIM/HERO.ANM.
  EXPECT_EQ(hero_sources, std::vector<std::string>(3, "MISC/HERO.ANM"));
}

TEST(anims, a_record_that_cannot_be_written_names_its_disc_file) {
  Release r({base()});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  // A plain file stands where the data folder should go, so no record can be created under it.
  ASSERT_TRUE(engine::files::write_replacing(data, std::string_view("not a folder")));
  auto done = convert(*r.disc, data);
  ASSERT_FALSE(done);
  // Tests the start of the message alone; what follows the file name is left open.
  EXPECT_EQ(done.error().rfind("ANIM/HB_BASE.ANM: ", 0), 0u) << done.error();
}

}  // namespace
}  // namespace convert::anims
