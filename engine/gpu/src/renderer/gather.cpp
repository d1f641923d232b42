#include "engine/gpu/src/renderer/gather.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
double length(const Vec3& a) {
  return std::sqrt(static_cast<double>(a[0]) * a[0] + static_cast<double>(a[1]) * a[1] +
                   static_cast<double>(a[2]) * a[2]);
}
std::optional<Vec3> unit(const Vec3& a) {
  const double l = length(a);
  if (!(l >= 1e-9)) return std::nullopt;
  return Vec3{static_cast<float>(a[0] / l), static_cast<float>(a[1] / l), static_cast<float>(a[2] / l)};
}

// The camera's axis `c` (a column of its turn).
Vec3 axis(const engine::scene::Camera& camera, int c) {
  return {camera.turn[static_cast<std::size_t>(c)], camera.turn[static_cast<std::size_t>(3 + c)],
          camera.turn[static_cast<std::size_t>(6 + c)]};
}

Vec3 toward_camera(const engine::scene::Camera& camera) {
  const auto ahead = unit(axis(camera, 2));
  return ahead ? scale(*ahead, -1.0f) : Vec3{0, 0, -1};
}

std::array<std::uint8_t, 4> grey() { return {128, 128, 128, 128}; }
std::array<std::uint8_t, 4> of(const engine::scene::Rgb& rgb) { return {rgb[0], rgb[1], rgb[2], 128}; }

// A hold shared by a blend: 6 at white, 5 at black, 0 none.
std::uint32_t hold_of(std::uint8_t blend) {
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

// The IEEE total order of an f32 as a signed integer.
std::int32_t total_order(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFF'FFFF) : bits;
}

bool changes_nothing(const Scratch& scratch, const Cmd& cmd) {
  const std::size_t at = static_cast<std::size_t>(cmd.record) * RECORD;
  if (at + RECORD > scratch.records.size()) return false;
  Vec4 colour;
  UVec4 texels;
  std::memcpy(colour.data(), scratch.records.data() + at + record_at::COLOUR, sizeof colour);
  std::memcpy(texels.data(), scratch.records.data() + at + record_at::TEXELS, sizeof texels);
  const bool black = colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
  const bool plain = texels[3] == LIT_AS_HANDED || texels[3] == LIT_FLAT;
  return black && plain && texels[1] != TEXELS_FOG_WRITE;
}

}  // namespace

const engine::scene::Look* look_at(const engine::scene::Item& item, float depth) {
  if (item.looks.empty()) return nullptr;
  for (const auto& look : item.looks) {
    if (look.distance > depth) return &look;
  }
  return &item.looks.back();
}

Quad quad_of(const engine::scene::Item& item, const engine::scene::Camera& camera, const std::optional<float>& size) {
  Quad quad;
  if (const auto* sprite = std::get_if<engine::scene::Sprite>(&item.shape)) {
    const int q = camera::proportion_4096(camera.screen_width, camera.screen_height);
    const float b = q > 0 ? static_cast<float>(q) / 4096.0f : 1.0f;
    const auto& m = camera.turn;
    const float width = size ? *size : sprite->width;
    const float height = size ? *size : sprite->height;
    const Vec3 right = scale(Vec3{m[0], m[3] / b, m[6]}, width);
    const Vec3 down = scale(Vec3{b * m[1], m[4], b * m[7]}, height);
    const Vec3 top_left = sprite->from_top_left ? sprite->centre : sub(sprite->centre, scale(add(right, down), 0.5f));
    quad.corners = {top_left, add(top_left, right), add(top_left, down), add(add(top_left, right), down)};
    quad.places = sprite->places;
    quad.colours = {grey(), grey(), grey(), grey()};
    quad.facing = toward_camera(camera);
  } else if (const auto* streak = std::get_if<engine::scene::Streak>(&item.shape)) {
    const float width = size ? *size : streak->width;
    const auto way = unit(cross(sub(streak->far_end, streak->near_end), axis(camera, 2)));
    const Vec3 across = scale(way ? *way : axis(camera, 0), width * 0.5f);
    quad.corners = {sub(streak->near_end, across), add(streak->near_end, across), sub(streak->far_end, across),
                    add(streak->far_end, across)};
    quad.places = streak->places;
    quad.colours = {of(streak->colours[0]), of(streak->colours[0]), of(streak->colours[1]), of(streak->colours[1])};
    quad.facing = toward_camera(camera);
  } else if (const auto* decal = std::get_if<engine::scene::Decal>(&item.shape)) {
    quad.corners = decal->corners;
    quad.places = decal->places;
    quad.colours = {grey(), grey(), grey(), grey()};
    quad.facing = unit(cross(sub(decal->corners[1], decal->corners[0]), sub(decal->corners[2], decal->corners[0])));
  } else if (const auto* shaded = std::get_if<engine::scene::Shaded>(&item.shape)) {
    quad.corners = shaded->corners;
    quad.places = shaded->places;
    for (std::size_t i = 0; i < 4; ++i) quad.colours[i] = of(shaded->colours[i]);
    quad.facing = unit(cross(sub(shaded->corners[1], shaded->corners[0]), sub(shaded->corners[2], shaded->corners[0])));
  }
  return quad;
}

float character_fog(const engine::scene::Environment& environment, const camera::ViewRows& rows,
                    std::span<const engine::scene::Transform> bones) {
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
    if (p >= n - 4.1015625 && p < n - 0.1015625) {
      m += (p - (n - 4.1015625)) * 0.25 * ((n - 0.19921875) - m);
    } else if (p >= n - 0.1015625 && p < m) {
      m = p;
    }
  }
  const double d = std::max(m, 0.015625);
  const double steps = d / environment.metres_per_entry;
  const double i = std::floor(steps);
  const auto& ramp = environment.fog_ramp;
  double value = 1.0;
  if (i < static_cast<double>(ramp.size())) {
    const auto at = static_cast<std::size_t>(i);
    const double next = at + 1 < ramp.size() ? ramp[at + 1] : 1.0;
    value = ramp[at] + (next - ramp[at]) * (steps - i);
  }
  return static_cast<float>(std::min(value + environment.fog_intensity, 1.0));
}

float sort_key(const Cmd& cmd) { return cmd.ordered_at > 0.0f ? cmd.ordered_at : cmd.depth; }

void finish_lists(Scratch& scratch) {
  auto& blended = scratch.blended;
  // A stable insertion sort: the lists are a few hundred long at most and
  // the library's stable sort takes a buffer of its own each call.
  for (std::size_t i = 1; i < blended.size(); ++i) {
    const Cmd cmd = blended[i];
    const std::int32_t key = total_order(sort_key(cmd));
    std::size_t j = i;
    while (j > 0 && total_order(sort_key(blended[j - 1])) < key) {
      blended[j] = blended[j - 1];
      --j;
    }
    blended[j] = cmd;
  }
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
  while (i < blended.size()) {
    const std::uint32_t hold = hold_of(blended[i].blend);
    std::size_t end = i + 1;
    if (hold != 0) {
      while (end < blended.size() && hold_of(blended[end].blend) == hold) ++end;
    }
    out.insert(out.end(), blended.begin() + static_cast<std::ptrdiff_t>(i),
               blended.begin() + static_cast<std::ptrdiff_t>(end));
    if (hold != 0) {
      for (std::size_t k = i; k < end; ++k) {
        Cmd held = blended[k];
        held.program = hold;
        held.marks = 0;
        out.push_back(held);
      }
    }
    i = end;
  }
  std::swap(blended, out);
  for (auto* list : {&scratch.opaque, &scratch.blended}) {
    for (auto& cmd : *list) {
      if (cmd.area_layer != 0 && changes_nothing(scratch, cmd)) cmd.adds_nothing = 1;
    }
  }
  scratch.any_blended = !blended.empty();
  scratch.light = {0, 0, 0, 0};
}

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
      scratch.opaque[kept++] = cmd;
    }
  }
  std::copy(spare.begin(), spare.end(), scratch.opaque.begin() + static_cast<std::ptrdiff_t>(kept));
}

}  // namespace gpu::renderer
