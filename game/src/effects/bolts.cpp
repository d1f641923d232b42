// The lightning's set-up, paths, stepping, hits, sounds, pieces and heat
// burst. All arithmetic is the console's integer fixed point, so that the
// same generator state gives the same paths, hits and halo.
#include "game/src/effects/bolts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <string>

#include "engine/core/src/assets.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/world.hpp"

namespace game::effects::bolts {

namespace {

using maths::Sines;

// Aims for path mode 2, in world units. Their y is negative, which is above the floor at y = 0.
constexpr std::array<Point, 6> FIXED_POINTS = {{{568524, -11059, -400998},
                                                {572211, -13926, -398131},
                                                {569753, -16384, -397721},
                                                {572620, -16384, -397721},
                                                {574259, -13926, -398131},
                                                {575488, -11059, -400998}}};
constexpr std::array<std::int32_t, 3> PIECE_SIZES = {8192, 12288, 10240};
// Extra steps a frame is held, looked up by the frame just reached: frame 4 stays four steps
// longer. Pieces of kind 3 do not use it.
constexpr std::array<std::int32_t, 5> PIECE_DELAYS = {1, 1, 1, 1, 4};
// In clock units, of which 4096 make a second. The first entries apply until a channel has sounded
// once.
constexpr std::array<std::uint32_t, CHANNELS> FIRST_GAPS = {4096, 2048, 6144, 2048, 4096};
constexpr std::array<std::uint32_t, CHANNELS> CHANNEL_SOUNDS = {1680, 1681, 1682, 1683, 1682};
constexpr std::uint32_t MADE_COLOUR = 0xC0C0C0;
constexpr std::int32_t HIT_REACH = 1472;  // squared scene units >> 4: about 2456 world units
constexpr std::int32_t HIT_GAP = 3277;  // 0.8 s
constexpr std::int32_t BURST_LENGTH = 6144;

// Gives the full 32 bits; callers shift right to keep the top ones, so >> 17 leaves 0..32767 and
// >> 20 leaves 0..4095.
std::uint32_t draw(world::World& world) { return world.random.next(); }

Sines sines(const world::World& world) { return world.data->tables.sine; }

// The game's fixed-point root of s (a sum of squares >> 12): s brought into
// 64..255 by an even shift, the exact root of that × 2^18 taken, and the root
// shifted back; s = 4096 gives 4096.
std::int32_t root(std::uint32_t s) {
  if (s == 0) return 0;
  // For s = 100 no shift is needed: the root of 100 * 2^18 is 5120, and shifting it back by 3
  // gives 640, which is 64 times the root of 100.
  int shift = 0;  // right shifts of s, by twos; negative: left
  std::uint64_t m = s;
  while (m >= 256) {
    m >>= 2;
    shift += 2;
  }
  while (m < 64) {
    m <<= 2;
    shift -= 2;
  }
  const std::uint64_t target = m << 18;
  // The floating-point root is just a first guess. The two loops after it settle on the exact
  // whole root, so the result does not hang on the machine's rounding.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(target)));
  while (r * r > target) --r;
  while ((r + 1) * (r + 1) <= target) ++r;
  const int back = shift / 2 - 3;
  return static_cast<std::int32_t>(back >= 0 ? r << back : r >> -back);
}

std::uint32_t square12(std::int32_t d) { return static_cast<std::uint32_t>(maths::mul(d, d) >> 12); }

// The squares lose 12 bits and `root` multiplies by 64, the root of 4096, so the answer is back in
// the units of the points.
std::int32_t distance(const Point& a, const Point& b) {
  const std::int32_t dx = maths::sub(b[0], a[0]), dy = maths::sub(b[1], a[1]), dz = maths::sub(b[2], a[2]);
  return root(square12(dx) + square12(dy) + square12(dz));
}

std::int32_t clamp16(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

// The turn of one segment from c toward a, its heading and pitch held within
// the turn limit of the previous segment's turn p.
std::array<std::int32_t, 9> aim_segment(Sines table, const Point& c, const Point& a,
                                        const std::array<std::int32_t, 9>* p, std::int32_t limit) {
  const std::int32_t dx = maths::sub(a[0], c[0]), dz = maths::sub(a[2], c[2]);
  const std::uint32_t flat = square12(dz) + square12(dx);
  const std::int32_t r = root(flat);
  // Heading along +z, used when the aim lies straight above or below and there is no previous
  // segment to copy.
  std::int32_t sin_yaw = 0, cos_yaw = 4096;
  if (r > 0) {
    sin_yaw = static_cast<std::int32_t>(std::int64_t{dx} * 4096 / r);
    cos_yaw = static_cast<std::int32_t>(std::int64_t{dz} * 4096 / r);
  } else if (p) {
    // The previous turn stores -sin of its heading at 6 and cos at 0, so the heading is read back
    // from there.
    sin_yaw = -(*p)[6];
    cos_yaw = (*p)[0];
  }
  if (p) {
    const std::int32_t b = maths::atan2(-(*p)[6], (*p)[0]);
    // The difference is wrapped before it is compared, so a turn across the end of the angle range
    // is measured the short way round.
    const std::int32_t d = maths::wrap_angle(maths::atan2(sin_yaw, cos_yaw) - b);
    if (std::abs(d) > limit) {
      // Too sharp a turn is cut to the limit on the same side: from heading 0 toward 900 with
      // limit 512 it becomes 512.
      const std::int32_t heading = d <= 0 ? b - limit : b + limit;
      sin_yaw = maths::sin(table, heading);
      cos_yaw = maths::cos(table, heading);
    }
  }
  const std::int32_t dy = maths::sub(a[1], c[1]);
  const std::int32_t whole = root(flat + square12(dy));
  std::int32_t h = 0, g = 4096;
  if (whole > 0) {
    // Pitch as sine and cosine: the rise over the whole length, and the flat distance over the
    // whole length. The minus makes an aim higher up, with smaller y, a positive pitch.
    h = static_cast<std::int32_t>(-std::int64_t{dy} * 4096 / whole);
    g = static_cast<std::int32_t>(std::int64_t{r} * 4096 / whole);
  } else if (p) {
    h = -(*p)[5];
    g = (*p)[4];
  }
  if (p) {
    const std::int32_t i = maths::atan2(-(*p)[5], (*p)[4]);
    const std::int32_t k = maths::wrap_angle(maths::atan2(h, g) - i);
    // Pitch may change by half as much as heading, so a limit of 512 allows 256 up or down.
    const std::int32_t half = limit / 2;
    if (std::abs(k) > half) {
      const std::int32_t pitch = k <= 0 ? i - half : i + half;
      h = maths::sin(table, pitch);
      g = maths::cos(table, pitch);
    }
  }
  const std::int64_t s = maths::wrap16(sin_yaw), co = maths::wrap16(cos_yaw), gg = maths::wrap16(g),
                     hh = maths::wrap16(h);
  const auto m = [](std::int64_t x, std::int64_t y) { return clamp16((x * y) >> 12); };
  // Row-major, heading combined with pitch. The third column, at 2, 5 and 8, is the forward
  // direction that `build` steps along; `aim_segment` reads 0, 4, 5 and 6 back for the next
  // segment.
  return {clamp16(co), m(s, hh), m(s, gg), 0, clamp16(gg), clamp16(-hh), clamp16(-s), m(co, hh), m(co, gg)};
}

// The path mode in which `build` starts each kind: 18 goes straight to the target, 19 runs for a
// set number of steps, 8 begins the high arc and 2 goes by way of a fixed point.
std::int32_t first_mode(std::int32_t kind) {
  switch (kind) {
    case 3: return 18;
    case 4: return 19;
    case 5: return 2;
    case 6: return 8;
    case 7: return 18;
    default: return 2;
  }
}

// With no free entry the starters return without a bolt and before drawing random numbers.
std::optional<std::size_t> free_bolt(const Bolts& b) {
  for (std::size_t i = 0; i < b.list.size(); ++i) {
    if (b.list[i].active != 1) return i;
  }
  return std::nullopt;
}

// Filled by position in the starters, so the order of the members must not change.
struct Setting {
  std::int32_t kind, step_length, life, turn_limit;
  std::uint8_t strikes;
};
constexpr Setting SHORT{4, 491, 2048, 512, 0};

// Must run before `build`, which relies on `path_mode` 0 to choose the kind's first mode. The
// point count is left as it was, for `build` to write.
Bolt& set_up(Bolt& b, const Setting& s) {
  b.active = 1;
  b.hit_done = 0;
  b.tail = 0;
  b.impacts = 0;
  b.path_mode = 0;
  b.kind = s.kind;
  b.step_length = s.step_length;
  b.life = b.time_left = s.life;
  b.turn_limit = s.turn_limit;
  b.strikes = s.strikes;
  return b;
}

// Plays a channel's sound when its gap has passed, then draws its next gap.
void channel(world::World& world, std::size_t c, const Point& at, std::int32_t level) {
  auto& b = world.effects.bolts;
  if (b.sound_gaps.size() < c + 1) return;
  // Strictly less: a clock equal to the gap stays silent. A refused call leaves clock and gap
  // untouched, so repeated calls do not delay the sound.
  if (!(b.sound_gaps[c] < static_cast<std::uint32_t>(b.sound_clocks[c]))) return;
  sound::requests::sfx::play_at_with_pitch(world, CHANNEL_SOUNDS[c], at, level, 0);
  b.sound_clocks[c] = 0;
  const std::uint32_t r = draw(world);
  switch (c) {
    // The gap is redrawn with a small spread: 4096..4607 here, 2048..2303 for channels 1 and 3,
    // and 6144..6906 for channel 2.
    case 0: case 4: b.sound_gaps[c] = 4096 + (r >> 23); break;
    case 1: case 3: b.sound_gaps[c] = 2048 + (r >> 24); break;
    default: b.sound_gaps[c] = 6144 + (((r >> 17) * 12193) >> 19); break;
  }
}

// Bone `i` of a bone list, grown and refreshed, in scene units.
Point bone_at(anim::bones::Bones& bones, std::size_t i) {
  if (bones.list.size() < i + 1) bones.grow(i + 1);
  bones.refresh(i);
  return bones.list[i].world_translation;
}

// Points are kept relative to `place`, in sixteenths of world units. `place` holds x and z alone,
// so y needs only the scaling.
Point world_of(const Bolts& b, const BoltPoint& p) {
  return {maths::add(b.place[0], maths::shl(p.x, 4)), maths::shl(p.y, 4), maths::add(b.place[1], maths::shl(p.z, 4))};
}

Point last_counted(const Bolts& b, const Bolt& bolt) {
  // A count of 0 uses point 0, which `build` has filled even when it counts no points.
  const std::size_t i = bolt.point_count > 0 ? static_cast<std::size_t>(bolt.point_count - 1) : 0;
  return i < bolt.points.size() ? world_of(b, bolt.points[i]) : Point{b.place[0], 0, b.place[1]};
}

// The reference points into the vector and is void after the next piece is added, so callers must
// finish with it first.
Piece& add_piece(world::World& world, const Point& at, bool second_set) {
  auto& b = world.effects.bolts;
  Piece p;
  p.x = at[0];
  p.y = at[1];
  p.z = at[2];
  p.is_new = 1;
  p.serial = b.piece_serial++;
  p.second_set = second_set ? 1 : 0;
  b.pieces.push_back(p);
  return b.pieces.back();
}

// Scales a 32-bit value to 0, 1 or 2 in nearly equal thirds without a division; 2^31 gives 1. The
// factor is just under 3 * 2^28, so 3 is never reached and kind 3 stays reserved for flashes.
std::size_t pick(std::uint32_t r) { return static_cast<std::size_t>((std::uint64_t{r} * 805281793u) >> 60); }

void random_piece(world::World& world, const Point& at, bool second_set, std::int32_t wait) {
  const std::uint32_t r = draw(world), s = draw(world);
  Piece& p = add_piece(world, at, second_set);
  p.kind = static_cast<std::uint8_t>(pick(r));
  p.size = PIECE_SIZES[std::min<std::size_t>(pick(s), PIECE_SIZES.size() - 1)];
  p.wait = wait;
  p.brightness = 128;
}

void impact_pieces(world::World& world, const Point& at, bool second_set) {
  const std::uint32_t f = draw(world);
  random_piece(world, at, second_set, 0);
  random_piece(world, at, second_set, 819);
  // The third piece needs bits 21 and 23 both clear, which is one chance in four. The waits of 819
  // and 1638 place the pieces 0.2 s apart.
  if ((f & 0xA00000u) == 0) random_piece(world, at, second_set, 1638);
}

void hit_player(world::World& world, const Point& at) {
  auto& b = world.effects.bolts;
  auto& corve = world.corve;
  corve.attack_received = 67;
  const std::int32_t base = b.owner == 0 ? 122880 : 81920;
  std::int32_t damage = base;
  if (b.since_last_hit >= HIT_GAP) {
    b.hits_in_a_row = 1;
  } else {
    // Hits closer together than the gap halve the damage each time: 122880, then 61440, then
    // 30720. The range test keeps the shift valid for 32 bits; past it a hit does no damage.
    damage = b.hits_in_a_row >= 0 && b.hits_in_a_row < 32 ? base >> b.hits_in_a_row : 0;
    b.hits_in_a_row = maths::add(b.hits_in_a_row, 1);
  }
  // Reset after the comparison above, which needs the time since the previous hit.
  b.since_last_hit = 0;
  corve.damage = maths::add(corve.damage, damage);
  burst(world, at, b.owner != 0);
  const Point player{corve.x, corve.y, corve.z};
  if (b.owner == 0) channel(world, 1, player, 255);
  channel(world, 3, player, 255);
}

// The returning bolt of an ended kind-3 bolt: from its end to the owner's bone.
void return_bolt(world::World& world, std::size_t ended) {
  auto& b = world.effects.bolts;
  auto& models = world.chars.models;
  const auto model = std::find_if(models.begin(), models.end(), [&b](const chars::models::KindModel& m) {
    return static_cast<std::uint32_t>(m.kind) == b.owner_kind;
  });
  if (model == models.end()) return;
  const Point bone = bone_at(model->bones, static_cast<std::size_t>(b.list[ended].owner_bone));
  // The caller has already marked the ended bolt inactive, so this may be the same entry. Its end
  // point must therefore be read before `build` writes over the points.
  const auto free = free_bolt(b);
  if (!free) return;
  Point from = last_counted(b, b.list[ended]);
  // The setting has kind 4, so the returning bolt does not itself send another one back.
  set_up(b.list[*free], SHORT);
  build(world, *free, from, {maths::shl(bone[0], 4), maths::shl(bone[1], 4), maths::shl(bone[2], 4)});
}

// A piece first waits out `wait` in clock time, then plays its frames step by step. The step that
// starts it still shows nothing.
void step_piece(Piece& p, std::int32_t dt, bool first_pass) {
  if (p.started != 0) {
    // Once started, `wait` counts steps from 8 down, so fading sets in on the tenth step.
    if (p.wait < 0) p.fade = 10;
    p.wait = maths::sub(p.wait, 1);
    const std::uint8_t n = p.kind == 3 ? 8 : 5;
    // The frame from before the advance is the one shown; otherwise frame 0 would be missed and
    // the end value n could be drawn.
    const std::uint8_t before = p.frame;
    if (p.frame_delay - 1 >= 0) {
      p.frame_delay -= 1;
    } else if (dt != 0 && p.frame < n) {
      p.frame += 1;
      p.frame_delay = p.frame < n && p.kind != 3 ? PIECE_DELAYS[p.frame] : 0;
    }
    p.shown = 1;
    p.shown_frame = before;
    // Just marked here: `update_pieces` erases it at the start of its next run, so the last frame
    // is still shown.
    if (p.frame >= n) p.dead = 1;
  } else {
    if (p.wait < 1) {
      p.started = 1;
      p.wait = 8;
    } else {
      p.wait = maths::sub(p.wait, dt);
    }
    p.shown = 0;
  }
  if (first_pass && dt != 0) p.brightness = std::max(0, maths::sub(p.brightness, p.fade));
}

void update_pieces(world::World& world) {
  auto& pieces = world.effects.bolts.pieces;
  const std::int32_t dt = world.clock.delta_time;
  std::erase_if(pieces, [](const Piece& p) { return p.dead != 0; });
  for (auto& p : pieces) {
    if (p.is_new == 0) step_piece(p, dt, true);
  }
  // New pieces are stepped in a second pass, which leaves out the fading, and count as old from
  // the next update on.
  for (auto& p : pieces) {
    if (p.is_new == 0) continue;
    p.is_new = 0;
    step_piece(p, dt, false);
  }
}

}  // namespace

// ---- set-up ----------------------------------------------------------------

void read_pictures(world::World& world, engine::loads::Loads& loads) {
  auto& b = world.effects.bolts;
  // Asks once. A request that gives nothing is left out; if that happens to all six, the list
  // stays empty and the next call tries again.
  if (!b.asked.empty() || b.pictures_ready != 0) return;
  for (const char* name : {"boss_bolts_0", "boss_bolts_1", "boss_pieces_0", "boss_pieces_1", "boss_flash_0",
                           "boss_flash_1"}) {
    const std::string record = std::string("pictures3d/") + name;
    if (auto asked = files::queue::request_record<engine::assets::Picture>(world.files, loads, record)) {
      b.asked.push_back(*asked);
    }
  }
}

void start_bolts(world::World& world) {
  auto& b = world.effects.bolts;
  b.list.assign(BOLT_COUNT, Bolt{});
  for (auto& bolt : b.list) bolt.points.assign(POINTS, BoltPoint{});
  if (b.sound_gaps.empty()) b.sound_gaps.assign(FIRST_GAPS.begin(), FIRST_GAPS.end());
  // A full second on the clocks already exceeds the first gaps of channels 1 and 3, so those two
  // can sound at once.
  b.sound_clocks.fill(4096);
}

// ---- starters --------------------------------------------------------------

void bolt_to(world::World& world, const Point& target, std::uint64_t owner_bone) {
  auto& b = world.effects.bolts;
  const auto i = free_bolt(b);
  if (!i) return;
  const auto a = static_cast<std::int32_t>(draw(world) >> 17);
  const auto c = static_cast<std::int32_t>(draw(world) >> 17);
  maths::Matrix m{};
  maths::rotation(m, sines(world), {a, c, 0}, 0);
  Point start{};
  // The start lies 6144 units from the target in a random direction, taken from the third column
  // of a random rotation.
  for (std::size_t k = 0; k < 3; ++k) start[k] = maths::add(target[k], (m[k][2] * 6144) >> 12);
  set_up(b.list[*i], {3, 1228, 4096, 170, 0}).owner_bone = owner_bone;
  build(world, *i, start, target);
  if (b.owner == 0) {
    channel(world, 2, target, 255);
  } else {
    channel(world, 4, target, 50);
  }
}

// `build` moves `start` to the end of the path, and here the caller sees that. The other starters
// pass a copy.
void short_bolt(world::World& world, Point& start, const Point& target) {
  auto& b = world.effects.bolts;
  const auto i = free_bolt(b);
  if (!i) return;
  set_up(b.list[*i], SHORT);
  build(world, *i, start, target);
}

void bolt_to_floor(world::World& world, const Point& point) {
  auto& b = world.effects.bolts;
  const auto i = free_bolt(b);
  if (!i) return;
  set_up(b.list[*i], {2, 1024, 6144, 227, 1});
  // Start and target are the same point: this kind steers by a fixed point and the floor, not by
  // the target.
  Point start = point;
  build(world, *i, start, point);
}

void arc_bolt_to_corve(world::World& world, const Point& start, std::int32_t lead_x, std::int32_t lead_z) {
  auto& b = world.effects.bolts;
  const auto i = free_bolt(b);
  if (!i) return;
  set_up(b.list[*i], {6, 2457, 8192, 512, 1});
  const Point bone = bone_at(world.corve.bones, 1);
  const Point target{maths::add(maths::shl(bone[0], 4), lead_x), maths::shl(bone[1], 4),
                     maths::add(maths::shl(bone[2], 4), lead_z)};
  Point from = start;
  build(world, *i, from, target);
  if (b.owner == 0) channel(world, 0, start, 255);
  channel(world, 2, start, 255);
}

void cutscene_bolt(world::World& world, const Point& start, const Point& target, std::int32_t step_length,
                   std::int32_t life) {
  auto& b = world.effects.bolts;
  const auto i = free_bolt(b);
  if (!i) return;
  set_up(b.list[*i], {7, step_length, life, 512, 0});
  Point from = start;
  build(world, *i, from, target);
  // The step length also chooses the sound: longer steps than 1228 use the loud channel 0, the
  // rest the quiet channel 4.
  if (step_length > 1228) {
    channel(world, 0, start, 255);
  } else {
    channel(world, 4, start, 50);
  }
}

// Lays the whole path at once, one segment per turn of the outer loop. A small state machine,
// `path_mode`, picks the aim, and `aim_segment` bends the path toward it. `update_bolts` later
// reveals the stored points over time.
void build(world::World& world, std::size_t index, Point& start, const Point& target) {
  auto& b = world.effects.bolts;
  if (index >= b.list.size()) return;
  Bolt& bolt = b.list[index];
  if (bolt.points.size() < POINTS) bolt.points.resize(POINTS);
  const Sines table = sines(world);
  Point c = start, aim = target;
  const Point& t = target;
  for (std::int32_t i = 0;; ++i) {
    if (bolt.path_mode == 0) {
      bolt.path_mode = first_mode(bolt.kind);
      bolt.mode_steps = 0;
    }
    const std::int32_t dx = maths::sub(t[0], c[0]), dz = maths::sub(t[2], c[2]);
    const std::int32_t d = distance(c, t);
    bool ended = false;
    // Modes that choose a new aim switch on through `to` and run again at the same place; a
    // segment is laid when a mode goes on or the path ends.
    for (bool again = true; again;) {
      again = false;
      const auto to = [&](std::int32_t mode) {
        bolt.path_mode = mode;
        bolt.mode_steps = 0;
        again = true;
      };
      const auto go_on = [&] { bolt.mode_steps = maths::add(bolt.mode_steps, 1); };
      // Goes on while the aim is far, then moves to `next`; a `next` of 0 ends the path.
      const auto while_far = [&](bool far, std::int32_t next) {
        if (far) {
          go_on();
        } else if (next != 0) {
          to(next);
        } else {
          ended = true;
        }
      };
      switch (bolt.path_mode) {
        case 2:
          aim = FIXED_POINTS[(draw(world) >> 21) % FIXED_POINTS.size()];
          to(3);
          break;
        case 3: while_far(distance(c, aim) > 1228, 4); break;
        case 4:
          // Keeps the fixed point's x and z but aims at the floor below it; the next mode runs
          // until y is no longer negative.
          aim[1] = 0;
          to(5);
          break;
        case 5:
          if (c[1] < 0) {
            go_on();
          } else {
            ended = true;
            bolt.kind = 5;
            bolt.mode_steps = 0;
          }
          break;
        case 8: {
          const std::uint32_t r1 = draw(world), r2 = draw(world), r3 = draw(world);
          // First aim of the arc: about half way to the target and high up. With d = 8000 its y
          // lies between -21659 and -13468.
          aim = {maths::add(c[0], dx / 2 - 4095 + static_cast<std::int32_t>(r1 >> 19)),
                 static_cast<std::int32_t>(r2 >> 19) - d / 4 - 19659,
                 maths::add(c[2], dz / 2 - 4095 + static_cast<std::int32_t>(r3 >> 19))};
          to(9);
          break;
        }
        case 9: while_far(distance(c, aim) > bolt.step_length, 10); break;
        case 10: {
          const std::uint32_t r1 = draw(world), r2 = draw(world), r3 = draw(world);
          // Second aim: an eighth of the way short of the target, give or take 2048, with y
          // between -17611 and -13516.
          aim = {maths::add(t[0], -2047 - dx / 8 + static_cast<std::int32_t>(r1 >> 20)),
                 static_cast<std::int32_t>(r2 >> 20) - 17611,
                 maths::add(t[2], -2047 - dz / 8 + static_cast<std::int32_t>(r3 >> 20))};
          to(11);
          break;
        }
        case 11: while_far(distance(c, aim) > 3 * bolt.step_length / 2, 12); break;
        case 12: {
          const std::uint32_t r1 = draw(world), r2 = draw(world);
          // Last aim: on the floor, at most 2048 from the target on each axis, so the arc comes
          // down near it and seldom exactly on it.
          aim = {maths::add(t[0], -2047 + static_cast<std::int32_t>(r1 >> 20)), 0,
                 maths::add(t[2], -2047 + static_cast<std::int32_t>(r2 >> 20))};
          to(13);
          break;
        }
        case 13: while_far(distance(c, aim) > bolt.step_length, 0); break;
        case 18: while_far(distance(c, aim) > bolt.step_length / 2, 0); break;
        // Counts steps instead of distance: 25 segments go on, and the next one ends the path,
        // unless the point limit comes first. Such a bolt may pass its target.
        case 19: while_far(bolt.mode_steps <= 24, 0); break;
        default: go_on(); break;
      }
    }
    const auto n = static_cast<std::size_t>(i);
    // The first segment has no predecessor and points straight at the aim; later ones are held to
    // the bolt's turn limit.
    const std::array<std::int32_t, 9> frame =
        aim_segment(table, c, aim, i > 0 ? &bolt.points[n - 1].frame : nullptr, i > 0 ? bolt.turn_limit : 0);
    const std::int32_t length = maths::wrap16(bolt.step_length);
    const Point from = c;
    for (std::size_t k = 0; k < 3; ++k) c[k] = maths::add(c[k], maths::mul(length, frame[k * 3 + 2]) >> 12);
    // The twist builds on the previous point's, changing by -1024..1023 per segment, so the pieces
    // turn gradually along the bolt.
    const std::int32_t before = i > 0 ? bolt.points[n - 1].twist : 0;
    const auto turn = static_cast<std::int32_t>((draw(world) >> 17) & 2047);
    BoltPoint& p = bolt.points[n];
    p.frame = frame;
    p.x = maths::sub(from[0], b.place[0]) >> 4;
    p.y = from[1] >> 4;
    p.z = maths::sub(from[2], b.place[1]) >> 4;
    p.colour = MADE_COLOUR;
    p.twist = maths::add(before, turn - 1024);
    // Moves the caller's point along, so after the return it holds the end of the last segment
    // laid.
    start = c;
    if (ended) {
      // The closing segment has been stored at index i but is not counted, so the last counted
      // point is i - 1.
      bolt.point_count = i;
      return;
    }
    if (i + 1 == MAX_POINTS) {
      bolt.point_count = MAX_POINTS;
      return;
    }
  }
}

// ---- per step ---------------------------------------------------------------

void update_bolts(world::World& world) {
  auto& b = world.effects.bolts;
  const std::int32_t dt = world.clock.delta_time;
  for (std::size_t i = 0; i < b.list.size(); ++i) {
    Bolt& bolt = b.list[i];
    if (bolt.active != 1) continue;
    // Time alone does not end a bolt: the tail must also have caught up with the last point.
    if (bolt.time_left <= 0 && bolt.tail == bolt.point_count) {
      // Cleared before the call, so that the returning bolt can use this very entry when the
      // others are taken.
      bolt.active = 0;
      if (bolt.kind == 3) return_bolt(world, i);
      continue;
    }
    const std::int32_t h = bolt.life / 2;
    // Points appear at a rate of 30 per half life: with a life of 4096 and 3072 left, 1024 * 30 /
    // 2048 = 15 are out. In the second half the tail follows at the same rate.
    const std::int32_t grown = maths::div(maths::mul(maths::sub(bolt.life, bolt.time_left), 30), h);
    bolt.head = std::min(bolt.point_count, grown);
    if (bolt.time_left < h) {
      const std::int32_t gone = maths::div(maths::mul(maths::sub(h, bolt.time_left), 30), h);
      bolt.tail = std::max(0, std::min(bolt.point_count, gone));
    }
    // Fires once, when the head first reaches the end of the path; `impacts` keeps later steps
    // from adding pieces again.
    if (bolt.strikes != 0 && bolt.impacts == 0 && bolt.head == bolt.point_count) {
      impact_pieces(world, last_counted(b, bolt), b.owner != 0);
      bolt.impacts = 1;
    }
    // Covers the points strictly between tail and head, so parts not yet out or already gone can
    // neither hit nor fade.
    for (std::int32_t k = bolt.tail + 1; k < bolt.head && static_cast<std::size_t>(k) < bolt.points.size(); ++k) {
      BoltPoint& p = bolt.points[static_cast<std::size_t>(k)];
      if (bolt.hit_done == 0) {
        const Point bone = bone_at(world.corve.bones, 1);
        // Bone and point are compared in sixteenths of world units, so `place` is brought down to
        // that scale first.
        const std::int32_t ex = maths::sub(maths::sub(bone[0], b.place[0] >> 4), p.x);
        const std::int32_t ey = maths::sub(bone[1], p.y);
        const std::int32_t ez = maths::sub(maths::sub(bone[2], b.place[1] >> 4), p.z);
        const std::int32_t near = maths::add(maths::add(maths::mul(ex, ex) >> 4, maths::mul(ey, ey) >> 4),
                                             maths::mul(ez, ez) >> 4);
        if (near <= HIT_REACH && b.harmless == 0 && dt != 0) {
          if (b.owner != 2) hit_player(world, {maths::shl(bone[0], 4), maths::shl(bone[1], 4), maths::shl(bone[2], 4)});
          // Cuts the bolt off at the point that hit. Shortening `head` also ends the loop after
          // this point, and `hit_done` allows one hit per bolt. With owner 2 the bolt is cut
          // although the player takes nothing.
          bolt.point_count = bolt.head = k < bolt.point_count ? k + 1 : k;
          bolt.hit_done = 1;
        }
      }
      // Takes 8 from each channel per step: 0xC0 is 192, so a point is black after 24 steps. The
      // test for 0 stops it from wrapping round.
      if (dt != 0 && p.colour != 0) p.colour -= 0x080808;
    }
    // Reduced at the end, so a new bolt's first update still sees its full life and a head of 0.
    bolt.time_left = maths::sub(bolt.time_left, dt);
  }
  b.since_last_hit = maths::add(b.since_last_hit, dt);
  for (auto& clock : b.sound_clocks) clock = maths::add(clock, dt);
  b.updated = 1;
  b.updated_frame = static_cast<std::uint32_t>(world.clock.ticks);
}

void update_boss(world::World& world) {
  // Bolts go first: pieces they add in this step are new ones that `update_pieces` then steps at
  // once.
  update_bolts(world);
  update_pieces(world);
}

void flash(world::World& world, const Point& at, std::int32_t size) {
  Piece& p = add_piece(world, at, world.effects.bolts.owner != 0);
  p.kind = 3;
  p.wait = 0;
  p.brightness = 30;
  p.size = size;
}

void burst(world::World& world, const Point& at, bool second_set) {
  // The flash must be filled in before `impact_pieces`, which adds to the same vector and may move
  // it.
  Piece& flash = add_piece(world, at, second_set);
  flash.kind = 3;
  flash.wait = 0;
  flash.brightness = 30;
  flash.size = 10240;
  impact_pieces(world, at, second_set);
}

// Works in place from the top down, so the cells above and to the left already hold new values. It
// reads one row above `first` and one below `last`, so `first` must be at least 1.
void spread_heat(std::vector<std::uint8_t>& grid, std::size_t first, std::size_t last) {
  constexpr std::size_t W = HEAT_COLUMNS;
  if (grid.size() < (last + 2) * W) return;
  // A quarter of the sum less 1, so heat dies out: 100 gives 24 and sums below 8 give 0. The
  // largest sum, 1020, gives 254 and fits the byte.
  const auto f = [](std::uint32_t s) { return static_cast<std::uint8_t>(s < 8 ? 0 : s / 4 - 1); };
  for (std::size_t r = first; r <= last; ++r) {
    std::uint8_t* row = &grid[r * W];
    const std::uint8_t* up = row - W;
    const std::uint8_t* down = row + W;
    row[0] = f(std::uint32_t{row[1]} + down[0]);
    for (std::size_t c = 1; c < W - 1; ++c) row[c] = f(std::uint32_t{up[c]} + row[c - 1] + row[c + 1] + down[c]);
    row[W - 1] = f(down[W - 1]);
  }
}

// `burst_time` is both state and clock: 0 is idle, 1 asks for a start, and from 2 on it counts the
// time until the burst ends.
void update_burst(world::World& world) {
  auto& b = world.effects.bolts;
  if (b.burst_time == 0) return;
  const Sines table = sines(world);
  if (b.burst_time == 1) {
    b.heat.assign(HEAT_COLUMNS * HEAT_ROWS, 0);
    b.sparks.resize(SPARK_COUNT);
    for (auto& s : b.sparks) {
      const auto angle = static_cast<std::int32_t>(draw(world) >> 17);
      s = Spark{0, 0, maths::cos(table, angle), maths::sin(table, angle), 255};
    }
    // Leaves the start value at once, so a step without time passing does not set up the sparks
    // again.
    b.burst_time = 2;
  }
  const std::int32_t dt = world.clock.delta_time;
  if (dt != 0 && b.heat.size() == HEAT_COLUMNS * HEAT_ROWS) {
    maths::Matrix m{};
    maths::rotation(m, table, {0, b.burst_angle, 0}, 2);
    const camera::View& v = world.view;
    const std::array<std::int64_t, 3> back{-std::int64_t{v.eye[0]}, -std::int64_t{v.eye[1]}, -std::int64_t{v.eye[2]}};
    // Prepares the sparks' plane for the camera: `c` holds its two axes in view space and `t` its
    // origin relative to the eye. Each spark then needs just its two coordinates.
    std::array<std::array<std::int64_t, 2>, 3> c{};
    std::array<std::int64_t, 3> t{};
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t k = 0; k < 2; ++k) c[r][k] = clamp16(view::turn(v, r, std::array<std::int64_t, 3>{m[0][k], m[1][k], m[2][k]}));
      t[r] = view::turn(v, r, b.burst_origin) + view::turn(v, r, back);
    }
    const std::int64_t h = world.projection_distance;
    for (auto& s : b.sparks) {
      // Positions carry 7 extra bits: a full speed of 4096 moves a spark 32 units per step.
      const std::int64_t u = s.x >> 7, w = s.y >> 7;
      const std::int64_t x = t[0] + ((c[0][0] * u + c[0][1] * w) >> 12);
      const std::int64_t y = t[1] + ((c[1][0] * u + c[1][1] * w) >> 12);
      // Sparks at or behind the eye take depth 1, which keeps the scale's divisor above 0.
      const std::int64_t z = std::clamp<std::int64_t>(t[2] + ((c[2][0] * u + c[2][1] * w) >> 12), 1, 65535);
      const std::int64_t q = maths::screen_scale(z, h);
      const auto away = [](std::int32_t a) { return a > 0 ? a + 4 : a - 4; };
      const std::int32_t sx = away(maths::wrap16(static_cast<std::int32_t>(((q * x) >> 16) + 160)));
      const std::int32_t sy = away(maths::wrap16(static_cast<std::int32_t>(((q * y) >> 16) + 120)));
      if (sx >= 8 && sx <= 327 && sy >= 8 && sy <= 247) {
        // Cells are 8 pixels wide, and the added 41 moves down one row. The literal must match
        // HEAT_COLUMNS for the rows to line up: sx 164 and sy 124 give 20 + 615 + 41 = 676.
        b.heat[static_cast<std::size_t>((sx >> 3) + (sy >> 3) * 41 + 41)] = static_cast<std::uint8_t>(s.heat);
      }
      s.x = maths::add(s.x, s.speed_x);
      s.y = maths::add(s.y, s.speed_y);
      // From 255, heat reaches 0 after 32 steps; a spark then writes cold cells.
      s.heat = std::max(0, s.heat - 8);
    }
    // The first and last rows are left out because the spreading reads the row on either side.
    spread_heat(b.heat, 1, HEAT_ROWS - 2);
  }
  b.burst_time = maths::add(b.burst_time, dt);
  if (b.burst_time > BURST_LENGTH) b.burst_time = 0;
}

// ---- named values -------------------------------------------------------------

engine::named::Values named(const world::World& world) {
  using engine::named::Value;
  using List = std::vector<Value>;
  const auto& b = world.effects.bolts;
  engine::named::Values out;
  // Before `start_bolts` has run there is nothing to report, so no names appear at all.
  if (b.list.empty()) return out;
  const auto n = [](std::int64_t v) { return Value(v); };
  const auto add = [&out](const char* name, Value v) { out.emplace_back(name, std::move(v)); };
  add("bolts.place", Value(List{n(b.place[0]), n(b.place[1])}));
  add("bolts.owner", n(b.owner));
  add("bolts.harmless", n(b.harmless));
  add("bolts.corve_motion", Value(List{n(b.corve_motion[0]), n(b.corve_motion[1])}));
  add("bolts.hits_in_a_row", n(b.hits_in_a_row));
  add("bolts.since_last_hit", n(b.since_last_hit));
  List clocks;
  for (auto c : b.sound_clocks) clocks.push_back(n(c));
  add("bolts.sound_clocks", Value(std::move(clocks)));
  List bolts;
  for (const auto& bolt : b.list) {
    // Nine fixed values, followed by twist, x, y and z for each counted point. The length
    // therefore varies, and the fourth value tells how many points follow.
    List one{n(bolt.active), n(bolt.time_left), n(bolt.life), n(bolt.point_count), n(bolt.tail),
             n(bolt.head),   n(bolt.step_length), n(bolt.kind), n(bolt.hit_done)};
    const auto counted = std::min<std::size_t>(static_cast<std::size_t>(std::max(bolt.point_count, 0)),
                                               bolt.points.size());
    for (std::size_t k = 0; k < counted; ++k) {
      const auto& p = bolt.points[k];
      for (std::int64_t v : {std::int64_t{p.twist}, std::int64_t{p.x}, std::int64_t{p.y}, std::int64_t{p.z}}) {
        one.push_back(n(v));
      }
    }
    bolts.push_back(Value(std::move(one)));
  }
  add("bolts.list", Value(std::move(bolts)));
  add("bolts.burst_time", n(b.burst_time));
  return out;
}

}  // namespace game::effects::bolts
