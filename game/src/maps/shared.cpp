/*
 * Carries a place's script through its file loads and lays a cutscene track over the world. A
 * scene asks for a track and leaves a continuation in the place's script part; once the loads are
 * done the track is taken and the continuation runs, at once or from a later resume. The placing
 * functions then sample the track at a given time and write player, first character and camera.
 */
#include "game/src/maps/shared.hpp"

#include <algorithm>

#include "game/src/chars/models.hpp"
#include "game/src/events.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/frame.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::shared {

using records::anims::Cutscene;

// A place without a script part stops the world here, so callers only need to return when they get
// null.
places::ScriptPart* script(world::World& world) {
  places::ScriptPart* part = world.place.state ? world.place.state->script_part() : nullptr;
  if (!part) world::stop(world, std::string(NO_SCRIPT));
  return part;
}

// Each pass finishes the models that have arrived, and the loop asks again while that has queued
// more files. True therefore means that the follow-up files are in as well.
bool loads_done(world::World& world, StepIo& io) {
  // A finished model load may ask for more files; the next wait then answers 0.
  while (frame::wait_for_loads(world, io.loads, io.textures)) {
    chars::models::finish_loads(world, io.loads);
    if (world.files.empty()) return true;
  }
  return false;
}

void ask_track(world::World& world, StepIo& io, std::string_view name) {
  places::ScriptPart* part = script(world);
  if (!part) return;
  // A request not yet taken is overwritten, so its track would never reach the part.
  part->requested = script::request_track(world, io, name);
}

std::int32_t wait_then(world::World& world, StepIo& io, std::int32_t (*continuation)(world::World&, StepIo&)) {
  places::ScriptPart* part = script(world);
  if (!part) return 0;
  // Stored before the poll: if files are still on their way, waits_for_loads sees it and resume
  // can run it later.
  part->continuation = continuation;
  if (!loads_done(world, io)) return 0;
  return finish_wait(world, io);
}

std::int32_t finish_wait(world::World& world, StepIo& io) {
  places::ScriptPart* part = script(world);
  if (!part) return 0;
  if (const auto requested = std::exchange(part->requested, std::nullopt)) {
    // The track is taken before the continuation is called, so the continuation can already use
    // it. A wait without a request keeps the old track.
    part->track = io.loads.take<Cutscene>(requested->load);
  }
  // Emptied before the call, because the continuation may itself call wait_then; clearing it
  // afterwards would wipe that new wait.
  const auto continuation = std::exchange(part->continuation, nullptr);
  return continuation ? continuation(world, io) : 0;
}

// The state is read directly, not through script(), so a place without a script part answers false
// instead of stopping the world.
bool waits_for_loads(world::World& world) {
  const places::ScriptPart* part = world.place.state ? world.place.state->script_part() : nullptr;
  return part && part->continuation;
}

// True means nothing is left to wait for. False comes back while files are loading, and also when
// the continuation has begun another wait.
bool resume(world::World& world, StepIo& io) {
  if (!loads_done(world, io)) return false;
  places::ScriptPart* part = world.place.state ? world.place.state->script_part() : nullptr;
  if (!part) return true;
  finish_wait(world, io);
  // The State may have changed hands inside the continuation.
  part = world.place.state ? world.place.state->script_part() : nullptr;
  return !part || !part->continuation;
}

// Names count for four bytes at most, with missing bytes read as zero, and the comparison ends at
// a zero both share. "HERO" thus equals "HERO2", while "HER" and "HERO" differ.
bool same_name(std::span<const std::uint8_t> a, std::string_view b) {
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t x = i < a.size() ? a[i] : 0;
    const std::uint8_t y = i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0;
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// The first match wins. The pointer leads into `track` and must not outlive it.
const records::anims::CharacterTrack* character_of(const Cutscene& track, std::string_view name) {
  for (const auto& c : track.characters) {
    if (same_name(c.name, name)) return &c;
  }
  return nullptr;
}

anim::cutscene::CharacterAt character_at(const std::optional<Cutscene>& track, std::string_view name,
                                         std::int32_t time) {
  if (!track) return {};
  const auto* c = character_of(*track, name);
  return c ? anim::cutscene::character_at(*track, *c, time) : anim::cutscene::CharacterAt{};
}

void place_corve(world::World& world, std::int32_t time) {
  places::ScriptPart* part = script(world);
  if (part) place_corve(world, part->track, time);
}

void place_first(world::World& world, std::string_view name, std::int32_t time) {
  places::ScriptPart* part = script(world);
  if (part) place_first(world, part->track, name, time);
}

// Without a track or a "HERO" in it, the default place and rotation are written; the player is not
// left where he was.
void place_corve(world::World& world, const std::optional<Cutscene>& track, std::int32_t time) {
  const auto at = character_at(track, "HERO", time);
  world.corve.x = at.position[0];
  world.corve.y = at.position[1];
  world.corve.z = at.position[2];
  world.corve.angles = at.rotation;
}

void place_first(world::World& world, const std::optional<Cutscene>& track, std::string_view name,
                 std::int32_t time) {
  const auto at = character_at(track, name, time);
  // An empty character list gains a slot here, even when the track has no such character.
  chars::Character& first = first_character(world);
  first.position = at.position;
  first.rotation = at.rotation;
}

Cut cut_at(const Cutscene& track, std::int32_t time) {
  // Time holds 12 fraction bits, so 0x5000 is frame 5. The shift is unsigned, which turns a
  // negative time into a very high frame instead of a negative one.
  const auto frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(time) >> 12);
  for (std::size_t i = 0; i < track.segments.size(); ++i) {
    const auto& s = track.segments[i];
    // The end is exclusive: a segment with start 3 and 4 frames covers 3 to 6. Between segments
    // the index answered is the segment count, with `found` false.
    if (s.start <= frame && frame < s.start + s.frames) return {static_cast<std::uint32_t>(i), true};
  }
  return {static_cast<std::uint32_t>(track.segments.size()), false};
}

std::optional<anim::cutscene::CameraAt> camera_along_track(world::World& world, std::int32_t time) {
  places::ScriptPart* part = script(world);
  if (!part) return std::nullopt;
  return camera_along_track(world, part->track, time);
}

std::optional<anim::cutscene::CameraAt> camera_along_track(world::World& world, const std::optional<Cutscene>& track,
                                                           std::int32_t time) {
  if (!track) return std::nullopt;
  return camera_along(world, *track, time);
}

anim::cutscene::CameraAt camera_along(world::World& world, const Cutscene& track, std::int32_t time) {
  const auto key = anim::cutscene::camera_at(track, time);
  auto& camera = world.camera;
  camera.goal = key.position;
  camera.look = key.look_at;
  camera.projection = static_cast<std::int16_t>(key.projection);
  // The low four bits are set and bit 7 is cleared, whatever they were; the other flags stay.
  camera.flags = (camera.flags | 0x0F) & ~std::uint32_t{0x80};
  // A scene that lets the camera glide on from the track's view does so on
  // the camera's own values, untilted, whatever a scene before left.
  camera_starts_afresh(world);
  // What the cut decision reads of the track: in a cut or not, which, of how
  // many, the track's keys and origin, and the time.
  const Cut cut = cut_at(track, time);
  camera.cut_key.tag = cut.found ? 1 : 0;
  camera.cut_key.segment = static_cast<std::int32_t>(cut.index);
  camera.cut_key.segments = static_cast<std::int32_t>(track.segments.size());
  camera.cut_key.track = {track.camera.keyframes.size(), track.origin};
  camera.cut_key.time = time;
  return key;
}

void advance_timer(world::World& world, bool advance) {
  places::ScriptPart* part = script(world);
  if (!part) return;
  // The sum is made in 64 bits so that it cannot overflow before the cap. A timer of 32000 with a
  // delta of 100 gives 33200 and is stored as 32768.
  const std::int64_t sum = std::int64_t{part->timer} + 12 * std::int64_t{world.clock.delta_time};
  part->timer = static_cast<std::int32_t>(std::min<std::int64_t>(sum, 0x8000));
  // The timer stays at the cap, so with `advance` true each later call advances the event again
  // until the timer is set back.
  if (advance && sum >= 0x8000) events::advance(world, false);
}

}  // namespace game::maps::shared
