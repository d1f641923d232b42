// The endings' particles: the step tables that start streaks and puffs,
// each particle's frame by kind and phase, the animation table, the sound
// voices, the sprite items and the bone glows; then one frame of an ending
// and the hand-over of what it made.
#include "game/src/effects/ending.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/src/chars/spawn.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::ending {

namespace {

using engine::scene::Item;
using engine::scene::id_of;

// ---- the step tables ----

constexpr StepEvent EVENTS[] = {
    {},
    /* e1 */ {0, 0, 2048, 4096, 572211, -32768, -428441, 8192, 40960, 0, 0, 0, 40, 0, 0},
    /* e2 */ {0, 0, 2048, 4096, 572211, -40960, -407961, 8192, 40960, 0, 0, 0, 40, 0, 0},
    /* e3 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 1},
    /* e4 */ {0, 8192, 2048, 4096, 592691, -40960, -428441, 8192, 40960, 0, 0, 0, 40, 0, 1},
    /* e5 */ {0, 16384, 2048, 4096, 592691, 0, -428441, 8192, 24576, 1, 0, 0, 40, 0, 1},
    /* e6 */ {0, 0, 2048, 4096, 592691, -40960, -428441, 8192, 40960, 0, 0, 0, 40, 0, 0},
    /* e7 */ {0, 16384, 2048, 4096, 551731, 0, -428441, 8192, 24576, 1, 0, 0, 40, 0, 1},
    /* e8 */ {8192, 16384, 2048, 4096, 410828, 0, -571801, 8192, 40960, 1, -8192, 0, 122, 0, 1},
    /* e9 */ {0, 0, 2048, 4096, 410828, -40960, -571801, 8192, 40960, 0, -8192, 0, 122, 0, 0},
    /* e10 */ {0, 16384, 2048, 4096, 572211, 0, -407961, 4096, 32768, 1, 0, 0, 122, 0, 1},
    /* e11 */ {0, 8192, 2048, 4096, 572211, -40960, -407961, 4096, 32768, 0, 0, 0, 122, 0, 1},
    /* e12 */ {0, 0, 2048, 4096, 572211, -40960, -407961, 0, 32768, 0, 0, 0, 122, 0, 0},
    /* e13 */ {0, 0, 2048, 6144, 572211, -40960, -407961, 0, 32768, 0, 0, 0, 409, 0, 0},
    /* e14 */ {0, 16384, 2048, 4096, 572211, 0, -428441, 8192, 40960, 1, 0, 0, 40, 0, 1},
    /* e15 */ {0, 0, 2048, 4096, 592691, -40960, -428441, 8192, 40960, 0, 0, 0, 122, 0, 0},
    /* e16 */ {0, 0, 2048, 4096, 592691, -40960, -428441, 8192, 40960, 0, 0, 0, 122, 0, 1},
    /* e17 */ {0, 0, 2048, 4096, 572211, -40960, -428441, 8192, 40960, 0, 0, 0, 122, 0, 1},
    /* e18 */ {0, 0, 2048, 4096, 572211, -40960, -428441, 8192, 40960, 0, 0, 0, 122, 0, 0},
    /* e19 */ {0, 16384, 2048, 4096, 410828, 0, -571801, 8192, 40960, 1, 0, 0, 122, 0, 1},
    /* e20 */ {0, 8192, 2048, 4096, 410828, -40960, -571801, 8192, 40960, 0, 0, 0, 122, 0, 1},
    /* e21 */ {0, 0, 2048, 4096, 410828, -40960, -571801, 8192, 40960, 0, 0, 0, 409, 0, 0},
    /* e22 */ {0, 16384, 2048, 4096, 410828, 0, -571801, 8192, 40960, 1, 0, 0, 40, 0, 1},
    /* e23 */ {0, 4096, 2048, 8192, 410828, -40960, -571801, 2048, 32768, 0, 0, 0, 8192, 0, 1},
    /* e24 */ {0, 6553, 2048, 8192, 410828, -40960, -571801, 0, 12288, 0, 0, 0, 1228, 0, 1},
    /* e25 */ {0, 16384, 2048, 4096, 572211, 0, -403865, 3276, 32768, 1, 0, 0, 122, 0, 1},
    /* e26 */ {0, 8192, 2048, 4096, 572211, -40960, -407961, 2048, 32768, 0, 0, 0, 122, 0, 1},
    /* e27 */ {6553, 7782, 2048, 6144, 572211, -40960, -407961, 0, 12288, 0, 0, 0, 1228, 0, 1},
    /* e28 */ {0, 8192, 2048, 4096, 410828, -40960, -571801, 8192, 40960, 0, -8192, 1, 122, 0, 1},
    /* e29 */ {0, 16384, 2048, 4096, 410828, 0, -571801, 8192, 40960, 1, -8192, 1, 122, 0, 1},
    /* e30 */ {0, 8192, 2048, 4096, 410828, -40960, -563609, 8192, 40960, 0, -8192, 1, 122, 0, 0},
    /* e31 */ {0, 16384, 2048, 4096, 410828, 0, -563609, 8192, 40960, 1, -8192, 1, 122, 0, 0},
    /* e32 */ {6553, 8192, 2048, 6144, 572211, -40960, -407961, 0, 12288, 0, 0, 0, 1228, 0, 1},
    /* e33 */ {4096, 6144, 2048, 6144, 572211, -40960, -407961, 0, 12288, 0, 0, 0, 1228, 0, 1},
};

struct Span {
  std::size_t from, to;  // steps, both included
  std::initializer_list<int> events;
};

// Steps that no span covers keep an empty list, and overlapping spans append in the order given. A
// span's last step must be below steps, since t[step] is not range checked. The order of events in
// a list is the order in which they run.
StepTable make(std::size_t steps, std::initializer_list<Span> spans) {
  StepTable t(steps);
  for (const auto& s : spans) {
    for (std::size_t step = s.from; step <= s.to; ++step) {
      for (int e : s.events) t[step].push_back(EVENTS[e]);
    }
  }
  return t;
}

// ---- the animation table ----

enum class Entry : std::uint8_t { Show, Jump, Hold };
// For Show and Hold the value is a picture cell; for Jump it is an index into ANIMS.
struct Anim {
  Entry entry;
  std::int32_t value;  // the cell shown, or the entry jumped to
};

// Five runs share the table. Entries 0 to 8 loop cells 0 to 7, and 36 to 44 loop cells 28 to 35.
// Entries 9 to 17, 18 to 26 and 27 to 35 play once and end on a Hold, which is what frees the
// one-shot particles. Code elsewhere starts runs by number and tests for entries 7 and 41, so
// inserting an entry shifts all of those.
constexpr std::array<Anim, 45> ANIMS = [] {
  std::array<Anim, 45> a{};
  for (int i = 0; i < 8; ++i) a[i] = {Entry::Show, i};
  a[8] = {Entry::Jump, 0};
  for (int i = 0; i < 8; ++i) a[9 + i] = {Entry::Show, 8 + i};
  a[17] = {Entry::Hold, 15};
  // Cell 19 fills five of the eight entries, so the last landing picture stays up for the rest of
  // the run.
  constexpr int LANDING[8] = {16, 17, 18, 19, 19, 19, 19, 19};
  for (int i = 0; i < 8; ++i) a[18 + i] = {Entry::Show, LANDING[i]};
  a[26] = {Entry::Hold, 19};
  for (int i = 0; i < 8; ++i) a[27 + i] = {Entry::Show, 20 + i};
  a[35] = {Entry::Hold, 27};
  for (int i = 0; i < 8; ++i) a[36 + i] = {Entry::Show, 28 + i};
  a[44] = {Entry::Jump, 36};
  return a;
}();

// The eight Show entries of the looping puff run. Indexing with the top three bits of a draw (>>
// 29 gives 0 to 7) starts puffs at different points of the same loop.
constexpr std::uint64_t START_ANIMS[8] = {36, 37, 38, 39, 40, 41, 42, 43};

// ---- the picture cells ----

struct Cell {
  // q2 and q3 are the pixel inside the cell that sits on the particle's position in mode 1; tx,
  // ty, w and h are the cell's rectangle in the picture.
  bool sprites;  // "ending_sprites", else "ending_streaks"
  std::int32_t q2, q3, tx, ty, w, h;
};

// In the rows that run to the picture's right side the last cell is one pixel narrower: row 7
// starts at 224 and is 31 wide, so it ends at 255. In every cell q3 equals h, so a camera-facing
// picture stands on its point instead of being centred on it.
Cell cell_of(std::int32_t row) {
  if (row < 8) return {false, 16, 96, 32 * row, 0, row == 7 ? 31 : 32, 96};
  if (row < 16) return {false, 16, 96, 32 * (row - 8), 96, row == 15 ? 31 : 32, 96};
  if (row < 20) return {true, 16, 60, 32 * (row - 16), 192, 32, 60};
  if (row < 28) return {false, 16, 64, 32 * (row - 20), 160, row == 27 ? 31 : 32, 64};
  if (row < 32) return {true, 32, 96, 64 * (row - 28), 0, row == 31 ? 63 : 64, 96};
  return {true, 32, 96, 64 * (row - 32), 96, row == 35 ? 63 : 64, 96};
}

struct Names {
  items::Name sprites = items::picture("ending_sprites"), streaks = items::picture("ending_streaks");
  items::Name fire = items::light("fire"), halo = items::light("boss-halo");
};
// The names are made on the first call and shared from then on.
const Names& names() {
  static const Names n;
  return n;
}

constexpr std::uint16_t PARTICLE_ID = 70, GLOW_ID = 338;
constexpr std::int32_t PUFF_SOUND = 1692;

// All random choices here take from the World's one generator, so adding, dropping or reordering a
// draw changes every later result.
std::uint32_t draw(world::World& world) { return world.random.next(); }
std::int32_t draw15(world::World& world) { return static_cast<std::int32_t>(draw(world) >> 17); }
maths::Sines sines(const world::World& world) { return world.data->tables.sine; }

// A random value in [lo, hi): lo − 1 when the range is empty.
std::int32_t in_range(world::World& world, std::int32_t lo, std::int32_t hi) {
  // Dividing a 15-bit draw by 32767 / range + 1 keeps the quotient below the range. For 2048 to
  // 4096 the divisor is 15 + 1 = 16, the quotient 0 to 2047 and the result 2048 to 4095. With
  // other widths the top values may never come up: a range of 1229 gives divisor 27 and at most
  // 1213.
  return maths::add(lo, maths::div(draw15(world), maths::div(32767, maths::sub(hi, lo)) + 1));
}

// Speeds are per 4096 units of time, so a dt of 4096 moves by exactly the speed. The product is
// taken in 64 bits, and the shift rounds down: speed -1 with dt 1 still moves by -1, while speed 1
// moves by 0.
std::int32_t moved(std::int32_t v, std::int32_t speed, std::int32_t dt) {
  return maths::add(v, static_cast<std::int32_t>((std::int64_t{speed} * dt) >> 12));
}

// The first free particle, marked new with the shared start fields.
EndingParticle* take(world::World& world) {
  // A slot is free only when both flags are clear, as a particle waiting for its first run has
  // is_new set and active still 0. With every slot taken the answer is null and callers must cope.
  // Speeds, angle, timer, size and brightness keep the previous owner's values, so the caller has
  // to set the ones its kind and mode read.
  auto& e = world.effects.ending;
  for (auto& p : e.particles) {
    if (p.active != 0 || p.is_new != 0) continue;
    p.is_new = 1;
    p.phase = 0;
    p.frame_timer = 0;
    p.drift_z = 0;
    p.fade = 0;
    // The serial goes into the item's Id, so a reused slot gets a different Id from its last
    // owner.
    p.serial = e.particle_serial++;
    return &p;
  }
  return nullptr;
}

// Looks the entry up, follows a jump once, and advances; answers the entry
// shown and its cell, and whether it now stands on (or began on) a hold.
struct Shown {
  std::uint64_t entry;
  std::int32_t cell;
  bool held;
};
// One call moves on by at most one entry. On a Jump the target is shown at once, so the loop has
// no extra frame: entry 8 shows cell 0 and leaves anim at 1. Held is already reported by the call
// that steps onto the Hold: entry 16 shows cell 15, anim becomes 17, and the caller may free the
// particle after this last picture. A dt of 0 freezes the entry.
Shown animate(EndingParticle& p, std::int32_t dt) {
  const std::uint64_t first = std::min<std::uint64_t>(p.anim, ANIMS.size() - 1);
  const Anim a = ANIMS[first];
  const std::uint64_t entry = a.entry == Entry::Jump ? static_cast<std::uint64_t>(a.value) : first;
  const Anim shown = ANIMS[entry];
  const std::int32_t cell = shown.entry == Entry::Jump ? 0 : shown.value;
  bool held = a.entry == Entry::Hold;
  // The timer counts calls, not time. At 0, the value written everywhere here, the entry changes
  // on each call that has a nonzero dt.
  if (p.frame_timer - 1 >= 0) {
    p.frame_timer -= 1;
  } else if (dt != 0 && a.entry != Entry::Hold) {
    p.anim = std::min<std::uint64_t>(entry + 1, ANIMS.size() - 1);
    p.frame_timer = 0;
    held = held || ANIMS[p.anim].entry == Entry::Hold;
  }
  return {entry, cell, held};
}

void show(world::World& world, const EndingParticle& p, std::int32_t cell) {
  Item it;
  if (sprite_item(world, p, id_of(PARTICLE_ID, p.serial), cell, it)) {
    world.effects.ending.particle_items.push_back(std::move(it));
  }
}

// Sends one sprite off along the ground in a random direction out of 4096 to the turn. It starts
// at entry 18, whose run ends on a Hold, so it frees itself. It takes twice the streak's size, the
// same doubling the streak gets when it becomes a puff.
void splash(world::World& world, const EndingParticle& streak) {
  EndingParticle* s = take(world);
  if (!s) return;
  const std::int32_t a = static_cast<std::int32_t>((draw(world) >> 17) & 4095);
  s->kind = 4;
  s->mode = 1;
  s->anim = 18;
  s->x = streak.x;
  s->y = 0;
  s->z = streak.z;
  s->speed_x = maths::sin(sines(world), a);
  s->speed_y = 0;
  s->speed_z = maths::cos(sines(world), a);
  s->size = maths::mul(streak.size, 2);
  s->brightness = streak.brightness;
}

// Copies place, size and brightness but neither speeds nor angle; a kind 3 child moves by its
// speeds, so the caller must set them. Drift and fade stay at the 0 that take gives.
EndingParticle* child(world::World& world, const EndingParticle& parent, std::uint8_t kind, std::uint8_t mode,
                      std::uint64_t anim) {
  EndingParticle* c = take(world);
  if (!c) return nullptr;
  c->kind = kind;
  c->mode = mode;
  c->anim = anim;
  c->x = parent.x;
  c->y = parent.y;
  c->z = parent.z;
  c->size = parent.size;
  c->brightness = parent.brightness;
  return c;
}

}  // namespace

// Event 3, the clear, comes first in each list that has it, so it removes the earlier steps'
// particles and not the ones its own step makes. Steps without a span, such as 38 in B, start
// nothing while live particles run on.
const StepTable& step_table(Table which) {
  static const StepTable A = make(14, {{6, 11, {1}}});
  static const StepTable B = make(42, {{12, 33, {2}}, {34, 34, {3, 4, 5}}, {35, 37, {6}}, {39, 39, {3, 7}},
                                       {41, 41, {3}}});
  static const StepTable C = make(12, {{2, 2, {8}}, {3, 3, {9}}, {5, 5, {3, 10, 11, 12}}, {6, 6, {13}}, {8, 8, {3}}});
  static const StepTable D = make(14, {{1, 1, {14}}, {2, 2, {3, 15}}, {3, 6, {16, 15}}, {7, 7, {3, 14, 17, 18}},
                                       {8, 12, {18}}, {13, 13, {3}}});
  static const StepTable E = make(37, {{2, 2, {8}},
                                       {3, 6, {9}},
                                       {7, 7, {3, 19, 20, 21}},
                                       {8, 9, {21}},
                                       {11, 11, {21}},
                                       {16, 16, {3, 22, 23, 24}},
                                       {18, 18, {3, 25, 26, 27}},
                                       {21, 21, {3, 28, 29, 30, 31}},
                                       {24, 24, {3, 10, 11, 12, 32}},
                                       {27, 31, {13, 33}},
                                       {35, 35, {3}}});
  switch (which) {
    case Table::A: return A;
    case Table::B: return B;
    case Table::C: return C;
    case Table::D: return D;
    default: return E;
  }
}

// ---- the particles -----------------------------------------------------------

void start_particles(world::World& world) {
  // Fixes the pool at PARTICLE_COUNT fresh slots; references into it stay good because nothing
  // here adds to it later. Particle positions are relative to this origin, so moving it moves
  // every live particle.
  auto& e = world.effects.ending;
  e.particles.assign(PARTICLE_COUNT, EndingParticle{});
  e.animate_only = 0;
  e.origin = {262144, 0, -262144};
}

// Meant to be called again and again with the same last_step, which tells a step's first call from
// the later ones. It must not start out equal to the first step, or that step's once events are
// skipped. A step outside the table or step_count runs nothing but is still recorded.
void run_step_events(world::World& world, const StepTable& table, std::size_t step_count, std::uint32_t& last_step) {
  auto& e = world.effects.ending;
  const std::int32_t s = world.steps[5];
  const auto step = static_cast<std::size_t>(s);
  if (s >= 0 && step < step_count && step < table.size()) {
    const maths::Sines table_sines = sines(world);
    for (const StepEvent& ev : table[step]) {
      if (ev.once == 1 && static_cast<std::uint32_t>(s) == last_step) continue;
      // Besides freeing every slot this resets the generator, so the events after it in the list
      // draw the same sequence every time.
      if (ev.kind == 99) {
        for (auto& p : e.particles) p.active = p.is_new = 0;
        world.random.state = 0;
        continue;
      }
      std::int64_t area = 0;
      if (ev.shape == 0) {
        // The ring's area is the larger disc minus the smaller, whichever of inner and outer is
        // which. For 8192 and 40960 that is 2573400 - 102936 = 2470464. The steps need 64 bits:
        // 409600 * 25734 does not fit in 32.
        const std::int64_t big = std::max(ev.inner, ev.outer), small = std::min(ev.inner, ev.outer);
        area = ((((big * big) >> 12) * 25734) >> 12) - ((((small * small) >> 12) * 25734) >> 12);
      } else if (ev.shape == 1) {
        area = (std::int64_t{ev.inner} * ev.outer) >> 12;
      }
      const std::int64_t span = std::abs(std::int64_t{ev.window_to} - ev.window_from);
      // A once event has a single call to make all its particles, so it counts them for the whole
      // window instead of one frame's time. With a zero-length window it falls back to the frame's
      // time.
      const std::int64_t time = ev.once == 1 && span != 0 ? span : world.clock.delta_time;
      // The amount is a particle count with 24 fraction bits. Area 2470464 at density 40 gives
      // 24125; over 4096 units of time that is 5.89 particles.
      const std::int64_t amount = ((area * ev.density) >> 12) * time;
      std::int64_t n = amount >> 24;
      if (n > 50) {
        // A count this large is the console's runaway guard: the generator
        // restarts and the event makes nothing.
        world.random.state = 0;
        continue;
      }
      // The fraction becomes a chance of one more particle, so low densities still give the right
      // average. In the 5.89 example n is 5 and a sixth comes when 3645 exceeds a random 0 to
      // 4095.
      if (((amount >> 12) & 4095) > ((draw(world) >> 17) & 4095)) ++n;
      for (std::int64_t i = 0; i < n; ++i) {
        EndingParticle* p = take(world);
        if (!p) continue;
        if (ev.shape == 0) {
          // The offset is drawn in steps of 8. From 8192 to 40960, d is 4096, the draw gives 0 to
          // 4095 and the radius runs from 8192 to 40952.
          const std::int32_t d = maths::sub(ev.outer, ev.inner) >> 3;
          const std::int32_t offset = maths::mul(maths::div(draw15(world), maths::div(32767, d) + 1), 8);
          const std::int32_t radius = maths::add(ev.inner, offset);
          const auto a = static_cast<std::int32_t>((draw(world) >> 17) & 4095);
          p->x = maths::add(maths::sub(ev.x, e.origin[0]), maths::mul(maths::sin(table_sines, a), radius) >> 12);
          p->y = maths::sub(ev.y, e.origin[1]);
          p->z = maths::add(maths::sub(ev.z, e.origin[2]), maths::mul(maths::cos(table_sines, a), radius) >> 12);
          // Brightness falls with the distance from the inner edge, not from the centre: 128 at
          // offset 0 and 25 at offset 32760.
          p->brightness = maths::div(maths::sub(40960, offset), 320);
        } else {
          // The rectangle is centred on the event's point, with inner as its side along x and
          // outer as its side along z.
          p->x = maths::add(maths::sub(maths::sub(ev.x, e.origin[0]), ev.inner / 2),
                            maths::div(draw15(world), maths::div(32767, ev.inner) + 1));
          p->z = maths::add(maths::sub(maths::sub(ev.z, e.origin[2]), ev.outer / 2),
                            maths::div(draw15(world), maths::div(32767, ev.outer) + 1));
          p->y = maths::sub(ev.y, e.origin[1]);
          p->brightness = 128;
        }
        // Both values are drawn for either kind, size first. The window value then places a streak
        // along its path, or becomes a puff's remaining time.
        const std::int32_t u = in_range(world, ev.size_from, ev.size_to);
        const std::int32_t w = in_range(world, ev.window_from, ev.window_to);
        if (ev.kind == 0) {
          // 1194 is 170 plus a quarter turn of 1024, so the pair is the sine and cosine of one
          // angle, and the streak falls along the direction its picture is tilted to.
          const std::int32_t sx = 5 * maths::sin(table_sines, 170), sy = 5 * maths::sin(table_sines, 1194);
          p->kind = 1;
          p->mode = 2;
          p->anim = 0;
          p->angle = 170;
          p->speed_x = sx;
          p->speed_y = sy;
          p->speed_z = 0;
          // The first term shifts the start sideways so that the path crosses the chosen ring
          // point at height 0: from y = -40960 that is about 10900 back. The second runs the
          // streak w units of time ahead. x must be set before y, because it needs the starting
          // height.
          p->x = maths::add(p->x, maths::add(maths::div(maths::mul(sx, p->y), sy), maths::mul(sx, w) >> 12));
          p->y = maths::add(p->y, maths::mul(sy, w) >> 12);
          p->size = u;
        } else if (ev.kind == 1) {
          p->kind = 2;
          p->mode = 1;
          // The first run of the puff picks its entry again, but this draw still moves the
          // generator on.
          p->anim = START_ANIMS[draw(world) >> 29];
          p->size = maths::mul(u, 2);
          p->timer = w;
        }
        p->drift_z = ev.drift_z;
        p->fade = ev.fade;
      }
    }
  }
  // Written after the loop, so all once events of a step's first call see the old value.
  last_step = static_cast<std::uint32_t>(s);
}

// Limits how densely sounds start. A voice above gap_long scores 2 and blocks alone; one above
// gap_short scores 1, so two of them block together. A claimed voice starts at 8192 and counts
// down in frame. Each gap is drawn anew when a timer exceeds it, 3276 to 4836 for the long and
// 1638 to 2437 for the short, which keeps the spacing irregular. Of several free voices the last
// is taken.
bool voice_free(world::World& world) {
  auto& e = world.effects.ending;
  std::int32_t score = 0;
  std::optional<std::size_t> free;
  for (std::size_t v = 0; v < VOICES; ++v) {
    const std::int32_t t = e.voice_timers[v];
    if (t < 1) {
      free = v;
    } else if (t > e.gap_long) {
      score += 2;
      e.gap_long = static_cast<std::int32_t>((draw(world) >> 17) / 21) + 3276;
    } else if (t > e.gap_short) {
      score += 1;
      e.gap_short = static_cast<std::int32_t>(draw(world) / 5373952) + 1638;
    }
  }
  if (!free || score >= 2) return false;
  e.voice_timers[*free] = 8192;
  return true;
}

// A particle whose run has ended is freed here, yet its cell is still returned, so the caller can
// show it one last time. Started at entry 27, it lasts eight calls with a nonzero dt.
std::int32_t move_and_animate(world::World& world, std::size_t index) {
  auto& p = world.effects.ending.particles[index];
  const std::int32_t dt = world.clock.delta_time;
  p.x = moved(p.x, p.speed_x, dt);
  p.y = moved(p.y, p.speed_y, dt);
  p.z = moved(p.z, p.speed_z, dt);
  const Shown s = animate(p, dt);
  if (s.held) p.active = p.is_new = 0;
  return s.cell;
}

void run_particle(world::World& world, std::size_t index) {
  auto& e = world.effects.ending;
  if (index >= e.particles.size()) return;
  const std::int32_t dt = world.clock.delta_time;
  // Children may be made into the same list; it never grows, so this stays.
  EndingParticle& p = e.particles[index];
  // In this mode only the pictures advance: nothing moves, changes phase or is freed.
  if (e.animate_only != 0) {
    show(world, p, animate(p, dt).cell);
    return;
  }
  switch (p.kind) {
    // y grows downwards. A streak below 20480 is dropped without a puff. One that passes the
    // ground is set on it, hidden by mode 0 and throws five splashes. The next call only turns it
    // into kind 2 at phase 0, so its glow first appears in the call after that.
    case 1:
      if (p.phase == 0) {
        p.x = moved(p.x, p.speed_x, dt);
        p.y = moved(p.y, p.speed_y, dt);
        p.z = moved(p.z, p.speed_z, dt);
        if (p.y > 20480) {
          p.active = p.is_new = 0;
        } else {
          const std::int32_t g =
              chars::spawn::ground_height(world, maths::add(e.origin[0], p.x), maths::add(e.origin[2], p.z));
          if (p.y > g) {
            p.y = g;
            p.mode = 0;
            p.timer = 20480;
            p.phase = 1;
            for (int i = 0; i < 5; ++i) splash(world, p);
          }
        }
        const Shown s = animate(p, dt);
        // Entry 7 comes once per loop, so a trail is left every eighth entry. It gets 1228 to 2027
        // parts in 4096 of the streak's speed, about 30 to 49 percent, and so falls behind.
        if (s.entry == 7) {
          if (EndingParticle* trail = child(world, p, 3, 2, 9)) {
            const std::int32_t k = static_cast<std::int32_t>(draw(world) / 5373952) + 1228;
            trail->angle = p.angle;
            trail->speed_x = maths::mul(p.speed_x, k) >> 12;
            trail->speed_y = maths::mul(p.speed_y, k) >> 12;
            trail->speed_z = maths::mul(p.speed_z, k) >> 12;
          }
        }
        p.timer = maths::sub(p.timer, dt);
        show(world, p, s.cell);
      } else if (p.phase == 1) {
        p.phase = 0;
        p.kind = 2;
        p.timer = 20480;
        // Doubled only now, after the splashes have taken their size from the undoubled streak.
        p.size = maths::mul(p.size, 2);
        p.timer = maths::sub(p.timer, dt);
      } else {
        p.timer = maths::sub(p.timer, dt);
      }
      break;
    case 2: {
      if (p.phase == 0) {
        p.anim = START_ANIMS[draw(world) >> 29];
        p.mode = 1;
        // A refused voice only makes the puff silent; it glows all the same.
        if (voice_free(world)) {
          sound::requests::sfx::play_at_with_pitch(
              world, PUFF_SOUND,
              {maths::add(e.origin[0], p.x), maths::add(e.origin[1], p.y), maths::add(e.origin[2], p.z)}, 255, 0);
        }
        p.phase = 1;
      }
      // A separate if, not an else, so a puff is already drawn in the call that sets it up.
      if (p.phase == 1) {
        const Shown s = animate(p, dt);
        if (s.entry == 41) {
          // Once per loop a sprite rises off the puff. Up is negative y: a puff of size 4096 puts
          // it 1024 higher and gives it speed -4096, so larger puffs send theirs up faster.
          if (EndingParticle* rising = child(world, p, 3, 1, 27)) {
            rising->y = maths::sub(p.y, p.size / 4);
            rising->speed_x = rising->speed_z = 0;
            rising->speed_y = maths::neg(p.size);
          }
        }
        // A chance of 1 in 32768 per call.
        if ((draw(world) >> 17) == 0) {
          if (EndingParticle* falling = child(world, p, 3, 1, 18)) {
            falling->speed_x = falling->speed_z = 0;
            falling->speed_y = 4096;
          }
        }
        if (p.timer < 0) {
          p.timer = 2867;
          p.phase = 2;
        }
        p.timer = maths::sub(p.timer, dt);
        show(world, p, s.cell);
      } else if (p.phase == 2) {
        const Shown s = animate(p, dt);
        // Dims to about nine tenths per call whatever the dt, for example 128 to 115, until the
        // 2867 units of the last phase have run out.
        p.brightness = maths::mul(p.brightness, 3686) >> 12;
        if (p.timer < 0) p.active = p.is_new = 0;
        p.timer = maths::sub(p.timer, dt);
        show(world, p, s.cell);
      } else {
        p.timer = maths::sub(p.timer, dt);
      }
      break;
    }
    case 0: break;
    default: {
      const std::int32_t cell = move_and_animate(world, index);
      // Splashes keep about four fifths of their speed per call, so they shoot out and slow down;
      // kind 3 keeps its speed.
      if (p.kind >= 4) {
        p.speed_x = maths::mul(p.speed_x, 3276) >> 12;
        p.speed_y = maths::mul(p.speed_y, 3276) >> 12;
        p.speed_z = maths::mul(p.speed_z, 3276) >> 12;
      }
      show(world, p, cell);
      break;
    }
  }
}

// On false, out is left untouched. The record's position is relative to the origin, which is added
// back here, so callers must not add it themselves.
bool sprite_item(const world::World& world, const EndingParticle& record, engine::scene::Id id, std::int32_t cell,
                 Item& out) {
  if (record.mode == 0 || cell < 0 || cell >= 36) return false;
  const Cell c = cell_of(cell);
  const auto& e = world.effects.ending;
  const double px = static_cast<double>(e.origin[0]) + record.x, py = static_cast<double>(e.origin[1]) + record.y,
               pz = static_cast<double>(e.origin[2]) + record.z;
  const std::int32_t s = record.size;
  // The camera's right and down axes in the world: C's first two columns.
  const auto right = view::axis(world.view, 0), down = view::axis(world.view, 1);
  std::array<double, 3> e1{}, e2{};
  double l = 0, r = 0, t = 0, b = 0;
  if (record.mode == 1) {
    for (std::size_t k = 0; k < 3; ++k) {
      e1[k] = frame::units::factor(right[k]);
      e2[k] = frame::units::factor(down[k]);
    }
    // Size 256 means one unit per picture pixel. At size 4096 a pixel is 16 units, so a cell 32
    // wide with q2 16 reaches from -256 to 256.
    l = static_cast<double>(std::int64_t{-c.q2} * s / 256);
    r = static_cast<double>(std::int64_t{c.w - c.q2} * s / 256);
    t = static_cast<double>(std::int64_t{-c.q3} * s / 256);
    b = static_cast<double>(std::int64_t{c.h - c.q3} * s / 256);
  } else {
    // The camera's right axis is flattened onto the ground plane, so the picture turns with the
    // view but keeps its lean from the vertical. The lower limit on length prevents a division by
    // zero when that axis has no horizontal part.
    double rx = right[0], rz = right[2];
    const double length = std::max(std::sqrt(rx * rx + rz * rz), 0.000001);
    rx /= length;
    rz /= length;
    const double a = record.angle * 2.0 * 3.14159265358979323846 / 4096.0;
    const double ca = std::cos(a), sa = std::sin(a);
    e1 = {ca * rx, -sa, ca * rz};
    e2 = {sa * rx, ca, sa * rz};
    // Here the quad is centred on the point and reaches a full cell width and height each way,
    // twice the size mode 1 gives; q2 and q3 are not used.
    l = static_cast<double>(std::int64_t{-c.w} * s / 256);
    r = static_cast<double>(std::int64_t{c.w} * s / 256);
    t = static_cast<double>(std::int64_t{-c.h} * s / 256);
    b = static_cast<double>(std::int64_t{c.h} * s / 256);
  }
  const auto corner = [&](double u, double w) {
    return frame::units::world_place(px + u * e1[0] + w * e2[0], py + u * e1[1] + w * e2[1], pz + u * e1[2] + w * e2[2]);
  };
  engine::scene::Decal d;
  // The corners go left top, right top, left bottom, right bottom, and the picture places on the
  // next line must keep the same order.
  d.corners = {corner(l, t), corner(r, t), corner(l, b), corner(r, b)};
  d.places = items::places(c.tx, c.ty, c.tx + c.w, c.ty, c.tx, c.ty + c.h, c.tx + c.w, c.ty + c.h);
  out = items::base();
  out.shape = d;
  out.picture = c.sprites ? names().sprites : names().streaks;
  out.id = id;
  out.colour = items::grey(std::clamp(record.brightness, 0, 255));
  // Added light, so a particle faded to brightness 0 leaves no mark on the picture.
  out.blend = engine::scene::Blend::Add;
  return true;
}

// ---- the bone glows ------------------------------------------------------------

void start_bone_glows(world::World& world) {
  // Appends 17 glows to whatever the list holds. Sizes run from 2048 to 4095, and the entries lie
  // in the looping run, so a glow never reaches a Hold.
  auto& glows = world.effects.ending.bone_glows;
  for (std::uint64_t bone = 1; bone <= 17; ++bone) {
    const std::uint32_t r1 = draw(world), r2 = draw(world);
    BoneGlow g;
    g.anim = START_ANIMS[r1 >> 29];
    g.size = 2048 + static_cast<std::int32_t>(r2 >> 21);
    g.brightness = 96;
    g.mode = 1;
    g.active = 1;
    g.bone = bone;
    glows.push_back(g);
  }
}

void draw_bone_glows(world::World& world) {
  auto& e = world.effects.ending;
  const auto& models = world.chars.models;
  const auto model = std::find_if(models.begin(), models.end(), [](const chars::models::KindModel& m) { return m.kind == 31; });
  // Without the model the old items and their frame stamp stay, and hand_over drops them once the
  // tick has moved on.
  if (model == models.end()) return;
  // The bones are refreshed in a local copy, which leaves the model as it was.
  anim::bones::Bones bones = model->bones;
  e.glow_items.clear();
  for (std::size_t i = 0; i < e.bone_glows.size(); ++i) {
    BoneGlow& g = e.bone_glows[i];
    if (g.bone >= bones.list.size()) continue;
    const auto bone = static_cast<std::size_t>(g.bone);
    // The refresh has to come before the translation is read.
    bones.refresh(bone);
    const auto& at = bones.list[bone].world_translation;
    // Bone positions are scaled by 16 to particle units, and the origin is taken off because
    // sprite_item adds it again.
    g.x = maths::sub(maths::shl(at[0], 4), e.origin[0]);
    g.y = maths::sub(maths::shl(at[1], 4), e.origin[1]);
    g.z = maths::sub(maths::shl(at[2], 4), e.origin[2]);
    const Shown s = animate(g, world.clock.delta_time);
    Item it;
    if (sprite_item(world, g, id_of(GLOW_ID, i), s.cell, it)) e.glow_items.push_back(std::move(it));
  }
  e.glow_items_valid = 1;
  e.glow_items_frame = static_cast<std::uint32_t>(world.clock.ticks);
}

// ---- one frame, and the hand-over ------------------------------------------------

void frame(world::World& world, const Switches& switches) {
  auto& e = world.effects.ending;
  const std::int32_t dt = world.clock.delta_time;
  // Emptied even when the effects are off, so the previous frame's particles are not handed over
  // again.
  e.particle_items.clear();
  if (switches.effects_on) {
    // Held stops only the voice timers and the sparks; the particles below run on.
    if (!switches.held) {
      for (auto& t : e.voice_timers) {
        if (t >= 1) t = maths::sub(t, dt);
      }
      update_sparks(world);
    }
    for (std::size_t i = 0; i < e.particles.size(); ++i) {
      if (e.particles[i].active == 0 || e.particles[i].kind == 0) continue;
      run_particle(world, i);
      auto& p = e.particles[i];
      // Drift and fade come after the run, so they show from the next frame. Fade is taken once
      // per frame, whatever the length of dt, but not when time stands still.
      p.z = moved(p.z, p.drift_z, dt);
      if (dt != 0) p.brightness = std::max(0, maths::sub(p.brightness, p.fade));
    }
    // Particles made by the events or by the pass above get their first run here. The flags change
    // before the run, so a particle that frees itself in it stays freed. One made during this pass
    // is run at once if its slot lies ahead, otherwise in the next frame.
    for (std::size_t i = 0; i < e.particles.size(); ++i) {
      if (e.particles[i].is_new == 0) continue;
      e.particles[i].active = 1;
      e.particles[i].is_new = 0;
      if (e.particles[i].kind != 0) run_particle(world, i);
    }
  }
  if (switches.flash && switches.effects_on) draw_flash(world, 1);
  if (e.flash_count > 0) draw_flash(world, e.flash_count - 1);
}

void hand_over(const world::World& world, engine::scene::Frame& frame) {
  const auto& e = world.effects.ending;
  const auto hand = [&frame](const Item& stored) {
    Item it = stored;
    // The light is set on a copy, as the stored items are only read.
    it.light = it.picture.empty() ? names().halo : names().fire;
    frame.hand_item(it);
  };
  for (const Item& it : e.particle_items) hand(it);
  const auto now = static_cast<std::uint32_t>(world.clock.ticks);
  // Glows show only in the tick they were built in, so a frame that skips draw_bone_glows shows
  // none.
  if (e.glow_items_valid == 1 && e.glow_items_frame == now) {
    for (const Item& it : e.glow_items) hand(it);
  }
  // This leaves the whole function, so anything to be handed over regardless of the bands must
  // come before it.
  if (e.bands_valid != 1 || e.bands_frame != now) return;
  for (const ScreenBand& band : e.bands) {
    const std::int32_t d = maths::mul(band.depth, 8);
    engine::scene::Shaded s;
    for (std::size_t k = 0; k < 4; ++k) {
      s.corners[k] = view::at_screen(world, band.corners[k][0], band.corners[k][1], d);
      const std::uint32_t c = band.colours[k];
      // The lowest byte comes first and the top byte is dropped: 0x00332211 becomes 0x11, 0x22,
      // 0x33.
      s.colours[k] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
    }
    Item it = items::base();
    it.shape = s;
    it.light = names().halo;
    it.id = band.id;
    // The four corners share one depth, and the same depth gives the band its place in the drawing
    // order.
    it.ordered_at = frame::units::grid_size(d);
    it.blend = engine::scene::Blend::Add;
    frame.hand_item(it);
  }
}

}  // namespace game::effects::ending
