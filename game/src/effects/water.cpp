/*
 * Puts the flashlight's shine on water into the frame in two independent parts. The light's
 * position is mirrored in the surface, and that point gets one additive sprite if it lies far
 * enough in front of the camera and the reflection picture is ready. A fan of eight sectors is
 * then laid ahead of the light along its heading, whether or not the sprite was handed. Nothing is
 * handed unless the shine value is exactly 1.
 */
#include "game/src/effects/water.hpp"

#include <algorithm>

#include "game/src/effects.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::water {

namespace {

using engine::scene::Blend;
using engine::scene::Item;
using engine::scene::Rgb;
using engine::scene::Shaded;
using engine::scene::Sprite;

using P3 = std::array<std::int32_t, 3>;  // units of 16

struct Colours {
  Rgb a, b, c, d;
};

}  // namespace

void hand_over_shine(const world::World& world, const StepContext& c, engine::scene::Frame& frame) {
  const auto& fx = world.effects;
  if (fx.water.shine != 1) return;
  const maths::Sines sines = world.data->tables.sine;
  const auto sine = [&](std::int32_t a) { return maths::sin(sines, a); };
  const auto& light = world.scene_light;
  const std::int32_t surface = fx.water.surface;
  // Mirrors the light's height in the surface: with the surface at 1000 and the light at 400, the
  // image lies at 1600.
  const P3 lit{light.position[0], 2 * surface - light.position[1], light.position[2]};  // world units
  const std::int64_t d64 = (std::int64_t{c.matrix[6]} * ((lit[0] >> 4) - (c.camera_x >> 4)) +
                            std::int64_t{c.matrix[7]} * ((lit[1] >> 4) - (c.camera_y >> 4)) +
                            std::int64_t{c.matrix[8]} * ((lit[2] >> 4) - (c.camera_z >> 4))) >>
                           12;
  const auto d = static_cast<std::int32_t>(d64);
  const std::int32_t projection = std::max(c.projection, 1);
  const auto flashlight = items::light("flashlight");
  if (d >= 128 && fx.wave_reflection.ready == 1) {
    // The cap makes the largest angle 1479 - 455 = 1024, a quarter turn, so brightness peaks there
    // instead of falling again. A negative sine gives black.
    const std::int32_t s = std::max(0, sine(std::min(world.flare.g, 1479) - 455));
    Sprite sp;
    sp.centre = frame::units::world_place(lit[0], lit[1], lit[2]);
    // Size grows with depth to cancel the perspective, so the sprite covers about the same screen
    // area at any distance.
    sp.width = frame::units::grid_size(48 * std::clamp(d, 0, 65535) / projection);
    sp.height = frame::units::grid_size(96 * std::clamp(d, 0, 65535) / projection);
    sp.places = items::places(64, 31, 64, 0, 127, 31, 127, 0);
    Item it = items::base();
    it.shape = sp;
    it.picture = items::picture("wave_reflection");
    // This number stays clear of the fan's ids, which run from 0 to 31 under the same kind.
    it.id = engine::scene::id_of(0x3F, 0x10000);
    it.light = flashlight;
    it.colour = {static_cast<std::uint8_t>(s >> 6) / 128.0f, static_cast<std::uint8_t>((7 * s) >> 9) / 128.0f,
                 static_cast<std::uint8_t>((5 * s) >> 9) / 128.0f, 0};
    it.ordered_at = 20.03125f;
    it.blend = Blend::Add;
    frame.hand_light(it, flashlight);
  }

  const std::int32_t h = maths::atan2(light.direction[0], light.direction[2]);
  const std::int32_t across = sine(h + 1024), along = sine(h);
  const std::int32_t x = light.position[0] >> 4, z = light.position[2] >> 4, y = surface >> 4;
  // A point of the flashlight's frame (u across, v along) in units of 16.
  const auto turned = [&](std::int32_t u, std::int32_t v, std::int32_t at_y) {
    return P3{x + ((u * across + v * along) >> 12), at_y, z + ((v * across - u * along) >> 12)};
  };
  // A circle of radius about 204 centred 307 ahead of the light; the outer one has radius 563,
  // centred 384 ahead.
  const auto inner = [&](std::int32_t t) {
    return turned((sine(t) * 51) >> 10, 307 + ((sine(t + 1024) * 51) >> 10), y);
  };
  const auto outer = [&](std::int32_t t) {
    return turned((sine(t) * 563) >> 12, 384 + ((sine(t + 1024) * 563) >> 12), y + 51);
  };
  const P3 centre{x + ((sine(h) * 179) >> 12), y, z + ((sine(h + 1024) * 179) >> 12)};
  const auto at = [](const P3& p) { return frame::units::grid_place(p[0], p[1], p[2]); };
  // Rows go by k: opaque ring, opaque middle, additive ring, additive middle. The additive ring
  // falls to black at its outer edge.
  static constexpr std::array<Colours, 4> COLOURS{{{{20, 18, 12}, {20, 18, 12}, {4, 4, 4}, {4, 4, 4}},
                                                   {{24, 22, 12}, {20, 18, 12}, {20, 18, 12}, {20, 18, 12}},
                                                   {{4, 8, 4}, {4, 8, 4}, {0, 0, 0}, {0, 0, 0}},
                                                   {{8, 8, 4}, {4, 8, 4}, {4, 8, 4}, {4, 8, 4}}}};
  for (std::int32_t sector = 0; sector < 8; ++sector) {
    const std::int32_t t = 512 * sector;
    const P3 i0 = inner(t), i1 = inner(t + 512), o0 = outer(t), o1 = outer(t + 512);
    for (std::int32_t k = 0; k < 4; ++k) {
      Shaded sh;
      const auto& col = COLOURS[static_cast<std::size_t>(k)];
      sh.colours = {col.a, col.b, col.c, col.d};
      if (k % 2 == 0) {
        sh.corners = {at(i0), at(i1), at(o0), at(o1)};
      } else {
        // The middle piece is a triangle, so its last corner is repeated to fill the four-corner
        // shape.
        sh.corners = {at(centre), at(i0), at(i1), at(i1)};
      }
      Item it = items::base();
      it.shape = sh;
      it.light = flashlight;
      it.id = engine::scene::id_of(0x3F, static_cast<std::uint64_t>(4 * sector + k));
      it.blend = k < 2 ? Blend::Opaque : Blend::Add;
      it.ordered_at = k < 2 ? 20.03125f : 19.96875f;
      frame.hand_item(it);
    }
  }
}

}  // namespace game::effects::water
