/*
 * Draws this place's doors and pad, plays its hum and keeps the talk's track in step with the
 * scene. The models' handles, leaf positions, hum level and track time all live in the one State
 * behind st, which the event scripts change and the drawing here reads. The talk needs teyl_starts
 * first, since it takes in the track and sets the time to 0; teyl_follow_track then places the
 * figures and camera from that time. When loads hold the talk up, resume_after_loads makes both
 * calls itself.
 */
#include "game/src/maps/places/map7_s00.hpp"

#include <algorithm>
#include <source_location>

#include "game/src/chars/spawn.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s00 {
namespace {

using Point = std::array<std::int32_t, 3>;

// The order is shared with MESHES and State::objects, and the first six values also index
// LEAF_WORD, so a change here must be made in all of them.
enum Object : std::size_t { DR3R, DR3L, DR1R, DR1L, DR2R, DR2L, PAD };
constexpr const char* MESHES[] = {"DR3R_HID", "DR3L_HID", "DR1R_HID", "DR1L_HID", "DR2R_HID", "DR2L_HID", "PAD_NEAR"};
// Which door word each leaf stands at: the first and third pair share theirs.
constexpr std::size_t LEAF_WORD[] = {0, 1, 0, 1, 2, 3};

// Both leaves of a pair rest at this z when shut; opening moves one up to -530227 and the other
// down to -595763, 32768 each way.
constexpr std::int32_t LEAVES_CLOSED = -562995;
constexpr std::int32_t LEAF_X = 249036, LEAF_Y = -11878;
constexpr Point PAD_PLACE{64020, -3727, -575692};
constexpr Point HUM_SOURCE{72908, 8192, -569753};
constexpr Point TEYL_LIGHT{76595, -7782, -564428};
constexpr std::uint32_t DOORS_AREA = maps::objects::key(18, 12), PAD_AREA = maps::objects::key(17, 12);
constexpr std::int32_t TEYL = 32;
// Teyl stands near z -569753 like every place of the talk; the track moves
// her in the same frame, so only the ground height taken here depends on it.
constexpr std::int32_t TEYL_X = 71270, TEYL_Z = -569753;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// The default site is evaluated where add is called, so each call line passes its own location on
// to map::objects::add.
void add(world::World& world, std::uint64_t object, const Point& at, std::int16_t turn,
         std::source_location site = std::source_location::current()) {
  map::objects::add(world, object, std::nullopt, site, at, map::objects::pack_angles(0, turn, 0));
}

// A small random pitch about the hum's own: -8..7.
std::int8_t hum_pitch(world::World& world) { return static_cast<std::int8_t>(((world.random.next() >> 17) & 0xF) - 8); }

// Each call draws one number from the World's random state, so an extra or missing call shifts
// every later draw.
void hum(world::World& world) {
  const std::int8_t pitch = hum_pitch(world);
  sound::requests::sfx::update_playing(world, HUM, 0, hum_attenuation(st(world).hum_level), pitch);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

// Level 0 gives 255, 1024 gives 255 - 64 = 191, and from 3584 on (224 after the shift) the result
// stays at 32. Levels must not be negative: -16 would wrap round to 0.
std::int32_t hum_attenuation(std::int16_t level) {
  const std::int32_t v = level >> 4;
  return v >= 224 ? 32 : (255 - v) & 0xFF;
}

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, 7> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, MESHES[i]);
  State& s = st(world);
  s.objects = made;
  s.door_leaves.fill(LEAVES_CLOSED);
  // Flag 471 is set by the end of the talk, so coming back later starts the hum at its full level
  // at once.
  if (flag(world, 471)) {
    sound::requests::tasks::request(world, HUM);
    st(world).hum_level = 4096;
  }
  world.save.clear_story_flag(219);
  if (flag(world, 145) && flag(world, 307)) world.save.set_story_flag(477);
}

void update_world_objects(world::World& world, StepIo&) {
  const std::uint32_t area = maps::objects::cell_key(world.corve.x, world.corve.z);
  const State& s = st(world);
  // The models are added only while the player stands in their own map cell; in other cells this
  // does nothing, not even for the hum.
  if (area == DOORS_AREA) {
    for (std::size_t i = 0; i < 6; ++i) {
      add(world, s.objects[i], {LEAF_X, LEAF_Y, s.door_leaves[LEAF_WORD[i]]}, 0, std::source_location::current());
    }
    hum(world);
  } else if (area == PAD_AREA) {
    add(world, s.objects[PAD], PAD_PLACE, -1024);
    // Before flag 471 the hum belongs to the talk, where teyl_follow_track updates it with falloff
    // from its source.
    if (flag(world, 471)) hum(world);
  }
}

bool waits_for_loads(world::World& world) {
  const State* s = peek<State>(world.place);
  return s && (s->waiting & 1) != 0;
}

bool resume_after_loads(world::World& world, StepIo& io) {
  // False keeps the wait going. Once the loads are in, the first frame is also placed here, so the
  // figures don't wait a frame for their positions.
  if (!shared::loads_done(world, io)) return false;
  st(world).waiting = 0;
  teyl_starts(world, io);
  teyl_follow_track(world);
  return true;
}

void teyl_starts(world::World& world, StepIo& io) {
  State& s = st(world);
  // The exchange empties the request, so a load is taken only once; without a request the track
  // stays as it was.
  if (const auto requested = std::exchange(s.track_request, std::nullopt)) {
    s.track = io.loads.take<records::anims::Cutscene>(requested->load);
  }
  s.track_time = 0;
  flashlight::stand_at(world, TEYL_LIGHT, -386, -1137, 2048);
  world.events.border_status = 20;  // closed at once
  world.fade.status = 4;  // black at once
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  chars::spawn::spawn(world, TEYL, 0, TEYL_X, TEYL_Z, 0, 3);
  next_step(world);
  sound::requests::tasks::request(world, HUM);
  st(world).hum_level = 0;
  last_area::put_weapon_away(world);
}

void teyl_follow_track(world::World& world) {
  State& s = st(world);
  // end_talk sets the time to -1, so the call that follows it in the same frame can't move the
  // player back onto the track.
  if (s.track_time < 0) return;
  const std::int32_t time = s.track_time;
  if (s.track) {
    // The player stays where he is when the track has no one for him.
    if (const auto* hero = shared::character_of(*s.track, "HERO")) {
      const auto at = anim::cutscene::character_at(*s.track, *hero, time);
      world.corve.x = at.position[0];
      world.corve.y = at.position[1];
      world.corve.z = at.position[2];
      world.corve.angles = at.rotation;
    }
    // Step 18 removes Teyl, so she must not be placed from there on.
    if (world.steps[5] < 18) shared::place_first(world, s.track, "TEYL", time);
    shared::camera_along(world, *s.track, time);
  }
  const std::int32_t step = world.steps[5], dt = world.clock.delta_time;
  State& after = st(world);
  if (step == 1 || step == 2) {
    // Half the frame time is added, so the swell from 0 to 1024 takes about 2048 time units.
    after.hum_level = static_cast<std::int16_t>(std::min(after.hum_level + (dt >> 1), 1024));
  } else if (step >= 10) {
    const std::uint32_t r = world.random.next();
    // The random factor is 2048..4095, making the rise a sixteenth to an eighth of the frame time:
    // a step of 128 adds 8 to 15.
    const std::int64_t rise = ((std::int64_t{0x800 | ((r >> 17) & 0x7FF)} * dt) >> 12) >> 3;
    after.hum_level = static_cast<std::int16_t>(std::min<std::int64_t>(after.hum_level + rise, 4096));
  }
  const std::int8_t pitch = hum_pitch(world);
  sound::requests::update_with_falloff(world, HUM, HUM_SOURCE, st(world).hum_level >> 5, 0x20000, pitch);
}

void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices) {
  script::say_spoken(world, io, message, voices, st(world).voice_count);
}

void advance(world::World& world) {
  State& s = st(world);
  // The first call only brings the track to frame 65; later ones add 7.5 times the frame time, so
  // 400 adds 3000, until the time passes frame 81.
  if (s.track_time < 0x41000) {
    s.track_time = 0x41000;
    return;
  }
  s.track_time += (world.clock.delta_time * 30720) >> 12;
  if (s.track_time > 0x51000) {
    s.track_time = 0x51000;
    next_step(world);
  }
}

}  // namespace game::maps::places::map7_s00
