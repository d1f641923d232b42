/*
 * Checks a record format in which a struct's visit names its fields to a Visitor, and the same
 * visit serves encode for writing and decode for reading. Values go round in memory and through
 * files, and pairs of structs with differing fields show what a reader does with a record it does
 * not quite match. Hand-made bodies and altered bytes check the message for each kind of damage.
 * The rest covers record names, replacing files, the limits on unpacked size and field count, and
 * the text forms of values.
 */
#include "engine/core/src/named.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/files.hpp"

namespace engine::named {
namespace {

// One field for each leaf type, so a single round trip passes through them all.
struct Leaves {
  std::int8_t a = 0;
  std::int16_t b = 0;
  std::int32_t c = 0;
  std::int64_t d = 0;
  std::uint8_t e = 0;
  std::uint16_t f = 0;
  std::uint32_t g = 0;
  std::uint64_t h = 0;
  float i = 0;
  bool j = false;
  std::string k;
  std::vector<std::uint8_t> l;
  // Writing and reading both run through this list, and the quoted names are what ties a stored
  // value to its field; renaming one cuts it off from records already written.
  void visit(Visitor& v) {
    field(v, "a", a); field(v, "b", b); field(v, "c", c); field(v, "d", d);
    field(v, "e", e); field(v, "f", f); field(v, "g", g); field(v, "h", h);
    field(v, "i", i); field(v, "j", j); field(v, "k", k); field(v, "l", l);
  }
  friend bool operator==(const Leaves&, const Leaves&) = default;
};

TEST(named, every_leaf_type_round_trips_at_its_extremes) {
  // The smallest and largest value of each integer type would show a wrong width or a lost sign.
  // The text is given with an explicit length, because a plain literal would end at its zero byte.
  const Leaves cases[] = {
      {},
      {INT8_MIN, INT16_MIN, INT32_MIN, INT64_MIN, 0, 0, 0, 0, -1.5f, false, "", {}},
      {INT8_MAX, INT16_MAX, INT32_MAX, INT64_MAX, UINT8_MAX, UINT16_MAX, UINT32_MAX, UINT64_MAX,
       std::numeric_limits<float>::max(), true, std::string("text with \0 inside", 17), {0, 1, 255}},
  };
  for (const Leaves& c : cases) {
    // The visit is not const, so a constant case is copied before it is walked.
    Leaves in = c;
    auto bytes = encode(in);
    ASSERT_TRUE(bytes) << bytes.error();
    auto out = decode<Leaves>(*bytes);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, c);
  }
}

struct Inner {
  std::uint16_t id = 0;
  std::string name;
  std::vector<std::int32_t> numbers;
  void visit(Visitor& v) {
    field(v, "id", id);
    field(v, "name", name);
    field(v, "numbers", numbers);
  }
  friend bool operator==(const Inner&, const Inner&) = default;
};

enum class Kind : std::uint8_t { Room = 1, Model = 2 };

// Nests each kind of container the format knows: a struct, lists of structs and of lists,
// optionals of both sorts, a fixed array and an enum.
struct Outer {
  Inner one;
  std::vector<Inner> many;
  std::optional<Inner> maybe;
  std::optional<std::uint32_t> maybe_number;
  std::vector<std::string> words;
  std::vector<std::vector<float>> rows;
  std::array<float, 3> at{};
  Kind kind = Kind::Room;
  void visit(Visitor& v) {
    field(v, "one", one);
    field(v, "many", many);
    field(v, "maybe", maybe);
    field(v, "maybe_number", maybe_number);
    field(v, "words", words);
    field(v, "rows", rows);
    field(v, "at", at);
    field(v, "kind", kind);
  }
  friend bool operator==(const Outer&, const Outer&) = default;
};

Outer sample_outer() {
  Outer o;
  // Empty lists, an empty text and an empty row stand between filled ones, so a reader that lost
  // its place at an empty element would spoil what follows.
  o.one = {7, "seven", {1, -2, 3}};
  o.many = {{1, "a", {}}, {2, "b", {5}}, {3, "", {6, 7}}};
  o.maybe = Inner{9, "nine", {9}};
  o.maybe_number = std::nullopt;
  o.words = {"x", "", "zz"};
  o.rows = {{1.f, 2.f}, {}, {3.f}};
  o.at = {0.5f, -0.5f, 2.f};
  o.kind = Kind::Model;
  return o;
}

TEST(named, nested_structs_lists_optionals_and_enums_round_trip) {
  Outer in = sample_outer();
  auto bytes = encode(in);
  ASSERT_TRUE(bytes) << bytes.error();
  Outer out;
  out.maybe_number = 5;  // a stored empty optional clears it
  ASSERT_TRUE(decode_into(*bytes, out));
  EXPECT_EQ(out, in);
}

TEST(named, a_mesh_round_trips_and_material_blend_reads_below_six) {
  assets::Mesh mesh;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.places = {0, 0, 16, 0, 0, 16};
  mesh.colours = {128, 128, 128, 255};
  mesh.bones = {0, 0, 1};
  mesh.indices = {0, 1, 2};
  mesh.parts = {{0, 0, 3, 2, 1}};
  mesh.materials = {{"pictures3d/stone", 3, 7, true, false, 0.25f, true}};
  mesh.bounds = {0, 0, 0, 1, 1, 0};
  auto out = decode<assets::Mesh>(*encode(mesh));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, mesh);
  // The raw blend number comes back unchanged in the material; only blend_number() turns one
  // outside its range into 0.
  EXPECT_EQ(out->materials[0].blend_number(), 0);
  EXPECT_EQ(out->corner_count(), 3u);
}

// Writer and reader disagree on the field list.
struct Old {
  std::uint32_t kept = 0;
  std::uint32_t dropped = 0;
  std::string renamed_before;
  void visit(Visitor& v) {
    // Written before "kept", which New asks for first. A reader going by position would give kept
    // the 6 that belongs to dropped.
    field(v, "dropped", dropped);
    field(v, "kept", kept);
    field(v, "before", renamed_before);
  }
};
struct New {
  std::uint32_t kept = 0;
  std::uint32_t added = 42;
  // The defaults differ from zero and empty, so the test can tell a field left alone from one that
  // was cleared.
  std::string renamed_after = "default";
  void visit(Visitor& v) {
    field(v, "kept", kept);
    field(v, "added", added);
    field(v, "after", renamed_after);
  }
};

TEST(named, reading_goes_by_name_skipping_unknown_fields_and_keeping_missing_ones) {
  Old old{5, 6, "x"};
  auto n = decode<New>(*encode(old));
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(n->kept, 5u);
  EXPECT_EQ(n->added, 42u);
  EXPECT_EQ(n->renamed_after, "default");
}

template <typename Stored, typename Asked>
struct Pair {
  Stored stored{};
  Asked asked{};
};

// Every instance stores its value under the same name, so a record written with one type can be
// read back with another.
template <typename T>
struct One {
  T value{};
  void visit(Visitor& v) { field(v, "value", value); }
};

template <typename Stored, typename Asked>
Result<Asked> reread(Stored stored) {
  // Stores the value as one type and asks for it as another, passing on either the converted value
  // or the decoder's message.
  One<Stored> s{stored};
  auto bytes = encode(s);
  auto out = decode<One<Asked>>(*bytes);
  // The two results hold different types, so the error has to be moved over into the one returned
  // here.
  if (!out) return std::move(out).take_error();
  return out->value;
}

// Shares its field names with OptionalsThenOne but stores lists where that one expects optionals.
// The number comes last, to show whether the reader ended each list in the right place.
struct TwoThenOne {
  std::vector<std::uint32_t> o;
  std::vector<std::string> w;
  std::uint32_t n = 0;
  void visit(Visitor& v) {
    field(v, "o", o);
    field(v, "w", w);
    field(v, "n", n);
  }
};

struct OptionalsThenOne {
  std::optional<std::uint32_t> o;
  std::optional<std::string> w;
  std::uint32_t n = 0;
  void visit(Visitor& v) {
    field(v, "o", o);
    field(v, "w", w);
    field(v, "n", n);
  }
};

TEST(named, a_stored_list_longer_than_one_read_as_an_optional_gives_its_first_and_passes_over_the_rest) {
  TwoThenOne stored{{1, 2}, {"a", "b", "c"}, 7};
  auto read = decode<OptionalsThenOne>(*encode(stored));
  // The reader takes 1 and "a", then has to step over 2, "b" and "c"; if it did not, n would not
  // find its 7.
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->o, 1u);
  EXPECT_EQ(read->w, "a");
  EXPECT_EQ(read->n, 7u) << "the field after the optionals is its own, not a left-over element";
}

TEST(named, integers_stored_at_another_width_are_range_checked) {
  // The value decides, not the stored width: 200 fits u8 although it was stored as i16, 300 does
  // not, and -1 is refused where a plain cast to u16 would give 65535.
  EXPECT_EQ(*(reread<std::int16_t, std::uint8_t>(200)), 200);
  EXPECT_EQ((reread<std::int16_t, std::uint8_t>(300)).error(),
            "a damaged record: the field 'value' holds 300, which does not fit u8");
  EXPECT_EQ((reread<std::int16_t, std::uint16_t>(-1)).error(),
            "a damaged record: the field 'value' holds -1, which does not fit u16");
  EXPECT_EQ(*(reread<std::int8_t, std::int64_t>(-128)), -128);
  EXPECT_EQ(*(reread<std::uint32_t, std::int32_t>(0x7FFFFFFF)), 0x7FFFFFFF);
  EXPECT_FALSE((reread<std::uint64_t, std::int64_t>(UINT64_MAX)));
  // A truth value may come from a stored 0 or 1 only; 2 is refused rather than read as true.
  EXPECT_EQ(*(reread<std::uint8_t, bool>(1)), true);
  EXPECT_EQ((reread<std::uint8_t, bool>(2)).error(), "a damaged record: the field 'value' holds 2, not a truth value");
  // Widths convert but kinds do not: even 1.0, which is a whole number, is refused where an
  // integer is asked for.
  EXPECT_EQ((reread<float, std::int32_t>(1.0f)).error(),
            "a damaged record: the field 'value' is stored as f32 where i32 was asked");
  EXPECT_EQ((reread<std::string, std::uint32_t>("x")).error(),
            "a damaged record: the field 'value' is stored as text where u32 was asked");
}

TEST(named, number_lists_read_across_widths) {
  One<std::vector<std::int16_t>> s{{1, -2, 300}};
  auto wide = decode<One<std::vector<std::int64_t>>>(*encode(s));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->value, (std::vector<std::int64_t>{1, -2, 300}));
  // One number that does not fit fails the whole list; the 1 and -2 before it are not handed over
  // as a shorter one.
  auto narrow = decode<One<std::vector<std::int8_t>>>(*encode(s));
  ASSERT_FALSE(narrow);
  EXPECT_EQ(narrow.error(), "a damaged record: the field 'value' holds 300, which does not fit i8");
  // A fixed array reads a stored number list.
  One<std::vector<float>> f{{1, 2, 3}};
  auto arr = decode<One<std::array<float, 3>>>(*encode(f));
  ASSERT_TRUE(arr) << arr.error();
  EXPECT_EQ(arr->value, (std::array<float, 3>{1, 2, 3}));
}

// ---- damaged files -----------------------------------------------------

std::vector<std::uint8_t> file_with(std::uint32_t version, const std::vector<std::uint8_t>& body,
                                    bool content_size = true) {
  // Eight bytes of magic and four of version stand before the frame. The bound is zstd's worst
  // case for this body, so the frame fits in one call and the spare room is cut off at the end.
  std::vector<std::uint8_t> out(12 + ZSTD_compressBound(body.size()));
  std::memcpy(out.data(), "NAMEDREC", 8);
  std::memcpy(out.data() + 8, &version, 4);
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, content_size ? 1 : 0);
  std::size_t n;
  if (content_size) {
    n = ZSTD_compress2(c, out.data() + 12, out.size() - 12, body.data(), body.size());
  } else {
    // Streaming without a pledged size leaves the size out of the frame.
    ZSTD_outBuffer o{out.data() + 12, out.size() - 12, 0};
    ZSTD_inBuffer i{body.data(), body.size(), 0};
    // Ending the frame in this one call works because the output has room for the worst case.
    ZSTD_compressStream2(c, &o, &i, ZSTD_e_end);
    n = o.pos;
  }
  ZSTD_freeCCtx(c);
  // Nothing is added after the frame, so a body made here can only be read as version 1; version 2
  // expects a check there.
  out.resize(12 + n);
  return out;
}

TEST(named, damaged_files_fail_with_a_message_naming_the_fault) {
  One<std::uint32_t> one{1};
  auto good = *encode(one);
  // Made by encode and so of version 2, where an extra byte upsets the check. The version 1 files
  // below have no check, and the same extra byte is found only as bytes left over.
  auto trailing = good;
  trailing.push_back(0);
  auto truncated = good;
  truncated.resize(good.size() - 3);
  auto bad_magic = good;
  bad_magic[0] = 'X';
  auto version_1_trailing = file_with(1, {16, 0, 0, 0});
  version_1_trailing.push_back(0);
  auto version_1_cut = file_with(1, {16, 0, 0, 0});
  version_1_cut.pop_back();

  // Bodies made by hand: tag, name (0 = new, length, bytes), payload.
  const std::vector<std::uint8_t> root_list = {17, 0, 0, 0};
  const std::vector<std::uint8_t> body_trailing = {16, 0, 0, 0, 7};
  const std::vector<std::uint8_t> huge_list = {16, 0, 0, 17, 0, 1, 'x', 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0};
  const std::vector<std::uint8_t> open_struct = {16, 0, 0, 5, 0, 1, 'x', 9};
  const std::vector<std::uint8_t> bad_name = {16, 0, 0, 5, 9, 1, 0};
  const std::vector<std::uint8_t> bad_tag = {16, 0, 0, 40, 0, 1, 'x', 0};
  const std::vector<std::uint8_t> numbers_overrun = {16, 0, 0, 18, 0, 1, 'x', 7, 200, 1, 1, 2, 3, 4, 0};

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // Damaged bodies are wrapped as version 1 because a version 2 file would fail its check first
  // and never reach the fault being tested. An unknown version is named in its message, while a
  // short or wrong start just says that it is no record file.
  const Case cases[] = {
      {"empty", {}, "not a record file"},
      {"short", {'N', 'A', 'M'}, "not a record file"},
      {"bad magic", bad_magic, "not a record file"},
      {"version 3", file_with(3, {16, 0, 0, 0}),
       "a record of format version 3; this engine reads version 2 (convert the disc again)"},
      {"version 0", file_with(0, {16, 0, 0, 0}),
       "a record of format version 0; this engine reads version 2 (convert the disc again)"},
      {"root a list", file_with(1, root_list), "a damaged record: its root is not a struct"},
      {"empty body", file_with(1, {}), "a damaged record: its root is not a struct"},
      {"bytes after the root", file_with(1, body_trailing), "a damaged record: bytes after its end"},
      {"bytes after the frame", trailing, "a damaged record: its bytes do not match its check"},
      {"bytes after a version 1 frame", version_1_trailing, "a damaged record: bytes after its end"},
      {"a version 1 frame cut short", version_1_cut, "a damaged record: its compressed body does not decompress"},
      {"list longer than the body", file_with(1, huge_list), "a damaged record: a list of 4294967295 elements in 1 bytes"},
      {"struct never closed", file_with(1, open_struct), "a damaged record: it ends inside a field"},
      {"name never defined", file_with(1, bad_name), "a damaged record: a field name at byte 5 is not defined"},
      {"unknown tag", file_with(1, bad_tag), "a damaged record: unknown field tag 40 at byte 3"},
      {"numbers past the end", file_with(1, numbers_overrun), "a damaged record: it ends inside a field"},
      {"no stated size", file_with(1, {16, 0, 0, 0}, false),
       "a damaged record: its compressed body does not state its size"},
  };
  for (const Case& c : cases) {
    // Starts afresh for each case, so no case depends on what a failed read left behind.
    One<std::uint32_t> out;
    Status status = decode_into(c.bytes, out);
    ASSERT_FALSE(status) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
  }
  // A truncated frame fails with the decompressor's own words.
  One<std::uint32_t> out;
  EXPECT_FALSE(decode_into(truncated, out));
}

// A version 1 file (no check after its frame) still reads.
TEST(named, a_version_1_record_still_reads) {
  // The root: one u32 field "value" = 7.
  const std::vector<std::uint8_t> body = {16, 0, 0, 7, 0, 5, 'v', 'a', 'l', 'u', 'e', 7, 0, 0, 0, 0};
  auto back = decode<One<std::uint32_t>>(file_with(1, body));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->value, 7u);
  // What is written now is version 2 and reads back the same.
  One<std::uint32_t> seven{7};
  auto written = *encode(seven);
  // Byte 8 is the first after the magic and holds the low byte of the version.
  EXPECT_EQ(written[8], 2);
  EXPECT_EQ(decode<One<std::uint32_t>>(written)->value, 7u);
}

// Every byte changed and every cut past the version is told in one
// wording, decided by the check before anything is decompressed.
TEST(named, every_change_and_cut_of_a_record_is_told_by_its_check) {
  One<std::vector<std::uint32_t>> many{{}};
  // The multiplier scatters the values, so the list does not compress to a handful of bytes and
  // leaves the loop below plenty to change.
  for (std::uint32_t i = 0; i < 200; ++i) many.value.push_back(i * 2654435761u);
  const auto good = *encode(many);
  ASSERT_GT(good.size(), 40u);
  // Starts after magic and version, since changes there are told by other messages.
  for (std::size_t n = 12; n < good.size(); ++n) {
    auto changed = good;
    // Flipping fixed bits always gives a different byte, so no round of the loop tests an
    // unchanged file.
    changed[n] ^= 0x24;
    One<std::vector<std::uint32_t>> out;
    EXPECT_EQ(decode_into(changed, out).error(), "a damaged record: its bytes do not match its check") << "byte " << n;
    // The first cut leaves no frame and no check at all, and even that must give the same message.
    const std::span<const std::uint8_t> cut(good.data(), n);
    EXPECT_EQ(decode_into(cut, out).error(), "a damaged record: its bytes do not match its check") << "cut at " << n;
  }
}

TEST(named, nesting_deeper_than_the_cap_is_refused) {
  std::vector<std::uint8_t> body = {16, 0, 0};
  // One root and 100 structs inside each other, followed by 101 closing bytes: the body is
  // complete, so depth alone can be the reason to refuse it.
  for (int i = 0; i < 100; ++i) body.insert(body.end(), {16, 0, 0});
  for (int i = 0; i < 101; ++i) body.push_back(0);
  One<std::uint32_t> out;
  EXPECT_EQ(decode_into(file_with(1, body), out).error(), "a damaged record: structs and lists nest deeper than 64");
}

// Enters a struct and never leaves it, a mistake in the visit rather than in any data.
struct Unbalanced {
  void visit(Visitor& v) { v.enter("open"); }
};

TEST(named, an_unbalanced_visit_is_refused_both_ways) {
  Unbalanced u;
  EXPECT_EQ(encode(u).error(), "the record's visit left a struct or a list unfinished");
  One<std::uint32_t> one{1};
  // The record is a good one, so the message must blame the visit and not call the bytes damaged.
  EXPECT_EQ(decode_into(*encode(one), u).error(), "the record's visit left a struct or a list unfinished");
}

// A walker of its own that implements only leaf and list, as the settings
// walkers do: list elements arrive under the list's name.
struct Keys final : Visitor {
  std::vector<std::string> seen;
  void leaf(std::string_view name, LeafRef value) override {
    std::string text(name);
    // The value arrives as an untyped pointer, so its type has to be checked before the cast;
    // other types are noted by name only.
    if (value.type == Type::U32) text += fmt::format("={}", *static_cast<std::uint32_t*>(value.at));
    seen.push_back(text);
  }
  // The count comes by reference so that a reader can set it. Leaving it alone lets the walk go on
  // over the list's own two elements.
  void list(std::string_view name, std::size_t&) override { seen.push_back("list " + std::string(name)); }
};

struct Controls {
  std::uint32_t brightness = 3;
  std::vector<std::uint32_t> controls{10, 20};
  void visit(Visitor& v) {
    field(v, "brightness", brightness);
    field(v, "controls", controls);
  }
};

TEST(named, walkers_of_their_own_see_list_elements_under_the_list_name) {
  Keys keys;
  Controls c;
  c.visit(keys);
  EXPECT_EQ(keys.seen, (std::vector<std::string>{"brightness=3", "list controls", "controls=10", "controls=20"}));
}

// ---- names and files ----------------------------------------------------

TEST(named, file_of_accepts_only_plain_relative_names) {
  EXPECT_EQ(file_of("/data", "meshes/x")->string(), "/data/meshes/x.rec");
  EXPECT_EQ(file_of("/data", "movie_pictures/intro-3")->string(), "/data/movie_pictures/intro-3.rec");
  // The ending is added to the name and does not replace what follows its last dot, so ".p2"
  // stays.
  EXPECT_EQ(file_of("/data", "meshes/a.b.p2")->string(), "/data/meshes/a.b.p2.rec");
  // Absolute names, "." and ".." parts, empty parts and backslashes are all refused, so a name
  // cannot point outside the folder or be written in two ways.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../b", "a//b", "./a", "a/", "a\\b"}) {
    auto path = file_of("/data", bad);
    ASSERT_FALSE(path) << bad;
    EXPECT_EQ(path.error(), fmt::format("'{}' is not a record's name", bad));
  }
}

TEST(named, records_are_written_into_place_and_read_back_with_errors_naming_the_path) {
  namespace fs = std::filesystem;
  // The process number keeps test runs at the same time apart, and the removal below clears what
  // an interrupted run with the same number left.
  fs::path folder = fs::temp_directory_path() / fmt::format("qm-named-{}", ::getpid());
  fs::remove_all(folder);
  Outer in = sample_outer();
  // The folder was just removed, so writing has to create both it and the "maps" folder inside it.
  ASSERT_TRUE(write_record(folder, "maps/maps", in));
  auto out = read_record<Outer>(folder, "maps/maps");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, in);

  auto missing = read_record<Outer>(folder, "maps/none");
  ASSERT_FALSE(missing);
  // Only the path is looked for, because the rest of the message may be worded by the system.
  EXPECT_NE(missing.error().find((folder / "maps/none.rec").string()), std::string::npos);

  // Just the magic, without a version: too short to be a record, though it begins like one.
  ASSERT_TRUE(files::write_replacing(folder / "maps/bad.rec", std::string_view("NAMEDREC")));
  auto bad = read_record<Outer>(folder, "maps/bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (folder / "maps/bad.rec").string() + ": not a record file");
  fs::remove_all(folder);
}

TEST(named, a_record_is_compressed_into_its_file_as_it_is_written_whatever_its_size) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / fmt::format("qm-named-stream-{}", ::getpid());
  fs::remove_all(folder);
  // A small record's file is the encoded record, byte for byte.
  Outer small = sample_outer();
  ASSERT_TRUE(write_record(folder, "small", small));
  EXPECT_EQ(*read_record_bytes(folder, "small"), *encode(small));
  // Large fields pass the writer's buffers whole, small ones fill them; every
  // byte of either comes back, and the body's stated size holds.
  Leaves large;
  large.k = std::string(200'000, 'k');
  // Nine mebibytes, filled with scattered bytes so that compression cannot shrink them and the
  // file itself grows large too.
  large.l.resize(std::size_t{9} << 20);
  std::uint32_t x = 1;
  for (auto& b : large.l) {
    x = x * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after a few steps.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  large.h = 0x0123456789ABCDEFu;
  ASSERT_TRUE(write_record(folder, "large", large));
  auto back = read_record<Leaves>(folder, "large");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, large);
  auto again = decode<Leaves>(*encode(large));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *back);
  // A visit left unfinished writes nothing: the record before it stays.
  Unbalanced u;
  const Status refused = write_record(folder, "small", u);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the record's visit left a struct or a list unfinished");
  // Comparing the bytes shows that the earlier record was not touched, not merely that some
  // readable record is there.
  EXPECT_EQ(*read_record_bytes(folder, "small"), *encode(small));
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
  // Just the small and the large record: the refused write may not leave a half-made file beside
  // them.
  EXPECT_EQ(entries, 2);
  fs::remove_all(folder);
}

// ---- values and moment lines ---------------------------------------------

TEST(named, values_give_moment_texts_and_json_lines) {
  Value list(std::vector<Value>{Value(1), Value("two"), Value(std::vector<Value>{})});
  EXPECT_EQ(Value(-42).moment_text(), "-42");
  EXPECT_EQ(Value("Title").moment_text(), "Title");
  // The moment text puts no quotes around a text inside a list, unlike the JSON line below.
  EXPECT_EQ(list.moment_text(), "[1,two,[]]");
  EXPECT_EQ(Value(3), Value(3));
  // A number and a text stay different even when they print alike.
  EXPECT_NE(Value(3), Value("3"));

  // The line keeps the values in the order given here, not sorted by name. The quote mark and the
  // line break have to come out escaped.
  Values values = {{"game.state", Value("Play")}, {"steps", Value(12)}, {"quote", Value("a\"b\n")}, {"list", list}};
  // A whole time is printed as 12.0, while the integer value 12 stays without a fraction.
  EXPECT_EQ(moment_line("game.state=Play", 12, values),
            R"({"moment":"game.state=Play","time":12.0,"values":{"game.state":"Play","steps":12,"quote":"a\"b\n","list":[1,"two",[]]}})");
  EXPECT_EQ(moment_line("step", 0.5, {}), R"({"moment":"step","time":0.5,"values":{}})");
}

}  // namespace
}  // namespace engine::named

namespace engine::named {
namespace {

struct Words {
  std::vector<std::string> words;
  void visit(Visitor& v) { field(v, "words", words); }
};

TEST(named_limits, a_small_file_cannot_make_the_decoder_hold_more_fields_than_its_limit) {
  // Empty texts cost two body bytes each but a whole tree node each.
  Words many;
  many.words.resize(50000);
  auto bytes = *encode(many);
  // The repeated texts compress to almost nothing, so the size of a file says little about how
  // much it unpacks to.
  EXPECT_LT(bytes.size(), 2000u);
  Words out;
  // Each of the two calls lowers one limit and leaves the other at its usual cap, so the message
  // shows which one stopped it.
  EXPECT_EQ(decode_into(bytes, out, Limits{BODY_CAP, 1000}).error(),
            "a damaged record: more than 1000 fields and list elements");
  // The claimed size is two bytes for each of the 50000 texts and 15 for everything around them.
  EXPECT_EQ(decode_into(bytes, out, Limits{1000, NODE_CAP}).error(),
            "a damaged record: its body claims 100015 bytes, more than 1000");
  // The same bytes pass under the default limits, so the refusals above came from the lowered
  // numbers and not from the record.
  ASSERT_TRUE(decode_into(bytes, out));
  EXPECT_EQ(out.words.size(), 50000u);
}

}  // namespace
}  // namespace engine::named
