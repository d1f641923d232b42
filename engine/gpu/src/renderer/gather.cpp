/*
 * Turns one frame's rooms, models, characters and effect items into an opaque and a blended list
 * of draw commands, kept in the scratch beside the records, bone rows and corners they refer to.
 * gather drives the work: it shapes the item quads first, since the in-plane placement reads their
 * corners, then draws rooms, models and characters part by part through draw_part, and lastly the
 * items through draw_item. The scratch's thing, light and order are shared state that gather sets
 * before a mesh part is drawn, and that the draw functions read, override and put back.
 * finish_lists must come last, because it sorts the whole blended list and reads the finished
 * records. sort_opaque_in_order is a separate pass over the opaque list that gather does not run
 * itself.
 */
#include "engine/gpu/src/renderer/gather.hpp"

#include "engine/gpu/src/looks.hpp"
#include "engine/gpu/src/looks/numbers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/renderer/order.hpp"

namespace gpu::renderer {

namespace {

using engine::scene::Blend;
using engine::scene::Vec3;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Works in double so that squaring a very small or very large float neither vanishes nor
// overflows: 1e-30 squared is 1e-60, which a float would round to zero.
double length(const Vec3& a) {
  return std::sqrt(static_cast<double>(a[0]) * a[0] + static_cast<double>(a[1]) * a[1] +
                   static_cast<double>(a[2]) * a[2]);
}
std::optional<Vec3> unit(const Vec3& a) {
  const double l = length(a);
  // Written as a negated test so that a length that is not a number also gives nothing; the plain
  // `l < 1e-9` would let it through to the division.
  if (!(l >= 1e-9)) return std::nullopt;
  return Vec3{static_cast<float>(a[0] / l), static_cast<float>(a[1] / l), static_cast<float>(a[2] / l)};
}

// The camera's axis `c` (a column of its turn).
Vec3 axis(const engine::scene::Camera& camera, int c) {
  // The turn is stored row by row, so a column is read in steps of three: axis 2 is entries 2, 5
  // and 8.
  return {camera.turn[static_cast<std::size_t>(c)], camera.turn[static_cast<std::size_t>(3 + c)],
          camera.turn[static_cast<std::size_t>(6 + c)]};
}

// The reverse of the camera's third axis. A turn whose third column has no length falls back to
// {0, 0, -1}, so sprites and streaks have a facing in either case.
Vec3 toward_camera(const engine::scene::Camera& camera) {
  const auto ahead = unit(axis(camera, 2));
  return ahead ? scale(*ahead, -1.0f) : Vec3{0, 0, -1};
}

std::array<std::uint8_t, 4> grey() { return {128, 128, 128, 128}; }
std::array<std::uint8_t, 4> of(const engine::scene::Rgb& rgb) { return {rgb[0], rgb[1], rgb[2], 128}; }

// A hold shared by a blend: 6 at white, 5 at black, 0 none.
std::uint32_t hold_of(std::uint8_t blend) {
  // Blends that answer the same hold fall into one run in finish_lists, so an Add next to an
  // AddQuarter is held together with it rather than separately.
  switch (static_cast<Blend>(blend)) {
    case Blend::Add:
    case Blend::AddQuarter:
      return PROGRAM_HOLD_WHITE;
    case Blend::Subtract:
    case Blend::SubtractHeld:
      return PROGRAM_HOLD_BLACK;
    default:
      return 0;
  }
}

// Reads a command's record back to see whether its colour is exactly zero while its light rule is
// handed or flat. The texel word is read in the order the draws fill it: layer, texel rule, blend,
// light rule. Fog writes are excepted, so a black one still counts as changing something.
bool changes_nothing(const Scratch& scratch, const Cmd& cmd) {
  const std::size_t at = static_cast<std::size_t>(cmd.record) * RECORD;
  // A record number that reaches past the stored bytes counts as changing something, so the
  // command is not marked.
  if (at + RECORD > scratch.records.size()) return false;
  Vec4 colour;
  UVec4 texels;
  // Copied out rather than read through a cast pointer, which would break the language's aliasing
  // and alignment rules.
  std::memcpy(colour.data(), scratch.records.data() + at + record_at::COLOUR, sizeof colour);
  std::memcpy(texels.data(), scratch.records.data() + at + record_at::TEXELS, sizeof texels);
  const bool black = colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
  const bool plain = texels[3] == LIT_AS_HANDED || texels[3] == LIT_FLAT;
  return black && plain && texels[1] != TEXELS_FOG_WRITE;
}

}  // namespace

// Takes the first look whose distance is strictly above the depth, which relies on the looks being
// listed by rising distance. With distances 10 and 30, depth 5 gives the first, depth 10 already
// gives the second, and depth 50 falls back to the last. The pointer leads into the item, so it
// lasts only as long as the item's list does.
const engine::scene::Look* look_at(const engine::scene::Item& item, float depth) {
  if (item.looks.empty()) return nullptr;
  for (const auto& look : item.looks) {
    if (look.distance > depth) return &look;
  }
  return &item.looks.back();
}

// Builds the four corners in the order start, across, down, opposite, which the triangle order in
// draw_item depends on. A given size replaces both sides of a sprite and the width of a streak;
// decals and shaded quads ignore it, as their corners are already placed.
Quad quad_of(const engine::scene::Item& item, const engine::scene::Camera& camera, const std::optional<float>& size) {
  Quad quad;
  if (const auto* sprite = std::get_if<engine::scene::Sprite>(&item.shape)) {
    const int q = camera::proportion_4096(camera.screen_width, camera.screen_height);
    // The proportion comes in 4096ths, so 5120 gives 1.25. A proportion that is not positive
    // becomes 1, which also keeps the division by `b` below from dividing by zero.
    const float b = q > 0 ? static_cast<float>(q) / 4096.0f : 1.0f;
    const auto& m = camera.turn;
    const float width = size ? *size : sprite->width;
    const float height = size ? *size : sprite->height;
    // The edges are the first and second columns of the camera's turn, so the sprite faces the
    // view. The proportion divides the y part of one and multiplies the x and z parts of the
    // other.
    const Vec3 right = scale(Vec3{m[0], m[3] / b, m[6]}, width);
    const Vec3 down = scale(Vec3{b * m[1], m[4], b * m[7]}, height);
    // With from_top_left set, the sprite's centre field already holds the first corner; otherwise
    // the corner is found by stepping back half of both edges.
    const Vec3 top_left = sprite->from_top_left ? sprite->centre : sub(sprite->centre, scale(add(right, down), 0.5f));
    quad.corners = {top_left, add(top_left, right), add(top_left, down), add(add(top_left, right), down)};
    quad.places = sprite->places;
    quad.colours = {grey(), grey(), grey(), grey()};
    quad.facing = toward_camera(camera);
  } else if (const auto* streak = std::get_if<engine::scene::Streak>(&item.shape)) {
    const float width = size ? *size : streak->width;
    // The width runs at right angles to both the streak's length and the camera's third axis, so
    // the ribbon turns its broad side to the view. A streak with no length, or one pointing
    // straight along that axis, has a zero cross product and takes the camera's first axis
    // instead.
    const auto way = unit(cross(sub(streak->far_end, streak->near_end), axis(camera, 2)));
    const Vec3 across = scale(way ? *way : axis(camera, 0), width * 0.5f);
    quad.corners = {sub(streak->near_end, across), add(streak->near_end, across), sub(streak->far_end, across),
                    add(streak->far_end, across)};
    quad.places = streak->places;
    // Corners 0 and 1 lie at the near end and 2 and 3 at the far end, so the two colours have to
    // be paired off in the same way.
    quad.colours = {of(streak->colours[0]), of(streak->colours[0]), of(streak->colours[1]), of(streak->colours[1])};
    quad.facing = toward_camera(camera);
  } else if (const auto* decal = std::get_if<engine::scene::Decal>(&item.shape)) {
    quad.corners = decal->corners;
    quad.places = decal->places;
    quad.colours = {grey(), grey(), grey(), grey()};
    // The facing is the normal at corner 0. Corners that lie in one line give none, and draw_item
    // then writes a zero normal.
    quad.facing = unit(cross(sub(decal->corners[1], decal->corners[0]), sub(decal->corners[2], decal->corners[0])));
  } else if (const auto* shaded = std::get_if<engine::scene::Shaded>(&item.shape)) {
    quad.corners = shaded->corners;
    quad.places = shaded->places;
    for (std::size_t i = 0; i < 4; ++i) quad.colours[i] = of(shaded->colours[i]);
    quad.facing = unit(cross(sub(shaded->corners[1], shaded->corners[0]), sub(shaded->corners[2], shaded->corners[0])));
  }
  return quad;
}

// Gives one fog amount for a whole character, from a single depth looked up in the fog ramp. That
// depth starts halfway between the nearest and farthest bones and may be drawn toward the frame's
// fog point. With no bones at all it starts at 0.
float character_fog(const engine::scene::Environment& environment, const camera::ViewRows& rows,
                    std::span<const engine::scene::Transform> bones) {
  // Without a ramp, or with a step that is zero, negative or not a number, there is nothing to
  // look up or divide by, so the plain intensity is the answer.
  if (environment.fog_ramp.empty() || !(environment.metres_per_entry > 0.0f)) return environment.fog_intensity;
  float nearest = 0, farthest = 0;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const float d = camera::apply(rows, bones[i].move)[2];
    nearest = i == 0 ? d : std::min(nearest, d);
    farthest = i == 0 ? d : std::max(farthest, d);
  }
  double m = 0.5 * (static_cast<double>(nearest) + farthest);
  if (environment.fog_point_present) {
    const double p = camera::apply(rows, environment.fog_point)[2];
    const double n = nearest;
    // A fog point up to about four units in front of the nearest bone draws the depth toward just
    // before that bone, more strongly the closer it is. With n = 10, m = 11 and p = 7.8984375 the
    // weight is 2 * 0.25 = 0.5, so m moves halfway to 9.80078125 and becomes 10.400390625.
    if (p >= n - 4.1015625 && p < n - 0.1015625) {
      m += (p - (n - 4.1015625)) * 0.25 * ((n - 0.19921875) - m);
    } else if (p >= n - 0.1015625 && p < m) {
      m = p;
    }
  }
  // Held above zero because the depth becomes an index: a character behind the camera would
  // otherwise give a negative number to convert to an unsigned one.
  const double d = std::max(m, 0.015625);
  const double steps = d / environment.metres_per_entry;
  const double i = std::floor(steps);
  const auto& ramp = environment.fog_ramp;
  double value = 1.0;
  if (i < static_cast<double>(ramp.size())) {
    const auto at = static_cast<std::size_t>(i);
    // The last entry runs on toward full fog. With a ramp of {0, 0.5}, 2 metres per entry and
    // depth 3, steps is 1.5, the entry is 0.5, the next is taken as 1 and the value is 0.75.
    // Depths past the ramp keep the full 1.
    const double next = at + 1 < ramp.size() ? ramp[at + 1] : 1.0;
    value = ramp[at] + (next - ramp[at]) * (steps - i);
  }
  return static_cast<float>(std::min(value + environment.fog_intensity, 1.0));
}

// A positive fixed place stands in for the depth, so a command that has one sorts by it wherever
// it really lies.
float sort_key(const Cmd& cmd) { return cmd.ordered_at > 0.0f ? cmd.ordered_at : cmd.depth; }

// Completes the lists in an order that matters: sorting comes before the runs are found, since a
// run is made of neighbours, and the held copies come before the pass that marks empty commands,
// so that the copies are marked too.
void finish_lists(Scratch& scratch) {
  auto& blended = scratch.blended;
  // A stable insertion sort: the lists are a few hundred long at most and
  // the library's stable sort takes a buffer of its own each call.
  for (std::size_t i = 1; i < blended.size(); ++i) {
    const Cmd cmd = blended[i];
    const std::int32_t key = looks::total_order(sort_key(cmd));
    std::size_t j = i;
    // Larger keys go first, which draws far things before near ones. The strict comparison leaves
    // equal keys as they were gathered: keys 5, 9, 5 become 9, 5, 5 with the two fives in their
    // first order. Comparing the integers from total_order gives a depth that is not a number a
    // fixed place as well.
    while (j > 0 && looks::total_order(sort_key(blended[j - 1])) < key) {
      blended[j] = blended[j - 1];
      --j;
    }
    blended[j] = cmd;
  }
  // Marks of 2 are what draw_part and draw_item put on their fog writes. Only when the list holds
  // one do the ordinary commands, those of program 0 and source 0 or 1, get marks of 1.
  const bool any_unmarked = std::any_of(blended.begin(), blended.end(), [](const Cmd& c) { return c.marks == 2; });
  if (any_unmarked) {
    for (auto& cmd : blended) {
      if (cmd.program == 0 && cmd.source <= 1 && cmd.marks == 0) cmd.marks = 1;
    }
  }
  // Each run of draws sharing a hold is drawn again, held.
  auto& out = scratch.spare;
  out.clear();
  std::size_t i = 0;
  // The copies follow their whole run, not each command. Add, AddQuarter, Subtract comes out as
  // Add, AddQuarter, held Add, held AddQuarter, Subtract, held Subtract.
  while (i < blended.size()) {
    const std::uint32_t hold = hold_of(blended[i].blend);
    std::size_t end = i + 1;
    // A command without a hold stays a run of one and is copied across once.
    if (hold != 0) {
      while (end < blended.size() && hold_of(blended[end].blend) == hold) ++end;
    }
    out.insert(out.end(), blended.begin() + static_cast<std::ptrdiff_t>(i),
               blended.begin() + static_cast<std::ptrdiff_t>(end));
    if (hold != 0) {
      for (std::size_t k = i; k < end; ++k) {
        Cmd held = blended[k];
        held.program = hold;
        // Cleared because the copy is taken after the marking above and would otherwise carry its
        // command's marks along.
        held.marks = 0;
        out.push_back(held);
      }
    }
    i = end;
  }
  // Swapping keeps the memory of both vectors, so later frames can reuse it instead of allocating.
  std::swap(blended, out);
  for (auto* list : {&scratch.opaque, &scratch.blended}) {
    for (auto& cmd : *list) {
      // Only commands that write the area layer are tested; the others keep adds_nothing as it
      // was.
      if (cmd.area_layer != 0 && changes_nothing(scratch, cmd)) cmd.adds_nothing = 1;
    }
  }
  scratch.any_blended = !blended.empty();
  scratch.light = {0, 0, 0, 0};
}

// Moves the opaque commands drawn in order behind all the others, while both groups keep their own
// order. For a, b, c, d with b and d in order the result is a, c, b, d.
void sort_opaque_in_order(Scratch& scratch) {
  const auto in_order = [](const Cmd& c) { return c.in_order != 0; };
  const bool any = std::any_of(scratch.opaque.begin(), scratch.opaque.end(), in_order) ||
                   std::any_of(scratch.blended.begin(), scratch.blended.end(), in_order);
  if (!any || scratch.opaque.size() < 2) return;
  // Stable, through the spare list, so that nothing is allocated once warm.
  auto& spare = scratch.spare;
  spare.clear();
  std::size_t kept = 0;
  for (const auto& cmd : scratch.opaque) {
    if (cmd.in_order != 0) {
      spare.push_back(cmd);
    } else {
      // The write position never passes the one being read, so packing the list in place
      // overwrites no command that is still to be visited.
      scratch.opaque[kept++] = cmd;
    }
  }
  // The commands kept and those in the spare list add up to the list's old length, so this fills
  // the tail exactly and the list need not be resized.
  std::copy(spare.begin(), spare.end(), scratch.opaque.begin() + static_cast<std::ptrdiff_t>(kept));
}

}  // namespace gpu::renderer

namespace gpu::renderer {

namespace {

using engine::scene::Frame;
using resources::GpuMesh;
using resources::GpuPicture;

// What one room, model or character hands to draw_part for its parts. The defaults suit a room;
// models and characters replace what differs. A character reuses one of these for all its parts,
// so whatever changes from part to part must be set again each time.
struct Drawn {
  std::array<Vec4, 3> world{};
  float colour = 1;
  // First bone of the character in the shared bone list, the part's own bone, whether the mesh
  // bends, and 1 for a character; rooms and models leave all four at zero.
  UVec4 bones{0, 0, 0, 0};
  std::uint32_t lighting = LIT_SURFACE;
  float fog = 0;
  float dither = 0;
  // 0 keeps each material's own blend. Any other value replaces it and also keeps the part off
  // draw_part's route for a material's own added blend.
  std::uint8_t blend_override = 0;
  std::uint8_t see_through = 2;  // 0 all solid, 1 all see-through, 2 each material's own
  float depth = 0;
  // Set by within_limit when the box straddles the draw limit; it then turns cuts on for the
  // thing's parts, even where every texel is drawn.
  bool reaches_limit = false;
  float share = 0.2f;
  float sheets_at = 0;  // `extra.w` naming where its sheets' raises begin, 0 for none
  engine::scene::Transform transform;  // where its parts' boxes lie
  // Borrowed from the frame, so it must not outlive it. Without a name a flat added part is not
  // put in order.
  const engine::scene::MeshName* mesh_name = nullptr;
};

// Each row holds three turn entries and then one of the move. Three rows of 16 bytes make the 48
// bytes per bone that gather divides by to number bones.
std::array<Vec4, 3> rows_of(const engine::scene::Transform& t) {
  std::array<Vec4, 3> out{};
  for (std::size_t r = 0; r < 3; ++r) out[r] = {t.turn[r * 3], t.turn[r * 3 + 1], t.turn[r * 3 + 2], t.move[r]};
  return out;
}

float depth_at(const camera::ViewRows& rows, const engine::scene::Transform& t, const Vec3& p) {
  Vec3 w{};
  for (std::size_t r = 0; r < 3; ++r) w[r] = t.turn[r * 3] * p[0] + t.turn[r * 3 + 1] * p[1] + t.turn[r * 3 + 2] * p[2] + t.move[r];
  return camera::apply(rows, w)[2];
}

lighting::Box box_of(const std::array<float, 6>& b) { return {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}}; }

// Whether a ball in the view (its middle and radius) lies wholly beyond one
// side of the asked view; then every place inside it does too.
bool ball_outside(const AskedView& a, const std::array<float, 3>& v, float radius) {
  // Measures against the side's unnormalised plane: scaling the radius by the normal's length
  // saves dividing the distance by it. The comparison is strict, so a ball that just touches the
  // side is kept.
  const auto beyond = [&](float nx, float ny, float nz, float at) {
    return nx * v[0] + ny * v[1] + nz * v[2] + at > std::sqrt(nx * nx + ny * ny + nz * nz) * radius;
  };
  // These are the side tests of `outside` rewritten as planes: x > w there means fx * v0 - px * v2
  // > v2, which is the normal (fx, 0, -px - 1). With fx = 1, px = 0, a ball at (5, 0, 2) and
  // radius 1, 5 - 2 = 3 exceeds 1.414, so it lies beyond.
  const float fx = a.lens.fx, fy = a.lens.fy, px = a.pick[0], py = a.pick[1];
  return beyond(fx, 0, -px - 1, 0) || beyond(-fx, 0, px - 1, 0) || beyond(0, -fy, -py - 1, 0) ||
         beyond(0, fy, py - 1, 0) || beyond(0, 0, -1, a.lens.near);
}

// At least the most a matrix of rows can stretch a length: the root of its
// largest row sum times its largest column sum (of magnitudes).
template <typename Rows>
float stretch_of(const Rows& m) {
  // An upper bound is enough: too large a value only widens the ball and leaves more to the corner
  // test, while too small a one would drop visible parts. A turn of 45 degrees about one axis
  // gives 1.414, though it really stretches nothing.
  float row = 0, column = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    row = std::max(row, std::fabs(m[i][0]) + std::fabs(m[i][1]) + std::fabs(m[i][2]));
    column = std::max(column, std::fabs(m[0][i]) + std::fabs(m[1][i]) + std::fabs(m[2][i]));
  }
  return std::sqrt(row * column);
}

// Whether a part's box (or its mesh's) under a transform lies wholly outside the asked view.
bool part_outside(const AskedView& asked, const camera::ViewRows& rows, const engine::scene::Transform& t,
                  const GpuMesh& mesh, std::size_t part) {
  // A part without a box of its own is judged by the whole mesh's.
  const auto& b = part < mesh.part_bounds.size() && mesh.part_bounds[part] ? *mesh.part_bounds[part] : mesh.bounds;
  // Most things lie far to one side: the box's ball answers them first.
  const Vec3 middle{(b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f};
  // Half the box's diagonal, the smallest radius about its middle that takes in all eight corners.
  const float half = 0.5f * std::sqrt((b[3] - b[0]) * (b[3] - b[0]) + (b[4] - b[1]) * (b[4] - b[1]) +
                                      (b[5] - b[2]) * (b[5] - b[2]));
  const std::array<std::array<float, 3>, 3> turn{{{t.turn[0], t.turn[1], t.turn[2]},
                                                  {t.turn[3], t.turn[4], t.turn[5]},
                                                  {t.turn[6], t.turn[7], t.turn[8]}}};
  Vec3 world_middle{};
  for (std::size_t r = 0; r < 3; ++r)
    world_middle[r] = turn[r][0] * middle[0] + turn[r][1] * middle[1] + turn[r][2] * middle[2] + t.move[r];
  // The radius is stretched by the thing's turn and then by the view's rows, since the ball has
  // passed through both by the time it is compared.
  if (ball_outside(asked, camera::apply(rows, world_middle), half * stretch_of(turn) * stretch_of(rows))) return true;
  std::array<std::array<float, 3>, 8> places{};
  for (std::size_t k = 0; k < 8; ++k) {
    // The three bits of k pick the low or high end on each axis: k = 5 takes high x, low y and
    // high z, that is b[3], b[1] and b[5].
    const Vec3 c{b[k & 1 ? 3 : 0], b[k & 2 ? 4 : 1], b[k & 4 ? 5 : 2]};
    Vec3 world{};
    for (std::size_t r = 0; r < 3; ++r)
      world[r] = t.turn[3 * r] * c[0] + t.turn[3 * r + 1] * c[1] + t.turn[3 * r + 2] * c[2] + t.move[r];
    places[k] = camera::apply(rows, world);
  }
  return outside(asked, places);
}

// The picture id and layer a material draws, after the frame's choices.
struct Gathering {
  Scratch& scratch;
  resources::Resources& resources;
  const Frame& frame;
  const camera::ViewRows& rows;
  Gathered out;
  // Pairs of picture id and chosen layer. They lie in the scratch and are filled by gather after
  // this is built, but before anything is drawn.
  std::vector<std::pair<std::uint32_t, std::uint32_t>>* layers;
  const AskedView* asked = nullptr;
  bool wanted = false;  // in-order drawing wanted by the settings
  bool active = false;  // wanted, and the frame hands some items in order

  const GpuPicture* picture(std::uint32_t id) {
    // An id past the table is treated like a picture that is not ready, so callers have one null
    // to check.
    if (id >= resources.pictures.size()) return nullptr;
    return resources.pictures[id].ready();
  }

  // The watch's record of a thing left out, with the reason its slot gives.
  void leave_out(LeftOut why) { leave_out(scratch.thing, why); }
  void leave_out(const Named& thing, LeftOut why) {
    if (scratch.keeps_things) scratch.left_out.emplace_back(thing, why);
  }
  template <typename T>
  static LeftOut slot_reason(const std::vector<resources::Slot<T>>& slots, std::uint32_t id, LeftOut waiting,
                             LeftOut missing) {
    // An id past the slots counts as missing, not as waiting.
    return id < slots.size() && slots[id].state == resources::Slot<T>::State::Waiting ? waiting : missing;
  }

  // The texel test of a part, asked once in the part's life.
  bool all_drawn(GpuMesh& mesh, std::size_t part, const GpuPicture& picture, std::uint32_t layer, bool solid) {
    // Without the part's places nothing can be tested, and the answer is no, which leaves cuts on.
    if (part >= mesh.part_checks.size() || part >= mesh.part_places.size() || !mesh.part_places[part]) return false;
    std::uint8_t& byte = mesh.part_checks[part];
    // The byte holds two questions with two bits each: 1 and 2 for asked and yes of the plain
    // test, 4 and 8 for the solid one. A solid test that fails leaves 4, one that passes leaves
    // 12, so a no is remembered as well as a yes.
    const std::uint8_t asked = solid ? 4 : 1, answer = solid ? 8 : 2;
    if ((byte & asked) == 0) {
      byte |= asked;
      if (picture.all_drawn(layer, *mesh.part_places[part], solid)) byte |= answer;
    }
    return (byte & answer) != 0;
  }

  // Chooses a part's picture, layer, blend and light, then sends it one of three ways: a
  // material's own added blend goes to the opaque list under rule 3, other blended parts are split
  // into solid and blended draws, and the rest are drawn whole. The scratch's thing, light and
  // order must already be set for the part.
  void draw_part(const Drawn& thing, std::uint32_t mesh_id, GpuMesh& mesh, std::size_t index) {
    const auto& part = mesh.parts[index];
    // A part whose material number is past the list is still drawn, with layer 0, no blend and no
    // picture.
    const resources::MaterialDraw* material =
        part.material < mesh.materials.size() ? &mesh.materials[part.material] : nullptr;
    Cmd cmd;
    cmd.mesh = mesh_id;
    cmd.first = part.first;
    cmd.count = part.count;
    cmd.mesh_stage = 1;
    cmd.depth = thing.depth;
    std::uint32_t layer = material ? material->layer : 0;
    const GpuPicture* picture = nullptr;
    if (material && material->picture) {
      const std::uint32_t id = *material->picture;
      // The loop runs on after a match, so of two choices for one picture the later wins.
      for (const auto& [chosen, chosen_layer] : *layers) {
        if (chosen == id) layer = chosen_layer;
      }
      picture = this->picture(id);
      if (picture == nullptr) {
        ++out.missing;
        // The picture is noted on a copy, so that the shared record of the thing stays as it was
        // for the parts that follow.
        Named missing_picture = scratch.thing;
        missing_picture.picture = id;
        leave_out(missing_picture,
                  slot_reason(resources.pictures, id, LeftOut::picture_not_in_yet, LeftOut::no_picture_record));
        return;
      }
      // A layer the picture does not hold is left out: nothing then samples it.
      if (layer >= picture->layers) {
        leave_out(LeftOut::no_layer);
        return;
      }
      cmd.source = 0;
      cmd.picture = id;
    }
    const bool see_through = thing.see_through == 1 || (thing.see_through == 2 && material && material->see_through);
    const std::uint8_t blend = thing.blend_override != 0 ? thing.blend_override : (material ? material->blend : 0);
    const bool flat = material && material->flat;
    // Without a picture the source is 3 for a blended part and 2 otherwise. The split further down
    // checks for 3, as a part with no texels has no solid ones to draw apart.
    if (!picture) cmd.source = see_through && blend != 0 ? 3 : 2;
    const float ordered = material && material->ordered_at > 0 ? material->ordered_at : 0.0f;
    cmd.ordered_at = ordered;
    // The last number serves two uses: a material's fixed place takes it when there is one,
    // otherwise it tells where the thing's sheets begin.
    const Vec4 extra{thing.fog, 0, std::max(thing.dither, material && material->dither ? 1.0f : 0.0f),
                     ordered > 0.0f ? ordered : thing.sheets_at};
    const std::uint32_t lit = flat ? LIT_FLAT : thing.lighting;
    // Of these two, rule 4 reaches a record only when the thing is made see-through but no blend
    // applies; with a blend it takes one of the routes above the last, which name their own rules.
    std::uint32_t rule = 0;
    if (thing.see_through == 0) rule = 5;
    if (thing.see_through == 1) rule = 4;
    const auto record = [&](std::uint32_t texel_rule, std::uint32_t with_blend) {
      return scratch.record(thing.world, {thing.colour, thing.colour, thing.colour, 0.5f}, thing.bones,
                            {layer, texel_rule, with_blend, lit}, extra);
    };
    // Cuts are needed where the thing crosses the draw limit or where the picture leaves some
    // texel of the part undrawn. A part without a picture needs none otherwise.
    const auto cuts_of = [&](bool solid) {
      if (thing.reaches_limit) return std::uint8_t{1};
      if (!picture) return std::uint8_t{0};
      return static_cast<std::uint8_t>(all_drawn(mesh, index, *picture, layer, solid) ? 0 : 1);
    };
    const bool add = static_cast<Blend>(blend) == Blend::Add;
    // A flat added part is the light source's own layer when the frame names one.
    const Vec4 kept_light = scratch.light;
    if (flat && add && out.has_source) {
      const bool hdr_only = frame.light_source_kind &&
                            std::find(frame.hdr_only_lights.begin(), frame.hdr_only_lights.end(),
                                      *frame.light_source_kind) != frame.hdr_only_lights.end();
      // A light kept for HDR alone leaves the second number as it was handed in, while the others
      // set it to 1. Starting from zeros, the first kind ends with only light_layer set below, the
      // second with area_layer as well.
      scratch.light = {out.source_glow, hdr_only ? scratch.light[1] : 1.0f, scratch.light[2], 1.0f};
    }
    // Puts the light back on every way out, the early returns included, so the thing's next part
    // starts from what gather set.
    struct Restore {
      Scratch& scratch;
      Vec4 light;
      ~Restore() { scratch.light = light; }
    } restore{scratch, kept_light};
    const auto flags = [&](Cmd& c) {
      c.area_layer = scratch.light[1] > 0.5f ? 1 : 0;
      c.light_layer = scratch.light[1] > 0.5f || scratch.light[3] > 0.5f ? 1 : 0;
    };
    flags(cmd);
    const auto& part_box = index < mesh.part_bounds.size() && mesh.part_bounds[index] ? *mesh.part_bounds[index]
                                                                                       : mesh.bounds;
    if (active) {
      // Where the part reaches on the screen, and the latest time a face of it can have.
      const auto& t = thing.transform;
      cmd.reach = Reach{}.with(rows, part_box, placement_of(t));
      const float n = lighting::nearest_depth(rows, t, box_of(part_box));
      // Nearer parts get later times, and the nearest corner gives the latest. With order numbers
      // 0 and 0.2 and depth 2, 256 * 2 / 8 = 64 and the time is 0.2 - 64 + 1 = -62.8. The floor of
      // 32 stops it from growing further very close to the camera. A depth that is not finite
      // counts as the latest possible.
      cmd.order_time = std::isfinite(n) ? (scratch.order[2] - scratch.order[0]) -
                                              std::floor(std::max(256.0f * n, 32.0f) / 8.0f) + 1.0f
                                        : std::numeric_limits<float>::infinity();
    }
    // A flat added light is drawn at its place in the game's order, unless
    // the frame keeps its mesh out of the order.
    const Vec4 kept_order = scratch.order;
    // As with the light: the second order number is changed for this part alone and must not reach
    // the next one.
    struct RestoreOrder {
      Scratch& scratch;
      Vec4 order;
      ~RestoreOrder() { scratch.order = order; }
    } restore_order{scratch, kept_order};
    // This asks for `wanted`, not `active`, so a flat added light is marked in order even in a
    // frame that hands no items in order.
    if (wanted && flat && add && thing.mesh_name &&
        std::find(frame.out_of_order_meshes.begin(), frame.out_of_order_meshes.end(), *thing.mesh_name) ==
            frame.out_of_order_meshes.end()) {
      cmd.in_order = 1;
      scratch.order[1] = 0;
      ++out.in_order;
      if (active) {
        // Its faces go into the order at their farthest corner: no earlier than the box's farthest.
        const float f = lighting::farthest_depth(rows, thing.transform, box_of(part_box));
        if (std::isfinite(f)) cmd.earliest_time = scratch.order[2] - (scratch.order[0] + order_steps(f));
      }
    }
    if (see_through && add && !flat && thing.blend_override == 0) {
      cmd.cuts = cuts_of(false);
      cmd.record = record(3, 0);
      scratch.opaque.push_back(cmd);
      // When some texels are cut and the frame has a fog layer, the part is added once more to the
      // blended list as a fog write. Its marks of 2 are what finish_lists looks for.
      if (cmd.cuts && out.fog_layer) {
        Cmd again = cmd;
        again.record = scratch.record(thing.world, {thing.colour, thing.colour, thing.colour, 0.5f}, thing.bones,
                                      {layer, TEXELS_FOG_WRITE, 1, lit}, extra);
        again.blend = static_cast<std::uint8_t>(Blend::Add);
        again.marks = 2;
        scratch.blended.push_back(again);
      }
      return;
    }
    if (see_through && blend != 0) {
      if (cmd.source != 3 && cmd.source != 4) {
        Cmd solid = cmd;
        solid.in_order = 0;  // the solid texels are drawn as any opaque face
        solid.cuts = cuts_of(true);
        // The solid draw is skipped only when the picture shows no solid texel within the part's
        // places; while that is unknown it is drawn.
        bool any = true;
        if (picture && solid.cuts && mesh.part_places[index]) any = picture->any_solid(layer, *mesh.part_places[index]);
        if (any) {
          solid.record = record(1, 0);
          scratch.opaque.push_back(solid);
        }
      }
      // Blend numbers from 5 up are drawn as Subtract, which also gives them the black hold in
      // finish_lists.
      const std::uint8_t b = blend >= 5 ? static_cast<std::uint8_t>(Blend::Subtract) : blend;
      cmd.cuts = 1;
      cmd.blend = b;
      cmd.record = record(2, b);
      scratch.blended.push_back(cmd);
      return;
    }
    // A whole thing made solid leaves out its black see-through texels too:
    // only a part of solid texels alone draws every one.
    cmd.cuts = rule == 4 ? (thing.reaches_limit ? 1 : 0) : cuts_of(rule == 5);
    cmd.record = record(rule, 0);
    scratch.opaque.push_back(cmd);
  }

  // An item's quad, its look chosen by the depth of its middle.
  ItemShape shape_of(std::uint32_t index, float fire_size) const {
    const engine::scene::Item& item = frame.items[index];
    const auto& camera = frame.camera;
    // Declared out here because `shaped` may point to it until the function ends. Only the shape
    // is filled in, so the picture and looks must be read from the frame's item.
    engine::scene::Item sized;
    const engine::scene::Item* shaped = &item;
    if (fire_size != 1.0f && frame.burning && item.burning && std::holds_alternative<engine::scene::Sprite>(item.shape)) {
      // The burning's sprites grow about its middle.
      sized.shape = item.shape;
      auto& sprite = std::get<engine::scene::Sprite>(sized.shape);
      // At a fire size of 2 a sprite 1 unit from the burning's point moves to 2 units from it, and
      // its sides double as well.
      sprite.centre = add(frame.burning->point, scale(sub(sprite.centre, frame.burning->point), fire_size));
      sprite.width *= fire_size;
      sprite.height *= fire_size;
      shaped = &sized;
    }
    ItemShape out;
    // Shaped once at its own size, because the look is chosen by the depth of the middle and the
    // look may in turn set a new size.
    out.quad = quad_of(*shaped, camera);
    Vec3 middle{0, 0, 0};
    for (const auto& c : out.quad.corners) middle = add(middle, scale(c, 0.25f));
    const float middle_depth = camera::apply(rows, middle)[2];
    out.picture = &item.picture;
    if (const auto* chosen = look_at(item, middle_depth)) {
      std::optional<float> size;
      if (chosen->size_on_screen) {
        // Scaling by depth keeps the size on screen constant: depth 10, size 64 and projection 640
        // give 1 unit, depth 20 gives 2. Behind the camera the size is 0, and without a positive
        // projection the item keeps its own.
        if (camera.projection > 0.0f) size = std::max(middle_depth, 0.0f) * chosen->size / camera.projection;
      } else if (chosen->size > 0.0f) {
        size = chosen->size;
      }
      if (size) out.quad = quad_of(*shaped, camera, size);
      // This points into the frame's item, not into the local copy, so it stays valid after the
      // return.
      out.picture = &chosen->picture;
      if (chosen->places) out.quad.places = *chosen->places;
    }
    return out;
  }

  // An effect: its record, six corners and its commands; its quad moved
  // onto the surface it lies on and drawn nearer by its raise.
  void draw_item(std::uint32_t index, const ItemShape& shape, const Vec3& move, float raised, GlowOf glow,
                 const void* look) {
    const engine::scene::Item& item = frame.items[index];
    Quad quad = shape.quad;
    for (auto& c : quad.corners) c = add(c, move);
    const engine::scene::PictureName& picture_name = *shape.picture;
    // Tested after the move, on the corners as they will be drawn, and before any record or corner
    // is written, so an item out of view leaves nothing in the lists.
    if (asked) {
      std::array<std::array<float, 3>, 4> places{};
      for (std::size_t k = 0; k < 4; ++k) places[k] = camera::apply(rows, quad.corners[k]);
      if (outside(*asked, places)) return;
    }
    Cmd cmd;
    // For a run, `mesh` carries the number of its first corner in the scratch rather than a mesh
    // id, and `first` the count of corners.
    cmd.run = 1;
    const GpuPicture* picture = nullptr;
    if (picture_name.empty()) {
      cmd.source = 4;
    } else {
      cmd.picture = resources.picture_id(picture_name.text(), true);
      picture = this->picture(cmd.picture);
      scratch.thing = {std::nullopt, cmd.picture, item.id, 0, Named::effect};
      if (picture == nullptr || item.layer >= picture->layers) {
        ++out.missing;
        leave_out(picture ? LeftOut::no_layer
                          : slot_reason(resources.pictures, cmd.picture, LeftOut::picture_not_in_yet,
                                        LeftOut::no_picture_record));
        return;
      }
    }
    if (picture_name.empty()) scratch.thing = {std::nullopt, std::nullopt, item.id, 0, Named::effect};
    const float bias = item.nearer ? *item.nearer : item.colour[3];
    float depth = 0;
    for (const auto& c : quad.corners) depth += camera::apply(rows, c)[2] * 0.25f;
    // Sorting takes off the bias alone. The raise from the in-plane placement goes only into
    // `nearer`, so it does not change the item's place among the blended draws.
    cmd.depth = depth - bias;
    const float fixed = item.ordered_at && *item.ordered_at > 0.0f ? *item.ordered_at : 0.0f;
    cmd.ordered_at = fixed;
    const float nearer = bias + raised;
    cmd.in_front = nearer >= 1e6f ? 1 : 0;

    // Its light: a handed light's name first, else its own kind.
    scratch.light = {0, 0, 0, 0};
    const engine::scene::LightEntry* entry = nullptr;
    // No early exit: if several entries name this item, the last one counts.
    for (const auto& e : frame.light_entries) {
      if (e.item == index) entry = &e;
    }
    if (entry) {
      const bool hdr_only = std::find(frame.hdr_only_lights.begin(), frame.hdr_only_lights.end(), entry->name) !=
                            frame.hdr_only_lights.end();
      // An entry always sets the fourth number, so the item reaches the light layer even when an
      // HDR-only name keeps it out of the area layer. Without a glow function the strength is 0.
      scratch.light = {glow ? glow(look, entry->name.text()) : 0.0f, hdr_only ? 0.0f : 1.0f, 0, 1};
    } else if (item.light) {
      scratch.light = {glow ? glow(look, item.light->text()) : 0.0f, 1, 0, 0};
    }
    cmd.area_layer = scratch.light[1] > 0.5f ? 1 : 0;
    cmd.light_layer = scratch.light[1] > 0.5f || scratch.light[3] > 0.5f ? 1 : 0;
    scratch.order = {0, 0, 0.6f, 0};
    // An item handed in order is drawn at its place in the game's order.
    const bool ordered = wanted && std::find(frame.in_order.begin(), frame.in_order.end(), index) != frame.in_order.end();
    if (ordered && fixed == 0.0f) {
      // An item in order without a fixed place drops the 0.6 given to other items, and the times
      // worked out below then start from 0.
      scratch.order[2] = 0;
      cmd.reach = Reach{}.with(rows, quad.corners);
    }
    if (active) {
      if (!ordered) cmd.reach = Reach{}.with(rows, quad.corners);
      cmd.order_time = std::numeric_limits<float>::infinity();
      if (ordered) {
        // Each corner's time is taken at its own depth less the bias, or at the fixed place.
        float at = fixed;
        if (fixed == 0.0f) {
          at = -std::numeric_limits<float>::infinity();
          // The largest depth among the corners is kept, since the farthest corner gives the
          // earliest time.
          for (const auto& c : quad.corners) at = std::max(at, camera::apply(rows, c)[2] - nearer);
        }
        if (std::isfinite(at)) cmd.earliest_time = scratch.order[2] - (scratch.order[0] + order_steps(at));
      }
    }

    const auto kind = engine::scene::kind_of(item.id);
    const bool today = std::find(frame.today_texels.begin(), frame.today_texels.end(), kind) != frame.today_texels.end();
    // The low 16 bits are the layer and the top bit is set unless the item's kind is listed in
    // today_texels: layer 3 becomes 0x80000003, or plain 3 for a listed kind.
    const std::uint32_t texel_word = (item.layer & 0xFFFFu) | (today ? 0u : (1u << 31));
    const std::uint32_t lit = item.lit ? LIT_ITEM : LIT_AS_HANDED;
    const Vec4 colour{item.colour[0], item.colour[1], item.colour[2], 0.5f};
    const Vec4 extra{0, nearer, item.dithered ? 1.0f : 0.0f, fixed};
    const std::array<Vec4, 3> identity{Vec4{1, 0, 0, 0}, Vec4{0, 1, 0, 0}, Vec4{0, 0, 1, 0}};
    // The smallest rectangle round the four places, as low corner then high corner. It starts from
    // the first place, so places handed in any order still give a proper one.
    resources::Rectangle region{quad.places[0][0], quad.places[0][1], quad.places[0][0], quad.places[0][1]};
    for (const auto& p : quad.places) {
      region = {std::min(region[0], p[0]), std::min(region[1], p[1]), std::max(region[2], p[0]),
                std::max(region[3], p[1])};
    }

    // Six corners, both triangles, each naming its record.
    cmd.mesh = static_cast<std::uint32_t>(scratch.corners.size() / CORNER);
    cmd.first = 6;
    // Both triangles share the edge between corners 1 and 2 and wind the same way round.
    static constexpr std::array<std::size_t, 6> ORDER{0, 1, 2, 1, 3, 2};
    const auto write_corners = [&](std::uint32_t record) {
      const std::size_t at = scratch.corners.size();
      // Growing the vector may move its memory, so the address to write to is worked out after
      // this, from the offset kept in `at`.
      scratch.corners.resize(at + 6 * CORNER);
      for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t c = ORDER[k];
        resources::Corner corner;
        corner.position = quad.corners[c];
        corner.normal = quad.facing ? *quad.facing : Vec3{0, 0, 0};
        corner.place = quad.places[c];
        corner.shade = quad.colours[c];
        // The corner carries its record's number together with the EFFECT bit, in the field that
        // names a bone on a mesh.
        corner.bone = EFFECT | record;
        corner.write_at(reinterpret_cast<std::uint8_t*>(scratch.corners.data() + at + k * CORNER));
      }
      return static_cast<std::uint32_t>(at / CORNER);
    };
    // Each draw gets a record and six corners of its own. The record's number is written into the
    // corners, so two draws with different rules cannot share them.
    const auto drawn_with = [&](std::uint32_t rule, std::uint8_t blend, std::uint8_t cuts) {
      Cmd c = cmd;
      c.record = scratch.record(identity, colour, {0, 0, 0, 0}, {texel_word, rule, blend, lit}, extra);
      c.mesh = write_corners(c.record);
      c.blend = blend;
      c.cuts = cuts;
      return c;
    };
    // Read it as a need for cuts: 0 when every texel of the region is drawn, 1 otherwise.
    const std::uint8_t all = picture && picture->all_drawn(item.layer, region, false) ? 0 : 1;
    const std::uint8_t in_order = ordered ? 1 : 0;
    if (item.blend == Blend::Opaque) {
      cmd.in_order = in_order;
      out.in_order += in_order;
      const Cmd opaque = drawn_with(0, 0, picture ? all : 0);
      scratch.opaque.push_back(opaque);
      // Cleared so that the fog write made from the same command is not counted as drawn in order.
      cmd.in_order = 0;
      if (item.lit && out.fog_on) {
        Cmd again = drawn_with(TEXELS_FOG_WRITE, static_cast<std::uint8_t>(Blend::Add), 1);
        again.marks = 2;
        scratch.blended.push_back(again);
      }
    } else {
      const bool layer_at_middle = cmd.area_layer && scratch.middle_layers;
      // The solid draw is left out only for a picture with no solid texel in the region, and not
      // when the item writes the area layer while middle_layers is set.
      const bool any = !picture || layer_at_middle || picture->any_solid(item.layer, region);
      if (any) {
        const std::uint8_t solid = picture && picture->all_drawn(item.layer, region, true) ? 0 : 1;
        scratch.opaque.push_back(drawn_with(1, 0, solid));
      }
      const auto blend = static_cast<std::uint8_t>(item.blend == Blend::SubtractHeld ? Blend::Subtract : item.blend);
      // Set only after the solid draw was made, so that only the blended draw takes the item's
      // place in order.
      cmd.in_order = in_order;
      out.in_order += in_order;
      scratch.blended.push_back(drawn_with(2, blend, 1));
    }
    scratch.light = {0, 0, 0, 0};
  }

  // The id is filled in even when no mesh comes back, because callers name it in their record of
  // what was left out.
  GpuMesh* mesh(const engine::scene::Name& name, std::uint32_t& id) {
    id = resources.mesh_id(name.text(), true);
    if (id >= resources.meshes.size()) return nullptr;
    auto& slot = resources.meshes[id];
    return slot.state == resources::Slot<GpuMesh>::State::Ready ? &*slot.item : nullptr;
  }

  // The draw limit's judgement of a thing's box: false when wholly beyond.
  bool within_limit(const engine::scene::Transform& t, const GpuMesh& mesh, Drawn& thing) {
    const float limit = frame.environment.draw_limit;
    // With no fog or no positive limit every thing counts as within, and reaches_limit stays
    // false.
    if (frame.environment.fog == 0 || !(limit > 0.0f)) return true;
    const auto box = box_of(mesh.bounds);
    if (lighting::nearest_depth(rows, t, box) > limit) {
      ++out.beyond;
      leave_out(LeftOut::past_the_fog);
      return false;
    }
    // With a limit of 50, a box from 60 to 70 is dropped above, one from 40 to 60 is kept with
    // this set, and one from 10 to 20 is kept without it.
    thing.reaches_limit = lighting::farthest_depth(rows, t, box) > limit;
    return true;
  }
};

}  // namespace

// A shape is outside only when all its places lie beyond the same side. One place off to the right
// and another off to the left share no bit, so the shape is kept, as it may span the view.
bool outside(const AskedView& asked, std::span<const std::array<float, 3>> view_places) {
  // Bits of the sides a place lies beyond: right, left, above, below, nearer.
  std::uint32_t all = 0x1F;
  for (const auto& v : view_places) {
    const float x = asked.lens.fx * v[0] - asked.pick[0] * v[2];
    const float y = -asked.lens.fy * v[1] - asked.pick[1] * v[2];
    const float w = v[2];
    const std::uint32_t beyond = (x > w ? 1u : 0u) | (x < -w ? 2u : 0u) | (y > w ? 4u : 0u) | (y < -w ? 8u : 0u) |
                                 (v[2] < asked.lens.near ? 16u : 0u);
    all &= beyond;
  }
  // With no places the bits are never narrowed, so the emptiness check is what makes an empty
  // shape count as not outside.
  return !view_places.empty() && all != 0;
}

// Fills the scratch for one frame and returns the counts and fog answers. Meshes and pictures that
// are not ready are counted as missing and skipped, not waited for. A null `asked` turns off the
// view tests.
Gathered gather(Scratch& scratch, resources::Resources& resources, const Frame& frame, const camera::ViewRows& rows,
                float fire_size, GlowOf glow, const void* look, const AskedView* asked) {
  (void)fire_size;
  scratch.clear();
  auto& layers = scratch.picture_layers;
  layers.clear();
  Gathering g{scratch, resources, frame, rows, {}, &layers, asked};
  g.wanted = scratch.orders_wanted;
  g.active = g.wanted && !frame.in_order.empty();
  const auto& environment = frame.environment;
  g.out.fog_on = lighting::fog_on(environment);
  const bool dark_fog = environment.fog_colour[0] <= 0 && environment.fog_colour[1] <= 0 && environment.fog_colour[2] <= 0;
  // A fog with no positive colour channel gets its layer only in a frame without lights.
  g.out.fog_layer = g.out.fog_on && (frame.lights.empty() || !dark_fog);
  if (frame.light_source_kind) {
    g.out.has_source = true;
    g.out.source_glow = glow ? glow(look, frame.light_source_kind->text()) : 0.0f;
  }
  for (const auto& chosen : frame.picture_layers) {
    layers.emplace_back(resources.picture_id(chosen.picture.text(), true), chosen.layer);
  }

  // The items' quads first: the in-plane placement reads them.
  scratch.sheets.push_back(0.0f);
  scratch.item_shapes.clear();
  scratch.item_corners.clear();
  // One shape is stored per item, drawn or not, so the same index finds an item's shape, move and
  // raise in the last loop.
  for (std::uint32_t index = 0; index < frame.items.size(); ++index) {
    scratch.item_shapes.push_back(g.shape_of(index, fire_size));
    scratch.item_corners.push_back(scratch.item_shapes.back().quad.corners);
  }
  InPlane in_plane = InPlane::of(resources, frame, scratch.item_corners, scratch.sheets, scratch.room_flats,
                                 scratch.in_plane);
  // The looks' records: rooms and models grounded and near every character
  // of the frame; the first light's bearer and what he holds seen apart.
  using gpu::looks::BEARER;
  using gpu::looks::CASTS;
  using gpu::looks::NO_PLACES;
  const auto place_of = [](const std::vector<std::uint32_t>& places, std::size_t i) {
    return i < places.size() ? places[i] : NO_PLACES;
  };
  // One bit per character: three give 0b111. Shifting a 32-bit one by 32 is undefined, so 32
  // characters or more take the full mask directly.
  const std::uint32_t near_characters =
      frame.characters.size() >= 32 ? 0xFFFF'FFFFu : (1u << frame.characters.size()) - 1u;
  const bool carried = !frame.lights.empty() && frame.lights[0].bearer.has_value();

  for (std::size_t r = 0; r < frame.rooms.size(); ++r) {
    const auto& room = frame.rooms[r];
    std::uint32_t id = 0;
    GpuMesh* mesh = g.mesh(room.mesh, id);
    // Named before the checks below, since leave_out records whatever thing is current.
    scratch.thing = {id, std::nullopt, room.id, 0, Named::room};
    if (!mesh) {
      ++g.out.missing;
      g.leave_out(g.slot_reason(resources.meshes, id, LeftOut::mesh_not_in_yet, LeftOut::no_mesh_record));
      continue;
    }
    Drawn thing;
    if (!g.within_limit(room.transform, *mesh, thing)) continue;
    thing.world = rows_of(room.transform);
    thing.sheets_at = in_plane.rooms[r];
    thing.transform = room.transform;
    thing.mesh_name = &room.mesh;
    const auto box = box_of(mesh->bounds);
    // The parts of a room share the depth of its box's middle, so they tie in the sort and keep
    // the order of the mesh.
    thing.depth = depth_at(rows, room.transform,
                           {(box.low[0] + box.high[0]) * 0.5f, (box.low[1] + box.high[1]) * 0.5f,
                            (box.low[2] + box.high[2]) * 0.5f});
    // The third number sets the kinds apart when times are worked out: 0.2 for rooms, 0.4 for
    // models, 0.6 for items and 0.8 for characters.
    scratch.order = {0, 0, 0.2f, 0};
    scratch.look = {place_of(scratch.room_places, r), CASTS, near_characters, 0};
    for (std::size_t i = 0; i < mesh->parts.size(); ++i) {
      const auto group = mesh->parts[i].group;
      // A group listed twice still draws the part once.
      if (std::find(room.shown_groups.begin(), room.shown_groups.end(), group) == room.shown_groups.end()) continue;
      if (asked && part_outside(*asked, rows, room.transform, *mesh, i)) continue;
      // The one order number that changes from part to part, so it is set just before each draw.
      scratch.order[0] = mesh->parts[i].behind;
      g.draw_part(thing, id, *mesh, i);
    }
  }

  for (std::size_t m = 0; m < frame.models.size(); ++m) {
    const auto& model = frame.models[m];
    std::uint32_t id = 0;
    GpuMesh* mesh = g.mesh(model.mesh, id);
    scratch.thing = {id, std::nullopt, model.id, 0, Named::model};
    if (!mesh) {
      ++g.out.missing;
      g.leave_out(g.slot_reason(resources.meshes, id, LeftOut::mesh_not_in_yet, LeftOut::no_mesh_record));
      continue;
    }
    Drawn thing;
    if (!g.within_limit(model.transform, *mesh, thing)) continue;
    thing.world = rows_of(model.transform);
    thing.sheets_at = in_plane.models[m];
    thing.transform = model.transform;
    thing.mesh_name = &model.mesh;
    thing.colour = model.fade;
    thing.dither = model.dither ? 1.0f : 0.0f;
    thing.blend_override = model.blend_override;
    thing.see_through = model.see_through;
    const auto box = box_of(mesh->bounds);
    thing.depth = depth_at(rows, model.transform,
                           {(box.low[0] + box.high[0]) * 0.5f, (box.low[1] + box.high[1]) * 0.5f,
                            (box.low[2] + box.high[2]) * 0.5f});
    scratch.light = {model.light_kind && glow ? glow(look, model.light_kind->text()) : 0.0f,
                     model.light_kind ? 1.0f : 0.0f, static_cast<float>(model.held), 0};
    scratch.order = {0, 0, 0.4f, 0};
    // The second word carries the model's number plus one from bit 8 up, so the first model adds
    // 256 and a room, which adds nothing there, cannot be taken for it.
    scratch.look = {place_of(scratch.model_places, m),
                    CASTS | (static_cast<std::uint32_t>(m + 1) << 8) | (carried && model.held ? BEARER : 0u),
                    near_characters, 0};
    for (std::size_t i = 0; i < mesh->parts.size(); ++i) {
      if (asked && part_outside(*asked, rows, model.transform, *mesh, i)) continue;
      scratch.order[0] = mesh->parts[i].behind;
      g.draw_part(thing, id, *mesh, i);
    }
    scratch.light = {0, 0, 0, 0};
  }

  for (std::size_t c = 0; c < frame.characters.size(); ++c) {
    const auto& character = frame.characters[c];
    std::size_t part_index = in_plane.first_part[c];
    // Taken before this character's bones are added: after 20 bones the list holds 960 bytes, so
    // its first bone is number 20.
    const auto first_bone = static_cast<std::uint32_t>(scratch.bones.size() / 48);
    if (environment.fog != 0 && environment.draw_limit > 0.0f && !character.bones.empty()) {
      float nearest = 0;
      for (std::size_t i = 0; i < character.bones.size(); ++i) {
        const float d = camera::apply(rows, character.bones[i].move)[2];
        nearest = i == 0 ? d : std::min(nearest, d);
      }
      // Bones are points, not boxes, so 1.5 units of allowance are added: with a limit of 50 a
      // character whose nearest bone is at 51 is still drawn, one at 51.6 is not. Leaving here
      // also comes before its bones are stored.
      if (nearest > environment.draw_limit + 1.5f) {
        ++g.out.beyond;
        scratch.thing = {std::nullopt, std::nullopt, character.id, 0, Named::character};
        g.leave_out(LeftOut::past_the_fog);
        continue;
      }
    }
    for (const auto& bone : character.bones) {
      for (const auto& row : rows_of(bone)) {
        const auto* bytes = reinterpret_cast<const std::byte*>(row.data());
        scratch.bones.insert(scratch.bones.end(), bytes, bytes + sizeof row);
      }
    }
    Drawn thing;
    thing.colour = character.light;
    thing.lighting = LIT_CHARACTER;
    thing.fog = character_fog(environment, rows, character.bones);
    thing.dither = character.dither ? 1.0f : 0.0f;
    thing.blend_override = character.blend_override;
    thing.see_through = character.see_through;
    scratch.light = {0, 0, 1, 0};
    scratch.order = {0, 1, 0.8f, 0};
    scratch.look = gpu::looks::character_look(frame, c);
    for (const auto& part : character.parts) {
      // Stepped on before the checks that may skip the part, so a skipped part still uses up its
      // entry and later parts keep their own raises.
      thing.sheets_at = in_plane.parts[part_index++];
      if (part.bone >= character.bones.size()) continue;
      std::uint32_t id = 0;
      GpuMesh* mesh = g.mesh(part.mesh, id);
      // The part's number is its distance from the start of the array, so the loop must go on
      // taking parts by reference.
      scratch.thing = {id, std::nullopt, character.id,
                       static_cast<std::uint32_t>(&part - character.parts.data()), Named::character};
      if (!mesh) {
        ++g.out.missing;
        g.leave_out(g.slot_reason(resources.meshes, id, LeftOut::mesh_not_in_yet, LeftOut::no_mesh_record));
        continue;
      }
      thing.bones = {first_bone, part.bone, mesh->bent ? 1u : 0u, 1};
      thing.transform = character.bones[part.bone];
      thing.mesh_name = &part.mesh;
      // A character's part is sorted by the place of its bone, not by the middle of its box as
      // rooms and models are.
      thing.depth = camera::apply(rows, character.bones[part.bone].move)[2];
      for (std::size_t i = 0; i < mesh->parts.size(); ++i) {
        scratch.order[0] = mesh->parts[i].behind;
        g.draw_part(thing, id, *mesh, i);
      }
    }
    scratch.light = {0, 0, 0, 0};
  }

  // Items stand on no places and carry no look bits; without this they would inherit the last
  // character's.
  scratch.look = {NO_PLACES, 0, 0, 0};
  for (std::uint32_t index = 0; index < frame.items.size(); ++index) {
    g.draw_item(index, scratch.item_shapes[index], in_plane.item_moves[index], in_plane.item_nearer[index], glow, look);
  }
  // Its lists' memory serves the next frame.
  scratch.in_plane.keep(std::move(in_plane));

  // Runs after the last draw, as it needs the full blended list and reads the stored records.
  finish_lists(scratch);
  return g.out;
}

}  // namespace gpu::renderer
