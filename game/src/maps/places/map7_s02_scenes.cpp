// The upper floors' scenes on their own cutscene tracks: the pieces that
// take a track in, bring its characters in and place them each frame, the
// look that glides, and the resume after a scene's load wait.

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s02::scenes {

using namespace hospital::steps;

namespace {

// The array has static storage, so the span that say receives in hallway_models_in stays valid
// after that function returns.
constexpr std::uint32_t HALLWAY_VOICES[] = {4768, 4776, 4777, 4701, 4788, 4713, 4745,
                                            4742, 4703, 4809, 4720, 4704, 4732, 4806};

// Asks only for kinds whose model is not already held, so calling it again for a loaded kind
// starts no second load.
void ask_kind(world::World& world, engine::loads::Loads& loads, std::int32_t kind) {
  if (!chars::models::model_of(world.chars.models, kind)) chars::models::ask_model(world, loads, kind);
}
// Fixes the last two spawn arguments at 0 and 3. Point 4 of resume_after_loads calls spawn
// directly because it passes 2048 in place of the 0.
void spawn_at(world::World& world, std::int32_t kind, std::int32_t point, std::int32_t x, std::int32_t z) {
  chars::spawn::spawn(world, kind, point, x, z, 0, 3);
}

// Slot n at the named track character, while the list holds it.
void slot_on(world::World& world, std::size_t n, std::string_view name, std::int32_t time) {
  // A slot that is not filled yet is skipped instead of being indexed past the end, so a rest
  // function may run before its characters exist.
  if (world.chars.slots.size() <= n) return;
  const auto at = shared::character_at(st(world).track, name, time);
  world.chars.slots[n].position = at.position;
  world.chars.slots[n].rotation = at.rotation;
}

// The flashlight standing at a world place with a strength of its own.
void light_stands(world::World& world, std::uint16_t strength) {
  world.environment.origin_on_bone = 0;
  world.environment.direction_flags = 0;
  world.environment.spot_gain = strength;
}

}  // namespace

void take_track(world::World& world, engine::loads::Loads& loads) { hospital::take_track(world, loads, FLOOR); }
void place_corve(world::World& world, std::int32_t time) { hospital::place_corve(world, FLOOR, time); }
void camera_along_track(world::World& world, std::int32_t time) { hospital::camera_along_track(world, FLOOR, time); }
void light_along_track(world::World& world) { script::light_on_track(world, st(world).track, st(world).track_time); }
void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices) {
  hospital::say(world, io, FLOOR, message, voices);
}

// Glides each look axis from base towards base plus offset, in units of 4096 to one. With duration
// 2.0, d is 8192; an offset of 0.5 gives a span of 2048, and once the counter reaches 4096 the
// part added is 1024. Progress lives in track counters 3 to 5, which are not reset here, so a new
// glide needs them at zero beforehand.
void look_by_tweens(world::World& world, const std::array<float, 3>& offset, const std::array<float, 3>& base,
                    bool named, float duration) {
  const auto d = static_cast<std::int32_t>(duration * 4096.0f);
  auto& camera = world.camera;
  for (std::size_t a = 0; a < 3; ++a) {
    std::int32_t& c = world.track.counters[3 + a];
    // Capping at d holds the look at base plus offset once the time is up, however long the calls
    // go on.
    c = std::min(d, c + world.clock.delta_time);
    const auto span = static_cast<std::int32_t>(offset[a] * 4096.0f);
    // The product is taken in 64 bits because it can pass the 32-bit range: 40960 times 204800 is
    // over eight billion. A d of zero skips the division and leaves the look at base.
    const std::int32_t part = d == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{c} * span / d);
    camera.look[a] = static_cast<std::int32_t>(base[a] * 4096.0f) + part;
  }
  camera.flags = (camera.flags & ~0x80u) | (named ? 0x0Au : 0x02u);
  if (named) {
    camera.cut_key.tag = 3;
    camera.cut_key.name = "the look's tweens";
  }
}

// ---- Teyl and the bloody Teyl ----

void teyl_reads_in(world::World& world, StepIo& io) { hospital::teyl_tracks_in(world, io, FLOOR); }
void teyl_model_in(world::World& world) {
  spawn_at(world, 32, 0, 532480, -286720);
  next_step(world);
}
void teyl_rest(world::World& world) { hospital::teyl_rest(world, FLOOR); }
void bloody_teyl_rest(world::World& world) { hospital::bloody_rest(world, FLOOR); }
void bloody_teyl_finish(world::World& world) { hospital::bloody_end(world, FLOOR); }

// ---- the hidden room ----

void hidden_read_in(world::World& world, engine::loads::Loads& loads) {
  take_track(world, loads);
  st(world).track_time = 0;
  // Freeing comes before asking; in the other order ask_kind could skip a kind as present that the
  // freeing then drops.
  chars::models::free_models(world);
  for (const std::int32_t kind : {42, 30, 38}) ask_kind(world, loads, kind);
}

// All four characters spawn at one spot, which serves only until hidden_rest puts them on their
// track places. The two of kind 42 share one requested model and differ by point.
void hidden_models_in(world::World& world) {
  spawn_at(world, 38, 0, 573440, -245760);
  spawn_at(world, 30, 0, 573440, -245760);
  spawn_at(world, 42, 0, 573440, -245760);
  spawn_at(world, 42, 1, 573440, -245760);
  world.fade.status = 4;
  world.events.border_status = 20;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  light_stands(world, 2457);
  world.map.light_on = false;  // the flashlight fades out
  // Clears bit 1 alone and keeps the other toggles: 7 becomes 5.
  world.save.item_toggles &= ~2u;
  next_step(world);
}

// Must run once a frame at most, since each call halves the frame's delta again: 136 becomes 68,
// then 34. A negative track time places nothing and leaves the delta whole.
void hidden_rest(world::World& world) {
  const std::int32_t time = st(world).track_time;
  if (time < 0) return;
  // The room plays at half speed: the rest of the frame steps by half.
  world.clock.delta_time >>= 1;
  place_corve(world, time);
  // The numbers are positions in the slot list, so changing the order in which characters fill it
  // changes who follows which track name.
  slot_on(world, 1, "QUAR", time);
  slot_on(world, 0, "DRO", time);
  slot_on(world, 2, "DOC1", time);
  slot_on(world, 3, "DOC2", time);
  light_along_track(world);
}

// ---- the hallway ----

void hallway_read_in(world::World& world, engine::loads::Loads& loads) {
  take_track(world, loads);
  st(world).track_time = 0;
  chars::models::free_models(world);
  for (const std::int32_t kind : {35, 30}) ask_kind(world, loads, kind);
}

void hallway_models_in(world::World& world, StepIo& io) {
  spawn_at(world, 35, 0, 409600, -409600);
  spawn_at(world, 30, 0, 409600, -409600);
  world.environment.origin_on_bone = 0;
  world.environment.direction_flags = 0;
  world.environment.spot_gain = 3276;
  world.save.set_story_flag(560);
  say(world, io, 62, HALLWAY_VOICES);
  next_step(world);
}

void hallway_rest(world::World& world) {
  const std::int32_t time = st(world).track_time;
  if (time < 0) return;
  place_corve(world, time);
  slot_on(world, 0, "BRYN", time);
  slot_on(world, 1, "QWAR", time);
  light_along_track(world);
  camera_along_track(world, time);
  // Added after place_corve, so the turn lands on top of the angle that call leaves. The cast
  // wraps the sum to 16 bits: 32700 plus 192 becomes -32644.
  world.corve.angles[1] = static_cast<std::int16_t>(world.corve.angles[1] + 192);
}

// ---- the resume ----

bool resume_after_loads(world::World& world, StepIo& io) {
  // Returns false while loads are pending, with waiting_step untouched, so a later call can pick
  // up the same point.
  if (!shared::loads_done(world, io)) return false;
  // The point is cleared before the switch, so a new wait begun inside a case is not wiped
  // afterwards.
  const std::uint8_t point = std::exchange(st(world).waiting_step, NOT_WAITING);
  switch (point) {
    case 0:
      teyl_reads_in(world, io);
      teyl_rest(world);
      break;
    case 1: hospital::teyl_arrives(world, io, FLOOR, 111); break;
    case 2:
      hospital::bloody_begins(world, io, FLOOR);
      bloody_teyl_rest(world);
      break;
    case 3:
      next_step(world);
      bloody_teyl_finish(world);
      bloody_teyl_rest(world);
      break;
    case 4:
      chars::spawn::spawn(world, 35, 0, 86835, -411648, 2048, 3);
      next_step(world);
      break;
    case 5:
      sanguel_model_in(world, io);
      sanguel_rest(world);
      break;
    case 6:
      hidden_read_in(world, io.loads);
      // If the models are ready at once, control falls into case 7 in this same call. Otherwise
      // the scene goes on at point 7, which must match that label so the track and models are not
      // requested again.
      if (!hospital::wait_for_loads(world, io, FLOOR, 7)) return false;
      [[fallthrough]];
    case 7:
      hidden_models_in(world);
      // Running the rest step straight after the spawns puts the characters on the track in the
      // same call, not at their shared spawn spot.
      hidden_rest(world);
      break;
    case 8:
      hallway_read_in(world, io.loads);
      if (!hospital::wait_for_loads(world, io, FLOOR, 9)) return false;
      [[fallthrough]];
    case 9:
      hallway_models_in(world, io);
      hallway_rest(world);
      break;
    case 10: hospital::drive_starts(world, io, FLOOR); break;
    case 11: hospital::switches_in(world, io, FLOOR); break;
    default: break;  // no point of this place: the wait is only over
  }
  return true;
}

}  // namespace game::maps::places::map7_s02::scenes
