/*
 * Ties a creature's model, bite and sounds to the animation its slot is playing. play_animation
 * places the root bone before the pose is played onto the model's bones, while arm_by_status and
 * play_anim_sound read the slot's status and keyframe to act once per pass. What they remember
 * between calls is kept in the attack and in the slot's own words, so nothing is stored here.
 */
#include "game/src/chars/enemy.hpp"

#include <algorithm>
#include <string_view>

#include "game/src/chars.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/combat.hpp"
#include "game/src/data.hpp"
#include "game/src/world.hpp"

namespace game::chars::enemy {

namespace {

bool one_of(std::int32_t v, std::initializer_list<std::int32_t> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

bool map_is(std::string_view map, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), map) != names.end();
}

struct Loudness {
  std::int32_t volume = 128;
  std::int32_t option = 0;
};

Loudness loudness(std::string_view map, std::int32_t n) {
  // The map names compared below are all eight characters long, so another length can match none
  // and gets the default, volume 128 and option 0.
  if (map.size() != 8) return {};
  const std::int32_t first_cast = n < 1371 ? 64 : 128;
  if (map_is(map, {"map0_s01", "map4_s01"})) return {first_cast};
  if (map_is(map, {"map2_s01", "map3_s06"})) return {one_of(n, {1488, 1496}) ? 64 : 128};
  if (map == "map6_s01") return {one_of(n, {1488, 1496}) ? 64 : first_cast};
  if (map_is(map, {"map3_s04", "map4_s04", "map7_s00"})) return {n == 1639 ? 64 : 128};
  if (map_is(map, {"map3_s00", "map5_s02", "map5_s03"})) return n == 1492 ? Loudness{255, 2} : Loudness{};
  if (map == "map6_s04") {
    if (one_of(n, {1620, 1621, 1631, 1632})) return {64};
    return {one_of(n, {1622, 1638}) ? 192 : 128};
  }
  if (map == "map7_s03") {
    if (one_of(n, {1539, 1674, 1675})) return {32};
    return {n == 1622 ? 192 : 128};
  }
  return {};
}

}  // namespace

void place_root(world::World& world, Character& slot) {
  auto* model = models::model_of(world.chars.models, slot.kind);
  if (!model) return;
  maths::Matrix r{};
  maths::rotation(r, world.data->tables.sine, {slot.rotation[0], slot.rotation[1], slot.rotation[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  if (model->bones.list.empty()) model->bones.list.emplace_back();
  auto& root = model->bones.list[0];
  root.rotation = r;
  // Slot positions are sixteen times finer than the bones' units: 4096 becomes 256. The shift
  // rounds down, so -1 stays -1 and does not become 0.
  for (int j = 0; j < 3; ++j) root.translation[j] = slot.position[j] >> 4;
  root.fresh = 0;
}

void play_animation(world::World& world, Character& slot, const anim::playback::StatusRow& row) {
  auto* model = models::model_of(world.chars.models, slot.kind);
  if (!model || !model->anim) return;
  place_root(world, slot);
  // The root has been placed by now, so a slot with this word set still moves and turns its model;
  // only the playing of the pose is left out.
  if (slot.npc.words[npc::DRIVEN_WORD] != 0) return;
  anim::playback::PoseSource source;
  source.anim = model->anim;
  anim::playback::play(slot.anim, row, source, model->bones, world.clock.delta_time, nullptr, nullptr);
}

void arm_by_status(combat::Attack& a, std::uint8_t status) {
  if (status & 1) {
    // Arming only from phase 0 keeps a later phase, and its counters, from being restarted on
    // every step of an odd status. Status 8, 9, 9, 10 clears, arms, leaves alone and clears.
    if (a.phase == 0) {
      a.phase = 1;
      a.shots_fired = 0;
      a.progress = 0;
    }
  } else {
    a.phase = 0;
    a.shots_fired = 0;
    a.progress = 0;
  }
}

std::int32_t play_anim_sound(world::World& world, AnimSounds& sounds, Character& slot, std::int32_t status,
                             std::int32_t keyframe, std::int32_t sound) {
  if (slot.anim.status != status) return 0;
  auto& marks = slot.npc.words[npc::MARKS_WORD];
  // Being before the keyframe rearms the sound. For keyframe 40, steps at 38, 41, 42 and then 3
  // after a loop clear the mark, play, stay silent and clear it again. The mark is one bit for the
  // whole slot, so sounds checked in the same step share it.
  if (keyframe > slot.anim.keyframe) {
    marks &= ~npc::SOUND_PLAYED;
    return 0;
  }
  if (marks & npc::SOUND_PLAYED) return 0;
  const Loudness l = loudness(world.map.name, sound);
  sounds.play_at_with_pitch(sound, slot.position, l.volume, 0, l.option);
  marks |= npc::SOUND_PLAYED;
  return 1;
}

}  // namespace game::chars::enemy
