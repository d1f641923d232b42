/*
 * Turns a 2D canvas into one byte buffer of corners plus a list of runs to draw from it, and
 * builds the pipelines those corners are drawn with. clear sets the target's size and empties the
 * lists, then paint walks the canvas in painting order, reduces each draw to three or six corners
 * and hands them to push, which joins neighbours that can share a run. Named added draws are also
 * listed as lights, by their range in the same corner buffer. One plain grey rectangle at the very
 * start can leave the buffer altogether and be passed on as a Grey.
 */
#include "engine/gpu/src/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::canvas {

using namespace gpu_backend;
using namespace gpu::renderer::states;

VertexBufferLayout corner_layout() {
  // The 44 bytes have to match what push copies in: nine floats (clip x and y, a constant 1, the
  // place, the colour) fill bytes 0 to 35, and two whole numbers fill 36 to 43.
  return {44,
          VertexStepMode::vertex,
          {{VertexFormat::float32x3, 0, 0},
           {VertexFormat::float32x2, 12, 1},
           {VertexFormat::float32x4, 20, 2},
           {VertexFormat::uint32x2, 36, 3}}};
}

namespace {

RenderPipeline canvas_pipeline(const Device& device, const std::string& label, const ShaderModule& module,
                               const PipelineLayout& layout, const std::string& fragment,
                               std::vector<ColorTargetState> targets, std::optional<DepthStencilState> depth) {
  RenderPipelineDescriptor d;
  d.layout = layout;
  d.vertex = {module, "vs_canvas", {}, {corner_layout()}};
  d.depth_stencil = std::move(depth);
  d.fragment = FragmentState{module, fragment, {}, std::move(targets)};
  return gpu::renderer::pipeline(device, label, std::move(d));
}

}  // namespace

CanvasSet canvas_pipelines(const Device& device, const ShaderModule& module, const PipelineLayout& layout, bool hdr) {
  constexpr auto F = TextureFormat::rgba16float;
  constexpr auto U = TextureFormat::rgba8unorm;
  constexpr auto ONE_MINUS_ALPHA = BlendFactor::one_minus_src_alpha;
  // Source times zero plus target times one: the target's alpha comes through unchanged.
  const BlendComponent keep_alpha = part(ZERO, ONE, ADD);
  const BlendState add{part(ONE, ONE, ADD), keep_alpha};
  // The second target of an added or subtracted run: its coverage, over.
  const ColorTargetState over{U, BlendState{part(BlendFactor::src_alpha, ONE_MINUS_ALPHA, ADD), part(ONE, ONE_MINUS_ALPHA, ADD)},
                              ColorWrite::GREEN | ColorWrite::BLUE | ColorWrite::ALPHA};
  struct Row {
    const char* plain;
    const char* in_hdr;
    std::optional<BlendState> first;
    ColorTargetState second;
  };
  // Rows are in the order of the set's index, so moving one changes which pipeline a mode gets.
  // reverse_subtract takes the source away from what is already there. Row 3 replaces the first
  // target and scales the second by the pass's blend constant.
  const Row rows[8] = {
      {"fs_canvas", "fs_canvas_hdr", std::nullopt, written(U)},
      {"fs_canvas", "fs_canvas_hdr", add, over},
      {"fs_canvas", "fs_canvas_hdr", BlendState{part(ONE, ONE, BlendOperation::reverse_subtract), keep_alpha}, over},
      {"fs_canvas", "fs_canvas_hdr", std::nullopt,
       written(U, BlendState{part(ZERO, BlendFactor::constant, ADD), part(ZERO, BlendFactor::constant, ADD)})},
      {"fs_canvas", "fs_canvas_hdr", add, over},
      {"fs_view", "fs_view_hdr", BlendState{part(ONE, ONE_MINUS_ALPHA, ADD), part(ZERO, ONE_MINUS_ALPHA, ADD)},
       written(U, BlendState{part(ONE, ONE_MINUS_ALPHA, ADD), part(ONE, ONE_MINUS_ALPHA, ADD)})},
      {"fs_black", "fs_black", BlendState{part(ONE, ONE, BlendOperation::max), keep_alpha}, not_written(U)},
      {"fs_white", "fs_white", BlendState{part(ONE, ONE, BlendOperation::min), keep_alpha}, not_written(U)},
  };
  CanvasSet set;
  for (std::size_t mode = 0; mode < 8; ++mode) {
    const Row& row = rows[mode];
    std::vector<ColorTargetState> targets{written(F, row.first)};
    // The fragment entry and the target list go together: the plain form has one target, the HDR
    // form adds the row's second.
    if (hdr) targets.push_back(row.second);
    set[mode] = canvas_pipeline(device, "canvas", module, layout, hdr ? row.in_hdr : row.plain, std::move(targets),
                                std::nullopt);
  }
  return set;
}

std::pair<RenderPipeline, std::optional<RenderPipeline>> light_marks(const Device& device, const ShaderModule& module,
                                                                     const PipelineLayout& layout,
                                                                     TextureFormat depth_format) {
  const std::string label = "effects' area: the 2D lights' marks";
  std::pair<RenderPipeline, std::optional<RenderPipeline>> out;
  out.first = canvas_pipeline(device, label, module, layout, "fs_canvas_mark", {written(TextureFormat::r8unorm)},
                              std::nullopt);
  // This form has no colour targets and marks only through the stencil. The mask 0x80 limits it to
  // the top bit, so the other seven keep their values. Without a stencil in the depth format the
  // second pipeline stays empty.
  if (has_stencil(depth_format)) {
    DepthStencilState d = depth_state(depth_format, false, CompareFunction::always);
    d.stencil_front = d.stencil_back = stencil_face(CompareFunction::always, StencilOperation::replace);
    d.stencil_read_mask = d.stencil_write_mask = 0x80;
    out.second = canvas_pipeline(device, label, module, layout, "fs_canvas_mark_stencil", {}, d);
  }
  return out;
}

}  // namespace gpu::canvas

namespace gpu::canvas {

using engine::draw2d::Blend;
using engine::draw2d::Canvas;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::draw2d::TexId;

// Has to run before paint, which only appends. The size set here is what box_of, paint and grey_of
// use to go between clip space and pixels.
void Painting::clear(std::uint32_t target_width, std::uint32_t target_height) {
  corners.clear();
  runs.clear();
  lights.clear();
  area_lights.clear();
  area_box.reset();
  grey.reset();
  pushed = 0;
  width = target_width;
  height = target_height;
}

// Gives left, top, right and bottom in whole target pixels, held inside the target. Clip y points
// up and pixel y down, hence the flipped sign.
Box Painting::box_of(const Corner* cs, std::uint32_t count) const {
  float lx = std::numeric_limits<float>::infinity(), ly = lx, hx = -lx, hy = -lx;
  for (std::uint32_t i = 0; i < count; ++i) {
    const float px = (cs[i].clip[0] + 1.0f) * 0.5f * static_cast<float>(width);
    const float py = (1.0f - cs[i].clip[1]) * 0.5f * static_cast<float>(height);
    lx = std::min(lx, px);
    ly = std::min(ly, py);
    hx = std::max(hx, px);
    hy = std::max(hy, py);
  }
  const auto held = [](float v, std::uint32_t side) {
    // The limit is applied before the cast, since a float too large for the integer type has no
    // defined result.
    return static_cast<std::uint32_t>(std::min(v, static_cast<float>(side)));
  };
  // Whole pixels come back from clip space a hair off; that hair is not a pixel.
  constexpr float HAIR = 1.0f / 256.0f;
  // A left edge at 9.999 becomes 10 instead of 9, and a right edge at 20.001 becomes 20 instead of
  // 21.
  return {held(std::floor(std::max(lx, 0.0f) + HAIR), width), held(std::floor(std::max(ly, 0.0f) + HAIR), height),
          held(std::ceil(std::max(hx, 0.0f) - HAIR), width), held(std::ceil(std::max(hy, 0.0f) - HAIR), height)};
}

// Appends the corners, then either lengthens the last run or starts a new one. Corners are only
// ever added at the end, so a run is fully described by its first corner and its count.
void Painting::push(std::uint8_t blend, std::uint32_t source, TexId tex, std::uint32_t flags, std::uint32_t one_colour,
                    const Corner* cs, std::uint32_t count) {
  count = std::min<std::uint32_t>(count, 6);
  const std::uint32_t first = pushed;
  // The blend code takes the low 8 bits and the colour the 24 above: code 1 with colour 0x0000FF
  // packs to 0xFF01. A colour wider than 24 bits would lose its top.
  const std::uint32_t info[2] = {flags, static_cast<std::uint32_t>(blend) | one_colour << 8};
  for (std::uint32_t i = 0; i < count; ++i) {
    const float v[9] = {cs[i].clip[0],   cs[i].clip[1],   1.0f,           cs[i].place[0], cs[i].place[1],
                        cs[i].colour[0], cs[i].colour[1], cs[i].colour[2], cs[i].colour[3]};
    const std::size_t at = corners.size();
    corners.resize(at + CORNER_BYTES);
    std::memcpy(corners.data() + at, v, sizeof v);
    std::memcpy(corners.data() + at + sizeof v, info, sizeof info);
  }
  pushed += count;
  // Such a run carries the pixel box of its own corners, so it is never joined with a neighbour.
  if (blend == 3) {
    const Box b = box_of(cs, count);
    runs.push_back({1, b[0], b[1], b[2] - b[0], b[3] - b[1], source, tex, first, count, blend});
    return;
  }
  if (!runs.empty()) {
    Run& last = runs.back();
    // Only the last run is considered, because joining an earlier one would change the painting
    // order. The texture matters only for runs that read from the table.
    if (last.blend == blend && last.source == source && (source != FROM_TABLE || last.tex == tex)) {
      last.count += count;
      return;
    }
  }
  runs.push_back({0, 0, 0, 0, 0, source, tex, first, count, blend});
}

// Lays one picture over the whole target as two opaque triangles. The places run from 0 to the
// given size in pixels, not from 0 to 1.
void Painting::view(std::array<std::uint32_t, 2> size) {
  const float w = static_cast<float>(size[0]), h = static_cast<float>(size[1]);
  const Corner tl{{-1, 1}, {0, 0}, {1, 1, 1, 1}}, tr{{1, 1}, {w, 0}, {1, 1, 1, 1}}, bl{{-1, -1}, {0, h}, {1, 1, 1, 1}},
      br{{1, -1}, {w, h}, {1, 1, 1, 1}};
  const Corner six[6] = {tl, tr, bl, tr, br, bl};
  push(0, FROM_ITEM_VIEW, 0, 0, 0, six, 6);
}

std::uint8_t blend_code(Blend blend) {
  // Value 5 shares code 2 with value 2, and value 7 becomes code 5. The mask keeps the index
  // inside the table.
  constexpr std::uint8_t CODES[8] = {0, 1, 2, 3, 4, 2, 6, 5};
  return CODES[static_cast<std::uint8_t>(blend) & 7];
}

// Expands a shape into a triangle list and returns how many corners it wrote, so out needs room
// for six. Four corners are expected as top left, top right, bottom left, bottom right. A shape of
// fewer than three must not be passed, as three are read regardless.
std::uint32_t shape_corners(std::span<const std::array<float, 2>> shape, std::span<const std::array<float, 4>> colours,
                            Corner* out) {
  const auto corner = [&](std::size_t i) {
    Corner c;
    c.clip = shape[i];
    if (i < colours.size()) c.colour = colours[i];
    return c;
  };
  if (shape.size() < 4) {
    for (std::size_t i = 0; i < 3; ++i) out[i] = corner(i);
    return 3;
  }
  // The two triangles share the edge between corners 1 and 2. paint repeats this order for the
  // texture places, so both have to change together.
  const std::size_t order[6] = {0, 1, 2, 1, 3, 2};
  for (std::size_t i = 0; i < 6; ++i) out[i] = corner(order[i]);
  return 6;
}

// Packs red into the lowest byte and sets bit 24 when the colour still needs dithering. With
// dithering on, (12, 20, 4) comes back as plain (8, 16, 0), while (12, 20, 5) is kept and gets the
// bit, because all three channels have to sit 4 above a step.
std::uint32_t once_a_frame(std::array<std::uint8_t, 3> colour, bool dithered) {
  const auto packed = [](std::array<std::uint8_t, 3> c) {
    return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
           static_cast<std::uint32_t>(c[2]) << 16;
  };
  if (!dithered) return packed(colour);
  // The console's dither leaves a value 4 above a step flat.
  if (std::all_of(colour.begin(), colour.end(), [](std::uint8_t c) { return c % 8 == 4; })) {
    for (auto& c : colour) c = static_cast<std::uint8_t>(c - 4);
    return packed(colour);
  }
  return packed(colour) | 1u << 24;
}

namespace {

using Point = std::array<float, 2>;

std::uint32_t packed(const engine::scene::Rgb& c) {
  return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 | static_cast<std::uint32_t>(c[2]) << 16;
}

std::array<float, 4> colour_of(const engine::scene::Rgb& c) {
  // The channels stay on the 0 to 255 scale, and grey_of reads them back on it.
  return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1.0f};
}

// Whether an edge lies on a pixel's middle (within 1/32).
bool on_middle(float edge) {
  // An edge at 10.5 or 10.52 counts, one at 10.0 does not. On a pixel's middle a tiny rounding
  // decides whether that pixel is covered, so grey_of turns such boxes down.
  const float e = edge - 0.5f;
  return std::fabs(e - std::round(e)) < 1.0f / 32.0f;
}

// The grey laid by the grade, when this push qualifies for it.
std::optional<Grey> grey_of(const Painting& p, const Corner* cs, std::uint32_t count, std::uint32_t flags,
                            std::uint8_t blend, const Draw& draw, bool dithered) {
  // Nothing may have been pushed yet, so the grey lies beneath everything else in the buffer. The
  // draw also has to be added, in its own colour, six corners long and not a named light of the
  // first list.
  if (!(flags & GREY) || p.pushed != 0 || blend != 1 || (flags & LIGHT) || count != 6 || !(flags & OWN_COLOUR))
    return std::nullopt;
  float lx = cs[0].clip[0], hx = lx, ly = cs[0].clip[1], hy = ly;
  for (std::uint32_t i = 1; i < 6; ++i) {
    lx = std::min(lx, cs[i].clip[0]);
    hx = std::max(hx, cs[i].clip[0]);
    ly = std::min(ly, cs[i].clip[1]);
    hy = std::max(hy, cs[i].clip[1]);
  }
  // Written as a negated test so that NaN is refused along with empty boxes.
  if (!(lx < hx && ly < hy)) return std::nullopt;
  for (std::uint32_t i = 0; i < 6; ++i) {
    // Exact comparison works here because corners on the same side of an upright rectangle come
    // from the same arithmetic and are equal to the bit.
    const bool x_edge = cs[i].clip[0] == lx || cs[i].clip[0] == hx;
    const bool y_edge = cs[i].clip[1] == ly || cs[i].clip[1] == hy;
    if (!x_edge || !y_edge) return std::nullopt;  // not an axis-aligned rectangle
  }
  std::array<std::uint8_t, 3> colour{draw.colour[0], draw.colour[1], draw.colour[2]};
  // A shaded draw qualifies only when its corners all have one colour, which then replaces the
  // draw's own.
  if (flags & SHADED) {
    for (std::uint32_t i = 1; i < 6; ++i)
      if (cs[i].colour != cs[0].colour) return std::nullopt;
    for (int k = 0; k < 3; ++k) colour[k] = static_cast<std::uint8_t>(std::min(cs[0].colour[k], 255.0f));
  }
  const float W = static_cast<float>(p.width), H = static_cast<float>(p.height);
  // The highest clip y is the top of the box, so hy comes before ly.
  const std::array<float, 4> box{(lx + 1) * 0.5f * W, (1 - hy) * 0.5f * H, (hx + 1) * 0.5f * W, (1 - ly) * 0.5f * H};
  for (float edge : box)
    if (on_middle(edge)) return std::nullopt;
  const std::uint32_t laid = once_a_frame(colour, dithered);
  Grey g;
  g.box = box;
  g.colour = {static_cast<std::uint8_t>(laid), static_cast<std::uint8_t>(laid >> 8), static_cast<std::uint8_t>(laid >> 16)};
  // 2 means the colour still wants the dither, 1 that it is laid flat. The byte casts above have
  // already dropped the flag bit from the colour.
  g.how = (laid >> 24) ? 2 : 1;
  return g;
}

void add_light(std::vector<LightRun>& list, std::string_view name, std::uint32_t source, TexId tex,
               std::uint32_t first, std::uint32_t count) {
  if (!list.empty()) {
    LightRun& last = list.back();
    // The ranges have to touch: a light at corners 12 to 17 grows only when the next one starts at
    // 18. Textured lights do not join, since the solid copy of the next one lies between them.
    if (last.name == name && last.source == source && (source != FROM_TABLE || last.tex == tex) &&
        last.first + last.count == first) {
      last.count += count;
      return;
    }
  }
  list.push_back({source, tex, name, first, count});
}

}  // namespace

// For each draw this picks the corners, the source and the flags, then tries it as the grey, then
// pushes it, and last lists it as a light. The item's view, when there is one, is laid exactly
// once, at its place in the order or after the last draw.
void paint(Painting& painting, const Canvas& canvas, const PaintingInputs& in) {
  std::optional<std::uint16_t> pending = in.item_view;
  // Clears the pending value after laying, so the calls further down can repeat without laying the
  // view twice.
  const auto lay_view = [&] {
    if (pending) painting.view({painting.width, painting.height});
    pending.reset();
  };
  // If either side is 0 both count as 0, which keeps the divisions further down from running. The
  // early return still lays the view.
  const std::uint32_t cw = canvas.width && canvas.height ? canvas.width : 0;
  const std::uint32_t ch = canvas.width && canvas.height ? canvas.height : 0;
  if (!painting.width || !painting.height || !cw || !ch || canvas.draws.empty()) {
    lay_view();
    return;
  }
  // Order: the first list's names by the canvas; the second list's by index.
  thread_local std::vector<engine::draw2d::Painted> order;
  // Kept per thread to reuse the storage. The pointers inside belong to this call's canvas and
  // mean nothing after it.
  thread_local std::vector<const engine::scene::Name*> others;
  canvas.painting_order_with_kinds(order);
  others.assign(canvas.draws.size(), nullptr);
  // The first name given to a draw wins, and an index past the last draw is ignored.
  for (const auto& named : canvas.kinds)
    if (named.draw < others.size() && !others[named.draw]) others[named.draw] = &named.kind;

  const float sx = in.area[2] / static_cast<float>(cw), sy = in.area[3] / static_cast<float>(ch);
  const float W = static_cast<float>(painting.width), H = static_cast<float>(painting.height);
  // Canvas units go to target pixels through the area, then to clip space. With a 320 wide canvas
  // filling a 640 wide target, x = 160 lands on pixel 320 and clip 0.
  const auto clip = [&](float ux, float uy) {
    const float px = in.area[0] + ux * sx, py = in.area[1] + uy * sy;
    return Point{2.0f * px / W - 1.0f, 1.0f - 2.0f * py / H};
  };
  const auto tagged = [](const engine::draw2d::TagSwitch& s, const Draw& d) { return s.on && d.tag == s.tag; };

  for (const auto& [draw_ptr, first_name] : order) {
    const Draw& d = *draw_ptr;
    // The view goes in before the first draw whose order is lower than its own: with 5 pending and
    // draws ordered 9, 7, 3, it lies between 7 and 3.
    if (pending && d.order < *pending) lay_view();
    const std::size_t index = static_cast<std::size_t>(draw_ptr - canvas.draws.data());
    Corner cs[6];
    std::uint32_t count = 0;
    std::uint32_t flags = 0;
    std::uint32_t one = 0;
    std::uint32_t source = FROM_WHITE;
    TexId tex = 0;
    bool picture = false;
    bool may_dither = false;
    const auto rect_corners = [&](Point tl, Point tr, Point bl, Point br, std::array<Point, 4> places) {
      const Point shape[4] = {tl, tr, bl, br};
      std::array<std::array<float, 4>, 4> none{};
      // The corner colour stays black here, because these kinds carry their colour in the packed
      // value instead.
      for (auto& c : none) c = {0, 0, 0, 1};
      count = shape_corners(shape, none, cs);
      const std::size_t order6[6] = {0, 1, 2, 1, 3, 2};
      for (std::uint32_t i = 0; i < count; ++i) cs[i].place = places[order6[i]];
    };
    switch (d.kind) {
      case Kind::Rectangle: {
        const float x = static_cast<float>(d.rect.x), y = static_cast<float>(d.rect.y);
        const float w = static_cast<float>(d.rect.width), h = static_cast<float>(d.rect.height);
        rect_corners(clip(x, y), clip(x + w, y), clip(x, y + h), clip(x + w, y + h), {});
        flags = OWN_COLOUR;
        one = packed(d.colour);
        break;
      }
      case Kind::Shape:
      case Kind::Shaded: {
        Point shape[4];
        std::array<float, 4> colours[4];
        const std::size_t n = d.quad ? 4 : 3;
        for (std::size_t i = 0; i < n; ++i) {
          shape[i] = clip(d.corners[i].x, d.corners[i].y);
          // A flat shape gets its one colour at each corner as well as in the packed value. A
          // shaded one has it only at the corners.
          colours[i] = d.kind == Kind::Shaded ? colour_of(d.colours[i]) : colour_of(d.colour);
        }
        count = shape_corners(std::span(shape, n), std::span(colours, n), cs);
        flags = OWN_COLOUR;
        if (d.kind == Kind::Shaded) {
          flags |= SHADED;
          may_dither = true;
        } else {
          one = packed(d.colour);
        }
        break;
      }
      case Kind::Line: {
        // A line becomes a rectangle one canvas unit thick, lengthened by one unit so that its
        // last point is covered too. From (0, 0) to (3, 0) it spans 4 by 1. A line of no length
        // takes the direction (1, 0) and covers a single unit square.
        const float x0 = d.corners[0].x, y0 = d.corners[0].y, x1 = d.corners[1].x, y1 = d.corners[1].y;
        float ux = x1 - x0, uy = y1 - y0;
        const float length = std::sqrt(ux * ux + uy * uy);
        if (length > 0) {
          ux /= length;
          uy /= length;
        } else {
          ux = 1;
          uy = 0;
        }
        const float nx = -uy, ny = ux;
        const float ex = (length > 0 ? x1 : x0) + ux, ey = (length > 0 ? y1 : y0) + uy;
        rect_corners(clip(x0, y0), clip(x0 + nx, y0 + ny), clip(ex, ey), clip(ex + nx, ey + ny), {});
        flags = OWN_COLOUR;
        one = packed(d.colour);
        may_dither = true;
        break;
      }
      case Kind::Picture:
      case Kind::FreePicture:
      default: {
        const auto scale = in.scale_of ? in.scale_of(d.texture) : std::nullopt;
        // The continue leaves the whole draw out: no corners, no grey and no light.
        if (!scale) continue;  // not on the card
        const float ax = static_cast<float>((*scale)[0]), ay = static_cast<float>((*scale)[1]);
        std::array<Point, 4> places;
        Point at[4];
        if (d.kind == Kind::Picture && !d.quad) {
          const float x = static_cast<float>(d.rect.x), y = static_cast<float>(d.rect.y);
          const float w = static_cast<float>(d.rect.width), h = static_cast<float>(d.rect.height);
          at[0] = clip(x, y), at[1] = clip(x + w, y), at[2] = clip(x, y + h), at[3] = clip(x + w, y + h);
        } else {
          for (int i = 0; i < 4; ++i) at[i] = clip(d.corners[i].x, d.corners[i].y);
        }
        if (d.kind == Kind::Picture) {
          const float x = static_cast<float>(d.source.x), y = static_cast<float>(d.source.y);
          const float w = static_cast<float>(d.source.width), h = static_cast<float>(d.source.height);
          places = {Point{x, y}, Point{x + w, y}, Point{x, y + h}, Point{x + w, y + h}};
        } else {
          for (int i = 0; i < 4; ++i) places[i] = {d.places[i].x, d.places[i].y};
        }
        // The two factors from scale_of stretch the places to the stored texture: with a factor of
        // 2, x = 16 is read at 32.
        for (auto& p : places) p = {p[0] * ax, p[1] * ay};
        rect_corners(at[0], at[1], at[2], at[3], places);
        // A tint of 1 packs as 128, so 255 is just under double. The clamp keeps a tint of 2 (256)
        // or a negative one from spilling into the next channel's bits.
        for (int k = 0; k < 3; ++k)
          one |= static_cast<std::uint32_t>(std::clamp(std::floor(d.tint[k] * 128.0f), 0.0f, 255.0f)) << (8 * k);
        source = FROM_TABLE;
        tex = d.texture;
        picture = true;
        may_dither = true;
        break;
      }
    }
    if (tagged(canvas.text, d)) flags |= TEXT;
    if (tagged(canvas.grey, d)) flags |= GREY;
    if (picture && tagged(canvas.full_colour, d)) flags |= FULL_COLOUR;
    // The draw has to ask for it and be of a kind that can: rectangles and flat shapes stay
    // undithered whatever they ask.
    const bool dithered = d.dither && may_dither;
    if (dithered) flags |= DITHERED;
    // Lights: only named added draws.
    std::uint32_t light_flags = 0;
    std::string_view name;
    // A name from the painting order goes before one found by index. Only the former makes the
    // draw a LIGHT, while either can make it an AREA_LIGHT unless the name is listed as HDR only.
    const engine::scene::Name* named = first_name ? first_name : (index < others.size() ? others[index] : nullptr);
    if (named && (d.blend == Blend::Add || d.blend == Blend::AddQuarter)) {
      name = named->text();
      if (first_name) light_flags |= LIGHT;
      const bool hdr_only = std::any_of(in.hdr_only.begin(), in.hdr_only.end(),
                                        [&](const engine::scene::Name& n) { return n == name; });
      if (!hdr_only) light_flags |= AREA_LIGHT;
    }
    const std::uint8_t code = blend_code(d.blend);
    // A draw taken as the grey adds no corners, so pushed stays 0.
    if (auto grey = grey_of(painting, cs, count, flags | light_flags, code, d, dithered)) {
      painting.grey = grey;
      continue;
    }
    if (code == 0) {
      painting.push(0, source, tex, flags, one, cs, count);
    } else if (!picture) {
      painting.push(code, FROM_UNTEXTURED, 0, flags | light_flags, one, cs, count);
    } else {
      // A blended picture goes in twice with the same corners, opaque first and blended after.
      // Blending belongs to the pipeline, so a single run could not treat solid and see-through
      // texels differently.
      painting.push(0, source, tex, flags | SOLID, one, cs, count);
      painting.push(code, source, tex, flags | SEE_THROUGH | light_flags, one, cs, count);
    }
    if (!light_flags) continue;
    // Counts back from the end, so a light points at the blended copy alone: if a textured light
    // is the first thing pushed, it fills corners 0 to 11 and its range starts at 6.
    const std::uint32_t first = painting.pushed - count;
    const std::uint32_t run_source = picture ? source : FROM_UNTEXTURED;
    if (light_flags & LIGHT) add_light(painting.lights, name, run_source, tex, first, count);
    if (light_flags & AREA_LIGHT) {
      add_light(painting.area_lights, name, run_source, tex, first, count);
      const Box b = painting.box_of(cs, count);
      // The box grows to hold each area light. It stays empty when there is none, which is
      // different from a box of no size.
      if (!painting.area_box) {
        painting.area_box = b;
      } else {
        Box& a = *painting.area_box;
        a = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
      }
    }
  }
  // Reached with the view still pending when no draw had a lower order, and then it is laid last.
  lay_view();
}

}  // namespace gpu::canvas
