/*
 * Moves the park's rides and registers their objects afresh each frame. update_world_objects()
 * chooses by the player's place: in the ride's area the merry-go-round and the fight camera,
 * elsewhere one of the two wheels at most, with their sounds. Angles, speeds and swings live in
 * the park's State between frames, while Shown holds the view for a single ride's drawing.
 * init_world_objects() has to run first, since it fills the object list the registrations index.
 * Either path ends with the glow pass.
 */
#include "game/src/maps/places/map6_s04_rides.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <source_location>

#include "game/src/chars/cast.hpp"
#include "game/src/chars/monster_vessa.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/src/maps/places/map6_s04_fight.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s04::rides {
namespace {

using Key = std::optional<std::uint16_t>;
namespace horses = chars::monster_vessa;

bool flag(const world::World& world, std::int32_t n) { return world.save.story_flag(n); }

// The view flags the park stores each frame: bit 1 (the fight's) has the
// character update measure each character's nearness from the player.
constexpr std::uint8_t PLAIN_VIEW = 1, FIGHT_VIEW = 3;

// The frame's registrations of the park's objects, and its view.
struct Shown {
  // The members below are initialised in this order and read `world`, so it has to stay first. The
  // view is taken once, when a Shown is made; make a new one each frame.
  world::World& world;
  const State& s;
  BoxView view = box_view(world);
  maths::Sines sine = world.data->tables.sine;

  void add(Mesh mesh, Key key, const Point& at, std::int32_t ax, std::int32_t ay, std::int32_t az,
           std::source_location site = std::source_location::current()) {
    map::objects::add(world, s.objects[mesh], key, site, at, map::objects::pack_angles(ax, ay, az));
  }
  bool on_screen(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, std::int32_t z0,
                 std::int32_t z1) const {
    return box_on_screen(view, x0, x1, y0, y1, z0, z1);
  }
  std::int32_t sin(std::int32_t a) const { return maths::sin(sine, a); }
  std::int32_t cos(std::int32_t a) const { return maths::cos(sine, a); }
  // The point at angle a on the circle of radius r round (cx, cz).
  std::array<std::int32_t, 2> circle(std::int32_t cx, std::int32_t cz, std::int32_t r, std::int32_t a) const {
    // A full turn is 4096, and adding 2048 flips the sine, so z falls as the angle leaves 0: angle
    // 1024 gives (cx, cz - r).
    return {cx + ((cos(a) * r) >> 12), cz + ((sin(a + 2048) * r) >> 12)};
  }
  // Whether the flat box spanning two points, widened by w, is seen.
  bool span_on_screen(const std::array<std::int32_t, 2>& p, const std::array<std::int32_t, 2>& q, std::int32_t w) const {
    // The points come in either order depending on the angle, so the box is sorted before it is
    // widened.
    return on_screen(std::min(p[0], q[0]) - w, std::max(p[0], q[0]) + w, -8192, 0, std::min(p[1], q[1]) - w,
                     std::max(p[1], q[1]) + w);
  }
};

// The player stumbles when the ride starts or stops under him at a run.
void stumble(world::World& world) {
  corve::Corve& c = world.corve;
  // At 0x3000 or slower he keeps his footing and nothing happens.
  if (c.speed <= 0x3000) return;
  sound::requests::sfx::play_at_with_pitch(world, STUMBLE_SOUND, {c.x, c.y, c.z}, 32, 0);
  corve::enter(c, 27);
}

void merry_go_round(world::World& world, State& s) {
  const std::int32_t dt = world.clock.delta_time;
  const std::int32_t s0 = s.ride_speed;
  // Turns by the speed the last frame left, before drive() changes it. The speed is negative or
  // zero, and the mask wraps an angle below 0 back to the top: -5 becomes 4091.
  s.ride_angle = static_cast<std::uint16_t>(
      (s.ride_angle + (maths::mul(s0, dt) >> 12) + (maths::mul(s.ride_drift, dt) >> 12)) & 4095);
  const std::int32_t a = s.ride_angle;
  drive(world, s);
  if (s.ride_speed != 0) {
    const std::int32_t level = std::abs(s.ride_speed) >> 2;
    sound::requests::update_with_falloff(world, RIDE_SOUND, {RIDE_X, 0x1000, RIDE_Z}, level, 0x10000,
                                         static_cast<std::int8_t>(level));
  }
  Shown shown{world, s};
  // The horses stay at their places and only bob with the angle, while the hut, railings and drum
  // turn with it.
  for (std::size_t j = 0; j < horses::HORSES.size(); ++j) {
    const horses::Horse& h = horses::HORSES[j];
    const std::int32_t x = h.base_x, z = h.base_z;
    if (!shown.on_screen(x + 0x13000, x + 0x15000, -8192, 0, z + 0x63000, z + 0x65000)) continue;
    const auto i = static_cast<std::int32_t>(j);
    // Four bobs per turn of the ride. The outer six are a third of a bob apart (0, 1365, 2730,
    // 4096, ...), and the others alternate by half a bob.
    const std::int32_t bob = j < 6 ? shown.sin(4 * a + ((i * 0x5556000) >> 16))
                                   : maths::sine_entry(shown.sine, ((4 * a + 2048 * i) & 0xFFC) ^ 0x800);
    // Keeps the height between 0 and -1638, as the sine runs from -4096 to 4096.
    const std::int32_t y = (-4096 - bob) / 5;
    shown.add(j < 6 ? OUTER_HORSE : INNER_HORSE, static_cast<std::uint16_t>(j), {x + RIDE_X, y, z + RIDE_Z}, 0,
              h.heading, 0);
    // Vessa stands on her horse and rises and falls with it.
    if (world.chars.slots.empty() || world.chars.slots[0].kind != horses::KIND) continue;
    chars::KindExtras& extras = world.chars.slots[0].extras;
    const auto* riding = extras.get<chars::extras::MonsterVessa>();
    // Without her extras the horse counts as number 0. Her height is written only on frames when
    // her horse passes the screen test above.
    const std::int32_t n = riding != nullptr ? riding->horse : 0;
    if (n == i) extras.as<chars::extras::MonsterVessa>().horse_height = y;
  }
  // The models are placed at the centre, but the test looks at a point out on the rim, a quarter
  // turn on. The structure shares the hut's test and stands 128, or 11.25 degrees, further round.
  const auto hut = shown.circle(RIDE_X, RIDE_Z, 0x8000, a + 1024);
  if (shown.on_screen(hut[0] - 0x4800, hut[0] + 0x4800, -8192, 0, hut[1] - 0x4800, hut[1] + 0x4800)) {
    shown.add(HUT, std::nullopt, {81920, 4096, 409600}, 0, a, 0);
    shown.add(STRUCTURE, std::nullopt, {81920, 4096, 409600}, 0, a + 128, 0);
  }
  // Eight railings of 512, an eighth of a turn each, tested by the two ends of their own arc. The
  // first has its own model and height.
  for (std::int32_t k = 0; k < 8; ++k) {
    const std::int32_t turn = a + 1024 + 512 * k;
    if (!shown.span_on_screen(shown.circle(RIDE_X, RIDE_Z, 0x7800, turn), shown.circle(RIDE_X, RIDE_Z, 0x7800, turn + 512),
                              0x333)) {
      continue;
    }
    if (k == 0) {
      shown.add(FIRST_RAILING, std::uint16_t{0}, {RIDE_X, -1228, RIDE_Z}, 0, turn, 0);
    } else {
      shown.add(RAILING, static_cast<std::uint16_t>(k), {RIDE_X, 0, RIDE_Z}, 0, turn, 0);
    }
  }
  // The drum is four quarters, each of two models. They can share a key because they are added
  // from different lines.
  for (std::int32_t k = 0; k < 4; ++k) {
    const std::int32_t turn = a + 1024 * k;
    if (!shown.span_on_screen(shown.circle(RIDE_X, RIDE_Z, 0xCCC, turn), shown.circle(RIDE_X, RIDE_Z, 0xCCC, turn + 1024),
                              0x666)) {
      continue;
    }
    shown.add(DRUM, static_cast<std::uint16_t>(k), {RIDE_X, 0, RIDE_Z}, 0, turn, 0);
    shown.add(DRUM_PIECE, static_cast<std::uint16_t>(k), {RIDE_X, 0, RIDE_Z}, 0, turn, 0);
  }
  if (s.ride_flag == 0) shown.add(CHAIR, std::nullopt, {93388, 0, 395673}, 0, -481, 0);
}

void big_wheel(world::World& world, State& s) {
  // Has to come first: the angles, keys and swings below must all belong to the same step of the
  // wheel.
  turn_wheel(world, s);
  Shown shown{world, s};
  constexpr std::int32_t HUB_X = 35635, HUB_Y = -56524, HUB_Z = -0x1C000;
  for (std::int32_t j = 0; j < 5; ++j) {
    // Five places 27 degrees apart, starting at -65 degrees, in units of 4096 a turn: -739, then
    // -432, and so on, plus the clock's whole part.
    const std::int32_t a = (-0x41000 + 0x1B000 * j) / 360 + static_cast<std::int32_t>(s.wheel_clock >> 12);
    // When the wheel steps, a gondola's place and the count both go up by one, so its key holds:
    // place 2 at count 7 gives 251, and so does place 3 at count 8. The choice of even or odd
    // model below keeps for the same reason, since the sum changes by two.
    const auto key = static_cast<std::uint16_t>((j - s.wheel_count) & 255);
    const Point arm{HUB_X, ((shown.cos(a) * 0xA000) >> 12) + HUB_Y, ((shown.sin(a) * 0xA000) >> 12) + HUB_Z};
    shown.add(ARM_1, key, arm, a, 0, 0);
    shown.add(ARM_2, key, arm, a, 0, 0);
    shown.add(ARM_WIRES, key, arm, a, 0, 0);
    const std::int32_t gy = ((shown.cos(a) * 0xB400) >> 12) + HUB_Y, gz = ((shown.sin(a) * 0xB400) >> 12) + HUB_Z;
    if (!shown.on_screen(31539, 39731, gy - 819, gy + 8192, gz - 4096, gz + 4096)) continue;
    // Four swings are kept, so the gondola at the fifth place hangs still.
    const std::int32_t swing = j < 4 ? s.wheel_swing[static_cast<std::size_t>(j)] >> 12 : 0;
    shown.add(((s.wheel_count + j) & 1) == 0 ? GONDOLA_EVEN : GONDOLA_ODD, key, {HUB_X, gy, gz}, swing, 0, 0);
  }
}

void tilting_wheel(world::World& world, State& s) {
  const std::int32_t dt = world.clock.delta_time;
  // Both angles wrap at 65536, which is sixteen whole turns, so the wrap causes no jump.
  s.tilt_wobble = static_cast<std::uint16_t>(s.tilt_wobble + (maths::mul(dt, 807) >> 12));
  s.tilt_turn = static_cast<std::uint16_t>(s.tilt_turn + (maths::mul(dt, 1126) >> 12));
  Shown shown{world, s};
  for (std::int32_t k = 0; k < 12; ++k) {
    // Tilts a seat by up to 136, about 12 degrees. The phase moves a quarter turn per seat, so
    // every fourth seat tilts alike.
    const std::int32_t u = shown.sin(s.tilt_wobble + 1024 * k) / 30;
    const std::int32_t t = s.tilt_turn + (4096 * k) / 12;
    // The tilt shortens the seat's reach and lifts or lowers it by the matching sine, which keeps
    // it about 16384 from the wheel's centre.
    const std::int32_t c = 4 * shown.cos(u);
    // Each seat keeps its own instance, so the frames pair them seat by seat.
    shown.add(SEAT, static_cast<std::uint16_t>(k),
              {((c * shown.sin(t)) >> 12) - 0x10000, 4 * shown.sin(u) - 6144, ((c * shown.cos(t)) >> 12) - 0x40000},
              -u, t, 0);
  }
}

void ride_sounds(world::World& world, State& s) {
  constexpr sound::requests::Position WHEEL_AT{35635, -10240, -114688};
  // Requested once, then only updated. update_world_objects() clears the mark when it stops the
  // sounds in the ride's area, so leaving that area starts them again.
  if (s.ride_sounds_on == 0) {
    sound::requests::tasks::request(world, WHEEL_SOUND);
    sound::requests::tasks::request(world, TILT_SOUND);
    s.ride_sounds_on = 1;
  }
  // A ramp of 0 means no ramp and gives the full 128, not silence. A scene halves whichever level
  // applies.
  std::int32_t level = s.brinne_ramp == 0 ? 128 : s.brinne_ramp;
  if (s.scene_kind != 0) level >>= 1;
  const std::int32_t b = sound::requests::sfx::stereo_balance(world, WHEEL_AT);
  if (s.scene_kind == 1) {
    // In this scene the balance slides toward half its true value by a limited step, and the min
    // and max keep it from overshooting: with a balance of 100 it stops at 50.
    const std::int32_t step = maths::mul(world.clock.delta_time, 192) >> 12;
    const std::int32_t target = b >> 1, now = s.wheel_balance;
    s.wheel_balance = static_cast<std::int8_t>(now < target ? std::min(target, now + step) : std::max(target, now - step));
  } else {
    s.wheel_balance = static_cast<std::int8_t>(s.scene_kind == 2 ? 0 : b);
  }
  sound::requests::sfx::update_playing(world, WHEEL_SOUND, s.wheel_balance, wheel_attenuation(world, level), 0);
  sound::requests::update_with_falloff(world, TILT_SOUND, {-65536, -6144, -262144}, 128, 0x20000, 0);
}

}  // namespace

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  // Shown::add() picks from this list by Mesh, so MESHES has to keep the order of that
  // enumeration.
  for (std::size_t n = 0; n < MESHES.size(); ++n) s.objects[n] = map::objects::set_model_name(world, MESHES[n]);
  s.wheel_balance = 0;
  s.brinne_ramp = s.scene_kind = s.ride_flag = s.ride_sounds_on = 0;
  s.ride_angle = 0;
  s.ride_drift = 0;
  s.glow = glow::fresh();
  world.chars.limit = 3;
}

// The speed is zero at rest and negative when turning, and changes by a fixed step per call, not
// by the frame time. The old speed is kept because starts and stops are found by comparing it with
// the new one.
void drive(world::World& world, State& s) {
  const std::int32_t s0 = s.ride_speed;
  std::int32_t lowest = PUSHED_SPEED;
  const chars::Character* first = world.chars.slots.empty() ? nullptr : &world.chars.slots[0];
  const chars::extras::MonsterVessa* vessa = first ? first->extras.get<chars::extras::MonsterVessa>() : nullptr;
  if (first != nullptr && first->npc.words[chars::cast::COMMAND] == 1) {
    // Her fight mode: she drives it while she lives; it coasts after.
    const bool lives = first->health > 0;
    // Tested against the old speed, so the sound is requested as the ride leaves rest and not
    // again while it turns.
    if (lives && s0 == 0) sound::requests::tasks::request(world, RIDE_SOUND);
    s.ride_speed = maths::add(s.ride_speed, lives ? -SPEED_STEP : SPEED_STEP);
    lowest = FIGHT_SPEED;
  } else if (vessa != nullptr && vessa->lower_action == horses::RIDE) {
    s.ride_speed = maths::sub(s.ride_speed, SPEED_STEP);
    // True on the single frame the ride starts, so the stumble, the sound and the story flag come
    // once.
    if (s0 == 0 && s.ride_speed < 0) {
      stumble(world);
      sound::requests::tasks::request(world, RIDE_SOUND);
      world.save.set_story_flag(RIDE_RUNNING);
    }
  } else {
    s.ride_speed = maths::add(s.ride_speed, SPEED_STEP);
    // Compared before the clamp below. A ride at rest also steps above 0 each frame and is pulled
    // back, and the test on the old speed keeps that from counting as another stop.
    if (s0 < 0 && s.ride_speed >= 0) {
      stumble(world);
      sound::requests::stop(world, RIDE_SOUND);
      world.save.clear_story_flag(RIDE_RUNNING);
    }
  }
  s.ride_speed = std::min(std::max(s.ride_speed, lowest), 0);
}

void turn_wheel(world::World& world, State& s) {
  const std::int32_t dt = world.clock.delta_time;
  const std::int32_t n = maths::mul(dt, static_cast<std::int32_t>(WHEEL_RATE)) >> 12;
  s.wheel_clock += static_cast<std::uint32_t>(n);
  // Takes off one step per call at most, which relies on a frame's turn being shorter than a step.
  if (s.wheel_clock > WHEEL_STEP) {
    // A step: every gondola moves one place on, and the one coming in is at rest.
    s.wheel_clock -= WHEEL_STEP;
    ++s.wheel_count;
    // Runs from the top down so that each swing is copied before it is overwritten. The swings
    // move along with their gondolas, and the last one is dropped.
    for (std::size_t i = 3; i > 0; --i) {
      s.wheel_swing[i] = s.wheel_swing[i - 1];
      s.wheel_swing_speed[i] = s.wheel_swing_speed[i - 1];
    }
    s.wheel_swing[0] = s.wheel_swing_speed[0] = 0;
  }
  const std::int32_t g = maths::mul(dt, 279620) >> 12;
  constexpr std::int32_t MOST = 139810, SLOW = 93205;
  for (std::size_t i = 0; i < 4; ++i) {
    std::int32_t p = s.wheel_swing[i], v = s.wheel_swing_speed[i];
    // A speed of 0 means the gondola is being pushed, by the same amount as the wheel turns.
    if (v == 0) {
      // Pushed up slowly until a random height, then let go.
      p = maths::add(p, n);
      // The random part is 0 to 32767, so letting go is possible from 186414 and certain from
      // 219181. The first test also keeps a negative height out of the unsigned comparison. The
      // speed of -1 marks it as let go, since 0 would mean pushed.
      if (p >= 186414 && (world.random.next() >> 17) + 186413 < static_cast<std::uint32_t>(p)) v = -1;
    } else if (p <= 0) {
      // Below the middle the pull is upward, with the speed held to MOST.
      const std::int32_t w = maths::add(v, g), vc = std::min(w, MOST);
      const std::int32_t q = maths::add(p, maths::mul(dt, vc) >> 12);
      if (q > 0) {
        // On crossing the middle a fast swing goes on at half speed, 139810 becoming 69905; a slow
        // one stops dead at 0 and is pushed again. The branch below does the same from the other
        // side.
        p = w > SLOW ? q : 0;
        v = w > SLOW ? vc >> 1 : 0;
      } else {
        p = q;
        v = vc;
      }
    } else {
      const std::int32_t w = maths::sub(v, g), vc = std::max(w, -MOST);
      const std::int32_t q = maths::add(p, maths::mul(dt, vc) >> 12);
      if (q < 0) {
        p = w < -SLOW ? q : 0;
        v = w < -SLOW ? vc >> 1 : 0;
      } else {
        p = q;
        v = vc;
      }
    }
    s.wheel_swing[i] = p;
    s.wheel_swing_speed[i] = v;
  }
}

std::int32_t wheel_attenuation(const world::World& world, std::int32_t level) {
  const corve::Corve& c = world.corve;
  // The point is WHEEL_AT in ride_sounds(), so the two have to change together. The shift by 6
  // makes the distances small enough to square and add in 32 bits.
  const std::int32_t dx = maths::sub(c.x, 35635) >> 6, dy = maths::sub(c.y, -10240) >> 6,
                     dz = maths::sub(c.z, -114688) >> 6;
  const auto sum = static_cast<std::uint32_t>(maths::add(maths::add(maths::mul(dx, dx), maths::mul(dy, dy)), maths::mul(dz, dz)));
  // In 64 bits: a far player's distance times the level must not wrap into a loud sound.
  const std::int64_t t = std::int64_t{script::aim_length(sum)} * level / 131072;
  // A higher level lowers the result and distance raises it. Before distance is added, level 128
  // gives 127 and the halved 64 gives 191; 255 is the ceiling.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t + 255 - level, 0, 255));
}

void update_world_objects(world::World& world, StepIo& io) {
  State& s = st(world);
  if (!flag(world, ENTERED)) {
    // Set before saving, so the save already holds the flag and loading it does not save again.
    world.save.set_story_flag(ENTERED);
    autosave(world);
  }
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const std::uint32_t area = objects::cell_key(x, z);
  if (area == RIDE_AREA) {
    // Once the fight has begun the ride is turned and shown only while RIDE_IN_FIGHT is set.
    if (!flag(world, FIGHT_BEGUN) || flag(world, RIDE_IN_FIGHT)) merry_go_round(world, s);
    // Eases the camera each frame, but leaves it alone during an event call.
    if (flag(world, FIGHT_BEGUN) && world.play_state != PlayState::EventCall) fight::fight_camera(world, 0);
    if (s.ride_sounds_on != 0) {
      sound::requests::stop(world, WHEEL_SOUND);
      sound::requests::stop(world, TILT_SOUND);
      s.ride_sounds_on = 0;
    }
    // In the fight the characters are seen from the player, not the camera.
    world.camera_mode = flag(world, FIGHT_BEGUN) ? FIGHT_VIEW : PLAIN_VIEW;
    glow::pass(world, io.canvas);
    return;
  }
  if (area == PAD_AREA) {
    Shown{world, s}.add(PAD, std::nullopt, {-55705, -4096, -115916}, 0, -1877, 0);
  }
  Shown shown{world, s};
  // Each wheel needs the player near and its box on screen. Their motion is advanced in the same
  // calls that draw them, so a wheel out of range or out of sight stands still, and the big wheel
  // is taken first if both would pass.
  if (!flag(world, WHEEL_GONE) && std::abs(x - 0x8000) < 0x14000 && std::abs(z + 0x1C000) < 0x16000 &&
      shown.on_screen(0x7000, 0xB000, -0xE000, 0, -0x24000, -0x14000)) {
    big_wheel(world, s);
  } else if (!flag(world, TILT_GONE) && std::abs(x + 0x10000) < 0x14000 && std::abs(z + 0x40000) < 0x14000 &&
             shown.on_screen(-0x16000, -0x9000, -0x8000, 0, -0x45000, -0x3A000)) {
    tilting_wheel(world, s);
  }
  // The flag alone is not enough: the object has to have been set as well, as it is dereferenced
  // here.
  if (flag(world, ARTEFACT_SHOWN) && s.quorvex_object) {
    map::objects::add(world, *s.quorvex_object, std::nullopt, std::source_location::current(), s.artefact_place,
                      map::objects::pack_angles(s.artefact_angles[0], s.artefact_angles[1], s.artefact_angles[2]));
  }
  // Called whether or not a wheel was drawn, so they are heard when out of view.
  ride_sounds(world, s);
  world.camera_mode = PLAIN_VIEW;
  glow::pass(world, io.canvas);
}

}  // namespace game::maps::places::map6_s04::rides
