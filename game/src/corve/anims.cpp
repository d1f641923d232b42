/*
 * Loads the player's extra keyframe sets, plays his two body halves and bends the result toward
 * his aim. ask_keyframes queues a load and take_keyframes, called again later, installs it once
 * the file queue has answered. play then builds one source from the base animation and whichever
 * sets are present, and plays the lower half and the upper half into the same bones. During
 * playback speed is called back through a context that play fills for each half. The bends come
 * last because they turn bones the halves have just posed.
 */
#include "game/src/corve/upper_body.hpp"
#include "game/src/corve/anims.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/log.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/logic.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::corve::anims {

namespace {

// Checks both the skeleton's stated count and the real slot list, so a model with fewer meshes is
// left alone.
void hide(anim::skeleton::Skeleton& s, std::size_t count, std::size_t i, std::uint8_t hidden) {
  if (i < count && i < s.slots.size()) s.slots[i].hidden = hidden;
}

KeyframeSlot& slot_of(Corve& c, bool w) { return w ? c.weapon_keyframes : c.map_keyframes; }

void take(world::World& world, engine::loads::Loads& loads, bool w) {
  KeyframeSlot& slot = slot_of(world.corve, w);
  // Until the queue answers, the old record stays in use.
  if (slot.asked != 1 || !world.files.is_answered(slot.ticket)) return;
  std::shared_ptr<records::anims::CorveKeyframes> fresh;
  if (auto r = loads.take<records::anims::CorveKeyframes>(slot.load)) {
    fresh = std::make_shared<records::anims::CorveKeyframes>(std::move(*r));
  } else {
    engine::log::line("corve", "{} keyframe set: no record", w ? "the weapon's" : "the map's");
  }
  // A failed load still ends the request, and the empty result replaces the old record.
  slot.asked = 0;
  // A marked change to a shorter set keeps the old tail, so higher keyframe numbers still resolve:
  // with 60 old and 40 new, old keyframes 40 to 59 are appended.
  if ((slot.change[0] || slot.change[1]) && fresh && slot.record &&
      slot.record->keyframes.size() > fresh->keyframes.size()) {
    const auto& old = slot.record->keyframes;
    fresh->keyframes.insert(fresh->keyframes.end(), old.begin() + static_cast<std::ptrdiff_t>(fresh->keyframes.size()),
                            old.end());
  }
  slot.change = {0, 0};
  slot.record = std::move(fresh);
}

std::int32_t stick_y(const world::World& world) {
  if (world.pads.empty()) return 0;
  // A full push of 1.0 would give 128 and is held to 127, while -0.5 gives -64.
  return std::clamp(static_cast<std::int32_t>(std::floor(world.pads[0].left_y * 128.0f)), -128, 127);
}

std::int32_t speed_callback(void* context) { return speed(*static_cast<SpeedContext*>(context)); }

void toward_zero(std::int16_t& v, std::int32_t by) {
  if (v > 0) v = static_cast<std::int16_t>(std::max(0, v - by));
  else if (v < 0) v = static_cast<std::int16_t>(std::min(0, v + by));
}

// The aim bend of control state 1.
void aim_bend(world::World& world) {
  auto& c = world.corve;
  const std::uint8_t w = held_weapon(world);
  if (w < 32 || c.upper_state == 26) {
    c.aim_pitch = c.aim_yaw = 0;
    return;
  }
  // k sets how fast the bend grows and j how many aim counts pass before it starts.
  std::int32_t k = 12, j = 6;
  switch (w) {
    case 32: k = 20; j = 2; break;
    case 33: k = 18; j = 6; break;
    case 34: k = 26; j = 3; break;
    case 35: k = 30; j = 0; break;
    default: break;
  }
  if (c.flags & 0x100) j = 0;
  const std::int32_t dt = world.clock.delta_time;
  // Level aim, 1024, becomes 0, so the sign tells up from down.
  const std::int32_t p = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.aim.pitch - 1024));
  std::int32_t y = maths::wrap_angle(c.aim_heading - c.heading());
  // An exact half turn is taken as positive, which fixes the side he bends to.
  if (y == -2048 && ((c.aim_heading - c.heading()) & 0xFFF) == 2048) y = 2048;
  const std::int32_t n_count = c.aim.aim_count;
  std::int32_t pitch = 0, yaw = 0;
  // With no count running, the bend takes its full value at once.
  if (c.upper_state != 22 && c.upper_state != 23 && n_count == 0) {
    pitch = p;
    yaw = y;
  } else if (c.aim.switch_pitch == 0) {
    if (n_count >= j) {
      // The allowed bend widens with the count. With k 12, j 6 and a delta of 136, count 6 allows
      // 18 and count 7 allows 40; below j both angles stay 0.
      const std::int32_t n = n_count - j + 1;
      const std::int32_t limit = n * (((k + 2 * n + 4) * dt) / 136);
      pitch = std::clamp(p, -limit, limit);
      yaw = std::clamp(y, -limit, limit);
    }
  } else {
    // After a target switch the yaw is full at once, while the pitch travels from switch_pitch.
    // With k 12, count 3 and a delta of 136 the step is 45, so 100 toward 200 gives 145.
    yaw = y;
    const std::int32_t sp = c.aim.switch_pitch;
    const std::int32_t step = n_count * (((n_count + k) * dt) / 136);
    if (std::abs(p - sp) <= step) pitch = p;
    else pitch = p > sp ? sp + step : sp - step;
  }
  c.aim_pitch = static_cast<std::int16_t>(std::clamp(pitch, -640, 640));
  c.aim_yaw = static_cast<std::int16_t>(std::clamp(yaw, -384, 384));
  upper_body::bend(world);
}

void bends(world::World& world) {
  auto& c = world.corve;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t s = c.control_state;
  const std::int32_t dt = world.clock.delta_time;
  if (s == 0) {
    // The pitch returns faster than the yaw: this fixed 32 comes on top of the timed part, 56
    // against 24 at a delta of 136.
    toward_zero(c.aim_pitch, 32);
    toward_zero(c.aim_pitch, dt * 24 / 136);
    toward_zero(c.aim_yaw, dt * 24 / 136);
    upper_body::bend(world);
  } else if (s == 1) {
    aim_bend(world);
  } else if (s == 180) {
    // The yaw serves only as a switch here; the turns themselves are fixed.
    if (c.aim_yaw != 0 && c.bones.list.size() > 2) {
      c.bones.turn(sines, 1, 0, 0, 192);
      c.bones.turn(sines, 2, 0, 320, 224);
    }
  } else if (s >= 52 && s <= 58) {
    if (c.bones.list.size() > 2) c.bones.turn(sines, 2, 0, 0, c.aim_yaw);
  } else {
    c.aim_pitch = 0;
  }
  if (s <= 57 && c.left_hand) {
    const std::size_t n = c.bones.list.size();
    if (n > 8) c.bones.turn(sines, 8, 0, 720, -100);
    if (n > 9 && n > 8) c.bones.turn(sines, 9, -160, 256, -350);
    if (n > 10 && n > 9) c.bones.turn(sines, 10, 150, 0, 0);
  }
}

}  // namespace

// Changes the first model of kind 1 only. The low four bits pick one of meshes 19 to 22 and the
// next two bits pick 17 or 18; a zero field leaves its group as it is. Code 0x12 shows 20 and 17
// and hides 19, 21, 22 and 18. A nonzero field beyond its group's range hides the whole group.
void swap_meshes(std::vector<chars::models::KindModel>& models, std::size_t count, std::uint32_t code) {
  chars::models::KindModel* model = nullptr;
  for (std::size_t i = 0; i < std::min(count, models.size()); ++i) {
    if (models[i].kind == 1) {
      model = &models[i];
      break;
    }
  }
  if (!model) return;
  auto& s = model->skeleton;
  const std::size_t slots = s.count;
  const std::uint32_t v = code & 0xF, g = (code >> 4) & 3;
  if (v != 0) {
    for (std::size_t i = 19; i <= 22; ++i) hide(s, slots, i, 1);
    if (v <= 4) hide(s, slots, 18 + v, 0);
  }
  if (g != 0) {
    hide(s, slots, 17, 1);
    hide(s, slots, 18, 1);
    if (g == 1) hide(s, slots, 17, 0);
    if (g == 2) hide(s, slots, 18, 0);
  }
}

void ask_keyframes(world::World& world, engine::loads::Loads& loads, std::int32_t n, bool w) {
  const auto& files = world.data->files;
  // A number outside the file table asks for nothing and leaves the slot untouched.
  if (n < 0 || static_cast<std::size_t>(n) >= files.size()) return;
  const std::string name = "corve_keyframes/" + files[static_cast<std::size_t>(n)].name;
  const engine::loads::LoadId load = loads.request<records::anims::CorveKeyframes>(name);
  const std::uint32_t ticket = world.files.add(load, files::Kind::Record, name);
  KeyframeSlot& slot = slot_of(world.corve, w);
  // The slot waits only if the queue really holds the new entry at its end.
  if (!world.files.entries.empty() && world.files.entries.back().ticket == ticket) slot.asked = 1;
  slot.ticket = ticket;
  slot.load = load;
  slot.change[1] = 0;
}

std::int32_t speed(SpeedContext& c) {
  // Runs the state timer down and returns what is left as the speed, so the motion slows to a
  // stop. With 300 left and b 136 it returns 28, and the next call returns 0.
  auto timer_rule = [&](std::int32_t b) -> std::int32_t {
    std::int32_t& t = *c.state_timer;
    t -= b;
    if (t < 0) return 0;
    t -= b;
    return t;
  };
  // These control states come before the status rules, and outside their maps the speed is 0. The
  // health tested is the player's own, while the id is the special row's.
  if (c.control_state == 39 || c.control_state == 40) {
    const std::int32_t m = c.map;
    if (!(m == 10 || m == 12 || m == 24 || m == 30 || m == 33 || m == 35)) return 0;
    if (c.found && (c.id == 256 || c.id == 258) && c.health <= 0 && c.state_timer) return timer_rule(c.dt);
    return 0xF000;
  }
  if (c.control_state == 47 || c.control_state == 48) {
    if (c.map != 37) return 0;
    if (c.found && c.health <= 0 && (c.id == 265 || c.id == 266) && c.state_timer) return timer_rule(2 * c.dt);
    return 0xA000;
  }
  const std::int32_t sy = c.sy, m = c.magnitude;
  switch (c.status) {
    case 5:
      // The vertical stick is asked first, then the overall magnitude, and a fixed speed serves
      // when neither reads. For sy -96 the sum is 1331 * 16 + 0xC000, which is 70448.
      if (sy < -63) return sy == -64 ? 0xC000 : ((-sy - 64) * 2662 / 64) * 16 + 0xC000;
      if (m != 0) return (std::abs(m - 64) * 2662 / 64) * 16 + 0xC000;
      return 0x16000;
    case 7:
      if (sy < -63) {
        const std::int32_t k = c.keyframe;
        // The stick sets the pace only within these two keyframe spans; elsewhere it is 0x20000,
        // which equals a full push of -128.
        if ((k >= 30 && k <= 35) || (k >= 40 && k <= 45)) return -sy * 1024;
        return 0x20000;
      }
      if (m != 0) return std::abs(m - 64) * 1024 + 0x10000;
      return 0x1E000;
    case 9: {
      auto rule = [](std::int32_t v) { return ((1638 * v / 64) << 12) / 200 + 62914; };
      if (sy > 63) return rule(sy - 64);
      if (m != 0) return rule(std::abs(m - 64));
      return 0x17000;
    }
    case 55:
      // Below 0x1E000 the speed rises as health falls, from just over 0xA000 to 0x28000 at health
      // 0. Above that it follows tiredness with its low 12 bits cleared.
      if (c.health < 0x1E000) return 0x28000 - c.health;
      return c.tiredness & ~0xFFF;
    default:
      return 0;
  }
}

void take_keyframes(world::World& world, engine::loads::Loads& loads) {
  take(world, loads, true);
  take(world, loads, false);
}

void play(world::World& world) {
  auto& c = world.corve;
  const chars::models::KindModel* model = chars::models::model_of(world.chars.models, 1);
  anim::playback::PoseSource source;
  source.mode = 1;
  if (model) source.anim = model->anim;
  if (c.weapon_keyframes.record) source.extra.push_back(c.weapon_keyframes.record);
  if (c.map_keyframes.record) source.extra.push_back(c.map_keyframes.record);
  // Bones are set up only when the list is shorter than the animation needs, so otherwise the last
  // pose carries over.
  if (source.anim && c.bones.list.size() < source.anim->bone_count) {
    anim::playback::init_bones(*source.anim, c.bones);
  }
  logic::SpecialRow special{};
  const bool found = logic::current_special(world, special);
  SpeedContext context;
  context.sy = stick_y(world);
  context.magnitude = c.stick_magnitude;
  context.control_state = c.control_state;
  context.map = world.save.map;
  context.health = c.health;
  context.tiredness = c.tiredness;
  context.dt = world.clock.delta_time;
  // A pointer, because speed counts the player's own timer down.
  context.state_timer = &c.state_timer;
  auto half = [&](AnimState& state, std::int32_t excluded) {
    const StatusRow* row = row_of(c, state.status);
    if (!row) return;
    source.excluded = excluded;
    context.status = state.status;
    context.keyframe = state.keyframe;
    // A special row covers two statuses, its own and the next; for others the id is cleared to 0.
    context.found = found && (state.status == special.status || state.status == special.status + 1);
    context.id = context.found ? special.id : 0;
    anim::playback::play(state, *row, source, c.bones, world.clock.delta_time, &context, speed_callback);
  };
  // Holds the lower body on status 0 until its row has played through to the linked status, which
  // clears the mark below.
  if (c.no_death) c.lower_anim.status = 0;
  // The two masks share no bit: this one is bits 0 to 10, the upper half's bits 11 to 17.
  half(c.lower_anim, 0x7FF);
  if (c.no_death && !c.status_rows[0].empty() && c.lower_anim.status == c.status_rows[0][0].link_status) {
    c.no_death = 0;
  }
  half(c.upper_anim, 0x3F800);
  bends(world);
}

}  // namespace game::corve::anims
