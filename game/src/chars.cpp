// The character slots and their named values. The slots' update and
// spawning do nothing until they land; the update takes in the kinds' loads.
#include "game/src/chars.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars {

void reserve_place(world::World& world, std::size_t index) {
  auto& slots = world.chars.slots;
  if (slots.size() <= index) slots.resize(index + 1);
  slots[index].used = 1;
}

// Every character step begins by taking in the kinds' finished loads; the
// slots' own update is not built yet.
void update(world::World& world, StepIo& io) { models::finish_loads(world, io.loads); }

// ---- the named values ---------------------------------------------------------

namespace {

using engine::named::Value;
using List = std::vector<Value>;

// Numbers are widened with their field's own signedness.
template <typename T>
Value num(T v) {
  return Value(static_cast<std::int64_t>(v));
}

template <typename T, std::size_t N>
Value list(const std::array<T, N>& a) {
  List out;
  out.reserve(N);
  for (const T& v : a) out.push_back(num(v));
  return Value(std::move(out));
}

template <typename T, std::size_t N, std::size_t M>
Value list(const std::array<std::array<T, M>, N>& a) {
  List out;
  out.reserve(N);
  for (const auto& row : a) out.push_back(list(row));
  return Value(std::move(out));
}

Value piece(const DirtPiece& p) {
  return Value(List{num(p.life), num(p.fade), num(p.size), num(p.x), num(p.y), num(p.z)});
}

Value pieces(const std::vector<DirtPiece>& list) {
  List out;
  for (const auto& p : list) out.push_back(piece(p));
  return Value(std::move(out));
}

// A cloud's fields and the count of its live pieces (the density grid's
// cells not empty); the corner values are made from the grid every frame.
Value cloud(const DirtCloud& c) {
  const auto live = std::count_if(c.density.begin(), c.density.end(), [](std::uint8_t v) { return v != 0; });
  return Value(List{num(c.kind), num(c.life), num(c.size), num(c.clod_phase), num(c.clod_wait), num(c.velocity[0]),
                    num(c.velocity[1]), num(c.velocity[2]), num(c.position[0]), num(c.position[1]), num(c.position[2]),
                    num(c.clod_mark), num(live)});
}

struct Out {
  engine::named::Values& values;
  std::string prefix;
  void operator()(std::string_view name, Value v) { values.emplace_back(prefix + std::string(name), std::move(v)); }
};

// Whole numbers under `prefix` + their names, in the order given.
void fields(Out& o, std::string_view prefix, std::initializer_list<std::pair<const char*, std::int64_t>> list) {
  for (const auto& [name, v] : list) o(std::string(prefix) + name, num(v));
}

void shared_values(engine::named::Values& values, const Chars& c) {
  Out d{values, "dimmets."};
  d("ahead", list(c.dimmets.ahead));
  d("speeds", list(c.dimmets.speeds));
  d("headings", list(c.dimmets.headings));
  d("last", list(c.dimmets.last));
  d("frames", num(c.dimmets.frames));
  d("group_flags", num(c.dimmets.group_flags));
  const AirSkrells& a = c.air_skrells;
  Out s{values, "air_skrells."};
  s("flags", num(a.flags));
  s("channels", list(a.channels));
  s("ground_below", num(a.ground_below));
  s("velocity", list(a.velocity));
  s("push_velocity", list(a.push_velocity));
  s("bounce", list(a.bounce));
  s("push_bounce", list(a.push_bounce));
  s("sensed", num(a.sensed));
  s("corve_distance", num(a.corve_distance));
  s("corve_angles", num(a.corve_angles));
  s("corve_draw", num(a.corve_draw));
  s("corve_noise", num(a.corve_noise));
  const Tendraks& t = c.tendraks;
  Out td{values, "tendraks."};
  td("awake", num(t.awake));
  td("preferred", list(t.preferred));
  td("dirt.origin", list(t.dirt.origin));
  td("dirt.earth_source", list(t.dirt.earth_source));
  List clouds, marks, slots;
  for (const auto& cl : t.dirt.clouds) clouds.push_back(cloud(cl));
  for (const auto& m : t.dirt.marks)
    marks.push_back(Value(List{num(m.life), num(m.fade), num(m.x), num(m.y), num(m.z)}));
  for (const auto& e : t.dirt.slots) slots.push_back(Value(List{num(e.kind), num(e.stage), num(e.timer)}));
  td("dirt.clouds", Value(std::move(clouds)));
  td("dirt.marks", Value(std::move(marks)));
  td("dirt.cracks", pieces(t.dirt.cracks));
  td("dirt.rubble", pieces(t.dirt.rubble));
  td("dirt.slots", Value(std::move(slots)));
  Out h{values, "hovrak."};
  h("flap_rate", num(c.hovrak.flap_rate));
  h("recoil_timer", num(c.hovrak.recoil_timer));
  h("spit_pause", num(c.hovrak.spit_pause));
  h("push", list(c.hovrak.push));
  h("trail", list(c.hovrak.trail));
  h("bends", list(c.hovrak.bends));
  values.emplace_back("mirlets.unanswered", num(c.mirlets.unanswered));
  values.emplace_back("hanged_noosels.fall_anim_speed", num(c.hanged_noosels.fall_anim_speed));
  values.emplace_back("holleks.run_pace", num(c.holleks.run_pace));
}

Value map_anims(const Chars& c) {
  List tables;
  for (const auto& table : c.map_anims) {
    List rows;
    for (const auto& row : table) {
      rows.push_back(Value(List{row.variable == 1 ? Value(std::string("variable")) : num(row.duration),
                                num(row.start_keyframe), num(row.end_keyframe)}));
    }
    tables.push_back(Value(std::move(rows)));
  }
  return Value(std::move(tables));
}

Value attack_values(const combat::Attack& a) {
  List out{num(a.phase),         num(a.kind),         num(a.hit_mask),
           num(a.shots_left),    num(a.shots_fired),  num(a.yaw),
           num(a.from_vertical), num(a.previous_yaw), num(a.previous_from_vertical),
           num(a.progress)};
  for (const combat::Point* p : {&a.origin, &a.near_point, &a.previous_near_point, &a.previous_origin, &a.reach,
                                 &a.previous_reach, &a.push_offset}) {
    for (std::int32_t v : *p) out.push_back(num(v));
  }
  return Value(std::move(out));
}

// The per-kind fields of a slot, in the named view's order.
struct ExtrasValues {
  Out& o;
  void operator()(const extras::None&) const {}
  void operator()(const extras::Dimmet& e) const {
    fields(o, "dimmet.",
           {{"flags", e.flags},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"target_x", e.target_x},
            {"target_z", e.target_z},
            {"timer", e.timer},
            {"from_keyframe", e.from_keyframe},
            {"to_keyframe", e.to_keyframe},
            {"target_heading", e.target_heading},
            {"sound", e.sound},
            {"hold_time", e.hold_time},
            {"sound_timer", e.sound_timer},
            {"sound_priority", e.sound_priority},
            {"recent_damage", e.recent_damage},
            {"max_health", e.max_health},
            {"head_turn", e.head_turn},
            {"hunt_timer", e.hunt_timer},
            {"attack_height", e.attack_height}});
  }
  void operator()(const extras::Vessa& e) const { fields(o, "vessa.", {{"turn", e.turn}, {"shot", e.shot}}); }
  void operator()(const extras::AirSkrell& e) const {
    fields(o, "air_skrell.",
           {{"variant", e.variant},
            {"choice", e.choice},
            {"intent", e.intent},
            {"push_speed", e.push_speed},
            {"push_pitch", e.push_pitch},
            {"push_heading", e.push_heading},
            {"flags", e.flags},
            {"timer", e.timer},
            {"ground_height", e.ground_height},
            {"head_turn", e.head_turn},
            {"head_turn_speed", e.head_turn_speed}});
    o("air_skrell.target", list(e.target));
    o("air_skrell.head_target", list(e.head_target));
    o("air_skrell.waypoint", list(e.waypoint));
    o("air_skrell.turn_speed", list(e.turn_speed));
  }
  void operator()(const extras::Varrow& e) const {
    fields(o, "varrow.",
           {{"flags", e.flags},
            {"last_heading", e.last_heading},
            {"bend", e.bend},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"target_x", e.target_x},
            {"target_z", e.target_z},
            {"goal", e.goal},
            {"spin", e.spin},
            {"from_keyframe", e.from_keyframe},
            {"timer", e.timer},
            {"prowl_time", e.prowl_time},
            {"sound_timer", e.sound_timer},
            {"sound", e.sound},
            {"sound_cue", e.sound_cue},
            {"left_step", e.left_step},
            {"right_step", e.right_step},
            {"pace", e.pace}});
  }
  void operator()(const extras::Gorvane& e) const {
    fields(o, "gorvane.",
           {{"flags", e.flags},
            {"strand_shade", e.strand_shade},
            {"last_heading", e.last_heading},
            {"sway", e.sway},
            {"heading_goal", e.heading_goal},
            {"sweep_timer", e.sweep_timer},
            {"roar_time", e.roar_time},
            {"walk_time", e.walk_time},
            {"cry_timer", e.cry_timer},
            {"move_x", e.move_x},
            {"move_z", e.move_z},
            {"walk_speed", e.walk_speed},
            {"roar_length", e.roar_length},
            {"idle_time", e.idle_time},
            {"first_point", e.first_point},
            {"jaw_push", e.jaw_push},
            {"push_x", e.push_x},
            {"push_z", e.push_z}});
  }
  void operator()(const extras::Hovrak& e) const {
    fields(o, "hovrak.",
           {{"flags", e.flags},
            {"last_heading", e.last_heading},
            {"turn_speed", e.turn_speed},
            {"hold_timer", e.hold_timer},
            {"steer", e.steer},
            {"hurt", e.hurt},
            {"hurt_long", e.hurt_long},
            {"spit_timer", e.spit_timer},
            {"rage_timer", e.rage_timer},
            {"sting_sounded", e.sting_sounded},
            {"beat_loudness", e.beat_loudness},
            {"recent_damage", e.recent_damage},
            {"detour", e.detour},
            {"detour_timer", e.detour_timer}});
  }
  void operator()(const extras::Tendrak& e) const {
    fields(o, "tendrak.",
           {{"cry_timer", e.cry_timer},
            {"legs_below", e.legs_below},
            {"damage_amount", e.damage_amount},
            {"dig_timer", e.dig_timer},
            {"kept_speed", e.kept_speed},
            {"hurt", e.hurt},
            {"flags", e.flags},
            {"stand_first", e.stand_first},
            {"kept_health", e.kept_health}});
    o("tendrak.damage_push", list(e.damage_push));
  }
  void operator()(const extras::MonsterVessa& e) const {
    fields(o, "monster_vessa.",
           {{"upper.status", e.upper.status},
            {"upper.time", e.upper.time},
            {"upper.keyframe", e.upper.keyframe},
            {"upper.step", e.upper.step},
            {"lower_action", e.lower_action},
            {"upper_action", e.upper_action},
            {"unarmed", e.unarmed},
            {"horse", e.horse},
            {"horse_height", e.horse_height},
            {"shots_left", e.shots_left},
            {"count", e.count},
            {"time_on_screen", e.time_on_screen},
            {"walk_time", e.walk_time},
            {"distance_to_corve", e.distance_to_corve},
            {"burst", e.burst},
            {"shot_hit", e.shot_hit},
            {"walk_mode", e.walk_mode},
            {"choke_tilt", e.choke_tilt},
            {"aim_pitch", e.aim_pitch},
            {"on_screen", e.on_screen},
            {"heading_offset", e.heading_offset},
            {"aim_wait", e.aim_wait},
            {"shot_wait", e.shot_wait},
            {"sound_played", e.sound_played}});
    o("monster_vessa.hand", list(e.hand));
  }
  void operator()(const extras::Broodel& e) const {
    fields(o, "broodel.", {{"timer", e.timer}, {"defeated", e.defeated}, {"fight_timer", e.fight_timer}});
  }
  void operator()(const extras::Vexarch& e) const {
    fields(
        o, "vexarch.",
        {{"timer", e.timer}, {"bolt_flags", e.bolt_flags}, {"defeated", e.defeated}, {"fight_timer", e.fight_timer}});
  }
  void operator()(const extras::Mirlet& e) const {
    fields(o, "mirlet.",
           {{"flags", e.flags},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"walk_time", e.walk_time},
            {"target_x", e.target_x},
            {"target_z", e.target_z},
            {"home_x", e.home_x},
            {"home_z", e.home_z},
            {"chirp_time", e.chirp_time},
            {"goal", e.goal},
            {"from_status", e.from_status},
            {"speed", e.speed},
            {"attack_height", e.attack_height}});
  }
  void operator()(const extras::LarvalDimmet& e) const {
    fields(o, "larval_dimmet.",
           {{"flags", e.flags},
            {"boldness", e.boldness},
            {"timer", e.timer},
            {"flee_timer", e.flee_timer},
            {"from_keyframe", e.from_keyframe},
            {"to_keyframe", e.to_keyframe},
            {"target_x", e.target_x},
            {"target_z", e.target_z},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"hold_time", e.hold_time},
            {"heading", e.heading},
            {"run_time", e.run_time},
            {"attack_height", e.attack_height}});
  }
  void operator()(const extras::Hollek& e) const {
    fields(o, "hollek.",
           {{"flags", e.flags},
            {"last_heading", e.last_heading},
            {"bend", e.bend},
            {"pace_change", e.pace_change},
            {"goal", e.goal},
            {"stride_time", e.stride_time},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"target_x", e.target_x},
            {"target_z", e.target_z},
            {"bite_time", e.bite_time},
            {"home_x", e.home_x},
            {"home_z", e.home_z},
            {"start_keyframe", e.start_keyframe},
            {"lost_time", e.lost_time},
            {"step_sounded", e.step_sounded},
            {"other_step_sounded", e.other_step_sounded},
            {"cry_timer", e.cry_timer},
            {"roar_timer", e.roar_timer},
            {"bite_cue", e.bite_cue},
            {"breath_timer", e.breath_timer},
            {"timer", e.timer},
            {"landing_brake", e.landing_brake}});
  }
  void operator()(const extras::Wirenan& e) const {
    fields(o, "wirenan.",
           {{"push_x", e.push_x},
            {"push_y", e.push_y},
            {"push_z", e.push_z},
            {"timer", e.timer},
            {"home_x", e.home_x},
            {"home_z", e.home_z},
            {"damage_since_flinch", e.damage_since_flinch},
            {"fall", e.fall},
            {"head", e.head},
            {"heard_timer", e.heard_timer},
            {"target_heading", e.target_heading},
            {"swing", e.swing},
            {"flags", e.flags},
            {"stats", e.stats}});
  }
  void operator()(const extras::Sanguel& e) const {
    fields(o, "sanguel.",
           {{"drink_time", e.drink_time},
            {"hum", e.hum},
            {"hum_goal", e.hum_goal},
            {"slurp", e.slurp},
            {"flags", e.flags}});
  }
  void operator()(const extras::HangedNoosel& e) const {
    fields(o, "hanged_noosel.",
           {{"flags", e.flags},
            {"timer", e.timer},
            {"target_heading", e.target_heading},
            {"shape_from", e.shape_from},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"home_x", e.home_x},
            {"home_z", e.home_z},
            {"last_heading", e.last_heading},
            {"cry_timer", e.cry_timer},
            {"step_2", e.step_2},
            {"step_1", e.step_1},
            {"signal", e.signal},
            {"call_timer", e.call_timer},
            {"run_speed", e.run_speed},
            {"walk_speed", e.walk_speed}});
  }
  void operator()(const extras::Cat& e) const { o("cat.second_meow", num(e.second_meow)); }
};

void slot_values(engine::named::Values& values, std::size_t j, const Character& c) {
  Out o{values, fmt::format("chars.{}.", j)};
  fields(o, "",
         {{"id", c.id},
          {"used", c.used},
          {"kind", c.kind},
          {"spawn_point", c.spawn_point},
          {"control_state", c.control_state},
          {"state_step", c.state_step},
          {"anim.status", c.anim.status},
          {"anim.map_status_start", c.anim.map_status_start},
          {"anim.unlocked", c.anim.unlocked},
          {"anim.visible", c.anim.visible},
          {"anim.time", c.anim.time},
          {"anim.keyframe", c.anim.keyframe},
          {"anim.alpha", c.anim.alpha},
          {"heading", c.heading},
          {"move_speed", c.move_speed},
          {"fall_speed", c.fall_speed},
          {"health", c.health},
          {"damage", c.damage},
          {"attack_received", c.attack_received},
          {"flags", static_cast<std::int16_t>(c.flags)},
          {"death_time", c.death_time},
          {"fade", c.fade},
          {"palette", c.palette}});
  o("position", list(c.position));
  o("rotation", list(c.rotation));
  o("push", list(c.push));
  List shape;
  for (std::int16_t v : c.shape.values) shape.push_back(num(v));
  shape.push_back(num(c.shape.kind));
  o("shape", Value(std::move(shape)));
  List extras_rows;
  for (const ShapeRow& r : c.shape.extras) {
    extras_rows.push_back(
        Value(List{num(r.x), num(r.y), num(r.z), num(r.bottom), num(r.top), num(r.radius), num(r.kind)}));
  }
  o("shape.extras", Value(std::move(extras_rows)));
  List npc;
  for (std::int32_t v : c.npc.words) npc.push_back(num(v));
  for (std::int16_t v : c.npc.halves) npc.push_back(num(v));
  o("npc", Value(std::move(npc)));
  o("attack", attack_values(c.attack));
  std::visit(ExtrasValues{o}, c.extras.value);
}

}  // namespace

engine::named::Values named(const world::World& world) {
  const Chars& c = world.chars;
  engine::named::Values values;
  values.emplace_back("chars.limit", num(c.limit));
  values.emplace_back("chars.next_id", num(c.next_id));
  values.emplace_back("chars.wyndra_turn", num(c.wyndra_turn));
  values.emplace_back("chars.quarra_blood_spilt", num(c.quarra_blood_spilt));
  values.emplace_back("chars.drossler_shot", num(c.drossler_shot));
  List spawned;
  for (std::uint8_t v : c.spawned) spawned.push_back(num(v));
  values.emplace_back("chars.spawned", Value(std::move(spawned)));
  shared_values(values, c);
  values.emplace_back("chars.map_anims", map_anims(c));
  values.emplace_back("chars.count", num(c.slots.size()));
  for (std::size_t j = 0; j < c.slots.size(); ++j) slot_values(values, j, c.slots[j]);
  return values;
}
}  // namespace game::chars

namespace game::chars::spawn {

Character& fresh(Chars& chars, std::size_t index) {
  if (chars.slots.size() <= index) chars.slots.resize(index + 1);
  Character& slot = chars.slots[index];
  const std::uint8_t used = slot.used;
  slot = Character{};
  slot.used = used;
  chars.next_id = maths::add(chars.next_id, 1);
  slot.id = chars.next_id;
  return slot;
}

void spawn_nearby(world::World&, std::int32_t, std::uint32_t, bool) {}
}  // namespace game::chars::spawn

namespace game::chars::models {
void ask_model(world::World& world, StepIo& io, std::int32_t kind) { ask_model(world, io.loads, kind); }
void draw_corve(world::World&, StepIo&) {}
}  // namespace game::chars::models
