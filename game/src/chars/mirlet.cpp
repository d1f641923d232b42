#include "game/src/chars/mirlet.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/kind_lists.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::mirlet {

namespace {

using Fields = extras::Mirlet;
using records::maps::KindTables;
using records::maps::ShapeKeyframe;
using namespace steering;

constexpr std::int32_t KIND = 11;
constexpr std::int64_t REACH = 65536;  // on each axis
constexpr std::int64_t REACH_SQUARED = 1048576;  // (dx² >> 12) + (dz² >> 12)
constexpr std::uint32_t BITE_SOUND = 1424, HURT_SOUND = 1425, CHIRP = 1426, CALL = 1427;
constexpr std::uint16_t RECOILING = 0x2;  // the slot's flags
constexpr std::uint16_t NOTICED = 0x4;  // the slot's flags
constexpr std::uint16_t BITING = 0x2;  // `dimmets.group_flags`: a Mirlet bites the player

// Whether b lies within a call of a: 16.0 units on both axes and by the
// rounded squares.
bool within_call(const Character& a, const Character& b) {
  const std::int64_t dx = std::int64_t{a.position[0]} - b.position[0], dz = std::int64_t{a.position[2]} - b.position[2];
  if (std::llabs(dx) > REACH || std::llabs(dz) > REACH) return false;
  return ((dx * dx) >> 12) + ((dz * dz) >> 12) <= REACH_SQUARED;
}

// One step of one Mirlet.
struct Step {
  world::World& world;
  std::size_t slot;
  std::int32_t dt = 0;

  Character& c() const { return world.chars.slots[slot]; }
  Fields& m() const { return c().extras.as<Fields>(); }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  // Distances to the player in units, a multiple of 64.
  std::int32_t to_corve() const {
    return distance(maths::sub(world.corve.x, c().position[0]), maths::sub(world.corve.z, c().position[2]));
  }
  std::int32_t toward_corve() const {
    return maths::atan2(maths::sub(world.corve.x, c().position[0]), maths::sub(world.corve.z, c().position[2]));
  }
  bool hears() const { return (to_corve() >> 8) < (world.corve.noise >> 1); }
  void play(std::uint32_t sound) const { sound::requests::sfx::play_at_with_pitch(world, sound, c().position, 128, 0); }
  void clear_biting() const { world.chars.dimmets.group_flags &= static_cast<std::uint16_t>(~BITING); }
};

bool near_enough(std::int32_t turn, std::int32_t dt) { return turn <= (dt >> 2) + 1; }

// ---- set-up ---------------------------------------------------------------------

void set_up(const Step& s) {
  world::World& w = s.world;
  const auto& slots = w.chars.slots;
  bool others = false;
  for (std::size_t i = 0; i < slots.size(); ++i) others = others || (i != s.slot && slots[i].kind == KIND);
  if (!others) w.chars.mirlets.unanswered = 0;
  Character& c = s.c();
  c.health = HEALTH;
  const std::int16_t kept = c.extras.holds<Fields>() ? c.extras.get<Fields>()->attack_height : 0;
  c.extras.value.emplace<Fields>();
  Fields& m = s.m();
  m.attack_height = kept;
  c.anim.alpha = 0;
  c.move_speed = 0;
  c.heading = c.rotation[1];
  c.shape.kind = 2;
  c.damage = 0;
  c.push = {0, 0, 0};
  m.target_x = c.position[0];
  m.target_z = c.position[2];
  const std::uint8_t step = c.state_step;
  if (step == 12 || step == 13) {
    m.home_x = c.position[0];
    m.home_z = c.position[2];
    m.flags = step == 13 ? HAS_HOME | WAITING : HAS_HOME;
  } else if (step == 3) {
    m.flags = WAITING;
  }
  if (step == 3 || step == 12 || step == 13) {
    c.control_state = WAIT;
    c.anim.status = 23;
    c.anim.time = 0x5E000;
    c.anim.keyframe = 94;
  }
  const std::int32_t d = w.save.difficulty;
  const std::int32_t base = d == -1 ? 2867 : d == 1 ? 4915 : 3686, range = d == 1 ? 1638 : 819;
  m.speed = static_cast<std::uint16_t>(2 * (base + static_cast<std::int32_t>((s.draw() >> 17) % range)));
  if (w.map.name == "map5_s00") m.flags |= ALERTED;
}

// ---- a hit ------------------------------------------------------------------------

void take_hit(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  s.play(HURT_SOUND);
  s.m().chirp_time = 0;
  const maths::Sines sines = w.data->tables.sine;
  c.push[0] = maths::add(c.push[0], s32((std::int64_t{c.move_speed} * maths::sin(sines, c.heading)) >> 15));
  c.push[2] = maths::add(c.push[2], s32((std::int64_t{c.move_speed} * maths::cos(sines, c.heading)) >> 15));
  c.move_speed = s32(std::int64_t{distance(c.push[0], c.push[2])} * 4096 / 3276);
  c.fall_speed = s32(std::int64_t{c.push[1]} * 4096 / 3276);
  c.heading = s16(maths::atan2(c.push[0], c.push[2]) + static_cast<std::int32_t>((s.draw() >> 17) & 255) - 128);
  Fields& m = s.m();
  m.flags |= HURT;
  const std::uint8_t st = c.anim.status;
  switch (st >> 1) {
    case 7:
      c.health = 0;
      m.from_status = 33;
      c.anim.status = static_cast<std::uint8_t>(32 + (st & 1));
      break;
    case 8:
      c.health = 0;
      m.from_status = 35;
      c.anim.status = static_cast<std::uint8_t>(34 + (st & 1));
      break;
    case 9:
      c.health = 0;
      c.anim.status = 6;
      c.control_state = DEAD;
      break;
    case 10:
      c.health = 0;
      c.anim.status = 8;
      c.control_state = DEAD;
      break;
    default:
      if (c.control_state == BITE) s.clear_biting();
      c.control_state = STUNNED;
      c.health = STUNNED_HEALTH;
      c.flags |= RECOILING;
      c.anim.status = angle_apart(c.rotation[1], s.toward_corve()) < 682 ? 14 : 16;
      break;
  }
  // A blow of 200.0 or more stays for the next step, which kills.
  if (!(c.damage >= HEALTH && c.health > 0)) {
    c.damage = 0;
    c.push = {0, 0, 0};
  }
}

// ---- the control states -----------------------------------------------------------

// Whether it sees or hears the player this step; `running` picks the
// running state's reaches.
bool senses(const Step& s, bool running) {
  const std::uint8_t mode = light_mode(s.world);
  bool seen = false;
  if (mode == 3) {
    seen = sees_corve(s.world, s.slot, 2, 3276, 1638);
  } else if (mode == 2) {
    seen = sees_corve(s.world, s.slot, running ? 0 : 2, 49152, 32768);
  } else if (!running || mode == 0) {
    seen = sees_corve(s.world, s.slot, running ? 1 : 2, 16384, 49152);
  }
  return seen || s.hears();
}

void start_running(const Step& s) {
  s.c().control_state = RUN;
  s.c().anim.status = 26;
  s.m().walk_time = 2048;
  s.m().chirp_time = 0;
}

void wait(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, 4 * s.dt);
  s.m().chirp_time = maths::add(s.m().chirp_time, s.dt);
  if (senses(s, false)) {
    s.c().flags |= NOTICED;
    if ((s.draw() & 0xE0000) == 0 && s.c().anim.status == 23) start_running(s);
    return;
  }
  Fields& m = s.m();
  if (m.flags & ALERTED) {
    start_running(s);
    return;
  }
  if ((m.flags & WAITING) == 0) return;
  auto& unanswered = w.chars.mirlets.unanswered;
  if (m.flags & ANSWERING) {
    if ((s.draw() & 0xE0000) == 0 && m.chirp_time >= 2049 && m.chirp_time <= 10239) {
      s.play(CALL);
      m.flags &= static_cast<std::uint16_t>(~ANSWERING);
      m.chirp_time = 0;
      unanswered = static_cast<std::int8_t>(unanswered - 1);
    }
  } else if (unanswered == 0) {
    if ((s.draw() & 0x3FE0000) == 0 && m.chirp_time > 16384) {
      s.play(CALL);
      m.chirp_time = 0;
      ask_for_answers(w, s.slot);
    } else if ((s.draw() & 0x7E0000) == 0 && s.m().chirp_time > 8192) {
      s.play(CHIRP);
      s.m().chirp_time = 3276 + static_cast<std::int32_t>((s.draw() >> 17) & 0xFFF);
    }
  }
}

void steer(const Step& s, std::int32_t c_turn) {
  world::World& w = s.world;
  Character& c = s.c();
  c.move_speed = approach(c.move_speed, s.m().speed, (3 * s.dt) >> 1);
  s.m().walk_time = maths::add(s.m().walk_time, s.dt);
  bool replan = c_turn > 113 && wall_along(w, s.slot, 4096, s.m().goal);
  if (!replan) replan = (s.draw() & 0xE0000) == 0 && s.m().walk_time > ((s.m().flags & BITTEN) ? 8192 : 2048);
  if (replan) {
    if (s.m().walk_time > 8192) s.m().flags &= static_cast<std::uint16_t>(~BITTEN);
    const std::int16_t h = clear_heading(w, s.slot, 4915, s.m().target_x, s.m().target_z, true);
    if (h == 4096) {
      s.m().goal = s.facing();
    } else {
      s.m().goal = h;
      s.m().walk_time = 0;
    }
  }
  if (!near_enough(angle_apart(s.m().goal, s.facing()), s.dt)) s.facing() = turned_by(s.facing(), s.m().goal, s.dt / 2);
}

void run(const Step& s) {
  world::World& w = s.world;
  const std::int32_t a = s.toward_corve();
  const std::int32_t turn = angle_apart(a, s.facing());
  if (senses(s, true) || (s.m().flags & ALERTED)) {
    Fields& m = s.m();
    m.flags &= static_cast<std::uint16_t>(~GOING_HOME);
    m.target_x = w.corve.x;
    m.target_z = w.corve.z;
  }
  const std::int32_t D = s.to_corve();
  const Character& c = s.c();
  const std::int32_t to_target = distance(maths::sub(s.m().target_x, c.position[0]), maths::sub(s.m().target_z, c.position[2]));
  if (to_target / 64 >= 77 || (s.m().flags & BITTEN) || wall_between(w, s.slot)) {
    steer(s, turn);
    return;
  }
  if (D <= 4915) {
    if ((w.chars.dimmets.group_flags & BITING) || turn > 112 || D > 2047 || (w.corve.held & 1) || w.corve.health <= 0) {
      Character& me = s.c();
      me.move_speed = turn < 1024 ? approach(me.move_speed, s32((std::int64_t{s.m().speed} * (1024 - turn)) >> 10), (3 * s.dt) >> 1)
                                  : decay(me.move_speed, 4 * s.dt);
      if (!near_enough(turn, s.dt) && (s.draw() & 0xE0000) != 0) s.facing() = turned_by(s.facing(), a, s.dt / 2);
    } else {
      w.chars.dimmets.group_flags |= BITING;
      s.c().control_state = BITE;
      s.c().anim.status = 24;
      s.m().walk_time = 0;
    }
    return;
  }
  Fields& m = s.m();
  if ((m.flags & HAS_HOME) && (m.flags & GOING_HOME) == 0) {
    m.flags |= GOING_HOME;
    m.target_x = m.home_x;
    m.target_z = m.home_z;
  } else {
    s.c().control_state = WAIT;
    s.c().anim.status = 22;
    m.walk_time = 0;
  }
}

void bite(const Step& s) {
  world::World& w = s.world;
  if (wall_between(w, s.slot)) {
    s.clear_biting();
    s.c().control_state = RUN;
    s.c().anim.status = 26;
    return;
  }
  Character& c = s.c();
  const std::uint8_t st = c.anim.status;
  const std::int32_t k = c.anim.time >> 12;
  if (st == 4 || st == 24 || st == 25 || (k >= 4 && k <= 7)) {
    c.move_speed = s.to_corve() / 64 >= 26 ? approach(c.move_speed, s.m().speed / 2, 6 * s.dt) : decay(c.move_speed, 16 * s.dt);
    const std::int32_t a = s.toward_corve();
    s.facing() = near_enough(angle_apart(a, s.facing()), s.dt) ? s16(a) : turned_by(s.facing(), a, s.dt / 2);
    c.attack.phase = 1;
    return;
  }
  c.move_speed = decay(c.move_speed, 2 * s.dt);
  if (k == 9 || k == 10) {
    const std::int32_t dy = maths::sub(maths::add(w.corve.y, w.corve.aim.aim_height), maths::add(c.position[1], c.shape.values[1]));
    const std::int32_t up = maths::atan2(1638, std::abs(dy));
    const std::int32_t pitch = dy < 0 ? 2048 - up : up;
    if (s.dt != 0 && w.play_state == PlayState::Gameplay) {
      combat::Attack& at = c.attack;
      at.kind = BITE_KIND;
      at.shots_left = 100;
      at.yaw = static_cast<std::uint16_t>(c.rotation[1]);
      at.from_vertical = static_cast<std::uint16_t>(pitch);
      at.origin = {c.position[0], maths::add(c.position[1], s.m().attack_height), c.position[2]};
      arm(at, (st & 1) != 0);
      if (const auto t = table(w)) combat::check_attack(w, nullptr, true, s.slot, false, *t);
    }
    if ((s.m().flags & BITTEN) == 0) s.play(BITE_SOUND);
    s.m().flags |= BITTEN;
    const Character& me = s.c();
    for (Character& o : w.chars.slots) {
      if (o.kind == KIND && within_call(me, o)) o.extras.as<Fields>().flags |= ALERTED;
    }
  } else if (st == 26 || st == 27) {
    s.clear_biting();
    c.control_state = RUN;
    s.m().walk_time = 0;
    const std::int16_t goal = clear_heading(w, s.slot, 19660, w.corve.x, w.corve.z, false);
    s.m().goal = goal;
    s.c().attack.phase = 0;
  }
}

void stunned(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  std::int32_t v = 0;
  if (const auto t = table(w); t && *t < w.chars.map_anims.size() && c.anim.status < w.chars.map_anims[*t].size()) {
    const auto& row = w.chars.map_anims[*t][c.anim.status];
    v = row.variable ? 0 : row.duration;
  }
  if (c.anim.status == 15) {
    const std::int32_t back = c.heading + 2048;
    if (signed_angle(back - c.rotation[1]) != 0) c.rotation[1] = turned_to(c.rotation[1], back, (s.dt * 341) >> 12);
    std::int32_t a = s32((std::int64_t{s.dt} * v) >> 12);
    const std::int32_t k = c.anim.time >> 12;
    a = k >= 50 && k <= 59 ? a / 9 : s32(std::int64_t{a} * 409 / 16384);
    const maths::Sines sines = w.data->tables.sine;
    s.m().step_x = s16((std::int64_t{a} * maths::sin(sines, c.rotation[1] + 2048)) >> 12);
    s.m().step_z = s16((std::int64_t{a} * maths::sin(sines, c.rotation[1] + 3072)) >> 12);
  }
  const std::uint8_t st = s.c().anim.status;
  if ((st >= 6 && st <= 9) || (st >= 28 && st <= 31)) s.c().control_state = DEAD;
}

void dead(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  c.flags &= static_cast<std::uint16_t>(~RECOILING);
  const auto& target = w.corve.target;
  if (c.health == 0 && (target.present == 0 || target.id != c.id)) {
    c.health = -1;
    c.shape.kind = 0;
  }
  Fields& m = s.m();
  if (c.move_speed != 0 || (m.flags & (AIRBORNE | DEATH_DONE)) != 0) return;
  m.flags |= DEATH_DONE;
  bool kept = false;
  if (w.save.difficulty == 1) {
    const std::uint32_t r = s.draw();
    kept = (((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817;
  }
  if (!kept) strike_spawn_mark(w, s.c().spawn_point);
  effects::blood::pools_under(w, s.slot, s.c().anim.status == 29 ? 10 : 11, 5);
}

void move(const Step& s) {
  Character& c = s.c();
  Fields& m = s.m();
  m.flags &= static_cast<std::uint16_t>(~ALERTED);
  c.fall_speed = maths::add(c.fall_speed, s.world.clock.gravity >> 2);
  if (m.flags & HURT) {
    c.move_speed = decay(c.move_speed, 4 * s.dt);
  } else {
    c.heading = c.rotation[1];
  }
  physics::movement::move_character(s.world, s.slot, m.step_x, m.step_z);
  Character& moved = s.c();
  Fields& after = s.m();
  after.step_x = after.step_z = 0;
  after.flags = static_cast<std::uint16_t>(moved.fall_speed != 0 ? after.flags | AIRBORNE : after.flags & ~AIRBORNE);
  moved.rotation[1] = s16(signed_angle(moved.rotation[1]));
}

// ---- the pose ---------------------------------------------------------------------

// The rows a status's shape is made of: one row, or rows a and b blended by
// the animation's weight.
struct Pick {
  std::string_view a_list;
  std::int32_t a = 0;
  std::string_view b_list;
  std::int32_t b = 0;
  bool blend = true;
};
Pick one(std::string_view l, std::int32_t r) { return {l, r, l, r, false}; }
Pick two(std::string_view l, std::int32_t a, std::int32_t b) { return {l, a, l, b}; }
Pick into(std::string_view from, std::string_view to) { return {from, 0, to, 0}; }

std::int32_t stun_row(std::int32_t k) { return k < 59 ? k - 50 : k <= 62 ? 9 : k - 53; }

std::optional<Pick> pick(std::uint8_t st, std::int32_t k, Fields& m) {
  switch (st) {
    case 2: return into("biting", "bite_to_walk");
    case 3: m.from_status = 3; return two("bite_to_walk", k, k + 1);
    case 4: return into("bite_start", "biting");
    case 5: m.attack_height = -655; return one("biting", 0);
    case 6: return into(m.from_status == 33 ? "stun_once_start" : "stunned", "dead");
    case 7: case 28: case 29: return one("dead", 0);
    case 8: return into(m.from_status == 35 ? "run_stun_start" : "running", "dead_after_run");
    case 9: case 30: case 31: return one("dead_after_run", 0);
    case 14: case 32: return one("stun", 0);
    case 15: case 33: return two("stun", stun_row(k), stun_row(k + 1));
    case 16: case 34: return one("to_run", 0);
    case 17: case 35: return two("to_run", k - 64, k - 63);
    case 18: return into("stun_once_start", "stunned");
    case 19: return one("stunned", 0);
    case 20: return into("run_stun_start", "running");
    case 21: return one("running", 0);
    case 22: return into("walking", "waiting");
    case 23: m.from_status = 23; return one("waiting", 0);
    case 24: return into("walking", "bite_start");
    case 25: return one("bite_start", 0);
    case 26:
      if (m.from_status == 3) return into("bite_to_walk", "walking");
      if (m.from_status == 23) return into("waiting", "walking");
      return one("walking", 0);
    case 27: return one("walking", 0);
    default: return std::nullopt;
  }
}

void fit_shape(world::World& w, std::size_t slot, const KindTables& shapes) {
  Character& c = w.chars.slots[slot];
  const std::optional<Pick> p = pick(c.anim.status, c.anim.time >> 12, c.extras.as<Fields>());
  if (!p) return;
  const ShapeKeyframe& a = keyframe_at(w, shapes, p->a_list, p->a);
  const ShapeKeyframe& b = p->blend ? keyframe_at(w, shapes, p->b_list, p->b) : a;
  if (w.stopped) return;
  physics::movement::blend_shape(c, a, b);  // a row blended with itself is the row
  const maths::Sines sines = w.data->tables.sine;
  turn_offsets(c.shape.values, maths::cos(sines, c.rotation[1]), maths::sin(sines, c.rotation[1]));
}

void pose(world::World& w, std::size_t slot) {
  const auto t = table(w);
  if (!t) return;
  Character& c = w.chars.slots[slot];
  if (*t >= w.chars.map_anims.size() || c.anim.status >= w.chars.map_anims[*t].size()) {
    world::stop(w, fmt::format("the running place {}'s Mirlet table has no status {}", w.map.name, c.anim.status));
    return;
  }
  enemy::play_animation(w, c, w.chars.map_anims[*t][c.anim.status]);
  const KindTables* shapes = kind_lists::tables(w, "mirlet");
  if (shapes == nullptr) {
    world::stop(w, fmt::format("the running place {} holds no Mirlet tables", w.map.name));
    return;
  }
  fit_shape(w, slot, *shapes);
}

}  // namespace

void update(world::World& world, engine::mixer::Mixer*, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  if (s.c().control_state == SET_UP) set_up(s);
  if (s.dt != 0) {
    if (s.c().damage > 0 && s.c().health > 0) take_hit(s);
    switch (s.c().control_state) {
      case WAIT: wait(s); break;
      case RUN: run(s); break;
      case BITE: bite(s); break;
      case STUNNED: stunned(s); break;
      case DEAD: dead(s); break;
      default: break;
    }
    if (world.stopped) return;
    move(s);
  }
  pose(world, slot);
}

void arm(combat::Attack& attack, bool odd) {
  if (!odd || attack.phase == 0) {
    attack.shots_fired = 0;
    attack.progress = 0;
  }
  attack.phase = odd ? 1 : 0;
}

const ShapeKeyframe& keyframe_at(world::World& world, const KindTables& table, std::string_view list, std::int32_t row) {
  static const ShapeKeyframe NONE{};
  std::int64_t before = 0, all = 0;
  bool found = false;
  for (const auto& named : table.shapes) {
    if (!found && named.name == list) {
      found = true;
      before = all;
    }
    all += static_cast<std::int64_t>(named.keyframes.size());
  }
  if (!found) {
    world::stop(world, fmt::format("no {} shape table for {}", list, table.character));
    return NONE;
  }
  std::int64_t at = before + row;
  if (at < 0 || at >= all) {
    world::stop(world, fmt::format("{}'s shape: row {} of {}, {} its tables", table.character, row, list,
                                   at < 0 ? "before" : "past"));
    return NONE;
  }
  for (const auto& named : table.shapes) {
    const auto n = static_cast<std::int64_t>(named.keyframes.size());
    if (at < n) return named.keyframes[static_cast<std::size_t>(at)];
    at -= n;
  }
  return NONE;
}

bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far) {
  return queries::sees_corve(world, slot, curve, near, far);
}

bool wall_between(world::World& world, std::size_t slot) { return queries::wall_between(world, slot); }

bool wall_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading) {
  return with_space(world, slot, false, [&](QuerySpace& q) {
    const physics::Body& me = q.bodies[q.asker];
    physics::RayHit hit;
    physics::Physics::cast(hit, q.physics, q.space(), true, 0, {me.x, me.y, me.z},
                           {maths::mul(length, maths::sin(q.sines, heading)) >> 12, 0,
                            maths::mul(length, maths::cos(q.sines, heading)) >> 12},
                           physics::collide::collidable(q.bodies, q.asker, true));
    return hit.hit && !hit.body;
  });
}

std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward) {
  return queries::clear_heading(world, slot, reach, x, z, toward);
}

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "mirlet", "the running place {} holds no Mirlets");
}

void ask_for_answers(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  auto& slots = world.chars.slots;
  const Character& caller = slots[slot];
  const std::int32_t home = caller.spawn_point;
  auto count = static_cast<std::uint8_t>(world.chars.mirlets.unanswered);
  for (Character& s : slots) {
    const auto* fields = s.extras.get<extras::Mirlet>();
    if (s.kind != KIND || s.spawn_point == home || fields == nullptr || (fields->flags & WAITING) == 0 ||
        s.control_state != 1 || !within_call(caller, s)) {
      continue;
    }
    auto& m = s.extras.as<extras::Mirlet>();
    m.chirp_time = 0;
    m.flags |= ANSWERING;
    ++count;  // wraps at 256
  }
  world.chars.mirlets.unanswered = static_cast<std::int8_t>(count);
}

}  // namespace game::chars::mirlet
