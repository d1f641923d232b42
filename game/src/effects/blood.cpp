// Blood: spilling, pools, clearing and drawing the three blood slots.
#include "game/src/effects/blood.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/src/effects/items.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::blood {

namespace {

using engine::scene::Blend;
using engine::scene::Decal;
using engine::scene::Sprite;

// Advances the world's shared generator, so adding, dropping or reordering a call changes the
// random results that follow it.
std::int32_t draw(world::World& world) { return static_cast<std::int32_t>(world.random.next15()); }

struct HitKind {
  std::int32_t size = 0, stains = 0;
};
// Kinds outside 1..9 give size 0 and no stains, which makes `spill_on` lay nothing. Kind 3 gives
// size 18 and three stains.
HitKind hit_kind_of(std::int32_t k) {
  static constexpr std::array<HitKind, 10> TABLE{{{0, 0}, {6, 1}, {12, 2}, {18, 3}, {24, 3}, {30, 4}, {36, 4},
                                                  {42, 5}, {16, 3}, {16, 1}}};
  return k >= 1 && k <= 9 ? TABLE[static_cast<std::size_t>(k)] : HitKind{};
}

// Numbers without a picture of their own fall back to the one for 0.
std::string_view picture_text(std::int32_t n) {
  switch (n) {
    case 4: return "blood_4";
    case 5: return "blood_5";
    case 6: return "blood_6";
    case 7: return "blood_7";
    case 9: return "blood_9";
    default: return "blood_0";
  }
}

}  // namespace

// Notes the spill in the world's list, then lays it. The names shift on the way: `amount` becomes
// the hit kind and `kind` the blood type of the longer overload. The note is kept even when that
// overload lays nothing.
void spill_on(world::World& world, bool on_character, std::size_t slot, const std::array<std::int32_t, 3>& at,
              std::int32_t amount, std::int32_t kind) {
  world.effects.spills.push_back(Spill{on_character, slot, at, amount, kind});
  spill_on(world, on_character ? 1 : 0, slot, at[0], at[1], at[2], amount, kind);
}

// The order of the tests is the rule: type 15 comes first, then the colours that override the
// remaining types, then the types with a fixed picture, and last the plain colours. Type 4 with
// colour 1 gives 9, but with colour 3 it gives 6.
std::int32_t palette_for(std::int32_t t, std::uint8_t c) {
  if (t == 15) return 0;
  switch (c) {
    case 3: return 6;
    case 6: return 7;
    case 9: return 5;
    case 12: return 4;
    case 13: return 0;
    default: break;
  }
  // These two types answer to the second colour of each pair alone: colour 2 gives 6, while colour
  // 1 falls to 0.
  if (t == 1 || t == 14) {
    switch (c) {
      case 2: return 6;
      case 5: return 7;
      case 8: return 5;
      case 11: return 4;
      default: return 0;
    }
  }
  if (t == 4) return 9;
  if (t == 5 || t == 8 || t == 12) return 6;
  if (t == 10) return 7;
  switch (c) {
    case 1: case 2: return 6;
    case 4: case 5: return 7;
    case 7: case 8: return 5;
    case 10: case 11: return 4;
    default: return 0;
  }
}

void spill_on(world::World& world, std::uint64_t source, std::uint64_t slot, std::int32_t hx, std::int32_t hy,
              std::int32_t hz, std::int32_t hit_kind, std::int32_t type) {
  auto& fx = world.effects;
  const std::uint8_t colour = world.options.blood_colour;
  const std::int32_t picture = colour == 14 ? 5 : palette_for(type, colour);
  const HitKind hk = hit_kind_of(hit_kind);
  // A hit kind with no stains lays nothing (it would hold an anchor no slot ever lets go).
  if (hk.stains == 0) return;
  std::int32_t drops = 0;
  // Hit kinds 1, 8 and 9 spill stains without drops. Kind 5 gives 2 + 0..3, so two to five drops.
  switch (hit_kind) {
    case 2: drops = 1; break;
    case 3: drops = 1 + (draw(world) & 1); break;
    case 4: drops = 1 + (draw(world) & 3); break;
    case 5: drops = 2 + (draw(world) & 3); break;
    case 6: drops = 1 + (draw(world) & 7); break;
    case 7: drops = 2 + (draw(world) & 7); break;
    default: break;
  }
  // Cleared after the switch, so the draw for the count has been spent for this colour as well and
  // the generator moves on alike.
  if (colour == 14) drops = 0;

  // The bleeding body, for the anchor only.
  bool has_source = false;
  std::int32_t source_kind = 0;
  std::array<std::int32_t, 3> ref{};
  if (source == 1) {
    // A slot past the end leaves `has_source` false: the stains are still laid, but without an
    // anchor.
    if (slot < world.chars.slots.size()) {
      const auto& c = world.chars.slots[slot];
      has_source = true;
      source_kind = c.kind;
      ref = {c.position[0] + c.shape.values[8], c.position[1] + c.shape.values[3], c.position[2] + c.shape.values[9]};
    }
  } else {
    const auto& p = world.corve;
    has_source = true;
    source_kind = 1;
    ref = {p.x + p.shape.values[8], p.y + p.shape.values[3], p.z + p.shape.values[9]};
  }
  bool anchored = false;
  std::size_t anchor = 0;
  // An anchor lets the blood refer to the body it came from. The first one without users is
  // claimed; if none is free, or the source is of kind 14, the blood is laid unanchored.
  if (hit_kind != 8) {
    for (std::size_t i = 0; i < ANCHORS; ++i) {
      if (fx.anchors[i].users == 0) {
        if (has_source && source_kind != 14) {
          // One user stands for the whole group of stains, however many there are; the drops add
          // theirs at the end of the function.
          fx.anchors[i] = BloodAnchor{source, slot, ref[0], ref[1], ref[2], 1};
          anchored = true;
          anchor = i;
        }
        break;
      }
    }
  }

  for (std::int32_t n = 0; n < hk.stains; ++n) {
    const std::size_t k = take_effect_slot(world);
    BloodStain s;
    if (hit_kind != 9) {
      // Scatters by -255..+256 on each axis, while hit kind 9 keeps the exact point.
      s.x = hx - 255 + (draw(world) & 511);
      s.y = hy - 255 + (draw(world) & 511);
      s.z = hz - 255 + (draw(world) & 511);
    } else {
      s.x = hx;
      s.y = hy;
      s.z = hz;
    }
    // Four values are drawn whichever branch follows, so the generator advances by the same count
    // for each stain.
    const std::int32_t r4 = draw(world), r5 = draw(world), r6 = draw(world), r7 = draw(world);
    std::uint32_t cell = 0, turn = 0;
    // Odd values choose cells 0..2 with eight turns, even ones cells 3..4 with two.
    if ((r4 & 1) != 0) {
      cell = static_cast<std::uint32_t>(r5 % 3);
      turn = static_cast<std::uint32_t>(r6 & 7);
    } else {
      cell = 3 + static_cast<std::uint32_t>(r5 & 1);
      turn = static_cast<std::uint32_t>(r6 & 1);
    }
    // Packs the cell in the low three bits and the turn above them: cell 4 with turn 1 is 12.
    // `hand_over_slot` unpacks it with & 7 and >> 3.
    s.look = cell + turn * 8;
    s.size = hk.size;
    s.picture = picture;
    s.bias = hit_kind == 9 ? 33 : source_kind == 15 ? 96 : 32;
    s.age = r7 & 255;
    s.anchored = anchored ? 1 : 0;
    s.anchor = anchor;
    fx.slots[k] = s;
  }

  if (drops <= 0 || fx.drop_order.empty()) return;
  auto& order = fx.drop_order;
  const std::size_t n = order.size();
  const auto forward = view::axis(world.view, 2);
  // The point from which drops are ranked lies ahead of the eye. The eye is scaled by 16 to match
  // the drops' world units, and 64 bits hold the sums.
  const std::int64_t px = 16 * std::int64_t{world.view.eye[0]} + 2 * std::int64_t{forward[0]};
  const std::int64_t pz = 16 * std::int64_t{world.view.eye[2]} + 2 * std::int64_t{forward[2]};
  // Ranks above the distances computed below, so empty entries are used up before a drop that is
  // still lying there is replaced.
  constexpr std::int32_t NONE_RANK = 0x7FFFFFFF;
  std::vector<std::int32_t> ranks(n, 0);
  // Ranks the entries for reuse: empty ones highest, drops in phase 3 by distance, and the rest 0,
  // which means they may not be taken.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t e = order[i];
    if (e == 0xFFFF) {
      ranks[i] = NONE_RANK;
      continue;
    }
    if (e >= fx.slots.size()) continue;
    auto* d = std::get_if<BloodDrop>(&fx.slots[e]);
    if (d == nullptr || d->phase != 3) continue;
    const std::int64_t dx = std::llabs(px - d->x), dz = std::llabs(pz - d->z);
    // Distance without a root: the longer side plus half the shorter. Sides of 300 and 400 give
    // 550, where the true value is 500.
    const std::int64_t dist = std::max(dx, dz) + std::min(dx, dz) / 2;
    // Far drops are freed at once, whether or not this spill needs their entry.
    if (dist > 0x50000) {
      fx.slots[e] = Free{};
      order[i] = 0xFFFF;
      ranks[i] = NONE_RANK;
    } else {
      // The random part lets a nearer drop sometimes go before a farther one. Distance and random
      // part together stay well inside 32 bits.
      ranks[i] = static_cast<std::int32_t>(dist) + (draw(world) & 16383);
    }
  }
  const std::size_t want = std::min(n, static_cast<std::size_t>(drops));
  std::size_t chosen = 0;
  // A partial selection sort: it brings the `want` highest ranks to the front and swaps `order`
  // along with them, so that rank and entry stay paired. An empty entry already has the top rank
  // and needs no search.
  for (std::size_t k = 0; k < want; ++k) {
    if (ranks[k] != NONE_RANK) {
      for (std::size_t j = k + 1; j < n; ++j) {
        if (ranks[j] > ranks[k]) {
          std::swap(ranks[j], ranks[k]);
          std::swap(order[j], order[k]);
        }
      }
    }
    // The highest rank left is 0, so the entries after it cannot be taken either, and fewer drops
    // are laid than wanted.
    if (ranks[k] == 0) break;
    ++chosen;
  }
  bool laid = false;
  for (std::size_t k = 0; k < chosen; ++k) {
    const std::uint16_t e = order[k];
    order[k] = 0xFFFF;
    if (e < fx.slots.size()) {
      if (auto* old = std::get_if<BloodDrop>(&fx.slots[e])) {
        // The replaced drop is not removed here. Phase 4 with its time restarted makes it fade out
        // in its own slot while the new drop takes another.
        old->phase = 4;
        old->set_time(0);
      }
    }
    const std::size_t s = take_effect_slot(world);
    fx.slots[s] = BloodDrop{};
    const std::int32_t d1 = draw(world), d2 = draw(world), d3 = draw(world);
    const std::int32_t x = hx - 1023 + (d1 & 2047);
    const std::int32_t z = hz - 1023 + (d3 & 2047);
    const physics::Ground g = slots::ground(world, x, z);
    // Smaller y is higher, so this refuses ground more than 819 above the hit as well as bare
    // ground. The slot is given back, and the order entry stays 0xFFFF, open for a later spill.
    if (slots::bare(g) || g.height < hy - 819) {
      world.effects.slots[s] = Free{};
      continue;
    }
    const std::int32_t e1 = draw(world), e2 = draw(world), e3 = draw(world);
    BloodDrop d;
    // Phase 1 is an anchored drop and 0 a free one; `word` then holds the anchor's index.
    d.phase = anchored ? 1 : 0;
    d.word = anchor;
    // One bit of the draw decides: about half of the drops start with an upward speed.
    d.fall_speed = (e1 & (1 << 11)) != 0 ? -2048 : 0;
    d.floor_y = g.height;
    d.x = x;
    // The random height runs from 2047 above the hit to 2048 below it, but is held at the ground
    // so that no drop starts beneath it.
    d.y = std::min(g.height, hy - 2047 + (d2 & 4095));
    d.z = z;
    d.look = e2 & 15;
    d.size = 6 + (e3 & 15);
    d.picture = picture;
    d.alpha = 0;
    world.effects.slots[s] = d;
    order[k] = static_cast<std::uint16_t>(s);
    laid = true;
  }
  // Adds two users once for the whole batch, and just when at least one drop was laid; otherwise
  // the stains' single user remains.
  if (laid && anchored) fx.anchors[anchor].users = static_cast<std::uint8_t>(fx.anchors[anchor].users + 2);
}

void pools_under(world::World& world, std::size_t slot, std::int32_t group, std::int32_t type) {
  const std::uint8_t colour = world.options.blood_colour;
  if (colour == 14 || slot >= world.chars.slots.size()) return;
  const std::int32_t picture = palette_for(type, colour);
  const auto& table = world.data->tables3d.blood_pools;
  const auto g = static_cast<std::size_t>(group);
  // A group outside the starts counts as start 0; without a following start there are no spots.
  const bool listed = group >= 0 && g < table.starts.size();
  const std::size_t start_index = listed ? g : 0;
  if (start_index + 1 >= table.starts.size()) return;
  const std::int32_t first = table.starts[start_index];
  const std::int32_t end = table.starts[start_index + 1];
  const std::int32_t size = group >= 0 && g < table.sizes.size() ? table.sizes[g] : 0;
  const maths::Sines sines = world.data->tables.sine;
  // Walks the spots backwards. The direction decides which spot gets which random values and which
  // slot.
  for (std::int32_t i = end - 1; i >= first; --i) {
    if (i < 0 || static_cast<std::size_t>(i) >= table.spots.size()) continue;  // outside the spots: skipped
    const auto& spot = table.spots[static_cast<std::size_t>(i)];
    const std::size_t k = take_effect_slot(world);
    world.effects.slots[k] = BloodPool{};
    const std::int32_t a = draw(world), b = draw(world);
    // A spot holds a range and an offset for each of the two axes: range 100 with offset -50 gives
    // -50..49.
    const std::int32_t dx = maths::rem(a, spot[0]) + spot[1];
    const std::int32_t dz = maths::rem(b, spot[2]) + spot[3];
    const auto& c = world.chars.slots[slot];
    const std::int32_t f = c.rotation[1];
    // Turns the offset by the body's heading; 1024 is a quarter turn, so the second sine is the
    // cosine. At heading 0 that cosine is 4096, so the pool lies at x - dz and z + dx.
    const std::int32_t s = maths::sin(sines, f), co = maths::sin(sines, f + 1024);
    const std::int32_t x = c.position[0] + ((s * dx) >> 12) - ((co * dz) >> 12);
    const std::int32_t z = c.position[2] + ((co * dx) >> 12) + ((s * dz) >> 12);
    const std::int32_t y = c.position[1];
    const physics::Ground gr = slots::ground(world, x, z);
    // A spot whose ground differs from the body's height by more than 614 gets no pool, so none
    // hangs over a ledge or sinks into a step. The subtraction is done in 64 bits to avoid
    // overflow.
    if (std::abs(std::int64_t{gr.height} - y) > 614) {
      world.effects.slots[k] = Free{};
      continue;
    }
    const std::int32_t p = draw(world), q = draw(world), r = draw(world);
    BloodPool pool;
    pool.owner = static_cast<std::int64_t>(slot);
    pool.x = x;
    pool.y = y;
    pool.z = z;
    // Adds up to a quarter: size 400 gives 400..499. The lower bound of 1 keeps sizes under 4 from
    // giving a divisor of 0.
    pool.spread = size + maths::rem(p, std::max(size / 4, 1));
    pool.picture = picture;
    pool.time = r & 8191;
    pool.size = 0;
    // The low two bits choose the picture's row when drawn. The 4 sets a further bit, which pools
    // from `pool_at` do not have.
    pool.flags = static_cast<std::uint8_t>(4 + (q & 3));
    world.effects.slots[k] = pool;
  }
}

// Unlike `pools_under`, this looks at neither the ground nor the colour 14, and it marks the pool
// as having no body with owner -1. `growth` sets the starting time in units of 20480.
std::int32_t pool_at(world::World& world, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t size,
                     std::int32_t type, std::int32_t growth) {
  const std::size_t k = take_effect_slot(world);
  const std::int32_t d = draw(world);
  BloodPool pool;
  pool.owner = -1;
  pool.x = x;
  pool.y = y;
  pool.z = z;
  pool.spread = size;
  pool.picture = palette_for(type, world.options.blood_colour);
  pool.time = maths::mul(growth, 20480);
  pool.size = 0;
  pool.flags = static_cast<std::uint8_t>(d & 3);
  world.effects.slots[k] = pool;
  return pool.picture;
}

void clear(world::World& world) {
  // The same slots go as at room entry; then no system runs.
  enter_room(world);
  // Set after `enter_room`, so that whatever that call leaves here is overwritten.
  world.effects.systems = 0;
}

// ---- drawing ---------------------------------------------------------------

void pass_ordered(const world::World& world, engine::scene::Frame& frame, std::uint64_t id,
                  std::optional<std::string_view> picture, Blend blend, std::uint8_t mode, float bias,
                  std::optional<float> nearer, const engine::scene::Shape& shape, std::uint32_t colour) {
  if (!picture) return;
  const auto& arrived = world.effects.blood_arrived;
  // Checked per item, so until a picture has arrived the layers that use it are left out without
  // an error.
  if (std::find(arrived.begin(), arrived.end(), *picture) == arrived.end()) return;
  static const std::array<items::Name, 7> NAMES{
      items::picture("blood_0"), items::picture("blood_4"), items::picture("blood_5"), items::picture("blood_6"),
      items::picture("blood_7"), items::picture("blood_9"), items::picture("blood_shape")};
  items::Name name;
  for (const auto& n : NAMES) {
    // A name's text begins with an 11-character prefix, skipped here because the caller passes the
    // bare picture name.
    if (n.text().substr(11) == *picture) name = n;
  }
  if (name.empty()) name = items::picture(*picture);
  engine::scene::Item item = items::base();
  item.shape = shape;
  item.picture = name;
  item.id = id;
  item.nearer = nearer;
  item.colour = items::rgb(colour, bias);
  item.dithered = 1;
  item.flags = 0;
  item.mode = mode;
  item.blend = blend;
  frame.hand_item(item);
}

namespace {

// Repeats the clamped level in three bytes: 160 becomes 0xA0A0A0.
std::uint32_t grey_word(std::int32_t level) {
  const auto g = static_cast<std::uint32_t>(std::clamp(level, 0, 255));
  return (g << 16) | (g << 8) | g;
}

// The light's colour word that fogging tints by.
std::uint32_t light_colour(const world::World& world) {
  const auto& t = world.environment.final.light_tint;
  return (std::uint32_t{t[0]} << 16) | (std::uint32_t{t[1]} << 8) | t[2];
}

// Two 24-bit colour words: the blood's own colour after fogging, and the part the fog contributes.
struct Fogged {
  std::uint32_t colour = 0, share = 0;
};
Fogged fog(const world::World& world, std::int32_t level, std::int32_t depth16) {
  // Both words come packed in one 64-bit value: the colour in bits 24..47 and the share in bits
  // 0..23.
  const std::uint64_t w = world.fog.colours(static_cast<std::uint8_t>(std::clamp(level, 0, 255)), depth16,
                                            light_colour(world));
  return {static_cast<std::uint32_t>(w >> 24) & 0xFFFFFF, static_cast<std::uint32_t>(w) & 0xFFFFFF};
}

// Sixteen times the mean depth of four corners, since sum / 4 * 16 is sum * 4, with the low four
// bits cleared. Depths of 100, 100, 102 and 103 give 1620, then 1616. Corners behind the eye count
// as 0.
std::int32_t quad_depth(const StepContext& c, const std::array<std::array<std::int32_t, 3>, 4>& q) {
  std::int64_t sum = 0;
  for (const auto& p : q) sum += std::max(view::depth(c, p[0], p[1], p[2]), 0);
  return static_cast<std::int32_t>((sum * 4) & ~std::int64_t{15});
}

// Builds a flat square of half-width r at height y. The raw corners also go out through `corners`,
// because `quad_depth` needs them in world units.
engine::scene::Decal ground_decal(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t r,
                                  const std::array<engine::scene::Place, 4>& places,
                                  std::array<std::array<std::int32_t, 3>, 4>& corners) {
  corners = {{{x - r, y, z + r}, {x + r, y, z + r}, {x - r, y, z - r}, {x + r, y, z - r}}};
  engine::scene::Decal d;
  for (std::size_t i = 0; i < 4; ++i) d.corners[i] = frame::units::world_place(corners[i][0], corners[i][1], corners[i][2]);
  d.places = places;
  return d;
}

}  // namespace

// Turns a slot's state and draw value into one to four layers. Without shaping a single layer is
// enough; with it the fog's share is put in separately through the shape picture. A slot holding
// none of the three blood types adds nothing.
void hand_over_slot(const world::World& world, engine::scene::Frame& frame, std::size_t k) {
  const auto& fx = world.effects;
  const auto& c = fx.context;
  const std::uint32_t t = fx.draw_values[k].value;
  const bool shaped = c.shaped == 1;
  const bool glowing = world.options.blood_colour == 14;
  // Four ids are reserved per slot, so n must stay within 0..3 or it would run into the next
  // slot's ids.
  const auto id = [k](std::uint64_t n) { return engine::scene::id_of(0x34, 4 * k + n); };
  constexpr std::string_view SHAPE = "blood_shape";
  const auto& slot = fx.slots[k];

  if (const auto* s = std::get_if<BloodStain>(&slot)) {
    const auto a = static_cast<std::int32_t>(t);
    // The picture moves on one row per 327 units of draw value and stays on row 7. A value of 1000
    // gives row 3 and, on the next line, level 255 - 48 = 207; the level reaches 0 at 5212.
    const std::int32_t row = std::min(std::max(a / 327, 0), 7);
    const std::int32_t level = 255 - std::min((16 * a) / 327, 255);
    const std::int32_t size = 2 * ((s->look < 3 ? 4 * s->size : 3 * s->size) + (2 * a) / 327);
    Sprite sp;
    sp.centre = frame::units::world_place(s->x, s->y, s->z);
    sp.width = sp.height = frame::units::grid_size(size);
    sp.places = items::turned_cell(32 * (2 + static_cast<std::int32_t>(s->look & 7)), 32 * row, (s->look >> 3) & 7);
    const float bias = frame::units::grid_size(s->bias);
    const std::string_view pic = picture_text(s->picture);
    if (!shaped) {
      if (glowing) {
        const std::int32_t lit = view::lit_level(world, s->x >> 4, s->y >> 4, s->z >> 4);
        pass_ordered(world, frame, id(0), pic, Blend::Add, 0, bias, std::nullopt, sp, grey_word(lit));
      } else {
        pass_ordered(world, frame, id(0), pic, Blend::Subtract, 0, bias, std::nullopt, sp, grey_word(level));
      }
      return;
    }
    const std::int32_t depth = std::max(view::depth(c, s->x, s->y, s->z), 0) * 16;
    if (glowing) {
      const Fogged f = fog(world, 64, depth);
      // Keeps red and cuts green and blue to a sixteenth: 0x404040 becomes 0x400404.
      const std::uint32_t col = (f.colour & 0xFF0000) | ((((f.colour >> 8) & 0xFF) >> 4) << 8) | ((f.colour & 0xFF) >> 4);
      pass_ordered(world, frame, id(0), pic, Blend::Opaque, 0, bias, std::nullopt, sp, col);
      pass_ordered(world, frame, id(1), SHAPE, Blend::Add, 0, bias, std::nullopt, sp, f.share);
      return;
    }
    const Fogged f = fog(world, level, depth);
    pass_ordered(world, frame, id(0), SHAPE, Blend::Add, 1, bias, std::nullopt, sp, f.share);
    pass_ordered(world, frame, id(1), SHAPE, Blend::Subtract, 0, bias, std::nullopt, sp, f.share);
    pass_ordered(world, frame, id(2), pic, Blend::Subtract, 0, bias, std::nullopt, sp, f.colour);
    pass_ordered(world, frame, id(3), SHAPE, Blend::Add, 0, bias, std::nullopt, sp, f.share);
    return;
  }

  std::array<std::array<std::int32_t, 3>, 4> corners{};
  if (const auto* d = std::get_if<BloodDrop>(&slot)) {
    const auto ti = static_cast<std::int32_t>(t);
    // Phases 0 and 1 both become 0; phases 2, 3 and 4 become 1, 2 and 3.
    const std::int32_t p = d->phase != 0 ? static_cast<std::int32_t>(d->phase) - 1 : 0;
    // The half-width grows with time up to 32 times the size, reached at 51 * 32 = 1632 whatever
    // the size. A drop being replaced keeps the full width.
    const std::int32_t r = p == 3 ? 32 * d->size : std::min(maths::div(maths::mul(ti, d->size), 51), 32 * d->size);
    const std::int32_t row = p == 3 ? 7 : std::min(ti / 408, 7);
    std::int32_t level = 0;
    if (p == 1) {
      // Falls from 255 by 16 for each 204 units and stops at 128, from 1620 on. The next phase
      // holds `alpha`; the remaining ones count down from it, so a new drop with alpha 0 has level
      // 0.
      level = 255 - std::min((16 * ti) / 204, 127);
    } else if (p == 2) {
      level = d->alpha;
    } else {
      level = std::max(d->alpha - (8 * ti) / 204, 0);
    }
    const std::int32_t column = (d->look & 8) != 0 ? 0 : 1;
    const Decal decal = ground_decal(d->x, d->y, d->z, r,
                                     items::turned_cell(32 * column, 32 * row, static_cast<std::uint32_t>(d->look & 7)),
                                     corners);
    const std::string_view pic = picture_text(d->picture);
    if (!shaped) {
      pass_ordered(world, frame, id(0), pic, Blend::Subtract, 0, 0, std::nullopt, decal, grey_word(level));
      return;
    }
    const Fogged f = fog(world, level, quad_depth(c, corners));
    // The share is taken out and added back around the blood's colour, so where nothing clamps at
    // 0 the net change is the colour alone.
    pass_ordered(world, frame, id(0), SHAPE, Blend::Subtract, 0, 0, std::nullopt, decal, f.share);
    pass_ordered(world, frame, id(1), pic, Blend::Subtract, 0, 0, std::nullopt, decal, f.colour);
    pass_ordered(world, frame, id(2), SHAPE, Blend::Add, 0, 0, std::nullopt, decal, f.share);
    return;
  }

  if (const auto* pool = std::get_if<BloodPool>(&slot)) {
    const auto dv = static_cast<std::int32_t>(t);
    // Stays at 160 up to 20480, then loses 1 per 1024 down to 32, which it reaches at 151552.
    const std::int32_t level = dv <= 20480 ? 160 : std::max(160 - (dv - 20480) / 1024, 32);
    const std::int32_t w = pool->size * 16;
    const std::int32_t v = 32 * (pool->flags & 3);
    const Decal decal =
        ground_decal(pool->x, pool->y, pool->z, w, items::places(224, v + 31, 255, v + 31, 224, v, 255, v), corners);
    // Pools without a body are given a different depth offset from those under one.
    const float nearer = pool->owner == -1 ? -1.0f : -0.046875f;
    const std::string_view pic = picture_text(pool->picture);
    if (!shaped) {
      pass_ordered(world, frame, id(0), pic, Blend::Subtract, 0, 0, nearer, decal, grey_word(level));
      return;
    }
    const Fogged f = fog(world, level, quad_depth(c, corners));
    pass_ordered(world, frame, id(0), SHAPE, Blend::Subtract, 0, 0, nearer, decal, f.share);
    pass_ordered(world, frame, id(1), pic, Blend::Subtract, 0, 0, nearer, decal, f.colour);
    pass_ordered(world, frame, id(2), SHAPE, Blend::Add, 0, 0, nearer, decal, f.share);
  }
}

}  // namespace game::effects::blood
