// The alley's fly swarm and crawling bugs: made near fixed homes, scattering
// from the player and chasing him, moved only while he is near their homes
// and drawn only in frames in which they moved.
#include <algorithm>
#include <cstdlib>

#include "engine/core/src/scene.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/maps/places/map0_s00.hpp"
#include "game/src/maps/places/map0_s00_weather.hpp"
#include "game/src/maps/places/map0_s00_words.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map0_s00 {

using namespace words;

namespace {

// The first home belongs to the flies, the other three to the bugs in groups of twenty.
constexpr std::array<Point, 4> HOMES{{{-1056768, -5734, 999833},
                                      {-1042432, 0, 903168},
                                      {-1021542, 0, 899072},
                                      {-1026048, 0, 891699}}};
constexpr std::size_t FLIES = 20, BUGS = 60;
// Compared with the sum of the x and z distances, not with the straight line.
constexpr std::int32_t FAR = 0x28000;

std::int16_t clamp16(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return static_cast<std::int16_t>(std::clamp(v, lo, hi));
}

// Velocities are per 136 units of time: a delta of 136 moves by v, 68 by half. The division drops
// fractions toward zero, so a speed of 1 at delta 68 does not move at all.
std::int32_t moved(std::int32_t delta, std::int32_t v) { return (delta * v) / 136; }

std::int32_t far_from(const world::World& world, const Point& home) {
  return std::abs(world.corve.x - home[0]) + std::abs(world.corve.z - home[2]);
}

void jitter(world::World& world, Bug& b) {
  // The two draws are separate statements, which fixes their order and so which number goes to
  // which axis. Each adds -4 to 4.
  const std::uint32_t r1 = draw(world), r2 = draw(world);
  b.vx = static_cast<std::int16_t>(b.vx + static_cast<std::int32_t>(r1 % 9) - 4);
  b.vz = static_cast<std::int16_t>(b.vz + static_cast<std::int32_t>(r2 % 9) - 4);
}

// The threshold is drawn anew each time, from 100 to 227. An age up to 100 never passes and one of
// 228 always does; a number is used up either way.
bool roll(world::World& world, const Bug& b) { return static_cast<std::int32_t>((draw(world) & 0x7F) + 100) < b.age; }

void become(Bug& b, std::uint8_t state) {
  b.state = state;
  b.age = 0;
}

// Moves a bug by its present velocity, then lets its state choose the next one: 1 and 2 wander, 3
// keeps its course, 4 heads home, 5 runs from the player and 6 hesitates before choosing again.
void step_bug(world::World& world, Bug& b, const Point& home) {
  const auto& c = world.corve;
  // Taken before the move below, from offsets already divided by 16.
  const bool near = scaled_distance((c.x - b.x) >> 4, (c.z - b.z) >> 4, 0) < 0x100000;
  const std::int32_t delta = world.clock.delta_time;
  b.x += moved(delta, b.vx);
  b.z += moved(delta, b.vz);
  switch (b.state) {
    case 1:
      ++b.age;
      if (near) {
        if (draw(world) & 1) {
          become(b, 5);
        } else {
          // Unlike become, this keeps the age. State 6 ends once the age is above 20 or 21, so an
          // older bug leaves it at its next step.
          b.state = 6;
        }
      }
      if (roll(world, b)) become(b, (world.random.next() & (1u << 17)) ? 4 : 1);
      jitter(world, b);
      break;
    case 2:
      ++b.age;
      // The age becomes 0, so the roll below cannot pass and undo the flight.
      if (near) become(b, 5);
      jitter(world, b);
      if (roll(world, b)) {
        become(b, static_cast<std::uint8_t>(3 + (draw(world) & 1)));
        const auto a = static_cast<std::int32_t>(draw(world));
        b.vx = static_cast<std::int16_t>((sin(world, a) * 3) >> 8);
        b.vz = static_cast<std::int16_t>((cos(world, a) * 3) >> 8);
      }
      break;
    case 3:
      ++b.age;
      if (roll(world, b)) {
        become(b, 2);
        b.vx = b.vz = 0;
      }
      if (near) become(b, 5);
      break;
    case 4: {
      ++b.age;
      // The direction home is worked out at every step, so the bug corrects its course until it is
      // disturbed or its age reaches 193.
      const std::int32_t a = maths::atan2(home[0] - b.x, home[2] - b.z);
      b.vx = static_cast<std::int16_t>((sin(world, a) * 3) >> 8);
      b.vz = static_cast<std::int16_t>((cos(world, a) * 3) >> 8);
      if (near) become(b, static_cast<std::uint8_t>(5 + (draw(world) & 1)));
      if (b.age >= 193) {
        become(b, static_cast<std::uint8_t>(1 + (draw(world) & 1)));
        b.vx = b.vz = 0;
      }
      break;
    }
    case 5:
      // The direction away from the player is taken only on the first step of the flight, as the
      // age is at least 1 after it. While he is near the age starts over; once he is not, the bug
      // runs on until it passes 16.
      if (b.age == 0) {
        const std::int32_t a = maths::atan2((b.x - c.x) >> 4, (b.z - c.z) >> 4);
        b.vx = static_cast<std::int16_t>((sin(world, a) * 3) >> 4);
        b.vz = static_cast<std::int16_t>((cos(world, a) * 3) >> 4);
      }
      if (near) b.age = 0;
      if (b.age > 16) become(b, 2);
      ++b.age;
      break;
    case 6:
      ++b.age;
      if (static_cast<std::int32_t>((draw(world) & 1) | 20) < b.age) {
        const std::uint32_t r2 = world.random.next();
        if (near) {
          become(b, static_cast<std::uint8_t>(5 + ((r2 >> 17) & 1)));
        } else {
          b.state = (r2 & (1u << 17)) ? 4 : 1;
        }
      }
      jitter(world, b);
      break;
    default: break;
  }
  // Applied to each axis after the states have run. The aimed speeds exceed it: a full sine gives
  // 48 in states 2 and 4, cut to 20, and 768 in state 5, cut to 64.
  const std::int32_t top = b.state == 5 ? 64 : 20;
  b.vx = clamp16(b.vx, -top, top);
  b.vz = clamp16(b.vz, -top, top);
}

void wander_y(world::World& world, Fly& f) {
  f.vy = clamp16(f.vy + static_cast<std::int32_t>(draw(world) % 9) - 4, -16, 16);
}

void step_fly(world::World& world, State& s, std::size_t i, bool chase) {
  Fly& f = s.flies[i];
  const std::int32_t delta = world.clock.delta_time;
  // The flies move by the velocity of the previous step; the limits and the state's new push come
  // after.
  f.x += moved(delta, f.vx);
  f.y += moved(delta, f.vy);
  f.z += moved(delta, f.vz);
  f.vx = clamp16(f.vx, -256, 255);
  f.vy = clamp16(f.vy, -255, 255);
  f.vz = clamp16(f.vz, -255, 255);
  switch (f.state) {
    case 1:
    case 2: {
      wander_y(world, f);
      // Adding the index puts each fly at a different point of the same pattern.
      const auto n = static_cast<std::int32_t>(i) + f.age;
      const int k = f.state == 1 ? 5 : 6;
      f.vx = static_cast<std::int16_t>(f.vx + ((sin(world, (n & 0x7F) << 5) * 5) >> 9));
      // The 0x400 is a quarter turn, so z runs a cosine to the sine of x. In state 1 both repeat
      // every 128 steps, a circling push; in state 2 z repeats every 64, twice as fast as x.
      f.vz = static_cast<std::int16_t>(f.vz + ((sin(world, ((n << k) + 0x400) & 0xFF0) * 5) >> 9));
      move_fly(s, i, chase, world, f.state == 1 ? 32 : 64, 128);
      break;
    }
    case 3:
      wander_y(world, f);
      if (f.age == 0) {
        // Both axes get the same value, up to 160 either way, so this flight runs along a
        // diagonal.
        const auto g = static_cast<std::int16_t>((sin(world, static_cast<std::int32_t>(draw(world))) * 5) >> 7);
        f.vx = g;
        f.vz = g;
      }
      move_fly(s, i, chase, world, 128, 100);
      break;
    case 5: {
      const std::uint32_t r = draw(world);
      std::int32_t dx = 0, dy = 0, dz = 0;
      auto& corve = world.corve;
      // The threshold is 10 to 19, so flies 0 to 9 always head for their home. Fly 10 goes for the
      // player about one time in ten and fly 19 every time, provided the scripted bit is set.
      if (static_cast<std::uint32_t>(i) >= (r % 10) + 10 && (corve.scripted & 1)) {
        Point bone{};
        if (corve.bones.list.size() >= 11) {
          corve.bones.refresh(10);
          bone = corve.bones.list[10].world_translation;
        }
        // Bone positions are already in sixteenths of world units, so only the fly's position is
        // shifted. In the branch below both are world units and the difference is shifted.
        dx = bone[0] - (f.x >> 4);
        dy = bone[1] - (f.y >> 4);
        dz = bone[2] - (f.z >> 4);
      } else {
        const Point& home = s.homes[0];
        dx = (home[0] - f.x) >> 4;
        dy = (home[1] - f.y) >> 4;
        dz = (home[2] - f.z) >> 4;
      }
      const auto h = static_cast<std::int32_t>(scaled_distance(dx, dz, 0) >> 12);
      const std::int32_t yaw = maths::atan2(dx, dz), pitch = maths::atan2(dy, h);
      f.vx = static_cast<std::int16_t>(f.vx + ((sin(world, yaw) * 5) >> 8));
      f.vz = static_cast<std::int16_t>(f.vz + ((cos(world, yaw) * 5) >> 8));
      f.vy = static_cast<std::int16_t>(f.vy + ((sin(world, pitch) * 5) >> 9));
      // Ends the chase after a random age above 80 to 143, or sooner if a new chase is rolled past
      // 80. State 5 does not go through move_fly, so that roll cannot restart it.
      if (static_cast<std::int32_t>((draw(world) & 0x3F) + 80) < f.age || (chase && f.age > 80)) {
        f.state = static_cast<std::uint8_t>(1 + draw(world) % 3);
        f.age = 0;
      } else {
        ++f.age;
      }
      break;
    }
    default: break;
  }
}

// The fade brightness of a fly: the camera's distance fade is not kept, so
// the fade adds nothing and the level rests at its floor.
std::int32_t fly_brightness(const Stamp& stamp) {
  // As k starts at 1, k >> 3 is 0: the result is 1 for weather looks 1, 4 and 10 and 0 for the
  // rest.
  std::int32_t k = 1;
  const std::uint8_t l = stamp.weather_look;
  const bool kept = l == 1 || l == 4 || l == 10;
  if (stamp.environment_look & 1) {
    if (!kept) k = (l == 7 || l == 9 || l == 11) ? 0 : k >> 3;
  } else if (!kept) {
    k = 0;
  }
  return k;
}

}  // namespace

// Ages the fly and picks one of states 1 to 3 at random once the age passes base plus 0 to spread
// - 1. A chase overrides that choice. The spread is a divisor and must not be 0.
void move_fly(State& s, std::size_t index, bool chase, world::World& world, std::int32_t spread, std::int32_t base) {
  Fly& f = s.flies[index];
  if (base + static_cast<std::int32_t>(draw(world) % static_cast<std::uint32_t>(spread)) < f.age) {
    f.state = static_cast<std::uint8_t>(1 + draw(world) % 3);
    f.age = 0;
  } else {
    ++f.age;
  }
  if (chase) {
    f.state = 5;
    f.age = 0;
  }
}

void particles(world::World& world, StepIo&, bool set_up) {
  State& s = st(world);
  if (set_up) {
    s.bugs_on = 1;
    s.flies_on = 1;
    if (s.flies.size() < FLIES) s.flies.resize(FLIES);
    if (s.bugs.size() < BUGS) s.bugs.resize(BUGS);
    s.particle_mode = 2;
    weather::add_extra_bits(world);
    s.homes = HOMES;
    for (std::size_t i = 0; i < s.bugs.size(); ++i) {
      Bug& b = s.bugs[i];
      // Bugs 0 to 19 get home 1, 20 to 39 home 2 and 40 to 59 home 3. The cap keeps a longer list
      // within the homes.
      const Point& home = s.homes[std::min<std::size_t>(i / 20 + 1, 3)];
      const std::uint32_t r1 = draw(world), r2 = draw(world);
      // Scattered from -2048 to 2047 around the home on x and z, at rest and in state 1.
      b = Bug{home[0] + static_cast<std::int32_t>(r1 & 0xFFF) - 0x800, home[1],
              home[2] + static_cast<std::int32_t>(r2 & 0xFFF) - 0x800, 0, 0, 1, 0};
    }
    for (Fly& f : s.flies) {
      const std::uint32_t r1 = world.random.next(), r2 = world.random.next(), r3 = world.random.next();
      // Folds r >> 17, at most 0x7FFF, into a span of 0x5000. Below 0xA0000000 the shifted value
      // is under 0x5000 and loses 0x2800; above, it loses 0x5000 more. The offset stays between
      // -0x2800 and 0x27FF.
      const auto k = [](std::uint32_t r) { return r < 0xA0000000u ? 0x2800 : 0x7800; };
      f.x = -0x102000 + static_cast<std::int32_t>(r1 >> 17) - k(r1);
      f.y = -5734 - static_cast<std::int32_t>((r2 >> 17) & 0x3FFF);
      f.z = 999833 + static_cast<std::int32_t>(r3 >> 17) - k(r3);
      f.vx = f.vz = 0;
      f.state = 1;
    }
    return;
  }
  if (s.particle_mode == 0) return;
  // Leaving here keeps the old stamp, so hand_over draws nothing in this frame.
  if (far_from(world, s.homes[0]) >= FAR && far_from(world, s.homes[1]) >= FAR) return;
  const bool paused = (weather::paused(world) & 1) != 0;
  if (s.bugs_on) {
    for (std::size_t i = 0; i < s.bugs.size(); ++i) {
      if (paused) continue;
      step_bug(world, s.bugs[i], s.homes[std::min<std::size_t>(i / 20 + 1, 3)]);
    }
  }
  if (s.flies_on) {
    for (std::size_t i = 0; i < s.flies.size(); ++i) {
      if (paused) {
        // A paused fly still uses up one random number; a paused bug uses none.
        world.random.next();
        continue;
      }
      // About one chance in 65 for each fly at each step.
      const bool chase = draw(world) % 65 == 64;
      step_fly(world, s, i, chase);
    }
  }
  // Written even when paused, so the swarm is still drawn, standing still. The tick count is what
  // hand_over compares to tell whether this ran in the present frame.
  s.stamp = {static_cast<std::uint32_t>(world.clock.ticks), static_cast<std::uint32_t>(world.clock.frame_sum),
             weather::look(world), weather::paused(world), world.environment.look};
}

void hand_over_bugs(engine::scene::Item& out, std::uint64_t kind, std::uint64_t index, const Point& place,
                    std::int32_t depth, std::int32_t column, engine::scene::PictureName picture,
                    std::int32_t size_scale, std::uint32_t colour, std::uint8_t blend) {
  namespace items = effects::items;
  out = items::base();
  // Band j serves from a quarter metre of view depth for each step, at
  // 16 - j of the game's screen pixels (3 for the last), on the item's own
  // texel corners.
  std::array<items::Band, 14> bands;
  for (std::uint32_t j = 0; j < bands.size(); ++j) {
    bands[j] = {picture, std::nullopt, static_cast<float>(j) / 4.0f, static_cast<float>(j <= 12 ? 16 - j : 3)};
  }
  items::looks_of(bands, out.looks);
  // One pixel less for every 64 of depth: 16 at depth 0, 14 at 128, 4 at 831, and 3 from 832 on.
  const std::int32_t m = depth < 832 ? 16 - depth / 64 : 3;
  const float size = frame::units::grid_size(depth) * static_cast<float>(m) / static_cast<float>(size_scale);
  engine::scene::Sprite sprite;
  sprite.centre = frame::units::world_place(place[0], place[1], place[2]);
  sprite.width = sprite.height = size;
  sprite.places = items::places(column, 240, column + 16, 240, column, 255, column + 16, 255);
  out.shape = sprite;
  out.picture = picture;
  // The kind fills the top 16 bits, so bug 5 and fly 5 get different ids.
  out.id = (kind << 48) | index;
  // A colour byte of 0x80 becomes 1.0, so 0x808080 leaves the picture's colours as they are.
  out.colour = {static_cast<float>(colour & 0xFF) / 128.0f, static_cast<float>((colour >> 8) & 0xFF) / 128.0f,
                static_cast<float>((colour >> 16) & 0xFF) / 128.0f, 0};
  out.layer = 0;
  out.blend = engine::scene::blend_of(blend);
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  const State* s = peek<State>(world.place);
  if (!s || s->stamp.frame != static_cast<std::uint32_t>(world.clock.ticks) || s->stamp.environment_look == 2) return;
  const auto& context = world.effects.context;
  const std::int32_t scale = context.projection < 2 ? 1 : context.projection;
  // The column moves on 16 texels at every second step, and each index starts one column further.
  // With steps at 6 it is 48; index 2 gives 80, which the callers' 0x30 mask turns into 16. A
  // pause holds it at 0.
  const std::int32_t c0 = (s->stamp.paused & 1) ? 0 : 16 * static_cast<std::int32_t>((s->stamp.steps >> 1) & 0xF);
  const auto column = [&](std::size_t i) { return (c0 + 16 * static_cast<std::int32_t>(i)) & 0xFF; };
  // Named once: a name is looked up under a lock.
  static const engine::scene::PictureName bugs = effects::items::picture("bugs"),
                                          flies = effects::items::picture("flies");
  // Reused for every insect, since hand_over_bugs starts it over from the base item each time.
  engine::scene::Item item;
  if (s->bugs_on) {
    for (std::size_t i = 0; i < s->bugs.size(); ++i) {
      const Bug& b = s->bugs[i];
      const std::int32_t w = std::max(effects::view::depth(context, b.x, b.y, b.z), 0);
      // A negative depth was raised to 0 above, so bugs behind the view are dropped here along
      // with those too near.
      if (w < 264 || w >= 8184) continue;
      hand_over_bugs(item, 54, i, {b.x, b.y, b.z}, w, (column(i) & 0x30) | 0x40, bugs, scale, 0x808080, 2);
      frame.hand_item(item);
    }
  }
  if (s->flies_on) {
    const std::int32_t k = fly_brightness(s->stamp);
    const auto flakes = weather::flake_colours(world);
    std::uint32_t colour = 0;
    // Packs the three channels with the first in the lowest byte, the order hand_over_bugs unpacks
    // them in.
    for (std::size_t c = 0; c < 3; ++c) colour |= static_cast<std::uint32_t>((flakes[c] + k) & 0xFF) << (8 * c);
    for (std::size_t i = 0; i < s->flies.size(); ++i) {
      const Fly& f = s->flies[i];
      const std::int32_t g = effects::view::depth(context, f.x, f.y, f.z);
      if (g < 8 || g >= 8184) continue;
      hand_over_bugs(item, 53, i, {f.x, f.y, f.z}, std::max(g, 0), column(i) & 0x30, flies, scale, colour, 0);
      frame.hand_item(item);
    }
  }
}

}  // namespace game::maps::places::map0_s00
