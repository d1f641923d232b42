#pragma once
// The Tendrak's broken ground: dust clouds and clods where the body goes in
// and out of the earth and where its legs stab the ground, marks where a leg
// strikes the paving, and cracks and rubble where it surfaced or dug down.
// The state lives in the character list (`chars::Dirt`); `effects` steps it
// once per frame of the Tendrak, the frame hands it as scene items. Dirt
// positions are local: units of 16 from the dirt's origin (y absolute >> 4).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/src/scene.hpp"
#include "game/src/maths.hpp"

namespace game::world { struct World; }

namespace game::chars::tendrak::dirt {

// The point light the dirt is shaded by, as the World holds it.
struct Light {
  std::array<std::int32_t, 3> position{};  // world units
  std::int32_t strength = 0;  // low 16 bits: the direction term; bits 8 to 23: the distance term
  std::array<std::int16_t, 3> direction{};
  std::array<std::uint8_t, 3> colour{};  // red, green, blue
  std::array<std::array<std::int32_t, 3>, 6> ramps{};  // per axis + then -: start, base, slope
  std::int32_t bias = 0;
  std::uint8_t on = 0;  // the switch
  std::uint8_t limit = 0;
};

// The World's light record: the step's scene light with the flashlight's
// strength, its tint as colour and no limit below a byte's.
Light light_of(const world::World& world);

// Centres the dirt near (x, z) (each truncated toward zero to a multiple of
// 0x40000) and clears every cloud, mark, crack, heap and earth source.
void init(world::World& world, std::int32_t x, std::int32_t z);
// Opens the first free earth source at slot `slot`'s place on the ground:
// kind 0 rising, 1 digging down. Nothing when all three are busy.
void start_dirt(world::World& world, std::size_t slot, std::uint8_t kind);

struct Started {
  bool started = false;
  std::size_t cloud = 0;
};
// Starts a cloud of `kind` at a world point in the first idle cloud; its
// velocity is the caller's, its size what its last use left.
Started start_cloud(world::World& world, const std::array<std::int32_t, 3>& at, std::int32_t kind);
// Throws up to five clods from the earth source.
void throw_clods(world::World& world);

// The light level of a point (units of 16).
std::uint8_t shade_up(const Light& light, const std::array<std::int32_t, 3>& at);

// A 3 × 3 patch of ground: positions in world units / 4096, colours.
struct Patch {
  std::array<engine::scene::Vec3, 9> positions{};
  std::array<engine::scene::Rgb, 9> colours{};
};
// The patch around `centre` + (offset x, 0, offset z) (units of 16) spanned
// by the first and third columns of `basis` times `half`, each vertex lit by
// `shade_up` scaled by `scale` (held to a byte with `clamp`, else its low byte).
Patch grid(const world::World& world, const std::array<std::int32_t, 3>& centre,
           const std::array<std::int32_t, 2>& offset, const maths::Matrix& basis, std::int32_t half,
           std::int32_t scale, bool clamp);
// Hands the patch as four quads of picture `picture` ("pictures3d/" + it).
void push_grid(engine::scene::Frame& frame, std::uint64_t order_base, std::string_view picture,
               engine::scene::Blend blend, float depth, const Patch& patch,
               const std::array<engine::scene::Place, 9>& places);

// The frame's dirt: clouds, marks, cracks and rubble, when the dirt was
// stepped this frame.
void hand_items(const world::World& world, engine::scene::Frame& frame);

}  // namespace game::chars::tendrak::dirt

namespace game::chars::tendrak {
// The dirt's frame step for the Tendrak in slot `slot` (also while paused).
void effects(world::World& world, std::size_t slot);
}  // namespace game::chars::tendrak
