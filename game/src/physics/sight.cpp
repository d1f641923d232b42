// The creatures' senses on the ray: clear headings, blocked ways, walls
// between two bodies and sight of the player; and the box test ahead of a move.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "game/src/physics.hpp"
#include "game/src/physics/collide.hpp"
#include "game/src/physics/rays.hpp"

namespace game::physics {

namespace {

std::int32_t root(std::int32_t v) { return static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(v))); }
std::int32_t s16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
// A 12-bit angle in -2047 … 2048.
std::int16_t folded(std::int32_t a) {
  // 3000 becomes -1096. The result never reaches 4096, which leaves that value free to mean that
  // no heading was found.
  const std::int32_t h = a & 0xFFF;
  return static_cast<std::int16_t>(h > 2048 ? h - 4096 : h);
}
// Advances the caller's random state in place, so the number of draws affects whatever draws from
// it next.
std::uint32_t draw(std::uint32_t& random) { return random = maths::step_random(random); }

// A level walls ray from body i along heading h for `reach`, over the bodies it meets.
RayHit ray_along(Physics& physics, const Space& space, std::size_t i, std::span<const std::size_t> others,
                 std::int32_t reach, std::int32_t h) {
  const Body& b = space.bodies[i];
  RayHit hit;
  rays::cast_over(hit, physics, space, true, 0, {b.x, b.y, b.z},
                  {maths::mul(reach, maths::sin(space.sines, h)) >> 12, 0,
                   maths::mul(reach, maths::cos(space.sines, h)) >> 12},
                  others);
  return hit;
}

}  // namespace

// Tries one random heading in each of twelve 30 degree sectors and keeps the free one whose end
// point lies nearest to the target, or farthest from it when toward is false. Answers 4096 if no
// heading is chosen.
std::int16_t Physics::clear_heading(Physics& physics, const Space& space, std::uint32_t& random, std::size_t i,
                                    std::int32_t reach, std::int32_t target_x, std::int32_t target_z, bool toward) {
  const std::vector<std::size_t> others = collide::collidable(space.bodies, i, true);
  std::optional<std::int32_t> heading;
  std::int32_t best = toward ? std::numeric_limits<std::int32_t>::max() : 0;
  for (std::int32_t sector = 0; sector < 360; sector += 30) {
    const std::int32_t degree = sector + static_cast<std::int32_t>((draw(random) >> 17) % 30);
    // Degrees to 4096 steps per turn: 90 becomes 1024.
    const std::int32_t h = (degree << 12) / 360;
    const RayHit hit = ray_along(physics, space, i, others, reach, h);
    if (hit.hit) continue;
    // There was no hit, so hit.x and hit.z are the end of the full ray. Dropping 6 bits keeps the
    // squares small, and comparing squares needs no root.
    const std::int32_t ox = maths::sub(target_x, hit.x) >> 6, oz = maths::sub(target_z, hit.z) >> 6;
    const std::int32_t score = maths::add(maths::mul(ox, ox), maths::mul(oz, oz));
    if (toward ? score < best : score > best) {
      best = score;
      heading = h;
    }
  }
  return heading ? folded(*heading) : std::int16_t{4096};
}

// Looks for a free way close to the wanted heading. The first try lies within -32 to 31 of it;
// later ones alternate between both sides, with the base offset doubling for each pair from 512.
std::int16_t Physics::clear_heading_near(Physics& physics, const Space& space, std::uint32_t& random, std::size_t i,
                                         std::int32_t reach, std::int32_t wanted) {
  const std::vector<std::size_t> others = collide::collidable(space.bodies, i, true);
  std::optional<std::int32_t> answer;
  for (std::int32_t n = 0; n < 15; ++n) {
    // Drawn before the skip below, so a call always uses fifteen random numbers whatever it finds.
    const std::int32_t d = static_cast<std::int32_t>((draw(random) >> 17) & 63);
    std::int32_t offset;
    if (n == 0) {
      offset = d - 32;
    } else if (n & 1) {
      // The shifted value has its low bits clear, so the or adds d: n = 3 with d = 10 gives 1034,
      // and n = 4 gives -1034.
      offset = d | maths::shl(256, static_cast<unsigned>((n + 1) >> 1));
    } else {
      offset = maths::sub(maths::shl(-256, static_cast<unsigned>(n >> 1)), d);
    }
    // Once a clear way is known, only ways no wider are worth a ray.
    if (answer && std::abs(s16(offset)) > std::abs(s16(*answer))) continue;
    if (!ray_along(physics, space, i, others, reach, maths::add(wanted, offset)).hit) answer = offset;
  }
  return answer ? folded(maths::add(wanted, *answer)) : std::int16_t{4096};
}

bool Physics::blocked_along(Physics& physics, const Space& space, std::size_t i, std::int32_t reach, std::int32_t h) {
  return ray_along(physics, space, i, collide::collidable(space.bodies, i, true), reach, h).hit;
}

bool Physics::wall_between(Physics& physics, const Space& space, std::size_t a, std::size_t b) {
  const Body& from = space.bodies[a];
  const Body& to = space.bodies[b];
  RayHit hit;
  cast(hit, physics, space, true, 0, {from.x, from.y, from.z},
       {maths::sub(to.x, from.x), -409, maths::sub(to.z, from.z)}, collide::collidable(space.bodies, a, true));
  // Only the nearest hit is known, so a body standing in front of a wall makes the answer false.
  return hit.hit && !hit.body;
}

// Checks distance first, with a reach that shrinks as the player moves away from the facing
// direction, and casts a sight ray only if the player is within it. Without a body of group 1 the
// answer is false.
bool Physics::sees_corve(Physics& physics, const Space& space, std::size_t i, std::int32_t falloff, std::int32_t near,
                         std::int32_t far, std::uint8_t mode) {
  const auto player = std::find_if(space.bodies.begin(), space.bodies.end(), [](const Body& b) { return b.group == 1; });
  if (player == space.bodies.end()) return false;
  const Body& me = space.bodies[i];
  const Body& p = *player;
  const std::int32_t dx = maths::sub(p.x, me.x), dz = maths::sub(p.z, me.z);
  // The turn from the facing to the player, wrapped to -2047 to 2048 so that its absolute value is
  // the shorter way round.
  const std::int32_t w = ((maths::atan2(dx, dz) - me.facing + 2047) & 0xFFF) - 2047;
  // 4096 straight ahead, 2048 at a quarter turn and 0 directly behind. Each falloff step
  // multiplies by the base again: at a quarter turn, falloff 2 leaves 512.
  std::int32_t f = 4096 - 2 * std::abs(w);
  const std::int32_t base = f;
  for (std::int32_t k = 0; k < std::clamp(falloff, 0, 3); ++k) f = (f * base) >> 12;
  // near is added in full for all directions and far only by the share f: with near 1000, far 8000
  // and f = 2048 the reach is 5000.
  const std::int32_t reach = maths::add(near, maths::mul(f, far) >> 12);
  const std::int32_t ox = dx >> 6, oz = dz >> 6;
  const std::int32_t distance = maths::mul(root(maths::add(maths::mul(ox, ox), maths::mul(oz, oz))), 64);
  if (reach < distance) return false;
  const std::int16_t mine = me.shape ? me.shape->values[3] : 0, theirs = p.shape ? p.shape->values[3] : 0;
  std::array<std::int32_t, 3> start, vector;
  // In this mode the ray runs level at the height of the player's top, whatever the watcher's own
  // height.
  if ((mode & 3) == 2) {
    start = {me.x, maths::add(p.y, p.shape ? p.shape->values[0] : 0), me.z};
    vector = {dx, 0, dz};
  } else {
    start = {me.x, maths::add(me.y, mine), me.z};
    vector = {dx, maths::add(maths::add(maths::sub(p.y, me.y), mine), theirs), dz};
  }
  RayHit hit;
  cast(hit, physics, space, false, 0, start, vector, collide::collidable(space.bodies, i, false));
  // A body as the nearest hit still counts as sight, whichever body it is; only edges and posts
  // block the view.
  return !hit.hit || hit.body.has_value();
}

// Finds the first box the horizontal move enters and answers the distance to it and a ceiling
// height. Box positions and sizes count in units of 4096. An empty list, or no box reached,
// answers NONE.
std::pair<std::int32_t, std::int32_t> Physics::trigger_ahead(std::span<const Box> boxes, std::int32_t x,
                                                             std::int32_t z, std::int32_t dx, std::int32_t dz) {
  constexpr std::pair<std::int32_t, std::int32_t> NONE{0x20000, NO_CEILING};
  if (boxes.empty()) return NONE;
  std::int32_t best = 4096, ceiling = NO_CEILING;
  const std::int32_t gx = s16(dx >> 4), gz = s16(dz >> 4);
  // The fraction of the move at which it crosses one face of a box: F is
  // the face's offset along the move's axis, g the move along it, the span
  // that of the other axis, h the move along that one.
  const auto face = [](std::int32_t F, std::int32_t g, std::int32_t h, std::int32_t lo, std::int32_t hi) {
    // The move must head towards the face; a move with no part on this axis fails here too, which
    // keeps g from being 0 in the division.
    if (!((g > 0 && F >= 0) || (g < 0 && F <= 0))) return 4096;
    if (F == 0) return lo <= 0 && 0 <= hi ? 0 : 4096;
    if (std::abs(g) < std::abs(F)) return 4096;
    // The Q12 share of the move at the face: F = 100 and g = 400 give 1024. A sideways move of 200
    // is then at 50, which must lie within the face's span.
    const std::int32_t v = s16(maths::shl(F, 12) / g);
    const std::int32_t across = maths::mul(h, v) >> 12;
    return lo <= across && across <= hi ? v : 4096;
  };
  for (const Box& box : boxes) {
    const std::int32_t X0 = maths::mul(4096, box.x), X1 = maths::mul(4096, maths::add(box.x, box.width));
    const std::int32_t Z0 = maths::mul(4096, box.z), Z1 = maths::mul(4096, maths::add(box.z, box.depth));
    const std::int32_t ex = maths::add(x, dx), ez = maths::add(z, dz);
    const bool on_x = X0 < std::max(x, ex) && std::min(x, ex) < X1;
    const bool on_z = Z0 < std::max(z, ez) && std::min(z, ez) < Z1;
    if (!on_x && !on_z) continue;
    // Negative y is up, and a unit of height counts 2048 here: height 2 gives -4096 - 6144 =
    // -10240.
    const std::int32_t top = -maths::mul(box.height, 4096) / 2 - 6144;
    // Starting inside a box or on its border is distance 0, which nothing can beat, so the search
    // ends.
    if (X0 <= x && x <= X1 && Z0 <= z && z <= Z1) {
      best = 0;
      ceiling = top;
      break;
    }
    const std::int32_t x_lo = s16(maths::sub(X0, x) >> 4), x_hi = s16(maths::sub(X1, x) >> 4);
    const std::int32_t z_lo = s16(maths::sub(Z0, z) >> 4), z_hi = s16(maths::sub(Z1, z) >> 4);
    // Only the side facing the move can be entered first, so a negative dz tests the far z side.
    const std::int32_t fz = face(s16(maths::sub(dz < 0 ? Z1 : Z0, z) >> 4), gz, gx, x_lo, x_hi);
    const std::int32_t fx = face(s16(maths::sub(dx < 0 ? X1 : X0, x) >> 4), gx, gz, z_lo, z_hi);
    const std::int32_t fraction = std::min(fz, fx);
    if (fraction < best) {
      best = fraction;
      ceiling = top;
      if (best == 0) break;
    }
  }
  if (best == 4096) return NONE;
  // The share turned back into a distance: a move of length 1000 with best 1024 gives 250.
  return {maths::mul(maths::flat_length(dx, dz), best) >> 12, ceiling};
}

}  // namespace game::physics
