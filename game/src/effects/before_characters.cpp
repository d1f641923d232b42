// What the scene gets before the characters: the lighter's flame, the
// weather, the place's own items and the arclance beam; and, later in the
// pass, the flashlight's shine on water. The World is only read.
#include <algorithm>

#include "game/src/effects.hpp"
#include "game/src/effects/beams.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/particles.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/effects/water.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects {

namespace {

using engine::scene::Blend;
using engine::scene::Decal;
using engine::scene::Frame;
using engine::scene::Item;
using engine::scene::Rgb;
using engine::scene::Shaded;
using engine::scene::Sprite;
using engine::scene::Streak;

// The lighter held by the player: a flickering flame decal facing the camera.
void lighter(const world::World& world, Frame& frame) {
  const auto& s = world.scene_light;
  // A stamp from an earlier tick draws nothing, so the flame shows just in the tick its light was
  // set.
  if (!s.flare_on || world.map.light_stamp != static_cast<std::uint32_t>(world.clock.ticks)) return;
  const view::Camera cam = view::camera_of(world);
  const std::int32_t a = s.flicker_words[0] & 15, b = s.flicker_words[1] & 15, c = s.flicker_words[2] & 15,
                     d = s.flicker_words[3] & 15;
  const std::array<std::int32_t, 3> at{s.flare_point[0] >> 4, s.flare_point[1] >> 4, s.flare_point[2] >> 4};
  // Offsets along the camera's first two rows. Corners 3 and 2 negate corners 0 and 1, so the quad
  // jitters in shape but stays centred on the flare point; with a = c = 0 corner 0 is (-59, -59)
  // and corner 3 is (59, 59).
  const std::array<std::array<std::int32_t, 2>, 4> uv{{{a - 59, c - 59}, {b + 43, d - 59}, {-43 - b, 59 - d}, {59 - a, 59 - c}}};
  Decal decal;
  for (std::size_t k = 0; k < 4; ++k) {
    std::array<std::int32_t, 3> p{};
    for (std::size_t r = 0; r < 3; ++r) {
      // The camera rows hold 4096 for 1, hence the shift by 12 after the products are summed.
      p[r] = at[r] + ((cam.rows[0][r] * uv[k][0] + cam.rows[1][r] * uv[k][1]) >> 12);
    }
    decal.corners[k] = frame::units::grid_place(p[0], p[1], p[2]);
  }
  decal.places = items::places(0, 0, 63, 0, 0, 63, 63, 63);
  Item it = items::base();
  it.shape = decal;
  it.picture = items::picture("flame");
  it.id = engine::scene::id_of(0x37, 0);
  it.light = items::light("lighter");
  // 128 stands for full colour, so a flicker of 80 gives 128 / 128 = 1.0.
  const auto g = static_cast<std::uint8_t>(s.flicker + 48);
  it.colour = {g / 128.0f, g / 128.0f, g / 128.0f, 0.5f};
  it.nearer = 0.0625f;
  it.blend = Blend::Add;
  frame.hand_light(it, items::light("lighter"));
}

// Takes a depth divided by 256 and clamps it to the eight bands. The names are built once, on the
// first call.
engine::scene::PictureName band_picture(std::int32_t n) {
  static const std::array<engine::scene::PictureName, 8> names = {
      items::picture("rain_far"),    items::picture("rain_band_1"), items::picture("rain_band_2"),
      items::picture("rain_band_3"), items::picture("rain_band_4"), items::picture("rain_band_5"),
      items::picture("rain_band_6"), items::picture("rain_band_7")};
  return names[static_cast<std::size_t>(std::clamp(n, 0, 7))];
}

std::array<std::int32_t, 3> sixteenths(const std::array<std::int32_t, 3>& p) { return {p[0] >> 4, p[1] >> 4, p[2] >> 4}; }

// The integer division makes the width grow in steps of 256 depth units: 600 with a projection of
// 320 gives 2 / 320. A projection below 1 counts as 1, which avoids a division by zero.
float width_of(std::int32_t d, std::int32_t projection) {
  return static_cast<float>(d / 256) / static_cast<float>(std::max(projection, 1));
}

void beam(const world::World& world, Frame& frame) {
  // The player's attack leaves the line it cast in his aim record: kind 1 one
  // streak from `shot_from` to `shot_to`; 0 a chain of `shot_length` segments
  // stepping by `shot_to` (in 16ths) and ending at `shot_hit`; 2 none.
  const auto& bm = world.corve.aim;
  if (bm.shot_kind == 2 || bm.shot_frame != static_cast<std::uint32_t>(world.clock.ticks)) return;
  const view::Camera cam = view::camera_of(world);
  // The camera measures depth in sixteenths of world units, so the point is shifted down first.
  const auto depth = [&](const std::array<std::int32_t, 3>& p) {
    const auto q = sixteenths(p);
    return cam.depth(q[0], q[1], q[2]);
  };
  const std::array<engine::scene::Place, 4> beam_places{engine::scene::Place{10, 116.5f}, {13, 116.5f}, {10, 116.5f},
                                                        {13, 116.5f}};
  if (bm.shot_kind == 1) {
    const std::int32_t d = depth(bm.shot_from);
    // Depth is tested at the near end alone. The upper limit also bounds the band picture: 1271 >>
    // 8 is 4.
    if (d < 8 || d > 1271) return;
    const auto* record = world.data->map(world.map.name);
    std::array<std::uint8_t, 3> colour{};
    // The map's light kind picks the tint; a map without a record counts as kind 0 and gets no
    // streak.
    switch (record ? record->light_kind : 0) {
      case 1: colour = {255, 255, 255}; break;
      case 2: colour = world.environment.dark() ? std::array<std::uint8_t, 3>{48, 48, 48} : std::array<std::uint8_t, 3>{255, 255, 255}; break;
      case 3: colour = {64, 32, 0}; break;
      default: return;
    }
    Streak st;
    st.colours = {Rgb{128, 128, 128}, Rgb{128, 128, 128}};
    st.near_end = frame::units::world_place(bm.shot_from[0], bm.shot_from[1], bm.shot_from[2]);
    st.far_end = frame::units::world_place(bm.shot_to[0], bm.shot_to[1], bm.shot_to[2]);
    st.width = width_of(d, cam.projection);
    st.places = beam_places;
    frame.hand_item(beams::item(17, st, band_picture(d >> 8), colour, Blend::Opaque, d, false));
    return;
  }
  const std::uint8_t look = world.effects.beam_look;
  if (bm.shot_length < 1 || look > 2) return;
  // Look 0 is red, 2 is green and 1 lights both channels.
  const bool red = look <= 1, green = look >= 1;
  const float glow_red = red ? 1.5f : 0.0f, glow_green = green ? 1.5f : 0.0f;
  // Multiplying from the start point for each j keeps the shift's rounding from adding up along
  // the chain: a step of 40 at j = 3 gives 120 >> 4 = 7, not 3 * 2 = 6.
  const auto point_at = [&](std::int32_t j) {
    std::array<std::int32_t, 3> p{};
    for (std::size_t r = 0; r < 3; ++r) p[r] = bm.shot_from[r] + ((j * bm.shot_to[r]) >> 4);
    return p;
  };
  // Kept outside the loop because the end glow needs the final segment's values even when that
  // segment itself was skipped.
  bool last_in = false;
  std::int32_t last_d1 = 0, last_d2 = 0;
  std::array<std::int32_t, 3> last_far{};
  for (std::int32_t j = 0; j < bm.shot_length; ++j) {
    const auto near = point_at(j);
    // The final segment ends at the recorded hit rather than at a whole step, so the chain meets
    // the surface it struck.
    const auto far = j == bm.shot_length - 1 ? bm.shot_hit : point_at(j + 1);
    const std::int32_t d1 = depth(near), d2 = depth(far);
    const bool in = d1 >= 8 && d1 <= 2039 && d2 >= 8 && d2 <= 2039;
    // The glow depends on the last near end alone, a looser test than the one for drawing the
    // segment.
    last_in = d1 >= 8 && d1 <= 2039;
    last_d1 = d1;
    last_d2 = d2;
    last_far = far;
    if (!in) continue;
    // Neighbouring segments share a level where they meet: segment 0 runs from 255 to 238 and
    // segment 1 from 238 to 221. From j = 15 on both ends are clamped to 0.
    const std::int32_t bright = 238 - 17 * j;
    const auto level = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    const std::uint8_t near_level = level(bright + 17), far_level = level(bright);
    Streak st;
    st.colours = {Rgb{red ? near_level : std::uint8_t{0}, green ? near_level : std::uint8_t{0}, 0},
                  Rgb{red ? far_level : std::uint8_t{0}, green ? far_level : std::uint8_t{0}, 0}};
    st.near_end = frame::units::world_place(near[0], near[1], near[2]);
    st.far_end = frame::units::world_place(far[0], far[1], far[2]);
    st.width = width_of((d1 + d2) / 2, cam.projection);
    st.places = beam_places;
    Item it = beams::item(static_cast<std::uint64_t>(j), st, band_picture(d1 >> 8), {128, 128, 128}, Blend::Add, d1, true);
    frame.hand_item(it);
  }
  if (!last_in) return;
  Sprite sp;
  sp.centre = frame::units::world_place(last_far[0], last_far[1], last_far[2]);
  sp.width = sp.height = static_cast<float>(4 * (last_d2 / 256)) / static_cast<float>(cam.projection);
  sp.places = items::places(3, 112, 7, 112, 3, 116, 7, 116);
  // The black passed here is replaced on the next line, because the glow's strength is given
  // directly as floats.
  Item it = beams::item(16, sp, items::picture("snow_near"), {0, 0, 0}, Blend::Opaque, last_d1, true);
  it.colour = {glow_red, glow_green, 0, 0};
  frame.hand_item(it);
}

}  // namespace

// The order of the calls is the order in which the frame receives the items. A place without items
// of its own has an empty `hand_over`, hence the test before the call.
void hand_over_before_characters(world::World& world, Frame& frame) {
  lighter(world, frame);
  particles::hand_over_weather(world, frame);
  const auto place = maps::places::current(world);
  if (place.hand_over) place.hand_over(world, frame);
  beam(world, frame);
}

}  // namespace game::effects

namespace game::effects::beams {

Item item(std::uint64_t index, const engine::scene::Shape& shape, const engine::scene::PictureName& picture,
          std::array<std::uint8_t, 3> colour, engine::scene::Blend blend, std::int32_t depth, bool light) {
  Item it = items::base();
  // Whole division before the cast: depths 256 to 511 share the order value 1.
  it.ordered_at = static_cast<float>(depth / 256);
  it.shape = shape;
  it.picture = picture;
  it.id = engine::scene::id_of(0x51, index);
  if (light) it.light = items::light("arclance");
  it.colour = {colour[0] / 128.0f, colour[1] / 128.0f, colour[2] / 128.0f, 0};
  it.blend = blend;
  return it;
}

}  // namespace game::effects::beams
