/*
 * Runs one enemy a frame at a time: update loads her kept Fields into a working copy, takes
 * damage, lets control choose actions, moves her through collision, plays her animation and stores
 * the copy again. Her body is driven as two tracks, the legs in the slot's anim and state_step and
 * the upper body in Fields::upper, each with its own action. The slot's phase word picks the
 * rules: 0 the armed fight, 1 the unarmed one, 4 to 12 posed scenes. Actions write a speed and a
 * heading offset, which common_end commits to the slot for move to use. Within a frame the legs'
 * rules run before the upper body's, and several hand-overs between the two rely on that order.
 */
#include "game/src/chars/monster_vessa.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/footsteps.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/effects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/physics.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::monster_vessa {

namespace {

using steering::s16;
using steering::s32;

using anim::playback::StatusRow;

constexpr std::uint32_t AIM_SOUND = 1620, GUN_DOWN_SOUND = 1621, SHOT_SOUND = 1622, RIDE_SOUND = 1618,
                        STRIKE_SOUND = 1630, FALL_SOUND = 1631, RISE_SOUND = 1632;
constexpr std::uint8_t SHOT = 63, GUN_STRIKE = 64, FIST_STRIKE = 65, GRAB = 66;
constexpr std::int32_t HAND_BONE = 10, ARM_BONE = 8;
// Subtracted, because y grows downward here: gravity is added to it and the floor is 0.
constexpr std::int32_t SEAT_DROP = 1843;  // her hips above the horse's height
constexpr std::int32_t HIDING_REACH = 81920;  // hiding spots and horses farther from the player are not taken


// Tilt for keyframes 91 to 101 of the hold, blended between neighbours by the low 12 bits of the
// track time. At keyframe 92 and fraction 2048 the result is -128 + 2048 * (-32) / 4096 = -144.
constexpr std::array<std::int16_t, 11> CHOKE_TILT = {0, -128, -160, -64, -24, -24, -24, -64, -48, 0, 0};

// An offset from the arena centre in the tables below; step_out_of_sight also uses it for a
// finished world position.
struct Spot {
  std::int32_t x, z;
};
// Three rings of places to reappear at. The player's own distance from the centre picks the ring,
// so the candidates lie at roughly the player's radius.
constexpr Spot NEAR_SPOTS[] = {{0, 10240}, {10240, 0}, {0, -10240}, {-10240, 0}};
constexpr Spot MIDDLE_SPOTS[] = {{0, 16384},  {16384, 16384},   {16384, 0},  {16384, -16384},
                                 {0, -16384}, {-16384, -16384}, {-16384, 0}, {-16384, 16384}};
constexpr Spot FAR_SPOTS[] = {{0, 28672},       {16384, 24576},   {24576, 16384},   {28672, 2048},
                              {24576, -16384},  {16384, -24576},  {0, -28672},      {-16384, -24576},
                              {-24576, -16384}, {-28672, -2048},  {-24576, 16384},  {-16384, 24576}};

// The walk's keyframe tables, one entry per keyframe 0 … 23.
constexpr std::array<WalkKey, 24> WALK_KEYS = [] {
  std::array<WalkKey, 24> t{};
  // Fills an inclusive range. Together the calls below cover 0 to 23 without a gap; a keyframe
  // left out would keep a zeroed entry and halt her walk there.
  const auto put = [&t](int from, int to, WalkKey k) {
    for (int i = from; i <= to; ++i) t[static_cast<std::size_t>(i)] = k;
  };
  put(0, 0, {4915, 3276, 73728, 114688});
  put(1, 1, {4096, 2867, 73728, 114688});
  put(2, 2, {3276, 2457, 73728, 114688});
  put(3, 4, {2457, 2048, 73728, 114688});
  put(5, 6, {4096, 2867, 65536, 98304});
  put(7, 8, {4096, 2867, 69632, 106496});
  put(9, 11, {4096, 2867, 73728, 114688});
  put(12, 13, {3276, 2457, 73728, 114688});
  put(14, 15, {2457, 2048, 73728, 114688});
  put(16, 16, {4915, 3276, 65536, 98304});
  put(17, 17, {4096, 2867, 65536, 98304});
  put(18, 18, {4096, 2867, 69632, 106496});
  put(19, 19, {4915, 3276, 69632, 106496});
  put(20, 23, {4915, 3276, 73728, 114688});
  return t;
}();

// What the speed callback reads of one track.
struct Track {
  std::int32_t status = 0, keyframe = 0;
  std::uint16_t lower_action = 0;
  std::uint8_t walk_mode = 0;
};

// The playback takes a plain function and an untyped pointer, so the context passed with this
// callback must be a Track.
std::int32_t track_rate(void* context) {
  const auto* t = static_cast<const Track*>(context);
  return walk_rate(t->status, t->keyframe, t->lower_action, t->walk_mode);
}

// One step of her: the world, her slot, her table and the working copy.
struct Step {
  // The methods are const yet change the game, because they write through these references. v is
  // update's working copy, so changes to it last only once update stores it.
  world::World& world;
  StepIo& io;
  std::size_t slot;
  std::size_t table;
  Fields& v;

  Character& c() const { return world.chars.slots[slot]; }
  std::int32_t dt() const { return world.clock.delta_time; }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  const StatusRow* row_ptr(std::int32_t status) const {
    const auto& tables = world.chars.map_anims;
    // A table or status out of range gives null, which first and last turn into keyframe 0 rather
    // than a failure.
    if (table >= tables.size() || status < 0 || static_cast<std::size_t>(status) >= tables[table].size()) return nullptr;
    return &tables[table][static_cast<std::size_t>(status)];
  }
  // A missing row reads keyframe 0.
  std::int32_t first(std::int32_t status) const {
    const StatusRow* r = row_ptr(status);
    return r ? r->start_keyframe : 0;
  }
  std::int32_t last(std::int32_t status) const {
    const StatusRow* r = row_ptr(status);
    return r ? r->end_keyframe : 0;
  }
  std::int32_t lower_k() const { return c().anim.keyframe; }
  std::int32_t upper_k() const { return v.upper.keyframe; }
  std::int32_t& state_phase() const { return phase(c()); }
  std::int16_t& spd() const { return speed(c()); }

  // Clearing the step is what lets the next start_lower begin a new animation. An action set by
  // the legs' rules reaches the upper body in the same frame, while one set by the upper body's
  // rules reaches the legs a frame later.
  void set_lower(std::uint16_t a) const {
    v.lower_action = a;
    c().state_step = 0;
  }
  void set_upper(std::uint16_t a) const {
    v.upper_action = a;
    v.upper.step = 0;
  }
  void set_both(std::uint16_t a) const {
    set_lower(a);
    set_upper(a);
  }
  // Starts the legs' animation at `status` once per action.
  void start_lower(std::uint8_t status, std::optional<std::int32_t> at = std::nullopt) const {
    // A nonzero step means this action has already started its animation, so the call can be
    // repeated every frame without restarting it.
    Character& s = c();
    if (s.state_step != 0) return;
    s.anim.status = status;
    s.state_step = 1;
    // Track time carries 12 fractional bits, so time and keyframe are set together: keyframe 3
    // gives time 12288. Without a keyframe the track keeps its current time.
    if (at) {
      s.anim.time = maths::shl(*at, 12);
      s.anim.keyframe = s16(*at);
    }
  }
  // The upper body's twin of start_lower, working on the track kept in Fields.
  void start_upper(std::uint8_t status, std::optional<std::int32_t> at = std::nullopt) const {
    if (v.upper.step != 0) return;
    v.upper.status = status;
    v.upper.step = 1;
    if (at) {
      v.upper.time = maths::shl(*at, 12);
      v.upper.keyframe = s16(*at);
    }
  }

  const corve::Corve& corve() const { return world.corve; }
  bool corve_down() const { return world.corve.health < 1; }
  bool corve_scripted() const { return world.corve.control_state >= 47 && world.corve.control_state <= 50; }

  void turn_toward_corve() const {
    const auto& p = c().position;
    // Both differences are divided by 16 before the angle is taken; a full turn is 4096.
    const std::int32_t a = maths::atan2(maths::sub(world.corve.x, p[0]) >> 4, maths::sub(world.corve.z, p[2]) >> 4);
    const std::int32_t d = maths::wrap_angle(a - facing());
    // Turns by at most 128 a call, whatever the frame's length, and lands exactly once the rest is
    // smaller. Facing 1000 with a target of 1500 gives 1128; with a target of 1100 it gives 1100.
    facing() = std::abs(d) >= 128 ? s16(facing() + (d > 0 ? 128 : -128)) : s16(a);
  }
  void walk_speed() const {
    // Starts from zero, so she stands still unless her legs are in status 3 at a keyframe the walk
    // table holds. It also means that a caller doubling the speed afterwards never compounds it.
    spd() = 0;
    if (c().anim.status == 3) {
      if (const auto k = walk_key(lower_k())) spd() = k->speed;
    }
  }
  void play_here(std::uint32_t sound) const {
    sound::requests::sfx::play_at_with_pitch(world, sound, c().position, 64, 0);
  }
  // Shows the gun in her hand (part 2) and hides the one put away (part 3), or the reverse.
  void gun(bool shown) const {
    models::KindModel* m = models::model_of(world.chars.models, KIND);
    if (m == nullptr) return;
    // The slots belong to the kind's model, not to this character, so the change shows on every
    // character drawn with that model. The size checks let a model with fewer parts pass
    // unchanged.
    auto& slots = m->skeleton.slots;
    if (slots.size() >= 3) slots[2].hidden = shown ? 0 : 1;
    if (slots.size() >= 4) slots[3].hidden = shown ? 1 : 0;
  }
  // Arms her attack of kind `kind` and tests it; whether the player was hit.
  bool strike(std::uint8_t kind, std::uint16_t pitch, bool with_sound) const {
    // No attack is tested while time stands still or outside gameplay; callers then see a miss.
    if (dt() == 0 || world.play_state != PlayState::Gameplay) return false;
    Character& s = c();
    combat::Attack& a = s.attack;
    a.phase = std::max<std::int16_t>(a.phase, 0);
    a.kind = kind;
    // An even status clears the attack's progress, while an odd one carries it over from the frame
    // before.
    if ((s.anim.status & 1) == 0) {
      a.phase = 0;
      a.shots_fired = 0;
      a.progress = 0;
    }
    // Refilled on every call. Her real ammunition is Fields::shots_left, which armed_upper counts
    // down.
    a.shots_left = 100;
    a.yaw = static_cast<std::uint16_t>(facing());
    a.from_vertical = pitch;
    // The attack starts from the stored hand position, so callers run find_hand first in the same
    // frame.
    a.origin = v.hand;
    combat::WorldSound sound(world);
    combat::check_attack(world, with_sound ? &sound : nullptr, true, slot, false, table);
    // The player's attack_received holds -1 while nothing has landed; any other value counts as a
    // hit.
    return world.corve.attack_received != -1;
  }
  void flash() const { effects::gunfire::shot(world, SHOT, v.aim_pitch, facing(), 1, KIND); }
};

// ---- the armed fight --------------------------------------------------------------

// The disarm test of her walk: true ends the step's rules.
bool disarm_test(const Step& s) {
  if (disarm_if_spent(s.world, s.slot, s.v)) return true;
  // Drops the push direction left by an earlier hit, so that she walks where she faces again.
  s.v.heading_offset = 0;
  return false;
}

// The legs' reel, shared by both fights.
void reel_lower(const Step& s) {
  // The speed fades by 1638 a call, and the first frame overrides it: 6144, 4506, 2868, 1230, 0.
  // The test for the first frame must come before start_lower, which sets the step to 1. The
  // direction comes from the heading offset take_hits stored, so she slides away from the player.
  s.spd() = s16(std::max(0, s.spd() - 1638));
  if (s.c().state_step == 0) s.spd() = 6144;
  s.start_lower(18);
  if (s.lower_k() >= s.last(19)) {
    s.set_lower(WALK);
    s.v.heading_offset = 0;
  }
}

// Answers true when the disarm test ended the step's rules.
bool armed_lower(const Step& s) {
  Fields& v = s.v;
  Character& c = s.c();
  switch (v.lower_action) {
    case WALK:
      s.start_lower(2);
      // Comes before the walk mode is read, since it may start or finish a turn away from a wall.
      avoid_walls(s.world, s.slot, v);
      if (s.corve_down() || v.walk_mode != 0) {
        // Mode 1 circles and can still lead to the disarming; the wall turns, modes 2 and 3, walk
        // straight on and skip that test.
        if (v.walk_mode == 1) {
          circle(s.world, s.slot, v);
          return disarm_test(s);
        }
        s.walk_speed();
        v.heading_offset = 0;
        return false;
      }
      // Closer than this she keeps her facing instead of tracking the player.
      if (v.distance_to_corve >= 2458) s.turn_toward_corve();
      s.walk_speed();
      if (v.on_screen == 0) {
        s.spd() = s16(s.spd() * 2);
        // Counts frames, not time. After more than 60 of them out of view she tries to reappear:
        // within 16384 always at a hiding spot, farther off with five chances in ten, otherwise on
        // a horse out of view. Clearing the count first spaces out the attempts even when one
        // finds no place.
        if (v.count > 60) {
          v.count = 0;
          const std::uint32_t r = (s.draw() >> 17) % 10;
          if (r < 5 || v.distance_to_corve <= 16384) {
            step_out_of_sight(s.world, s.slot, v.distance_to_corve);
          } else {
            v.horse = s16(nearest_hidden_horse(s.world));
            if (v.horse != -1) s.set_both(RIDE);
          }
        }
      }
      return disarm_test(s);
    case AIM: s.start_lower(4); s.spd() = 0; break;
    case SHOOT: s.start_lower(6); s.spd() = 0; break;
    case STRIKE:
      s.start_lower(16);
      s.spd() = 0;
      if (s.lower_k() >= s.last(17)) s.set_lower(WALK);
      break;
    case REEL: reel_lower(s); break;
    case LOWER_GUN: s.start_lower(20); s.spd() = 0; break;
    // This animation is entered at its last keyframe and finishes at its first, so the keyframe
    // tests below read backwards: a high k is the beginning of the dismount.
    case GET_OFF: {
      const std::int32_t last = s.last(23);
      s.start_lower(23, last);
      s.spd() = s16(std::max(0, s.spd() - 327));
      const std::int32_t k = s.lower_k();
      if (k == last - 4 || k == last - 5) s.spd() = 2457;
      std::int32_t& y = c.position[1];
      // Three stretches of the descent. With a last keyframe of 240 she stays at seat height for
      // 237 to 240, sinks by a sixteenth of gravity a frame for 234 to 236, and by a quarter of it
      // from 233 down.
      if (k > last - 7) {
        y = k > last - 4 ? maths::sub(v.horse_height, SEAT_DROP) : maths::add(y, s.world.clock.gravity >> 4);
      } else {
        y = maths::add(y, s.world.clock.gravity >> 2);
      }
      // The floor is 0 and larger values lie below it, so this stops her from sinking through.
      y = std::min(y, 0);
      s.facing() = horse_facing(v.horse);
      if (k <= s.first(23)) s.set_lower(WALK);
      break;
    }
    case RIDE: {
      // Marks the first frame of the ride, in which she is put on the seat in one step, as
      // step_out_of_sight does when it relocates her.
      if (c.state_step == 0) c.jumped = 1;
      // The seat position is rewritten on every frame, so she stays on the horse whatever else
      // moved her. An index outside 0 to 9 leaves her where she is.
      if (v.horse >= 0 && v.horse < 10) {
        const Horse& h = HORSES[static_cast<std::size_t>(v.horse)];
        c.position[0] = CENTRE_X + h.seat_x;
        c.position[2] = CENTRE_Z + h.seat_z;
      }
      c.position[1] = maths::sub(v.horse_height, SEAT_DROP);
      s.facing() = horse_facing(v.horse);
      const std::int32_t k = s.lower_k();
      if (k >= s.first(25) && k <= s.last(25)) {
        const maths::Sines sines = s.world.data->tables.sine;
        // Shifts her shape 1884 units backwards along her facing: at facing 0 the pair becomes 0
        // and -1884. The REEL branch of armed_upper clears it when she is thrown off, and move
        // clears it in any action but RIDE and GET_OFF.
        c.shape.values[8] = s16(-((maths::sin(sines, s.facing()) * 1884) >> 12));
        c.shape.values[9] = s16(-((maths::cos(sines, s.facing()) * 1884) >> 12));
      }
      s.start_lower(24);
      break;
    }
    default: break;
  }
  return false;
}

// The upper body's strike of both fights; answers whether it ended.
bool strike_upper(const Step& s, std::uint8_t kind) {
  Fields& v = s.v;
  s.turn_toward_corve();
  find_hand(s.world, v);
  s.start_upper(16);
  const std::int32_t k = s.upper_k();
  // The blow can land only in these three keyframes; in the others the attack is tested with phase
  // 0.
  s.c().attack.phase = k >= 170 && k <= 172 ? 1 : 0;
  if (s.strike(kind, 1024, false)) {
    s.world.corve.step_speed = 4096;
    // The hit may be reported on several frames of one blow, and sound_played limits the sound to
    // the first. Walk mode 1 makes her circle once the strike is over.
    if (v.sound_played == 0) s.play_here(STRIKE_SOUND);
    v.walk_mode = 1;
    v.sound_played = 1;
  }
  if ((k & 1) != 0 && k == s.last(17)) {
    v.sound_played = 0;
    return true;
  }
  return false;
}

void lowering_gun(const Step& s) {
  s.set_upper(LOWER_GUN);
  // Walking legs keep walking while the arm goes down; legs that were aiming or shooting join in.
  if (s.v.lower_action != WALK) s.set_lower(LOWER_GUN);
}

void armed_upper(const Step& s) {
  Fields& v = s.v;
  Character& c = s.c();
  const std::int32_t cs = s.corve().control_state;
  switch (v.upper_action) {
    case REST:
      s.start_upper(2);
      // Copies the legs' time during the walk, so the two halves of the body stay in step.
      if (v.upper.status == 3) {
        v.upper.time = c.anim.time;
        v.upper.keyframe = c.anim.keyframe;
      }
      if (s.corve_down() || v.walk_mode != 0) break;
      if (v.distance_to_corve < 3276 && !s.corve_scripted()) {
        s.set_both(STRIKE);
      } else if (v.time_on_screen >= 12288) {
        const bool blocked = cs != 47 && cs != 48 && shot_blocked(s.world, s.slot, v);
        if (!blocked) {
          s.set_upper(AIM);
          // Beyond 16384 only the arm aims and the legs go on walking.
          if (v.distance_to_corve <= 16384) s.set_lower(AIM);
        }
      }
      break;
    case AIM:
      // Must come before start_upper, which raises the step and would hide the first frame. The
      // wait drawn here is 0 to 4095, added to the time the raising of the gun takes.
      if (v.upper.step == 0) {
        action_timer(c) = 0;
        v.aim_wait = s16((s.draw() >> 17) & 4095);
      }
      s.start_upper(4);
      s.turn_toward_corve();
      action_timer(c) = maths::add(action_timer(c), s.dt());
      find_hand(s.world, v);
      if (s.upper_k() > 28) s.gun(true);
      if (s.upper_k() == s.last(5) && action_timer(c) > v.aim_wait) {
        // The shot is given up if she has left the view or the low bit of the player's timer_on is
        // set.
        if (v.on_screen == 0 || (s.corve().timer_on & 1) != 0) {
          lowering_gun(s);
        } else {
          v.burst = 0;
          s.set_upper(SHOOT);
          if (v.lower_action == AIM) s.set_lower(SHOOT);
        }
      }
      break;
    case SHOOT: {
      // Runs once per shot, since the end of this branch clears the step to fire again. Clearing
      // the time on screen also means that after the burst she has to be in view for the full wait
      // before aiming anew.
      if (v.upper.step == 0) {
        action_timer(c) = 0;
        v.time_on_screen = 0;
        v.shots_left = s16(v.shots_left - 1);
        v.burst = static_cast<std::int8_t>(v.burst + 1);
        v.shot_wait = s16((s.draw() >> 17) & 4095);
      }
      find_hand(s.world, v);
      const std::int32_t a = s.first(7), k = s.upper_k();
      // The shot is live for three keyframes, from the third of status 7 on, and testing stops at
      // the first hit so one shot cannot strike twice.
      if (k >= a + 2 && k <= a + 4 && v.shot_hit == 0) {
        c.attack.phase = 1;
        s.flash();
        if (s.strike(SHOT, v.aim_pitch, true)) {
          v.shot_hit = 1;
          v.walk_mode = 1;
        }
      } else {
        c.attack.phase = 0;
      }
      if (k >= a + 4) s.turn_toward_corve();
      action_timer(c) = maths::add(action_timer(c), s.dt());
      s.start_upper(6);
      if ((v.upper.status & 1) != 0 && s.upper_k() == s.last(7)) {
        // A burst ends after a hit, after three shots, with no ammunition left, out of view or
        // with something in the way. Otherwise the next shot follows once the timer passes the
        // drawn wait plus 6144: a wait of 1000 fires again after 7144.
        if (v.on_screen == 0 || v.shots_left == 0 || v.burst == 3 || v.shot_hit != 0 ||
            shot_blocked(s.world, s.slot, v)) {
          v.shot_hit = 0;
          lowering_gun(s);
        } else if (action_timer(c) > v.shot_wait + 6144) {
          v.upper.step = 0;
          action_timer(c) = 0;
          if (v.lower_action == SHOOT) c.state_step = 0;
        }
      }
      break;
    }
    case STRIKE:
      if (strike_upper(s, GUN_STRIKE)) s.set_upper(REST);
      break;
    case REEL:
      s.start_upper(18);
      if (s.upper_k() == s.last(19)) {
        s.set_upper(REST);
        // take_hits reels only the upper body of a rider and leaves the legs in RIDE. That is how
        // this branch knows to bring her off the horse, replacing the REST set just above.
        if (v.lower_action == RIDE) {
          s.set_both(GET_OFF);
          c.shape.values[8] = c.shape.values[9] = 0;
        }
      }
      break;
    case LOWER_GUN:
      s.start_upper(20);
      if ((v.upper.status & 1) != 0 && s.upper_k() < 209) s.gun(false);
      if (s.upper_k() == s.first(v.upper.status)) {
        s.set_upper(REST);
        if (v.lower_action == LOWER_GUN) s.set_lower(WALK);
      }
      break;
    case GET_OFF:
      s.start_upper(23, s.last(23));
      if (s.upper_k() <= s.first(23)) s.set_upper(REST);
      break;
    case RIDE:
      action_timer(c) = maths::add(action_timer(c), s.dt());
      // The legs' step is still 0 only in the frame the ride was chosen: armed_lower has run
      // already and starts the leg animation a frame later. So the sound plays once.
      if (c.state_step == 0) s.play_here(RIDE_SOUND);
      s.start_upper(24);
      // The ride ends by its own timer or, sooner, by having been in view for long enough.
      if (action_timer(c) > 40959 || v.time_on_screen > 24575) {
        s.set_both(GET_OFF);
        action_timer(c) = 0;
      }
      break;
    default: break;
  }
}

// ---- the unarmed fight -------------------------------------------------------------

// The nearest horse's base within 24576 of her, by her distance; nothing when none.
std::optional<std::int32_t> nearest_horse_base(const Character& c) {
  std::optional<std::int32_t> best;
  for (const Horse& h : HORSES) {
    const std::int32_t d = distance(maths::sub(CENTRE_X + h.base_x, c.position[0]), maths::sub(CENTRE_Z + h.base_z, c.position[2]));
    // Measured from her, not from the player. On equal distances the earlier horse stays.
    if (d <= 24576 && (!best || d < *best)) best = d;
  }
  return best;
}

void unarmed_lower(const Step& s) {
  Fields& v = s.v;
  Character& c = s.c();
  const maths::Sines sines = s.world.data->tables.sine;
  switch (v.lower_action) {
    case WALK:
      s.start_lower(3, s.first(3) + 3);
      avoid_walls(s.world, s.slot, v);
      if (s.corve_down() || v.walk_mode != 0) {
        if (v.walk_mode == 1) {
          circle(s.world, s.slot, v);
        } else {
          s.walk_speed();
        }
        v.heading_offset = 0;
        break;
      }
      s.spd() = 0;
      if (v.distance_to_corve >= 2458) s.turn_toward_corve();
      s.walk_speed();
      if (v.on_screen == 0) {
        s.spd() = s16(s.spd() * 2);
        if (v.count > 60) {
          v.count = 0;
          step_out_of_sight(s.world, s.slot, v.distance_to_corve);
        }
      }
      // Counts time in which the player is within 8192 and a horse stands nearer to her than the
      // player does. Past 12288 she starts circling; one frame without the condition starts the
      // count over. circle uses walk_time for its own length, hence the reset on the switch.
      if (const auto horse = nearest_horse_base(c); v.distance_to_corve <= 8192 && horse && *horse < v.distance_to_corve) {
        v.walk_time = maths::add(v.walk_time, s.dt());
        if (v.walk_time > 12288) {
          v.walk_mode = 1;
          v.walk_time = 0;
        }
      } else {
        v.walk_time = 0;
      }
      v.heading_offset = 0;
      break;
    case LUNGE:
      s.start_lower(10);
      s.turn_toward_corve();
      // Until ten keyframes into status 11 she keeps the speed she had when the lunge began.
      if (s.lower_k() >= s.first(11) + 10) s.spd() = 2867;
      break;
    case CHOKE: {
      s.start_lower(12);
      if ((c.anim.status & 1) != 0) {
        // While she holds the player her legs follow the player's leg animation, shifted by 832
        // keyframes; 3407872 is 832 * 4096, the same shift in track time. The player's keyframe
        // 923 becomes her 91.
        c.anim.time = maths::sub(s.corve().lower_anim.time, 3407872);
        c.anim.keyframe = s16(s.corve().lower_anim.keyframe - 832);
      }
      s.spd() = 0;
      const std::int32_t cs = s.corve().control_state;
      if (cs == 32 || cs == 33) {
        const std::int32_t reach = cs == 32 ? 2539 : 3276;
        // Half a turn from her facing, measured from the player, is the place where she stands
        // facing them at the wanted reach. She is eased there by up to 32 units a call on each
        // axis, without overshooting.
        const std::int32_t a = s.facing() + 2048;
        const std::int32_t hx = maths::add(s.corve().x, (reach * maths::sin(sines, a)) >> 12);
        const std::int32_t hz = maths::add(s.corve().z, (reach * maths::cos(sines, a)) >> 12);
        const auto toward = [](std::int32_t p, std::int32_t t) {
          return p > t ? std::max(maths::sub(p, 32), t) : std::min(maths::add(p, 32), t);
        };
        c.position[0] = toward(c.position[0], hx);
        c.position[2] = toward(c.position[2], hz);
      }
      break;
    }
    case RELEASE:
      s.start_lower(14);
      if (s.lower_k() >= s.last(15)) {
        // Moves her position 409 units, slightly to the side of her facing, as the animation ends
        // and the walk takes over.
        const std::int32_t a = s.facing() + 384;
        c.position[0] = maths::add(c.position[0], (409 * maths::sin(sines, a)) >> 12);
        c.position[2] = maths::add(c.position[2], (409 * maths::cos(sines, a)) >> 12);
        s.set_lower(WALK);
      }
      break;
    case STRIKE: s.spd() = 0; s.start_lower(16); break;
    case REEL: reel_lower(s); break;
    default: break;
  }
}

void unarmed_upper(const Step& s) {
  Fields& v = s.v;
  Character& c = s.c();
  auto& corve = s.world.corve;
  switch (v.upper_action) {
    case REST:
      s.start_upper(3, s.first(3) + 3);
      if (v.upper.status == 3) {
        v.upper.time = c.anim.time;
        v.upper.keyframe = c.anim.keyframe;
      }
      // The frame count keeps at least 31 frames between a release and the next attack, since
      // RELEASE clears it. Five draws in eight give the lunge, three the strike.
      if (!s.corve_down() && v.walk_mode == 0 && v.distance_to_corve <= 3275 && v.count >= 31) {
        const std::uint32_t r = s.draw();
        s.set_both(((r >> 17) & 7) <= 4 ? LUNGE : STRIKE);
      }
      break;
    case LUNGE: {
      find_hand(s.world, v);
      s.start_upper(10);
      const std::int32_t a = s.last(11);
      c.attack.phase = s.upper_k() == a ? 1 : 0;
      // Tested on every frame of the lunge, but the outcome is decided at the last keyframe: a hit
      // there goes on to the hold, a miss goes straight to the release.
      const bool hit = s.strike(GRAB, 1024, true);
      if (hit) corve.hold_id = c.spawn_point;
      if (s.upper_k() == a) {
        s.set_both(hit ? CHOKE : RELEASE);
        s.spd() = 0;
        action_timer(c) = 0;
      }
      break;
    }
    case CHOKE: {
      s.start_upper(12);
      const bool odd = (v.upper.status & 1) != 0;
      if (odd) {
        v.upper.time = maths::sub(corve.lower_anim.time, 3407872);
        v.upper.keyframe = s16(corve.lower_anim.keyframe - 832);
      }
      // Assigned, not added, so the damage of the hold depends on this frame's length alone. It is
      // set before the release test so that the test can take it back to 0 in the frame the hold
      // ends.
      corve.damage = maths::mul(s.dt(), 4);
      if (corve.hold_id == -1 || corve.health < 1 || corve.attack_received == -1) {
        s.set_both(RELEASE);
        corve.damage = 0;
      }
      if (odd) {
        const std::int32_t k = v.upper.keyframe;
        if (k == 101) {
          v.choke_tilt = 0;
        } else {
          const auto at = [](std::int32_t i) {
            // Indices beyond the table read as 0, so keyframes outside it blend towards no tilt.
            return i >= 0 && i < static_cast<std::int32_t>(CHOKE_TILT.size()) ? CHOKE_TILT[static_cast<std::size_t>(i)] : 0;
          };
          const std::int32_t a = at(k - 91), b = at(k - 90);
          v.choke_tilt = s16(a + ((v.upper.time & 0xFFF) * (b - a)) / 4096);
        }
      }
      break;
    }
    case RELEASE:
      s.start_upper(14);
      if (s.upper_k() == s.last(15)) {
        s.set_upper(REST);
        // Restarts the wait before the next attack and sends her circling first.
        v.count = 0;
        v.walk_mode = 1;
      }
      break;
    case STRIKE:
      if (strike_upper(s, FIST_STRIKE)) s.set_both(WALK);
      break;
    case REEL:
      s.start_upper(18);
      if (s.upper_k() == s.last(19)) s.set_upper(REST);
      break;
    case RIDE: s.start_upper(24); break;
    default: break;
  }
}

// ---- the scenes' poses --------------------------------------------------------------

void pose(const Step& s, std::int32_t phase) {
  static constexpr std::array<std::uint8_t, 9> STATUS = {9, 29, 30, 33, 35, 41, 37, 39, 43};
  Fields& v = s.v;
  Character& c = s.c();
  // Indexed by phase minus 4; control calls this only for phases 4 to 12, which matches the nine
  // entries.
  const std::uint8_t status = STATUS[static_cast<std::size_t>(phase - 4)];
  // Phase 6 gives no starting keyframe, so its animation carries on from the time the tracks
  // already have.
  const bool keep_time = phase == 6;
  const std::optional<std::int32_t> at = keep_time ? std::nullopt : std::optional<std::int32_t>(s.first(status));
  // Copies the restart of the legs to the upper body. It has to come before start_lower, which
  // sets the legs' step to 1.
  if (c.state_step == 0) v.upper.step = 0;
  s.start_lower(status, at);
  s.start_upper(status, at);
  s.spd() = 0;
  switch (phase) {
    case 4:
      v.aim_pitch = 1024;
      s.gun(s.lower_k() < 66);
      // Story flag 445 ends this scene and begins the unarmed fight.
      if (s.world.save.story_flag(445)) {
        v.unarmed = 1;
        s.state_phase() = 1;
        s.set_both(WALK);
      }
      break;
    case 6:
      if (s.lower_k() == 343) s.state_phase() = 12;
      break;
    case 9: s.gun(false); break;
    case 10: s.gun(s.upper_k() > 28); break;
    case 11: s.gun(true); break;
    default: break;
  }
  // These poses break off into the armed fight as soon as recent damage is nonzero; phases 4, 7
  // and 8 ignore it.
  const bool ends = phase == 5 || phase == 6 || (phase >= 9 && phase <= 12);
  if (ends && recent_damage(c) != 0) {
    s.state_phase() = 0;
    c.state_step = 0;
    recent_damage(c) = 0;
    if (phase == 11) v.upper.step = 0;
  }
}

// ---- the common end --------------------------------------------------------------

void common_end(const Step& s) {
  world::World& w = s.world;
  Fields& v = s.v;
  Character& c = s.c();
  const footsteps::FootstepSound pair = footsteps::footstep_sound(w, 11);
  corve::sounds::WorldSinks sinks(w);
  cast::WorldAnimSounds keyframe_sounds(w);
  switch (s.state_phase()) {
    case 11:
      if (s.lower_k() == 38) effects::gunfire::shot(w, SHOT, 1024, s.facing(), 1, KIND);
      enemy::play_anim_sound(w, keyframe_sounds, c, 39, 38, SHOT_SOUND);
      break;
    case 9: footsteps::npc_footsteps(w, sinks, s.slot, 41, 5, 16, pair.sound, pair.walk_pitch); break;
    case 10: enemy::play_anim_sound(w, keyframe_sounds, c, 37, 29, AIM_SOUND); break;
    case 4: enemy::play_anim_sound(w, keyframe_sounds, c, 9, 69, GUN_DOWN_SOUND); break;
    case 5:
      if (s.lower_k() < 312) {
        enemy::play_anim_sound(w, keyframe_sounds, c, 29, 289, RISE_SOUND);
      } else {
        enemy::play_anim_sound(w, keyframe_sounds, c, 29, 313, FALL_SOUND);
      }
      break;
    default: break;
  }
  if (v.lower_action == WALK) footsteps::npc_footsteps(w, sinks, s.slot, 3, 5, 16, pair.sound, pair.walk_pitch);
  // Plays a sound once per pass: keyframes before the given one re-arm the flag, and the first
  // odd-status frame at or after it plays and sets it. A held keyframe therefore doesn't repeat
  // the sound, while a new shot, running through the earlier keyframes, does.
  const auto sound_at = [&](std::int32_t keyframe, std::uint32_t sound) {
    if (s.upper_k() < keyframe) {
      v.sound_played = 0;
    } else if ((v.upper.status & 1) != 0 && v.sound_played == 0) {
      s.play_here(sound);
      v.sound_played = 1;
    }
  };
  if (v.upper_action == AIM) sound_at(29, AIM_SOUND);
  if (v.upper_action == SHOOT) sound_at(38, SHOT_SOUND);
  // She may move in another direction than she faces, as when knocked back. The mask keeps the sum
  // within one turn: facing 4000 with an offset of 200 gives 104.
  c.heading = s16((s.facing() + v.heading_offset) & 4095);
  c.move_speed = s.spd();
  c.fall_speed = maths::add(c.fall_speed, w.clock.gravity);
  npc::turn_root(w, c);
}

// ---- the frame's parts --------------------------------------------------------------

void set_up(world::World& w, Character& c, Fields& v) {
  // update calls this while the state is 0, so setting it to 1 makes the setup run once. The phase
  // word isn't written here; she starts in whatever phase the slot holds.
  c.control_state = 1;
  c.state_step = 0;
  v.upper.counter = static_cast<std::uint8_t>(v.upper.counter + 1);
  v.upper.step = 0;
  c.shape.kind = 3;
  v.aim_pitch = 1024;
  c.anim.unlocked = c.anim.visible = 1;
  v.upper.unlocked = v.upper.visible = 1;
  c.flags |= 0x104;
  // disarm_if_spent compares with half of this, and the reel threshold in take_hits is a fifth of
  // it.
  c.health = 16384000;
  v.shots_left = 10;
  v.horse = 0;
  v.count = 0;
  action_timer(c) = 0;
  recent_damage(c) = 0;
  v.time_on_screen = v.walk_time = 0;
  v.walk_mode = v.sound_played = 0;
  v.unarmed = 0;
  // Her first parts: 1 and the gun put away (3) shown, 0 and the gun in her
  // hand (2) hidden, as her part pairs' state 17 leaves them.
  if (models::KindModel* m = models::model_of(w.chars.models, KIND)) {
    auto& slots = m->skeleton.slots;
    for (std::size_t i = 0; i < std::min<std::size_t>(slots.size(), 4); ++i) slots[i].hidden = (i & 1) == 0 ? 1 : 0;
  }
}

void die(world::World& w) {
  // take_hits clears this mark at its start and calls here afterwards, so the value set here
  // stands for the rest of the frame.
  w.corve.no_damage = 1;
  w.save.set_story_flag(446);
  // The weapon loops as the player's own death leaves them.
  combat::weapons::motor_as_at_start(w);
  combat::WorldSound sound(w);
  combat::weapons::stop_weapon_sounds(w, &sound);
  w.corve.motor_timer = 0;
}

void take_hits(world::World& w, Character& c, Fields& v) {
  std::int32_t& recent = recent_damage(c);
  // The recent damage drains with time and never goes below 0, so hits spread far apart don't add
  // up to a reel. This runs even in the phases that take no hits.
  recent = std::max(0, maths::sub(recent, maths::mul(15, w.clock.delta_time)));
  w.corve.no_damage = 0;
  const std::int32_t ph = phase(c);
  if ((w.corve.dead & 1) != 0 || (ph >= 3 && ph <= 12)) return;
  // Hits during a reel or the dismount are thrown away, so she can't be held in an endless reel.
  if (v.upper_action == REEL || v.upper_action == GET_OFF) {
    c.damage = 0;
    return;
  }
  // Damage counts half except on the horse. The halving rounds down, so a hit of 1 comes to
  // nothing.
  if (v.upper_action != RIDE) c.damage >>= 1;
  if (c.damage == 0) return;
  recent = maths::add(recent, c.damage);
  c.health = maths::sub(c.health, c.damage);
  c.damage = 0;
  // The direction from the player to her, kept relative to her facing, so that adding the facing
  // in common_end makes her slide away from the player.
  const std::int32_t from =
      maths::atan2(maths::sub(c.position[0], w.corve.x) >> 4, maths::sub(c.position[2], w.corve.z) >> 4);
  v.heading_offset = s16(maths::wrap_angle(from - c.rotation[1]));
  if (c.health < 1) {
    die(w);
  } else if (v.upper_action == RIDE) {
    v.upper_action = REEL;
    v.upper.step = 0;
    recent = 0;
  } else if (recent >= 3276800) {
    if (v.lower_action != RIDE) {
      v.lower_action = REEL;
      c.state_step = 0;
    }
    v.upper_action = REEL;
    v.upper.step = 0;
    recent = 0;
  }
  // A hit also breaks off circling and wall turns.
  v.walk_mode = 0;
  v.walk_time = 0;
}

// One track's step: move `t` by the player; mask `bones` of the pose.
void play_track(world::World& w, std::size_t table, anim::playback::AnimState& state, std::int32_t bones,
                std::uint16_t lower_action, std::uint8_t walk_mode, models::KindModel& model) {
  // The table must be valid; update checks it before coming here. A status without a row plays an
  // empty one.
  const auto& rows = w.chars.map_anims[table];
  const StatusRow row = state.status < rows.size() ? rows[state.status] : StatusRow{};
  anim::playback::PoseSource source;
  source.flags = 1;
  source.active = bones;
  source.anim = model.anim;
  // Filled before playing, so the speed callback reads the status and keyframe the frame began
  // with, even as the playback advances the state.
  Track track{state.status, state.keyframe, lower_action, walk_mode};
  anim::playback::play(state, row, source, model.bones, w.clock.delta_time, &track, track_rate);
}

anim::playback::AnimState upper_state(const Fields::Upper& u) {
  // The upper track is kept in a smaller record, so it is unpacked for the playback and packed
  // again by keep_upper. A field added to one of the two functions must be added to the other, or
  // it is lost each frame.
  anim::playback::AnimState a;
  a.status = u.status;
  a.map_status_start = u.map_status_start;
  a.unlocked = u.unlocked;
  a.visible = u.visible;
  a.time = u.time;
  a.keyframe = u.keyframe;
  a.alpha = u.alpha;
  return a;
}

void keep_upper(Fields::Upper& u, const anim::playback::AnimState& a) {
  u.status = a.status;
  u.map_status_start = a.map_status_start;
  u.unlocked = a.unlocked;
  u.visible = a.visible;
  u.time = a.time;
  u.keyframe = a.keyframe;
  u.alpha = a.alpha;
}

void move(world::World& w, std::size_t slot, const Fields& v) {
  Character& c = w.chars.slots[slot];
  const maths::Sines sines = w.data->tables.sine;
  const std::int32_t dt = w.clock.delta_time;
  const std::int32_t d = s32((std::int64_t{c.move_speed} * dt) >> 12);
  const std::int32_t sn = maths::sin(sines, c.heading), cs = maths::cos(sines, c.heading);
  std::int32_t sx = 0, sz = 0;
  // Up to 32767 the product with a sine of at most 4096 fits 32 bits. Larger steps divide both
  // factors by 4 and multiply the result by 16: 40000 at full sine gives (10000 * 1024 >> 12) << 4
  // = 40000.
  if (d >= -32767 && d <= 32767) {
    sx = (d * sn) >> 12;
    sz = (d * cs) >> 12;
  } else {
    // A large step keeps its product in 32 bits.
    sx = maths::shl(maths::mul(d >> 2, sn >> 2) >> 12, 4);
    sz = maths::shl(maths::mul(d >> 2, cs >> 2) >> 12, 4);
  }
  const std::int32_t fall = s32((std::int64_t{c.fall_speed} * dt) >> 12);
  // On the horse armed_lower sets her position, so collision is left out and the fall speed is
  // cleared.
  if (v.lower_action == RIDE) {
    c.shape.values[4] = 0;
    c.position[0] = maths::add(c.position[0], sx);
    c.position[2] = maths::add(c.position[2], sz);
    c.fall_speed = 0;
    return;
  }
  if (v.lower_action == GET_OFF) {
    // Grows the value back while the dismount's keyframes run down: 0 at keyframe 226 and the
    // standing 1228 at 216.
    if ((c.anim.status & 1) != 0) c.shape.values[4] = s16(1228 - (c.anim.keyframe * 12288 - 2654208) / 100);
  } else {
    c.shape.values[4] = 1228;
    c.shape.values[8] = c.shape.values[9] = 0;
  }
  const std::optional<QuerySpace> q = query_space(w, slot);
  // Without a space to collide in she stays where she is this frame.
  if (!q) return;
  physics::Collided out;
  physics::Physics::collide_character(out, q->physics, q->space(), slot, sx, fall, sz);
  Character& moved = w.chars.slots[slot];
  moved.position[0] = maths::add(moved.position[0], out.dx);
  moved.position[2] = maths::add(moved.position[2], out.dz);
  moved.fall_speed = 0;
  // Holds her on the floor at height 0. The dismount is left out because armed_lower lowers her
  // height step by step there.
  if (v.lower_action != GET_OFF) moved.position[1] = 0;
}

void animate_and_bend(world::World& w, std::size_t slot, std::size_t table, Fields& v) {
  models::KindModel* model = models::model_of(w.chars.models, KIND);
  Character& c = w.chars.slots[slot];
  if (model == nullptr) return;
  if (model->anim) {
    // The two masks don't overlap, the legs taking bits 11 to 17 and the upper body bits 0 to 10,
    // so each track poses its own bones of the one shared pose.
    play_track(w, table, c.anim, 0x3F800, v.lower_action, v.walk_mode, *model);
    anim::playback::AnimState upper = upper_state(v.upper);
    play_track(w, table, upper, 0x7FF, v.lower_action, v.walk_mode, *model);
    keep_upper(v.upper, upper);
  }
  auto& bones = model->bones;
  // Makes sure that bone 8, the arm, exists before it is bent below, even if no animation was
  // played.
  bones.grow(9);
  const maths::Sines sines = w.data->tables.sine;
  const std::int32_t step = w.clock.delta_time * 32 / 136;
  // Bends the arm by its difference from 1024, the level pitch, on top of the animated pose. It
  // has to follow the playback, and clearing fresh marks the bone's world frame as out of date.
  const auto bend_arm = [&] {
    auto& arm = bones.list[ARM_BONE];
    const maths::Matrix before = arm.rotation;
    maths::rotate_z(arm.rotation, sines, before, v.aim_pitch - 1024);
    arm.fresh = 0;
  };
  switch (v.upper_action) {
    case AIM:
    case SHOOT: {
      // Uses the hand position found by the upper body's action earlier in the frame. Dividing by
      // 16 keeps the squares small. With the target level with the hand, dy is 0 and the angle is
      // 1024.
      const std::int32_t hx = maths::sub(w.corve.x, v.hand[0]) >> 4, hz = maths::sub(w.corve.z, v.hand[2]) >> 4;
      const auto h = static_cast<std::int32_t>(
          maths::isqrt(static_cast<std::uint32_t>(maths::add(maths::mul(hx, hx), maths::mul(hz, hz)))));
      const std::int32_t dy = maths::sub(maths::add(w.corve.y, w.corve.shape.values[2]), v.hand[1]) >> 4;
      const std::int32_t a = maths::atan2(h, dy);
      // A falling pitch moves by at most one step: with a step of 32, going from 1200 to 1100
      // passes 1168, 1136 and 1104.
      v.aim_pitch = a + step < v.aim_pitch ? static_cast<std::uint16_t>(v.aim_pitch - step) : static_cast<std::uint16_t>(a);
      bend_arm();
      break;
    }
    case LOWER_GUN: {
      const std::int32_t p = v.aim_pitch;
      // Brings the arm back to level, by a full step from above and half a step from below, and
      // snaps once within half a step. With a step of 32, 1100 goes to 1068, 1036 and then 1024.
      if (p > 1024 + step / 2) {
        v.aim_pitch = static_cast<std::uint16_t>(p - step);
      } else if (p < 1024 - step / 2) {
        v.aim_pitch = static_cast<std::uint16_t>(p + step / 2);
      } else {
        v.aim_pitch = 1024;
      }
      bend_arm();
      break;
    }
    case CHOKE:
      // Leans the body by the tilt unarmed_upper worked out earlier in this frame.
      bones.turn(sines, 1, 0, 0, s16(-v.choke_tilt));
      bones.list[1].fresh = 0;
      break;
    case REEL:
    case GET_OFF:
      // Fixes the body's offset while she reels in the saddle. The second case covers the frame in
      // which GET_OFF has just been set but the upper track still shows status 19, as its new
      // animation starts a frame later.
      if (v.lower_action == RIDE || (v.lower_action == GET_OFF && v.upper.status == 19)) {
        bones.list[1].translation = {0, -224, -136};
        bones.list[1].fresh = 0;
      }
      break;
    default: break;
  }
}

}  // namespace

// ---- the slot words ---------------------------------------------------------------------

std::int32_t& phase(Character& slot) { return slot.npc.words[PHASE]; }
std::int32_t& action_timer(Character& slot) { return slot.npc.words[ACTION_TIMER]; }
std::int32_t& recent_damage(Character& slot) { return slot.npc.words[RECENT_DAMAGE]; }
std::int16_t& speed(Character& slot) { return cast::walk_speed(slot); }

std::int16_t horse_facing(std::int32_t horse) {
  // No horse gives 0. Horses 0 to 5 have their heading turned by half a turn, 6 to 9 keep it as
  // listed.
  if (horse < 0 || horse > 9) return 0;
  const std::int16_t h = HORSES[static_cast<std::size_t>(horse)].heading;
  return horse <= 5 ? s16(h - 2048) : h;
}

std::optional<WalkKey> walk_key(std::int32_t keyframe) {
  if (keyframe < 0 || keyframe > 23) return std::nullopt;
  return WALK_KEYS[static_cast<std::size_t>(keyframe)];
}

std::int32_t walk_rate(std::int32_t status, std::int32_t keyframe, std::uint16_t lower_action, std::uint8_t walk_mode) {
  // Rates exist only for the walking status; for anything else the answer is 0, as it is for a
  // keyframe outside the table.
  if (status != 3 || lower_action == 0) return 0;
  const auto k = walk_key(keyframe);
  if (!k) return 0;
  return walk_mode == 1 ? k->circling_rate : k->rate;
}

std::int32_t distance(std::int32_t dx, std::int32_t dz) {
  // Working in sixteenths keeps the squares within 32 bits for arena distances, at the price of a
  // result in multiples of 16: 4800 and 6400 become 300 and 400, whose 500 gives 8000.
  const std::int32_t x = dx >> 4, z = dz >> 4;
  const auto v = static_cast<std::uint32_t>(maths::add(maths::mul(x, x), maths::mul(z, z)));
  return maths::mul(static_cast<std::int32_t>(maths::isqrt(v)), 16);
}

// ---- the routine -----------------------------------------------------------------------

void update(world::World& world, StepIo& io, std::size_t slot) {
  if (!in_list(world, slot)) return;
  Fields v;
  if (const auto* kept = world.chars.slots[slot].extras.get<Fields>()) v = *kept;
  // Looks the slot up again by index and checks it, instead of relying on a reference taken
  // earlier.
  const auto write_back = [&] {
    if (slot < world.chars.slots.size()) world.chars.slots[slot].extras.value = v;
  };
  Character& c = world.chars.slots[slot];
  if (c.control_state == 0) set_up(world, c, v);
  const auto table = queries::anim_table(world, "monster_vessa");
  // A frame without time, or without her animation table, still stores the copy, so that a setup
  // done just above isn't lost.
  if (world.clock.delta_time == 0 || !table || *table >= world.chars.map_anims.size()) {
    write_back();
    return;
  }
  // Hits come before the choice of action, so a reel starts in the frame of the hit. Movement
  // follows the choice because it uses the heading and speed that common_end has just set.
  take_hits(world, c, v);
  control(world, io, slot, *table, v);
  if (world.stopped || slot >= world.chars.slots.size()) return;
  move(world, slot, v);
  npc::place_root(world, world.chars.slots[slot]);
  animate_and_bend(world, slot, *table, v);
  write_back();
}

void control(world::World& world, StepIo& io, std::size_t slot, std::size_t table, Fields& v) {
  const Step s{world, io, slot, table, v};
  Character& c = s.c();
  v.distance_to_corve = distance(maths::sub(world.corve.x, c.position[0]), maths::sub(world.corve.z, c.position[2]));
  const auto& p = c.position;
  // The box reaches 2048 to each side of her and mostly upward, as smaller y is higher. One frame
  // out of view clears the time on screen.
  v.on_screen = maps::box_on_screen(maps::box_view(world), p[0] - 2048, p[0] + 2048, p[1] - 6963, p[1] + 409,
                                    p[2] - 2048, p[2] + 2048)
                    ? 1
                    : 0;
  v.time_on_screen = v.on_screen != 0 ? maths::add(v.time_on_screen, s.dt()) : 0;
  // Shared between uses: frames between decisions while she walks, and the progress of the turn
  // while avoid_walls is turning her.
  v.count = s16(v.count + 1);
  const std::int32_t ph = phase(c);
  if (ph == 0) {
    // A true answer means she has just been disarmed, and the upper body's rules would act on a
    // fight that is over. In the phase this leaves her in, 3, only common_end runs.
    if (!armed_lower(s)) armed_upper(s);
  } else if (ph == 1) {
    unarmed_lower(s);
    unarmed_upper(s);
  } else if (ph >= 4 && ph <= 12) {
    pose(s, ph);
  }
  common_end(s);
}

void avoid_walls(world::World& world, std::size_t slot, Fields& v) {
  Character& c = world.chars.slots[slot];
  const std::int32_t t = world.clock.delta_time * 32 / 136;
  switch (v.walk_mode) {
    // Turns for about a quarter turn, then walks straight on until 1536. With a delta time of 136
    // the step is 32, and control adds 1 more to the count each frame: 31 frames turn her by 992,
    // and the mode ends in frame 47.
    case 2: {
      const std::int32_t before = v.count + t;
      v.count = s16(std::clamp(before, 0, 1536));
      if (before < 1024) c.rotation[1] = s16(c.rotation[1] + t);
      if (v.count >= 1536) {
        v.count = 0;
        v.walk_mode = 0;
      }
      break;
    }
    // The mirror of mode 2: the count runs down through negative values and she turns the other
    // way.
    case 3: {
      const std::int32_t d = v.count - t;
      v.count = d >= 0 ? 0 : d < -1535 ? -1536 : s16(d);
      if (d >= -1023) c.rotation[1] = s16(c.rotation[1] - t);
      if (d < -1535) {
        v.count = 0;
        v.walk_mode = 0;
      }
      break;
    }
    case 0:
    case 1: {
      const std::optional<QuerySpace> q = query_space(world, slot);
      if (!q) return;
      const maths::Sines sines = world.data->tables.sine;
      const std::int16_t f = world.chars.slots[slot].rotation[1];
      // Looks 1228 units ahead, level, along her facing.
      const std::array<std::int32_t, 3> probe = {(1228 * maths::sin(sines, f)) >> 12, 0, (1228 * maths::cos(sines, f)) >> 12};
      std::vector<std::size_t> others;
      for (std::size_t i = 0; i < q->bodies.size(); ++i) {
        // Her own body is left out, or the ray starting inside it could report her as the
        // obstacle.
        if (i != slot) others.push_back(i);
      }
      physics::RayHit hit;
      physics::Physics::cast(hit, q->physics, q->space(), true, 0, world.chars.slots[slot].position, probe, std::move(others));
      if (hit.hit) {
        // The side is drawn at random. The count must start at 0, as both turns measure their
        // progress with it. This also ends circling.
        v.walk_mode = ((world.random.next() >> 17) & 1) != 0 ? 3 : 2;
        v.count = 0;
      }
      break;
    }
    default: break;
  }
}

void circle(world::World& world, std::size_t slot, Fields& v) {
  Character& c = world.chars.slots[slot];
  const std::int32_t from = maths::atan2(maths::sub(c.position[0], CENTRE_X), maths::sub(c.position[2], CENTRE_Z));
  // A quarter turn from the line through the centre is the tangent, used unarmed; armed she takes
  // half of that. A draw on each call may reverse it: unarmed at angle 1500 the target is 476 or
  // 2524.
  std::int32_t target = from - (phase(c) == 1 ? 1024 : 512);
  if (((world.random.next() >> 17) & 1) != 0) target += 2048;
  if (c.anim.status == 3) {
    if (const auto k = walk_key(c.anim.keyframe)) speed(c) = k->circling_speed;
  }
  const std::int32_t d = maths::wrap_angle(target - c.rotation[1]);
  c.rotation[1] = std::abs(d) >= 64 ? s16(c.rotation[1] + (d > 0 ? 64 : -64)) : s16(target);
  // Adds -64 to 63 to the facing after the limited turn, so her path is never quite even.
  const auto jitter = static_cast<std::int32_t>((world.random.next() >> 17) & 0x7F) - 64;
  c.rotation[1] = s16(c.rotation[1] + jitter);
  v.walk_time = maths::add(v.walk_time, world.clock.delta_time);
  if (v.walk_time > 20480) {
    v.walk_mode = 0;
    v.walk_time = 0;
  }
}

void step_out_of_sight(world::World& world, std::size_t slot, std::int32_t limit) {
  const auto& corve = world.corve;
  const std::int32_t from_centre = distance(maths::sub(corve.x, CENTRE_X), maths::sub(corve.z, CENTRE_Z));
  std::span<const Spot> ring = from_centre < 13108    ? std::span<const Spot>(NEAR_SPOTS)
                               : from_centre <= 26624 ? std::span<const Spot>(MIDDLE_SPOTS)
                                                      : std::span<const Spot>(FAR_SPOTS);
  const maps::BoxView view = maps::box_view(world);
  std::optional<Spot> best;
  std::int32_t nearest = HIDING_REACH;
  for (const Spot& spot : ring) {
    const std::int32_t x = CENTRE_X + spot.x, z = CENTRE_Z + spot.z;
    // Only spots whose box, as tall as the one control tests her with, is wholly out of view are
    // taken.
    if (maps::box_on_screen(view, x - 2048, x + 2048, -6963, 409, z - 2048, z + 2048)) continue;
    const std::int32_t d = distance(maths::sub(corve.x, x), maths::sub(corve.z, z));
    if (d < nearest) {
      nearest = d;
      best = Spot{x, z};
    }
  }
  // The caller passes her present distance, so a move always brings her nearer to the player. If
  // no spot qualifies she stays where she is.
  if (!best || nearest >= limit) return;
  Character& c = world.chars.slots[slot];
  c.position[0] = best->x;
  c.position[2] = best->z;
  c.jumped = 1;
  const std::int32_t a = maths::atan2(maths::sub(corve.x, best->x) >> 4, maths::sub(corve.z, best->z) >> 4);
  const std::int32_t d = maths::wrap_angle(a - c.rotation[1]);
  c.rotation[1] = std::abs(d) >= 128 ? s16(c.rotation[1] + (d > 0 ? 128 : -128)) : s16(a);
}

std::int32_t nearest_hidden_horse(world::World& world) {
  const auto& corve = world.corve;
  const maps::BoxView view = maps::box_view(world);
  std::int32_t best = -1, nearest = HIDING_REACH;
  for (std::int32_t i = 0; i < 10; ++i) {
    const Horse& h = HORSES[static_cast<std::size_t>(i)];
    const std::int32_t x = CENTRE_X + h.base_x, z = CENTRE_Z + h.base_z;
    // The same box as for a hiding spot, raised by 2048 for a rider. If every horse is in view or
    // beyond reach, the answer is -1.
    if (maps::box_on_screen(view, x - 2048, x + 2048, -9011, -1639, z - 2048, z + 2048)) continue;
    const std::int32_t d = distance(maths::sub(corve.x, x), maths::sub(corve.z, z));
    if (d < nearest) {
      nearest = d;
      best = i;
    }
  }
  return best;
}

bool disarm_if_spent(world::World& world, std::size_t slot, Fields& v) {
  Character& c = world.chars.slots[slot];
  // She stays armed while she has shots left and at least half of her starting health: 8192000
  // still passes, 8191999 doesn't.
  if (v.shots_left > 0 && c.health > 8191999) return false;
  phase(c) = 3;
  c.state_step = 0;
  v.upper.step = 0;
  v.unarmed = 0;
  world.save.set_story_flag(444);
  return true;
}

void find_hand(world::World& world, Fields& v) {
  models::KindModel* model = models::model_of(world.chars.models, KIND);
  if (model == nullptr) return;
  // The bone list is grown and the world frame refreshed before reading, as either may be out of
  // date. During control this is still the pose played the frame before. The result is scaled from
  // model units to world units.
  model->bones.grow(HAND_BONE + 1);
  model->bones.refresh(HAND_BONE);
  const auto& at = model->bones.list[HAND_BONE].world_translation;
  for (std::size_t i = 0; i < 3; ++i) v.hand[i] = maths::mul(at[i], 16);
}

bool shot_blocked(world::World& world, std::size_t slot, const Fields& v) {
  const std::optional<QuerySpace> q = query_space(world, slot);
  if (!q) return false;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t reach = combat::attack_kind(world, SHOT).reach;
  const std::int16_t f = world.chars.slots[slot].rotation[1];
  // The part of the reach that lies along the ground. At the level pitch of 1024 it is the whole
  // reach and the vertical part is 0; smaller pitches point downward.
  const std::int32_t e = (maths::sin(sines, v.aim_pitch) * reach) >> 12;
  const std::array<std::int32_t, 3> ray = {(e * maths::sin(sines, f)) >> 12, (maths::cos(sines, v.aim_pitch) * reach) >> 12,
                                           (e * maths::cos(sines, f)) >> 12};
  physics::RayHit hit;
  physics::Physics::cast(hit, q->physics, q->space(), false, 0, v.hand, ray, physics::collide::collidable(q->bodies, slot, false));
  // Hitting nothing leaves the way open, and so does hitting the player first; any other body in
  // front blocks the shot.
  return hit.hit && hit.body != q->corve;
}

}  // namespace game::chars::monster_vessa
