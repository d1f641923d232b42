#pragma once
// The frame's per-draw records and the lists they are built in: the 128-byte
// draw record the scene shader reads by index, the effect corners laid out in
// draw order, and the scratch that keeps their memory from frame to frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/renderer/in_plane.hpp"

namespace gpu::renderer {

// A draw's reach on a target, in pixels (x1 and y1 exclusive).
struct PixelReach {
  enum class Tag : std::uint8_t { Nothing = 0, Rectangle = 1, Everywhere = 2 };
  Tag tag = Tag::Nothing;
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelReach&) const = default;
};

// The screen area a draw's points cover, in view-ray units (X = x / z,
// Y = y / z); everywhere once a point comes within 0.05 m of the eye.
struct Reach {
  enum class Tag : std::uint8_t { Nothing = 0, Area = 1, Everywhere = 2 };
  Tag tag = Tag::Nothing;
  std::array<float, 4> area{0, 0, 0, 0};  // low X, low Y, high X, high Y
  bool operator==(const Reach&) const = default;

  // Grown by four world points (an item quad's corners).
  Reach with(const camera::ViewRows& rows, const Corners4& points) const;
  // Grown by the eight corners of a box carried by a placement.
  Reach with(const camera::ViewRows& rows, const Box6& box, const Placement& placement) const;
  // On a target of `size` pixels through the lens (none: everywhere), the
  // pick, the viewport (x, y, width, height) and a margin in pixels.
  PixelReach on(const std::optional<camera::Lens>& lens, std::array<float, 2> pick, std::array<float, 4> viewport,
                float margin, std::array<std::uint32_t, 2> size) const;
};

// One draw command of the frame's opaque or blended list.
struct Cmd {
  std::uint32_t run = 0;    // 0 a mesh part, 1 a run of effect corners
  std::uint32_t mesh = 0;   // the mesh id; an effect run's first corner
  std::uint32_t first = 0;  // the part's first index; an effect run's corner count
  std::uint32_t count = 0;  // the part's index count
  Reach reach;
  float order_time = 0;  // the latest time in the game's order a face of it can have
  // A command drawn in order: the earliest time a face of it can have (−∞: not known).
  float earliest_time = -std::numeric_limits<float>::infinity();
  std::uint32_t source = 0;  // 0 a 3D picture, 1 finer, 2 white, 3 untextured, 4 faces
  std::uint32_t picture = 0;
  std::uint32_t record = 0;
  std::uint32_t program = 0;  // 0 by blend; 5 the hold at black, 6 at white
  float ordered_at = 0;
  float depth = 0;
  std::uint8_t cuts = 0;
  std::uint8_t mesh_stage = 0;
  std::uint8_t in_front = 0;
  std::uint8_t area_layer = 0;
  std::uint8_t adds_nothing = 0;
  std::uint8_t light_layer = 0;
  std::uint8_t in_order = 0;
  std::uint8_t blend = 0;
  std::uint8_t marks = 0;
  bool operator==(const Cmd&) const = default;
};

using Vec4 = std::array<float, 4>;
using UVec4 = std::array<std::uint32_t, 4>;

// The draw record's size and its fields' offsets.
inline constexpr std::size_t RECORD = 128;
namespace record_at {
inline constexpr std::size_t WORLD0 = 0, WORLD1 = 16, WORLD2 = 32, COLOUR = 48, BONES = 64, TEXELS = 80, EXTRA = 96,
                             LIGHT = 112;
}
// The effect corner: 44 bytes, a mesh corner's layout; `bone` at 36.
inline constexpr std::size_t CORNER = 44;
inline constexpr std::size_t CORNER_BONE = 36;
// An effect corner's bone word names its record with this bit.
inline constexpr std::uint32_t EFFECT = 1u << 31;

// One effect quad before it is drawn: corners top left, top right, bottom
// left, bottom right, their picture places and colours (the game's bytes,
// 128 the picture unchanged), and its facing (none when it has no plane).
struct Quad {
  std::array<engine::scene::Vec3, 4> corners{};
  std::array<engine::scene::Place, 4> places{};
  std::array<std::array<std::uint8_t, 4>, 4> colours{};
  std::optional<engine::scene::Vec3> facing;
};

// An item's quad and the picture its chosen look draws.
struct ItemShape {
  Quad quad;
  const engine::scene::PictureName* picture = nullptr;
};

// The thing a record is said to draw (kept when asked, for the watch):
// its mesh and picture numbers when it has them, its identity, a second
// number (a character's part) and its kind.
struct Named {
  enum Kind : std::uint8_t { room = 0, model = 1, character = 2, effect = 3, item = 4 };
  std::optional<std::uint32_t> mesh;
  std::optional<std::uint32_t> picture;
  engine::scene::Id id = 0;
  std::uint32_t second = 0;
  std::uint8_t kind = room;
  bool operator==(const Named&) const = default;
};
using Thing = Named;

// Why a thing was left out of a drawing.
enum class LeftOut : std::uint8_t {
  mesh_not_in_yet,
  no_mesh_record,
  picture_not_in_yet,
  no_picture_record,
  past_the_fog,
  no_layer
};
const char* left_out_word(LeftOut why);

// The renderer's per-frame scratch: lists emptied each frame, never shrunk.
struct Scratch {
  std::vector<std::byte> records;
  std::vector<std::byte> bones;
  std::vector<std::byte> corners;       // effect corners as gathered
  std::vector<std::byte> laid_corners;  // in draw order, each naming its record
  std::vector<float> ramp;
  std::vector<float> sheets;
  RoomFlats room_flats;  // kept while the rooms stay
  InPlaneWork in_plane;
  std::vector<ItemShape> item_shapes;  // the frame's item quads, laid out before any record
  std::vector<Corners4> item_corners;
  std::vector<std::byte> orders;
  std::vector<Cmd> opaque;
  std::vector<Cmd> blended;
  std::vector<Cmd> spare;
  // The frame's chosen picture layers: picture index, layer.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> picture_layers;
  bool any_blended = false;

  // What the next `record` takes beside its own values.
  Vec4 light{0, 0, 0, 0};
  Vec4 order{0, 0, 0, 0};
  bool orders_wanted = false;
  Thing thing;
  bool keeps_things = false;
  std::vector<Thing> things;
  std::vector<std::pair<Thing, LeftOut>> left_out;  // kept with the things
  bool checks = false;
  std::uint32_t check_number = 0xFFFF'FFFFu;
  std::uint32_t check_flags = 0;
  std::vector<UVec4> check_words;

  // The looks' record of each draw, and what the next `record` takes, when
  // the frame draws looks; the grounding's first places of the frame's
  // rooms and models (NO_PLACES, all bits set, for none).
  bool looks_wanted = false;
  UVec4 look{0, 0, 0, 0};
  std::vector<UVec4> looks;
  std::vector<std::uint32_t> room_places, model_places;

  std::uint32_t light_layers = 0;
  // Light layers are written at the game pixel's middle (a setting).
  bool middle_layers = false;
  bool any_light_layer = false;

  // Empties every list for a new frame, keeping their memory.
  void clear();
  // Appends one draw record; its index.
  std::uint32_t record(const std::array<Vec4, 3>& world, const Vec4& colour, const UVec4& bones,
                       const UVec4& texels, const Vec4& extra);
  // The fog's second write of a part that may cut texels: recorded again as
  // an added layer drawn only where unmarked.
  void add_draw(const Cmd& part, float colour, const UVec4& bones, std::uint32_t layer, std::uint32_t lit,
                const Vec4& extra, bool quad_layer, bool fog_on);
  // Lays the effect corners out in draw order and merges runs that draw alike.
  void lay_out_items();
  std::uint32_t record_count() const { return static_cast<std::uint32_t>(records.size() / RECORD); }
};

// Whether two effect runs may be drawn as one.
bool same_run(const Cmd& a, const Cmd& b);

}  // namespace gpu::renderer
