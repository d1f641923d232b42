#pragma once
// The torn back of one of the companion's models, made at run time: the
// back skin's faces found in the frame of her chest bone (posed at keyframe
// 24 of her fight animation), laid out on a new picture at twice the
// resolution, the hole the parasite's body cuts where it crosses the skin
// over twenty of its keyframes, the raised rim of torn flesh around it, and
// from these the made picture and the made mesh of each look: key 0 the
// possessed back (a dark hole with a rim), key 1 the saved one (a smaller
// wound with drips, no rim). Everything is plain f32 geometry in the
// converted meshes' units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "game/src/anim/bones.hpp"
#include "game/src/chars/on_back/frame.hpp"
#include "game/src/records/anims.hpp"

namespace game::chars::on_back::torn {

using Vec2 = std::array<float, 2>;

// One kept face of the back part.
struct BackFace {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;  // its rectangle on the made picture
  std::size_t triangle = 0;  // first corner's index / 3
  std::array<Vec2, 3> picture_corners{};  // on the back part's picture
  std::array<Vec2, 3> made_corners{};  // on the made picture
  std::array<Vec3, 3> corners{};  // in the chest frame
};

// The hole: 24 radii (15° sectors from the axis), its centre, unit axis and half extents.
struct TornShape {
  std::array<float, 24> radii{};
  Vec2 centre{}, axis{0, -1};
  float ex = 0, ey = 0;
};

// One point of the raised rim.
struct RimPoint {
  Vec2 made{};  // on the made picture
  std::size_t face = 0;
  float x = 0, y = 0, z = 0;  // chest frame
};

inline constexpr std::uint32_t MADE_WIDTH = 256;
inline constexpr std::uint32_t MOST_HEIGHT = 4096;

// What both looks of one model share.
struct Back {
  std::vector<BackFace> faces;
  std::vector<Vec3> positions, normals;  // the back mesh's, in the chest frame
  std::vector<std::uint32_t> converted;  // the back picture's skin, picture_width x picture_height
  std::uint32_t rim_x = 0, rim_y = 0;  // the rim strip on the made picture
  std::uint32_t width = MADE_WIDTH, height = 16;
  std::uint32_t picture_width = 0, picture_height = 0;
  TornShape shape;
  std::array<float, 3> flesh{0.85f, 0.66f, 0.55f};
  float zx = 0, zy = 0;  // the torn zone's half extents

  // The faces by the cells of a grid over their (x, y) bounds, each cell's
  // in face order, so that a point is tested against the few faces about it.
  struct Cells {
    float x0 = 0, y0 = 0, size = 1;
    std::int32_t columns = 0, rows = 0;
    std::vector<std::vector<std::uint32_t>> faces;
  } cells;
  // Makes `cells` for the faces; `skin` reads them.
  void index_faces();
  // The skin's depth under (x, y) and the face it lies on (face 0 and
  // -0.075 without faces).
  std::pair<float, std::size_t> skin(float x, float y) const;
  // Rim point of angle step i (0 … 32) and ring r (0 … 3).
  RimPoint rim(int i, int r) const;
  // Appends the joint point of the edge a–b of `mesh` to `made`, three
  // quarters of the way from the chest's corner, with the picture places qa
  // and qb of a and b; answers its index.
  std::uint32_t joint_corner(engine::assets::Mesh& made, const engine::assets::Mesh& mesh, std::uint32_t a,
                             std::uint32_t b, const Vec2& qa, const Vec2& qb) const;
};

// Why a model's back is not made.
struct Unmade {
  std::string why;
};

// The faces of `mesh` and their layout (what steps the layout of the made
// picture); an error names a face too wide for a row or a picture too tall.
std::optional<Unmade> lay_out(Back& back, const engine::assets::Mesh& mesh, std::span<const Frame> frames);

// The bone frames of a model posed at keyframe 24 of `fight`.
std::vector<Frame> fight_frames(const records::anims::Anim& fight);

// The parasite's outlines on the skin over its keyframes 0 … 19, then the hole.
struct Parasite {
  const records::anims::Anim* anim = nullptr;
  std::span<const engine::assets::Mesh> parts;
};
TornShape hole(const Back& back, const Parasite& parasite, const Numbers& numbers);

// The layer-2 skin of the back picture, red texels of layer 10 taken from
// the nearest texel that is not red (an 11-layer picture and up).
std::vector<std::uint32_t> convert(const engine::assets::Picture& picture);
// The mean colour of the second back part's texels, else the default flesh.
std::array<float, 3> flesh_colour(const engine::assets::Picture& picture, const engine::assets::Mesh* second);

// Everything shared by the two looks; nothing made (with why) when the
// layout does not fit.
struct Inputs {
  const engine::assets::Mesh* back = nullptr;
  const engine::assets::Mesh* second = nullptr;
  const engine::assets::Picture* picture = nullptr;
  const records::anims::Anim* fight = nullptr;
  Parasite parasite;
  Numbers numbers;
};
std::optional<Back> build(const Inputs& in, std::string* why = nullptr);

// The making of one model's looks a share at a time, so that no step waits
// for all of it: the layout, the hole, the converted picture, then each
// look's picture a band of rows a share, and its mesh. The shares are fixed
// by the inputs, not timed, so the same inputs end in the same step
// whatever the machine.
struct Making {
  // `in` points at what its owner keeps for the making's life; `looks`
  // holds each wanted key and the name its picture is handed under.
  Making(Inputs in, std::vector<std::pair<std::uint8_t, std::string>> looks);

  // Does the next share; true once the making has ended (made, or unmade
  // with `why`).
  bool step();
  bool ended() const { return stage_ == DONE; }
  bool made() const { return ended() && why.empty(); }

  struct Look {
    std::uint8_t key = 0;
    std::string picture_name;
    engine::assets::Picture picture;
    engine::assets::Mesh mesh;
    bool done = false;  // its picture and mesh are made
  };
  std::vector<Look> looks;  // in the order asked
  std::string why;  // why the back is not made

  // The rows of a look's picture painted in one share.
  static constexpr std::uint32_t ROWS = 256;

 private:
  static constexpr std::size_t DONE = static_cast<std::size_t>(-1);
  Inputs in_;
  Back back_;
  std::size_t stage_ = 0;
  std::size_t look_ = 0;  // the look under way once the shared part is done
  std::uint32_t row_ = 0;  // its next row to paint
  std::vector<std::uint32_t> texels_;
};

// The texel hash: (v ^ v >> 13)·0x5BD1E995, ^ >> 15, its low 16 bits / 65535.
float hash(std::uint32_t v);

// The colour of one texel of the made picture.
std::uint32_t torn_texel(std::uint32_t texel, const std::array<float, 3>& flesh, const TornShape& shape, bool saved,
                         std::int32_t x, std::int32_t y, float px, float py, float zx, float zy);

// The made picture of look `key` (256 x height, one layer).
engine::assets::Picture picture(const Back& back, std::uint8_t key);
// The same in parts: the faces' texels of look `key` in rows from_row …
// to_row - 1 into `made` (256 x height, sized on first use), the rim strip
// of look 0, and the texels as a picture.
void paint(const Back& back, std::uint8_t key, std::vector<std::uint32_t>& made, std::uint32_t from_row,
           std::uint32_t to_row);
void paint_rim(const Back& back, std::vector<std::uint32_t>& made);
engine::assets::Picture packed(const Back& back, const std::vector<std::uint32_t>& made);

// A corner of a cut triangle: corner k when k == l, else the joint of the edge k–l.
using CornerPair = std::pair<std::uint8_t, std::uint8_t>;
using Triangle = std::array<CornerPair, 3>;
using Position = std::array<std::uint32_t, 3>;
using SeamSet = std::set<std::pair<Position, Position>>;

// The seam edges between the chest bone's skin and the rest among the back faces.
SeamSet seams(const Back& back, const engine::assets::Mesh& mesh);
// The triangle of corners `v` cut along the seam: 1, 2 or 3 triangles.
std::vector<Triangle> pieces(const std::array<std::uint32_t, 3>& v, const SeamSet& seam, const engine::assets::Mesh& mesh);
// Appends vertex v of `mesh` to `made` with picture place `q`.
void copy_corner(engine::assets::Mesh& made, const engine::assets::Mesh& mesh, std::uint32_t v, const Vec2& q);

// The made mesh of look `key`, its back material naming `picture_name`.
engine::assets::Mesh mesh(const Back& back, const engine::assets::Mesh& mesh, std::uint8_t key,
                          const std::string& picture_name);

}  // namespace game::chars::on_back::torn
