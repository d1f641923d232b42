/*
 * Runs one step of a wirenan or wirelath: a pending hit is settled first, control then acts out
 * the current state, and the body is moved, posed, measured and tested for an attack on Corve.
 * States change through go, which sets step 0, and frame calls control a second time on seeing it,
 * so a new state starts without losing a step. The result of an attack reaches control one step
 * late: swing sets flag 0x1 at the end of a step, and swing_state and hold_close read it in the
 * next. Tuning numbers come from the place's named lists, and missing tables stop the game.
 */
#include "game/src/chars/wirenan.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/kind_lists.hpp"
#include "game/src/chars/mirlet.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::wirenan {

namespace {

using Fields = extras::Wirenan;
using namespace steering;

constexpr std::uint16_t DOWN = 0x2;  // the slot's flags: fallen
constexpr std::uint16_t ALERT = 0x4;  // the slot's flags
constexpr std::uint8_t HOLD_KIND = 56;  // the close hold's attack kind
// Health at or below this fells it, so it can be on the ground and still alive.
constexpr std::int32_t FELLED_AT = 0x78000;  // 120.0
// One past the nine sounds of a set, 0 to 8, so it can't be taken for one of them.
constexpr std::int32_t NO_SOUND = 9;

Character& at(world::World& w, std::size_t slot) { return w.chars.slots[slot]; }
Fields& fields(world::World& w, std::size_t slot) { return at(w, slot).extras.as<Fields>(); }

// Distance on the ground; height plays no part.
std::int32_t to_corve(const world::World& w, const Character& c) {
  return distance(maths::sub(w.corve.x, c.position[0]), maths::sub(w.corve.z, c.position[2]));
}
// The x difference comes first, so heading 0 looks along z, matching the sine for x and cosine for
// z in move.
std::int32_t toward_corve(const world::World& w, const Character& c) {
  return maths::atan2(maths::sub(w.corve.x, c.position[0]), maths::sub(w.corve.z, c.position[2]));
}
bool anyone_holds(const world::World& w) {
  return std::any_of(w.corve.holders.begin(), w.corve.holders.end(), [](std::int32_t h) { return h != -1; });
}

// Entry `index` of a named list, or nothing with the game stopped.
std::optional<std::int32_t> entry(world::World& w, std::string_view name, std::int64_t index) {
  if (kind_tables(w) == nullptr) return std::nullopt;
  return kind_lists::number(w, "wirenan", name, index);
}
std::int32_t number(world::World& w, std::string_view name, std::int64_t index) { return entry(w, name, index).value_or(0); }

// The entry to use in the hearing, sight and sight_ahead lists: light mode 0 takes 0, mode 2 takes
// 1 and the rest take 2.
std::size_t light_index(const world::World& w) {
  const std::uint8_t mode = light_mode(w);
  return mode == 0 ? 0 : mode == 2 ? 1 : 2;
}

// Turning toward a heading with a leeway, by a step that grows with the
// difference.
void turn_with(world::World& w, std::size_t slot, std::int32_t goal, std::int32_t leeway) {
  Character& c = at(w, slot);
  const std::int32_t d = angle_apart(goal, c.rotation[1]);
  // With a delta_time of 128, a difference of 1024 gives a step of 2560 * 128 / 4096 = 80 units,
  // and one of 200 gives 28, so the turn eases off as it nears the goal.
  if (d > leeway) c.rotation[1] = turned_by(c.rotation[1], goal, (((2 * d + 512) & 0xFFFE) * w.clock.delta_time) >> 12);
}
void turn_plainly(world::World& w, std::size_t slot, std::int32_t goal) {
  Character& c = at(w, slot);
  // A fixed pace of a quarter turn a second, with differences up to 56 units, about 5 degrees,
  // left alone.
  if (angle_apart(goal, c.rotation[1]) > 56) c.rotation[1] = turned_by(c.rotation[1], goal, w.clock.delta_time >> 2);
}
void approach_walk(world::World& w, std::size_t slot) {
  Character& c = at(w, slot);
  // A walk_speed of 4096 gives 1105, the speed that pace uses outright.
  c.move_speed = approach(c.move_speed, s32((std::int64_t{stat(w, slot, "walk_speed")} * 1105) >> 12),
                          (w.clock.delta_time * 5734) >> 12);
}
void slow(world::World& w, std::size_t slot, std::int32_t by) { at(w, slot).move_speed = decay(at(w, slot).move_speed, by); }

// Step 0 makes the new state run its set-up on the next control call, which frame makes in the
// same step if the change came from its first one.
void go(world::World& w, std::size_t slot, std::uint8_t state) {
  at(w, slot).control_state = state;
  at(w, slot).state_step = 0;
}

void strike_unless_kept(world::World& w, std::size_t slot) {
  bool kept = false;
  if (w.save.difficulty == 1) {
    const std::uint32_t r = w.random.next();
    // The masked value is a multiple of 32 below 32768, and 307 of those 1024 values are under
    // 9817, so on difficulty 1 the mark is kept about three times in ten. Elsewhere it is struck
    // without a draw.
    kept = (((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817;
  }
  if (!kept) strike_spawn_mark(w, at(w, slot).spawn_point);
}

// ---- a hit ------------------------------------------------------------------------------

void take_hit(world::World& w, engine::mixer::Mixer* mixer, std::size_t slot) {
  Character& c = at(w, slot);
  const std::int32_t H = c.damage;
  const std::int32_t kind = c.attack_received;
  constexpr std::array<std::int32_t, 6> SILENT{2, 5, 12, 15, 22, 25};
  // A negative kind and the listed ones make no hurt sound here. The others go through the kind's
  // hurt_kind to an entry of hurt_sounds, with both indexes checked against their tables.
  if (kind >= 0 && std::find(SILENT.begin(), SILENT.end(), kind) == SILENT.end()) {
    const auto& kinds = w.data->tables.attack_kinds;
    if (static_cast<std::size_t>(kind) < kinds.size()) {
      const std::size_t hurt = kinds[static_cast<std::size_t>(kind)].hurt_kind;
      const auto* list = kind_lists::numbers(w, "wirenan", "hurt_sounds");
      if (list && hurt < list->size()) play_sound(w, mixer, slot, (*list)[hurt]);
    }
  }
  Character& s = at(w, slot);
  Fields& f = fields(w, slot);
  // fall counts how far down it is: 0 standing, 1 felled, 2 finished. Damage is subtracted from
  // health just at 0, and at 2 a hit changes neither health nor state.
  if (f.fall == 0) {
    const std::int32_t k = stat(w, slot, "flinch_damage");
    f.push_x = s.push[0];
    f.push_y = s.push[1];
    f.push_z = s.push[2];
    f.damage_since_flinch = maths::add(f.damage_since_flinch, H);
    // Taken in 64 bits so that a huge hit can't wrap round to a high health. The unclamped result
    // is what decides the fall below.
    const std::int64_t left = std::int64_t{s.health} - H;
    s.health = s32(std::max<std::int64_t>(left, 0));
    // 130.0 health and a hit of 15.0 leave 115.0, which fells it with health to spare; it then
    // takes one more hit, of whatever size, to finish it.
    if (left <= FELLED_AT) {
      ++f.fall;
      const std::int64_t x = s.push[0], y = s.push[1], z = s.push[2];
      // A push within 114 units, about 10 degrees, of its own facing, or one no longer than about
      // 1.0, leads to state 4, and a stronger push any other way to state 3.
      const bool ahead = angle_apart(s.rotation[1], maths::atan2(s.push[0], s.push[2])) < 114 ||
                         ((x * x) >> 12) + ((y * y) >> 12) + ((z * z) >> 12) < 4097;
      go(w, slot, ahead ? 4 : 3);
      if (s.health == 0) strike_unless_kept(w, slot);
    } else if (s.control_state != 2 && (H > 0x140000 || f.damage_since_flinch > k)) {
      f.damage_since_flinch = 0;
      go(w, slot, 2);
    }
  } else if (f.fall == 1) {
    // If the first fall already took health to 0, the spawn mark was dealt with there and this
    // part is passed over.
    if (s.health != 0) {
      play_sound(w, mixer, slot, 1);
      Character& d = at(w, slot);
      d.health = 0;
      strike_unless_kept(w, slot);
      if (at(w, slot).anim.status == 29) at(w, slot).anim.status = 44;
    }
    fields(w, slot).fall = 2;
  }
  // frame calls take_hit while damage is above 0, so a value left here would count again in the
  // next step.
  at(w, slot).damage = 0;
  at(w, slot).push = {0, 0, 0};
}

// ---- motion and shape --------------------------------------------------------------------

void move(world::World& w, std::size_t slot) {
  // Its own speed along its facing and the push, scaled by push_taken, are added as vectors. The
  // sum goes into move_speed and heading for the length of move_character, and then its own speed
  // is put back, or the push would feed the walk of the next step.
  Character& c = at(w, slot);
  const std::int32_t p = stat(w, slot, "push_taken");
  const maths::Sines sines = w.data->tables.sine;
  Fields& f = fields(w, slot);
  const std::int64_t x = ((std::int64_t{c.move_speed} * maths::sin(sines, c.rotation[1])) >> 12) + ((std::int64_t{f.push_x} * p) >> 12);
  const std::int64_t z = ((std::int64_t{c.move_speed} * maths::cos(sines, c.rotation[1])) >> 12) + ((std::int64_t{f.push_z} * p) >> 12);
  const std::int32_t own = c.move_speed;
  c.move_speed = q12_root(static_cast<std::uint32_t>(((x * x) >> 12) + ((z * z) >> 12)));
  c.heading = s16(maths::atan2(s32(x), s32(z)));
  c.fall_speed = maths::add(c.fall_speed, w.clock.gravity);
  physics::movement::move_character(w, slot, 0, 0);
  Character& m = at(w, slot);
  m.move_speed = own;
  const auto shrink = [&](std::int32_t& v) {
    const std::int64_t sq = (std::int64_t{v} * v) >> 12;
    // Halving the square once per frame passed scales the push by about 0.71 a frame however many
    // frames the step covers: 4096 becomes 2896 after one and 2048 after two. The clamp keeps the
    // shift count valid.
    const std::int32_t root = q12_root(static_cast<std::uint32_t>(sq >> std::clamp(w.clock.frames, 0, 31)));
    // The root has lost the sign, so it is put back from the old value.
    v = v < 0 ? -root : root;
  };
  Fields& g = fields(w, slot);
  shrink(g.push_x);
  shrink(g.push_y);
  shrink(g.push_z);
  m.rotation[1] = s16(signed_angle(m.rotation[1]));
}

// Bone translations are 16 times coarser than positions, so they are scaled up before the two can
// be compared.
std::array<std::int32_t, 3> bone_at(anim::bones::Bones& bones, std::size_t i) {
  bones.refresh(i);
  const auto& t = bones.list[i].world_translation;
  return {maths::mul(t[0], 16), maths::mul(t[1], 16), maths::mul(t[2], 16)};
}

void fit_shape(world::World& w, std::size_t slot) {
  Character& c = at(w, slot);
  auto& v = c.shape.values;
  const std::int32_t x = c.position[0], y = c.position[1], z = c.position[2];
  models::KindModel* model = models::model_of(w.chars.models, c.kind);
  // Without a visible, loaded body there are no bones to measure, so the heights are set at fixed
  // offsets from the position, and the radius and centres in v[4] to v[9] keep their last values.
  // Heights grow downward, so subtracting goes up.
  if ((c.anim.visible & 1) == 0 || model == nullptr) {
    v[1] = v[2] = s16(y);
    v[0] = s16(std::int64_t{y} - 6963);
    v[3] = s16(std::int64_t{y} - 4096);
    return;
  }
  // Bone 16 is read below, so the list must hold at least 17.
  model->bones.grow(17);
  const auto b1 = bone_at(model->bones, 1), b2 = bone_at(model->bones, 2), b13 = bone_at(model->bones, 13),
             b16 = bone_at(model->bones, 16);
  v[0] = s16(std::int64_t{b2[1]} - y - 1024);
  v[1] = s16(y);
  v[2] = s16(std::int64_t{std::min(b16[1], b13[1])} - y);
  v[3] = s16(((std::int64_t{b2[1]} + b1[1]) >> 1) - y);
  // The smallest ground rectangle around the four bones; half its diagonal gives the radius and
  // its middle the centre.
  std::int64_t lo_x = b1[0], hi_x = b1[0], lo_z = b1[2], hi_z = b1[2];
  for (const auto& b : {b2, b13, b16}) {
    lo_x = std::min<std::int64_t>(lo_x, b[0]);
    hi_x = std::max<std::int64_t>(hi_x, b[0]);
    lo_z = std::min<std::int64_t>(lo_z, b[2]);
    hi_z = std::max<std::int64_t>(hi_z, b[2]);
  }
  const std::int64_t dx = hi_x - lo_x, dz = hi_z - lo_z;
  const std::int32_t d = q12_root(static_cast<std::uint32_t>(((dx * dx) >> 12) + ((dz * dz) >> 12)));
  const std::int32_t want = d / 2 + 204, old = v[4];
  // The radius moves by at most 128 a step, so a sudden pose doesn't make it jump, and stops at
  // 1433. From 1228 with 1704 wanted it goes to 1356, and then 1484 is cut to 1433.
  std::int32_t radius = std::abs(want - old) <= 128 ? want : old + (want > old ? 128 : -128);
  radius = std::min(radius, 1433);
  v[4] = s16(radius);
  v[5] = s16(radius - 204);
  // The centre is kept relative to the position, not in world coordinates.
  v[6] = s16(dx / 2 + lo_x - x);
  v[7] = s16(dz / 2 + lo_z - z);
  // v[8] and v[9] trail the new centre, closing 128 units a step. At a distance L of 512, f is
  // (2097152 - 524288) / 512 = 3072, three quarters, which leaves 384.
  const std::int64_t ex = std::int64_t{v[8]} - v[6], ez = std::int64_t{v[9]} - v[7];
  const std::int64_t q = ((ex * ex) >> 12) + ((ez * ez) >> 12);
  // A square under 5 is a distance below about 143, near enough to snap to the centre. The floor
  // of 143 on L below agrees with this and keeps f above 0.
  if (q < 5) {
    v[8] = v[6];
    v[9] = v[7];
  } else {
    const std::int64_t L = std::max(q12_root(static_cast<std::uint32_t>(q)), 143);
    const std::int64_t f = (L * 4096 - 524288) / L;
    v[8] = s16(v[6] + ex * f / 4096);
    v[9] = s16(v[7] + ez * f / 4096);
  }
}

void swing(world::World& w, std::size_t slot) {
  Character& c = at(w, slot);
  // Just the swing and the close hold attack, and not while the clock is stopped or outside
  // gameplay.
  if ((c.control_state != 1 && c.control_state != 5) || w.clock.delta_time == 0 || w.play_state != PlayState::Gameplay) return;
  const std::uint8_t kind = c.control_state == 1 ? static_cast<std::uint8_t>(stat(w, slot, "swing_attack")) : HOLD_KIND;
  const auto table = anim_table(w, slot);
  if (!table) return;
  models::KindModel* model = models::model_of(w.chars.models, at(w, slot).kind);
  // The position stands in for the hand when no model is loaded.
  std::array<std::int32_t, 3> hand = at(w, slot).position;
  if (model != nullptr) {
    model->bones.grow(17);
    hand = bone_at(model->bones, 10);
  }
  Character& s = at(w, slot);
  combat::Attack& a = s.attack;
  a.kind = kind;
  a.shots_left = 100;
  a.yaw = static_cast<std::uint16_t>(s.rotation[1]);
  a.from_vertical = 1024;
  a.origin = hand;
  // The two states start at statuses 2, 42 and 12, all even, so arm is given false until the
  // animation moves on to an odd status.
  mirlet::arm(a, (s.anim.status & 1) != 0);
  combat::check_attack(w, nullptr, true, slot, false, *table);
  // Left for the next step's control: swing_state plays its sound on it, and hold_close takes it
  // as the grip having caught.
  if (w.corve.hold_id != -1) fields(w, slot).flags |= 0x1;
}

}  // namespace

// ---- set-up and the frame --------------------------------------------------------------

void init(world::World& world, std::size_t slot, std::int32_t variant) {
  if (!in_list(world, slot)) return;
  Character& c = at(world, slot);
  c.move_speed = 0;
  c.shape.kind = 3;
  c.heading = c.rotation[1];
  c.shape.values[4] = 1228;
  Fields& f = fields(world, slot);
  f.push_x = f.push_y = f.push_z = f.damage_since_flinch = 0;
  f.heard_timer = 0;
  f.flags = f.fall = 0;
  f.home_x = c.position[0];
  f.home_z = c.position[2];
  c.damage = 0;
  c.push = {0, 0, 0};
  c.flags |= ALERT;
  // state_step comes in as a packed choice. 14 makes s 13, q 4 and third 1, which gives head 2,
  // stats 2, palette 1 and state 10. Adding 3 before the second remainder keeps the result in 0 to
  // 2 when state_step is 0 and s is -1.
  const std::int32_t s = c.state_step - 1, q = s / 3;
  const bool lath = variant == 1;
  const auto third = static_cast<std::uint8_t>(((s % 3) + 3) % 3);
  f.head = lath ? 1 : static_cast<std::uint8_t>(((q % 3) + 3) % 3 + 1);
  f.stats = lath ? 0 : static_cast<std::uint8_t>(third + 1);
  c.palette = lath ? 0 : static_cast<std::int8_t>(third);
  // stat picks its entry by f.stats, so this has to come after that is set.
  const std::int32_t health = stat(world, slot, "health");
  Character& d = at(world, slot);
  d.health = health;
  // q from 0 to 2 starts in state 11, 3 to 5 in 10, and 6 to 8 in 9. A larger q leaves the control
  // state and the keyframe as they are.
  if (q <= 8) {
    d.control_state = static_cast<std::uint8_t>(11 - q / 3);
    d.state_step = 0;
    // 459 in Q12, the same frame as the keyframe below.
    d.anim.time = 0x1CB000;
    d.anim.keyframe = 459;
  }
  d.anim.status = 34;
  d.anim.alpha = 0;
}

void frame(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot) {
  if (!in_list(world, slot)) return;
  // With the clock stopped it is still posed, but a pending hit stays in damage until time moves
  // again.
  if (world.clock.delta_time == 0) {
    animate(world, mixer, slot);
    return;
  }
  // The hit comes before control, so a fall or flinch it sets off starts in this step.
  if (at(world, slot).damage > 0) take_hit(world, mixer, slot);
  control(world, mixer, slot);
  // One repeat starts a state just entered. A state that stays at step 0 is therefore run twice in
  // a step, as close_in is while it turns.
  if (!world.stopped && at(world, slot).state_step == 0) control(world, mixer, slot);
  // Control can stop the game through a missing table, so nothing is moved or posed after that.
  if (world.stopped) return;
  move(world, slot);
  animate(world, mixer, slot);
  // Measures the bones that animate has just posed, so it has to follow it.
  fit_shape(world, slot);
  // Cleared after control has read the last result and before swing may set it anew; moved ahead
  // of control, the flag would never be seen.
  fields(world, slot).flags &= static_cast<std::uint16_t>(~0x1);
  swing(world, slot);
}

// ---- the named numbers and the animation -----------------------------------------------

std::int32_t stat(world::World& world, std::size_t slot, std::string_view name) {
  if (!in_list(world, slot)) return 0;
  return number(world, name, fields(world, slot).stats);
}

const records::maps::KindTables* kind_tables(world::World& world) {
  const records::maps::KindTables* found = kind_lists::tables(world, "wirenan");
  // Stops the game rather than letting the creature run on zeros; keyframe_sound asks kind_lists
  // directly and so stays quiet instead.
  if (found == nullptr) world::stop(world, fmt::format("the running place {} holds no wirekin's code", world.map.name));
  return found;
}

std::optional<std::size_t> anim_table(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return std::nullopt;
  const std::string_view name = fields(world, slot).stats == 0 ? "wirelath" : "wirenan";
  const auto t = queries::anim_table(world, name);
  if (!t) world::stop(world, fmt::format("the running place {} has no {} table", world.map.name, name));
  return t;
}

void play_sound(world::World& world, engine::mixer::Mixer*, std::size_t slot, std::int32_t index) {
  if (!in_list(world, slot)) return;
  // Nine sounds to a set: index 6 in sound set 2 is entry 24. Sound and loudness share the index,
  // and both must be there for anything to play.
  const std::int64_t i = index + 9 * std::int64_t{stat(world, slot, "sound_set")};
  const std::optional<std::int32_t> sound = entry(world, "sounds", i), loud = entry(world, "sound_loudness", i);
  if (!sound || !loud) return;
  sound::requests::sfx::play_at_with_pitch(world, static_cast<std::uint32_t>(*sound), at(world, slot).position, *loud, 0);
}

std::int32_t keyframe_sound(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return NO_SOUND;
  const Character& c = at(world, slot);
  // A negative time has no frame to look up.
  if (c.anim.time < 0) return NO_SOUND;
  if (kind_lists::tables(world, "wirenan") == nullptr) return NO_SOUND;
  const auto* list = kind_lists::numbers(world, "wirenan", "keyframe_sounds");
  if (!list || c.anim.keyframe < 0 || static_cast<std::size_t>(c.anim.keyframe) >= list->size()) return NO_SOUND;
  switch ((*list)[static_cast<std::size_t>(c.anim.keyframe)]) {
    case 1: return 6;
    case 2: return 7;
    case 3: return 8;
    default: return NO_SOUND;
  }
}

void animate(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto table = anim_table(world, slot);
  if (!table) return;
  const std::int32_t size = stat(world, slot, "size");
  // Compared with the value after the pose, so a sound plays when the keyframe's sound changes and
  // not on each step spent on the same one.
  const std::int32_t before = keyframe_sound(world, slot);
  Character& c = at(world, slot);
  models::KindModel* model = models::model_of(world.chars.models, c.kind);
  const std::uint8_t head = fields(world, slot).head;
  if (model != nullptr && (c.kind == 16 || c.kind == 18) && head != 0) {
    auto& parts = model->skeleton.slots;
    // The model is found by kind and so can serve several creatures. Parts 2 to 7 are all shown
    // again first, or a pair hidden for another head would stay hidden here.
    for (std::size_t i = 2; i <= 7 && i < parts.size(); ++i) parts[i].hidden = 0;
    // Each head hides its own pair of parts: head 1 hides 2 and 5, head 2 hides 3 and 6, head 3
    // hides 4 and 7.
    for (const std::size_t i : {std::size_t{head + 1u}, std::size_t{head + 4u}}) {
      if (head <= 3 && i < parts.size()) parts[i].hidden = 1;
    }
  }
  auto& rows = world.chars.map_anims;
  // Status 0 and those past the table's rows leave the pose alone.
  if (c.anim.status != 0 && *table < rows.size() && c.anim.status < rows[*table].size()) {
    enemy::play_animation(world, c, rows[*table][c.anim.status]);
  }
  if (model != nullptr && !model->bones.list.empty()) physics::movement::scale_bone(model->bones, 0, size, size, size);
  const std::int32_t after = keyframe_sound(world, slot);
  if (after != before && after != NO_SOUND) play_sound(world, mixer, slot, after);
}

void fall(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot, std::int32_t direction) {
  if (!in_list(world, slot)) return;
  if (at(world, slot).state_step == 0) {
    // While status 5 lasts, the fall waits at step 0, with no sound and no change of speed.
    if (at(world, slot).anim.status == 5) return;
    play_sound(world, mixer, slot, 2);
    const std::int32_t status = number(world, "fall_statuses", direction);
    Character& c = at(world, slot);
    c.anim.status = static_cast<std::uint8_t>(status);
    c.shape.kind = 4;
    // The bit makes companion_near pass over it.
    c.flags |= DOWN;
    ++c.state_step;
  }
  Character& c = at(world, slot);
  const std::uint8_t st = c.anim.status;
  // The statuses in which a fallen body is settled, either to go on living or to be finished.
  if (st == 10 || st == 11 || st == 29 || st == 31) {
    const auto& target = world.corve.target;
    // Finishing waits while Corve targets it. Afterwards health is -1, which is not 0, so the next
    // calls come back to this branch and the pools are made once.
    if ((target.present != 0 && target.id == c.id) || c.health != 0) {
      if (st == 31 && c.health > 0) c.anim.status = 10;
    } else {
      c.health = -1;
      c.shape.kind = 0;
      const std::int32_t pools = number(world, "fall_pools", direction);
      effects::blood::pools_under(world, slot, pools, 11);
      fields(world, slot).flags |= 0x2;
    }
  }
  slow(world, slot, 4 * world.clock.delta_time);
}

// 0 plays sound 1 with status 14, and 1 plays sound 2 with status 16; both return to the hunt once
// the animation reaches 36.
void twitch(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot, std::int32_t which) {
  if (!in_list(world, slot)) return;
  if (at(world, slot).state_step == 0) {
    play_sound(world, mixer, slot, which + 1);
    at(world, slot).anim.status = which == 1 ? 16 : 14;
    ++at(world, slot).state_step;
  }
  if (at(world, slot).anim.status == 36) go(world, slot, 9);
  slow(world, slot, 4 * world.clock.delta_time);
}

// True when Corve is seen now or was heard within the last second. The timer is lowered before
// listening, so a fresh sound gets its full 4096.
bool on_corve(world::World& world, std::size_t slot, std::int32_t distance_to) {
  if (!in_list(world, slot)) return false;
  const std::size_t li = light_index(world);
  Fields& f = fields(world, slot);
  if (f.heard_timer > 0) f.heard_timer = s16(f.heard_timer - world.clock.delta_time);
  const std::int32_t hearing = number(world, "hearing", static_cast<std::int64_t>(li));
  if (physics::movement::corve_noticed(world, slot, distance_to, static_cast<std::int16_t>(hearing)) != 0) {
    fields(world, slot).heard_timer = 4096;
  }
  const std::int64_t range = stat(world, slot, "range");
  // Range is shared by both reaches, and the light sets how much of it counts: a sight of 2048
  // halves it.
  const std::int64_t near = (std::int64_t{number(world, "sight", static_cast<std::int64_t>(li))} * range) >> 12;
  const std::int64_t far = (std::int64_t{number(world, "sight_ahead", static_cast<std::int64_t>(li))} * range) >> 12;
  // A missing list has read as 0 and stopped the game, so the answer would mean nothing.
  if (world.stopped) return false;
  return queries::sees_corve(world, slot, 1, s32(near), s32(far)) || fields(world, slot).heard_timer > 0;
}

std::int16_t heading_toward(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z) {
  return queries::clear_heading(world, slot, 4096, x, z, true);
}

std::int16_t clear_near(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return 4096;
  return queries::clear_heading_near(world, slot, 4096, at(world, slot).rotation[1]);
}

void turn_toward_corve(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  // A single random bit decides, so a new clear heading is worked out on about half the calls,
  // while the turn itself is made on each one.
  if (world.random.next() & 0x1000000) fields(world, slot).target_heading = heading_toward(world, slot, world.corve.x, world.corve.z);
  turn_plainly(world, slot, fields(world, slot).target_heading);
}

// ---- the decisions ----------------------------------------------------------------------

namespace {

void swing_state(world::World& w, engine::mixer::Mixer* mixer, std::size_t slot) {
  Character& c = at(w, slot);
  Fields& f = fields(w, slot);
  if (c.state_step == 0) {
    // f.swing still holds what close_in saw when it chose the swing; the next line replaces it
    // with whether anyone holds Corve now.
    c.anim.status = f.swing != 0 && w.save.difficulty != 1 ? 42 : 2;
    f.swing = anyone_holds(w) ? 1 : 0;
    c.state_step = 1;
    f.timer = 4096;
  }
  if (at(w, slot).state_step == 1) {
    // Once a second has passed and the attack has caught, the sound plays and the timer jumps to
    // 100 seconds, which keeps it from sounding on each step.
    if (fields(w, slot).timer < 0 && (fields(w, slot).flags & 0x1)) {
      fields(w, slot).timer = 409600;
      play_sound(w, mixer, slot, 0);
    }
    if (at(w, slot).anim.status == 36) go(w, slot, 9);
    // It began while Corve was held and she is now free, so it breaks off into state 8. This comes
    // after the animation test and wins over its state 9.
    if (w.corve.hold_id == -1 && fields(w, slot).swing != 0) {
      go(w, slot, 8);
      return;
    }
  }
  const std::int32_t D = to_corve(w, at(w, slot));
  // The two tests together mean D above 2989: it comes to a halt there and shuffles back at -81
  // when closer.
  if (std::abs(D - 3112) < 123 || D > 3112) {
    slow(w, slot, 4 * w.clock.delta_time);
  } else {
    at(w, slot).move_speed = approach(at(w, slot).move_speed, -81, 4 * w.clock.delta_time);
  }
  turn_with(w, slot, toward_corve(w, at(w, slot)), 113);
  fields(w, slot).timer = maths::sub(fields(w, slot).timer, w.clock.delta_time);
}

void flinch(world::World& w, engine::mixer::Mixer* mixer, std::size_t slot) {
  if (at(w, slot).state_step == 0) {
    play_sound(w, mixer, slot, 2);
    at(w, slot).anim.status = 4;
    at(w, slot).state_step = 1;
  }
  // Status 36 ends the flinch; several other states wait for it in the same way.
  if (at(w, slot).anim.status == 36) go(w, slot, 9);
  slow(w, slot, 4 * w.clock.delta_time);
}

void hold_close(world::World& w, std::size_t slot) {
  const std::int32_t dt = w.clock.delta_time;
  if (at(w, slot).state_step == 0) {
    at(w, slot).anim.status = 12;
    fields(w, slot).timer = 0;
    at(w, slot).state_step = 1;
  }
  Character& c = at(w, slot);
  const std::int32_t D = to_corve(w, c);
  // It stands closer, at 3194, when it faces within a quarter turn of Corve's own direction, and
  // at 3481 otherwise.
  const std::int32_t wanted_gap = angle_apart(w.corve.angles[1], c.rotation[1]) <= 1024 ? 3194 : 3481;
  // At a distance of 3800 and a wanted 3194 the gap is 606, so it heads for a speed of 2457;
  // within 204 either way it stands still. Beyond 2048 neither speed nor heading is changed.
  const std::int32_t gap = D - wanted_gap;
  if (gap <= 2048) {
    const std::int32_t speed = gap < -819 ? 819 : gap < -204 ? -2457 : gap <= 204 ? 0 : gap <= 819 ? 2457 : 819;
    c.move_speed = approach(c.move_speed, speed, 2 * dt);
    turn_with(w, slot, toward_corve(w, c), 45);
  }
  Fields& f = fields(w, slot);
  // It has 1.5 seconds for its grip to catch. The flag is tested first, so a catch counts even
  // when the time has run out or a holder is listed.
  if (at(w, slot).state_step == 1) {
    if (f.flags & 0x1) {
      at(w, slot).state_step = 2;
      f.timer = maths::add(f.timer, dt);
    } else if (f.timer > 6144) {
      go(w, slot, 13);
    } else if (anyone_holds(w)) {
      go(w, slot, 1);
      at(w, slot).anim.status = 36;
    } else {
      f.timer = maths::add(f.timer, dt);
    }
  } else if (at(w, slot).state_step == 2) {
    if (w.corve.hold_id == -1) {
      go(w, slot, 8);
    } else if (f.timer > 6143) {
      f.timer = dt;
      const auto& kinds = w.data->tables.attack_kinds;
      const std::int64_t bite = HOLD_KIND < kinds.size() ? std::int64_t{kinds[HOLD_KIND].damage} * 4096 : 0;
      // The table's damage is a whole number and is brought to Q12. It is added to what Corve has
      // pending, clamped so that the sum can't overflow.
      w.corve.damage = s32(std::clamp<std::int64_t>(std::int64_t{w.corve.damage} + bite, INT32_MIN, INT32_MAX));
    } else {
      f.timer = maths::add(f.timer, dt);
    }
  }
}

void after_hold(world::World& w, std::size_t slot) {
  const std::int32_t dt = w.clock.delta_time;
  Character& c = at(w, slot);
  Fields& f = fields(w, slot);
  if (c.state_step == 0) {
    // The angle apart, 0 to 2048, is used directly as a delay, so the recoil starts after up to
    // about half a second depending on how it stands to Corve.
    f.timer = angle_apart(w.corve.angles[1] + 3072, c.rotation[1]);
    c.state_step = 1;
  }
  if (c.state_step == 1) {
    const std::int32_t was = f.timer;
    f.timer = maths::sub(f.timer, dt);
    if (was < 0) {
      c.move_speed = -4096;
      c.anim.status = 20;
      c.state_step = 2;
    }
  }
  if (c.state_step == 2) {
    if (c.anim.status == 36) {
      // Four of the eight entries go back to the hunt, two to state 6 and two to state 7; on
      // difficulty 1 it is the hunt without a draw.
      constexpr std::uint8_t NEXT[] = {9, 9, 9, 6, 6, 9, 7, 7};
      go(w, slot, w.save.difficulty == 1 ? 9 : NEXT[(w.random.next() >> 21) & 7]);
    } else {
      const std::uint32_t r = w.random.next();
      // The random part makes the slowing vary from about 0.80 to 0.92 of delta_time.
      c.move_speed = decay(c.move_speed, s32((std::int64_t{dt} * (((r >> 17) & 0x1FF) + 3276)) >> 12));
    }
  }
}

void hunt(world::World& w, std::size_t slot) {
  Character& c = at(w, slot);
  const std::int32_t a = toward_corve(w, c), u = angle_apart(a, c.rotation[1]);
  // Step 1 is wandering unaware and step 2 is pursuit; it moves between them as on_corve changes.
  if (c.state_step == 0) {
    const std::int16_t h = clear_near(w, slot);
    fields(w, slot).target_heading = h;
    fields(w, slot).timer = 0;
    at(w, slot).state_step = 1;
  }
  const std::int32_t D = to_corve(w, at(w, slot));
  const bool noticed = on_corve(w, slot, D);
  at(w, slot).attack.phase = 0;
  const std::uint8_t step = at(w, slot).state_step;
  if (!noticed && step == 1) {
    approach_walk(w, slot);
    // Six bits must all be 0, so it takes a new clear heading about once in 64 calls.
    if ((w.random.next() & 0x7E0000) == 0) fields(w, slot).target_heading = clear_near(w, slot);
    turn_plainly(w, slot, fields(w, slot).target_heading);
  } else if (!noticed && step == 2) {
    at(w, slot).state_step = 1;
  } else if (noticed && (step == 1 || step == 2)) {
    at(w, slot).state_step = 2;
    approach_walk(w, slot);
    // Drawn and dropped, but it still advances the generator, so taking it out would shift the
    // later draws.
    w.random.next();
    fields(w, slot).target_heading = heading_toward(w, slot, w.corve.x, w.corve.z);
    turn_plainly(w, slot, fields(w, slot).target_heading);
    // Closing in needs Corve alive, within three times its range and within 681 units, about 60
    // degrees, of its facing.
    if (D < s32(3 * std::int64_t{stat(w, slot, "range")}) && u <= 681 && w.corve.health > 0) go(w, slot, 12);
  }
  // Read again because going to state 12 has set the step to 0, which keeps the choice of stance
  // below from touching that state.
  const std::uint8_t now = at(w, slot).state_step, st = at(w, slot).anim.status;
  if ((now == 1 || now == 2) && st >= 34 && st <= 37) {
    const std::uint32_t r1 = w.random.next(), r2 = w.random.next();
    // Five bits, so about one choice in 32 breaks off into a twitch.
    if (r1 & 0x3E0000) {
      at(w, slot).anim.status = static_cast<std::uint8_t>(number(w, "hunt_stances", (r2 >> 19) & 3));
    } else {
      at(w, slot).anim.status = static_cast<std::uint8_t>(number(w, "hunt_twitches", (r2 >> 24) & 1));
      go(w, slot, 6);
    }
  }
}

void watch(world::World& w, std::size_t slot) {
  if (at(w, slot).state_step == 0) {
    fields(w, slot).timer = 0;
    at(w, slot).anim.status = 38;
    at(w, slot).state_step = 1;
  }
  if (on_corve(w, slot, to_corve(w, at(w, slot)))) {
    go(w, slot, 9);
    // hunt picks stances at statuses 34 to 37, so a 14 or 16 set here is left to play out while it
    // already pursues.
    at(w, slot).anim.status = (w.random.next() & 0x1000000) == 0 ? 16 : 14;
  }
}

void pace(world::World& w, std::size_t slot) {
  if (at(w, slot).state_step == 0) {
    fields(w, slot).timer = 0;
    at(w, slot).anim.status = 34;
    fields(w, slot).target_heading = clear_near(w, slot);
    at(w, slot).state_step = 1;
  }
  const std::uint8_t st = at(w, slot).anim.status;
  if (st >= 34 && st <= 37) {
    const std::uint32_t r1 = w.random.next(), r2 = w.random.next();
    if (r1 & 0x1E0000) {
      at(w, slot).anim.status = static_cast<std::uint8_t>(number(w, "pace_stances", (r2 >> 19) & 3));
    } else {
      // One choice in 16 leaves for a twitch. The code goes on, so noticing Corve just below still
      // turns this into the hunt.
      go(w, slot, (r2 & 0x1000000) ? 6 : 7);
    }
  }
  if (on_corve(w, slot, to_corve(w, at(w, slot)))) {
    go(w, slot, 9);
    return;
  }
  Character& c = at(w, slot);
  c.move_speed = approach(c.move_speed, 1105, (w.clock.delta_time * 5734) >> 12);
  if ((w.random.next() & 0x7E0000) == 0) {
    const std::uint32_t r2 = w.random.next(), r3 = w.random.next();
    const Fields& f = fields(w, slot);
    // A point up to 1.5 from home along each axis, chosen about once in 64 calls, so the pacing
    // stays centred on where it was placed.
    const std::int32_t x = maths::add(f.home_x, static_cast<std::int32_t>((r2 >> 17) % 12288) - 6144);
    const std::int32_t z = maths::add(f.home_z, static_cast<std::int32_t>((r3 >> 17) % 12288) - 6144);
    fields(w, slot).target_heading = heading_toward(w, slot, x, z);
  }
  turn_plainly(w, slot, fields(w, slot).target_heading);
}

// Whether a live creature of kind 16 or 18 of another spawn point, not
// fallen, stands close to slot `slot`.
bool companion_near(const world::World& w, std::size_t slot) {
  const Character& me = w.chars.slots[slot];
  for (std::size_t i = 0; i < w.chars.slots.size(); ++i) {
    const Character& o = w.chars.slots[i];
    if (i == slot || (o.kind != 16 && o.kind != 18) || o.health <= 0 || o.spawn_point == me.spawn_point || (o.flags & DOWN)) {
      continue;
    }
    const std::int64_t dx = std::int64_t{o.position[0]} - me.position[0], dz = std::int64_t{o.position[2]} - me.position[2];
    // The axis tests are a quick way out; the real limit is a distance of 4.0, whose square is
    // 16.0 or 0x10000. 3.0 along both axes passes the first but makes 18.0 and fails.
    if (std::llabs(dx) <= 16384 && std::llabs(dz) <= 16384 && ((dx * dx) >> 12) + ((dz * dz) >> 12) <= 0x10000) return true;
  }
  return false;
}

void close_in(world::World& w, std::size_t slot) {
  const std::int32_t dt = w.clock.delta_time;
  Character& c = at(w, slot);
  const std::int32_t a = toward_corve(w, c), d = angle_apart(a, c.rotation[1]);
  const std::int32_t D = to_corve(w, c);
  // Corve must be noticed as if a tenth farther off than she is, so it gives up a little before it
  // would lose her.
  const bool noticed = on_corve(w, slot, s32((std::int64_t{D} * 4505) >> 12));
  if (!noticed || w.corve.health < 0) {
    go(w, slot, 9);
    at(w, slot).anim.status = 36;
    return;
  }
  if (at(w, slot).state_step == 0) {
    if (d > 113) {
      // Step 0 lasts until it faces her within about 10 degrees. frame runs control twice during
      // it, so this half pace adds up to about that of turn_plainly.
      at(w, slot).rotation[1] = turned_by(at(w, slot).rotation[1], a, dt >> 3);
      slow(w, slot, dt);
      return;
    }
    at(w, slot).state_step = 1;
  }
  if (at(w, slot).state_step == 1) {
    std::uint8_t& st = at(w, slot).anim.status;
    // The lunge starts from one of the stances 34 to 37; from any other status it waits here
    // without moving on.
    if (st == 34 || st == 35) {
      st = 18;
    } else if (st == 36 || st == 37) {
      st = 40;
    } else {
      return;
    }
    at(w, slot).state_step = 2;
    turn_toward_corve(w, slot);
  }
  Character& s = at(w, slot);
  s.attack.phase = 0;
  // Status 40 slows it at any distance, while 18 lets it run in at up to 1.8 times its size.
  if (std::abs(D - 3112) < 123 || s.anim.status == 40) {
    slow(w, slot, 3 * dt);
  } else if (D < 3112) {
    s.move_speed = approach(s.move_speed, -81, 2 * dt);
  } else {
    s.move_speed = approach(s.move_speed, s32((std::int64_t{stat(w, slot, "size")} * 7372) >> 12), 8 * dt);
  }
  // The close hold is tried when no one holds Corve and another of its kind is near, and then from
  // inside 3521. Alone, or with Corve already held, it swings from 3725 instead.
  if (!anyone_holds(w) && companion_near(w, slot)) {
    if (D < 3521) go(w, slot, 5);
    turn_toward_corve(w, slot);
    return;
  }
  if (D > 3725) {
    turn_toward_corve(w, slot);
    return;
  }
  // Kept for swing_state, which reads it at step 0 to choose its opening status.
  fields(w, slot).swing = static_cast<std::int16_t>(w.corve.held);
  go(w, slot, 1);
  at(w, slot).anim.status = 36;
  turn_toward_corve(w, slot);
}

void back_off(world::World& w, std::size_t slot) {
  if (at(w, slot).state_step == 0) {
    at(w, slot).anim.status = 20;
    at(w, slot).state_step = 1;
  } else if (at(w, slot).anim.status == 36) {
    go(w, slot, 9);
  }
  slow(w, slot, 4 * w.clock.delta_time);
}

}  // namespace

void control(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot) {
  if (!in_list(world, slot)) return;
  switch (at(world, slot).control_state) {
    case 1: swing_state(world, mixer, slot); break;
    case 2: flinch(world, mixer, slot); break;
    // The directions run opposite to the states: 3 falls with direction 1 and 4 with direction 0,
    // which pick the entries of fall_statuses and fall_pools.
    case 3: fall(world, mixer, slot, 1); break;
    case 4: fall(world, mixer, slot, 0); break;
    case 5: hold_close(world, slot); break;
    case 6: twitch(world, mixer, slot, 0); break;
    case 7: twitch(world, mixer, slot, 1); break;
    case 8: after_hold(world, slot); break;
    case 9: hunt(world, slot); break;
    case 10: watch(world, slot); break;
    case 11: pace(world, slot); break;
    case 12: close_in(world, slot); break;
    case 13: back_off(world, slot); break;
    default: break;
  }
}

}  // namespace game::chars::wirenan
