/*
 * Runs one frame for one slot and holds the helpers the other modules share. A slot in control
 * state 0 is set up first; then last frame's sound requests play, the flag word is rebuilt, the
 * timer counts down, and sensing prepares the handler of the current state. Flight, body, strike
 * and shape follow. The order matters: sounds are read from the flag word before the rebuild drops
 * their bits.
 */
#include "game/src/chars/air_skrell/mod.hpp"

#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/map/rooms.hpp"
#include "game/src/sound/requests.hpp"

namespace game::chars::air_skrell {

using namespace detail;

namespace {

constexpr std::uint32_t bit(int n) { return 1u << n; }

bool no_floor(std::int32_t kind) { return kind == 0 || kind == 7 || kind == 12; }

// Plays the requests the last frame left in the flag word.
void sound_step(world::World& w, const Tables& t, std::size_t slot) {
  Character& c = slot_of(w, slot);
  std::uint32_t f = fields(w, slot).flags;
  if (f & bit(16)) return;
  // Bits 3 and 6 share one voice: 6 when health is below 1, otherwise 3. f is a local copy, so the
  // slot's own word keeps what was asked.
  if (f & (bit(3) | bit(6))) f = (f & ~(bit(3) | bit(6))) | (c.health < 1 ? bit(6) : bit(3));
  if (f & bit(28)) {
    // update_flags() turns bit 6 into the latch bit 28, so once that cry has played, requests 2 to
    // 6 stay silent.
    f &= ~0x7Cu;
  } else if (f & bit(6)) {
    f &= ~0x3Cu;
    // The looping cry is keyed off; 1280 names no effect.
    const std::uint32_t n = t.sounds.size() >= 3 ? t.sounds[2].sound : 0;
    if (n != data::FIRST_EFFECT) sound::requests::stop(w, n);
  }
  // Only bits 0 to 8 are requests; the pose bits above never sound.
  const std::size_t count = std::min<std::size_t>(t.sounds.size(), 9);
  for (std::size_t i = 0; i < count; ++i) {
    if (f & bit(static_cast<int>(i))) {
      sound::requests::sfx::play_at_with_pitch(w, t.sounds[i].sound, c.position, t.sounds[i].loudness, 0);
    }
  }
}

void set_up(world::World& w, const Tables& t, std::size_t slot) {
  {
    Character& c = slot_of(w, slot);
    c.health = maths::add(maths::mul(rand12(w), c.kind == 3 ? 300 : 100), 0x17C000);
    if (w.save.difficulty < 0) c.health = maths::sub(c.health, maths::mul(rand12(w), 100));
    else if (w.save.difficulty > 0) c.health = maths::add(c.health, maths::mul(rand12(w), 100));
  }
  cafe::start(w, slot);
  update_flags(w, t.keyframe_flags, slot);
  // The second pass sees the first one's pose bits as old, so the edge bits 7, 8 and 10 don't fire
  // for the pose it starts in.
  update_flags(w, t.keyframe_flags, slot);
  Character& c = slot_of(w, slot);
  c.rotation[0] = c.rotation[2] = 0;
  Fields& f = fields(w, slot);
  c.push = {0, 0, 0};
  c.damage = 0;
  c.move_speed = c.fall_speed = 0;
  f.turn_speed = {0, 0, 0};
  f.head_turn = f.head_turn_speed = 0;
  c.heading = c.rotation[1];
  body::play(w, slot, 0);
  body::place_model(w, t, slot);
  body::fit_shape(w, t, slot);
  Character& after = slot_of(w, slot);
  after.position[1] = ground_height(w, after.position[0], after.position[2]);
  Fields& g = fields(w, slot);
  g.push_speed = 0;
  g.push_pitch = g.push_heading = 0;
}

// States 3 to 45 do nothing on map0_s01 and 46 to 51 do nothing elsewhere; 1 and 2 run on both.
void dispatch(world::World& w, const Tables& t, std::size_t slot) {
  const std::uint8_t state = slot_of(w, slot).control_state;
  const bool cafe_map = w.map.name == "map0_s01";
  if (state == 1) cafe::held(w, slot);
  else if (state == 2) cafe::fallen(w, t.moves, slot);
  else if (state >= 3 && state <= 17) { if (!cafe_map) on_foot::control(w, t.moves, slot, state); }
  else if (state >= 18 && state <= 32) { if (!cafe_map) hover::control(w, t.moves, slot, state); }
  else if (state >= 33 && state <= 45) { if (!cafe_map) glide::control(w, t, slot, state); }
  else if (state >= 46 && state <= 51) { if (cafe_map) cafe::first_meeting(w, t.moves, slot, state); }
}

}  // namespace

std::int32_t ground_kind(world::World& world, std::int32_t x, std::int32_t z) {
  map::rooms::floor_probe(world, world.save.map, x, z);
  return world.map.probe.ground;
}

std::int32_t ground_height(world::World& world, std::int32_t x, std::int32_t z) {
  return map::rooms::floor_probe(world, world.save.map, x, z);
}

std::uint32_t angles_to(const world::World& world, const Point& from, const Point& to) {
  const std::int32_t dx = maths::sub(to[0], from[0]), dy = maths::sub(to[1], from[1]), dz = maths::sub(to[2], from[2]);
  const std::int32_t heading = maths::atan2(dx, dz);
  const std::int32_t pitch = maths::atan2(dy, ground_distance(dx, dz));
  (void)world;
  // The casts to unsigned let negative angles wrap into their halves: heading -1024 and pitch 512
  // pack to 0x0200FC00.
  return (static_cast<std::uint32_t>(heading) & 0xFFFF) | (static_cast<std::uint32_t>(pitch) << 16);
}

void update_flags(world::World& world, std::span<const std::uint32_t> keyframe_flags, std::size_t slot) {
  Character& c = slot_of(world, slot);
  const std::int32_t key = c.anim.keyframe;
  const std::uint32_t k =
      key >= 0 && static_cast<std::size_t>(key) < keyframe_flags.size() ? keyframe_flags[static_cast<std::size_t>(key)] : 0;
  const std::int32_t x = c.position[0], y = c.position[1], z = c.position[2];
  const std::int32_t kind = ground_kind(world, x, z);
  const std::int32_t h = ground_height(world, x, z);
  Fields& f = fields(world, slot);
  const std::uint32_t old = f.flags;
  // y gets smaller as the creature rises. With a floor at 0, y = -500 still counts as near (not
  // below -614) yet is already high enough for the bit 9 test (below -409).
  const bool near = kind != 7 && std::int64_t{y} >= std::int64_t{h} - 614;
  std::uint32_t n = old & (bit(11) | bit(12) | bit(16) | bit(29) | bit(30) | bit(31));
  if ((old & bit(28)) || (old & bit(6))) n |= bit(28);
  // Requests 7 and 8 fire on the frame 0x80 appears in the keyframe flags, not while it stays; bit
  // 27 remembers it.
  if (!(old & bit(27)) && (k & 0x80)) {
    if ((k & 0x42) == 2) n |= bit(7);
    if ((k & 0x42) == 0x42) n |= bit(8);
  }
  if (std::int64_t{y} < std::int64_t{h} - 409 && !no_floor(kind)) {
    const std::uint32_t a = (old & 0x200000) | (k & 7);
    // Bit 9 marks the frame on which the low three pose bits become 0 or 4 after something else;
    // old bits 21 and 22 tell which of the two was there before.
    const bool air = (old & bit(22)) ? (a == 0 && (k & 3) == 0) : ((k & 3) == 0 && ((k & 7) == 4 || a == 0));
    if (air) n |= bit(9);
  }
  // Bit 10 marks the first frame of contact, since bit 13 in old still holds last frame's answer.
  if ((k & 1) && !(old & bit(13)) && kind != 0 && kind != 12 && near) n |= bit(10);
  if ((k & 1) && near) n |= bit(13);
  if (k & 1) n |= bit(17);
  if (!(k & 2)) n |= bit(18);
  if ((k & 0x42) == 2) n |= bit(19);
  if ((k & 0x42) == 0x42) n |= bit(20);
  if ((k & 7) == 0) n |= bit(21);
  if ((k & 7) == 4) n |= bit(22);
  if (!(k & 8) && (k & 3) == 0) n |= bit(23);
  if ((k & 8) && (k & 3) == 0) n |= bit(24);
  n |= ((k >> 4) & 3) << 25;
  if (k & 0x80) n |= bit(27);
  f.flags = n;
}

void update(world::World& world, engine::mixer::Mixer*, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto* record = world.data->map(world.map.name);
  if (!record || !record->air_skrell) return;
  const Tables& t = *record->air_skrell;
  // Cleared each frame, so the hold bits tested before the flight step must be raised again by a
  // step in between.
  world.chars.air_skrells.flags = 0;
  {
    Character& c = slot_of(world, slot);
    if (!no_floor(ground_kind(world, c.position[0], c.position[2]))) {
      fields(world, slot).ground_height = ground_height(world, c.position[0], c.position[2]);
    }
  }
  if (slot_of(world, slot).control_state == 0) set_up(world, t, slot);
  sound_step(world, t, slot);
  update_flags(world, t.keyframe_flags, slot);
  {
    Fields& f = fields(world, slot);
    const std::int64_t dt = std::max(world.clock.delta_time, 0);
    // Widened so that the unsigned timer stops at 0 instead of wrapping: 100 less a delta of 300
    // gives 0.
    f.timer = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{f.timer} - dt, 0));
  }
  senses::sense(world, t, slot);
  if (fields(world, slot).variant == 3) fields(world, slot).intent = 0;
  dispatch(world, t, slot);
  // Guards the steps below against a handler that stopped the world or left the index past the end
  // of the slot list.
  if (world.stopped || slot >= world.chars.slots.size()) return;
  const auto held = static_cast<std::uint32_t>(world.chars.air_skrells.flags);
  if (!(held & (bit(31) | bit(29))) && slot_of(world, slot).health >= 0) flight::step(world, t, slot);
  body::step(world, t, slot);
  cafe::attack(world, t, slot);
  body::fit_shape(world, t, slot);
}

}  // namespace game::chars::air_skrell
