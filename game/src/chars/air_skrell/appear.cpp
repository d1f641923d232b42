/*
 * Chooses where a character enters the map relative to corve, and decides whether another of its
 * kind may join. Both placing functions write a candidate position and target into the slot before
 * testing it, because the route check is handed only the slot and a target. Angles count 4096 to a
 * full turn, sines are scaled by 4096, and heights grow downward, so a smaller y is higher up.
 */
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/map/chunks.hpp"

namespace game::chars::air_skrell::appear {

using namespace detail;

namespace {

bool near_enough(const world::World& w, std::int32_t x, std::int32_t z) {
  return !world::demo_plays(w) || map::chunks::near_camera(w, x, z);
}

}  // namespace

// Tries up to eight points an eighth of a turn apart, beginning straight behind corve: facing +
// 3072 - 1024 is facing plus half a turn.
void place_around_corve(world::World& world, std::size_t slot, std::int32_t height, std::int32_t side) {
  const auto& p = world.corve;
  const std::int32_t facing = p.heading();
  {
    const Character& c = slot_of(world, slot);
    const std::int32_t f = maths::atan2(maths::sub(c.position[0], p.x), maths::sub(c.position[2], p.z));
    const std::int32_t s = (side != 0) == (rel(facing - f) > 0) ? -512 : 512;
    fields(world, slot).target[0] = p.x;
    fields(world, slot).target[2] = p.z;
    std::int32_t a = facing + 3072;
    for (int i = 0; i < 8; ++i, a += s) {
      const std::int32_t r = rand12(world) * 6 + 0x13000;
      const std::int32_t x = maths::add(p.x, q12(detail::sin(world, a - 1024), r));
      const std::int32_t z = maths::add(p.z, q12(detail::cos(world, a - 1024), r));
      const std::int32_t y = maths::add(height, std::min(ground_height(world, x, z), 0));
      slot_of(world, slot).position = {x, y, z};
      fields(world, slot).target[1] = y;
      if (near_enough(world, x, z) && ground_kind(world, x, z) != 0 &&
          route::clear_path(world, slot, fields(world, slot).target, false).clear) {
        return;
      }
    }
  }
  // With all eight points rejected it settles for a fixed offset high up: a p.y of 0 gives a
  // height of 2 * -12288 = -24576. The target keeps the height of the last point tried.
  slot_of(world, slot).position = {maths::add(p.x, 204800), 2 * std::min(maths::sub(p.y, 8192), -12288),
                                   maths::add(p.z, 204800)};
}

bool appear_at(world::World& world, std::size_t slot, std::int32_t heading) {
  const auto& p = world.corve;
  const std::int32_t x = maths::add(p.x, q12(81920, detail::sin(world, heading)));
  const std::int32_t z = maths::add(p.z, q12(81920, detail::cos(world, heading)));
  const std::int32_t h = maths::sub(ground_height(world, x, z), 8192);
  // The ground there must be level with p.y or at most 8192 below it. Points refused here or on
  // the next line cost no random draw.
  if (std::int64_t{h} < std::int64_t{p.y} - 8192 || h > p.y) return false;
  if (!near_enough(world, x, z) || ground_kind(world, x, z) == 0) return false;
  const std::uint32_t r = draw(world);
  const std::uint32_t bits = (r >> 20) ^ (r >> 19);
  // Yields -128 to 127: masked bits of 0 become 0xFF80, and 0xFF0 becomes 0x1007F, cut to 0x007F.
  const std::int32_t jitter = static_cast<std::int16_t>(static_cast<std::uint16_t>(((bits & 0xFF0) + 0xFF800) >> 4));
  Character& c = slot_of(world, slot);
  c.position = {x, h, z};
  c.rotation[1] = s16(heading + 2048 + jitter);
  fields(world, slot).target = {maths::add(x, detail::sin(world, c.rotation[1]) * 30), h,
                                maths::add(z, detail::cos(world, c.rotation[1]) * 30)};
  // Even on false the slot already holds the new position, rotation and target.
  return route::clear_path(world, slot, fields(world, slot).target, false).clear;
}

void call_another(world::World& world, std::size_t slot, std::int32_t spawn_number, std::int32_t chance) {
  if (rand12(world) > chance) return;
  if (world.clock.uncapped_frames > 3) return;
  const std::int32_t kind = slot_of(world, slot).kind;
  std::int32_t sum = 0;
  for (const Character& c : world.chars.slots) {
    if (c.used != 1 || c.kind != kind) continue;
    const std::uint8_t s = c.control_state;
    sum += s == 2 || s == 17 || s == 30 || s == 32 || s == 45 ? 2 : 3;
  }
  // Four characters of weight 3 make 12 and let a fifth in; five make 15 and do not.
  if (sum >= 13) return;
  const auto n = static_cast<std::size_t>(spawn_number & 31);
  auto& spawned = world.chars.spawned;
  if (spawned.size() <= n) spawned.resize(n + 1);
  spawned[n] = 0;
  // The list may grow here: the caller reads its slot again by index.
  spawn::spawn(world, kind, static_cast<std::int32_t>(n), maths::add(world.corve.x, 81920), world.corve.z, 0, 10);
}

}  // namespace game::chars::air_skrell::appear
