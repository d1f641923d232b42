/*
 * Moves a character slot, copies its position and angles onto the root bone of its kind's model,
 * and plays its animation by the status row of one of the running map's tables. A table is found
 * by name: anim_table matches map, kind and switch against a fixed list, then looks the name up in
 * the map's record, and the index found also serves world.chars.map_anims. A missing model, table
 * or row ends playback quietly, and the queries answer with nothing or a negative code.
 */
#include "game/src/chars/npc.hpp"

#include "game/src/chars.hpp"
#include "game/src/data.hpp"
#include "game/src/world.hpp"

namespace game::chars::npc {

namespace {

using anim::bones::Bone;

// The root bone of the slot's kind model; a missing root is first appended
// as `fresh_root`. Nothing without a model entry.
Bone* root_of(world::World& world, const Character& slot, const Bone& fresh_root) {
  auto* model = models::model_of(world.chars.models, slot.kind);
  if (!model) return nullptr;
  if (model->bones.list.empty()) model->bones.list.push_back(fresh_root);
  // Points into the bone list, so it must not be kept past a change of that list's size.
  return &model->bones.list[0];
}

maths::Matrix rotation_of(const world::World& world, const Character& slot) {
  maths::Matrix r{};
  maths::rotation(r, world.data->tables.sine, {slot.rotation[0], slot.rotation[1], slot.rotation[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  return r;
}

struct Choice {
  std::string_view map;
  std::int32_t kind;  // −1: any
  std::int8_t switched;  // −1 any, 0 clear, 1 set
  std::string_view table;
};

// The first matching row wins, so order matters: on map6_s01 kind 26 gets "vessa" and other kinds
// fall through to "quarra". With the two rows swapped, the −1 row would take kind 26 as well.
constexpr Choice CHOICES[] = {
    {"map0_s00", -1, -1, "wyndra"},
    {"map0_s01", -1, -1, "vessa"},
    {"map4_s01", -1, -1, "vessa"},
    {"map2_s01", -1, -1, "quarra"},
    {"map3_s06", -1, -1, "quarra"},
    {"map3_s00", -1, -1, "drossler"},
    {"map5_s02", -1, 0, "drossler"},
    {"map5_s03", -1, 0, "drossler"},
    {"map3_s04", -1, -1, "teyl"},
    {"map4_s04", -1, -1, "teyl"},
    {"map7_s00", -1, -1, "teyl"},
    {"map6_s01", 26, -1, "vessa"},
    {"map6_s01", -1, -1, "quarra"},
    {"map6_s04", 24, -1, "monster_vessa"},
    {"map6_s04", 30, -1, "quarra"},
    {"map6_s04", 34, -1, "brinne"},
    {"map7_s01", 32, -1, "teyl"},
    {"map7_s01", 33, -1, "bloody_teyl"},
    {"map7_s01", 35, -1, "ghost_child_brinne"},
    {"map7_s02", 30, -1, "quarra"},
    {"map7_s02", 32, 1, "teyl"},
    {"map7_s02", 33, 1, "bloody_teyl"},
    {"map7_s02", 35, -1, "ghost_child_brinne"},
    {"map7_s02", 38, -1, "drossler"},
    {"map7_s02", 42, 0, "ghost_doctor"},
    {"map7_s03", 26, -1, "vessa"},
    {"map7_s03", 27, -1, "vessa"},
    {"map7_s03", 30, -1, "quarra"},
    {"map7_s03", 31, -1, "quarra"},
    {"map7_s03", 32, 0, "bloody_teyl"},
    {"map7_s03", 33, 1, "bloody_teyl"},
    {"map7_s03", 34, -1, "brinne"},
    {"map7_s03", 36, -1, "broodel_cutscene"},
    {"map7_s03", 37, -1, "bloody_broodel"},
    {"map7_s03", 38, -1, "drossler"},
    {"map7_s03", 39, -1, "drossler"},
};

// The row of the first slot's status in its kind's table.
const anim::playback::StatusRow* first_row(const world::World& world, const Character& slot) {
  // Looks with the switch clear, so kind 32 on map7_s02, whose row needs it set, has no table
  // here.
  const auto t = anim_table(world, slot.kind, false);
  if (!t || *t >= world.chars.map_anims.size()) return nullptr;
  const auto& table = world.chars.map_anims[*t];
  return slot.anim.status < table.size() ? &table[slot.anim.status] : nullptr;
}

}  // namespace

void place_root(world::World& world, const Character& slot) {
  if (Bone* root = root_of(world, slot, Bone{})) {
    // The shift rounds down: 40 gives 2, −40 gives −3.
    for (int j = 0; j < 3; ++j) root->translation[j] = slot.position[j] >> 4;
  }
}

void turn_root(world::World& world, const Character& slot) {
  Bone fresh;
  fresh.rotation = rotation_of(world, slot);
  if (Bone* root = root_of(world, slot, fresh)) {
    root->rotation = fresh.rotation;
    root->fresh = 0;
  }
}

void walk_flat(world::World& world, Character& slot) {
  // Widened to 64 bits before the product. A delta time of 4096 moves the full speed, 2048 half of
  // it.
  const std::int32_t v = static_cast<std::int32_t>((std::int64_t{slot.move_speed} * world.clock.delta_time) >> 12);
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t s = maths::sin(sines, slot.heading);
  const std::int32_t c = maths::cos(sines, slot.heading);
  std::int32_t dx = 0, dz = 0;
  // Quartering both factors divides the product by 16, which the left shift by 4 restores; such
  // large moves come out as multiples of 16.
  if (v >= -32767 && v <= 32767) {
    dx = (s * v) >> 12;
    dz = (v * c) >> 12;
  } else {
    // Quartered factors keep the product inside 32 bits.
    dx = maths::shl(((s >> 2) * (v >> 2)) >> 12, 4);
    dz = maths::shl(((v >> 2) * (c >> 2)) >> 12, 4);
  }
  slot.position[0] = maths::add(slot.position[0], dx);
  slot.position[2] = maths::add(slot.position[2], dz);
  // Set before place_root, so that the root bone gets the ground height too.
  slot.position[1] = 0;
  place_root(world, slot);
}

void play(world::World& world, Character& slot, std::optional<std::size_t> table) {
  // An empty table is accepted, so the result of anim_table can be passed straight in.
  if (slot.npc.words[DRIVEN_WORD] != 0 || !table || *table >= world.chars.map_anims.size()) return;
  const auto& rows = world.chars.map_anims[*table];
  if (slot.anim.status >= rows.size()) return;
  auto* model = models::model_of(world.chars.models, slot.kind);
  if (!model || !model->anim) return;
  anim::playback::PoseSource source;
  source.anim = model->anim;
  anim::playback::play(slot.anim, rows[slot.anim.status], source, model->bones, world.clock.delta_time, nullptr, nullptr);
}

std::optional<std::size_t> anim_table(const world::World& world, std::int32_t kind, bool switched) {
  const std::string& map = world.map.name;
  // The maps in CHOICES have names of eight characters, so a name of another length cannot match.
  if (map.size() != 8 || !world.data) return std::nullopt;
  std::string_view name;
  for (const auto& c : CHOICES) {
    if (c.map != map || (c.kind >= 0 && c.kind != kind) || (c.switched >= 0 && (c.switched == 1) != switched)) continue;
    name = c.table;
    break;
  }
  if (name.empty()) return std::nullopt;
  const auto* record = world.data->map(map);
  if (!record) return std::nullopt;
  // The index is also used on map_anims, so the two lists must keep the same order.
  for (std::size_t i = 0; i < record->anim_characters.size(); ++i)
    if (record->anim_characters[i] == name) return i;
  return std::nullopt;
}

std::int32_t anim_state(const world::World& world) {
  if (world.chars.slots.empty()) return -1;
  const Character& slot = world.chars.slots[0];
  const auto* row = first_row(world, slot);
  if (!row) return -1;
  // Ended means exactly on the ending keyframe, not past it.
  if (row->playback == anim::playback::ONCE) return slot.anim.keyframe == anim::playback::ending_keyframe(*row) ? 1 : 0;
  return row->playback == anim::playback::LOOP ? -1 : -2;
}

std::optional<std::int32_t> end_keyframe(const world::World& world, std::size_t index) {
  if (index >= world.chars.slots.size()) return std::nullopt;
  const Character& slot = world.chars.slots[index];
  const auto t = anim_table(world, slot.kind, false);
  if (!t || *t >= world.chars.map_anims.size()) return std::nullopt;
  const auto& table = world.chars.map_anims[*t];
  // A loop has no end; a row of any other playback, a blend included, gives its ending keyframe.
  if (slot.anim.status >= table.size() || table[slot.anim.status].playback == anim::playback::LOOP) return std::nullopt;
  return anim::playback::ending_keyframe(table[slot.anim.status]);
}

}  // namespace game::chars::npc
