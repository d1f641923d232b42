/*
 * Runs a creature that is posed by its control state and bites from a mouth bone. Each step picks
 * the animation status and the hum's goal, plays the pose, then places the hit shape and attack at
 * the mouth that pose produced, and last moves the sound levels. The order matters: the bite reads
 * the status just chosen and the bones just posed. Sound levels and their flags are kept in the
 * slot's extras between steps.
 */
#include "game/src/chars/sanguel.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/combat.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::sanguel {

namespace {

using Fields = extras::Sanguel;

constexpr std::uint8_t BITE = 69;
// Animation time counts 4096 to a keyframe, so this is keyframe 81, the same one set_up stores.
constexpr std::int32_t POSE_TIME = 81 << 12;
constexpr std::size_t MOUTH = 14;

std::int32_t no_speed(void*) { return 0; }

Character& slot_of(world::World& w, std::size_t slot) { return w.chars.slots[slot]; }

// The status row of the Sanguel's table; a missing one stops the game.
const anim::playback::StatusRow* row_of(world::World& w, std::size_t table, std::int32_t status) {
  // Only the status is range-checked; the table index must come from anim_table.
  const auto& rows = w.chars.map_anims[table];
  if (status >= 0 && static_cast<std::size_t>(status) < rows.size()) return &rows[static_cast<std::size_t>(status)];
  world::stop(w, fmt::format("the running place {} has no Sanguel table", w.map.name));
  return nullptr;
}

void set_up(world::World& w, Character& c) {
  c.extras.value.emplace<Fields>();
  c.shape.kind = 4;
  c.heading = c.rotation[1];
  const bool room = w.map.name == "map3_s03";
  if (c.state_step == 17) {
    c.control_state = POSED;
    c.state_step = 0;
    c.anim.status = 15;
    c.anim.keyframe = 81;
    c.anim.time = POSE_TIME;
  } else if (room && c.state_step >= 18 && c.state_step <= 20) {
    // The incoming step 18 to 20 becomes an index 0 to 2, which decide doubles to find this one's
    // statuses. Index 1 starts at status 19 with the story flag set and at 25 without it.
    const std::int32_t s = c.state_step - 18;
    if (s == 0) c.health = 1;
    c.control_state = FEEDING;
    c.state_step = static_cast<std::uint8_t>(s);
    const std::int32_t status = (w.save.story_flag(FED_FLAG) ? 17 : 23) + 2 * s;
    c.anim.status = static_cast<std::uint8_t>(status);
    if (const auto table = anim_table(w)) {
      if (const auto* row = row_of(w, *table, status)) {
        c.anim.time = std::int32_t{row->start_keyframe} << 12;
        c.anim.keyframe = row->start_keyframe;
      }
    }
  }
  c.damage = 0;
  c.push = {0, 0, 0};
}

void decide(world::World& w, Character& c) {
  const bool room = w.map.name == "map3_s03";
  // The statuses come in pairs two apart per index. For index 1, s2 is 2: feeding uses 24 and 25,
  // alert 10 and 11. A switch between them waits for the odd status of the pair, so an even one is
  // not cut short.
  const std::int32_t s2 = 2 * c.state_step, st = c.anim.status;
  Fields& v = c.extras.as<Fields>();
  const auto becomes = [&](std::int32_t status) { c.anim.status = static_cast<std::uint8_t>(status); };
  switch (c.control_state) {
    // Time is rewritten on every step, so playback does not add up here and drink_time alone
    // shifts the pose: 8192 puts it at keyframe 83.
    case POSED: c.anim.time = maths::add(POSE_TIME, v.drink_time); break;
    case FEEDING:
      if (!room) break;
      if (st == 9 + s2) becomes(22 + s2);
      // This changes the control state only; the status follows on a later step, from the ALERT
      // case.
      if (w.corve.x < ALERT_BELOW) c.control_state = ALERT;
      v.hum_goal = 1228;
      break;
    case ALERT:
      if (st == 23 + s2) becomes(8 + s2);
      if (w.corve.x > FEED_ABOVE) c.control_state = FEEDING;
      v.hum_goal = 4096;
      break;
    case DRAWN:
      if (!room) break;
      if (st != 2 + s2 && st != 3 + s2 && st != 16 + s2 && st != 17 + s2) becomes(2 + s2);
      // Reads the status again rather than st, because becomes may just have changed it.
      v.hum_goal = (c.anim.status & 1) != 0 ? 1228 : 3072;
      break;
    default: break;
  }
}

void pose_and_bite(world::World& w, std::size_t slot) {
  models::KindModel* model = models::model_of(w.chars.models, slot_of(w, slot).kind);
  if (!model) return;
  Character& c = slot_of(w, slot);
  auto& bones = model->bones;
  if (bones.list.empty()) bones.list.emplace_back();
  maths::rotation(bones.list[0].rotation, w.data->tables.sine, {c.rotation[0], c.rotation[1], c.rotation[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  // Bones work in units 16 times coarser than character positions, hence the shift down here and
  // the shifts up by 4 for the mouth below.
  for (std::size_t i = 0; i < 3; ++i) bones.list[0].translation[i] = c.position[i] >> 4;
  bones.list[0].fresh = 0;
  const auto table = anim_table(w);
  if (!table) return;
  if (model->anim) {
    const auto* row = row_of(w, *table, c.anim.status);
    if (!row) return;
    anim::playback::PoseSource source;
    source.anim = model->anim;
    anim::playback::play(c.anim, *row, source, bones, w.clock.delta_time, nullptr, no_speed);
  }
  // Bone 14 exists only in a list of 15 or more; a shorter model is posed but does not bite.
  if (bones.list.size() <= MOUTH) return;
  bones.refresh(MOUTH);
  const auto& b = bones.list[MOUTH];
  const std::array<std::int32_t, 3> at{maths::shl(b.world_translation[0], 4), maths::shl(b.world_translation[1], 4),
                                       maths::shl(b.world_translation[2], 4)};
  std::array<std::int32_t, 3> mouth{};
  for (std::size_t r = 0; r < 3; ++r) {
    // Column 1 of the rotation is the bone's own Y axis with 4096 as one, so the point lies 22
    // bone units back along it. An entry of 4096 gives -22, or -352 after the shift.
    mouth[r] = maths::shl(maths::add((b.world_rotation[r][1] * -22) >> 12, b.world_translation[r]), 4);
  }
  auto& v = c.shape.values;
  const auto s16 = [](std::int32_t x) { return static_cast<std::int16_t>(maths::wrap16(x)); };
  v[0] = s16(at[1] - 204);
  v[1] = v[2] = s16(at[1] + 204);
  v[3] = s16(at[1]);
  v[4] = v[5] = 204;
  // The horizontal offsets are world differences from the slot's position, already turned by the
  // pose, so they need no further turn by the facing.
  v[6] = v[8] = s16(maths::sub(at[0], c.position[0]));
  v[7] = v[9] = s16(maths::sub(at[2], c.position[2]));
  combat::Attack& a = c.attack;
  a.phase = 1;
  if (w.clock.delta_time == 0 || w.play_state != PlayState::Gameplay) return;
  a.kind = BITE;
  // An even status resets the attack on each live step, so progress can carry over only while the
  // status is odd.
  if ((c.anim.status & 1) == 0) {
    a.phase = 0;
    a.shots_fired = 0;
    a.progress = 0;
  }
  a.shots_left = 100;
  a.yaw = 1024;
  a.from_vertical = 1024;
  a.origin = mouth;
  combat::check_attack(w, nullptr, true, slot, false, *table);
}

void sounds(world::World& w, Character& c) {
  Fields& v = c.extras.as<Fields>();
  if (w.frame_flags.has(flag_words::frame::FIRST_PLAY_PASS)) v.flags &= ~(HUMMING | SLURPING);
  // Of the indexes 0 to 2 only the first makes sound, so the group shares one hum and one slurp.
  if (c.state_step != 0) return;
  const std::int32_t dt = w.clock.delta_time;
  const auto& at = c.position;
  if ((v.flags & HUMMING) == 0) {
    sound::requests::tasks::request(w, HUM);
    v.flags |= HUMMING;
  }
  sound::requests::update_with_falloff(w, HUM, at, v.hum >> 5, 0x10000, 0);
  const std::int32_t step = dt >> 1;
  // Clamping to the goal stops the level from swinging past it: from 1300 towards 1228 with a dt
  // of 200, the step of 100 would reach 1200 and is held at 1228.
  v.hum = v.hum > v.hum_goal ? std::max(v.hum - step, v.hum_goal) : std::min(v.hum + step, v.hum_goal);
  const std::uint8_t st = c.anim.status;
  if (st == 16 || st == 17 || st == 22 || st == 23) {
    if ((v.flags & SLURPING) == 0) {
      v.flags |= SLURPING;
      sound::requests::tasks::request(w, SLURP);
    }
    v.slurp = std::min(maths::add(v.slurp, maths::mul(2, dt)), 4096);
    sound::requests::update_with_falloff(w, SLURP, at, v.slurp >> 5, 0x10000, 0);
  } else if (v.flags & SLURPING) {
    v.slurp = maths::sub(v.slurp, maths::mul(2, dt));
    // The flag stays set during the countdown, so a return to a slurping status raises the level
    // again without a new request. The stop needs a value below zero: 100 with a dt of 50 gives 0
    // and waits one more step.
    if (v.slurp < 0) {
      v.flags &= ~SLURPING;
      v.slurp = 0;
      sound::requests::stop(w, SLURP);
    }
  }
}

}  // namespace

std::optional<std::size_t> anim_table(world::World& w) {
  return queries::table_or_stop(w, "sanguel", "the running place {} has no Sanguel table");
}

void update(world::World& w, StepIo&, std::size_t slot) {
  // slot_of indexes the list unchecked, so this test must come before the other calls.
  if (!in_list(w, slot)) return;
  if (slot_of(w, slot).control_state == START) set_up(w, slot_of(w, slot));
  decide(w, slot_of(w, slot));
  pose_and_bite(w, slot);
  sounds(w, slot_of(w, slot));
}

}  // namespace game::chars::sanguel
