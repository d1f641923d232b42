// The scripted states' sounds: footsteps at fixed keyframes, animation
// sounds, rumbles and the settling step of a stopped walk.
#include <algorithm>
#include <string_view>

#include "game/src/chars/footsteps.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/map_states.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::corve::map_states {

namespace {

// The level goes into volume_at_distance; the noise is added to the pitch byte to make the
// player's noise value.
struct Loudness {
  std::int32_t level, noise;
};

// Soft statuses: the side steps and the turns on the spot.
Loudness loudness(std::int32_t s, std::int8_t y) {
  // Tested before the status, so a pitch byte above 31 is loud even in a soft status: status 11
  // with byte 40 gives level 128 and noise 40 + 64 = 104, while with byte 20 it gives level 24 and
  // noise 20.
  if (y > 31) return {128, 64};
  switch (s) {
    case 11: case 13: case 25: case 27: return {24, 0};
    default: return {64, 16};
  }
}

// Mono output takes balance 0 without asking the sink.
std::int32_t balance_of(world::World& world, sounds::Sinks& sinks, const std::array<std::int32_t, 3>& at) {
  return world.options.mono ? 0 : sinks.stereo_balance(at);
}

// One scripted step's sound context.
struct Sounding {
  world::World& world;
  sounds::Sinks& sinks;
  SoundPoint point;
  // Start keyframe of the state, added to a row's key offsets; rows with bare numbers compare
  // absolute keyframes.
  std::int32_t v = 0;
  std::int8_t p = 0, r = 0;  // the ground's walking and running bytes

  std::int32_t k() const { return point.keyframe; }
  bool odd() const { return (point.status & 1) != 0; }
  // P(K1, K2) with the lower status and a byte.
  std::int32_t at(std::int32_t k1, std::int32_t k2, std::int8_t y) {
    // The parameters of step run K2 before K1, so the pair is swapped here and the rows below read
    // in K1, K2 order.
    return ScriptStates::step(world, sinks, point, point.status, k2, k1, y);
  }
  std::int32_t at(std::int32_t k1, std::int32_t k2) { return at(k1, k2, p); }
  // P(K1, K2) whose status must be s.
  std::int32_t at_status(std::int32_t s, std::int32_t k1, std::int32_t k2, std::int8_t y) {
    return ScriptStates::step(world, sinks, point, s, k2, k1, y);
  }
  // Gets three footsteps out of two mark bits by changing the pair once keyframe v + a is passed.
  // State 81 passes 19, 31, 19, 31, 40: up to v + 19 the pair is K1 = v + 19, K2 = v + 31; after
  // it K1 becomes v + 40, which clears FIRST_POINT again, so the footsteps fall at v + 19, v + 31
  // and v + 40.
  void three(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e) {
    if (k() > v + a) ScriptStates::step(world, sinks, point, point.status, v + d, v + e, p);
    else ScriptStates::step(world, sinks, point, point.status, v + b, v + c, p);
  }
  // Animation sounds share the single SOUND_MARK, so a second sound in the same row needs a step
  // below its own key to clear the mark first.
  std::int32_t sound(std::int32_t n, std::int32_t key) {
    return sounds::play_animation_sound(world, sinks, point.status, key, static_cast<std::uint32_t>(n));
  }
  void rumble() { sinks.vibrate(8, 48); }
};

// Leave keeps STEPPED as it was, so a mark set by an earlier state can last until state 52 reads
// it.
enum class Stepped { Leave, Set, Clear };

// Plays the state's row; answers what becomes of the footstep mark.
Stepped row_sounds(Sounding& x, std::int32_t state) {
  auto& c = x.world.corve;
  const std::int32_t v = x.v, k = x.k();
  switch (state) {
    case 52:
      // The settling step: it sounds when STEPPED is still set from an earlier state, and the
      // Clear it returns keeps it from sounding again on the next step.
      if (c.lower_anim.status == 52 && (c.flags & STEPPED) != 0) {
        const auto& at = x.point.position;
        const std::int32_t volume = x.sinks.volume_at_distance(at, 64) ^ 0xFF;
        x.sinks.play_with_pitch(static_cast<std::uint32_t>(x.point.sound), balance_of(x.world, x.sinks, at), volume,
                                x.p);
        c.noise = static_cast<std::uint8_t>(x.p + 16);
        return Stepped::Clear;
      }
      return Stepped::Leave;
    // Set is returned on each step of this state, whether or not a footstep sounded in it.
    case 53: x.at_status(5, 6, 18, x.p); return Stepped::Set;
    case 54:
      // K1 may lie after K2: keyframe 31 sounds through SECOND_POINT and 41 through FIRST_POINT.
      // Only a step that sounded counts as a run step.
      if (x.at_status(7, 41, 31, x.r) == 1) ++c.run_steps;
      return Stepped::Set;
    case 56: x.at_status(27, 200, 204, x.p); return Stepped::Clear;
    case 57: x.at_status(25, 191, 187, x.p); return Stepped::Clear;
    // With K1 = 0, FIRST_POINT is cleared only by a negative keyframe. Once it is set, as freeze
    // does when it sets both marks, just the second key sounds.
    case 59: x.at(0, v + 5); return Stepped::Leave;
    case 60: x.at(0, v + 7); return Stepped::Leave;
    case 76:
      if (x.odd()) {
        // The gap between the bounds matters: at v + 31 and v + 32 the second call is still below
        // its key and clears SOUND_MARK, so 1369 can sound at v + 33 after 1386 has used the mark.
        if (k < v + 31) x.sound(1386, v + 1);
        else x.sound(1369, v + 33);
      }
      return Stepped::Leave;
    case 81: x.three(19, 31, 19, 31, 40); return Stepped::Clear;
    case 87: x.at(v + 17, v + 35); return Stepped::Clear;
    case 88: x.at(v + 31, v + 15); return Stepped::Clear;
    case 89: x.three(5, 5, 16, 74, 77); return Stepped::Clear;
    // Equal keys give two sounds on successive steps, the first setting FIRST_POINT and the next
    // SECOND_POINT.
    case 91: x.at(v + 6, v + 6); return Stepped::Clear;
    case 92: x.at(v + 9, v + 9); return Stepped::Clear;
    case 93:
      if (!x.odd()) return Stepped::Leave;
      x.sound(1385, v + 6);
      x.at(0, v + 18);
      return Stepped::Clear;
    case 97:
      x.three(4, 10, 4, 10, 13);
      x.sound(1456, v + 26);
      return Stepped::Leave;
    case 105: x.at(v + 12, v + 5); return Stepped::Clear;
    case 111:
      if (x.odd()) x.at(v + 21, v + 11);
      return Stepped::Clear;
    case 113: x.three(5, 14, 5, 14, 21); return Stepped::Clear;
    case 114: x.three(8, 13, 8, 13, 18); return Stepped::Clear;
    case 115:
      // Each branch moves the key whose mark was used last, which clears that mark for the next
      // footstep: they fall at v + 9, v + 33, v + 39, v + 42 and v + 46.
      if (k <= v + 9) x.at(v + 33, v + 9);
      else if (k <= v + 39) x.at(v + 33, v + 39);
      else x.at(v + 42, v + 46);
      return Stepped::Leave;
    case 117: x.at(0, v + 34); return Stepped::Leave;
    case 118:
      x.three(8, 12, 8, 12, 16);
      if (x.odd()) x.sound(1539, v + 9);
      return Stepped::Leave;
    case 120:
      if (k <= v + 5) x.at(v + 5, v + 17);
      else x.at(v + 25, v + 17);
      return Stepped::Leave;
    case 121:
      // Footsteps at v + 5, v + 12, v + 23 and v + 29. In the last branch K2 goes back to v + 5,
      // already passed and marked, so only K1 can sound.
      if (k <= v + 5) x.at(v + 12, v + 5);
      else if (k <= v + 23) x.at(v + 12, v + 23);
      else x.at(v + 29, v + 5);
      return Stepped::Leave;
    case 122: case 123:
      if (k <= v + 9) x.at(v + 9, v + 14);
      else x.at(v + 19, v + 14);
      return Stepped::Leave;
    case 124:
      // Absolute keyframes, not offsets from v.
      if (x.at(87, 80, x.r) == 1) ++c.run_steps;
      return Stepped::Leave;
    case 126:
      if (k <= v + 9) x.at(v + 9, v + 16);
      else x.at(v + 22, v + 16);
      return Stepped::Leave;
    case 127:
      if (k <= v + 5) x.at(v + 5, v + 17);
      else x.at(v + 26, v + 17);
      return Stepped::Leave;
    case 130: x.at(v + 14, v + 14); return Stepped::Leave;
    case 133: x.at(v + 5, v + 5); return Stepped::Leave;
    case 138:
      if (x.odd()) x.at(v + 14, v + 18);
      return Stepped::Leave;
    case 140: x.at(v + 25, v + 25); return Stepped::Leave;
    case 141: x.at(v + 5, v + 46); return Stepped::Leave;
    case 142: x.at(v + 10, v + 10); return Stepped::Leave;
    case 146: x.at(v + 10, v + 16); return Stepped::Leave;
    case 147: x.at(v + 11, v + 11); return Stepped::Leave;
    case 149:
      if (k < v + 2) {
        x.sound(1626, v);
      } else if (k < v + 8) {
        // The rumble hangs on the answer 1, so it starts once with the sound and not on each step
        // past the key.
        if (x.sound(1638, v + 6) == 1) x.rumble();
      } else if (k < v + 41) {
        x.sound(1627, v + 3);
      } else {
        x.sound(1628, v + 42);
      }
      if (k <= v + 43) x.at(v + 43, v + 55);
      else x.at(v + 59, v + 55);
      return Stepped::Leave;
    case 150:
      if (x.sound(1638, v + 21) == 1) x.rumble();
      if (k <= v + 8) x.at(v + 11, v + 8);
      else if (k <= v + 14) x.at(v + 11, v + 14);
      else x.at(v + 16, v + 8);
      return Stepped::Leave;
    case 151:
      if (x.odd()) {
        // Moving the key from v + 7 to v + 11 clears the mark in between, so the same sound plays
        // twice.
        x.sound(1619, k <= v + 7 ? v + 7 : v + 11);
        x.at(v + 16, v + 16);
      }
      return Stepped::Leave;
    case 153: x.at(v + 12, v + 5); return Stepped::Leave;
    case 154: x.at(v + 21, v + 7); return Stepped::Leave;
    case 155:
      // The late group is taken from keyframe 34 on: with these animations' start
      // keyframes only it ever sounds, as on the console.
      if (k < 34) {
        if (k <= v + 10) x.at(v + 16, v + 10);
        else if (k <= v + 21) x.at(v + 16, v + 21);
        else x.at(v + 25, v + 28);
      } else if (k <= v + 16) {
        x.at(v + 38, v + 34);
      } else {
        x.at(v + 46, v + 42);
      }
      return Stepped::Leave;
    case 156:
      if (k < 59) {
        if (k <= v + 9) x.at(v + 22, v + 9);
        else if (k <= v + 30) x.at(v + 22, v + 30);
        else x.at(v + 42, v + 52);
      } else {
        x.at(v + 59, v + 59, x.r);
      }
      return Stepped::Leave;
    case 157: x.at(v + 25, v + 33, x.r); return Stepped::Leave;
    case 158: x.at(v + 5, v + 12, x.r); return Stepped::Leave;
    case 159: x.at(0, v + 11, x.r); return Stepped::Leave;
    case 160:
      if (k <= v + 33) x.at(v + 33, v + 42);
      else x.at(v + 55, v + 42);
      return Stepped::Leave;
    case 161: x.at(v + 22, v + 24); return Stepped::Leave;
    case 162:
      if (x.odd()) x.sound(x.world.map.name == "map7_s03" ? 1671 : 1623, v + 60);
      return Stepped::Leave;
    case 163: x.at(0, v + 6); return Stepped::Leave;
    case 165: x.sound(1283, v + 5); return Stepped::Leave;
    case 167: x.at(0, v + 10); return Stepped::Leave;
    case 168: case 185: x.at(v + 22, v + 38); return Stepped::Leave;
    case 170: x.sound(1629, v + 7); return Stepped::Leave;
    case 171: x.at(v + 14, v + 9); return Stepped::Leave;
    case 172: x.at(0, v + 29); return Stepped::Leave;
    case 175: x.at(6, 18); return Stepped::Leave;
    case 176: x.at(v + 19, v + 8); return Stepped::Leave;
    case 179: x.at(v + 44, v + 8); return Stepped::Leave;
    case 183:
      if (k <= v + 11) x.at(v + 11, v + 28);
      else x.at(v + 55, v + 28);
      return Stepped::Leave;
    // K2 = 0 leaves SECOND_POINT set unless the keyframe goes negative, so v + 12 is the key that
    // repeats.
    case 186: x.at(v + 12, 0); return Stepped::Set;
    default:
      return Stepped::Clear;  // a state without sounds
  }
}

}  // namespace

// Sounds at most one point a call. If both keys were passed since the last step, K1 sounds now and
// K2 on the next step, because K1 is tested first.
std::int32_t ScriptStates::step(world::World& world, sounds::Sinks& sinks, const SoundPoint& point, std::int32_t s,
                                std::int32_t k2, std::int32_t k1, std::int8_t y) {
  auto& c = world.corve;
  // Another status leaves both marks untouched.
  if (point.status != s) return 0;
  const std::int32_t k = point.keyframe;
  std::uint32_t mark = 0;
  // Falling below K1 clears its mark but does not return, since K2 may be the earlier key and
  // still be due.
  if (k < k1) c.flags &= ~FIRST_POINT;
  if (k >= k1 && (c.flags & FIRST_POINT) == 0) {
    mark = FIRST_POINT;
  } else {
    if (k < k2) {
      c.flags &= ~SECOND_POINT;
      return 0;
    }
    if (c.flags & SECOND_POINT) return 0;
    mark = SECOND_POINT;
  }
  const Loudness loud = loudness(s, y);
  const std::int32_t balance = balance_of(world, sinks, point.position);
  // The sink wants attenuation, not loudness, and the exclusive or turns one into the other: a
  // level of 200 becomes 55.
  const std::int32_t volume = sinks.volume_at_distance(point.position, loud.level) ^ 0xFF;
  sinks.play_with_pitch(static_cast<std::uint32_t>(point.sound), balance, volume, y);
  c.flags |= mark;
  c.noise = static_cast<std::uint8_t>(y + loud.noise);
  return 1;
}

void script_sounds(world::World& world, sounds::Sinks& sinks, std::int32_t v) {
  auto& c = world.corve;
  const physics::Ground ground = physics::ground_among_bodies(world, c.x, c.z);
  const chars::footsteps::FootstepSound fs = chars::footsteps::footstep_sound(world, ground.ground);
  const std::int32_t state = c.control_state;
  // States 87 and 88 replace the ground's footstep sound with 1423; the pitch bytes still come
  // from the ground.
  SoundPoint point{c.lower_anim.status, c.lower_anim.keyframe, {c.x, c.y, c.z},
                   state == 87 || state == 88 ? 1423 : static_cast<std::int32_t>(fs.sound)};
  Sounding x{world, sinks, point, v, fs.walk_pitch, static_cast<std::int8_t>(fs.run_pitch)};
  const auto list = enabled_states(world.map.name);
  // State 52 counts in every place, being the rest state that plays the settling step; another
  // state must be in the place's list, or it is silent and clears STEPPED.
  const bool counts = state == 52 || std::find(list.begin(), list.end(), state) != list.end();
  const Stepped mark = counts ? row_sounds(x, state) : Stepped::Clear;
  if (mark == Stepped::Set) c.flags |= STEPPED;
  else if (mark == Stepped::Clear) c.flags &= ~STEPPED;
}

}  // namespace game::corve::map_states
