// The alley's State, world objects and every-frame logic: Wyndra's walk
// ahead of the player, the alley's cameras, its light and flicker, the wheel
// and its squeak, the creatures' return on room entry and the music.
#include "game/src/maps/places/map0_s00.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <source_location>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/data.hpp"
#include "game/src/environment/presets.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map0_s00_words.hpp"
#include "game/src/maps/places/map0_s00_weather.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s00 {

namespace words {

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
void set(world::World& world, std::int32_t f) { world.save.set_story_flag(f); }
void clear(world::World& world, std::int32_t f) { world.save.clear_story_flag(f); }

std::uint32_t draw(world::World& world) { return world.random.next15(); }

std::int32_t sin(const world::World& world, std::int32_t a) {
  const maths::Sines table = world.data->tables.sine;
  // Angles count 4096 to the turn, so the mask wraps negative and overlong ones: -0x400 reads
  // entry 0xC00. An index beyond a shorter table gives 0.
  const auto i = static_cast<std::size_t>(a & 0xFFF);
  return i < table.size() ? table[i] : 0;
}
std::int32_t cos(const world::World& world, std::int32_t a) { return sin(world, a + 0x400); }

void play(world::World& world, std::uint32_t n, std::int32_t level) {
  auto& r = world.sound.requests;
  // While recording, the effect is noted with the current length of `recorded`, which keeps its
  // place among the recorded entries.
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(n));
  sound::requests::sfx::play_sound(world, n, 0, level);
}
void key_off(world::World& world, std::uint32_t n) { sound::notes::direct::key_off(world, n); }

void place_camera(world::World& world, const Point& place, const Point& aim) {
  world.camera.goal = place;
  world.camera.look = aim;
}
void fixed_camera(world::World& world, const Point& place, const Point& aim) {
  place_camera(world, place, aim);
  camera_starts_afresh(world);
}
void turn_afresh(world::World& world) {
  camera_turns_from_own(world);
  world.camera.top_offset = 0;
}
void cut(world::World& world) {
  world.camera.force_cut = 1;
  world.camera.cut_key.tag = -1;
}
void mode_f(world::World& world) { world.camera.flags = (world.camera.flags & ~0x80u) | 0x0F; }
void mode_2(world::World& world) { world.camera.flags = (world.camera.flags & ~0x80u) | 0x02; }
// Unlike the two modes above, this one clears the low three bits first, so they end as exactly 3:
// flags 0x8F become 0x0B here, but 0x0F under mode_2.
void mode_3(world::World& world) { world.camera.flags = (world.camera.flags & ~0x87u) | 0x03; }

void give_back(world::World& world, bool cutting) {
  auto& camera = world.camera;
  if (cutting) {
    camera.flags |= 0x1C;
    cut(world);
  }
  camera.flags &= ~0x03u;
  // The goal heading takes the camera's present one, so handing back control leaves no old goal to
  // turn to.
  camera.goal_heading = camera.angles[1];
}

void spawn_creatures(world::World& world) {
  chars::spawn::spawn(world, 8, 0, -0xFC000, 0xDF000, 0x800, 5);
  chars::spawn::spawn(world, 8, 1, -0xFE000, 0xDD000, 0x600, 5);
  chars::spawn::spawn(world, 8, 2, -0x103000, 0xE8000, 0, 5);
}

}  // namespace words

using namespace words;

namespace {

constexpr Point WHEEL{-1099038, -1802, 1006469};
constexpr std::uint32_t SQUEAK = 1358;
constexpr std::uint32_t ALLEY_SOUND = 1359;
constexpr std::uint32_t OPENING_SOUND = 1361;

struct CurvePoint {
  std::int32_t x, z, light;
};
// Neighbouring points form the legs that curve_light measures against; the order matters, and the
// light rises from point to point.
constexpr CurvePoint CURVE[] = {{-372736, 995328, 0},      {-372736, 946176, 76250},  {-385024, 937984, 99200},
                                {-409600, 937984, 143700}, {-421888, 929792, 166600}, {-446464, 929792, 204800}};

// The size of an angle whichever way it turns, 0 to 0x800: 0xF00 gives 0x100.
std::int32_t fold(std::int32_t a) {
  a &= 0xFFF;
  return a > 0x800 ? 0x1000 - a : a;
}

// The lead speed's next value from the player's forward speed s.
std::int32_t lead_speed(std::int32_t s, std::int32_t before, std::int32_t lift, std::int32_t delta) {
  // Above 7372 the lead is the player's speed plus `lift`. Otherwise the former value closes on
  // 7372 by half the delta without overshooting: with a delta of 136, 7300 becomes 7368 and then
  // 7372.
  if (s > 7372) return s + lift;
  const std::int32_t d = delta >> 1;
  return before <= 7372 ? std::min(before + d, 7372) : std::max(before - d, 7372);
}

// The result is about 64 times the world distance, in steps of 4096. A threshold such as 0x420040
// therefore still admits 0x420000, which is 67584 world units.
std::int32_t masked_distance(std::int32_t dx, std::int32_t dz) {
  return static_cast<std::int32_t>(scaled_distance(dx, dz, 6) & 0xFFFFF000u);
}

bool wyndra_near(world::World& world, std::int32_t threshold) {
  const chars::Character& w = first_character(world);
  // Measured from a point 0x2000 further along z than the player.
  return masked_distance(w.position[0] - world.corve.x, w.position[2] - world.corve.z - 0x2000) < threshold;
}

void clear_walk(world::World& world) { world.events.path_walk = {}; }

void walk_to(world::World& world, const Point& p, std::uint16_t heading) {
  auto& path = world.events.path;
  // Just the first point is replaced; an empty path gets one so that index 0 exists.
  if (path.empty()) path.emplace_back();
  path[0] = {p[0], p[1], p[2]};
  world.events.path_heading = heading;
}

void walk_at(world::World& world, std::int32_t speed) {
  // The wanted speed is set before the walk step that follows it.
  chars::cast::wanted_speed(first_character(world)) = static_cast<std::int16_t>(speed);
  events::actors::walk_path(world, 2);
}

// Wyndra's walk in three stages, closed by flags 6, 9 and 11 in turn; one stage runs per step. The
// first two end when Wyndra passes a limit, falls too far away or leaves the view, and wyndra_gone
// then raises the closing flag. The third is a short walk at a fixed speed.
void lead(world::World& world) {
  State& s = st(world);
  auto& c = world.corve;
  const std::int32_t speed = c.speed;
  const auto h = static_cast<std::int32_t>(c.move_heading);
  if (!flag(world, 6)) {
    if (!flag(world, 5)) {
      // Flag 5 lets this set-up run once. The target's x lies beyond the -0x3A000 limit below, so
      // the stage ends before the point is reached.
      walk_to(world, {-0x3E000, c.y, 0x6C000}, 0x800);
      clear_walk(world);
      set(world, 5);
    }
    const chars::Character& w = first_character(world);
    const Point cam = world.camera.eye;
    const bool followable = w.position[0] >= -0x3A000 &&
                            masked_distance(w.position[0] - cam[0], w.position[2] - cam[2]) < 0x420040 &&
                            wyndra_in_view(world);
    if (followable) {
      const chars::Character& wy = first_character(world);
      const std::int32_t a1 = maths::atan2(wy.position[0] - c.x, wy.position[2] - c.z) - h;
      const std::int32_t a2 = maths::atan2(-0x3E000 - c.x, 0x6A000 - c.z) - h;
      // Of the directions to Wyndra and to the walk's end, the one nearer the player's heading is
      // used, so `fwd` is the part of the player's speed that goes along it. Running across it, at
      // a quarter turn, adds nothing.
      const std::int32_t a = fold(a1) > fold(a2) ? a2 : a1;
      const std::int32_t fwd = static_cast<std::int16_t>((speed * cos(world, a)) >> 12);
      s.lead_speed_a = lead_speed(fwd, s.lead_speed_a, 0xE66, world.clock.delta_time);
      walk_at(world, s.lead_speed_a);
    } else {
      chars::cast::wanted_speed(first_character(world)) = 0;
      wyndra_gone(world, 6);
    }
  } else if (!flag(world, 9)) {
    const bool near = wyndra_near(world, 0x3A0040);
    if (!flag(world, 7)) {
      clear_walk(world);
    } else if (first_character(world).position[2] >= 0x31000 && near && wyndra_in_view(world)) {
      // The sine at h + 0xC00 is minus the cosine of h, so this is the player's speed towards
      // lower z: a heading of 0x800 counts in full.
      const std::int32_t fwd = static_cast<std::int16_t>((speed * sin(world, h + 0xC00)) >> 12);
      s.lead_speed_b = lead_speed(fwd, s.lead_speed_b, 0x999, world.clock.delta_time);
      walk_at(world, s.lead_speed_b);
    } else {
      wyndra_gone(world, 9);
    }
  } else if (!flag(world, 11)) {
    // Taken before the placing below, so on the first pass it goes by wherever the previous stage
    // left Wyndra.
    const bool near = wyndra_near(world, 0x3B3300);
    if (!flag(world, 10)) {
      chars::Character& w = first_character(world);
      // Put back on this spot every step until the player is near; flag 10 then starts the walk.
      w.position[0] = -0x3D000;
      w.position[2] = 0x30000;
      w.rotation[1] = 0x400;
      if (near) {
        clear_walk(world);
        set(world, 10);
        walk_to(world, {-0x39000, c.y, 0x2F000}, 0x400);
      }
    } else {
      walk_at(world, 7372);
      if (first_character(world).position[0] > -0x3A000) {
        set(world, 11);
        // Kind 0 frees slot 0 in the eyes of spawn, which refuses to bring the creatures while
        // that slot has another kind.
        first_character(world).kind = 0;
        sound::requests::sfx::play_at_with_pitch(world, 1354, Point{-233472, -4096, 192512}, 128, 0);
      }
    }
  }
}

void alley_camera(world::World& world) {
  State& s = st(world);
  const auto& c = world.corve;
  const std::int32_t px = c.x, pz = c.z;
  bool other_ran = false;
  if (px > -0x3B000 && pz < 0x30000) {
    other_ran = s.alley_camera == 1;
    fixed_camera(world, {-248012, -2088, 195092}, {-233103, -5160, 188989});
    s.alley_camera = 0;
  } else if (pz < 0x64000 || (px < -0x3A000 && pz < 0x79000)) {
    other_ran = s.alley_camera == 0;
    const std::int32_t h2 = c.angles[1];
    // With a cosine of 4096 the eye stands 0x6000 past the player in z at height -6553; with -4096
    // it stands 0x2000 past at -8191.
    const std::int32_t ch = cos(world, h2);
    // The following camera is placed only: it glides on the values it has.
    place_camera(world, {std::clamp(px, -260096, -251904), ((ch * 0x333) >> 12) - 0x1CCC, pz + 2 * ch + 0x4000},
                 {px, -2867, pz - 0x5000});
    s.alley_camera = 1;
  } else {
    // Leaving the following camera cuts; leaving the fixed one does not.
    give_back(world, s.alley_camera == 1);
    s.alley_camera = 0;
    return;
  }
  auto& flags = world.camera.flags;
  if (other_ran) {
    flags = (flags & ~0x82u) | 0x0F;
    cut(world);
  } else {
    flags = (flags & ~0x86u) | 0x03;
  }
}

void change_light(world::World& world, std::size_t preset, std::int32_t to) {
  world.environment.change_presets(world.data->tables3d.light.presets, preset, preset,
                                   environment::presets::Range{1, 0, to});
}

void alley_light(world::World& world) {
  State& s = st(world);
  const auto& c = world.corve;
  // -1 marks a light not yet started, so the preset, the mode and the sound are set up once.
  if (s.alley_light == -1) {
    change_light(world, 6, 0x64000);
    s.light_mode = 2;
    s.alley_light = 0;
    play(world, ALLEY_SOUND, 224);
  }
  std::int32_t light = 0;
  if (!flag(world, 14)) {
    // The curve ends at 204800, below both thresholds at the end, so this part raises neither
    // flag.
    light = curve_light(world, c.x, c.z);
  } else {
    if (!flag(world, 18)) {
      weather::start_heavy_rain(world);
      set(world, 18);
      play(world, ALLEY_SOUND, 192);
      s.alley_light = 0x3C000;
    }
    light = s.alley_light;
    // Once flag 15 is up the light climbs by itself. From 0x50000 with a delta of 136 it gains
    // 1224 a step and reaches 0x64000 after 67 steps; flag 16 then stops the calls from
    // update_world_objects.
    if (flag(world, 15)) {
      light += 9 * world.clock.delta_time;
    } else if (world.play_state != PlayState::EventCall) {
      std::int32_t target = 0;
      if (c.x < -0xC8000) {
        const auto seg = maths::geometry::distance_to_segment(world.data->tables.sine, c.x, c.z, -0x10E000,
                                                              0x100000, -0x10E000, 0xFF000);
        // Progress along the segment adds up to 20 * 4096, which makes 0x50000, just past the
        // limit for flag 15; a fraction of 4095 still falls short.
        target = 0x3C000 + 20 * seg.fraction;
      }
      // The larger value is kept, so walking back does not dim the light.
      light = std::max(light, target);
    }
  }
  s.alley_light = light;
  if (light > 0x4FFFF) set(world, 15);
  if (light > 0x63FFF) set(world, 16);
}

void flicker(world::World& world) {
  State& s = st(world);
  const std::int32_t delta = world.clock.delta_time;
  if (s.flicker_light == -1) {
    change_light(world, 6, 0x64000);
    s.light_mode = 3;
    s.flicker_light = 0;
  }
  s.depth_clock = static_cast<std::int16_t>(s.depth_clock + delta);
  // A new depth and rate are drawn when rate times clock reaches 0x40000: after 4096 of clock at
  // rate 0x40, 8192 at the slowest 0x20 and 2760 at the fastest 0x5F.
  if (std::int32_t{s.depth_rate} * s.depth_clock >= 0x40000) {
    const std::uint32_t r1 = draw(world), r2 = draw(world);
    s.depth_clock = 0;
    s.depth_rate = static_cast<std::uint8_t>(0x20 + (r1 & 0x3F));
    s.flicker_depth = static_cast<std::uint8_t>(0x20 + (r2 & 0x1F));
  }
  const std::int32_t s1 = sin(world, s.wave_time);
  s.wave_time = static_cast<std::int16_t>(s.wave_time + delta);
  const std::int32_t w = std::int32_t{s.wave_rate} * s.wave_time;
  if ((w >> 6) >= 0x1000) {
    const std::uint32_t r = draw(world);
    s.wave_time = 0;
    s.wave_rate = static_cast<std::uint8_t>(0x20 + (r & 0x3F));
  }
  // `w` was taken before any reset above, so the closing step still uses the old wave; the sine
  // wraps what runs past a full turn.
  const std::int32_t s2 = sin(world, w >> 6);
  const std::int32_t g = (s1 * s.flicker_depth) >> 12;
  const std::int32_t m = 0x2800 + ((g * 0x4800) >> 6);
  // The floor of -0x4000 keeps the stored light at 0 or more, so it cannot turn into the -1 that
  // means not started.
  const std::int32_t value = std::max((s2 * m) >> 12, -0x4000);
  s.flicker_light = value + 0x4000;
}

bool in_wheel_part(const world::World& world) {
  const auto& c = world.corve;
  // As unsigned, an x below -0x117FFF becomes huge and fails the band test. What passes is x from
  // -0x117FFF to -0xF0000 and z from 0xC8000 to 0x117FFF.
  const auto band = static_cast<std::uint32_t>(c.x + 0x117FFF) >> 15;
  const std::int32_t zone = c.z / 0x28000;
  return band <= 4 && c.z >= 1 && (zone == 5 || zone == 6);
}

void wheel(world::World& world) {
  State& s = st(world);
  const std::uint32_t r = draw(world);
  // Only the low 16 bits of the turn are kept, and there 0x0FFFFC00 acts as -0x400, so the wheel
  // spins backwards: with a delta of 136, by 34 to 51 angle units a step depending on the draw.
  const std::uint32_t turn =
      ((0x0FFFFC00u - (r & 0x1FF)) * static_cast<std::uint32_t>(world.clock.delta_time)) >> 12;
  s.wheel_angles[2] = static_cast<std::int16_t>(static_cast<std::uint16_t>(s.wheel_angles[2] + turn));
  const std::uint64_t angles = map::objects::pack_angles(s.wheel_angles[0], s.wheel_angles[1], s.wheel_angles[2]);
  for (const std::uint64_t object : s.wheel_objects) {
    map::objects::add(world, object, std::nullopt, std::source_location::current(), s.wheel, angles);
  }
  // Dropping flag 188 on the first play pass makes the block below ask for the squeak again;
  // otherwise the flag holds it to one request.
  if (world.frame_flags.has(flag_words::frame::FIRST_PLAY_PASS) && world.save.story_flags.size() > 188) clear(world, 188);
  if (!flag(world, 188)) {
    key_off(world, OPENING_SOUND);
    sound::requests::tasks::request(world, SQUEAK);
    set(world, 188);
  }
  // Runs on every call, so the squeak's loudness keeps up with the player's distance from the
  // wheel.
  sound::requests::update_with_falloff(world, SQUEAK, s.wheel, 64, 0x8000, 0);
}

}  // namespace

std::uint32_t scaled_distance(std::int32_t dx, std::int32_t dz, unsigned s) {
  const auto a = static_cast<std::uint32_t>(dx >> s), b = static_cast<std::uint32_t>(dz >> s);
  // The squares wrap at 32 bits, so `s` must be large enough for the span measured.
  const std::uint32_t v = a * a + b * b;
  // `isqrt` before its last shift: the root of the top bits of v, placed back.
  if (v == 0) return 0;
  const int c = std::countl_zero(v);
  // An even shift is needed because the root moves by half of it. For 3 and 4, v is 25, m becomes
  // 100, the root 5120, and the final shift by 2 gives 20480, which is 5 * 4096.
  const int e = c & ~1;
  const std::uint64_t m = v > 255 ? v >> (24 - e) : std::uint64_t{v} << (e - 24);
  const std::uint64_t x = m << 18;
  // The loops after this correct floating-point rounding, so r is the exact whole root.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
  while (r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return static_cast<std::uint32_t>(r << (15 - c / 2));
}

std::int32_t curve_light(const world::World& world, std::int32_t x, std::int32_t z) {
  std::size_t best = 0;
  maths::geometry::SegmentDistance found{};
  for (std::size_t i = 0; i + 1 < std::size(CURVE); ++i) {
    const auto d = maths::geometry::distance_to_segment(world.data->tables.sine, x, z, CURVE[i].x, CURVE[i].z,
                                                        CURVE[i + 1].x, CURVE[i + 1].z);
    // On equal distances the earlier leg stays.
    if (i == 0 || d.distance < found.distance) {
      found = d;
      best = i;
    }
  }
  const std::int32_t l1 = CURVE[best].light, l2 = CURVE[best + 1].light;
  // Halfway down the first leg, at z 970752, the fraction is 2048 and the light 38125.
  return l1 + ((found.fraction * (l2 - l1)) >> 12);
}

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t a = map::objects::set_model_name(world, "WHEEL1_H");
  const std::uint64_t b = map::objects::set_model_name(world, "WHEEL2_H");
  State& s = st(world);
  s.wheel_objects = {a, b};
  s.wheel = WHEEL;
  s.wheel_angles = {-489, -1308, 0};
  // A cleared flag 188 lets the wheel request its squeak after this set-up.
  clear(world, 188);
}

void update_world_objects(world::World& world, StepIo&) {
  // Flag 13 ends the lead and opens the alley light. Flags are read afresh on each line, so one
  // raised by an earlier call counts in the same step.
  if (flag(world, 4) && !flag(world, 13)) lead(world);
  if (flag(world, 8)) alley_camera(world);
  if (flag(world, 13) && !flag(world, 16)) alley_light(world);
  if (flag(world, 17)) flicker(world);
  if (!flag(world, 24) && in_wheel_part(world)) wheel(world);
}

void spawn(world::World& world, StepIo&) {
  const auto& slots = world.chars.slots;
  if (!slots.empty() && slots[0].kind != 0) return;
  const auto& c = world.corve;
  // The same x range as in_wheel_part, but z starts further on, at 0xF0000.
  const bool square = c.z >= 0xF0000 && c.z <= 0x117FFF && c.x >= -0x117FFF && c.x <= -0xF0000;
  if (flag(world, 17) && square) spawn_creatures(world);
}

std::int32_t light_value(const world::World& world) {
  // Peeks instead of calling st, which needs a World it may change.
  const State* s = peek<State>(world.place);
  if (!s) return 0;
  switch (s->light_mode) {
    case 0: return 0;
    case 1: return s->scene_light;
    case 2: return s->alley_light;
    default: return s->flicker_light;
  }
}

bool wyndra_in_view(world::World& world) {
  // Counted as in view while the menu opens, so lead does not send Wyndra away for that reason.
  if (world.play_flags.has(flag_words::play::MENU_OPENING)) return true;
  const auto p = first_character(world).position;
  return box_on_screen(box_view(world), p[0] - 4096, p[0] + 4096, p[1] - 6144, p[1], p[2] - 4096, p[2] + 4096);
}

void wyndra_gone(world::World& world, std::int32_t flag_number) {
  chars::Character& w = first_character(world);
  // Parked at x and z of 1, with the walk's command and step cleared; the flag passed in is the
  // one that moves lead to its next stage.
  w.position[0] = 1;
  w.position[2] = 1;
  w.npc.words[chars::cast::DONE] = 1;
  w.npc.words[chars::cast::COMMAND] = 0;
  w.state_step = 0;
  w.npc.words[chars::cast::HELD] = 0;
  set(world, flag_number);
}

void room_music(world::World& world, std::int32_t) {
  std::uint32_t layers = 256;
  std::uint32_t step = 1228;
  const auto* record = world.data->map(world.map.name);
  // With the player dead, or flag 23 up without 20, the extra layers stay out and the larger step
  // is used.
  if (world.corve.health <= 0 || (flag(world, 23) && !flag(world, 20))) {
    clear(world, 20);
  } else {
    const auto flag_at = [&](std::size_t k) -> std::int32_t {
      // A layer without an entry falls back to flag 0.
      if (!record || k >= record->music.layer_flags.size()) return 0;
      return record->music.layer_flags[k].flag;
    };
    for (std::size_t k = 1; k <= 6; ++k) {
      // Bit k stands for layer k on top of the base 256: layers 1 and 3 give 266.
      if (flag(world, flag_at(k))) layers += 1u << k;
    }
    step = 409;
  }
  std::array<std::uint8_t, 8> levels{};
  // At most eight limits are copied; levels without one stay 0.
  if (record) std::copy_n(record->music.limits.begin(), std::min<std::size_t>(8, record->music.limits.size()), levels.begin());
  sound::requests::music::update_layers(world, layers, step, levels);
}

}  // namespace game::maps::places::map0_s00
