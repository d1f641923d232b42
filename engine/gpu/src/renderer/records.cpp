/*
 * Builds the frame's draw records and the opaque and blended commands that point at them, and
 * separately works out how much of a target a draw can touch. A frame starts from clear; record
 * and add_draw then append while things are gathered, and lay_out_items runs once both lists stand
 * in their final order. It must run only once per frame, because it rewrites each effect run's
 * first corner from a place in corners to a place in laid_corners. Reach gathers points as
 * view-ray bounds, and only on turns them into pixels.
 */
#include "engine/gpu/src/renderer/records.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu::renderer {

const char* left_out_word(LeftOut why) {
  switch (why) {
    case LeftOut::mesh_not_in_yet: return "mesh-not-in-yet";
    case LeftOut::no_mesh_record: return "no-mesh-record";
    case LeftOut::picture_not_in_yet: return "picture-not-in-yet";
    case LeftOut::no_picture_record: return "no-picture-record";
    case LeftOut::past_the_fog: return "past-the-fog";
    case LeftOut::no_layer: return "no-layer";
  }
  // Reached only by a value outside the enum, since the switch has a case for each reason; the
  // caller still gets a word.
  return "no-layer";
}

namespace {

template <typename T, std::size_t N>
void put(std::vector<std::byte>& out, const std::array<T, N>& values) {
  const std::size_t at = out.size();
  out.resize(at + sizeof(T) * N);
  std::memcpy(out.data() + at, values.data(), sizeof(T) * N);
}

}  // namespace

// Vector clear keeps the capacity, so a frame of similar size allocates little. The switches
// (orders_wanted, keeps_things, looks_wanted, checks) and the current look keep their values.
void Scratch::clear() {
  records.clear();
  bones.clear();
  corners.clear();
  laid_corners.clear();
  ramp.clear();
  sheets.clear();
  orders.clear();
  opaque.clear();
  blended.clear();
  spare.clear();
  any_blended = false;
  light = {0, 0, 0, 0};
  order = {0, 0, 0, 0};
  thing = {};
  things.clear();
  looks.clear();
  left_out.clear();
  check_words.clear();
  light_layers = 0;
  any_light_layer = false;
}

std::uint32_t Scratch::record(const std::array<Vec4, 3>& world, const Vec4& colour, const UVec4& bone_words,
                              const UVec4& texels, const Vec4& extra) {
  // Taken before the first put, as record_count divides the buffer's size by 128. The eight
  // 16-byte rows below must add up to exactly that, in the order of record_at.
  const std::uint32_t index = record_count();
  for (const Vec4& row : world) put(records, row);
  put(records, colour);
  put(records, bone_words);
  put(records, texels);
  put(records, extra);
  put(records, light);
  // The optional lists are read by the same index as the record, so a switch changed in mid-frame
  // would shift every later entry.
  if (orders_wanted) put(orders, order);
  if (keeps_things) things.push_back(thing);
  if (looks_wanted) looks.push_back(look);
  if (checks) check_words.push_back({check_number, check_flags, 0, 0});
  if (light[1] > 0.5f || light[3] > 0.5f) {
    any_light_layer = true;
    ++light_layers;
  }
  return index;
}

void Scratch::add_draw(const Cmd& part, float c, const UVec4& bone_words, std::uint32_t layer, std::uint32_t lit,
                       const Vec4& extra, bool quad_layer, bool fog_on) {
  if (!part.cuts) return;
  const bool quad = quad_layer;
  // Of parts that cut, two kinds get the second write: quad layers, and those with lit 2 while the
  // fog is on.
  const bool lit_item = lit == 2 && fog_on;
  if (!quad && !lit_item) return;
  Cmd again = part;
  // The copy keeps the part's mesh and ordering values but gets a record of its own, so the first
  // draw's record stays as it was. The record also takes the light, order, thing and look set at
  // this moment.
  again.record = record({Vec4{}, Vec4{}, Vec4{}}, {c, c, c, 0.5f}, bone_words, {layer, 6, 1, lit}, extra);
  again.blend = static_cast<std::uint8_t>(engine::scene::Blend::Add);
  again.marks = 2;
  again.cuts = 1;
  blended.push_back(again);
  any_blended = true;
}

bool same_run(const Cmd& a, const Cmd& b) {
  if (a.run != 1 || b.run != 1) return false;
  // The corners must follow on without a gap: a run at 12 with 6 corners joins only one that
  // starts at 18. The records may differ, since each laid corner names its own.
  if (a.mesh + a.first != b.mesh) return false;
  if (a.source != b.source) return false;
  if (a.source <= 1 && a.picture != b.picture) return false;
  return a.blend == b.blend && a.marks == b.marks && a.cuts == b.cuts && a.program == b.program &&
         a.in_front == b.in_front && a.area_layer == b.area_layer && a.adds_nothing == b.adds_nothing &&
         a.light_layer == b.light_layer && a.in_order == b.in_order;
}

void Scratch::lay_out_items() {
  laid_corners.clear();
  // Both lists share one corner buffer, opaque first, so a blended run's first corner counts on
  // from the opaque ones.
  for (std::vector<Cmd>* list : {&opaque, &blended}) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
      Cmd cmd = (*list)[i];
      if (cmd.run == 1) {
        const std::size_t from = static_cast<std::size_t>(cmd.mesh) * CORNER;
        const std::size_t bytes = static_cast<std::size_t>(cmd.first) * CORNER;
        const std::uint32_t laid_first = static_cast<std::uint32_t>(laid_corners.size() / CORNER);
        if (from + bytes <= corners.size()) {
          const std::size_t at = laid_corners.size();
          laid_corners.insert(laid_corners.end(), corners.begin() + static_cast<std::ptrdiff_t>(from),
                              corners.begin() + static_cast<std::ptrdiff_t>(from + bytes));
          // Record 5 becomes 0x80000005; written into every corner of the run, it lets runs of
          // different records be drawn as one.
          const std::uint32_t bone = cmd.record | EFFECT;
          for (std::uint32_t k = 0; k < cmd.first; ++k)
            std::memcpy(laid_corners.data() + at + k * CORNER + CORNER_BONE, &bone, 4);
        }
        // Must be set before same_run, which compares places in the laid buffer.
        cmd.mesh = laid_first;
        if (kept > 0 && same_run((*list)[kept - 1], cmd)) {
          (*list)[kept - 1].first += cmd.first;
          continue;
        }
      }
      (*list)[kept++] = cmd;
    }
    list->resize(kept);
  }
}

namespace {

Reach grown(Reach r, const std::array<float, 3>& v) {
  if (r.tag == Reach::Tag::Everywhere) return r;
  // Written as a negated test so that a NaN depth also ends as Everywhere. Dividing by a depth
  // near or below zero would give bounds that mean nothing.
  if (!(v[2] > 0.05f)) {
    r.tag = Reach::Tag::Everywhere;
    return r;
  }
  const float x = v[0] / v[2], y = v[1] / v[2];
  if (r.tag == Reach::Tag::Nothing) {
    r.tag = Reach::Tag::Area;
    r.area = {x, y, x, y};
  } else {
    r.area = {std::min(r.area[0], x), std::min(r.area[1], y), std::max(r.area[2], x), std::max(r.area[3], y)};
  }
  return r;
}

}  // namespace

Reach Reach::with(const camera::ViewRows& rows, const Corners4& points) const {
  Reach r = *this;
  for (const auto& p : points) r = grown(r, camera::apply(rows, p));
  return r;
}

Reach Reach::with(const camera::ViewRows& rows, const Box6& box, const Placement& p) const {
  Reach r = *this;
  for (std::size_t k = 0; k < 8; ++k) {
    // The bits of k pick low or high for each axis: k = 5 takes high x, low y, high z.
    const std::array<float, 3> c{box[k & 1 ? 3 : 0], box[k & 2 ? 4 : 1], box[k & 4 ? 5 : 2]};
    const std::array<float, 3> w{p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[9],
                                 p[3] * c[0] + p[4] * c[1] + p[5] * c[2] + p[10],
                                 p[6] * c[0] + p[7] * c[1] + p[8] * c[2] + p[11]};
    r = grown(r, camera::apply(rows, w));
  }
  return r;
}

PixelReach Reach::on(const std::optional<camera::Lens>& lens, std::array<float, 2> pick, std::array<float, 4> viewport,
                     float margin, std::array<std::uint32_t, 2> size) const {
  PixelReach out;
  if (tag == Tag::Nothing) return out;
  out.tag = PixelReach::Tag::Everywhere;
  if (tag == Tag::Everywhere || !lens) return out;
  // Maps −1..1 to the viewport: with x 0, width 640, no pick and fx × X = 0.5, the pixel is 640 ×
  // 1.5 / 2 = 480.
  const auto px = [&](float X) { return viewport[0] + viewport[2] * (lens->fx * X - pick[0] + 1.0f) / 2.0f; };
  const auto py = [&](float Y) { return viewport[1] + viewport[3] * (lens->fy * Y + pick[1] + 1.0f) / 2.0f; };
  const float ax = px(area[0]), bx = px(area[2]), ay = py(area[1]), by = py(area[3]);
  // The ends are sorted again, because a negative scale would swap low and high.
  const float lx = std::min(ax, bx) - margin, hx = std::max(ax, bx) + margin;
  const float ly = std::min(ay, by) - margin, hy = std::max(ay, by) + margin;
  if (!std::isfinite(lx) || !std::isfinite(hx) || !std::isfinite(ly) || !std::isfinite(hy)) return out;
  // Clamped before the cast, since converting a negative or too large float to an unsigned integer
  // is undefined. A reach from −3.2 to 10.1 becomes 0 to 11, and one wholly off the target becomes
  // an empty rectangle.
  const auto held = [](float v, std::uint32_t most) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<double>(v), 0.0, static_cast<double>(most)));
  };
  out.tag = PixelReach::Tag::Rectangle;
  out.x0 = held(std::floor(lx), size[0]);
  out.y0 = held(std::floor(ly), size[1]);
  out.x1 = held(std::ceil(hx), size[0]);
  out.y1 = held(std::ceil(hy), size[1]);
  return out;
}

}  // namespace gpu::renderer
