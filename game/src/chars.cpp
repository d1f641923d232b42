// The character slots' step (the kinds' loads, each live slot's routine,
// the radio's static) and their named values.
#include "game/src/chars.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "game/src/maps/places.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars {

// Grows the slot list so that `index` exists and marks that slot used, leaving its kind and other
// fields as they are. A call on an existing slot only sets `used`. Growing may move the slots, so
// take a Character reference afresh after a call that can reach this.
void reserve_place(world::World& world, std::size_t index) {
  auto& slots = world.chars.slots;
  if (slots.size() <= index) slots.resize(index + 1);
  slots[index].used = 1;
}

namespace {

// The distance measure between two points: squares of the 1/64-scale offsets over 4096.
std::uint32_t measure(std::int32_t x, std::int32_t z, std::int32_t px, std::int32_t pz) {
  // The shift comes before the subtraction and each square is divided by itself, so small offsets
  // vanish. An offset of 0x28000 along one axis becomes 2560, its square 6553600, and the measure
  // 1600. The squares are taken in 64 bits because a scaled offset past 46340 would overflow 32.
  const std::int64_t dx = (x >> 6) - (px >> 6), dz = (z >> 6) - (pz >> 6);
  return static_cast<std::uint32_t>(((dx * dx) >> 12) + ((dz * dz) >> 12));
}

// These limits are compared with `measure`, so they grow with the square of the distance. The
// lengths beside them are the offsets along one axis that give them: 0x18000 scales to 1536, and
// 1536 squared over 4096 is 576.
constexpr std::uint32_t FAR = 1600;  // 0x28000
constexpr std::uint32_t FAR_DEFEATED = 576;  // 0x18000
// The test is strictly less than this. A scaled offset of 962 along one axis measures 225 and is
// seen, while 963 measures 226 and is not, so the edge lies near 61600 units.
constexpr std::uint32_t SEEN = 226;
constexpr std::int32_t KILLS_CAP = 4000;

// The cells are 0x28000 wide and the bias of 0xA0000 is four of them, so 0 falls in cell 4 and -1
// in cell 3. From -0xA0000 up the dividend is not negative, and truncating division then agrees
// with rounding down. The sum is taken in 64 bits so that it cannot overflow.
std::int32_t cell_of(std::int32_t v) { return static_cast<std::int32_t>((std::int64_t{v} + 0xA0000) / 0x28000); }

// The three nearest creatures that may feed the radio.
struct Near {
  // -1 marks an empty entry; the radio tests it before it takes the slot.
  std::int32_t slot = -1;
  // The starting measure is also the radio's range: `enter_near` takes only smaller ones, so a
  // creature measuring 1024 (0x20000 units along one axis) or more never enters, even when the
  // list is empty.
  std::uint32_t measure = 1024;
  std::int32_t x = 0, z = 0;
};

// Keeps the list sorted, nearest first, by moving the farther entries back before the new one is
// written. With measures 100, 300 and an empty 1024, a new 200 gives 100, 200, 300. The
// comparisons are strict, so at equal measures the creature entered earlier stays ahead.
void enter_near(std::array<Near, 3>& near, const Near& n) {
  if (n.measure < near[0].measure) {
    near[2] = near[1];
    near[1] = near[0];
    near[0] = n;
  } else if (n.measure < near[1].measure) {
    near[2] = near[1];
    near[1] = n;
  } else if (n.measure < near[2].measure) {
    near[2] = n;
  }
}

// Frees the slot in place: the list keeps its length, so the other slots keep their indices while
// `update` walks it. The spawn point's mark is cleared as well, and the list of marks is grown
// first if it does not reach that far. A negative spawn point has no mark to clear.
void let_go(Chars& chars, Character& c) {
  c.kind = 0;
  c.used = 0;
  if (c.spawn_point >= 0) {
    const auto n = static_cast<std::size_t>(c.spawn_point);
    if (chars.spawned.size() <= n) chars.spawned.resize(n + 1);
    chars.spawned[n] = 0;
  }
}

// The box on three map kinds where the room flags word reads 4 while a routine runs.
bool in_flag_box(std::int32_t kind, std::int32_t x, std::int32_t z) {
  // The cast turns an offset below the box into a huge unsigned number, so one comparison checks
  // both ends of a range. On kinds 3 and 4, x runs from -0x64000 to -0x5E800 and a value one lower
  // becomes 0xFFFFFFFF and fails. The sums are 64-bit so that they cannot overflow before the
  // cast.
  const auto u = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
  if (kind == 3 || kind == 4) return u(std::int64_t{x} + 0x64000) <= 0x5800 && u(std::int64_t{z} + 0x464CC) <= 0x84CC;
  if (kind == 0) return u(std::int64_t{x} - 0xBF999) <= 0x7333 && u(std::int64_t{z} + 0x60000) < 0x5B35;
  return false;
}

// Counts a defeat once per character. It needs health below 1, damage pending and DEFEAT_COUNTED
// still clear; comparing both masked bits with DAMAGE_PENDING alone checks the two flags together.
// It runs after the routine, so it sees the health the routine left.
void count_defeat(world::World& world, Character& c) {
  if (c.health >= 1 || (c.flags & (DAMAGE_PENDING | DEFEAT_COUNTED)) != DAMAGE_PENDING) return;
  auto& stats = world.save.stats;
  // The count stops at the cap instead of wrapping: 3998 becomes 3999, 3999 becomes 4000, and
  // anything higher is brought back to 4000.
  const auto raise = [](std::uint16_t& v) { v = static_cast<std::uint16_t>(v >= KILLS_CAP - 1 ? KILLS_CAP : v + 1); };
  // Attacks numbered above 38 raise neither count, yet the character is still marked as counted
  // below, so a later hit by another attack cannot add it.
  if (c.attack_received <= 38) {
    const auto& kinds = world.data->tables.attack_kinds;
    // The index is checked at both ends before the table is read. A negative number or one past
    // the table is not a shot, so it goes to the fight kills.
    const bool shot = c.attack_received >= 0 && static_cast<std::size_t>(c.attack_received) < kinds.size() &&
                      kinds[static_cast<std::size_t>(c.attack_received)].hurt_kind == 3;
    raise(shot ? stats.shot_kills : stats.fight_kills);
  }
  c.flags |= DEFEAT_COUNTED;
}

// The attack a routine did not hold this step ends.
void end_attack(Character& c) {
  // `update` clears ATTACKING before the routine and calls this only if the bit is still clear
  // afterwards, so an attack lasts as long as the routine sets the bit again in each step.
  c.attack.hit_ids.clear();
  c.attack.hit_mask = 0;
  c.attack.progress = 0;
  c.attack.phase = 0;
  c.attack.shots_fired = 0;
  // The bit is set again after the reset, so it reads set after this point whether or not an
  // attack was held. Clear means "not held" only between the routine and this call.
  c.flags |= ATTACKING;
}

// Adds the character's record for this tick from the bones its routine has just posed. The bones
// belong to the kind, so this must run before another character of the same kind is posed. Without
// a model, or when `draw_model` gives no record, nothing is added.
void draw(world::World& world, std::size_t j) {
  Character& c = world.chars.slots[j];
  // The mark is taken and cleared before the early returns, so it is used up by this call even
  // when nothing is drawn and cannot show up on a later record.
  const std::uint8_t jumped = c.jumped;
  c.jumped = 0;
  models::KindModel* model = models::model_of(world.chars.models, c.kind);
  if (model == nullptr) return;
  // The key is made from the character's id, not its slot index. `draw_parasite` rebuilds the same
  // key to find this record again.
  auto record = models::draw_model(world.data->tables3d.characters, model->ready, model->name, model->skeleton,
                                   model->bones, c.kind, static_cast<std::uint16_t>(c.fade), c.palette,
                                   models::key_of(models::CHARACTER_TAG, c.id));
  if (!record) return;
  record->jumped = jumped;
  record->mode = model->mode;
  record->shade = models::shade_of(world.data->tables3d.characters, c.kind, model->shade, model->mode);
  world.chars.drawn.add(static_cast<std::uint32_t>(world.clock.ticks), std::move(*record));
}

constexpr std::int32_t COMPANION = 24;  // the companion fought as a creature
constexpr std::int32_t PARASITE = 43;

// Handed to the parasite's playback as its speed function. It ignores its argument, so the null
// passed along with it is never read.
std::int32_t no_speed(void*) { return 0; }

// The parasite in the companion's back (slot j, kind 24): posed on her chest
// bone, played through row 3 of the map's "parasite" table and drawn with her.
void draw_parasite(world::World& world, std::size_t j) {
  auto& chars = world.chars;
  on_back::OnBack& back = chars.on_back;
  // Models, animation, settings and the made back must all be present. Until then the function
  // leaves before it touches the playback, so the parasite still begins at its first keyframe once
  // everything has arrived.
  if (!back.parasite_models || !back.parasite_anim || !back.settings || !back.parasite_made) return;
  const auto* record = world.data->map(world.map.name);
  const auto table = record ? record->anim_table("parasite") : std::nullopt;
  // Row 3 is read next, so the table must exist and hold at least four rows; otherwise the
  // parasite is not drawn in this step.
  if (!table || *table >= chars.map_anims.size() || chars.map_anims[*table].size() < 4) return;
  const anim::playback::StatusRow row = chars.map_anims[*table][3];
  models::KindModel* her = models::model_of(chars.models, COMPANION);
  if (her == nullptr) return;
  // Her bones are the shared ones of kind 24, so the chest is read here, right after her own
  // routine, while they still hold her pose.
  const models::BoneWorld chest = models::bone_world(her->bones, 1);
  // The start is set once and the playback then carries on from step to step, since it lives in
  // the shared back and not in the slot. A negative start keyframe counts as 0. Time is the
  // keyframe times 4096, so keyframe 5 starts at 20480.
  if (!back.parasite_started) {
    back.parasite_started = true;
    const std::int32_t first = std::max<std::int32_t>(row.start_keyframe, 0);
    back.parasite_play.keyframe = static_cast<std::int16_t>(first);
    back.parasite_play.time = first * 4096;
  }
  auto& bones = back.parasite_bones;
  if (bones.list.empty()) bones.grow(1);
  // Placed in the cut hole: the placement frame (size included) on her chest
  // bone. The made back cuts its hole where the parasite, placed by the
  // back's seven numbers, breaks through her skin, and its made meshes carry
  // normals divided by that size; posed by any other frame it would stand
  // off its hole and be lit wrongly.
  maths::Matrix turn{};
  // The placement holds nine matrix values row by row, then three offsets. The matrix goes to 4096
  // for 1.0 and the offsets to 256 for 1.0, so 0.5 becomes 2048 in the first and 128 in the
  // second. `lround` rounds to the nearest number, where a plain cast would cut toward zero.
  std::array<std::int32_t, 3> at{};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) turn[i][k] = static_cast<std::int32_t>(std::lround(back.placement.m[3 * i + k] * 4096.0f));
    at[i] = static_cast<std::int32_t>(std::lround(back.placement.m[9 + i] * 256.0f));
  }
  // The root becomes the chest's frame times the placement: the rotations are multiplied, and the
  // offset is turned by the chest before the chest's own position is added. The three products are
  // summed in 64 bits and shifted once, so rounding happens once and not per term.
  auto& root = bones.list[0];
  for (int r = 0; r < 3; ++r) {
    std::int64_t moved = 0;
    for (int c = 0; c < 3; ++c) {
      root.rotation[r][c] = anim::bones::clamped_product(chest.rotation, turn, r, c);
      moved += std::int64_t{chest.rotation[r][c]} * at[c];
    }
    root.translation[r] = maths::add(chest.translation[r], static_cast<std::int32_t>(moved >> 12));
  }
  // The list keeps its bones between steps, so the marks of the last pose are cleared before the
  // playback poses them again.
  for (auto& b : bones.list) b.fresh = 0;
  anim::playback::PoseSource source;
  source.anim = back.parasite_anim;
  anim::playback::play(back.parasite_play, row, source, bones, world.clock.delta_time, nullptr, no_speed);
  const Character& c = chars.slots[j];
  // The fade is taken from the companion's slot so that both fade together. Her id is used again
  // under another tag, which keeps the two records' keys apart.
  auto drawn = models::draw_model(world.data->tables3d.characters, true, back.parasite_name(), back.parasite_skeleton,
                                  bones, PARASITE, static_cast<std::uint16_t>(c.fade), 0,
                                  models::key_of(models::PARASITE_TAG, c.id));
  if (!drawn) return;
  const auto step = static_cast<std::uint32_t>(world.clock.ticks);
  drawn->jumped = 0;
  // Her record is there only if `draw` added it in this step, so the frame is compared first;
  // records from an earlier tick would carry old marks. When hers is found, its jump mark and
  // shade are copied so that both are shown alike. Otherwise the parasite keeps its own shade and
  // no jump.
  if (chars.drawn.frame == step) {
    const std::uint64_t hers = models::key_of(models::CHARACTER_TAG, c.id);
    for (const auto& other : chars.drawn.records) {
      if (other.key != hers) continue;
      drawn->jumped = other.jumped;
      drawn->shade = other.shade;
      break;
    }
  }
  chars.drawn.add(step, std::move(*drawn));
}

// The companion's back after her slot was drawn: torn once the parasite has
// broken out (kinds 26, 27 after story flag 449; kind 24 in the fight once
// flag 462 is set and a parasite is about or was), else the parasite in it.
void companion_back(world::World& world, std::size_t j) {
  // This runs even when the slot was not visible and so not drawn. The kind is read here, after
  // the routine, which may have changed it.
  const std::int32_t kind = world.chars.slots[j].kind;
  if (kind == 26 || kind == 27) {
    if (world.save.story_flag(449)) on_back::torn_back(world, j, true);
    return;
  }
  if (kind != COMPANION) return;
  auto& back = world.chars.on_back;
  const auto& slots = world.chars.slots;
  const bool parasite_about =
      std::any_of(slots.begin(), slots.end(), [](const Character& s) { return s.used != 0 && s.kind == PARASITE; });
  // The state holds itself once reached. With flag 462 set and a parasite in some slot it becomes
  // true, and it stays true after that slot is emptied. If the flag reads clear in a later step it
  // drops back to false, and a parasite must be about again.
  back.fight_saved = world.save.story_flag(462) && (parasite_about || back.fight_saved);
  on_back::torn_back(world, j, back.fight_saved);
  if (!back.fight_saved) draw_parasite(world, j);
}

// The radio's static: two voices follow the two nearest creatures.
void radio(world::World& world, const std::array<Near, 3>& near, bool open) {
  // A creature in the third place is enough to raise the noise flag, though the voices below look
  // only at the first two entries.
  const bool any = near[0].slot != -1 || near[1].slot != -1 || near[2].slot != -1;
  const bool on = (world.save.item_toggles & 1) != 0;
  world.sound.requests.radio_noise = any && on;
  if (!on) return;
  auto& words = world.sound.room_state;
  // Each voice's word holds the followed slot in its high half and the same number again in its
  // low half, with -1 in both for a silent voice. The low half tells whether the voice was
  // sounding after the last step.
  const auto played = [&words](int v) { return static_cast<std::int32_t>(words[v] & 0xFFFFFFFF); };
  std::array<std::int32_t, 2> follows{};
  std::array<int, 2> entry{};
  // First, each voice keeps its creature if that one is still among the two nearest, whatever its
  // place. If voice 0 follows slot 7 and the order is now 3, 7, it stays on 7 with entry 1.
  // Without this pass the voices would trade creatures whenever the two changed order.
  for (int v = 0; v < 2; ++v) {
    const auto f = static_cast<std::int32_t>(words[v] >> 32);
    follows[v] = -1;
    for (int e = 0; e < 2; ++e) {
      if (f != -1 && near[e].slot == f) {
        follows[v] = f;
        entry[v] = e;
        break;
      }
    }
  }
  // Then a free voice takes the nearest creature the other voice does not follow. Both voices must
  // have been through the first pass, or voice 0 could take the one voice 1 is about to keep. With
  // one creature near and voice 1 on it, voice 0 stays at -1.
  for (int v = 0; v < 2; ++v) {
    if (follows[v] != -1) continue;
    for (int e = 0; e < 2; ++e) {
      if (near[e].slot != -1 && near[e].slot != follows[1 - v]) {
        follows[v] = near[e].slot;
        entry[v] = e;
        break;
      }
    }
  }
  for (int v = 0; v < 2; ++v) {
    const std::uint16_t sound = v == 0 ? 1321 : 1322;
    const bool playing = played(v) != -1;
    // A voice that has just found a creature is only requested here; balance and attenuation are
    // first sent in the next step, when its word reads as playing. A voice that moves from one
    // creature to another goes on sounding and is given the new position.
    if (!playing && follows[v] != -1) {
      sound::requests::tasks::request(world, sound);
    } else if (playing && follows[v] == -1) {
      sound::requests::stop(world, sound);
    } else if (playing) {
      const Near& n = near[static_cast<std::size_t>(entry[v])];
      const std::int32_t balance = sound::requests::sfx::stereo_balance(world, {n.x, 0, n.z});
      // Measures in the list are below 1024, so the shift by 12 stays within 22 bits. An open map
      // shifts the root one bit further, so the same distance gives about half the attenuation
      // there.
      const auto root = static_cast<std::int32_t>(maths::isqrt(n.measure << 12));
      const std::int32_t attenuation = std::clamp(root >> (open ? 9 : 8), 0, 255);
      sound::requests::sfx::update_playing(world, sound, balance, attenuation, 0);
    }
    // Both halves go through an unsigned 32-bit cast, since a sign-extended -1 in the low half
    // would overwrite the high one. Slot 5 is stored as 0x0000000500000005 and no slot as all
    // ones.
    words[v] = (std::uint64_t{static_cast<std::uint32_t>(follows[v])} << 32) | static_cast<std::uint32_t>(follows[v]);
  }
}

}  // namespace

// Finishes the loads first so that a model that has just arrived can be used in this step, then
// takes each slot through distance, flags, routine, defeat, attack and drawing, and runs the radio
// last, when the list of near creatures is complete. The player's position is read once, so a
// routine that moves the player does not change the distances of later slots.
void update(world::World& world, StepIo& io) {
  models::finish_loads(world, io.loads);
  on_back::load(world, io);
  const std::int32_t px = world.corve.x, pz = world.corve.z;
  const auto* record = world.data->map(world.map.name);
  // A map without a record counts as kind 0 and as open, so the radio's cell test is skipped
  // there.
  const std::int32_t map_kind = record ? record->kind : 0;
  const auto* kind = record ? world.data->maps.kind_of(*record) : nullptr;
  const bool open = kind == nullptr || !kind->closed();
  const auto& camera = world.camera.eye;
  const bool from_player = (world.camera_mode & 2) != 0;
  std::array<Near, 3> near{};
  // The size is read again on each pass because a routine may add slots; those added behind the
  // current one are stepped in the same update.
  for (std::size_t j = 0; j < world.chars.slots.size(); ++j) {
    {
      // The reference lives only inside this block. The routine below may grow the list and move
      // its elements, so the code after it goes back to the index.
      Character& c = world.chars.slots[j];
      // Empty slots and kind 44 are passed over entirely: no flags, routine, defeat count or
      // drawing.
      if (c.kind == 0 || c.kind == 44) continue;
      // Only these kinds are let go by distance, feed the radio and get their visibility here. For
      // the others `visible` keeps the value it already has.
      if (c.kind >= 1 && c.kind <= 24) {
        const std::int32_t x = c.position[0], z = c.position[2];
        const std::uint32_t m = measure(x, z, px, pz);
        bool far_cell = false;
        if (c.health >= 1 && (c.flags & NOT_FOR_RADIO) == 0) {
          // On a closed map a creature is heard only from the player's own cell, however near it
          // is beyond the cell's edge. On an open map the measure alone decides.
          if (open || (cell_of(x) == cell_of(px) && cell_of(z) == cell_of(pz))) {
            enter_near(near, Near{static_cast<std::int32_t>(j), m, x, z});
          } else {
            far_cell = true;
          }
        }
        // The shorter reach needs an open map and health below 0; at exactly 0 the long one still
        // holds. At measure 600 on an open map, a creature with health -5 is let go and one with
        // health 20 stays.
        const std::uint32_t reach = open && !far_cell && c.health < 0 ? FAR_DEFEATED : FAR;
        // A creature entered for the radio above cannot be let go here: it measures less than 1024
        // and has health, so its reach is 1600. The near list therefore never names a slot freed
        // in this pass.
        if (m > reach) {
          let_go(world.chars, c);
          continue;
        }
        // With bit 2 of the camera mode set, the distance is taken from the player, otherwise from
        // the camera's eye. The routine runs either way; the result decides the drawing further
        // down.
        c.anim.visible = (from_player ? m : measure(x, z, camera[0], camera[2])) < SEEN ? 1 : 0;
      }
      c.anim.unlocked = 1;
      c.flags &= static_cast<std::uint16_t>(~ATTACKING);
      // The mark is made anew from the damage in each step, before the routine can use the damage
      // up, and `count_defeat` relies on it afterwards.
      if (c.damage > 0) {
        c.flags |= DAMAGE_PENDING;
      } else {
        c.flags &= static_cast<std::uint16_t>(~DAMAGE_PENDING);
      }
    }
    // The kind's bones are posed for this character afresh: they are shared
    // by every character of the kind, and the last one drawn left them fresh.
    if (models::KindModel* model = models::model_of(world.chars.models, world.chars.slots[j].kind)) {
      for (auto& b : model->bones.list) b.fresh = 0;
    }
    // The word is saved, changed for the routine and put back before the stop check, so an early
    // return leaves it whole as well. In the box, bit 2 is cleared and bit 4 set with the others
    // kept, so 0x12 reads as 0x14. The player's position decides, not the creature's. What a
    // routine writes to this word is lost.
    const std::uint32_t room_flags = world.map.room_flags;
    if (in_flag_box(map_kind, px, pz)) world.map.room_flags = (room_flags & ~2u) | 4u;
    if (const auto routine = maps::places::routine_of(maps::places::current(world), world.chars.slots[j].kind)) {
      run_update(world, io, j, *routine);
    }
    world.map.room_flags = room_flags;
    // A stopped world ends the update at once: this slot is not counted or drawn, later slots are
    // not stepped, and the radio keeps its last state.
    if (world.stopped) return;
    // The routine may have grown or emptied the list.
    if (j >= world.chars.slots.size()) break;
    // The slot is fetched again and may hold another kind by now. The defeat is counted before the
    // attack is ended and the slot drawn, and the back comes last because the parasite copies
    // marks from the record just added.
    Character& c = world.chars.slots[j];
    count_defeat(world, c);
    if ((c.flags & ATTACKING) == 0) end_attack(c);
    if (c.anim.visible != 0) draw(world, j);
    companion_back(world, j);
  }
  radio(world, near, open);
}

// ---- the named values ---------------------------------------------------------

namespace {

using engine::named::Value;
using List = std::vector<Value>;

// Numbers are widened with their field's own signedness.
template <typename T>
Value num(T v) {
  // A `std::uint16_t` of 0xFFFF gives 65535 and a `std::int16_t` with the same bits gives -1.
  return Value(static_cast<std::int64_t>(v));
}

template <typename T, std::size_t N>
Value list(const std::array<T, N>& a) {
  List out;
  out.reserve(N);
  for (const T& v : a) out.push_back(num(v));
  return Value(std::move(out));
}

// For nested arrays this overload is the more specialised match, and each row goes through the
// flat one. That one has to stand above it, because lookup by argument type would not search this
// namespace for a `std::array`.
template <typename T, std::size_t N, std::size_t M>
Value list(const std::array<std::array<T, M>, N>& a) {
  List out;
  out.reserve(N);
  for (const auto& row : a) out.push_back(list(row));
  return Value(std::move(out));
}

// The numbers carry no names of their own, so a reader depends on their order; a new field belongs
// at the end.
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

// Holds a reference to the list it fills, so it must not outlive it. Names are joined and appended
// without a check for duplicates, so the callers keep them distinct.
struct Out {
  engine::named::Values& values;
  std::string prefix;
  void operator()(std::string_view name, Value v) { values.emplace_back(prefix + std::string(name), std::move(v)); }
};

// Whole numbers under `prefix` + their names, in the order given.
void fields(Out& o, std::string_view prefix, std::initializer_list<std::pair<const char*, std::int64_t>> list) {
  // The two prefixes add up: an `Out` for "chars.3." with the prefix "dimmet." and the name
  // "timer" gives "chars.3.dimmet.timer".
  for (const auto& [name, v] : list) o(std::string(prefix) + name, num(v));
}

// Writes the state that a whole kind shares, held once in `Chars` and not per slot. These names
// therefore appear even when no such creature is alive.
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

// One list per table, in the same order as the indices `draw_parasite` uses. A row is duration,
// start and end, with the word "variable" in the first place when its `variable` field is 1, so a
// reader must accept text or a number there.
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

// One flat list: ten numbers, then the components of the seven points in the order below. The ids
// of those already hit are not included, only the mask.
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
  // Called through `std::visit` with the slot's own `Out`, so the names begin with "chars." and
  // the slot's index. `std::visit` needs a call for every alternative, so a new kind of extras
  // must get an overload here before this compiles; one without fields does nothing, as `None`
  // does.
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
    // Arrays cannot pass through `fields`, which takes whole numbers only, so they are added one
    // at a time after it.
    o("air_skrell.target", list(e.target));
    o("air_skrell.head_target", list(e.head_target));
    o("air_skrell.waypoint", list(e.waypoint));
    o("air_skrell.turn_speed", list(e.turn_speed));
  }
  void operator()(const extras::Varrow& e) const {
    fields(o, "varrow.",
           {{"target_x", e.target_x},
            {"target_z", e.target_z},
            {"timer", e.timer},
            {"prowl_time", e.prowl_time},
            {"flags", e.flags},
            {"last_heading", e.last_heading},
            {"bend", e.bend},
            {"step_x", e.step_x},
            {"step_z", e.step_z},
            {"goal", e.goal},
            {"spin", e.spin},
            {"from_keyframe", e.from_keyframe},
            {"sound_timer", e.sound_timer},
            {"pace", e.pace},
            {"sound", e.sound},
            {"sound_cue", e.sound_cue},
            {"left_step", e.left_step},
            {"right_step", e.right_step}});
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
    // The "upper" values are a second animation state kept in the extras; the slot's own is
    // written by `slot_values` under "anim.".
    fields(o, "monster_vessa.",
           {{"upper.status", e.upper.status},
            {"upper.time", e.upper.time},
            {"upper.keyframe", e.upper.keyframe},
            {"upper.alpha", e.upper.alpha},
            {"upper.map_status_start", e.upper.map_status_start},
            {"upper.unlocked", e.upper.unlocked},
            {"upper.visible", e.upper.visible},
            {"upper.counter", e.upper.counter},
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

// The names use the slot's index, which may pass to another character later. To follow one
// character over several steps, compare its "id" value as well.
void slot_values(engine::named::Values& values, std::size_t j, const Character& c) {
  Out o{values, fmt::format("chars.{}.", j)};
  // The flags are cast to signed 16 bits, so a word with its top bit set is shown as a negative
  // number: 0x8000 reads as -32768.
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
  // The shape's kind is appended after its values, so it is the last number of the list. The extra
  // rows are a list of their own and may be empty.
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
  // The 32-bit words come first and the 16-bit halves follow in the same list, with nothing to
  // mark where one ends.
  List npc;
  for (std::int32_t v : c.npc.words) npc.push_back(num(v));
  for (std::int16_t v : c.npc.halves) npc.push_back(num(v));
  o("npc", Value(std::move(npc)));
  o("attack", attack_values(c.attack));
  // Only the extras the slot holds now are written, so the set of names differs from slot to slot
  // and can change when a slot is used again.
  std::visit(ExtrasValues{o}, c.extras.value);
}

}  // namespace

// Builds the whole list afresh from a world it does not change: the single values, the state
// shared by kinds, the animation tables, the count and then each slot. Freed slots are listed too,
// so "chars.count" is the length of the list, not the number of living characters.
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

namespace game::chars::models {
// Passes on to the overload that takes the load list itself, for callers that hold the whole
// step's `io`.
void ask_model(world::World& world, StepIo& io, std::int32_t kind) { ask_model(world, io.loads, kind); }
}  // namespace game::chars::models
