// The road's characters: a figure of a person, standing with its feet on
// the floor at its place, about 1.74 m tall, a box on each bone (hips,
// waist, chest, head, two arms, two legs), its bones and corners in the
// game's grid units (256 to a metre, y down), and its walk: the legs and
// arms swinging about their joints from keyframe to keyframe.
#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "convert/tests/file_bytes.hpp"
#include "testing/src/road/content.hpp"

namespace testing::road {
namespace {

namespace bytes = convert::bytes;

using P3 = std::array<std::int16_t, 3>;

// One bone of the figure: its parent, where it stands from its parent, the
// box it carries in its own frame (least and greatest corner) and how far
// it swings (in 128ths of a turn's radian, about x, the walk's axis).
struct Bone {
  std::int8_t parent;
  P3 at;
  P3 low, high;
  std::int8_t swing;
};

// Bone 0 is the root at the feet; 11 the hips and 1 the waist above it (the
// player's upper body stands at his hips); 2 the chest, 3 the head; 4 to 6
// the right arm, 7 to 10 the left shoulder and arm (6 and 10 the hands); 12
// to 14 and 15 to 17 the legs, down to the feet on the floor. Every place
// is a whole multiple of 4: the animation keeps them as bytes times 4.
constexpr std::array<Bone, 18> PERSON = {{
    {-1, {0, 0, 0}, {-20, -236, -12}, {20, -200, 12}, 0},  // 0: the pelvis, carried by the root
    {0, {0, -232, 0}, {-30, -88, -18}, {30, 0, 18}, 2},    // 1: the waist
    {1, {0, -88, 0}, {-40, -70, -22}, {40, 0, 22}, 2},     // 2: the chest
    {2, {0, -70, 0}, {-20, -56, -22}, {20, 0, 24}, 2},     // 3: the head, its top at 1.74 m
    {2, {44, -64, 0}, {-10, 0, -10}, {10, 72, 10}, 8},     // 4: right upper arm
    {4, {0, 72, 0}, {-9, 0, -9}, {9, 64, 9}, 6},           // 5: right forearm
    {5, {0, 64, 0}, {-8, 0, -6}, {8, 24, 10}, 2},          // 6: right hand
    {2, {-36, -64, 0}, {-8, -4, -8}, {0, 8, 8}, 0},        // 7: left shoulder
    {7, {-8, 0, 0}, {-10, 0, -10}, {10, 72, 10}, -8},      // 8: left upper arm
    {8, {0, 72, 0}, {-9, 0, -9}, {9, 64, 9}, -6},          // 9: left forearm
    {9, {0, 64, 0}, {-8, 0, -6}, {8, 24, 10}, -2},         // 10: left hand
    {0, {0, -232, 0}, {-34, -8, -18}, {34, 16, 18}, 0},    // 11: the hips
    {11, {22, 8, 0}, {-13, 0, -13}, {13, 112, 13}, -20},   // 12: right thigh
    {12, {0, 112, 0}, {-11, 0, -11}, {11, 96, 11}, 8},     // 13: right shin
    {13, {0, 96, 0}, {-10, 0, -10}, {10, 16, 36}, 0},      // 14: right foot, flat on the floor
    {11, {-22, 8, 0}, {-13, 0, -13}, {13, 112, 13}, 20},    // 15: left thigh
    {15, {0, 112, 0}, {-11, 0, -11}, {11, 96, 11}, -8},    // 16: left shin
    {16, {0, 96, 0}, {-10, 0, -10}, {10, 16, 36}, 0},      // 17: left foot
}};

// A bone past the person's 18 (kinds whose code turns more): a small box in
// a tail behind the hips.
Bone tail(std::uint32_t i) {
  return {static_cast<std::int8_t>(i == 18 ? 11 : i - 1), {0, 0, -24}, {-6, -6, -24}, {6, 6, 0}, 4};
}

Bone bone_of(std::uint32_t i) { return i < PERSON.size() ? PERSON[i] : tail(i); }

}  // namespace

bytes::MeshDesc box(const std::array<std::int16_t, 3>& low, const std::array<std::int16_t, 3>& high) {
  bytes::MeshDesc me;
  for (std::uint8_t k = 0; k < 8; ++k) {
    me.corners.push_back({(k & 1) ? high[0] : low[0], (k & 2) ? high[1] : low[1], (k & 4) ? high[2] : low[2]});
    me.shaded.push_back(k);
  }
  using I = std::array<std::uint8_t, 4>;
  // Each face's corners: two of one edge, then the two beside them.
  constexpr std::array<I, 6> FACES = {{{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}}};
  const std::array<double, 3> middle = {(low[0] + high[0]) / 2.0, (low[1] + high[1]) / 2.0, (low[2] + high[2]) / 2.0};
  for (I f : FACES) {
    const auto at = [&](std::size_t i) { return me.corners[f[i]]; };
    // The quad's normal: (p2 - p1) x (p3 - p0).
    std::array<double, 3> a{}, b{}, centre{};
    for (std::size_t k = 0; k < 3; ++k) {
      a[k] = at(2)[k] - at(1)[k];
      b[k] = at(3)[k] - at(0)[k];
      centre[k] = (at(0)[k] + at(1)[k] + at(2)[k] + at(3)[k]) / 4.0 - middle[k];
    }
    const std::array<double, 3> n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] < 0) f = {f[1], f[0], f[3], f[2]};
    bytes::Prim p;
    p.corners = f;
    p.shades = f;
    p.places = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
    p.marks = 0;  // material 0
    me.prims.push_back(p);
  }
  return me;
}

std::vector<std::uint8_t> figure_library(std::uint32_t bones, std::string_view material) {
  bytes::LibraryDesc d;
  d.materials = {std::string(material)};
  for (std::uint32_t i = 0; i < bones; ++i) {
    const Bone b = bone_of(i);
    bytes::ModelDesc m;
    m.name = fmt::format("{:02}PART", i);
    m.meshes = {box(b.low, b.high)};
    d.models.push_back(std::move(m));
  }
  return bytes::lay_library(d).bytes.b;
}

std::vector<std::uint8_t> figure_anim(std::uint32_t bones, std::uint32_t keyframes) {
  // Header: keyframes at 404; the root keeps the game's own turn, every
  // other bone is turned by its keyframes (the player's 17), one translated.
  constexpr std::size_t KEYFRAMES_AT = 404;
  const std::uint32_t rotated = bones - 1, translated = 1;
  const std::size_t each = 3 * translated + 9 * rotated;
  bytes::Buffer b;
  b.grow(KEYFRAMES_AT + each * keyframes);
  b.u16(0, KEYFRAMES_AT);
  b.u8(2, rotated);
  b.u8(3, translated);
  b.u16(4, static_cast<std::uint32_t>(each));
  b.u8(6, bones);
  b.u32(8, bones >= 32 ? 0xFFFFFFFFu : (1u << bones) - 1);
  b.u8(18, FIGURE_SCALE_LOG2);
  b.u8(19, 0);
  for (std::uint32_t i = 0; i < bones; ++i) {
    const Bone bone = bone_of(i);
    const std::size_t e = 20 + 6 * i;
    b.u8(e, i == 0 ? 0xFF : static_cast<std::uint8_t>(bone.parent));
    b.u8(e + 1, i == 0 ? 0x80 : i - 1);
    b.u8(e + 2, i == 0 ? 0 : 0xFF);
    for (std::size_t k = 0; k < 3; ++k) b.u8(e + 3 + k, static_cast<std::uint8_t>(bone.at[k] >> FIGURE_SCALE_LOG2));
  }
  for (std::uint32_t k = 0; k < keyframes; ++k) {
    const std::size_t at = KEYFRAMES_AT + each * k;
    // A swing of 16 keyframes: from -1 to 1 and back.
    const std::int32_t phase = static_cast<std::int32_t>(k % 16 < 8 ? k % 8 : 8 - k % 8) - 4;
    for (std::uint32_t i = 1; i < bones; ++i) {
      const auto s = static_cast<std::uint8_t>(static_cast<std::int8_t>(bone_of(i).swing * phase / 4));
      const std::size_t r = at + 3 * translated + 9 * (i - 1);
      b.put(r, {127, 0, 0, 0, 127, s, 0, static_cast<std::uint8_t>(-static_cast<std::int8_t>(s)), 127});
    }
  }
  return b.b;
}

}  // namespace testing::road
