/*
 * Checks how a look's settings turn into what the shaders receive: specialisation constants, the
 * block of numbers, beam rows, and the per-character record. It also covers the decisions made on
 * the processor: occluder order, culling, the choice of shadow system and the cutting of rows into
 * bands. The tests work on plain values and use no device fixture. Those that need a light get it
 * from light_of, put it into a fresh scene frame and change one property at a time. Most results
 * are compared exactly, because the expected numbers are whole or exact in binary.
 */
#include "engine/gpu/src/looks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/gpu/src/gpu_backend/shaders.hpp"

namespace gpu::looks {
namespace {

// The value 7 has all three bits set and yields no constants, so nothing is fixed in the shader. A
// smaller value lists all three names, including those that are 0.
TEST(Ways, ConstantsUnlessEveryWay) {
  EXPECT_TRUE(Ways{7}.constants().empty());
  EXPECT_EQ(Ways{0}.constants(), (picture::Constants{{"SOFT_WAY", 0.0}, {"LAMP_WAY", 0.0}, {"BEAM_RIM", 0.0}}));
  // 5 is binary 101: the two set bits give SOFT_WAY and BEAM_RIM, both written as 2 and not 1, and
  // the clear middle bit leaves LAMP_WAY at 0. The next case, 2, sets only that middle bit.
  EXPECT_EQ(Ways{5}.constants(), (picture::Constants{{"SOFT_WAY", 2.0}, {"LAMP_WAY", 0.0}, {"BEAM_RIM", 2.0}}));
  EXPECT_EQ(Ways{2}.constants(), (picture::Constants{{"SOFT_WAY", 0.0}, {"LAMP_WAY", 1.0}, {"BEAM_RIM", 0.0}}));
  EXPECT_EQ(to_string(Ways{5}), "Ways(5)");
}

TEST(LooksByte, AllSevenAlways) {
  const auto c = byte_constants(LIGHTING | GROUNDING | BEAM);
  // An assertion that stops the test, because the loop below indexes seven entries without looking
  // at the size again.
  ASSERT_EQ(c.size(), 7u);
  const std::vector<double> values = {1, 0, 1, 0, 0, 0, 1};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(c[i].second, values[i]) << c[i].first;
  for (const auto& [name, value] : byte_constants(0)) {
    EXPECT_EQ(value, 0.0) << name;
    // The shader layer must know each name; a constant spelled differently on the two sides is
    // caught here.
    EXPECT_TRUE(gpu_backend::shaders::constant_id(name)) << name;
  }
  for (const auto& [name, value] : Ways{0}.constants()) EXPECT_TRUE(gpu_backend::shaders::constant_id(name)) << name;
}

}  // namespace
}  // namespace gpu::looks

namespace {

// Plain < gives no consistent order once a NaN is among the keys and sees -0 and +0 as equal. The
// order wanted here places NaNs by their sign at the two ends and -0 before +0, and equal keys
// keep their gathering order: the two 2.0 keys, at 0 and 8, come out as 0, 8.
TEST(Occluders, OrderedByTheTotalOrderOfFloatsKeepingTiesInPlace) {
  using gpu::looks::Occluder;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each occluder's one row names its place in the gathering.
  const std::vector<float> keys = {2.0f, -0.0f, nan, 0.0f, -inf, -nan, inf, -1.0f, 2.0f, 0.0f, -0.0f};
  std::vector<Occluder> occluders;
  for (std::size_t i = 0; i < keys.size(); ++i)
    occluders.push_back({{{static_cast<float>(i), 0.0f, 0.0f, 0.0f}}, keys[i]});
  gpu::looks::order_occluders(occluders);
  std::vector<int> order;
  for (const auto& o : occluders) order.push_back(static_cast<int>(o.first[0][0]));
  // -NaN, -inf, -1, -0 (1, 10), +0 (3, 9), 2 (0, 8), inf, NaN.
  EXPECT_EQ(order, (std::vector<int>{5, 4, 7, 1, 10, 3, 9, 0, 8, 6, 2}));
}

}  // namespace

// ---- The looks' numbers, beam rows and culling --------------------------------

#include <cstddef>

#include "engine/gpu/src/looks/numbers.hpp"

namespace {

using namespace gpu::looks;

// The direction has length 2 on purpose, so that a test comparing a unit vector also proves the
// normalising. Shadows stay at the frame's default, and a test that needs them switches them on
// itself.
engine::scene::Light light_of(std::uint8_t kind, const char* name, std::optional<std::uint32_t> bearer = {}) {
  engine::scene::Light l;
  l.place = {1, -2, 3};
  l.direction = {0, 0, 2};
  l.strength = 0.75f;
  l.kind = kind;
  l.kind_name = engine::scene::Name(name);
  l.bearer = bearer;
  return l;
}

// The shader reads this block by byte offset, so a member added or resized in the middle would
// shift the later ones without any compile error. Each offset checked is a multiple of 16, the
// size of a row of four floats.
TEST(LooksNumbers, TheLayoutTheProgramsRead) {
  EXPECT_EQ(offsetof(Numbers, counts), 32u);
  EXPECT_EQ(offsetof(Numbers, faces), 64u);
  EXPECT_EQ(offsetof(Numbers, ground_light), 352u);
  EXPECT_EQ(offsetof(Numbers, lighting), 368u);
  EXPECT_EQ(offsetof(Numbers, beams), 384u);
  EXPECT_EQ(offsetof(Numbers, second), 512u);
  EXPECT_EQ(offsetof(Numbers, second_way), 528u);
}

TEST(LooksNumbers, TheLightWayTakesTheLampOnlyForAPointFlashlight) {
  using engine::looks::LightWay;
  struct Case {
    LightWay way;
    std::uint8_t kind;
    const char* name;
    float want;
  };
  // Soft gives -1 whatever the light is. Lamp gives 3 only when the kind is 0 and the name
  // contains "flashlight", as "hand flashlight 2" shows; failing either condition gives 0. Today
  // is tried with the very light that Lamp would accept.
  const Case cases[] = {
      {LightWay::Soft, 0, "flashlight", -1},   {LightWay::Soft, 1, "sun", -1},
      {LightWay::Lamp, 0, "flashlight", 3},    {LightWay::Lamp, 0, "hand flashlight 2", 3},
      {LightWay::Lamp, 1, "flashlight", 0},    {LightWay::Lamp, 0, "lantern", 0},
      {LightWay::Today, 0, "flashlight", 0},
  };
  for (const Case& c : cases) {
    engine::scene::Frame f;
    f.lights.push_back(light_of(c.kind, c.name));
    engine::looks::Look look;
    look.light_way = c.way;
    EXPECT_EQ(numbers_of(look, f, 0).lighting[3], c.want) << c.name << " kind " << int(c.kind);
  }
  engine::scene::Frame none;
  engine::looks::Look lamp;
  // Without a light there is no kind or name to look at, so even Lamp falls back to 0.
  EXPECT_EQ(lighting_way(lamp, none), 0.0f) << "no light";
}

TEST(LooksNumbers, OneLightGivesNoSecondAndTheBearersBone) {
  engine::scene::Frame f;
  f.lights.push_back(light_of(0, "flashlight", 7));
  engine::looks::Look look;
  look.beam = 0.25f;
  look.rim = 0.5f;
  Numbers n = numbers_of(look, f, 3);
  // The fourth number is the second light's strength, so a missing light has strength 0.
  EXPECT_EQ(n.second, (Row{0, 0, 0, 0}));
  // The way of a missing second light is still a vector of length 1, pointing down (+y), not a
  // zero vector.
  EXPECT_EQ(n.second_way, (Row{0, 1, 0, 0}));
  EXPECT_EQ(n.lighting[0], 0.25f);
  EXPECT_EQ(n.lighting[1], 0.5f);
  EXPECT_EQ(n.lighting[2], 7.0f);
  EXPECT_EQ(n.counts[0], 3u);
  EXPECT_EQ(n.shadow_from, (Row{1, -2, 3, 0.02f}));
  auto second = light_of(0, "", {});
  second.place = {4, 5, 6};
  second.strength = 0.5f;
  second.direction = {0, -1, 0};
  f.lights.push_back(second);
  f.lights[0].bearer.reset();
  n = numbers_of(look, f, 0);
  EXPECT_EQ(n.second, (Row{4, 5, 6, 0.5f}));
  EXPECT_EQ(n.second_way, (Row{0, -1, 0, 0}));
  // 0 is a valid bone index, so "nobody carries it" needs a value outside the range, here -1.
  EXPECT_EQ(n.lighting[2], -1.0f) << "no bearer";
}

TEST(BeamRows, TheWorldsFromTheLightTheBearersFromBehindHim) {
  const auto rows = beam_rows(light_of(0, "flashlight", 3), 2.0f);
  EXPECT_EQ(rows[0].eye, (Row{1, -2, 3, 0.05f}));
  EXPECT_EQ(rows[0].ahead, (Row{0, 0, 1, BEAM_TANGENT}));
  EXPECT_EQ(rows[0].right[3], 1024.0f);
  // Back 2 m along the way's level part, and 1 m up (the world's up is -y).
  EXPECT_EQ(rows[1].eye, (Row{1, -3, 1, 0.05f}));
  // Right and up square to the way and to each other.
  const auto dot = [](const Row& a, const Row& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // These come from rounded arithmetic, hence a tolerance in place of exact equality.
  EXPECT_NEAR(dot(rows[0].right, rows[0].ahead), 0, 1e-6);
  EXPECT_NEAR(dot(rows[0].up, rows[0].ahead), 0, 1e-6);
  EXPECT_NEAR(dot(rows[0].up, rows[0].right), 0, 1e-6);
  // Not carried: no bearer's picture.
  EXPECT_EQ(beam_rows(light_of(0, "flashlight"), 2.0f)[1].eye[3], 0.0f);
  // A way of length 0 looks down (+y); its right comes from the x axis.
  auto still = light_of(0, "flashlight", 1);
  still.direction = {0, 0, 0};
  const auto down = beam_rows(still, 2.0f);
  EXPECT_EQ(down[0].ahead, (Row{0, 1, 0, BEAM_TANGENT}));
  // A vector square to both the x axis and the downward way lies along z; the absolute value
  // leaves its sign open.
  EXPECT_NEAR(std::abs(down[0].right[2]), 1.0f, 1e-6);
  // No level part: straight back along z.
  EXPECT_EQ(down[1].eye, (Row{1, -3, 1, 0.05f}));
}

// The bits of k pick low or high for x, y and z in turn. Corner 5 is binary 101, so it takes the
// high x, the low y and the high z.
std::array<Vec3, 8> box(Vec3 low, Vec3 high) {
  std::array<Vec3, 8> out{};
  for (std::uint32_t k = 0; k < 8; ++k)
    out[k] = {(k & 1) ? high[0] : low[0], (k & 2) ? high[1] : low[1], (k & 4) ? high[2] : low[2]};
  return out;
}

TEST(Culling, BehindBeyondAndOutsideOneSide) {
  const BeamRows rows = beam_rows(light_of(0, "flashlight"), 2.0f)[0];
  // The eye at (1, -2, 3) looking along +z; its right is along -x or +x.
  EXPECT_FALSE(beam_culled(box({0.5f, -2.5f, 5}, {1.5f, -1.5f, 6}), rows, 40)) << "ahead";
  EXPECT_TRUE(beam_culled(box({0, -3, 0}, {2, -1, 3}), rows, 40)) << "behind (at 0 counts)";
  // The nearest corner lies at z 50, which is 47 ahead of the eye at z 3 and so past the limit of
  // 40.
  EXPECT_TRUE(beam_culled(box({0, -3, 50}, {2, -1, 60}), rows, 40)) << "beyond the far distance";
  EXPECT_TRUE(beam_culled(box({20, -2.5f, 5}, {21, -1.5f, 6}), rows, 40)) << "outside a side";
  // The corners lie outside, but on opposite sides. A box may be dropped only when all its corners
  // fail the same plane; otherwise one that spans the view would vanish.
  EXPECT_FALSE(beam_culled(box({-20, -2.5f, 5}, {21, -1.5f, 6}), rows, 40)) << "across the pyramid";
  // Cube face 4 looks along +z from the light: a box lying on its side plane is kept.
  const Vec3 light{0, 0, 0};
  EXPECT_FALSE(face_culled(box({1, -0.5f, 1}, {1, 0.5f, 1}), light, 4)) << "right part equal to the forward part";
  EXPECT_TRUE(face_culled(box({1.01f, -0.5f, 1}, {2, 0.5f, 1}), light, 4)) << "just outside";
  EXPECT_TRUE(face_culled(box({-1, -1, -2}, {1, 1, 0}), light, 4)) << "behind the face";
  // Moving the far side from 0 to 0.5 puts four corners in front of the face, which is enough to
  // keep the box.
  EXPECT_FALSE(face_culled(box({-1, -1, -2}, {1, 1, 0.5f}), light, 4));
}

// A shadow needs a light, that light's own shadows flag and the SHADOWS bit. The beam is chosen
// only if BEAM is set, the kind is 0 and somebody carries the light; otherwise the cube takes
// over.
TEST(ShadowSystem, BeamForACarriedPointLightElseTheCube) {
  engine::scene::Frame f;
  EXPECT_EQ(system_of(SHADOWS | BEAM, f), System::none) << "no light";
  f.lights.push_back(light_of(0, "flashlight", 2));
  EXPECT_EQ(system_of(SHADOWS | BEAM, f), System::none) << "the light casts none";
  f.lights[0].shadows = true;
  EXPECT_EQ(system_of(SHADOWS | BEAM, f), System::beam);
  EXPECT_EQ(system_of(SHADOWS, f), System::cube);
  EXPECT_EQ(system_of(LIGHTING, f), System::none);
  f.lights[0].kind = 1;
  EXPECT_EQ(system_of(SHADOWS | BEAM, f), System::cube) << "one way";
  // Put back to 0 so that the missing bearer is the only condition failing in the next check.
  f.lights[0].kind = 0;
  f.lights[0].bearer.reset();
  EXPECT_EQ(system_of(SHADOWS | BEAM, f), System::cube) << "nobody carries it";
}

// A character's look record: every character casts; the bearer of the
// first light casts only before it and by every bone but the lamp's.
TEST(CharacterLook, TheBearerCastsInFrontByEveryBoneButTheLamps) {
  using L = std::array<std::uint32_t, 4>;
  const std::uint32_t bearer = CASTS | BEARER | FRONT_ONLY | BY_BONES;
  struct Case {
    const char* name;
    std::optional<std::uint32_t> lamp;  // the bone carrying the light; none: nobody carries it
    std::size_t bones, character;
    L want;
  };
  // The last two words hold one bit per bone, 0 to 31 and then 32 to 63, with the lamp's bone
  // cleared. Four bones with the lamp on bone 1 leave bits 0, 2 and 3: 0b1101. Bones from 64 on
  // have no bit, and a lamp index past the bones clears nothing.
  const Case cases[] = {
      {"no bearer", std::nullopt, 4, 0, {NO_PLACES, CASTS, 0, 0}},
      {"not the bearer", 1, 4, 1, {NO_PLACES, CASTS, 0, 0}},
      {"lamp on bone 1", 1, 4, 0, {NO_PLACES, bearer, 0b1101, 0}},
      {"lamp on bone 0", 0, 1, 0, {NO_PLACES, bearer, 0, 0}},
      {"32 bones, lamp on 31", 31, 32, 0, {NO_PLACES, bearer, 0x7FFF'FFFF, 0}},
      {"33 bones, lamp on 31", 31, 33, 0, {NO_PLACES, bearer, 0x7FFF'FFFF, 1}},
      {"64 bones, lamp on 32", 32, 64, 0, {NO_PLACES, bearer, 0xFFFF'FFFF, 0xFFFF'FFFE}},
      {"65 bones: the 65th has no bit", 63, 65, 0, {NO_PLACES, bearer, 0xFFFF'FFFF, 0x7FFF'FFFF}},
      {"lamp past the bones", 70, 3, 0, {NO_PLACES, bearer, 0b111, 0}},
  };
  for (const Case& c : cases) {
    engine::scene::Frame f;
    f.lights.push_back(light_of(0, "flashlight", c.lamp));
    // Two characters, so that the case with index 1 finds one; the first light's bearer is
    // character 0.
    f.characters = {engine::scene::Character{}, engine::scene::Character{}};
    f.characters[c.character].bones.resize(c.bones);
    EXPECT_EQ(character_look(f, c.character), c.want) << c.name;
  }
  engine::scene::Frame dark;
  dark.characters.push_back({});
  EXPECT_EQ(character_look(dark, 0), (L{NO_PLACES, CASTS, 0, 0})) << "no light";
}

// Each pair is the first row and the number of rows. 33 rows make a full band and one of a single
// row, while 0 rows give no band at all, not an empty one.
TEST(TraceBands, ThirtyTwoRowsAtMost) {
  using B = std::vector<std::array<std::uint32_t, 2>>;
  EXPECT_EQ(bands(33), (B{{0, 32}, {32, 1}}));
  EXPECT_EQ(bands(32), (B{{0, 32}}));
  EXPECT_EQ(bands(1), (B{{0, 1}}));
  EXPECT_TRUE(bands(0).empty());
}

}  // namespace
