// Handing the effect slots to the frame: the side lists' items, then every
// slot in order by its variant. The World is only read.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "game/src/effects/blood.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::slots {

namespace {

using engine::scene::Blend;
using engine::scene::Decal;
using engine::scene::Frame;
using engine::scene::id_of;
using engine::scene::Item;
using engine::scene::Shaded;
using engine::scene::Sprite;
using engine::scene::Streak;
using items::Name;

// Holds the picture and light names the functions below put on their items, so that they are
// looked up once and not for every item.
struct Names {
  Name water_sheet = items::picture("water_sheet"), wave = items::picture("DWAVE"), shine = items::picture("shine"),
       switch_glow = items::picture("switch_glow"), strands = items::picture("strands"),
       gunfire = items::picture("gunfire"), blood_4 = items::picture("blood_4"), blood_0 = items::picture("blood_0"),
       blood_shape = items::picture("blood_shape"), glass = items::picture("glass"), slime = items::picture("slime"),
       fire_flakes = items::picture("fire_flakes"), fire_smoke = items::picture("fire_smoke"),
       water_drops = items::picture("water_drops"), shimmer_water = items::picture("shimmer_water");
  Name ufo_light = items::light("ufo-light"), boiler_glow = items::light("boiler-glow"),
       gunfire_light = items::light("gunfire"), fire = items::light("fire"), smoke = items::light("smoke"),
       sewer_key = items::light("sewer-key");
};
const Names& names() {
  // Built on the first call and kept until the program ends.
  static const Names n;
  return n;
}

// Packs the tint with red in bits 16 to 23 and blue lowest, the order smoke takes apart again with
// its shifts.
std::uint32_t light_colour(const world::World& world) {
  const auto& t = world.environment.final.light_tint;
  return (std::uint32_t{t[0]} << 16) | (std::uint32_t{t[1]} << 8) | t[2];
}

engine::scene::Rgb grey_rgb(std::uint8_t g) { return {g, g, g}; }

// The game's normalised square root of v (about 64 × √v).
std::int32_t strand_length(std::uint32_t v) {
  // Zero has no leading one bit to normalise by, so it is answered before the count.
  if (v == 0) return 0;
  const int c = std::countl_zero(v);
  // The shift is kept even so that the root can be scaled back by a whole number of bits. For v =
  // 4096, e is 18, m is 64 and r is 4096; the result is 64 * 64 = 4096.
  const int e = c & ~1;
  const std::uint64_t m = v > 255 ? v >> (24 - e) : std::uint64_t{v} << (e - 24);
  const std::uint64_t target = m << 18;
  // The floating-point root is only a first guess. The two loops after it settle on the exact
  // whole root, so that rounding cannot change the result.
  std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(target)));
  while (r * r > target) --r;
  while ((r + 1) * (r + 1) <= target) ++r;
  const int shift = 15 - c / 2;
  const std::uint64_t scaled = shift >= 0 ? r << shift : r >> -shift;
  return static_cast<std::int32_t>(64 * (scaled >> 12));
}

void strands(const world::World& world, Frame& frame) {
  const auto& fx = world.effects;
  const auto& c = fx.context;
  // The looks stay in the list after their step, so the stamp tells whether they belong to this
  // one.
  if (fx.strand_stamp != static_cast<std::uint32_t>(world.clock.ticks)) return;
  for (std::size_t i = 0; i < fx.strand_looks.size(); ++i) {
    const auto& s = fx.strand_looks[i];
    const std::int32_t ax = (s.near_x - s.far_x) >> 6, az = (s.near_z - s.far_z) >> 6;
    const auto v = static_cast<std::uint32_t>(ax * ax) + static_cast<std::uint32_t>(az * az);
    const std::int32_t len = strand_length(v);
    // A least width that shrinks as the strand spreads out horizontally: 24 at length 0, 12 at
    // 2048 and nothing from 4096 on. A strand hanging straight down therefore stays visible.
    const std::int32_t floor = ((4096 - len) * 24) >> 12;
    const std::int32_t dn = view::depth_scene(c, s.near_x, s.near_y, s.near_z);
    const std::int32_t df = view::depth_scene(c, s.far_x, s.far_y, s.far_z);
    const std::int32_t p = std::max(c.projection, 1);
    // The width follows depth over projection, which keeps it about even on the screen, with the
    // nearer end counted three times. Depths of 4000 and 8000 with a projection of 320 give 5000 /
    // 320 = 15.
    const std::int32_t w = std::max(((3 * std::min(dn, df) + std::max(dn, df)) >> 2) / p, floor);
    const std::int32_t lit =
        view::lit_level(world, (s.near_x + s.far_x) / 2, (s.near_y + s.far_y) / 2, (s.near_z + s.far_z) / 2);
    // A light level of 64 already gives the strand's full brightness, and more light adds nothing.
    // Level 32 with brightness 100 gives 50.
    const std::int32_t level = std::min((lit * s.brightness) >> 6, static_cast<std::int32_t>(s.brightness));
    Streak st;
    st.colours = {grey_rgb(128), grey_rgb(128)};
    st.near_end = frame::units::grid_place(s.near_x, s.near_y, s.near_z);
    st.far_end = frame::units::grid_place(s.far_x, s.far_y, s.far_z);
    st.width = static_cast<float>(w) / 128.0f;
    // Each look is a strip 12 rows apart in the picture, of which 12 rows from t to t + 11 are
    // used.
    const std::int32_t t = 12 * s.look;
    st.places = items::places(0, t, 0, t + 11, 127, t, 127, t + 11);
    Item it = items::base();
    it.shape = st;
    it.picture = names().strands;
    // slime_drop uses the same group with plain slot numbers; the added 65536 keeps the strands
    // clear of those.
    it.id = id_of(0x4A, 65536 + i);
    it.colour = items::grey(level);
    it.blend = Blend::AddQuarter;
    frame.hand_item(it);
  }
}

// Draws the flame as six flat quads around one axis, each starting at the flame's place and
// reaching b_len along its own tilted direction.
void flame(const world::World& world, Frame& frame, std::size_t k, const GunfireFlame& f) {
  std::int32_t a_half = 81, b_len = 737, wobble = 192;
  switch (f.weapon) {
    // The weapon chooses half the width, the length and how far the six quads lean away from the
    // common axis.
    case 15: case 18: case 19: a_half = 163; b_len = 819; wobble = 256; break;
    case 16: a_half = 204; b_len = 655; wobble = 384; break;
    default: break;
  }
  const maths::Sines sines = world.data->tables.sine;
  // Mirroring swaps the left and right texture edges and leaves the corners alone.
  const std::int32_t ua = f.mirror != 0 ? 255 : 224, ub = f.mirror != 0 ? 224 : 255;
  const bool dim = (world.effects.look & 3) == 0;
  for (std::int32_t b = 0; b < 6; ++b) {
    // Multiplying before dividing spreads the rounding over the turn: from a base of 0 the quads
    // stand at 0, 682, 1365, 2048, 2730 and 3413.
    const std::int32_t a = f.base_angle + 4096 * b / 6;
    const maths::Angles angles{(f.tilt - 1024) + ((wobble * maths::cos(sines, a)) >> 12),
                               f.second_tilt + ((wobble * maths::sin(sines, a)) >> 12), a};
    maths::Matrix m{};
    maths::rotation(m, sines, angles, 2);
    std::array<std::int32_t, 3> c1{}, c3{};
    for (std::size_t r = 0; r < 3; ++r) {
      // Column 0 of the rotation is the direction across the quad and column 2 the direction along
      // it.
      c1[r] = m[r][0];
      c3[r] = m[r][2];
    }
    const std::array<std::int32_t, 3> mz{f.x, f.y, f.z};
    Decal d;
    for (std::size_t r = 0; r < 3; ++r) {
      const std::int32_t bc = (b_len * c3[r]) >> 12, ac = (a_half * c1[r]) >> 12;
      // Corners 0 and 1 are the far end, 2 and 3 the end at the flame's place. The texture places
      // below follow the same order.
      d.corners[0][r] = frame::units::world_size(mz[r] + bc - ac);
      d.corners[1][r] = frame::units::world_size(mz[r] + bc + ac);
      d.corners[2][r] = frame::units::world_size(mz[r] - ac);
      d.corners[3][r] = frame::units::world_size(mz[r] + ac);
    }
    d.places = items::places(ua, 128, ub, 128, ua, 159, ub, 159);
    Item it = items::base();
    it.shape = d;
    it.picture = names().gunfire;
    it.light = names().gunfire_light;
    // Six ids per slot, so that flames in neighbouring slots cannot overlap.
    it.id = id_of(0x48, 6 * k + static_cast<std::uint64_t>(b));
    it.colour = dim ? std::array<float, 4>{0.375f, 0.375f, 0.125f, 0} : std::array<float, 4>{0.75f, 0.75f, 0.5f, 0};
    it.blend = Blend::Add;
    frame.hand_item(it);
  }
}

// Draws one puff as a single tinted sprite, or as two fogged sprites on top of each other when the
// low two bits of look are zero.
void smoke(const world::World& world, Frame& frame, std::size_t k, const GunSmoke& s) {
  const std::int32_t a = s.age_shown, sp = s.spread_shown;
  const std::int32_t l = s.weapon == 20 || s.weapon == 21 ? 1638 : 1433;
  // A quick rise over the first eighth of the life, then a slow fall. With l = 1638, age 102 gives
  // 31 + 48 = 79, age 204 gives 120 - 14 = 106 and age 1638 gives 0.
  const std::int32_t level = a < l / 8 ? a * 512 / l + 48 : std::max(120 - a * 120 / l, 0);
  Sprite sprite;
  sprite.centre = frame::units::world_place(s.x, s.y, s.z);
  // The mask drops the lowest bit to keep the size even, and the added 32 keeps a fresh puff from
  // having no size.
  sprite.width = sprite.height = frame::units::grid_size(((sp >> 5) & 0x7FE) + 32);
  const std::int32_t v = 160 + 32 * s.tint;
  sprite.places = items::places(224, v, 255, v, 224, v + 31, 255, v + 31);
  Item it = items::base();
  it.shape = sprite;
  it.blend = Blend::Add;
  if ((world.effects.look & 3) != 0) {
    const std::uint32_t lc = light_colour(world);
    // Scales one colour byte by level / 128. The level stays below 128, so the result cannot pass
    // 255.
    const auto ch = [&](int shift) { return ((((lc >> shift) & 0xFF) * static_cast<std::uint32_t>(level)) >> 7) & 0xFF; };
    it.picture = names().blood_4;
    it.id = id_of(0x49, 2 * k);
    it.colour = items::rgb((ch(16) << 16) | (ch(8) << 8) | ch(0));
    frame.hand_item(it);
    return;
  }
  // The answer packs two colours: the low 24 bits colour the first item and the next 24 the
  // second.
  const std::uint64_t w = world.fog.colours(static_cast<std::uint8_t>(std::clamp(level, 0, 255)),
                                            view::depth(world.effects.context, s.x, s.y, s.z) * 16, light_colour(world));
  it.picture = names().blood_shape;
  it.mode = 1;
  it.colour = items::rgb(static_cast<std::uint32_t>(w) & 0xFFFFFF);
  it.id = id_of(0x49, 2 * k);
  frame.hand_item(it);
  // The same item is reused, so shape and blend carry over. Picture, mode, colour and id must all
  // be changed before it is handed on again.
  it.picture = names().blood_4;
  it.mode = 2;
  it.colour = items::rgb(static_cast<std::uint32_t>(w >> 24) & 0xFFFFFF);
  it.id = id_of(0x49, 2 * k + 1);
  frame.hand_item(it);
}

void glass(const world::World& world, Frame& frame, std::size_t k, const GlassPiece& p) {
  const auto& fx = world.effects;
  // For a look below 23 this unsigned subtraction wraps to a huge number. The test on the next
  // line rejects such a look before the index is used.
  const std::size_t place = static_cast<std::size_t>(p.look) - 23;
  if (fx.glass.ready == 0 || p.look < 23 || place >= fx.glass_places.size()) return;
  const GlassPlace& at = fx.glass_places[place];
  // The upper three of the low seven bits give a growth step from 0 to 7.
  const std::int32_t s = (p.state & 0x7F) >> 4;
  // The half size grows with the square of the step: a size of 64 gives 16 at step 0, 32 at step 2
  // and 212 at step 7.
  const std::int32_t h = (at.size * (s * s + 4)) >> 4;
  maths::Matrix m{};
  maths::rotation(m, world.data->tables.sine, {p.pitch, p.yaw, 0}, 2);
  const std::array<std::int32_t, 3> centre{at.x + p.x, p.y, at.z + p.z};
  std::array<std::array<std::int32_t, 3>, 4> q{};
  for (std::size_t r = 0; r < 3; ++r) {
    // Columns 0 and 1 of the rotation span the pane, so the four corners are the centre plus or
    // minus each of them.
    const std::int32_t a = (h * m[r][0]) >> 12, b = (h * m[r][1]) >> 12;
    q[0][r] = centre[r] - a + b;
    q[1][r] = centre[r] + a + b;
    q[2][r] = centre[r] - a - b;
    q[3][r] = centre[r] + a - b;
  }
  Decal d;
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    d.corners[i] = frame::units::world_place(q[i][0], q[i][1], q[i][2]);
    // A corner behind the eye counts as depth 0, so it cannot pull the sum below zero.
    sum += std::max(view::depth(fx.context, q[i][0], q[i][1], q[i][2]), 0);
  }
  // Four times the sum of four depths is sixteen times their average, the scale smoke also passes
  // to the fog. The lowest four bits are cleared.
  const auto depth = static_cast<std::int32_t>((sum * 4) & ~std::int64_t{15});
  const std::uint64_t w = world.fog.colours(128, depth, light_colour(world));
  // The low four bits pick one of sixteen cells of 16 by 16 texels. State 0x26 gives u = 32 and v
  // = 16, and a growth step of 2.
  const std::int32_t u = 16 * (p.state & 3), v = 16 * ((p.state >> 2) & 3);
  d.places = items::places(u, v, u + 15, v, u, v + 15, u + 15, v + 15);
  Item it = items::base();
  it.shape = d;
  it.picture = names().glass;
  it.id = id_of(0x38, k);
  it.dithered = 0;
  it.nearer = 24.0f;
  // Takes the second of the two fog colours, as smoke does for its second item.
  it.colour = items::rgb(static_cast<std::uint32_t>(w >> 24) & 0xFFFFFF);
  it.blend = Blend::Add;
  frame.hand_item(it);
}

void slime_drop(const world::World& world, Frame& frame, std::size_t k, const SlimeDrop& d) {
  // Drops are skipped by distance along x plus distance along z, height left out. The 64-bit
  // differences cannot overflow.
  if (std::llabs(std::int64_t{world.corve.x} - d.x) + std::llabs(std::int64_t{world.corve.z} - d.z) > 81920) return;
  Item it = items::base();
  it.picture = names().slime;
  it.id = id_of(0x4A, k);
  it.blend = Blend::AddQuarter;
  // The drop's place is in sixteenths of the unit that the light test and grid_place take.
  const std::int32_t px = d.x >> 4, py = d.y >> 4, pz = d.z >> 4;
  const std::int32_t lit = view::lit_level(world, px, py, pz);
  if ((d.landed & 1) != 0) {
    // Once the drop has landed, fall_speed serves as the time by which the stain spreads, changes
    // its cell and fades.
    const std::int32_t t = d.fall_speed, s = d.size;
    // The stain starts at 8 and stops at the drop's size: with size 64 and t = 1228 it is 32 + 8 =
    // 40.
    const std::int32_t h = std::min(t * s / 2456 + 8, s);
    const std::int32_t gone = ((t - world.effects.context.dt) * 16) / 1228;
    // gone reaches 255 when 19572 has passed, and the stain then stays black instead of going
    // negative.
    const std::int32_t f = gone >= 255 ? 0 : 255 - gone;
    const std::int32_t level = std::min((lit * f) >> 7, f);
    Decal dc;
    dc.corners = {frame::units::grid_place(px - h, py, pz + h), frame::units::grid_place(px + h, py, pz + h),
                  frame::units::grid_place(px - h, py, pz - h), frame::units::grid_place(px + h, py, pz - h)};
    // The row moves on every 2456 and stops at the eighth cell. Bit 3 of look chooses the column,
    // and its low three bits go to turned_cell.
    dc.places = items::turned_cell((d.look & 8) != 0 ? 0 : 32, 32 * std::min(t / 2456, 7), d.look & 7u);
    it.shape = dc;
    it.colour = items::grey(level, 0.0625f);
  } else {
    Sprite sp;
    sp.centre = frame::units::world_place(d.x, d.y, d.z);
    sp.width = 1.0f / 32.0f;
    sp.height = frame::units::grid_size(2 * (world.effects.slime_stretch >> 9) + 18);
    sp.places = items::places(0, 0, 31, 0, 0, 31, 31, 31);
    it.shape = sp;
    // Light 128 reaches the cap, as 128 * 49 / 32 = 196.
    it.colour = items::grey(std::min(lit * 49 / 32, 196), 0.03125f);
  }
  frame.hand_item(it);
}

// Draws a flying blob as a row of smaller ones trailing behind it, with more of them as its life
// runs down.
void acid_blob(const world::World& world, Frame& frame, std::size_t k, const AcidBlob& b) {
  if (world.effects.acid_ready == 0 || b.flying == 0) return;
  const bool hard = world.save.difficulty == 1;
  const std::int32_t y = world.map.name == "map4_s03" ? (hard ? 0x5000 : 0x3800) : (hard ? 0x5800 : 0x3C00);
  // Measures how long the trail has become. At the rate 0x3C00, with 400 of life used, it is 1500
  // * 17 = 25500, so n is 12 and base is 12282. The cap allows at most 18 blobs.
  const std::int32_t s = std::min((y * (0x6000 - b.last_life)) >> 12, 2252) * 17;
  // Slightly negative values pass and give one blob, because the division truncates to zero.
  if (s < -2251) return;
  const std::int32_t n = s / 2252 + 1;
  const std::int32_t base = (s / 2252) * 410 + 7772;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t s1 = maths::sin(sines, -b.pitch), s2 = maths::sin(sines, 1024 - b.pitch);
  // Half a turn is added to the heading here, and s4 is minus its cosine, so the trail runs
  // horizontally against the flight.
  const std::int32_t s3 = maths::sin(sines, b.heading + 2048), s4 = maths::sin(sines, b.heading - 1024);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t d = i * 2252 / 18;
    const std::int32_t x = b.last_x + ((s3 * ((s2 * d) >> 12)) >> 12);
    const std::int32_t yy = b.last_y + ((s1 * d) >> 12);
    const std::int32_t z = b.last_z + ((s4 * ((s2 * d) >> 12)) >> 12);
    const std::int32_t shade = acid::blob_shade(world, n, b.last_life, b.last_size, i, x, yy, z);
    // Sizes fall evenly along the trail, and the last blob comes out at 7772 / 18 = 431 whatever n
    // is. With at most 18 blobs the low five bits of the id never reach 31, the number acid_splash
    // takes.
    acid::blob_items(frame, 32 * k + static_cast<std::uint64_t>(i), x, yy, z, (base - 410 * i) / 18,
                     static_cast<std::uint32_t>(i), shade >> 2, shade, 0.125f);
  }
}

void acid_splash(const world::World& world, Frame& frame, std::size_t k, const AcidSplash& s) {
  if (world.effects.acid_ready == 0) return;
  const std::int32_t a = s.age, c = s.look;
  // Brightness climbs to c at age 1638 and then falls at a rate that would take another 4096 to
  // empty. With c = 200, age 819 gives 100.
  const std::int32_t ramp = a < 1639 ? a * c / 1638 : c - (((a - 1638) * c) >> 12);
  const std::int32_t g = ramp * view::lit_level(world, s.x >> 4, s.y >> 4, s.z >> 4);
  const std::int32_t size = (((5 * (a / 2)) / 7 + 2048) * s.speed) >> 12;
  // Uses the last of the slot's 32 ids, which a blob's trail leaves free.
  acid::blob_items(frame, 32 * k + 31, s.x, s.y, s.z, size, static_cast<std::uint32_t>(~c) & 3u, g >> 9, g >> 8,
                   s.on_player != 0 ? 0.5f : 0.0625f);
}

// Answers whether the bit was drawn (the frame's burning record is then the fire's).
bool fire_bit(const world::World& world, Frame& frame, std::size_t k, const FireBit& b) {
  const auto& fx = world.effects;
  // Frame 255 marks a bit with nothing to show. Answering false here keeps it from counting as
  // burning.
  if (b.frame == 255 || fx.fire_flakes.ready == 0) return false;
  const auto& c = fx.context;
  // At least 1, because the size test divides by it.
  const std::int64_t d = std::max(view::depth(c, b.x, b.y, b.z), 1);
  const std::int64_t p = c.projection;
  // Keeps a distant bit from shrinking below min_size on the screen. With p = 320, size 64 and d =
  // 4096 it would show as 5; if min_size is 10, the size becomes 10 * 4096 / 320 = 128.
  const float size = frame::units::grid_size(p * b.size / d >= b.min_size ? std::int64_t{b.size}
                                                                          : b.min_size * d / std::max<std::int64_t>(p, 1));
  Sprite sp;
  sp.centre = frame::units::world_place(b.x, b.y, b.z);
  sp.width = sp.height = size;
  Item it = items::base();
  switch (b.frame) {
    case 0: {
      const std::int32_t u = b.cell >= 2 ? 64 : 0, v = b.cell >= 3 ? 72 : 8;
      // The corners are listed from the far end back, which shows the cell turned by half a turn.
      sp.places = items::places(u + 63, v + 63, u, v + 63, u + 63, v, u, v);
      it.picture = names().fire_flakes;
      it.blend = Blend::AddQuarter;
      it.light = names().fire;
      break;
    }
    case 1:
      sp.places = items::places(7, 7, 0, 7, 7, 0, 0, 0);
      it.picture = names().fire_smoke;
      // The two smoke frames darken what is behind them and carry no fire light, unlike the flake
      // frames.
      it.blend = Blend::Subtract;
      break;
    case 2:
      sp.places = items::places(0, 72, 63, 72, 0, 135, 63, 135);
      it.picture = names().fire_smoke;
      it.blend = Blend::Subtract;
      break;
    default:
      sp.places = items::places(0, 0, 7, 0, 0, 7, 7, 7);
      it.picture = names().fire_flakes;
      it.blend = Blend::Average;
      it.light = names().fire;
      break;
  }
  it.shape = sp;
  it.colour = {static_cast<float>(b.colour[0]) / 128.0f, static_cast<float>(b.colour[1]) / 128.0f,
               static_cast<float>(b.colour[2]) / 128.0f, 0};
  // The fire bits are the burning: the drawing sizes them by its fire's look.
  it.burning = true;
  it.id = id_of(0x40, k);
  frame.hand_item(it);
  return true;
}

void steam_puff(const world::World& world, Frame& frame, std::size_t k, const SteamPuff& p) {
  // A puff takes its slot before it has anything to show; only the value 1 is drawn.
  if (p.shown != 1) return;
  Sprite sp;
  sp.centre = frame::units::world_place(p.x, p.y, p.z);
  // Its size in 256ths of a world unit.
  sp.width = sp.height = frame::units::world_size(static_cast<double>(p.size) * 2 / 256);
  // Rows are 32 texels high and start at 160, in the same column of the picture that smoke uses.
  const std::int32_t v = 160 + 32 * p.row;
  sp.places = items::places(224, v, 255, v, 224, v + 31, 255, v + 31);
  Item it = items::base();
  it.shape = sp;
  it.picture = names().blood_4;
  it.colour = items::grey(p.shade, frame::units::grid_size(world.effects.steam.depth_bias));
  it.blend = Blend::Add;
  it.id = id_of(0x3C, k);
  // Goes to the frame together with its light name, not through hand_item as the other effects do.
  frame.hand_light(it, names().smoke);
}

// Corners and texels are already worked out in the slot, so they are only converted here and no
// World is needed.
void water_run(Frame& frame, std::size_t k, const WaterRun& r) {
  if (r.shown != 1) return;
  Decal d;
  for (std::size_t i = 0; i < 4; ++i) {
    d.corners[i] = frame::units::world_place(r.corners[i][0], r.corners[i][1], r.corners[i][2]);
    d.places[i] = {static_cast<float>(r.texels[i][0]), static_cast<float>(r.texels[i][1])};
  }
  Item it = items::base();
  it.shape = d;
  it.picture = names().water_drops;
  it.colour = items::grey(r.shade);
  it.nearer = -1.0f;
  it.blend = Blend::Add;
  it.id = id_of(0x3D, k);
  frame.hand_item(it);
}

void water_splash(const world::World& world, Frame& frame, std::size_t k, const WaterSplash& s) {
  if (s.shown != 1 || (world.effects.water_drops.ready & 1) == 0) return;
  Sprite sp;
  // The place is in sixteenths of the unit tilt is measured in, so 8 * tilt is half the sprite's
  // height. One edge therefore stays at s.y however tall the splash grows.
  sp.centre = frame::units::world_place(s.x, s.y - 8 * s.tilt, s.z);
  sp.width = frame::units::grid_size(2 * s.size);
  sp.height = frame::units::grid_size(s.tilt);
  const std::int32_t v = 32 * s.row;
  sp.places = items::places(0, v, 63, v, 0, v + 31, 63, v + 31);
  Item it = items::base();
  it.shape = sp;
  it.picture = names().water_drops;
  it.colour = items::grey(s.shade);
  it.nearer = -1.0f;
  it.blend = Blend::Add;
  it.id = id_of(0x42, k);
  frame.hand_item(it);
}

void shimmer(const world::World& world, Frame& frame, std::size_t k, const ShimmerLight& s) {
  // Drawn only while corve is in the part of the map where x is at most -0x50000 and z is not
  // negative, and not when both low bits of look are set.
  if (world.corve.x > -0x50000 || world.corve.z < 0 || (world.effects.look & 3) == 3) return;
  Item it = items::base();
  if ((s.on & 1) != 0) {
    // Half the side of the square, so the shadow is three times size across.
    const std::int32_t h = (s.size * 3) >> 1;
    Decal d;
    d.corners = {frame::units::world_place(s.x - h, s.y, s.z + h), frame::units::world_place(s.x + h, s.y, s.z + h),
                 frame::units::world_place(s.x - h, s.y, s.z - h), frame::units::world_place(s.x + h, s.y, s.z - h)};
    const std::int32_t v = 160 + 32 * s.row;
    d.places = items::places(224, v, 255, v, 224, v + 31, 255, v + 31);
    it.shape = d;
    it.picture = names().blood_0;
    it.blend = Blend::SubtractHeld;
    // Full strength up to size 2048, then fading as the square grows: 3072 gives 8 and 4096 gives
    // 0.
    it.colour = items::grey(std::min(std::max((0x20000 - 32 * s.size) >> 12, 0), 16), -0.5f);
    it.id = id_of(0x4E, k);
    frame.hand_item(it);
    return;
  }
  // The light is tested at one fixed point for the whole pattern, which therefore appears and
  // disappears as one.
  if (view::lit_level(world, -23552, 128, 2073) < 129) return;
  it.picture = names().shimmer_water;
  it.light = names().sewer_key;
  it.colour = {0.0625f, 0, 0, -0.5f};
  it.blend = Blend::Add;
  for (std::int32_t r = 0; r < 4; ++r) {
    for (std::int32_t c = 0; c < 4; ++c) {
      // Tiles are 3072 apart and 0.75 wide in the frame's unit. As 4096 makes one such unit,
      // neighbours meet without a gap.
      const float x0 = frame::units::world_size(3072 * c - 382976), x1 = x0 + 0.75f;
      const float z0 = frame::units::world_size(39321 - 3072 * r), z1 = z0 - 0.75f;
      Decal d;
      d.corners = {engine::scene::Vec3{x0, 0.5f, z0}, engine::scene::Vec3{x1, 0.5f, z0},
                   engine::scene::Vec3{x0, 0.5f, z1}, engine::scene::Vec3{x1, 0.5f, z1}};
      // Each tile shows its own 8 by 8 part of the 32 by 32 cell, so the sixteen together make up
      // one picture.
      const std::int32_t u = 224 + 8 * c, v = 160 + 32 * s.row + 8 * r;
      d.places = items::places(u, v, u + 7, v, u, v + 7, u + 7, v + 7);
      it.shape = d;
      it.id = id_of(0x4E, 256 * k + 128 + 4 * static_cast<std::uint64_t>(r) + static_cast<std::uint64_t>(c));
      frame.hand_item(it);
    }
  }
}

}  // namespace

// Fills the frame in a fixed order: water sheet, wave layer, light points, switch glows, strands,
// then the slots. Each slot is dispatched to the function for its variant, with its index as the
// base of the item's id.
void hand_over(const world::World& world, engine::scene::Frame& frame) {
  const auto& fx = world.effects;
  // 1. only a step whose slots were stepped hands them
  if (fx.context.long_blood == 2 || fx.last_stepped != static_cast<std::uint32_t>(world.clock.ticks)) return;
  const Names& n = names();
  // 2. the water's sheet
  if ((fx.systems & WATER_RUNS) != 0 && fx.water_drops.ready == 1) {
    for (const auto& q : fx.water.sheet) {
      Shaded s;
      for (std::size_t i = 0; i < 4; ++i) {
        s.colours[i] = grey_rgb(q.shades[i]);
        s.corners[i] = frame::units::world_place(q.corners[i][0], q.corners[i][1], q.corners[i][2]);
        s.places[i] = {static_cast<float>(q.texels[i][0]), static_cast<float>(q.texels[i][1])};
      }
      Item it = items::base();
      it.shape = s;
      it.picture = n.water_sheet;
      // The run fills the upper bits and the index the low 16, so pieces of different runs stay
      // apart while indexes are below 65536.
      it.id = id_of(0x3E, (std::uint64_t{q.run} << 16) | q.index);
      it.nearer = -1.0f;
      it.flags = 1;
      it.blend = Blend::Add;
      frame.hand_item(it);
    }
  }
  // 3. the wave picture's frame: the running water's counter picks one of its 128 layers
  if (fx.wave_reflection.ready == 1) {
    // The counter runs on without limit; the mask wraps it, so 128 shows layer 0 again.
    frame.picture_layers.push_back({n.wave, fx.water.wave_counter & 0x7Fu});
  }
  // 4. light points
  for (std::size_t i = 0; i < fx.light_points.size(); ++i) {
    const auto& l = fx.light_points[i];
    Sprite sp;
    sp.centre = frame::units::grid_place(l.x, l.y, l.z);
    sp.width = sp.height = frame::units::world_size(2 * l.size);
    // dim is the top row of a cell 64 texels high, so it chooses which version of the glow is
    // shown.
    sp.places = items::places(0, l.dim, 127, l.dim, 0, l.dim + 63, 127, l.dim + 63);
    Item it = items::base();
    it.shape = sp;
    it.picture = n.shine;
    it.light = n.ufo_light;
    it.id = id_of(0x41, i);
    it.colour = {0.5f, 0.5f, 0.5f, 0};
    it.flags = 1;
    it.blend = Blend::Add;
    frame.hand_item(it);
  }
  // 5. switch glows
  for (std::size_t i = 0; i < fx.switch_glows.size(); ++i) {
    const auto& g = fx.switch_glows[i];
    Sprite sp;
    sp.centre = frame::units::grid_place(g.x, g.y, g.z);
    sp.width = sp.height = frame::units::world_size(2 * g.size);
    // The rows are given bottom first, which shows this picture upside down compared with the
    // other sprites here.
    sp.places = items::places(0, 63, 63, 63, 0, 0, 63, 0);
    Item it = items::base();
    it.shape = sp;
    it.picture = n.switch_glow;
    it.light = n.boiler_glow;
    it.id = id_of(0x5A, i);
    it.colour = {0.25f, 0.125f, 0.125f, 0.125f};
    it.blend = Blend::Add;
    frame.hand_item(it);
  }
  // 6. slime strands of this step
  strands(world, frame);
  // 7. every slot
  bool burning = false;
  for (std::size_t k = 0; k < fx.slots.size(); ++k) {
    const auto& slot = fx.slots[k];
    switch (variant_of(slot)) {
      case EffectVariant::BloodStain:
      case EffectVariant::BloodDrop:
      case EffectVariant::BloodPool:
        // draw_values may be shorter than the slot list, so the index is checked before the entry
        // is read.
        if (k < fx.draw_values.size() && fx.draw_values[k].set == 1) blood::hand_over_slot(world, frame, k);
        break;
      case EffectVariant::GunfireFlame: flame(world, frame, k, std::get<GunfireFlame>(slot)); break;
      case EffectVariant::GunSmoke: smoke(world, frame, k, std::get<GunSmoke>(slot)); break;
      case EffectVariant::GlassPiece: glass(world, frame, k, std::get<GlassPiece>(slot)); break;
      case EffectVariant::SlimeDrop: slime_drop(world, frame, k, std::get<SlimeDrop>(slot)); break;
      case EffectVariant::AcidBlob: acid_blob(world, frame, k, std::get<AcidBlob>(slot)); break;
      case EffectVariant::AcidSplash: acid_splash(world, frame, k, std::get<AcidSplash>(slot)); break;
      // fire_bit stands first in the test on purpose. With burning on the left, the first drawn
      // bit would stop the remaining ones from being handed over.
      case EffectVariant::FireBit: burning = fire_bit(world, frame, k, std::get<FireBit>(slot)) || burning; break;
      case EffectVariant::SteamPuff: steam_puff(world, frame, k, std::get<SteamPuff>(slot)); break;
      case EffectVariant::WaterRun: water_run(frame, k, std::get<WaterRun>(slot)); break;
      case EffectVariant::WaterSplash: water_splash(world, frame, k, std::get<WaterSplash>(slot)); break;
      case EffectVariant::ShimmerLight: shimmer(world, frame, k, std::get<ShimmerLight>(slot)); break;
      default: break;
    }
  }
  // Every drawn fire bit names the same burning: the fire's name at its base.
  if (burning) {
    const auto& f = fx.fire;
    // Written once after the loop, and only if a bit was really drawn, so a fire with no visible
    // bits leaves the frame's record alone.
    frame.burning = engine::scene::Burning{
        Name(f.name), frame::units::world_place(f.centre_x, f.base_y, f.centre_z)};
  }
}

}  // namespace game::effects::slots
