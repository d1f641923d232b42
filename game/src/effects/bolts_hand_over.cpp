// Handing the lightning to the frame: the burst's halo as shaded screen
// cells laid at the burst's depth, the bolts as twisted ribbons and the
// pieces as sprites. The World is only read.
#include <algorithm>

#include "game/src/effects/bolts.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::bolts {

namespace {

using engine::scene::Blend;
using engine::scene::Decal;
using engine::scene::Frame;
using engine::scene::id_of;
using engine::scene::Item;
using engine::scene::Rgb;
using engine::scene::Shaded;
using engine::scene::Sprite;
using engine::scene::Vec3;

// Turns one step's lightning state into additive items for the frame, keeping nothing between
// calls but the picture and light names. `hand_over` is the way in: it checks that the record
// belongs to the current step, then hands over the halo, the ribbons and the sprites in that
// order. The halo is coloured from the heat grid through a table in the map's record, so it needs
// no pictures. Ribbons and sprites wait for `pictures_ready`. Positions stay integer until
// `frame::units` or `view::at_screen` converts them.
struct Names {
  items::Name bolts_0 = items::picture("boss_bolts_0"), bolts_1 = items::picture("boss_bolts_1"),
              pieces_0 = items::picture("boss_pieces_0"), pieces_1 = items::picture("boss_pieces_1"),
              flash_0 = items::picture("boss_flash_0"), flash_1 = items::picture("boss_flash_1");
  items::Name halo = items::light("boss-halo"), sparks = items::light("boss-sparks");
};
// Built at the first call and kept, so the references that callers hold stay good.
const Names& names() {
  static const Names n;
  return n;
}

// Group numbers for `id_of`, keeping a halo cell, a bolt segment and a piece with the same running
// number apart.
constexpr std::uint16_t HALO_ID = 76, BOLT_ID = 70, PIECE_ID = 71;

// A colour's three bytes, the first in the low byte.
Rgb bytes_of(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

void halo(const world::World& world, Frame& frame) {
  const auto& b = world.effects.bolts;
  // The loops below index the grid unchecked, so a heat buffer shorter than 41 * 33 = 1353 cells
  // draws nothing.
  if (b.burst_time == 0 || b.heat.size() < HEAT_COLUMNS * HEAT_ROWS) return;
  const auto* record = world.data->map(world.map.name);
  if (!record) return;
  const auto table = records::maps::KindTables::number_table(record->kind_tables, "broodel", "heat_colours");
  if (!table.ok()) return;
  const std::vector<std::int32_t>& colours = **table;
  // One whole-number depth serves the entire grid: cells are fixed on the screen and only pushed
  // out to the burst's distance. Below 1 the burst is at or behind the eye.
  const auto d = static_cast<std::int32_t>(view::of_point(world.view, b.burst_origin)[2]);
  if (d < 1) return;
  // Heat past the end of the table counts as black instead of reading outside it.
  const auto colour_of = [&](std::size_t r, std::size_t c) {
    const std::uint8_t heat = b.heat[r * HEAT_COLUMNS + c];
    return heat < colours.size() ? static_cast<std::uint32_t>(colours[heat]) & 0xFFFFFF : 0u;
  };
  // Each cell also reads row r + 1 and column c + 1, so the highest used are row 31 and column 40,
  // inside the grid.
  for (std::size_t r = 1; r <= 30; ++r) {
    for (std::size_t c = 0; c <= 39; ++c) {
      const std::uint32_t tl = colour_of(r, c), tr = colour_of(r, c + 1), bl = colour_of(r + 1, c),
                          br = colour_of(r + 1, c + 1);
      // Black adds nothing under additive blending; a cell with even one lit corner is still
      // needed for the fade to its edge.
      if ((tl | tr | bl | br) == 0) continue;
      const auto x = static_cast<std::int32_t>(c), y = static_cast<std::int32_t>(r);
      const Vec3 ptl = view::at_screen(world, 8 * x - 160, 8 * y - 120, d), ptr = view::at_screen(world, 8 * x - 152, 8 * y - 120, d),
                 pbl = view::at_screen(world, 8 * x - 160, 8 * y - 112, d), pbr = view::at_screen(world, 8 * x - 152, 8 * y - 112, d);
      Shaded s;
      // Alternate cells list their corners mirrored left to right, like a chessboard. The colours
      // must be reordered in the same way, or they land on the wrong corners.
      if (((r + c) & 1) != 0) {
        s.corners = {ptr, ptl, pbr, pbl};
        s.colours = {bytes_of(tr), bytes_of(tl), bytes_of(br), bytes_of(bl)};
      } else {
        s.corners = {ptl, ptr, pbl, pbr};
        s.colours = {bytes_of(tl), bytes_of(tr), bytes_of(bl), bytes_of(br)};
      }
      Item it = items::base();
      it.shape = s;
      it.light = names().halo;
      it.id = id_of(HALO_ID, 41 * r + c + 1);
      it.blend = Blend::Add;
      frame.hand_item(it);
    }
  }
}

// One end of a ribbon: its two corners in frame units.
struct End {
  Vec3 one, two;
};

// The corners lie along the frame's first two columns, turned by the twist about the third. They
// are a quarter turn apart as seen from the point, not on opposite sides of it: at twist 0 `one`
// lies along the first column and `two` along the second.
End ribbon_end(const world::World& world, const BoltPoint& p, std::int64_t w) {
  const auto& b = world.effects.bolts;
  const maths::Sines table = world.data->tables.sine;
  const std::int64_t s = (w * maths::sin(table, p.twist)) >> 16, c = (w * maths::cos(table, p.twist)) >> 16;
  const std::array<std::int64_t, 3> at{p.x, p.y, p.z};
  End e;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int64_t f1 = p.frame[k * 3], f2 = p.frame[k * 3 + 1];
    const std::int64_t one = at[k] + ((c * f1 - s * f2) >> 12), two = at[k] + ((s * f1 + c * f2) >> 12);
    // `place` holds only x and z, so y gets no base. Scene units are multiplied by 16 to match it.
    const std::int32_t base = k == 0 ? b.place[0] : k == 2 ? b.place[1] : 0;
    e.one[k] = frame::units::world_size(base + 16 * one);
    e.two[k] = frame::units::world_size(base + 16 * two);
  }
  return e;
}

void ribbons(const world::World& world, Frame& frame) {
  const auto& b = world.effects.bolts;
  const auto& slots = world.chars.slots;
  const items::Name& picture = slots.size() > 2 && slots[2].kind == 22 ? names().bolts_0 : names().bolts_1;
  for (std::size_t i = 0; i < b.list.size(); ++i) {
    const Bolt& bolt = b.list[i];
    if (bolt.active != 1) continue;
    // About nine tenths of the step length: 100 gives 89.
    const std::int64_t w = (std::int64_t{bolt.step_length} * 3686) >> 12;
    const auto last = std::min<std::int64_t>(bolt.head, static_cast<std::int64_t>(bolt.points.size()));
    // Segment k joins points k - 1 and k, so tail 3 and head 6 give segments 4 and 5. The clamps
    // keep both indexes inside the buffer.
    for (std::int64_t k = std::max(bolt.tail, 0) + 1; k < last; ++k) {
      const BoltPoint& pb = bolt.points[static_cast<std::size_t>(k)];
      if (pb.colour == 0) continue;
      const BoltPoint& pa = bolt.points[static_cast<std::size_t>(k - 1)];
      End a = ribbon_end(world, pa, w);
      const End e = ribbon_end(world, pb, w);
      // The twist difference is wrapped and folded to at most half a turn, 2048. From a quarter
      // turn up, the near corners are swapped so the edges do not cross: twists 100 and 3000 give
      // 1196, a swap; 4000 and 100 give 196, none.
      std::int32_t turn = (pa.twist - pb.twist) & 4095;
      if (turn > 2048) turn = 4096 - turn;
      if (turn > 1023) std::swap(a.one, a.two);
      // Segments alternate between two stretches of the picture. Counting from the buffer's start,
      // not the tail, keeps a segment's stretch the same while the bolt withdraws.
      const std::int32_t t = (k - 1) % 2 == 0 ? 0 : 127;
      Decal d;
      d.corners = {a.two, a.one, e.two, e.one};
      d.places = items::places(0, t, 64, t, 0, t + 127, 64, t + 127);
      Item it = items::base();
      it.shape = d;
      it.picture = picture;
      it.light = names().sparks;
      // k stays below the 30 points of a bolt, so numbers never overlap between bolts; a larger
      // `POINTS` would need a larger factor here.
      it.id = id_of(BOLT_ID, i * 30 + static_cast<std::uint64_t>(k));
      it.colour = items::grey(static_cast<std::int32_t>(pb.colour & 0xFF));
      it.blend = Blend::Add;
      frame.hand_item(it);
    }
  }
}

void pieces(const world::World& world, Frame& frame) {
  const auto& b = world.effects.bolts;
  // The second row of the world-to-camera turn: the screen's down axis.
  const auto& row = world.view.console[1];
  for (const Piece& p : b.pieces) {
    if (p.shown == 0) continue;
    const bool flash = p.kind == 3;
    std::int32_t u = 0, v = 0, w = 0;
    // Flash frames sit four to a row: frame 6 is at u 128, v 64. The fourth column is one
    // narrower, ending at 255 instead of 256. Impact pieces have one row per kind, with frames 48
    // wide.
    if (flash) {
      u = (p.shown_frame & 3) * 64;
      w = (p.shown_frame & 3) == 3 ? 63 : 64;
      v = (p.shown_frame >> 2) * 64;
    } else {
      u = p.shown_frame * 48;
      w = 48;
      v = p.kind * 64;
    }
    std::array<std::int32_t, 3> at{p.x, p.y, p.z};
    if (!flash) {
      // Shifts an impact piece along the screen's down axis by 3/16 of its height: size 1024 is
      // 256 high and moves 48. A flash stays centred on its point.
      const std::int32_t lift = p.size * 3 / 64;
      for (std::size_t k = 0; k < 3; ++k) at[k] = maths::add(at[k], maths::mul(lift, row[k]) >> 12);
    }
    Sprite s;
    s.centre = frame::units::world_place(at[0], at[1], at[2]);
    // Both sides use size / 256 per picture unit, so the 48, 63 and 64 wide frames keep their
    // proportions.
    s.width = frame::units::world_size(std::int64_t{p.size} * w / 256);
    s.height = frame::units::world_size(p.size / 4);
    s.places = items::places(u, v, u + w, v, u, v + 64, u + w, v + 64);
    Item it = items::base();
    it.shape = s;
    it.picture = flash ? (p.second_set != 0 ? names().flash_1 : names().flash_0)
                       : (p.second_set != 0 ? names().pieces_1 : names().pieces_0);
    it.light = names().sparks;
    it.id = id_of(PIECE_ID, p.serial);
    it.colour = items::grey(std::clamp(p.brightness, 0, 255));
    it.blend = Blend::Add;
    frame.hand_item(it);
  }
}

}  // namespace

void hand_over(const world::World& world, Frame& frame) {
  const auto& b = world.effects.bolts;
  // A record left from an earlier step is not drawn; the clock is cut to 32 bits to match the
  // stored stamp.
  if (b.updated != 1 || b.updated_frame != static_cast<std::uint32_t>(world.clock.ticks)) return;
  halo(world, frame);
  if (b.pictures_ready == 0) return;
  ribbons(world, frame);
  pieces(world, frame);
}

}  // namespace game::effects::bolts
