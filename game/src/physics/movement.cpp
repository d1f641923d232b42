/*
 * Turns a character's heading and speeds into one step's displacement, passes it through the
 * collision code and adds what comes back to the stored position. Separate helpers work out how
 * loudly the player is heard, fill the shape values that the ray tests read by index, and scale
 * bone rotations. Fractions are Q12, so 4096 stands for one, and y grows downwards.
 */
#include "game/src/physics/movement.hpp"

#include <algorithm>
#include <array>

#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::physics::movement {

namespace {

// The order matters: blend_shape stores the values at these indices and the ray code reads them by
// number, for example 0 for the top and 4 for the radius.
std::array<std::int16_t, 10> values_of(const records::maps::ShapeKeyframe& k) {
  return {k.top,    k.bottom, k.height,       k.offset_y,     k.radius, k.extent, k.box_offset_x, k.box_offset_z,
          k.cylinder_offset_x, k.cylinder_offset_z};
}

}  // namespace

std::int32_t move_character(world::World& world, std::size_t slot, std::int16_t side_x, std::int16_t side_z) {
  if (slot >= world.chars.slots.size()) return NO_FLOOR;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t dt = world.clock.delta_time;
  chars::Character& ch = world.chars.slots[slot];
  std::int32_t step = maths::mul(dt, ch.move_speed) >> 12;
  int p = 0;
  // A step beyond 16 bits is quartered, and so is the sine, to keep their product small; the shift
  // by p gives back the lost factor of 16. A step of 40000 at sine 4096 becomes 10000 * 1024 >> 12
  // = 2500, and 2500 << 4 is 40000 again.
  if (step < -0x7FFF || step > 0x7FFF) {
    p = 4;
    step >>= 2;
  }
  const std::int32_t dx = maths::add(maths::shl(((maths::sin(sines, ch.heading) >> (p / 2)) * step) >> 12, static_cast<unsigned>(p)), side_x);
  const std::int32_t dz = maths::add(maths::shl(((maths::cos(sines, ch.heading) >> (p / 2)) * step) >> 12, static_cast<unsigned>(p)), side_z);
  const std::int32_t dy = maths::mul(dt, ch.fall_speed) >> 12;

  const auto placed = world.map.chunks.placed();
  const std::vector<Body> list = bodies(world);
  const Space space{sines, placed, &world.map.chunks, list};
  Collided out;
  Physics::collide_character(out, world.map.physics, space, slot, dx, dy, dz);

  chars::Character& moved = world.chars.slots[slot];
  moved.position[0] = maths::add(moved.position[0], out.dx);
  moved.position[1] = maths::add(moved.position[1], out.dy);
  moved.position[2] = maths::add(moved.position[2], out.dz);
  // Smaller y is higher, so this catches a character that ended below the floor: with floor -100
  // and y -60 it is put at -100.
  if (out.floor < moved.position[1]) {
    moved.position[1] = out.floor;
    moved.fall_speed = 0;
  }
  return out.floor;
}

std::int32_t corve_noticed(const world::World& world, std::size_t n, std::int32_t distance, std::int16_t factor) {
  const auto& c = world.corve;
  if (distance == 0 && n < world.chars.slots.size()) {
    const auto& p = world.chars.slots[n].position;
    // Dropping 6 bits before squaring keeps the sum of squares small; the factor 64 puts them back
    // after the root.
    const std::int32_t ox = maths::sub(c.x, p[0]) >> 6, oz = maths::sub(c.z, p[2]) >> 6;
    distance = maths::mul(static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(
                              maths::add(maths::mul(ox, ox), maths::mul(oz, oz))))),
                          64);
  }
  // Noise 60 at factor 4096 and distance 6400 gives 60 - 25 = 35. A negative distance becomes huge
  // as unsigned, which drives the level to 0.
  const std::int32_t level = maths::sub((factor * c.noise) >> 12,
                                        static_cast<std::int32_t>(static_cast<std::uint32_t>(distance) / 256));
  return std::max(level, 0);
}

void blend_shape(chars::Character& slot, const records::maps::ShapeKeyframe& a, const records::maps::ShapeKeyframe& b) {
  // w is the share of row b: at 1024, values 100 and 200 blend to 125.
  const std::int32_t w = (slot.anim.status & 1) != 0 ? (slot.anim.time & 0xFFF) : slot.anim.alpha;
  const auto va = values_of(a), vb = values_of(b);
  for (std::size_t i = 0; i < 10; ++i) {
    slot.shape.values[i] = static_cast<std::int16_t>(maths::add(maths::mul(4096 - w, va[i]), maths::mul(w, vb[i])) >> 12);
  }
}

void scale_bone(anim::bones::Bones& bones, std::size_t i, std::int32_t fx, std::int32_t fy, std::int32_t fz) {
  if (i >= bones.list.size()) return;
  auto& m = bones.list[i].rotation;
  const std::int32_t factors[3] = {fx, fy, fz};
  for (int c = 0; c < 3; ++c) {
    if (factors[c] == 4096) continue;
    for (int r = 0; r < 3; ++r) m[r][c] = maths::wrap16(maths::mul(maths::wrap16(m[r][c]), factors[c]) >> 12);
  }
  // Both marks are cleared even when all three factors are 4096.
  bones.list[i].fresh = 0;
  bones.list[0].fresh = 0;
}

}  // namespace game::physics::movement
