/*
 * Pins the readers that turn a design's text files into values: colours, number lists, OBJ meshes,
 * the item line and placements, plus the quoting used in their messages. The readers for numbers,
 * meshes and placements return a Read<T>, which holds either the value or an error string. Tests
 * take the value with std::get<0>, which throws if the read failed, or pass the result through
 * error_of. Faults are compared as exact strings, so rewording a message means changing its table
 * here.
 */
#include "game/src/chars/on_corve/design.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace game::chars::on_corve::design {
namespace {

// Success becomes "(read)", so one EXPECT_EQ covers both outcomes and a failed assertion prints
// the reader's own message.
template <typename T>
std::string error_of(const Read<T>& r) {
  const auto* e = std::get_if<std::string>(&r);
  return e ? *e : std::string("(read)");
}

TEST(Hex, ReadsOnlySevenBytesOfHashAndHexDigits) {
  EXPECT_EQ(parse_hex(" #FF8000 "), Rgb::of(255, 128, 0));
  EXPECT_EQ(parse_hex("#0a0B0c"), Rgb::of(10, 11, 12));
  // The last one has the right seven bytes but a space inside: spaces are dropped at the ends, not
  // in the middle.
  for (const char* bad : {"#FF800", "#FF80000", "FF8000", "#GG0000", "", "#ff 800"}) {
    EXPECT_FALSE(parse_hex(bad).present()) << bad;
  }
  // Blue 3 sits in the top byte and green 2 below it. Both low bytes are 1 here, though red
  // accounts for one of them.
  EXPECT_EQ(Rgb::of(1, 2, 3).word, 0x03020101u);
}

TEST(Numbers, CountsPiecesAtSpacesCommasAndTabs) {
  EXPECT_EQ(std::get<0>(numbers<3>("1, 2, 3", "at")), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(std::get<0>(numbers<3>("1 2\t3", "at")), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(std::get<0>(numbers<1>("-1.5e1", "size"))[0], -15.0f);
  EXPECT_EQ(std::get<0>(numbers<1>("+.5", "size"))[0], 0.5f);
  // The count must match exactly, so two pieces fail for three numbers and for one. The second
  // argument serves as the message's prefix.
  EXPECT_EQ(error_of(numbers<3>("1,2", "at")), "at: \"1,2\" is not 3 numbers");
  EXPECT_EQ(error_of(numbers<1>("1 2", "size")), "size: \"1 2\" is not 1 numbers");
  // Not numbers here: the non-finite and hexadecimal forms, and overflow.
  for (const char* bad : {"inf", "nan", "0x10", "1e999", "1.2.3", "-", "e5"}) {
    EXPECT_EQ(error_of(numbers<1>(bad, "size")), std::string("size: \"") + bad + "\" is not 1 numbers") << bad;
  }
}

TEST(Obj, CornersFillTexturesAndNormalsAsTheyCan) {
  // Also covers what the reader passes over: the comment, the CRLF ending, the group line and a
  // fourth number on a vertex.
  const auto r = parse_obj(
      "# a comment\r\n"
      "v 0 0 0\n"
      "v 1 0 0\n"
      "v 0 1 0 1.0\n"
      "vt 0.25 0.75\n"
      "vn 0 0 2\n"
      "vn 1 0 0\n"
      "g group\n"
      "f 1/1/1 2//2 3\n");
  ASSERT_EQ(error_of(r), "(read)");
  const auto& v = std::get<0>(r);
  ASSERT_EQ(v.size(), 3u);
  // Fields run u, v, position, normal. The texture's v is flipped, 1 - 0.75 = 0.25, and the normal
  // 0 0 2 is brought to length 1.
  EXPECT_EQ(v[0], (MeshVertex{0.25f, 0.25f, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(v[1], (MeshVertex{0, 0, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(v[2], (MeshVertex{0, 0, 0, 1, 0, 0, 0, 1})) << "the third corner takes the face normal";
}

TEST(Obj, AFourCornerFaceIsAFan) {
  const auto r = parse_obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  const auto& v = std::get<0>(r);
  ASSERT_EQ(v.size(), 6u);
  // Corners 1 2 3 4 become triangles 1 2 3 and 1 3 4, both starting at the first corner.
  const float xs[] = {0, 1, 1, 0, 1, 0};
  const float ys[] = {0, 0, 1, 0, 1, 1};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
  }
  EXPECT_TRUE(std::get<0>(parse_obj("")).empty()) << "no triangle is not an error";
}

TEST(Obj, TheLargestFloatsGiveFiniteUnitNormals) {
  // The edges span 6e38, beyond the largest float of about 3.4e38, so float differences or squares
  // would become infinite and the normals NaN.
  const auto r = parse_obj("v -3e38 -3e38 0\nv 3e38 -3e38 0\nv 0 3e38 0\nvn 3e38 3e38 0\nf 1 2 3//1\n");
  const auto& v = std::get<0>(r);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].nz, 1.0f);
  EXPECT_NEAR(v[2].nx, 0.70710678f, 1e-6);
  for (const auto& x : v) EXPECT_TRUE(std::isfinite(x.nx) && std::isfinite(x.ny) && std::isfinite(x.nz));
}

TEST(Obj, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"v 0 0 0\nf 0 1 1\n", "line 2: \"0\""},
      {"v 0 0 0\nf -1 1 1\n", "line 2: \"-1\""},
      {"v 0 0 0\nf 1/x 1 1\n", "line 2: \"1/x\""},
      {"v 0 0 0\nf 1/1/1/1 1 1\n", "line 2: \"1/1/1/1\""},
      {"v 0 0\n", "line 1: \"v 0 0\""},
      {"v 0 0 nan\n", "line 1: \"v 0 0 nan\""},
      {"vt 1\tq\n", "line 1: \"vt 1\\tq\""},
      {"v 0 0 0\r\n\r\nf /1 1 1\n", "line 3: a corner with no vertex"},
      {"v 0 0 0\nf 1 2 1\n", "line 2: no such vertex"},
      {"v 0 0 0\nf 1 1\n", "line 2: a face of fewer than 3 corners"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_obj(c.text)), c.error) << c.text;
}

TEST(Item, TheFirstItemLineWinsElseItem) {
  // The commented line is skipped, the key matches in any case, the trailing comment is cut, and
  // the value keeps its own capitals.
  EXPECT_EQ(parse_item("# item = radio\nname = x\nITEM = FlashLight # mine\nitem = radio\n"), "FlashLight");
  EXPECT_EQ(parse_item("name = x\n"), "Item");
}

TEST(Placements, SectionsKeysAndDefaults) {
  // A repeated key overwrites the earlier one, so size ends as 3, and "[]" opens a section with an
  // empty name and fresh defaults.
  const auto r = parse_placements(
      "# the designs' places\n"
      "[ Belt ]\n"
      "pocket = 2\n"
      "bone = Right Hand\n"
      "AT = 1, 2, 3\n"
      "turn = 0 90 0\n"
      "size = 2\n"
      "size = 3\n"
      "hold = 1 1 1\n"
      "holder = Back Pocket\n"
      "about = anything\n"
      "[]\n"
      "bone = 17\n");
  ASSERT_EQ(error_of(r), "(read)");
  const auto& p = std::get<0>(r);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].name, "Belt");
  EXPECT_EQ(p[0].pocket, 2.0f);
  EXPECT_EQ(p[0].bone, 10);
  EXPECT_EQ(p[0].at, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(p[0].turn, (std::array<float, 3>{0, 90, 0}));
  EXPECT_EQ(p[0].size, 3.0f);
  EXPECT_EQ(p[0].hold, (std::array<float, 3>{1, 1, 1}));
  EXPECT_TRUE(p[0].holder);
  Placement second;
  second.bone = 17;
  EXPECT_EQ(p[1], second);
  EXPECT_EQ(Placement{}.bone, 1);
}

TEST(Placements, FaultsEndTheReading) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Bones run to 17, so 18 is the first number refused. One fault replaces the whole result; the
  // sections before it are not returned.
  const Case cases[] = {
      {"bone = 1\n[A]\n", "\"bone = 1\" before the first [Placement name]"},
      {"[A]\nbone\n", "\"bone\": not key = value"},
      {"[A]\ncolour = 1\n", "\"colour\": not a placement's key"},
      {"[A]\n = 1\n", "\"\": not a placement's key"},
      {"[A]\nbone = 18\n", "bone \"18\": none such"},
      {"[A]\nbone = elbow\n", "bone \"elbow\": none such"},
      {"[A]\nholder = pouch\n", "holder \"pouch\": case or trousers"},
      {"[A]\nsize = 1 2\n", "size: \"1 2\" is not 1 numbers"},
      {"[A]\nat = 1,2\n", "at: \"1,2\" is not 3 numbers"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_placements(c.text)), c.error) << c.text;
  EXPECT_EQ(bone_of("+3"), 3);
  EXPECT_EQ(bone_of("LEFT FOOT"), 14);
  EXPECT_EQ(std::get<0>(parse_placements("[A]\nholder = Leather Case\n"))[0].holder, false);
}

TEST(Quoted, EscapesAsTheMessagesShowThem) {
  EXPECT_EQ(quoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u{1}\"");
}

}  // namespace
}  // namespace game::chars::on_corve::design
