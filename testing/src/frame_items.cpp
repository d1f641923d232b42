// Frame items as text lines.
#include "testing/src/frame_items.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace testing::frame_items {

namespace {

using engine::scene::Place;
using engine::scene::Rgb;
using engine::scene::Vec3;

std::string vec(const Vec3& v) { return fmt::format("({:g},{:g},{:g})", v[0], v[1], v[2]); }
std::string places(const std::array<Place, 4>& p) {
  return fmt::format("[{:g},{:g} {:g},{:g} {:g},{:g} {:g},{:g}]", p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1],
                     p[3][0], p[3][1]);
}
// Two hex digits a channel, padded with a zero: (255, 128, 0) gives #ff8000.
std::string rgb(const Rgb& c) { return fmt::format("#{:02x}{:02x}{:02x}", c[0], c[1], c[2]); }

// Asks for three kinds in turn and takes what is left as Shaded; std::get throws
// std::bad_variant_access if the shape holds something else.
std::string shape(const engine::scene::Shape& s) {
  if (const auto* v = std::get_if<engine::scene::Sprite>(&s)) {
    return fmt::format("sprite {} {:g}x{:g} {}", vec(v->centre), v->width, v->height, places(v->places));
  }
  if (const auto* v = std::get_if<engine::scene::Streak>(&s)) {
    return fmt::format("streak {} {} {} {} w{:g} {}", rgb(v->colours[0]), rgb(v->colours[1]), vec(v->near_end),
                       vec(v->far_end), v->width, places(v->places));
  }
  if (const auto* v = std::get_if<engine::scene::Decal>(&s)) {
    return fmt::format("decal {} {} {} {} {}", vec(v->corners[0]), vec(v->corners[1]), vec(v->corners[2]),
                       vec(v->corners[3]), places(v->places));
  }
  const auto& v = std::get<engine::scene::Shaded>(s);
  return fmt::format("shaded {} {} {} {} {} {} {} {} {}", rgb(v.colours[0]), rgb(v.colours[1]), rgb(v.colours[2]),
                     rgb(v.colours[3]), vec(v.corners[0]), vec(v.corners[1]), vec(v.corners[2]), vec(v.corners[3]),
                     places(v.places));
}

}  // namespace

// The nearer, layer and burning parts are written only when set, so an item without them shows no
// empty field. A nearer of 0 still prints, since its presence is tested and not its value, while a
// layer of 0 does not. The Id's kind is in hex and its index in decimal: kind 31 with index 12
// reads id=1f:12.
std::string line(const engine::scene::Item& it) {
  return fmt::format("{} pic={} id={:x}:{} colour=({:g},{:g},{:g},{:g}){} light={} flags={} dither={} mode={} {}{}{}",
                     shape(it.shape), it.picture.text(), engine::scene::kind_of(it.id), engine::scene::index_of(it.id),
                     it.colour[0], it.colour[1], it.colour[2], it.colour[3],
                     it.nearer ? fmt::format(" nearer={:g}", *it.nearer) : std::string(),
                     it.light ? std::string(it.light->text()) : std::string("-"), it.flags, it.dithered, it.mode,
                     engine::scene::name_of(it.blend), it.layer != 0 ? fmt::format(" layer={}", it.layer) : std::string(),
                     it.burning ? " burning" : "");
}

std::vector<std::string> lines(const engine::scene::Frame& frame, const std::vector<std::uint16_t>& kinds) {
  std::vector<std::string> out;
  for (const auto& it : frame.items) {
    // The result keeps the frame's order whatever the order of the kinds, and a kind listed twice
    // does not double an item.
    if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), engine::scene::kind_of(it.id)) == kinds.end()) continue;
    out.push_back(line(it));
  }
  return out;
}

}  // namespace testing::frame_items
