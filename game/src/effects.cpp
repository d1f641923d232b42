// The effects' frame, the slot-taking rule and the entry resets.
#include "game/src/effects.hpp"

#include <algorithm>

#include "engine/core/src/assets.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::effects {

namespace {

// The effect type codes that belong to one room (room entry and clearing free them).
bool room_owned(std::uint8_t code) {
  // The codes come from the five variants that `type_code` reads, and they share this one number
  // range. A new value given to any of them is judged here too, and one not listed outlives room
  // entry.
  switch (code) {
    case 1: case 2: case 3: case 15: case 16: case 17: case 20: case 21: case 22: return true;
    default: return false;
  }
}

// A picture taken from the loader counts when its pixel byte count is not
// zero and equals its data length.
bool take_whole(engine::loads::Loads& loads, engine::loads::LoadId load) {
  const auto picture = loads.take<engine::assets::Picture>(load);
  if (!picture) return false;
  // The first factor is widened to 64 bits, so the product is not cut short for large sizes. A 64
  // by 64 picture with one layer must hold 16384 bytes.
  const std::uint64_t bytes = std::uint64_t{picture->width} * picture->height * picture->layers * 4;
  return bytes != 0 && bytes == picture->texels.size();
}

// Settles a slot once. Clearing `asked` makes later calls return early, so `ready` keeps its
// verdict until the slot is asked again or reset. A picture that failed to load ends as answered
// but not ready.
void take_slot(world::World& world, engine::loads::Loads& loads, EffectPicture& p) {
  if (p.asked == 0 || !world.files.is_answered(p.ticket)) return;
  p.asked = 0;
  p.ready = take_whole(loads, p.load) ? 1 : 0;
}

// Null means the name has no slot of its own, and both callers then skip the slot work. The
// "flame" picture lives in the `alley` slot.
EffectPicture* picture_slot(Effects& fx, std::string_view name) {
  if (name == "flame") return &fx.alley;
  if (name == "glass") return &fx.glass;
  if (name == "wave_reflection") return &fx.wave_reflection;
  if (name == "shine") return &fx.shine;
  if (name == "fire_flakes") return &fx.fire_flakes;
  if (name == "water_drops") return &fx.water_drops;
  return nullptr;
}

// `found` turns false only when the character index lies past the slot list. Any target other than
// 1 means the player, who is always found.
std::array<std::int32_t, 3> body_point(const world::World& world, const BloodAnchor& a, bool& found) {
  found = true;
  if (a.target == 1) {
    if (a.character >= world.chars.slots.size()) {
      found = false;
      return {};
    }
    const auto& c = world.chars.slots[a.character];
    const auto& v = c.shape.values;
    return {c.position[0] + v[8], c.position[1] + v[3], c.position[2] + v[9]};
  }
  const auto& p = world.corve;
  const auto& v = p.shape.values;
  return {p.x + v[8], p.y + v[3], p.z + v[9]};
}

}  // namespace

// The returned slot still counts as free until the caller writes an effect into it, so fill it
// before taking another. An append can move the whole list, so references into `slots` must not be
// held across this call.
std::size_t take_effect_slot(world::World& world) {
  auto& fx = world.effects;
  const std::size_t n = fx.slots.size();
  std::size_t i = fx.slot_cursor < n ? fx.slot_cursor : 0;
  for (std::size_t tried = 0; tried < n; ++tried) {
    // With four slots, the cursor at 3, slot 3 busy and slot 0 free, the search wraps, returns 0
    // and leaves the cursor at 1.
    if (is_free(fx.slots[i])) {
      fx.slot_cursor = i + 1;
      return i;
    }
    if (++i == n) i = 0;
  }
  fx.slots.emplace_back(Free{});
  // This lies one past the last index of the grown list, so the next search starts again at 0.
  fx.slot_cursor = n + 1;
  return n;
}

void add_light_point(world::World& world, const std::array<std::int32_t, 3>& at, std::uint16_t size,
                     std::uint16_t spread, std::uint8_t flags) {
  // The slot is taken before the list is indexed, because taking it may grow the list.
  const std::size_t i = take_effect_slot(world);
  world.effects.slots[i] = LightPoints{.x = at[0] >> 4,
                                       .z = at[2] >> 4,
                                       .y = static_cast<std::int16_t>(at[1] >> 4),
                                       .size = size,
                                       .spread = spread,
                                       .flags = flags};
}

StepContext make_context(world::World& world) {
  auto& fx = world.effects;
  StepContext c;
  for (std::size_t i = 0; i < ANCHORS; ++i) c.anchor_deltas[i] = {};
  // The world-to-camera turn, as the console's drawing code holds it.
  const auto& m = world.view.console;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) c.matrix[r * 3 + k] = m[r][k];
  }
  const auto& eye = world.view.eye;
  // Scene units are world units divided by 16, here rounded down to a multiple of 256. A world x
  // of 100000 gives 6250 and then 6144, so the reference point moves in coarse steps and not with
  // each small movement.
  c.ref_x = (world.corve.x >> 4) & ~0xFF;
  c.ref_y = (world.corve.y >> 4) & ~0xFF;
  c.ref_z = (world.corve.z >> 4) & ~0xFF;
  // The differences are taken in 64 bits so that neither they nor the matrix products below
  // overflow.
  const std::array<std::int64_t, 3> d{std::int64_t{c.ref_x} - eye[0], std::int64_t{c.ref_y} - eye[1],
                                      std::int64_t{c.ref_z} - eye[2]};
  std::array<std::int32_t, 3> v{};
  for (std::size_t r = 0; r < 3; ++r) {
    // The matrix is fixed point with 4096 as one, hence the shift by 12. A row of 4096, 0, 0 and a
    // first difference of 300 give 300.
    const std::int64_t s = c.matrix[r * 3] * d[0] + c.matrix[r * 3 + 1] * d[1] + c.matrix[r * 3 + 2] * d[2];
    v[r] = maths::wrap(static_cast<std::uint32_t>(s >> 12));
  }
  c.view_x = v[0];
  c.view_y = v[1];
  c.view_z = v[2];
  c.projection = world.projection_distance;
  c.dt = world.clock.delta_time;
  c.gravity = world.clock.gravity;
  c.camera_x = maths::shl(eye[0], 4);
  c.camera_y = maths::shl(eye[1], 4);
  c.camera_z = maths::shl(eye[2], 4);
  c.shaped = (fx.look & 3) == 0 ? 1 : 0;
  c.long_blood = fx.long_lasting;
  return c;
}

// Order matters: answered pictures are settled first, then the anchors move and leave their deltas
// in the context that the slot step receives. The landing sounds are played after that step and
// then cleared.
void update(world::World& world, engine::loads::Loads& loads) {
  auto& fx = world.effects;
  // 1. the blood pictures
  for (auto it = fx.blood_pictures.begin(); it != fx.blood_pictures.end();) {
    if (!world.files.is_answered(it->ticket)) {
      ++it;
      continue;
    }
    // The name is copied because the erase below destroys the entry that holds it.
    const std::string name = it->name;
    const bool whole = take_whole(loads, it->load);
    it = fx.blood_pictures.erase(it);
    if (whole && std::find(fx.blood_arrived.begin(), fx.blood_arrived.end(), name) == fx.blood_arrived.end()) {
      fx.blood_arrived.push_back(name);
    }
  }
  // 2. the alley's and the glass picture
  take_slot(world, loads, fx.alley);
  take_slot(world, loads, fx.glass);
  // 3, 4. the acid pictures, asked once per World on the acid maps
  if (fx.acid_asked_once == 0 && (world.map.name == "map4_s03" || world.map.name == "map4_s05")) {
    // Set before the asks, so a refused request is not tried again on the next frame.
    fx.acid_asked_once = 1;
    for (const char* name : {"acid_add", "acid_subtract"}) {
      const std::string record = std::string("pictures3d/") + name;
      if (auto asked = files::queue::request_record<engine::assets::Picture>(world.files, loads, record)) {
        fx.acid_asked.push_back(AskedPicture{name, asked->load, asked->ticket});
      }
    }
  }
  for (auto it = fx.acid_asked.begin(); it != fx.acid_asked.end();) {
    if (!world.files.is_answered(it->ticket)) {
      ++it;
      continue;
    }
    fx.acid_ready = take_whole(loads, it->load) ? 1 : 0;
    it = fx.acid_asked.erase(it);
  }
  // 5. the boss bolt pictures, all at once; a picture that could not be
  // asked counts as missing
  auto& bolts = fx.bolts;
  if (!bolts.asked.empty() &&
      std::all_of(bolts.asked.begin(), bolts.asked.end(),
                  [&world](const files::Asked& a) { return world.files.is_answered(a.ticket); })) {
    // Emptying the member closes this branch until new pictures are asked, so the verdict is
    // reached once per batch.
    auto list = std::move(bolts.asked);
    bolts.asked.clear();
    bolts.pictures_ready = list.size() == bolts::PICTURES ? 1 : 0;
    for (const auto& a : list) {
      if (bolts.pictures_ready == 0) break;
      if (!take_whole(loads, a.load)) bolts.pictures_ready = 0;
    }
  }
  // 6. the map's pictures
  take_slot(world, loads, fx.fire_flakes);
  take_slot(world, loads, fx.water_drops);
  take_slot(world, loads, fx.shine);
  take_slot(world, loads, fx.wave_reflection);

  // 7. the blood anchors follow their bodies
  StepContext c = make_context(world);
  const std::int32_t limit = maths::div(maths::mul(c.dt, 5), 4);
  for (std::size_t i = 0; i < ANCHORS; ++i) {
    auto& a = fx.anchors[i];
    // A skipped anchor keeps the zero deltas set by `make_context`, so the step sees it as not
    // having moved.
    if (a.users == 0) continue;
    bool found = false;
    const auto target = body_point(world, a, found);
    if (!found) continue;
    const std::array<std::int32_t, 3> at{a.x, a.y, a.z};
    for (std::size_t k = 0; k < 3; ++k) {
      // Movement toward smaller y is held to a sixteenth of the limit. With a limit of 80, y may
      // change by -5 to 80, while x and z may change by -80 to 80.
      const std::int32_t low = k == 1 ? (-limit) >> 4 : -limit;
      // `std::clamp` needs its lower bound not to exceed the upper. The `min` keeps that true even
      // for a negative limit, where -limit would be the larger one.
      const std::int32_t d = std::clamp(maths::sub(target[k], at[k]), std::min(low, limit), limit);
      c.anchor_deltas[i][k] = d;
    }
    a.x = maths::add(a.x, c.anchor_deltas[i][0]);
    a.y = maths::add(a.y, c.anchor_deltas[i][1]);
    a.z = maths::add(a.z, c.anchor_deltas[i][2]);
  }
  // 8, 9. the step
  slots::step_on(world, c);
  // 10. the landing sounds
  for (const auto& at : fx.landing_sounds) sound::requests::sfx::play_at_with_pitch(world, 1476, at, 128, 0);
  // Without this the same sounds would play again on the next update.
  fx.landing_sounds.clear();
  // 11. the water's shine
  fx.water.shine = 0;
  // 12. the flashlight's switch-off
  if ((fx.flashlight_switch_off & 1) != 0 && world.play_state == PlayState::Gameplay) {
    maps::flashlight::set(world, false);
  }
}

void enter_map(world::World& world, std::size_t slot_count, std::size_t drops) {
  auto& fx = world.effects;
  // Replaces the whole list, so slots appended during the previous map go as well and the length
  // returns to `slot_count`.
  fx.slots.assign(slot_count, EffectSlot{Free{}});
  fx.slot_cursor = 0;
  fx.drop_order.assign(drops, 0xFFFF);
}

void enter_room(world::World& world) {
  auto& fx = world.effects;
  for (auto& s : fx.slots) {
    bool drop = std::holds_alternative<BloodStain>(s) || std::holds_alternative<BloodDrop>(s);
    // A pool with owner -1 stays. The tests here concern different variants, so a later one does
    // not overturn an earlier one. A fire bit of kind 2 is freed and one of kind 4 stays.
    if (const auto* pool = std::get_if<BloodPool>(&s)) drop = pool->owner != -1;
    if (const auto code = type_code(s)) drop = room_owned(*code);
    // Slots are freed in place, so the surviving effects keep their indices.
    if (drop) s = Free{};
  }
  // Every blood drop has just been freed, so no entry may go on naming one.
  std::fill(fx.drop_order.begin(), fx.drop_order.end(), std::uint16_t{0xFFFF});
}

void let_map_pictures_go(world::World& world) {
  auto& fx = world.effects;
  // A reset slot has `asked` at 0, so an answer still on its way is ignored by `take_slot`. The
  // `alley` and `shine` slots are kept.
  for (EffectPicture* p : {&fx.glass, &fx.wave_reflection, &fx.fire_flakes, &fx.water_drops}) *p = EffectPicture{};
}

void ask_picture(world::World& world, StepIo& io, std::string_view name) {
  const std::string record = "pictures3d/" + std::string(name);
  const auto load = io.loads.request<engine::assets::Picture>(record);
  const std::uint32_t ticket = world.files.add(load, files::Kind::Record, record);
  auto& named = world.effects.named_pictures;
  // Drops any earlier entry for the name, so the list holds the newest ticket for it.
  std::erase_if(named, [&name](const auto& p) { return p.first == name; });
  named.emplace_back(std::string(name), ticket);
  // Asking again sets `ready` back to 0, so the picture counts as missing until the new ticket is
  // answered.
  if (EffectPicture* p = picture_slot(world.effects, name)) *p = EffectPicture{1, load, ticket, 0};
}

void take_picture(world::World& world, engine::loads::Loads& loads, std::string_view name) {
  // Calling this early or repeatedly does nothing, since `take_slot` returns unless an ask is open
  // and answered.
  if (EffectPicture* p = picture_slot(world.effects, name)) take_slot(world, loads, *p);
}

void ask_blood_pictures(world::World& world, StepIo& io) {
  auto& fx = world.effects;
  if (fx.blood_requested) return;
  // Set before the loop, so a name whose request is refused is not asked again. Accepted ones wait
  // in `blood_pictures` until `update` moves them to `blood_arrived`.
  fx.blood_requested = true;
  for (const char* name : {"blood_0", "blood_4", "blood_5", "blood_6", "blood_7", "blood_9", "blood_shape"}) {
    const std::string record = std::string("pictures3d/") + name;
    if (auto asked = files::queue::request_record<engine::assets::Picture>(world.files, io.loads, record)) {
      fx.named_pictures.emplace_back(name, asked->ticket);
      fx.blood_pictures.push_back(AskedPicture{name, asked->load, asked->ticket});
    }
  }
}

}  // namespace game::effects
