// The weather pool's setup and frame step. Integer fixed point throughout;
// the pool never grows past the room it was made with.
#include "game/src/effects/particles.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/effects/snow_maps.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/physics.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::effects::particles {

namespace sm = snow_maps;

namespace {

// Sets up and steps a pool of falling snow and rain kept around a moving centre near the camera. A
// setup run empties the pool and can prefill it by simulating many quick passes; a frame run moves
// the transition, centre and wind, then walks every particle in use, then hides or frees some.
// Snow takes the first slots and rain the ones behind them, split by the two layer counts, so a
// slot can change layer when a count changes. Heights grow downward: a particle starts at the
// negative base height and meets level ground at 0. The previous centre must be replaced after the
// walk, which needs the difference.
constexpr std::uint32_t RAIN_SOUND = 1360;
constexpr std::int32_t FRAME = 136;  // one console frame in Q12 seconds
constexpr std::int32_t WET_FULL = 135000;

// The game's sine table; a lookup past its end reads 0.
std::int32_t sine(const world::World& world, std::int32_t index) {
  const auto& t = world.data->tables.sine;
  return index >= 0 && static_cast<std::size_t>(index) < t.size() ? t[static_cast<std::size_t>(index)] : 0;
}

// Keeps the low 16 bits, so a sum of 32768 wraps to -32768 instead of stopping at the limit.
std::int16_t w16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// A layer field's count: from-level and to-level 0, w or 2w.
std::int32_t field_count(std::uint32_t field, std::int32_t w, std::int32_t rising, std::int32_t falling, bool rain,
                         std::int32_t keep) {
  // The low three bits give the level reached and the high three the level left: 37 goes from w to
  // 2w, hence w plus the rising ramp. The mask drops bits 1 and 4, so 6 reads as 4 and 48 as 32.
  switch (field & 0x2D) {
    case 0: return 0;
    case 4: return rising;
    case 5: return 2 * rising;
    case 32: return falling;
    case 36: return w;
    case 37: return rising + w;
    case 40: return 2 * falling;
    case 44: return falling + w;
    case 45: return rain ? 300 : 2 * w;
    default: return keep;
  }
}

// Seeds a point in the diamond |x| + |z| <= h: x first, then z within the m that x leaves. With h
// 20000, r 5000 and q 24000, x is 9000, then -11000 after the second subtraction; m is 9000, and a
// q2 of 10000 gives z -3000.
void snow_xz(Particle& p, std::int32_t h, maths::Random& random, std::int32_t r) {
  const auto q = static_cast<std::int32_t>(random.next15());
  p.x = (r % h) + q - h;
  if (q >= h) p.x -= h;
  const auto q2 = static_cast<std::int32_t>(random.next15());
  const std::int32_t m = h - std::abs(p.x);
  // A remainder by 0 is undefined, so m 0 takes the plain sum, which can lie outside the diamond.
  p.z = m == 0 ? r + q2 : (r % m) + (q2 % m) - m;
}

void rain_xz(Particle& p, maths::Random& random, std::int32_t r) {
  const std::uint32_t word = random.next();
  const auto q = static_cast<std::int32_t>(word >> 17);
  const std::int32_t h = sm::RAIN_HALF_WIDTH;
  // q is the word's top 15 bits, so both top bits set means q is at least 24576; such a drop is
  // shifted by 2h instead of h.
  p.x = (r % h) + q - ((word >> 30) == 3 ? 2 * h : h);
  const auto q2 = static_cast<std::int32_t>(random.next15());
  const std::int32_t m = h - std::abs(p.x);
  p.z = m == 0 ? r + q2 : (r % m) + (q2 % m) - m;
  // The tail starts straight above the head, so a fresh streak has no slant.
  p.tail_x = p.x;
  p.tail_z = p.z;
}

// Movements are given per console frame: a v of 600 stays 600 at dt 136 and becomes 300 at dt 68.
// The product is taken in 64 bits so that it cannot overflow.
std::int32_t scaled(std::int32_t v, std::int32_t dt) { return static_cast<std::int32_t>(std::int64_t{v} * dt / FRAME); }

bool rain_sound_map(const world::World& world) {
  // These are the save's map numbers, not the snow map index that the rest of this code switches
  // on.
  const std::int32_t m = world.save.map;
  return m == 0 || m == 1 || m == 5 || m == 6 || m == 24;
}

// The ground under a point of the band, as the physics answers it.
physics::Ground ground(world::World& world, std::int32_t x, std::int32_t z) {
  physics::Ground g = physics::ground_among_bodies(world, x, z);
  // Without this the no-floor marker would be taken for a real height and the particle placed
  // there.
  if (g.height == physics::NO_FLOOR) g.height = 0;
  return g;
}

// What the helpers of one run share. The references point into the same world, w is the map's
// layer unit (one level of particles) and size its number of slots.
struct Step {
  world::World& world;
  Particles& pool;
  Weather& weather;
  std::int32_t index;
  std::int32_t w;
  std::size_t size;
};

// The upper bits (the word's bits 12 up: heavy, gusts, the layer, the
// extra bits) and both codes from the word.
void store_codes(Weather& weather, std::uint32_t word) {
  weather.second = (word >> 12) & 0xFFFF;
  // With both codes equal, frame_head sees no transition until something else changes the target.
  weather.current_code = weather.target_code = static_cast<std::uint16_t>(word);
}

// Modes -1 and 0: the shape, the pool emptied and filled so the view starts full.
void set_up(Step& s, std::int32_t mode, std::uint8_t g) {
  auto& pool = s.pool;
  auto& weather = s.weather;
  const std::int32_t i = s.index;
  auto& random = s.world.random;
  if (!sm::rain_only(i)) pool.flake_look = 1;
  // Mode 0 keeps the selector that an earlier setup stored.
  if (mode == -1) weather.selector = weather.selector_copy = g;
  if (sm::rain_map(i)) pool.rain_fall_step = static_cast<std::int16_t>(sm::rain_fall_step(i));
  sm::set_up_shape(pool, i, s.world.save.room);
  pool.size_to(s.size);
  // This has to follow the resize, so that slots kept from the previous map are emptied along with
  // the new ones.
  for (auto& p : pool.particles) p.state = 0;
  if (i == 21) {
    pool.far_time = 0;
  } else {
    pool.transition_count = 0;
  }
  // A centre of (0, 0) stands for none yet: frame_head then adopts the current centre, so the
  // first step sees no shift.
  pool.last_centre_x = pool.last_centre_z = 0;
  pool.layer_count = {0, 0};
  const std::uint32_t word = pool.weather_word;
  // Bits 14 and 15 choose the layer to prefill: 1 is snow, 2 is rain, and 0 or 3 leave the pool
  // empty.
  const std::uint32_t fill = (word >> 14) & 3;
  std::int32_t budget = 0;
  // The budget limits births per pass, which spreads the particles over different heights.
  if (fill == 1) {
    budget = weather.selector == 1 ? 1 : 3;
    for (auto& p : pool.particles) p.kind = 0;
  } else if (fill == 2) {
    budget = sm::short_streak(i) ? 1 : 10;
    for (auto& p : pool.particles) p.kind = 2;
  } else {
    for (auto& p : pool.particles) p.kind = static_cast<std::uint8_t>(fill);
  }
  pool.gust_x = pool.gust_z = (word & (1u << 13)) ? 600 : 0;
  pool.base_y = sm::base_height(i);
  if (fill == 1 || fill == 2) {
    const std::size_t layer = fill - 1;
    const bool heavy = (word & (1u << 12)) != 0;
    const std::int32_t ramp = heavy ? 2 : 1;
    const std::int32_t cap = heavy ? static_cast<std::int32_t>(s.size) : s.w;
    const std::size_t from = layer == 1 ? static_cast<std::size_t>(pool.layer_count[0]) : 0;
    // Each pass is a rough frame without wind or ground lookup. The count grows by the ramp per
    // pass, so after w passes it stands at w, or for heavy weather at 2w or the pool size,
    // whichever is smaller.
    for (std::int32_t pass = 0; pass < s.w; ++pass) {
      const auto r = static_cast<std::int32_t>(random.next15());
      pool.layer_count[layer] = std::min(pool.layer_count[layer] + ramp, cap);
      std::int32_t spawned = 0;
      const std::size_t to = std::min(from + static_cast<std::size_t>(pool.layer_count[layer]), s.size);
      for (std::size_t k = from; k < to; ++k) {
        auto& p = pool.particles[k];
        if (p.state == 0) {
          if (spawned < budget) {
            pool.spawn(static_cast<std::int32_t>(layer), i, k, random, r);
            ++spawned;
          }
        } else if (p.state == 1) {
          if (sm::rain_map(i)) {
            p.tail_x = p.x;
            p.tail_y = p.y - p.speed;
            p.tail_z = p.z;
            p.speed = w16(p.speed + pool.rain_fall_step);
            p.y += 4 * p.speed;
          } else if (!sm::rain_only(i)) {
            p.wobble_x = w16(p.wobble_x + static_cast<std::int32_t>(random.next15() % 15) - 7);
            p.wobble_z = w16(p.wobble_z + static_cast<std::int32_t>(random.next15() % 15) - 7);
            p.speed = w16(p.speed + static_cast<std::int32_t>(random.next15() % 5) - 1);
            // The halving comes first and drops the remainder: speed 101 moves 200, not 202.
            p.y += 4 * (p.speed / 2);
          }
          if (p.y >= 0) {
            // Map 6 keeps no landed particles, so the slot is free for a new birth at once.
            if (i == 6) {
              p.state = 0;
            } else {
              p.y = 0;
              p.state = 2;
            }
          }
        } else if (++p.state >= 16) {
          p.state = 0;
        }
      }
    }
  }
  store_codes(weather, word);
}

// Steps 1 to 8 of the frame: pause, colours, transition, wetness, centre, wind.
void frame_head(Step& s, std::int32_t& r) {
  auto& pool = s.pool;
  auto& weather = s.weather;
  auto& world = s.world;
  const std::int32_t i = s.index;
  const std::int32_t dt = world.clock.delta_time;
  // Map 21 does not pause on a zero time step. Its drift carries dt already: 136 gives 363.
  if (i == 21) {
    pool.paused = 0;
    pool.far_time += dt;
    pool.far_drift = static_cast<std::int32_t>(std::int64_t{dt} * 10936 / 4096);
  } else {
    pool.paused = dt == 0 ? 1 : 0;
  }
  const auto& pc = world.scene_light.particle_colours;
  pool.colour = {pc[0][0], pc[0][1], pc[0][2], pc[1][0], pc[1][1], pc[1][2]};

  if (weather.target_code != weather.current_code) {
    // A pause holds the count, and the layer counts worked out below from it then stay put too.
    if (i == 21 || !pool.paused) ++pool.transition_count;
    const std::int32_t c = pool.transition_count;
    const std::int32_t w = s.w;
    // Over 512 counts, with 4096 steps to a circle, rising climbs from 0 to w while falling drops
    // from w to 0, both along a sine curve.
    const std::int32_t a = (w * sine(world, 2 * c + 3072)) >> 12;
    const std::int32_t b = (w * sine(world, ((2 * c) & 0xFFE) ^ 0x800)) >> 12;
    const std::int32_t rising = w + a, falling = w + b;
    const std::uint32_t target = weather.target_code;
    pool.layer_count[0] = field_count((target >> 6) & 0x3F, w, rising, falling, false, pool.layer_count[0]);
    pool.layer_count[1] = field_count(target & 0x3F, w, rising, falling, true, pool.layer_count[1]);
    if (!sm::rain_only(i)) {
      const bool styled = (weather.current_code & 0x8000) || (weather.current_code >= 0x4000 && (target & 0x8000));
      if (styled) {
        const std::uint32_t f = (target >> 6) & 0x3F;
        const std::int32_t n = pool.layer_count[0];
        // These are the fields whose count ramps between 0 and w, so the look flips at half of w;
        // the next group ramps between 0 and 2w and flips at w.
        if (f == 4 || f == 6 || f == 32 || f == 48) {
          pool.flake_look = n > w / 2 ? 1 : 0;
        } else if (f == 5 || f == 7 || f == 40 || f == 56) {
          pool.flake_look = n > w ? 1 : 0;
        } else {
          pool.flake_look = 1;
        }
      } else {
        pool.flake_look = 1;
      }
    }
    if (pool.transition_count >= 512) {
      pool.transition_count = 0;
      weather.current_code = weather.target_code;
      weather.transition_done = 1;
      // These two bits are bits 14 and 15 of the weather word. A value of 3 leaves both flags as
      // they were.
      switch ((weather.second >> 2) & 3) {
        case 0: weather.snow_flag = weather.rain_flag = 0; break;
        case 1: weather.snow_flag = 1; weather.rain_flag = 0; break;
        case 2: weather.snow_flag = 0; weather.rain_flag = 1; break;
        default: break;
      }
    }
  }

  if (!sm::rain_map(i)) {
    pool.wetness = 0;
  } else {
    pool.wetness = weather.rain < 27000 ? 3 : weather.rain >= WET_FULL ? 5 : 4;
  }

  const std::int32_t yaw = maths::matrix::to_angles_yxz(world.view.matrix)[1];
  // The centre lies ahead of the eye along its yaw; adding 1024, a quarter circle, turns the sine
  // into a cosine.
  pool.centre_x = world.view.eye[0] * 16 + 3 * maths::sin(world.data->tables.sine, yaw);
  pool.centre_z = world.view.eye[2] * 16 + 3 * maths::sin(world.data->tables.sine, yaw + 1024);
  pool.base_y = sm::base_height(i);
  if (pool.last_centre_x == 0 && pool.last_centre_z == 0) {
    pool.last_centre_x = pool.centre_x;
    pool.last_centre_z = pool.centre_z;
  }
  // 64 bits are needed because a shift of 50000 squared already exceeds the 32-bit range.
  const std::int64_t dx = std::int64_t{pool.centre_x} - pool.last_centre_x;
  const std::int64_t dz = std::int64_t{pool.centre_z} - pool.last_centre_z;
  const std::int32_t turn = std::abs(std::int32_t{w16(yaw)} - pool.last_yaw);
  // A move of more than 10000 units or a turn of more than 512 counts as a cut. Particles that
  // leave the band are then seeded anew instead of wrapped.
  pool.jumped = (dx * dx + dz * dz > std::int64_t{10000} * 10000 || turn > 512) ? 1 : 0;
  r = static_cast<std::int32_t>(world.random.next15());

  // Below wind mode 2 a gust dies down by 1 a frame towards 0. Otherwise it climbs by 1 up to its
  // floor and then wanders by -8 to 8 a frame, held between the floor and 800.
  const auto walk = [&](std::int32_t& gust, std::int32_t floor) {
    if (weather.wind_mode < 2) {
      if (gust > 0) --gust;
      if (gust < 0) ++gust;
    } else if (gust < floor) {
      ++gust;
    } else {
      gust = std::clamp(gust + static_cast<std::int32_t>(world.random.next15() % 17) - 8, floor, 800);
    }
  };
  walk(pool.gust_x, 200);
  walk(pool.gust_z, 20);
}

// Step 10: every particle of both layers.
void walk_layers(Step& s, std::int32_t r) {
  auto& pool = s.pool;
  auto& world = s.world;
  auto& random = world.random;
  const std::int32_t i = s.index;
  const std::int32_t dt = world.clock.delta_time;
  // Positions are relative to the centre, so they shift against its movement. If the centre goes
  // from 1000 to 1300, dx is -300 and a landed particle at 50 goes to -250, still 1050 in the
  // world.
  const std::int32_t dx = pool.last_centre_x - pool.centre_x;
  const std::int32_t dz = pool.last_centre_z - pool.centre_z;
  const std::int32_t h = sm::snow_half_width(i);
  const bool rain = sm::rain_map(i), snow = !sm::rain_only(i);
  const std::int32_t snow_budget = snow ? (s.weather.selector == 1 ? 1 : 3) : 0;
  const std::int32_t rain_budget = sm::rain_budget(i);
  std::fill(pool.marks.begin(), pool.marks.end(), 0);
  // Both layers share this count, so flakes born in this step also use up the rain's budget.
  std::int32_t spawned = 0;
  // Negative counts become 0, and rain gets at most the slots that snow leaves.
  const std::size_t n0 = std::min(static_cast<std::size_t>(std::max(pool.layer_count[0], 0)), s.size);
  const std::size_t n1 = std::min(n0 + static_cast<std::size_t>(std::max(pool.layer_count[1], 0)), s.size);
  for (std::size_t layer = 0; layer < 2; ++layer) {
    const std::size_t from = layer == 0 ? 0 : n0, to = layer == 0 ? n0 : n1;
    for (std::size_t k = from; k < to; ++k) {
      auto& p = pool.particles[k];
      // A wrap takes 16 from the kind, and in a byte 1 becomes 241. Adding 16 overflows back to 1.
      if (p.kind >= 240) p.kind = static_cast<std::uint8_t>(p.kind + 16);
      // The border between the layers moves during a transition. A slot that still holds the other
      // layer's particle is freed and reborn as the right kind.
      if (layer == 0 && snow && p.kind >= 2) {
        p.state = 0;
        p.kind = 0;
      }
      if (layer == 1 && rain && p.kind != 2 && p.kind != 3) {
        p.state = 0;
        p.kind = 2;
      }
      if (pool.paused) continue;
      if (p.state == 0) {
        if (spawned < (layer == 0 ? snow_budget : rain_budget)) {
          pool.spawn(static_cast<std::int32_t>(layer), i, k, random, r);
          ++spawned;
        }
        continue;
      }
      if (p.state == 1) {
        if (layer == 1 && rain) {
          // A long streak takes its tail from the place before the move, while a short one below
          // sets it a fixed 512 above the new head.
          if (sm::long_streak(i)) {
            p.tail_x = p.x;
            p.tail_y = p.y - p.speed;
            p.tail_z = p.z;
          }
          p.speed = w16(p.speed + pool.rain_fall_step);
          p.x += scaled(dx + pool.gust_x, dt);
          p.y += scaled(p.speed * 4, dt);
          p.z += scaled(dz + pool.gust_z, dt);
          if (sm::short_streak(i)) {
            p.tail_x = p.x;
            p.tail_y = p.y - 512;
            p.tail_z = p.z;
          }
          // After a cut the shift is large, and a tail left behind would draw a streak across the
          // view.
          if (pool.jumped) {
            p.tail_x = p.x;
            p.tail_z = p.z;
          }
          if (std::abs(p.x) + std::abs(p.z) > sm::RAIN_HALF_WIDTH) {
            pool.marks[k] = 1;
            if (pool.jumped) {
              rain_xz(p, random, r);
            } else {
              // The tail moves by the same amount as the head, which keeps the slant: head 100 and
              // tail 90 become -100 and -110.
              p.tail_x -= 2 * p.x;
              p.tail_z -= 2 * p.z;
              p.x = -p.x;
              p.z = -p.z;
            }
          }
          // The ground is looked up once the drop is down to level 0. A raised floor then lifts it
          // back to that height.
          if (p.y >= 0) {
            const physics::Ground g = ground(world, pool.centre_x + p.x, pool.centre_z + p.z);
            p.y = g.height;
            // A landed drop has no wobble, so the field carries the ground kind, which aftercare
            // reads for the drop's lifetime.
            p.wobble_x = g.ground;
            if (g.ground == 11) {
              p.kind = 3;
              p.tail_x = p.x;
              p.tail_y = g.height - 96;
              p.tail_z = p.z;
            }
            p.speed = 0;
            p.state = 2;
          }
        } else if (layer == 0 && snow) {
          if ((p.kind & 15) == 1) {
            // More flakes fall more slowly: with no bias and 160 flakes the speed changes by 0 to
            // 4 a step, with 320 by -10 to -6. The clamp keeps it from 5 to 1000.
            const std::int32_t v = p.speed + static_cast<std::int32_t>(random.next15() % 5) + 10 -
                                   3 * s.weather.speed_bias - pool.layer_count[0] / 16;
            p.speed = static_cast<std::int16_t>(std::clamp<std::int32_t>(w16(v), 5, 1000));
          } else {
            p.wobble_x = w16(p.wobble_x + r % 15 - 7);
            const auto q = static_cast<std::int32_t>(random.next15());
            p.wobble_z = w16(p.wobble_z + q % 15 - 7);
            p.speed = w16(p.speed + q % 5 - 1);
            // The draw is passed on as the next flake's r, so each flake of this kind needs one
            // draw for its two wobbles and its speed.
            r = q;
          }
          p.x += scaled(dx + pool.gust_x + 4 * p.wobble_x, dt);
          p.y += scaled((p.speed / 2) * 4, dt);
          p.z += scaled(dz + pool.gust_z + 4 * p.wobble_z, dt);
          if (i == 21) p.z += dz - pool.far_drift;
          if (std::abs(p.x) + std::abs(p.z) > h) {
            pool.marks[k] = 1;
            if (pool.jumped) {
              snow_xz(p, h, random, r);
            } else {
              p.x = -p.x;
              p.z = -p.z;
              // Marks the flake as wrapped, so that aftercare hides it for this frame instead of
              // showing it leap across the band.
              p.kind = static_cast<std::uint8_t>(p.kind - 16);
            }
          }
          if (p.y >= 0) {
            bool land = false;
            if (i == 21) {
              p.y = 0;
              land = true;
            } else {
              std::int32_t g = ground(world, pool.centre_x + p.x, pool.centre_z + p.z).height;
              // Rises of up to 818 count as level ground. A floor below 0 lets the flake fall on
              // until it gets there.
              if (g >= -818 && g <= -1) g = 0;
              if (p.y >= g) {
                p.y = g;
                land = true;
              }
            }
            if (land) {
              if (i == 6) {
                p.state = 0;
              } else {
                p.speed = 0;
                p.state = 2;
              }
            }
          }
        }
        continue;
      }
      // Landed.
      p.state = static_cast<std::uint8_t>(p.state + 1);
      // Drops of kind 3 live long enough to get here, as aftercare frees the others by 25. Their
      // speed was zeroed on landing and now grows by 4 a step, so they sink again with a tail 128
      // above.
      if (p.state >= 32 && layer == 1 && rain && sm::splash_phase(i)) {
        p.speed = w16(p.speed + 4);
        p.x += scaled(dx, dt);
        p.y += scaled(p.speed * 4, dt);
        p.z += scaled(dz, dt);
        p.tail_x = p.x;
        p.tail_y = p.y - 128;
        p.tail_z = p.z;
        if (std::abs(p.x) + std::abs(p.z) > sm::RAIN_HALF_WIDTH) p.state = 0;
        continue;
      }
      // The shift is applied whole, not scaled by dt, so that a landed particle stays put in the
      // world.
      p.x += dx;
      p.z += dz;
      if (i == 21) p.z += dz - pool.far_drift;
      if (layer == 0 && snow && s.weather.wind_mode == 3) {
        p.x += pool.gust_x / 16;
        p.z += pool.gust_z / 16;
      }
      if (!(pool.keep_out_kind != 0 && sm::keep_out_holds_landed(i))) {
        // The reach is counted in cells of 4096 and rain gets one more than snow: on map 6 a
        // landed drop is freed beyond 7 cells, or 28672.
        const std::int32_t reach = (i == 6 ? 6 : i == 21 ? 8 : 5) + static_cast<std::int32_t>(layer);
        if (std::abs(p.x) + std::abs(p.z) > reach * 4096) p.state = 0;
      }
      if ((p.kind & 15) == 3) {
        p.tail_x = p.x;
        p.tail_z = p.z;
      }
    }
  }
}

// Step 11: wrapped flakes hidden, old ones freed; rain's wet time and drops.
void aftercare(Step& s) {
  auto& pool = s.pool;
  const std::int32_t i = s.index;
  const std::size_t n0 = std::min(static_cast<std::size_t>(std::max(pool.layer_count[0], 0)), s.size);
  const std::size_t n1 = std::min(n0 + static_cast<std::size_t>(std::max(pool.layer_count[1], 0)), s.size);
  if (!sm::rain_only(i)) {
    for (std::size_t k = 0; k < n0; ++k) {
      auto& p = pool.particles[k];
      // Restores the kind and replaces the mark 1 from the walk with 2, which hides the flake.
      if (p.kind >= 240) {
        p.kind = static_cast<std::uint8_t>(p.kind + 16);
        if (p.state > 30) p.state = 0;
        pool.marks[k] = 2;
      } else if (p.state > 30) {
        p.state = 0;
      }
    }
  }
  if (sm::rain_map(i)) {
    // Every step adds the number of rain slots, so 300 drops fill the store in 450 steps.
    s.weather.rain = std::min(s.weather.rain + pool.layer_count[1], WET_FULL);
    const auto& a = pool.keep_out[0];
    const auto& b = pool.keep_out[1];
    // An x of -1 in the first point means that no area is set.
    const bool clears = sm::rain_cleared_by_keep_out(i) && pool.keep_out_kind != 0 && a.x != -1;
    for (std::size_t k = n0; k < n1; ++k) {
      auto& p = pool.particles[k];
      if (p.state < 1) continue;
      if (clears && sm::covered(a.x, a.z, b.x, b.z, pool.centre_x + p.x, pool.centre_z + p.z)) {
        p.state = 0;
        continue;
      }
      if (p.state >= 2) {
        // Landed drops last until state 17, or 25 on map 12 over ground kind 5. Drops in water
        // last until 49, which overrides both; 242 is kind 2 with the wrap mark.
        std::int32_t limit = 17;
        if (i == 12 && p.wobble_x == 5) limit = 25;
        if (p.kind != 2 && p.kind != 242) limit = 49;
        if (p.state >= limit) p.state = 0;
      }
    }
  }
}

}  // namespace

Particles::Particles() {
  particles.reserve(POOL_FAR);
  marks.reserve(POOL_FAR);
  particles.resize(POOL);
  marks.resize(POOL);
}

void Particles::size_to(std::size_t n) {
  particles.resize(n);
  marks.resize(n);
}

void Particles::spawn(std::int32_t layer, std::int32_t snow_map, std::size_t index, maths::Random& random,
                      std::int32_t r) {
  auto& p = particles[index];
  const bool has = layer == 0 ? !sm::rain_only(snow_map) : sm::rain_map(snow_map);
  if (!has) {
    p.state = static_cast<std::uint8_t>(p.state + 1);
    return;
  }
  if (layer == 0) {
    // The flip makes look 1 give kind 0, the wobbling flake, and look 0 give kind 1.
    p.kind = flake_look ^ 1;
    p.wobble_x = p.wobble_z = 0;
    p.speed = 100;
    p.tail_x = p.tail_y = p.tail_z = 0;
    p.y = base_y;
    snow_xz(p, sm::snow_half_width(snow_map), random, r);
  } else {
    p.kind = 2;
    const auto q = static_cast<std::int32_t>(random.next15());
    // Drops start at the base height or 4096 or 8192 below it, so those born together do not fall
    // as one sheet.
    p.y = base_y + (q % 3) * 4096;
    if (sm::short_streak(snow_map)) {
      p.tail_y = p.y - 512;
      p.speed = 37;
    } else {
      p.tail_y = base_y;
      p.speed = 150;
    }
    rain_xz(p, random, r);
  }
  p.state = 1;
}

void run(world::World& world, StepIo& io, std::int32_t mode) {
  auto& pool = world.effects.particles;
  auto& weather = world.effects.weather;
  const auto* record = world.data->map(world.map.name);
  const auto g = static_cast<std::uint8_t>(record ? record->weather : 0);
  const auto place = maps::places::current(world);
  // A place can name its own snow map; otherwise the map's name decides.
  const std::int32_t index = place.snow_map == sm::SnowMap::NONE ? sm::SnowMap::of(world.map.name) : place.snow_map;
  // This leaves before anything is touched, so the pool, the camera copy and the place's hook all
  // wait too.
  if (index == 17 && world.events.current.index == 7 && world.steps[5] == 8) return;
  pool.weather_word = weather.system;
  const auto keep_camera = [&] {
    pool.camera_x = world.view.eye[0] * 16;
    pool.camera_y = world.view.eye[1] * 16;
    pool.camera_z = world.view.eye[2] * 16;
  };
  // A map without weather still stores its codes and the camera, but the place's hook is not
  // called.
  if (index < 0 || index > 21) {
    if (mode == -1) weather.selector = weather.selector_copy = g;
    if (mode == -1 || mode == 0) {
      pool.transition_count = 0;
      weather.transition_done = 1;
      store_codes(weather, pool.weather_word);
    } else {
      pool.paused = world.clock.delta_time == 0 ? 1 : 0;
    }
    keep_camera();
    return;
  }
  pool.snow_map = static_cast<std::uint8_t>(index);
  pool.weather_look = weather.light_kind;
  Step s{world, pool, weather, index, sm::layer_unit(index), sm::pool_size(index)};
  const bool sound = sm::rain_map(index) && rain_sound_map(world);
  const std::int32_t level_before = pool.rain_level;
  // The level follows the drop count in steps of 15 and rests while the gap is under 16: for 100
  // drops it climbs 15, 30 and so on, and stops at 90.
  if (sound && std::abs(pool.layer_count[1] - pool.rain_level) >= 16) {
    pool.rain_level += pool.layer_count[1] > pool.rain_level ? 15 : -15;
  }

  const bool step = mode == 1;
  if (mode != 1) {
    if (index == 17) pool.gust_x = 0;
    set_up(s, mode, g);
  } else if (index == 17) {
    // The walk in frame_head adds at most 1 from here, so map 17 has next to no sideways wind.
    pool.gust_x = 0;
  }
  if (step) {
    std::int32_t r = 0;
    frame_head(s, r);
    pool.room = world.save.room;
    pool.player_x = world.corve.x;
    pool.player_y = world.corve.y;
    pool.player_z = world.corve.z;
    sm::step_shape(pool, index, pool.room, world.corve.x, world.corve.z);
    // In such a room the transition and wind still advance, but the particles keep their places
    // and the step is not stamped as done.
    if (!sm::room_without_weather(index, pool.room)) {
      walk_layers(s, r);
      aftercare(s);
      // This must follow walk_layers, which would otherwise find no shift and drag the particles
      // along with the camera.
      pool.last_centre_x = pool.centre_x;
      pool.last_centre_z = pool.centre_z;
      pool.last_yaw = w16(maths::matrix::to_angles_yxz(world.view.matrix)[1]);
      pool.stepped_frame = world.clock.ticks;
      pool.scripted = index == 0 ? static_cast<std::uint8_t>(world.corve.scripted & 1) : 0;
      const auto& env = world.environment;
      pool.look = static_cast<std::uint8_t>(env.flashlight_weight > 0 ? env.preset_on : env.preset_off);
    }
  }
  if (step) {
    const std::size_t counted = static_cast<std::size_t>(std::max(pool.layer_count[0], 0)) +
                                static_cast<std::size_t>(std::max(pool.layer_count[1], 0));
    // Slots beyond both counts are emptied, so when a count grows again they begin with new births
    // and not with stale particles.
    for (std::size_t k = std::min(counted, pool.particles.size()); k < pool.particles.size(); ++k) {
      pool.particles[k].state = 0;
    }
  }
  keep_camera();

  if (sound) {
    if (pool.rain_level == 0) {
      sound::notes::direct::key_off(world, RAIN_SOUND);
      pool.rain_sound_on = 0;
    } else if (!pool.rain_sound_on) {
      sound::requests::tasks::request(world, RAIN_SOUND);
      pool.rain_sound_on = 1;
    } else {
      // The level from before this run's change is sent, divided by 4: 300 gives 75.
      sound::requests::update_with_falloff(world, RAIN_SOUND, {world.corve.x, world.corve.y, world.corve.z},
                                           (level_before / 4) & 0xFF, 0, 0);
    }
  }
  // The hook comes last, so it sees the finished pool; its flag is true for a setup run.
  if (place.particles) place.particles(world, io, mode != 1);
}

}  // namespace game::effects::particles
