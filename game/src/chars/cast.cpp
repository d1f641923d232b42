/*
 * Turns a command word in the slot into a status, a walking speed and movement. A step runs
 * `begin`, which calls `start` and then `speed_rule`; `end_step` then copies the speed and facing
 * into the movement fields, moves the member and plays its table. `state_step` is the latch
 * between them: `start` sets it to 1, and `done` or `become` puts it back to 0 so that the next
 * command can start.
 */
#include "game/src/chars/cast.hpp"

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/footsteps.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/data.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::cast {

void WorldAnimSounds::play_at_with_pitch(std::int32_t sound, const std::array<std::int32_t, 3>& at,
                                         std::int32_t volume, std::int32_t, std::int32_t option) {
  sound::requests::sfx::play_at_with_pitch(world, static_cast<std::uint32_t>(sound), at, volume, option);
}

// The first matching row wins. The pointer refers into the caller's table, so it is good only as
// long as that table lives.
const Command* find(std::span<const Command> table, std::int32_t command) {
  for (const auto& row : table) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

std::int16_t& walk_speed(Character& slot) { return slot.npc.halves[1]; }
std::int16_t& wanted_speed(Character& slot) { return slot.npc.halves[0]; }

// Clears words 0 to 3 only, so a done mark or footstep marks already in words 4 and 5 survive.
void set_up(Character& slot) {
  const std::int16_t kept = slot.shape.values[2];
  slot.shape.values.fill(0);
  slot.shape.values[2] = kept;
  std::fill(slot.npc.words.begin(), slot.npc.words.begin() + 4, 0);
  slot.control_state = 1;
  slot.state_step = 0;
  slot.shape.kind = 3;
}

// Without a table, or with a status past its rows, the status is still set and the command counts
// as started; only the time jump is skipped. Time is the keyframe times 4096, so keyframe 10 gives
// 40960.
void start(world::World& world, Character& slot, std::int32_t status, bool jump, std::optional<std::size_t> table) {
  if (slot.state_step != 0) return;
  slot.anim.status = static_cast<std::uint8_t>(status);
  slot.state_step = 1;
  if (!jump || !table || *table >= world.chars.map_anims.size()) return;
  const auto& rows = world.chars.map_anims[*table];
  if (static_cast<std::size_t>(status) >= rows.size()) return;
  const std::int16_t first = rows[static_cast<std::size_t>(status)].start_keyframe;
  slot.anim.time = std::int32_t{first} * 4096;
  slot.anim.keyframe = first;
}

void done(Character& slot) {
  if (slot.npc.words[DONE] == 0) return;
  slot.npc.words[COMMAND] = 0;
  slot.state_step = 0;
  slot.npc.words[DONE] = 0;
}

// The done mark is left as it is, unlike in `done`.
void become(Character& slot, std::int32_t command) {
  slot.npc.words[COMMAND] = command;
  slot.state_step = 0;
}

// The rates scale with t: at t = 136 `slow` is 1638. Walk then takes 4000 to 5120 in one step,
// since 5638 is clamped to the target, and Stop takes 5000 to 1724 and then to 0. Stop leaves a
// negative speed unchanged.
void speed_rule(std::int16_t& s, Speed rule, std::int32_t t) {
  const std::int32_t slow = t * 1638 / 136;
  std::int32_t v = s;
  const auto toward = [&](std::int32_t target, std::int32_t down, std::int32_t up) {
    if (v > target) v = std::max(v - down, target);
    else if (v < target) v = std::min(v + up, target);
  };
  switch (rule) {
    case Speed::Keep: return;
    case Speed::Stop: v = v > 0 ? std::max(v - 2 * slow, 0) : v; break;
    case Speed::Walk: toward(5120, t * 2048 / 136, slow); break;
    case Speed::Run: toward(16384, slow, t * 3072 / 136); break;
  }
  s = static_cast<std::int16_t>(v);
}

void begin(world::World& world, Character& slot, const Command& row, std::optional<std::size_t> anims) {
  start(world, slot, row.status, row.jump, anims);
  speed_rule(walk_speed(slot), row.speed, world.clock.delta_time);
}

Ground ground(world::World& world, std::size_t slot) {
  const auto fs = npc::ground_footsteps(world, slot);
  return {fs.sound, fs.walk_pitch, static_cast<std::int8_t>(fs.run_pitch)};
}

void footsteps(world::World& world, Io& io, std::size_t slot, std::int32_t s, std::int32_t k1, std::int32_t k2,
               std::uint32_t sound, std::int8_t pitch) {
  footsteps::npc_footsteps(world, io.sinks, slot, s, k1, k2, sound, pitch);
}

std::int32_t sound_at(world::World& world, Io& io, std::size_t slot, std::int32_t s, std::int32_t k, std::int32_t n) {
  return enemy::play_anim_sound(world, io.anim, world.chars.slots[slot], s, k, n);
}

// The mask also brings negative angles into range: -1 becomes 4095.
void wrap_facing(Character& slot) { slot.rotation[1] = static_cast<std::int16_t>(slot.rotation[1] & 0xFFF); }

// Heading and speed are copied in before the walk, so a change to either walking speed or facing
// must come before this call to count in the same step.
void end_step(world::World& world, Character& slot, std::optional<std::size_t> anims) {
  slot.heading = slot.rotation[1];
  slot.move_speed = walk_speed(slot);
  slot.fall_speed = maths::add(slot.fall_speed, world.clock.gravity);
  npc::turn_root(world, slot);
  npc::walk_flat(world, slot);
  npc::play(world, slot, anims);
}

void set_up_one_part(world::World& world, Character& slot, std::int32_t base, std::uint32_t last) {
  set_up(slot);
  const std::string_view place = world.map.name;
  if (auto* model = models::model_of(world.chars.models, place == "map7_s03" ? base + 1 : base)) {
    auto& skeleton = model->skeleton;
    // Both bounds are needed: `last` may exceed the slots that this model really has.
    for (std::uint32_t i = 0; i <= last && i < skeleton.count && i < skeleton.slots.size(); ++i) {
      skeleton.slots[i].hidden = i == 0 ? 0 : 1;
    }
  }
  if (place == "map7_s02") {
    if (auto* model = models::model_of(world.chars.models, base)) model->mode = 1;
  }
}

// The index within the map record's name list; `start` uses such an index on the running map's
// animation tables, so the two must keep the same order.
std::optional<std::size_t> table_named(const world::World& world, std::string_view name) {
  if (!world.data) return std::nullopt;
  const auto* record = world.data->map(world.map.name);
  if (record == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < record->anim_characters.size(); ++i) {
    if (record->anim_characters[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace game::chars::cast
