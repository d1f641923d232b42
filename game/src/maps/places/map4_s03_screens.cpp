// The Tendrak yard's screen room: ten television screens with their own
// random generator, each showing a jittering window of one of three pictures
// by its program (dark, switching on, a table of shows, random channel
// changes), their flicker and hum, the light zone's presets, and the screens
// handed to the frame as picture quads.
#include <algorithm>

#include "engine/core/src/scene.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/environment.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/map4_s03.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map4_s03 {

// Rows are chosen by number: window() stores the index, and show() reaches looks 6 to 14 as 6 +
// kind, so inserting or reordering a row changes what the programs show.
const std::array<Look, 16> LOOKS{{
    {0, 1, 8, 212, 1, 1, 0, 0},     {0, 0, 0, 0, 40, 55, 68, 60},    {0, 1, 0, 128, 124, 62, 4, 1},
    {0, 1, 0, 192, 124, 62, 2, 0},  {0, 0, 128, 128, 96, 56, 32, 8}, {1, 0, 0, 0, 120, 62, 2, 0},
    {1, 1, 0, 128, 125, 62, 3, 0},  {1, 1, 0, 192, 125, 62, 3, 0},   {1, 1, 128, 0, 125, 62, 3, 0},
    {1, 1, 128, 64, 125, 62, 3, 0}, {1, 1, 128, 128, 125, 62, 3, 0}, {1, 1, 128, 192, 125, 62, 3, 0},
    {2, 0, 0, 0, 125, 62, 3, 0},    {2, 0, 0, 64, 125, 62, 3, 0},    {2, 1, 128, 0, 125, 62, 3, 0},
    {2, 0, 128, 64, 122, 62, 6, 0},
}};

namespace {

using Corner = std::array<std::int16_t, 3>;
using Corners = std::array<Corner, 4>;

// Corner order is fixed by hand_over(): 0 and 1 take the top v, 2 and 3 the bottom, with 0 and 2
// on the left u. The first nine form a flat three by three wall at z 3018; in the tenth z changes
// along with x. hand_quad() adds the offset that moves them into the map.
constexpr std::array<Corners, SCREENS> CORNERS{{
    {{{1009, -565, 3018}, {782, -565, 3018}, {1009, -394, 3018}, {782, -394, 3018}}},
    {{{754, -565, 3018}, {526, -565, 3018}, {754, -394, 3018}, {526, -394, 3018}}},
    {{{498, -565, 3018}, {269, -565, 3018}, {498, -394, 3018}, {269, -394, 3018}}},
    {{{1009, -373, 3018}, {782, -373, 3018}, {1009, -202, 3018}, {782, -202, 3018}}},
    {{{754, -373, 3018}, {526, -373, 3018}, {754, -202, 3018}, {526, -202, 3018}}},
    {{{498, -373, 3018}, {269, -373, 3018}, {498, -202, 3018}, {269, -202, 3018}}},
    {{{1009, -181, 3018}, {782, -181, 3018}, {1009, -10, 3018}, {782, -10, 3018}}},
    {{{754, -181, 3018}, {526, -181, 3018}, {754, -10, 3018}, {526, -10, 3018}}},
    {{{498, -181, 3018}, {269, -181, 3018}, {498, -10, 3018}, {269, -10, 3018}}},
    {{{1847, -728, 3423}, {1440, -728, 3016}, {1847, -295, 3423}, {1440, -295, 3016}}},
}};

// How long each screen stays dark before it switches on, beyond 2048.
constexpr std::int32_t DELAYS[SCREENS] = {2867, 7782, 6553, 6963, 9011, 3686, 7782, 6144, 7372, 1228};

// The type picks a case in Screens::show() and the kind a variant within it. The base is the
// shortest length, to which sequence() adds 0 to 1023.
struct Show {
  std::int32_t type, kind, base;
};
// The table sequence's shows, by phase.
constexpr Show SEQUENCE_SHOWS[29] = {
    {3, 0, 4505}, {0, 4, 1365}, {1, 1, 6144}, {0, 3, 1365}, {4, 0, 682},  {0, 3, 1365}, {4, 1, 2730}, {0, 4, 1365},
    {4, 2, 4096}, {0, 3, 1365}, {4, 3, 2730}, {0, 4, 1365}, {4, 4, 682},  {4, 5, 2730}, {0, 3, 1365}, {4, 6, 682},
    {0, 4, 1365}, {4, 7, 3413}, {0, 3, 1365}, {4, 6, 2730}, {0, 4, 1365}, {4, 8, 5461}, {0, 4, 1092}, {0, 3, 682},
    {1, 2, 6144}, {5, 0, 409},  {0, 4, 1092}, {0, 3, 682},  {1, 0, 6144},
};

// A show of the random program; kind -1 with type 1 means that the channel is drawn while it runs.
struct RandomShow {
  std::int32_t type, kind, duration;
  bool next;  // go to the next phase, else to a random one
};
// Phases in tens are entry points, since random_changes() jumps to a drawn value from 0 to 160 in
// steps of 10; the phases between are reached through `next`. From 120, a glide of 1092 leads to
// 121 (look 10 for 682), then 122 (look 11 for 2730), and then a new draw. Phases 0 and 10 take
// the default.
RandomShow random_show(std::uint8_t phase) {
  switch (phase) {
    case 20: return {1, -1, 3413, false};
    case 30: return {1, -1, 4096, false};
    case 40: return {1, -1, 4778, false};
    case 50: return {1, -1, 5461, false};
    case 60:
    case 70: return {2, 0, 6826, false};
    case 80: return {0, 4, 955, true};
    case 81: return {4, 0, 682, false};
    case 90:
    case 110: return {0, 3, 1092, true};
    case 91: return {4, 1, 2730, false};
    case 100:
    case 120: return {0, 4, 1092, true};
    case 101: return {4, 2, 4096, false};
    case 111: return {4, 3, 2730, false};
    case 121: return {4, 4, 682, true};
    case 122: return {4, 5, 2730, false};
    case 130:
    case 150: return {0, 3, 1365, true};
    case 131: return {4, 6, 682, false};
    case 140:
    case 160: return {0, 4, 1365, true};
    case 141: return {4, 7, 3413, false};
    case 151: return {4, 6, 2730, false};
    case 161: return {4, 8, 4096, false};
    default: return {1, -1, 2730, false};
  }
}

// The offsets are added to the look's own left and top in hand_over(), which wraps the sum to
// 0..255, so negative offsets are allowed.
void window(Screen& sc, std::int32_t look, std::int32_t u = 0, std::int32_t v = 0) {
  sc.look = look;
  sc.offset_u = static_cast<std::int16_t>(u);
  sc.offset_v = static_cast<std::int16_t>(v);
}

// A draw's value below 32768.
std::uint32_t low(std::uint32_t r) { return r % 32768u; }

// The blinking bar of looks 3 and 5: a sweep over 2730, held at 32 in its
// middle.
std::int32_t sweep(std::int32_t t) {
  // The plain value runs from 0 to 63. At t 1100 the scaled time is 1650 and v is 25, which shows
  // as 32; past 28 the plain values return, so the bar steps 24, 32, 29.
  const std::int32_t v = ((t % 2730) * 4096 / 2730) / 64;
  return v >= 25 && v <= 28 ? 32 : v;
}
// A glide of 64 over `length`, down (from 64) or up (from 0).
std::int32_t glide(std::int32_t t, std::int32_t length) { return (std::min(t, length) * 4096 / length) / 64; }

// The channel a random change chooses, its next change pushed on.
void change_channel(State& s, Screen& sc) {
  // Two draws, in this order: the first gives the time to the next change, 4096 to 6143 later, the
  // second the channel. Out of 4096, channel 0 has 1228 chances, 1 has 820, 2 has 1105, 3 has 246
  // and 4 the remaining 697.
  const std::uint32_t r1 = Screens::draw(s);
  sc.next_change += 4096 + static_cast<std::int32_t>((r1 >> 1) % 2048u);
  const std::uint32_t g = Screens::draw(s) % 4096u;
  sc.channel = g < 1228 ? 0 : g < 2048 ? 1 : g < 3153 ? 2 : g < 3399 ? 3 : 4;
}

// Time 0 marks a phase's first step, on which its length is stored, so phase and time have to
// change together.
void advance(Screen& sc) {
  ++sc.phase;
  sc.time = 0;
}

// Each phase sets its window and its length from the time so far. Phases 0 to 12 run on by
// themselves, and 13 is the resting state, which never advances.
void switching_on(State& s, Screen& sc, std::size_t i, std::int32_t delta) {
  const std::int32_t t = sc.time;
  std::int32_t duration = 0;
  switch (sc.phase) {
    case 1: window(sc, 4), duration = 409; break;
    case 2: window(sc, 4, 0, 64), duration = 409; break;
    // The window moves from 64 down to 0: at t 478 of 955 the glide is 32, leaving an offset of
    // 32.
    case 3: window(sc, 4, 0, 64 - glide(t, 955)), duration = 955; break;
    case 4: window(sc, 4, 0, glide(t, 546)), duration = 546; break;
    case 5: window(sc, 1), duration = 6144; break;
    case 6: window(sc, 4, 0, 32), duration = 682; break;
    case 7:
      // The offset climbs from -32 at t 0 to -7 at t 273, then look 2 stands at its own place
      // until 1774. Look 3 follows, broken by one return of look 2 from 2729 to 2891.
      if (t <= 273) {
        window(sc, 2, 0, ((t * 4096 / 273) * 25 / 4096) - 32);
      } else if (t < 1774) {
        window(sc, 2);
      } else {
        window(sc, t >= 2729 && t <= 2891 ? 2 : 3);
      }
      duration = 8192;
      break;
    case 8:
    case 12: window(sc, 4, 0, 64 - glide(t, 1365)), duration = 1365; break;
    case 9: window(sc, 5, 0, sweep(t)), duration = 9011; break;
    case 10: window(sc, 4, 0, glide(t, 1365)), duration = 1365; break;
    case 11: window(sc, 15), duration = 409; break;
    case 13:
      // Switched on: the picture keeps shaking sideways for good.
      window(sc, 5, static_cast<std::int32_t>(low(Screens::draw(s)) % 6), 32);
      if (t == 0) sc.duration = 2048;
      // The phase goes on after this; `finished` just records that 2048 has passed since it began.
      if (t != 0 && t >= sc.duration) sc.finished = true;
      sc.time += delta;
      return;
    default: window(sc, 0), duration = 2048 + DELAYS[i]; break;  // 0, and 14 on
  }
  // The length is stored on the first step alone. The step that ends a phase adds no delta, so the
  // next phase begins at exactly 0 and stores its own length.
  if (t == 0) {
    sc.duration = duration;
  } else if (t >= sc.duration) {
    advance(sc);
    return;
  }
  sc.time += delta;
}

void sequence(State& s, std::size_t i, std::int32_t delta) {
  Screen& sc = s.screens[i];
  // The phase indexes the table of 29 rows, so a higher one must not reach the lookup; such a
  // screen keeps its window and counts time.
  if (sc.phase > 28) {
    sc.time += delta;
    return;
  }
  const std::uint8_t p = sc.phase;
  const Show& row = SEQUENCE_SHOWS[p];
  // A draw is made on every step, but show() stores the length passed at time 0 as the show's end.
  // Later values affect just the pictures that are scaled by the length.
  const std::int32_t duration = row.base + static_cast<std::int32_t>((Screens::draw(s) >> 5) % 1024u);
  const bool done = Screens::show(s, i, row.type, row.kind, duration);
  sc.time += delta;
  if (!done) return;
  // The first screen to finish the last show moves all ten to the random program. The reset covers
  // the screens already stepped, and those after this one run the random program in the same step,
  // because program_step() reads the program anew for each.
  if (p == 28) {
    s.screen_program = RANDOM;
    Screens::reset(s);
  } else {
    advance(sc);
  }
}

void random_changes(State& s, std::size_t i, std::int32_t delta) {
  Screen& sc = s.screens[i];
  const RandomShow r = random_show(sc.phase);
  const bool done = Screens::show(s, i, r.type, r.kind, r.duration);
  sc.time += delta;
  if (!done) return;
  sc.time = 0;
  // The drawn entry is 0 to 16 times ten; the highest phase, 161, still fits the byte.
  sc.phase = r.next ? static_cast<std::uint8_t>(sc.phase + 1)
                    : static_cast<std::uint8_t>(low(Screens::draw(s)) % 17 * 10);
}

// The screens' room and the light zone beside it (x, z inclusive).
bool in_screen_room(std::int32_t x, std::int32_t z) {
  return x >= 491520 && x <= 819199 && z >= 163840 && z <= 327679;
}
bool in_light_zone(std::int32_t x, std::int32_t z) {
  return x >= 491520 && x <= 819199 && z >= -491519 && z <= -327680;
}

constexpr std::array<std::int32_t, 3> HUM_PLACES[] = {{665600, -4608, 210739}, {681660, -8192, 215359}};

// One step of the room. The programs choose the windows, the jitter is laid over them, and the
// tick is noted for hand_over(); the entry check and the hum come last.
void screen_room(world::World& world) {
  State& s = st(world);
  if (s.screen_program != DARK) maps::objects::show(world, s.ref_object, {671744, 0, 212992});
  const std::int32_t delta = world.clock.delta_time;
  s.screen_brightness = 188;
  if (delta != 0 && s.screen_program != DARK) {
    ++s.flicker_count;
    // The mask 11 has bits 1, 2 and 8, so the test holds when the count modulo 16 is 0 or 4: two
    // dim steps in sixteen, 4 and then 12 steps apart.
    if ((s.flicker_count & 11) == 0) s.screen_brightness = 164;
  }
  if (delta != 0) {
    for (std::size_t i = 0; i < SCREENS; ++i) {
      Screens::program_step(s, i, delta);
      Screen& sc = s.screens[i];
      const Look& l = LOOKS[static_cast<std::size_t>(sc.look)];
      // Left and right are drawn apart, so the window's width trembles as well as its place. All
      // screens share one seed, so adding or dropping a draw anywhere changes every later value.
      sc.jitter_left = low(Screens::draw(s)) % (l.ju + 1u);
      sc.jitter_right = low(Screens::draw(s)) % (l.ju + 1u);
      sc.jitter_v = low(Screens::draw(s)) % (l.jv + 1u);
    }
  } else {
    // A still step: no program runs and no draw is made; the jitter takes
    // the last draw.
    const std::uint32_t q = low(s.screen_random);
    // Left and right get the same value here, so the windows keep their plain width during a still
    // step.
    for (Screen& sc : s.screens) {
      const Look& l = LOOKS[static_cast<std::size_t>(sc.look)];
      sc.jitter_left = sc.jitter_right = q % (l.ju + 1u);
      sc.jitter_v = q % (l.jv + 1u);
    }
  }
  // hand_over() wants both this mark and the current tick, so the screens stop being drawn as soon
  // as this function no longer runs.
  s.screens_drawn = 1;
  s.screens_tick = world.clock.ticks;
  // Runs once per entry, because elsewhere() clears the mark. With story flag 332 set, every entry
  // restarts the random program from its first phase.
  if (!s.in_screen_room) {
    s.in_screen_room = true;
    if (world.save.story_flag(332)) {
      s.screen_program = RANDOM;
      Screens::reset(s);
    }
  }
  if (world.save.story_flag(333)) {
    // The hums are requested once and then have their volume updated by distance on each step;
    // elsewhere() releases them and clears the mark so that a later entry requests them again.
    if (!s.screen_hum_on) {
      for (const std::uint32_t n : SCREEN_HUMS) sound::requests::tasks::request(world, static_cast<std::uint16_t>(n));
      st(world).screen_hum_on = true;
    }
    for (std::size_t k = 0; k < 2; ++k) {
      sound::requests::update_with_falloff(world, SCREEN_HUMS[k], HUM_PLACES[k], 128, 196608, 0);
    }
  }
}

// Undoes what the room holds while the player is outside it: the entry mark on every step, the
// hums once. The light zone is looked at here because it lies outside the room.
void elsewhere(world::World& world) {
  State& s = st(world);
  s.in_screen_room = false;
  if (s.screen_hum_on) {
    for (const std::uint32_t n : SCREEN_HUMS) sound::notes::direct::key_off(world, n);
    st(world).screen_hum_on = false;
  }
  // The camera's hold word is cleared when the player starts in a map and
  // nothing here sets it, so only the zone and x decide.
  if (!in_light_zone(world.corve.x, world.corve.z)) return;
  const bool past = world.corve.x > 515276;
  if (!past && !s.light_switched) return;
  const bool to_twenty = past && !s.light_switched;
  st(world).light_switched = !s.light_switched;
  environment::set_presets(world, LIGHT_FROM, to_twenty ? LIGHT_PAST : LIGHT_BACK);
}

using engine::scene::Place;
using engine::scene::Vec3;

struct QuadPoint {
  std::int32_t x, y, z, u, v;
};
// The shift rounds down, also below zero: y -728 and -295 give -512. Neighbouring quarters use the
// same midpoints, so their edges meet exactly.
QuadPoint mean(const QuadPoint& a, const QuadPoint& b) {
  return {(a.x + b.x) >> 1, (a.y + b.y) >> 1, (a.z + b.z) >> 1, (a.u + b.u) >> 1, (a.v + b.v) >> 1};
}

void hand_quad(engine::scene::Frame& frame, const std::array<QuadPoint, 4>& q, const Look& look,
               std::uint8_t brightness, std::uint64_t key) {
  // The picture names and the light label are made on the first call and kept. A look's picture
  // number indexes this list, so it has to stay within 0 to 2.
  static const engine::scene::PictureName pictures[] = {effects::items::picture("screens_1"),
                                                        effects::items::picture("screens_2"),
                                                        effects::items::picture("screens_3")};
  static const engine::scene::Name label = effects::items::light("tv-screens");
  engine::scene::Decal d;
  for (std::size_t k = 0; k < 4; ++k) {
    d.corners[k] = frame::units::grid_place(q[k].x + 40960, q[k].y, q[k].z + 10240);
    d.places[k] = effects::items::place(q[k].u, q[k].v);
  }
  engine::scene::Item it = effects::items::base();
  it.shape = d;
  it.picture = pictures[look.picture];
  it.id = key;
  it.colour = effects::items::grey(brightness);
  it.mode = look.mode;
  it.light = label;
  frame.hand_light(it, label);
}

}  // namespace

// Steps the shared generator and returns the new value, which is also kept for still steps. The
// first shift works on a signed number and carries the sign down, the second on an unsigned one;
// swapping either changes the whole series. The products wrap at 32 bits.
std::uint32_t Screens::draw(State& s) {
  const auto a = static_cast<std::int32_t>(s.screen_seed * 1902750773u);
  const std::uint32_t r = static_cast<std::uint32_t>(a >> 3) ^ 2772939678u;
  s.screen_random = r;
  s.screen_seed = ((r * 2301456796u) >> 3) ^ 3327806359u;
  return r;
}

// Puts every screen back to a fresh Screen and gives it its corners again, since the fresh value
// replaces them too. The seed is left alone, so the random series continues across a reset.
void Screens::reset(State& s) {
  for (std::size_t i = 0; i < SCREENS; ++i) {
    s.screens[i] = Screen{};
    s.screens[i].corners = CORNERS[i];
  }
  s.screens[9].split = true;
}

// Sets the window for one step of a show and tells whether its length has passed. The caller
// advances the time and has to start each show at 0, as the length is stored then. The duration
// must not be 0, because the glide divides by it.
bool Screens::show(State& s, std::size_t i, std::int32_t type, std::int32_t kind, std::int32_t duration) {
  Screen& sc = s.screens[i];
  const std::int32_t t = sc.time;
  const std::int32_t d = duration;
  if (t == 0) sc.duration = d;
  const bool done = t >= sc.duration;
  switch (type) {
    case 0: {
      const std::int32_t q = std::min(t, d) * 4096 / d;
      // Kind 3 glides from 64 to 0 and kind 4 from 0 to 64. At t 682 of 1365, q is 2046, which
      // gives 33 and 31.
      const std::int32_t v = kind == 1 ? 64 : kind == 2 ? 32 : kind == 3 ? 64 - q / 64 : kind == 4 ? q / 64 : 0;
      window(sc, 4, 0, v);
      break;
    }
    case 1: {
      std::int32_t k = kind;
      if (kind == -1) {
        // The change time counts from the show's start and is at least 4096, so a show of 2730
        // keeps its first channel while one of 5461 may change once.
        if (t == 0) {
          sc.next_change = 0;
          change_channel(s, sc);
        } else if (t >= sc.next_change) {
          change_channel(s, sc);
        }
        k = sc.channel;
      }
      switch (k) {
        case 1: window(sc, 1, 50, 24); break;
        case 2: window(sc, 1, 128, 0); break;
        case 3: {
          // A roll of 80 lines repeated every 6144: at t 3072 q is 2048 and the offset is -148,
          // which hand_over() wraps.
          const std::int32_t q = (t % 6144) * 4096 / 6144;
          window(sc, 4, 0, -108 - (80 * q + 4095) / 4096);
          break;
        }
        case 4: window(sc, 1, 0, static_cast<std::int32_t>(low(draw(s)) % 320)); break;
        default: window(sc, 1); break;
      }
      break;
    }
    case 2: {
      // Kind 0 draws on each step, so look 2 returns in about one step in ten during the flash's
      // span; another kind makes no draw and shows the whole flash.
      const bool flash = kind != 0 || (draw(s) % 4096u) < 409;
      // For a length of 6826 the sweep lasts 273 and e is capped at 1501, so look 2 holds until
      // 1774 and the flash spans 2729 to 2891, as in phase 7 of switching_on().
      const std::int32_t sh = std::min(std::max(d - 1365, 0), 273), e = std::min(d * 1228 / 4096, 1501);
      if (t <= sh) {
        // With no sweep (sh 0) only its first step shows, from -32.
        window(sc, 2, 0, (sh == 0 ? 0 : (t * 4096 / sh) * 25 / 4096) - 32);
      } else if (t < sh + e || (flash && t >= sh + e + 955 && t < sh + e + 1118)) {
        window(sc, 2);
      } else {
        window(sc, 3);
      }
      break;
    }
    case 3:
      if (kind == 1) {
        window(sc, 5, static_cast<std::int32_t>(low(draw(s)) % 6), 32);
      } else {
        window(sc, 5, 0, sweep(t));
      }
      break;
    case 4: window(sc, 6 + kind); break;
    default: window(sc, 15); break;
  }
  return done;
}

// Runs one screen's step under the shared program. The phase has its own meaning in each program,
// so changing the program calls for Screens::reset() as well. Any value not named here runs the
// random changes.
void Screens::program_step(State& s, std::size_t i, std::int32_t delta) {
  Screen& sc = s.screens[i];
  switch (s.screen_program) {
    case DARK:
      if (sc.time == 0) sc.duration = 0;
      window(sc, 0);
      break;
    case SWITCHING_ON: switching_on(s, sc, i, delta); break;
    case SEQUENCE: sequence(s, i, delta); break;
    default: random_changes(s, i, delta); break;
  }
}

void update_rooms(world::World& world, StepIo&) {
  if (in_screen_room(world.corve.x, world.corve.z)) {
    screen_room(world);
  } else {
    elsewhere(world);
  }
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  const State* s = peek<State>(world.place);
  // Nothing is drawn unless screen_room() ran in this very tick; the state may also be absent,
  // which peek() reports as null.
  if (!s || s->screens_drawn != 1 || s->screens_tick != world.clock.ticks) return;
  for (std::size_t i = 0; i < SCREENS; ++i) {
    const Screen& sc = s->screens[i];
    const Look& l = LOOKS[static_cast<std::size_t>(sc.look)];
    const std::int32_t u0 = sc.offset_u + l.left;
    // The mask wraps into a picture 256 wide, negative sums included: -148 becomes 108. The right
    // and bottom edges are inclusive, hence the minus 1.
    const std::int32_t ul = (u0 + static_cast<std::int32_t>(sc.jitter_left)) & 0xFF;
    const std::int32_t ur = (u0 + static_cast<std::int32_t>(sc.jitter_right) + l.width - 1) & 0xFF;
    const std::int32_t top = sc.offset_v + l.top + static_cast<std::int32_t>(sc.jitter_v);
    const std::int32_t vt = top & 0xFF, vb = (top + l.height - 1) & 0xFF;
    std::array<QuadPoint, 4> c{};
    const std::int32_t us[] = {ul, ur, ul, ur}, vs[] = {vt, vt, vb, vb};
    for (std::size_t k = 0; k < 4; ++k) c[k] = {sc.corners[k][0], sc.corners[k][1], sc.corners[k][2], us[k], vs[k]};
    // Four ids are set aside per screen, so the split tenth one uses offsets 36 to 39 without
    // meeting another's.
    const std::uint64_t key = (std::uint64_t{0x50} << 48) + i * 4;
    if (!sc.split) {
      hand_quad(frame, c, l, s->screen_brightness, key);
      continue;
    }
    const QuadPoint top_mid = mean(c[0], c[1]), bottom_mid = mean(c[2], c[3]), left_mid = mean(c[0], c[2]),
                    right_mid = mean(c[1], c[3]), centre = mean(left_mid, right_mid);
    // Each quarter lists its corners in the same order as a whole screen, so hand_quad() treats
    // both alike.
    const std::array<std::array<QuadPoint, 4>, 4> quads{{{c[0], top_mid, left_mid, centre},
                                                         {top_mid, c[1], centre, right_mid},
                                                         {left_mid, centre, c[2], bottom_mid},
                                                         {centre, right_mid, bottom_mid, c[3]}}};
    for (std::size_t q = 0; q < 4; ++q) hand_quad(frame, quads[q], l, s->screen_brightness, key + q);
  }
}

}  // namespace game::maps::places::map4_s03
