/*
 * Sets up and draws the cafe, picks its music and moves the camera and characters along a cutscene
 * track. init_world_objects fills the State with model values and may ask for the creature's model
 * and track; update_world_objects takes those in once the file queue is empty, then adds the items
 * and building parts the story flags call for. The flags carry progress from frame to frame. The
 * track routines share the State's track and track_time with the event scenes, so a track has to
 * be requested and taken before anything can be placed by it.
 */
#include "game/src/maps/places/map0_s01.hpp"

#include <algorithm>
#include <source_location>

#include "game/src/chars.hpp"
#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/routines.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/environment.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s01 {
namespace {

using Point = std::array<std::int32_t, 3>;

// The values index both SCENERY and State::scenery, so the name list has to keep this order and
// its 11 entries.
enum Scenery : std::size_t { IN_BLD, IN_HIDE, BRK_BLD, BRK_GLS1, BRK_GLS2, OUT_HID, OUT_BLD, KNIFE, FLASH, MAP, RADIO };
constexpr const char* SCENERY[] = {"IN_BLD1_", "IN1_HIDE", "BRK_BLD1", "BRK_GLS1", "BRK_GLS2", "OUT1_HID",
                                   "OUT_BLD_", "KNIFE_HI", "FLASH_HI", "MAP_HIDE", "RADIO_HI"};
constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

// An item lying in the cafe until its story flag is set.
struct Item {
  Scenery object;
  std::int32_t flag;
  Point place;
  std::array<std::int16_t, 3> angles;
};
constexpr Item ITEMS[] = {
    {MAP, 38, {21463, -4096, 1094492}, {0, 648, 0}},
    {FLASH, 36, {21217, -4096, 1094778}, {-34, 1262, 0}},
    {RADIO, 37, {9461, -2457, 1122099}, {0, 1672, 0}},
    {KNIFE, 35, {20848, -4136, 1122795}, {0, 364, 0}},
};

// The two health drinks: their flags, places and turns.
struct Drink {
  std::int32_t flag;
  Point place;
  std::int16_t turn;
};
// The position in the list matters twice: pickup 13 is entry 0 (flag 596) and 14 is entry 1 (flag
// 597), and the same position is the index given to add.
constexpr Drink DRINKS[] = {{596, {20889, -4096, 1121075}, 591}, {597, {20275, -4096, 1095680}, 785}};
constexpr std::int32_t FIRST_DRINK = 13;

constexpr Point BUILDING{0, 0, 1146880};
constexpr Point RADIO_SOURCE{9420, -2457, 1121894};
constexpr std::int32_t CREATURE = 2;
constexpr std::int32_t FLY_PAST_END = 102400;  // 25 frames
constexpr std::int32_t MAP_SPOT_X = 18784, MAP_SPOT_Z = 1094800, MAP_SPOT_FACING = 1024;
// Clock time counts 4096 to the second, so this is 7.5 seconds.
constexpr std::int16_t STILL_WAIT_MOST = 30720;
constexpr std::int32_t STRAY = 2867;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

void add(world::World& world, std::uint64_t object, const Point& at, const std::array<std::int16_t, 3>& angles,
         std::optional<std::uint16_t> index = std::nullopt, std::source_location site = std::source_location::current()) {
  map::objects::add(world, object, index, site, at, map::objects::pack_angles(angles[0], angles[1], angles[2]));
}

// The creature in slot 0 starts status `status` at its first keyframe.
void creature_status(world::World& world, std::uint8_t status) {
  chars::Character& c = first_character(world);
  const std::int16_t k = chars::air_skrell::start_keyframe(world, status);
  c.anim.status = status;
  c.anim.keyframe = k;
  c.anim.time = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{k}) << 12);
}

// The spawn waits for an empty file queue, and creature_pending is cleared first so that it
// happens once. The update runs before the status is set, so status 35 and step 3 are what remain
// afterwards; step 3 is one that nudge_creature can raise. The track is taken last, ready for
// fly_past.
void creature_arrives(world::World& world, StepIo& io) {
  State& s = st(world);
  if (s.creature_pending == 0 || !world.files.empty()) return;
  s.creature_pending = 0;
  chars::models::finish_loads(world, io.loads);
  chars::spawn::spawn(world, CREATURE, 0, -40960, 1146880, 0, 12);
  chars::run_update(world, io, 0, 0);
  creature_status(world, 35);
  first_character(world).state_step = 3;
  take_track(world, io.loads);
}

// Steps 1, 3 and 5 become 2, 4 and 6; other steps are left as they are, so a second call straight
// after the first changes nothing.
void nudge_creature(world::World& world) {
  if (world.chars.slots.empty()) return;  // no creature: nothing to nudge
  std::uint8_t& step = world.chars.slots[0].state_step;
  if (step == 1 || step == 3 || step == 5) ++step;
}

// Works in two phases once the map is taken (38). Until 41 is set it counts the time the player
// stays exactly where the town map scene put him; his first move or turn, or the end of the wait,
// sets 41 and nudges the creature. From then on the creature follows the "BIRD" track until it
// ends or the player strays, which sets 42 and gives the camera back.
void fly_past(world::World& world) {
  State& s = st(world);
  if (!flag(world, 38) || flag(world, 42) || s.creature_pending != 0) return;
  const std::int32_t d = world.clock.delta_time;
  const auto& c = world.corve;
  if (flag(world, 41)) {
    std::int32_t speed = 0;
    if (!world.chars.slots.empty()) {
      if (const auto row = chars::air_skrell::body::info(world, 0)) {
        speed = row->variable ? chars::air_skrell::body::variable_speed(world, 0) : row->speed;
      }
    }
    // The track runs at the pace of the creature's own animation: delta 128 at speed 61440 (15
    // frames a second) adds 1920. Without a creature or an info row the speed is 0 and the time
    // stands still.
    const std::int64_t t = std::min<std::int64_t>(std::int64_t{s.track_time} + std::int64_t{d} * speed / 4096,
                                                   FLY_PAST_END);
    s.track_time = static_cast<std::int32_t>(t);
    place_first(world, "BIRD", s.track_time);
    // Each axis is tested alone, so the limit is a square reaching 2867 to either side of the
    // map's spot.
    const bool strayed = std::abs(std::int64_t{c.x} - MAP_SPOT_X) > STRAY || std::abs(std::int64_t{c.z} - MAP_SPOT_Z) > STRAY;
    if (t >= FLY_PAST_END || strayed) {
      world.save.set_story_flag(42);
      camera_back(world);
      chars::Character& first = first_character(world);
      first.position[1] = -40960;
      first.position[2] = 1146880;
    }
    return;
  }
  if (c.x == MAP_SPOT_X && c.z == MAP_SPOT_Z && c.angles[1] == MAP_SPOT_FACING && s.still_wait <= STILL_WAIT_MOST) {
    s.still_wait = static_cast<std::int16_t>(s.still_wait + d);
    return;
  }
  world.save.set_story_flag(41);
  nudge_creature(world);
}

void radio_static(world::World& world) {
  if (!flag(world, 52)) return;
  if (world.frame_flags.has(flag_words::frame::FIRST_PLAY_PASS)) {
    sound::requests::tasks::request(world, 1321);
    sound::requests::tasks::request(world, 1322);
  }
  const std::int32_t level = st(world).radio_level;
  sound::requests::update_with_falloff(world, 1321, RADIO_SOURCE, level, 0x10000, 0);
  sound::requests::update_with_falloff(world, 1322, RADIO_SOURCE, level, 0x10000, 0);
  world.save.set_story_flag(52);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo& io) {
  State& s = st(world);
  s.radio_level = 224;
  for (std::size_t i = 0; i < s.scenery.size(); ++i) s.scenery[i] = map::objects::set_model_name(world, SCENERY[i]);
  // With the break-in (47) still to come, the creature's model is loaded ahead. If the map is
  // already taken its track is asked for too, and creature_pending leaves the spawn to
  // creature_arrives. When no request results, `requested` stays empty and take_track does
  // nothing.
  if (flag(world, 40) && !flag(world, 47)) {
    world.play_flags.set(flag_words::play::KEEPS_TIME | flag_words::play::CAFE_SCENES);
    chars::models::free_models(world);
    chars::models::load_model(world, io.loads, CREATURE);
    if (flag(world, 38)) {
      st(world).requested.reset();
      if (auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads,
                                                                              "cutscenes/CAFE2")) {
        st(world).requested = script::Requested{asked->load, asked->ticket};
      }
      st(world).creature_pending = 1;
    }
  }
  if (flag(world, 159) && !flag(world, 134)) environment::set_presets(world, 6, 3);
  State& after = st(world);
  after.track_time = 0;
  after.still_wait = 0;
  for (std::size_t i = 0; i < 6; ++i) after.pickup_meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
}

void update_world_objects(world::World& world, StepIo& io) {
  creature_arrives(world, io);
  const std::array<std::uint64_t, 11> scenery = st(world).scenery;
  for (const Item& item : ITEMS) {
    if (!flag(world, item.flag)) add(world, scenery[item.object], item.place, item.angles);
  }
  // 43 is worked out again on each call: set while both the knife and the map are taken, otherwise
  // cleared.
  if (flag(world, 35) && flag(world, 38)) {
    world.save.set_story_flag(43);
  } else {
    world.save.clear_story_flag(43);
  }
  const auto building = [&](std::initializer_list<Scenery> parts) {
    for (const Scenery p : parts) add(world, scenery[p], BUILDING, {0, 0, 0}, std::nullopt);
  };
  // The window scene sets 45, 46 and 47 in turn, so the outside models show between 45 and 46 and
  // the broken ones from 47 on.
  if (flag(world, 47)) {
    building({IN_HIDE, BRK_BLD, BRK_GLS1, BRK_GLS2});
  } else if (flag(world, 45) && !flag(world, 46)) {
    building({OUT_HID, OUT_BLD});
  } else {
    building({IN_HIDE, IN_BLD});
  }
  fly_past(world);
  // Health -1 after the break-in sets 48 in place of 49 and 50, which also changes what room_music
  // picks.
  if (!world.chars.slots.empty() && flag(world, 47) && world.chars.slots[0].kind == CREATURE &&
      world.chars.slots[0].health == -1) {
    world.save.set_story_flag(48);
    world.save.clear_story_flag(49);
    world.save.clear_story_flag(50);
  }
  radio_static(world);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  if (x >= 1 && x <= 163839 && z >= 983040 && z <= 1146879) {
    const std::uint64_t drink = st(world).pickup_meshes[1];
    for (std::uint16_t i = 0; i < 2; ++i) {
      if (!flag(world, DRINKS[i].flag)) add(world, drink, DRINKS[i].place, {0, DRINKS[i].turn, 0}, i);
    }
  }
}

void room_music(world::World& world, std::int32_t first) {
  if (first != 0) {
    world.sound.requests.chosen_song = flag(world, 48) ? 6 : flag(world, 49) ? 30 : 9;
    return;
  }
  std::uint32_t layers = 513;
  std::uint32_t rate = 0xF0000;
  const bool f47 = flag(world, 47), f48 = flag(world, 48), f49 = flag(world, 49);
  // The first match wins. After the break-in 47 with 49 gives layers 256; once 48 has replaced 49
  // the result is 513 at rate 512.
  if (flag(world, 146) || ((f48 || f49) && !f47)) {
    layers = 1;
    rate = 1363;
  } else if (f47 && f48) {
    layers = 513;
    rate = 512;
  } else if (f47 && f49) {
    layers = 256;
  } else if (flag(world, 39) && world.sound.requests.current_song == 9) {
    layers = 2;
  }
  sound::requests::music::update_layers(world, layers, rate);
}

pickups::Common common_pickup(const world::World& world, std::int32_t number) {
  const std::int32_t i = number - FIRST_DRINK;
  if (i < 0 || i > 1) return pickups::FALLBACK;
  return pickups::common(world, 1, DRINKS[static_cast<std::size_t>(i)].flag);
}

// ---- the track routines ----

void read_track(world::World& world, engine::loads::Loads& loads) {
  State& s = st(world);
  s.requested.reset();
  if (auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, loads, "cutscenes/CAFE")) {
    s.requested = script::Requested{asked->load, asked->ticket};
  }
}

// Emptying `requested` first means a load is taken once; a call with no request leaves the present
// track in place.
void take_track(world::World& world, engine::loads::Loads& loads) {
  State& s = st(world);
  const auto requested = std::exchange(s.requested, std::nullopt);
  if (!requested) return;
  s.track = loads.take<records::anims::Cutscene>(requested->load);
}

void camera_along_track(world::World& world, std::int32_t time) {
  const auto key = shared::camera_along_track(world, st(world).track, time);
  if (!key) return;
  State& s = st(world);
  s.camera = {key->position[0], key->position[1], key->position[2], key->look_at[0], key->look_at[1], key->look_at[2]};
}

void place_corve(world::World& world, std::int32_t time) { shared::place_corve(world, st(world).track, time); }

void place_first(world::World& world, std::string_view name, std::int32_t time) {
  shared::place_first(world, st(world).track, name, time);
}

// The visible byte is written before the early return, so clearing vessa_shown hides her at the
// next placing instead of leaving her where she stood.
void place_by_track(world::World& world) {
  const std::int32_t time = st(world).track_time;
  if (time < 0) return;
  camera_along_track(world, time);
  place_corve(world, time);
  const std::uint8_t shown = st(world).vessa_shown;
  first_character(world).anim.visible = shown;
  if (shown == 0) return;
  place_first(world, "VESSA", time);
}

// Jumps to frame 27 (0x1B000) if below it, then adds 4 frames a second up to frame 48 (0x30000),
// which takes 5.25 seconds.
void advance(world::World& world) {
  State& s = st(world);
  if (s.track_time < 0x1B000) {
    s.track_time = 0x1B000;
    return;
  }
  s.track_time = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{s.track_time} + 4 * std::int64_t{world.clock.delta_time}, 0x30000));
}

}  // namespace game::maps::places::map0_s01
